// The statistics file: little-endian integers, no header, no padding.
//   Int32 word count; per word: Int32 ID, Int16 context count C, UInt8 L,
//   L bytes lower-case form, L bytes first-seen form; per context: Int32
//   WordID, Int32 Priority, Int16 candidate count K; per candidate: Int32
//   word ID, Int32 Priority, UInt8 Hits.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/exceptions.h"
#include "base/stream.h"
#include "editor/htpredict/predictor.h"
#include "htdictionary/dictionary.h"
#include "htmldraw/dom/document.h"

namespace ht {

namespace {

constexpr char kUnit[] = "htpredict";
// The checks the format has always made, by the lines that name them.
constexpr int kLineCandidateRange = 185;
constexpr int kLineCandidateUnknown = 200;
constexpr int kLineNegativeId = 352;
constexpr int32_t kMaxFileId = 100000;

void Put(std::string& Out, const void* P, size_t N) { Out.append(static_cast<const char*>(P), N); }
void PutInt32(std::string& Out, int32_t V) {
  const uint32_t u = static_cast<uint32_t>(V);
  const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
  Put(Out, b, 4);
}
void PutInt16(std::string& Out, int16_t V) {
  const uint16_t u = static_cast<uint16_t>(V);
  const char b[2] = {char(u), char(u >> 8)};
  Put(Out, b, 2);
}

struct TFileCandidate {
  int32_t ID, Priority;
  uint8_t Hits;
};
struct TFileContext {
  int32_t WordID, Priority;
  std::vector<TFileCandidate> Candidates;
};
struct TFileWord {
  int32_t ID;
  uint8_t L;
  std::string Text;  // 2 x L bytes
  std::vector<TFileContext> Contexts;
};

[[noreturn]] void ReadError() { throw EReadError(SReadError); }

// Reads with a running budget of the bytes the stream still holds, so no
// count makes the reader take more memory than the file could fill.
class TFileReader {
 public:
  explicit TFileReader(TStream& S) : FStream(S) {
    const int64_t size = S.Size(), pos = S.Position();
    FLeft = size > pos ? size - pos : 0;
  }
  void Need(int64_t Bytes) {
    if (Bytes > FLeft) ReadError();
  }
  void Read(void* P, int64_t N) {
    Need(N);
    FStream.ReadBuffer(P, N);
    FLeft -= N;
  }
  int32_t Int32() {
    uint8_t b[4];
    Read(b, 4);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  }
  int16_t Int16() {
    uint8_t b[2];
    Read(b, 2);
    return static_cast<int16_t>(uint16_t(b[0] | b[1] << 8));
  }
  uint8_t UInt8() {
    uint8_t b;
    Read(&b, 1);
    return b;
  }

 private:
  TStream& FStream;
  int64_t FLeft;
};

TFileWord ReadWord(TFileReader& R) {
  TFileWord w;
  w.ID = R.Int32();
  const int16_t c = R.Int16();
  w.L = R.UInt8();
  if (c < 0 || c > 256 || w.L == 0) ReadError();
  w.Text.resize(2u * w.L);
  R.Read(w.Text.data(), 2 * w.L);
  R.Need(int64_t(c) * 10);
  w.Contexts.resize(static_cast<size_t>(c));
  for (TFileContext& x : w.Contexts) {
    x.WordID = R.Int32();
    x.Priority = R.Int32();
    const int16_t k = R.Int16();
    if (k < 0 || k > 128) ReadError();
    R.Need(int64_t(k) * 9);
    x.Candidates.resize(static_cast<size_t>(k));
    for (TFileCandidate& n : x.Candidates) {
      n.ID = R.Int32();
      if (n.ID < 0 || n.ID > kMaxFileId) AssertionFailure(kUnit, kLineCandidateRange);
      n.Priority = R.Int32();
      n.Hits = R.UInt8();
    }
  }
  // Sorted by the previous word, as the binary search needs; one context
  // per previous word.
  std::stable_sort(w.Contexts.begin(), w.Contexts.end(),
                   [](const TFileContext& A, const TFileContext& B) { return A.WordID < B.WordID; });
  for (size_t i = 1; i < w.Contexts.size(); ++i)
    if (w.Contexts[i].WordID == w.Contexts[i - 1].WordID) ReadError();
  return w;
}

}  // namespace

std::string THtWordPredictor::Serialize() {
  std::vector<THtPredictorWord*> words;
  words.reserve(static_cast<size_t>(FWords->Count()));
  int pos = 0;
  while (void* p = FWords->Next(pos)) words.push_back(static_cast<THtPredictorWord*>(p));
  // A file the reader would refuse is never written.
  for (THtPredictorWord* w : words)
    for (int i = 0; i < w->PrevWordCount; ++i) {
      const THtPredictorPrevWord* c = w->PrevWords[i];
      for (int j = 0; j < c->NextWordCount; ++j) {
        const int32_t id = c->NextWords[j].Word->ID;
        if (id < 0) AssertionFailure(kUnit, kLineNegativeId);
        if (id > kMaxFileId) AssertionFailure(kUnit, kLineCandidateRange);
      }
    }
  std::string out;
  PutInt32(out, static_cast<int32_t>(words.size()));
  for (THtPredictorWord* w : words) {
    PutInt32(out, w->ID);
    PutInt16(out, w->PrevWordCount);
    Put(out, &w->WordSize, 1);
    Put(out, w->Data(), 2u * w->WordSize);
    for (int i = 0; i < w->PrevWordCount; ++i) {
      const THtPredictorPrevWord* c = w->PrevWords[i];
      PutInt32(out, c->WordID);
      PutInt32(out, c->Priority);
      PutInt16(out, c->NextWordCount);
      for (int j = 0; j < c->NextWordCount; ++j) {
        const THtPredictorNextWord& n = c->NextWords[j];
        PutInt32(out, n.Word->ID);
        PutInt32(out, n.Priority);
        Put(out, &n.Hits, 1);
      }
    }
  }
  // Never backwards: loaded IDs need not be dense.
  FMaxID = std::max<int32_t>(FMaxID, static_cast<int32_t>(words.size()));
  return out;
}

void THtWordPredictor::SavetoStream(TStream& AStream) {
  const std::string bytes = Serialize();
  AStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void THtWordPredictor::SavetoFile(const String& AFileName) {
  ReplaceFileAtomically(AFileName, std::string_view(), Serialize());
}

void THtWordPredictor::LoadfromFile(const String& AFileName) {
  TBufferedFileStream f(AFileName, fmOpenRead, 32768);
  LoadfromStream(f);
}

// Checks everything first, then adds: a damaged file changes nothing.
struct TPredictorLoader {
  static void Load(THtWordPredictor& P, TStream& S) {
    TFileReader r(S);
    const int32_t count = r.Int32();
    if (count < 0) ReadError();
    r.Need(int64_t(count) * 7);
    std::vector<TFileWord> words;
    words.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) words.push_back(ReadWord(r));

    std::unordered_map<int32_t, size_t> byId;
    std::unordered_map<std::string_view, size_t> byKey;
    for (size_t i = 0; i < words.size(); ++i) {
      if (!byId.emplace(words[i].ID, i).second) ReadError();
      if (!byKey.emplace(std::string_view(words[i].Text).substr(0, words[i].L), i).second) ReadError();
    }
    for (const TFileWord& w : words)
      for (const TFileContext& c : w.Contexts)
        for (const TFileCandidate& n : c.Candidates)
          if (!byId.count(n.ID)) AssertionFailure(kUnit, kLineCandidateUnknown);

    // Into a fresh predictor the file's IDs stay; otherwise every record
    // gets a new ID above the predictor's, except a word already present,
    // which keeps its ID so what named it still names a stored word.
    // A file without "." whose IDs include the null word's would give two
    // stored words one ID: it is merged instead.
    bool fresh = P.FWords->Count() <= 1;
    if (fresh && !byKey.count(".") && byId.count(P.NullWord->ID)) fresh = false;
    std::vector<int32_t> ids(words.size());
    std::unordered_map<int32_t, int32_t> newId;
    int32_t maxId = P.FMaxID;
    for (size_t i = 0; i < words.size(); ++i) {
      if (fresh) {
        ids[i] = words[i].ID;
        maxId = std::max(maxId, ids[i]);
      } else if (const auto* old = static_cast<THtPredictorWord*>(
                     P.FWords->Find(std::string_view(words[i].Text).substr(0, words[i].L)))) {
        ids[i] = old->ID;
      } else {
        ids[i] = ++maxId;
      }
      newId[words[i].ID] = ids[i];
    }
    Commit(P, words, ids, byId, fresh ? nullptr : &newId);
    P.FMaxID = maxId;
  }

  static void Commit(THtWordPredictor& P, std::vector<TFileWord>& Words, const std::vector<int32_t>& Ids,
                     const std::unordered_map<int32_t, size_t>& ById,
                     const std::unordered_map<int32_t, int32_t>* NewId) {
    THtMemoryStorage& st = *P.FStorage;
    std::vector<THtPredictorWord*> recs(Words.size());
    for (size_t i = 0; i < Words.size(); ++i) {
      const TFileWord& w = Words[i];
      auto* r = static_cast<THtPredictorWord*>(st.GetMem(int(sizeof(THtPredictorWord)) + 2 * w.L));
      r->ID = Ids[i];
      r->WordSize = w.L;
      r->PrevWordCount = r->Capacity = static_cast<int16_t>(w.Contexts.size());
      r->PrevWords = nullptr;
      std::memcpy(r->Data(), w.Text.data(), w.Text.size());
      recs[i] = r;
    }
    for (size_t i = 0; i < Words.size(); ++i) {
      TFileWord& w = Words[i];
      if (NewId) {
        // Contexts follow their previous words to the new IDs; an ID the
        // file does not hold matches no word.
        for (TFileContext& c : w.Contexts) {
          auto it = NewId->find(c.WordID);
          c.WordID = it == NewId->end() ? 0 : it->second;
        }
        std::stable_sort(w.Contexts.begin(), w.Contexts.end(),
                         [](const TFileContext& A, const TFileContext& B) { return A.WordID < B.WordID; });
      }
      THtPredictorWord* r = recs[i];
      if (!w.Contexts.empty())
        r->PrevWords = static_cast<THtPredictorPrevWord**>(
            st.GetMem(int(w.Contexts.size() * sizeof(THtPredictorPrevWord*))));
      for (size_t j = 0; j < w.Contexts.size(); ++j) {
        const TFileContext& c = w.Contexts[j];
        auto* x = static_cast<THtPredictorPrevWord*>(st.GetMem(sizeof(THtPredictorPrevWord)));
        x->WordID = c.WordID;
        x->Priority = c.Priority;
        x->NextWordCount = x->Capacity = static_cast<int16_t>(c.Candidates.size());
        x->W = nullptr;
        x->NextWords = c.Candidates.empty() ? nullptr
                                            : static_cast<THtPredictorNextWord*>(st.GetMem(
                                                  int(c.Candidates.size() * sizeof(THtPredictorNextWord))));
        for (size_t k = 0; k < c.Candidates.size(); ++k) {
          const TFileCandidate& n = c.Candidates[k];
          x->NextWords[k] = {recs[ById.at(n.ID)], n.Priority, n.Hits};
        }
        r->PrevWords[j] = x;
      }
    }
    for (THtPredictorWord* r : recs) P.FWords->Add(r);
  }
};

void THtWordPredictor::LoadfromStream(TStream& AStream) { TPredictorLoader::Load(*this, AStream); }

}  // namespace ht
