// Fuzz target of the ZIP and GZIP reader: the bytes opened as an archive and
// every entry read, then opened as a GZIP member and read. Only the runtime's
// exceptions may escape, and what a read returns has the size the entry
// declares.
#include <cstddef>
#include <cstdint>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htrtf/zipfile.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() { HtUtilsStartup(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  TMemoryStream stream;
  stream.WriteBuffer(Data, static_cast<int64_t>(Size));
  {
    stream.SetPosition(0);
    TZipFile zip;
    try {
      zip.Open(&stream, zmRead);
      for (size_t i = 0; i < zip.Files.size(); ++i) {
        TBytes bytes;
        try {
          zip.Read(zip.GetFileName(static_cast<int32_t>(i)), bytes);
          // A name found earlier may answer for a later duplicate.
          const TZipHeader& found = zip.Files[static_cast<size_t>(zip.Indexof(zip.GetFileName(static_cast<int32_t>(i))))];
          if (bytes.size() != found.UncompressedSize) __builtin_trap();
        } catch (const Exception&) {
        }
      }
    } catch (const Exception&) {
    }
  }
  {
    stream.SetPosition(0);
    TZipFile gz;
    try {
      gz.OpenGZIP(&stream);
      TBytes bytes;
      gz.Read(u"", bytes);
    } catch (const Exception&) {
    }
  }
  return 0;
}
