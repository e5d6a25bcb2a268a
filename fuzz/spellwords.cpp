// Words for the spell checker on the test dictionaries: random UTF-16 (lone
// surrogates, control characters, very long words) through CheckWord,
// Suggest, Autocorrect and AddWord.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "editor/htspellwin/htspellwin.h"
#include "framework/spelling.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static std::unique_ptr<THtWinSpellChecker> checker = [] {
    SetSpellDictionaryFolders({u"" HT_TEST_DATA "/spell"});
    return std::make_unique<THtWinSpellChecker>();
  }();
  if (Size < 1) return 0;
  // The first byte chooses the language and a repeat count, so that
  // 10,000-character words are reached.
  const uint8_t mode = Data[0];
  String word((Size - 1) / 2, u'\0');
  std::memcpy(word.data(), Data + 1, word.size() * sizeof(Char));
  if (mode & 0x80) {
    String longer;
    while (longer.size() < 10000 && !word.empty()) longer += word;
    word = longer;
  }
  static const String langs[] = {String(), u"en-TS", u"FR-ts", u"xx"};
  const String& lang = langs[mode & 3];
  checker->CheckWord(word, lang);
  checker->Suggest(word, lang);
  String n;
  checker->Autocorrect(word, n, lang);
  if (mode & 0x40) checker->AddWord(word);
  THtWinSpellChecker::LevenshteinDistance(word.substr(0, 200), u"quick");
  return 0;
}
