#include "htutils/entities.h"

#include <atomic>

#include "base/exceptions.h"

namespace ht {

namespace {

#include "htutils/entities_table.inc"

// Characters written as themselves even when a name exists for them.
bool WrittenAsCharacter(uint32_t C) {
  return C <= 0x00FF || (C >= 0x0100 && C <= 0x024F) || (C >= 0x0370 && C <= 0x04FF) ||
         (C >= 0x0530 && C <= 0x074F) || (C >= 0x2000 && C <= 0x209F);
}

std::atomic<THtEntityDictionary*> gEntities{nullptr};
std::atomic<THtEntityReverseDictionary*> gReverseEntities{nullptr};

}  // namespace

HT_IMPLEMENT_SIMPLE_CLASS(THtEntityDictionary, THtPointerDictionary)
HT_IMPLEMENT_SIMPLE_CLASS(THtEntityReverseDictionary, THtIdPointerDictionary)

const THtmlEntity* HtmlEntities() { return kHtmlEntities; }
int HtmlEntityCount() { return kHtmlEntityCount; }

THtEntityDictionary::THtEntityDictionary()
    : THtPointerDictionary(kHtmlEntityCount, PointerKeyField<&THtmlEntity::Name>(), RSHash) {
  for (const THtmlEntity& e : kHtmlEntities)
    Put(static_cast<int32_t>(RSHash(e.Name)), e.Name, const_cast<THtmlEntity*>(&e));
}

uint32_t THtEntityDictionary::FindEntity(const Char* P, int CharCount) const {
  if (CharCount <= 0) return 0;
  void* row = nullptr;
  if (!FindChars(P, CharCount, row)) return 0;
  return static_cast<const THtmlEntity*>(row)->Value;
}

THtEntityReverseDictionary::THtEntityReverseDictionary()
    : THtIdPointerDictionary(kHtmlEntityCount) {
  // The first row in table order wins, so upper-case variants ("TRADE")
  // come before their lower-case twins. Names that stand for a character
  // with a combining mark are left out: written for the bare character,
  // "&NotSubset;" for U+2282 would read back as "not a subset" elsewhere.
  int pair = 0;
  for (const THtmlEntity& e : kHtmlEntities) {
    if (pair < kHtmlEntityPairCount && e.Name == kHtmlEntityPairs[pair]) {
      ++pair;
      continue;
    }
    if (WrittenAsCharacter(e.Value) || e.Value > 0xFFFF) continue;
    if (IndexOfId(static_cast<int32_t>(e.Value)) >= 0) continue;
    Put(static_cast<int32_t>(e.Value), const_cast<THtmlEntity*>(&e));
  }
  HT_ASSERT(pair == kHtmlEntityPairCount, "htutils");
}

const THtmlEntity* THtEntityReverseDictionary::FindEntity(Char C) const {
  return static_cast<const THtmlEntity*>(FindId(static_cast<int32_t>(C)));
}

THtEntityDictionary* HtEntityDictionary() { return gEntities.load(std::memory_order_acquire); }
THtEntityReverseDictionary* HtEntityReverseDictionary() {
  return gReverseEntities.load(std::memory_order_acquire);
}

void CreateEntityDictionaries() {
  if (!gEntities.load()) gEntities.store(new THtEntityDictionary(), std::memory_order_release);
  if (!gReverseEntities.load())
    gReverseEntities.store(new THtEntityReverseDictionary(), std::memory_order_release);
}

void FreeEntityDictionaries() {
  delete gEntities.exchange(nullptr);
  delete gReverseEntities.exchange(nullptr);
}

}  // namespace ht
