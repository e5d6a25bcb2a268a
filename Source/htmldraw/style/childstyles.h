// The style pass of a few children of an element among many.
#pragma once

#include <vector>

namespace ht {

class TCSSStyleSheet;
class TElement;

// Parent's CalcChildStyles for the children that are not styled or hold
// something not styled; the others, with all they hold, are passed over.
// Sound where the change of Parent's children left every other child's
// style as it was (the edit of a few blocks among many).
bool CalcUnstyledChildStyles(TElement* Parent, TCSSStyleSheet* Styles);
// The same where the caller knows that only the children Only names may
// hold something not styled: the others are styled again only where they
// themselves are not, and nothing below them is looked at. Of those
// others, only the siblings after each named child up to the next tagged
// one (a change marks the next sibling) and the first and last child are
// looked at, unless a child's place among those of its tag, a list item's
// number or a child's counters need the walk over all of them. Null Only:
// as CalcUnstyledChildStyles.
bool CalcChildStylesOf(TElement* Parent, TCSSStyleSheet* Styles, const std::vector<TElement*>* Only);

}  // namespace ht
