// Statistics files: random bytes loaded into a fresh and into a trained
// predictor, which must then predict and save without fault; a file that
// loads saves bytes that load again.
#include <cstddef>
#include <cstdint>

#include "base/exceptions.h"
#include "base/stream.h"
#include "editor/htpredict/htpredict.h"

using namespace ht;

namespace {
void Exercise(THtWordPredictor& P, const uint8_t* Data, size_t Size) {
  TMemoryStream m;
  m.WriteBuffer(Data, static_cast<int64_t>(Size));
  m.SetPosition(0);
  bool loaded = true;
  try {
    P.LoadfromStream(m);
  } catch (const Exception&) {
    loaded = false;
  }
  P.Predict(u"the quick", u"");
  P.Predict(u"quick brown", u"f");
  P.Parse(u"the quick brown fox jumps");
  TMemoryStream out;
  try {
    P.SavetoStream(out);
  } catch (const EAssertionFailed&) {
    return;  // IDs beyond what a file may hold are refused, never written
  }
  if (!loaded) return;
  out.SetPosition(0);
  THtWordPredictor again;
  again.LoadfromStream(out);  // must not raise
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  THtWordPredictor fresh;
  Exercise(fresh, Data, Size);
  THtWordPredictor trained;
  trained.Parse(u"the quick brown fox. the quick brown cat. a b c. a b c");
  Exercise(trained, Data, Size);
  return 0;
}
