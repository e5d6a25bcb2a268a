/*
 * Draws paths, bitmaps and clears on a cairo context. Shapes become a TPathData that DrawPath or
 * FillPath puts on the context; SetStroke and SetSource then translate the brush, and the path is
 * consumed. FMatrix, FDepth and FBlending mirror state held by cairo, so changes to the matrix,
 * save stack or operator must go through the methods here. Where target, matrix and clip all fall
 * on whole pixels, Clear, CopyRows and MoveRowsShowing write the image memory directly; otherwise
 * Clear and DrawBitmap fall back to cairo, and MoveRowsShowing returns false.
 */
#include "framework/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "framework/bitmap.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TCanvas, TObject)

namespace {

// Shift picks the byte of an ARGB colour: 24 alpha, 16 red, 8 green, 0 blue. For 0x80FF0000, Shift
// 24 gives 128 / 255, about 0.5.
double Channel(TAlphaColor C, int Shift) { return ((C >> Shift) & 0xFF) / 255.0; }

bool Finite(double V) { return std::isfinite(V); }
bool Finite(const TPointD& P) { return Finite(P.X) && Finite(P.Y); }
bool Finite(const TRectD& R) {
  return Finite(R.Left) && Finite(R.Top) && Finite(R.Right) && Finite(R.Bottom);
}

// Opacity as a factor: NaN paints nothing, the rest is held to 0..1.
double Opacity01(double V) { return std::isnan(V) ? 0 : std::clamp(V, 0.0, 1.0); }

// Cairo takes xx, yx, xy, yy, x0, y0 in this order, so m12 is the yx term and m21 the xy term.
cairo_matrix_t ToCairo(const TMatrix& M) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, M.m11, M.m12, M.m21, M.m22, M.m31, M.m32);
  return m;
}

// Opacity is folded into the alpha of each stop, so a gradient needs no separate fading step. A
// NaN offset has to be replaced first, because clamp would let it through.
void AddStop(cairo_pattern_t* P, double Offset, TAlphaColor C, double Opacity) {
  if (std::isnan(Offset)) Offset = 0;
  cairo_pattern_add_color_stop_rgba(P, std::clamp(Offset, 0.0, 1.0), Channel(C, 16), Channel(C, 8),
                                    Channel(C, 0), Channel(C, 24) * Opacity);
}

// With bounds from 100 to 300, X = 0.25 gives 150. A result that is not finite falls back to the
// left edge.
double RelativeX(const TRectD& B, double X) {
  const double v = B.Left + X * B.Width();
  return Finite(v) ? v : B.Left;
}
double RelativeY(const TRectD& B, double Y) {
  const double v = B.Top + Y * B.Height();
  return Finite(v) ? v : B.Top;
}

// Bitmap pixels per device pixel (along the mean axis) of a pattern.
double PatternDensity(const TMatrix& ToPattern, const TMatrix& UserToDevice) {
  // A determinant is the factor by which a matrix scales areas; the root of the quotient is
  // therefore a length factor. A bitmap at 100 pixels per user unit, under a matrix that doubles
  // user units, gives sqrt(10000 / 4) = 50.
  const double p = std::fabs(ToPattern.m11 * ToPattern.m22 - ToPattern.m12 * ToPattern.m21);
  const double d =
      std::fabs(UserToDevice.m11 * UserToDevice.m22 - UserToDevice.m12 * UserToDevice.m21);
  return d > 0 ? std::sqrt(p / d) : 0;
}

// A bitmap shrunk by a huge factor would need a filter kernel as wide as the
// factor (cairo gives up with an error that ends the context): beyond 256
// bitmap pixels per device pixel the nearest pixel is taken.
cairo_filter_t FilterFor(const TMatrix& ToPattern, const TMatrix& UserToDevice, bool HighSpeed) {
  if (HighSpeed) return CAIRO_FILTER_NEAREST;
  const double density = PatternDensity(ToPattern, UserToDevice);
  // A density of 100 is filtered, while 500, infinity and NaN take the nearest pixel.
  return std::isfinite(density) && density <= 256 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST;
}

// The rasteriser samples bitmaps and gradients through a 16.16 fixed-point matrix from
// device to bitmap pixels: a bitmap shrunk beyond that range (a tile of a
// millionth of a pixel, a gradient circle as small) cannot be drawn, and asking for it would end the
// context with an error.
bool PatternInRange(const TMatrix& ToPattern, const TMatrix& UserToDevice) {
  TMatrix toUser;
  if (!UserToDevice.Invert(toUser)) return false;
  // Device to user, then user to pattern: the matrix the rasteriser will sample through.
  const TMatrix m = toUser * ToPattern;
  // Written as a negated comparison so that NaN is refused too. Under an unscaled canvas, a
  // gradient circle of radius 0.0001 gives a factor of 10000 and passes; radius 0.00005 gives
  // 20000 and does not.
  for (double v : {m.m11, m.m12, m.m21, m.m22})
    if (!(std::fabs(v) <= 16384)) return false;
  return true;
}

// The pixels of a context's target as they can be written directly: an
// ARGB32 image at device scale 1, the matrix a translation by whole pixels
// (device = user + DX, DY) and the clip whole device pixels.
struct TPixelTarget {
  cairo_surface_t* Surface = nullptr;
  uint8_t* Data = nullptr;
  int Stride = 0, Width = 0, Height = 0;
  int DX = 0, DY = 0;
  // The clip in device pixels, cut to the surface: left, top, right, bottom.
  std::vector<std::array<int, 4>> Clip;
};

// The bound of 1e9 keeps the later casts to int in range.
bool WholePixel(double V) { return std::isfinite(V) && V == std::floor(V) && std::fabs(V) < 1e9; }

// Succeeds only when user pixels coincide with device pixels. T may be partly filled when the
// result is false, so callers use it only after true.
bool PixelTargetOf(cairo_t* Cr, TPixelTarget& T) {
  // Inside a pushed group this is the group's surface, the one that drawing currently reaches.
  cairo_surface_t* target = cairo_get_group_target(Cr);
  if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return false;
  double sx = 0, sy = 0, ox = 0, oy = 0;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_matrix_t m;
  cairo_get_matrix(Cr, &m);
  if (sx != 1 || sy != 1 || m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
  // The device offset belongs to the surface and comes on top of the matrix: x0 = 10 with an
  // offset of -4 puts user x = 0 in column 6.
  const double dx = m.x0 + ox, dy = m.y0 + oy;
  if (!WholePixel(dx) || !WholePixel(dy)) return false;
  // Cairo must finish its own drawing before the memory is read or written directly.
  cairo_surface_flush(target);
  T.Surface = target;
  T.Data = cairo_image_surface_get_data(target);
  T.Stride = cairo_image_surface_get_stride(target);
  T.Width = cairo_image_surface_get_width(target);
  T.Height = cairo_image_surface_get_height(target);
  T.DX = static_cast<int>(dx);
  T.DY = static_cast<int>(dy);
  if (!T.Data) return false;
  // The rectangles come in user units. A clip that cannot be expressed as rectangles, such as a
  // curved one, returns an error status, and the caller then has to draw through cairo.
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(Cr);
  bool ok = clip && clip->status == CAIRO_STATUS_SUCCESS;
  T.Clip.clear();
  for (int i = 0; ok && i < clip->num_rectangles; ++i) {
    const cairo_rectangle_t& r = clip->rectangles[i];
    const double l = r.x + dx, t = r.y + dy, rr = r.x + r.width + dx, b = r.y + r.height + dy;
    ok = WholePixel(l) && WholePixel(t) && WholePixel(rr) && WholePixel(b);
    if (!ok) break;
    const std::array<int, 4> c{static_cast<int>(std::max(l, 0.0)), static_cast<int>(std::max(t, 0.0)),
                               static_cast<int>(std::min(rr, double(T.Width))),
                               static_cast<int>(std::min(b, double(T.Height)))};
    // Rectangles wholly outside the surface are dropped. An empty list still counts as success:
    // the callers then have no pixels to write.
    if (c[0] < c[2] && c[1] < c[3]) T.Clip.push_back(c);
  }
  cairo_rectangle_list_destroy(clip);
  return ok;
}

std::atomic<uint64_t> gDirectPixelWrites{0};
// One counter shared by all canvases. A new value says that some canvas may have a different clip,
// not which one.
std::atomic<uint64_t> gClipSerial{1};

void ClipChanged() { gClipSerial.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

uint64_t DirectPixelWriteCount() { return gDirectPixelWrites.load(); }

uint64_t CanvasClipSerial() { return gClipSerial.load(std::memory_order_relaxed); }

// Takes its own reference, so the caller still releases the one it holds. The matrix already set
// on Cr is taken over into FMatrix.
TCanvas::TCanvas(_cairo* Cr) : FCr(cairo_reference(Cr)) {
  ClipChanged();
  cairo_matrix_t m;
  cairo_get_matrix(FCr, &m);
  FMatrix = TMatrix{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

TCanvas::~TCanvas() { cairo_destroy(FCr); }

double TCanvas::Scale() const {
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cairo_get_target(FCr), &sx, &sy);
  return sx;
}

// Unlike the constructor, this does not read the matrix from Cr; FMatrix and FBlending go to their
// defaults. Cr should therefore come fresh from cairo_create, as TBitmap passes it. The new
// context is referenced before the old one is released, so passing the current context again keeps
// it alive.
void TCanvas::SetContext(_cairo* Cr) {
  cairo_t* old = FCr;
  FCr = cairo_reference(Cr);
  cairo_destroy(old);
  ClipChanged();
  // The saved scenes and the depth describe the save stack of the old context and mean nothing on
  // the new one.
  FScenes.clear();
  FDepth = 0;
  FMatrix = TMatrix();
  FMatrixUsable = true;
  FBlending = true;
}

// Everything that describes a context travels with it. FDepth, for instance, counts the saves made
// on that very context, so leaving it behind would make later restores unbalanced.
void TCanvas::SwapTarget(TCanvas& Other) {
  ClipChanged();
  std::swap(FCr, Other.FCr);
  std::swap(FMatrix, Other.FMatrix);
  std::swap(FMatrixUsable, Other.FMatrixUsable);
  std::swap(FDepth, Other.FDepth);
  std::swap(FScenes, Other.FScenes);
  std::swap(FBlending, Other.FBlending);
}

// Scenes nest: each one pushes a saved state that the matching EndScene takes back, clip included.
// A null or empty list adds no clip, whereas a list holding only unusable rectangles hides
// everything.
void TCanvas::BeginScene(const std::vector<TRectD>* ClipRects) {
  FScenes.push_back(SaveState());
  if (ClipRects && !ClipRects->empty()) {
    // The clip is taken in device units; the matrix comes back after it.
    cairo_matrix_t m;
    cairo_get_matrix(FCr, &m);
    cairo_identity_matrix(FCr);
    cairo_new_path(FCr);
    bool any = false;
    for (const TRectD& r : *ClipRects) {
      if (!Finite(r) || !(r.Width() > 0) || !(r.Height() > 0)) continue;
      const double l = std::clamp(r.Left, -kMaxPathCoordinate, kMaxPathCoordinate);
      const double t = std::clamp(r.Top, -kMaxPathCoordinate, kMaxPathCoordinate);
      const double rr = std::clamp(r.Right, -kMaxPathCoordinate, kMaxPathCoordinate);
      const double b = std::clamp(r.Bottom, -kMaxPathCoordinate, kMaxPathCoordinate);
      cairo_rectangle(FCr, l, t, rr - l, b - t);
      any = true;
    }
    // Rectangles of no area clip everything away.
    if (!any) cairo_rectangle(FCr, 0, 0, 0, 0);
    // The rectangles all run in the same direction, so the winding rule unites them where they
    // overlap; even-odd would cut the overlap out.
    cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(FCr);
    cairo_set_matrix(FCr, &m);
    ClipChanged();
  }
}

// Also undoes saves left open inside the scene: BeginScene at depth 0 followed by two SaveState
// calls reaches depth 3, and all three are restored here. Without an open scene it does nothing.
void TCanvas::EndScene() {
  if (FScenes.empty()) return;
  RestoreState(FScenes.back());
  FScenes.pop_back();
  cairo_surface_flush(cairo_get_target(FCr));
}

// A matrix that cannot be inverted would put the cairo context into a lasting error, so an
// unusable one is kept in FMatrix only. CanDraw then blocks drawing until a usable matrix is set
// or restored.
void TCanvas::ApplyMatrix() {
  if (!FMatrixUsable) return;
  const cairo_matrix_t m = ToCairo(FMatrix);
  cairo_set_matrix(FCr, &m);
}

void TCanvas::SetMatrix(const TMatrix& M) {
  FMatrix = M;
  FMatrixUsable = M.Usable();
  ApplyMatrix();
}

// M acts first, then the matrix already set: with a current scale of 2, an M that moves by 10
// takes x = 1 to 11 and then to 22.
void TCanvas::MultiplyMatrix(const TMatrix& M) { SetMatrix(M * FMatrix); }

// Records the depth before its own save, so restoring to that depth undoes this save and every
// later one.
TCanvasSaveState TCanvas::SaveState() {
  TCanvasSaveState s{FMatrix, FMatrixUsable, FDepth};
  cairo_save(FCr);
  ++FDepth;
  return s;
}

// A state whose save was already undone finds FDepth at or below Depth, so no restore is made and
// the cairo stack stays balanced.
void TCanvas::RestoreDepth(int Depth) {
  while (FDepth > Depth && FDepth > 0) {
    cairo_restore(FCr);
    --FDepth;
    ClipChanged();
  }
}

// The depth comes first because cairo_restore brings back cairo's own matrix; the saved FMatrix is
// applied after it so that both agree.
void TCanvas::RestoreState(const TCanvasSaveState& S) {
  RestoreDepth(S.Depth);
  FMatrix = S.Matrix;
  FMatrixUsable = S.MatrixUsable;
  ApplyMatrix();
  // The blending mode is part of the cairo state.
  FBlending = cairo_get_operator(FCr) != CAIRO_OPERATOR_SOURCE;
}

// A cairo error is permanent for its context, so a failed context stays unusable until SetContext
// or SwapTarget brings another.
bool TCanvas::CanDraw() const { return FMatrixUsable && cairo_status(FCr) == CAIRO_STATUS_SUCCESS; }

// In user units, as cairo converts the extents through the current matrix.
TRectD TCanvas::ClipBounds() const {
  double l = 0, t = 0, r = 0, b = 0;
  cairo_clip_extents(FCr, &l, &t, &r, &b);
  return TRectD{l, t, r, b};
}

// The part of R, in user units, that the clip leaves visible. R from (0, 0) to (10, 10) with a
// clip from (5, 0) to (20, 4) gives 5 * 4 = 20. When the clip cannot be listed as rectangles the
// whole area of R is returned, which is an upper bound.
double TCanvas::ClipArea(const TRectD& R) const {
  const double whole = std::max(0.0, R.Width()) * std::max(0.0, R.Height());
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(FCr);
  if (!clip || clip->status != CAIRO_STATUS_SUCCESS) {
    cairo_rectangle_list_destroy(clip);
    return whole;
  }
  // The rectangles of a clip do not overlap.
  double area = 0;
  for (int i = 0; i < clip->num_rectangles; ++i) {
    const cairo_rectangle_t& c = clip->rectangles[i];
    const double w = std::min(R.Right, c.x + c.width) - std::max(R.Left, c.x);
    const double h = std::min(R.Bottom, c.y + c.height) - std::max(R.Top, c.y);
    if (w > 0 && h > 0) area += w * h;
  }
  cairo_rectangle_list_destroy(clip);
  return area;
}

void TCanvas::IntersectClipRect(const TRectD& R) {
  if (!CanDraw() || !Finite(R)) {
    // Nothing sensible can be inside: clip everything away.
    cairo_new_path(FCr);
    // Clipping to an empty path leaves no area, and only restoring an earlier state opens the clip
    // again.
    cairo_clip(FCr);
    ClipChanged();
    return;
  }
  TPathData p;
  p.AddRectangle(R, 0, 0, 0, ctRound);
  p.AppendTo(FCr);
  cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(FCr);
  ClipChanged();
}

void TCanvas::IntersectClipPath(const TPathData& Path) {
  if (!CanDraw() || !Path.Valid()) {
    // The NaN makes IntersectClipRect take its branch that clips everything away.
    IntersectClipRect(TRectD{NAN, 0, 0, 0});
    return;
  }
  Path.AppendTo(FCr);
  cairo_set_fill_rule(FCr, Path.EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(FCr);
  ClipChanged();
}

// Without blending, drawing replaces pixels together with their alpha: half-transparent red on
// white leaves half-transparent red. The operator is also what allows DrawBitmap to try CopyRows.
void TCanvas::SetBlending(bool Value) {
  FBlending = Value;
  cairo_set_operator(FCr, Value ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
}

// The setting is part of the cairo state, so RestoreState undoes it.
void TCanvas::SetAntialias(bool Value) {
  cairo_set_antialias(FCr, Value ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// Fills the current clip, not the whole surface, and replaces pixels whatever the blending mode
// is.
void TCanvas::Clear(TAlphaColor Color) {
  // An opaque or wholly transparent colour is its own pixel on an ARGB32
  // target: the clip's rows are filled directly, a plain store of the
  // pixel (a whole view's background on every whole paint).
  const uint32_t alpha = Color >> 24;
  // Other alpha values need premultiplying and are left to cairo.
  if ((alpha == 0xFF || alpha == 0) && cairo_status(FCr) == CAIRO_STATUS_SUCCESS) {
    TPixelTarget t;
    if (PixelTargetOf(FCr, t)) {
      // Relies on wchar_t being 32 bits wide, so that one element is one pixel. With alpha 0 the
      // colour bytes must be 0 as well, since premultiplied pixels carry no colour without alpha.
      const wchar_t pixel = static_cast<wchar_t>(alpha == 0 ? 0u : Color);
      for (const auto& c : t.Clip) {
        const auto width = static_cast<size_t>(c[2] - c[0]);
        // The clip spans complete rows without padding, so one call fills them all: 100 pixels by
        // 20 rows are 2000 elements in sequence.
        if (width * 4 == static_cast<size_t>(t.Stride)) {
          wmemset(reinterpret_cast<wchar_t*>(t.Data + static_cast<ptrdiff_t>(c[1]) * t.Stride), pixel,
                  width * static_cast<size_t>(c[3] - c[1]));
        } else {
          for (int y = c[1]; y < c[3]; ++y)
            wmemset(reinterpret_cast<wchar_t*>(t.Data + static_cast<ptrdiff_t>(y) * t.Stride) + c[0], pixel, width);
        }
        // Cairo does not notice writes to the memory and has to be told which pixels changed.
        cairo_surface_mark_dirty_rectangle(t.Surface, c[0], c[1], c[2] - c[0], c[3] - c[1]);
      }
      ++gDirectPixelWrites;
      return;
    }
  }
  cairo_save(FCr);
  cairo_set_operator(FCr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(FCr, Channel(Color, 16), Channel(Color, 8), Channel(Color, 0),
                        Channel(Color, 24));
  cairo_paint(FCr);
  cairo_restore(FCr);
}

// Sets the brush as cairo's source; false means that there is nothing to paint. OpacityDone tells
// the caller whether Opacity already sits in the colours or still has to be applied while
// painting.
bool TCanvas::SetSource(const TBrush& Brush, const TRectD& Bounds, double Opacity,
                        bool& OpacityDone) {
  OpacityDone = true;
  switch (Brush.Kind) {
    case bkNone:
      return false;
    case bkSolid: {
      const TAlphaColor c = Brush.Color;
      cairo_set_source_rgba(FCr, Channel(c, 16), Channel(c, 8), Channel(c, 0),
                            Channel(c, 24) * Opacity);
      return true;
    }
    case bkGradient: {
      const TBrushGradient& g = Brush.Gradient;
      if (g.Points.empty()) return false;
      cairo_pattern_t* p;
      if (g.Style == gsLinear) {
        p = cairo_pattern_create_linear(
            RelativeX(Bounds, g.StartPosition.X), RelativeY(Bounds, g.StartPosition.Y),
            RelativeX(Bounds, g.StopPosition.X), RelativeY(Bounds, g.StopPosition.Y));
        for (const TGradientPoint& pt : g.Points) AddStop(p, pt.Offset, pt.Color, Opacity);
      } else {
        const double rx = g.RadialRadius * g.RadialScale.X, ry = g.RadialRadius * g.RadialScale.Y;
        // The unit circle mapped onto the scaled circle; a circle without
        // extent (or not a number) paints nothing.
        const TMatrix toUser{rx, 0, 0, ry, g.RadialCenter.X, g.RadialCenter.Y};
        TMatrix toPattern;
        if (!toUser.Invert(toPattern) || !PatternInRange(toPattern, FMatrix)) return false;
        // Cairo's pattern matrix leads from user units to the pattern, hence the inverse. For a
        // circle of radius 50 around (100, 100), the user point (150, 100) becomes (1, 0), on the
        // unit circle's edge.
        p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
        const cairo_matrix_t m = ToCairo(toPattern);
        cairo_pattern_set_matrix(p, &m);
        // Points count from the edge; cairo's offsets from the centre.
        for (const TGradientPoint& pt : g.Points) AddStop(p, 1 - pt.Offset, pt.Color, Opacity);
      }
      // Beyond its first and last point the gradient continues with the end colours.
      cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
      cairo_set_source(FCr, p);
      // The context holds its own reference to the source.
      cairo_pattern_destroy(p);
      return true;
    }
    case bkBitmap: {
      const TBrushBitmap& b = Brush.Bitmap;
      if (!b.Bitmap || b.Bitmap->IsEmpty()) return false;
      const double bw = b.Bitmap->Width(), bh = b.Bitmap->Height();
      TMatrix toUser;
      if (b.WrapMode == wmTileStretch) {
        // One copy covers the bounds: a bitmap 50 pixels wide on a shape 200 units wide is scaled
        // by 4.
        toUser = TMatrix{Bounds.Width() / bw, 0, 0, Bounds.Height() / bh, Bounds.Left, Bounds.Top};
      } else {
        const double tw = b.TileWidth > 0 ? b.TileWidth : bw;
        const double th = b.TileHeight > 0 ? b.TileHeight : bh;
        // Tiles start at the user origin, not at the shape, so neighbouring shapes filled with the
        // same brush continue one pattern.
        toUser = TMatrix{tw / bw, 0, 0, th / bh, 0, 0};
      }
      TMatrix toPattern;
      if (!toUser.Invert(toPattern) || !PatternInRange(toPattern, FMatrix)) return false;
      cairo_pattern_t* p = cairo_pattern_create_for_surface(b.Bitmap->Surface());
      const cairo_matrix_t m = ToCairo(toPattern);
      cairo_pattern_set_matrix(p, &m);
      // Only wmTile repeats; the other modes extend the edge pixels.
      cairo_pattern_set_extend(p, b.WrapMode == wmTile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(p, FilterFor(toPattern, FMatrix, false));
      cairo_set_source(FCr, p);
      cairo_pattern_destroy(p);
      // The pixels carry their own alpha, so fading is left to the caller.
      OpacityDone = false;
      return true;
    }
  }
  return false;
}

// False for a thickness that is zero, negative or not finite: nothing is to be drawn.
bool TCanvas::SetStroke(const TStrokeBrush& Stroke) {
  const double w = Stroke.Thickness;
  if (!Finite(w) || !(w > 0)) return false;
  cairo_set_line_width(FCr, std::min(w, kMaxPathCoordinate));
  cairo_set_line_join(FCr, Stroke.Join == sjRound   ? CAIRO_LINE_JOIN_ROUND
                           : Stroke.Join == sjBevel ? CAIRO_LINE_JOIN_BEVEL
                                                    : CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(FCr, Stroke.Cap == scRound    ? CAIRO_LINE_CAP_ROUND
                          : Stroke.Cap == scSquare ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_BUTT);
  std::vector<double> dashes = Stroke.DashPattern();
  double total = 0;
  bool usable = !dashes.empty();
  // The pattern counts in thicknesses, cairo in user units: {3, 1} at thickness 2 becomes 6 and 2.
  for (double& d : dashes) {
    if (!Finite(d) || d < 0) usable = false;
    d *= w;
    total += d;
  }
  // A pattern that is not a number, has no length or whose period is below
  // half a device pixel (millions of dashes per line) draws solid.
  const double scale = std::sqrt(std::fabs(FMatrix.m11 * FMatrix.m22 - FMatrix.m12 * FMatrix.m21));
  // The negated comparison also catches a total of 0. Dots {1, 1} at thickness 0.1 have a period
  // of 0.2: solid at scale 1, dashed at scale 3, where the period is 0.6 device pixels.
  if (!Finite(total) || !(total * scale >= 0.5)) usable = false;
  double offset = Stroke.DashOffset * w;
  if (!Finite(offset)) offset = 0;
  // The offset is reduced to one period: 20 in a pattern of length 8 becomes 4. The other branch
  // must clear the dashes, or those of an earlier stroke would remain on the context.
  if (usable)
    cairo_set_dash(FCr, dashes.data(), static_cast<int>(dashes.size()), std::fmod(offset, total));
  else
    cairo_set_dash(FCr, nullptr, 0, 0);
  return true;
}

// Every way out leaves the context without a path; otherwise the next shape would be joined to
// this one.
void TCanvas::FillCurrentPath(const TBrush& Brush, const TRectD& Bounds, double Opacity,
                              bool EvenOdd) {
  Opacity = Opacity01(Opacity);
  bool done;
  cairo_set_fill_rule(FCr, EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  if (Opacity <= 0 || !SetSource(Brush, Bounds, Opacity, done)) {
    cairo_new_path(FCr);
    return;
  }
  if (done || Opacity >= 1) {
    cairo_fill(FCr);
    return;
  }
  // Filling takes no opacity, so the shape becomes a temporary clip and the source is painted
  // through it with alpha.
  cairo_save(FCr);
  cairo_clip(FCr);
  cairo_paint_with_alpha(FCr, Opacity);
  cairo_restore(FCr);
}

// Consumes the path on every exit, as FillCurrentPath does.
void TCanvas::StrokeCurrentPath(const TStrokeBrush& Stroke, const TRectD& Bounds, double Opacity) {
  Opacity = Opacity01(Opacity);
  bool done;
  if (Opacity <= 0 || !SetStroke(Stroke) || !SetSource(Stroke, Bounds, Opacity, done)) {
    cairo_new_path(FCr);
    return;
  }
  if (done || Opacity >= 1) {
    cairo_stroke(FCr);
    return;
  }
  // Cairo cannot clip to a stroke, so the line is drawn into a temporary group that is then
  // painted once with the opacity.
  cairo_push_group(FCr);
  cairo_stroke(FCr);
  cairo_pop_group_to_source(FCr);
  cairo_paint_with_alpha(FCr, Opacity);
}

void TCanvas::DrawPath(const TPathData& Path, double Opacity, const TStrokeBrush& Stroke) {
  if (!CanDraw() || !Path.Valid() || Path.IsEmpty()) return;
  Path.AppendTo(FCr);
  StrokeCurrentPath(Stroke, Path.GetBounds(), Opacity);
}

void TCanvas::FillPath(const TPathData& Path, double Opacity, const TBrush& Brush) {
  if (!CanDraw() || !Path.Valid() || Path.IsEmpty()) return;
  Path.AppendTo(FCr);
  FillCurrentPath(Brush, Path.GetBounds(), Opacity, Path.EvenOdd);
}

void TCanvas::DrawLine(const TPointD& P1, const TPointD& P2, double Opacity,
                       const TStrokeBrush& Stroke) {
  TPathData p;
  p.MoveTo(P1);
  p.LineTo(P2);
  if (!Finite(P1) || !Finite(P2)) return;
  DrawPath(p, Opacity, Stroke);
}

// The numbers are not checked here; DrawPath skips a path that is not Valid.
void TCanvas::DrawArc(const TPointD& Center, const TPointD& Radius, double StartAngle,
                      double SweepAngle, double Opacity, const TStrokeBrush& Stroke) {
  TPathData p;
  p.AddArc(Center, Radius, StartAngle, SweepAngle);
  DrawPath(p, Opacity, Stroke);
}

void TCanvas::DrawEllipse(const TRectD& R, double Opacity, const TStrokeBrush& Stroke) {
  if (!Finite(R)) return;
  TPathData p;
  p.AddEllipse(R);
  DrawPath(p, Opacity, Stroke);
}

void TCanvas::FillEllipse(const TRectD& R, double Opacity, const TBrush& Brush) {
  if (!Finite(R)) return;
  TPathData p;
  p.AddEllipse(R);
  FillPath(p, Opacity, Brush);
}

// The line is centred on the edge: at thickness 2 it reaches one unit beyond R.
void TCanvas::DrawRect(const TRectD& R, double XRadius, double YRadius, TCorners Corners,
                       double Opacity, const TStrokeBrush& Stroke, TCornerType CornerType) {
  if (!Finite(R)) return;
  TPathData p;
  p.AddRectangle(R, XRadius, YRadius, Corners, CornerType);
  DrawPath(p, Opacity, Stroke);
}

void TCanvas::FillRect(const TRectD& R, double XRadius, double YRadius, TCorners Corners,
                       double Opacity, const TBrush& Brush, TCornerType CornerType) {
  if (!Finite(R)) return;
  TPathData p;
  p.AddRectangle(R, XRadius, YRadius, Corners, CornerType);
  FillPath(p, Opacity, Brush);
}

// Shows the part SrcR of the bitmap scaled to DestR. If DestR runs from right to left, the factor
// is negative and the picture is mirrored.
void TCanvas::DrawBitmap(const TBitmap& Bitmap, const TRectD& SrcR, const TRectD& DestR,
                         double Opacity, bool HighSpeed) {
  Opacity = Opacity01(Opacity);
  if (!CanDraw() || Bitmap.IsEmpty() || !Finite(SrcR) || !Finite(DestR) || Opacity <= 0) return;
  // The source is cut to the bitmap; a source of no area shows nothing.
  const double sl = std::clamp(SrcR.Left, 0.0, double(Bitmap.Width()));
  const double st = std::clamp(SrcR.Top, 0.0, double(Bitmap.Height()));
  const double sr = std::clamp(SrcR.Right, 0.0, double(Bitmap.Width()));
  const double sb = std::clamp(SrcR.Bottom, 0.0, double(Bitmap.Height()));
  if (!(sr > sl) || !(sb > st) || DestR.Width() == 0 || DestR.Height() == 0) return;
  if (SrcR.Width() == 0 || SrcR.Height() == 0) return;
  // Where the cut source lands inside DestR.
  const double fx = DestR.Width() / SrcR.Width(), fy = DestR.Height() / SrcR.Height();
  // Cutting the source must cut the destination in proportion. For a bitmap 100 wide, SrcR from
  // -10 to 50 and DestR from 0 to 120, fx is 2, the source starts at 0 and the destination runs
  // from 20 to 120.
  const TRectD dest{DestR.Left + (sl - SrcR.Left) * fx, DestR.Top + (st - SrcR.Top) * fy,
                    DestR.Left + (sr - SrcR.Left) * fx, DestR.Top + (sb - SrcR.Top) * fy};
  // Starts at dest because the view made below has its own origin at the cut source's corner.
  const TMatrix toUser{fx, 0, 0, fy, dest.Left, dest.Top};
  TMatrix toPattern;
  if (!Finite(dest) || !toUser.Invert(toPattern) || !PatternInRange(toPattern, FMatrix)) return;
  // Replacing pixels at whole-pixel places, unscaled and unfaded, is a copy
  // of rows.
  if (!FBlending && Opacity == 1 && fx == 1 && fy == 1 && CopyRows(Bitmap, dest, sl, st)) return;
  // A part of the bitmap is drawn from a view of that part, so filtering
  // never pulls in pixels from outside it.
  const bool whole = sl == 0 && st == 0 && sr == Bitmap.Width() && sb == Bitmap.Height();
  // Both branches yield a reference of our own, so the single destroy at the end fits either.
  cairo_surface_t* src =
      whole ? cairo_surface_reference(Bitmap.Surface())
            : cairo_surface_create_for_rectangle(Bitmap.Surface(), sl, st, sr - sl, sb - st);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(src);
  const cairo_matrix_t m = ToCairo(toPattern);
  cairo_pattern_set_matrix(p, &m);
  // Samples just past the edge repeat the edge pixel instead of fading into transparency.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, FilterFor(toPattern, FMatrix, HighSpeed));
  cairo_save(FCr);
  cairo_new_path(FCr);
  cairo_rectangle(FCr, dest.Left, dest.Top, dest.Width(), dest.Height());
  cairo_clip(FCr);
  cairo_set_source(FCr, p);
  cairo_paint_with_alpha(FCr, Opacity);
  cairo_restore(FCr);
  cairo_pattern_destroy(p);
  cairo_surface_destroy(src);
}

// Every refusal comes before the first write, so the caller can still draw through cairo after
// false. True means that the work is done, even if the clip left no pixel to copy.
bool TCanvas::CopyRows(const TBitmap& Bitmap, const TRectD& Dest, double SrcLeft, double SrcTop) {
  cairo_surface_t* source = Bitmap.Surface();
  if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS || cairo_get_operator(FCr) != CAIRO_OPERATOR_SOURCE ||
      !WholePixel(SrcLeft) || !WholePixel(SrcTop) || cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32)
    return false;
  double sx = 0, sy = 0, sox = 0, soy = 0;
  cairo_surface_get_device_scale(source, &sx, &sy);
  cairo_surface_get_device_offset(source, &sox, &soy);
  // Only without scale and offset do source coordinates equal positions in its memory.
  if (sx != 1 || sy != 1 || sox != 0 || soy != 0) return false;
  TPixelTarget t;
  // A bitmap drawn onto itself is refused, since memcpy must not be given overlapping rows.
  if (!PixelTargetOf(FCr, t) || t.Surface == source) return false;
  const double l = Dest.Left + t.DX, top = Dest.Top + t.DY, r = Dest.Right + t.DX, b = Dest.Bottom + t.DY;
  if (!WholePixel(l) || !WholePixel(top) || !WholePixel(r) || !WholePixel(b)) return false;
  // With SrcLeft 5, Dest.Left 20 and DX 3, dl is 23 and the column shift below is 18, so source
  // column 5 lands on 23.
  const int dl = static_cast<int>(l), dt = static_cast<int>(top), dr = static_cast<int>(r), db = static_cast<int>(b);
  // Source pixel (x, y) lands on (x + ox, y + oy).
  const int ox = dl - static_cast<int>(SrcLeft), oy = dt - static_cast<int>(SrcTop);
  cairo_surface_flush(source);
  const uint8_t* src = cairo_image_surface_get_data(source);
  const int srcStride = cairo_image_surface_get_stride(source);
  if (!src) return false;
  for (const auto& c : t.Clip) {
    // Limiting the copy to the destination also keeps the reads inside the cut source, as both
    // have the same size.
    const int x0 = std::max(c[0], dl), y0 = std::max(c[1], dt);
    const int x1 = std::min(c[2], dr), y1 = std::min(c[3], db);
    if (x0 >= x1 || y0 >= y1) continue;
    const auto bytes = static_cast<size_t>(x1 - x0) * 4;
    const uint8_t* from = src + static_cast<ptrdiff_t>(y0 - oy) * srcStride + static_cast<ptrdiff_t>(x0 - ox) * 4;
    uint8_t* to = t.Data + static_cast<ptrdiff_t>(y0) * t.Stride + static_cast<ptrdiff_t>(x0) * 4;
    // Complete rows with equal strides lie in sequence in both images, so one copy takes them all.
    if (bytes == static_cast<size_t>(t.Stride) && t.Stride == srcStride) {
      std::memcpy(to, from, bytes * static_cast<size_t>(y1 - y0));
    } else {
      for (int y = y0; y < y1; ++y, from += srcStride, to += t.Stride) std::memcpy(to, from, bytes);
    }
    cairo_surface_mark_dirty_rectangle(t.Surface, x0, y0, x1 - x0, y1 - y0);
  }
  ++gDirectPixelWrites;
  return true;
}

// Shifts Picture's own pixels by DY rows and copies each moved row to this canvas at (Left, Top),
// replacing what is there without blending. Rows uncovered by the move are left to the caller:
// with Height 100 and DY = -10, rows 0 to 89 come from 10 to 99, and rows 90 to 99 keep their old
// content.
bool TCanvas::MoveRowsShowing(TCanvas& Picture, int Width, int Height, int DY, double Left, double Top) {
  // A move by the full height or more would leave no row to keep.
  if (&Picture == this || !CanDraw() || !Picture.FCr || Picture.BeginSceneCount() > 0 || DY == 0 ||
      Width <= 0 || std::abs(DY) >= Height)
    return false;
  cairo_surface_t* s = cairo_get_target(Picture.FCr);
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(s) != Width ||
      cairo_image_surface_get_height(s) != Height)
    return false;
  cairo_matrix_t m;
  cairo_get_matrix(FCr, &m);
  // The result lacks the surface's device offset, which is added further down.
  cairo_matrix_transform_point(&m, &Left, &Top);
  TPixelTarget t;
  if (!PixelTargetOf(FCr, t) || t.Surface == s) return false;
  // PixelTargetOf took the matrix as a whole-pixel translation; Left and Top
  // must be whole too. Device = user + offset.
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(t.Surface, &ox, &oy);
  if (!WholePixel(Left + ox) || !WholePixel(Top + oy)) return false;
  const int dl = static_cast<int>(Left + ox), dt = static_cast<int>(Top + oy);
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  if (!data || stride < Width * 4) return false;
  const auto rowBytes = static_cast<size_t>(Width) * 4;
  // Row Y of the moved picture comes from row Y - DY; walking away from
  // the move's direction reads every row before it is written over.
  const int first = DY < 0 ? 0 : DY, last = DY < 0 ? Height + DY : Height;  // moved rows, one past
  // With Height 10 and DY = 3, rows 9 down to 3 are written, row 9 from row 6. Going upwards from
  // 3 would overwrite row 6 before row 9 had read it.
  const int step = DY < 0 ? 1 : -1;
  for (int y = DY < 0 ? first : last - 1; y >= first && y < last; y += step) {
    const uint8_t* from = data + static_cast<ptrdiff_t>(y - DY) * stride;
    const int dy = y + dt;
    for (const auto& c : t.Clip) {
      if (dy < c[1] || dy >= c[3]) continue;
      // Only the visible columns go to the target, while the picture's own row is moved in full
      // below.
      const int x0 = std::max(c[0], dl), x1 = std::min(c[2], dl + Width);
      if (x0 < x1)
        std::memcpy(t.Data + static_cast<ptrdiff_t>(dy) * t.Stride + static_cast<ptrdiff_t>(x0) * 4,
                    from + static_cast<ptrdiff_t>(x0 - dl) * 4, static_cast<size_t>(x1 - x0) * 4);
    }
    std::memcpy(data + static_cast<ptrdiff_t>(y) * stride, from, rowBytes);
  }
  cairo_surface_mark_dirty(s);
  cairo_surface_mark_dirty(t.Surface);
  ++gDirectPixelWrites;
  return true;
}

// P is tested in the path's own coordinates; the canvas's matrix and clip play no part.
bool TCanvas::PtInPath(const TPointD& P, const TPathData& Path) const {
  return PathContainsPoint(Path, P);
}

}  // namespace ht
