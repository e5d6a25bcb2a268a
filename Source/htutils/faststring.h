// String builders: every writer of the engine appends its output here. Text
// goes into a chain of fixed buffers (chunks) and is joined once, when the
// whole text is asked for, so appending never moves text already written.
// TFastString holds UTF-16 text, TFastRawString bytes (ANSI or UTF-8).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class TStream;

template <class T>
struct TFastChunk {
  T* Data = nullptr;
  int32_t Size = 0;   // capacity in units; 0 while no buffer is allocated
  int32_t Count = 0;  // units written
  TFastChunk* Next = nullptr;
};

using TFastStringChunk = TFastChunk<Char>;
using TFastRawStringChunk = TFastChunk<char>;

// The chunk chain shared by both builders. Only the last chunk is written;
// earlier chunks may end in unused room that is never filled later, so a
// piece of appended text always lies within one chunk.
template <class T>
class TFastChunkChain {
 public:
  using TChunk = TFastChunk<T>;
  using TView = std::basic_string_view<T>;
  using TText = std::basic_string<T>;

  explicit TFastChunkChain(int32_t ADelta) : FLast(&FFirst), FDelta(ADelta < 0 ? 0 : ADelta) {}
  TFastChunkChain(const TFastChunkChain&) = delete;
  TFastChunkChain& operator=(const TFastChunkChain&) = delete;
  ~TFastChunkChain() { Clear(); }

  int32_t TotalLength() const { return FClosedLength + FLast->Count; }

  void Add(const T* Src, int32_t Len) {
    if (Len <= 0) return;
    std::char_traits<T>::copy(Reserve(Len), Src, static_cast<size_t>(Len));
    FLast->Count += Len;
  }
  void Add(TView S) { Add(S.data(), static_cast<int32_t>(S.size())); }
  void AddChar(T C) {
    *Reserve(1) = C;
    FLast->Count += 1;
  }
  void Add2Char(T C1, T C2) {
    T* p = Reserve(2);
    p[0] = C1;
    p[1] = C2;
    FLast->Count += 2;
  }
  void AddSpaces(int32_t SpaceCount);
  // Decimal form of a 32-bit integer, the whole range included.
  void AddInt(int32_t Value);

  void Prepend(TView S);
  void Grab(TFastChunkChain& ASource);
  void Clear();
  // Empties the text but keeps the first chunk's room (the others are
  // freed): a builder emptied again and again, as a streamed conversion's
  // output is, writes into the same pages instead of fresh ones.
  void ClearKeepingRoom();
  void DeletefromEnd(int32_t ACount);
  void TrimTrailingBlanks() { TrimTrailing(false); }
  void TrimTrailingSpaces() { TrimTrailing(true); }
  bool StartsWith(TView S) const;
  bool EndsWith(TView S) const;
  int32_t PosOf(TView S) const;
  T LastChar() const;
  void ToString(TText& S) const;
  TText AsString() const {
    TText s;
    ToString(s);
    return s;
  }
  void ToStringFrom(TText& S, int32_t StartPos) const;

  // Chain inspection, for writers that stream the chunks out directly.
  const TChunk* FirstChunk() const { return &FFirst; }

 protected:
  // Room for N more units at the end of FLast, starting a chunk of at least
  // max(N, FDelta) units when FLast is short of it. Count is not changed.
  T* Reserve(int32_t N) {
    if (FLast->Size - FLast->Count < N) NewChunk(N);
    return FLast->Data + FLast->Count;
  }
  void NewChunk(int32_t N);
  // Units from 0-based Offset equal to S (the caller checked the length).
  bool MatchAt(int32_t Offset, TView S) const;
  void TrimTrailing(bool SpacesOnly);
  void Refill(const TText& S);

  TChunk FFirst;
  TChunk* FLast;
  int32_t FClosedLength = 0;
  int32_t FDelta;
};

extern template class TFastChunkChain<Char>;
extern template class TFastChunkChain<char>;

class TFastString : public TObject, public TFastChunkChain<Char> {
 public:
  // ADelta: minimum chunk size in characters (65,535 is the usual value).
  explicit TFastString(int32_t ADelta = 65535) : TFastChunkChain<Char>(ADelta) {}

  TFastString& Add(StringView S) {
    TFastChunkChain<Char>::Add(S);
    return *this;
  }
  TFastString& Add(const Char* Src, int32_t Len) {
    TFastChunkChain<Char>::Add(Src, Len);
    return *this;
  }
  TFastString& Add(int32_t Value) {
    TFastChunkChain<Char>::AddInt(Value);
    return *this;
  }
  // At most Digits (0 to 8) decimals, "." as separator, no zero before the
  // point, halves to even.
  TFastString& Add(double Value, int Digits);
  TFastString& AddChar(Char C) {
    TFastChunkChain<Char>::AddChar(C);
    return *this;
  }
  TFastString& Add2Char(Char C1, Char C2) {
    TFastChunkChain<Char>::Add2Char(C1, C2);
    return *this;
  }
  TFastString& AddSpaces(int32_t SpaceCount) {
    TFastChunkChain<Char>::AddSpaces(SpaceCount);
    return *this;
  }
  TFastString& Prepend(StringView S) {
    TFastChunkChain<Char>::Prepend(S);
    return *this;
  }
  TFastString& Grab(TFastString& ASource) {
    TFastChunkChain<Char>::Grab(ASource);
    return *this;
  }

  // UTF-16 little-endian units, chunk by chunk, no byte-order mark.
  void SavetoStream(TStream& AStream) const;
  // Copies the text to caller memory of at least 2 x TotalLength bytes,
  // without a terminator.
  void SavetoBuffer(void* ABuffer) const;

  // Character set the text will be saved in ("utf-8", "utf-16",
  // "windows-1252" ...); set by the document saver, read by the serialiser.
  String Charset;
  // Whether the elements written here write only their document's selection:
  // unset until the document's saver or the first element written sets it
  // from the document, then read here by every element of the write (an
  // element's own document pointer lies on a cache line of its own).
  std::optional<bool> SelectionOnly;
};

class TFastRawString : public TObject, private TFastChunkChain<char> {
 public:
  explicit TFastRawString(int32_t ADelta = 65535) : TFastChunkChain<char>(ADelta) {}

  using TFastChunkChain<char>::TotalLength;
  using TFastChunkChain<char>::Clear;
  using TFastChunkChain<char>::StartsWith;
  using TFastChunkChain<char>::PosOf;
  using TFastChunkChain<char>::ToString;
  using TFastChunkChain<char>::AsString;
  using TFastChunkChain<char>::FirstChunk;

  TFastRawString& Add(std::string_view S) {
    TFastChunkChain<char>::Add(S);
    return *this;
  }
  TFastRawString& Add(const char* Src, int32_t Len) {
    TFastChunkChain<char>::Add(Src, Len);
    return *this;
  }
  TFastRawString& AddChar(char C) {
    TFastChunkChain<char>::AddChar(C);
    return *this;
  }
  TFastRawString& Add2Char(char C1, char C2) {
    TFastChunkChain<char>::Add2Char(C1, C2);
    return *this;
  }
  TFastRawString& AddSpaces(int32_t SpaceCount) {
    TFastChunkChain<char>::AddSpaces(SpaceCount);
    return *this;
  }
  TFastRawString& AddInt(int32_t Value) {
    TFastChunkChain<char>::AddInt(Value);
    return *this;
  }
  // UTF-8 bytes of UTF-16 text. A surrogate pair (in either order) is one
  // code point; a surrogate as the last unit is dropped; any other unpaired
  // surrogate becomes U+FFFD.
  TFastRawString& AddUTF8(StringView S);
  // The same bytes, as UTF-8 text.
  void ToUTF8String(UTF8String& S) const { ToString(S); }
};

}  // namespace ht
