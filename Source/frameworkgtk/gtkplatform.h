// The GTK 3 back end of the framework layer: a real window per form (a
// GtkWindow holding a GtkOverlay over one GtkDrawingArea), the GTK main
// loop with timers on g_timeout_add, and GTK's input translated into the
// core's events. Only this library includes GTK; headless programs never
// link it.
#pragma once

#include <map>

#include "framework/stdctrls.h"

#include "framework/forms.h"

namespace ht {

class TGtkPlatform : public TPlatform {
 public:
  // gtk_init must have run (InstallGtkPlatform does it).
  TGtkPlatform();
  ~TGtkPlatform() override;

  int64_t NowMs() override;
  void TimerChanged(TTimer* Timer) override;
  void FormShown(TCustomForm* Form) override;
  void FormHidden(TCustomForm* Form) override;
  void InvalidateForm(TCustomForm* Form, const TRectD& R) override;
  void FormCursorChanged(TCustomForm* Form, TCursor Cursor) override;
  // GTK's loop runs while the form waits for its result; the window is
  // modal meanwhile.
  void RunModal(TCustomForm* Form) override;
  void EndModal(TCustomForm* Form) override;
  // Half of GTK's cursor blink time; 0 when its settings turn blinking off.
  int CaretBlinkInterval() override;
  // GTK's blink timeout ("gtk-cursor-blink-timeout", seconds).
  int CaretBlinkTimeout() override;
  // A service on the form's GTK input method (gtkime.cpp).
  TTextService* CreateTextService(TControl* Owner, ITextInput* Input) override;
  int DoubleClickTime() override;
  double DoubleClickDistance() override;
  void Run() override;
  void Terminate() override;
  // Dispatches what is pending, in at most kProcessMessagesRounds main
  // loop iterations, and stops early at a close request (Terminate).
  void ProcessMessages() override;
  static constexpr int kProcessMessagesRounds = 100;
  void ControlChanged(TControl* Control) override;
  void ControlRemoved(TControl* Control) override;
  // GTK's own translation of the button's label where its catalogue has
  // one (the mnemonic mark dropped), else the English word.
  String ButtonCaption(TSystemButton Button) override;
  // The geometry of the monitor at the point.
  TRectD DisplayFromPoint(const TPointD& P) override;
  // Moves and resizes the window.
  void FormBoundsChanged(TCustomForm* Form) override;
  // The GTK theme's named colours (theme_base_color, theme_fg_color ...).
  bool SystemColor(int Index, uint32_t& Color) override;
  // The drawing area's tooltip.
  void HintChanged(TCustomForm* Form, const String& Text, bool Enabled) override;
  // A GtkMenu built from the items at popup time; it frees itself when it
  // closes.
  void ShowPopupMenu(TPopupMenu* Menu, TCustomForm* Form, float ScreenX, float ScreenY) override;
  // A modal GTK dialog: a label and an entry per prompt, the system's
  // Cancel and OK.
  bool InputQuery(const String& Caption, const std::vector<String>& Prompts, std::vector<String>& Values) override;
  // GTK's open and save choosers, page setup and print dialogs (gtkdialogs.cpp).
  bool ExecuteDialog(TObject* Dialog, bool& Confirmed) override;
  // A GtkMessageDialog with the buttons.
  bool MessageBox(const String& Msg, TMsgDlgType DlgType, const TMsgDlgButtons& Buttons,
                  TModalResult& Answer) override;
  // A modal message box with the exception's message.
  void ShowException(const String& ClassName, const String& Message) override;
  // The desktop's default handler for the URL.
  bool OpenURL(const String& Url) override;

  // The drawing area showing the form; nil when not shown.
  void* DrawingArea(TCustomForm* Form) const;
  void* Window(TCustomForm* Form) const;
  // The form a window of this back end shows; nil for any other window.
  TCustomForm* FormOfWindow(void* Window) const;
  // The native widget standing for a control; nil when it has none.
  void* NativeWidget(TControl* Control) const;
  // The GtkMenu showing now; nil when none is open.
  void* OpenMenu() const { return FOpenMenu; }
  void MenuClosed() { FOpenMenu = nullptr; }

 private:
  // Places and shows the native widgets of Form's controls.
  void UpdateNative(TCustomForm* Form);

  std::map<TTimer*, unsigned> FTimers;
  std::map<TControl*, void*> FNative;  // control -> GtkWidget
  void* FOpenMenu = nullptr;  // GtkWidget
  int FLoopDepth = 0;
  bool FTerminatePending = false;
  bool FQuitting = false;  // Terminate ran during ProcessMessages
};

// Initialises GTK (false without a display), installs the GTK back end as
// the current platform and routes the main-thread queue's wake-up to the
// GTK main context. Safe to call twice.
bool InstallGtkPlatform();
TGtkPlatform* GtkPlatform();

}  // namespace ht
