// Until the framework caret, input state, message hub and toolbar panel land.
#include "editor/htmledit/editor.h"

namespace ht {

void THtmlEditor::CreateOpenCaret() {}
void THtmlEditor::FreeOpenCaret() {}
void THtmlEditor::SetCaretColor(uint32_t) {}
void THtmlEditor::SetCaretReadOnly(bool) {}
void THtmlEditor::UpdateFMXCaret() { if (fEditorOptions.Contains(eoCaretVisible)) fCaretVisible = true; }
void THtmlEditor::MoveFMXCaret(int, int) {}
void THtmlEditor::MoveFMXCaretQuietly(int, int) {}
void THtmlEditor::ShowFMXCaret(bool) {}
void THtmlEditor::SubscribeKeyboardMessage() {}
void THtmlEditor::UnsubscribeKeyboardMessage() {}
void THtmlEditor::SetKeyboardAutoShow(int) {}
void THtmlEditor::FreeToolbars() {}
void THtmlEditor::FreeContextToolbar() {}
bool THtmlEditor::ShiftIsDown() const { return false; }
bool THtmlEditor::LeftButtonIsDown() const { return false; }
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
