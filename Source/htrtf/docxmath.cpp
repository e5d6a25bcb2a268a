// Office Math to MathML: a few elements map onto MathML elements, every
// other one gives only its content.
#include <vector>

#include "htmlpars/serialize.h"
#include "htrtf/docxconverter.h"
#include "htrtf/docxnodes.h"
#include "htutils/strutils.h"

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

bool HasContent(const TDocxNode* E) { return FirstChild(E) || !IsBlank(E->Value()); }

}  // namespace

String TDOCXConverter::OMMLToMathML(TDocxNode* E) {
  String r;
  if (TDocxNode* math = Child(E, u"m:oMath")) WriteMathNode(math, r);
  return r;
}

// Without recursion: equations nest as deep as the XML reader allows.
int TDOCXConverter::WriteMathNode(TDocxNode* E, String& Out) {
  struct TFrame {
    std::vector<TDocxNode*> Kids;  // in the order they are written
    size_t Next = 0;
    StringView Tag;  // the MathML element, empty for none
    int Count = 0;   // MathML elements written at the top level so far
    bool Fixed = false;  // the kids that are arguments form one element each
    bool Argument = false;
    size_t Start = 0;
  };
  std::vector<TFrame> stack;
  int result = 0;
  auto open = [&](TDocxNode* N, bool Argument) {
    TFrame f;
    f.Argument = Argument;
    f.Start = Out.size();
    const StringView tag = N->FTag;
    TDocxNode* parent = N->Parent();
    f.Tag = MathTag(tag);
    if (tag == u"m:e" && parent && parent->FTag == u"m:mr") f.Tag = u"mtd";
    // A radical with a degree takes base and degree as its two arguments.
    TDocxNode* degree = tag == u"m:rad" ? Child(N, u"m:deg") : nullptr;
    if (degree && !HasContent(degree)) degree = nullptr;
    if (degree) f.Tag = u"mroot";
    if (!f.Tag.empty()) Out.append(u"<").append(f.Tag).append(u">");
    if (tag == u"m:t") {
      Out += HtmlEscape(N->Value());
    } else if (degree) {
      f.Fixed = true;
      if (TDocxNode* base = Child(N, u"m:e"))
        f.Kids.push_back(base);
      else
        Out += u"<mrow></mrow>";
      f.Kids.push_back(degree);
    } else {
      if (tag == u"m:nary")
        if (String chr = Attr(ChildPath(N, u"m:naryPr/m:chr"), u"m:val"); !chr.empty())
          Out += u"<mo>" + HtmlEscape(chr) + u"</mo>";
      f.Fixed = tag == u"m:f" || tag == u"m:sSub" || tag == u"m:sSup";
      ForChildren(N, [&](TDocxNode* c) { f.Kids.push_back(c); });
    }
    stack.push_back(std::move(f));
  };
  open(E, false);
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next < top.Kids.size()) {
      TDocxNode* kid = top.Kids[top.Next++];
      open(kid, top.Fixed && (IsArgument(kid->FTag) || kid->FTag == u"m:deg"));
      continue;
    }
    int produced = top.Count;
    if (!top.Tag.empty()) {
      Out.append(u"</").append(top.Tag).append(u">");
      produced = 1;
    }
    // An argument of other than one element is grouped.
    if (top.Argument && produced != 1) {
      Out.insert(top.Start, u"<mrow>");
      Out += u"</mrow>";
      produced = 1;
    }
    stack.pop_back();
    if (stack.empty())
      result = produced;
    else
      stack.back().Count += produced;
  }
  return result;
}

}  // namespace ht
