// Named text functions that template text can apply to a value: a registry
// keyed by the lower-case name, filled at start-up with upper, lower, trim,
// include, charstorects, padleft, date, formatmoney, formatdate and eq.
// Hosts add their own; the system calls none of them itself. Main thread
// only (registration); the functions themselves keep no state.
#pragma once

#include <functional>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class THtObjectDictionary;

using THtTemplateFunction = std::function<String(const String& Text)>;

class THtTemplateFunctionContainer : public TObject {
  HT_SIMPLE_CLASS(THtTemplateFunctionContainer)
 public:
  THtTemplateFunctionContainer(const String& AName, THtTemplateFunction AFunction);

  String Name;  // lower case, the registry's key
  THtTemplateFunction F;
  String Caption;  // the name as registered
};

// Adds (or replaces) the function under AName in lower case; the registry
// is made with 16 slots on the first registration.
void RegisterTemplateFunction(const String& AName, THtTemplateFunction AFunction);
// The registry (owns its containers); nil before the first registration.
THtObjectDictionary* TemplateFunctions();
// The container registered under the name, any case; nil when none.
THtTemplateFunctionContainer* FindTemplateFunction(StringView AName);

// The ten functions, also callable directly.
namespace templatefunctions {
String Upper(const String& Text);
String Lower(const String& Text);
String TrimText(const String& Text);
// The bytes of the regular file named by Text widened through the system's
// ANSI code page. Devices, FIFOs, folders and names holding NUL give "" and
// nothing is opened; a missing file raises EFOpenError.
String Include(const String& Text);
String CharsToRects(const String& Text);
// "<width> <text>": the text padded on the left with spaces to the width
// (at most 4096); a width at or below the text's length, or negative, gives
// the text. A width that is no integer, or no space, raises EConvertError.
String PadLeft(const String& Text);
String DateNow(const String& Text);
String FormatMoney(const String& Text);
String FormatDate(const String& Text);
String Eq(const String& Text);
}  // namespace templatefunctions

// Registers the ten functions (once per process until the shutdown).
void HtTemplatesStartup();
// Frees the registry.
void HtTemplatesShutdown();

}  // namespace ht
