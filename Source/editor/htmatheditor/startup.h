// Start-up of the equation editor: the HTML editor's toolbars find the
// equation button by name, and the HTML editor opens this equation editor
// over "math" elements.
#pragma once

namespace ht {

void HtMathEditorStartup();

}  // namespace ht
