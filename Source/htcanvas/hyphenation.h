// Hyphenation data per language: exception lists that applications load for
// any language, and a built-in syllable rule for Russian. The line breaker
// asks GetLanguage(lang)->GetHyphenationPositions(word) and tries the
// positions from the last to the first.
#pragma once

#include "base/object.h"
#include "base/ustring.h"
#include "htcanvas/canvastypes.h"

namespace ht {

class TStream;
class THtObjectDictionary;

// One exception-list entry: the upper-cased word and its break positions
// (1-based, ascending; p breaks before the p-th character; none forbids
// breaking the word).
class THtHyphenItem : public TObject {
  HT_SIMPLE_CLASS(THtHyphenItem)
 public:
  THtHyphenItem(String AWord, TCardinalArray APositions)
      : Word(std::move(AWord)), Positions(std::move(APositions)) {}
  String Word;
  TCardinalArray Positions;
};

class THtLanguage : public TObject {
  HT_SIMPLE_CLASS(THtLanguage)
 public:
  explicit THtLanguage(String AName);
  THtLanguage(const THtLanguage&) = delete;
  THtLanguage& operator=(const THtLanguage&) = delete;
  ~THtLanguage() override;

  // The registered language of exactly this code, created on first request;
  // never nil, owned by the registry.
  static THtLanguage* GetLanguage(const String& LangCode);
  // Frees the registry with its languages (unit shutdown).
  static void FreeLanguages();

  // Adds or replaces the entry of the upper-cased Word.
  void AddHyphenation(const String& Word, const TCardinalArray& APositions);
  // Lines "word hy-phen-at-ed" in UTF-8 or UTF-16 (by signature; UTF-8
  // without one).
  void LoadHyphenationfromStream(TStream& ST);
  // Nothing for words of 3 characters or fewer; then the exception list;
  // then, for "ru" only, the built-in rule.
  TCardinalArray GetHyphenationPositions(const String& Word) const;

  String Name;
  THtObjectDictionary* Hyphen = nullptr;  // exception list; owns its items
};

// Upper case of letters of the Latin, Greek, Cyrillic and Armenian scripts
// (the locale-aware folding the exception lists are keyed by).
String HyphenUpperCase(StringView S);

}  // namespace ht
