// The element style object: custom properties, the installed font family,
// the background brush's alpha, and transitions started by restyles and
// stepped by calling Animate directly.
#include <gtest/gtest.h>

#include "htcanvas/canvas.h"
#include "htmlani/animators.h"
#include "htmlani/animthread.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/animationthread.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/style/childstyles.h"
#include "htmldraw/style/elementstyle.h"
#include "htutils/faststringlist.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class ElementStyle : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GetAnimationThread()->Disabled = true;  // the test steps the document
  }
  void TearDown() override {
    if (doc) doc->DeleteAllAnimations();
    doc.reset();
    GetAnimationThread()->Disabled = false;
  }
  void Load(const String& Css, const String& Html, bool Paged = false, bool Animations = true) {
    doc = NewDocument();
    doc->Paged = Paged;
    doc->EnableAnimations = Animations;
    doc->Styles->Parse(Css, -1, false);
    doc->Parse(Html, heUTF16, 0);
    t = static_cast<TElement*>(doc->FindNodebyAttr(u"", u"id", u"t"));
    ASSERT_NE(t, nullptr);
  }
  void Restyle(const String& Style) {
    t->SetAttribute(u"style", Style);
    doc->CalcStyle(doc->Styles);
  }
  TElementStyle* Style() const { return static_cast<TElementStyle*>(t->FStyle); }
  std::vector<TAbstractAnimation*> Animations() { return doc->AnimationList(); }
  TOwned<THtDocument> doc;
  TElement* t = nullptr;
};

TEST_F(ElementStyle, ElementsUseTheElementStyle) {
  Load(u"", u"<p id=t>a</p>");
  EXPECT_NE(ObjectAs<TElementStyle>(t->FStyle), nullptr);
  EXPECT_EQ(Style()->Element(), t);
}

TEST_F(ElementStyle, ColourTransitions) {
  Load(u"p {transition: all 1s}", u"<p id=t style='color: red'>a</p>");
  Restyle(u"color: blue");
  std::vector<TAbstractAnimation*> list = Animations();
  ASSERT_EQ(list.size(), 1u);
  auto* first = dynamic_cast<TAnimatedColor*>(list[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->StartValue, 0xFFFF0000u);
  EXPECT_EQ(first->EndValue, 0xFF0000FFu);
  doc->Animate(300);
  uint32_t reached = 0;
  ASSERT_TRUE(Style()->TransitionColor(cspColor, reached));
  EXPECT_NE(reached, 0xFFFF0000u);
  EXPECT_NE(reached, 0xFF0000FFu);
  // A change while it runs starts from the colour reached.
  Restyle(u"color: green");
  list = Animations();
  ASSERT_EQ(list.size(), 1u);
  auto* second = dynamic_cast<TAnimatedColor*>(list[0]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->StartValue, reached);
  EXPECT_EQ(second->EndValue, 0xFF008000u);
}

// A colour transition running on an ancestor is the text colour its
// descendants inherit, also when they asked for their colour before it
// started and when the ancestor no longer declares the colour at all.
TEST_F(ElementStyle, AncestorsRunningColoursReachDescendants) {
  struct Case {
    const char16_t* From;
    const char16_t* To;
  };
  const Case cases[] = {{u"color: red", u"color: blue"}, {u"color: red", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.To));
    Load(u"#t {transition: all 1s}",
         String(u"<div style='color: green'><div id=t style='") + c.From + u"'><p><span id=s>a</span></p></div></div>");
    TBaseElementStyle* s = static_cast<TElement*>(doc->FindNodebyAttr(u"", u"id", u"s"))->FStyle;
    EXPECT_EQ(s->TextColor(), 0xFFFF0000u);
    Restyle(c.To);
    ASSERT_EQ(Animations().size(), 1u);
    doc->Animate(300);
    uint32_t running = 0;
    ASSERT_TRUE(Style()->TransitionColor(cspColor, running));
    EXPECT_EQ(s->TextColor(), running);
    EXPECT_EQ(Style()->TextColor(), running);
    doc->DeleteAllAnimations();
  }
}

TEST_F(ElementStyle, ColourFromNothingStartsTransparentWhite) {
  Load(u"p {transition: all 1s}", u"<p id=t>a</p>");
  Restyle(u"background-color: blue");
  std::vector<TAbstractAnimation*> list = Animations();
  ASSERT_EQ(list.size(), 1u);
  auto* a = dynamic_cast<TAnimatedColor*>(list[0]);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->StartValue, 0x00FFFFFFu);
}

TEST_F(ElementStyle, TransformTransitions) {
  Load(u"p {transition: all 1s}", u"<p id=t style='transform: translateX(10px)'>a</p>");
  Restyle(u"transform: translateX(20px)");
  std::vector<TAbstractAnimation*> list = Animations();
  ASSERT_EQ(list.size(), 1u);
  auto* a = dynamic_cast<TAnimatedFloat*>(list[0]);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->Transition, nullptr);
  int at = -1;
  ASSERT_TRUE(Style()->Transitions->Find(u"transform.x", at));
  EXPECT_EQ(Style()->Transitions->GetObject(at), a->Transition);
  EXPECT_EQ(a->StartValue, 10.0f);
  EXPECT_EQ(a->EndValue, 20.0f);
}

TEST_F(ElementStyle, BackgroundImagesCrossFade) {
  Load(u"p {transition: background-image 1s}", u"<p id=t style='background-image: url(a.png)'>a</p>");
  Restyle(u"background-image: url(a.png); color: red");
  EXPECT_TRUE(Animations().empty());
  Restyle(u"background-image: url(b.png)");
  std::vector<TAbstractAnimation*> list = Animations();
  ASSERT_EQ(list.size(), 1u);
  auto* a = dynamic_cast<TAnimatedFloat*>(list[0]);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->StartValue, 0.0f);
  EXPECT_EQ(a->EndValue, 1.0f);
}

TEST_F(ElementStyle, TransitionsDuringKeyframesTakeTheStepTime) {
  Load(u"@keyframes k {from {opacity: 1} 50% {opacity: .5} to {opacity: 0}} p {animation: k 1s; transition: all 3s}",
       u"<p id=t style='width: 10px'>a</p>");
  Restyle(u"width: 30px");
  TAnimatedFloat* width = nullptr;
  for (TAbstractAnimation* a : Animations())
    if (auto* f = dynamic_cast<TAnimatedFloat*>(a)) width = f;
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->Animation, Style()->Animation);
  EXPECT_EQ(width->AllTime, 500);
}

TEST_F(ElementStyle, NothingStartsWithoutAnimations) {
  for (bool paged : {false, true}) {
    SCOPED_TRACE(paged);
    Load(u"p {transition: all 1s}", u"<p id=t style='color: red'>a</p>", paged, paged);
    Restyle(u"color: blue");
    EXPECT_TRUE(Animations().empty());
  }
}

TEST_F(ElementStyle, KeyframeSteps) {
  Load(u"@keyframes k {from {color: red} to {color: blue}} p.a {animation: k 1s; color: green}",
       u"<p id=t class=a style='color: black'>a</p>");
  EXPECT_EQ(Style()->TextColor(), 0xFFFF0000u);
  std::vector<TAbstractAnimation*> list = Animations();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NE(dynamic_cast<TAnimatedElement*>(list[0]), nullptr);
  EXPECT_TRUE(list[0]->ChangeStyle);
  // Dropping the declaration frees the animation; its element animation ends.
  t->SetAttribute(u"class", u"");
  doc->CalcStyle(doc->Styles);
  EXPECT_EQ(Style()->Animation, nullptr);
  doc->Animate(10);
  EXPECT_TRUE(Animations().empty());
}

// Keyframes declared on ::before run on the generated element itself: its
// first step overrides its cascade, the ticker's steps restyle it through
// its owner, and the animation leaves with it.
TEST_F(ElementStyle, KeyframeStepsOnGeneratedElements) {
  Load(u"@keyframes k {from {color: red} to {color: blue}} p.a::before {content: 'x'; animation: k 1s; color: green}",
       u"<p id=t class=a>a</p>");
  auto* before = ObjectAs<TElement>(t->Before);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->FStyle->TextColor(), 0xFFFF0000u);
  EXPECT_EQ(Style()->Animation, nullptr);
  std::vector<TAbstractAnimation*> list = Animations();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NE(dynamic_cast<TAnimatedElement*>(list[0]), nullptr);
  EXPECT_EQ(list[0]->Element, before);
  bool reachedLast = false;
  for (int i = 0; i < 30 && !reachedLast; ++i) {
    doc->Animate(50);
    doc->CalcStyle(doc->Styles);
    ASSERT_EQ(ObjectAs<TElement>(t->Before), before);
    reachedLast = before->FStyle->TextColor() == 0xFF0000FFu;
  }
  EXPECT_TRUE(reachedLast);
  // The rule stops matching: the generated element and its animation go.
  t->SetAttribute(u"class", u"");
  doc->CalcStyle(doc->Styles);
  EXPECT_EQ(t->Before, nullptr);
  doc->Animate(10);
  EXPECT_TRUE(Animations().empty());
}

TEST_F(ElementStyle, Variables) {
  struct Case {
    const char16_t* Css;
    uint32_t Expected;
  };
  const Case cases[] = {
      {u"p {color: var(--missing, red)}", 0xFFFF0000},
      {u":root {--a: blue; --b: var(--a)} p {color: var(--b)}", 0xFF0000FF},
      {u":root {--b: var(--a, green)} p {color: var(--b)}", 0xFF008000},
      // Cycles end and fall back.
      {u":root {--a: var(--b); --b: var(--a)} p {color: var(--a, red)}", 0xFFFF0000},
      {u":root {--a: var(--a)} p {color: var(--a, red)}", 0xFFFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Css));
    Load(c.Css, u"<p id=t>a</p>");
    EXPECT_EQ(Style()->TextColor(), c.Expected);
  }
}

TEST_F(ElementStyle, LongVariableChainsEnd) {
  String css = u":root {--v0: red;";
  for (int i = 1; i < 2000; ++i) css += u" --v" + IntToStr(i) + u": var(--v" + IntToStr(i - 1) + u");";
  css += u"} p {color: var(--v1999, blue)} div {color: var(--v5)}";
  Load(css, u"<p id=t>a</p><div id=d>b</div>");
  EXPECT_EQ(Style()->TextColor(), 0xFF0000FFu);
  auto* d = static_cast<TElement*>(doc->FindNodebyAttr(u"", u"id", u"d"));
  EXPECT_EQ(d->FStyle->TextColor(), 0xFFFF0000u);
}

TEST_F(ElementStyle, FontFamilyPicksTheFirstInstalled) {
  SetFontListProvider([](TStringList& List) {
    List.Add(u"Installed Sans");
    List.Add(u"Other");
  });
  Load(u"p {font-family: Not Here, Installed Sans, Other}", u"<p id=t>a</p>");
  EXPECT_EQ(Style()->FontFamily(), u"Installed Sans");
  Load(u"p {font-family: Not Here, Nor This}", u"<p id=t>a</p>");
  EXPECT_EQ(Style()->FontFamily(), u"Nor This");
  SetFontListProvider(nullptr);
}

TEST_F(ElementStyle, BrushOpacityScalesAlpha) {
  EXPECT_EQ(TElementStyle::ScaleAlpha(0xFF102030, 0.5f), 0x80102030u);  // 127.5 to even
  EXPECT_EQ(TElementStyle::ScaleAlpha(0x05102030, 0.5f), 0x02102030u);  // 2.5 to even
  EXPECT_EQ(TElementStyle::ScaleAlpha(0xFF102030, 1.0f), 0xFF102030u);
  EXPECT_EQ(TElementStyle::ScaleAlpha(0xFF102030, 2.0f), 0xFF102030u);
  EXPECT_EQ(TElementStyle::ScaleAlpha(0xFF102030, -1.0f), 0x00102030u);
}

// The pass over the children of an edited element styles those not
// styled and those holding something not styled, and passes over the
// others and all they hold; the text of a script, which no pass styles,
// does not make its element count as unstyled. A pass that styles an
// element styles its texts again: they tell what it reached.
TEST_F(ElementStyle, UnstyledChildStylesPassOverStyledChildren) {
  const struct {
    const char16_t* Name;
    const char16_t* Unstyle;  // the id of the element marked unstyled; "" none
    const char16_t* Reached;  // the texts styled again
  } cases[] = {
      {u"all styled", u"", u""},
      {u"a child", u"c0", u"a"},
      {u"inside a child", u"c1", u"b"},
      {u"the last child", u"c2", u"c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    Load(u"", u"<div id=t><p id=c0>a</p><div><p id=c1>b</p></div><script>x</script><p id=c2>c</p></div>");
    doc->CalcStyle(doc->Styles);
    std::vector<TTextElement*> texts;
    for (TElement* e = t->NextElement(); e; e = e->NextElement())
      if (auto* text = ObjectAs<TTextElement>(e)) {
        text->TextStyle.WordSpacing = 77;
        texts.push_back(text);
      }
    if (*c.Unstyle) static_cast<TElement*>(doc->FindNodebyAttr(u"", u"id", c.Unstyle))->SetStyleCalculated(false);
    CalcUnstyledChildStyles(t, doc->Styles);
    String reached;
    for (TTextElement* text : texts)
      if (text->TextStyle.WordSpacing != 77) reached += text->Content();
    EXPECT_EQ(reached, String(c.Reached));
    for (TElement* e = t; e; e = e->NextElement())
      if (!e->Parent() || e->Parent()->Tag() != u"script") {
        EXPECT_TRUE(e->StyleCalculated()) << StringToUTF8(e->Tag());
      }
  }
}

// A pass over a new child of a wide parent (named to CalcChildStylesOf,
// as an editor names the blocks a key added) gives it and its neighbours
// what a whole pass gives, and looks at as many children among 400 as
// among 200, whatever place the child takes and whichever structural
// rules the sheet has; only where a child's place among those of its tag,
// or the children's counters, count does it take every child.
TEST_F(ElementStyle, APassOverANewChildLooksAtItsNeighboursAlone) {
  const struct {
    const char* Name;
    const char16_t* Css;
    bool Local;
  } sheets[] = {
      {"no structural rule", u"", true},
      {"first and last child", u"p:first-child {color: blue} p:last-child {color: red} p:only-child {color: lime}",
       true},
      {"adjacent sibling", u"p + p {color: olive} h2 + p {color: navy}", true},
      {"nth child of another tag", u"li:nth-child(odd) {color: red}", true},
      {"first of its tag", u"p:first-of-type {color: red}", false},
      {"counters", u"p.c {counter-reset: n} p {counter-increment: n}", false},
  };
  for (const auto& sheet : sheets)
    for (const int place : {0, 1, 2}) {  // before the first child, after the middle one, after the last
      int64_t visited[2] = {0, 0}, styled[2] = {0, 0};
      for (const int size : {0, 1}) {
        SCOPED_TRACE(std::string(sheet.Name) + " place " + std::to_string(place) + " size " + std::to_string(size));
        const int children = size == 0 ? 200 : 400;
        String html = u"<div id=t><h2>h</h2>";
        for (int i = 1; i < children; ++i) html += i == 1 ? u"<p class=c>w</p>\n" : u"<p>w</p>\n";
        Load(sheet.Css, html + u"</div>");
        doc->CalcStyle(doc->Styles);
        TElement* at = place == 0 ? t->GetChild(0) : place == 1 ? ObjectAs<TElement>(t->GetNode(children - 1))
                                                                 : ObjectAs<TElement>(t->LastChild());
        ASSERT_NE(at, nullptr);
        TElement* p = doc->CreateElement(u"p");
        if (place == 0)
          t->InsertBefore(at, p);
        else
          t->InsertAfter(at, p);
        p->SetInnerHTML(u"n");
        p->SetStyleCalculated(false);
        const std::vector<TElement*> only{p};
        const int64_t v = TElement::ChildrenVisited, c = TElement::StylesComputed;
        CalcChildStylesOf(t, doc->Styles, &only);
        visited[size] = TElement::ChildrenVisited - v;
        styled[size] = TElement::StylesComputed - c;
        // What each child shows and is, then the same after a whole pass
        // (the middle is a paragraph: the children alternate with texts).
        // A place among the children of a tag that no rule reads is left
        // to the next whole pass.
        const auto look = [&] {
          std::vector<std::pair<uint32_t, TCSSPseudo>> r;
          for (TElement* e = t->GetChild(0); e; e = e->Next())
            if (!e->IsText()) {
              TCSSPseudo pc = e->FStyle->CurrentPC;
              if (sheet.Local) pc.Exclude(pcFirstOfType).Exclude(pcOnlyOfType);
              r.emplace_back(e->FStyle->TextColor(), pc);
            }
          return r;
        };
        const auto partial = look();
        doc->RecalcStyles();
        EXPECT_TRUE(partial == look()) << "a style differs from a whole pass's";
      }
      SCOPED_TRACE(std::string(sheet.Name) + " place " + std::to_string(place));
      EXPECT_EQ(styled[1], styled[0]);
      if (sheet.Local)
        EXPECT_EQ(visited[1], visited[0]);
      else
        EXPECT_GT(visited[1], visited[0]);
    }
}

// The kind marks answer as the class checks do, for every node of a
// document (elements, texts, a comment, the document) and its style, and
// for a plain node outside the styled classes.
TEST_F(ElementStyle, KindMarksAnswerAsTheClasses) {
  Load(u"", u"<p id=t>a<b>b</b><!-- c --><svg><circle r=2></circle></svg></p>");
  TOwned<THtmlNode> plain(NewObject<THtmlNode>(u"x"));
  std::vector<THtNode*> nodes{plain.get()};
  for (TElement* e = doc.get(); e; e = e->NextElement()) nodes.push_back(e);
  ASSERT_GE(nodes.size(), 7u);
  for (THtNode* n : nodes) {
    SCOPED_TRACE(StringToUTF8(n->ClassName()));
    EXPECT_EQ(n->Marked(THtNode::nmStyled), n->Is<TStyledHTMLNode>());
    EXPECT_EQ(n->Marked(THtNode::nmElement), n->Is<TElement>());
    EXPECT_EQ(NodeAsElement(n), ObjectAs<TElement>(n));
    if (auto* s = ObjectAs<TStyledHTMLNode>(n); s && s->FStyle) {
      EXPECT_EQ(AsElementStyle(s->FStyle), ObjectAs<TElementStyle>(s->FStyle));
    }
  }
  EXPECT_EQ(NodeAsElement(nullptr), nullptr);
  EXPECT_EQ(AsElementStyle(nullptr), nullptr);
}

// An inline element and its text ask for the same font, and the blanks
// between siblings for their paragraph's: a layout pass asks the document
// about once per sibling's style, and not at all for a sibling in its
// paragraph's font; each text gets the font of its own size and style (a
// zoomed element's font is larger than its text's).
TEST_F(ElementStyle, FontsAreLookedUpOncePerStyleAndPass) {
  const struct {
    const char* What;
    const char16_t* Sibling;
    float Size;
    THtFontStyles Style;
    int PerSibling;  // document look-ups a sibling may take
    int Nodes;       // the sibling's nodes in the paragraph
  } cases[] = {
      {"span", u"<span>word</span> ", 16, {}, 0, 2},
      {"bold", u"<b>w</b> ", 16, {hfsBold}, 1, 2},
      {"sized", u"<span style='font-size:20px'>w</span> ", 20, {}, 1, 2},
      {"alternating sizes", u"<span style='font-size:20px'>w</span> <span>v</span> ", 20, {}, 2, 4},
      {"underlined", u"<u>w</u> ", 16, {hfsUnderline}, 2, 2},
      {"zoomed", u"<span style='zoom:2'>w</span> ", 32, {}, 2, 2},
  };
  constexpr int kSiblings = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    String html = u"<p id=t>";
    for (int i = 0; i < kSiblings; ++i) html += c.Sibling;
    Load(u"", html + u"</p>");
    for (int pass = 0; pass < 2; ++pass) {
      const int64_t before = THtDocument::LayoutFontRequests;
      doc->CalcSize(800, 600);
      EXPECT_LE(THtDocument::LayoutFontRequests - before, c.PerSibling * kSiblings + 10) << "pass " << pass;
    }
    for (int i : {0, kSiblings - 1}) {
      auto* text = ObjectAs<TTextElement>(t->GetChild(i * c.Nodes)->GetChild(0));
      ASSERT_NE(text, nullptr);
      ASSERT_NE(text->Font, nullptr);
      EXPECT_EQ(text->Font->Height(), c.Size);
      EXPECT_EQ(text->Font->Style(), c.Style);
      EXPECT_EQ(text->Font, doc->FontCollection->GetFont(text->Font->Family(), c.Size, c.Style));
    }
  }
}

// During a pass an element's font size and family are resolved once, and
// a style that declares no font takes a short way to them. Read back in
// the pass, every element's must be what the full look-ups give: zoomed,
// under em, percent, keyword, rem and zero sizes, the font shorthand, a
// monospace parent, and its own monospace, inherit or family.
TEST_F(ElementStyle, PassFontsAreTheFullLookUps) {
  const struct {
    const char* What;
    const char16_t* Html;
  } cases[] = {
      {"zoom", u"<p id=t style='zoom:1.5'>a <span>b <i style='zoom:3'>c <b>d</b></i></span></p>"},
      {"relative sizes",
       u"<p id=t style='font-size:1.3em'>a <span style='font-size:117%'>b <i>c</i></span>"
       u"<small>d <b>e</b></small> <span style='font-size:2rem'>f <u>g</u></span></p>"},
      {"fractions and zero",
       u"<p id=t style='font-size:15.5px'>a <span>b</span> <i style='font-size:0'>c <b>d</b></i>"
       u"<span style='font-size:7.3pt;zoom:0.7'>e <b>f</b></span></p>"},
      {"shorthand", u"<p id=t style='font:italic 11px/2 serif'>a <span>b <i style='font:bold 1.4em x'>c <b>d</b></i></span></p>"},
      {"monospace",
       u"<p id=t>a <code>b <span>c</span> <span style='font-family:serif'>d <b>e</b></span></code> "
       u"<span style='font-family:monospace'>f <i>g</i></span> <tt style='font-size:inherit'>h</tt></p>"},
      {"absolute parent", u"<p id=t style='font-size:12pt'>a <code>b <span>c</span></code> <span>d</span></p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Load(u"", c.Html);
    doc->CalcSize(800, 600);
    int fast = 0;
    for (TElement* e = t; e; e = e->NextElement()) {
      auto* es = AsElementStyle(e->FStyle);
      if (!es || e->IsText()) continue;
      SCOPED_TRACE(StringToUTF8(e->Tag()));
      // Read in the pass just run, as layout read them.
      doc->Calculating = true;
      const TElementStyle::TPassFont pf = es->PassFont();
      doc->Calculating = false;
      const TMeasure fs = es->FontSize();
      EXPECT_EQ(pf.SizePx, fs.ToPixels());
      EXPECT_EQ(pf.SizeUnit, fs.FMUnit);
      EXPECT_EQ(pf.Family, es->FontFamily());
      if (!es->PropertySet.Contains(cspFontSize) && !es->PropertySet.Contains(cspFont)) ++fast;
    }
    EXPECT_GE(fast, 2);
  }
}

// An inline box's declared height is its ascent: the box stands that far
// above the baseline. An undeclared or auto height leaves the font's.
TEST_F(ElementStyle, DeclaredHeightIsAnInlineBoxAscent) {
  const struct {
    const char* What;
    const char16_t* Style;
    bool Raised;
  } cases[] = {
      {"none", u"", false},
      {"auto", u"height:auto", false},
      {"pixels", u"height:40px", true},
      {"ems", u"height:3em", true},
  };
  float plain = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Load(u"", String(u"<p>a <span id=t style='") + c.Style + u"'>b</span> c</p>");
    doc->CalcSize(800, 600);
    const float top = t->Rects(0).Top - static_cast<TElement*>(t->Parent())->Rects(0).Top;
    if (!*c.Style) plain = top;
    ASSERT_GE(plain, 0);
    if (c.Raised)
      EXPECT_LT(top, plain - 10);
    else
      EXPECT_EQ(top, plain);
  }
}

}  // namespace
}  // namespace ht::test
