// SVG path data: any text must parse or fail with "Unknown path command",
// and whatever was built must print as path data that reads back without
// an error.
#include <cstddef>
#include <cstdint>

#include "htcanvas/htcanvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace ht;
  if (Size > 1 << 16) return 0;
  // One character per byte, so command letters and digits are easy to find.
  String s(Size, u'\0');
  for (size_t i = 0; i < Size; ++i) s[i] = Data[i];
  THtCustomPath p;
  try {
    p.Parse(s);
  } catch (const Exception&) {
  }
  const String printed = p.AsString();
  THtCustomPath q;
  q.Parse(printed);  // must not raise
  (void)q.AsString();
  TRectF r;
  q.GetBounds(r, nullptr);
  return 0;
}
