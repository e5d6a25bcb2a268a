// Building a flow: collapsed white space and the intrinsic widths of its
// owner.
#include <gtest/gtest.h>

#include "htmldraw/runtestutil.h"

namespace ht::test {
namespace {

using FlowTest = RunFixture;

// Runs by letter: a text, A text that allows a break after it, s a
// collapsible space, S one that allows a break before it, x one that allows
// a break after it, I an inline start, B a block, n a line break.
class CollapseTest : public RunFixture {
 protected:
  // All five are set again for each test by SetUp and point into the document built there; d owns
  // the flow that the tests fill.
  TElement *d = nullptr, *t = nullptr, *b = nullptr, *p = nullptr, *br = nullptr;
  void SetUp() override {
    RunFixture::SetUp();
    // The children of d are, by index, 0 the text "a b", 1 the b element, 2 the p element and 3
    // the br, which is where the Child() calls below get their numbers.
    Build(u"<div id=d>a b<b id=b>c</b><p id=p></p><br></div>");
    d = El(u"d");
    p = El(u"p");
    b = El(u"b");
    d->FStyle->fDisplay = dsBlock;
    p->FStyle->fDisplay = dsBlock;
    FindContainers();
    t = Child(d, 0);
    br = Child(d, 3);
  }
  // Each call makes a new run, so the same letter twice gives two runs over the same character.
  // Positions count from 1: the text runs cover "a" at 1, the space runs the blank at 2. Any
  // letter without a case of its own yields a line break.
  THtLineBlock* Make(char16_t K) {
    const THtTextRunFlags space{trfSpace, trfBlank, trfCollapsible};
    switch (K) {
      case u'a': return Run(t, 1, 1);
      case u'A': return Run(t, 1, 1, {trfBreakAfter});
      case u's': return Run(t, 2, 1, space);
      case u'S': return Run(t, 2, 1, space + THtTextRunFlags{trfBreakBefore});
      case u'x': return Run(t, 2, 1, space + THtTextRunFlags{trfBreakAfter});
      case u'I': return Run(b, 1, 1, {trfInlineStart});
      case u'B': return Run(p);
      default: return Run(br, 1, 1, {trfLineBreak});
    }
  }
};

// A space keeps its 8 px only after text, also when an inline start lies between. After another
// space, a block, a line break or nothing it is hidden and refused. The exception is a space with
// a break before it: in "asS" it joins the chain at width 0 to keep that break, but in "axS" the
// space before already allows one, so it is dropped.
TEST_F(CollapseTest, CollapsibleSpacesAfterNothingSpaceBlockOrBreak) {
  struct Case {
    const char16_t* runs;
    float width;  // of the last run
    bool hidden, added;
  } cases[] = {
      {u"as", 8, false, true},   {u"ass", 0, true, false},  {u"asIs", 0, true, false},
      {u"asS", 0, false, true},  {u"axS", 0, true, false},  {u"Bs", 0, true, false},
      {u"BS", 0, false, true},   {u"ns", 0, true, false},   {u"nS", 0, false, true},
      {u"s", 0, true, false},    {u"S", 0, true, false},    {u"x", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.runs));
    // CreateSelfFlow returns the flow d already has from the case before, so Reset has to empty it
    // first.
    TFlow* f = d->CreateSelfFlow();
    f->Reset();
    THtLineBlock* r = nullptr;
    bool added = false;
    // Only the outcome for the last letter survives the loop; the runs before it just set the
    // scene.
    for (const char16_t* k = c.runs; *k; ++k) added = f->AddBlock(r = Make(*k));
    EXPECT_EQ(r->LogicalWidth, c.width);
    EXPECT_EQ(r->Flags.Contains(trfHidden), c.hidden);
    EXPECT_EQ(added, c.added);
    // A refused run must not become the end of the chain, or the next run would be linked behind a
    // hidden space.
    EXPECT_EQ(f->LastBlock == r, c.added);
  }
}

TEST_F(CollapseTest, SpacesBeforeABlockLeaveTheChainAndTheWidths) {
  THtLineBlock* a = Make(u'a');
  THtLineBlock* s = Make(u's');
  THtLineBlock* i = Make(u'I');
  THtLineBlock* blk = Make(u'B');
  // The space is accepted when it comes, since text precedes it; only the block added later takes
  // it out again, so all four results are true.
  EXPECT_EQ(Flow(d, {a, s, i, blk}), (std::vector<bool>{true, true, true, true}));
  TFlow* f = d->SelfFlow;
  EXPECT_TRUE(s->Flags.Contains(trfHidden));
  EXPECT_EQ(a->NextBlock(), i);
  EXPECT_EQ(i->NextBlock(), blk);
  EXPECT_EQ(s->NextBlock(), nullptr);
  EXPECT_EQ(s->PreviousBlock(), nullptr);
  f->UpdateMinMax();
  // Only the 8 px of "a" remain: the width the space had added to the line is taken back, and the
  // inline start adds none.
  EXPECT_EQ(f->MinWidth, 8);
  EXPECT_EQ(f->MaxContentWidth, 8);

  // The only run before the block goes, and the flow starts with the block.
  THtLineBlock* s2 = Make(u'x');
  s2->Flags.Exclude(trfHidden);
  f->Reset();
  f->AddBlock(Make(u'I'));
  // Linked by hand, because AddBlock refuses a space that has no text before it.
  f->FirstBlock->SetNextBlock(s2);
  f->LastBlock = s2;  // as a space left by a build that allowed it
  f->AddBlock(blk);
  EXPECT_TRUE(s2->Flags.Contains(trfHidden));
  EXPECT_EQ(f->FirstBlock->NextBlock(), blk);
  EXPECT_EQ(f->LastBlock, blk);
}

TEST_F(CollapseTest, TrailingSpacesAreHiddenAtTheEnd) {
  THtLineBlock* a = Make(u'A');
  THtLineBlock* s = Make(u'x');
  THtLineBlock* i = Make(u'I');
  Flow(d, {a, s, i});
  TFlow* f = d->SelfFlow;
  // While building, the space still counts: 8 for the text and 8 for the space. It is UpdateMinMax
  // that hides it, looking past the inline start behind it, and brings the maximum down to 8.
  EXPECT_EQ(f->LineMaxWidth, 16);
  f->UpdateMinMax();
  EXPECT_TRUE(s->Flags.Contains(trfHidden));
  EXPECT_EQ(s->LogicalWidth, 0);
  EXPECT_EQ(f->MaxContentWidth, 8);
  EXPECT_EQ(f->MinWidth, 8);
}

// 200,000 inline start and end runs in one block: the walk back to the
// run that decides collapsing is not repeated for each of them.
TEST_F(CollapseTest, ManyInlineEdgesBuildInLinearTime) {
  // No time is measured. Walking back over all earlier edges for each new one would take about
  // 200,000 * 200,000 / 2 = 20 billion steps, which shows as a test that hardly ends.
  constexpr int kEdges = 200000;
  TFlow* f = d->CreateSelfFlow();
  f->Reset();
  f->AddBlock(Make(u'a'));
  for (int k = 0; k < kEdges; ++k) f->AddBlock(Run(b, 1, 1, {k % 2 ? trfInlineEnd : trfInlineStart}));
  // The deciding run is still the "a" in front of all the edges, so this space stays; the next one
  // finds this space instead and is refused.
  EXPECT_TRUE(f->AddBlock(Make(u's')));
  for (int k = 0; k < kEdges; ++k) f->AddBlock(Run(b, 1, 1, {k % 2 ? trfInlineEnd : trfInlineStart}));
  EXPECT_FALSE(f->AddBlock(Make(u's')));
  f->UpdateMinMax();
  EXPECT_EQ(f->MaxContentWidth, 8);
}

// An inside marker adds 20 px to the declared indent, 20 + 5 = 25; without a marker, or with one
// outside, only the 5 px remain.
TEST_F(FlowTest, ListBulletInsideWidensTheIndent) {
  struct Case {
    const char16_t* css;
    int indent;
  } cases[] = {
      {u"list-style-position: inside; list-style-type: disc; text-indent: 5px", 25},
      {u"list-style-position: inside; list-style-type: none; text-indent: 5px", 5},
      {u"list-style-position: outside; list-style-type: disc; text-indent: 5px", 5},
      {u"list-style-position: inside; list-style-type: square", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.css));
    Build(u"<ul><li id=li>ab</li></ul>");
    TElement* li = El(u"li");
    Declare(li, c.css);
    ASSERT_EQ(li->FStyle->fDisplay, dsListItem);
    FindContainers();
    TElement* t = Child(li, 0);
    // The text shares the style object of its parent, so what was declared on the item holds for
    // its run too.
    ASSERT_EQ(t->FStyle, li->FStyle);
    TFlow* f = li->CreateSelfFlow();
    f->Reset();
    // Reset works out the indent and starts all three widths from it, before any run is added.
    EXPECT_EQ(f->TextIndent, c.indent);
    EXPECT_EQ(f->MinWidth, c.indent);
    EXPECT_EQ(f->MaxContentWidth, c.indent);
    EXPECT_EQ(f->ContentWidth, c.indent);
    f->AddBlock(Run(t, 1, 2));
    f->UpdateMinMax();
    // Two letters of 8 px follow the indent, for instance 25 + 16 = 41.
    EXPECT_EQ(f->MinWidth, c.indent + 16);
    EXPECT_EQ(f->MaxContentWidth, c.indent + 16);
  }
}

TEST_F(FlowTest, TextIndentPercentOfTheOwnersWidth) {
  Build(u"<div id=d>x</div>");
  TElement* d = El(u"d");
  Declare(d, u"text-indent: 10%");
  // Set by hand as no layout runs here, and before Reset, which resolves the percentage: 10% of
  // 333 is 33.3, kept as 33.
  d->InnerWidth = 333;
  TFlow* f = d->CreateSelfFlow();
  f->Reset();
  EXPECT_EQ(f->TextIndent, 33);
}

// "aa" + space + "bb", each allowing a break after it.
TEST_F(FlowTest, WordBreakAndWhiteSpaceDecideTheMinimum) {
  struct Case {
    const char16_t* css;
    TWhiteSpace ws;
    float min;
  } cases[] = {
      {u"word-break: normal", wsNormal, 16},   {u"word-break: break-all", wsNormal, 0},
      {u"word-break: break-word", wsPreWrap, 0}, {u"word-break: break-all", wsNowrap, 40},
      {u"word-break: normal", wsNowrap, 40},   {u"word-break: normal", wsPre, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.css) + " " + std::to_string(static_cast<int>(c.ws)));
    Build(u"<div id=d>aa bb</div>");
    TElement* d = El(u"d");
    Declare(d, c.css);
    d->FStyle->WhiteSpace = c.ws;
    FindContainers();
    TElement* t = Child(d, 0);
    ASSERT_EQ(t->FStyle, d->FStyle);
    Flow(d, {Run(t, 1, 2, {trfBreakAfter}), Run(t, 3, 1, {trfSpace, trfBlank, trfBreakAfter}),
             Run(t, 4, 2, {trfBreakAfter})});
    d->SelfFlow->UpdateMinMax();
    EXPECT_EQ(d->SelfFlow->MinWidth, c.min);
    EXPECT_EQ(d->SelfFlow->MaxContentWidth, 40);
  }
}

TEST_F(FlowTest, LineBreaksEndTheUnwrappedLine) {
  Build(u"<div id=d>aaaa<br>bb<br>ccc</div>");
  TElement* d = El(u"d");
  d->FStyle->fDisplay = dsBlock;
  FindContainers();
  Flow(d, {Run(Child(d, 0), 1, 4), Run(Child(d, 1), 1, 1, {trfLineBreak}), Run(Child(d, 2), 1, 2),
           Run(Child(d, 3), 1, 1, {trfLineBreak}), Run(Child(d, 4), 1, 3)});
  d->SelfFlow->UpdateMinMax();
  // The three lines are 32, 16 and 24 px wide and the widest counts, not their sum of 72.
  EXPECT_EQ(d->SelfFlow->MaxContentWidth, 32);
  EXPECT_EQ(d->SelfFlow->MinWidth, 32);
}

// A declared width caps the maximum only when the owner floats, and never raises it: 60 px leaves
// the 40 of the text.
TEST_F(FlowTest, DeclaredWidthLimitsAFloatedOwner) {
  struct Case {
    const char16_t* css;
    float max;
  } cases[] = {{u"float: left; width: 20px", 20}, {u"float: left", 40}, {u"width: 20px", 40},
               {u"float: right; width: 60px", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.css));
    Build(u"<div id=d>aaaaa</div>");
    TElement* d = El(u"d");
    Declare(d, c.css);
    FindContainers();
    Flow(d, {Run(Child(d, 0), 1, 5)});
    d->SelfFlow->UpdateMinMax();
    EXPECT_EQ(d->SelfFlow->MaxContentWidth, c.max);
    // The minimum ignores the declared width, so in the first case it is larger than the maximum
    // of 20.
    EXPECT_EQ(d->SelfFlow->MinWidth, 40);
  }
}

// "ab", an inline-block (min 10, max 50), "cd", a block (min 30, max 100),
// and a float (max 170) in front of the text.
TEST_F(FlowTest, BoxesContributeTheirIntrinsicWidths) {
  for (bool flexRow : {false, true}) {
    SCOPED_TRACE(flexRow ? "flex row" : "block");
    Build(u"<div id=d>ab</div>");
    TElement* d = El(u"d");
    d->FStyle->fDisplay = flexRow ? dsFlex : dsBlock;
    auto* ib = static_cast<TSizedElement*>(d->AddChild(TSizedElement::StaticClass()));
    d->Add(NewObject<TTextElement>())->FContent = u"cd";
    auto* blk = static_cast<TSizedElement*>(d->AddChild(TSizedElement::StaticClass()));
    auto* fl = static_cast<TSizedElement*>(d->AddChild(TSizedElement::StaticClass()));
    for (TSizedElement* e : {ib, blk, fl}) e->SetTag(u"x-box");
    ib->FStyle->fDisplay = dsInlineBlock;
    ib->MinW = 10;
    ib->MaxW = 50;
    blk->FStyle->fDisplay = dsBlock;
    blk->MinW = 30;
    blk->MaxW = 100;
    Declare(fl, u"float: left");
    fl->FStyle->fDisplay = dsBlock;
    fl->MaxW = 170;
    FindContainers();
    // Made after the float is declared, because a run takes its flags from its element when it is
    // created.
    THtLineBlock* rfl = Run(fl);
    ASSERT_TRUE(rfl->Flags.Contains(trfOutofFlow));
    Flow(d, {rfl, Run(Child(d, 0), 1, 2), Run(ib), Run(Child(d, 2), 1, 2), Run(blk)});
    TFlow* f = d->SelfFlow;
    f->UpdateMinMax();
    // None of these runs allows a break, so they stay together: 16 + 10 + 16 = 42, more than the
    // block's 30.
    EXPECT_EQ(f->MinWidth, 42);
    // The float's width counts for the line the block closes; in a row flex
    // box the block joins that line instead.
    EXPECT_EQ(f->MaxContentWidth, flexRow ? 182 : 170);
  }
}

}  // namespace
}  // namespace ht::test
