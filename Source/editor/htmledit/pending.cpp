// Until the toolbar panel lands.
#include "editor/htmledit/editor.h"

namespace ht {

// Empty toolbar hooks that let the rest of the editor call them without a toolbar: the height is
// zero and the panel null, so callers that test the panel forward no input.
void THtmlEditor::FreeToolbars() {}
void THtmlEditor::FreeContextToolbar() {}
void THtmlEditor::ShowContextToolbar() {}
void THtmlEditor::RenderContextToolbar() {}
void THtmlEditor::HideAllToolbars() {}
void THtmlEditor::ShowSelectionToolbar(int, int, float) {}
void THtmlEditor::DocBeforeBeginScene(THtDocument*, THtCanvasScene&) {}
void THtmlEditor::DocBeforeEndScene(THtDocument*, THtCanvasScene&) {}
void THtmlEditor::SpellToolbarFollowScroll(float) {}
int THtmlEditor::ContextToolbarHeight() { return 0; }
THtPanel* THtmlEditor::ContextToolbarPanel() { return nullptr; }

}  // namespace ht
