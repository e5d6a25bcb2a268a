// Generated HTML fragments of a document: the table of its headings and the
// page of search hits the print preview shows.
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"

namespace ht {

namespace {

bool IsSearchSeparator(Char C) {
  switch (C) {
    case u'\t': case u'\n': case u'\r': case u' ': case 0xA0: case u'+': case u'-': case u',': case u'.':
    case u':': case u';': case u'/': case u'\\': case u'=': case u'[': case u']': case u'(': case u')':
    case u'!': case u'~': case u'<': case u'>': case u'"': case u'|': case u'?': case u'*': case 0x2026:
      return true;
    default:
      return false;
  }
}

bool IsLowSurrogate(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

std::vector<String> SearchWords(const String& S) {
  std::vector<String> words;
  String t = Trim(S);
  for (size_t from = 0; from <= t.size();) {
    size_t sp = t.find(u' ', from);
    if (sp == String::npos) sp = t.size();
    if (sp > from) words.push_back(LowerCase(StringView(t).substr(from, sp - from)));
    from = sp + 1;
  }
  return words;
}

}  // namespace

String THtDocument::CreateTableofContents() {
  TFastString fs(65535);
  for (TElement* e = this; e; e = e->NextElement()) {
    const String& tag = e->FTag;
    if (tag.size() != 2 || tag[0] != u'h' || tag[1] < u'1' || tag[1] > u'5') continue;
    // A heading's text without the break that opens a block.
    String text = Trim(e->InnerText());
    fs.AddChar(u'<').Add(tag).Add(u" content=\"").Add(HtmlAttrEscape(text)).Add(u"\">");
    fs.Add(HtmlEscape(text)).Add(u"</").Add(tag).AddChar(u'>');
  }
  return fs.AsString();
}

String THtDocument::CreateSearchResult(const String& S, bool AllWords) {
  (void)AllWords;  // every word is searched for on its own
  const std::vector<String> words = SearchWords(S);
  TFastString fs(65535);
  String heading;
  int hits = 0;
  // The linear position of each element, summed on the way: the same
  // numbers as AbsoluteLinePosition without a walk from the root per hit.
  int pos = AbsolutePositionDelta();
  for (TElement* e = NextElement(); e; pos += e->AbsolutePositionDelta(), e = e->NextElement()) {
    if (e->FTag == u"h2") {
      heading = u"<h2>" + HtmlEscape(Trim(e->InnerText())) + u"</h2>";
      continue;
    }
    auto* t = dynamic_cast<TTextElement*>(e);
    if (!t || t->Flags.Contains(efLineBreak) || words.empty()) continue;
    const String text = t->VisibleText();
    if (text.empty()) continue;
    const String lower = LowerCase(text);
    const size_t n = text.size();
    for (const String& w : words) {
      for (size_t p = lower.find(w); p != String::npos; p = lower.find(w, p + w.size())) {
        if (!heading.empty()) {
          fs.Add(heading);
          heading.clear();
        }
        // p is 0-based here; the context starts up to 30 characters before
        // the hit and reaches back to a separator within 60.
        size_t start = p > 30 ? p - 30 : 0;
        while (start >= 1 && p - start < 60 && !IsSearchSeparator(text[start])) --start;
        if (start > 0 && start < n && IsLowSurrogate(text[start])) --start;
        size_t after = std::min(n, p + w.size() + 50);
        if (after < n && IsLowSurrogate(text[after])) ++after;
        const size_t hitEnd = p + w.size();
        fs.Add(u"<p>").Add(hits + 1).Add(u". <a href=\"").Add(hits).Add(u"\" pos=\"").Add(pos);
        fs.Add(u"\" charpos=\"").Add(static_cast<int32_t>(p + 1)).Add(u"\">");
        fs.Add(HtmlEscape(text.substr(start, p - start))).Add(u"<span>");
        fs.Add(HtmlEscape(text.substr(p, w.size()))).Add(u"</span>");
        fs.Add(HtmlEscape(text.substr(hitEnd, after - hitEnd))).Add(u"</a></p>");
        ++hits;
      }
    }
  }
  if (hits == 0) return u"<h3>-</h3>";
  return fs.AsString();
}

}  // namespace ht
