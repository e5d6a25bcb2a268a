/*
 * Runs a paint scene on a framework canvas and makes this surface the process's default.
 * BeginScene chooses the target, shifts kept pixels for a scroll, opens the framework scene with
 * its clip rectangles and sets up the matrix; clip, matrix and clear calls then act on Canvas
 * until EndScene sets it to null, after which they draw nothing. StateStack runs beside the base
 * class's saved states, so each restore needs an earlier save in the same scene.
 */
#include "htcanvasfmx/canvasfmx.h"

#include <cmath>
#include <mutex>
#include <utility>

#include "framework/codecs.h"
#include "framework/imagelist.h"
#include "framework/text.h"
#include "htcanvasfmx/attributesfmx.h"
#include "htcanvasfmx/fontfmx.h"
#include "htcanvasfmx/imagefmx.h"
#include "htcanvasfmx/printfmx.h"
#include "htcanvasfmx/screensupport.h"
#include "htutils/strutils.h"

namespace ht {

using THtCanvasFMXMeta = THtCanvasClassOf<THtCanvasFMX, THtCanvasFMXClass>;
HT_IMPLEMENT_CLASS(THtCanvasFMX, THtCanvasFMXMeta, THtCanvas)

// --- Class functions ----------------------------------------------------------

const THtBrushClass* THtCanvasFMXClass::BrushClass() const { return THtBrushFMX::StaticClass(); }
const THtPenClass* THtCanvasFMXClass::PenClass() const { return THtPenFMX::StaticClass(); }
const THtImageClass* THtCanvasFMXClass::ImageClass() const { return THtImageFMX::StaticClass(); }
const THtPathClass* THtCanvasFMXClass::PathClass() const { return THtPathFMX::StaticClass(); }
const THtCanvasClass* THtCanvasFMXClass::PrintCanvasClass() const {
  return THtMetaCanvasFMX::StaticClass();
}
const THtBitmapClass* THtCanvasFMXClass::BitmapClass() const {
  return THtBitmapFMX::StaticClass();
}

THtCanvasFlags THtCanvasFMXClass::GetFlags() const {
  return THtCanvasFlags{hcfCacheTextWidth, hcfSupportsSimpleLayouts};
}

bool THtCanvasFMXClass::HasFont(const String& FontName) const {
  // An installed family, a metric-compatible stand-in or one the
  // substitution table maps: a font-family list passes over any other
  // family to the next (a code font the system lacks before "monospace").
  return THtCanvasClass::HasFont(FontName) || FontFamilyPresent(FontName) || HasSubstitute(FontName);
}

THtBytes THtCanvasFMXClass::ImageListItemtoBytes(TObject* ImageList, int Index) const {
  // A wrong object class, a missing item or a missing bitmap each yield null, which passes down
  // the chain and ends as empty bytes.
  auto* list = ObjectAs<TImageList>(ImageList);
  TMultiResBitmap* item = list ? list->Source(Index) : nullptr;
  TBitmap* b = item ? item->ItemByScale(TScreen::Scale(), true) : nullptr;
  if (!b || b->IsEmpty()) return THtBytes();
  return b->SaveToPngBytes();
}

// --- Surface ------------------------------------------------------------------

namespace {

TMatrix DeviceScale(float S) { return TMatrix::Scale(S, S); }

THtMatrixData AffineOf(const TMatrix& M) {
  return THtMatrixData::Make(static_cast<float>(M.m11), static_cast<float>(M.m12),
                             static_cast<float>(M.m21), static_cast<float>(M.m22),
                             static_cast<float>(M.m31), static_cast<float>(M.m32));
}

// The scroll in device pixels, rounded before the sign changes; a scroll
// that is not a number (or beyond any screen) counts as none.
int ScrollPixels(float Scroll, float ScreenScale) {
  const double v = static_cast<double>(Scroll) * ScreenScale;
  // The bound also keeps the rounded value within the range of int.
  if (!std::isfinite(v) || std::fabs(v) > 1e9) return 0;
  // A scroll of 10 at scale 1.25 is 12.5 pixels, which rounds to the even 12 and gives -12: the
  // picture moves against the scroll.
  return -RoundEven(v);
}

}  // namespace

THtCanvasFMX::THtCanvasFMX() = default;
// Defined here because the header only forward-declares TBlurCache, and destroying the unique_ptr
// to it needs the complete type.
THtCanvasFMX::~THtCanvasFMX() = default;

// Null for a bitmap of another class as well as for none; BeginScene then paints directly onto
// Scene.Canvas.
TBitmap* THtCanvasFMX::SceneBitmap() const {
  auto* b = ObjectAs<THtBitmapFMX>(Scene.Bitmap);
  return b ? b->Bitmap.get() : nullptr;
}

void THtCanvasFMX::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  StateStack.clear();
  FClipRegionData.clear();
  FViewPort = Scene.ViewPort;
  FSceneScale = Scene.Scale;
  TBitmap* bitmap = SceneBitmap();
  TMatrix device;
  if (bitmap) {
    Canvas = bitmap->Canvas();
    device = DeviceScale(FScreenScale) * TMatrix::Translation(0, Scene.BitmapTop);
  } else {
    Canvas = ObjectAs<TCanvas>(Scene.Canvas);
    if (!Canvas) throw EInvalidCast(u"Invalid class typecast");
    // A direct paint always covers the whole clip rectangle.
    Scene.UpdateRects.Clear();
    // A direct paint builds on the matrix the canvas already has, so the caller's placement is
    // kept.
    device = Canvas->Matrix();
  }
  // Kept as the base that MatrixTransform returns to when it replaces the matrix.
  InitialMatrix = AffineOf(device);
  FClipRects.assign(1, RectToRectF(Scene.ClipRect));
  // Tells whether a scene bitmap still has to be filled before drawing; a scene over the existing
  // picture must keep it.
  bool clearPending = !(bitmap && Scene.OverBitmap);

  int dx = ScrollPixels(Scene.ScrollX, FScreenScale);
  int dy = ScrollPixels(Scene.ScrollY, FScreenScale);
  if (bitmap && (dx != 0 || dy != 0)) {
    const int w = bitmap->Width(), h = bitmap->Height();
    if (!FBackBuffer) {
      // The first scrolled paint has no old picture to shift.
      FBackBuffer = std::make_unique<TBitmap>(w, h);
      dx = dy = 0;
      Scene.UpdateRects.Clear();
      clearPending = false;
    } else if (FBackBuffer->Width() != w || FBackBuffer->Height() != h) {
      FBackBuffer->SetSize(w, h);
      dx = dy = 0;
      Scene.UpdateRects.Clear();
    }
    if (dx != 0 || dy != 0) {
      // The old picture is drawn displaced into the second bitmap and the pixels are swapped, so
      // source and target never overlap. With dy at -16, row 16 lands on row 0 and the last 16
      // rows are left for repainting.
      TCanvas* back = FBackBuffer->Canvas();
      const std::vector<TRectD> all{TRectD{0, 0, double(w), double(h)}};
      back->BeginScene(&all);
      if (clearPending) {
        // Takes the place of the later background fill: strips the shifted picture does not reach
        // hold colour 0 instead of pixels from an earlier paint.
        back->Clear(0);
        clearPending = false;
      }
      back->DrawBitmap(*bitmap, TRectD{0, 0, double(w), double(h)},
                       TRectD{double(dx), double(dy), double(w + dx), double(h + dy)}, 1, true);
      back->EndScene();
      bitmap->SwapPixels(*FBackBuffer);
      Canvas = bitmap->Canvas();
    }
    Scene.AddScrollUpdateRects(dx, dy, FViewPort.Width(), FViewPort.Height(), 0, nullptr, nullptr);
  } else if (!Scene.OverBitmap) {
    // A paint without a scroll drops the second bitmap, so the next scrolled one starts by making
    // it anew.
    FBackBuffer.reset();
  }

  // The clips are in device coordinates: the update rectangles when there are some, otherwise the
  // whole clip rectangle.
  std::vector<TRectD> clips;
  if (!Scene.UpdateRects.Empty()) {
    for (const TRect& r : Scene.UpdateRects)
      clips.push_back(ToRectD(InitialMatrix.TransformRect(RectToRectF(r))));
  } else {
    clips.push_back(ToRectD(InitialMatrix.TransformRect(RectToRectF(Scene.ClipRect))));
  }
  Canvas->BeginScene(&clips);
  FStartColor.reset();
  if (bitmap) {
    if (clearPending) {
      Canvas->Clear(Scene.Background);
      FStartColor = Scene.Background;
    }
    // Needed for a bitmap only, since a direct canvas already carries this matrix.
    Canvas->SetMatrix(device);
  }
  // The translation comes before the scaling, so the offsets are scaled by hand: OffsetX 10 at
  // scale 2 moves by 20. The viewport's corner is added unscaled.
  TranslateTransform(static_cast<float>(FViewPort.Left) + Scene.OffsetX * Scene.Scale,
                     static_cast<float>(FViewPort.Top) + Scene.OffsetY * Scene.Scale);
  if (Scene.Scale != 1) ScaleTransform(Scene.Scale, Scene.Scale);
  FClipRect = Scene.ClipRect;
}

void THtCanvasFMX::EndScene() {
  // The count guards against closing a framework scene that was never opened or is already closed.
  if (Canvas && Canvas->BeginSceneCount() > 0) Canvas->EndScene();
  StateStack.clear();
  Canvas = nullptr;
  THtCanvas::EndScene();
  Scene.Scale = FSceneScale;
}

void THtCanvasFMX::Clear(uint32_t AColor) {
  if (!Drawing()) return;
  if (SceneBitmap()) {
    // The scene's start filled the same rectangles with this colour.
    const std::optional<uint32_t> start = std::exchange(FStartColor, std::nullopt);
    if (AColor != 0 && start != AColor) Canvas->Clear(AColor);
    return;
  }
  if ((AColor >> 24) == 0xFF) {
    Canvas->Clear(AColor);
    return;
  }
  // A translucent colour is laid over what the window shows.
  THtMatrixData m = FCurrentMatrix;
  // The rectangles are in scene coordinates while the canvas applies the current matrix; mapping
  // them through its inverse cancels that, so they land where they belong.
  m.Inverse();
  Canvas->Fill().Color = AColor;
  auto fill = [&](const TRect& r) {
    Canvas->FillRect(ToRectD(m.TransformRect(RectToRectF(r))), 0, 0, 0, 1, ctRound);
  };
  if (Scene.UpdateRects.Empty()) {
    fill(Scene.ClipRect);
  } else {
    for (const TRect& r : Scene.UpdateRects) fill(r);
  }
}

void THtCanvasFMX::SaveState() {
  // The matrix is kept at once, because RestoreState sets it even for a level that never changed
  // the clip.
  StateStack.push_back(TStateEntry{std::nullopt, Canvas ? Canvas->Matrix() : TMatrix()});
  THtCanvas::SaveState();
}

void THtCanvasFMX::RestoreState() {
  if (StateStack.empty()) throw Exception(u"Restore from empty FMX state stack");
  TStateEntry& top = StateStack.back();
  if (Canvas) {
    if (top.Saved) Canvas->RestoreState(*top.Saved);
    // Set after the framework state, which was saved only at the first clip: after save,
    // translate, clip and restore, that state dates from after the translation, and this line
    // returns to the matrix before it.
    Canvas->SetMatrix(top.Matrix);
  }
  StateStack.pop_back();
  FClipRegionData.clear();
  THtCanvas::RestoreState();
}

void THtCanvasFMX::IntersectClip(const TRectF& R) {
  if (!Drawing()) return;
  // The framework state is saved at a level's first clip change only.
  if (!StateStack.empty() && !StateStack.back().Saved)
    StateStack.back().Saved = Canvas->SaveState();
  // Without an open level nothing was saved, so the clip stays for the rest of the scene.
  Canvas->IntersectClipRect(ToRectD(R));
}

void THtCanvasFMX::IntersectClip(const THtPath* ClipPath) {
  if (!Drawing() || !ClipPath) return;
  if (!StateStack.empty() && !StateStack.back().Saved)
    StateStack.back().Saved = Canvas->SaveState();
  Canvas->IntersectClipPath(FrameworkPathOf(ClipPath));
  FClipRegionData = ClipPath->AsString();
}

void THtCanvasFMX::MatrixTransform(const THtMatrixData& M, bool Add) {
  // The base updates FCurrentMatrix first, and the replacing branch below depends on it.
  THtCanvas::MatrixTransform(M, Add);
  if (!Drawing()) return;
  if (Add) {
    Canvas->MultiplyMatrix(ToFrameworkMatrix(M));
  } else {
    // Replacing starts from the scene's initial matrix, otherwise the device scale and bitmap
    // offset would be lost.
    THtMatrixData m = InitialMatrix;
    m.Multiply(FCurrentMatrix);
    Canvas->SetMatrix(ToFrameworkMatrix(m));
  }
}

void THtCanvasFMX::SetSmoothingMode(bool Smooth) {
  if (Drawing()) Canvas->SetAntialias(Smooth);
}

void THtCanvasFMX::SetCompositingMode(bool ModeOver) {
  if (Drawing()) Canvas->SetBlending(ModeOver);
}

// --- Start-up -----------------------------------------------------------------

namespace {
std::mutex gStartupLock;
int gStartupCount = 0;
}  // namespace

void HtCanvasFMXStartup() {
  // The lock is held through the registration, so a second caller returns only once the default
  // class is in place.
  std::lock_guard<std::mutex> guard(gStartupLock);
  if (gStartupCount++ > 0) return;
  DefaultCanvasClass = THtCanvasFMX::StaticClass();
  HtScreenSupportStartup();
  // The drawing unit's installed-font list is the text engine's.
  SetFontListProvider([](TStringList& List) { THtCanvasFMX::StaticClass()->GetFonts(List); });
}

void HtCanvasFMXShutdown() {
  std::lock_guard<std::mutex> guard(gStartupLock);
  // A shutdown without a start-up is ignored and the count never drops below zero; after two
  // start-ups only the second shutdown goes on.
  if (gStartupCount == 0 || --gStartupCount > 0) return;
  // A default class that someone else has set meanwhile is left in place.
  if (DefaultCanvasClass == THtCanvasFMX::StaticClass()) DefaultCanvasClass = nullptr;
  SetFontListProvider(nullptr);
}

}  // namespace ht
