// Fuzz target of loading and saving: the bytes after the first are loaded
// from a stream under the encoding the first byte picks (with its code page
// from the next bits), then the document is written to streams in each
// encoding and as ASCII with references, and, with the body laid out, the
// HTML of a selection over the whole body is taken. Nothing may raise,
// crash or hang; the document's encoding and code page are the same after
// every save, and the ASCII save holds no byte above 127.
#include <cstddef>
#include <cstdint>

#include "base/stream.h"
#include "../tests/support/engine_startup.h"
#include "../tests/support/measure_canvas.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  test::StartEngine();
  if (Size == 0) return 0;
  const uint8_t flags = Data[0];
  static const THtmlEncoding kEncodings[] = {heDefault, heUTF8, heUTF16, heANSI};
  static const int kCodePages[] = {0, 1251, 1252, 932};
  TMemoryStream in;
  in.WriteBuffer(Data + 1, static_cast<int64_t>(Size - 1));
  in.SetPosition(0);
  TOwned<THtDocument> doc(NewObject<THtDocument>(test::TMeasureCanvas::StaticClass(), false));
  doc->LoadfromStream(in, kEncodings[flags & 3], kCodePages[(flags >> 2) & 3]);
  doc->Codepage = kCodePages[(flags >> 4) & 3];
  const THtmlEncoding encoding = doc->Encoding;
  const int codepage = doc->Codepage;
  for (THtmlEncoding e : kEncodings) {
    TMemoryStream out;
    doc->SavetoStream(out, e);
    if (doc->Encoding != encoding || doc->Codepage != codepage) __builtin_trap();
  }
  TMemoryStream ascii;
  doc->SaveToStreamANSIEncoded(ascii);
  for (uint8_t b : ascii.Bytes())
    if (b > 127) __builtin_trap();
  if (doc->Encoding != encoding || doc->Codepage != codepage) __builtin_trap();
  doc->CalcSize(800, 600);
  doc->Selection->SelectAll();
  (void)doc->GetSelectedHTML();
  if (doc->SerializingSelection) __builtin_trap();
  return 0;
}
