// Locale-aware text comparison (collation), as users expect sorted lists
// of words to read, unlike the code-unit order of CompareStr.
#pragma once

#include <string>
#include <string_view>

#include "base/ustring.h"

namespace ht {

// Case-sensitive comparison by the collation of the process locale
// (LC_COLLATE), or the root collation when the locale names none ("C",
// "POSIX"). Negative when A sorts before B, 0 when equal, positive after.
int AnsiCompareStr(StringView A, StringView B);

// A byte string whose order (std::string's compare) is AnsiCompareStr's
// order of the texts: made once per text, it spares a sort the collation
// of every comparison.
std::string CollationKey(StringView S);

// Chooses the collation AnsiCompareStr uses from now on: an ICU locale name
// such as "de" or "sv_SE", or "" for the root collation. An unknown name
// falls back to the root collation.
void SetCollationLocale(std::string_view Locale);

// Full case mapping in the language of the process locale (LC_CTYPE): the
// length may change ("ß" upper-cases to "SS") and the locale's own rules
// apply (Turkish dotted and dotless i).
String LocaleUpperCase(StringView S);
String LocaleLowerCase(StringView S);

}  // namespace ht
