// GTK's input methods for the forms' drawing areas (one GtkIMMulticontext
// per shown form, focused with a control whose text service has the
// focus), and the key events of a form: through the input method first,
// then brought to the key contract. Internal to the GTK back end.
#pragma once

#include "framework/textinput.h"

struct _GtkWidget;
struct _GdkEventKey;

namespace ht {

class TCustomForm;

// The text service of a control on a GTK form.
class TGtkTextService : public TTextService {
  HT_SIMPLE_CLASS(TGtkTextService)
 public:
  using TTextService::TTextService;
  void EnterControl() override;
  void ExitControl() override;
  void SetCaretPosition(const TTextCaret& Value) override;
};

// A shown form's drawing area gets its input method; Detach before the
// area goes.
void GtkImeAttach(TCustomForm* Form, _GtkWidget* Area);
void GtkImeDetach(TCustomForm* Form);
// A key press or release of the form's drawing area: True when it was
// handled (by the input method or as core events).
bool GtkFormKeyEvent(TCustomForm* Form, _GdkEventKey* E);
// Where the form's input method was last told the caret is (window
// coordinates, where it puts its candidate window); false before any.
bool GtkImeCursorLocation(TCustomForm* Form, int& X, int& Y);

}  // namespace ht
