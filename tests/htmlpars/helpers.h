// Shared helpers of the markup tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/ustring.h"
#include "htdictionary/dictionary.h"
#include "htmlpars/htmlpars.h"
#include "htutils/charclass.h"
#include "htutils/codepages.h"

namespace ht {

// Lets gtest print UTF-16 strings readably.
inline void PrintTo(const String& S, std::ostream* OS) { *OS << '"' << StringToUTF8(S) << '"'; }

struct TTok {
  THTMLTokenType Type;
  String Name;
  bool operator==(const TTok& O) const { return Type == O.Type && Name == O.Name; }
};
inline void PrintTo(const TTok& T, std::ostream* OS) {
  *OS << StringToUTF8(EnumName(T.Type)) << ":" << '"' << StringToUTF8(T.Name) << '"';
}

// All tokens of S read with strings allowed; the names of the punctuation
// tokens (which keep the previous token's text) are left out.
inline std::vector<TTok> Tokens(const String& S, bool XML = false) {
  THtObjectDictionary tags(256, true, KeyFieldOffset<&THtStringRec::Value>());
  THTMLTokenizer t(S, XML);
  t.FXMLMode = XML;
  t.TagList = &tags;
  std::vector<TTok> r;
  while (t.NextToken(true)) {
    THTMLTokenType k = t.Token.CType;
    bool bare = k == htTagStart || k == htTagEnd || k == htTagClose || k == htEq || k == htSpace;
    r.push_back({k, bare ? String() : t.Token.Name});
  }
  return r;
}

// The system ANSI reading of bytes: how a file in another encoding first
// reaches the parser.
inline String AnsiText(const std::string& Bytes) { return AnsiToString(Bytes); }

}  // namespace ht
