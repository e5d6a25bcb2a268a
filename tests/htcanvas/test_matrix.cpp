/*
 * Checks the 2D affine matrix: the kind flag derived from its six numbers, the order in which
 * transforms combine, its inverse, its text form and the stack that saves and restores it. The
 * flag selects shortcuts in multiplication and rectangle mapping, so much of the checking is that
 * flag and numbers stay in step. Results are compared by sending points through the matrix, with a
 * tolerance where rotation or division brings rounding.
 */
#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "htcanvas/matrix.h"

namespace ht {
namespace {

// The scale part decides before the offset does: a scale with an offset is still mfScale, and
// mfTranslation needs a unit scale. A shear of 1e-7 counts as zero, so rounding noise does not
// turn an identity into a rotation.
TEST(Matrix, InitPicksTheKindFlag) {
  struct {
    float m[6];
    THtMatrixFlag flag;
  } cases[] = {
      {{1, 0, 0, 1, 0, 0}, mfIdentity},     {{1, 0, 0, 1, 5, 0}, mfTranslation},
      {{2, 0, 0, 2, 5, 0}, mfScale},        {{2, 0, 0, 3, 0, 0}, mfScale},
      {{-1, 0, 0, 1, 0, 0}, mfNegativeScale}, {{1, 0, 0, -2, 4, 4}, mfNegativeScale},
      {{1, 0.5f, 0, 1, 0, 0}, mfRotation},  {{1, 0, 1e-7f, 1, 0, 0}, mfIdentity},
  };
  for (const auto& c : cases) {
    THtMatrixData m;
    m.Init(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5]);
    EXPECT_EQ(m.Flags, c.flag) << c.m[0] << " " << c.m[1] << " " << c.m[4];
  }
}

TEST(Matrix, OrderOfComposition) {
  // Translate and Scale act after the existing transform...
  THtMatrixData m;
  m.Translate(10, 0);
  m.Scale(2, 2);
  // (1,1) is first moved to (11,1) and then doubled to (22,2); the other order would give (12,2).
  EXPECT_EQ(m.TransformPoint(TPointF{1, 1}), (TPointF{22, 2}));
  // ... while the argument of Multiply acts first.
  THtMatrixData s = THtMatrixData::Make(2, 0, 0, 2, 0, 0);
  s.Multiply(THtMatrixData::Make(1, 0, 0, 1, 10, 0));
  EXPECT_EQ(s.TransformPoint(TPointF{1, 1}), (TPointF{22, 2}));
  EXPECT_EQ(s.Flags, mfScale);
  // Rotate acts last too: a point first moved by 10 then turned by 90 degrees.
  THtMatrixData r = THtMatrixData::Make(1, 0, 0, 1, 10, 0);
  r.Rotate(90);
  // The origin moves to (10,0), and a turn by 90 degrees takes (x,y) to (-y,x), which gives
  // (0,10).
  TPointF p = r.TransformPoint(TPointF{0, 0});
  EXPECT_NEAR(p.X, 0, 1e-5);
  EXPECT_NEAR(p.Y, 10, 1e-5);
}

TEST(Matrix, FastPathsKeepFlagsAndResultsOfTheFullProduct) {
  // Each fast path must agree with the general product.
  const THtMatrixData args[] = {THtMatrixData::Make(1, 0, 0, 1, 3, -4),
                                THtMatrixData::Make(2, 0, 0, 0.5f, 1, 1),
                                THtMatrixData::Make(-1, 0, 0, 1, 0, 0),
                                THtMatrixData::Make(0.6f, 0.8f, -0.8f, 0.6f, 2, 3)};
  const THtMatrixData selves[] = {THtMatrixData(), THtMatrixData::Make(1, 0, 0, 1, 7, 7),
                                  THtMatrixData::Make(3, 0, 0, 3, 0, 0),
                                  THtMatrixData::Make(0, 1, -1, 0, 5, 0)};
  for (const auto& self : selves)
    for (const auto& arg : args) {
      THtMatrixData m = self;
      m.Multiply(arg);
      // The flags are worked out afresh from the resulting numbers, which exposes a shortcut that
      // set the right numbers but kept a stale flag.
      THtMatrixData expect = m;
      expect.UpdateFlags();
      EXPECT_EQ(m.Flags, expect.Flags);
      for (TPointF p : {TPointF{0, 0}, TPointF{1, 2}, TPointF{-3, 5}}) {
        // The argument of Multiply acts first, so the reference result sends the point through arg
        // and then through self.
        TPointF viaArg = self.TransformPoint(arg.TransformPoint(p));
        TPointF got = m.TransformPoint(p);
        EXPECT_NEAR(got.X, viaArg.X, 1e-4);
        EXPECT_NEAR(got.Y, viaArg.Y, 1e-4);
      }
    }
  // Translating an identity makes a translation; by zero it stays identity.
  THtMatrixData t;
  t.Translate(0, 0);
  EXPECT_EQ(t.Flags, mfIdentity);
  t.Translate(1, 0);
  EXPECT_EQ(t.Flags, mfTranslation);
}

TEST(Matrix, TransformRectByKind) {
  THtMatrixData rot;
  rot.CreateRotation(90);
  // With (x,y) going to (-y,x), the corner (10,10) lands on (-10,10). The result is the upright
  // box around the turned corners, hence Left -10 and Right 0.
  TRectF r = rot.TransformRect(TRectF{0, 0, 10, 10});
  EXPECT_NEAR(r.Left, -10, 1e-5);
  EXPECT_NEAR(r.Top, 0, 1e-5);
  EXPECT_NEAR(r.Right, 0, 1e-5);
  EXPECT_NEAR(r.Bottom, 10, 1e-5);
  EXPECT_EQ(THtMatrixData::Make(2, 0, 0, 3, 1, 1).TransformRect(TRectF{1, 1, 2, 2}),
            (TRectF{3, 4, 5, 7}));
  // A mirror orders the corners.
  EXPECT_EQ(THtMatrixData::Make(-1, 0, 0, 1, 0, 0).TransformRect(TRectF{1, 1, 2, 2}),
            (TRectF{-2, 1, -1, 2}));
  EXPECT_EQ(THtMatrixData::Make(1, 0, 0, 1, 5, 6).TransformRect(TRectF{0, 0, 1, 1}),
            (TRectF{5, 6, 6, 7}));
}

TEST(Matrix, TransformIntegerPointRoundsHalvesToEven) {
  THtMatrixData m = THtMatrixData::Make(1, 0, 0, 1, 0.5f, 1.5f);
  // 0.5 rounds down to 0 and 1.5 up to 2; in the next check 1.5 and 2.5 both round to 2.
  EXPECT_EQ(m.TransformPoint(TPoint{0, 0}), (TPoint{0, 2}));
  EXPECT_EQ(m.TransformPoint(TPoint{1, 1}), (TPoint{2, 2}));
}

TEST(Matrix, InverseOfSmallButRegularMatrices) {
  // A zoom of 0.005 is invertible and must invert to 200, not to the identity.
  THtMatrixData m = THtMatrixData::Make(0.005f, 0, 0, 0.005f, 1, 2);
  ASSERT_TRUE(m.Inverse());
  TPointF p = m.TransformPoint(TPointF{1.5f, 2.5f});
  EXPECT_NEAR(p.X, 100, 1e-2);
  EXPECT_NEAR(p.Y, 100, 1e-2);
  EXPECT_EQ(m.Flags, mfScale);

  THtMatrixData g = THtMatrixData::Make(0.6f, 0.8f, -0.8f, 0.6f, 3, 4);
  THtMatrixData inv = g;
  ASSERT_TRUE(inv.Inverse());
  TPointF q = inv.TransformPoint(g.TransformPoint(TPointF{7, -2}));
  EXPECT_NEAR(q.X, 7, 1e-4);
  EXPECT_NEAR(q.Y, -2, 1e-4);

  // The determinant is 1 * 4 - 2 * 2 = 0. A failed inverse does not keep the old matrix, so a
  // caller must look at the result before using it.
  THtMatrixData singular = THtMatrixData::Make(1, 2, 2, 4, 5, 5);
  EXPECT_FALSE(singular.Inverse());
  EXPECT_EQ(singular.Flags, mfIdentity);
}

TEST(Matrix, AsStringForms) {
  struct {
    THtMatrixData m;
    bool px;
    const char16_t* text;
  } cases[] = {
      {THtMatrixData::Make(1, 0, 0, 1, 5, 7), true, u"translate(5px,7px)"},
      {THtMatrixData::Make(1, 0, 0, 1, 5, 7), false, u"translate(5,7)"},
      {THtMatrixData::Make(2, 0, 0, 3, 0, 0), true, u" scale(2,3)"},
      {THtMatrixData(), true, u""},
      {THtMatrixData::Make(2, 0, 0, 2, 5, 0), true, u"matrix(2,0,0,2,5,0)"},
      {THtMatrixData::Make(0.25f, 0.5f, -0.5f, 0.25f, 0, 1.12345f), true,
       u"matrix(.25,.5,-.5,.25,0,1.1235)"},
      {THtMatrixData::Make(-1, 0, 0, 1, 0, 0), false, u" scale(-1,1)"},
  };
  // A pure move or a pure scale gets its short form, a mix of both needs matrix(), and the
  // identity gives an empty text. Only the translate form takes the px unit.
  for (const auto& c : cases) EXPECT_EQ(c.m.AsString(c.px), c.text);

  // The offset (9,9) is dropped, so a pure move yields an empty text.
  EXPECT_EQ(THtMatrixData::Make(2, 0, 0, 3, 9, 9).AsStringScaleRotate(), u" scale(2,3)");
  EXPECT_EQ(THtMatrixData::Make(1, 0, 0, 1, 9, 9).AsStringScaleRotate(), u"");
  EXPECT_EQ(THtMatrixData::Make(0, 1, -1, 0, 9, 9).AsStringScaleRotate(), u"matrix(0,1,-1,0,0,0)");

  // The object's text puts a space before each part.
  THtCustomMatrix om(2, 0, 0, 2, 3, 4);
  EXPECT_EQ(om.AsString(true), u" translate(3px,4px) scale(2,2)");
  EXPECT_EQ(THtCustomMatrix(1, 0, 0, 1, 3, 4).AsString(false), u" translate(3,4)");
}

TEST(Matrix, StackRestoresAndRejectsUnbalancedRestore) {
  THtCustomMatrixStack stack;
  stack.Multiply(THtMatrixData::Make(1, 0, 0, 1, 5, 0));
  stack.SaveState();
  stack.Multiply(THtMatrixData::Make(2, 0, 0, 2, 0, 0));
  // The matrix multiplied in last acts first: (1,1) doubles to (2,2) and then moves by 5 to (7,2).
  EXPECT_EQ(stack.CurrentMatrix->TransformPoint(TPointF{1, 1}), (TPointF{7, 2}));
  stack.RestoreState();
  EXPECT_EQ(stack.CurrentMatrix->TransformPoint(TPointF{1, 1}), (TPointF{6, 1}));
  // Count covers the saved states only; the current matrix stays usable at zero.
  EXPECT_EQ(stack.Count(), 0);
  try {
    stack.RestoreState();
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    // A search from the back limited to position 0 matches only at the start of the message.
    EXPECT_EQ(e.Message().rfind(u"Assertion failure", 0), 0u);
  }
}

TEST(Matrix, ObjectHelpers) {
  std::unique_ptr<THtCustomMatrix> s(THtCustomMatrix::CreateScaled(2, 4));
  EXPECT_FLOAT_EQ(s->Determinant(), 8);
  std::unique_ptr<THtCustomMatrix> c(s->Clone());
  EXPECT_EQ(c->Matrix, s->Matrix);
  EXPECT_FALSE(c->IsIdentity());
  std::unique_ptr<THtCustomMatrix> r(THtCustomMatrix::CreateRotation(30));
  EXPECT_TRUE(r->HasRotation());
  // Both arguments are taken by pointer, and comparing a matrix with itself must hold.
  EXPECT_TRUE(r->Matrix.SameScaleRotate(&r->Matrix));
  EXPECT_FALSE(r->Matrix.SameScaleRotate(&s->Matrix));
  EXPECT_NEAR(r->Matrix.ScaleFactor(), 1, 1e-6);
  EXPECT_FLOAT_EQ(s->Matrix.XScale(), 2);
  EXPECT_FLOAT_EQ(s->Matrix.YScale(), 4);
}

}  // namespace
}  // namespace ht
