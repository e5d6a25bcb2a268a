// Deletion at the caret: Delete and Backspace without a selection, and the
// removal primitives every editing command uses. An emptied block keeps a
// placeholder, emptied wrappers, items and lists go, table structure is
// never merged, and the caret leaves what is removed first.
#include <algorithm>

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/replaced/controlelements.h"
#include "htmldraw/replaced/imageelement.h"

namespace ht {

using boxrules::DisplayOf;

// --- predicates ---

namespace {

bool BlockLike(TDisplayStyle D) {
  return D == dsBlock || D == dsTable || D == dsTableRow || D == dsTableRowGroup || D == dsListItem || D == dsFlex;
}

bool InlineDisplay(TElement* E) {
  const TDisplayStyle d = DisplayOf(E);
  return d == dsInline || d == dsInlineBlock;
}

bool BlankText(const String& S) {
  for (Char c : S)
    if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ' && c != kPlaceholderChar) return false;
  return true;
}

bool NbspChain(THtNode* Node, bool PlaceholderCounts) {
  for (THtNode* n = Node; n;) {
    if (auto* t = ObjectAs<TTextElement>(n)) {
      if (t->IsLineBreak()) return false;
      return t->Content().empty() || (PlaceholderCounts && t->Content() == u"\u00A0");
    }
    if (!IsFormattingTag(n->Tag())) return false;
    if (n->Count() == 0) return true;
    if (n->Count() != 1) return false;
    n = n->GetNode(0);
  }
  return false;
}

}  // namespace

bool IsFormattingTag(const String& Tag) {
  return Tag == u"b" || Tag == u"i" || Tag == u"u" || Tag == u"s" || Tag == u"span" || Tag == u"font";
}

bool IsPlaceholder(THtNode* Node) {
  auto* t = ObjectAs<TTextElement>(Node);
  return t && !t->IsLineBreak() && t->Content() == u"\u00A0";
}

bool InDocument(const THtNode* Node, const THtNode* Root) {
  for (const THtNode* n = Node; n; n = n->Parent())
    if (n == Root) return true;
  return false;
}

bool IsEmptyInline(THtNode* Node) {
  if (!Node) return true;
  for (int i = 0, c = Node->Count(); i < c; ++i) {
    auto* e = ObjectAs<TElement>(Node->GetNode(i));
    if (!e) continue;
    if (e->IsLineBreak()) return false;
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->Content().empty()) return false;
    if (!e->IsText() && (!InlineDisplay(e) || !IsEmptyInline(e))) return false;
  }
  return true;
}

bool IsEmptyElement(THtNode* Node) {
  if (!Node) return true;
  for (int i = 0, c = Node->Count(); i < c; ++i) {
    auto* e = ObjectAs<TElement>(Node->GetNode(i));
    if (!e) continue;
    if (e->IsLineBreak()) continue;
    if (auto* t = ObjectAs<TTextElement>(e)) {
      if (!BlankText(t->Content())) return false;
      continue;
    }
    if (BlockLike(DisplayOf(e))) {
      if (!IsEmptyElement(e)) return false;
      continue;
    }
    if (ObjectAs<TImageElement>(e) || ObjectAs<TControlElement>(e) || ObjectAs<TBaseInputElement>(e) ||
        e->Tag() == u"svg" || !IsEmptyInline(e))
      return false;
  }
  return true;
}

bool IsNbspContent(THtNode* Node) { return NbspChain(Node, true); }
bool IsEmptyTextContent(THtNode* Node) { return NbspChain(Node, false); }

bool IsNotTablePart(THtNode* Node) {
  const String& t = Node->Tag();
  return t != u"td" && t != u"th" && t != u"tr" && t != u"tbody" && t != u"tfoot" && t != u"thead" &&
         t != u"col" && t != u"colgroup";
}

bool HasVisibleText(TElement* E) { return E && !Trim(E->InnerText()).empty(); }

// --- removal primitives ---

void THtmlEditor::DeleteTextElement(TTextElement* T) {
  if (!T || !T->Parent()) return;
  if (fCurrent == T) {
    TElement* block = static_cast<TElement*>(T->NearestBlockParent());
    TElement* next = T->NextLineElement();
    TElement* prev = T->PreviousLineElement();
    TElement* target = nullptr;
    if (next && next->NearestBlockParent() == block) {
      target = next;
    } else if (prev) {
      target = prev;
      if (prev->NearestBlockParent() != block && next && InDocument(next, block)) target = T->NextTextElement();
    }
    if (!target) target = next;
    fCurrent = target;
    if (auto* tt = ObjectAs<TTextElement>(target))
      Caret.CurrentChar = target == next ? tt->FirstChar() : tt->LastVisibleChar() + 1;
    else
      Caret.CurrentChar = 1;
  }
  T->Parent()->DeleteChild(T);
}

}  // namespace ht
