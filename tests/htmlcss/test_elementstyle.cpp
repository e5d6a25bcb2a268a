// The computed style: the cascade application, the apply procedures and
// their cached fields, inheritance, change detection against the snapshot,
// transitions and the animation shorthand.
#include <gtest/gtest.h>

#include <memory>

#include "htmlcss/background.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "styletestutil.h"
#include "htutils/faststringlist.h"

namespace ht::test {
namespace {

// A body with one child of tag Tag (and class "x"), styled with Css.
class ComputedStyleTest : public StyledFixture {
 protected:
  // Builds a fresh sheet and tree on each call, so one test can run many cases. The node returned
  // belongs to root, and the next call deletes it: pointers taken from S(), such as its
  // Transitions, must be fetched again.
  TStyledHTMLNode* Style(const String& Css, StringView Tag = u"p",
                         std::initializer_list<std::pair<StringView, StringView>> Attrs = {{u"class", u"x"}}) {
    sheet = std::make_unique<TCSSStyleSheet>();
    sheet->Parse(Css);
    root.reset(NewNode(nullptr, u"body"));
    node = NewNode(root.get(), Tag, Attrs);
    StyleTree(root.get(), {sheet.get()});
    return node;
  }
  // Styles the tree again with a new document sheet (the old one is kept
  // alive: the snapshot points at its declarations).
  void Restyle(const String& Css) {
    // Only the sheet changes here; the nodes stay, and with them the snapshot that StyleChanged
    // compares against.
    old.push_back(std::move(sheet));
    sheet = std::make_unique<TCSSStyleSheet>();
    sheet->Parse(Css);
    StyleTree(root.get(), {sheet.get()});
  }
  TBaseElementStyle* S() const { return node->FStyle; }
  uint32_t Color(TCSSProperty Id, bool Inherit = true) {
    uint32_t c = 0;
    S()->GetColorProp(Id, c, Inherit, true);
    return c;
  }

  // Members are destroyed in reverse order, so the tree goes before the sheets whose declarations
  // its styles point at. Keep root below sheet and old.
  std::vector<std::unique_ptr<TCSSStyleSheet>> old;
  std::unique_ptr<TCSSStyleSheet> sheet;
  std::unique_ptr<TStyledHTMLNode> root;
  TStyledHTMLNode* node = nullptr;
};

int CountOf(const TBaseElementStyle* S, TCSSProperty Id) {
  int n = 0;
  for (PCSSValue v : S->FProps) n += v->Prop && v->Prop->ID == Id;
  return n;
}

// --- the cascade ----------------------------------------------------------------------

TEST_F(ComputedStyleTest, StrongestDeclarationWinsAndComesFirst) {
  struct Case {
    const char16_t* Css;
    uint32_t Color;
  } cases[] = {
      {u"p{color:red} p{color:blue}", 0xFF0000FF},                          // later
      {u"p.x{color:red} p{color:blue}", 0xFFFF0000},                        // more specific
      {u"p{color:red !important} p.x{color:blue}", 0xFFFF0000},             // important
      {u"p.x{color:red !important} p{color:blue !important}", 0xFFFF0000},  // both important: specificity
  };
  for (const Case& c : cases) {
    Style(c.Css);
    EXPECT_EQ(Color(cspColor), c.Color) << StringToUTF8(c.Css);
    // Two rules declare the colour, yet only the winner gets an entry; the loser is not kept
    // behind it.
    EXPECT_EQ(CountOf(S(), cspColor), 1);
  }
  Style(u"p{color:red} p.x{width:5px}", u"p", {{u"class", u"x"}, {u"style", u"color:green"}});
  EXPECT_EQ(Color(cspColor), 0xFF008000u);  // inline beats the sheet
  // Strongest first: the inline declaration, then the class rule, then the
  // user-agent margins of p.
  ASSERT_GE(S()->FProps.size(), 2u);
  EXPECT_EQ(S()->FProps[0]->Prop->ID, cspColor);
  EXPECT_EQ(S()->FProps[1]->Prop->ID, cspWidth);
}

TEST_F(ComputedStyleTest, AutoLengthsLeaveThePropertySet) {
  // An auto width that wins takes width out of PropertySet, while an auto margin stays in, so the
  // set alone does not tell whether a margin has a length.
  Style(u"p{width:10px; margin-left:3px} p.x{width:auto; margin-left:auto}");
  EXPECT_FALSE(S()->PropertySet.Contains(cspWidth));
  EXPECT_TRUE(S()->PropertySet.Contains(cspMarginLeft));
  TMeasure m;
  S()->GetMeasure(cspWidth, m, nullptr, false, true);
  EXPECT_TRUE(m.Auto());
  EXPECT_TRUE(m.Flags.Contains(mfInitial));

  Style(u"p{width:auto} p.x{width:50%}");
  EXPECT_TRUE(S()->PropertySet.Contains(cspWidth));
  // The base is what a percentage refers to: 50% of 300 gives 150 pixels, while FMUnit keeps the
  // percent.
  float base = 300;
  S()->GetMeasure(cspWidth, m, &base, false, true);
  EXPECT_EQ(m.FMUnit, muPercent);
  EXPECT_EQ(m.ToPixels(), 150);
}

// Declarations of different strength can add up. A weaker 300 leaves its light bit when a stronger
// bold adds its own, whereas 500 or inherit replaces what weaker rules set. Decoration lines add
// up in the same way until none clears them.
TEST_F(ComputedStyleTest, FontWeightAndDecorationAccumulate) {
  struct Case {
    const char16_t* Css;
    THtFontStyles Bits;
  } cases[] = {
      {u"p{font-weight:300} p.x{font-weight:bold}", {hfsLight, hfsBold}},
      {u"p{font-weight:bold} p.x{font-weight:500}", {}},
      {u"p{font-weight:100}", {hfsUltraLight}},
      {u"p{font-weight:700}", {hfsBold}},
      {u"p{font-weight:lighter}", {hfsLight}},
      // inherit takes the parent's weight over a weaker rule's
      {u"p{font-weight:bold} p.x{font-weight:inherit}", {}},
      {u"body{font-weight:bold} p{font-weight:normal} p.x{font-weight:inherit}", {hfsBold}},
      {u"p{text-decoration-line:underline} p.x{text-decoration-line:line-through}", {hfsUnderline, hfsStrikeOut}},
      {u"p{text-decoration-line:underline} p.x{text-decoration:none}", {}},
      {u"p{text-decoration:underline line-through}", {hfsUnderline, hfsStrikeOut}},
      {u"p{font-style:italic}", {hfsItalic}},
      {u"p{font-style:italic} p.x{font-style:normal}", {}},
  };
  for (const Case& c : cases) {
    Style(c.Css);
    EXPECT_EQ(S()->CalculatedTextStyle, c.Bits) << StringToUTF8(c.Css);
  }
}

TEST_F(ComputedStyleTest, InheritTakesTheParentsValue) {
  sheet = std::make_unique<TCSSStyleSheet>();
  sheet->Parse(u"div{color:#112233; display:flex; font-weight:bold; white-space:pre}"
               u" p{color:inherit; display:inherit; font-weight:inherit} span{color:red}");
  root.reset(NewNode(nullptr, u"div"));
  node = NewNode(root.get(), u"p");
  TStyledHTMLNode* span = NewNode(node, u"span");
  TStyledHTMLNode* em = NewNode(span, u"em");
  StyleTree(root.get(), {sheet.get()});
  // Inherit is false here, so the colour comes from the inherit keyword in p's own declaration and
  // not from the getter's walk up the tree.
  EXPECT_EQ(Color(cspColor, false), 0xFF112233u);
  EXPECT_EQ(S()->fDisplay, dsFlex);
  EXPECT_TRUE(S()->CalculatedTextStyle.Contains(hfsBold));
  EXPECT_EQ(S()->WhiteSpace, wsPre);  // inherited cached field
  uint32_t c = 0;
  // em declares no colour: with inheritance the getter finds the red of its parent span, without
  // it there is nothing to report.
  EXPECT_TRUE(em->FStyle->GetColorProp(cspColor, c, true, false));
  EXPECT_EQ(c, 0xFFFF0000u);
  EXPECT_FALSE(em->FStyle->GetColorProp(cspColor, c, false, false));
  // Nothing declared anywhere: the node's default text colour.
  EXPECT_TRUE(root->FStyle->GetColorProp(cspBackgroundColor, c, true, false) == false);
  std::unique_ptr<TStyledHTMLNode> lone(NewNode(nullptr, u"span"));
  StyleTree(lone.get(), {});
  // Starts from a value that is not the expected black, so the check shows that the getter wrote
  // the default.
  c = 1;
  EXPECT_TRUE(lone->FStyle->GetColorProp(cspColor, c, true, false));
  EXPECT_EQ(c, 0xFF000000u);
}

TEST_F(ComputedStyleTest, CachedFieldsFromTheApplyProcedures) {
  // The z-index is cut to 100000000 and the zoom of 150% is kept as the factor 1.5.
  Style(u"p{position:absolute; z-index:200000000; visibility:hidden; direction:rtl; clear:both;"
        u" word-break:break-all; zoom:150%; white-space:nowrap}");
  EXPECT_EQ(S()->fPosition, epAbsolute);
  EXPECT_EQ(S()->ZIndex, 100000000);
  EXPECT_EQ(S()->Visibility, cvHidden);
  EXPECT_EQ(S()->CalculatedDirection, cdRTL);
  EXPECT_EQ(S()->Clear, 3);
  EXPECT_EQ(S()->CalculatedWordBreak, wbBreakAll);
  EXPECT_FLOAT_EQ(S()->Zoom, 1.5f);
  EXPECT_EQ(S()->WhiteSpace, wsNowrap);

  // -7.5 is rounded to -8, hyphens shares the field of word-break, and a zoom of 0 is replaced by
  // 1.
  Style(u"p{z-index:-7.5; hyphens:auto; zoom:0; display:list-item}");
  EXPECT_EQ(S()->ZIndex, -8);
  EXPECT_EQ(S()->CalculatedWordBreak, wbHyphens);
  EXPECT_EQ(S()->Zoom, 1.0f);
  EXPECT_EQ(S()->fDisplay, dsListItem);

  S()->Reset();
  EXPECT_EQ(S()->fDisplay, dsInline);
  EXPECT_EQ(S()->ZIndex, 0);
  EXPECT_EQ(S()->Zoom, 1.0f);
  EXPECT_FALSE(S()->FProps.empty());  // declarations stay
}

TEST_F(ComputedStyleTest, GeneralPropertyGroups) {
  struct Case {
    const char16_t* Css;
    TCSSGeneralProperties General;
    TCSSGeneralProperties Relative;
  } cases[] = {
      {u"span{background-color:transparent}", {}, {}},
      {u"span{background-color:#fff}", {cgBackground}, {}},
      {u"span{background-image:url(a.png)}", {cgBackground}, {}},
      {u"span{margin:0; padding:0}", {}, {}},
      {u"span{margin-left:10%}", {cgMargin}, {cgMargin}},
      {u"span{padding-top:2px}", {cgPadding}, {}},
      {u"span{border:1px solid red}", {cgBorder}, {}},
      {u"span{border-style:none}", {}, {}},
      {u"span{border-radius:3px}", {cgBorder}, {}},
  };
  for (const Case& c : cases) {
    // The cases use span because p brings user-agent margins, which would get in the way of the
    // margin groups. A group is entered only when a declaration has an effect: transparent, zero
    // lengths and a border style of none leave it out, and a percentage also enters RelativeProps.
    Style(c.Css, u"span", {{u"class", u"x"}});
    EXPECT_EQ(S()->GeneralProps, c.General) << StringToUTF8(c.Css);
    EXPECT_EQ(S()->RelativeProps, c.Relative) << StringToUTF8(c.Css);
  }
  // inherit takes the background of the direct parent only. p sits in the red div and gets it;
  // span sits in em, which declares none, so the red of the div further up does not reach it.
  sheet = std::make_unique<TCSSStyleSheet>();
  sheet->Parse(u"div{background-color:red} p{background-color:inherit} span{background-color:inherit}");
  root.reset(NewNode(nullptr, u"div"));
  node = NewNode(root.get(), u"p");
  TStyledHTMLNode* em = NewNode(root.get(), u"em");
  TStyledHTMLNode* span = NewNode(em, u"span");
  StyleTree(root.get(), {sheet.get()});
  EXPECT_TRUE(S()->GeneralProps.Contains(cgBackground));
  EXPECT_FALSE(span->FStyle->GeneralProps.Contains(cgBackground));
  EXPECT_EQ(node->BackgroundColor(), 0xFFFF0000u);
}

// --- change detection --------------------------------------------------------------------

TEST_F(ComputedStyleTest, StyleChangedTellsRepaintFromRelayout) {
  struct Case {
    const char16_t* Before;
    const char16_t* After;
    bool Changed, Recalc, Repaint;
  } cases[] = {
      {u"span{color:red; width:5px}", u"span{color:red; width:5px}", false, false, false},
      {u"span{color:red; width:5px}", u"span{color:blue; width:5px}", true, false, true},
      {u"span{color:red; width:5px}", u"span{color:red; width:6px}", true, true, true},
      {u"span{color:red; display:block}", u"span{color:red}", true, true, true},
      {u"span{color:red}", u"span{color:red; opacity:.5}", true, false, true},
      {u"span{opacity:.5}", u"span{opacity:.50001}", false, false, false},
      {u"span{opacity:.5}", u"span{opacity:.6}", true, false, true},
  };
  for (const Case& c : cases) {
    Style(c.Before, u"span", {{u"class", u"x"}});
    // The snapshot has to be taken before the restyle, since StyleChanged compares the current
    // declarations with it. A changed colour or opacity asks for a repaint only, a changed width
    // or display for a new layout as well, and a difference as small as .5 to .50001 counts as
    // none.
    S()->SaveLastProps();
    Restyle(c.After);
    bool recalc = false, repaint = false;
    EXPECT_EQ(S()->StyleChanged(recalc, repaint), c.Changed) << StringToUTF8(c.After);
    EXPECT_EQ(recalc, c.Recalc) << StringToUTF8(c.After);
    EXPECT_EQ(repaint, c.Repaint) << StringToUTF8(c.After);
  }
}

TEST_F(ComputedStyleTest, SnapshotValuesAndTheirOverrides) {
  Style(u"span{color:#0000ff; width:2em; opacity:.25; left:4px}", u"span", {{u"class", u"x"}});
  // The font size turns 2em into pixels: 2 times 10 gives the 20 expected from the snapshot.
  S()->IntFontSize = 10;
  S()->SaveLastProps();
  float f = 0;
  EXPECT_EQ(S()->GetLastColorProp(cspColor, false), 0xFF0000FFu);
  EXPECT_TRUE(S()->GetLastNumberProp(cspWidth, f, false));
  EXPECT_EQ(f, 20);  // pixels
  EXPECT_TRUE(S()->GetLastNumberProp(cspOpacity, f, false));
  EXPECT_FLOAT_EQ(f, 0.25f);
  EXPECT_FALSE(S()->GetLastNumberProp(cspTop, f, false));

  // Overrides one value of the snapshot, so left reads 30 instead of the declared 4.
  S()->SetLastPropValue(u"left", 30);
  EXPECT_TRUE(S()->GetLastNumberProp(cspLeft, f, false));
  EXPECT_EQ(f, 30);
  size_t n = S()->FLastProps.size();
  S()->SetLastPropValue(u"top", 9);  // not declared: no entry
  S()->SetLastPropValue(u"no-such-property", 9);
  EXPECT_EQ(S()->FLastProps.size(), n);

  TStyledHTMLNode* child = NewNode(node, u"b");
  StyleTree(child, {sheet.get()});
  // child has no snapshot of its own and, with inheritance, reads the blue saved for its parent.
  // root has none and no parent either: it falls back to opaque black, or to 0 without
  // inheritance.
  EXPECT_EQ(child->FStyle->GetLastColorProp(cspColor, true), 0xFF0000FFu);
  EXPECT_EQ(root->FStyle->GetLastColorProp(cspColor, true), 0xFF000000u);
  EXPECT_EQ(root->FStyle->GetLastColorProp(cspColor, false), 0u);
}

TEST_F(ComputedStyleTest, SameAsComparesCountsAndBackgrounds) {
  Style(u"span{color:red}", u"span", {{u"class", u"x"}});
  // other is an empty style, yet it can equal one that declares a colour: the declared values are
  // not compared.
  TBaseElementStyle other;
  EXPECT_TRUE(S()->SameAs(&other, true));
  EXPECT_FALSE(S()->SameAs(&other, false));  // no snapshot yet
  S()->SaveLastProps();
  EXPECT_TRUE(S()->SameAs(&other, false));
  S()->Background()->Image = u"a.png";
  EXPECT_FALSE(S()->SameAs(&other, false));
  // Both styles have a background object of their own, so they match again by the image they hold
  // and not by address.
  other.Background()->Image = u"a.png";
  EXPECT_TRUE(S()->SameAs(&other, false));
}

TEST_F(ComputedStyleTest, PseudoClassesAndDeletedProperties) {
  Style(u"span{color:red; width:3px}", u"span", {{u"class", u"x"}});
  // The flags are set by hand so that their clearing can be seen. A pseudo-class that really
  // changes clears efStyleCalculated on the node and on its parent; setting the same one again
  // returns false and leaves the flag alone.
  root->Flags.Include(efStyleCalculated);
  node->Flags.Include(efStyleCalculated);
  EXPECT_TRUE(S()->ApplyPseudoClass(pcHover, true));
  EXPECT_TRUE(S()->CurrentPC.Contains(pcHover));
  EXPECT_FALSE(root->Flags.Contains(efStyleCalculated));
  EXPECT_FALSE(node->Flags.Contains(efStyleCalculated));
  node->Flags.Include(efStyleCalculated);
  EXPECT_FALSE(S()->ApplyPseudoClass(pcHover, true));
  EXPECT_TRUE(node->Flags.Contains(efStyleCalculated));
  EXPECT_TRUE(S()->ApplyPseudoClass(pcHover, false));

  TCSSproperties p;
  p.Include(cspColor);
  S()->DeleteProps(p);
  EXPECT_EQ(S()->PropByID(cspColor), nullptr);
  EXPECT_FALSE(S()->PropertySet.Contains(cspColor));
  EXPECT_NE(S()->PropByID(cspWidth), nullptr);
}

TEST_F(ComputedStyleTest, AppendedKeyframeDeclarationsGoFirst) {
  Style(u"span{color:red; opacity:.5}", u"span", {{u"class", u"x"}});
  TCSSStyleSheet frames;
  frames.Parse(u"*{color:blue}");
  TCSSWeightList wl;
  frames.GetElementSelectors(node, &wl, frames.Main, {});
  ASSERT_EQ(wl.Count(), 1);
  // With true the declarations are put in front of the existing ones and nothing is removed: color
  // now has two entries, the getter takes the first, blue, and opacity is still found.
  S()->ApplyWeightList(&wl, true);
  EXPECT_EQ(CountOf(S(), cspColor), 2);
  EXPECT_EQ(Color(cspColor), 0xFF0000FFu);
  EXPECT_NE(S()->PropByID(cspOpacity), nullptr);
}

// --- transitions and animations -------------------------------------------------------------

TEST_F(ComputedStyleTest, TransitionListAsWritten) {
  Style(u"span{transition:opacity 0.5s ease-in 100ms, all 2s}", u"span", {{u"class", u"x"}});
  TFastStringList* t = S()->Transitions;
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Count(), 2);
  // Finds an entry by name, so the order in the list does not matter. It reads t by reference and
  // therefore also serves the lists fetched after each later Style call.
  auto at = [&](StringView Name) {
    int i;
    return t->Find(Name, i) ? static_cast<TCSSTransition*>(t->GetObject(i)) : nullptr;
  };
  TCSSTransition* o = at(u"opacity");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Duration, 500);
  EXPECT_EQ(o->Timing, tmEaseIn);
  EXPECT_EQ(o->Delay, 100);
  ASSERT_NE(o->Prop, nullptr);
  EXPECT_EQ(o->Prop->ID, cspOpacity);
  TCSSTransition* all = at(u"all");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Duration, 2000);
  EXPECT_EQ(all->Timing, tmEase);
  // A delay that was not written is stored as -1 here, not as 0 like that of an animation.
  EXPECT_EQ(all->Delay, -1);
  EXPECT_EQ(all->Prop, nullptr);

  // The first entry for a name wins: width keeps its 200s, cut to 100000 milliseconds, and the
  // later 1s is ignored. background is split into background-color and background-image, which
  // makes three entries.
  Style(u"span{transition:width 200s, width 1s, background 1s linear}", u"span", {{u"class", u"x"}});
  t = S()->Transitions;
  ASSERT_EQ(t->Count(), 3);
  EXPECT_EQ(at(u"width")->Duration, 100000);
  EXPECT_EQ(at(u"background-color")->Timing, tmLinear);
  EXPECT_EQ(at(u"background-image")->Prop, nullptr);

  Style(u"span{transition:color 1s; transition-duration:250ms}", u"span", {{u"class", u"x"}});
  t = S()->Transitions;
  EXPECT_EQ(at(u"color")->Duration, 250);
}

TEST_F(ComputedStyleTest, RunningTransitionsFeedTheGetters) {
  Style(u"span{transition:opacity 1s, width 1s, color 1s; opacity:.5; width:10px}", u"span", {{u"class", u"x"}});
  auto tr = [&](int I) { return static_cast<TCSSTransition*>(S()->Transitions->GetObject(I)); };
  // Nothing runs a clock here: Running and Value are set by hand to stand for a transition in
  // progress.
  for (int i = 0; i < 3; ++i) tr(i)->Running = true;
  int i;
  S()->Transitions->Find(u"opacity", i);
  tr(i)->Value = 0.75f;
  S()->Transitions->Find(u"width", i);
  tr(i)->Value = 40;
  // A running length holds zoomed pixels, and GetMeasure divides the zoom out again: 40 at zoom 2
  // gives 20.
  S()->Zoom = 2;
  float f = 0;
  EXPECT_TRUE(S()->GetNumberProp(cspOpacity, f, false, true));
  EXPECT_FLOAT_EQ(f, 0.75f);
  // With false as the last argument the running transition is passed over and the declared .5 is
  // returned.
  EXPECT_TRUE(S()->GetNumberProp(cspOpacity, f, false, false));
  EXPECT_FLOAT_EQ(f, 0.5f);
  TMeasure m;
  S()->GetMeasure(cspWidth, m, nullptr, false, true);
  EXPECT_EQ(m.FValue, 20);
  EXPECT_EQ(m.FMUnit, muPX);
  S()->Transitions->Find(u"width", i);
  tr(i)->Running = false;
  S()->GetMeasure(cspWidth, m, nullptr, false, true);
  EXPECT_EQ(m.FValue, 10);
}

TEST_F(ComputedStyleTest, AnimationShorthandAndLonghands) {
  Style(u"span{animation:spin 2s linear infinite}", u"span", {{u"class", u"x"}});
  TCSSAnimation* a = S()->Animation;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name, u"spin");
  EXPECT_EQ(a->Duration, 2000);
  EXPECT_EQ(a->Timing, tmLinear);
  EXPECT_EQ(a->Iterations, -1);
  EXPECT_EQ(a->Delay, 0);
  EXPECT_TRUE(a->Active);

  // Of two times the first is the duration and the second the delay; iterations not written count
  // as 1, and infinite is stored as -1.
  Style(u"span{animation:fade 1.5s 300ms}", u"span", {{u"class", u"x"}});
  a = S()->Animation;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Duration, 1500);
  EXPECT_EQ(a->Delay, 300);
  EXPECT_EQ(a->Iterations, 1);

  // A name without a duration creates no animation.
  Style(u"span{animation:nothing}", u"span", {{u"class", u"x"}});
  EXPECT_EQ(S()->Animation, nullptr);

  Style(u"span{animation-duration:2s; animation-name:pulse; animation-timing-function:ease-out}", u"span",
        {{u"class", u"x"}});
  a = S()->Animation;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name, u"pulse");
  EXPECT_EQ(a->Duration, 2000);
  EXPECT_EQ(a->Timing, tmEaseOut);
  EXPECT_TRUE(a->Active);
  // A restyle settles Active at its end, not at its reset: the ticker reads
  // it meanwhile.
  S()->Reset();
  EXPECT_TRUE(a->Active);
  S()->ApplyWeightList(nullptr, false);
  EXPECT_FALSE(a->Active);
}

TEST_F(ComputedStyleTest, BackgroundDeclarations) {
  Style(u"span{background:url(a%20b.png) no-repeat right 10px}", u"span", {{u"class", u"x"}});
  TElementBackground* b = S()->Background();
  EXPECT_EQ(b->Image, u"a b.png");
  // The shorthand reaches the cascade as longhands; repeat is read from its
  // declaration, the image and the positions are decoded into the object.
  EXPECT_NE(S()->PropByID(cspBackgroundRepeat), nullptr);
  EXPECT_TRUE(b->PositionX.Flags.Contains(mfRight));
  EXPECT_EQ(b->PositionY.FValue, 10);

  Style(u"span{background-image:linear-gradient(to right, red, blue)}", u"span", {{u"class", u"x"}});
  b = S()->Background();
  EXPECT_EQ(b->Gradient.Direction, gsRight);
  EXPECT_EQ(b->Gradient.Angle, 90);
  ASSERT_EQ(b->Gradient.StopCount(), 2);
  // The last stop has no position of its own and is given 100.
  EXPECT_EQ((*b->Gradient.Stops)[1].Position.FValue, 100);

  Style(u"span{background-image:linear-gradient(red, blue); background-color:red}", u"span", {{u"class", u"x"}});
  EXPECT_EQ(S()->Background()->Gradient.StopCount(), 0);

  Style(u"span{counter-reset:item 4; counter-increment:item}", u"span", {{u"class", u"x"}});
  ASSERT_EQ(node->Counters().size(), 1u);
  // The reset to 4 is applied before the increment, which defaults to 1: 4 + 1 gives 5 in a single
  // counter.
  EXPECT_EQ(node->Counters()[0].Value, 5);
}

TEST_F(ComputedStyleTest, InheritCopiesTextFieldsExceptIntoQuirksTables) {
  TBaseElementStyle parent;
  parent.Zoom = 2;
  parent.WhiteSpace = wsPre;
  parent.CalculatedDirection = cdRTL;
  parent.CalculatedTextStyle.Include(hfsBold);
  std::unique_ptr<TStyledHTMLNode> table(NewNode(nullptr, u"table"));
  // In quirks mode a table takes over the zoom and direction of its parent but not its
  // white-space; the div below takes over white-space and the bold bit as well.
  table->FStyle->Inherit(&parent);
  EXPECT_EQ(table->FStyle->Zoom, 2);
  EXPECT_EQ(table->FStyle->CalculatedDirection, cdRTL);
  EXPECT_EQ(table->FStyle->WhiteSpace, wsNormal);  // the base node is in quirks mode
  std::unique_ptr<TStyledHTMLNode> div(NewNode(nullptr, u"div"));
  div->FStyle->Inherit(&parent);
  EXPECT_EQ(div->FStyle->WhiteSpace, wsPre);
  EXPECT_TRUE(div->FStyle->CalculatedTextStyle.Contains(hfsBold));
}

}  // namespace
}  // namespace ht::test
