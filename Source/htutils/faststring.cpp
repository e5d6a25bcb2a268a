/*
 * Builds text in a linked chain of buffers and reads it back by walking that chain. Appending asks
 * Reserve for room at the end, which calls NewChunk when the last chunk is short of it; the writer
 * then fills the room and raises Count itself. FClosedLength holds the units of the chunks before
 * the last one, so each operation that adds, moves or drops chunks has to keep it in step with
 * FLast. Edits that reach back past the last chunk join the text, cut it and write it again
 * through Refill. The two builders at the end add number formatting, raw output and UTF-8 encoding
 * on top of the chain.
 */
#include "htutils/faststring.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "base/hugepages.h"
#include "base/stream.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// A chunk of 2 MB or more holds a large text written once (a whole
// converted document): it takes 2 MB pages, a fault each instead of one per
// 4 KB. Which way a chunk was taken follows from its size alone.
template <class T>
T* NewChunkData(int32_t Units) {
  const size_t bytes = static_cast<size_t>(Units) * sizeof(T);
  if (bytes >= kHugePageBytes) return static_cast<T*>(AllocateHugePages(bytes));
  return new T[static_cast<size_t>(Units)];
}

// Units must be the chunk's Size, not its Count: the size picks the deallocator, and it has to
// match the choice NewChunkData made.
template <class T>
void FreeChunkData(T* Data, int32_t Units) {
  const size_t bytes = static_cast<size_t>(Units) * sizeof(T);
  if (bytes >= kHugePageBytes)
    FreeHugePages(Data, bytes);
  else
    delete[] Data;
}

}  // namespace

template <class T>
void TFastChunkChain<T>::NewChunk(int32_t N) {
  // A last chunk without a buffer (a new or cleared chain) is given one in place. Otherwise its
  // text is closed and a chunk linked behind it, even if its Count is 0, so readers must cope with
  // empty chunks in mid-chain.
  if (FLast->Size != 0) {
    FClosedLength += FLast->Count;
    auto* c = new TChunk;
    FLast->Next = c;
    FLast = c;
  }
  int32_t size = std::max(N, FDelta);
  FLast->Data = NewChunkData<T>(size);
  FLast->Size = size;
  FLast->Count = 0;
}

template <class T>
void TFastChunkChain<T>::AddSpaces(int32_t SpaceCount) {
  if (SpaceCount <= 0) return;
  std::fill_n(Reserve(SpaceCount), SpaceCount, static_cast<T>(' '));
  FLast->Count += SpaceCount;
}

template <class T>
void TFastChunkChain<T>::AddInt(int32_t Value) {
  T buf[12];
  int n = 12;
  // Magnitude in unsigned arithmetic, so -2147483648 is written in full.
  uint32_t m = Value < 0 ? 0u - static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
  // Digits are stored from the back of the buffer: -42 fills places 11, 10 and 9, leaving n = 9
  // and three units to add. Running the body before the test makes zero come out as "0", and ten
  // digits plus a sign fit in the 12 units.
  do {
    buf[--n] = static_cast<T>('0' + m % 10);
    m /= 10;
  } while (m);
  if (Value < 0) buf[--n] = static_cast<T>('-');
  Add(buf + n, 12 - n);
}

template <class T>
void TFastChunkChain<T>::Prepend(TView S) {
  if (S.empty()) return;
  const int32_t len = static_cast<int32_t>(S.size());
  // FFirst is a member and cannot be relinked, so its header moves to a heap node and FFirst takes
  // the new text. If FFirst was also the last chunk, FLast must follow the buffer to that node, or
  // later appends would land in the prepended text.
  auto* moved = new TChunk(FFirst);
  if (FLast == &FFirst) FLast = moved;
  FFirst.Data = NewChunkData<T>(len);
  std::char_traits<T>::copy(FFirst.Data, S.data(), S.size());
  FFirst.Size = len;
  FFirst.Count = len;
  FFirst.Next = moved;
  FClosedLength += len;
}

template <class T>
void TFastChunkChain<T>::Grab(TFastChunkChain& ASource) {
  if (&ASource == this || ASource.TotalLength() == 0) return;
  const TChunk& first = ASource.FFirst;
  if (!first.Next && first.Count < first.Size / 2) {
    // A mostly empty buffer is not worth keeping: copy its text instead.
    Add(first.Data, first.Count);
    return;
  }
  // The buffers change owner without being copied; just the header of the source's embedded first
  // chunk needs a new node. With 10 units here and 5 closed plus 7 last units in the source,
  // FClosedLength becomes 15 and the total 22.
  auto* rec = new TChunk(first);
  FLast->Next = rec;
  FClosedLength += FLast->Count + ASource.FClosedLength;
  FLast = ASource.FLast == &ASource.FFirst ? rec : ASource.FLast;
  // The source must forget the buffers, since its destructor would otherwise free them a second
  // time.
  ASource.FFirst = TChunk();
  ASource.FLast = &ASource.FFirst;
  ASource.FClosedLength = 0;
}

template <class T>
void TFastChunkChain<T>::Clear() {
  ClearKeepingRoom();
  FreeChunkData(FFirst.Data, FFirst.Size);
  FFirst = TChunk();
}

template <class T>
void TFastChunkChain<T>::ClearKeepingRoom() {
  TChunk* c = FFirst.Next;
  while (c) {
    TChunk* next = c->Next;
    FreeChunkData(c->Data, c->Size);
    delete c;
    c = next;
  }
  FFirst.Next = nullptr;
  FFirst.Count = 0;
  FLast = &FFirst;
  FClosedLength = 0;
}

template <class T>
void TFastChunkChain<T>::Refill(const TText& S) {
  Clear();
  Add(S.data(), static_cast<int32_t>(S.size()));
}

template <class T>
void TFastChunkChain<T>::DeletefromEnd(int32_t ACount) {
  if (ACount <= 0) return;
  // Lowering Count is enough while the cut stays inside the last chunk. With chunks of 10 and 4
  // units, deleting 6 goes the long way: 8 units are kept and rewritten as one chunk.
  if (ACount <= FLast->Count) {
    FLast->Count -= ACount;
    return;
  }
  const int32_t keep = TotalLength() - ACount;
  if (keep <= 0) {
    Clear();
    return;
  }
  TText s;
  ToString(s);
  s.resize(static_cast<size_t>(keep));
  Refill(s);
}

template <class T>
void TFastChunkChain<T>::TrimTrailing(bool SpacesOnly) {
  using U = std::make_unsigned_t<T>;
  // The unsigned cast matters for char, where a byte such as 0xE9 may be negative and would pass
  // as a blank.
  auto trimmed = [SpacesOnly](T c) {
    return SpacesOnly ? c == static_cast<T>(' ') : static_cast<U>(c) <= 0x20;
  };
  while (FLast->Count > 0 && trimmed(FLast->Data[FLast->Count - 1])) --FLast->Count;
  if (FLast->Count > 0 || FClosedLength == 0) return;
  // The run may continue into earlier chunks.
  TText s;
  ToString(s);
  size_t n = s.size();
  while (n > 0 && trimmed(s[n - 1])) --n;
  s.resize(n);
  if (s.empty())
    Clear();
  else
    Refill(s);
}

template <class T>
bool TFastChunkChain<T>::MatchAt(int32_t Offset, TView S) const {
  const TChunk* c = &FFirst;
  int32_t off = Offset;
  // Also steps over empty chunks, and leaves off as the position inside the chunk where the
  // comparison starts.
  while (c && off >= c->Count) {
    off -= c->Count;
    c = c->Next;
  }
  size_t i = 0;
  for (; c && i < S.size(); c = c->Next, off = 0) {
    size_t take = std::min(static_cast<size_t>(c->Count - off), S.size() - i);
    if (std::char_traits<T>::compare(c->Data + off, S.data() + i, take) != 0) return false;
    i += take;
  }
  return i == S.size();
}

template <class T>
bool TFastChunkChain<T>::StartsWith(TView S) const {
  if (S.empty() || TotalLength() < static_cast<int32_t>(S.size())) return false;
  return MatchAt(0, S);
}

template <class T>
bool TFastChunkChain<T>::EndsWith(TView S) const {
  const int32_t total = TotalLength();
  if (total == 0 || total < static_cast<int32_t>(S.size())) return false;
  return MatchAt(total - static_cast<int32_t>(S.size()), S);
}

// Returns the 1-based position of the first match, 0 if there is none or S is empty.
template <class T>
int32_t TFastChunkChain<T>::PosOf(TView S) const {
  const size_t n = S.size();
  if (n == 0 || n > static_cast<size_t>(TotalLength())) return 0;
  // tail: the last n-1 units before the current chunk, whatever number of
  // chunks they come from, so a match may span any number of chunks.
  TText tail;
  int32_t chunkStart = 0;
  for (const TChunk* c = &FFirst; c; c = c->Next) {
    if (c->Count == 0) continue;
    TView data(c->Data, static_cast<size_t>(c->Count));
    // Matches that began in earlier chunks are tried first, as they lie further left. For "abc" in
    // chunks "xa" and "bc", tail is "xa", the bridge "xabc" matches at 1, and the result is 2 - 2
    // + 1 + 1 = 2.
    if (!tail.empty()) {
      TText bridge = tail;
      bridge.append(data.substr(0, n - 1));
      size_t p = bridge.find(S);
      if (p != TText::npos && p < tail.size())
        return chunkStart - static_cast<int32_t>(tail.size()) + static_cast<int32_t>(p) + 1;
    }
    size_t p = data.find(S);
    if (p != TView::npos) return chunkStart + static_cast<int32_t>(p) + 1;
    if (n > 1) {
      if (data.size() >= n - 1) {
        tail.assign(data.substr(data.size() - (n - 1)));
      } else {
        tail.append(data);
        if (tail.size() > n - 1) tail.erase(0, tail.size() - (n - 1));
      }
    }
    chunkStart += c->Count;
  }
  return 0;
}

template <class T>
T TFastChunkChain<T>::LastChar() const {
  if (FLast->Count > 0) return FLast->Data[FLast->Count - 1];
  // The last chunk can be empty after a deletion or trim. Links run forward only, so the whole
  // chain is walked, and 0 comes back when there is no text.
  T last = 0;
  for (const TChunk* c = &FFirst; c; c = c->Next)
    if (c->Count > 0) last = c->Data[c->Count - 1];
  return last;
}

template <class T>
void TFastChunkChain<T>::ToString(TText& S) const {
  // Reserved, then appended: a resize would first fill the whole length.
  S.clear();
  S.reserve(RoomForHugePages(static_cast<size_t>(TotalLength()) * sizeof(T)) / sizeof(T));
  // Uses the capacity because S is still empty here; the advice is given before the text is
  // written into the room.
  AdviseHugePages(S.data(), S.capacity() * sizeof(T));
  for (const TChunk* c = &FFirst; c; c = c->Next)
    if (c->Count > 0) S.append(c->Data, static_cast<size_t>(c->Count));
}

template <class T>
void TFastChunkChain<T>::ToStringFrom(TText& S, int32_t StartPos) const {
  if (StartPos < 1) StartPos = 1;
  const int32_t total = TotalLength();
  S.clear();
  if (StartPos > total) return;
  S.reserve(static_cast<size_t>(total - StartPos + 1));
  // With chunks of 4 and 3 units, StartPos 6 gives skip 5: the first chunk uses up 4, and the
  // second is copied from index 1, giving 2 units.
  int32_t skip = StartPos - 1;
  for (const TChunk* c = &FFirst; c; c = c->Next) {
    if (skip >= c->Count) {
      skip -= c->Count;
      continue;
    }
    S.append(c->Data + skip, static_cast<size_t>(c->Count - skip));
    skip = 0;
  }
}

// The member templates are defined in this source file, so these instantiations supply the code
// that the header's extern declarations promise.
template class TFastChunkChain<Char>;
template class TFastChunkChain<char>;

// --- TFastString -----------------------------------------------------------

TFastString& TFastString::Add(double Value, int Digits) {
  Char buf[kFloatTextMax];
  int n = FloatToTextBuf(Value, std::clamp(Digits, 0, 8), buf);
  TFastChunkChain<Char>::Add(buf, n);
  return *this;
}

void TFastString::SavetoStream(TStream& AStream) const {
  for (const TFastStringChunk* c = FirstChunk(); c; c = c->Next) {
    if (c->Count == 0) continue;
    if constexpr (std::endian::native == std::endian::little) {
      AStream.WriteBuffer(c->Data, static_cast<int64_t>(c->Count) * 2);
    } else {
      for (int32_t i = 0; i < c->Count; ++i) AStream.WriteUInt16(c->Data[i]);
    }
  }
}

void TFastString::SavetoBuffer(void* ABuffer) const {
  auto* p = static_cast<uint8_t*>(ABuffer);
  for (const TFastStringChunk* c = FirstChunk(); c; c = c->Next) {
    if (c->Count == 0) continue;
    // Units keep the machine's own byte order here, unlike in SavetoStream.
    std::memcpy(p, c->Data, static_cast<size_t>(c->Count) * sizeof(Char));
    p += static_cast<size_t>(c->Count) * sizeof(Char);
  }
}

// --- TFastRawString --------------------------------------------------------

namespace {

inline bool IsHighSurrogate(uint32_t C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLowSurrogate(uint32_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

}  // namespace

TFastRawString& TFastRawString::AddUTF8(StringView S) {
  const size_t n = S.size();
  // Worst case three bytes per unit (a pair takes four bytes for two units);
  // very long texts are reserved for block by block.
  constexpr size_t kBlock = size_t{1} << 20;
  size_t i = 0;
  while (i < n) {
    const size_t end = std::min(n, i + kBlock);
    // The extra byte covers a pair split by the block end: its first unit is counted at three
    // bytes, but the pair writes four and takes its second unit from the next block.
    char* const start = Reserve(static_cast<int32_t>(3 * (end - i) + (end < n ? 1 : 0)));
    char* p = start;
    while (i < end) {
      if (i + 1 < end && S[i] < 0x80 && S[i + 1] < 0x80) {
        *p++ = static_cast<char>(S[i]);
        *p++ = static_cast<char>(S[i + 1]);
        i += 2;
        continue;
      }
      uint32_t cp = S[i++];
      if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
        continue;
      }
      if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
        if (i >= n) {  // a surrogate as the last unit is dropped
          i = n;
          break;
        }
        uint32_t next = S[i];
        if (IsHighSurrogate(cp) && IsLowSurrogate(next)) {
          // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00);
          ++i;
        } else if (IsLowSurrogate(cp) && IsHighSurrogate(next)) {
          cp = 0x10000 + ((next - 0xD800) << 10) + (cp - 0xDC00);
          ++i;
        } else {
          // The following unit is not consumed, so it is encoded on its own or may still start a
          // pair.
          cp = 0xFFFD;  // unpaired inside the text
        }
      }
      // The lead byte tells the length and each further byte carries six bits: U+00E9 becomes C3
      // A9, U+20AC becomes E2 82 AC.
      if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
      } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
    // Counts the bytes really written; the rest of the reservation stays free for the next append.
    FLast->Count += static_cast<int32_t>(p - start);
  }
  return *this;
}

}  // namespace ht
