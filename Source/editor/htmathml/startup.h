// Start-up and shutdown of the MathML unit: the MathML tag registry and the
// document's "math" element class.
#pragma once

namespace ht {

void HtMathStartup();
void HtMathShutdown();

}  // namespace ht
