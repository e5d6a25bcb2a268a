// Paths: THtPath, the abstract path of the drawing surface that backends
// derive from, and THtCustomPath, the device-independent list of path
// records that every path carries (a backend path mirrors each call into
// it), so that bounds, hit tests, recording and SVG output work for any
// backend.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/enums.h"
#include "base/exceptions.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htcanvas/canvastypes.h"
#include "htcanvas/matrix.h"
#include "htutils/geometry.h"

namespace ht {

class THtPath;
class THtCustomPath;
class THtCanvas;
class THtPen;

// Raises the runtime's abstract-method error.
[[noreturn]] void AbstractError();

HT_ENUM(THtPathRecKind, uint8_t, prMoveTo, prLineTo, prCurveTo, prArc, prStartFigure,
        prCloseFigure, prEllipse, prQCurveto, prPolyline)

// The points of one path record, read like a vector. Arcs, ellipses and
// single curve segments, nearly every record that has points, hold at most
// three: those stay in the record, so building a path does not allocate a
// list per record; longer lists (transformed arcs, polylines) go to the heap.
class THtPathPoints {
 public:
  THtPathPoints() = default;
  THtPathPoints(std::initializer_list<TPointF> L) { assign(L.begin(), L.end()); }
  THtPathPoints(const THtPathPoints&) = default;
  THtPathPoints& operator=(const THtPathPoints&) = default;
  // A moved-from list is empty.
  THtPathPoints(THtPathPoints&& O) noexcept : FInline(O.FInline), FMore(std::move(O.FMore)), FCount(O.FCount) {
    O.FCount = 0;
  }
  THtPathPoints& operator=(THtPathPoints&& O) noexcept {
    if (this == &O) return *this;
    FInline = O.FInline;
    FMore = std::move(O.FMore);
    FCount = O.FCount;
    O.FCount = 0;
    O.FMore.clear();
    return *this;
  }
  THtPathPoints& operator=(std::initializer_list<TPointF> L) {
    assign(L.begin(), L.end());
    return *this;
  }
  THtPathPoints& operator=(const TPointFArray& V) {
    assign(V.data(), V.data() + V.size());
    return *this;
  }

  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  TPointF* data() { return FCount <= kInline ? FInline.data() : FMore.data(); }
  const TPointF* data() const { return FCount <= kInline ? FInline.data() : FMore.data(); }
  TPointF* begin() { return data(); }
  TPointF* end() { return data() + FCount; }
  const TPointF* begin() const { return data(); }
  const TPointF* end() const { return data() + FCount; }
  TPointF& operator[](size_t I) { return data()[I]; }
  const TPointF& operator[](size_t I) const { return data()[I]; }
  TPointF& back() { return data()[FCount - 1]; }
  const TPointF& back() const { return data()[FCount - 1]; }
  // Keeps a heap list's room for the next record that needs one.
  void clear() {
    FCount = 0;
    FMore.clear();
  }
  void push_back(const TPointF& P) {
    if (FCount < kInline) {
      FInline[FCount++] = P;
      return;
    }
    if (FCount == kInline) FMore.assign(FInline.begin(), FInline.end());
    FMore.push_back(P);
    ++FCount;
  }

 private:
  static constexpr size_t kInline = 3;
  void assign(const TPointF* First, const TPointF* Last) {
    const size_t n = static_cast<size_t>(Last - First);
    FMore.clear();
    if (n <= kInline)
      std::copy(First, Last, FInline.begin());
    else
      FMore.assign(First, Last);
    FCount = n;
  }
  std::array<TPointF, kInline> FInline{};
  std::vector<TPointF> FMore;  // all points once past kInline
  size_t FCount = 0;
};

// One path record. Moves and lines use Point; curves hold 3 points per cubic
// segment (each segment starts at the previous end); arcs hold (X, Y), (w, h)
// and (StartAngle, SweepAngle) in degrees; ellipses (X, Y) and (w, h).
struct THtPathRec {
  THtPathRecKind Kind = prMoveTo;
  TPointF Point;
  THtPathPoints Points;
};
using PHtPathRec = THtPathRec*;

// The class reference of THtPath: Create is the virtual constructor,
// XEllipse a virtual class function.
class THtPathClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtPath* Create(bool AForClip) const;
  // Parametric to polar angle of an ellipse (radians).
  virtual float XEllipse(float Angle, float Rx, float Ry) const;
};
template <class T>
class THtPathClassOf : public THtPathClass {
 public:
  using THtPathClass::THtPathClass;
  THtPath* Create(bool AForClip) const override { return NewObject<T>(AForClip); }
};

class THtPath : public TObject {
  HT_CLASS(THtPath, THtPathClass)
 public:
  explicit THtPath(bool AForClip);
  THtPath(const THtPath&) = delete;
  THtPath& operator=(const THtPath&) = delete;
  ~THtPath() override;

  // Virtual operations in slot order.
  virtual bool GetFillModeWinding() const { return FFillModeWindings; }
  virtual void SetFillModeWinding(bool Value) { FFillModeWindings = Value; }
  virtual void BeginPath() {}
  virtual void EndPath() {}
  virtual void Clear() = 0;
  virtual THtPath* Clone() const = 0;
  virtual void StartFigure() {}
  virtual void CloseFigure() {}
  virtual void AddLine(float x1, float y1, float x2, float y2);
  virtual void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle,
                      float Width) = 0;
  virtual void AddRectangle(float X, float Y, float w, float h);
  virtual void AddRoundRect(float X, float Y, float w, float h, float RadiusX, float RadiusY);
  virtual void AddBeziers(const TPointFArray& Points) { (void)Points; }
  virtual void AddQBeziers(const TPointFArray& Points);
  virtual void AddPath(const THtPath* APath) = 0;
  virtual void GetBounds(TRectF& R, const THtMatrixData* M) const = 0;
  virtual void Transform(const THtMatrixData& M) = 0;
  virtual void MoveTo(float CX, float CY) = 0;
  virtual void LineTo(float X, float Y) = 0;
  virtual void AddEllipse(float X, float Y, float w, float h);
  virtual void Parse(const String& s);
  virtual bool Empty() const { return false; }
  virtual String AsString() const;

  // Non-virtual helpers.
  void AddRectangle(const TRectF& R) { AddRectangle(R.Left, R.Top, R.Width(), R.Height()); }
  void AddRoundRect(const TRectF& R, float RadiusX, float RadiusY) {
    AddRoundRect(R.Left, R.Top, R.Width(), R.Height(), RadiusX, RadiusY);
  }
  static TPointF GetPositionForAngle(double Angle, const TPointF& Center, float RadiusX,
                                     float RadiusY);
  // Polar to parametric angle of an ellipse (radians).
  static float XCircle(float Angle, float Rx, float Ry);
  // Cubic approximation of an elliptical arc (parametric angles in radians):
  // the start point, then 3 points per segment of at most 90 degrees. A zero
  // sweep leaves Pts unchanged.
  static void ArctoBezier(float CX, float CY, float RX, float RY, double StartAngle,
                          double SweepAngle, TPointFArray& Pts);

  bool ForClip() const { return FForClip; }
  bool FillModeWinding() const { return GetFillModeWinding(); }
  THtCustomPath* CustomPath() const { return FCustomPath; }

 protected:
  bool FForClip;
  bool FFillModeWindings = false;
  // The device-independent copy; owned unless it is the path itself.
  THtCustomPath* FCustomPath = nullptr;
};

class THtCustomPath : public THtPath {
  HT_CLASS(THtCustomPath, THtPathClass)
 public:
  explicit THtCustomPath(bool AForClip = false);

  void Clear() override;
  THtPath* Clone() const override;
  void StartFigure() override;
  void CloseFigure() override;
  void AddArc(float X, float Y, float w, float h, float StartAngle, float SweepAngle,
              float Width) override;
  void AddRectangle(float X, float Y, float w, float h) override;
  using THtPath::AddRectangle;
  void AddBeziers(const TPointFArray& Points) override;
  // Raises EInvalidCast unless APath is a THtCustomPath.
  void AddPath(const THtPath* APath) override;
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  void Transform(const THtMatrixData& M) override;
  void MoveTo(float CX, float CY) override;
  void LineTo(float X, float Y) override;
  void AddEllipse(float X, float Y, float w, float h) override;
  bool Empty() const override { return FCount == 0; }
  String AsString() const override;

  PHtPathRec Add();
  PHtPathRec GetRec(int Index);
  const THtPathRec* GetRec(int Index) const;
  int Count() const { return FCount; }
  void Translate(float dx, float dy);
  // Draws the records through the canvas's line, arc and ellipse operations,
  // for backends without native paths.
  void DrawPath(THtCanvas* Canvas, THtPen* Pen) const;
  TPointF LastPoint() const;
  bool IsRect() const;
  bool HasCurves() const;
  void Assign(const THtCustomPath* ASource);
  // Appends a polyline version of this path to Res.
  void Flatten(float ATolerance, THtCustomPath* Res) const;

  // Coordinate tolerance of the merging rules.
  float Tolerance = 1e-6f;

 protected:
  std::vector<THtPathRec> FRecs;
  int32_t FCount = 0;
};

}  // namespace ht
