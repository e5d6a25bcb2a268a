/*
 * Carries the state and fallbacks that drawing backends build on: matrix stack, scene set-up,
 * paging, font lookup, hit tests and lazily made drawing tools. A scene starts in BeginScene,
 * which resets the matrices and saved states; transforms then change FCurrentMatrix, which Clear,
 * CurrentScale and DocumentRectInView read. Paging starts in BeginPaging, since NewPage relies on
 * the size and DPI stored there. Pens, brushes and pages are created through the metaclass, so a
 * backend's own classes are used without overriding the code here. The font provider and its name
 * cache are process-wide and share one lock, unlike the per-canvas state.
 */
#include "htcanvas/canvas.h"
#include "htcanvas/path.h"
#include "htutils/strutils.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "htcanvas/fontcollection.h"
#include "htcanvas/textruns.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtCanvas, THtCanvasClass, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtShadowCache, TObject)

const THtCanvasClass* DefaultCanvasClass = nullptr;

namespace {

// There are 25.4 mm to an inch, so 210 mm at 96 DPI is 793.7 and gives 794 pixels.
int32_t MMToPixels(float MM, int DPI) { return RoundEven(static_cast<double>(MM) * DPI / 25.4); }

struct TFontListState {
  THtFontListProvider Provider;
  THtStringList Names{0};
};

// A function-local static is built on first use, so a call made while other globals are still
// being initialised finds it ready. The same holds for the service and the lock below.
TFontListState& FontListState() {
  static TFontListState state;
  return state;
}

TRef<IHtFontService>& FontServiceRef() {
  static TRef<IHtFontService> service;
  return service;
}

}  // namespace

// Adding 32 maps both ranges to their small letters, as 0xC9 to 0xE9. 0xD7 is left out because it
// is the multiplication sign, and adding 32 would turn it into the division sign. Other characters
// stay as they are and the length never changes, so HasFont can cut suffixes by length.
String FontNameLowerCase(StringView S) {
  String r(S);
  for (Char& c : r) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<Char>(c + 32);
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
      c = static_cast<Char>(c + 32);
  }
  return r;
}

std::mutex& FontListLock() {
  static std::mutex lock;
  return lock;
}

// Provider and names change under one lock, so HasFont cannot pair the new provider with names
// cached from the old one.
void SetFontListProvider(THtFontListProvider Provider) {
  std::lock_guard<std::mutex> guard(FontListLock());
  TFontListState& st = FontListState();
  st.Provider = std::move(Provider);
  st.Names.Clear();
}

THtShadowCache::~THtShadowCache() { delete B; }

// --- THtCanvasClass -----------------------------------------------------------

THtCanvas* THtCanvasClass::Create() const { AbstractError(); }

// The list is shared by the whole process and HasFont fills it under FontListLock, so hold that
// lock while reading or changing it.
THtStringList* THtCanvasClass::FontNameList() const { return &FontListState().Names; }

// GetBrush, GetPen and NewPage create their objects through these class functions. A backend that
// needs its own kind of brush, pen or page overrides the matching one here and can leave those
// methods alone.
const THtBrushClass* THtCanvasClass::BrushClass() const { return THtBrush::StaticClass(); }
const THtPenClass* THtCanvasClass::PenClass() const { return THtPen::StaticClass(); }
const THtFontClass* THtCanvasClass::FontClass() const { return THtFont::StaticClass(); }
const THtImageClass* THtCanvasClass::ImageClass() const { return THtImage::StaticClass(); }
const THtPathClass* THtCanvasClass::PathClass() const { return THtCustomPath::StaticClass(); }
const THtPageClass* THtCanvasClass::PageClass() const { return THtPage::StaticClass(); }
const THtBitmapClass* THtCanvasClass::BitmapClass() const { return THtBitmap::StaticClass(); }

THtFontCollection* THtCanvasClass::CreateFontCollection() const {
  return THtFontCollection::StaticClass()->Create(this, false);
}

THtCanvasFlags THtCanvasClass::GetFlags() const {
  return THtCanvasFlags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing};
}

void THtCanvasClass::GetFonts(TStringList& List) const {
  // Called with the font-name lock held (from HasFont) or by a caller of its
  // own; the provider is read once.
  THtFontListProvider provider = FontListState().Provider;
  // Without a provider the list is left untouched.
  if (provider) provider(List);
}

// The exact name is tried first, then the name without its style suffixes. The provider runs while
// the lock is held and the mutex is not recursive, so a provider must not call HasFont or
// SetFontListProvider.
bool THtCanvasClass::HasFont(const String& FontName) const {
  std::lock_guard<std::mutex> guard(FontListLock());
  THtStringList* names = FontNameList();
  // An empty cache counts as not yet filled, so a provider that returned no names is asked again
  // on the next call.
  if (names->Count() == 0) {
    TStringList list;
    GetFonts(list);
    for (int i = 0; i < list.Count(); ++i) names->Add(FontNameLowerCase(list[i]), nullptr);
  }
  String name = FontNameLowerCase(FontName);
  if (names->Contains(name)) return true;
  // Weight and width suffixes, each at most once and in this order.
  static const char16_t* const kSuffixes[] = {u" narrow", u" black",  u" bold",       u" extrabold",
                                              u" medium", u" light",  u" extralight", u" regular"};
  // One pass over the table: "arial bold narrow" loses " narrow", then " bold", and is looked up
  // as "arial". "arial narrow bold" loses only " bold", because " narrow" was tested earlier. The
  // leading space in each suffix keeps " bold" from matching inside "extrabold".
  for (const char16_t* suffix : kSuffixes) {
    const StringView sv(suffix);
    if (name.size() >= sv.size() && StringView(name).substr(name.size() - sv.size()) == sv)
      name.resize(name.size() - sv.size());
  }
  return names->Contains(name);
}

THtBytes THtCanvasClass::ImageListItemtoBytes(TObject* ImageList, int Index) const {
  (void)ImageList;
  (void)Index;
  return THtBytes();
}

float THtCanvasClass::MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle,
                                    float Scale, int AFirstChar, int ALength) const {
  (void)s;
  (void)Font;
  (void)TextStyle;
  (void)Scale;
  (void)AFirstChar;
  (void)ALength;
  AbstractError();
}

// MeasureString is a virtual call, so a backend that supplies only that function already gets word
// widths from this loop. A null Runs is ignored.
void THtCanvasClass::MeasureRuns(const String& s, THtFont* Font, const THtTextStyle& TextStyle,
                                 float Scale, THtTextRuns* Runs) const {
  if (!Runs) return;
  for (int i = 0, n = Runs->Count(); i < n; ++i) {
    THtTextRun* r = Runs->GetRun(i);
    if (r->Flags.Contains(trfSpace))
      r->SpaceWidth = -1;
    else
      r->LogicalWidth = MeasureString(s, Font, TextStyle, Scale, r->Start, r->Count);
  }
}

void THtCanvasClass::SplitString(const String& s, THtTextRuns* Runs,
                                 const THtTextRunClass* RunClass) const {
  SplitTextRuns(s, Runs, RunClass);
}

// The first matching entry replaces Family; a name not in the table is left unchanged.
void THtCanvasClass::DecodeFontFamily(String& Family) const {
  static const struct {
    const char16_t* Generic;
    const char16_t* Font;
  } kFamilies[] = {{u"monospace", u"Courier New"}, {u"serif", u"Times New Roman"},
                   {u"sans-serif", u"Arial"},      {u"system-ui", u"Segoe UI"},
                   {u"cursive", u"Lucida Calligraphy"}, {u"fantasy", u"Harrington"},
                   {u"times", u"Times New Roman"}};
  for (const auto& f : kFamilies)
    if (SameText(Family, f.Generic)) {
      Family = f.Font;
      return;
    }
}

// --- THtCanvas ----------------------------------------------------------------

THtCanvas::THtCanvas() = default;

// FFontCollection is not deleted because the canvas only borrows it. The other objects may never
// have been made, and deleting null does nothing.
THtCanvas::~THtCanvas() {
  FreePages();
  delete FPen;
  delete FSolidBrush;
  delete FFontDictionary;
  delete[] FImageColorMatrix;
  delete FShadowCache;
  delete FHelperPath;
}

void THtCanvas::FreePages() {
  for (THtPage* p : fPages) delete p;
  fPages.clear();
}

void THtCanvas::RegisterFontService(TRef<IHtFontService> AFontService) {
  FontServiceRef() = std::move(AFontService);
}

TRef<IHtFontService> THtCanvas::FontService() { return FontServiceRef(); }

// Index counts from 0, whereas NewPage hands each page a number counted from 1.
THtPage* THtCanvas::GetPage(int Index) const {
  if (Index < 0 || Index >= PageCount()) ListIndexError(Index);
  return fPages[static_cast<size_t>(Index)];
}

// Takes over the scene and starts it with an identity current matrix. The viewport position,
// offset and scale go into RootMatrix only; they are not multiplied into FCurrentMatrix here.
void THtCanvas::BeginScene(const THtCanvasScene& AScene) {
  Scene = AScene;
  // Drops states left over from an earlier scene but keeps the vector's storage for reuse.
  FStateStackIndex = -1;
  FCurrentMatrix.Reset();
  InitialMatrix.Reset();
  RootMatrix.Reset();
  RootMatrix.Translate(static_cast<float>(Scene.ViewPort.Left) + Scene.OffsetX,
                       static_cast<float>(Scene.ViewPort.Top) + Scene.OffsetY);
  if (Scene.Scale != 1.0f) RootMatrix.Scale(Scene.Scale, Scene.Scale);
  // The dirty area grows against the scroll direction: ScrollY of 20 gives dy = -20, and a
  // rectangle with Top 100 then starts at 80. Scrolls that round to zero pixels leave the
  // rectangles alone.
  const int dx = -RoundEven(Scene.ScrollX);
  const int dy = -RoundEven(Scene.ScrollY);
  if (dx != 0 || dy != 0) {
    // Widen the dirty rectangles (shared with the caller's scene) towards
    // the area the scroll uncovers.
    for (TRect& r : Scene.UpdateRects) {
      if (dx > 0)
        r.Right = std::min(Scene.ViewPort.Right, r.Right + dx);
      else
        r.Left = std::max(0, r.Left + dx);
      if (dy > 0)
        r.Bottom = std::min(Scene.ViewPort.Bottom, r.Bottom + dy);
      else
        r.Top = std::max(0, r.Top + dy);
    }
  }
}

void THtCanvas::CachedDraw(TObject* Canvas, const TRectF& R, float DocOffsetX, float DocOffsetY,
                           uint32_t BackgroundColor, float ADocScale) {
  (void)Canvas;
  (void)R;
  (void)DocOffsetX;
  (void)DocOffsetY;
  (void)BackgroundColor;
  (void)ADocScale;
}

// The vector grows only when nesting goes deeper than before. RestoreState lowers the index
// without shrinking it, so its size is not the current depth; FStateStackIndex + 1 is.
void THtCanvas::SaveState() {
  if (FStateStackIndex + 1 >= static_cast<int>(FStateStack.size()))
    FStateStack.resize(FStateStack.size() + 1);
  ++FStateStackIndex;
  FStateStack[static_cast<size_t>(FStateStackIndex)].M = FCurrentMatrix;
}

// A call with nothing saved is ignored and keeps the current matrix.
void THtCanvas::RestoreState() {
  if (FStateStackIndex < 0) return;
  FCurrentMatrix = FStateStack[static_cast<size_t>(FStateStackIndex)].M;
  --FStateStackIndex;
}

namespace {

// The figures of a path as closed or open polylines: curves, arcs and
// ellipses sampled finely enough for hit tests; nothing for a path without
// a device-independent copy.
struct TPolyFigure {
  std::vector<TPointF> Points;
  bool Closed = false;
};

std::vector<TPolyFigure> PathFigures(const THtPath* Path) {
  std::vector<TPolyFigure> figures;
  const THtCustomPath* custom = Path ? Path->CustomPath() : nullptr;
  if (!custom) return figures;
  // Gives the figure to append to. After a closed figure, or when there is none, it opens a new
  // one at the closed figure's first point, or at (0, 0), so drawing after a close goes on from
  // where that figure began.
  auto current = [&]() -> TPolyFigure& {
    if (figures.empty() || figures.back().Closed) {
      TPointF start{};
      if (!figures.empty() && !figures.back().Points.empty()) start = figures.back().Points.front();
      figures.emplace_back();
      figures.back().Points.push_back(start);
    }
    return figures.back();
  };
  // O is the top-left corner and Size the full width and height of the ellipse's box, hence the
  // halves. One step covers about 5 degrees, within 4 to 72 steps: a sweep of 360 gives 72, 90
  // gives 18, and 10 still gives 4. Both end points are added.
  auto arc = [&](TPolyFigure& F, TPointF O, TPointF Size, double Start, double Sweep) {
    const TPointF c{O.X + Size.X / 2, O.Y + Size.Y / 2};
    const int n = static_cast<int>(std::clamp(std::fabs(Sweep) / 5.0, 4.0, 72.0));
    for (int k = 0; k <= n; ++k)
      F.Points.push_back(THtPath::GetPositionForAngle(Start + Sweep * k / n, c, Size.X / 2, Size.Y / 2));
  };
  for (int i = 0; i < custom->Count(); ++i) {
    const THtPathRec* r = custom->GetRec(i);
    switch (r->Kind) {
      case prMoveTo:
        figures.emplace_back();
        figures.back().Points.push_back(r->Point);
        break;
      case prCloseFigure:
        if (!figures.empty()) figures.back().Closed = true;
        break;
      case prLineTo:
        current().Points.push_back(r->Point);
        break;
      case prCurveTo: {
        TPolyFigure& f = current();
        TPointF p0 = f.Points.back();
        // Each group of three points is one cubic Bezier: two controls and an end. An incomplete
        // last group is skipped.
        for (size_t g = 0; g + 2 < r->Points.size(); g += 3) {
          const TPointF c1 = r->Points[g], c2 = r->Points[g + 1], e = r->Points[g + 2];
          // Starts at 1 because p0 is already in the figure. At k = 16, t is 1 and the first three
          // weights are 0, so the last sample is the end point itself, from which the next group
          // starts.
          for (int k = 1; k <= 16; ++k) {
            const double t = k / 16.0, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            f.Points.push_back(TPointF{static_cast<float>(a * p0.X + b * c1.X + c * c2.X + d * e.X),
                                       static_cast<float>(a * p0.Y + b * c1.Y + c * c2.Y + d * e.Y)});
          }
          p0 = e;
        }
        break;
      }
      case prArc:
        if (r->Points.size() >= 3) arc(current(), r->Points[0], r->Points[1], r->Points[2].X, r->Points[2].Y);
        break;
      case prEllipse:
        if (r->Points.size() >= 2) {
          figures.emplace_back();
          arc(figures.back(), r->Points[0], r->Points[1], 0, 360);
          figures.back().Closed = true;
        }
        break;
      case prStartFigure:
        break;
      default: {
        TPolyFigure& f = current();
        for (const TPointF& p : r->Points) f.Points.push_back(p);
        break;
      }
    }
  }
  return figures;
}

// Projects the point onto the line and clamps t to the segment, so beyond an end the distance is
// to that end. For A (0,0), B (10,0) and the point (13,4), t = 1.3 becomes 1 and the result is 5.
// len is the squared length; when it is zero, t stays 0 and the distance is to A.
double SegmentDistance(const TPointF& A, const TPointF& B, double X, double Y) {
  const double dx = double(B.X) - A.X, dy = double(B.Y) - A.Y;
  const double len = dx * dx + dy * dy;
  double t = len > 0 ? ((X - A.X) * dx + (Y - A.Y) * dy) / len : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(X - (A.X + t * dx), Y - (A.Y + t * dy));
}

}  // namespace

// Geometric tests on the path's device-independent copy, so that every
// surface answers them alike. A fill covers each figure closed.
bool THtCanvas::PointInPath(float X, float Y, const THtPath* Path) {
  if (!Path || !std::isfinite(X) || !std::isfinite(Y)) return false;
  int winding = 0, crossings = 0;
  for (const TPolyFigure& f : PathFigures(Path)) {
    const size_t n = f.Points.size();
    for (size_t i = 0; i < n; ++i) {
      const TPointF& a = f.Points[i];
      const TPointF& b = f.Points[(i + 1) % n];
      // Treating a vertex exactly at Y as belonging to one side keeps it from being counted twice
      // where an outline passes through it. It also skips horizontal edges, so the division below
      // never has a zero divisor.
      if ((a.Y <= Y) != (b.Y <= Y)) {
        const double x = a.X + (double(Y) - a.Y) * (double(b.X) - a.X) / (double(b.Y) - a.Y);
        if (x > X) {
          ++crossings;
          winding += b.Y > a.Y ? 1 : -1;
        }
      }
    }
  }
  return Path->FillModeWinding() ? winding != 0 : (crossings & 1) != 0;
}

// True when the point lies within half the width w of an edge, in path coordinates. A negative w
// never hits, and joins, caps and dashes play no part.
bool THtCanvas::PointOnPath(float X, float Y, const THtPath* Path, float w) {
  if (!Path || !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(w)) return false;
  const double half = w / 2.0;
  for (const TPolyFigure& f : PathFigures(Path)) {
    const size_t n = f.Points.size();
    if (n == 1 && SegmentDistance(f.Points[0], f.Points[0], X, Y) <= half) return true;
    for (size_t i = 0; i + 1 < n; ++i)
      if (SegmentDistance(f.Points[i], f.Points[i + 1], X, Y) <= half) return true;
    // The closing edge is not among the stored points, so it is tested separately. With two points
    // it would be the same segment again.
    if (f.Closed && n > 2 && SegmentDistance(f.Points[n - 1], f.Points[0], X, Y) <= half) return true;
  }
  return false;
}

// Falls back to plain text: spacing, fill and stroke are dropped here, so a surface that supports
// them must override this.
void THtCanvas::DrawStringEx(const String& s, const TRectF& R, THtFont* Font,
                             const THtTextStyle& TextStyle, const TSingleArray& ASpacing,
                             THtBrush* AFill, THtPen* AStroke, int AFirstChar, int ALength) {
  (void)ASpacing;
  (void)AFill;
  (void)AStroke;
  DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
}

THtTextObject* THtCanvas::CreateTextObject(const String& s, THtFont* Font,
                                           const THtTextStyle& TextStyle, const TRectF& R,
                                           int AFirstChar, int ALength) {
  (void)s;
  (void)Font;
  (void)TextStyle;
  (void)R;
  (void)AFirstChar;
  (void)ALength;
  return nullptr;
}

void THtCanvas::DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) {
  (void)TextObject;
  (void)R;
  (void)Font;
}

void THtCanvas::DrawLink(const TRectF& R, const String& Href, bool IsAnchor) {
  (void)R;
  (void)Href;
  (void)IsAnchor;
}

void THtCanvas::BeginLink(const String& Href, const String& Title) {
  (void)Href;
  (void)Title;
}

// Scaling, translation and rotation all end in the virtual MatrixTransform, so a backend that
// mirrors the matrix natively can hook that one method. Transforms that change nothing return
// early and do not reach it.
void THtCanvas::ScaleTransform(float XScale, float YScale) {
  if (HtSameValue(XScale, 1.0f) && HtSameValue(YScale, 1.0f)) return;
  MatrixTransform(THtMatrixData::Make(XScale, 0, 0, YScale, 0, 0), true);
}

void THtCanvas::TranslateTransform(float XOffset, float YOffset) {
  if (XOffset == 0 && YOffset == 0) return;
  MatrixTransform(THtMatrixData::Make(1, 0, 0, 1, XOffset, YOffset), true);
}

void THtCanvas::RotateTransform(float Angle) {
  THtMatrixData m;
  m.CreateRotation(Angle);
  MatrixTransform(m, true);
}

void THtCanvas::MatrixTransform(const THtMatrixData& M, bool Add) {
  if (Add)
    FCurrentMatrix.Multiply(M);
  else
    FCurrentMatrix = M;
}

void THtCanvas::BlurRect(const TRectF& R, const THtPath* BorderPath, float BlurRadius) {
  (void)R;
  (void)BorderPath;
  (void)BlurRadius;
}

void THtCanvas::DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) {
  (void)B;
  (void)DestR;
  (void)SrcR;
  (void)Opacity;
}

// One pen is shared by all calls, so a second call also changes the pen an earlier caller still
// holds. Join, cap, style and dashes are reset because a previous user may have altered them.
THtPen* THtCanvas::GetPen(uint32_t AColor, float AWidth) {
  if (!FPen) {
    FPen = PenClass()->Create(AColor, AWidth);
  } else {
    FPen->SetColor(AColor);
    FPen->SetWidth(AWidth);
    FPen->SetLineJoin(ljMiter);
    FPen->SetLineCap(lcFlat);
    FPen->SetStyle(hpsSolid);
    FPen->Dashes.clear();
  }
  return FPen;
}

THtBrush* THtCanvas::GetBrush(uint32_t AColor) {
  if (!FSolidBrush)
    FSolidBrush = BrushClass()->Create(AColor);
  else
    FSolidBrush->SetColor(AColor);
  return FSolidBrush;
}

// Copies the 25 values, so the caller's matrix need not outlive the call; the buffer is allocated
// once and reused.
void THtCanvas::SetImageColorMatrix(const THtColorMatrix& CM) {
  if (!FImageColorMatrix) FImageColorMatrix = new float[25];
  std::copy(CM, CM + 25, FImageColorMatrix);
}

void THtCanvas::SetPageWidthMM(float Value) {
  FPageWidthMM = Value;
  FPageWidthPixels = MMToPixels(Value, FDPI);
}

void THtCanvas::SetPageHeightMM(float Value) {
  FPageHeightMM = Value;
  FPageHeightPixels = MMToPixels(Value, FDPI);
}

// FDPI must be set before the sizes, as the setters derive the pixel sizes from it. Pages of an
// earlier run are deleted, so pointers to them must not be kept across this call.
void THtCanvas::BeginPaging(float APageWidthMM, float APageHeightMM, int ADPI) {
  FDPI = ADPI;
  SetPageWidthMM(APageWidthMM);
  SetPageHeightMM(APageHeightMM);
  FPaged = true;
  FreePages();
  NewPage(coDefault);
}

void THtCanvas::NewPage(TCSSOrientation Orientation) {
  float w = FPageWidthMM, h = FPageHeightMM;
  // The swapped size is stored, so it carries over to later pages: a 210 x 297 page asked for as
  // landscape becomes 297 x 210, and a following coDefault page stays that way.
  if ((Orientation == coPortrait && w > h) || (Orientation == coLandscape && w < h)) {
    std::swap(w, h);
    SetPageWidthMM(w);
    SetPageHeightMM(h);
  }
  // The smart pointer owns the page until it is in the list, so a push_back that throws does not
  // leak it.
  std::unique_ptr<THtPage> page(
      PageClass()->Create(w, h, static_cast<int>(fPages.size()) + 1, FDPI));
  fPages.push_back(page.get());
  page.release();
}

bool THtCanvas::Print(TObject* PrintDialog, const String& Title) {
  (void)PrintDialog;
  (void)Title;
  return false;
}

void THtCanvas::SavetoPDF(const String& FileName) {
  TFileStream stream(FileName, fmCreate);
  SavetoPDFStream(&stream);
}

// With no rotation a12 is 0 and a11 is the horizontal scale; at a quarter turn their roles swap.
// The sum of magnitudes thus covers both cases, and mirroring does not make it negative.
float THtCanvas::CurrentScale() const {
  return std::fabs(FCurrentMatrix.a11()) + std::fabs(FCurrentMatrix.a12());
}

// The scene's rectangles are in canvas pixels, while FillRectangle draws under the current matrix,
// so each is first passed through the inverse. At scale 2, a rectangle 100 wide is filled as 50
// and lands on 100 again. With no update rectangles the whole clip rectangle is filled.
void THtCanvas::Clear(uint32_t AColor) {
  THtMatrixData inv = FCurrentMatrix;
  inv.Inverse();
  auto fill = [&](const TRect& r) {
    FillRectangle(GetBrush(AColor), inv.TransformRect(RectToRectF(r)));
  };
  if (Scene.UpdateRects.Empty()) {
    fill(Scene.ClipRect);
  } else {
    // Copy first: the rectangle array may be changed by a backend's fill.
    std::vector<TRect> rects(Scene.UpdateRects.begin(), Scene.UpdateRects.end());
    for (const TRect& r : rects) fill(r);
  }
}

bool THtCanvas::FastScale(const THtCanvasScene& AScene, const TRectF& NewRect) {
  (void)AScene;
  (void)NewRect;
  return false;
}

int THtCanvas::Scale(float X) const { return RoundEven(static_cast<double>(X) * Scene.Scale); }

// An empty update list means everything inside the clip rectangle needs drawing, not that nothing
// does.
bool THtCanvas::CanvasRectInView(const TRect& R) const {
  if (!RectsIntersect(R, Scene.ClipRect)) return false;
  if (Scene.UpdateRects.Empty()) return true;
  for (const TRect& u : Scene.UpdateRects)
    if (RectsIntersect(R, u)) return true;
  return false;
}

bool THtCanvas::DocumentRectInView(const TRectF& R) {
  const TRectF m = FCurrentMatrix.TransformRect(R);
  const TRect r{RoundEven(m.Left - 0.5), RoundEven(m.Top - 0.5), RoundEven(m.Right + 0.5),
                RoundEven(m.Bottom + 0.5)};
  return CanvasRectInView(r);
}

}  // namespace ht
