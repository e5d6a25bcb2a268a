// The style pass of a few children of an element among many.
#pragma once

namespace ht {

class TCSSStyleSheet;
class TElement;

// Parent's CalcChildStyles for the children that are not styled or hold
// something not styled; the others, with all they hold, are passed over.
// Sound where the change of Parent's children left every other child's
// style as it was (the edit of a few blocks among many).
bool CalcUnstyledChildStyles(TElement* Parent, TCSSStyleSheet* Styles);

}  // namespace ht
