#include "editor/htspellwin/spellchecker.h"

#include <algorithm>

#include "base/collate.h"
#include "framework/spelling.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtSpellLang, TObject)

namespace {
// Made on first need by the checker or Langs, released by the shutdown.
std::shared_ptr<TSpellCheckerFactory> Factory;

TSpellCheckerFactory& TheFactory() {
  if (!Factory) Factory = CoSpellCheckerFactory::Create();
  return *Factory;
}
}  // namespace

std::shared_ptr<TSpellCheckerFactory> CoSpellCheckerFactory::Create() {
  return std::make_shared<TSpellCheckerFactory>();
}

THtWinSpellChecker::THtWinSpellChecker() {
  TSpellCheckerFactory& factory = TheFactory();
  for (const String& tag : Langs()) {
    auto lang = std::make_unique<THtSpellLang>();
    lang->Lang = tag;
    lang->Spell = factory.CreateSpellChecker(tag);
    FLangs.push_back(std::move(lang));
  }
}

THtWinSpellChecker::~THtWinSpellChecker() = default;

std::vector<String> THtWinSpellChecker::Langs() { return TheFactory().SupportedLanguages(); }

THtSpellLang* THtWinSpellChecker::FindByLang(const String& ALang) {
  const String key = LocaleLowerCase(ALang);
  for (const auto& l : FLangs)
    if (LocaleLowerCase(l->Lang) == key) return l.get();
  return nullptr;
}

bool THtWinSpellChecker::CheckWord(const String& AWord, const String& ALang) {
  if (AWord.empty()) return true;
  const String lower = LocaleLowerCase(AWord);
  if (FExceptionWords.count(lower)) return true;
  if (LocaleUpperCase(AWord) == AWord) return true;  // capitals, or no letters
  const StringView tail = StringView(AWord).substr(1);
  if (LocaleLowerCase(tail) != tail) return true;  // a capital inside: a name or code
  if (AWord.find(u'_') != String::npos) return true;
  if (!ALang.empty())
    if (THtSpellLang* l = FindByLang(ALang)) {
      const TSpellVerdict v = l->Spell->Check(AWord);
      if (v != svNoVerdict) return v == svCorrect;
    }
  for (const auto& l : FLangs)
    if (l->Spell->Check(AWord) == svCorrect) return true;
  return false;
}

std::vector<String> THtWinSpellChecker::Suggest(const String& AWord, const String& ALang) {
  if (!ALang.empty())
    if (THtSpellLang* l = FindByLang(ALang)) return l->Spell->Suggest(AWord);
  for (const auto& l : FLangs) {
    std::vector<String> s = l->Spell->Suggest(AWord);
    if (!s.empty()) return s;
  }
  return {};
}

namespace {

// The first suggestion within distance 1, else within 2, else within 3.
bool NearestSuggestion(const std::vector<String>& Suggestions, const String& Word, String& Nearest) {
  for (int limit = 1; limit <= 3; ++limit)
    for (const String& s : Suggestions) {
      // The distance is at least the difference in length: far longer or
      // shorter suggestions need no matrix.
      const size_t a = s.size(), b = Word.size();
      if ((a > b ? a - b : b - a) > static_cast<size_t>(limit)) continue;
      if (THtWinSpellChecker::LevenshteinDistance(s, Word) <= limit) {
        Nearest = s;
        return true;
      }
    }
  return false;
}

// S with its first letter (a whole surrogate pair) in capitals.
String WithCapital(const String& S) {
  if (S.empty()) return S;
  const size_t n = S.size() > 1 && S[0] >= 0xD800 && S[0] <= 0xDBFF && S[1] >= 0xDC00 && S[1] <= 0xDFFF ? 2 : 1;
  return LocaleUpperCase(StringView(S).substr(0, n)) + S.substr(n);
}

}  // namespace

bool THtWinSpellChecker::Autocorrect(const String& AWord, String& ANewWord, const String& ALang) {
  if (CheckWord(AWord, String())) return false;
  // Capitals inside a word make it correct (CheckWord), so a misspelled
  // word with a capital has it first, as a sentence starts. The capital is
  // no part of the typo: the word takes the correction its lower-case form
  // gets, with the capital put back ("Teh" gives "The", as "teh" gives
  // "the"). Compared as typed, a shorter word keeping the capital would
  // often lie nearer ("Te", "He" for "Hte").
  const String lower = LocaleLowerCase(AWord);
  if (lower != AWord && !CheckWord(lower, String())) {
    String fixed;
    if (NearestSuggestion(Suggest(lower, ALang), lower, fixed)) {
      ANewWord = WithCapital(fixed);
      return true;
    }
  }
  return NearestSuggestion(Suggest(AWord, ALang), AWord, ANewWord);
}

void THtWinSpellChecker::AddWord(const String& AWord) { FExceptionWords.insert(LocaleLowerCase(AWord)); }

int THtWinSpellChecker::LevenshteinDistance(StringView A, StringView B) {
  if (A.empty()) return static_cast<int>(B.size());
  if (B.empty()) return static_cast<int>(A.size());
  // Three rows: a swap of two neighbours looks two rows back. The swap
  // counts as one edit, as a typist makes it ("teh" for "the"); plain
  // Levenshtein would count two and rank "eh" before "the".
  std::vector<int> before(B.size() + 1), prev(B.size() + 1), cur(B.size() + 1);
  for (size_t j = 0; j <= B.size(); ++j) prev[j] = static_cast<int>(j);
  for (size_t i = 1; i <= A.size(); ++i) {
    cur[0] = static_cast<int>(i);
    for (size_t j = 1; j <= B.size(); ++j) {
      const int sub = prev[j - 1] + (A[i - 1] == B[j - 1] ? 0 : 1);
      int d = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
      if (i > 1 && j > 1 && A[i - 1] == B[j - 2] && A[i - 2] == B[j - 1]) d = std::min(d, before[j - 2] + 1);
      cur[j] = d;
    }
    std::swap(before, prev);
    std::swap(prev, cur);
  }
  return prev[B.size()];
}

void HtSpellWinStartup() {
  try {
    auto checker = std::make_shared<THtWinSpellChecker>();
    if (!checker->Languages().empty()) HtLiveSpellChecker = checker;
  } catch (...) {
    // Without the service every word is correct: the editor falls silent.
  }
}

void HtSpellWinShutdown() { Factory.reset(); }

}  // namespace ht
