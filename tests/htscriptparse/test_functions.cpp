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

TEST(ScriptFunctions, CallShortcutsGiveTheGeneralResult) {
  // Calls of script functions with Integer, Double and Boolean arguments
  // inside expressions bind the values directly. A read hook makes every
  // variable read take the general way, and an attached debugger every
  // call; the value, the error with its line and call stack, and the
  // engine's state afterwards must not depend on the way taken.
  const String funcs =
      u"function fib(n: integer): integer; begin if n < 2 then result := n else result := fib(n - 1) + fib(n - 2) end;\n"
      u"function addone(a: integer): integer; begin result := a + 1 end;\n"
      u"function half(d: double): double; begin result := d / 2 end;\n"
      u"function anyv(v): integer; begin result := 1; if v = true then result := 2 end;\n"
      u"function neg(b: boolean): boolean; begin result := not b end;\n"
      u"function twice(var a: integer): integer; begin a := a * 2; result := a + 1 end;\n"
      u"function bump(k: integer): integer; begin g := g + k; result := g end;\n"
      u"function txt(k: integer): string; begin result := IntToStr(k) + 'a' end;\n"
      u"function nodbl(k: integer): double; begin end;\n"
      u"function maybe(k: integer): boolean; begin if k > 0 then result := true end;\n"
      u"function deep(k: integer): integer; begin if k = 0 then result := 0 else result := deep(k - 1) + 1 end;\n"
      u"function quot(k: integer): integer; begin result := 10 div k end;\n"
      u"function boom(k: integer): integer; begin if k = 0 then raise Exception.Create('boom'); result := boom(k - 1) end;\n"
      u"function dflt(a: integer; b: integer = 5): integer; begin result := a * b end;\n"
      u"function seven: integer; begin result := 7 end; function pick(k: integer): double; begin result := k end; "
      u"function lift(k: integer): integer; begin result := 3; if k > 0 then result := lift(k - 1) + result end; "
      u"function same(s: string): string; begin result := s end; "
      u"function big(n: integer): integer; begin if n < 2 then result := 2147483600 + n else result := big(n - 1) + big(n - 2) end; "
      u"function cnt(n: integer): integer; begin if n > 0 then result := cnt(n - 1) else result := 7 end; "
      u"function tw(v): integer; begin if v > 1 then result := tw(v - 1) + tw(v - 2) else result := 1 end; "
      u"function dz(n: integer): integer; begin if n > 0 then result := dz(n - 1) + dz(n - 2) else result := 10 div n end; "
      u"function hd(n: integer): double; begin if n > 0 then result := hd(n - 1) / 2 else result := n + 0.5 end; "
      u"function ar(n: integer): integer; begin if n > 0 then result := ar(n - 1) + g else result := 0 end; "
      u"function hx(n: integer): integer; begin if n < 2 then result := n else result := hx(n - 1) + hx(n - 1.25) end; "
      u"function hy(n: integer): integer; begin if n < 2 then result := n else result := hy(n - 1.25) + hy(n - 2) end;\n"
      u"function early(k: integer): integer; begin result := k; if k > 2 then exit; result := 0 end;\n"
      u"function keeps(n: integer): integer; var t: integer; begin t := n * 3;\n"
      u"  if n > 0 then result := keeps(n - 1) + t - n * 3 + 1 else result := 0 end;\n"
      u"function three(a: integer; d: double; b: boolean): double; begin if b then result := a + d else result := a - d end;\n"
      u"procedure addto(k: integer); begin g := g + k end;\n"
      u"procedure setv(var a: integer); begin a := 9 end;\n"
      u"procedure down(k: integer); begin if k > 0 then begin g := g + k; down(k - 1) end end;\n"
      u"procedure fails(k: integer); begin g := 10 div k end; function many(n: integer): integer;\n"
      u"var a, b, c, d, e, f, h, k: integer; begin a := n; b := a + 1; c := b + 1; d := c + 1; e := d + 1; f := e + 1;\n"
      u"  h := f + 1; k := h + 1; if n > 0 then result := many(n - 1) + k * 2 - n else result := 0 end;\n"
      u"function rstr(n: integer): string; var s: string; begin s := IntToStr(n); if n > 0 then result := rstr(n - 1) + s else result := s end; "
      u"function lvl2(k: integer): integer;\n"
      u"begin if k > 0 then result := lvl2(k - 1) + 1\n"
      u"  else result := unset end;\n"
      u"function lvl1(k: integer): integer; var r: integer;\n"
      u"begin r := lvl2(k); result := r * 2 end;\n"
      u"var arr: array of integer;\nvar di: integer; dd: double; bb: boolean; ds: string;\n"
      u"begin SetLength(arr, 3); arr[1] := 41; g := 1; y := 5;\n";
  const char16_t* statements[] = {
      u"x := fib(15)", u"x := fib(10) * 2 - fib(3)", u"s := 0; for i := 1 to 50 do s := addone(s); x := s",
      u"x := addone(addone(addone(1)))", u"x := addone(arr[1]) + arr[1]", u"x := -addone(-3)",
      u"x := not neg(1 < 2)", u"if addone(1) = 2 then x := 'yes'",
      // Arguments the binding converts, or keeps as they are.
      u"x := half(3)", u"x := half(2.5)", u"x := addone(2.5)", u"x := anyv(true) + anyv(3)", u"x := neg(1)",
      u"x := three(1, 2, false)", u"x := three(1, 2.5, true)", u"x := addone('7')", u"x := addone(m)",
      // A variable before a call is read after it; var parameters.
      u"x := g + bump(5) * 2", u"x := twice(y) + y", u"x := y + twice(y)",
      // Results of other kinds; parameters by default, none, exit.
      u"x := txt(3) + 'b'", u"x := nodbl(1) + 1", u"x := maybe(-1)", u"x := maybe(1) and true",
      u"x := dflt(2) + dflt(2, 3)", u"x := seven() * 2", u"x := early(5) + early(1)", u"x := keeps(6)",
      // Errors: in the callee, raised deeper down, and recursion to the
      // depth limit and past it.
      u"x := 1 + quot(0)", u"x := quot(5) + quot(0)", u"x := boom(3)", u"x := deep(100)",
      u"x := deep(250)", u"x := deep(253)", u"x := deep(254)", u"x := deep(255)", u"x := deep(256)",
      u"x := deep(400)",
      // Calls standing as statements: procedures and functions, recursive,
      // in loops, with arguments the binding converts, var parameters,
      // arguments that are calls or read what the callee changes, errors.
      u"addto(5); x := g", u"for i := 1 to 4 do addto(i); x := g", u"down(10); x := g", u"addone(3); x := g",
      u"addto(2.5); x := g", u"setv(y); x := y", u"addto(addone(2)); x := g", u"addto(g); addto(g); x := g",
      u"fails(0)", u"down(300); x := g",
      // A variable takes a call's value straight away: untyped and typed
      // targets of the value's kind and of others, a target the callee
      // changes, targets that are not plain, integer arithmetic after the
      // calls, an error raised three routines down.
      u"x := addone(4)", u"x := txt(4)", u"x := neg(true)", u"x := half(5)", u"di := addone(8); x := di",
      u"di := half(3); x := di", u"dd := addone(1); x := dd", u"dd := half(1); x := dd", u"bb := neg(false); x := bb",
      u"ds := addone(2); x := ds", u"di := txt(5)", u"g := bump(4) + g; x := g", u"y := twice(y); x := y",
      u"arr[2] := addone(4); x := arr[2]", u"g += addone(1); x := g", u"x := 'a'; x := x + txt(1)",
      u"x := addone(2147483646) + 1", u"x := addone(1) div addone(-2)", u"x := addone(1) mod (seven() - 7)",
      u"x := addone(6) and seven() or addone(0) xor 3", u"x := addone(1) < seven()", u"x := lvl1(2)",
      u"for i := 1 to 3 do x := lvl1(i - 1)",
      // Calls in a row, each argument computed just before its call: an
      // argument the first call changes, arguments of every shape, a
      // second call that converts, fails, gives another kind, a third call,
      // an argument the general way has to compute, no arguments.
      u"x := bump(1) + bump(g)", u"x := bump(g) * 10 + bump(g)", u"x := addone(arr[1]) + addone(arr[1] + 1)",
      u"x := addone((y + 1) * 2) - addone(-y)", u"x := addone(1) + half(3)", u"x := addone(1) + addone('4')",
      u"m := '4'; x := addone(1) + addone(m)", u"x := txt(1) + txt(2)", u"x := addone(1) + txt(2)",
      u"x := addone(1) + addone(2) + addone(3)", u"x := addone(1) + addone(5 div (y - 5))",
      u"x := seven() + seven()", u"x := quot(1) + quot(y - 5)", u"addto(g + 1); addto(g * 2); x := g",
      u"x := addone(arr[5]) + 1", u"x := neg(y > 4) and neg(y < 4)",
      // Two calls and an operation on their values: a quotient by zero, an
      // overflow and kinds that mix after both calls; a first value the
      // operation cannot take; a second call that binds a var parameter,
      // raises, or whose argument the first call changes.
      u"x := addone(0) div addone(-1)", u"x := addone(2147483646) + addone(0)", u"x := half(3) * addone(1)",
      u"x := addone(7) mod addone(2)", u"x := seven() = seven()", u"x := nodbl(1) + addone(1)",
      u"x := maybe(-1) or maybe(1)", u"x := txt(1) + addone(2)", u"x := addone(1) + twice(y)",
      u"x := deep(3) - boom(1)", u"x := bump(1) + addone(arr[g])", u"x := keeps(2) * keeps(3)",
      // More locals than the activation keeps on the native stack.
      u"x := many(5)", u"x := many(3) + many(2)", u"x := rstr(3)", u"x := rstr(2) + rstr(1)",
      // A local takes a parameter or a constant straight away: a slot that
      // converts, the caller's value back after a recursive call, recursion
      // past the depth limit, a string.
      u"x := pick(3)", u"x := pick(3) / 2", u"x := lift(2)", u"x := lift(0) + lift(4)", u"x := lift(400)",
      u"x := same('ab') + same('c')", u"x := lift(1) + quot(0)",
      // Activations in a frame of their own: a sum that overflows after
      // both calls, one call, recursion to the depth limit and past it,
      // arguments of other kinds, an error deep down, a result that
      // converts, a global read (no frame).
      u"x := big(3)", u"x := big(1) + big(0)", u"x := cnt(5)", u"x := cnt(250)", u"x := cnt(400)", u"x := fib(12) + cnt(3)",
      u"x := tw(4.5)", u"x := tw(true)", u"x := tw(5)", u"x := dz(3)", u"x := dz(-1) + dz(-2)", u"x := hd(3)",
      u"x := ar(4)", u"x := cnt(1) + cnt(250)", u"x := cnt(1) + cnt(400)", u"x := dz(-1) + dz(3)",
      u"x := ar(1) + ar(5)", u"x := fib(3) + hx(6)", u"x := hy(6)", u"x := tw(3) + tw(true)", u"x := tw(3) + tw(4.5)",
  };
  // 0: plain; 1: a read hook; 2: a write hook; 3: a debugger attached.
  auto run = [&](const char16_t* Statement, int Way) -> String {
    TStubDebugger debugger;
    TProgram p(funcs + Statement + u"\nend");
    if (Way == 1) p.P->fOnGetVar = [](TExVariable*) {};
    if (Way == 2) p.P->fOnSetVar = [](TExVariable*) {};
    if (Way == 3) p.P->SetInstanceDebugger(&debugger);
    String out;
    try {
      p.Run();
      const Variant v = p.Get(u"x");
      out = IntToStr(v.VarType()) + u" " + v.AsString();
    } catch (const Exception& ex) {
      out = u"error " + ex.Message();
    }
    // Every activation has ended and the call stack is empty again.
    std::vector<TScriptFunc*> all;
    p.P->ProcList->GetAll(all);
    for (TScriptFunc* f : all)
      if (f->RecursionDepth != 0) out += u" depth of " + f->Name();
    out += u" stack " + IntToStr(static_cast<int>(p.P->DebugStack.size())) +
           (p.P->LocalFunc ? u" in " + p.P->LocalFunc->Name() : String());
    p.P->SetInstanceDebugger(nullptr);
    return out;
  };
  bool passed = false, overflowed = false;
  for (const char16_t* s : statements) {
    const String plain = run(s, 0);
    EXPECT_EQ(plain, run(s, 1)) << StringToUTF8(s) << " (read hook)";
    EXPECT_EQ(plain, run(s, 2)) << StringToUTF8(s) << " (write hook)";
    EXPECT_EQ(plain, run(s, 3)) << StringToUTF8(s) << " (debugger)";
    if (String(s).find(u"deep(") != String::npos) {
      const bool over = plain.find(u"Stack overflow") != String::npos;
      (over ? overflowed : passed) = true;
    }
  }
  // The depth cases straddle the limit.
  EXPECT_TRUE(passed);
  EXPECT_TRUE(overflowed);
  EXPECT_EQ(run(u"x := fib(15)", 0), u"3 610 stack 0");
  EXPECT_EQ(run(u"x := g + bump(5) * 2", 0), u"3 18 stack 0");
  EXPECT_EQ(run(u"x := bump(1) + bump(g)", 0), u"3 6 stack 0");
  EXPECT_EQ(run(u"x := many(5)", 0), u"3 85 stack 0");
  EXPECT_EQ(run(u"x := rstr(3)", 0), u"258 0123 stack 0");
  EXPECT_EQ(run(u"x := addone((y + 1) * 2) - addone(-y)", 0), u"3 17 stack 0");
  EXPECT_EQ(run(u"x := addone(1) + twice(y)", 0), u"3 13 stack 0");
  EXPECT_EQ(run(u"x := addone(7) mod addone(2)", 0), u"3 2 stack 0");
  EXPECT_EQ(run(u"x := bump(1) + addone(arr[g])", 0), u"3 3 stack 0");
  EXPECT_EQ(run(u"x := pick(3)", 0), u"5 3 stack 0");
  EXPECT_EQ(run(u"x := lift(2)", 0), u"3 9 stack 0");
  EXPECT_EQ(run(u"x := same('ab') + same('c')", 0), u"258 abc stack 0");
  EXPECT_EQ(run(u"x := cnt(5)", 0), u"3 7 stack 0");
  EXPECT_EQ(run(u"x := tw(5)", 0), u"3 8 stack 0");
  EXPECT_EQ(run(u"x := hd(3)", 0), u"5 0.0625 stack 0");
  EXPECT_EQ(run(u"x := fib(3) + hx(6)", 0), u"3 34 stack 0");
  EXPECT_EQ(run(u"x := dz(-1) + dz(-2)", 0), u"3 -15 stack 0");
  // The call stack of an error names each routine with the line it was
  // called from, outermost first.
  const String deepError = run(u"x := lvl1(2)", 0);
  EXPECT_NE(deepError.find(u"unset is not initialized at line 27 \r\nlvl1 [33]\r\nlvl2 [29]\r\nlvl2 [26]\r\nlvl2 [26]\r\n"),
            String::npos)
      << StringToUTF8(deepError);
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
