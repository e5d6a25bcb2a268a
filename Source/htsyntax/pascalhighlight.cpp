// The script highlighter: tokens of the script language coloured by kind.
#include "htmlpars/serialize.h"
#include "htscriptparse/tokenizer.h"
#include "htsyntax/highlight.h"
#include "htsyntax/sourcewriter.h"
#include "htutils/faststring.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtPascalHighlight, THtSyntaxHighlightClassOf<THtPascalHighlight>, THtSyntaxHighlight)

THtPascalHighlight::THtPascalHighlight(const String& ACode) : ST(new TScriptTokenizer(ACode)), Code(ACode) {
  // Reading never stops: an error is noted for the token and skipped.
  ST->SetOnError([this](TScriptTokenizer*, const String&) {
    FTokenError = true;
    return true;
  });
}

THtPascalHighlight::~THtPascalHighlight() { delete ST; }

String THtPascalHighlight::Convert(const String& ACode) { return THtPascalHighlight(ACode).Render(); }

// Keywords and type names are written by their lower-cased name, every
// other token by its source text. A token the tokenizer reported an error
// in (an unknown character keeps the kind of the token before it) is plain
// source text.
String THtPascalHighlight::Render() {
  TFastString fs(1024);
  fs.Add(u"<pre>");
  // The tokenizer skips a leading byte-order mark, and so does the output.
  const int start = !Code.empty() && Code[0] == 0xFEFF ? 1 : 0;
  TSourceWriter src(fs, Code, FRendered ? Length(Code) : start);
  FRendered = true;
  FTokenError = false;
  while (ST->NextToken()) {
    const TScriptToken& t = ST->Token;
    // 1-based inclusive positions to a 0-based range
    const int from = t.StartPos - 1, to = t.EndPos;
    src.UpTo(from);
    if (FTokenError) {
      src.Write(from, to);
    } else {
      switch (t.TokenType) {
        case ttReserved:
        case ttBoolOp:
          fs.Add(u"<span style=\"color:navy\"><b>").Add(HtmlEscape(t.Name)).Add(u"</b></span>");
          src.Skip(to);
          break;
        case ttVarType:
          fs.Add(u"<span style=\"color:navy\">").Add(HtmlEscape(t.Name)).Add(u"</span>");
          src.Skip(to);
          break;
        case ttStr:
        case ttNum:
        case ttInt:
          fs.Add(u"<span style=\"color:blue\">");
          src.Write(from, to);
          fs.Add(u"</span>");
          break;
        case ttComment:
          fs.Add(u"<span style=\"color:green\"><i>");
          src.Write(from, to);
          fs.Add(u"</i></span>");
          break;
        default:
          src.Write(from, to);
          break;
      }
    }
    FTokenError = false;
  }
  src.UpTo(Length(Code));
  fs.Add(u"</pre>");
  return fs.AsString();
}

}  // namespace ht
