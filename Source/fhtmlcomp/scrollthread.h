// The background page renderer: a thread that replays its panel's recorded
// pages (FMetaDoc) into off-screen bitmaps, double buffered. Nothing in the
// system starts one; a panel frees one a caller assigned to FScrollThread.
//
// Threads: RequestBitmap runs on the main thread, Execute on the renderer's.
// The request fields and the swap of Current and BNext are guarded by the
// thread's Section; each bitmap by its own Section while it is drawn or
// read.
#pragma once

#include "base/threads.h"

namespace ht {

class TBitmap;
class THtCanvasClass;
class THtMetaList;
class THtPanel;

class TScrollBitmap : public TObject {
  HT_SIMPLE_CLASS(TScrollBitmap)
 public:
  TScrollBitmap();
  ~TScrollBitmap() override;

  TBitmap* B = nullptr;  // owned
  float OffsetX = 0, OffsetY = 0;
  bool Ready = false;
  TCriticalSection* Section = nullptr;  // owned
};

class TScrollThread : public TThread {
  HT_SIMPLE_CLASS(TScrollThread)
 public:
  // Created suspended; Start runs it.
  explicit TScrollThread(THtPanel* APanel);
  ~TScrollThread() override;
  void BeforeDestruction() override;

  // Asks for the page area at the offsets (device pixels of the scrolled
  // content) in a AWidth x AHeight bitmap; ignored while a request is
  // pending or when Current is ready at nearly the same offsets and size.
  // The panel's recorded pages, canvas class and scales are taken here,
  // on the main thread, so the renderer never reads the panel.
  void RequestBitmap(float AOffsetX, float AOffsetY, int AWidth, int AHeight);
  // The bitmap drawn last; lock its Section while reading it.
  TScrollBitmap* CurrentBitmap();
  bool HasRequest();

  TScrollBitmap* Current = nullptr;  // owned
  TScrollBitmap* BNext = nullptr;    // owned
  THtPanel* Panel = nullptr;
  TCriticalSection* Section = nullptr;  // owned

 protected:
  void Execute() override;

 private:
  // Draws the request into BNext, then swaps it with Current.

  struct TRequest {
    float OffsetX = 0, OffsetY = 0;
    int Width = 0, Height = 0;
    THtMetaList* Meta = nullptr;
    const THtCanvasClass* CanvasClass = nullptr;
    float ContentScale = 1;
    double ScreenScale = 1;
  };
  void Render(const TRequest& R);

  bool FHasRequest = false;
  TRequest FRequest;
};

}  // namespace ht
