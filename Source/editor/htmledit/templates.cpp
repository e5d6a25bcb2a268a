/*
 * Keeps a tree of template variables and turns field markup into the text shown for it. A lookup
 * splits a dotted path into names and walks the tree by them; the display text is built from the
 * node found and the editor's mode, and markup that can't be resolved is returned unchanged. The
 * menus run the other way: a click on a function item rewrites the field at the caret, which is
 * later read back by the same display code. The editor's own methods at the end connect the two
 * sides.
 */
#include "editor/htmledit/templates.h"

#include <vector>

#include "editor/htmledit/editor.h"
#include "framework/menus.h"
#include "htdictionary/dictionary.h"
#include "htmlpars/serialize.h"
#include "httemplates/templatefunctions.h"
#include "htxml/xmlnode.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtTemplateStorage, TObject)

namespace {

constexpr char16_t kVarsRoot[] = u"<varibles/>";

// Every code unit from 0xC0 up passes, surrogates included, so names in other scripts work.
bool IsNameChar(Char C) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_' ||
         C == u'-' || C >= 0xC0;
}

// The names of a dotted path; empty when any name is empty or holds a
// character no variable name has.
std::vector<StringView> PathNames(StringView Path) {
  std::vector<StringView> names;
  size_t start = 0;
  // Runs one step past the end so the last name is closed like the others: "a.bc" yields "a" at i
  // = 1 and "bc" at i = 4.
  for (size_t i = 0; i <= Path.size(); ++i) {
    if (i < Path.size() && Path[i] != u'.') {
      if (!IsNameChar(Path[i])) return {};
      continue;
    }
    // Catches an empty path as well as a leading, doubled or trailing dot.
    if (i == start) return {};
    names.push_back(Path.substr(start, i - start));
    start = i + 1;
  }
  return names;
}

}  // namespace

THtTemplateStorage::THtTemplateStorage(THtmlEditor* AEditor)
    : Vars(std::make_unique<THtXMLNode>(kVarsRoot)),
      Editor(AEditor),
      FSelf(std::make_shared<THtTemplateStorage*>(this)) {}

THtTemplateStorage::~THtTemplateStorage() = default;

// Node pointers handed out earlier, by FindVariable or as a menu item's TagObject, must not be
// used after this.
void THtTemplateStorage::Clear() { Vars = std::make_unique<THtXMLNode>(kVarsRoot); }

void THtTemplateStorage::RegisterVariable(THtXMLNode* AData) {
  if (!AData) return;
  if (AData->FParent) throw Exception(u"The template variable belongs to another tree");
  // Guards AData while AddNode may throw; released only once the tree owns it, or it would be
  // freed twice.
  std::unique_ptr<THtXMLNode> owned(AData);
  Vars->AddNode(AData);
  owned.release();
}

THtXMLNode* THtTemplateStorage::FindVariable(const String& AName) const {
  StringView path(AName);
  if (const size_t cut = path.find(u'('); cut != StringView::npos) path = path.substr(0, cut);
  const std::vector<StringView> names = PathNames(path);
  if (names.empty()) return nullptr;
  // Depth first, children in order: the first match in document order of
  // the nodes the path's steps select, as a child-step query would give.
  // Each node is entered at most once.
  struct TFrame {
    THtNode* Node;
    int Next;  // the next child to try
  };
  // The stack depth less one is the number of names matched so far. For "a.b" with two "a" nodes,
  // a first one lacking "b" is popped and the search resumes at the second.
  std::vector<TFrame> stack{{Vars.get(), 0}};
  while (!stack.empty()) {
    const size_t level = stack.size() - 1;
    if (level == names.size()) return static_cast<THtXMLNode*>(stack.back().Node);
    THtNode* node = stack.back().Node;
    const int count = node->Count();
    int i = stack.back().Next;
    while (i < count && node->GetNode(i)->FTag != names[level]) ++i;
    if (i >= count) {
      stack.pop_back();
      continue;
    }
    stack.back().Next = i + 1;
    stack.push_back({node->GetNode(i), 0});
  }
  return nullptr;
}

// In name mode, "{{#upper}}{{customer.name}}{{/upper}}" becomes "upper(customer.name)" if upper is
// registered. The closing tags are not read; the brackets come from the count of openers kept.
String THtTemplateStorage::FieldText(const String& Param) const {
  const StringView s(Param);
  size_t at = 0;
  String prefix;
  int open = 0;
  // The function openers, outermost first; unregistered names are dropped.
  while (s.substr(at, 3) == u"{{#") {
    const size_t end = s.find(u"}}", at + 3);
    if (end == StringView::npos) return Param;
    const StringView name = s.substr(at + 3, end - at - 3);
    if (TemplateFunctions() && FindTemplateFunction(name)) {
      prefix.append(name);
      prefix += u'(';
      ++open;
    }
    at = end + 2;
  }
  const size_t close = s.find(u"}}", at);
  // The second test keeps the length below from wrapping round when "}}" comes too early.
  if (close == StringView::npos || close < at + 2) return Param;
  THtXMLNode* v = FindVariable(String(s.substr(at + 2, close - at - 2)));
  if (!v) return Param;
  String text;
  const THtTemplateMode mode = Editor ? Editor->TemplateMode() : htmName;
  if (mode == htmValue) {
    text = v->GetAttribute(u"sample");
  } else {
    std::vector<String> parts;
    // Collects from the variable up to, but without, the root, so the parts are leaf first and are
    // joined in reverse.
    for (THtXMLNode* n = v; n && n != Vars.get(); n = n->Parent())
      parts.push_back(mode == htmName ? n->FTag : n->GetAttribute(u"caption"));
    for (size_t i = parts.size(); i-- > 0;) {
      text += parts[i];
      if (i > 0) text += u'.';
    }
  }
  String result = prefix + text + String(static_cast<size_t>(open), u')');
  // A variable with no sample, for one, would leave the field blank, so its markup is shown
  // instead.
  return result.empty() ? Param : result;
}

void THtTemplateStorage::CreateMenu(TMenuItem* AMenuItem) const {
  if (!AMenuItem) return;
  AMenuItem->Clear();
  for (int i = 0; i < Vars->Count(); ++i) {
    THtXMLNode* v = Vars->GetNode(i);
    TMenuItem* item = AMenuItem->Add();
    item->TagObject = v;
    item->Text = v->GetAttribute(u"caption");
  }
}

void THtTemplateStorage::CreateFunctionMenu(TMenuItem* AMenuItem) {
  THtObjectDictionary* functions = TemplateFunctions();
  if (!AMenuItem || !functions || functions->Count() == 0) return;
  int pos = 0;
  while (TObject* o = functions->Next(pos)) {
    auto* f = ObjectAs<THtTemplateFunctionContainer>(o);
    if (!f) continue;
    TMenuItem* item = AMenuItem->Add();
    item->Text = f->Caption;
    // Captures no raw pointer to the storage; the weak pointer expires with FSelf.
    item->OnClick = [self = std::weak_ptr<THtTemplateStorage*>(FSelf)](TObject* Sender) {
      const std::shared_ptr<THtTemplateStorage*> storage = self.lock();
      auto* clicked = ObjectAs<TMenuItem>(Sender);
      if (storage && clicked) (*storage)->ApplyFunction(clicked->Text);
    };
  }
}

void THtTemplateStorage::ApplyFunction(const String& Name) {
  THtmlEditor* e = Editor;
  if (!e || !e->Doc() || !e->CanEdit()) return;
  TElement* field = e->Current();
  while (field && field->FTag != u"xtemplate") field = field->Parent();
  if (!field) return;
  // The name is text of the field, never markup.
  const String name = HtmlEscape(Name);
  // Must come before the content changes, so that the undo state holds the old field.
  e->DocChanged(field, eopOther, true);
  // The new function goes outermost: b applied to "{{#a}}{{x}}{{/a}}" then shows as "b(a(x))".
  field->SetInnerHTML(u"{{#" + name + u"}}" + field->InnerHTML() + u"{{/" + name + u"}}");
  e->Refresh(true);
}

// --- the editor's side ---

String THtmlEditor::DoGetParam(TElement* Element, const String& Param) {
  // A non-empty answer from the panel wins over the stored variables.
  String answer = THtPanel::DoGetParam(Element, Param);
  if (!answer.empty()) return answer;
  return Templates ? Templates->FieldText(Param) : Param;
}

void THtmlEditor::SetTemplateMode(THtTemplateMode Value) {
  fTemplateMode = Value;
  Refresh(true);
}

}  // namespace ht
