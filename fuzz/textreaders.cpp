// Fuzz target of the small text readers: the bytes, read as UTF-8, are
// decoded as base64 (whose re-encoding must decode to the same bytes), read
// as a date by the input's first line as mask and by the fixed masks the
// engine uses, and read as colour text (an opaque colour written back must
// read as the same colour). Only the date reader may raise, and only its
// conversion error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/exceptions.h"
#include "htutils/colors.h"
#include "htutils/startup.h"
#include "htutils/textfile.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
};

void ReadDate(StringView S, StringView Mask) {
  try {
    (void)ParseDateTimeMask(S, Mask);
  } catch (const EConvertError&) {
  }
}

void ReadColor(StringView S) {
  const uint32_t c = ParseHtmlColor(S);
  if ((c >> 24) == 0xFF && ParseHtmlColor(ColorToHtml(c)) != c) __builtin_trap();
  int sys = 0;
  const uint32_t e = ParseHtmlColorEx(S, sys);
  (void)ColorToHtml(e);
  (void)ColorToHex6(e);
  (void)ColorToHSV(e);
  (void)FindNamedColor(S);
  (void)FindSystemColor(S);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  const String text = UTF8ToString(bytes);

  // Base64: decoding skips what is not in the alphabet; what it gives must
  // survive both encoders.
  const TBytes decoded = Base64ToBytes(text);
  if (Base64ToBytes(BytesToBase64(decoded)) != decoded) __builtin_trap();
  if (Base64ToBytes(FastBase64Encode(decoded)) != decoded) __builtin_trap();
  (void)Base64ToBytes(StrToBase64(text));

  // Dates: the first line is a mask for the rest.
  const size_t nl = text.find(u'\n');
  if (nl != String::npos) ReadDate(StringView(text).substr(nl + 1), StringView(text).substr(0, nl));
  for (const char16_t* mask : {u"", u"yyyy-mm-dd", u"yyyy-mm-dd hh:nn:ss", u"hh:nn:ss", u"cisco",
                               u"dd.mm.yyyy", u"MMM d yyyy", u"hh:nn pp", u"d/m/yy", u"mmmm yy"})
    ReadDate(text, mask);

  ReadColor(text);
  if (nl != String::npos) ReadColor(StringView(text).substr(0, nl));
  return 0;
}
