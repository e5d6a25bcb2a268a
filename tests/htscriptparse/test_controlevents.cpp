// The script engine and the widget layer share one definition of the input
// types: a program with both headers builds, and a script function set as
// a control's mouse handler receives the button and the whole shift state
// the control was given.
#include <gtest/gtest.h>

#include "framework/controls.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptfunc.h"
#include "scripttest.h"

namespace ht {
namespace {

using test::TProgram;

void RegisterControlEvents() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRttiEvent<TMouseEvent>(u"TMouseEvent");
  RegisterRttiEvent<TMouseMoveEvent>(u"TMouseMoveEvent");
  RegisterRtti<TControl>()
      .Field(u"OnMouseDown", &TControl::OnMouseDown, mvPublished)
      .Field(u"OnMouseMove", &TControl::OnMouseMove, mvPublished);
}

TEST(ControlEvents, AScriptHandlerSeesButtonAndShiftState) {
  RegisterControlEvents();
  TOwned<TControl> control(NewObject<TControl>());
  TProgram p(u"procedure Down(Sender: TObject; Button, Shift, X, Y: integer);\n"
             u"begin b := Button; s := Shift; xy := X * 10 + Y end;\n"
             u"procedure Move(Sender: TObject; Shift, X, Y: integer); begin m := Shift end;\n"
             u"c.OnMouseDown := @Down; c.OnMouseMove := @Move");
  p.P->RegisterClass(String(), nullptr, TControl::StaticClass());
  p.P->RegisterObject(u"c", control.get());
  p.Run();
  ASSERT_TRUE(static_cast<bool>(control->OnMouseDown));
  struct {
    TMouseButton Button;
    TShiftState Shift;
    int Bits;
  } cases[] = {{mbLeft, {}, 0},
               {mbRight, {ssShift, ssCtrl}, 0b101},
               {mbMiddle, {ssAlt, ssDouble, ssTouch}, 0b11000010},
               // Past the first eight items: the set is as wide on both sides.
               {mbLeft, {ssPen, ssCommand, ssHorizontal}, 0b11100000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bits);
    control->MouseDown(c.Button, c.Shift, 3, 4);
    EXPECT_EQ(p.Int(u"b"), static_cast<int>(c.Button));
    EXPECT_EQ(p.Int(u"s"), c.Bits);
    EXPECT_EQ(p.Int(u"xy"), 34);
    control->MouseMove(c.Shift, 1, 2);
    EXPECT_EQ(p.Int(u"m"), c.Bits);
  }
}

}  // namespace
}  // namespace ht
