#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

Variant Eval(const String& Text) {
  Library();
  return TScriptExpression::Evaluate(Text);
}

}  // namespace

TEST(ScriptEvaluator, Arithmetic) {
  struct Case {
    const char16_t* Text;
    int Type;
    const char16_t* Value;
  } cases[] = {
      {u"2147483647 + 1", varInteger, u"-2147483648"},  // Integer addition wraps
      {u"2147483647 * 2", varInteger, u"-2"},
      {u"-2147483647 - 10", varInteger, u"2147483639"},
      {u"'5' + 1", varDouble, u"6"},
      {u"'5' + '1'", varUString, u"51"},
      {u"'abc' - 1", varDouble, u"-1"},  // text that is no number reads as 0 here
      {u"'6' * '7'", varDouble, u"42"},
      {u"7 / 2", varDouble, u"3.5"},
      {u"7 div 2", varInteger, u"3"},
      {u"-7 mod 2", varInteger, u"-1"},
      {u"1 + 2.5", varDouble, u"3.5"},
      {u"2.5 + 1", varDouble, u"3.5"},
      {u"1 shl 4 or 1", varInteger, u"17"},
      {u"not 0", varInteger, u"-1"},
      {u"not not 5", varInteger, u"5"},
      {u"- -5", varInteger, u"5"},
      {u"-'2.5'", varDouble, u"-2.5"},
      {u"3000000000 + 1", varLongWord, u"3000000001"},
      {u"3000000000 + 3000000000", varInt64, u"6000000000"},
      {u"true and false or true", varBoolean, u"True"},
      {u"(1 + 2) * 3", varInteger, u"9"},
      {u"if 1 > 2 then 'a' else 'b'", varUString, u"b"},
      {u"case 2 of 2: 'b' else 'c' end", varUString, u"b"},
      {u"case 9 of 1: 'a' else 'c' end", varUString, u"c"},
  };
  for (const Case& c : cases) {
    const Variant v = Eval(c.Text);
    EXPECT_EQ(v.VarType(), c.Type) << StringToUTF8(c.Text);
    EXPECT_EQ(v.AsString(), String(c.Value)) << StringToUTF8(c.Text);
  }
}

TEST(ScriptEvaluator, Comparisons) {
  struct Case {
    const char16_t* Text;
    bool Value;
  } cases[] = {
      {u"nil = nil", true},
      {u"Null = 1", false},
      {u"Null <> 1", true},
      {u"Null = Null", true},
      {u"Null < 1", true},
      {u"'c' in ['a'..'f']", true},
      {u"'z' in ['a'..'f']", false},
      {u"5 in [1, 3..7]", true},
      {u"9 not in [1, 3..7]", true},
      {u"2 in [1, 3..7]", false},
      {u"'b' in ['a', 'b']", true},
      {u"'abc' < 'abd'", true},
      {u"'B' < 'a'", true},
      {u"'10' > 9", true},
      {u"1 <= 1", true},
      {u"2 >= 3", false},
      {u"'x' is string", true},
      {u"1 is string", false},
      {u"1.5 is double", true},
  };
  for (const Case& c : cases) {
    const Variant v = Eval(c.Text);
    EXPECT_EQ(v.VarType(), varBoolean) << StringToUTF8(c.Text);
    EXPECT_EQ(v.AsBoolean(), c.Value) << StringToUTF8(c.Text);
  }
}

TEST(ScriptEvaluator, RangesAndArrays) {
  const Variant r = Eval(u"2..5");
  EXPECT_EQ(r.VarType(), varRange);
  EXPECT_EQ(r.Bits(), (uint64_t(2) << 32) | 5);
  const Variant a = Eval(u"[1, 'a', 3..4]");
  ASSERT_TRUE(a.IsArray());
  EXPECT_EQ(a.ArrayHighBound(), 2);
  EXPECT_EQ(a.ArrayItem(1).AsString(), u"a");
  EXPECT_EQ(a.ArrayItem(2).ArrayItem(0).AsInt64(), 3);
  EXPECT_EQ(a.ArrayItem(2).ArrayItem(1).AsInt64(), 4);
  EXPECT_EQ(Eval(u"[10, 20, 30][1]").AsInt64(), 20);
  TScript ch(u"s[2]");
  ch.Var(u"s")->SetValue(Variant(u"abc"));
  EXPECT_EQ(ch.Calc().AsString(), u"b");
  EXPECT_EQ(Eval(u"[]").ArrayHighBound(), -1);
  // An array literal of more elements than the stack's first room.
  String big = u"[";
  for (int i = 0; i < 1000; ++i) big += (i ? u",1" : u"1");
  big += u"]";
  EXPECT_EQ(Eval(big).ArrayHighBound(), 999);
}

TEST(ScriptEvaluator, VariablesAreReadNotChanged) {
  TScript s(u"2 * s");
  s.Var(u"s")->SetValue(Variant(u"3"));
  const Variant v = s.Calc();
  EXPECT_EQ(v.AsDouble(), 6);
  EXPECT_EQ(s.Var(u"s")->FValue.VarType(), varUString);
  EXPECT_EQ(s.Var(u"s")->FValue.AsString(), u"3");

  TScript d(u"d + 1");
  d.Var(u"d")->SetValue(Variant::FromFloat(varDate, 45000));
  EXPECT_EQ(d.Calc().VarType(), varDate);
  EXPECT_EQ(d.E->Calc().AsDouble(), 45001);
  TScript d2(u"1 + d");
  d2.Var(u"d")->SetValue(Variant::FromFloat(varDate, 45000));
  EXPECT_EQ(d2.Calc().VarType(), varDate);
  TScript d3(u"d - 1.5");
  d3.Var(u"d")->SetValue(Variant::FromFloat(varDate, 45000));
  EXPECT_EQ(d3.Calc().VarType(), varDate);

  // Every read of a named variable is reported.
  TScript h(u"x + x");
  int reads = 0;
  h.P->fOnGetVar = [&](TExVariable*) { ++reads; };
  h.Var(u"x")->SetValue(Variant(4));
  EXPECT_EQ(h.Calc().AsInt64(), 8);
  EXPECT_EQ(reads, 2);
}

TEST(ScriptEvaluator, RunTimeErrors) {
  EXPECT_EQ(EvalError(u"x"), u"Variable x is not initialized at line 0 \r\n");
  EXPECT_EQ(EvalError(u"\n\nx"), u"Variable x is not initialized at line 2 \r\n");
  EXPECT_EQ(EvalError(u"x + 1"), u"");  // an operand is not checked
  EXPECT_EQ(EvalError(u"1 div 0"), u"Division by zero");
  EXPECT_EQ(EvalError(u"1 mod 0"), u"Division by zero");
  EXPECT_EQ(EvalError(u"1 / 0"), u"Floating point division by zero");
  EXPECT_EQ(EvalError(u"1.5 / 0.0"), u"Floating point division by zero");
  EXPECT_EQ(EvalError(u"1 div 0.4"), u"Division by zero");
  EXPECT_EQ(EvalError(u"'abc' + 1"), u"");  // ParseFloat reads it as 0
  EXPECT_EQ(EvalError(u"1 + 'abc'"), u"Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(EvalError(u"Missing(1)"), u"Function Missing not found at line 0 \r\n");
  EXPECT_EQ(EvalError(u"True.Foo"), u"Object instance expected. Method: Foo at line 0 \r\n");
  // Numbers and strings have the library's helper members.
  EXPECT_EQ(EvalError(u"5.Foo"), u"Method Foo not found in class helper at line 0 \r\n");
  EXPECT_EQ(EvalError(u"[1][5]"), u"Range check error at line 0 \r\n");
  EXPECT_EQ(EvalError(u"'ab'[0]"), u"Error in expression at line 0 \r\n");  // two values
  EXPECT_EQ(EvalError(u"1 in 2"), u"Could not convert variant of type (Integer) into type (array of Variant)");
  EXPECT_EQ(EvalError(u"nil.Free"), u"");  // nil is the integer 0: freeing it does nothing
  EXPECT_EQ(EvalError(u"1.5.Free"), u"Method Free not found in class helper at line 0 \r\n");
  EXPECT_EQ(EvalError(u""), u"Error in expression at line 0 \r\n");
  EXPECT_EQ(EvalError(u"1e200 * 1e200 div 1"), u"Integer overflow");
}

TEST(ScriptEvaluator, HostileValuesNeverCrash) {
  // Operands missing through odd but accepted input raise instead of
  // reading below the stack.
  for (const char16_t* t : {u"1..-", u"(1)..+", u"@", u"not", u"[1..]", u"a.b", u"integer(1, 2)"})
    EXPECT_NO_FATAL_FAILURE((void)EvalError(t)) << StringToUTF8(t);
  EXPECT_EQ(EvalError(u"@"), u"Error in expression at line 0 \r\n");
  EXPECT_EQ(Eval(u"1 shl 64").AsInt64(), 1);
  EXPECT_EQ(Eval(u"9223372036854775807 + 1").AsString(), u"-9223372036854775808");
}

TEST(ScriptEvaluator, HaltedEngineEvaluatesNothing) {
  TScript s(u"1 div 0");
  s.Parse();
  s.P->Halt();
  EXPECT_TRUE(s.E->Calc().IsEmpty());
  // A watchdog may halt from another thread.
  TScript t(u"1");
  t.Parse();
  std::thread([&] { t.P->Halt(); }).join();
  EXPECT_TRUE(t.E->Calc().IsEmpty());
}

TEST(ScriptEvaluator, HostVariables) {
  TScript s(u"x");
  s.Parse();
  EXPECT_TRUE(s.E->GetVar(u"y").IsEmpty());
  s.E->SetVar(u"x", Variant::FromInt(varWord, 7));
  EXPECT_EQ(s.Var(u"x")->FValue.VarType(), varInteger);
  EXPECT_EQ(s.E->GetVar(u"X").AsInt64(), 7);
  s.E->SetVar(u"unknown", Variant(1));
  EXPECT_EQ(s.P->FindVariable(u"unknown", false, false), nullptr);
  EXPECT_EQ(s.E->Calc().AsInt64(), 7);
}


TEST(ScriptEvaluator, NumericShortcutsGiveTheGeneralResult) {
  // Expressions of plain variables, numbers, Booleans and array elements,
  // statements storing them and loops of such statements take a shortcut
  // unless a host watches the reads or writes or a debugger listens. A hook
  // that does nothing, or a debugger that never stops, forces the general
  // way: both must give the same kind, value or error.
  const String prelude =
      u"var a: array of integer;\nvar f: array of boolean;\nvar t: array of string;\n"
      u"var n: integer;\nvar r: double;\n"
      u"begin i := 7; j := -3; m := 2147483647; d := 2.5; e := -0.5; b := true; c := false;\n"
      u"SetLength(a, 3); a[0] := 5; a[1] := 9; a[2] := -1; SetLength(f, 2); f[1] := true;\n"
      u"SetLength(t, 1); t[0] := 'x'; w := [1, 'a', 2.5];\n";
  const char16_t* statements[] = {
      u"x := i + j", u"x := i - j", u"x := i * j", u"x := i div j", u"x := i mod j", u"x := -i",
      u"x := i < j", u"x := i <= j", u"x := i > j", u"x := i >= j", u"x := i = j", u"x := i <> j",
      u"x := i and j", u"x := i or j", u"x := i xor j", u"x := (i + j) * (i - j) div 2 mod 5",
      // Wrapping, the quotient beyond Integer, zero divisors.
      u"x := m + 1", u"x := m * m", u"x := -(m + 1)", u"x := (m + 1) div -1", u"x := (m + 1) mod -1",
      u"x := i div 0", u"x := i mod (j + 3)",
      // Two Integers inside longer expressions, each operation.
      u"x := (m + 0) + (i - 0)", u"x := (j + 0) - (m + 0)", u"x := (i + 0) * (m - 0)", u"x := (i + 0) div (j + 0)",
      u"x := (m + 1) div (j + 2)", u"x := (i + 0) mod (j + 0)", u"x := (i + 0) < (j + 0)", u"x := (i + 0) <= (i + 0)",
      u"x := (i + 0) > (j + 0)", u"x := (j + 0) >= (i + 0)", u"x := (i + 0) = (i + 0)", u"x := (i + 0) <> (j + 0)",
      u"x := (i + 0) and (j + 0)", u"x := (i + 0) or (j + 0)", u"x := (i + 0) xor (j + 0)",
      u"x := (i < j) or (b xor c)", u"x := (i + 0) and b", u"x := (i + 0) + (d - 0)",
      // Doubles, and mixed kinds.
      u"x := d + e", u"x := d - e", u"x := d * e", u"x := -d", u"x := d < e", u"x := d / e", u"x := d + i",
      u"x := i * d", u"x := 2147483648 + i", u"x := 1.5 + 2",
      // Booleans.
      u"x := b and c", u"x := b or c", u"x := b xor c", u"x := not b", u"x := not (b and c) or c",
      u"x := b = c", u"x := not i",
      // Array elements: in and out of bounds, of other kinds.
      u"x := a[i - 6]", u"x := a[1] + a[2]", u"x := a[(i + j) - 2]", u"x := a[i]", u"x := a[-1]",
      u"x := not f[1]", u"k := 0; x := not f[k]", u"k := 1; x := not a[k]", u"k := 2; x := not f[k]",
      u"x := not t[0]", u"x := not w[1]", u"x := 0; for k := 0 to 1 do if not f[k] then x := x + 1",
      u"x := f[1] and f[0]", u"x := t[0]", u"x := a[1] < a[0]", u"x := a[d]",
      // Stores into typed and untyped slots.
      u"n := i * 2; x := n", u"r := i; x := r", u"r := d * 2; x := r", u"n := d; x := n", u"x := i; x := x + 1",
      u"n := b; x := n", u"r := 5; x := r", u"x := t; x := i",
      // "v := x" of each leaf kind: values the slot stores as they are, and
      // ones it converts or that are no scalar.
      u"x := i", u"x := -7", u"x := true", u"x := d; x := x", u"r := 7; x := r", u"n := 2.5; x := n", u"x := a",
      u"s := 'ab'; x := s", u"x := 'c'", u"x := w; x := x",
      // Adding to and subtracting from a variable: in range, wrapping past
      // Integer, Doubles, mixed and other kinds.
      u"x := i; x += j", u"x := i; x -= j", u"x := m; x += 1", u"x := -m; x -= 2", u"x := d; x += e",
      u"x := d; x -= i", u"x := i; x += d", u"x := b; x += 1", u"n := 3; n -= i; x := n", u"r := 1.5; r += d; x := r",
      // Stores into elements: typed arrays of the value's kind and of other
      // kinds, any-kind arrays, indexes out of bounds and of other kinds.
      u"a[0] := i * 3; x := a[0]", u"a[i - 5] := -j; x := a[2] + a[0]", u"a[0] := d; x := a[0]",
      u"a[3] := 1; x := a[0]", u"a[-1] := 1", u"a[j] := i", u"a[d] := 4; x := a[2]", u"f[0] := not b; x := f[0]",
      u"f[1] := 1; x := f[1]", u"t[0] := i; x := t[0]", u"w[1] := 7; x := w[1]", u"w[2] := b; x := w[2]",
      u"x := i; x[0] := 1", u"s := 'ab'; s[1] := 66; x := s",
      // "v := x op y" of each leaf kind (variable, constant) on either side,
      // of kinds other than two Integers, into slots that convert.
      u"x := 10 - i", u"x := 3 * 4", u"x := 7 div 0", u"x := 0 mod j", u"x := m * 2", u"x := i < 8",
      u"x := d + 1", u"x := 1 - d", u"x := b + 1", u"x := a + 1", u"x := b and true", u"x := t[0]; x := x + 1",
      u"r := i + 1; x := r", u"n := 2 * d; x := n", u"n := i <> 7; x := n", u"x := 'ab'; x := i * j",
      // "a[i] := x" of each leaf kind on either side: values of the
      // element's kind and of others, indexes out of bounds and of other
      // kinds, a variable that holds no array.
      u"f[1] := c; x := f[1]", u"k := 2; a[k] := i; x := a[2]", u"a[1] := 3; x := a[1]", u"k := 0; a[k] := 8; x := a[0]",
      u"a[2] := d; x := a[2]", u"a[1] := b; x := a[1]", u"f[i] := b", u"a[d] := 1; x := a[1]", u"a[b] := 1; x := a[0]",
      u"w[0] := d; x := w[0]", u"t[0] := 5; x := t[0]", u"a[1] := t; x := a[1]", u"k := 1; i[k] := 2; x := i",
      // "a[i] op x" of each leaf kind for the index and x, each operation:
      // Integers (wrapping, zero divisors), Doubles, Booleans, elements of
      // other kinds, indexes out of bounds or of other kinds, no array, x
      // an array.
      u"k := 1; x := a[k] < i", u"x := a[1] > i", u"k := 2; x := a[k] = -1", u"x := a[0] <> 5", u"x := a[0] <= 5",
      u"x := a[2] >= j", u"x := a[1] + i", u"x := a[2] - m", u"x := a[1] * m", u"x := a[1] div j", u"x := a[1] div 0",
      u"k := 0; x := a[1] mod k", u"x := a[2] mod j", u"x := a[0] and i", u"x := a[0] or 3", u"x := a[1] xor j",
      u"x := a[1] < d", u"x := a[0] + d", u"x := w[2] * d", u"x := w[2] > e", u"x := w[0] = 1", u"x := w[1] < i",
      u"x := f[1] and b", u"x := f[0] or c", u"x := f[1] xor b", u"x := f[1] = c", u"x := f[1] + 1", u"x := t[0] < i",
      u"x := a[3] < i", u"k := -1; x := a[k] = 0", u"x := a[d] < i", u"x := a[b] > j", u"x := i[0] < 1",
      u"x := a[0] < a", u"x := a[0] = w", u"x := d[0] + 1",
      // "v := a[i]" and "a[i] := b[j]": typed targets, elements of other
      // kinds, either index out of bounds, no array on either side.
      u"k := 2; x := a[k]", u"n := a[1]; x := n", u"r := a[1]; x := r", u"n := f[1]; x := n", u"x := w[2]",
      u"k := 1; x := w[k]", u"x := i[0]", u"k := 0; a[k] := a[1]; x := a[0] * 10 + a[1]",
      u"a[2] := a[0]; x := a[2]", u"k := 1; a[0] := w[k]", u"a[0] := w[2]; x := a[0]", u"f[0] := a[1]; x := f[0]",
      u"w[1] := a[2]; x := w[1]", u"k := 0; t[k] := a[k]; x := t[0]", u"a[3] := a[0]", u"k := 3; a[0] := a[k]",
      u"a[0] := i[0]", u"i[0] := a[0]; x := i", u"k := 2; a[k] := a[k]; x := a[2]",
      u"k := 0; while a[k] > 0 do k := k + 1; x := k", u"k := 0; while a[k] > -5 do k := k + 1",
      u"k := 0; while w[k] <> 2.5 do k := k + 1; x := k", u"x := 0; if a[1] >= 9 then x := 1 else x := 2",
      // Blocks made of such statements only.
      u"if b then begin x := i + 1; x := x * j end", u"if b then begin x := 0; z := i div x end",
      u"if b then begin x := i; if x > 2 then x := x - 10 else x := 0 end", u"if b then begin x := d; x := x * 2 end",
      // Loops whose bodies are made of such statements.
      u"x := 0; for k := 1 to 10 do x := x + k",
      u"x := 0; for k := 10 downto 1 do begin x := x * 2 + k; a[k mod 3] := x end; x := x + a[1]",
      u"k := 0; x := 1; while k < 5 do begin x := x * 3; k := k + 1 end",
      u"x := 0; for k := 0 to 4 do begin a[k] := k; x := x + k end",
      u"x := 0; for k := 1 to 6 do begin x := x + k; k := k + 1 end",
      u"x := m - 2; for k := 1 to 4 do x += 1",
      u"x := 0; k := 0; while k < 4 do begin x := x + d; k += 1 end",
      u"x := 0; for k := 1 to 3 do begin f[k - 1] := x < 2; x := x + 1 end; x := f[0] and f[1] and not f[2]",
      u"x := 0; for k := 1 to 3 do begin x := x + 1; z := x div (k - 2) end",
      u"x := 0; while x < 3 do if x < 5 then x := x + 1",
      // Loop bodies of ifs and whiles: a condition without a quick form or
      // not Boolean, an error deep inside.
      u"x := 0; for k := 1 to 3 do if t[0] = 'x' then x := x + k", u"x := 0; for k := 1 to 3 do if k then x := x + 1",
      u"x := 0; for k := 1 to 4 do if k > 2 then begin x := x + 1; if x > 0 then x := x div (k - 3) end",
      // Bodies of stores only, run one after the other: an element store, a
      // Double, an error and an index out of bounds in the middle of a pass,
      // a condition without a quick form before stores.
      u"k := 0; while k < 6 do begin a[k mod 3] := k; k := k + 1 end; x := a[0] * 100 + a[1] * 10 + a[2]",
      u"x := 0; k := 0; while k < 3 do begin x := x + d; k := k + 1 end",
      u"x := 0; k := 0; while k < 4 do begin x := x + 1; z := x div (k - 2); k := k + 1 end",
      u"x := 0; k := 0; while k < 4 do begin x := x + 1; a[k + 1] := x; k := k + 1 end",
      u"x := 0; for k := 1 to 3 do begin if t[0] = 'x' then x := x + k; x := x * 2 end",
      u"x := 0; k := 0; while k < 3 do begin k := k + 1; x := x * 2; f[k mod 2] := x > 2 end",
      // Appends of a text: to a string, to a number, to typed slots, "+=",
      // an append of more than one piece.
      u"x := ''; for k := 1 to 3 do x := x + 'ab'", u"x := 'q'; x += 'r'; x += ''", u"x := 5; x := x + 'a'",
      u"x := 1.5; x += 'a'", u"n := 3; n := n + '4'; x := n", u"t[0] := t[0] + 'y'; x := t[0]",
      u"x := 'a'; for k := 1 to 2 do x := x + 'b' + 'c'", u"x := 'a'; for k := 1 to 2 do x := x + ('b' + 'c')",
      u"x := b; x := x + 'a'", u"x := 'a'; x := x + t[0]",
  };
  // Ifs and whiles in loop bodies run by the same shortcut with or without
  // hooks (only their leaves give way), so these results are checked
  // outright: both branches, nested ifs and loops.
  const std::pair<const char16_t*, const char16_t*> withResults[] = {
      {u"x := 0; for k := 1 to 6 do if k mod 2 = 0 then x := x + k else x := x - 1", u"3 9"},
      {u"SetLength(f, 31); x := 0; for k := 2 to 30 do if not f[k] then begin x := x + 1;\n"
       u"  if k <= 30 div k then begin z := k * k; while z <= 30 do begin f[z] := true; z := z + k end end end",
       u"3 10"},
      {u"x := 0; k := 0; while k < 3 do begin k := k + 1; z := 0; while z < k do z := z + 1; x := x * 10 + z end",
       u"3 123"},
      {u"x := 0; for k := 1 to 3 do if b then if c then x := 1 else x := x + k", u"3 6"},
      // The loop variable counts on from what the body left in it.
      {u"x := 0; for k := 1 to 3 do begin x := x * 10 + k; k := k + 1 end", u"3 135"},
      {u"if b then begin x := i * 2; x := x - j; if x > 0 then begin x := x * 10; f[0] := true end end;\n"
       u"if f[0] then x := x + 1", u"3 171"},
      {u"x := 0; for k := 2147483646 to 2147483647 do x := x + 1; x := x * 10 + k", u"3 -2147483628"},
      {u"x := 0; for k := 1 to 3 do begin x := x * 10 + k; k := '4' end", u"3 155"},
      {u"SetLength(a, 4); for k := 0 to 3 do a[k] := 10 - k * 2; x := a[0] * 1000 + a[3] * 10 + a[2] - 7 div 7",
       u"3 10045"},
      // A sort's partition: "a[i] < p" and "a[j] > p" loops, swaps of
      // elements; the elements as digits, then where i and j ended.
      {u"SetLength(a, 6); a[0] := 4; a[1] := 9; a[2] := 1; a[3] := 7; a[4] := 3; a[5] := 8; p := 5; i := 0; j := 5;\n"
       u"while i <= j do begin while a[i] < p do i := i + 1; while a[j] > p do j := j - 1;\n"
       u"  if i <= j then begin y := a[i]; a[i] := a[j]; a[j] := y; i := i + 1; j := j - 1 end end;\n"
       u"x := 0; for k := 0 to 5 do x := x * 10 + a[k]; x := x * 100 + i * 10 + j",
       u"3 43179832"},
      {u"x := ''; for k := 1 to 3 do x := x + 'ab'; x := Length(x)", u"3 6"},
      {u"x := 'q'; x += 'r'; x := x + 'st'", u"258 qrst"},
      {u"k := 0; x := 0; while k < 9 do begin a[k mod 3] := a[k mod 3] + k; k := k + 1 end;\n"
       u"x := a[0] * 10000 + a[1] * 100 + a[2]",
       u"3 142114"},
  };
  // 0: no hook; 1: a read hook; 2: a write hook; 3: a debugger attached.
  auto run = [&](const char16_t* Statement, int Way) -> String {
    TStubDebugger debugger;
    TProgram p(prelude + Statement + u"\nend");
    if (Way == 1) p.P->fOnGetVar = [](TExVariable*) {};
    if (Way == 2) p.P->fOnSetVar = [](TExVariable*) {};
    if (Way == 3) p.P->SetInstanceDebugger(&debugger);
    String out;
    try {
      p.Run();
      const Variant v = p.Get(u"x");
      out = IntToStr(v.VarType()) + u" " + v.AsString();
    } catch (const Exception& ex) {
      out = u"error " + FirstLine(ex.Message());
    }
    p.P->SetInstanceDebugger(nullptr);
    return out;
  };
  for (const char16_t* s : statements) {
    const String plain = run(s, 0);
    EXPECT_EQ(plain, run(s, 1)) << StringToUTF8(s) << " (read hook)";
    EXPECT_EQ(plain, run(s, 2)) << StringToUTF8(s) << " (write hook)";
    EXPECT_EQ(plain, run(s, 3)) << StringToUTF8(s) << " (debugger)";
  }
  for (const auto& [s, expected] : withResults)
    for (int way = 0; way < 4; ++way) EXPECT_EQ(run(s, way), expected) << StringToUTF8(s) << " " << way;
}

TEST(ScriptEvaluator, HookSetInTheMiddleOfALoopIsHeardAtOnce) {
  // Loops of quick statements look for host hooks once per pass; a host
  // call in a condition that sets one is heard by the very next read or
  // write of that pass and by every pass after it.
  struct TCase {
    const char16_t* Text;
    bool Write;  // the call sets the write hook, else the read hook
    const char16_t* Heard;
  };
  const TCase cases[] = {
      {u"x := 0; for k := 1 to 3 do begin x := x + 1; if Watch() then y := k; x := x + 10 end", false, u"x x x "},
      {u"x := 0; k := 0; while k < 3 do begin k := k + 1; if Watch() then y := k; x := x + k end", false,
       u"x k k k x k k "},
      {u"x := 0; for k := 1 to 3 do begin x := x + 1; if Watch() then y := k; x := x + 10 end", true, u"x x x "},
      {u"k := 0; while k < 3 do begin if Watch() then y := k; k := k + 1; a := k * 2 end", true, u"k a k a "},
      // In an if's branch, and the loop's own stores after it.
      {u"x := 0; for k := 1 to 3 do begin if k > 0 then begin if Watch() then y := k; x := x + 1 end; x := x * 2 end",
       false, u"x x k x x "},
  };
  for (const TCase& c : cases) {
    TProgram p(c.Text);
    int calls = 0;
    String heard;
    p.P->RegisterFunc(u"Watch", [&](TObject*, TScriptStack&, int, int, Variant&) {
      if (++calls != 2) return;
      auto hear = [&heard](TExVariable* V) { heard += V->Name + u" "; };
      if (c.Write) p.P->fOnSetVar = hear;
      else p.P->fOnGetVar = hear;
    });
    p.Run();
    EXPECT_EQ(heard, c.Heard) << StringToUTF8(c.Text);
  }
}
