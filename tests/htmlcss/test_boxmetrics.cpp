// Box metrics of the styled node: box deltas from the style (and their
// exchange for vertical writing), content sizes and rectangles, size flags,
// min/max sizes, the column count, containers and the flow tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "boxtestutil.h"
#include "htmlcss/elementstyle.h"

namespace ht::test {
namespace {

// A node whose layout answers (replaced element, scroll bar, line range)
// the test sets, counting the font-size recomputations.
class TBoxNode : public TStyledHTMLNode {
  HT_CLASS(TBoxNode, THtNodeClass)
 public:
  bool Replaced = false;
  float ScrollBar = 0;
  int Start = 0, End = 0;
  int FontSizeCalls = 0;
  bool IsReplacedElement() override { return Replaced; }
  float VScrollBarWidth() override { return ScrollBar; }
  int StartLine() override { return Start; }
  int EndLine() override { return End; }
  void CalcFontSize() override { ++FontSizeCalls; }
};
inline auto TBoxNode::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TBoxNode> meta(u"TBoxNode", TStyledHTMLNode::StaticClass());
  return &meta;
}
inline const TClass* TBoxNode::ClassType() const noexcept { return StaticClass(); }

class BoxMetricsTest : public BoxFixture {
 protected:
  TBoxNode* AddBox(TStyledHTMLNode* Parent, StringView Tag,
                   std::initializer_list<std::pair<StringView, StringView>> Attrs = {}) {
    auto* n = static_cast<TBoxNode*>(Parent->CreateChild(TBoxNode::StaticClass()));
    n->SetTag(Tag);
    n->TagType = htIdent;
    for (auto& [name, value] : Attrs) n->SetAttribute(name, value);
    return n;
  }
  // The body of a document "<style>Css</style><body>Body</body>".
  TStyledHTMLNode* LoadBody(const String& Css, const String& Body, float Width = 800) {
    Load(u"<html><head><style>body { margin: 0 } " + Css + u"</style></head><body id=body>" +
             Body + u"</body></html>",
         Width, 600);
    // The page's blocks get the whole width, so percentages have a base.
    TStyledHTMLNode* body = ById(u"body");
    if (body && body->Container) Place(body->Container, TRectF{0, 0, Width, 600});
    if (body) Place(body, TRectF{0, 0, Width, 600});
    return body;
  }
};

std::string WidthFlags(const TCSSSizeFlags& F) {
  std::string s;
  if (F.Contains(sfFixedWidth)) s += "fixed ";
  if (F.Contains(sfDefiniteWidth)) s += "definite";
  if (!s.empty() && s.back() == ' ') s.pop_back();
  return s.empty() ? "none" : s;
}

TEST_F(BoxMetricsTest, WidthFlags) {
  TStyledHTMLNode* body = LoadBody(
      u"#fixed { width: 400px } #defonly { float: left; width: 50% } #shrink { float: left }"
      u" .half { width: 50% } .fl { float: left } .mm { min-width: 100px; max-width: 100px }"
      u" .mmp { min-width: 30%; max-width: 30% } #pct { width: 50% }"
      u" #abs { position: absolute; left: 0; right: 0 } #run { position: running(h); width: 10% }"
      u" #flex { display: flex } #cell { display: table-cell; width: 50px }"
      u" #inl { width: 100px }",
      u"<div id=fixed><div id=a></div><div id=af class=fl></div><div id=h class=half></div>"
      u"<div id=abs></div><div id=run></div><span id=inl>x</span>"
      u"<div id=flex><div id=flexchild></div></div><div id=cell></div></div>"
      u"<div id=defonly><div id=hf class='half fl'></div><div id=b></div></div>"
      u"<div id=shrink><div id=hf2 class='half fl'></div><div id=mm class='mm fl'></div>"
      u"<div id=mmp class='mmp fl'></div><div id=b2></div></div>");
  ASSERT_NE(body, nullptr);
  SizeFlagsPass();
  struct TCase {
    const char16_t* id;
    const char* flags;
  };
  const TCase cases[] = {
      {u"body", "fixed definite"},
      {u"fixed", "fixed definite"},
      {u"a", "fixed definite"},      // no width: stretches to a fixed container
      {u"af", "none"},               // floated: shrinks to its content
      {u"h", "fixed definite"},      // 50%, but it stretches to a fixed container
      {u"defonly", "definite"},      // floated 50% of a definite width
      {u"hf", "definite"},
      {u"b", "definite"},            // stretches to a container that is only definite
      {u"shrink", "none"},
      {u"hf2", "none"},              // 50% of a width not known before layout
      {u"mm", "fixed definite"},     // min-width = max-width
      {u"mmp", "none"},              // the same in percent of an unknown width
      {u"b2", "none"},
      {u"abs", "definite"},          // left and right both set
      {u"run", "fixed definite"},    // running elements are sized by the page
      {u"inl", "fixed definite"},    // inline boxes are never sized by layout
      {u"flexchild", "none"},        // a flex item does not stretch here
      {u"cell", "definite"},         // a cell's width is a wish
  };
  for (const TCase& t : cases) {
    TStyledHTMLNode* n = ById(t.id);
    ASSERT_NE(n, nullptr) << StringToUTF8(t.id);
    EXPECT_EQ(WidthFlags(n->SizeFlags), t.flags) << StringToUTF8(t.id);
  }
  EXPECT_TRUE(ById(u"mm")->SizeFlags.Contains(sfFixedMinWidth));
  EXPECT_TRUE(ById(u"mm")->SizeFlags.Contains(sfFixedMaxWidth));
  EXPECT_FALSE(ById(u"mmp")->SizeFlags.Contains(sfDefiniteMinWidth));
}

TEST_F(BoxMetricsTest, SizeFlagsOfRowsReplacedAndHiddenNodes) {
  TStyledHTMLNode* body = LoadBody(
      u"#tbl { display: table; width: 300px; height: 200px } #row { display: table-row }"
      u" #none { display: none }",
      u"<div id=tbl><div id=row></div></div><div id=none></div><p id=p></p>");
  TBoxNode* img = AddBox(ById(u"p"), u"img", {{u"style", u"width: 100px"}});
  img->Replaced = true;
  TBoxNode* span = AddBox(ById(u"p"), u"span", {{u"style", u"width: 100px"}});
  Restyle();
  ById(u"none")->SizeFlags = TCSSSizeFlags{sfGrowToContainer};
  SizeFlagsPass();
  ASSERT_NE(body, nullptr);
  // A row copies its container's flags, vertical ones too.
  EXPECT_TRUE(ById(u"tbl")->SizeFlags.Contains(sfFixedHeight));
  EXPECT_EQ(ById(u"row")->SizeFlags, ById(u"tbl")->SizeFlags);
  // Hidden nodes keep what they had, even with Reset.
  EXPECT_EQ(ById(u"none")->SizeFlags, TCSSSizeFlags{sfGrowToContainer});
  // An inline image is judged as an inline block: its width is fixed, its
  // height (not set) is not; a plain inline box has every height flag.
  EXPECT_EQ(WidthFlags(img->SizeFlags), "fixed definite");
  EXPECT_FALSE(img->SizeFlags.Contains(sfFixedHeight));
  EXPECT_TRUE(span->SizeFlags.Contains(sfFixedHeight));
  EXPECT_TRUE(span->SizeFlags.Contains(sfFixedMaxHeight));
}

TEST_F(BoxMetricsTest, OuterDeltaFlags) {
  LoadBody(u"#px { margin: 0 10px; padding: 4px } #pct { padding-left: 5% }"
           u" #auto { margin-left: auto; padding-left: 5% } #vpct { margin-top: 10% }"
           u" #ipct { margin-left: 10% } #iplain { margin-left: 10px }",
           u"<div id=px></div><div id=pct></div><div id=auto></div><div id=vpct></div>"
           u"<span id=ipct>x</span><span id=iplain>y</span>");
  SizeFlagsPass();
  struct TCase {
    const char16_t* id;
    bool fixedH, definiteH, fixedV, definiteV;
  };
  // The body has a definite width but no definite height.
  const TCase cases[] = {
      {u"px", true, true, true, true},
      {u"pct", false, true, true, true},
      {u"auto", false, true, true, true},
      {u"vpct", true, true, false, false},  // no horizontal side declared
      {u"ipct", false, true, true, true},
      {u"iplain", true, true, true, true},
  };
  for (const TCase& t : cases) {
    const TCSSSizeFlags f = ById(t.id)->SizeFlags;
    EXPECT_EQ(f.Contains(sfFixedOuterDelta), t.fixedH) << StringToUTF8(t.id);
    EXPECT_EQ(f.Contains(sfDefiniteOuterDelta), t.definiteH) << StringToUTF8(t.id);
    EXPECT_EQ(f.Contains(sfFixedOuterVDelta), t.fixedV) << StringToUTF8(t.id);
    EXPECT_EQ(f.Contains(sfDefiniteOuterVDelta), t.definiteV) << StringToUTF8(t.id);
  }
}

TEST_F(BoxMetricsTest, MinAndMaxSizes) {
  LoadBody(u"#tbl { display: table; width: 300px; min-width: 100px }"
           u" #m { min-width: 40px; max-width: 50%; min-height: 7px; max-height: 9px }"
           u" #fl { float: left } #auto { max-width: auto; max-height: auto }",
           u"<div id=tbl></div><div id=m></div><div id=fl><div id=in class=x></div></div>"
           u"<div id=auto></div>");
  TStyledHTMLNode* in = ById(u"in");
  in->AddCSS(u"max-width: 50%", false);
  Restyle();
  SizeFlagsPass();
  EXPECT_EQ(ById(u"tbl")->MinWidth(), 300);  // a fixed table is at least as wide as declared
  TStyledHTMLNode* m = ById(u"m");
  EXPECT_EQ(m->MinWidth(), 40);
  EXPECT_EQ(m->MaxWidth(), 400);  // 50% of the body's 800
  EXPECT_EQ(m->MinHeight(), 7);
  EXPECT_EQ(m->MaxHeight(), 9);
  // 50% of a container whose width is not known before layout: no limit.
  EXPECT_EQ(in->MaxWidth(), TStyledHTMLNode::kNoSizeLimit);
  EXPECT_EQ(ById(u"auto")->MaxWidth(), 1073741824);
  EXPECT_EQ(ById(u"auto")->MaxHeight(), 1073741824);
  EXPECT_EQ(ById(u"auto")->MinWidth(), 0);
  EXPECT_EQ(ById(u"auto")->MinHeight(), 0);
}

TEST_F(BoxMetricsTest, BoxDeltasAndVerticalWriting) {
  LoadBody(u"#h { margin-left: 10px; margin-right: 20px; padding: 1px 2px 3px 4px;"
           u" border: 0.00001px solid; border-left: 6px solid }"
           u" #pct { margin-left: 10%; padding-left: 10%; padding-right: 2px }"
           u" #cell { display: table-cell; margin-left: 10px }",
           u"<div id=h></div><div id=v></div><div id=pct></div><div id=cell></div>");
  TStyledHTMLNode* h = ById(u"h");
  EXPECT_EQ(h->MarginLeft, 10);
  EXPECT_EQ(h->MarginRight, 20);
  EXPECT_EQ(h->PaddingTop, 1);
  EXPECT_EQ(h->FPaddingRight, 2);
  EXPECT_EQ(h->PaddingBottom, 3);
  EXPECT_EQ(h->FPaddingLeft, 4);
  EXPECT_EQ(h->BorderTop, 0);  // within 0.0001 of zero: exactly zero
  EXPECT_EQ(h->BorderLeft, 6);

  // Vertical writing exchanges top with left and bottom with right; top and
  // bottom margins (left to block layout) end up on the horizontal sides.
  h->MarginTop = 3;
  h->MarginBottom = 4;
  h->Flags.Include(efVertical);
  h->CalcBoxDeltas();
  EXPECT_EQ(h->MarginTop, 10);
  EXPECT_EQ(h->MarginBottom, 20);
  EXPECT_EQ(h->MarginLeft, 3);
  EXPECT_EQ(h->MarginRight, 4);
  EXPECT_EQ(h->PaddingTop, 4);
  EXPECT_EQ(h->FPaddingLeft, 1);
  EXPECT_EQ(h->PaddingBottom, 2);
  EXPECT_EQ(h->FPaddingRight, 3);
  EXPECT_EQ(h->BorderTop, 6);
  EXPECT_EQ(h->BorderLeft, 0);

  // Percentages wait until the container is sized.
  TStyledHTMLNode* pct = ById(u"pct");
  pct->MarginLeft = 77;
  pct->CalcBoxDeltas();
  EXPECT_EQ(pct->MarginLeft, 77);
  EXPECT_EQ(pct->FPaddingLeft, 0);
  EXPECT_EQ(pct->FPaddingRight, 0);
  pct->CalcRelativeBoxDeltas();
  EXPECT_EQ(pct->FPaddingLeft, 80);  // 10% of 800
  EXPECT_EQ(pct->FPaddingRight, 2);
  // A table cell takes no margins.
  TStyledHTMLNode* cell = ById(u"cell");
  EXPECT_EQ(cell->MarginLeft, 0);
}

TEST_F(BoxMetricsTest, RectanglesAndDeltas) {
  TStyledHTMLNode* body = LoadBody(
      u"#b { margin: 10px; border: 2px solid; padding: 5px 5px 5px 3px }"
      u" #rtl { direction: rtl; padding-left: 3px; padding-right: 5px }"
      u" #cell { display: table-cell; margin: 10px; padding: 1px }",
      u"<div id=cell></div>");
  TBoxNode* b = AddBox(body, u"div", {{u"id", u"b"}});
  b->ScrollBar = 15;
  TBoxNode* rtl = AddBox(body, u"div", {{u"id", u"rtl"}});
  Restyle();
  b->MarginTop = b->MarginBottom = 10;  // block layout's business
  Place(b, TRectF{100, 50, 300, 250});
  EXPECT_EQ(b->InnerWidth, 200 - 15 - 20 - 8 - 4);
  EXPECT_EQ(b->InnerHeight, 200 - 20 - 10 - 4);
  EXPECT_EQ(b->InnerRect(), (TRectF{115, 67, 268, 233}));
  EXPECT_EQ(b->BorderRect(), (TRectF{110, 60, 290, 240}));
  EXPECT_EQ(b->Rects(3), b->BorderRect());
  EXPECT_EQ(b->PaddingRect(), (TRectF{112, 62, 288, 238}));
  EXPECT_EQ(b->LeftDelta(), 15);
  EXPECT_EQ(b->TopDelta(), 17);
  EXPECT_EQ(b->RightDelta(), 5 + 10 + 2 + 15);
  EXPECT_EQ(b->BottomDelta(), 17);
  EXPECT_EQ(b->InnerDeltaX(), 15 + 8);
  EXPECT_EQ(b->InnerDeltaY(), 10);
  EXPECT_EQ(b->OuterDeltaX(), 24);
  EXPECT_EQ(b->OuterDeltaY(), 24);
  EXPECT_EQ(b->CalcWidth(), 200);
  EXPECT_EQ(b->PageX(), 100 + 115);
  b->OffsetRects(1.25f, -50);
  EXPECT_EQ(b->OuterRect, (TRectF{101.25f, 0, 301.25f, 200}));
  EXPECT_EQ(b->PageX(), 218);  // 101.25 + 116.25, halves to even

  // Right-to-left exchanges the horizontal paddings.
  Place(rtl, TRectF{0, 0, 100, 10});
  EXPECT_EQ(rtl->PaddingLeft(), 5);
  EXPECT_EQ(rtl->PaddingRight(), 3);
  EXPECT_EQ(rtl->InnerRect().Left, 5);
  float x = 10;
  rtl->RTLInc(x, 4);
  EXPECT_EQ(x, 6);
  b->RTLInc(x, 4);
  EXPECT_EQ(x, 10);

  // A table cell's margins take no room.
  TStyledHTMLNode* cell = ById(u"cell");
  Place(cell, TRectF{0, 0, 100, 50});
  EXPECT_EQ(cell->InnerWidth, 98);
  EXPECT_EQ(cell->InnerHeight, 48);

  // Text nodes have no deltas whatever their style.
  b->Flags.Include(efText);
  EXPECT_EQ(b->InnerDeltaX(), 0);
  EXPECT_EQ(b->InnerDeltaY(), 0);
  EXPECT_EQ(b->OuterDeltaX(), 0);
  EXPECT_EQ(b->OuterDeltaY(), 0);
}

TEST_F(BoxMetricsTest, ColumnCount) {
  struct TCase {
    const char16_t* css;
    float innerWidth;
    int columns;
  };
  const TCase cases[] = {
      {u"column-count: 3", 460, 3},
      {u"", 460, 1},
      {u"column-width: 100px; column-gap: 20px", 460, 4},
      {u"column-width: 100px; column-gap: 20px", 459, 3},
      // Columns wider than the box, or of no size: still one column.
      {u"column-width: 1000px; column-gap: 20px", 460, 1},
      {u"column-width: 0px; column-gap: 0px", 460, 1},
      {u"column-width: -50px; column-gap: -50px", 460, 1},
      // Absurd counts are bounded.
      {u"column-count: 1000000000", 460, TStyledHTMLNode::kMaxColumnCount},
      {u"column-width: 0.001px; column-gap: 0px", 1e9f, TStyledHTMLNode::kMaxColumnCount},
  };
  for (const TCase& t : cases) {
    TStyledHTMLNode* body = LoadBody(u"", u"");
    TBoxNode* n = AddBox(body, u"div", {{u"style", t.css}});
    Restyle();
    n->InnerWidth = t.innerWidth;
    EXPECT_EQ(n->ColumnCount(), t.columns) << StringToUTF8(t.css);
  }
}

TEST_F(BoxMetricsTest, FlowTests) {
  LoadBody(u"#ib { display: inline-block } #tbl { display: table } #cell { display: table-cell }"
           u" #li { display: list-item } #flex { display: flex } #iflex { display: inline-flex }"
           u" #itbl { display: inline-table } #abs { position: absolute } #rel { position: relative }"
           u" #fl { float: right } #ov { overflow: hidden } #tr { transform: rotate(10deg) }"
           u" #row { display: table-row }",
           u"<div id=blk></div><span id=inl>x</span><div id=ib></div><div id=tbl></div>"
           u"<div id=cell></div><div id=li></div><div id=flex></div><div id=iflex></div>"
           u"<div id=itbl></div><div id=abs></div><div id=rel></div><div id=fl></div>"
           u"<div id=ov></div><div id=tr></div><div id=row></div>");
  struct TCase {
    const char16_t* id;
    bool block, blockOrInline, container, outOfFlow, absContainer;
  };
  const TCase cases[] = {
      {u"body", true, true, true, false, false},
      {u"blk", true, true, false, false, false},
      {u"inl", false, false, false, false, false},
      {u"ib", false, true, true, false, false},
      {u"tbl", true, true, true, false, false},
      {u"cell", false, true, true, false, false},
      {u"li", true, true, false, false, false},
      {u"flex", true, true, true, false, false},
      {u"iflex", false, false, true, false, false},
      {u"itbl", false, true, true, false, false},
      {u"abs", true, true, true, true, true},
      {u"rel", true, true, false, false, true},
      {u"fl", true, true, true, true, true},
      {u"ov", true, true, true, false, false},
      {u"tr", true, true, false, false, true},
      {u"row", true, true, true, false, false},
  };
  for (const TCase& t : cases) {
    TStyledHTMLNode* n = ById(t.id);
    ASSERT_NE(n, nullptr) << StringToUTF8(t.id);
    EXPECT_EQ(n->IsBlock(), t.block) << StringToUTF8(t.id);
    EXPECT_EQ(n->IsBlockOrInlineBlock(), t.blockOrInline) << StringToUTF8(t.id);
    EXPECT_EQ(n->IsBlockContainer(), t.container) << StringToUTF8(t.id);
    EXPECT_EQ(n->OutofFlow(), t.outOfFlow) << StringToUTF8(t.id);
    EXPECT_EQ(n->InFlow(), !t.outOfFlow) << StringToUTF8(t.id);
    EXPECT_EQ(n->IsAbsoluteContainer(), t.absContainer) << StringToUTF8(t.id);
  }
  // The root of the tree is a container of both kinds; a text node of none.
  EXPECT_TRUE(root->IsBlockContainer());
  EXPECT_TRUE(root->IsAbsoluteContainer());
  TStyledHTMLNode* blk = ById(u"blk");
  blk->Flags.Include(efText);
  EXPECT_FALSE(blk->IsBlock());
  EXPECT_FALSE(blk->IsBlockContainer());
  EXPECT_FALSE(blk->IsAbsoluteContainer());
}

TEST_F(BoxMetricsTest, CollapsibleAndSetMargins) {
  LoadBody(u"#bt { border-top: 1px solid } #pt { padding-top: 2px } #mt { margin-top: auto }"
           u" #mb { margin-bottom: auto; margin-left: auto } #flex { display: flex }"
           u" #fl { float: left } #tbl { display: table }",
           u"<div id=plain></div><div id=bt></div><div id=pt></div><div id=mt></div>"
           u"<div id=mb></div><div id=flex></div><div id=fl></div><div id=tbl></div>"
           u"<span id=inl>x</span>");
  struct TCase {
    const char16_t* id;
    bool top, bottom, other;     // CollapsibleMargin (0, 2, 1)
    bool setTop, setLeft, setAny;  // MarginSet (0, 3, 7)
  };
  const TCase cases[] = {
      {u"plain", true, true, true, true, true, true},
      {u"bt", false, true, true, true, true, true},
      {u"pt", false, true, true, true, true, true},
      {u"mt", false, true, true, false, true, true},
      {u"mb", true, false, true, true, false, true},
      {u"flex", false, false, false, true, true, true},  // margins set, never collapsed
      {u"fl", false, false, false, false, false, false},
      {u"tbl", false, false, false, false, false, false},
      {u"inl", false, false, false, false, false, false},
  };
  for (const TCase& t : cases) {
    TStyledHTMLNode* n = ById(t.id);
    EXPECT_EQ(n->CollapsibleMargin(0), t.top) << StringToUTF8(t.id);
    EXPECT_EQ(n->CollapsibleMargin(2), t.bottom) << StringToUTF8(t.id);
    EXPECT_EQ(n->CollapsibleMargin(1), t.other) << StringToUTF8(t.id);
    EXPECT_EQ(n->MarginSet(0), t.setTop) << StringToUTF8(t.id);
    EXPECT_EQ(n->MarginSet(3), t.setLeft) << StringToUTF8(t.id);
    EXPECT_EQ(n->MarginSet(7), t.setAny) << StringToUTF8(t.id);
  }
}

TEST_F(BoxMetricsTest, Containers) {
  TStyledHTMLNode* body = LoadBody(
      u"#fs { float: left } #fix { position: fixed } #abs { position: absolute }"
      u" #rel { position: relative } #ov { overflow: auto }",
      u"<div id=ov><p id=p><span id=s><b id=b>x</b></span><span id=fs><i id=i>y</i></span></p>"
      u"</div><div id=fix><div id=rel><div id=deep></div></div></div>"
      u"<div id=abs><span id=as>z</span></div>");
  TStyledHTMLNode* p = ById(u"p");
  // Inline boxes are passed over; a floated one is a container.
  EXPECT_EQ(ById(u"b")->Container, p);
  EXPECT_EQ(ById(u"s")->Container, p);
  EXPECT_EQ(ById(u"i")->Container, ById(u"fs"));
  EXPECT_EQ(root->Container, root.get());
  EXPECT_TRUE(body->Container->Tag() == u"html");

  EXPECT_EQ(ById(u"b")->BlockContainer(), ById(u"ov"));
  EXPECT_EQ(ById(u"b")->NearestBlockParent(), p);
  EXPECT_EQ(ById(u"i")->NearestBlockParent(), p);  // a floated span is still inline
  EXPECT_EQ(ById(u"deep")->PositionedParent(), ById(u"rel"));
  EXPECT_EQ(ById(u"b")->PositionedParent(), root.get());

  EXPECT_TRUE(ById(u"deep")->InFixedBox());
  EXPECT_TRUE(ById(u"deep")->InOutOfFlowBox());
  EXPECT_FALSE(ById(u"as")->InFixedBox());
  EXPECT_TRUE(ById(u"as")->InOutOfFlowBox());
  EXPECT_FALSE(ById(u"b")->InOutOfFlowBox());

  // A new container recomputes the font size; the same one does not.
  TBoxNode* n = AddBox(ById(u"s"), u"em");
  n->FindContainer();
  n->FindContainer();
  EXPECT_EQ(n->Container, p);
  EXPECT_EQ(n->FontSizeCalls, 1);
}

TEST_F(BoxMetricsTest, RelativeSizes) {
  LoadBody(u"#w { width: 300px; height: 100px } #pw { width: 50%; height: 50% }"
           u" #ib { display: inline-block } #abs { position: absolute }",
           u"<div id=w><div id=pw></div><div id=auto></div></div><div id=ib></div>"
           u"<div id=abs></div><div id=top><div id=pw2 style='width: 50%; height: 50%'></div></div>");
  EXPECT_FALSE(ById(u"w")->RelativeWidth());
  EXPECT_FALSE(ById(u"w")->RelativeHeight());
  EXPECT_FALSE(ById(u"pw")->RelativeWidth());  // a share of a fixed width
  EXPECT_FALSE(ById(u"pw")->RelativeHeight());
  EXPECT_FALSE(ById(u"auto")->RelativeWidth());  // fills its fixed container
  EXPECT_TRUE(ById(u"auto")->RelativeHeight());
  EXPECT_TRUE(ById(u"ib")->RelativeWidth());  // shrinks to fit
  EXPECT_TRUE(ById(u"abs")->RelativeWidth());
  EXPECT_TRUE(ById(u"pw2")->RelativeHeight());  // a share of a content height
  EXPECT_FALSE(root->RelativeWidth());
  EXPECT_FALSE(root->RelativeHeight());
}

TEST_F(BoxMetricsTest, SameLineAndGrowToContainer) {
  TStyledHTMLNode* body = LoadBody(u"", u"<p id=p1></p><p id=p2></p>");
  TBoxNode* a = AddBox(ById(u"p1"), u"span");
  TBoxNode* b = AddBox(ById(u"p1"), u"span");
  TBoxNode* c = AddBox(ById(u"p2"), u"span");
  Restyle();
  a->Start = 1, a->End = 2;
  b->Start = 2, b->End = 4;
  c->Start = 1, c->End = 2;
  EXPECT_TRUE(a->SameLine(b));
  EXPECT_TRUE(b->SameLine(a));
  EXPECT_FALSE(a->SameLine(c));  // another container, even on "the same" lines
  b->Start = 3;
  EXPECT_FALSE(a->SameLine(b));

  ById(u"p1")->SizeFlags = TCSSSizeFlags{sfFixedWidth};
  a->GrowtoContainer();
  EXPECT_TRUE(a->SizeFlags.Contains(sfGrowToContainer));
  EXPECT_TRUE(ById(u"p1")->SizeFlags.Contains(sfGrowToContainer));
  EXPECT_FALSE(body->SizeFlags.Contains(sfGrowToContainer));  // stops at a fixed width
  c->GrowtoContainer();
  EXPECT_TRUE(root->SizeFlags.Contains(sfGrowToContainer));  // up to the root
}

}  // namespace
}  // namespace ht::test
