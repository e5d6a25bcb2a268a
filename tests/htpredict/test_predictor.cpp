// The word predictor: learning, predicting, the limits of the model, and
// the statistics file byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/exceptions.h"
#include "base/stream.h"
#include "editor/htpredict/htpredict.h"

namespace ht {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Saved(THtWordPredictor& P) {
  TMemoryStream m;
  P.SavetoStream(m);
  return m.Bytes();
}

void LoadBytes(THtWordPredictor& P, const Bytes& B) {
  TMemoryStream m;
  if (!B.empty()) m.WriteBuffer(B.data(), int64_t(B.size()));
  m.SetPosition(0);
  P.LoadfromStream(m);
}

// The context of W after Prev (the null word for nil), or nil.
const THtPredictorPrevWord* Context(THtWordPredictor& P, const String& W, const String& Prev) {
  THtPredictorWord* w = P.FindWord(W);
  THtPredictorWord* c = Prev.empty() ? P.NullWord : P.FindWord(Prev);
  int i = 0;
  if (!w || !c || !w->FindPrevWord(c->ID, i)) return nullptr;
  return w->PrevWords[i];
}

std::vector<String> Candidates(const THtPredictorPrevWord* C) {
  std::vector<String> r;
  for (int i = 0; C && i < C->NextWordCount; ++i) r.push_back(C->NextWords[i].Word->Word());
  return r;
}

TEST(Predictor, PrefixesWithoutAWordPredictNothing) {
  THtWordPredictor p;
  for (int i = 0; i < 3; ++i) p.Parse(u"the quick fox");
  ASSERT_EQ(p.Predict(u"the quick", u""), u"fox");
  for (const char16_t* prefix : {u"", u"  , - !?", u"the quick.", u"the quick\r", u"the quick\n", u"the quick. "})
    EXPECT_EQ(p.Predict(prefix, u""), u"") << StringToUTF8(prefix);
}

TEST(Predictor, OneHitIsNotEnough) {
  THtWordPredictor p;
  p.Parse(u"a b c");
  EXPECT_EQ(p.Predict(u"a b", u""), u"");
  p.Parse(u"a b c");
  EXPECT_EQ(p.Predict(u"a b", u""), u"c");
  EXPECT_EQ(p.Predict(u"a b", u"C"), u"c");  // a capital start is matched in lower case
  EXPECT_EQ(p.Predict(u"a b", u"d"), u"");
  EXPECT_EQ(p.Predict(u"x. a b", u""), u"c");  // only the current sentence counts
}

TEST(Predictor, AmongEqualPrioritiesTheLatestComesFirst) {
  THtWordPredictor p;
  p.Parse(u"x y one. x y one. x y two. x y two");
  EXPECT_EQ(Candidates(Context(p, u"y", u"x")), (std::vector<String>{u"two", u"one"}));
  EXPECT_EQ(p.Predict(u"x y", u""), u"two");
  p.Parse(u"x y one");
  EXPECT_EQ(p.Predict(u"x y", u""), u"one");
}

TEST(Predictor, UnknownSecondToLastWordFallsBackToTheNullContext) {
  THtWordPredictor p;
  p.Parse(u"red fox runs. red fox runs");
  EXPECT_EQ(p.Predict(u"zebra fox", u""), u"runs");
  EXPECT_EQ(p.Predict(u"fox", u"r"), u"runs");
  // A second-to-last word whose context holds nothing that fits.
  p.Parse(u"blue fox jumps. blue fox jumps");
  EXPECT_EQ(p.Predict(u"blue fox", u"r"), u"runs");
  // Too long for the length byte: unknown, and never added.
  const int before = p.WordCount();
  EXPECT_EQ(p.Predict(String(300, u'q') + u" fox", u""), u"jumps");
  EXPECT_EQ(p.Predict(u"fox " + String(300, u'q'), u""), u"");
  EXPECT_EQ(p.WordCount(), before);
}

TEST(Predictor, SentenceStartsAreLowerCasedUnlessInCapitals) {
  THtWordPredictor p;
  p.Parse(u"The Cat Sat");
  EXPECT_EQ(p.FindWord(u"the")->Word(), u"the");
  EXPECT_EQ(p.FindWord(u"cat")->Word(), u"cat");
  EXPECT_EQ(p.FindWord(u"sat")->Word(), u"Sat");
  p.Parse(u"NASA Rocket Flies. NASA Rocket Flies");
  EXPECT_EQ(p.FindWord(u"nasa")->Word(), u"NASA");
  EXPECT_EQ(p.FindWord(u"rocket")->Word(), u"rocket");
  EXPECT_EQ(p.FindWord(u"flies")->Word(), u"Flies");
  // A candidate first seen with a capital is offered only without a start.
  EXPECT_EQ(p.Predict(u"nasa rocket", u""), u"Flies");
  EXPECT_EQ(p.Predict(u"nasa rocket", u"f"), u"");
  EXPECT_EQ(p.Predict(u"nasa rocket", u"F"), u"");
}

TEST(Predictor, RepeatedAndOverlongWords) {
  THtWordPredictor p;
  p.Parse(u"go go away");
  // "go go" is a repeat: neither (go, go, away) nor (., go, go) counts.
  EXPECT_EQ(Context(p, u"go", u""), nullptr);
  const String long32(32, u'x');
  p.Parse(u"alpha " + long32 + u" beta gamma");
  EXPECT_EQ(p.FindWord(long32), nullptr);
  EXPECT_EQ(Candidates(Context(p, u"beta", u"alpha")), (std::vector<String>{u"gamma"}));
  const String long31(31, u'y');
  p.Parse(u"alpha " + long31);
  EXPECT_NE(p.FindWord(long31), nullptr);
}

TEST(Predictor, TokenisingLearnsApostrophesButPredictsWithoutThem) {
  THtWordPredictor p;
  p.Parse(u"we don't know. we don't know");
  EXPECT_NE(p.FindWord(u"don't"), nullptr);
  EXPECT_EQ(p.Predict(u"we don't", u""), u"");  // "don" "t" when predicting
  p.Parse(u"x;y\tz!w? v\u00A0u");
  EXPECT_EQ(Candidates(Context(p, u"y", u"x")), (std::vector<String>{u"z"}));
  EXPECT_EQ(Candidates(Context(p, u"v", u"w")), (std::vector<String>{u"u"}));
}

TEST(Predictor, FirstSeenFormsOfAnotherLengthAreCutAtAWholeCharacter) {
  THtWordPredictor p;
  // Lower-cased "STRASSE" has 7 bytes; the first-seen form "Straße" 7 too,
  // "İi" lower-cases to 4 bytes while it takes 3.
  THtPredictorWord* w = p.FindorAddWord(u"\u0130\u00e9\u00e9");  // 2+2+2 bytes, lower 3+2+2
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->WordSize, 7);
  EXPECT_EQ(w->Word(), u"\u0130\u00e9\u00e9");
  THtPredictorWord* v = p.FindorAddWord(u"\u1E9E\u1E9E");  // capital sharp s: 3 bytes each, lower 2 each
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->WordSize, 4);
  EXPECT_EQ(v->Word(), u"\u1E9E");  // cut at the last whole character
  EXPECT_EQ(std::string(v->Data() + 4, 4), std::string("\xE1\xBA\x9E\0", 4));
}

TEST(Predictor, ContextsAndCandidatesStayWithinTheirLimits) {
  THtWordPredictor p;
  THtPredictorWord* w = p.FindorAddWord(u"w");
  THtPredictorWord* next = p.FindorAddWord(u"n");
  std::vector<THtPredictorWord*> prev;
  for (int i = 0; i < 257; ++i) prev.push_back(p.FindorAddWord(u"p" + IntToStr(i)));
  // Every context counted twice, except the one at index 100: it stays
  // the lowest.
  for (int i = 0; i < 256; ++i) {
    w->AddPrevWord(prev[i], next, p.Storage());
    if (i != 100) w->AddPrevWord(prev[i], next, p.Storage());
  }
  ASSERT_EQ(w->PrevWordCount, 256);
  w->AddPrevWord(prev[256], next, p.Storage());
  EXPECT_EQ(w->PrevWordCount, 256);
  int i = 0;
  EXPECT_FALSE(w->FindPrevWord(prev[100]->ID, i));
  EXPECT_TRUE(w->FindPrevWord(prev[256]->ID, i));
  EXPECT_EQ(i, 255);
  EXPECT_EQ(w->PrevWords[i]->Priority, (255 * 2 + 1) / 256);
  for (int k = 1; k < 256; ++k) EXPECT_LT(w->PrevWords[k - 1]->WordID, w->PrevWords[k]->WordID);

  // A context's 129th candidate drops the last one.
  THtPredictorPrevWord* c = w->PrevWords[0];
  std::vector<THtPredictorWord*> cand;
  for (int k = 0; k < 129; ++k) cand.push_back(p.FindorAddWord(u"c" + IntToStr(k)));
  for (int k = 0; k < 128; ++k) c->AddNextWord(cand[k], p.Storage());
  ASSERT_EQ(c->NextWordCount, 128);
  THtPredictorWord* lastBefore = c->NextWords[127].Word;
  c->AddNextWord(cand[128], p.Storage());
  EXPECT_EQ(c->NextWordCount, 128);
  EXPECT_EQ(c->NextWords[64].Word, cand[128]);
  for (int k = 0; k < 128; ++k) EXPECT_NE(c->NextWords[k].Word, lastBefore);

  // Hits saturates; Priority keeps growing.
  THtPredictorPrevWord* d = w->PrevWords[1];
  for (int k = 0; k < 300; ++k) d->AddNextWord(next, p.Storage());
  int at = -1;
  for (int k = 0; k < d->NextWordCount; ++k)
    if (d->NextWords[k].Word == next) at = k;
  ASSERT_EQ(at, 0);
  EXPECT_EQ(d->NextWords[0].Hits, 255);
  EXPECT_EQ(d->NextWords[0].Priority, 300 + 2);
}

TEST(Predictor, StorageHandsOutZeroedBlocks) {
  THtMemoryStorage s(1024);
  EXPECT_EQ(s.TotalSize(), 1024);
  auto* a = static_cast<uint8_t*>(s.GetMem(1000));
  EXPECT_EQ(a[999], 0);
  void* free = s.CheckSpace(16);
  EXPECT_EQ(static_cast<uint8_t*>(free), a + 1000);
  EXPECT_EQ(s.CheckSpace(16), free);  // not reserved
  EXPECT_EQ(s.TotalSize(), 1024);
  EXPECT_NE(s.CheckSpace(100), free);  // does not fit: a new block
  EXPECT_EQ(s.TotalSize(), 2048);
  s.GetMem(5000);
  EXPECT_EQ(s.TotalSize(), 2048 + 5000);
  s.Clear();
  EXPECT_EQ(s.TotalSize(), 1024);
}

TEST(PredictFile, AFreshPredictorWritesThirteenBytes) {
  THtWordPredictor p;
  const Bytes fresh{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0x2E, 0x2E};
  EXPECT_EQ(Saved(p), fresh);
  THtWordPredictor q;
  LoadBytes(q, fresh);
  EXPECT_EQ(q.WordCount(), 1);
  EXPECT_EQ(Saved(q), fresh);
}

TEST(PredictFile, ExactBytesOfASmallText) {
  THtWordPredictor p;
  p.Parse(u"a b c");
  // Records in the dictionary's order: ".", "a" (the null context: "b"),
  // "b" (the null and "a" contexts: "c"), "c".
  Bytes b = Saved(p);
  ASSERT_EQ(b.size(), 4u + 4 * 9 + 3 * (10 + 9));
  THtWordPredictor q;
  LoadBytes(q, b);
  EXPECT_EQ(q.WordCount(), 4);
  const THtPredictorPrevWord* c = Context(q, u"b", u"a");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Priority, 0);  // the others' sum (1) div the count (2)
  EXPECT_EQ(Candidates(c), (std::vector<String>{u"c"}));
  EXPECT_EQ(c->NextWords[0].Hits, 1);
  // The record of "b": ID 3, two contexts (null word 1, "a" 2), each with
  // candidate "c" (4), priority 1, one hit; the second context starts at
  // priority 0.
  const Bytes recordB{3, 0, 0, 0, 2, 0, 1, 'b', 'b',        //
                      1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1,  //
                      2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_NE(std::search(b.begin(), b.end(), recordB.begin(), recordB.end()), b.end());
}

TEST(PredictFile, SaveLoadSaveGivesTheSameBytesAndNewIdsGoAbove) {
  THtWordPredictor p;
  p.Parse(u"the quick brown fox jumps over the lazy dog. The quick brown cat sleeps");
  p.Parse(u"the quick brown fox jumps over the lazy dog");
  const Bytes first = Saved(p);
  THtWordPredictor q;
  LoadBytes(q, first);
  EXPECT_EQ(Saved(q), first);
  EXPECT_EQ(q.Predict(u"the quick", u""), u"brown");
  EXPECT_EQ(q.Predict(u"quick brown", u"f"), u"fox");
  const int32_t maxLoaded = q.MaxID();
  EXPECT_EQ(maxLoaded, p.MaxID());
  q.Parse(u"zebra");
  EXPECT_EQ(q.FindWord(u"zebra")->ID, maxLoaded + 1);
}

// A file of one word "a" (ID 2) with one context under the null word and
// one candidate of ID Candidate.
Bytes OneCandidateFile(int32_t Candidate) {
  auto le = [](int32_t v) {
    return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  Bytes b = le(1);
  Bytes rec = le(2);
  rec.insert(rec.end(), {1, 0, 1, 'a', 'a'});
  Bytes ctx = le(1);
  for (uint8_t x : le(1)) ctx.push_back(x);
  ctx.insert(ctx.end(), {1, 0});
  for (uint8_t x : le(Candidate)) ctx.push_back(x);
  for (uint8_t x : le(1)) ctx.push_back(x);
  ctx.push_back(1);
  b.insert(b.end(), rec.begin(), rec.end());
  b.insert(b.end(), ctx.begin(), ctx.end());
  return b;
}

String LoadError(const Bytes& B) {
  THtWordPredictor p;
  p.Parse(u"one two three. one two three");
  const Bytes before = Saved(p);
  String message;
  try {
    LoadBytes(p, B);
  } catch (const Exception& e) {
    message = e.Message();
  }
  EXPECT_EQ(Saved(p), before) << "a failed load changed the predictor";
  EXPECT_EQ(p.Predict(u"one two", u""), u"three");
  return message;
}

TEST(PredictFile, DamagedFilesRaiseAndChangeNothing) {
  const String range = u"Assertion failure (htpredict, line 185)";
  const String unknown = u"Assertion failure (htpredict, line 200)";
  const String read = SReadError;
  {
    THtWordPredictor fresh;
    LoadBytes(fresh, OneCandidateFile(2));  // sound: "a" follows "a"
    EXPECT_EQ(fresh.WordCount(), 2);
  }
  EXPECT_EQ(LoadError(OneCandidateFile(100001)), range);
  EXPECT_EQ(LoadError(OneCandidateFile(-1)), range);
  EXPECT_EQ(LoadError(OneCandidateFile(7)), unknown);

  Bytes good = OneCandidateFile(2);
  auto with = [&](size_t At, std::initializer_list<uint8_t> Values) {
    Bytes b = good;
    std::copy(Values.begin(), Values.end(), b.begin() + long(At));
    return b;
  };
  struct Case {
    const char* Name;
    Bytes File;
    String Error;
  } cases[] = {
      {"empty stream", {}, read},
      {"negative count", with(0, {0xFF, 0xFF, 0xFF, 0xFF}), read},
      {"count beyond the bytes", with(0, {0xFF, 0xFF, 0xFF, 0x0F}), read},
      {"word length 0", with(10, {0}), read},
      {"257 contexts", with(8, {1, 1}), read},
      {"negative contexts", with(8, {0xFF, 0xFF}), read},
      {"129 candidates", with(21, {129, 0}), read},
      {"truncated", Bytes(good.begin(), good.end() - 3), read},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.File), c.Error) << c.Name;
  for (size_t n = 1; n < good.size(); ++n) EXPECT_EQ(LoadError(Bytes(good.begin(), good.begin() + long(n))), read) << n;
}

TEST(PredictFile, DuplicatedIdsAndKeysAreRefusedUnsortedContextsSorted) {
  THtWordPredictor p;
  p.Parse(u"a b c. a b c. x b c. x b c");
  Bytes b = Saved(p);
  // The record of "b" holds three contexts (null word, "a", "x"): swap the
  // first two WordIDs in the file and it still loads, sorted.
  THtPredictorWord* wb = p.FindWord(u"b");
  const Bytes head{uint8_t(wb->ID), 0, 0, 0, 3, 0, 1, 'b', 'b'};
  auto at = std::search(b.begin(), b.end(), head.begin(), head.end());
  ASSERT_NE(at, b.end());
  const size_t ctx1 = size_t(at - b.begin()) + head.size();
  const size_t ctx2 = ctx1 + 10 + 9 * 1;  // each context here holds one candidate
  Bytes swapped = b;
  std::swap_ranges(swapped.begin() + long(ctx1), swapped.begin() + long(ctx2), swapped.begin() + long(ctx2));
  THtWordPredictor q;
  LoadBytes(q, swapped);
  EXPECT_EQ(Saved(q), b);

  Bytes dupContext = b;
  std::copy(b.begin() + long(ctx1), b.begin() + long(ctx1) + 4, dupContext.begin() + long(ctx2));
  EXPECT_EQ(LoadError(dupContext), String(SReadError));
  // Two records of the same ID, and two of the same key.
  Bytes fresh{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, '.', '.'};
  Bytes two{2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, '.', '.', 1, 0, 0, 0, 0, 0, 1, 'z', 'z'};
  EXPECT_EQ(LoadError(two), String(SReadError));
  Bytes sameKey{2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, '.', '.', 5, 0, 0, 0, 0, 0, 1, '.', '.'};
  EXPECT_EQ(LoadError(sameKey), String(SReadError));
  (void)fresh;
}

TEST(PredictFile, LoadingIntoATrainedPredictorGivesNewIds) {
  THtWordPredictor a;
  a.Parse(u"red fox runs. red fox runs");
  const Bytes file = Saved(a);
  THtWordPredictor b;
  b.Parse(u"blue fox jumps. blue fox jumps");
  const int32_t before = b.MaxID();
  const int32_t foxId = b.FindWord(u"fox")->ID;
  LoadBytes(b, file);
  EXPECT_EQ(b.FindWord(u"fox")->ID, foxId);  // present: keeps its ID
  EXPECT_GT(b.FindWord(u"red")->ID, before);
  EXPECT_GT(b.FindWord(u"runs")->ID, before);
  EXPECT_EQ(b.Predict(u"red fox", u""), u"runs");
  // What it saves loads again.
  THtWordPredictor c;
  LoadBytes(c, Saved(b));
  EXPECT_EQ(c.Predict(u"red fox", u""), u"runs");
  EXPECT_EQ(c.Predict(u"fox", u""), u"runs");
}

TEST(PredictFile, AFileWithoutTheNullWordKeepsIdsUnique) {
  // "a" carries ID 1, the fresh predictor's null word too.
  THtWordPredictor p;
  LoadBytes(p, Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 'a', 'a'});
  EXPECT_EQ(p.WordCount(), 2);
  EXPECT_NE(p.FindWord(u"a")->ID, p.NullWord->ID);
  THtWordPredictor q;
  LoadBytes(q, Saved(p));
  EXPECT_EQ(q.WordCount(), 2);
}

TEST(PredictFile, SavingRefusesIdsTheReaderWouldRefuse) {
  THtWordPredictor p;
  p.Parse(u"a b c. a b c");
  const Bytes good = Saved(p);
  p.FindWord(u"c")->ID = 100001;
  TMemoryStream m;
  try {
    p.SavetoStream(m);
    ADD_FAILURE() << "saved";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Assertion failure (htpredict, line 185)");
  }
  EXPECT_EQ(m.Size(), 0);
  p.FindWord(u"c")->ID = -4;
  try {
    p.SavetoStream(m);
    ADD_FAILURE() << "saved";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Assertion failure (htpredict, line 352)");
  }
  // The file on disk stays as it was.
  const std::filesystem::path file = std::filesystem::path(HT_TEST_OUTPUT) / "predict-refused.dat";
  THtWordPredictor fresh;
  fresh.SavetoFile(UTF8ToString(file.string()));
  EXPECT_THROW(p.SavetoFile(UTF8ToString(file.string())), EAssertionFailed);
  EXPECT_EQ(std::filesystem::file_size(file), 13u);
  THtWordPredictor back;
  back.LoadfromFile(UTF8ToString(file.string()));
  EXPECT_EQ(back.WordCount(), 1);
  EXPECT_THROW(back.LoadfromFile(u"/nonexistent/predict.dat"), EFOpenError);
}

TEST(PredictFile, TheIdCounterNeverGoesBack) {
  THtWordPredictor p;
  // IDs 1 ("."), then sparse ones from a file: 50 and 60.
  Bytes file{3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, '.', '.', 50, 0, 0, 0, 0, 0, 1, 'x', 'x', 60, 0, 0, 0, 0, 0, 1, 'y', 'y'};
  LoadBytes(p, file);
  EXPECT_EQ(p.MaxID(), 60);
  Saved(p);
  EXPECT_EQ(p.MaxID(), 60);
  EXPECT_EQ(p.FindorAddWord(u"z")->ID, 61);
}

TEST(Predictor, LongPrefixIsReadOnce) {
  THtWordPredictor p;
  p.Parse(u"the quick fox. the quick fox");
  String big;
  for (int i = 0; i < 100000; ++i) big += u"lorem ipsum ";
  big += u"the quick";
  EXPECT_EQ(p.Predict(big, u"f"), u"fox");
}

}  // namespace
}  // namespace ht
