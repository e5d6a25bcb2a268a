// THtWordPredictor: a trigram model with a bigram fallback that offers the
// word most likely to follow the last two typed words (or the most likely
// completion of the word being typed). Under each word W it keeps one
// context per word P seen directly before W, plus one under the null word
// "." for what followed W whatever preceded it; each context ranks the
// words seen after P W.
//
// The predictor is asked after every keystroke, so all records come from a
// bump allocator of 1 MiB zero-filled blocks and are never freed one by
// one; a grown array abandons its old space.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/object.h"
#include "editor/hteditcore/hteditcore.h"

namespace ht {

class THtUTF8Dictionary;
struct THtPredictorWord;

// A bump allocator over zero-filled blocks. Sizes are rounded up to 8
// bytes so records are aligned for their fields.
class THtMemoryStorage : public TObject {
  HT_SIMPLE_CLASS(THtMemoryStorage)
 public:
  explicit THtMemoryStorage(int ABlockSize);
  ~THtMemoryStorage() override;
  void* GetMem(int Size);
  // Makes room for MinSize bytes and answers where they start, without
  // reserving them.
  void* CheckSpace(int MinSize);
  void Clear();
  int64_t TotalSize() const;

 private:
  void AddBlock(int MinSize);
  std::vector<uint8_t*> FBlocks;  // owned
  std::vector<int> FBlockSizes;
  int FBlockSize;
  int FLastBlockUsed = 0;
};

// One candidate: a word seen after the context's pair.
struct THtPredictorNextWord {
  THtPredictorWord* Word;
  int32_t Priority;
  uint8_t Hits;  // saturates at 255
};

// One context of a word: the word before it.
struct THtPredictorPrevWord {
  int32_t WordID;
  int32_t Priority;
  int16_t NextWordCount;  // 0 to 128
  int16_t Capacity;
  THtPredictorWord* W;  // the preceding word; nil after loading
  THtPredictorNextWord* NextWords;  // by Priority, highest first

  void AddNextWord(THtPredictorWord* WX, THtMemoryStorage& Storage);
  void Grow(THtMemoryStorage& Storage);
};

// One distinct lower-case word. Its text follows the record: WordSize bytes
// of the lower-case UTF-8 form (the dictionary key), then WordSize bytes of
// the form first seen, cut at a whole character and padded with zeros.
struct THtPredictorWord {
  int32_t ID;
  int16_t PrevWordCount;  // 0 to 256
  int16_t Capacity;
  THtPredictorPrevWord** PrevWords;  // by WordID, ascending
  uint8_t WordSize;

  char* Data() { return reinterpret_cast<char*>(this + 1); }
  const char* Data() const { return reinterpret_cast<const char*>(this + 1); }
  std::string_view Key() const { return std::string_view(Data(), WordSize); }

  void AddPrevWord(THtPredictorWord* WPrev, THtPredictorWord* WNext, THtMemoryStorage& Storage);
  // Binary search by WordID: true with its index, or false with the index
  // at which it would be inserted.
  bool FindPrevWord(int32_t WordID, int& Index) const;
  // Moves the context at OldIndex to the lower NewIndex.
  void MoveWord(int OldIndex, int NewIndex);
  // The form first seen.
  String Word() const;
};

class THtWordPredictor : public IHtWordPredictor {
 public:
  THtWordPredictor();
  ~THtWordPredictor() override;

  String Predict(const String& Prefix, const String& Starts) override;
  void Parse(const String& Text) override;
  // Every candidate ID is checked before a byte is written.
  void SavetoStream(TStream& AStream) override;
  // Writes beside the file and replaces it only once all is written.
  void SavetoFile(const String& AFileName) override;
  // Reads the whole file into a temporary table and checks it against the
  // model first: on any error the predictor is unchanged.
  void LoadfromStream(TStream& AStream) override;
  void LoadfromFile(const String& AFileName) override;

  // The record of a word, made when missing; nil for a word whose
  // lower-case UTF-8 form exceeds 255 bytes (never added).
  THtPredictorWord* FindorAddWord(const String& AWord);
  THtPredictorWord* FindWord(const String& AWord) const;
  void AddWordSequence(THtPredictorWord* Word, THtPredictorWord* PrevWord, THtPredictorWord* NextWord);

  int32_t MaxID() const { return FMaxID; }
  int WordCount() const;
  THtPredictorWord* NullWord = nullptr;
  THtMemoryStorage& Storage() { return *FStorage; }

 private:
  std::string Serialize();
  int32_t FMaxID = 0;
  std::unique_ptr<THtUTF8Dictionary> FWords;
  std::unique_ptr<THtMemoryStorage> FStorage;
  friend struct TPredictorLoader;
};

}  // namespace ht
