// Markdown in, HTML out: the converter's text with CR LF shown as LF, so
// the expected texts stay readable.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "htmarkdown/htmarkdown.h"
#include "htutils/faststring.h"
#include "htutils/lists.h"

namespace ht {

inline String Lf(String S) {
  String r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i)
    if (!(S[i] == u'\r' && i + 1 < S.size() && S[i + 1] == u'\n')) r += S[i];
  return r;
}

inline String Md(const String& Text, TMDSyntaxHighlightEvent Handler = nullptr) {
  TMDParser p(Text);
  if (Handler) p.SetOnSyntaxHighlight(std::move(Handler));
  p.Render();
  return Lf(p.OutStream->AsString());
}

struct TMdCase {
  String In;
  String Out;
};

// Each case as a whole document through Md, or through Convert when given.
template <class F>
void ExpectCases(std::initializer_list<TMdCase> Cases, F&& Convert) {
  for (const TMdCase& c : Cases) {
    SCOPED_TRACE(StringToUTF8(c.In));
    EXPECT_EQ(Convert(c.In), c.Out);
  }
}
inline void ExpectCases(std::initializer_list<TMdCase> Cases) {
  ExpectCases(Cases, [](const String& S) { return Md(S); });
}

}  // namespace ht
