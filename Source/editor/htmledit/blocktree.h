// Small tree helpers of the block and list commands.
#pragma once

#include <initializer_list>
#include <vector>

#include "base/ustring.h"
#include "htmldraw/dom/element.h"

namespace ht::blocktree {

// Children the block commands' looks along a parent's children stepped
// over, on this thread: counted work for tests.
inline thread_local int64_t ChildSteps = 0;

inline TElement* BlockOf(TElement* E) { return E ? static_cast<TElement*>(E->NearestBlockParent()) : nullptr; }

// The last node of E's subtree in document order (E itself without children).
inline TElement* DeepLast(TElement* E) {
  while (E && E->Count() > 0) E = E->GetChild(E->Count() - 1);
  return E;
}

// The element after E's whole subtree in document order.
inline TElement* AfterSubtree(TElement* E) {
  TElement* last = DeepLast(E);
  return last ? last->NextElement() : nullptr;
}

// The nearest ancestor of E (E excluded) with one of Tags.
inline TElement* NearestAncestor(TElement* E, std::initializer_list<StringView> Tags) {
  for (TElement* p = E ? E->Parent() : nullptr; p; p = p->Parent())
    for (StringView t : Tags)
      if (p->Tag() == t) return p;
  return nullptr;
}

inline bool IsListTag(const String& Tag) { return Tag == u"ul" || Tag == u"ol"; }

bool IsBlankText(const String& S);
// A value that can only be one declaration value: nothing that ends a
// declaration, opens or closes a block or a string, or escapes. The
// style attribute is written from the parsed sheet, which keeps no
// escapes, so such characters would come back as declarations of their
// own when the document is read again.
bool IsPlainValue(const String& Value);
String Declaration(const String& Prop, const String& Value);
// Whether adding CSS to E's inline style, after taking out its Dropped
// property where named, leaves its style attribute as it stands.
bool StyleHolds(TElement* E, const String& CSS, StringView Dropped = {});
// Adds the declaration to E's inline style and style attribute; whether
// the attribute changed. E is left alone where its style holds it.
bool SetDeclaration(TElement* E, const String& Prop, const String& Value);
// Root or its nearest ancestor that holds every one of Elements.
TElement* Holding(TElement* Root, const std::vector<TElement*>& Elements);
// Whether E renamed to Tag reads back as the same tree once written: a
// paragraph cannot hold a block that closes it nor stand loose in a table
// body, and a paragraph or heading opened inside a paragraph or heading
// closes that one.
bool RetagReadsBack(TElement* E, const String& Tag);
// Whether a paragraph among Parent's children reads back there.
bool ParagraphStaysIn(const TElement* Parent);
// Whether Tag's start tag closes an open paragraph when the page is read.
bool ClosesParagraph(const String& Tag);
// Whether E holds an item of its own: an "li" not inside a list below E.
bool HoldsItemsOutsideLists(TElement* E);
// Whether List holds anything besides items and blank text.
bool HoldsMoreThanItems(TElement* List);
// Removes a list whose items are gone. Content loose in it (a stray
// inline element or text, kept by the parser as the list's own child)
// takes the list's place, so nothing but the list itself is lost.
void RemoveItemlessList(TElement* List);
// A style attribute left without declarations goes.
void DropEmptyStyleAttribute(TElement* E);

}  // namespace ht::blocktree
