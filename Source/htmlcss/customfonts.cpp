/*
 * Builds font-face records with lower-cased family names and keeps one process-wide list of style
 * sheets tied to class names. An extension's sheet is parsed once, at registration, and a document
 * whose class list holds one of its key classes later receives that parsed sheet through Assign.
 * FreeExtensions resets the list to null, so a later registration starts a new one.
 */
#include "htmlcss/customfonts.h"

#include <mutex>
#include <utility>

#include "htdictionary/dictionary.h"
#include "htmlcss/stylesheet.h"
#include "htutils/lists.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TCSSCustomFont, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSExtension, TObject)

// --- custom fonts ----------------------------------------------------------------------

TCSSCustomFont::TCSSCustomFont(StringView AFamily, StringView ASrc, StringView ALoadedName)
    : Family(UnicodeLowerCase(AFamily)), Src(ASrc), LoadedName(ALoadedName) {}

// --- extensions --------------------------------------------------------------------------

namespace {

std::mutex gExtensionLock;
THtObjectList* gExtensions = nullptr;

}  // namespace

TCSSExtension::~TCSSExtension() { delete std::exchange(CSS, nullptr); }

void TCSSExtension::RegisterExtension(const std::vector<String>& AKeyClasses, const String& ACSS) {
  auto* e = new TCSSExtension;
  e->KeyClasses = AKeyClasses;
  e->CSS = new TCSSStyleSheet;
  e->CSS->Parse(ACSS, CSSSpecificityWeight);
  // The lock is taken only after the sheet is parsed, so it covers just the creation of the list
  // and the append.
  std::lock_guard<std::mutex> lock(gExtensionLock);
  if (!gExtensions) gExtensions = new THtObjectList(true);
  gExtensions->Add(e);
}

void TCSSExtension::AddExtensions(const THtStringList* ClassList, TCSSStyleSheet* StyleSheet) {
  if (!gExtensions || !ClassList || !StyleSheet) return;
  for (int i = 0; i < gExtensions->Count(); ++i) {
    auto* e = static_cast<TCSSExtension*>(gExtensions->Items(i));
    for (const String& c : e->KeyClasses)
      if (ClassList->Contains(c)) {
        StyleSheet->Assign(e->CSS);
        break;
      }
  }
}

void TCSSExtension::FreeExtensions() {
  std::lock_guard<std::mutex> lock(gExtensionLock);
  // Setting the pointer to null makes a second call delete nothing.
  delete std::exchange(gExtensions, nullptr);
}

const THtObjectList* TCSSExtension::Extensions() { return gExtensions; }

}  // namespace ht
