// Hit testing on laid-out documents: clipping boxes, boxes being resized,
// transformed ancestors, where a point lies against a box, and the run
// nearest to a point.
#include <gtest/gtest.h>


#include <cmath>

#include "htmldraw/layout/boxrules.h"
#include "htmldraw/paint/linepaint.h"
#include "htmldraw/runtestutil.h"

namespace ht::test {
namespace {

class HitTest : public RunFixture {
 protected:
  // Lays out Body at the document's origin and marks every element drawn,
  // as a paint would.
  void Lay(const String& Body) {
    doc = LayoutDocument(u"<body style='margin:0'>" + Body + u"</body>");
    for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
  }
};

TEST_F(HitTest, ClippingBoxesHideTheirChildrenOutsideThem) {
  for (bool clip : {true, false}) {
    Lay(String(u"<div id=o style='width:100px;height:50px;overflow:") + (clip ? u"hidden" : u"visible") +
        u"'><div id=c style='width:300px;height:200px'></div></div>");
    TElement* o = El(u"o");
    EXPECT_TRUE(o->HitTest(20, 20, false, false));
    // Right of the clipping box, over the wide child.
    EXPECT_EQ(o->HitTest(150, 20, false, false), !clip) << clip;
    EXPECT_TRUE(El(u"c")->HitTest(150, 20, false, false));
    // A box being resized is hit anywhere, even past a clipping ancestor.
    El(u"c")->Flags.Include(efHSizeTracking);
    EXPECT_TRUE(o->HitTest(150, 20, false, false));
    EXPECT_TRUE(El(u"c")->HitTest(-500, 9000, true, true));
  }
  // Not drawn, hidden or dragged: never hit.
  Lay(u"<div id=o style='width:100px;height:50px'></div>");
  TElement* o = El(u"o");
  o->Flags.Include(efDragMoved);
  EXPECT_FALSE(o->HitTest(20, 20, false, false));
  o->Flags.Exclude(efDragMoved);
  o->Flags.Exclude(efDrawn);
  EXPECT_FALSE(o->HitTest(20, 20, false, false));
}

TEST_F(HitTest, ChildrenOfARotatedBoxAreTestedThroughTheInverseRotation) {
  Lay(u"<div id=r style='width:200px;height:100px'><div id=c style='margin-left:10px;width:50px;height:20px'>"
      u"</div></div>");
  TElement* r = El(u"r");
  // The child at (10..60, 0..20) turned by 90 degrees lies at (-20..0, 10..60).
  EXPECT_FALSE(r->HitTest(-10, 30, false, false));
  r->M.CreateRotation(90);
  EXPECT_TRUE(r->HitTest(-10, 30, false, false));
  EXPECT_FALSE(r->HitTest(-30, 30, false, false));
  TPointF p{-10, 30};
  r->ApplyMatrixToPoint(p);
  EXPECT_NEAR(p.X, 30, 1e-4);
  EXPECT_NEAR(p.Y, 10, 1e-4);
  // A matrix that cannot be inverted leaves points as they are.
  r->M.Init(0, 0, 0, 0, 5, 5);
  r->M.Flags = mfScale;
  p = TPointF{-10, 30};
  r->TransformPoint(p);
  EXPECT_EQ(p.X, -10);
  EXPECT_EQ(p.Y, 30);
}

TEST_F(HitTest, PointsAroundTheInnerRectangle) {
  Lay(u"<div id=b style='margin:10px;width:100px;height:50px'></div>");
  TElement* b = El(u"b");
  struct Case {
    int x, y;
    THitTestArea area;
  } cases[] = {
      {50, 30, htInside},  {50, 5, htBefore},   {5, 30, htBefore}, {50, 65, htAfter},
      {115, 30, htAfter},  {300, 30, htOutside}, {50, -5, htOutside},
  };
  for (const Case& c : cases) EXPECT_EQ(b->HitTestEx(c.x, c.y), c.area) << c.x << "," << c.y;
  b->Flags.Include(efVSizeTracking);
  EXPECT_EQ(b->HitTestEx(300, 300), htInside);
}

TEST_F(HitTest, BelowTheLastLineTheRunUnderXOnThatLine) {
  Lay(u"<p id=p style='width:60px;margin:0'>aa bb cc dd ee ff</p><p>next</p>");
  TElement* p = El(u"p");
  ASSERT_GE(p->SelfFlow->LineCount(), 2);
  THtLineBlock* last = p->GetNearestLineBlockAt(1000, p->OuterRect.Bottom - 1 + 200);
  ASSERT_NE(last, nullptr);
  const int lastLine = p->SelfFlow->LineCount() - 1;
  EXPECT_EQ(last->Line, lastLine);
  THtLineBlock* left = p->GetNearestLineBlockAt(0, p->OuterRect.Bottom + 200);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->Line, lastLine);
  EXPECT_LE(left->X(), 0.5f);
  EXPECT_LT(left->X(), last->X());
  // On the first line, the run under x.
  THtLineBlock* first = p->GetNearestLineBlockAt(1, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Line, 0);
  EXPECT_EQ(first->Text(), u"aa");
}

// Spans nested around a text of many lines: each is hit-tested line by line,
// and a point on no line goes down through every span. That costs one walk
// over each span's runs, not one per line.
TEST_F(HitTest, LongInlineBoxesAreTestedInOneWalkOverTheirRuns) {
  String body = u"<div style='width:150px'>";
  for (int i = 0; i < 8; ++i) body += u"<span id=s" + IntToStr(i) + u">";
  for (int i = 0; i < 1800; ++i) body += u"word ";
  Lay(body + u"</div>");
  TElement* outer = El(u"s0");
  TElement* inner = El(u"s7");
  const int lines = outer->EndLine() - outer->StartLine() + 1;
  ASSERT_GT(lines, 500);
  const TRectF mid = outer->Rects(lines / 2);
  ASSERT_LT(mid.Right, 149);
  int64_t runs = 0;
  for (TElement* e = outer; e; e = e->NextElement()) runs += e->LineBlocks ? e->LineBlocks->Count() : 0;
  const int64_t walked = TElement::RunsWalked;
  // Right of the words on a middle line, inside the div.
  EXPECT_FALSE(outer->HitTest(149, mid.Top + 1, false, false));
  EXPECT_EQ(outer->HitTestEx(149, int(mid.Top) + 1), htOutside);
  // On a word of that line, and of the last one.
  EXPECT_TRUE(inner->HitTest(mid.Left + 2, mid.Top + 1, false, false));
  EXPECT_EQ(inner->HitTestEx(int(mid.Left) + 2, int(mid.Top) + 1), htInside);
  // Per question at most three walks over the runs for each of the eight
  // spans; walking them once per line made it hundreds of walks for each.
  EXPECT_LE(TElement::RunsWalked - walked, 4 * 8 * 3 * runs);
  // The lines' boxes in one walk are those asked one by one.
  const std::vector<TRectF> all = inner->LineRects(lines);
  for (int l : {0, 1, lines / 2, lines - 1}) {
    const TRectF one = inner->Rects(l);
    EXPECT_EQ(all[size_t(l)].Left, one.Left) << l;
    EXPECT_EQ(all[size_t(l)].Top, one.Top) << l;
    EXPECT_EQ(all[size_t(l)].Right, one.Right) << l;
    EXPECT_EQ(all[size_t(l)].Bottom, one.Bottom) << l;
  }
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

TEST_F(HitTest, PointsOfABoxInTheDocumentAndOnTheSurface) {
  Lay(u"<div style='height:30px'></div><div id=b style='margin-left:12px;width:100px;height:50px'></div>");
  TElement* b = El(u"b");
  // From the margin box: the margin counts in the border box only.
  EXPECT_EQ(b->ClienttoDocument(TPoint{1, 2}).X, 1);
  EXPECT_EQ(b->ClienttoDocument(TPoint{1, 2}).Y, 32);
  const TRectF r = b->GetBoundingClientRect();
  EXPECT_EQ(r.Left, 12);
  EXPECT_EQ(r.Top, 30);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(b->AbsolutePosition().Y, 30);
  // Scrolled down by 10: the surface point moves up.
  doc->FDocOffsetY = -10;
  EXPECT_EQ(b->AbsolutePosition().Y, 20);
  EXPECT_EQ(b->ClientToDestCanvas(TPoint{0, 0}).Y, b->Document->Surface->Scale(b->RealTop() - 10));
}

// --- the search over the lines ----------------------------------------------------------------

// What a point hits, by each of the document's hit searches.
struct THits {
  THtLineBlock* Run = nullptr;
  std::vector<THtNode*> Elements;
  THtLineBlock* Nearest = nullptr;
  bool operator==(const THits& O) const {
    return Run == O.Run && Elements == O.Elements && Nearest == O.Nearest;
  }
};

// A page of every kind of block, and enough of them that its flows search
// their lines: a float beside text, a table, nested blocks, a positioned
// box, inline boxes reaching past their lines (padding, a tight line
// height) among lines of words, a list, and runs of plain paragraphs
// around them.
String MixedPage() {
  String plain;
  String words;
  for (int i = 0; i < 30; ++i) words += u"word" + IntToStr(i) + u" ";
  String wrapped;
  for (int i = 0; i < 10; ++i) plain += u"<p>paragraph " + IntToStr(i) + u" of plain words here</p>";
  // Each paragraph's margins collapse through its div: the div's content
  // reaches past its box.
  for (int i = 0; i < 10; ++i) wrapped += u"<div><p>wrapped " + IntToStr(i) + u" words</p></div>";
  return u"<div id=flat style='width:400px'>" + plain + u"</div>"
         u"<div id=wrapped style='width:400px'>" + wrapped + u"</div>"
         u"<div id=mixed style='width:400px'>" + plain +
         u"<div style='float:left;width:80px;height:60px'>float</div><p>beside the float a few words wrap on</p>"
         u"<table><tr><td>cell a</td><td>cell b</td></tr><tr><td>c</td><td>d</td></tr></table>"
         u"<div style='margin-left:20px'><div><p>nested deep</p><p>and again</p></div></div>"
         u"<div style='position:relative;height:30px'><span style='position:absolute;top:5px;left:300px'>abs"
         u"</span>placed</div>" + plain + u"</div>"
         u"<div id=inline style='width:200px'>" + words + u"<span style='padding:9px 0'>a padded span</span> " +
         words + u"<b>bold</b> " + words + u"</div>"
         u"<div style='width:200px;line-height:6px'>" + words + u"</div>"
         u"<div style='width:400px'>" + plain + u"<ul><li>one</li><li>two</li></ul>" + plain + u"</div>" + plain;
}

class LineSearch : public HitTest {
 protected:
  THits At(float X, float Y) {
    THits h;
    doc->GetLineBlockAt(X, Y, String(), String(), h.Run);
    TRef<THtNodeList> list = doc->ElementsFromPoint(X, Y);
    for (int i = 0; i < list->Count(); ++i) h.Elements.push_back(list->GetNode(i));
    if (TElement* body = doc->Body()) h.Nearest = body->GetNearestLineBlockAt(X, Y);
    return h;
  }
  std::vector<THits> Grid() {
    std::vector<THits> hits;
    for (float y = -4; y < doc->Body()->OuterRect.Bottom + 20; y += 5)
      for (float x : {1.0f, 42.0f, 150.0f, 305.0f, 520.0f}) hits.push_back(At(x, y));
    return hits;
  }
};

// Where the lines are in order the hit searches take the children on the
// lines around the point; elsewhere, and as the result, they walk every
// child. Every point of the page hits the same runs and elements both ways.
TEST_F(LineSearch, APointHitsWhatTheWalkOverEveryChildHits) {
  Lay(MixedPage());
  int searched = 0;
  for (TElement* e = doc.get(); e; e = e->NextElement())
    if (e->SelfFlow && e->SelfFlow->LineCount() > 8 && LinesInOrder(e->SelfFlow)) ++searched;
  // The plain runs, and the divs whose paragraphs' margins pass through
  // them (searched in a band widened by that reach); not the one with the
  // float, nor the one whose padded span reaches into the lines around.
  EXPECT_TRUE(LinesInOrder(El(u"flat")->SelfFlow));
  EXPECT_TRUE(LinesInOrder(El(u"wrapped")->SelfFlow));
  EXPECT_GT(El(u"wrapped")->SelfFlow->OrderSlack, 1);
  EXPECT_FALSE(LinesInOrder(El(u"mixed")->SelfFlow));
  // The padded span reaches into the lines around its own.
  EXPECT_GT(El(u"inline")->SelfFlow->LineCount(), 8);
  EXPECT_FALSE(LinesInOrder(El(u"inline")->SelfFlow));
  ASSERT_GE(searched, 3);
  // Also with the editor's table grid, whose marks reach past a table.
  for (bool grid : {false, true}) {
    Lay(MixedPage());
    doc->DesignerGrid = grid;
    const std::vector<THits> searchedHits = Grid();
    for (TElement* e = doc.get(); e; e = e->NextElement())
      if (e->SelfFlow) e->SelfFlow->LinesOrdered = 0;
    const std::vector<THits> walkedHits = Grid();
    ASSERT_EQ(searchedHits.size(), walkedHits.size());
    int hit = 0;
    for (size_t i = 0; i < searchedHits.size(); ++i) {
      EXPECT_TRUE(searchedHits[i] == walkedHits[i]) << "point " << i << " grid " << grid;
      if (searchedHits[i].Run) ++hit;
    }
    EXPECT_GT(hit, static_cast<int>(searchedHits.size()) / 3);
  }
}

// Whether a shown box below E, or one E generates, stands out of its lines
// (floated, positioned out of the flow, or shifted): what E's flag for the
// hit searches and the placing of positioned boxes must say.
bool HoldsOutOfFlowBox(TElement* E) {
  const auto out = [](TElement* X) {
    const TBaseElementStyle* s = X ? X->FStyle : nullptr;
    return s && (boxrules::OutOfFlowStyle(s) || s->fPosition == epRelative);
  };
  for (TStyledHTMLNode* p : {E->Before, E->After})
    if (out(ObjectAs<TElement>(p))) return true;
  for (int i = 0; i < E->Count(); ++i) {
    TElement* c = E->GetChild(i);
    if (c->IsText()) continue;
    if ((c->Flags.Contains(efVisible) && out(c)) || HoldsOutOfFlowBox(c)) return true;
  }
  return false;
}

// Restyles that add a box out of the lines deep in the page, restyle its
// ancestors, shift, hide and remove it keep every element's flag as a fresh
// look at its boxes gives it; the hit searches, which pass over the blocks
// the flags call plain, hit what the walk over every child hits.
TEST_F(LineSearch, OutOfFlowFlagsFollowTheEditsOfTheBoxes) {
  String plain;
  for (int i = 0; i < 10; ++i) plain += u"<p>paragraph " + IntToStr(i) + u" of plain words here</p>";
  Lay(u"<div id=outer style='width:400px'>" + plain +
      u"<div id=mid><div id=inner><p id=target>the target of the edits</p><p>more <span id=s>span text</span> "
      u"words</p></div></div>" + plain + u"</div>" + plain);
  // The element and its new inline style; no style: the element goes.
  static const struct {
    const char16_t* Id;
    const char16_t* Style;
  } kEdits[] = {{u"target", u"float:left;width:60px"},
                {u"mid", u"color:red"},
                {u"outer", u"width:420px"},
                {u"target", u""},
                {u"s", u"position:absolute;top:4px;left:140px"},
                {u"inner", u"display:none"},
                {u"inner", u""},
                {u"s", u"position:relative;top:2px"},
                {u"mid", u"color:blue"},
                {u"s", nullptr},
                {u"target", u"position:absolute;top:0;left:300px"},
                {u"target", nullptr}};
  for (const auto& e : kEdits) {
    const String what = String(e.Id) + u" " + (e.Style ? String(e.Style) : String(u"removed"));
    TElement* el = El(e.Id);
    ASSERT_TRUE(el);
    if (e.Style)
      el->SetAttribute(u"style", e.Style);
    else
      el->Parent()->DeleteChild(el);
    doc->CalcStyle(doc->Styles);
    doc->CalcSize(500, 400);
    for (TElement* x = doc.get(); x; x = x->NextElement()) {
      if (x->IsText()) continue;
      EXPECT_EQ(x->Flags.Contains(efHasOutOfFlowElements), HoldsOutOfFlowBox(x))
          << StringToUTF8(x->Tag()) << " " << StringToUTF8(x->GetAttribute(u"id")) << " after " << StringToUTF8(what);
    }
    for (TElement* x = doc.get(); x; x = x->NextElement()) x->Flags.Include(efDrawn);
    const std::vector<THits> searchedHits = Grid();
    for (TElement* x = doc.get(); x; x = x->NextElement())
      if (x->SelfFlow) x->SelfFlow->LinesOrdered = 0;
    const std::vector<THits> walkedHits = Grid();
    ASSERT_EQ(searchedHits.size(), walkedHits.size());
    for (size_t i = 0; i < searchedHits.size(); ++i)
      EXPECT_TRUE(searchedHits[i] == walkedHits[i]) << "point " << i << " after " << StringToUTF8(what);
  }
}

// With the editor's table grid on, a hit passes over the blocks away from
// the point as it does with the grid off, only within the grid's reach:
// on a page of short sections (each walked, having few lines) whose blocks
// hold a few lines each, the steps are about those of the hit without
// the grid.
TEST_F(LineSearch, TheGridPassesOverBlocksAwayFromThePointToo) {
  String body;
  for (int i = 0; i < 200; ++i) {
    body += u"<section>";
    for (int k = 0; k < 6; ++k)
      body += u"<div><p>block " + IntToStr(i) + u" <b>part</b> <i>" + IntToStr(k) + u"</i></p><p>more</p></div>";
    body += u"</section>";
  }
  Lay(body);
  const float bottom = doc->Body()->OuterRect.Bottom;
  std::vector<int64_t> steps;
  std::vector<THits> hits;
  for (bool grid : {false, true}) {
    doc->DesignerGrid = grid;
    const int64_t before = HitSearchSteps;
    for (float f : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
      THtLineBlock* r = nullptr;
      doc->GetLineBlockAt(20, std::round(bottom * f), String(), String(), r);
      hits.push_back(THits{r, {}, nullptr});
    }
    steps.push_back(HitSearchSteps - before);
  }
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(hits[i] == hits[i + 5]) << "point " << i;
  EXPECT_LE(steps[1], steps[0] * 2) << steps[0] << " " << steps[1];
}

// The steps of a hit (children and lines met) grow with the logarithm of
// the number of blocks, not with the blocks before the point: paragraphs
// in the body, and in sections whose margins they pass through (a page of
// documentation).
TEST_F(LineSearch, TheStepsOfAHitDoNotGrowWithTheBlocks) {
  for (const bool wrapped : {false, true}) {
    std::vector<int64_t> steps;
    for (int n : {200, 2000, 20000}) {
      String body;
      for (int i = 0; i < n; ++i)
        body += wrapped ? u"<section><div><p>block " + IntToStr(i) + u"</p></div></section>"
                        : u"<p>block " + IntToStr(i) + u"</p>";
      Lay(body);
      TElement* b = doc->Body();
      const TRectF last = b->OuterRect;
      const int64_t before = HitSearchSteps;
      // On a block's text near the top, in the middle and near the end, and
      // in the margin between two blocks.
      for (float f : {0.1f, 0.5f, 0.9f}) {
        const float y = std::round(last.Bottom * f);
        for (float dy : {0.0f, 9.0f, 17.0f}) {
          THtLineBlock* r = nullptr;
          doc->GetLineBlockAt(20, y + dy, String(), String(), r);
          doc->ElementsFromPoint(20, y + dy);
          b->GetNearestLineBlockAt(20, y + dy);
        }
      }
      steps.push_back(HitSearchSteps - before);
    }
    // Each tenfold adds a few halvings to each of the 45 searches over the
    // body's lines (27 questions), nothing per block.
    const int64_t tenfold = 45 * 5;
    EXPECT_LE(steps[1], steps[0] + tenfold) << steps[0] << " " << steps[1] << " wrapped " << wrapped;
    EXPECT_LE(steps[2], steps[1] + tenfold) << steps[1] << " " << steps[2] << " wrapped " << wrapped;
    EXPECT_LT(steps[2], 1500) << steps[2] << " wrapped " << wrapped;
  }
}

}  // namespace
}  // namespace ht::test
