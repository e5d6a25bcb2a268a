/*
 * Runs the equation editor's start-up once however often it is called: the MathML start-up first,
 * then the context item class and the factory for the editor control.
 */
#include "editor/htmatheditor/startup.h"

#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmatheditor/matheditor.h"
#include "editor/htmatheditor/mathgalleries.h"
#include "editor/htmathml/startup.h"

namespace ht {

void HtMathEditorStartup() {
  static const bool started = [] {
    HtMathStartup();
    RegisterEditContextItemClass(THtEditContextEquation::StaticClass());
    SetMathEditorFactory([](TComponent* AOwner) -> THtMathEditorControl* { return NewObject<THtMathEditor>(AOwner); });
    return true;
  }();
  (void)started;
}

}  // namespace ht
