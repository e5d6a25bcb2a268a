// The engine's own library group: text, colour, date, encoding and XML
// functions, and the document, network and script classes.
#pragma once

#include <functional>

#include "base/ustring.h"

namespace ht {

class THtScriptGlobal;

// The web client class lives in a unit above the script engine: that unit
// (or the program) installs its registration here at start-up, before the
// library is first used. Without one the library has no THtInetClient.
using THtLibraryBinding = std::function<void(THtScriptGlobal& G)>;
void SetInetClientBinding(THtLibraryBinding Binding);

// "January" .. "December" and "Mon" .. "Sun"; other numbers give "".
String MonthNameEn(int Month);
String DayNameEn(int Day);
// One byte per character: the low eight bits of its code.
TBytes StringtoBytes(const String& S);

}  // namespace ht
