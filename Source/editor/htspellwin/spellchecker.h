// THtWinSpellChecker: the live spell checker the editor calls through
// HtLiveSpellChecker, on the platform's spell-checking service (one checker
// per installed language). Words the user adds are kept in memory only.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "base/object.h"
#include "editor/hteditcore/hteditcore.h"

namespace ht {

class TSpellChecker;
class TSpellCheckerFactory;

class THtSpellLang : public TObject {
  HT_SIMPLE_CLASS(THtSpellLang)
 public:
  String Lang;  // the tag as the service reports it
  std::shared_ptr<TSpellChecker> Spell;
};

// The service's factory. There is no remote activation of a spell checker
// on this platform, so only the local factory exists.
class CoSpellCheckerFactory {
 public:
  static std::shared_ptr<TSpellCheckerFactory> Create();
};

class THtWinSpellChecker : public IHtLiveSpellChecker {
 public:
  // One language per tag the service supports, in its order; a language
  // whose checker cannot be made raises the service's error.
  THtWinSpellChecker();
  ~THtWinSpellChecker() override;

  bool CheckWord(const String& AWord, const String& ALang) override;
  std::vector<String> Suggest(const String& AWord, const String& ALang) override;
  bool Autocorrect(const String& AWord, String& ANewWord, const String& ALang) override;
  void AddWord(const String& AWord) override;

  // The languages the service supports.
  static std::vector<String> Langs();
  // The first language whose tag equals ALang ignoring case; nil when none.
  THtSpellLang* FindByLang(const String& ALang);
  // Over UTF-16 code units, unit costs, case-sensitive; a swap of two
  // neighbouring units is one edit (the optimal-alignment variant).
  static int LevenshteinDistance(StringView A, StringView B);

  const std::vector<std::unique_ptr<THtSpellLang>>& Languages() const { return FLangs; }

 private:
  std::vector<std::unique_ptr<THtSpellLang>> FLangs;
  std::set<String> FExceptionWords;   // lower case
};

// Creates the checker and fills HtLiveSpellChecker; every failure is
// swallowed, and with no language installed the variable stays nil (a
// checker without languages would mark every word).
void HtSpellWinStartup();
// Releases the unit's factory.
void HtSpellWinShutdown();

}  // namespace ht
