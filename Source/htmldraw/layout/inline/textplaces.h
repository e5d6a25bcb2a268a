// Linear positions inside one text element, for callers that know where
// the element itself stands (one walk of the document for several places).
#pragma once

namespace ht {

class TTextElement;

// TTextElement::AbsoluteCharPosition less the element's own
// AbsoluteLinePosition.
int CharPositionInText(TTextElement* T, int CharIndex);

}  // namespace ht
