// GIF reading: any bytes must load, fail with the codec's error, or yield
// the frames read so far; composing and re-saving what loaded must hold.
#include <cstddef>
#include <cstdint>

#include "htgif/htgif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace ht;
  THtGifImage G;
  TMemoryStream S;
  S.WriteBuffer(Data, static_cast<int64_t>(Size));
  S.SetPosition(0);
  try {
    G.LoadFromStream(S);
  } catch (const Exception&) {
  }
  if (G.Empty()) return 0;
  try {
    if (int64_t(G.Width()) * G.Height() <= (1 << 20)) {
      for (int I = 0; I < G.Frames().Count() && I < 8; ++I) G.SetFrameIndex(I);
      G.SetFrameIndex(0);
    }
  } catch (const Exception&) {
  }
  try {
    TMemoryStream Out;
    G.SaveToStream(Out);
    Out.SetPosition(0);
    THtGifImage R;
    R.LoadFromStream(Out);
  } catch (const Exception&) {
  }
  return 0;
}
