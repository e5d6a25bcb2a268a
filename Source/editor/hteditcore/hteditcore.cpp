#include "editor/hteditcore/hteditcore.h"

namespace ht {

std::shared_ptr<IHtLiveSpellChecker> HtLiveSpellChecker;
std::shared_ptr<IHtWordPredictor> HtWordPredictor;
std::shared_ptr<IHtPreview> HtPreview;

void ReleaseEditorServices() {
  HtLiveSpellChecker.reset();
  HtWordPredictor.reset();
  HtPreview.reset();
}

namespace {
// Made after the variables above, so destroyed before them: the services go
// in the documented order rather than in reverse declaration order.
struct TServiceRelease {
  ~TServiceRelease() { ReleaseEditorServices(); }
} serviceRelease;
}  // namespace

}  // namespace ht
