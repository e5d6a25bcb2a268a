#include "htrtf/rtftokenizer.h"

#include <algorithm>
#include <string>

#include "base/exceptions.h"
#include "htrtf/symbolfont.h"
#include "htutils/codepages.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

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

std::span<const TRTFCodePagePair> RTFCharsetCodePages() { return kCharsetCodePages; }
std::span<const TRTFCodePagePair> RTFLanguageCodePages() { return kLanguageCodePages; }

int32_t RTFCharsetCodePage(int32_t Charset) {
  for (const TRTFCodePagePair& p : kCharsetCodePages)
    if (p.Key == Charset) return p.CodePage;
  return 0;
}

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
  if (Value >= 1 && Value <= 15) return 1;
  return RoundEven(Value / 15.0);
}

String RTFDecodeBytes(StringView Bytes, int32_t CodePage) {
  if (CodePage == kSymbolCodePage) {
    String r(Bytes);
    for (Char& c : r) c = SymbolCharToUnicode(c);
    return r;
  }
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
    for (; i < Bytes.size() && Bytes[i] <= 0xFF; ++i) run += static_cast<char>(Bytes[i]);
    r += CodePageToString(run, CodePage);
  }
  return r;
}

TRTFTokenizer::TRTFTokenizer(const String& S) : SP(S) { SkipLeadingBlanks(); }

TRTFTokenizer::TRTFTokenizer(StringView S, TBorrowed) {
  SP.InitBorrowed(S);
  SkipLeadingBlanks();
}

void TRTFTokenizer::SkipLeadingBlanks() {
  const Char* p = SP.PTail();
  const Char* e = SP.PEnd();
  while (p < e && *p != 0 && *p <= u' ') ++p;
  SP.Skip(static_cast<int>(p - SP.PTail()));
}

bool TRTFTokenizer::NextToken() {
  if (!ReadToken()) return false;
  if (Token.CType == rtControlword && Token.Param != 0 && Token.Name == u"htmlrtf") {
    // Switched off: drop everything up to the switching-off word.
    do {
      if (!ReadToken()) return false;
    } while (!(Token.CType == rtControlword && Token.Param == 0 && Token.Name == u"htmlrtf"));
  }
  return true;
}

bool TRTFTokenizer::ReadToken() {
  const Char* p = SP.PTail();
  const Char* e = SP.PEnd();
  while (p < e && IsLineBreak(*p)) ++p;
  SP.Skip(static_cast<int>(p - SP.PTail()));
  if (p >= e || *p == 0) {
    Empty = true;
    return false;
  }
  Token.StartPos = SP.Pos();
  Token.Param = -1;
  switch (*p) {
    case u';':
      Token.CType = rtSemicolon;
      Token.Name = u";";
      SP.Skip(1);
      break;
    case u'{':
      Token.CType = rtGroupStart;
      Token.Name = u"{";
      ++OpenCount;
      SP.Skip(1);
      break;
    case u'}':
      Token.CType = rtGroupEnd;
      Token.Name = u"}";
      --OpenCount;
      SP.Skip(1);
      break;
    case u'\\':
      if (p + 1 < e && (p[1] == u'\'' || p[1] == u'\\' || p[1] == u'{' || p[1] == u'}')) {
        ReadText();
      } else {
        ReadControlWord();
        // Binary data is no RTF: it is taken whole with its word, whatever
        // braces or backslashes it holds, wherever the word stands.
        if (Token.CType == rtControlword && Token.Name == u"bin") Token.Binary = TakeRaw(Token.Param);
      }
      break;
    default:
      ReadText();
      break;
  }
  Token.EndPos = SP.Pos() - 1;
  return true;
}

void TRTFTokenizer::ReadControlWord() {
  const Char* p = SP.PTail() + 1;  // after the backslash
  const Char* e = SP.PEnd();
  const Char* start = p;
  while (p < e && IsLetter(*p)) ++p;
  if (p == start) {
    Token.CType = rtControlSymbol;
    Token.Name.clear();
    if (p < e && *p != 0) {
      Token.Name.assign(1, *p);
      ++p;
      if (p < e && *p == u' ') ++p;
    }
    SP.Skip(static_cast<int>(p - SP.PTail()));
    return;
  }
  Token.CType = rtControlword;
  Token.Name.assign(start, p);
  SP.Skip(static_cast<int>(p - SP.PTail()));
  if (p < e && *p == u' ') {
    SP.Skip(1);
  } else if (p < e && (*p == u'-' || IsDigitChar(*p))) {
    Token.Param = SP.ReadInt();
    if (!SP.Empty() && SP.Current() == u' ') SP.Skip(1);
  }
}

void TRTFTokenizer::ReadText() {
  Token.CType = rtString;
  Token.Name.clear();
  const Char* p = SP.PTail();
  const Char* e = SP.PEnd();
  while (p < e) {
    const Char* run = p;
    while (p < e && *p != 0 && *p != u'{' && *p != u'}' && *p != u'\\' && !IsLineBreak(*p)) ++p;
    Token.Name.append(run, p);
    if (p >= e || *p == 0 || *p == u'{' || *p == u'}') break;
    if (IsLineBreak(*p)) {
      ++p;
      continue;
    }
    // A backslash: an escape continues the run, anything else ends it.
    if (p + 1 >= e || !IsTextEscape(p[1])) break;
    const Char c = p[1];
    p += 2;
    if (c == u'\'') {
      SP.Skip(static_cast<int>(p - SP.PTail()));
      DecodeHexEscapes();
      Token.CType = rtUString;
      p = SP.PTail();
    } else if (c == u'~') {
      Token.Name += u'\u00A0';
    } else {
      Token.Name += c;
    }
  }
  SP.Skip(static_cast<int>(p - SP.PTail()));
}

namespace {

// Whether Byte begins a two-byte character in a double-byte code page.
bool IsLeadByte(int32_t CodePage, int Byte) {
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

void TRTFTokenizer::DecodeHexEscapes() {
  const Char* p = SP.PTail();
  const Char* e = SP.PEnd();
  const int32_t cp = Font && Font->Codepage != 0 ? Font->Codepage : CodePage;
  String bytes;
  bool lead = false;  // the last byte begins a two-byte character
  for (;;) {
    // Two characters make a byte, whatever they are; a bad digit counts as 0.
    int value = 0;
    int digits = 0;
    for (; digits < 2 && p < e && *p != 0; ++digits, ++p) value = value * 16 + HexValue(*p);
    if (digits == 0) break;
    bytes += static_cast<Char>(value);
    lead = !lead && IsLeadByte(cp, value);
    // Writers escape only the lead byte of a two-byte character whose
    // trail byte is ASCII: that byte follows as it is, or escaped when it
    // is a backslash or a brace.
    if (lead && p < e) {
      if (*p >= 0x40 && *p <= 0x7E && *p != u'\\' && *p != u'{' && *p != u'}') {
        bytes += *p++;
        lead = false;
      } else if (p + 1 < e && p[0] == u'\\' && (p[1] == u'\\' || p[1] == u'{' || p[1] == u'}')) {
        bytes += p[1];
        p += 2;
        lead = false;
      }
    }
    if (!(p + 1 < e && p[0] == u'\\' && p[1] == u'\'')) break;
    p += 2;
  }
  SP.Skip(static_cast<int>(p - SP.PTail()));
  if (bytes.empty()) return;
  Token.Name += RTFDecodeBytes(bytes, cp);
}

void TRTFTokenizer::SkipUnicodeFallback() {
  const Char* p = SP.PTail();
  const Char* e = SP.PEnd();
  for (int32_t n = UnicodeSymbolTail; n > 0 && p < e && *p != 0; --n) {
    if (p[0] == u'\\' && p + 1 < e && p[1] == u'\'') {
      p += 2;
      for (int k = 0; k < 2 && p < e && *p != 0; ++k) ++p;
    } else {
      ++p;
    }
  }
  SP.Skip(static_cast<int>(p - SP.PTail()));
}

String TRTFTokenizer::TakeRaw(int32_t Count) {
  const int64_t n = std::clamp<int64_t>(Count, 0, SP.PEnd() - SP.PTail());
  String r(SP.PTail(), static_cast<size_t>(n));
  SP.Skip(static_cast<int>(n));
  return r;
}

bool TRTFTokenizer::NextIsControlWord(StringView Name) const {
  const Char* p = SP.PTail();
  const Char* e = SP.PEnd();
  while (p < e && IsLineBreak(*p)) ++p;
  if (e - p < static_cast<ptrdiff_t>(Name.size()) + 2 || *p != u'\\') return false;
  if (StringView(p + 1, Name.size()) != Name) return false;
  const Char c = p[1 + Name.size()];
  return c == u'-' || IsDigitChar(c);
}

}  // namespace ht
