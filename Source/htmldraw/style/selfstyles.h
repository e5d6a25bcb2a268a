// TSelfStyles: a process-wide cache from a style text to its parsed sheet,
// so elements with the same style attribute (and documents with the same
// style text) parse it once. The cache owns its sheets; a sheet taken from
// it is never freed by its users. The cache keeps one count on every sheet
// it holds, so a user dropping its own count never makes the sheet look
// unshared. Pictures rendered on the image loader style documents of their
// own while the main thread styles others: lookups and additions take the
// cache's lock. A stored sheet is never changed (users copy it before they
// change their style), so readers need no lock.
#pragma once

#include "base/threads.h"
#include "base/ustring.h"
#include "htdictionary/dictionary.h"

namespace ht {

class TCSSStyleSheet;

class TSelfStyles : public THtObjectDictionary {
  HT_SIMPLE_CLASS(TSelfStyles)
 public:
  TSelfStyles();
  // Stores StyleSheet under Key (setting its Key) and returns it; when Key
  // is present already, frees StyleSheet and returns the stored sheet.
  TCSSStyleSheet* AddSS(const String& Key, TCSSStyleSheet* StyleSheet);
  // The sheet stored under Key; nil and False when absent.
  bool FindSS(const String& Key, TCSSStyleSheet*& StyleSheet) const;

 private:
  mutable TCriticalSection FLock;
};

// The two caches: element style attributes and document style texts. Made
// by HtmlDrawStartup, freed by HtmlDrawShutdown; nil outside.
TSelfStyles* SelfStyles();
TSelfStyles* DocumentStyles();
void CreateSelfStyles();
void FreeSelfStyles();

}  // namespace ht
