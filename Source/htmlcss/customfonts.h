// Two small registries beside the style sheet: the @font-face fonts of a
// sheet (TCSSCustomFont) and the process-wide CSS snippets that components
// register for their class names (TCSSExtension), merged into a document's
// sheet when the document uses one of those classes.
#pragma once

#include <vector>

#include "base/object.h"
#include "base/ustring.h"
#include "htutils/textcase.h"

namespace ht {

class TCSSStyleSheet;
class THtStringList;
class THtObjectList;

// Font family names are compared lower-cased in every script that has
// case (UnicodeLowerCase, htutils/textcase.h).

class TCSSCustomFont : public TObject {
  HT_SIMPLE_CLASS(TCSSCustomFont)
 public:
  TCSSCustomFont(StringView AFamily, StringView ASrc, StringView ALoadedName = {});

  String Family;      // lower-cased
  String Src;         // the first token of "src": a URL, possibly a "data:" URL
  String LoadedName;  // empty until the document engine registers the font
};

class TCSSExtension : public TObject {
  HT_SIMPLE_CLASS(TCSSExtension)
 public:
  TCSSExtension() = default;
  TCSSExtension(const TCSSExtension&) = delete;
  TCSSExtension& operator=(const TCSSExtension&) = delete;
  ~TCSSExtension() override;

  // Appends an extension: its class names and a sheet parsed from ACSS with
  // specificity weights. The registry is created by the first call.
  static void RegisterExtension(const std::vector<String>& AKeyClasses, const String& ACSS);
  // Assigns into StyleSheet, once per extension and in registration order,
  // the sheet of every extension one of whose classes ClassList holds.
  static void AddExtensions(const THtStringList* ClassList, TCSSStyleSheet* StyleSheet);
  // Frees the registry and its extensions (the CSS unit's shutdown).
  static void FreeExtensions();
  // The registry (nil before the first registration).
  static const THtObjectList* Extensions();

  std::vector<String> KeyClasses;
  TCSSStyleSheet* CSS = nullptr;  // owned
};

}  // namespace ht
