// The walk to the next element the caret can stand in, bounded.
#pragma once

namespace ht {

class THtNode;
class TElement;

// The first element after E in document order, before Stop (nil: to the
// end), that the caret can stand in; nil when none. E->NextLineElement() is
// NextLineElementBefore(E, nullptr).
TElement* NextLineElementBefore(const TElement* E, const THtNode* Stop);

}  // namespace ht
