// The engine's own library group: text, colour, date, encoding and XML
// functions, and the document, network and script classes.
#pragma once

#include <functional>

#include "base/ustring.h"

namespace ht {

class THtScriptGlobal;

// The registration of the web client class THtInetClient. The library
// registers it with Create, Get, GetBytes, Post and Delete; a host that
// keeps scripts off the network replaces it (an empty binding registers no
// client) before the library is first used.
using THtLibraryBinding = std::function<void(THtScriptGlobal& G)>;
void SetInetClientBinding(THtLibraryBinding Binding);

// "January" .. "December" and "Mon" .. "Sun"; other numbers give "".
String MonthNameEn(int Month);
String DayNameEn(int Day);
// One byte per character: the low eight bits of its code.
TBytes StringtoBytes(const String& S);

}  // namespace ht
