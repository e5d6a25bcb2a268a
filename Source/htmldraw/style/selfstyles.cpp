/*
 * Holds two process-wide dictionaries of parsed sheets, created and freed together, where a lookup
 * and the insertion after a miss run under one lock.
 */
#include "htmldraw/style/selfstyles.h"

#include "htmlcss/stylesheet.h"

namespace ht {

namespace {
TSelfStyles* GSelfStyles = nullptr;
TSelfStyles* GDocumentStyles = nullptr;
}  // namespace

HT_IMPLEMENT_SIMPLE_CLASS(TSelfStyles, THtObjectDictionary)

TSelfStyles::TSelfStyles() : THtObjectDictionary(8191, true, KeyFieldOffset<&TCSSStyleSheet::Key>()) {}

TCSSStyleSheet* TSelfStyles::AddSS(const String& Key, TCSSStyleSheet* StyleSheet) {
  TLockGuard g(FLock);
  TCSSStyleSheet* stored = nullptr;
  // FindSS takes FLock again on this thread, so the lock must stay re-entrant.
  if (FindSS(Key, stored)) {
    // Adding the stored sheet itself again must not free it.
    if (stored != StyleSheet) delete StyleSheet;
    return stored;
  }
  StyleSheet->Key = Key;
  StyleSheet->RefCounter.fetch_add(1, std::memory_order_acq_rel);  // the cache's own count
  Add(Key, StyleSheet);
  return StyleSheet;
}

bool TSelfStyles::FindSS(const String& Key, TCSSStyleSheet*& StyleSheet) const {
  TLockGuard g(FLock);
  StyleSheet = static_cast<TCSSStyleSheet*>(Find(Key));
  return StyleSheet != nullptr;
}

TSelfStyles* SelfStyles() { return GSelfStyles; }
TSelfStyles* DocumentStyles() { return GDocumentStyles; }

void CreateSelfStyles() {
  if (!GSelfStyles) GSelfStyles = new TSelfStyles();
  if (!GDocumentStyles) GDocumentStyles = new TSelfStyles();
}

void FreeSelfStyles() {
  // The global is nil before the destructor runs, so a repeated call deletes nil, which does
  // nothing.
  delete std::exchange(GSelfStyles, nullptr);
  delete std::exchange(GDocumentStyles, nullptr);
}

}  // namespace ht
