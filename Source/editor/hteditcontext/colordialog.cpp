/*
 * Asks for a colour in a small modal window built in code, starting from the caller's colour and
 * writing the choice back only on OK.
 */
#include "editor/hteditcontext/contextitem.h"
#include "framework/choicectrls.h"
#include "framework/forms.h"
#include "framework/stdctrls.h"

namespace ht {

bool ShowColorDialog(uint32_t& Color) {
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->BorderStyle = bsNone;
  form->FormPosition = poScreenCenter;
  form->SetSize(300, 250);
  auto* bottom = new TControl(form.get());
  bottom->SetParent(form.get());
  bottom->SetAlign(alBottom);
  bottom->SetHeight(30);
  // Takes what the 30-high button strip leaves of the window, 220 of its 250.
  auto* chooser = new TColorPanel(form.get());
  chooser->SetParent(form.get());
  chooser->SetAlign(alClient);
  chooser->SetColor(Color);
  auto button = [&](const char16_t* Name, const char16_t* Text, float X, TModalResult Result) {
    auto* b = new TButton(form.get());
    b->SetName(Name);
    b->SetText(Text);
    b->SetParent(bottom);
    b->SetBounds(X, 3, 75, b->Height());
    b->ModalResult = Result;
  };
  button(u"OkButton", u"OK", 10, mrOk);
  button(u"CancelButton", u"Cancel", 100, mrCancel);
  // Any result but OK leaves Color as the caller passed it. The chooser belongs to the form, so
  // its colour is read before the form goes out of scope.
  if (form->ShowModal() != mrOk) return false;
  Color = chooser->Color();
  return true;
}

}  // namespace ht
