/*
 * Changes the case of single UTF-16 units and of whole strings, one code point at a time. Each
 * public function hands a C library mapping and its ASCII counterpart to MapUnit or MapString, and
 * both reach MapCodePoint, which asks the locale only for characters from U+0080 up. The locale
 * object is shared by all calls and created on first use.
 */
#include "htutils/textcase.h"

#include <locale.h>
#include <wctype.h>

namespace ht {

namespace {

// The C library's Unicode tables (the built-in C.UTF-8 locale); ASCII only
// where no UTF-8 locale exists.
locale_t UnicodeLocale() {
  static const locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return l;
}

using TCaseMap = wint_t (*)(wint_t, locale_t);

char32_t MapCodePoint(char32_t C, TCaseMap Map, Char (*Ascii)(Char)) {
  if (C < 0x80) return Ascii(static_cast<Char>(C));
  const locale_t l = UnicodeLocale();
  if (!l) return C;
  const wint_t m = Map(static_cast<wint_t>(C), l);
  return m > 0x10FFFF ? C : static_cast<char32_t>(m);
}

Char MapUnit(Char C, TCaseMap Map, Char (*Ascii)(Char)) {
  if (C >= 0xD800 && C <= 0xDFFF) return C;
  const char32_t m = MapCodePoint(C, Map, Ascii);
  // A single unit has no room for a pair, so a result above U+FFFF leaves C unchanged.
  return m <= 0xFFFF && (m < 0xD800 || m > 0xDFFF) ? static_cast<Char>(m) : C;
}

String MapString(StringView S, TCaseMap Map, Char (*Ascii)(Char)) {
  String r(S);
  for (size_t i = 0; i < r.size(); ++i) {
    const Char c = r[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < r.size() && r[i + 1] >= 0xDC00 && r[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (r[i + 1] - 0xDC00);
      const char32_t m = MapCodePoint(cp, Map, Ascii);
      // Upper-casing D801 DC28 (U+10428) gives U+10400, written back as D801 DC00. A result below
      // U+10000 would need one unit instead of two, so the pair then stays.
      if (m >= 0x10000) {
        r[i] = static_cast<Char>(0xD800 + ((m - 0x10000) >> 10));
        r[i + 1] = static_cast<Char>(0xDC00 + ((m - 0x10000) & 0x3FF));
      }
      ++i;
    } else {
      r[i] = MapUnit(c, Map, Ascii);
    }
  }
  return r;
}

}  // namespace

Char UnicodeUpperChar(Char C) { return MapUnit(C, towupper_l, AsciiUpper); }
Char UnicodeLowerChar(Char C) { return MapUnit(C, towlower_l, AsciiLower); }
String UnicodeUpperCase(StringView S) { return MapString(S, towupper_l, AsciiUpper); }
String UnicodeLowerCase(StringView S) { return MapString(S, towlower_l, AsciiLower); }

}  // namespace ht
