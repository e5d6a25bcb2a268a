// The platform's spell-checking service, on hunspell: a factory that lists
// the installed dictionaries as language tags and makes one checker per
// language. Words are UTF-16; each checker converts them to its
// dictionary's own encoding (the "SET" line of its affix file) and back.
#pragma once

#include <memory>
#include <vector>

#include "base/ustring.h"

namespace ht {

// The folders searched for "xx_YY.dic" with "xx_YY.aff", in order; a tag
// found in two folders is taken from the first. Default:
// /usr/share/hunspell, then /usr/share/myspell/dicts.
const std::vector<String>& SpellDictionaryFolders();
void SetSpellDictionaryFolders(const std::vector<String>& Folders);

// Longest word (in UTF-16 code units) a checker gives a verdict on; hunspell
// refuses longer words and its suggestion search grows with the length.
inline constexpr int kMaxSpellWordLength = 100;

enum TSpellVerdict { svCorrect, svMisspelled, svNoVerdict };

class TSpellChecker {
 public:
  virtual ~TSpellChecker() = default;
  // No verdict for a word the dictionary's encoding cannot hold (lone
  // surrogates, control characters, characters outside its code page) or
  // longer than kMaxSpellWordLength.
  virtual TSpellVerdict Check(StringView Word) = 0;
  // In hunspell's order; empty for a word without a verdict.
  virtual std::vector<String> Suggest(StringView Word) = 0;
};

class TSpellCheckerFactory {
 public:
  virtual ~TSpellCheckerFactory() = default;
  // One tag ("en-US") per readable dictionary of the folders: the process
  // locale's language first, then by tag. Dictionaries without an affix
  // file, with an empty or unreadable word list or an encoding the
  // platform does not know are left out.
  virtual std::vector<String> SupportedLanguages();
  // Raises EOSError with the system's error when the dictionary of the tag
  // cannot be read.
  virtual std::unique_ptr<TSpellChecker> CreateSpellChecker(const String& Tag);
};

}  // namespace ht
