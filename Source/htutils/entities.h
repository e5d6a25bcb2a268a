// Named character references: the table of the HTML standard's names and the
// two process-wide maps built from it at start-up, name -> code point for the
// tokenizer and code point -> name for the writer.
#pragma once

#include <cstdint>

#include "base/ustring.h"
#include "htdictionary/dictionary.h"

namespace ht {

struct THtmlEntity {
  StringView Name;  // without the leading "&" and the trailing ";"
  uint32_t Value;   // the first code point of the reference
};

// The table rows (2,125), sorted by name case-insensitively, case variants
// in ordinal order.
const THtmlEntity* HtmlEntities();
int HtmlEntityCount();

class THtEntityDictionary : public THtPointerDictionary {
  HT_SIMPLE_CLASS(THtEntityDictionary)
 public:
  THtEntityDictionary();
  // Code point of the name in the CharCount units at P (case-sensitive);
  // 0 when the name is unknown.
  uint32_t FindEntity(const Char* P, int CharCount) const;
  uint32_t FindEntity(StringView Name) const {
    return FindEntity(Name.data(), Length(Name));
  }
};

class THtEntityReverseDictionary : public THtIdPointerDictionary {
  HT_SIMPLE_CLASS(THtEntityReverseDictionary)
 public:
  THtEntityReverseDictionary();
  // The row whose name the writer emits for C, or nil. Latin-1, the Latin
  // Extended, Greek, Cyrillic, Armenian to Syriac and General Punctuation
  // blocks are always written as characters and have no row here.
  const THtmlEntity* FindEntity(Char C) const;
};

// The process-wide maps; nil before the unit's start-up and after shutdown.
THtEntityDictionary* HtEntityDictionary();
THtEntityReverseDictionary* HtEntityReverseDictionary();

// Creates / frees the process-wide maps (called by the unit's start-up).
void CreateEntityDictionaries();
void FreeEntityDictionaries();

}  // namespace ht
