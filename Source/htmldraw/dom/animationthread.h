// The document engine's animation ticker: advances the animations of the
// registered documents on its own thread and has them restyled, laid out
// and repainted on the main thread.
#pragma once

#include "htmlani/animthread.h"

namespace ht {

class TAnimationThread : public TBaseAnimationThread {
 public:
  using TBaseAnimationThread::TBaseAnimationThread;

 protected:
  bool AnimateDocument(TObject* Doc, int StepTime, bool& NeedRepaint) override;
  void RepaintDocument(TObject* Doc) override;
};

// The process-wide ticker, created and started on first use (main thread).
TAnimationThread* GetAnimationThread();
bool AnimationThreadExists();
// Terminates the ticker; unless the program is a library, waits for it and
// frees it (shutdown).
void FreeAnimationThread();

}  // namespace ht
