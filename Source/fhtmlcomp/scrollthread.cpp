/*
 * Draws a panel's recorded pages into an off-screen bitmap on a worker thread while the last
 * finished bitmap stays available to readers. RequestBitmap stores a snapshot of the panel's
 * state, Execute polls for it, and Render paints the back bitmap and swaps it to the front. Render
 * locks a bitmap's Section before the thread's, so taking them in the reverse order could
 * deadlock.
 */
#include "fhtmlcomp/scrollthread.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

#include "fhtmlcomp/htpanel.h"
#include "framework/bitmap.h"
#include "framework/canvas.h"
#include "framework/screen.h"
#include "htcanvas/canvas.h"
#include "htcanvas/metacanvas.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TScrollBitmap, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TScrollThread, TThread)

namespace {

// The tolerance grows with A: 0.0001 up to a magnitude of 1, then A times 0.0001, so at 5000 a
// difference of about 0.5 still counts as equal.
bool NearlySame(float A, float B) { return std::fabs(A - B) <= 1e-4f * std::max(1.0f, std::fabs(A)); }

}  // namespace

TScrollBitmap::TScrollBitmap() : B(NewObject<TBitmap>()), Section(new TCriticalSection()) {}

TScrollBitmap::~TScrollBitmap() {
  FreeAndNil(B);
  delete std::exchange(Section, nullptr);
}

TScrollThread::TScrollThread(THtPanel* APanel)
    : TThread(true, u"HtScrollRender"),
      Current(NewObject<TScrollBitmap>()),
      BNext(NewObject<TScrollBitmap>()),
      Panel(APanel),
      Section(new TCriticalSection()) {}

TScrollThread::~TScrollThread() = default;

void TScrollThread::BeforeDestruction() {
  TThread::BeforeDestruction();  // stops and joins Execute
  // Execute must have ended by now, because Render uses both bitmaps and Section until it returns.
  FreeAndNil(Current);
  FreeAndNil(BNext);
  delete std::exchange(Section, nullptr);
}

void TScrollThread::RequestBitmap(float AOffsetX, float AOffsetY, int AWidth, int AHeight) {
  std::lock_guard<TCriticalSection> lock(*Section);
  if (FHasRequest) return;
  // The renderer writes only BNext; Current changes hands under Section.
  if (Current->Ready && NearlySame(Current->OffsetX, AOffsetX) && NearlySame(Current->OffsetY, AOffsetY) &&
      Current->B->Width() == AWidth && Current->B->Height() == AHeight)
    return;
  TRequest r;
  r.OffsetX = AOffsetX;
  r.OffsetY = AOffsetY;
  r.Width = AWidth;
  r.Height = AHeight;
  if (Panel) {
    r.Meta = Panel->FMetaDoc;
    r.CanvasClass = Panel->Doc() ? Panel->Doc()->CanvasClass() : Panel->CanvasClass();
    r.ContentScale = Panel->ContentScale();
  }
  r.ScreenScale = TScreen::Scale();
  FRequest = r;
  FHasRequest = true;
}

TScrollBitmap* TScrollThread::CurrentBitmap() {
  std::lock_guard<TCriticalSection> lock(*Section);
  return Current;
}

bool TScrollThread::HasRequest() {
  std::lock_guard<TCriticalSection> lock(*Section);
  return FHasRequest;
}

void TScrollThread::Execute() {
  while (!Terminated()) {
    TRequest r;
    bool has;
    {
      std::lock_guard<TCriticalSection> lock(*Section);
      has = FHasRequest;
      r = FRequest;
    }
    if (!has) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // FHasRequest stays set until this ends, so requests made meanwhile are dropped, not queued,
    // and a stop waits for the render under way.
    Render(r);
  }
}

void TScrollThread::Render(const TRequest& R) {
  TScrollBitmap* next;
  {
    std::lock_guard<TCriticalSection> lock(*Section);
    next = BNext;
  }
  bool drawn = false;
  {
    // After a swap this may be the bitmap a reader still holds from CurrentBitmap; the lock waits
    // for that reader.
    std::lock_guard<TCriticalSection> bl(*next->Section);
    next->Ready = false;
    try {
      // A size the bitmap refuses (or none) leaves the request unanswered
      // instead of ending the thread.
      next->B->SetSize(R.Width, R.Height);
      if (R.CanvasClass && R.Width > 0 && R.Height > 0) {
        std::lock_guard<TCriticalSection> lock(*Section);
        THtCanvas* surface = R.CanvasClass->Create();
        try {
          const double scale = R.ScreenScale > 0 ? R.ScreenScale : 1;
          const float content = R.ContentScale > 0 ? R.ContentScale : 1;
          THtCanvasScene scene;
          // Rounding up covers a partial last unit: 801 pixels at scale 2 give 401.
          scene.Init(TRect{0, 0, static_cast<int>(std::ceil(R.Width / scale)),
                           static_cast<int>(std::ceil(R.Height / scale))},
                     next->B->Canvas());
          // An offset of 300 at content scale 1.5 moves the page by -200.
          scene.OffsetX = -R.OffsetX / content;
          scene.OffsetY = -R.OffsetY / content;
          surface->BeginScene(scene);
          surface->Clear(0xFFFFFFFF);
          if (R.Meta) R.Meta->Play(surface, 1.0f);
          surface->EndScene();
        } catch (...) {
          FreeObject(surface);
          throw;
        }
        FreeObject(surface);
      }
      next->OffsetX = R.OffsetX;
      next->OffsetY = R.OffsetY;
      next->Ready = true;
      drawn = true;
    } catch (const Exception&) {
    }
  }
  std::lock_guard<TCriticalSection> lock(*Section);
  // A failed render keeps the old Current, but the request is cleared either way so another can be
  // made. Swap and clear share one lock, so the new bitmap is in place once HasRequest turns
  // false.
  if (drawn) std::swap(Current, BNext);
  FHasRequest = false;
}

}  // namespace ht
