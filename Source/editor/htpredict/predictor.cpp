/*
 * Learns from text which words follow which, and offers the likeliest next one. Parse and Predict
 * both cut text with Tokenise and turn words into records through FindorAddWord. Learning then
 * runs down through AddWordSequence, AddPrevWord and AddNextWord, while prediction walks the same
 * tables with FindPrevWord. Records, contexts and candidates point at each other and live in one
 * THtMemoryStorage, so clearing or freeing it invalidates all of them, along with the dictionary
 * entries.
 */
#include "editor/htpredict/predictor.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/collate.h"
#include "base/exceptions.h"
#include "htdictionary/dictionary.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtMemoryStorage, TObject)

namespace {

constexpr int kBlockSize = 1048576;
// Capacity grows in steps of 16 and is clamped to this limit, so it ends at exactly 256.
constexpr int kMaxContexts = 256;
constexpr int kMaxCandidates = 128;
constexpr size_t kMaxWordLength = 32;  // Parse drops words of this many code units or more

// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, and 16 stays 16.
int Aligned(int Size) { return (Size + 7) & ~7; }

// The key is a view into the record itself, so a record's text and WordSize must not change once
// it is in the dictionary.
std::string_view WordKey(const void* P) { return static_cast<const THtPredictorWord*>(P)->Key(); }

// Stops at the largest value; wrapping to a negative one would break the descending order of the
// candidates.
int32_t Incremented(int32_t V) { return V == INT32_MAX ? V : V + 1; }

// --- tokenising ---------------------------------------------------------------

bool IsWordChar(UChar32 C) { return (U_GET_GC_MASK(C) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }
bool EndsSentence(Char C) { return C == u'\r' || C == u'\n' || C == u'.'; }

// Walks Text calling OnWord(StringView) for each word and OnEnd() at each
// sentence end. In learning mode a word continues over the apostrophe.
template <class TWord, class TEnd>
void Tokenise(StringView Text, bool Learning, TWord&& OnWord, TEnd&& OnEnd) {
  const size_t n = Text.size();
  size_t i = 0, start = 0;
  bool inWord = false;
  auto finish = [&](size_t End) {
    if (inWord) OnWord(Text.substr(start, End - start));
    inWord = false;
  };
  while (i < n) {
    const Char c = Text[i];
    if (EndsSentence(c)) {
      finish(i);
      OnEnd();
      ++i;
      continue;
    }
    UChar32 cp = c;
    size_t len = 1;
    // A surrogate pair is classified and stepped over as one code point. The bounds test keeps a
    // lead at the very end from reading past the text.
    if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(Text[i + 1])) {
      cp = U16_GET_SUPPLEMENTARY(c, Text[i + 1]);
      len = 2;
    }
    if (IsWordChar(cp) && !(len == 1 && U16_IS_SURROGATE(c))) {
      if (!inWord) start = i;
      inWord = true;
    } else if (!(Learning && inWord && c == u'\'')) {
      finish(i);  // separators (space, ",", "-", U+00A0) and skipped characters alike end a word
    }
    i += len;
  }
  // The last word may still be open here. The end of the text is not a sentence end: calling OnEnd
  // would make Predict forget the words it has just read.
  finish(n);
}

// The first L bytes of a UTF-8 text, cut at the last whole character and
// padded with zero bytes.
void CopyCut(const std::string& Form, char* Dest, size_t L) {
  size_t n = std::min(Form.size(), L);
  // Form[n] is the first byte left out. If it is a continuation byte the cut falls inside a
  // character and moves back to its start: "café" has 5 bytes, so with L = 4 n drops to 3 and one
  // zero follows "caf".
  if (n < Form.size())
    while (n > 0 && (static_cast<unsigned char>(Form[n]) & 0xC0) == 0x80) --n;
  std::memcpy(Dest, Form.data(), n);
  std::memset(Dest + n, 0, L - n);
}

}  // namespace

// --- block storage ----------------------------------------------------------------

THtMemoryStorage::THtMemoryStorage(int ABlockSize) : FBlockSize(ABlockSize) { AddBlock(FBlockSize); }

THtMemoryStorage::~THtMemoryStorage() {
  for (uint8_t* b : FBlocks) std::free(b);
}

void THtMemoryStorage::AddBlock(int MinSize) {
  const int size = std::max(MinSize, FBlockSize);
  auto* b = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
  if (!b) OutOfMemoryError();
  FBlocks.push_back(b);
  FBlockSizes.push_back(size);
  // Whatever was left at the end of the previous block is given up, since space is taken from the
  // last block only.
  FLastBlockUsed = 0;
}

void* THtMemoryStorage::CheckSpace(int MinSize) {
  MinSize = Aligned(MinSize);
  if (FBlocks.empty() || FBlockSizes.back() - FLastBlockUsed < MinSize) AddBlock(MinSize);
  return FBlocks.back() + FLastBlockUsed;
}

void* THtMemoryStorage::GetMem(int Size) {
  void* p = CheckSpace(Size);
  FLastBlockUsed += Aligned(Size);
  return p;
}

// Every pointer handed out so far becomes invalid. The fresh block also resets FLastBlockUsed.
void THtMemoryStorage::Clear() {
  for (uint8_t* b : FBlocks) std::free(b);
  FBlocks.clear();
  FBlockSizes.clear();
  AddBlock(FBlockSize);
}

int64_t THtMemoryStorage::TotalSize() const {
  int64_t t = 0;
  for (int s : FBlockSizes) t += s;
  return t;
}

// --- records ------------------------------------------------------------------------

String THtPredictorWord::Word() const {
  // A form that fills its field has no terminating zero, hence the bounded length.
  const char* form = Data() + WordSize;
  return UTF8ToString(std::string_view(form, strnlen(form, WordSize)));
}

bool THtPredictorWord::FindPrevWord(int32_t WordID, int& Index) const {
  int lo = 0, hi = PrevWordCount - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int32_t id = PrevWords[mid]->WordID;
    if (id == WordID) {
      Index = mid;
      return true;
    }
    if (id < WordID)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // Here lo is the first entry with a larger ID: searching 5 in 1, 4, 9 ends with lo = 2.
  Index = lo;
  return false;
}

void THtPredictorWord::MoveWord(int OldIndex, int NewIndex) {
  // Saved first because the shift overwrites its slot: moving 3 to 1 shifts entries 1 and 2 to 2
  // and 3.
  THtPredictorPrevWord* p = PrevWords[OldIndex];
  std::memmove(PrevWords + NewIndex + 1, PrevWords + NewIndex,
               static_cast<size_t>(OldIndex - NewIndex) * sizeof(THtPredictorPrevWord*));
  PrevWords[NewIndex] = p;
}

void THtPredictorWord::AddPrevWord(THtPredictorWord* WPrev, THtPredictorWord* WNext, THtMemoryStorage& Storage) {
  int index = 0;
  if (FindPrevWord(WPrev->ID, index)) {
    THtPredictorPrevWord* c = PrevWords[index];
    c->Priority = Incremented(c->Priority);
    c->AddNextWord(WNext, Storage);
    return;
  }
  // Both are taken before the table changes. On a tie the strict comparison keeps the earlier
  // entry, so the smaller WordID is the one replaced.
  int64_t sum = 0;
  int lowest = 0;
  for (int i = 0; i < PrevWordCount; ++i) {
    sum += PrevWords[i]->Priority;
    if (PrevWords[i]->Priority < PrevWords[lowest]->Priority) lowest = i;
  }
  THtPredictorPrevWord* c;
  if (PrevWordCount < kMaxContexts) {
    ++PrevWordCount;
    if (PrevWordCount > Capacity) {
      Capacity = static_cast<int16_t>(std::min(Capacity + 16, kMaxContexts));
      auto* a = static_cast<THtPredictorPrevWord**>(Storage.GetMem(Capacity * int(sizeof(THtPredictorPrevWord*))));
      if (PrevWords) std::memcpy(a, PrevWords, static_cast<size_t>(PrevWordCount - 1) * sizeof(*a));
      PrevWords = a;
    }
    std::memmove(PrevWords + index + 1, PrevWords + index,
                 static_cast<size_t>(PrevWordCount - 1 - index) * sizeof(*PrevWords));
    c = static_cast<THtPredictorPrevWord*>(Storage.GetMem(sizeof(THtPredictorPrevWord)));
    PrevWords[index] = c;
  } else {
    // Full: the context met least often makes room, and the new one takes
    // its place in WordID order.
    c = PrevWords[lowest];
    if (lowest >= index) {
      MoveWord(lowest, index);
    } else {
      // Removing an entry from below lowers the insertion point by one: with lowest 2 and index 5,
      // entries 3 and 4 move to 2 and 3 and the new context lands at 4.
      --index;
      std::memmove(PrevWords + lowest, PrevWords + lowest + 1,
                   static_cast<size_t>(index - lowest) * sizeof(*PrevWords));
      PrevWords[index] = c;
    }
  }
  c->WordID = WPrev->ID;
  // A new context starts at an average, not at the bottom. The count already includes it: beside
  // priorities 5 and 3 it gets 8 / 3 = 2.
  c->Priority = PrevWordCount > 1 ? static_cast<int32_t>(std::min<int64_t>(sum / PrevWordCount, INT32_MAX)) : 1;
  // The record may be a reused one, so the candidates of its former context are dropped before the
  // first new one is counted.
  c->NextWordCount = 0;
  c->Capacity = 0;
  c->NextWords = nullptr;
  c->W = WPrev;
  c->AddNextWord(WNext, Storage);
}

void THtPredictorPrevWord::Grow(THtMemoryStorage& Storage) {
  Capacity = static_cast<int16_t>(std::min(Capacity + 16, kMaxCandidates));
  auto* a = static_cast<THtPredictorNextWord*>(Storage.GetMem(Capacity * int(sizeof(THtPredictorNextWord))));
  if (NextWordCount > 0) std::memcpy(a, NextWords, static_cast<size_t>(NextWordCount) * sizeof(*a));
  NextWords = a;
}

void THtPredictorPrevWord::AddNextWord(THtPredictorWord* WX, THtMemoryStorage& Storage) {
  const int n = NextWordCount;
  for (int i = 0; i < n; ++i) {
    if (NextWords[i].Word != WX) continue;
    // Copied out because the shift below overwrites slot i. With priorities 5, 4, 4, 3, counting
    // the last raises it to 4 and moves it to index 1.
    THtPredictorNextWord e = NextWords[i];
    e.Priority = Incremented(e.Priority);
    if (e.Hits < 255) ++e.Hits;
    // Ahead of every entry of lower or equal priority: among equals the
    // most recently counted comes first.
    int j = i;
    while (j > 0 && NextWords[j - 1].Priority <= e.Priority) --j;
    std::memmove(NextWords + j + 1, NextWords + j, static_cast<size_t>(i - j) * sizeof(*NextWords));
    NextWords[j] = e;
    return;
  }
  if (n < 2) {
    if (n == Capacity) Grow(Storage);
    NextWords[n] = {WX, 1, 1};
    ++NextWordCount;
    return;
  }
  // A newcomer starts at the median.
  const int m = n / 2;
  // Sharing the priority of the entry it pushes down keeps the array sorted: 5, 3, 1 becomes 5, 3,
  // 3, 1, with the newcomer ahead of the older 3.
  const int32_t priority = NextWords[m].Priority;
  if (n < kMaxCandidates) {
    if (n == Capacity) Grow(Storage);
    std::memmove(NextWords + m + 1, NextWords + m, static_cast<size_t>(n - m) * sizeof(*NextWords));
    ++NextWordCount;
  } else {
    // Full: one entry fewer is moved, so the lowest-ranked candidate is overwritten.
    std::memmove(NextWords + m + 1, NextWords + m, static_cast<size_t>(n - 1 - m) * sizeof(*NextWords));
  }
  NextWords[m] = {WX, priority, 1};
}

// --- the predictor --------------------------------------------------------------------

THtWordPredictor::THtWordPredictor()
    : FWords(std::make_unique<THtUTF8Dictionary>(65535, WordKey)),
      FStorage(std::make_unique<THtMemoryStorage>(kBlockSize)) {
  // Tokenise treats the dot as a sentence end and never reports it as a word, so this record
  // cannot clash with one from a text. Being the first, it gets ID 1.
  NullWord = FindorAddWord(u".");
}

THtWordPredictor::~THtWordPredictor() {
  // The dictionary goes first because it points into the storage; the default order, the reverse
  // of declaration, would free the storage before it.
  FWords.reset();
  FStorage.reset();
}

int THtWordPredictor::WordCount() const { return FWords->Count(); }

THtPredictorWord* THtWordPredictor::FindWord(const String& AWord) const {
  const std::string key = StringToUTF8(LocaleLowerCase(AWord));
  if (key.size() > 255) return nullptr;
  return static_cast<THtPredictorWord*>(FWords->Find(key));
}

THtPredictorWord* THtWordPredictor::FindorAddWord(const String& AWord) {
  const std::string key = StringToUTF8(LocaleLowerCase(AWord));
  // WordSize is a single byte, hence the limit of 255. Callers must expect nil.
  if (key.empty() || key.size() > 255) return nullptr;
  if (auto* w = static_cast<THtPredictorWord*>(FWords->Find(key))) return w;
  const int l = static_cast<int>(key.size());
  auto* w = static_cast<THtPredictorWord*>(FStorage->GetMem(int(sizeof(THtPredictorWord)) + 2 * l));
  w->ID = ++FMaxID;
  w->WordSize = static_cast<uint8_t>(l);
  w->PrevWordCount = w->Capacity = 0;
  w->PrevWords = nullptr;
  std::memcpy(w->Data(), key.data(), key.size());
  CopyCut(StringToUTF8(AWord), w->Data() + l, static_cast<size_t>(l));
  FWords->Add(w);
  return w;
}

void THtWordPredictor::AddWordSequence(THtPredictorWord* Word, THtPredictorWord* PrevWord,
                                       THtPredictorWord* NextWord) {
  // Counting under the null word as well gives Predict its fallback when the exact pair is
  // unknown.
  Word->AddPrevWord(NullWord, NextWord, *FStorage);
  if (PrevWord) Word->AddPrevWord(PrevWord, NextWord, *FStorage);
}

void THtWordPredictor::Parse(const String& Text) {
  THtPredictorWord *p2 = nullptr, *p1 = nullptr, *p0 = nullptr;
  Tokenise(
      Text, true,
      [&](StringView Word) {
        String w(Word);
        // The first two words of a sentence take their capital from the
        // sentence; words in capitals (acronyms) keep theirs.
        if (!p1 && LocaleUpperCase(w) != w) w = LocaleLowerCase(w);
        // A dropped word leaves p2, p1 and p0 as they are, so its neighbours count as adjacent.
        if (w.size() >= kMaxWordLength) return;
        p2 = p1;
        p1 = p0;
        p0 = FindorAddWord(w);
        // The middle word p1 is the one taught. In "we go home", "go" teaches "we" under the null
        // word only; "home" teaches "go" under the null word and under "we". A word directly
        // repeated teaches nothing.
        if (p1 && p0 && p2 != p1 && p1 != p0) AddWordSequence(p1, p2, p0);
      },
      [&] { p2 = p1 = p0 = nullptr; });
}

String THtWordPredictor::Predict(const String& Prefix, const String& Starts) {
  // Only the last two words matter: the prefix is read once.
  StringView last, before;
  int words = 0;
  Tokenise(
      Prefix, false,
      [&](StringView Word) {
        before = last;
        last = Word;
        ++words;
      },
      [&] { words = 0; });
  if (words == 0) return String();
  // Asking for a prediction can add the typed words to the dictionary; a word added here has no
  // contexts yet, so pick finds nothing.
  THtPredictorWord* w = FindorAddWord(LocaleLowerCase(last));
  if (!w) return String();
  THtPredictorWord* c = words == 1 ? NullWord : FindorAddWord(LocaleLowerCase(before));
  const String start = LocaleLowerCase(Starts);
  auto pick = [&](THtPredictorWord* Context, String& Result) {
    int index = 0;
    if (!Context || !w->FindPrevWord(Context->ID, index)) return false;
    const THtPredictorPrevWord* p = w->PrevWords[index];
    for (int i = 0; i < p->NextWordCount; ++i) {
      const THtPredictorNextWord& n = p->NextWords[i];
      // A newcomer enters at the median, so its rank alone says little: it is held back until
      // counted a second time.
      if (n.Hits < 2) continue;
      String form = n.Word->Word();
      if (start.empty() || form.compare(0, start.size(), start) == 0) {
        Result = std::move(form);
        return true;
      }
    }
    return false;
  };
  String result;
  // An unknown pair, or one without a fitting candidate, falls through to what followed the word
  // in general. A failed pick leaves result empty.
  if (c != NullWord && pick(c, result)) return result;
  pick(NullWord, result);
  return result;
}

}  // namespace ht
