// Small text tests shared by the classifier and the inline converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/ustring.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ht {

// The first unit of [P, E) equal to one of Set, or E. Sixteen units are
// compared per step, narrowed to bytes first (a unit past 0xFF becomes 0
// or 0xFF, neither of them in a set): line ends, brackets and markers are
// a few units in long runs of text, and every line and text is searched
// for them. When the units from Floor on may be read too, fewer than
// sixteen left are compared as the last sixteen before E, those before P
// dropped: most texts are short, and their ends searched unit by unit
// cost a branch a unit.
template <Char... Set>
inline const Char* FindAnyOf(const Char* P, const Char* E, const Char* Floor = nullptr) {
  static_assert(((Set > 0 && Set < 0xFF) && ...));
#if defined(__SSE2__)
  auto hits = [](const Char* At) {
    const __m128i v = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(At)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(At + 8)));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Set))))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  for (; E - P >= 16; P += 16)
    if (const unsigned m = hits(P)) return P + __builtin_ctz(m);
  if (P < E && Floor && E - Floor >= 16) {
    const Char* const at = E - 16;
    const unsigned m = hits(at) >> (P - at);
    return m ? P + __builtin_ctz(m) : E;
  }
  for (; E - P >= 8; P += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(Set))))), ...);
    if (const int m = _mm_movemask_epi8(hit)) return P + __builtin_ctz(static_cast<unsigned>(m)) / 2;
  }
#else
  (void)Floor;
#endif
  while (P < E && ((*P != Set) && ...)) ++P;
  return P;
}

// The same over ASCII bytes (a long line converted from the source's bytes
// as they are): sixteen bytes a step.
template <Char... Set>
inline const char* FindAnyOf(const char* P, const char* E, const char* Floor = nullptr) {
  static_assert(((Set > 0 && Set < 0x80) && ...));
  (void)Floor;
#if defined(__SSE2__)
  for (; E - P >= 16; P += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Set))))), ...);
    if (const int m = _mm_movemask_epi8(hit)) return P + __builtin_ctz(static_cast<unsigned>(m));
  }
#endif
  while (P < E && ((*P != static_cast<char>(Set)) && ...)) ++P;
  return P;
}

// The last unit of [B, E) equal to C, or nullptr: eight units (sixteen
// bytes) a step from the end.
inline const Char* FindLast(const Char* B, const Char* E, Char C) {
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi16(static_cast<short>(C));
  for (; E - B >= 8; E -= 8) {
    const int m = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(E - 8)), c));
    if (m) return E - 8 + (31 - __builtin_clz(static_cast<unsigned>(m))) / 2;
  }
#endif
  while (E > B)
    if (*--E == C) return E;
  return nullptr;
}

inline const char* FindLast(const char* B, const char* E, Char C) {
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi8(static_cast<char>(C));
  for (; E - B >= 16; E -= 16) {
    const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(E - 16)), c));
    if (m) return E - 16 + (31 - __builtin_clz(static_cast<unsigned>(m)));
  }
#endif
  while (E > B)
    if (*--E == static_cast<char>(C)) return E;
  return nullptr;
}

// [P, E) is printable ASCII without a character the HTML escapers change
// ('&', '<', '>', '"'): it goes out as it is. Most link destinations, code
// spans and link texts are; eight units a step.
inline bool IsPlainAscii(const Char* P, const Char* E) {
#if defined(__SSE2__)
  // A unit outside U+0020..U+007E, moved by 0x7FE0, compares above 0x805E
  // as a signed 16-bit number.
  auto odd = [](const Char* At) {
    const __m128i shift = _mm_set1_epi16(0x7FE0), top = _mm_set1_epi16(static_cast<short>(0x805E));
    const __m128i amp = _mm_set1_epi16(u'&'), lt = _mm_set1_epi16(u'<'), gt = _mm_set1_epi16(u'>'),
                  quot = _mm_set1_epi16(u'"');
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
    __m128i m = _mm_cmpgt_epi16(_mm_add_epi16(v, shift), top);
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, quot)));
    return _mm_movemask_epi8(m) != 0;
  };
  if (E - P >= 8) {
    for (; E - P > 8; P += 8)
      if (odd(P)) return false;
    // The last eight, some of them again: no unit by unit tail.
    return !odd(E - 8);
  }
#endif
  for (; P < E; ++P)
    if (*P < u' ' || *P > u'~' || *P == u'&' || *P == u'<' || *P == u'>' || *P == u'"') return false;
  return true;
}

// The first unit of [P, E) other than C, or E; eight units a step.
inline const Char* SkipRun(const Char* P, const Char* E, Char C) {
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi16(static_cast<short>(C));
  for (; E - P >= 8; P += 8) {
    const int m = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), c));
    if (m != 0xFFFF) return P + __builtin_ctz(static_cast<unsigned>(~m)) / 2;
  }
#endif
  while (P < E && *P == C) ++P;
  return P;
}

inline const char* SkipRun(const char* P, const char* E, Char C) {
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi8(static_cast<char>(C));
  for (; E - P >= 16; P += 16) {
    const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), c));
    if (m != 0xFFFF) return P + __builtin_ctz(static_cast<unsigned>(~m));
  }
#endif
  while (P < E && *P == static_cast<char>(C)) ++P;
  return P;
}

// The line [P, E), in a fence of Length characters C, closes it: no tab or
// four spaces before its first other unit, and past its blanks nothing but
// at least Length of C.
template <class T>
inline bool ClosesFence(const T* P, const T* E, Char C, size_t Length) {
  auto unit = [](T U) { return static_cast<Char>(static_cast<std::make_unsigned_t<T>>(U)); };
  int spaces = 0;
  for (; P < E && (*P == ' ' || *P == '\t'); ++P)
    if (*P == '\t' || ++spaces == 4) return false;
  while (P < E && unit(*P) <= u' ') ++P;
  const T* const run = P;
  P = SkipRun(P, E, C);
  while (E > P && unit(E[-1]) <= u' ') --E;
  return P == E && static_cast<size_t>(P - run) >= Length;
}

// The number of units of [P, E) equal to C; sixteen units a step, counted
// in eight lanes that are summed every few thousand steps.
inline size_t CountOf(const Char* P, const Char* E, Char C) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi16(static_cast<short>(C));
  while (E - P >= 8) {
    __m128i lanes = _mm_setzero_si128();
    for (int k = 0; k < 2048 && E - P >= 16; ++k, P += 16)
      lanes = _mm_sub_epi16(
          lanes, _mm_add_epi16(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), c),
                               _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 8)), c)));
    if (E - P >= 8 && E - P < 16) {
      lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)), c));
      P += 8;
    }
    alignas(16) uint16_t sum[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(sum), lanes);
    for (uint16_t v : sum) n += v;
  }
#endif
  for (; P < E; ++P) n += *P == C;
  return n;
}

// The first unit of [P, E) the inline converter may act on (a marker, a
// backslash, an entity or a tag), or E: the text before it is copied as it
// is.
template <class T>
inline const T* FindInlineMarker(const T* P, const T* E, const T* Floor = nullptr) {
  return FindAnyOf<u'\\', u'&', u'<', u'>', u'*', u'_', u'~', u'^', u'`', u'[', u'!'>(P, E, Floor);
}

inline bool IsMDBlank(Char C) { return C <= u' '; }


// A line starting with this unit, outside a fence or raw block, is a
// paragraph line whatever its neighbours: no block starts with it (no
// quote, heading, rule, underline, list item, fence, definition, table row
// or tag) and it is no blank. Most lines of prose start so.
inline bool IsPlainLead(Char C) {
  if (C >= 0x80) return true;
  if (C <= u' ' || (C >= u'0' && C <= u'9')) return false;
  switch (C) {
    case u'>': case u'=': case u'-': case u'_': case u'*': case u'#': case u'+':
    case u'[': case u'|': case u'<': case u'`': case u'~':
      return false;
    default:
      return true;
  }
}

// S without leading and trailing blanks, without a copy.
inline StringView TrimView(StringView S) {
  while (!S.empty() && IsMDBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsMDBlank(S.back())) S.remove_suffix(1);
  return S;
}

// The text between "<" and ">" (trimmed) is an automatic link rather than a
// tag: one word holding a ".", ":" or "@" ("<www.x.org>", "<me@x.org>");
// a tag with attributes has blanks, and URLs in its attribute values do
// not make it a link.
template <class T>
inline bool IsAutoLink(std::basic_string_view<T> Inner) {
  bool mark = false;
  for (const T c : Inner) {
    if (IsMDBlank(c)) return false;
    if (c == u'.' || c == u':' || c == u'@') mark = true;
  }
  return mark;
}

class TFastString;

// Text on its way to Out through a buffer of its own: one append per
// buffer instead of two per mark (code shown as HTML is dense with them)
// and per line. The rest is handed on when it goes.
class TEscapeBuffer {
 public:
  explicit TEscapeBuffer(TFastString& AOut) : Out(AOut) {}
  TEscapeBuffer(const TEscapeBuffer&) = delete;
  TEscapeBuffer& operator=(const TEscapeBuffer&) = delete;
  ~TEscapeBuffer() { Flush(); }
  // What HtmlEscapeInto appends for S. Units from TAB to U+007F, nearly all
  // of code and prose, are copied eight at a time, '&', '<' and '>' written
  // as references; from the first other unit on, the buffer is handed on
  // and the general escaper takes the rest (the units before it are ASCII,
  // so no pair is cut).
  void Escape(StringView S);
  // S as it is.
  void Add(StringView S);
  void Flush();

 private:
  static constexpr ptrdiff_t kRoom = 1024;
  TFastString& Out;
  Char FBuf[kRoom];
  Char* FAt = FBuf;
};

// Appends to Out what HtmlEscapeInto appends for S, through a buffer.
void EscapeTextInto(StringView S, TFastString& Out);

// The text between "<" and ">" is a tag: a comment or declaration, or a
// known element name (after an optional "/") followed by nothing, a blank
// or "/". Anything else in angle brackets is text.
bool IsRawTag(StringView Inner);

}  // namespace ht
