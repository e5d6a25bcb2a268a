/*
 * Decides whether the editor may put a tag under a given parent, from an XSD text parsed into a
 * node tree when the schema is set. A query looks up the global element declaration named after
 * the parent, then takes the first child of its complexType as the content model. A choice or
 * sequence is searched for the tag directly, while a group reference leads to another choice.
 * Parents without such a model accept any tag; a model that is found refuses tags it does not
 * list.
 */
#include "editor/htmledit/schema.h"

#include <algorithm>
#include <vector>

#include "base/numconv.h"
#include "editor/htmledit/editor.h"
#include "htxml/xmlnode.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtEditorSchema, TObject)

namespace {

// A limit of "unbounded" or none at all is no limit (-1).
int MaxOccurs(const THtXMLNode* N) {
  const String m = N->GetAttribute(u"maxOccurs");
  if (m.empty() || m == u"unbounded") return -1;
  return StrToInt(m);
}

int TaggedChildren(const THtNode* P) {
  int n = 0;
  for (int i = 0, c = P->Count(); i < c; ++i)
    if (!P->GetNode(i)->Tag().empty()) ++n;
  return n;
}

void CheckLimits(const THtXMLNode* N) {
  for (int i = 0, c = N->Count(); i < c; ++i) {
    auto* child = static_cast<const THtXMLNode*>(N->GetNode(i));
    // The result is dropped: the call is made for the conversion error it raises on a malformed
    // limit.
    MaxOccurs(child);
    CheckLimits(child);
  }
}

}  // namespace

THtEditorSchema::THtEditorSchema(const String& ASchema) : fNS(u"xs:") {
  // The parsed node is the document element: its children are the global
  // declarations.
  TOwned<THtXMLNode> root = MakeOwned<THtXMLNode>();
  root->LoadXML(ASchema);
  // Runs while root still owns the tree, so an error frees it; the destructor does not run for a
  // half-built object.
  CheckLimits(root.get());
  fSchema = root.release();
}

THtEditorSchema::~THtEditorSchema() { FreeObject(fSchema); }

THtXMLNode* THtEditorSchema::GlobalDeclaration(const String& Kind, const String& Name) const {
  // The prefix is part of the match: kind "element" finds only "xs:element" nodes.
  const String tag = fNS + Kind;
  for (int i = 0, c = fSchema->Count(); i < c; ++i) {
    auto* d = static_cast<THtXMLNode*>(fSchema->GetNode(i));
    if (d->Tag() == tag && d->HasAttribute(u"name") && d->GetAttribute(u"name") == Name) return d;
  }
  return nullptr;
}

bool THtEditorSchema::CanAddTag(THtNode* ParentNode, const String& ATag) {
  if (!ParentNode) return true;
  THtXMLNode* d = GlobalDeclaration(u"element", ParentNode->Tag());
  if (!d || d->Count() == 0) return true;
  auto* c = static_cast<THtXMLNode*>(d->GetNode(0));
  if (c->Tag() != fNS + u"complexType" || c->Count() == 0) return true;
  auto* m = static_cast<THtXMLNode*>(c->GetNode(0));
  const String kind = m->LocalName();
  std::vector<THtXMLNode*> groups;
  if (kind == u"choice") return ChoiceAllows(m, ParentNode, ATag, groups);
  if (kind == u"sequence") return SequenceAllows(m, ParentNode, ATag);
  if (kind == u"group") return GroupAllows(m, ParentNode, ATag, groups);
  return true;
}

bool THtEditorSchema::ChoiceAllows(THtXMLNode* K, THtNode* ParentNode, const String& ATag,
                                   std::vector<THtXMLNode*>& Groups) {
  const int limit = MaxOccurs(K);
  // The limit counts tagged children of every kind, not just ATag: with maxOccurs 3, two children
  // leave room for one more and three refuse it.
  if (limit >= 0 && TaggedChildren(ParentNode) >= limit) return false;
  for (int i = 0, c = K->Count(); i < c; ++i) {
    auto* e = static_cast<THtXMLNode*>(K->GetNode(i));
    const String kind = e->LocalName();
    if (kind == u"element" && e->HasAttribute(u"ref") && e->GetAttribute(u"ref") == ATag) return true;
    if (kind == u"group" && GroupAllows(e, ParentNode, ATag, Groups)) return true;
  }
  return false;
}

bool THtEditorSchema::SequenceAllows(THtXMLNode* S, THtNode* ParentNode, const String& ATag) {
  for (int i = 0, c = S->Count(); i < c; ++i) {
    auto* e = static_cast<THtXMLNode*>(S->GetNode(i));
    if (e->LocalName() != u"element" || !e->HasAttribute(u"ref") || e->GetAttribute(u"ref") != ATag) continue;
    // Here only children tagged ATag count, and their order is not checked. The first matching ref
    // decides.
    const int limit = MaxOccurs(e);
    return limit < 0 || ParentNode->Countof(ATag) < limit;
  }
  return false;
}

bool THtEditorSchema::GroupAllows(THtXMLNode* G, THtNode* ParentNode, const String& ATag,
                                  std::vector<THtXMLNode*>& Groups) {
  THtXMLNode* d = GlobalDeclaration(u"group", G->GetAttribute(u"ref"));
  // A group followed once per query: one that refers to itself ends.
  if (!d || d->Count() == 0 || std::find(Groups.begin(), Groups.end(), d) != Groups.end()) return false;
  auto* k = static_cast<THtXMLNode*>(d->GetNode(0));
  if (k->LocalName() != u"choice") return false;
  // The mark stays after the search: parent and tag are fixed during a query, so a second visit
  // could add nothing.
  Groups.push_back(d);
  return ChoiceAllows(k, ParentNode, ATag, Groups);
}

// --- the editor's side ---

void THtmlEditor::SetEditSchema(const String& XSDSchema) {
  // Built before the old schema is freed, so a text that fails to load leaves the old one in
  // force.
  TObject* schema = NewObject<THtEditorSchema>(XSDSchema);
  FreeObject(fEditorSchema);
  fEditorSchema = schema;
}

bool THtmlEditor::SchemaAllows(THtNode* Node, const String& Tag) {
  if (Tag.empty() || !Node || Node->Tag().empty() || !fEditorSchema) return true;
  return static_cast<THtEditorSchema*>(fEditorSchema)->CanAddTag(Node, Tag);
}

}  // namespace ht
