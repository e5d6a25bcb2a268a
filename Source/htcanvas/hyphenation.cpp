/*
 * Finds where a word may be broken at a line end. GetLanguage hands out one language object per
 * code from a locked registry, and loading fills that object's exception list with words and their
 * break positions. GetHyphenationPositions asks the exception list first and falls back on a
 * syllable rule for Russian. Storing and looking up both fold case through HyphenUpperCase, so the
 * two sides match whatever case they were given. FreeLanguages ends the life of the language
 * pointers handed out before it.
 */
#include "htcanvas/hyphenation.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "base/stream.h"
#include "htdictionary/dictionary.h"

namespace ht {

namespace {

THtObjectDictionary* GLanguages = nullptr;
// Guards the registry pointer and its dictionary, not the exception lists inside the languages.
std::mutex GLanguagesLock;

// Maps one character to exactly one, so the upper-cased word keeps its length and positions found
// in it fit the original word. Characters outside the listed ranges come back unchanged.
Char UpperChar(Char C) {
  if (C < 0x80) return (C >= u'a' && C <= u'z') ? static_cast<Char>(C - 32) : C;
  auto odd = [](Char X) { return (X & 1) ? static_cast<Char>(X - 1) : X; };   // pairs upper, lower
  auto even = [](Char X) { return (X & 1) ? X : static_cast<Char>(X - 1); };  // pairs lower at even
  if (C == 0xB5) return 0x39C;
  if (C >= 0xE0 && C <= 0xFE) return C == 0xF7 ? C : static_cast<Char>(C - 0x20);
  if (C == 0xFF) return 0x178;
  if (C >= 0x100 && C <= 0x137) return odd(C);
  if (C >= 0x139 && C <= 0x148) return even(C);
  if (C >= 0x14A && C <= 0x177) return odd(C);
  if (C >= 0x179 && C <= 0x17E) return even(C);
  if (C == 0x17F) return u'S';
  if (C >= 0x1CD && C <= 0x1DC) return even(C);
  if ((C >= 0x1DE && C <= 0x1EF) || (C >= 0x1F8 && C <= 0x21F) || (C >= 0x222 && C <= 0x233) ||
      (C >= 0x246 && C <= 0x24F))
    return odd(C);
  // Greek.
  if (C == 0x3AC) return 0x386;
  if (C >= 0x3AD && C <= 0x3AF) return static_cast<Char>(C - 37);
  // Final sigma shares the capital of ordinary sigma; the subtraction below would turn it into
  // 0x3A2, which is no letter.
  if (C == 0x3C2) return 0x3A3;
  if (C >= 0x3B1 && C <= 0x3CB) return static_cast<Char>(C - 0x20);
  if (C == 0x3CC) return 0x38C;
  if (C == 0x3CD || C == 0x3CE) return static_cast<Char>(C - 63);
  // Cyrillic.
  if (C >= 0x430 && C <= 0x44F) return static_cast<Char>(C - 0x20);
  if (C >= 0x450 && C <= 0x45F) return static_cast<Char>(C - 0x50);
  if ((C >= 0x460 && C <= 0x481) || (C >= 0x48A && C <= 0x4BF) || (C >= 0x4D0 && C <= 0x52F)) return odd(C);
  if (C >= 0x4C1 && C <= 0x4CE) return even(C);
  if (C == 0x4CF) return 0x4C0;
  // Armenian.
  if (C >= 0x561 && C <= 0x586) return static_cast<Char>(C - 0x30);
  // Latin extended additional.
  if ((C >= 0x1E00 && C <= 0x1E95) || (C >= 0x1EA0 && C <= 0x1EFF)) return odd(C);
  return C;
}

// The short Й counts as a vowel for the syllable rule.
bool IsRussianVowel(Char C) {
  switch (C) {
    case u'Ё': case u'А': case u'Е': case u'И': case u'Й': case u'О':
    case u'У': case u'Ы': case u'Э': case u'Ю': case u'Я':
      return true;
    default:
      return false;
  }
}

// Walks runs of vowels and consonants in an upper-cased word and puts a break after the first
// letter of each following run. МОЛОКО gives 3 and 5, that is МО-ЛО-КО. Words with fewer than two
// vowels are not broken.
TCardinalArray RussianPositions(const String& U) {
  TCardinalArray r;
  const int n = Length(U);
  auto vowel = [&](int i) { return IsRussianVowel(U[static_cast<size_t>(i - 1)]); };
  int vowels = 0;
  for (int i = 1; i <= n; ++i) vowels += vowel(i) ? 1 : 0;
  if (vowels <= 1) return r;
  int last = n;
  while (last > 1 && !vowel(last)) --last;
  // No break lies beyond the last vowel, and the cap at n - 1 leaves at least two letters for the
  // next line.
  if (last > n - 1) last = n - 1;
  int i = 1;
  while (i < last) {
    bool v = vowel(i);
    while (i <= last && vowel(i) == v) ++i;
    ++i;  // the first letter of the next run stays with this syllable
    // After a starting vowel run, the letter just taken is a consonant; vowels behind it join the
    // same syllable. АКУЛА therefore gives 4, АКУ-ЛА, and not a break inside КУ.
    if (v && i <= last && vowel(i))
      while (i <= last && vowel(i)) ++i;
    // Й stays with the vowel before it: ВОЙНА gives 4, ВОЙ-НА.
    if (i <= last && U[static_cast<size_t>(i - 1)] == u'Й' && vowel(i - 1)) ++i;
    if (i <= last) r.push_back(static_cast<uint32_t>(i));
  }
  return r;
}

// The stream's remaining bytes as text: a UTF-8 or UTF-16 signature selects
// that encoding, UTF-8 otherwise.
String ReadStreamText(TStream& ST) {
  std::string bytes;
  char buf[65536];
  for (int64_t n; (n = ST.Read(buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  auto u8 = [](unsigned char C) { return static_cast<uint8_t>(C); };
  if (bytes.size() >= 2 && ((u8(bytes[0]) == 0xFF && u8(bytes[1]) == 0xFE) || (u8(bytes[0]) == 0xFE && u8(bytes[1]) == 0xFF))) {
    bool little = u8(bytes[0]) == 0xFF;
    String s;
    s.reserve(bytes.size() / 2);
    // Starts behind the two signature bytes; an odd byte at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      uint8_t a = u8(bytes[i]), b = u8(bytes[i + 1]);
      s.push_back(static_cast<Char>(little ? a | (b << 8) : (a << 8) | b));
    }
    return s;
  }
  size_t start = (bytes.size() >= 3 && u8(bytes[0]) == 0xEF && u8(bytes[1]) == 0xBB && u8(bytes[2]) == 0xBF) ? 3 : 0;
  return UTF8ToString(std::string_view(bytes).substr(start));
}

}  // namespace

String HyphenUpperCase(StringView S) {
  String r(S);
  for (auto& c : r) c = UpperChar(c);
  return r;
}

HT_IMPLEMENT_SIMPLE_CLASS(THtHyphenItem, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtLanguage, TObject)

THtLanguage::THtLanguage(String AName) : Name(std::move(AName)) {}

THtLanguage::~THtLanguage() { delete Hyphen; }

THtLanguage* THtLanguage::GetLanguage(const String& LangCode) {
  // Line breaking asks from every thread that lays out documents.
  std::lock_guard<std::mutex> g(GLanguagesLock);
  if (!GLanguages) GLanguages = new THtObjectDictionary(16, true, KeyFieldOffset<&THtLanguage::Name>());
  if (TObject* found = GLanguages->Find(LangCode)) return static_cast<THtLanguage*>(found);
  auto* lang = new THtLanguage(LangCode);
  GLanguages->AddObject(lang);
  return lang;
}

void THtLanguage::FreeLanguages() {
  std::lock_guard<std::mutex> g(GLanguagesLock);
  delete GLanguages;
  GLanguages = nullptr;
}

void THtLanguage::AddHyphenation(const String& Word, const TCardinalArray& APositions) {
  if (!Hyphen) Hyphen = new THtObjectDictionary(32001, true, KeyFieldOffset<&THtHyphenItem::Word>());
  Hyphen->AddObject(new THtHyphenItem(HyphenUpperCase(Word), APositions));
}

void THtLanguage::LoadHyphenationfromStream(TStream& ST) {
  const String text = ReadStreamText(ST);
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find_first_of(u"\r\n", p);
    if (e == String::npos) e = text.size();
    StringView line(text.data() + p, e - p);
    // One line: the word, a space, the word with "-" at its breaks.
    int a = Pos(u' ', line);
    TCardinalArray positions;
    int k = 0;
    for (int q = a + 1; q <= Length(line); ++q)
      if (line[static_cast<size_t>(q - 1)] == u'-') {
        ++k;
        // Subtracting the space's position and the k hyphens seen so far gives the position in the
        // plain word. For "banana ba-na-na" a is 7 and the hyphens sit at 10 and 13, which yields
        // 3 and 5.
        positions.push_back(static_cast<uint32_t>(q - a - k + 1));
      }
    AddHyphenation(String(line.substr(0, a > 0 ? static_cast<size_t>(a - 1) : 0)), positions);
    p = e;
    if (p < text.size() && text[p] == u'\r') ++p;
    if (p < text.size() && text[p] == u'\n') ++p;
  }
}

TCardinalArray THtLanguage::GetHyphenationPositions(const String& Word) const {
  if (Length(Word) <= 3) return {};
  String upper = HyphenUpperCase(Word);
  // An entry without positions also ends the search here, so a list can forbid breaks that the
  // Russian rule would allow.
  if (Hyphen)
    if (TObject* item = Hyphen->Find(upper)) return static_cast<THtHyphenItem*>(item)->Positions;
  if (Name == u"ru") return RussianPositions(upper);
  return {};
}

}  // namespace ht
