// Element painting on the probe surface: the order of a box's painters,
// stacking layers, clipping and culling, opacity, visibility and filters,
// and balanced surface states when a painter raises. Boxes are "logbox"
// elements whose background, border and outline painters write to the
// probe's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "htmlcss/elementstyle.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

// A box whose decoration painters note themselves (with the surface's
// matrix) in the probe's log; the one with id "boom" raises in its
// background painter.
TRectF Shift(const TRectF& R, float X, float Y) { return TRectF{R.Left + X, R.Top + Y, R.Right + X, R.Bottom + Y}; }

class TLogBox : public TElement {
  HT_CLASS(TLogBox, THtNodeClass)
 public:
  void FillBackground(const THtDrawInfo& DI) override { Note("background", DI); }
  void DrawBorder(const THtDrawInfo& DI) override { Note("border", DI); }
  void DrawOutline(const THtDrawInfo& DI) override { Note("outline", DI); }

 private:
  void Note(const char* What, const THtDrawInfo& DI) {
    const std::string id = StringToUTF8(GetAttribute(u"id"));
    if (id == "boom" && std::string(What) == "background") throw std::runtime_error("painter failed");
    if (auto* p = ObjectAs<TProbeCanvas>(Document->Surface))
      p->Note(std::string(What) + " " + id + " r=" + ProbeRect(Shift(BorderRect(), DI.CX, DI.CY)) +
              " m=" + ProbeMatrix(*p->CurrentMatrix()));
  }
};

auto TLogBox::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TLogBox> meta(u"TLogBox", TElement::StaticClass());
  return &meta;
}
const TClass* TLogBox::ClassType() const noexcept { return StaticClass(); }

class PaintTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    static const bool registered = [] {
      RegisterElementClass(u"logbox", TLogBox::StaticClass());
      return true;
    }();
    (void)registered;
  }
  // Lays out <body style='margin:0'>Body</body> (logbox is a block unless
  // styled otherwise) and paints it; the log.
  std::string Paint(const String& Body, int Width = 800, int Height = 600) {
    doc = ProbeDocument(u"<style>logbox{display:block}</style><body style='margin:0'>" + Body + u"</body>", Width,
                        Height);
    return PaintDocument(doc.get());
  }
  TElement* El(const String& Id) {
    for (TElement* e = doc.get(); e; e = e->NextElement())
      if (!e->IsText() && e->GetAttribute(u"id") == Id) return e;
    ADD_FAILURE() << "no element with that id";
    return doc.get();
  }
  static std::string Lines(const std::string& Log, std::initializer_list<const char*> Prefixes) {
    return ProbeLines(Log, Prefixes);
  }
  // The painters in order: box ids of backgrounds and quoted texts.
  static std::string Painted(const std::string& Log) {
    const std::string order = Lines(Log, {"background", "DrawString", "DrawTextObject"});
    std::string painted;
    for (size_t at = 0; at < order.size();) {
      size_t eol = order.find('\n', at);
      if (eol == std::string::npos) eol = order.size();
      const std::string line = order.substr(at, eol - at);
      at = eol + 1;
      const size_t sp = line.find(' ');
      const size_t end = line[sp + 1] == '"' ? line.find('"', sp + 2) + 1 : line.find(' ', sp + 1);
      std::string what = line.substr(sp + 1, end - sp - 1);
      std::erase(what, ' ');  // a stretch of text takes its space along
      painted += (painted.empty() ? "" : " ") + what;
    }
    return painted;
  }
  static int Count(const std::string& Log, const std::string& What) {
    int n = 0;
    for (size_t i = Log.find(What); i != std::string::npos; i = Log.find(What, i + 1)) ++n;
    return n;
  }
  TOwned<THtDocument> doc;
};

TEST_F(PaintTest, DecorationsInOrderThenContent) {
  const std::string log =
      Paint(u"<logbox id=a style='height:20px;background:red;border:1px solid;outline:1px solid;filter:blur(4px)'>"
            u"<logbox id=b style='height:5px;background:blue'></logbox></logbox>");
  EXPECT_EQ(Lines(log, {"BlurRect", "background", "border", "outline"}),
            "BlurRect r=(0,0,800,22) radius=4 m=[1 0 0 1 0 0]\n"
            "background a r=(0,0,800,22) m=[1 0 0 1 0 0]\n"
            "border a r=(0,0,800,22) m=[1 0 0 1 0 0]\n"
            "outline a r=(0,0,800,22) m=[1 0 0 1 0 0]\n"
            "background b r=(1,1,799,6) m=[1 0 0 1 0 0]\n"
            "border b r=(1,1,799,6) m=[1 0 0 1 0 0]");
  // Only blur filters act.
  EXPECT_EQ(Count(Paint(u"<logbox style='height:20px;filter:grayscale(1)'></logbox>"), "BlurRect"), 0);
}

// An outer shadow goes under the background, an inset one over it; the
// designer frame (its handles) comes last, after the content; an invisible
// box has no frame either.
TEST_F(PaintTest, ShadowsAndTheDesignerFrameAroundTheDecorations) {
  // The log reduced to its painters: "DrawShadow", "background a", ...
  auto painters = [](const std::string& Log) {
    std::string r;
    size_t i = 0;
    while (i < Log.size()) {
      size_t j = Log.find('\n', i);
      if (j == std::string::npos) j = Log.size();
      const std::string line = Log.substr(i, j - i);
      i = j + 1;
      const size_t sp = line.find(' ');
      const std::string first = line.substr(0, sp);
      std::string word;
      if (first == "background" || first == "border")
        word = line.substr(0, line.find(' ', sp + 1));
      else if (first == "DrawShadow" || line.rfind("FillPath brush=500A246A", 0) == 0)
        word = first;
      if (!word.empty() && (r.size() < word.size() || r.compare(r.size() - word.size(), word.size(), word) != 0))
        r += (r.empty() ? "" : " ") + word;
    }
    return r;
  };
  const struct {
    const char16_t* shadow;
    const char* order;
  } cases[] = {{u"2px 2px red", "DrawShadow background a border a border b FillPath"},
               {u"inset 2px 2px red", "background a DrawShadow border a border b FillPath"}};
  for (const auto& c : cases) {
    doc = ProbeDocument(String(u"<style>logbox{display:block}</style><body style='margin:0'>"
                               u"<logbox id=a style='height:20px;background:red;resize:both;overflow:hidden;"
                               u"box-shadow:") +
                        c.shadow + u"'><logbox id=b style='height:5px'></logbox></logbox></body>");
    doc->DesignerSelectionColor = 0xFF112233;
    El(u"a")->Flags.Include(efDesignerSelected);
    EXPECT_EQ(painters(PaintDocument(doc.get())), c.order);
  }
  doc = ProbeDocument(
      u"<style>logbox{display:block}</style><body style='margin:0'>"
      u"<logbox id=a style='height:20px;opacity:0;resize:both;overflow:hidden'></logbox></body>");
  doc->DesignerSelectionColor = 0xFF112233;
  El(u"a")->Flags.Include(efDesignerSelected);
  EXPECT_EQ(painters(PaintDocument(doc.get())), "");
}

TEST_F(PaintTest, StackingLayers) {
  // The z-index block comes first in the document but paints after all of
  // layer 0; it is drawn in its layer only. The blocks without one begin
  // their drawing in the walk over the block backgrounds of their layer;
  // the content walks, which go through them in every layer (their content
  // could be in any), continue it.
  doc = ProbeDocument(
      u"<style>logbox{display:block;height:10px}</style><body style='margin:0'>"
      u"<logbox id=z style='position:relative;z-index:5;background:red'></logbox>"
      u"<logbox id=a style='background:blue'><logbox id=c style='background:green'></logbox></logbox></body>");
  std::string draws;
  doc->BeforeElementDraw = [&](TElement* E) {
    if (!E->GetAttribute(u"id").empty()) draws += StringToUTF8(E->GetAttribute(u"id")) + " ";
  };
  const std::string log = PaintDocument(doc.get());
  EXPECT_EQ(draws, "a c z ");
  EXPECT_EQ(Lines(log, {"background"}),
            "background a r=(0,10,800,20) m=[1 0 0 1 0 0]\n"
            "background c r=(0,10,800,20) m=[1 0 0 1 0 0]\n"
            "background z r=(0,0,800,10) m=[1 0 0 1 0 0]");
  const std::vector<int> layers{0, El(u"z")->FStyle->ZIndex};
  EXPECT_EQ(doc->Body()->ZLayers(), layers);
}

TEST_F(PaintTest, ManyLayersPaintInOrderAndEachBoxOnlyInItsLayers) {
  // Negative, equal and positive z-indexes interleaved in the document, a
  // wrapper that is no stacking context around boxes of several layers,
  // relative boxes without z-index, inline boxes, text, and a nested
  // context with layers of its own (painted whole in its parent's layer).
  for (THtCanvasFlags flags : {THtCanvasFlags{hcfSupportsTextLayouts}, THtCanvasFlags{}}) {
    TProbeSetup setup(flags);
    doc = ProbeDocument(
        u"<style>logbox{display:block;height:12px;background:red}</style><body style='margin:0'>"
        u"<logbox id=p3 style='position:relative;z-index:3'>p3</logbox>"
        u"<logbox id=n1 style='position:relative;z-index:-1'></logbox>"
        u"<logbox id=w style='height:auto'>"
        u"<logbox id=p3b style='position:relative;z-index:3'></logbox>"
        u"<logbox id=r style='position:relative;height:auto'>rr<logbox id=rc></logbox></logbox>"
        u"<logbox id=n2 style='position:relative;z-index:-2'></logbox></logbox>"
        u"<logbox id=s style='position:relative;z-index:2;height:auto'>"
        u"<logbox id=s5 style='position:relative;z-index:5'></logbox>"
        u"<logbox id=sm style='position:relative;z-index:-7'></logbox><logbox id=s0>s0</logbox></logbox>"
        u"<logbox id=a style='height:auto'>aa <logbox id=i style='display:inline;position:relative'>ii</logbox>"
        u" <logbox id=j style='display:inline;position:relative;z-index:3'>jj</logbox></logbox></body>");
    std::map<std::string, int> draws;
    doc->BeforeElementDraw = [&](TElement* E) { ++draws[StringToUTF8(E->GetAttribute(u"id"))]; };
    const std::string log = PaintDocument(doc.get());
    ASSERT_GE(doc->Body()->ZLayers().size(), 6u);
    const std::string painted = Painted(log);
    // The relative box r paints as a unit: its own background, the
    // backgrounds of the blocks in it (rc), then its text.
    EXPECT_EQ(painted, "n2 n1 w a \"aa\" r rc \"rr\" i \"ii\" s sm s0 \"s0\" s5 p3 \"p3\" p3b j \"jj\"")
        << flags.Contains(hcfSupportsTextLayouts);
    // A box that is a stacking context of its own is drawn once, in its
    // layer, not once per layer of its parent context.
    for (const char* id : {"p3", "n1", "p3b", "n2", "s", "s5", "sm"}) EXPECT_EQ(draws[id], 1) << id;
  }
}

// Within a layer the backgrounds of the blocks come first, then what lies
// in lines (text, inline boxes, inline-blocks and flex items as units), so a
// later block's background never covers what an earlier box lets overflow;
// floats and positioned boxes come after, each as a unit, negative layers
// before the blocks.
TEST_F(PaintTest, BlockBackgroundsUnderOverflowingContent) {
  const struct {
    const char* name;
    const char16_t* body;
    const char* painted;
  } cases[] = {
      {"text overflowing into a later block",
       u"<logbox id=a style='height:1px'>aa</logbox><logbox id=b></logbox>", "a b \"aa\""},
      {"inline-block overflowing into a later block",
       u"<logbox id=a style='height:1px'><logbox id=ib style='display:inline-block;height:30px'>ii</logbox>"
       u"</logbox><logbox id=b></logbox>",
       "a b ib \"ii\""},
      {"flex item overflowing its container",
       u"<logbox id=f style='display:flex;height:1px'><logbox id=fi style='height:30px'>"
       u"<logbox id=fc></logbox>ff</logbox></logbox><logbox id=b></logbox>",
       "f b fi fc \"ff\""},
      {"nested blocks: all backgrounds, then all text",
       u"<logbox id=a>aa<logbox id=c>cc</logbox></logbox><logbox id=b>bb</logbox>",
       "a c b \"aa\" \"cc\" \"bb\""},
      {"float over a later block and its text",
       u"<logbox id=fl style='float:left;width:50px;height:30px'>ff</logbox><logbox id=b>bb</logbox>",
       "b \"bb\" fl \"ff\""},
      {"relative box without z-index over later blocks",
       u"<logbox id=p style='position:relative;height:1px'><logbox id=pc>pp</logbox></logbox>"
       u"<logbox id=b>bb</logbox>",
       "b \"bb\" p pc \"pp\""},
      {"negative layer over the context's background, under its blocks",
       u"<logbox id=ctx style='position:relative;z-index:0'><logbox id=b>bb</logbox>"
       u"<logbox id=n style='position:relative;z-index:-1'>nn</logbox></logbox>",
       "ctx n \"nn\" b \"bb\""},
  };
  for (THtCanvasFlags flags : {THtCanvasFlags{hcfSupportsTextLayouts}, THtCanvasFlags{}}) {
    TProbeSetup setup(flags);
    for (const auto& c : cases) {
      doc = ProbeDocument(String(u"<style>logbox{display:block;height:10px;background:red}</style>"
                                 u"<body style='margin:0'>") +
                          c.body + u"</body>");
      EXPECT_EQ(Painted(PaintDocument(doc.get())), c.painted) << c.name;
    }
  }
}

// A table that is a stacking context paints its rows and their content in
// its own layer only, once, not in every layer of its parent.
TEST_F(PaintTest, TableContextPaintsOnce) {
  for (const char16_t* style : {u"opacity:.5", u"position:relative;z-index:2", u"transform:rotate(1deg)"}) {
    doc = ProbeDocument(String(u"<body style='margin:0'><div style='position:relative;z-index:-1'>x</div>"
                               u"<div style='position:relative'>y</div><table style='") +
                        style + u"'><tr><td style='position:relative'>tt</td><td>uu</td></tr></table></body>");
    const std::string log = PaintDocument(doc.get());
    ASSERT_GE(doc->Body()->ZLayers().size(), 3u);
    EXPECT_EQ(Count(log, "\"tt\""), 1) << StringToUTF8(style);
    EXPECT_EQ(Count(log, "\"uu\""), 1) << StringToUTF8(style);
  }
}

// The walk over block backgrounds skips the lines of a block that hold no
// block, asking the tree: a block pseudo-element or a block inside an
// inline box is one all the same, and so is a block inside a clipping box.
TEST_F(PaintTest, BlocksInsideInlineBoxesAndPseudoElementsKeepTheirBackgrounds) {
  const struct {
    const char* name;
    const char16_t* body;
  } cases[] = {
      {"a block ::before", u"<style>#a::before{content:'';display:block;height:5px;background:#0000ff}</style>"
                           u"<div id=a>aa</div>"},
      {"a block ::after", u"<style>#a::after{content:'';display:block;height:5px;background:#0000ff}</style>"
                          u"<div id=a>aa</div>"},
      {"a block inside an inline box",
       u"<div>aa <span>bb <b><div style='height:5px;background:#0000ff'></div></b></span></div>"},
      {"a block inside a clipping box",
       u"<div style='overflow:hidden;height:20px'><div style='height:5px;background:#0000ff'></div></div>"},
  };
  for (const auto& c : cases) {
    doc = ProbeDocument(String(u"<body style='margin:0'>") + c.body + u"</body>");
    EXPECT_EQ(Count(PaintDocument(doc.get()), "FF0000FF"), 1) << c.name;
  }
}

TEST_F(PaintTest, InlineBoxPaintsOnceInItsOwnPass) {
  doc = ProbeDocument(
      u"<body style='margin:0'><div style='position:relative;z-index:2;height:4px'></div>"
      u"<div style='width:40px'><logbox id=i style='background:red'>aaaa bbbb cccc"
      u"<logbox id=j style='background:blue'>dd</logbox></logbox></div></body>");
  std::string draws;
  doc->BeforeElementDraw = [&](TElement* E) {
    if (!E->GetAttribute(u"id").empty()) draws += StringToUTF8(E->GetAttribute(u"id")) + " ";
  };
  const std::string log = PaintDocument(doc.get());
  ASSERT_EQ(doc->Body()->ZLayers().size(), 2u);
  // Over three lines, each inline box is reached from its first run only,
  // once per pass of the body, and paints in the pass of its layer.
  EXPECT_GE(El(u"i")->LineBlocks->Count(), 2);
  EXPECT_EQ(draws, "i j i j ");
  EXPECT_EQ(Count(log, "background i"), 1);
  EXPECT_EQ(Count(log, "background j"), 1);
}

TEST_F(PaintTest, ExtremeValuesPaintBalanced) {
  String many;
  // A thousand distinct z-indexes: a pass each.
  for (int i = 0; i < 1000; ++i)
    many += u"<div style='position:relative;z-index:" + IntToStr(i * 7 - 10000) + u"'>x</div>";
  const String bodies[] = {
      u"<div style='z-index:2147483647;position:relative'>a</div><div style='z-index:-2147483648;position:relative'>"
      u"b</div>",
      many,
      u"<div style='opacity:.5;transform:rotate(3deg)'><div style='z-index:3;position:relative;opacity:.5'>"
      u"<div style='overflow:hidden;z-index:-2;position:absolute'>a</div></div></div>",
      u"<div style='filter:blur(1000000000px);height:10px'>a</div>",
      u"<div style='transform:scale(1e30);height:10px'>a</div><div style='transform:translate(1e30px,1e30px)'>b</div>",
      u"<div style='width:1e9px;height:1e9px;transform:translate(50%,50%) rotate(1e9deg)'>a</div>",
      u"<div style='opacity:1e30'>a</div><div style='opacity:-5'>b</div>",
  };
  for (const String& b : bodies) {
    for (THtCanvasFlags f : {THtCanvasFlags{hcfSupportsTextLayouts}, THtCanvasFlags{}}) {
      TProbeSetup setup(f);
      const std::string log = Paint(b);
      EXPECT_EQ(Count(log, "SaveState"), Count(log, "RestoreState"));
      EXPECT_EQ(ProbeOf(doc.get())->StateStackIndex(), -1);
      EXPECT_EQ(Count(log, "EndScene"), 1);
    }
  }
}

TEST_F(PaintTest, OverflowClips) {
  // One axis hidden: the other runs far out both ways.
  std::string log = Paint(u"<logbox style='width:100px;height:30px;overflow-x:hidden;padding:2px'></logbox>");
  EXPECT_EQ(Lines(log, {"SaveState", "IntersectClip", "RestoreState"}),
            "SaveState\n"
            "IntersectClip r=(0,-1000000,104,1000000) m=[1 0 0 1 0 0]\n"
            "RestoreState");
  log = Paint(u"<logbox style='width:100px;height:30px;overflow:hidden'></logbox>");
  EXPECT_EQ(Lines(log, {"IntersectClip"}), "IntersectClip r=(0,0,100,30) m=[1 0 0 1 0 0]");

  // A clipping box without height paints nothing of itself or its content.
  log = Paint(
      u"<logbox id=a style='height:0;overflow:hidden;background:red'><logbox id=b style='height:5px'></logbox>"
      u"</logbox>");
  EXPECT_EQ(Lines(log, {"background", "border", "IntersectClip", "SaveState"}), "");

  // The padding box out of view: nothing inside is painted, although the
  // child itself would reach into view.
  log = Paint(u"<logbox id=a style='margin-left:900px;width:100px;height:20px;overflow-x:hidden'>"
              u"<logbox id=b style='position:absolute;left:0;top:0;width:50px;height:5px'></logbox></logbox>");
  EXPECT_EQ(Count(log, "border b"), 0);
  log = Paint(u"<logbox id=a style='margin-left:900px;width:100px;height:20px'>"
              u"<logbox id=b style='position:absolute;left:0;top:0;width:50px;height:5px'></logbox></logbox>");
  EXPECT_EQ(Lines(log, {"border"}), "border b r=(0,0,50,5) m=[1 0 0 1 0 0]");
}

TEST_F(PaintTest, BoxesOutOfViewAreCulled) {
  const std::string log =
      Paint(u"<logbox id=a style='height:100px'></logbox><logbox id=b style='height:100px'></logbox>", 800, 150);
  EXPECT_EQ(Lines(log, {"border"}),
            "border a r=(0,0,800,100) m=[1 0 0 1 0 0]\n"
            "border b r=(0,100,800,200) m=[1 0 0 1 0 0]");
  const std::string scrolled = [&] {
    TProbeCanvas* p = ProbeOf(doc.get());
    p->Log.clear();
    const TRect vp = doc->Scene.ViewPort;
    doc->Draw(ProbeTarget(), vp, vp, 0, -120, 0);
    return p->Text();
  }();
  EXPECT_EQ(Lines(scrolled, {"border"}), "border b r=(0,100,800,200) m=[1 0 0 1 0 -120]");
}

// A clipping box placed against a containing block other than its parent
// is tested for view where it is painted, not where its parent lies: the
// handbook's fixed "Download" ribbon vanished once the centred body moved
// the parent's origin past the ribbon's width.
TEST_F(PaintTest, PositionedClippingBoxesAreCulledWhereTheyArePainted) {
  struct Case {
    const char* what;
    const char16_t* body;
  } cases[] = {
      {"fixed at the right edge inside a block moved right",
       u"<logbox id=a style='margin-left:500px;width:100px;height:20px'>"
       u"<logbox id=b style='position:fixed;right:0;top:0;width:50px;height:10px;overflow:hidden'></logbox>"
       u"</logbox>"},
      {"absolute against an ancestor further up",
       u"<logbox style='position:relative;height:20px'><logbox id=a style='margin-left:500px;width:100px;height:20px'>"
       u"<logbox id=b style='position:absolute;left:750px;top:0;width:50px;height:10px;overflow:hidden'></logbox>"
       u"</logbox></logbox>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lines(Paint(c.body, 800, 600), {"border b"}), "border b r=(750,0,800,10) m=[1 0 0 1 0 0]");
  }
}

TEST_F(PaintTest, OpacityVisibility) {
  std::string log = Paint(u"<logbox id=a style='height:10px;opacity:0;background:red'>"
                          u"<logbox id=b style='height:5px;background:red'></logbox></logbox>");
  EXPECT_EQ(Lines(log, {"background", "border"}), "");
  log = Paint(u"<logbox id=a style='height:10px;visibility:hidden;background:red'>"
              u"<logbox id=b style='height:5px;background:red'></logbox></logbox>");
  EXPECT_EQ(Lines(log, {"background", "border"}), "");

  // Opacity multiplies down the tree; values outside 0..1 act as their
  // bound.
  Paint(u"<logbox id=a style='height:10px;opacity:0.5'><logbox id=b style='height:5px;opacity:0.5'></logbox>"
        u"</logbox><logbox id=c style='height:5px;opacity:7'></logbox><logbox id=d style='opacity:-1'></logbox>");
  EXPECT_FLOAT_EQ(El(u"a")->FStyle->CalculatedOpacity, 0.5f);
  EXPECT_FLOAT_EQ(El(u"b")->FStyle->CalculatedOpacity, 0.25f);
  EXPECT_FLOAT_EQ(El(u"c")->FStyle->CalculatedOpacity, 1.0f);
  EXPECT_FLOAT_EQ(El(u"d")->FStyle->CalculatedOpacity, 0.0f);
}

TEST_F(PaintTest, StatesStayBalancedWhenAPainterRaises) {
  doc = ProbeDocument(
      u"<style>logbox{display:block;height:20px}</style><body style='margin:0'>"
      u"<logbox style='transform:rotate(10deg);overflow:hidden'><logbox style='overflow:hidden'>"
      u"<logbox id=boom style='background:red'></logbox></logbox></logbox></body>");
  EXPECT_THROW(PaintDocument(doc.get()), std::runtime_error);
  const std::string log = ProbeOf(doc.get())->Text();
  EXPECT_EQ(Count(log, "SaveState"), 3);
  EXPECT_EQ(Count(log, "RestoreState"), 3);
  EXPECT_EQ(Count(log, "EndScene"), 1);
  EXPECT_FALSE(doc->Painting);
  // The document paints again.
  El(u"boom")->SetAttribute(u"id", u"fine");
  EXPECT_NO_THROW(PaintDocument(doc.get()));
}

// --- transforms ------------------------------------------------------------------------------

struct TransformCase {
  const char* name;
  const char16_t* css;
  const char* lines;  // the box's background line and the states around it
};

void PrintTo(const TransformCase& C, std::ostream* OS) { *OS << C.name; }

class TransformTest : public PaintTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformTest, Matrix) {
  const std::string log = Paint(String(u"<logbox id=t style='width:100px;height:50px;background:red;") +
                                GetParam().css + u"'></logbox>");
  EXPECT_EQ(Lines(log, {"SaveState", "RestoreState", "background"}), GetParam().lines);
}

const TransformCase kTransformCases[] = {
    {"rotate", u"transform:rotate(90deg)",
     "SaveState\nbackground t r=(0,0,100,50) m=[0 1 -1 0 75 -25]\nRestoreState"},
    {"translate then rotate", u"transform:translate(10px,0) rotate(90deg)",
     "SaveState\nbackground t r=(0,0,100,50) m=[0 1 -1 0 85 -25]\nRestoreState"},
    {"percent of the border box", u"transform:translate(50%,0)",
     "SaveState\nbackground t r=(0,0,100,50) m=[1 0 0 1 50 0]\nRestoreState"},
    {"origin", u"transform:rotate(90deg);transform-origin:0 50px",
     "SaveState\nbackground t r=(0,0,100,50) m=[0 1 -1 0 50 50]\nRestoreState"},
    {"scale 1 pushes nothing", u"transform:scale(1)", "background t r=(0,0,100,50) m=[1 0 0 1 0 0]"},
    {"rotate 0 pushes nothing", u"transform:rotate(0deg)", "background t r=(0,0,100,50) m=[1 0 0 1 0 0]"},
    {"scale 0 paints nothing", u"transform:scale(0)", ""},
    // A singular matrix of any kind is a zero scale.
    {"scaleX 0", u"transform:scaleX(0)", ""},
    {"scaleY 0", u"transform:scaleY(0)", ""},
    {"rotateX 90", u"transform:rotateX(90deg)", ""},
    {"singular matrix", u"transform:matrix(1,2,2,4,0,0)", ""},
    {"factors beyond a Single", u"transform:scale(1e30) scale(1e30)", ""},
};

INSTANTIATE_TEST_SUITE_P(Paint, TransformTest, ::testing::ValuesIn(kTransformCases));

TEST_F(PaintTest, ScaleZeroHidesTheContentToo) {
  const std::string log = Paint(u"<logbox style='height:20px;transform:scale(0)'>"
                                u"<logbox id=c style='height:5px;background:red'></logbox></logbox>");
  EXPECT_EQ(Lines(log, {"background", "border", "SaveState"}), "");
}

TEST_F(PaintTest, JointMatrices) {
  Paint(u"<logbox id=a style='width:100px;height:50px;transform:rotate(90deg)'>"
        u"<logbox id=b style='width:20px;height:10px;transform:translate(5px,0)'>"
        u"<logbox id=c style='height:4px'></logbox></logbox></logbox>");
  TElement* a = El(u"a");
  TElement* b = El(u"b");
  ASSERT_NE(a->MJoint, nullptr);
  ASSERT_NE(b->MJoint, nullptr);
  EXPECT_EQ(a->MJoint->Matrix, a->M);
  THtMatrixData joint = a->MJoint->Matrix;
  joint.Multiply(b->M);
  EXPECT_EQ(b->MJoint->Matrix, joint);
  EXPECT_EQ(El(u"c")->MJoint, nullptr);
  EXPECT_EQ(doc->Body()->MJoint, nullptr);
}

}  // namespace
}  // namespace ht::test
