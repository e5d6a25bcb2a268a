// The streamed conversion: UTF-8 in, UTF-8 out. The source is decoded and
// classified a piece at a time, and each piece's lines are written as soon
// as the lines they look at are known, so neither the whole source as
// UTF-16 nor the whole output is ever held.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <functional>

#include "base/stream.h"
#include "htmarkdown/mdparser.h"
#include "htmarkdown/mdtext.h"
#include "htutils/faststring.h"
#include "htutils/lists.h"
#include "htutils/textfile.h"

namespace ht {

namespace {

// Bytes of source decoded at a time, cut after a line end: no UTF-8
// sequence runs across a CR or LF, so the pieces decode as the whole does.
// A window of lines is a piece's: two of them (the one read and the one
// its last lines point into) take a few pages, each touched in a fresh
// process (pieces of 4096 bytes take a third more faults; of 1024, no
// fewer).
constexpr size_t kPieceBytes = 2048;
// The room of the output's one chunk, kept from hand-on to hand-on:
// chunks freed and taken again land on fresh pages as often as not.
constexpr int32_t kOutRoom = 2 * TMDParser::kHandOnUnits;
// Line records held at a time, about: the lines of a piece and those kept
// for the next (an open fence's). Taken once; grown by doubling, each step
// would be fresh memory.
constexpr size_t kStreamLines = 256;
// Bytes handed on at a time, about; the output is encoded a slice of
// units at a time into one buffer (a unit takes at most three bytes, a
// pair four), within a page: a hand-on of 2048 units or a little more
// fills it once or twice, and each page of more room is a fault.
constexpr size_t kWriteBytes = 2048;
constexpr int32_t kSliceUnits = 512;
constexpr size_t kWriteRoom = kWriteBytes + 3 * kSliceUnits + 16;

// The end of the piece that starts at Pos: after the first line end at or
// past Pos + kPieceBytes (a CR LF kept whole), or the end of Source.
size_t PieceEnd(std::string_view Source, size_t Pos) {
  if (Source.size() - Pos <= kPieceBytes) return Source.size();
  // Two byte searches a block at a time (find_first_of tests each byte
  // against the set in turn, tens of instructions a byte over a long line;
  // a search of the whole rest for one kind would be quadratic in a text
  // that uses only the other).
  size_t end = Source.size();
  for (size_t at = Pos + kPieceBytes; at < Source.size(); at += kPieceBytes) {
    const size_t n = std::min(kPieceBytes, Source.size() - at);
    const char* from = Source.data() + at;
    const void* lf = std::memchr(from, '\n', n);
    const void* cr = std::memchr(from, '\r', lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : n);
    if (const void* hit = cr ? cr : lf) {
      end = at + static_cast<size_t>(static_cast<const char*>(hit) - from);
      break;
    }
  }
  if (end == Source.size()) return end;
  if (Source[end] == '\r' && end + 1 < Source.size() && Source[end + 1] == '\n') ++end;
  return end + 1;
}

inline bool IsTrail(unsigned char C) { return (C & 0xC0) == 0x80; }

// A piece's last line of at least this many bytes may be converted from
// its bytes (TMDParser::AddNarrowLine): decoded, a long line takes fresh
// pages twice its length, the most of a one-shot conversion of a long
// line. Shorter lines decode into room that is reused.
constexpr size_t kNarrowFrom = 4096;

// The offset of the last line of Piece (which ends with its line end, or
// the source).
size_t LastLineStart(std::string_view Piece) {
  size_t end = Piece.size();
  if (end > 0 && Piece[end - 1] == '\n') --end;
  if (end > 0 && Piece[end - 1] == '\r') --end;
  // A CR that ends the last line but one comes after the last LF.
  const void* lf = memrchr(Piece.data(), '\n', end);
  const size_t from = lf ? static_cast<size_t>(static_cast<const char*>(lf) - Piece.data()) + 1 : 0;
  const void* cr = memrchr(Piece.data() + from, '\r', end - from);
  if (cr) return static_cast<size_t>(static_cast<const char*>(cr) - Piece.data()) + 1;
  return from;
}

bool IsAscii(std::string_view S) {
  const char* p = S.data();
  const char* const e = p + S.size();
#if defined(__SSE2__)
  __m128i any = _mm_setzero_si128();
  for (; e - p >= 16; p += 16) any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  if (_mm_movemask_epi8(any) != 0) return false;
#endif
  for (; p < e; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}


// Source bytes as UTF-16 into Out (its room reused). Runs of ASCII, most
// of most documents, are widened sixteen bytes a step; well-formed two- and
// three-byte characters (most other scripts) are decoded here one by one,
// and the general decoder takes the rest up to the next ASCII byte. An
// ASCII byte is never part of a sequence, and a well-formed character
// decodes alike wherever it stands, so the units are those of decoding the
// whole.
void DecodeInto(std::string_view S, String& Out) {
  Out.clear();
  Out.reserve(S.size());  // no byte gives more than one unit
  // Decoded through a small block and appended: sizing Out first would
  // fill it with zeros only to overwrite them.
  constexpr size_t kBlock = 1024;
  Char block[kBlock];
  const char* const b = S.data();
  const char* const e = b + S.size();
  for (const char* p = b; p < e;) {
    const char* const stop = p + std::min<size_t>(static_cast<size_t>(e - p), kBlock);
    Char* o = block;
    bool other = false;
    while (p < stop && !other) {
#if defined(__SSE2__)
      const __m128i zero = _mm_setzero_si128();
      for (; stop - p >= 16; p += 16, o += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(v) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
      }
#endif
      for (; p < stop && static_cast<unsigned char>(*p) < 0x80; ++p) *o++ = static_cast<Char>(*p);
      // Then one character a step, up to two ASCII bytes in a row (a run
      // goes back to the steps above) or a byte this loop does not take.
      while (p < stop) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
          if (p + 1 < stop && static_cast<unsigned char>(p[1]) < 0x80) break;
          *o++ = c;
          ++p;
        } else if (c >= 0xC2 && c < 0xE0 && e - p >= 2 && IsTrail(static_cast<unsigned char>(p[1]))) {
          *o++ = static_cast<Char>(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(p[1]) & 0x3Fu));
          p += 2;
        } else if ((c & 0xF0) == 0xE0 && e - p >= 3 && IsTrail(static_cast<unsigned char>(p[1])) &&
                   IsTrail(static_cast<unsigned char>(p[2]))) {
          const unsigned u = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(p[1]) & 0x3Fu) << 6) |
                             (static_cast<unsigned char>(p[2]) & 0x3Fu);
          if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) {
            other = true;
            break;
          }
          *o++ = static_cast<Char>(u);
          p += 3;
        } else {
          other = true;
          break;
        }
      }
    }
    Out.append(block, static_cast<size_t>(o - block));
    if (!other) continue;
    const char* q = p + 1;
    while (q < e && static_cast<unsigned char>(*q) >= 0x80) ++q;
    Out += UTF8ToString(std::string_view(p, static_cast<size_t>(q - p)));
    p = q;
  }
}

String DecodePiece(std::string_view S) {
  String out;
  DecodeInto(S, out);
  return out;
}

// The first CR or LF of [P, E), or E; sixteen bytes a step.
const char* FindLineEnd(const char* P, const char* E) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; E - P >= 16; P += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    if (const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))))
      return P + __builtin_ctz(static_cast<unsigned>(m));
  }
#endif
  while (P < E && *P != '\n' && *P != '\r') ++P;
  return P;
}

// Copies the ASCII units that begin Src (Count units) as bytes to Dest;
// answers how many there were. Sixteen units a step.
int32_t NarrowAscii(const Char* Src, int32_t Count, char* Dest) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; Count - i >= 16; i += 16) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i + 8));
    const __m128i any = _mm_and_si128(_mm_or_si128(v0, v1), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + i), _mm_packus_epi16(v0, v1));
  }
#endif
  for (; i < Count && Src[i] < 0x80; ++i) Dest[i] = static_cast<char>(Src[i]);
  return i;
}

inline bool IsHigh(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLow(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// UTF-8 of the code point C at Dest; answers the bytes written.
int PutUTF8(uint32_t C, char* Dest) {
  if (C < 0x800) {
    Dest[0] = static_cast<char>(0xC0 | (C >> 6));
    Dest[1] = static_cast<char>(0x80 | (C & 0x3F));
    return 2;
  }
  if (C < 0x10000) {
    Dest[0] = static_cast<char>(0xE0 | (C >> 12));
    Dest[1] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Dest[2] = static_cast<char>(0x80 | (C & 0x3F));
    return 3;
  }
  Dest[0] = static_cast<char>(0xF0 | (C >> 18));
  Dest[1] = static_cast<char>(0x80 | ((C >> 12) & 0x3F));
  Dest[2] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
  Dest[3] = static_cast<char>(0x80 | (C & 0x3F));
  return 4;
}

// The offset of the last "]:" in Source, or npos: a search for ":" from
// the end (a two-unit reverse search tests every byte in a loop of its own).
size_t LastDefinitionMark(std::string_view Source) {
  for (size_t n = Source.size(); n > 1;) {
    const void* colon = memrchr(Source.data() + 1, ':', n - 1);
    if (!colon) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(colon) - Source.data());
    if (Source[at - 1] == ']') return at - 1;
    n = at;
  }
  return std::string_view::npos;
}

// The same over UTF-16 text.
size_t LastDefinitionMark(StringView Source) {
  if (Source.size() < 2) return StringView::npos;
  for (const Char* e = Source.data() + Source.size();;) {
    const Char* const colon = FindLast(Source.data() + 1, e, u':');
    if (!colon) break;
    if (colon[-1] == u']') return static_cast<size_t>(colon - 1 - Source.data());
    e = colon;
  }
  return StringView::npos;
}

// A unit's value, a byte's taken unsigned.
inline unsigned UnitOf(char C) { return static_cast<unsigned char>(C); }
inline unsigned UnitOf(Char C) { return C; }

// The first CR or LF of [P, E), or E; the units from Floor on may be read.
inline const Char* FindLineEnd(const Char* P, const Char* E, const Char* Floor) {
  return FindAnyOf<u'\r', u'\n'>(P, E, Floor);
}
inline const char* FindLineEnd(const char* P, const char* E, const char*) { return FindLineEnd(P, E); }

// The first unit of [P, E) equal to C (a fence's character), or E.
inline const char* FindFenceChar(const char* P, const char* E, Char C) {
  const void* hit = std::memchr(P, static_cast<int>(C), static_cast<size_t>(E - P));
  return hit ? static_cast<const char*>(hit) : E;
}
inline const Char* FindFenceChar(const Char* P, const Char* E, Char C) {
  return C == u'`' ? FindAnyOf<u'`'>(P, E) : FindAnyOf<u'~'>(P, E);
}

// A line starting (past its blanks) with this unit may start a block a
// definition or the next line depends on.
inline bool MayChangeState(unsigned C) { return C < 0x80 && std::memchr("=-[<>`~", static_cast<int>(C), 7); }

// The line [P, E) for AddLine: bytes decoded into Text, units as they are.
inline StringView LineForAdd(const char* P, const char* E, String& Text) {
  DecodeInto(std::string_view(P, static_cast<size_t>(E - P)), Text);
  return Text;
}
inline StringView LineForAdd(const Char* P, const Char* E, String&) {
  return StringView(P, static_cast<size_t>(E - P));
}

bool Within(const TMDLine& L, const String& Text) {
  if (L.Narrow) return false;
  const StringView View = L.s;
  const std::less<const Char*> before;
  return !before(View.data(), Text.data()) && before(View.data(), Text.data() + Text.size());
}

}  // namespace

void TMDParser::ConvertUTF8(std::string_view Source, const TMDWriteEvent& Write) {
  TMDParser parser{String()};
  parser.StreamLines(Source, Write);
}

void TMDParser::ConvertStream(TStream& Source, TStream& Dest) {
  std::string bytes;
  const int64_t size = Source.Size() - Source.Position();
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    bytes.resize(static_cast<size_t>(Source.Read(bytes.data(), size)));
  }
  ConvertUTF8(bytes, [&](std::string_view S) { Dest.WriteBuffer(S.data(), static_cast<int64_t>(S.size())); });
}

void TMDParser::ConvertFile(const String& FileName, TStream& Dest) {
  const RawByteString bytes = LoadFileBytes(FileName);
  ConvertUTF8(bytes, [&](std::string_view S) { Dest.WriteBuffer(S.data(), static_cast<int64_t>(S.size())); });
}

// The lines from the answer on wait for more: the last one (the next line
// read may merge into it), the one before it (its successor is looked at
// when it is written), an open fence (its block is written at once) and a
// trailing run of table rows (the line after the run marks its header row).
int32_t TMDParser::SafeLimit() const {
  int32_t limit = Count() - 2;
  for (int32_t k = limit; k >= 0 && Lines[static_cast<size_t>(k)].LType == mlTableRow; --k) limit = k;
  if (FInFence) limit = std::min(limit, FFenceLine);
  return std::max(limit, 0);
}

// Drops the written lines but the last, which the next line read looks
// back at, and the decoded pieces no line points into any more.
void TMDParser::DropRenderedLines() {
  const int32_t n = std::min(FRenderAt, Count() - 1);
  if (n <= 0) return;
  Lines.erase(Lines.begin(), Lines.begin() + n);
  FRenderAt -= n;
  FFenceLine -= n;
  auto uses = [this](const String& Piece) {
    return std::any_of(Lines.begin(), Lines.end(),
                       [&](const TMDLine& L) { return Within(L, Piece); });
  };
  // A dropped piece's room decodes a later one: the same few pages serve
  // the whole source instead of fresh ones per piece.
  while (FChunks.size() > 1 && !uses(FChunks.front())) {
    FSpareChunks.push_back(std::move(FChunks.front()));
    FChunks.pop_front();
  }
}

bool TMDParser::HandOnOutput() {
  if (!FWrite || OutStream->TotalLength() < kHandOnUnits) return false;
  FlushOutput();
  return true;
}

// The bytes of StringToUTF8 of the output: runs of ASCII narrowed, the
// units between them encoded one by one (a pair split between two chunks
// is one character; an unpaired surrogate is U+FFFD), so text with a few
// other characters is not encoded whole through the general encoder.
void TMDParser::FlushOutput() {
  if (OutStream->TotalLength() == 0) return;
  if (!FWriteBytes) FWriteBytes.reset(new char[kWriteRoom]);
  char* const buf = FWriteBytes.get();
  size_t n = 0;
  Char high = 0;  // a high surrogate that ended the last chunk
  for (const TFastStringChunk* c = OutStream->FirstChunk(); c; c = c->Next) {
    const Char* s = c->Data;
    const Char* const end = s + c->Count;
    if (high && s < end) {
      if (IsLow(*s))
        n += static_cast<size_t>(PutUTF8(0x10000 + ((high - 0xD800u) << 10) + (*s++ - 0xDC00u), buf + n));
      else
        n += static_cast<size_t>(PutUTF8(0xFFFD, buf + n));
      high = 0;
    }
    while (s < end) {
      const Char* const stop = s + std::min<ptrdiff_t>(end - s, kSliceUnits);
      while (s < stop) {
        const int32_t k = NarrowAscii(s, static_cast<int32_t>(stop - s), buf + n);
        s += k;
        n += static_cast<size_t>(k);
        for (; s < stop; ++s) {
          uint32_t u = *s;
          // Single ASCII units (a blank between words) are taken here; a
          // run goes back to the wide steps.
          if (u < 0x80) {
            if (s + 1 < stop && s[1] < 0x80) break;
            buf[n++] = static_cast<char>(u);
            continue;
          }
          if (u < 0x800) {
            buf[n] = static_cast<char>(0xC0 | (u >> 6));
            buf[n + 1] = static_cast<char>(0x80 | (u & 0x3F));
            n += 2;
            continue;
          }
          if (u < 0xD800 || u > 0xDFFF) {
            buf[n] = static_cast<char>(0xE0 | (u >> 12));
            buf[n + 1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            buf[n + 2] = static_cast<char>(0x80 | (u & 0x3F));
            n += 3;
            continue;
          }
          if (IsHigh(*s)) {
            if (s + 1 == end) {
              high = *s;  // its pair may open the next chunk
              continue;
            }
            if (IsLow(s[1])) {
              u = 0x10000 + ((u - 0xD800u) << 10) + (s[1] - 0xDC00u);
              ++s;
            } else {
              u = 0xFFFD;
            }
          } else if (IsLow(*s)) {
            u = 0xFFFD;
          }
          n += static_cast<size_t>(PutUTF8(u, buf + n));
        }
      }
      if (n >= kWriteBytes) {
        (*FWrite)(std::string_view(buf, n));
        n = 0;
      }
    }
  }
  if (high) n += static_cast<size_t>(PutUTF8(0xFFFD, buf + n));
  OutStream->ClearKeepingRoom();
  if (n > 0) (*FWrite)(std::string_view(buf, n));
}

// Classifies the lines of Source up to the one holding offset Last, for
// their definitions. Only the state a line leaves for the next matters
// there: an open fence or raw block, the quote depth, and whether the last
// line is missing, blank, a fence or other. A line whose first byte shows
// it leaves that state as plain text does is neither decoded nor
// classified: in a fence or raw block one that cannot end it, elsewhere
// one that starts no block that a definition or the next line depends on.
template <class T>
void TMDParser::ReadDefinitions(std::basic_string_view<T> Source, size_t Last) {
  const T* const b = Source.data();
  const T* const e = b + Source.size();
  String text;  // a line decoded, its room reused
  for (const T* p = b; p <= b + Last;) {
    if (FInFence && !FFenceInQuote) {
      // The lines of a fence up to the next one that may end it (its first
      // unit past its blanks the fence's) are code: passed over by a search
      // for the fence's character.
      const T* q = p;
      while ((q = FindFenceChar(q, e, FFenceChar)) < e) {
        const T* start = q;
        while (start > p && UnitOf(start[-1]) <= ' ' && start[-1] != '\n' && start[-1] != '\r') --start;
        if (start == p || start[-1] == '\n' || start[-1] == '\r') {
          q = start;
          break;
        }
        ++q;
      }
      if (q > p) {
        if (Lines.empty()) Lines.emplace_back();
        Lines.back().LType = mlNone;
        p = q;
        continue;
      }
    }
    const T* const eol = FindLineEnd(p, e, b);
    const unsigned c = p < eol ? UnitOf(*p) : 0;
    TMDLineType kind = mlNone;
    bool plain;
    if (FInFence) {
      // Only a line whose first byte past its blanks is the fence's can
      // end it (a blank line is code too), or one with quote markers in a
      // fence opened in a quote.
      const T* q = p;
      if (c <= ' ')
        while (q < eol && UnitOf(*q) <= ' ') ++q;
      plain = q == eol || ((c != '>' || !FFenceInQuote) && UnitOf(*q) != FFenceChar);
      if (!plain && !FFenceInQuote) {
        // No quote markers to take off: the line closes the fence or is code.
        if (ClosesFence(p, eol, FFenceChar, FFenceLength)) {
          FInFence = false;
          kind = mlCodeblock;
        }
        plain = true;
      }
    } else if (p == eol) {
      plain = true;
      kind = mlBlankLine;
      InHTMLBlock = false;
      LastQuoteLevel = 0;
    } else if (InHTMLBlock) {
      plain = c > ' ' && c != '>';
      kind = mlHTML;
    } else if (c == '`' || c == '~') {
      // A run of three or more opens a fence (AddLine's test, the line
      // having no blank before it to take off); anything else is text.
      const T* const q = SkipRun(p, eol, static_cast<Char>(c));
      if (q - p >= 3) {
        FInFence = true;
        FFenceChar = static_cast<Char>(c);
        FFenceLength = static_cast<size_t>(q - p);
        FFenceInQuote = LastQuoteLevel > 0;
        kind = mlCodeblock;
      }
      plain = true;
    } else if (c > ' ') {
      plain = !MayChangeState(c);
    } else {
      // Indented: a line past a tab or four spaces starts nothing that
      // changes the state (only items, which are other lines as well); a
      // shorter indent leaves the same tests to its first byte. A blank
      // line, or one that goes on with other control bytes, is read.
      const T* q = p;
      int spaces = 0;
      bool indented = false;
      for (; q < eol && (*q == ' ' || *q == '\t'); ++q) {
        if (*q == '\t' || ++spaces == 4) indented = true;
      }
      const unsigned d = q < eol ? UnitOf(*q) : 0;
      plain = d > ' ' && (indented || !MayChangeState(d));
    }
    if (plain) {
      if (Lines.empty()) Lines.emplace_back();
      Lines.back().LType = kind;  // its other fields are never read here
    } else {
      AddLine(LineForAdd(p, eol, text));
      if (Lines.size() > 1) Lines.erase(Lines.begin(), Lines.end() - 1);
      // the next line reads the last one's kind only
      if (!Lines.empty()) Lines.back().s = StringView();
    }
    p = eol;
    if (p < e && *p++ == '\r' && p < e && *p == '\n') ++p;
  }
}

template void TMDParser::ReadDefinitions(std::string_view, size_t);
template void TMDParser::ReadDefinitions(StringView, size_t);

void TMDParser::ReadTextDefinitions() {
  const StringView text = FText;
  if (const size_t last = LastDefinitionMark(text); last != StringView::npos) {
    ReadDefinitions(text, last);
    RestartLines();
  }
}

// Lines read a window at a time, as the streamed conversion reads a piece.
void TMDParser::RenderInWindows() {
  constexpr size_t kWindowLines = 256;
  // The records of a window and the few lines left over from the last
  // taken at once: grown by doubling, the room of each step would be fresh
  // memory again.
  Lines.reserve(kWindowLines + kWindowLines / 4);
  StringView rest = FText;
  while (!rest.empty()) {
    rest.remove_prefix(ReadLines(rest, kWindowLines));
    if (rest.empty()) break;
    const int32_t limit = SafeLimit();
    if (FRenderAt < limit) {
      MarkTableHeaders(static_cast<size_t>(FRenderAt), static_cast<size_t>(limit));
      RenderLines(limit);
    }
    DropRenderedLines();
  }
  MarkTableHeaders(static_cast<size_t>(std::min(FRenderAt, Count())), Lines.size());
  RenderLines(Count());
}

void TMDParser::StreamLines(std::string_view Source, const TMDWriteEvent& Write) {
  FWrite = &Write;
  FJoinBound = Source.size();  // no byte gives more than one unit
  if (FExtensions) {
    // Extensions may move to any line: the whole text is read first.
    FOwnText = DecodePiece(Source);
    FText = FOwnText;
    ReadAllLines();
    Render();
    FlushOutput();
    return;
  }
  // A reference may come before its definition: when the source may hold
  // one, a first pass reads the lines up to the last one that may be one,
  // for the definitions alone.
  if (const size_t last = LastDefinitionMark(Source); last != std::string_view::npos) {
    ReadDefinitions(Source, last);
    RestartLines();
  }
  // A short text (a paste) takes room for about itself: the buffers lie
  // one after another on the heap, so room it never fills would still put
  // the next buffer on a further page. Its HTML runs a little longer than
  // it, and its lines are rarely shorter than a few bytes; more goes on in
  // a second chunk, or records grown by doubling.
  const size_t size = Source.size();
  BeginRender(static_cast<int32_t>(std::min<size_t>(kOutRoom, size + size / 2 + 64)));
  Lines.reserve(std::min(kStreamLines, size / 8 + 8));
  const bool onePiece = size <= kPieceBytes;
  auto readDecoded = [this, onePiece](std::string_view Bytes) {
    if (FSpareChunks.empty()) {
      FChunks.emplace_back();
      // Room for a piece and the rest of a line of a few hundred bytes it
      // ends in, so a piece that ends in a longer line than the last one
      // does not regrow (to twice the room, fresh pages) a reused one.
      if (!onePiece) FChunks.back().reserve(kPieceBytes + kPieceBytes / 8);
    } else {
      FChunks.push_back(std::move(FSpareChunks.back()));
      FSpareChunks.pop_back();
    }
    DecodeInto(Bytes, FChunks.back());
    ReadLines(FChunks.back());
  };
  for (size_t pos = 0, end; pos < Source.size(); pos = end) {
    end = PieceEnd(Source, pos);
    const std::string_view piece = Source.substr(pos, end - pos);
    // Only the last line of a piece can be long (a piece ends at the first
    // line end past its first kPieceBytes).
    size_t cut = piece.size();
    if (piece.size() >= kNarrowFrom) cut = LastLineStart(piece);
    std::string_view line = piece.substr(cut);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.size() < kNarrowFrom) cut = piece.size();
    if (cut > 0) readDecoded(piece.substr(0, cut));
    if (cut < piece.size()) {
      if (!FInFence && !InHTMLBlock && IsPlainLead(static_cast<unsigned char>(line[0])) && IsAscii(line))
        AddPlainLine(line);
      else
        readDecoded(piece.substr(cut));
    }
    if (end == Source.size()) break;
    const int32_t limit = SafeLimit();
    if (FRenderAt < limit) {
      MarkTableHeaders(static_cast<size_t>(FRenderAt), static_cast<size_t>(limit));
      RenderLines(limit);
    }
    DropRenderedLines();
    FlushOutput();
  }
  MarkTableHeaders(static_cast<size_t>(std::min(FRenderAt, Count())), Lines.size());
  RenderLines(Count());
  EndRender();
  FlushOutput();
}

}  // namespace ht
