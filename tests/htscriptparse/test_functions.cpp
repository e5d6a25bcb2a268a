#include <gtest/gtest.h>

#include <thread>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

TEST(ScriptFunctions, ArgumentsDefaultsAndZeroValues) {
  TProgram p(
      u"procedure P(a: integer; b: string = 'dflt'); begin pa := a; pb := b end;\n"
      u"procedure Q(s: string; b: boolean; i: integer; d: double); begin qs := s; qi := i; qd := d end;\n"
      u"procedure R(i: integer; v: variant); begin ri := i; rv := v end;\n"
      u"P(1); R('12', '12')");
  p.Run();
  // Calls in the text must pass every parameter without a default; a host
  // may pass fewer.
  p.P->RunFunction(u"Q", {});
  EXPECT_EQ(p.Int(u"pa"), 1);
  EXPECT_EQ(p.Text(u"pb"), u"dflt");
  EXPECT_EQ(p.Get(u"qs").VarType(), varUString);
  EXPECT_EQ(p.Text(u"qs"), u"");
  EXPECT_EQ(p.Int(u"qi"), 0);
  EXPECT_EQ(p.Get(u"qd").VarType(), varDouble);
  TScriptFunc* q = p.P->FindFunction(u"Q");
  EXPECT_TRUE(q->LocalVars->GetVar(1)->FValue.IsEmpty());  // a Boolean stays Empty
  EXPECT_EQ(p.Get(u"ri").VarType(), varInteger);
  EXPECT_EQ(p.Int(u"ri"), 12);
  EXPECT_EQ(p.Get(u"rv").VarType(), varUString);
  EXPECT_EQ(p.Text(u"rv"), u"12");
}

TEST(ScriptFunctions, LocalsStartFromTheirDeclaration) {
  TProgram p(
      u"function F: integer; var a: integer; s: string; d: double; o: boolean; k: integer = 5;\n"
      u"begin result := a + k; t := s; dd := d; ob := o end;\n"
      u"x := F()");
  p.Run();
  EXPECT_EQ(p.Int(u"x"), 5);
  EXPECT_EQ(p.Get(u"t").VarType(), varUString);
  EXPECT_EQ(p.Get(u"dd").VarType(), varCurrency);
}

TEST(ScriptFunctions, RecursionKeepsEachActivationsLocals) {
  TProgram p(
      u"function Fact(n: integer): integer;\n"
      u"var keep: integer;\n"
      u"begin\n"
      u"  keep := n * 100;\n"
      u"  if n <= 1 then result := 1 else result := n * Fact(n - 1);\n"
      u"  if keep <> n * 100 then bad := 1\n"
      u"end;\n"
      u"bad := 0; x := Fact(5)");
  p.Run();
  EXPECT_EQ(p.Int(u"x"), 120);
  EXPECT_EQ(p.Int(u"bad"), 0);
  EXPECT_EQ(p.P->FindFunction(u"fact")->RecursionDepth, 0);
}

TEST(ScriptFunctions, ArgumentsAreReadBeforeTheRecursiveCallBinds) {
  // The arguments of a recursive call may be the caller's own locals and
  // parameters, in any order; the caller's values come back afterwards.
  const struct {
    const char16_t* Text;
    const char16_t* Expected;
  } cases[] = {
      {u"function G(a, b, d: integer): integer; begin if d = 0 then result := a * 10 + b"
       u" else result := G(b, a, d - 1) end;\nx := G(1, 2, 1);",
       u"21"},
      {u"function F(n: integer; t: string): string; var u: string; begin u := t + 'x';"
       u" if n = 0 then result := u else result := F(n - 1, u) + u end;\nx := F(2, '');",
       u"xxxxxx"},
      {u"function R(s: string): string; begin if Length(s) <= 1 then result := s"
       u" else result := R(Copy(s, 2, Length(s) - 1)) + Copy(s, 1, 1) end;\nx := R('abcdef');",
       u"fedcba"},
  };
  for (const auto& c : cases) {
    TProgram p(c.Text);
    p.Run();
    EXPECT_EQ(p.Text(u"x"), c.Expected) << StringToUTF8(c.Text);
  }
}

TEST(ScriptFunctions, VarParametersChangeTheCallerOnReturn) {
  TProgram p(
      u"procedure Inc2(var a: integer); begin a := a + 2; during := x end;\n"
      u"x := 5; Inc2(x)");
  p.Run();
  EXPECT_EQ(p.Int(u"x"), 7);
  EXPECT_EQ(p.Int(u"during"), 5);
}

TEST(ScriptFunctions, ExitReturnsTheResultSoFar) {
  TProgram p(u"function F: integer; begin result := 3; exit; result := 4 end; x := F()");
  p.Run();
  EXPECT_EQ(p.Int(u"x"), 3);
}

TEST(ScriptFunctions, EndlessRecursionIsAStackOverflow) {
  const String msg = RunError(u"function F(n: integer): integer; begin result := F(n + 1) end; x := F(1)");
  EXPECT_TRUE(StringToUTF8(msg).rfind("Stack overflow at line 0", 0) == 0) << StringToUTF8(msg);
  // An engine that runs a script from inside a script counts too.
  TProgram p(u"procedure Again; begin Host() end; Again()");
  p.P->RegisterFunc(u"Host", [&p](TObject*, TScriptStack&, int, int, Variant&) { p.P->Run(); });
  EXPECT_THROW(p.Run(), EHtScriptException);
}

TEST(ScriptFunctions, TheDepthLimitHoldsOnWorkerThreads) {
  // The deepest statement nesting the parser takes, in a routine that calls
  // itself without end, on a thread of its own.
  String body;
  for (int i = 0; i < kMaxParseNesting - 5; ++i) body += u"if true then ";
  const String text = u"function F(n: integer): integer; begin " + body + u"result := F(n + 1) end; x := F(1)";
  String msg;
  std::thread worker([&] { msg = RunError(text); });
  worker.join();
  EXPECT_TRUE(StringToUTF8(msg).rfind("Stack overflow at line 0", 0) == 0) << StringToUTF8(msg);
}

TEST(ScriptFunctions, NativeRoutines) {
  TProgram p(u"x := Twice(4)");
  TScriptFunc* f = p.P->RegisterFunc(u"Twice(a: integer): integer",
                                     [](TObject*, TScriptStack& S, int Top, int, Variant& Res) {
                                       Res = Variant(S[static_cast<size_t>(Top)]->GetValue().AsInteger() * 2);
                                     });
  EXPECT_EQ(f->Declaration, u"function Twice(a: integer): integer");
  EXPECT_EQ(f->ParamCount, 1);
  EXPECT_TRUE(f->IsExternal);
  p.Run();
  EXPECT_EQ(p.Int(u"x"), 8);
  try {
    p.P->RunFunction(u"Twice", {Variant(1), Variant(2)});
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Parameter count mismatch for function twice\r\nfunction Twice(a: integer): integer");
  }
  try {
    p.P->RegisterFunc(u"Twice(a: integer): integer", nullptr);
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(),
              u"Error registering function Twice(a: integer): integer: Duplicate function declaration: Twice  at line 1");
  }
  EXPECT_THROW(p.P->RegisterFunc(u"Bad(a: integer", nullptr), EHtScriptException);
  EXPECT_TRUE(p.P->UnregisterFunc(u"TWICE"));
  EXPECT_FALSE(p.P->UnregisterFunc(u"twice"));
}

TEST(ScriptFunctions, EventAdapters) {
  TProgram p(
      u"procedure Close(Sender: TObject; var CanClose: boolean); begin CanClose := false; who := Sender end;\n"
      u"procedure Click(Sender: TObject); begin clicks := clicks + 1 end;\n"
      u"procedure Down(Sender: TObject; Button: integer; Shift: integer; X, Y: integer); begin d := Button * 1000 + Shift * 100 + X + Y end;\n"
      u"procedure Move(Sender: TObject; Shift: integer; X, Y: integer); begin m := X * 10 + Y end;\n"
      u"procedure Wheel(Sender: TObject; Shift, Delta, X, Y: integer; var Handled: boolean); begin w := Delta; Handled := true end;\n"
      u"clicks := 0");
  p.Run();
  THtScriptWarning sender;
  bool canClose = true;
  p.P->FindFunction(u"Close")->AsCloseQueryEvent(&sender, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(p.P->GetObj(u"who"), &sender);
  TScriptFunc* click = p.P->FindFunction(u"Click");
  click->AsNotifyEvent(&sender);
  click->AsNotifyEvent(&sender);
  EXPECT_EQ(p.Int(u"clicks"), 2);
  p.P->FindFunction(u"Down")->AsMouseDown(&sender, mbRight, TShiftState{ssAlt}, 3, 4);
  EXPECT_EQ(p.Int(u"d"), 1207);
  p.P->FindFunction(u"Move")->AsMouseMove(&sender, TShiftState{}, 3, 4);
  EXPECT_EQ(p.Int(u"m"), 34);
  bool handled = false;
  p.P->FindFunction(u"Wheel")->AsMouseWheel(&sender, TShiftState{}, -120, TPoint{1, 2}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(p.Int(u"w"), -120);
  // A function without an engine does nothing.
  TScriptFunc lone(false);
  bool keep = true;
  lone.AsCloseQueryEvent(&sender, keep);
  EXPECT_TRUE(keep);
}

TEST(ScriptFunctions, FunctionLiteralsAndFindExpression) {
  TProgram p(u"f := function(a: integer): integer; begin result := a * 3 end; x := f(2)");
  p.Run();
  EXPECT_EQ(p.Int(u"x"), 6);
  TProgram q(u"function F: integer; begin result := abc end;");
  q.P->Parse();
  TScriptExpression* ex = nullptr;
  int item = -1;
  TScriptFunc* f = q.P->FindFunction(u"F");
  ASSERT_TRUE(f->FindExpression(39, ex, item));
  EXPECT_EQ(ex->GetItem(item)->Variable->Name, u"abc");
  TScriptFunc empty(false);
  EXPECT_FALSE(empty.FindExpression(1, ex, item));
}
