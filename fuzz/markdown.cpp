// Fuzz target of the Markdown converter: the bytes, read as UTF-8, are
// classified and rendered (with a fenced-code handler when their count is
// odd) and converted as one inline text. Input without "<" can carry no raw
// markup, so there every block and inline tag the converter writes must be
// closed as often as it is opened.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "htmarkdown/htmarkdown.h"
#include "htutils/faststring.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
};

size_t Count(const String& S, StringView What) {
  size_t n = 0;
  for (size_t at = S.find(What); at != String::npos; at = S.find(What, at + 1)) ++n;
  return n;
}

void CheckBalanced(const String& Html) {
  static constexpr StringView kPairs[][2] = {
      {u"<p>", u"</p>"},       {u"<blockquote>", u"</blockquote>"}, {u"<ul>", u"</ul>"},
      {u"<ol>", u"</ol>"},     {u"<li>", u"</li>"},                 {u"<table>", u"</table>"},
      {u"<tr>", u"</tr>"},     {u"<pre>", u"</pre>"},               {u"<em>", u"</em>"},
      {u"<strong>", u"</strong>"}, {u"<s>", u"</s>"},               {u"<sub>", u"</sub>"},
      {u"<sup>", u"</sup>"},   {u"<code>", u"</code>"},
  };
  for (const auto& pair : kPairs)
    if (Count(Html, pair[0]) != Count(Html, pair[1])) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  const bool handler = Size & 1;
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  TMDParser p(text);
  if (handler)
    p.SetOnSyntaxHighlight([](String& Code, const String& Lang) {
      Code = Lang + Code;
      return Code.size() % 2 == 0;
    });
  p.Render();
  String html = p.OutStream->AsString();
  String inline_ = p.Escape(text);
  if (text.find(u'<') == String::npos && !handler) {
    CheckBalanced(html);
    CheckBalanced(inline_);
  }
  return 0;
}
