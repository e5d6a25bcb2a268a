// An equation edited in a real GTK window (run under Xvfb): a click on the
// page's equation opens the equation editor, keys typed at the window reach
// it and change the equation, and a click elsewhere in the editor ends the
// edit with the new equation on the page.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "editor/htmatheditor/htmatheditor.h"
#include "editor/htmathml/htmathml.h"
#include "editor/htmledit/htmledit.h"
#include "framework/framework.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "support/engine.h"

namespace ht::test {
namespace {

TEST(GtkMathEditor, ClickTypeAndEndTheEdit) {
  ASSERT_TRUE(InstallGtkPlatform()) << "no display";
  StartEngine();
  HtCanvasFMXStartup();
  HtMathEditorStartup();
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(480, 400);
  THtmlEditor* editor = NewObject<THtmlEditor>(form.get());
  editor->SetCanvasClass(THtCanvasFMX::StaticClass());
  editor->SetBounds(0, 0, 480, 400);
  editor->SetParent(form.get());
  // The host's part: a click on an equation opens the equation editor,
  // a press elsewhere in the page ends the edit.
  editor->OnElementClickEx = [&](TElement* E, TMouseButton, TShiftState) {
    if (E->Tag() == u"math" && !editor->MathEditor) editor->ShowMathEditor(E);
  };
  editor->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, float, float) {
    if (editor->MathEditor) editor->FinalizeEditing();
  };
  editor->HTML()->SetText(u"<body style=\"margin:20px\"><p>x = <math><mi>a</mi></math></p></body>");
  TElement* math = nullptr;
  for (TElement* e = editor->Doc()->NextElement(); e && !math; e = e->NextElement())
    if (e->Tag() == u"math") math = e;
  ASSERT_NE(math, nullptr);
  int draws = 0;
  editor->Doc()->BeforePaint = [&](TObject*) { ++draws; };
  form->Show();
  auto* area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(area) && draws > 0; }));

  const TPointD at = editor->LocalToAbsolute(TPointD{double(math->PageX() + 4), double(math->PageY() + 6)});
  Button(area, GDK_BUTTON_PRESS, at.X, at.Y);
  Button(area, GDK_BUTTON_RELEASE, at.X, at.Y);
  ASSERT_TRUE(PumpUntil([&] { return editor->MathEditor != nullptr; }));
  auto* me = ObjectAs<THtMathEditor>(editor->MathEditor);
  ASSERT_NE(me, nullptr);
  ASSERT_NE(me->Doc, nullptr);
  EXPECT_TRUE(me->IsFocused());
  // Painted in the window: the gallery toolbar is made at the first paint.
  ASSERT_TRUE(PumpUntil([&] { return me->ToolBar != nullptr; }));

  Key(area, GDK_KEY_End);
  Key(area, GDK_KEY_x);
  Key(area, GDK_KEY_minus, GDK_CONTROL_MASK);
  ASSERT_TRUE(PumpUntil([&] { return me->Doc->InnerCode().find(u'\u2013') != String::npos; }));
  EXPECT_EQ(me->Doc->InnerCode(), u"<mi>ax\u2013</mi>");

  // A press in the page below the equation editor ends the edit.
  Button(area, GDK_BUTTON_PRESS, 30, 380);
  Button(area, GDK_BUTTON_RELEASE, 30, 380);
  ASSERT_TRUE(PumpUntil([&] { return editor->MathEditor == nullptr; }));
  math = nullptr;
  for (TElement* e = editor->Doc()->NextElement(); e && !math; e = e->NextElement())
    if (e->Tag() == u"math") math = e;
  ASSERT_NE(math, nullptr);
  EXPECT_EQ(math->InnerHTML(), u"<mi>ax\u2013</mi>");
  auto* shown = ObjectAs<THtMathElement>(math);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->MathDocument(), nullptr);
  EXPECT_EQ(shown->MathDocument()->InnerCode(), u"<mi>ax\u2013</mi>");
  const int before = draws;
  EXPECT_TRUE(PumpUntil([&] { return draws > before; }));
}

}  // namespace
}  // namespace ht::test
