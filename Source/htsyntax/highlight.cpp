#include "htsyntax/highlight.h"

#include "base/exceptions.h"
#include "htdictionary/dictionary.h"
#include "htmarkdown/mdparser.h"
#include "htmlpars/serialize.h"
#include "htmlpars/tokenizer.h"
#include "htsyntax/sourcewriter.h"
#include "htutils/charclass.h"
#include "htutils/faststring.h"

namespace ht {

namespace {

// Metaclass of the abstract base: there is nothing to create.
class TAbstractHighlightMeta : public THtSyntaxHighlightClass {
 public:
  using THtSyntaxHighlightClass::THtSyntaxHighlightClass;
  THtSyntaxHighlight* Create(String) const override { throw EAbstractError(SAbstractError); }
};

}  // namespace

HT_IMPLEMENT_CLASS(THtSyntaxHighlight, TAbstractHighlightMeta, TObject)
HT_IMPLEMENT_CLASS(THtMarkdownHighlight, THtSyntaxHighlightClassOf<THtMarkdownHighlight>,
                   THtSyntaxHighlight)
HT_IMPLEMENT_CLASS(THtHTMLHighlight, THtSyntaxHighlightClassOf<THtHTMLHighlight>, THtSyntaxHighlight)

// The parser reads Code where it lies: a copy of its own would be another
// copy of the document, fresh pages that opening or pasting one pays for.
THtMarkdownHighlight::THtMarkdownHighlight(String ACode) : MD(nullptr), Code(std::move(ACode)) {
  MD = new TMDParser(Code, TMDInPlace());
}

THtMarkdownHighlight::~THtMarkdownHighlight() { delete MD; }

String THtMarkdownHighlight::Render() {
  MD->Render();
  return MD->OutStream->AsString();
}

THtHTMLHighlight::THtHTMLHighlight(const String& ACode)
    : HP(new THTMLTokenizer(ACode, false)),
      TagList(new THtObjectDictionary(256, true, KeyFieldOffset<&THtStringRec::Value>())),
      Code(ACode) {
  HP->TagList = TagList;
}

THtHTMLHighlight::~THtHTMLHighlight() {
  delete HP;
  delete TagList;
}

String THtHTMLHighlight::Convert(const String& ACode) { return THtHTMLHighlight(ACode).Render(); }

String THtHTMLHighlight::Render() {
  TFastString fs(1024);
  fs.Add(u"<pre>");
  // The tokenizer advances as it is read: a second Render finds it at the
  // end and writes only the wrappers.
  TSourceWriter src(fs, Code, FRendered ? Length(Code) : 0);
  FRendered = true;
  THTMLTokenType prev = htUnknown;
  bool inTag = false;
  while (HP->NextToken(true)) {
    const THTMLToken& t = HP->Token;
    src.UpTo(t.StartPos);
    switch (t.CType) {
      case htTagStart:
        inTag = true;
        src.Write(t.StartPos, t.EndPos);
        break;
      case htTagEnd:
        inTag = false;
        src.Write(t.StartPos, t.EndPos);
        break;
      case htIdent:
        if (prev == htTagStart || prev == htTagClose)
          fs.Add(u"<span color=\"maroon\"><b>").Add(HtmlEscape(t.Name)).Add(u"</b></span>");
        else if (prev == htEq)
          fs.Add(u"<span color=\"blue\">").Add(HtmlEscape(t.Name)).Add(u"</span>");
        else if (inTag)
          fs.Add(u"<b>").Add(HtmlEscape(t.Name)).Add(u"</b>");
        else
          fs.Add(HtmlEscape(t.Name));
        src.Skip(t.EndPos);
        break;
      case htString:
        if (inTag) fs.Add(u"<span color=\"blue\">");
        src.Write(t.StartPos, t.EndPos);
        if (inTag) fs.Add(u"</span>");
        break;
      case htComment:
        fs.Add(u"<span color=\"green\">");
        src.Write(t.StartPos, t.EndPos);
        fs.Add(u"</span>");
        break;
      default:
        src.Write(t.StartPos, t.EndPos);
        break;
    }
    prev = t.CType;
  }
  src.UpTo(Length(Code));
  fs.Add(u"</pre>");
  return fs.AsString();
}

}  // namespace ht
