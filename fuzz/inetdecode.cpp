// HTTP response decoding: the input up to the first line feed is a
// Content-Type value, the rest the body. Any bytes must give a charset and a
// text without reading outside the input; the same bytes as a URL must
// encode or be refused with the client's own exception.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "htinet/inetclient.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view In(reinterpret_cast<const char*>(Data), Size);
  size_t Eol = In.find('\n');
  std::string_view Type = In.substr(0, Eol);
  std::string_view Body = Eol == std::string_view::npos ? std::string_view() : In.substr(Eol + 1);
  String Charset = InetCharset(Type);
  String Text = InetDecodeText(Body, Charset);
  (void)InetDecodeText(Body, u"utf-8");
  try {
    std::string Url = InetEncodeURL(UTF8ToString(In));
    for (unsigned char C : Url)
      if (C < 0x21 || C >= 0x7F) __builtin_trap();
  } catch (const EHtInetException&) {
  }
  return 0;
}
