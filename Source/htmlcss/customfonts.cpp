#include "htmlcss/customfonts.h"

#include <mutex>
#include <utility>

#include "htdictionary/dictionary.h"
#include "htmlcss/stylesheet.h"
#include "htutils/lists.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TCSSCustomFont, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSExtension, TObject)

// --- lower-casing ------------------------------------------------------------------

namespace {

Char LowerChar(Char C) {
  if (C < 0x80) return (C >= u'A' && C <= u'Z') ? static_cast<Char>(C + 32) : C;
  // Latin-1 (not the multiplication sign) and the full-width forms.
  if ((C >= 0xC0 && C <= 0xDE && C != 0xD7) || (C >= 0xFF21 && C <= 0xFF3A)) return static_cast<Char>(C + 32);
  // Latin Extended-A: pairs, upper case at the even code, except the runs
  // 0139-0148 and 0179-017E where it sits at the odd code.
  if (C >= 0x100 && C <= 0x17F) {
    if (C == 0x130) return u'i';
    if (C == 0x178) return 0xFF;
    if ((C >= 0x139 && C <= 0x148) || (C >= 0x179 && C <= 0x17E)) return (C & 1) ? static_cast<Char>(C + 1) : C;
    if (C == 0x138 || C == 0x149 || C == 0x17F) return C;
    return (C & 1) ? C : static_cast<Char>(C + 1);
  }
  // Greek.
  if (C >= 0x391 && C <= 0x3AB && C != 0x3A2) return static_cast<Char>(C + 32);
  if (C == 0x386) return 0x3AC;
  if (C >= 0x388 && C <= 0x38A) return static_cast<Char>(C + 37);
  if (C == 0x38C) return 0x3CC;
  if (C == 0x38E || C == 0x38F) return static_cast<Char>(C + 63);
  // Cyrillic.
  if (C >= 0x400 && C <= 0x40F) return static_cast<Char>(C + 80);
  if (C >= 0x410 && C <= 0x42F) return static_cast<Char>(C + 32);
  if ((C >= 0x460 && C <= 0x481) || (C >= 0x48A && C <= 0x4BF) || (C >= 0x4D0 && C <= 0x52F))
    return (C & 1) ? C : static_cast<Char>(C + 1);
  if (C == 0x4C0) return 0x4CF;
  if (C >= 0x4C1 && C <= 0x4CE) return (C & 1) ? static_cast<Char>(C + 1) : C;
  // Armenian and Georgian.
  if (C >= 0x531 && C <= 0x556) return static_cast<Char>(C + 48);
  if ((C >= 0x10A0 && C <= 0x10C5) || C == 0x10C7 || C == 0x10CD) return static_cast<Char>(C + 7264);
  // Latin Extended Additional and Greek Extended pairs.
  if (C >= 0x1E00 && C <= 0x1E95) return (C & 1) ? C : static_cast<Char>(C + 1);
  if (C >= 0x1EA0 && C <= 0x1EFF) return (C & 1) ? C : static_cast<Char>(C + 1);
  // Roman numerals and circled letters.
  if (C >= 0x2160 && C <= 0x216F) return static_cast<Char>(C + 16);
  if (C >= 0x24B6 && C <= 0x24CF) return static_cast<Char>(C + 26);
  return C;
}

}  // namespace

String UnicodeLowerCase(StringView S) {
  String r(S);
  for (Char& c : r) c = LowerChar(c);
  return r;
}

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
  delete std::exchange(gExtensions, nullptr);
}

const THtObjectList* TCSSExtension::Extensions() { return gExtensions; }

}  // namespace ht
