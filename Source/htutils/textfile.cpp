/*
 * Loads and saves text and byte files, converts to and from base64, and reads dates by mask.
 * Loaded text passes from raw bytes through DecodeText, and the saving functions meet in
 * WriteFile. The base64 writers share EncodeBase64 and differ in line length. ParseDateTimeMask
 * walks mask and text side by side, collects the fields, then checks their ranges and joins them
 * into one value.
 */
#include "htutils/textfile.h"

#include <algorithm>

#include "base/exceptions.h"
#include "base/format.h"
#include "base/numconv.h"
#include "base/stream.h"
#include "htutils/codepages.h"

namespace ht {

// --- files ----------------------------------------------------------------------

RawByteString LoadFileBytes(const String& FileName) {
  std::vector<uint8_t> b = ReadFileBytes(FileName);
  return RawByteString(b.begin(), b.end());
}

namespace {

// Units are put together from single bytes, so neither the alignment of B nor the machine's byte
// order matters. B must hold at least From bytes, because the start pointer is formed whatever the
// length.
String Utf16Text(std::string_view B, size_t From, bool BigEndian) {
  size_t n = B.size() > From ? (B.size() - From) / 2 : 0;  // an odd last byte is dropped
  String r(n, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(B.data()) + From;
  for (size_t i = 0; i < n; ++i, p += 2)
    r[i] = BigEndian ? static_cast<Char>(p[0] << 8 | p[1]) : static_cast<Char>(p[0] | p[1] << 8);
  return r;
}

void WriteFile(const String& FileName, std::string_view Head, std::string_view Body) {
  TFileStream f(FileName, fmCreate);
  f.WriteBuffer(Head.data(), static_cast<int64_t>(Head.size()));
  f.WriteBuffer(Body.data(), static_cast<int64_t>(Body.size()));
}

}  // namespace

String LoadTextFile(const String& FileName) { return DecodeText(LoadFileBytes(FileName)); }

String DecodeText(std::string_view b) {
  if (b.size() < 2) return AnsiToString(b);
  auto b0 = static_cast<unsigned char>(b[0]);
  auto b1 = static_cast<unsigned char>(b[1]);
  if (b0 == 0xFF && b1 == 0xFE) return Utf16Text(b, 2, false);
  if (b0 == 0xFE && b1 == 0xFF) return Utf16Text(b, 2, true);
  // Matches unmarked text whose first character is below U+0100, such as 41 00 for "A".
  if (b1 == 0) return Utf16Text(b, 0, false);
  // Two bytes of the mark are tested but three are dropped; the min keeps substr from throwing
  // when the data is just EF BB.
  if (b0 == 0xEF && b1 == 0xBB) return UTF8ToString(b.substr(std::min<size_t>(3, b.size())));
  return AnsiToString(b);
}

void SaveTextFile(StringView Text, const String& FileName) {
  std::string body;
  body.reserve(Text.size() * 2);
  for (Char c : Text) {
    body += static_cast<char>(c & 0xFF);
    body += static_cast<char>(c >> 8);
  }
  WriteFile(FileName, "\xFF\xFE", body);
}

void SaveRawFile(std::string_view Bytes, const String& FileName) { WriteFile(FileName, {}, Bytes); }

void SaveUTF8File(std::string_view Bytes, const String& FileName) { WriteFile(FileName, {}, Bytes); }

// --- base64 ---------------------------------------------------------------------

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends the encoding of Bytes; LineLength 0 means one line.
void EncodeBase64(std::string_view Bytes, size_t LineLength, String& Out) {
  const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
  size_t n = Bytes.size();
  size_t chars = 4 * ((n + 2) / 3);
  // Counts breaks between lines only. With 76 characters a line, 57 bytes give 76 characters and
  // no break, while 58 bytes give 80 characters and one.
  size_t breaks = (LineLength && chars) ? (chars - 1) / LineLength : 0;
  Out.reserve(Out.size() + chars + 2 * breaks);
  size_t col = 0;
  // The break is written before the character that would overflow the line, so the output never
  // ends in CR LF.
  auto put = [&](char c) {
    if (LineLength && col == LineLength) {
      Out += u"\r\n";
      col = 0;
    }
    Out += static_cast<Char>(c);
    ++col;
  };
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
    put(kBase64[v >> 18]);
    put(kBase64[(v >> 12) & 63]);
    put(kBase64[(v >> 6) & 63]);
    put(kBase64[v & 63]);
  }
  // One or two bytes remain, and the missing ones count as zero bits. The single byte 4D gives the
  // values 19 and 16, hence "TQ==".
  if (i < n) {
    uint32_t v = uint32_t(p[i]) << 16 | (i + 1 < n ? uint32_t(p[i + 1]) << 8 : 0);
    put(kBase64[v >> 18]);
    put(kBase64[(v >> 12) & 63]);
    put(i + 1 < n ? kBase64[(v >> 6) & 63] : '=');
    put('=');
  }
}

int Base64Value(Char C) {
  if (C >= u'A' && C <= u'Z') return C - u'A';
  if (C >= u'a' && C <= u'z') return C - u'a' + 26;
  if (C >= u'0' && C <= u'9') return C - u'0' + 52;
  if (C == u'+') return 62;
  if (C == u'/') return 63;
  return -1;
}

}  // namespace

String BytesToBase64(std::string_view Bytes) {
  String r;
  EncodeBase64(Bytes, 76, r);
  return r;
}

String StrToBase64(StringView S) { return BytesToBase64(StringToUTF8(S)); }

String FastBase64Encode(std::string_view Bytes) {
  String r;
  EncodeBase64(Bytes, 0, r);
  return r;
}

TBytes Base64ToBytes(StringView S) {
  TBytes r;
  r.reserve(S.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  for (Char c : S) {
    if (c == u'=') break;
    int v = Base64Value(c);
    if (v < 0) continue;
    // At most 12 bits are pending here, so the 24-bit mask loses nothing still needed. For "TQ==",
    // 19 and 16 make 1232 with 12 bits; shifting right by 4 yields 4D, and the 4 bits left over at
    // "=" are dropped.
    acc = (acc << 6 | static_cast<uint32_t>(v)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      r.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return r;
}

// --- dates ----------------------------------------------------------------------

namespace {

[[noreturn]] void MaskError(StringView S, StringView Mask) {
  throw EConvertError(Format(SDateMaskError, {S, Mask}));
}

// An optionally signed decimal integer filling T; false otherwise.
bool TextToInt(StringView T, int& V) {
  int64_t v;
  if (!TryDecimalToInt64(T, v)) return false;
  V = static_cast<int>(std::clamp<int64_t>(v, -99999, 99999));  // far beyond every field's range
  return true;
}

// January 7 ... December 8: the full English names' lengths.
constexpr int kMonthNameLength[] = {7, 8, 5, 5, 3, 4, 4, 6, 9, 7, 8, 8};

// Month of the name at index I of S (0 when not recognised); Russian
// lower-case names only when Cyrillic is allowed.
int RecogniseMonth(StringView S, size_t I, bool Cyrillic) {
  // Three characters must be present, since all three are read before any is compared. The result
  // 0 also stands for an unknown name, so callers must test it before using it as a month or
  // index.
  if (I + 2 >= S.size()) return 0;
  Char c1 = AsciiLower(S[I]), c2 = AsciiLower(S[I + 1]), c3 = AsciiLower(S[I + 2]);
  if (Cyrillic && c1 > 0x80) {
    switch (c1) {
      case 0x0430: return c2 == 0x043F ? 4 : (c2 == 0x0432 ? 8 : 0);
      case 0x0434: return c2 == 0x0435 ? 12 : 0;
      case 0x0438: return c3 == 0x043D ? 6 : (c3 == 0x043B ? 7 : 0);
      case 0x043C: return c3 == 0x0440 ? 3 : ((c3 == 0x0439 || c3 == 0x044F) ? 5 : 0);
      case 0x043D: return c2 == 0x043E ? 11 : 0;
      case 0x043E: return c2 == 0x043A ? 10 : 0;
      case 0x0441: return c2 == 0x0435 ? 9 : 0;
      case 0x0444: return c2 == 0x0435 ? 2 : 0;
      case 0x044F: return 1;
      default: return 0;
    }
  }
  switch (c1) {
    case u'a': return c2 == u'p' ? 4 : (c2 == u'u' ? 8 : 0);
    case u'd': return c2 == u'e' ? 12 : 0;
    case u'f': return c2 == u'e' ? 2 : 0;
    case u'j': return c2 == u'a' ? 1 : (c3 == u'n' ? 6 : (c3 == u'l' ? 7 : 0));
    case u'm': return c3 == u'r' ? 3 : (c3 == u'y' ? 5 : 0);
    case u'n': return c2 == u'o' ? 11 : 0;
    case u'o': return c2 == u'c' ? 10 : 0;
    case u's': return c2 == u'e' ? 9 : 0;
    default: return 0;
  }
}

// Judges by length and third character alone: "05.03.2024" gives dd.mm.yyyy and "05-Mar-2024"
// gives dd-mmm-yyyy. An empty result makes the caller return 0 instead of raising an error. The
// views point to literals, so they stay valid after the return.
StringView ChooseMask(StringView S) {
  size_t L = S.size();
  Char c3 = L >= 3 ? S[2] : u'\0';
  if (L <= 11) {
    if (c3 == u'.') return L == 10 ? u"dd.mm.yyyy" : (L == 8 ? u"dd.mm.yy" : u"");
    return L == 10 ? u"yyyy-mm-dd" : (L == 11 ? u"dd-mmm-yyyy" : u"dd-mmm-yy");
  }
  if (c3 == u'.') {
    switch (L) {
      case 19: return u"dd.mm.yyyy hh:nn:ss";
      case 18: return u"dd.mm.yyyy h:nn:ss";
      case 16: return u"dd.mm.yyyy hh:nn";
      case 15: return u"dd.mm.yyyy h:nn";
      case 14: return u"dd.mm.yy hh:nn";
      case 13: return u"dd.mm.yy h:nn";
      default: return u"";
    }
  }
  if (c3 == u'-') return u"dd-mmm-yyyy hh:nn:ss";
  return u"yyyy-mm-dd hh:nn:ss";
}

}  // namespace

TDateTime ParseDateTimeMask(StringView S, StringView Mask) {
  if (S.empty()) return 0;
  if (Mask == u"cisco") {
    String t(S);
    // Rewrites the text for an ordinary mask: what precedes and includes "=" goes, then a leading
    // "*". From "*12:34:56.789 UTC Mar 5 2024" the first 8 and the last 11 characters make
    // "12:34:56 Mar 5 2024". The recursive call has another mask, so it goes no deeper.
    Delete(t, 1, Pos(u'=', t));
    if (!t.empty() && t[0] == u'*') t.erase(0, 1);
    String u = Copy(t, 1, 8) + u" " + Trim(Copy(t, Length(t) - 10, 11));
    return ParseDateTimeMask(u, u"hh:nn:ss mmm d yyyy");
  }
  if (Mask.empty()) {
    Mask = ChooseMask(S);
    if (Mask.empty()) return 0;
  }

  const size_t L = S.size();
  // Fields are 16-bit unsigned: a negative number read where negatives are
  // not rejected becomes large and fails the range checks.
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool hasDate = false, hasTime = false, afternoon = false;
  size_t mi = 0;  // mask index
  size_t p = 0;   // text index (0-based)
  auto run = [&](Char c) {
    size_t k = 0;
    while (mi + k < Mask.size() && Mask[mi + k] == c) ++k;
    return k;
  };
  // Takes two characters, or the one that is left at the end of the text. The text index still
  // moves by 2 and may pass L, which the loop condition then catches.
  auto field2 = [&](bool DoTrim) {
    String t = Copy(S, static_cast<int>(p) + 1, 2);
    if (DoTrim) t = Trim(t);
    int v = 0;
    if (!TextToInt(t, v)) MaskError(S, Mask);
    p += 2;
    return v;
  };
  // "d", "m" and "h": one digit when the mask letter is single and the next
  // text character is no digit, otherwise two characters.
  auto oneOrTwo = [&](bool Single) -> int {
    // With "d.m.yyyy", "5.3.2024" reads day 5 and stops at the point, while "15.3.2024" falls
    // through to the two-character read.
    if (Single && p + 1 < L && !IsDigit(S[p + 1])) {
      int v = S[p] < u'0' ? 0 : S[p] - u'0';
      ++p;
      return v;
    }
    return field2(true);
  };

  // The condition p < L keeps S[p] and L - p valid in every branch. The walk ends when either side
  // runs out: "2024-03-05 10:20" under "yyyy-mm-dd hh:nn:ss" leaves the seconds 0, and text beyond
  // the mask is ignored.
  while (mi < Mask.size() && p < L) {
    Char c = Mask[mi];
    if (c == u'd') {
      size_t k = std::min<size_t>(run(c), 2);
      day = static_cast<uint16_t>(oneOrTwo(k == 1));
      mi += k;
      hasDate = true;
    } else if (c == u'm') {
      size_t k = std::min<size_t>(run(c), 4);
      if (k <= 2) {
        int v = oneOrTwo(k == 1);
        if (v < 0) MaskError(S, Mask);
        month = static_cast<uint16_t>(v);
      } else {
        // An unknown name leaves month as it was, normally 0, which the range check after the loop
        // rejects.
        int m = RecogniseMonth(S, p, true);
        if (m) month = static_cast<uint16_t>(m);
        if (k == 3) {
          p += 3;
        } else {
          while (p < L && ((S[p] >= u'a' && S[p] <= u'z') || (S[p] >= u'A' && S[p] <= u'Z') || S[p] > 0x80)) ++p;
        }
      }
      mi += k;
      hasDate = true;
    } else if (c == u'M' && run(c) >= 3) {
      int m = RecogniseMonth(S, p, false);
      if (m) {
        month = static_cast<uint16_t>(m);
        // The text index moves by the length of the full English name, so this mask expects names
        // written out: "March 5 2024" gives month 3 and moves on by 5.
        p += static_cast<size_t>(kMonthNameLength[m - 1]);
      }
      mi += 3;
      hasDate = true;
    } else if (c == u'y') {
      bool four = mi + 2 < Mask.size() && Mask[mi + 2] == u'y';
      size_t left = L - p;
      // A four-letter year also accepts two digits when just two characters are left or the third
      // is no digit. "05.03.24" under "dd.mm.yyyy" therefore reads 24, and the mask still advances
      // by 4.
      if (four && !(left == 2 || (left >= 3 && !IsDigit(S[p + 2])))) {
        if (left < 4) MaskError(S, Mask);
        String t = Trim(Copy(S, static_cast<int>(p) + 1, 4));
        int v = 0;
        if (!TextToInt(t, v) || v < 0) MaskError(S, Mask);
        year = static_cast<uint16_t>(v);
        p += 4;
      } else {
        int v = field2(true);
        // Two-digit years cover 1960 to 2059: 59 becomes 2059 and 60 becomes 1960.
        year = static_cast<uint16_t>(v > 59 ? v + 1900 : v + 2000);
      }
      mi += four ? 4 : std::min<size_t>(run(c), 2);
      hasDate = true;
    } else if (c == u'h') {
      size_t k = std::min<size_t>(run(c), 2);
      hour = static_cast<uint16_t>(oneOrTwo(k == 1));
      mi += k;
      hasTime = true;
    } else if (c == u'n') {
      int v = field2(true);
      if (v < 0) MaskError(S, Mask);
      minute = static_cast<uint16_t>(v);
      mi += std::min<size_t>(run(c), 2);
      hasTime = true;
    } else if (c == u's') {
      int v = field2(false);
      if (v < 0) MaskError(S, Mask);
      second = static_cast<uint16_t>(v);
      mi += std::min<size_t>(run(c), 2);
      hasTime = true;
    } else if (c == u'p') {
      afternoon = S[p] != u'a';
      p += 2;
      mi += std::min<size_t>(run(c), 2);
    } else {
      // Any other mask character skips one text character without comparing them, so a "T" may
      // stand where the mask has a space.
      ++mi;
      ++p;
    }
  }

  TDateTime result = 0;
  if (hasDate) {
    // Day 31 passes here for every month; whether the month has that day is left to EncodeDate.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year > 9999) MaskError(S, Mask);
    result = EncodeDate(year, month, day);
  }
  if (hasTime) {
    // Applied after the walk, when the hour is known wherever the marker stood: 3 becomes 15,
    // while 12 stays 12.
    if (afternoon && hour < 12) hour = static_cast<uint16_t>(hour + 12);
    if (hour > 23 || minute > 59 || second > 59) MaskError(S, Mask);
    // Time is added as a fraction of a day: 18:00:00 is 64800 / 86400 = 0.75. Without a date the
    // result is this fraction alone.
    result += (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  }
  return result;
}

}  // namespace ht
