#include "base/ustring.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/hugepages.h"
#include "base/utf8writer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ht {

int Pos(StringView Sub, StringView S, int Offset) {
  if (Sub.empty() || Offset < 1 || Offset > Length(S)) return 0;
  size_t p = S.find(Sub, static_cast<size_t>(Offset - 1));
  return p == StringView::npos ? 0 : static_cast<int>(p) + 1;
}

int Pos(Char C, StringView S, int Offset) {
  if (Offset < 1 || Offset > Length(S)) return 0;
  size_t p = S.find(C, static_cast<size_t>(Offset - 1));
  return p == StringView::npos ? 0 : static_cast<int>(p) + 1;
}

String Copy(StringView S, int Index, int Count) {
  if (Index < 1) Index = 1;
  int len = Length(S);
  if (Index > len || Count <= 0) return String();
  int avail = len - Index + 1;
  if (Count > avail) Count = avail;
  return String(S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count)));
}

void Delete(String& S, int Index, int Count) {
  int len = Length(S);
  if (Index < 1 || Index > len || Count <= 0) return;
  int avail = len - Index + 1;
  if (Count > avail) Count = avail;
  S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

void Insert(StringView Sub, String& S, int Index) {
  if (Index < 1) Index = 1;
  if (Index > Length(S) + 1) Index = Length(S) + 1;
  S.insert(static_cast<size_t>(Index - 1), Sub);
}

Char AsciiLower(Char C) { return (C >= u'A' && C <= u'Z') ? static_cast<Char>(C + 32) : C; }
Char AsciiUpper(Char C) { return (C >= u'a' && C <= u'z') ? static_cast<Char>(C - 32) : C; }

String LowerCase(StringView S) {
  String r(S);
  for (auto& c : r) c = AsciiLower(c);
  return r;
}

String UpperCase(StringView S) {
  String r(S);
  for (auto& c : r) c = AsciiUpper(c);
  return r;
}

int CompareText(StringView A, StringView B) {
  size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<int>(AsciiUpper(A[i])) - static_cast<int>(AsciiUpper(B[i]));
    if (d) return d;
  }
  return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

bool SameText(StringView A, StringView B) {
  return A.size() == B.size() && CompareText(A, B) == 0;
}

int CompareStr(StringView A, StringView B) {
  size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    int d = static_cast<int>(A[i]) - static_cast<int>(B[i]);
    if (d) return d;
  }
  return static_cast<int>(A.size()) - static_cast<int>(B.size());
}

String TrimLeft(StringView S) {
  size_t i = 0;
  while (i < S.size() && S[i] <= u' ') ++i;
  return String(S.substr(i));
}

String TrimRight(StringView S) {
  size_t n = S.size();
  while (n > 0 && S[n - 1] <= u' ') --n;
  return String(S.substr(0, n));
}

String Trim(StringView S) {
  size_t i = 0, n = S.size();
  while (i < n && S[i] <= u' ') ++i;
  while (n > i && S[n - 1] <= u' ') --n;
  return String(S.substr(i, n - i));
}

String UIntToStr(uint64_t Value) {
  Char buf[24];
  int p = 24;
  do {
    buf[--p] = static_cast<Char>(u'0' + Value % 10);
    Value /= 10;
  } while (Value);
  return String(buf + p, buf + 24);
}

String IntToStr(int64_t Value) {
  if (Value < 0) {
    // Negate in unsigned arithmetic so INT64_MIN is written in full.
    return u"-" + UIntToStr(0 - static_cast<uint64_t>(Value));
  }
  return UIntToStr(static_cast<uint64_t>(Value));
}

String IntToHex(uint64_t Value, int Digits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  String r;
  do {
    r.insert(r.begin(), kHex[Value & 15]);
    Value >>= 4;
  } while (Value);
  while (Length(r) < Digits) r.insert(r.begin(), u'0');
  return r;
}

// Hands a full block over; a block holds kBlock bytes and the one
// character (at most 4 bytes) written past it.
void TUtf8Writer::Flush() {
  if (FCount < kBlock) return;
  FSink(FContext, FBuf, FCount);
  FCount = 0;
}

void TUtf8Writer::Put(uint32_t C) {
  char* b = FBuf + FCount;
  if (C < 0x80) {
    b[0] = static_cast<char>(C);
    FCount += 1;
  } else if (C < 0x800) {
    b[0] = static_cast<char>(0xC0 | (C >> 6));
    b[1] = static_cast<char>(0x80 | (C & 0x3F));
    FCount += 2;
  } else if (C < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (C >> 12));
    b[1] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (C & 0x3F));
    FCount += 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (C >> 18));
    b[1] = static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (C & 0x3F));
    FCount += 4;
  }
}

void TUtf8Writer::Add(StringView S) {
  // Encoded into a small buffer handed over block by block: appending a
  // byte at a time checks the string's capacity for every byte, which made
  // this the largest cost of saving a document.
  const size_t size = S.size();
  if (size == 0) return;
  size_t i = 0;
  if (FHigh) {
    const uint32_t high = FHigh;
    FHigh = 0;
    Flush();
    if (S[0] >= 0xDC00 && S[0] <= 0xDFFF) {
      Put(0x10000 + ((high - 0xD800) << 10) + (S[0] - 0xDC00));
      i = 1;
    } else {
      Put(0xFFFD);
    }
  }
  for (; i < size; ++i) {
    Flush();
    // A run of ASCII, most of a typical document, in one tight loop, four
    // units a step while they last.
    const size_t room = std::min(size - i, kBlock - FCount);
    size_t k = 0;
    while (std::endian::native == std::endian::little && k + 4 <= room) {
      uint64_t units;
      std::memcpy(&units, S.data() + i + k, sizeof units);
      if (units & 0xFF80FF80FF80FF80ull) break;
      char* b = FBuf + FCount + k;
      b[0] = static_cast<char>(units);
      b[1] = static_cast<char>(units >> 16);
      b[2] = static_cast<char>(units >> 32);
      b[3] = static_cast<char>(units >> 48);
      k += 4;
    }
    while (k < room && S[i + k] < 0x80) {
      FBuf[FCount + k] = static_cast<char>(S[i + k]);
      ++k;
    }
    FCount += k;
    i += k;
    if (i >= size) break;
    if (k == room) {
      --i;  // the block is full: the character is read again after it
      continue;
    }
    uint32_t c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == size) {
        FHigh = static_cast<Char>(c);  // its pair may open the next piece
        break;
      }
      if (S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    Put(c);
  }
}

void TUtf8Writer::Finish() {
  if (FHigh) {
    FHigh = 0;
    Flush();
    Put(0xFFFD);
  }
  Drain();
}

UTF8String StringToUTF8(StringView S) {
  UTF8String out;
  out.reserve(S.size() + S.size() / 2);
  TUtf8Writer w([](void* Out, const char* Data, size_t Size) { static_cast<UTF8String*>(Out)->append(Data, Size); },
                &out);
  w.Add(S);
  w.Finish();
  return out;
}

String UTF8ToString(std::string_view S) {
  // No byte yields more than one UTF-16 unit (a four-byte sequence yields
  // two), so the input's length is reserved at once. The text is decoded
  // into a small buffer and appended block by block: sizing the result
  // first would fill it with zeros only to overwrite them. Runs of ASCII,
  // most of a typical document, are widened sixteen (or eight) bytes at a time.
  String out;
  out.reserve(RoomForHugePages(S.size() * sizeof(Char)) / sizeof(Char));
  AdviseHugePages(out.data(), out.capacity() * sizeof(Char));
  // 2 KB a block: a copy that size stays a plain vector loop.
  constexpr size_t kBlock = 1024;
  Char block[kBlock];
  Char* o = block;
  const char* p = S.data();
  const char* const e = p + S.size();
  while (p < e) {
    // Room for an ASCII step of eight units, or for the two units of one
    // character after the ASCII steps.
    if (o > block + kBlock - 8) {
      out.append(block, static_cast<size_t>(o - block));
      o = block;
    }
    // The wide steps start at an ASCII byte: in other scripts a character
    // rarely begins a run.
    if (static_cast<uint8_t>(*p) < 0x80) {
#if defined(__SSE2__)
      // Sixteen at a step where the target has the registers.
      for (size_t steps = std::min<size_t>((e - p) / 16, (block + kBlock - 2 - o) / 16); steps > 0; --steps) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(v) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
        p += 16;
        o += 16;
      }
#endif
      for (size_t steps = std::min<size_t>((e - p) / 8, (block + kBlock - 2 - o) / 8); steps > 0; --steps) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull) break;
        for (int k = 0; k < 8; ++k) o[k] = static_cast<uint8_t>(p[k]);
        p += 8;
        o += 8;
      }
    }
    if (p >= e) break;
    uint8_t b = static_cast<uint8_t>(*p);
    if (b < 0x80) {
      *o++ = static_cast<Char>(b);
      ++p;
      continue;
    }
    // Well-formed two- and three-byte characters, most text in other
    // scripts, without the general steps below (which read them alike).
    const auto trail = [](char T) { return (static_cast<uint8_t>(T) & 0xC0) == 0x80; };
    if (b >= 0xC2 && b < 0xE0 && e - p >= 2 && trail(p[1])) {
      *o++ = static_cast<Char>(((b & 0x1Fu) << 6) | (static_cast<uint8_t>(p[1]) & 0x3Fu));
      p += 2;
      continue;
    }
    if ((b & 0xF0) == 0xE0 && e - p >= 3 && trail(p[1]) && trail(p[2])) {
      const uint32_t u = ((b & 0x0Fu) << 12) | ((static_cast<uint8_t>(p[1]) & 0x3Fu) << 6) |
                         (static_cast<uint8_t>(p[2]) & 0x3Fu);
      if (u >= 0x800 && (u < 0xD800 || u > 0xDFFF)) {
        *o++ = static_cast<Char>(u);
        p += 3;
        continue;
      }
    }
    int extra;
    uint32_t c, minimum;
    if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; minimum = 0x80; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; minimum = 0x800; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; minimum = 0x10000; }
    else { *o++ = u'\xFFFD'; ++p; continue; }
    if (e - p <= extra) { *o++ = u'\xFFFD'; ++p; continue; }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      uint8_t t = static_cast<uint8_t>(p[k]);
      if ((t & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      *o++ = u'\xFFFD';
      ++p;
      continue;
    }
    p += extra + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      *o++ = static_cast<Char>(0xD800 + (c >> 10));
      *o++ = static_cast<Char>(0xDC00 + (c & 0x3FF));
    } else {
      *o++ = static_cast<Char>(c);
    }
  }
  out.append(block, static_cast<size_t>(o - block));
  return out;
}

String Latin1ToString(std::string_view S) {
  String r(S.size(), u'\0');
  for (size_t i = 0; i < S.size(); ++i) r[i] = static_cast<uint8_t>(S[i]);
  return r;
}

}  // namespace ht
