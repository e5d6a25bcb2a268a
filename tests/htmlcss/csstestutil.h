// Helpers shared by the CSS engine tests.
#pragma once

#include "htmlcss/csstokenizer.h"

namespace ht::test {

// Every token of Text, as a parser collects them for a declaration value when
// DropSpace is set (white space and comments dropped).
inline TCSSTokens Tokenize(const String& Text, bool DropSpace = false) {
  TCSSTokens r;
  TCSSTokenizer tz(Text, true);
  while (true) {
    bool more = tz.NextToken();
    if (tz.Eof) break;
    if (!(DropSpace && (tz.Token.CType == ctSpace || tz.Token.CType == ctComment)))
      r.push_back(tz.Token);
    if (!more) break;
  }
  return r;
}

}  // namespace ht::test
