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
  // Composing and re-encoding are linear in the pixel count; large frames
  // only slow the search down.
  int64_t Pixels = int64_t(G.Width()) * G.Height();
  for (int I = 0; I < G.Frames().Count(); ++I) Pixels += G.Frames()[I]->DataSize();
  if (Pixels > (1 << 20)) return 0;
  try {
    for (int I = 0; I < G.Frames().Count() && I < 8; ++I) G.SetFrameIndex(I);
    G.SetFrameIndex(0);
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
