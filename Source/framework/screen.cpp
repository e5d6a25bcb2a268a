/*
 * Holds the process-wide screen state. The scale is a lone atomic, while size, displays and
 * pointer share a mutex, so no reader sees a half-written value. The setters for scale, size and
 * pointer silently ignore unusable numbers and keep the old value.
 */
#include "framework/screen.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace ht {

namespace {
std::atomic<double> screenScale{1.0};
std::mutex screenLock;
TPointD screenSize{1920, 1080};
std::vector<TRectD> displays{TRectD{0, 0, 1920, 1080}};
TPointD mousePos{};
}  // namespace

double TScreen::Scale() { return screenScale.load(); }

void TScreen::SetScale(double Value) {
  if (std::isfinite(Value) && Value > 0) screenScale.store(Value);
}

TPointD TScreen::Size() {
  std::lock_guard<std::mutex> l(screenLock);
  return screenSize;
}

void TScreen::SetSize(double Width, double Height) {
  if (!std::isfinite(Width) || !std::isfinite(Height) || Width < 0 || Height < 0) return;
  std::lock_guard<std::mutex> l(screenLock);
  screenSize = TPointD{Width, Height};
}

int TScreen::DisplayCount() {
  std::lock_guard<std::mutex> l(screenLock);
  return static_cast<int>(displays.size());
}

TRectD TScreen::Displays(int Index) {
  std::lock_guard<std::mutex> l(screenLock);
  // An index out of range gives an empty rectangle.
  if (Index < 0 || Index >= static_cast<int>(displays.size())) return TRectD{};
  return displays[static_cast<size_t>(Index)];
}

void TScreen::SetDisplays(const std::vector<TRectD>& Value) {
  std::lock_guard<std::mutex> l(screenLock);
  displays = Value;
}

TRectD TScreen::DisplayAt(const TPointD& P) {
  std::lock_guard<std::mutex> l(screenLock);
  // Reads screenSize directly, because Size() would lock the same non-recursive mutex again.
  if (displays.empty()) return TRectD{0, 0, screenSize.X, screenSize.Y};
  const TRectD* best = nullptr;
  double bestDistance = 0;
  for (const TRectD& d : displays) {
    // Zero between the edges, else the distance to the nearer one. For a display of 1920 x 1080 at
    // the origin, (2000, 500) gives dx 80, dy 0 and a squared distance of 6400. Ties go to the
    // display listed first.
    const double dx = P.X < d.Left ? d.Left - P.X : P.X >= d.Right ? P.X - d.Right : 0;
    const double dy = P.Y < d.Top ? d.Top - P.Y : P.Y >= d.Bottom ? P.Y - d.Bottom : 0;
    const double distance = dx * dx + dy * dy;
    if (!best || distance < bestDistance) {
      best = &d;
      bestDistance = distance;
    }
  }
  // Copied while the lock is still held, as best points into the shared list.
  return *best;
}

TPointD TScreen::MousePos() {
  std::lock_guard<std::mutex> l(screenLock);
  return mousePos;
}

void TScreen::SetMousePos(const TPointD& Value) {
  if (!std::isfinite(Value.X) || !std::isfinite(Value.Y)) return;
  std::lock_guard<std::mutex> l(screenLock);
  mousePos = Value;
}

}  // namespace ht
