// Runs: axes, the chain and its links, navigation across nested flows, the
// visible and line walks, words, and the line-element walks of elements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "htmldraw/runtestutil.h"

namespace ht::test {
namespace {

using ::testing::HasSubstr;
using LineRunTest = RunFixture;

TEST_F(LineRunTest, AxesFollowTheWritingMode) {
  Build(u"<div id=d>ab</div>");
  TElement* t = Child(El(u"d"), 0);
  // A text node's coordinates start at its container's content box.
  El(u"d")->MarginLeft = 100;
  El(u"d")->MarginTop = 50;
  THtLineBlock* r = Run(t, 1, 2);
  r->Left = 1;
  r->Top = 2;
  r->LogicalWidth = 10;
  r->LogicalHeight = 20;
  EXPECT_EQ(r->X(), 1);
  EXPECT_EQ(r->XSize(), 10);
  EXPECT_EQ(r->R(), (TRectF{1, 2, 11, 22}));
  EXPECT_EQ(r->RealRect(), (TRectF{101, 52, 111, 72}));

  t->Flags.Include(efVertical);
  EXPECT_EQ(r->X(), 2);
  EXPECT_EQ(r->Y(), 1);
  EXPECT_EQ(r->XSize(), 20);
  EXPECT_EQ(r->YSize(), 10);
  // The mixed rectangle: right from Left, bottom from Top.
  EXPECT_EQ(r->R(), (TRectF{2, 1, 21, 12}));
  EXPECT_EQ(r->LogicalR(), r->R());
  EXPECT_EQ(r->RealRect(), (TRectF{102, 51, 122, 61}));
  r->SetXSize(30);
  EXPECT_EQ(r->LogicalHeight, 30);
  EXPECT_EQ(r->LogicalWidth, 10);
}

TEST_F(LineRunTest, FlagsAndBreaksFollowTheElement) {
  Build(u"<div id=d>t<p id=p></p><span id=s></span><i id=i></i><span id=f></span><br></div>");
  El(u"p")->FStyle->fDisplay = dsBlock;
  El(u"s")->FStyle->fDisplay = dsInlineBlock;
  El(u"s")->FStyle->fPosition = epAbsolute;
  Declare(El(u"f"), u"float: right");
  El(u"f")->FStyle->fDisplay = dsInline;
  THtLineBlock* text = Run(Child(El(u"d"), 0), 1, 1, {trfBreakBefore, trfBreakAfter});
  THtLineBlock* p = Run(El(u"p"), 1, 1);
  THtLineBlock* s = Run(El(u"s"), 1, 1);
  THtLineBlock* i = Run(El(u"i"), 1, 1);
  THtLineBlock* f = Run(El(u"f"), 1, 1);
  THtLineBlock* br = Run(Child(El(u"d"), 5), 1, 1, {trfLineBreak, trfBreakAfter});
  Child(El(u"d"), 5)->Flags.Include(efLineBreak);
  EXPECT_EQ(p->Flags, (THtTextRunFlags{trfBlock}));
  EXPECT_EQ(s->Flags, (THtTextRunFlags{trfOutofFlow}));
  EXPECT_EQ(i->Flags, THtTextRunFlags{});
  EXPECT_EQ(f->Flags, (THtTextRunFlags{trfOutofFlow}));
  text->UpdateFlags();
  EXPECT_EQ(text->Flags, THtTextRunFlags{});
  text->Flags = {trfText, trfBreakBefore, trfBreakAfter};

  EXPECT_EQ(p->WhiteSpace(), wsNowrap);
  EXPECT_EQ(br->WhiteSpace(), wsPreLine);
  EXPECT_EQ(text->WhiteSpace(), wsNormal);
  EXPECT_TRUE(text->CanBreakBefore());
  EXPECT_TRUE(br->CanBreakAfter());
  EXPECT_FALSE(br->CanBreakBefore());  // no flag
  p->Flags.Include(trfBreakBefore);
  EXPECT_FALSE(p->CanBreakBefore());  // a block-level box
  El(u"d")->FStyle->WhiteSpace = wsNowrap;
  EXPECT_FALSE(text->CanBreakAfter());
  EXPECT_TRUE(br->CanBreakAfter());  // a line break breaks anyway
  EXPECT_EQ(text->VisibleLength(), 1);
  text->Flags.Include(trfHidden);
  EXPECT_EQ(text->VisibleLength(), 0);
}

TEST_F(LineRunTest, OneAssignmentKeepsBothLinksConsistent) {
  Build(u"<div id=d>abcd</div>");
  TElement* t = Child(El(u"d"), 0);
  THtLineBlock* a = Run(t, 1);
  THtLineBlock* b = Run(t, 2);
  THtLineBlock* c = Run(t, 3);
  c->SetNextBlock(b);
  ASSERT_EQ(b->PreviousBlock(), c);
  a->SetNextBlock(b);
  EXPECT_EQ(b->PreviousBlock(), a);
  EXPECT_EQ(c->NextBlock(), nullptr);
  b->SetPreviousBlock(c);  // the mirror image
  EXPECT_EQ(c->NextBlock(), b);
  EXPECT_EQ(a->NextBlock(), nullptr);

  try {
    a->SetNextBlock(a);
    FAIL() << "a self link was accepted";
  } catch (const Exception& e) {
    EXPECT_THAT(StringToUTF8(e.Message()), HasSubstr("Assertion failure"));
    EXPECT_THAT(StringToUTF8(e.Message()), HasSubstr("htmldraw"));
  }
  EXPECT_THROW(a->SetPreviousBlock(a), Exception);
  EXPECT_EQ(a->NextBlock(), nullptr);
}

TEST_F(LineRunTest, LeavingTheChainLinksTheNeighbours) {
  Build(u"<div id=d>abcd</div>");
  TElement* t = Child(El(u"d"), 0);
  THtLineBlock* a = Run(t, 1);
  THtLineBlock* b = Run(t, 2);
  THtLineBlock* c = Run(t, 3);
  a->SetNextBlock(b);
  b->SetNextBlock(c);
  b->RemoveFromFlow();
  EXPECT_EQ(a->NextBlock(), c);
  EXPECT_EQ(c->PreviousBlock(), a);
  EXPECT_EQ(b->NextBlock(), nullptr);
  EXPECT_EQ(b->PreviousBlock(), nullptr);

  a->SetNextBlock(b);
  b->SetNextBlock(c);
  t->LineBlocks->Delete(1);  // frees b
  EXPECT_EQ(a->NextBlock(), c);
  EXPECT_EQ(c->PreviousBlock(), a);
}

// A run that is an end of its flow moves that end when it is freed, paged
// or not, so the flow never points at a freed run.
TEST_F(LineRunTest, FreedRunMovesTheEndsOfItsFlow) {
  for (bool paged : {false, true}) {
    SCOPED_TRACE(paged ? "paged" : "screen");
    Build(u"<div id=d>a<b>b</b>c</div>");
    TElement* d = El(u"d");
    d->FStyle->fDisplay = dsBlock;
    FindContainers();
    doc->Paged = paged;
    TElement* a = Child(d, 0);
    TElement* bold = Child(d, 1);
    TElement* c = Child(d, 2);
    THtLineBlock* ra = Run(a);
    THtLineBlock* rb = Run(bold, 1, 1, {trfInlineStart});
    THtLineBlock* rc = Run(c);
    Flow(d, {ra, rb, rc});
    d->LineBlocks->Clear();
    a->LineBlocks->Clear();
    EXPECT_EQ(d->SelfFlow->FirstBlock, rb);
    c->LineBlocks->Clear();
    EXPECT_EQ(d->SelfFlow->LastBlock, rb);
    EXPECT_EQ(rb->NextBlock(), nullptr);
    EXPECT_EQ(rb->PreviousBlock(), nullptr);
    if (paged) {
      // Freeing the element keeps the flow's ends valid as well.
      d->Elements()->Delete(1);
      EXPECT_EQ(d->SelfFlow->FirstBlock, nullptr);
      EXPECT_EQ(d->SelfFlow->LastBlock, nullptr);
    }
  }
}

// A run knows the flow whose chain holds it: building a chain again, moving
// a run to another flow, dropping a flow or freeing runs in any order leave
// no run linked to a freed one (ASan reports the read of a freed run).
TEST_F(LineRunTest, RunsLeaveTheChainTheyAreIn) {
  Build(u"<div id=d><b>a</b><b>b</b><b>c</b></div><div id=e></div>");
  TElement* d = El(u"d");
  TElement* e = El(u"e");
  d->FStyle->fDisplay = e->FStyle->fDisplay = dsBlock;
  FindContainers();
  auto run = [&](int I) { return Run(Child(Child(d, I), 0)); };
  auto chain = [](TFlow* F) {
    std::vector<THtLineBlock*> r;
    for (THtLineBlock* b = F->FirstBlock; b; b = b->NextBlock()) {
      EXPECT_EQ(b->Flow(), F);
      if (b->NextBlock()) {
        EXPECT_EQ(b->NextBlock()->PreviousBlock(), b);
      }
      r.push_back(b);
    }
    EXPECT_EQ(r.empty() ? nullptr : r.back(), F->LastBlock);
    return r;
  };
  using Chain = std::vector<THtLineBlock*>;

  // Built again without its middle and last runs: those leave it, and
  // freeing them in either order reads nothing freed.
  THtLineBlock* a = run(0);
  THtLineBlock* b = run(1);
  THtLineBlock* c = run(2);
  Flow(d, {a, b, c});
  Flow(d, {a});
  EXPECT_EQ(chain(d->SelfFlow), Chain{a});
  EXPECT_EQ(b->Flow(), nullptr);
  EXPECT_EQ(b->NextBlock(), nullptr);
  Child(Child(d, 2), 0)->LineBlocks->Clear();
  Child(Child(d, 1), 0)->LineBlocks->Clear();
  EXPECT_EQ(chain(d->SelfFlow), Chain{a});

  // Added to another flow: the first one closes the gap and keeps its ends.
  b = run(1);
  c = run(2);
  Flow(d, {a, b, c});
  e->CreateSelfFlow()->AddBlock(c);
  EXPECT_EQ(chain(d->SelfFlow), (Chain{a, b}));
  EXPECT_EQ(chain(e->SelfFlow), Chain{c});
  e->SelfFlow->AddBlock(a);
  EXPECT_EQ(chain(d->SelfFlow), Chain{b});
  EXPECT_EQ(chain(e->SelfFlow), (Chain{c, a}));

  // A run put after another one of the chain, then the flow freed first.
  d->SelfFlow->InsertAfter(b, a);
  EXPECT_EQ(chain(d->SelfFlow), (Chain{b, a}));
  EXPECT_EQ(chain(e->SelfFlow), Chain{c});
  d->SelfFlow->FirstNonPrintedBlock = b;
  Child(Child(d, 1), 0)->LineBlocks->Clear();
  EXPECT_EQ(d->SelfFlow->FirstNonPrintedBlock, a);
  FreeAndNil(d->SelfFlow);
  EXPECT_EQ(a->Flow(), nullptr);
  EXPECT_EQ(a->PreviousBlock(), nullptr);
  Child(Child(d, 0), 0)->LineBlocks->Clear();

  // Freeing the element whose flow holds runs of its descendants.
  e->SelfFlow->AddBlock(run(0));
  e->SelfFlow->AddBlock(run(1));
  EXPECT_EQ(chain(e->SelfFlow).size(), 3u);
  d->Parent()->DeleteChild(d);  // c was a run of d's text too
  EXPECT_EQ(chain(e->SelfFlow), Chain{});
}

TEST_F(LineRunTest, RunListsAndTheFlowsLines) {
  Build(u"<div id=d>ab</div>");
  TElement* d = El(u"d");
  TElement* t = Child(d, 0);
  Run(t, 1, 1, {}, 0);
  THtLineBlock* second = Run(t, 2, 1, {}, 2);
  EXPECT_EQ(t->LineBlocks->GetLineBlock(2), second);
  EXPECT_EQ(t->LineBlocks->GetLineBlock(1), nullptr);
  EXPECT_EQ(d->LineBlocks->GetLineBlock(0), nullptr);
  try {
    t->LineBlocks->GetBlock(2);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(StringToUTF8(e.Message()), "List index out of bounds (2)");
  }

  TFlow* f = d->CreateSelfFlow();
  EXPECT_EQ(d->CreateSelfFlow(), f);
  EXPECT_EQ(f->LineCount(), 1);
  EXPECT_EQ(f->GetLine(0), f->Lines.data());
  for (int bad : {-1, 1}) {
    try {
      f->GetLine(bad);
      FAIL() << "no error for line " << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(StringToUTF8(e.Message()), "flow line index out of range");
    }
  }
  f->Line = 3;  // CurrentLine trusts Line
  EXPECT_EQ(f->CurrentLine(), f->Lines.data() + 3);

  EXPECT_TRUE(f->IsLineStart());
  f->Reset();
  f->AddBlock(t->LineBlocks->GetBlock(0));
  EXPECT_FALSE(f->IsLineStart());

  f->UpdateContentRect(TRectF{0.5f, 1.5f, 10.2f, 20.7f});
  EXPECT_EQ(f->ContentRect, (TRectF{0, 0, 11, 20.7f}));
  f->UpdateContentRect(TRectF{-1.7f, -2.5f, 3, 4});
  EXPECT_EQ(f->ContentRect, (TRectF{-1, -2, 11, 20.7f}));
}

// div: "aa" <span inline-block>"bb" "bb2"</span> "cc"
class NestedFlowTest : public RunFixture {
 protected:
  TElement *d = nullptr, *ib = nullptr, *aa = nullptr, *bb = nullptr, *cc = nullptr;
  THtLineBlock *raa = nullptr, *rib = nullptr, *rbb = nullptr, *rbb2 = nullptr, *rcc = nullptr;
  void SetUp() override {
    RunFixture::SetUp();
    Build(u"<div id=d>aa<span id=ib>bbbb</span>cc</div>");
    d = El(u"d");
    ib = El(u"ib");
    d->FStyle->fDisplay = dsBlock;
    ib->FStyle->fDisplay = dsInlineBlock;
    FindContainers();
    aa = Child(d, 0);
    bb = Child(ib, 0);
    cc = Child(d, 2);
    raa = Run(aa, 1, 2, {}, 0);
    rib = Run(ib, 1, 1, {}, 1);
    rbb = Run(bb, 1, 2, {}, 0);
    rbb2 = Run(bb, 3, 2, {}, 1);
    rcc = Run(cc, 1, 2, {}, 1);
    Flow(d, {raa, rib, rcc});
    Flow(ib, {rbb, rbb2});
  }
};

TEST_F(NestedFlowTest, NextAndPreviousCrossNestedFlows) {
  EXPECT_EQ(raa->Next(), rib);
  EXPECT_EQ(rib->Next(), rbb);  // into the inline-block
  EXPECT_EQ(rbb->Next(), rbb2);
  EXPECT_EQ(rbb2->Next(), rcc);  // out of it, on in the parent flow
  EXPECT_EQ(rcc->Next(), nullptr);

  EXPECT_EQ(rcc->Previous(), rbb2);  // the last run inside the inline-block
  EXPECT_EQ(rib->Last(), rbb2);
  EXPECT_EQ(rbb->Previous(), raa);
  EXPECT_EQ(raa->Previous(), nullptr);
  EXPECT_EQ(raa->Last(), raa);
}

TEST_F(NestedFlowTest, SameLineAcrossTheInlineBlock) {
  EXPECT_TRUE(raa->SameBlock(rcc));
  EXPECT_FALSE(raa->SameBlock(rbb));
  EXPECT_FALSE(raa->SameLine(rcc));
  EXPECT_TRUE(rib->SameLine(rcc));
  // The nested run's line plus the inline-block's StartLine, which is
  // counted at the parent reached and again as the node in the container:
  // 1 + 1 + 1 for rbb2, 0 + 1 + 1 for rbb.
  rcc->Line = 3;
  EXPECT_TRUE(rcc->SameLine(rbb2));
  EXPECT_TRUE(rbb2->SameLine(rcc));
  EXPECT_FALSE(rcc->SameLine(rbb));
  rcc->Line = 2;
  EXPECT_TRUE(rcc->SameLine(rbb));
  EXPECT_TRUE(rbb->SameLine(rcc));
  EXPECT_FALSE(rcc->SameLine(nullptr));
}

TEST_F(LineRunTest, SameLineStopsAtABlockBetween) {
  Build(u"<div id=d>aa<span id=ib><p id=p>cc</p></span></div>");
  El(u"d")->FStyle->fDisplay = dsBlock;
  El(u"ib")->FStyle->fDisplay = dsInlineBlock;
  El(u"p")->FStyle->fDisplay = dsBlock;
  FindContainers();
  THtLineBlock* ra = Run(Child(El(u"d"), 0));
  THtLineBlock* rc = Run(Child(El(u"p"), 0));
  Run(El(u"ib"));
  Run(El(u"p"));
  ra->Line = -2;
  EXPECT_FALSE(ra->SameLine(rc));
  EXPECT_FALSE(rc->SameLine(ra));
}

TEST_F(LineRunTest, VisibleWalksSkipEmptyTextButNotLineBreaks) {
  Build(u"<div id=d>a<span id=s>x</span><i id=i></i>e<br>b</div>");
  TElement* d = El(u"d");
  d->FStyle->fDisplay = dsBlock;
  El(u"s")->FStyle->fPosition = epAbsolute;
  FindContainers();
  TElement* br = Child(d, 4);
  THtLineBlock* ra = Run(Child(d, 0));
  THtLineBlock* rs = Run(El(u"s"));
  rs->UpdateFlags();
  THtLineBlock* ri = Run(El(u"i"), 1, 1, {trfInlineStart});
  THtLineBlock* rEmpty = Run(Child(d, 3), 1, 0);
  THtLineBlock* rbr = Run(br, 1, 0, {trfLineBreak});
  THtLineBlock* rb = Run(Child(d, 5), 1, 1, {}, 1);
  Flow(d, {ra, rs, ri, rEmpty, rbr, rb});
  ASSERT_FALSE(rs->InFlow());
  EXPECT_EQ(ra->NextVisible(), rbr);
  EXPECT_EQ(rbr->NextVisible(), rb);
  EXPECT_EQ(rb->PreviousVisible(), rbr);
  EXPECT_EQ(rbr->PreviousVisible(), ra);
  rEmpty->Flags.Include(trfHidden);
  rEmpty->Count = 1;
  EXPECT_EQ(ra->NextVisible(), rbr);
  EXPECT_EQ(rb->NextVisible(), nullptr);
  EXPECT_EQ(ra->PreviousVisible(), nullptr);

  EXPECT_EQ(rb->LineStart(), rb);
  EXPECT_EQ(ra->LineStart(), ra);
  EXPECT_EQ(ra->LineEnd(), ra);
  EXPECT_EQ(rbr->LineEnd(), rbr);
  EXPECT_EQ(rb->WrappedLineStart(), rb);
}

TEST_F(LineRunTest, LineEndsAndTheLinesText) {
  Build(u"<div id=d>  ab cd<br>ef</div>");
  TElement* d = El(u"d");
  d->FStyle->fDisplay = dsBlock;
  FindContainers();
  TElement* t = Child(d, 0);
  THtLineBlock* r1 = Run(t, 1, 2, {trfSpace});
  THtLineBlock* r2 = Run(t, 3, 2);
  THtLineBlock* r3 = Run(t, 5, 1, {trfSpace, trfBlank});
  THtLineBlock* r4 = Run(t, 6, 2);
  r4->Line = 1;  // wrapped
  THtLineBlock* rbr = Run(Child(d, 1), 1, 0, {trfLineBreak}, 1);
  THtLineBlock* r5 = Run(Child(d, 2), 1, 2, {}, 2);
  for (THtLineBlock* r = r1, *p = nullptr; r; p = r, r = r == r1 ? r2 : r == r2 ? r3 : r == r3 ? r4 : r == r4 ? rbr : r == rbr ? r5 : nullptr)
    if (p) p->SetNextBlock(r);
  EXPECT_EQ(r3->LineStart(), r1);
  EXPECT_EQ(r1->LineEnd(), r3);
  EXPECT_EQ(r4->LineStart(), r4);
  EXPECT_EQ(r4->LineEnd(), r4);  // a text run ends the line, not the break
  EXPECT_EQ(r4->WrappedLineStart(), r1);
  EXPECT_EQ(r5->WrappedLineStart(), r5);
  EXPECT_EQ(r2->FullLineText(), u"  ab");
  EXPECT_EQ(r2->Text(), u"ab");
  EXPECT_EQ(r2->DisplayText(), u"ab");
  EXPECT_EQ(rbr->DisplayText(), u"");
  EXPECT_TRUE(r2->IsLetters());
  EXPECT_FALSE(r1->IsLetters());
}

TEST_F(LineRunTest, NearestRunOfTheElement) {
  Build(u"<div id=d>x<b id=b>abc</b></div>");
  TElement* d = El(u"d");
  d->FStyle->fDisplay = dsBlock;
  FindContainers();
  TElement* t = Child(El(u"b"), 0);
  d->MarginLeft = 10.4f;  // the text's content origin
  THtLineBlock* rx = Run(Child(d, 0));
  THtLineBlock* r1 = Run(t, 1, 1);
  THtLineBlock* r2 = Run(t, 2, 2);
  rx->SetNextBlock(r1);
  r1->SetNextBlock(r2);
  r1->Left = 20;
  r2->Left = 28;
  struct Case {
    float x;
    THtLineBlock* want;
  } cases[] = {{15, r1}, {30, r1}, {38, r1}, {40, r2}, {54, r2}, {200, r2}};
  for (const Case& c : cases) EXPECT_EQ(r2->Nearestto(c.x), c.want) << c.x;
  Declare(d, u"direction: rtl");
  d->FStyle->fDisplay = dsBlock;
  EXPECT_EQ(r2->Nearestto(40), r1);  // right of the first run's left edge
}

TEST_F(LineRunTest, WordsSpanLettersAndInlineEdges) {
  Build(u"<div id=d> he<b id=b>llo</b> x</div>");
  TElement* d = El(u"d");
  d->FStyle->fDisplay = dsBlock;
  FindContainers();
  TElement* t = Child(d, 0);
  TElement* b = El(u"b");
  THtLineBlock* sp = Run(t, 1, 1, {trfSpace, trfBlank});
  THtLineBlock* he = Run(t, 2, 2);
  THtLineBlock* bs = Run(b, 1, 1, {trfInlineStart});
  THtLineBlock* llo = Run(Child(b, 0), 1, 3);
  THtLineBlock* be = Run(b, 1, 1, {trfInlineEnd});
  THtLineBlock* sp2 = Run(Child(d, 2), 1, 1, {trfSpace});
  Flow(d, {sp, he, bs, llo, be, sp2});
  THtWord w;
  ASSERT_TRUE(llo->GetWord(w));
  EXPECT_EQ(w.StartBlock, he);
  EXPECT_EQ(w.EndBlock, be);
  EXPECT_FALSE(sp2->GetWord(w));
  EXPECT_FALSE(be->GetWord(w));
}

TEST_F(LineRunTest, SelectWordAtStopsAtEachSeparator) {
  struct Case {
    const char16_t* text;
    int pos, start, end;
  } cases[] = {{u"a/b", 1, 1, 2},       {u"a/b", 3, 3, 4},         {u"a\u2026b", 1, 1, 2},
               {u"a\u00A0b", 1, 1, 2}, {u"ab*cd", 2, 1, 3},       {u"x\\yz", 4, 3, 5},
               {u"(ab)", 2, 2, 4},     {u"ab", 2, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.text));
    Build(String(u"<div id=d>") + c.text + u"</div>");
    El(u"d")->FStyle->fDisplay = dsBlock;
    FindContainers();
    TElement* t = Child(El(u"d"), 0);
    ASSERT_EQ(t->Content(), c.text);
    THtLineBlock* r = Run(t, 1, static_cast<int>(t->Content().size()));
    r->SelectWordAt(c.pos, true, true);
    TDocSelection* s = doc->Selection;
    EXPECT_EQ(s->StartElement, t);
    EXPECT_EQ(s->StartPos, c.start);
    EXPECT_EQ(s->EndElement, t);
    EXPECT_EQ(s->EndPos, c.end);
  }
}

TEST_F(LineRunTest, SelectWordAtOnASpaceAndAcrossRuns) {
  Build(u"<div id=d>ab hello</div>");
  El(u"d")->FStyle->fDisplay = dsBlock;
  FindContainers();
  TElement* t = Child(El(u"d"), 0);
  THtLineBlock* ab = Run(t, 1, 2);
  THtLineBlock* sp = Run(t, 3, 1, {trfSpace});
  THtLineBlock* he = Run(t, 4, 2);
  THtLineBlock* llo = Run(t, 6, 3);
  Flow(El(u"d"), {ab, sp, he, llo});
  TDocSelection* s = doc->Selection;
  s->StartPos = 77;
  s->EndPos = 78;
  sp->SelectWordAt(3, true, true);
  EXPECT_EQ(s->StartElement, nullptr);
  EXPECT_EQ(s->StartPos, 77);
  EXPECT_EQ(s->EndPos, 78);

  llo->SelectWordAt(7, true, true);  // from the first run of the word to its last
  EXPECT_EQ(s->StartPos, 4);
  EXPECT_EQ(s->EndPos, 9);
  he->SelectWordAt(4, true, true);
  EXPECT_EQ(s->StartPos, 4);
  EXPECT_EQ(s->EndPos, 9);
  // Past the run: on to the next run of the container.
  s->StartPos = s->EndPos = 0;
  sp->SelectWordAt(4, true, true);
  EXPECT_EQ(s->StartPos, 4);
  EXPECT_EQ(s->EndPos, 9);
  // A wrapped word is selected on its own line only.
  llo->Line = 1;
  llo->SelectWordAt(7, true, true);
  EXPECT_EQ(s->StartPos, 6);
  EXPECT_EQ(s->EndPos, 9);
}

// 100,000 runs of one word on one line: the word and line walks are loops,
// linear in the runs.
// A word in a footnote (a float with its call number generated before
// it): the walk back from the word's first run came round to it through
// the footnote's own flow and never ended. Every place in the word selects
// up to its end, in a footnote and beside floats.
TEST_F(LineRunTest, SelectWordAtEndsInAFootnotesFlow) {
  const struct {
    const char* Name;
    const char16_t* Html;
  } cases[] = {
      {"footnote", u"<p>a<span style=\"float:footnote\">note</span> b</p>"},
      {"footnote before a formula, after floats",
       u"<p><img align=\"left\">text <img style=\"float:left;width:20px;height:20px\"> more <b>bold</b></p>"
       u"<p>a b<br>linep<b>b</b></p><ul><li>i</li></ul>"
       u"<p><span style=\"float:footnote\">note</span> b <math><mi>x</mi><mo>=</mo><mn>1</mn></math>p<b>b</b></p>"
       u"<ul><li>i<img></li></ul><p><img></p><p>p<b>b</b></p><ul><li>i</li></ul>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<THtDocument> d = LayoutDocument(c.Html);
    TTextElement* note = nullptr;
    for (TElement* e = d->NextElement(); e && !note; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && t->Content() == u"note") note = t;
    ASSERT_TRUE(note && note->FirstRun());
    for (int pos = 1; pos <= 4; ++pos) {
      SCOPED_TRACE(pos);
      d->Selection->Clear();
      note->FirstRun()->SelectWordAt(pos, true, true);
      // The start: the note's, or the footnote number's written before it.
      ASSERT_TRUE(d->Selection->StartElement);
      EXPECT_EQ(d->Selection->EndElement, note);
      EXPECT_EQ(d->Selection->EndPos, 5);
    }
  }
}

TEST_F(LineRunTest, LongLinesWalkInLinearTime) {
  constexpr int kRuns = 100000;
  Build(u"<div id=d>x</div>");
  TElement* d = El(u"d");
  d->FStyle->fDisplay = dsBlock;
  FindContainers();
  TElement* t = Child(d, 0);
  t->FContent = String(kRuns, u'a');
  TFlow* f = d->CreateSelfFlow();
  f->Reset();
  for (int i = 1; i <= kRuns; ++i) f->AddBlock(Run(t, i, 1));
  THtLineBlock* mid = t->LineBlocks->GetBlock(kRuns / 2);
  mid->SelectWordAt(mid->Start, true, true);
  EXPECT_EQ(doc->Selection->StartPos, 1);
  EXPECT_EQ(doc->Selection->EndPos, kRuns + 1);
  THtWord w;
  ASSERT_TRUE(mid->GetWord(w));
  EXPECT_EQ(w.StartBlock, f->FirstBlock);
  EXPECT_EQ(w.EndBlock, f->LastBlock);
  EXPECT_EQ(mid->LineStart(), f->FirstBlock);
  EXPECT_EQ(mid->LineEnd(), f->LastBlock);
}

TEST_F(LineRunTest, LineElementWalks) {
  Build(u"<div id=d>x<span id=abs>a</span><span id=fl>b</span><span id=fx>c</span>"
        u"<span id=run>r</span>z<span id=ib></span><span id=it></span>y</div>");
  TElement* d = El(u"d");
  d->FStyle->fDisplay = dsBlock;
  El(u"abs")->FStyle->fPosition = epAbsolute;
  Declare(El(u"fl"), u"float: left");
  El(u"fl")->FStyle->fDisplay = dsInline;
  El(u"fx")->FStyle->fPosition = epFixed;
  El(u"run")->FStyle->fPosition = epRunning;
  El(u"ib")->FStyle->fDisplay = dsInlineBlock;
  El(u"it")->FStyle->fDisplay = dsInlineTable;
  FindContainers();
  for (TElement* e = d->NextElement(); e; e = e->NextElement()) Run(e);
  TElement* x = Child(d, 0);
  TElement* z = Child(d, 5);
  TElement* y = Child(d, 8);
  static_cast<TTextElement*>(z)->Empty = true;  // as the text layout marks a blank
  EXPECT_EQ(x->NextLineElement(), El(u"ib"));
  EXPECT_EQ(El(u"ib")->NextLineElement(), El(u"it"));
  EXPECT_EQ(y->PreviousLineElement(), El(u"ib"));  // never the inline-table
  EXPECT_EQ(El(u"ib")->PreviousLineElement(), x);
  EXPECT_EQ(y->NextLineElement(), nullptr);

  // Without a run there is nothing to stand in.
  El(u"ib")->LineBlocks->Clear();
  EXPECT_EQ(x->NextLineElement(), El(u"it"));
  // A line element proper: visible text, or an inline replaced box.
  EXPECT_TRUE(x->IsLineElement());
  EXPECT_FALSE(El(u"ib")->IsLineElement());
  d->Flags.Exclude(efVisible);  // text is shown with its parent
  EXPECT_FALSE(x->IsLineElement());
  EXPECT_EQ(El(u"ib")->PreviousLineElement(), nullptr);
}

}  // namespace
}  // namespace ht::test
