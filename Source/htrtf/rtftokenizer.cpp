/*
 * Splits RTF text into tokens: braces, semicolons, control words and symbols, and runs of text
 * already decoded to Unicode. The input is either wide characters or raw bytes, so the scanning
 * methods are templates on the unit type. They share the offset FAt and the single Token, which
 * the next read overwrites, so a caller must use or copy it first. Lookahead, raw data and
 * fallback skipping also start from FAt, that is, right behind the current token. A NUL ends the
 * text for the scanner, just as the real end does.
 */
#include "htrtf/rtftokenizer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/exceptions.h"
#include "htrtf/symbolfont.h"
#include "htutils/codepages.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Key 1 maps to 0, the same value RTFCharsetCodePage gives for an unlisted key, so its callers
// cannot tell the two apart.
constexpr TRTFCodePagePair kCharsetCodePages[] = {
    {0, 1252},    {1, 0},       {2, kSymbolCodePage}, {77, 10000},  {78, 10001}, {79, 10003},
    {80, 10008},  {81, 10002},  {83, 10005},  {84, 10004},  {85, 10006}, {86, 10081},
    {87, 10021},  {88, 10029},  {89, 10007},  {128, 932},   {129, 949},  {130, 1361},
    {134, 936},   {136, 950},   {161, 1253},  {162, 1254},  {163, 1258}, {177, 1255},
    {178, 1256},  {186, 1257},  {204, 1251},  {222, 874},   {238, 1250}, {254, 437},
    {255, 850},
};

// The last 41 entries carry the identifier's four hexadecimal digits read as
// a decimal number; apart from 437 and 850 they name no code page.
constexpr TRTFCodePagePair kLanguageCodePages[] = {
    {1052, 1250}, {1050, 1250}, {1029, 1250}, {1038, 1250}, {1045, 1250}, {1048, 1250},
    {2074, 1250}, {1051, 1250}, {1060, 1250}, {2092, 1251}, {1059, 1251}, {1026, 1251},
    {1071, 1251}, {1087, 1251}, {1088, 1251}, {1104, 1251}, {1049, 1251}, {3098, 1251},
    {1092, 1251}, {1058, 1251}, {2115, 1251}, {1078, 1252}, {1069, 1252}, {1027, 1252},
    {1030, 1252}, {2067, 1252}, {1043, 1252}, {3081, 1252}, {10249, 1252}, {4105, 1252},
    {9225, 1252}, {2057, 1252}, {16393, 1252}, {6153, 1252}, {8201, 1252}, {5129, 1252},
    {13321, 1252}, {7177, 1252}, {11273, 1252}, {1033, 1252}, {12297, 1252}, {1080, 1252},
    {1035, 1252}, {2060, 1252}, {3084, 1252}, {1036, 1252}, {5132, 1252}, {6156, 1252},
    {4108, 1252}, {1110, 1252}, {3079, 1252}, {1031, 1252}, {5127, 1252}, {4103, 1252},
    {2055, 1252}, {1039, 1252}, {1057, 1252}, {1040, 1252}, {2064, 1252}, {2110, 1252},
    {1086, 1252}, {1044, 1252}, {2068, 1252}, {1046, 1252}, {2070, 1252}, {11274, 1252},
    {16394, 1252}, {13322, 1252}, {9226, 1252}, {5130, 1252}, {7178, 1252}, {12298, 1252},
    {17418, 1252}, {4106, 1252}, {18442, 1252}, {2058, 1252}, {19466, 1252}, {6154, 1252},
    {15370, 1252}, {10250, 1252}, {20490, 1252}, {1034, 1252}, {14346, 1252}, {8202, 1252},
    {1089, 1252}, {2077, 1252}, {1053, 1252}, {1032, 1253}, {1068, 1254}, {1055, 1254},
    {1091, 1254}, {1037, 1255}, {1061, 1257}, {1062, 1257}, {1063, 1257}, {1066, 1258},
    {5121, 1256}, {15361, 1256}, {3073, 1256}, {2049, 1256}, {11265, 1256}, {13313, 1256},
    {12289, 1256}, {4097, 1256}, {6145, 1256}, {8193, 1256}, {16385, 1256}, {1025, 1256},
    {10241, 1256}, {7169, 1256}, {14337, 1256}, {9217, 1256}, {1065, 1256}, {1056, 1256},
    {1041, 932}, {1042, 949}, {1028, 950}, {2052, 20936}, {2117, 845}, {1093, 445}, {1109, 455},
    {5124, 1404}, {4100, 1004}, {1125, 465}, {1126, 466}, {1124, 464}, {1122, 462}, {1079, 437},
    {1140, 474}, {1095, 447}, {1081, 439}, {1136, 470}, {1120, 460}, {1107, 453}, {1111, 457},
    {1108, 454}, {1142, 476}, {1112, 458}, {1153, 481}, {2128, 850}, {1121, 461}, {1096, 448},
    {1094, 446}, {1047, 417}, {2072, 818}, {2073, 819}, {1072, 430}, {1074, 432}, {1113, 459},
    {1143, 477}, {1064, 428}, {1097, 449}, {1105, 451}, {1073, 431}, {1090, 442}, {1075, 433},
    {1106, 452}, {1076, 434}, {1077, 435},
};

inline bool IsLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
inline bool IsDigitChar(Char C) { return C >= u'0' && C <= u'9'; }
inline bool IsLineBreak(Char C) { return C == u'\r' || C == u'\n'; }

// A hexadecimal digit's value; anything else counts as 0.
int HexValue(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return 0;
}

// The escapes that continue a run of text: apostrophe, asterisk, colon,
// backslash, braces, bar and tilde. The optional and non-breaking hyphens
// are symbols of their own.
inline bool IsTextEscape(Char C) {
  switch (C) {
    case u'\'':
    case u'*':
    case u':':
    case u'\\':
    case u'{':
    case u'|':
    case u'}':
    case u'~':
      return true;
    default:
      return false;
  }
}

}  // namespace

// The spans view constant tables that live as long as the program, so callers may keep them.
std::span<const TRTFCodePagePair> RTFCharsetCodePages() { return kCharsetCodePages; }
std::span<const TRTFCodePagePair> RTFLanguageCodePages() { return kLanguageCodePages; }

int32_t RTFCharsetCodePage(int32_t Charset) {
  for (const TRTFCodePagePair& p : kCharsetCodePages)
    if (p.Key == Charset) return p.CodePage;
  return 0;
}

// CodePage is written only on a match: 1049 sets 1251, while an unlisted language leaves the
// caller's value as it was.
bool RTFLanguageCodePage(int32_t Lang, int32_t& CodePage) {
  for (const TRTFCodePagePair& p : kLanguageCodePages)
    if (p.Key == Lang) {
      CodePage = p.CodePage;
      return true;
    }
  return false;
}

int32_t TwipsToPixels(int32_t Value) {
  if (Value == 0) return 0;
  // Rounding alone would turn 1 to 7 twips into 0 pixels, and a thin line or small gap would
  // vanish. Negative values get no such minimum: -7 gives 0. Above 15 normal rounding applies, so
  // 22 gives 1 and 23 gives 2.
  if (Value >= 1 && Value <= 15) return 1;
  return RoundEven(Value / 15.0);
}

// Each unit of Bytes holds one byte of encoded text. Units above 0xFF cannot be bytes and are kept
// as they are, except in the symbol code page, where every unit goes through SymbolCharToUnicode.
String RTFDecodeBytes(StringView Bytes, int32_t CodePage) {
  if (CodePage == kSymbolCodePage) {
    String r(Bytes);
    for (Char& c : r) c = SymbolCharToUnicode(c);
    return r;
  }
  // Resolved first, so that the support check and the JOHAB test below see the real code page.
  if (CodePage == CP_ACP) CodePage = SystemAnsiCodePage();
  if (!IsCodePageSupported(CodePage)) throw EEncodingError(SInvalidCodePage);
  // ASCII reads as itself in every supported code page but JOHAB (whose 0x5C
  // is the won sign).
  bool ascii = CodePage != 1361;
  for (size_t i = 0; ascii && i < Bytes.size(); ++i) ascii = Bytes[i] < 0x80;
  if (ascii) return String(Bytes);
  String r;
  r.reserve(Bytes.size());
  std::string run;
  size_t i = 0;
  while (i < Bytes.size()) {
    if (Bytes[i] > 0xFF) {
      r += Bytes[i++];
      continue;
    }
    run.clear();
    // The whole stretch is converted in one call; converting byte by byte would tear two-byte
    // characters apart.
    for (; i < Bytes.size() && Bytes[i] <= 0xFF; ++i) run += static_cast<char>(Bytes[i]);
    r += CodePageToString(run, CodePage);
  }
  return r;
}

// FText points into the tokenizer's own copy, so S may go away after construction.
TRTFTokenizer::TRTFTokenizer(const String& S) : FOwn(S), FText(FOwn.data()), FSize(FOwn.size()) {
  SkipLeadingBlanks<Char>();
}

// Nothing is copied here: the caller's text must outlive the tokenizer.
TRTFTokenizer::TRTFTokenizer(StringView S, TBorrowed) : FText(S.data()), FSize(S.size()) { SkipLeadingBlanks<Char>(); }

// Bytes are read as unsigned char, so that 0x80 and above stay positive in comparisons and when
// widened to Char.
TRTFTokenizer::TRTFTokenizer(std::string_view Bytes, TBorrowed)
    : FText(Bytes.data()), FSize(Bytes.size()), FBytes(true) {
  SkipLeadingBlanks<unsigned char>();
}

template <class U>
void TRTFTokenizer::SkipLeadingBlanks() {
  const U* t = Text<U>();
  while (FAt < FSize && t[FAt] != 0 && t[FAt] <= u' ') ++FAt;
}

// A word without a number has Param -1, so a bare "\htmlrtf" starts the dropping just as
// "\htmlrtf1" does. The closing "\htmlrtf0" is itself left in Token and returned to the caller. If
// the text ends before it, the result is false.
bool TRTFTokenizer::NextToken() {
  if (!ReadNext()) return false;
  if (Token.CType == rtControlword && Token.Param != 0 && Token.Name == u"htmlrtf") {
    // Switched off: drop everything up to the switching-off word.
    do {
      if (!ReadNext()) return false;
    } while (!(Token.CType == rtControlword && Token.Param == 0 && Token.Name == u"htmlrtf"));
  }
  return true;
}

template <class U>
bool TRTFTokenizer::ReadToken() {
  const U* t = Text<U>();
  while (FAt < FSize && IsLineBreak(t[FAt])) ++FAt;
  if (FAt >= FSize || t[FAt] == 0) {
    Empty = true;
    return false;
  }
  // StartPos counts from 1 and EndPos is the offset behind the token, so together they form an
  // inclusive range from 1: a brace at offset 0 gives 1 and 1.
  Token.StartPos = static_cast<int32_t>(FAt + 1);
  // -1 stands for "no number"; only ReadControlWord replaces it.
  Token.Param = -1;
  switch (t[FAt]) {
    case u';':
      // A semicolon is a token only where a token begins. ReadText does not stop at one, so
      // "Arial;" stays a single string.
      Token.CType = rtSemicolon;
      Token.Name = u";";
      ++FAt;
      break;
    case u'{':
      Token.CType = rtGroupStart;
      Token.Name = u"{";
      ++OpenCount;
      ++FAt;
      break;
    case u'}':
      Token.CType = rtGroupEnd;
      Token.Name = u"}";
      --OpenCount;
      ++FAt;
      break;
    case u'\\': {
      const Char next = FAt + 1 < FSize ? t[FAt + 1] : 0;
      // Fewer escapes begin a text than continue one. At the start of a token "\*" and "\~" become
      // control symbols, which lets the parser test for the star after an opening brace; inside a
      // run ReadText takes them as characters.
      if (next == u'\'' || next == u'\\' || next == u'{' || next == u'}') {
        ReadText<U>();
      } else {
        ReadControlWord<U>();
        // Binary data is no RTF: it is taken whole with its word, whatever
        // braces or backslashes it holds, wherever the word stands.
        if (Token.CType == rtControlword && Token.Name == u"bin") Token.Binary = TakeRaw(Token.Param);
      }
      break;
    }
    default:
      ReadText<U>();
      break;
  }
  Token.EndPos = static_cast<int32_t>(FAt);
  return true;
}

// Expects FAt on the backslash. One space after the word or its number is a delimiter and is
// swallowed, while further spaces belong to the text: "\fs-24 x" gives the name "fs", Param -24,
// and leaves FAt on the x.
template <class U>
void TRTFTokenizer::ReadControlWord() {
  const U* t = Text<U>();
  size_t p = FAt + 1;  // after the backslash
  const size_t start = p;
  while (p < FSize && IsLetter(t[p])) ++p;
  // No letter follows, so this is a symbol of one character. At the end of the text the name stays
  // empty.
  if (p == start) {
    Token.CType = rtControlSymbol;
    Token.Name.clear();
    if (p < FSize && t[p] != 0) {
      Token.Name.assign(1, t[p]);
      ++p;
      if (p < FSize && t[p] == u' ') ++p;
    }
    FAt = p;
    return;
  }
  Token.CType = rtControlword;
  Token.Name.assign(t + start, t + p);
  FAt = p;
  // The space ends the word, so digits behind it are text: "\b 1" keeps Param at -1.
  if (p < FSize && t[p] == u' ') {
    ++FAt;
  } else if (p < FSize && (t[p] == u'-' || IsDigitChar(t[p]))) {
    // Every digit is taken; the value saturates at the 32-bit limits. A
    // minus sign without digits gives 0.
    const bool neg = t[p] == u'-';
    if (neg) ++p;
    int64_t v = 0;
    // Accumulation stops once v passes INT32_MAX, so the 64-bit value cannot overflow however many
    // digits follow: 99999999999 stops at 9999999999 and yields INT32_MAX. The limit for negatives
    // is one higher, so that -2147483648 is still exact.
    for (; p < FSize && IsDigitChar(t[p]); ++p)
      if (v <= INT32_MAX) v = v * 10 + (t[p] - u'0');
    Token.Param = neg ? (v > int64_t(INT32_MAX) + 1 ? INT32_MIN : static_cast<int32_t>(-v))
                      : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
    if (p < FSize && t[p] == u' ') ++p;
    FAt = p;
  }
}

// Gathers text up to a brace, a NUL or a backslash that is no text escape, and leaves FAt there
// for the next token. Line breaks are dropped without ending the run. A single hexadecimal escape
// makes the whole token an rtUString.
template <class U>
void TRTFTokenizer::ReadText() {
  Token.CType = rtString;
  Token.Name.clear();
  const U* t = Text<U>();
  size_t p = FAt;
  while (p < FSize) {
    const size_t run = p;
    while (p < FSize && t[p] != 0 && t[p] != u'{' && t[p] != u'}' && t[p] != u'\\' && !IsLineBreak(t[p])) ++p;
    Token.Name.append(t + run, t + p);
    if (p >= FSize || t[p] == 0 || t[p] == u'{' || t[p] == u'}') break;
    if (IsLineBreak(t[p])) {
      ++p;
      continue;
    }
    // A backslash: an escape continues the run, anything else ends it.
    if (p + 1 >= FSize || !IsTextEscape(t[p + 1])) break;
    const Char c = t[p + 1];
    p += 2;
    if (c == u'\'') {
      // DecodeHexEscapes reads from and advances FAt, so the local position is handed over and
      // fetched back.
      FAt = p;
      DecodeHexEscapes<U>();
      Token.CType = rtUString;
      p = FAt;
    } else if (c == u'~') {
      Token.Name += u'\u00A0';
    } else {
      Token.Name += c;
    }
  }
  FAt = p;
}

namespace {

// Whether Byte begins a two-byte character in a double-byte code page.
bool IsLeadByte(int32_t CodePage, int Byte) {
  // Code pages not listed here are treated as having one byte per character.
  switch (CodePage) {
    case 932:
      return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
    case 936:
    case 949:
    case 950:
    case 20936:
      return Byte >= 0x81 && Byte <= 0xFE;
    case 1361:
      return (Byte >= 0x84 && Byte <= 0xD3) || (Byte >= 0xD8 && Byte <= 0xF9);
    default:
      return false;
  }
}

}  // namespace

// Expects FAt just behind "\'". Adjacent escapes are collected before decoding, so that both
// halves of a two-byte character reach the converter together: in code page 932 "\'82\'a0" becomes
// one character.
template <class U>
void TRTFTokenizer::DecodeHexEscapes() {
  const U* t = Text<U>();
  size_t p = FAt;
  // The font's code page wins; without a font, or with 0 in it, the tokenizer's own applies.
  const int32_t cp = Font && Font->Codepage != 0 ? Font->Codepage : CodePage;
  String bytes;
  bool lead = false;  // the last byte begins a two-byte character
  for (;;) {
    // Two characters make a byte, whatever they are; a bad digit counts as 0.
    int value = 0;
    int digits = 0;
    for (; digits < 2 && p < FSize && t[p] != 0; ++digits, ++p) value = value * 16 + HexValue(t[p]);
    if (digits == 0) break;
    bytes += static_cast<Char>(value);
    // A byte following a lead byte is a trail byte even if its value lies in the lead range: in
    // 936 "\'b0\'a1" is one character, and A1 must not claim the byte after it.
    lead = !lead && IsLeadByte(cp, value);
    // Writers escape only the lead byte of a two-byte character whose
    // trail byte is ASCII: that byte follows as it is, or escaped when it
    // is a backslash or a brace.
    if (lead && p < FSize) {
      // In 932 "\'83A" gives the bytes 83 41, one character. Bare backslashes and braces are
      // excluded because they are RTF syntax.
      if (t[p] >= 0x40 && t[p] <= 0x7E && t[p] != u'\\' && t[p] != u'{' && t[p] != u'}') {
        bytes += static_cast<Char>(t[p++]);
        lead = false;
      } else if (p + 1 < FSize && t[p] == u'\\' && (t[p + 1] == u'\\' || t[p + 1] == u'{' || t[p + 1] == u'}')) {
        // The escaping backslash is dropped and only the character behind it becomes the trail
        // byte.
        bytes += static_cast<Char>(t[p + 1]);
        p += 2;
        lead = false;
      }
    }
    if (!(p + 1 < FSize && t[p] == u'\\' && t[p + 1] == u'\'')) break;
    p += 2;
  }
  FAt = p;
  // Nothing was read, so decoding, which throws for an unsupported code page, is not attempted.
  if (bytes.empty()) return;
  Token.Name += RTFDecodeBytes(bytes, cp);
}

void TRTFTokenizer::SkipUnicodeFallback() { FBytes ? SkipFallback<unsigned char>() : SkipFallback<Char>(); }

// Skips UnicodeSymbolTail characters from FAt, where a hexadecimal escape counts as one: with a
// tail of 1, "\'3f" moves FAt by four units.
template <class U>
void TRTFTokenizer::SkipFallback() {
  const U* t = Text<U>();
  size_t p = FAt;
  for (int32_t n = UnicodeSymbolTail; n > 0 && p < FSize && t[p] != 0; --n) {
    if (t[p] == u'\\' && p + 1 < FSize && t[p + 1] == u'\'') {
      p += 2;
      for (int k = 0; k < 2 && p < FSize && t[p] != 0; ++k) ++p;
    } else {
      ++p;
    }
  }
  FAt = p;
}

String TRTFTokenizer::TakeRaw(int32_t Count) {
  // A negative count, such as the -1 of a "\bin" without a number, takes nothing; one past the end
  // takes what is left.
  const auto n = static_cast<size_t>(std::clamp<int64_t>(Count, 0, static_cast<int64_t>(FSize - FAt)));
  String r;
  if (FBytes) {
    const unsigned char* t = Text<unsigned char>() + FAt;
    // Each byte becomes one Char from 0 to 255, NULs included.
    r.assign(t, t + n);
  } else {
    r.assign(Text<Char>() + FAt, n);
  }
  FAt += n;
  return r;
}

// Searches from FAt to the real end, past any NUL, without moving the position.
bool TRTFTokenizer::RestHolds(std::string_view Ascii) const {
  if (FBytes) return memmem(Text<char>() + FAt, FSize - FAt, Ascii.data(), Ascii.size()) != nullptr;
  const String word(Ascii.begin(), Ascii.end());
  return StringView(Text<Char>() + FAt, FSize - FAt).find(word) != StringView::npos;
}

bool TRTFTokenizer::NextIsControlWord(StringView Name) const {
  return FBytes ? NextIsWord<unsigned char>(Name) : NextIsWord<Char>(Name);
}

template <class U>
bool TRTFTokenizer::NextIsWord(StringView Name) const {
  const U* t = Text<U>();
  size_t p = FAt;
  while (p < FSize && IsLineBreak(t[p])) ++p;
  // Room is needed for the backslash, the name and one more unit, which keeps the reads below
  // inside the text.
  if (FSize - p < Name.size() + 2 || t[p] != u'\\') return false;
  if (!std::equal(Name.begin(), Name.end(), t + p + 1)) return false;
  const Char c = t[p + 1 + Name.size()];
  return c == u'-' || IsDigitChar(c);
}

}  // namespace ht
