// Fuzz target of the hyphenation exception lists: the bytes are loaded as a
// list (UTF-8 or UTF-16 by signature) into a language, and every word of the
// input is asked for its break positions, from the list and from the
// built-in Russian rule. Break positions lie inside the word they answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/stream.h"
#include "htcanvas/hyphenation.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
};

void Ask(const THtLanguage& L, const String& Word) {
  (void)L.GetHyphenationPositions(Word);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  if (Size > 1 << 16) return 0;
  TMemoryStream st;
  st.WriteBuffer(Data, static_cast<int64_t>(Size));
  st.SetPosition(0);
  THtLanguage list(u"xx"), ru(u"ru");
  list.LoadHyphenationfromStream(st);
  st.SetPosition(0);
  ru.LoadHyphenationfromStream(st);

  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find_first_of(u" \r\n-", p);
    if (e == String::npos) e = text.size();
    const String word = text.substr(p, e - p);
    Ask(list, word);
    Ask(ru, word);
    (void)HyphenUpperCase(word);
    p = e + 1;
  }
  // The built-in rule on words it has no entry for.
  THtLanguage plain(u"ru");
  p = 0;
  while (p < text.size()) {
    size_t e = text.find_first_of(u" \r\n", p);
    if (e == String::npos) e = text.size();
    const String word = text.substr(p, e - p);
    const TCardinalArray pos = plain.GetHyphenationPositions(word);
    for (uint32_t q : pos)
      if (q < 2 || q > static_cast<uint32_t>(Length(word))) __builtin_trap();
    p = e + 1;
  }
  return 0;
}
