// The element cascade on parsed documents: the order of the sources, the
// shared inline sheets, the fix-ups after the cascade and change detection.
#include <gtest/gtest.h>

#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/freshcontainer.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/animationthread.h"
#include "htmldraw/style/childstyles.h"
#include "htmldraw/style/selfstyles.h"
#include "htutils/textfile.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class Cascade : public EngineTest {
 protected:
  // A document whose sheet holds Css, parsed from Html.
  TOwned<THtDocument> Styled(const String& Css, const String& Html, bool Shared = true) {
    TOwned<THtDocument> d = NewDocument();
    d->SharedStyles = Shared;
    if (!Css.empty()) d->Styles->Parse(Css, -1, false);
    d->Parse(Html, heUTF16, 0);
    return d;
  }
  static TElement* ById(THtDocument* D, const String& Id) {
    return static_cast<TElement*>(D->FindNodebyAttr(u"", u"id", Id));
  }
  static uint32_t Color(THtDocument* D, const String& Id) { return ById(D, Id)->FStyle->TextColor(); }
};

TEST_F(Cascade, SourcesWinInTheirOrder) {
  struct Case {
    const char16_t* Css;
    const char16_t* Html;
    uint32_t Expected;
  };
  const Case cases[] = {
      // The user-agent sheet colours links; any document rule beats it.
      {u"* {color: red}", u"<a id=t href=x>a</a>", 0xFFFF0000},
      // The style attribute beats a normal rule of any specificity.
      {u"#t.c {color: red}", u"<p id=t class=c style='color: blue'>a</p>", 0xFF0000FF},
      // ... and a presentational attribute too.
      {u"#t {color: red}", u"<font id=t color=blue>a</font>", 0xFF0000FF},
      // The style attribute comes after the presentational one.
      {u"", u"<font id=t color=red style='color: blue'>a</font>", 0xFF0000FF},
      // An important rule with specificity above 0 beats the style attribute.
      {u"p {color: red !important}", u"<p id=t style='color: blue'>a</p>", 0xFFFF0000},
      // A universal important rule has specificity 0 and does not.
      {u"* {color: red !important}", u"<p id=t style='color: blue'>a</p>", 0xFF0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    TOwned<THtDocument> d = Styled(c.Css, c.Html);
    EXPECT_EQ(Color(d.get(), u"t"), c.Expected);
  }
}

// The document takes the html element's place and its attributes: its
// class list follows the class attribute, so class selectors on it match
// as the id and attribute selectors do.
TEST_F(Cascade, SelectorsMatchTheHtmlElementsAttributes) {
  struct Case {
    const char16_t* Css;
    const char16_t* Classes;
    uint32_t Expected;
  };
  const Case cases[] = {
      {u".h2 p {color: red}", u"h2", 0xFFFF0000},
      {u"html.h2 p {color: red}", u"h2", 0xFFFF0000},
      {u".h2 {color: red}", u"h2", 0xFFFF0000},
      {u".h2 p {color: red}", u"wide h2", 0xFFFF0000},
      {u"#root p {color: red}", u"h2", 0xFFFF0000},
      {u"html[lang=en] p {color: red}", u"h2", 0xFFFF0000},
      {u".h3 p {color: red}", u"h2", 0xFF000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Css) + " " + StringToUTF8(c.Classes));
    TOwned<THtDocument> d = Styled(c.Css, String(u"<html class=\"") + c.Classes +
                                              u"\" id=\"root\" lang=\"en\"><body><p id=t>a</p></body></html>");
    EXPECT_EQ(Color(d.get(), u"t"), c.Expected);
  }
}

// "unset" inherits an inherited property and resets any other; a colour
// word that names no colour leaves the text the colour it would have
// without it, never invisible.
TEST_F(Cascade, UnsetAndWordsThatAreNoColour) {
  struct Case {
    const char16_t* Style;
    uint32_t Color;
    float FontSize;
  };
  // The paragraph's own rule says green and 30px; the div's red and 20px.
  const Case cases[] = {
      {u"color: unset", 0xFFFF0000, 30},
      {u"color: initial", 0xFF000000, 30},
      {u"font-size: unset", 0xFF008000, 20},
      {u"color: blue; font-size: 10px", 0xFF0000FF, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Style));
    TOwned<THtDocument> d = Styled(u"div {color: red; font-size: 20px} p {color: green; font-size: 30px}",
                                   String(u"<div><p id=t style='") + c.Style + u"'>a</p></div>");
    EXPECT_EQ(Color(d.get(), u"t"), c.Color);
    EXPECT_FLOAT_EQ(ById(d.get(), u"t")->FStyle->IntFontSize, c.FontSize);
  }
  // A word that names no colour paints in the colour the text would have
  // without it, never in no colour at all.
  for (const char16_t* word : {u"foo", u"currentcolor", u"revert"}) {
    SCOPED_TRACE(StringToUTF8(word));
    TOwned<THtDocument> d =
        Styled(u"div {color: red}", String(u"<div><p id=t style='color: ") + word + u"'>a</p></div>");
    EXPECT_EQ(Color(d.get(), u"t"), 0xFFFF0000u);
  }
}

TEST_F(Cascade, SharedInlineSheets) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared);
    TOwned<THtDocument> d = Styled(u"", u"<p id=a style='color: #123456'>a</p><p id=b style='color: #123456'>b</p>",
                                   shared);
    TElement* a = ById(d.get(), u"a");
    TElement* b = ById(d.get(), u"b");
    ASSERT_TRUE(a->SelfStyleSheet && b->SelfStyleSheet);
    EXPECT_EQ(a->SelfStyleSheet == b->SelfStyleSheet, shared);
    EXPECT_EQ(Color(d.get(), u"b"), 0xFF123456u);
    if (!shared) continue;
    TCSSStyleSheet* sheet = a->SelfStyleSheet;
    TCSSStyleSheet* cached = nullptr;
    ASSERT_TRUE(SelfStyles()->FindSS(u"color: #123456", cached));
    EXPECT_EQ(cached, sheet);
    // Freeing either element (and the whole document) leaves the sheet.
    a->Parent()->DeleteChild(a);
    d.reset();
    EXPECT_TRUE(SelfStyles()->FindSS(u"color: #123456", cached));
    EXPECT_GT(sheet->RefCounter.load(), 0);
    EXPECT_EQ(Styled(u"", u"<p id=c style='color: #123456'>c</p>")->SelfStyleSheet, nullptr);
  }
}

TEST_F(Cascade, ZIndexLayers) {
  struct Case {
    const char16_t* Html;
    int Expected;
  };
  const Case cases[] = {
      {u"<div><span id=t style='position: relative; z-index: 5'>a</span></div>", 15},
      {u"<div><span id=t style='position: relative; z-index: 200000000'>a</span></div>", 300000000},
      {u"<div><span id=t style='position: relative; z-index: -1000000000'>a</span></div>", -300000000},
      {u"<div><span id=t style='position: relative'>a</span></div>", 1},
      // The container (no stacking context of its own) adds its value.
      {u"<div style='position: relative'><p id=t style='position: relative'>a</p></div>", 2},
      {u"<div style='position: relative'><p id=t style='z-index: 5'>a</p></div>", 16},
      // A stacking context container adds nothing.
      {u"<div style='position: relative; z-index: 2'><p id=t style='z-index: 5'>a</p></div>", 15},
      {u"<div><p id=t>a</p></div>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    TOwned<THtDocument> d = Styled(u"", c.Html);
    EXPECT_EQ(ById(d.get(), u"t")->FStyle->ZIndex, c.Expected);
  }
  TOwned<THtDocument> d = NewDocument();
  d->Paged = true;
  d->Parse(u"<div style='position: relative; z-index: 4'><p id=t style='z-index: 5'>a</p></div>", heUTF16, 0);
  EXPECT_EQ(ById(d.get(), u"t")->FStyle->ZIndex, 0);
}

TEST_F(Cascade, DisplayFixUps) {
  struct Case {
    const char16_t* Html;
    TDisplayStyle Expected;
    bool TableCellFlag;
  };
  const Case cases[] = {
      {u"<div id=t style='float: left; display: flex'>a</div>", dsFlex, false},
      {u"<span id=t style='position: absolute; display: inline-flex'>a</span>", dsFlex, false},
      {u"<div id=t style='position: fixed; display: flex'>a</div>", dsFlex, false},
      {u"<span id=t style='float: left; display: inline-block'>a</span>", dsBlock, false},
      {u"<span id=t style='position: running(h); display: inline-block'>a</span>", dsInlineBlock, false},
      {u"<div id=t style='display: table-cell'>a</div>", dsInlineBlock, true},
      {u"<table><tr><td id=t>a</td></tr></table>", dsTableCell, false},
      {u"<div style='display: flex'><span id=t>a</span></div>", dsInlineBlock, false},
      {u"<ul><li id=t style='position: absolute'>a</li></ul>", dsBlock, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    TOwned<THtDocument> d = Styled(u"", c.Html);
    TElement* t = ById(d.get(), u"t");
    EXPECT_EQ(t->FStyle->fDisplay, c.Expected);
    EXPECT_EQ(t->Flags.Contains(efTableCell), c.TableCellFlag);
  }
}

// An element's container is its nearest ancestor that is no plain inline
// box (a floated one is), else the root. A pass over deep inline nesting
// looks at a few ancestors per element, not at every one above it, and
// each element still finds what the walk up finds, floats and inline
// blocks in the chain included.
TEST_F(Cascade, ContainersOfDeepInlineNesting) {
  const auto walked = [](TElement* E) {
    TStyledHTMLNode* top = E;
    for (THtNode* p = E->Parent(); p; p = p->Parent()) {
      if (!p->Marked(THtNode::nmStyled)) continue;
      auto* sp = static_cast<TStyledHTMLNode*>(p);
      top = sp;
      if (sp->FStyle && sp->FStyle->fDisplay == dsInline && StyleFloat(sp->FStyle) == fNone) continue;
      return sp;
    }
    return top;
  };
  // Each element's container is the walk's; the elements checked.
  const auto checkContainers = [&](THtDocument* D) {
    int checked = 0;
    for (TElement* e = D->NextElement(); e; e = e->NextElement()) {
      if (e->IsText()) continue;
      EXPECT_EQ(e->Container, walked(e)) << StringToUTF8(e->Tag());
      ++checked;
    }
    return checked;
  };
  // Depth levels of inline elements in a paragraph; the third and the
  // middle one float, the fifth is an inline block.
  const auto page = [](int Depth) {
    String open, close;
    for (int i = 1; i <= Depth; ++i) {
      open += i == 3 || i == Depth / 2 ? u"<b style='float:left'>" : i == 5 ? u"<b style='display:inline-block'>" : u"<b>";
      open += u"x";
      close += u"</b>";
    }
    return u"<p>" + open + close + u"</p>";
  };
  int64_t steps[2] = {};
  const int depths[2] = {50, 200};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(depths[k]);
    const int64_t before = freshcontainer::Steps;
    TOwned<THtDocument> d = LayoutDocument(page(depths[k]));
    steps[k] = freshcontainer::Steps - before;
    EXPECT_GT(checkContainers(d.get()), depths[k]);
    // And after a restyle that floats the top of the chain.
    auto* first = ObjectAs<TElement>(d->FindNode(u"b"));
    ASSERT_NE(first, nullptr);
    first->SetAttribute(u"style", u"float:right");
    d->CalcStyle(d->Styles);
    d->CalcSize(800, 600);
    checkContainers(d.get());
  }
  // Four times the depth, about four times the steps (a walk per element
  // through every inline ancestor made it sixteen).
  EXPECT_LT(steps[1], 6 * steps[0]) << steps[0] << " " << steps[1];
}

// Running elements leave the screen flow; a paged pass registers them
// with the document (footnotes go their own way), and a deleted one leaves
// no reference behind.
TEST_F(Cascade, RunningElementsRegisterInPagedMode) {
  const String html =
      u"<div id=h style='position: running(heading)'>H</div><p>a<span id=n style='float: footnote'>N</span></p>";
  for (bool paged : {false, true}) {
    SCOPED_TRACE(paged);
    TOwned<THtDocument> d = NewDocument();
    d->Paged = paged;
    d->Parse(html, heUTF16, 0);
    TElement* h = ById(d.get(), u"h");
    TElement* n = ById(d.get(), u"n");
    EXPECT_EQ(h->Flags.Contains(efVisible), paged);
    const int count = d->RunningElements ? d->RunningElements->Count() : 0;
    ASSERT_EQ(count, paged ? 1 : 0);
    if (!paged) continue;
    EXPECT_EQ(d->RunningElements->IndexOf(h), 0);
    EXPECT_LT(d->RunningElements->IndexOf(n), 0);
    // A second pass does not register it twice.
    h->SetAttribute(u"title", u"x");
    d->CalcStyle(d->Styles);
    EXPECT_EQ(d->RunningElements->Count(), 1);
    h->Parent()->DeleteChild(h);
    EXPECT_EQ(d->RunningElements->Count(), 0);
  }
}

TEST_F(Cascade, ScriptsAreNeverMatched) {
  TOwned<THtDocument> d = Styled(u"script {display: block; color: red}", u"<script id=t>var x;</script><p>a</p>");
  TElement* t = ById(d.get(), u"t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->FStyle->fDisplay, dsNone);
  EXPECT_FALSE(t->FStyle->PropertySet.Contains(cspColor));
}

TEST_F(Cascade, StructuralPseudoClasses) {
  TOwned<THtDocument> d = Styled(
      u"p:first-child {margin-left: 1px} p:last-child {margin-right: 1px} em:only-child {color: red}"
      u" span:first-of-type {color: blue} b:only-of-type {color: green}",
      u"<div><p id=a>a</p><span id=s1>x</span><span id=s2>y</span><b id=b>z</b><p id=z>z</p></div>"
      u"<div><em id=e>e</em></div>");
  auto pc = [&](const char16_t* id) { return ById(d.get(), id)->FStyle->CurrentPC; };
  EXPECT_TRUE(pc(u"a").Contains(pcFirstChild));
  EXPECT_FALSE(pc(u"a").Contains(pcLastChild));
  EXPECT_TRUE(pc(u"z").Contains(pcLastChild));
  EXPECT_FALSE(pc(u"z").Contains(pcFirstOfType));
  EXPECT_TRUE(pc(u"s1").Contains(pcFirstOfType));
  EXPECT_FALSE(pc(u"s2").Contains(pcFirstOfType));
  EXPECT_FALSE(pc(u"s1").Contains(pcOnlyOfType));
  EXPECT_TRUE(pc(u"b").Contains(pcOnlyOfType));
  EXPECT_TRUE(pc(u"e").Contains(pcOnlyChild));
  EXPECT_EQ(Color(d.get(), u"e"), 0xFFFF0000u);
  EXPECT_EQ(Color(d.get(), u"s1"), 0xFF0000FFu);
  EXPECT_NE(Color(d.get(), u"s2"), 0xFF0000FFu);
  EXPECT_EQ(Color(d.get(), u"b"), 0xFF008000u);
}

// A child that leaves a first, last or only place loses the bits and the
// style of that place (and one that takes a place gains them), whether the
// next pass is a whole one, the refresh after the edit or a pass over the
// child named as changed: each child's colour equals that of the same
// children read fresh.
TEST_F(Cascade, PlacesLeftLoseTheirPseudoClasses) {
  enum TOp { opBefore, opAfter, opRemove, opMoveLast };
  struct Case {
    const char16_t* Rule;   // selects the place, coloured red
    const char16_t* Html;   // the children of #d
    TOp Op;
    const char16_t* At;     // the child the edit is made at
    const char16_t* Fresh;  // the children after the edit
  };
  const Case cases[] = {
      {u"p:first-child", u"<p id=a>a</p><p id=b>b</p>", opBefore, u"a", u"<p id=n>n</p><p id=a>a</p><p id=b>b</p>"},
      {u"p:last-child", u"<p id=a>a</p><p id=b>b</p>", opAfter, u"b", u"<p id=a>a</p><p id=b>b</p><p id=n>n</p>"},
      {u"p:only-child", u"<p id=a>a</p>", opAfter, u"a", u"<p id=a>a</p><p id=n>n</p>"},
      {u"p:only-child", u"<p id=a>a</p>", opBefore, u"a", u"<p id=n>n</p><p id=a>a</p>"},
      {u"p:first-of-type", u"<h2 id=h>h</h2><p id=a>a</p><p id=b>b</p>", opBefore, u"a",
       u"<h2 id=h>h</h2><p id=n>n</p><p id=a>a</p><p id=b>b</p>"},
      {u"p:only-of-type", u"<h2 id=h>h</h2><p id=a>a</p>", opAfter, u"a",
       u"<h2 id=h>h</h2><p id=a>a</p><p id=n>n</p>"},
      // Text between the children holds no place.
      {u"p:last-child", u"<p id=a>a</p> <p id=b>b</p> ", opAfter, u"b",
       u"<p id=a>a</p> <p id=b>b</p><p id=n>n</p> "},
      // Moved, a child leaves one place for another and its old
      // neighbours take or leave theirs.
      {u"p:first-child", u"<p id=a>a</p><p id=b>b</p><p id=c>c</p>", opMoveLast, u"a",
       u"<p id=b>b</p><p id=c>c</p><p id=a>a</p>"},
      {u"p:last-child", u"<p id=a>a</p><p id=b>b</p><p id=c>c</p>", opMoveLast, u"a",
       u"<p id=b>b</p><p id=c>c</p><p id=a>a</p>"},
      // Removed, a child gives its place to a neighbour.
      {u"p:first-child", u"<p id=a>a</p><p id=b>b</p>", opRemove, u"a", u"<p id=b>b</p>"},
      {u"p:last-child", u"<p id=a>a</p><p id=b>b</p>", opRemove, u"b", u"<p id=a>a</p>"},
      {u"p:only-child", u"<p id=a>a</p><p id=b>b</p>", opRemove, u"b", u"<p id=a>a</p>"},
  };
  enum TPass { psWhole, psRefresh, psNamed };
  for (const Case& c : cases)
    for (const TPass pass : {psWhole, psRefresh, psNamed}) {
      SCOPED_TRACE(StringToUTF8(String(c.Rule) + u" " + c.Html) + " pass " + std::to_string(pass));
      const String css = String(c.Rule) + u" {color: red}";
      TOwned<THtDocument> d = Styled(css, String(u"<div id=d>") + c.Html + u"</div>");
      TElement* div = ById(d.get(), u"d");
      TElement* at = ById(d.get(), c.At);
      ASSERT_NE(at, nullptr);
      TElement* named = nullptr;
      switch (c.Op) {
        case opBefore:
        case opAfter:
          named = d->CreateElement(u"p");
          named->SetAttribute(u"id", u"n");
          if (c.Op == opBefore) div->InsertBefore(at, named);
          else div->InsertAfter(at, named);
          named->SetInnerHTML(u"n");
          break;
        case opMoveLast:
          named = at;
          div->InsertAfter(ObjectAs<TElement>(div->LastChildTag()), at);
          break;
        case opRemove:
          div->DeleteChild(at);
          break;
      }
      if (pass == psWhole) {
        d->RecalcStyles();
      } else if (pass == psRefresh || !named) {
        d->CalcStyle(d->Styles);
      } else {
        named->SetStyleCalculated(false);
        const std::vector<TElement*> only{named};
        CalcChildStylesOf(div, d->Styles, &only);
      }
      TOwned<THtDocument> fresh = Styled(css, String(u"<div id=d>") + c.Fresh + u"</div>");
      for (const char16_t* id : {u"a", u"b", u"c", u"h", u"n"}) {
        TElement* e = ById(fresh.get(), id);
        if (!e) continue;
        ASSERT_NE(ById(d.get(), id), nullptr) << StringToUTF8(id);
        EXPECT_EQ(Color(d.get(), id), Color(fresh.get(), id)) << StringToUTF8(id);
      }
    }
}

// An element given content, or emptied, takes or leaves :empty as a page
// read fresh would have it.
TEST_F(Cascade, ContentGivenOrTakenTakesOrLeavesEmpty) {
  struct Case {
    const char16_t* Html;  // #a among the children of #d
    const char16_t* Inner;  // #a's new content
  };
  const Case cases[] = {{u"<p id=a></p><p id=b>b</p>", u"x"}, {u"<p id=a>x</p><p id=b>b</p>", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(String(c.Html) + u" -> " + c.Inner));
    const String css = u"p:empty {color: red}";
    TOwned<THtDocument> d = Styled(css, String(u"<div id=d>") + c.Html + u"</div>");
    ById(d.get(), u"a")->SetInnerHTML(c.Inner);
    d->RecalcStyles();
    TOwned<THtDocument> fresh =
        Styled(css, String(u"<div id=d><p id=a>") + c.Inner + u"</p><p id=b>b</p></div>");
    EXPECT_EQ(Color(d.get(), u"a"), Color(fresh.get(), u"a"));
  }
}

TEST_F(Cascade, ChangeDetection) {
  struct Case {
    const char16_t* From;
    const char16_t* To;
    bool Recalc, Rebuild;
  };
  const Case cases[] = {
      {u"color: red", u"color: blue", false, false},
      {u"width: 10px", u"width: 20px", true, false},
      {u"display: block", u"display: inline", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.To));
    TOwned<THtDocument> d = Styled(u"", String(u"<div><p id=t style='") + c.From + u"'>a</p></div><p>b</p>");
    TElement* t = ById(d.get(), u"t");
    d->NeedRecalc = d->NeedRepaint = d->NeedRebuild = false;
    t->SetAttribute(u"style", c.To);
    d->CalcStyle(d->Styles);
    EXPECT_TRUE(d->NeedRepaint);
    EXPECT_EQ(d->NeedRecalc.load(), c.Recalc);
    EXPECT_EQ(d->NeedRebuild, c.Rebuild);
  }
}

// Inherited values are found through the ancestors that declare them, and
// each style remembers where: a change on the way (a class, an attribute,
// a pseudo-class, a new sheet, a move, a deletion) still reaches a
// descendant whose values were asked before it.
TEST_F(Cascade, InheritedValuesFollowChangesAtAncestors) {
  using TChange = void (*)(THtDocument*);
  struct Case {
    const char* Name;
    TChange Change;
    uint32_t Color;
    TCSSCursor Cursor;
  };
  const Case cases[] = {
      {"nothing", [](THtDocument*) {}, 0xFF008000, ecPointer},
      {"class on the parent", [](THtDocument* D) { ById(D, u"c")->SetAttribute(u"class", u"red"); }, 0xFFFF0000,
       ecPointer},
      {"class above the declaring ancestor",
       [](THtDocument* D) { ById(D, u"a")->SetAttribute(u"class", u"red"); }, 0xFF008000, ecPointer},
      {"declarations removed", [](THtDocument* D) { ById(D, u"b")->SetAttribute(u"style", u""); }, 0xFF000000,
       ecAuto},
      {"declaration added on the target", [](THtDocument* D) { ById(D, u"t")->SetAttribute(u"style", u"cursor: help"); },
       0xFF008000, ecHelp},
      {"hover on the parent", [](THtDocument* D) { ById(D, u"c")->FStyle->ApplyPseudoClass(pcHover, true); },
       0xFF808000, ecPointer},
      {"sheet added",
       [](THtDocument* D) {
         D->Styles->Parse(u"#c {color: red; cursor: crosshair}", -1, false);
         D->StyleChanged(true);
       },
       0xFFFF0000, ecCrossHair},
      {"moved elsewhere", [](THtDocument* D) { ById(D, u"o")->Add(ById(D, u"t")); }, 0xFF0000FF, ecHelp},
      {"declaring ancestor deleted",
       [](THtDocument* D) {
         ById(D, u"a")->Add(ById(D, u"c"));
         ById(D, u"a")->DeleteChild(ById(D, u"b"));
       },
       0xFF000000, ecAuto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<THtDocument> d = Styled(u".red {color: red} #c:hover {color: olive}",
                                   u"<div id=a><div id=b style='color: green; cursor: pointer'><div id=c>"
                                   u"<p id=t>x</p></div></div></div><div id=o style='color: blue; cursor: help'></div>");
    // Asked before the change: every style on the way remembers its answer.
    for (const char16_t* id : {u"t", u"c", u"b"}) {
      (void)Color(d.get(), id);
      (void)ById(d.get(), id)->FStyle->Cursor();
    }
    c.Change(d.get());
    d->CalcStyle(d->Styles);
    EXPECT_EQ(Color(d.get(), u"t"), c.Color);
    EXPECT_EQ(ById(d.get(), u"t")->FStyle->Cursor(), c.Cursor);
  }
}

TEST_F(Cascade, StyledSubtreesAreOnlyDescended) {
  TOwned<THtDocument> d = Styled(u"", u"<div id=a><p id=t>a</p></div><div id=b><p id=u>b</p></div>");
  TElement* t = ById(d.get(), u"t");
  TElement* u = ById(d.get(), u"u");
  // Stale values show which elements the next pass recomputes.
  t->FStyle->fDisplay = dsNone;
  u->FStyle->fDisplay = dsNone;
  u->StyleChanged(true);
  d->CalcStyle(d->Styles);
  EXPECT_EQ(t->FStyle->fDisplay, dsNone);
  EXPECT_EQ(u->FStyle->fDisplay, dsBlock);
  // A cleared parent restyles its children.
  ById(d.get(), u"a")->StyleChanged(true);
  d->CalcStyle(d->Styles);
  EXPECT_EQ(t->FStyle->fDisplay, dsBlock);
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Hostile CSS ends quickly and safely; the layout afterwards must not trip
// over what the cascade left.
// The monospace font alone takes 13/16 of the size it would inherit, as in
// browsers, unless a length of absolute units fixed the size; leaving it
// gives the size back.
TEST_F(Cascade, MonospaceFontSizes) {
  struct Case {
    const char16_t* Html;
    float Size;
  };
  const Case cases[] = {
      {u"<p>a <code id=t>b</code></p>", 13},
      {u"<pre id=t>x</pre>", 13},
      {u"<pre><code id=t>x</code></pre>", 13},
      {u"<p style='font-size:150%'><code id=t>b</code></p>", 19.5f},
      {u"<p><code id=t style='font-size:50%'>b</code></p>", 6.5f},
      {u"<p style='font-size:20px'><code id=t>b</code></p>", 20},
      {u"<div style='font-size:20px'><p style='font-size:1.5em'><code id=t>b</code></p></div>", 30},
      {u"<p><code id=t style='font-size:10px'>b</code></p>", 10},
      {u"<p><code id=t style='font-family:monospace, monospace'>b</code></p>", 16},
      {u"<p><code id=t style='font-family:Courier'>b</code></p>", 16},
      {u"<pre><span id=t style='font-family:serif'>b</span></pre>", 16},
      {u"<pre><b id=t>b</b></pre>", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    TOwned<THtDocument> d = Styled(u"", c.Html);
    EXPECT_FLOAT_EQ(ById(d.get(), u"t")->FStyle->IntFontSize, c.Size);
  }
}

TEST_F(Cascade, HostileCss) {
  // Transitions and keyframes start here; the ticker is not what is tested
  // and would keep queueing repaints past the test.
  GetAnimationThread()->Disabled = true;
  struct TResume {
    ~TResume() { GetAnimationThread()->Disabled = false; }
  } resume;
  String many = u"p {transition:";
  for (int i = 0; i < 5000; ++i) many += u" color " + IntToStr(i % 7) + u"s,";
  many += u" all 1s}";
  String chain = u":root {--v0: red;";
  for (int i = 1; i < 5000; ++i) chain += u" --v" + IntToStr(i) + u": var(--v" + IntToStr(i - 1) + u", blue);";
  chain += u"} p {color: var(--v4999); width: var(--v4999)}";
  const String sheets[] = {
      many,
      chain,
      u"p {z-index: 99999999999999999999; counter-reset: c 99999999999999; counter-increment: c 99999999999}"
      u" p::before {content: counters(c, \"\") counter(c, bogus) attr()} li::marker {content: counter(list-item,)}",
      u"p::before {content: counter(} p::after {content: counters(c} p {transform: translateX(}",
  };
  for (const String& css : sheets) {
    TOwned<THtDocument> d = NewDocument();
    d->Parse(u"<style>" + css + u"</style><ol start=99999999999999999999><li>a</li><li>b</li></ol>"
             u"<p style='transition: all 1s'>x</p><div><p>y</p></div>", heUTF16, 0);
    d->RecalcStyles();
    d->CalcSize(400, 300);
    // The same text as a linked sheet, and as a style attribute (the
    // declarations of its last rule).
    TOwned<THtDocument> linked = NewDocument();
    linked->OnGetUrl = [&css](THtDocument*, const String&, TElement*) { return css; };
    const size_t open = css.rfind(u'{');
    String inlineCss = open == String::npos ? css : css.substr(open + 1);
    for (Char& c : inlineCss)
      if (c == u'\'') c = u'"';
    linked->Parse(u"<link rel=stylesheet href=h.css><p style='" + inlineCss + u"'>x</p><p>y</p>", heUTF16, 0);
    linked->RecalcStyles();
    linked->CalcSize(400, 300);
  }
  // The fuzz seeds of the document target.
  for (const char* seed : {"cascade.html", "deepvars.html"}) {
    SCOPED_TRACE(seed);
    const String html = LoadTextFile(UTF8ToString(std::string(HT_TEST_DATA) + "/fuzz/htmldocument/" + seed));
    ASSERT_FALSE(html.empty());
    TOwned<THtDocument> d = BuildDocument(html);
    d->CalcSize(400, 300);
  }
}

}  // namespace
}  // namespace ht::test
