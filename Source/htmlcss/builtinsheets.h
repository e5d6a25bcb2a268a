// The style sheets every document relies on and the start-up of the CSS
// unit: the user-agent sheet (the default look of every element), the
// tables sheet (merged into a document's sheet in quirks mode), the table
// of named page sizes, and the process-wide objects the unit creates and
// frees (property table, default media set, extension registry).
#pragma once

#include "base/ustring.h"

namespace ht {

class TCSSStyleSheet;

struct TPageSize {
  const char16_t* Name;
  int Width;   // millimetres
  int Height;  // millimetres
};

inline constexpr int PageSizeCount = 13;
// The named page sizes, in the order of the paper lists.
extern const TPageSize PageSizes[PageSizeCount];
// The entry named Name (ASCII case ignored), or nil.
const TPageSize* FindPageSize(StringView Name);

// The CSS text of the two built-in sheets.
extern const char16_t* const UserAgentStyleText;
extern const char16_t* const TablesStyleText;

// The user-agent sheet, created by the first call (thread-safe): weight 0
// for every selector, orders from 1 in source order.
TCSSStyleSheet* DefaultStyleSheet();
// The tables sheet: made at start-up, weight 0, orders from 101; nil
// outside start-up and shutdown.
extern TCSSStyleSheet* TablesStyleSheet;

// Start-up: the property table, the default media set and the tables
// sheet, in that order. Shutdown frees the user-agent and tables sheets,
// the property table, the default media set and the extension registry.
// Calls are paired by a counter: only the first start-up and the matching
// last shutdown do the work.
void HtmlCssStartup();
void HtmlCssShutdown();

}  // namespace ht
