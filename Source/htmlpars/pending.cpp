// Placeholders for the virtual operations of THtmlNode that belong to tree
// building and to serialisation. They keep the class complete until those
// land; each is replaced by its real definition (and this file removed).
#include "base/exceptions.h"
#include "htmlpars/node.h"

namespace ht {

THtmlNode* THtmlNode::InternalParse(THtmlParser*) { return nullptr; }
String THtmlNode::GetInnerHTML() { return String(); }
void THtmlNode::SetInnerHTML(const String&) {}
String THtmlNode::GetOuterHTML() { return String(); }
void THtmlNode::SetOuterHTML(const String&) {}
THtNode* THtmlNode::FindImpliedEnd(StringView, THtNode*) { return nullptr; }
String THtmlNode::GetInnerText() { return String(); }
void THtmlNode::SetInnerText(const String&) {}
String THtmlNode::GetRawInnerText() { return String(); }
void THtmlNode::Parse(const String&) {}
void THtmlNode::FastInnerHTML(TFastString&) {}
void THtmlNode::FastInnerText(TFastString&) {}
void THtmlNode::FastFormattedHTML(TFastString&, int, int, bool&) {}
THtmlNode* THtmlNode::AddHTML(const String&) { return nullptr; }

}  // namespace ht
