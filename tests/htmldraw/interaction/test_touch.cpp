// Touch selection handles and the magnifier: painting on the probe, the
// hit test against the last painted points, and the press, drag and tap
// rules of the pointer handlers.
#include <gtest/gtest.h>

#include "support/paint_probe.h"

namespace ht::test {
namespace {

class TouchTest : public EngineTest {
 protected:
  // "abcdef ghij" in a 16 px font (8 px characters); the selection runs from
  // character Start to End of the first text node.
  void Load(int Start, int End, const String& Body = u"<p id=p style='margin:0'>abcdef ghij</p>") {
    doc = ProbeDocument(u"<body style='margin:0'>" + Body + u"</body>");
    doc->TouchEnabled = true;
    for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
    text = doc->BodyElement->GetChild(0)->GetChild(0);
    doc->Selection->SetStartElement(text);
    doc->Selection->StartPos = Start;
    doc->Selection->SetEndElement(text);
    doc->Selection->EndPos = End;
  }
  std::string Paint(float Scale = 1) {
    TProbeCanvas* p = ProbeOf(doc.get());
    p->LogShapes = true;
    p->SetScaleFactor(Scale);
    return PaintDocument(doc.get());
  }
  TOwned<THtDocument> doc;
  TElement* text = nullptr;
};

// The handle of each end: a square of side 2 x Round(8 / sqrt(scale)) 8 px
// below the caret, and its stem; the points are kept for the hit test.
TEST_F(TouchTest, HandlesFollowTheScale) {
  Load(2, 4);
  const char* shapes[] = {"DrawRectangle pen=A09090FE", "DrawLine pen=A09090FE", "FillPath brush=509090FE"};
  EXPECT_EQ(ProbeLines(Paint(), {shapes[0], shapes[1], shapes[2]}),
            "FillPath brush=509090FE m=[1 0 0 1 0 0] M 0,16 L 16,16 L 16,32 L 0,32 Z\n"
            "DrawRectangle pen=A09090FE/1/hpsSolid r=(0,16,16,32)\n"
            "DrawLine pen=A09090FE/2/hpsSolid (8,0)-(8,24)\n"
            "FillPath brush=509090FE m=[1 0 0 1 0 0] M 16,16 L 32,16 L 32,32 L 16,32 Z\n"
            "DrawRectangle pen=A09090FE/1/hpsSolid r=(16,16,32,32)\n"
            "DrawLine pen=A09090FE/2/hpsSolid (24,0)-(24,24)");
  EXPECT_EQ(doc->Selection->LeftPoint, (TPointF{8, 24}));
  EXPECT_EQ(doc->Selection->RightPoint, (TPointF{24, 24}));
  // At scale 4 the handle is Round(8 / 2) = 4: side 8.
  EXPECT_NE(Paint(4).find("DrawRectangle pen=A09090FE/1/hpsSolid r=(4,20,12,28)"), std::string::npos);
  // The round style: a disc of the colour and a lighter core.
  doc->SelectHandleStyle = shiOS;
  const std::string round = ProbeLines(Paint(), {"FillPath brush="});
  EXPECT_NE(round.find("FillPath brush=A09090FE m=[1 0 0 1 0 0] A 0,16 16,16"), std::string::npos) << round;
  // No handles without touch input or without a selection.
  doc->TouchEnabled = false;
  EXPECT_EQ(ProbeLines(Paint(), {shapes[0], shapes[1], shapes[2]}), "");
  doc->TouchEnabled = true;
  doc->Selection->EndPos = 2;
  EXPECT_EQ(ProbeLines(Paint(), {shapes[0], shapes[1], shapes[2]}), "");
}

// The tolerance is Round(30 / sqrt(scale)): 30 at scale 1, 15 at scale 4.
TEST_F(TouchTest, HitTolerance) {
  Load(1, 3);
  TDocSelection* s = doc->Selection;
  s->LeftPoint = TPointF{100, 100};
  s->RightPoint = TPointF{300, 200};
  struct TCase {
    float Scale;
    int X, Y;
    bool Hit, Left;
  } cases[] = {
      {1, 130, 100, true, true},   {1, 131, 100, false, false}, {1, 300, 230, true, false},
      {1, 300, 231, false, false}, {4, 115, 85, true, true},    {4, 116, 100, false, false},
      {4, 285, 215, true, false},  {4, 300, 216, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Scale << " " << c.X << "," << c.Y);
    ProbeOf(doc.get())->SetScaleFactor(c.Scale);
    bool left = !c.Left;
    EXPECT_EQ(s->AtPoint(c.X, c.Y, left), c.Hit);
    if (c.Hit) {
      EXPECT_EQ(left, c.Left);
    }
  }
  // Both on one line: the nearer handle between them; outside the band in
  // y neither, even at a handle.
  ProbeOf(doc.get())->SetScaleFactor(1);
  s->RightPoint = TPointF{300, 100};
  bool left = false;
  EXPECT_TRUE(s->AtPoint(180, 110, left));
  EXPECT_TRUE(left);
  EXPECT_TRUE(s->AtPoint(220, 90, left));
  EXPECT_FALSE(left);
  EXPECT_FALSE(s->AtPoint(180, 131, left));
  EXPECT_FALSE(s->AtPoint(100, 69, left));
  // An empty selection is never hit.
  s->EndPos = s->StartPos;
  EXPECT_FALSE(s->AtPoint(100, 100, left));
}

// Ends that are not text show no handles; the hit test keeps the points of
// the last paint.
TEST_F(TouchTest, NonTextEndsShowNoHandles) {
  Load(1, 3, u"<p style='margin:0'>abc</p>");
  Paint();
  const TPointF left = doc->Selection->LeftPoint;
  TElement* p = doc->BodyElement->GetChild(0);
  doc->Selection->SetStartElement(p);
  doc->Selection->SetEndElement(p);
  doc->Selection->StartPos = 0;
  doc->Selection->EndPos = 1;
  ASSERT_FALSE(doc->Selection->Empty());
  EXPECT_EQ(ProbeLines(Paint(), {"DrawLine pen=A09090FE"}), "");
  EXPECT_EQ(doc->Selection->LeftPoint, left);
  bool l = false;
  EXPECT_TRUE(doc->Selection->AtPoint(static_cast<int>(left.X), static_cast<int>(left.Y), l));
}

TEST_F(TouchTest, PressDragAndTap) {
  Load(2, 4, u"<p style='margin:100px 0 0'>abcdef ghij</p>");
  Paint();
  TDocSelection* s = doc->Selection;
  // A press on the start handle of a selection that is not inverted
  // inverts it and tracks the left handle; no element is pressed.
  doc->OnMouseDown(8, 124, true, {ssLeft, ssTouch});
  EXPECT_EQ(doc->TouchMarkerTracking, tmLeft);
  EXPECT_TRUE(s->Inverted());
  EXPECT_EQ(s->EndPos, 2);
  EXPECT_EQ(doc->PressedElement, nullptr);
  // The dragged handle shows the magnifier: a white box with its shadow and
  // the line enlarged 1.5 times, the caret's x kept and drawn 2h + 5 higher.
  const std::string log = Paint();
  EXPECT_NE(log.find("FillPath brush=FFFFFFFF"), std::string::npos);
  EXPECT_NE(log.find("DrawShadow"), std::string::npos);
  // Caret at x 8 (m = 8), top t = 100, h = 16: translate by
  // (-(8 x 1.5 - 8), -(100 x 1.5 - 100) - 37).
  EXPECT_NE(log.find("DrawString \"abcdef\" at=(0,100) font=Times New Roman/16 color=FF000000 opacity=1 "
                     "m=[1.5 0 0 1.5 -4 -87]"),
            std::string::npos)
      << log;
  // The button up ends the drag and keeps the selection.
  doc->OnMouseDown(8, 124, false, {ssTouch});
  EXPECT_EQ(doc->TouchMarkerTracking, tmNone);
  EXPECT_FALSE(s->Empty());

  // A tap beside the handles drops the selection, but not after a scroll.
  Paint();
  doc->OnMouseDown(400, 300, true, {ssLeft, ssTouch});
  doc->FDocOffsetY = -6;
  doc->OnMouseDown(400, 300, false, {ssTouch});
  EXPECT_FALSE(s->Empty());
  doc->FDocOffsetY = 0;
  doc->OnMouseDown(400, 300, true, {ssLeft, ssTouch});
  doc->OnMouseDown(400, 300, false, {ssTouch});
  EXPECT_TRUE(s->Empty());
}

}  // namespace
}  // namespace ht::test
