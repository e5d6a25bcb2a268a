// Office Math to MathML: a few elements map onto MathML elements, every
// other one gives only its content.
#include "htmlpars/serialize.h"
#include "htrtf/docxconverter.h"
#include "htrtf/docxnodes.h"
#include "htutils/strutils.h"
#include "htxml/xmlnode.h"

namespace ht {

using namespace docx;

namespace {

StringView MathTag(StringView Tag) {
  if (Tag == u"m:oMath") return u"math";
  if (Tag == u"m:sSub") return u"msub";
  if (Tag == u"m:sSup") return u"msup";
  if (Tag == u"m:t") return u"mi";
  if (Tag == u"m:rad") return u"msqrt";
  if (Tag == u"m:nary") return u"mrow";
  if (Tag == u"m:m") return u"mtable";
  if (Tag == u"m:mr") return u"mtr";
  if (Tag == u"m:f") return u"mfrac";
  return {};
}

bool IsArgument(StringView Tag) {
  return Tag == u"m:num" || Tag == u"m:den" || Tag == u"m:e" || Tag == u"m:sub" || Tag == u"m:sup";
}

// One argument of a fixed-arity element: exactly one MathML element, an
// "mrow" around anything else.
void WriteArgument(THtXMLNode* E, String& Out) {
  String inner;
  if (TDOCXConverter::WriteMathNode(E, inner) == 1) {
    Out += inner;
  } else {
    Out += u"<mrow>";
    Out += inner;
    Out += u"</mrow>";
  }
}

bool HasContent(const THtXMLNode* E) { return FirstChild(E) || !IsBlank(E->Value()); }

}  // namespace

String TDOCXConverter::OMMLToMathML(THtXMLNode* E) {
  String r;
  if (THtXMLNode* math = Child(E, u"m:oMath")) WriteMathNode(math, r);
  return r;
}

int TDOCXConverter::WriteMathNode(THtXMLNode* E, String& Out) {
  const String& tag = E->FTag;
  THtXMLNode* parent = E->Parent();
  StringView n = MathTag(tag);
  if (tag == u"m:e" && parent && parent->FTag == u"m:mr") n = u"mtd";
  // A radical with a degree takes base and degree as its two arguments.
  THtXMLNode* degree = tag == u"m:rad" ? Child(E, u"m:deg") : nullptr;
  if (degree && !HasContent(degree)) degree = nullptr;
  if (degree) n = u"mroot";
  if (!n.empty()) Out.append(u"<").append(n).append(u">");
  int count = 0;
  if (tag == u"m:t") {
    Out += HtmlEscape(E->Value());
  } else if (degree) {
    if (THtXMLNode* base = Child(E, u"m:e"))
      WriteArgument(base, Out);
    else
      Out += u"<mrow></mrow>";
    WriteArgument(degree, Out);
  } else {
    if (tag == u"m:nary")
      if (String chr = Attr(ChildPath(E, u"m:naryPr/m:chr"), u"m:val"); !chr.empty())
        Out += u"<mo>" + HtmlEscape(chr) + u"</mo>";
    const bool fixed = tag == u"m:f" || tag == u"m:sSub" || tag == u"m:sSup";
    ForChildren(E, [&](THtXMLNode* c) {
      if (fixed && IsArgument(c->FTag)) {
        WriteArgument(c, Out);
        ++count;
      } else {
        count += WriteMathNode(c, Out);
      }
    });
  }
  if (n.empty()) return count;
  Out.append(u"</").append(n).append(u">");
  return 1;
}

}  // namespace ht
