/*
 * Runs short scripts and checks what the engine's built-in functions leave in the script's
 * variables, including functions that take varying numbers of arguments or change the variable
 * passed to them. A test builds a TProgram from script text, registers any class or object the
 * script needs, calls Run, and only then reads the variables. Scripts that must fail go through
 * RunError, which yields the message to compare. Similar cases sit in tables, so a new one usually
 * needs only a row. One test runs no script and inspects the registered functions directly.
 */
#include <gtest/gtest.h>

#include "htmlcss/stylednode.h"
#include "scripttest.h"

using namespace ht;
using namespace ht::test;

// Every case leaves other values on the run stack below the call's own
// arguments, so a function that reads past them shows.
TEST(MagicFunctions, ReadOnlyTheirOwnArguments) {
  struct TCase {
    const char16_t* Expression;
    const char16_t* Expected;
  };
  // Decode takes a value, then pairs of match and result, then an optional default: for 2 the
  // second pair gives "two", and with no match and no default the result is null. StrIn with
  // nothing to search in is false, not an error.
  const TCase cases[] = {
      {u"'n: ' + Decode(2, 1, 'one', 2, 'two', 'other')", u"n: two"},
      {u"'n: ' + Decode(5, 1, 'one', 'none')", u"n: none"},
      {u"'n: ' + VarToStr(Decode(5, 1, 'one'))", u"n: null"},
      {u"'x' + IntToStr0(StrIn('b', 'a', 'b'))", u"x1"},
      {u"'x' + IntToStr0(StrIn('c', 'a', 'b'))", u"x0"},
      {u"'x' + IntToStr0(StrIn('c'))", u"x0"},
      {u"'m' + Max('b', 'a')", u"mb"},
      {u"'m' + Iif(1 > 2, 'yes', 'no') + IfThen(true, 'Y', 'N')", u"mnoY"},
  };
  for (const TCase& c : cases) {
    // The two helpers turn null and booleans into text, so each case can be a concatenation whose
    // left operand waits on the stack during the call.
    TProgram p(u"function VarToStr(v): string; begin if v = null then result := 'null' else result := v end;\n"
               u"function IntToStr0(b: boolean): string; begin if b then result := '1' else result := '0' end;\n"
               u"x := " + String(c.Expression));
    p.Run();
    EXPECT_EQ(p.Text(u"x"), c.Expected) << StringToUTF8(c.Expression);
  }
}

TEST(MagicFunctions, MakeArray) {
  TProgram p(u"a := MakeArray(); lo := 7; b := MakeArray(1, 'a'); c := MakeArray(scripter); d := [1 .. 3]; "
             u"n := 5 + Length(MakeArray(1, 2, 3))");
  p.Run();
  const Variant a = p.Get(u"a");
  EXPECT_EQ(a.ArrayLowBound(), 0);
  // An empty array has bounds 0 and -1, so a loop from low to high does not run.
  EXPECT_EQ(a.ArrayHighBound(), -1);
  const Variant b = p.Get(u"b");
  ASSERT_EQ(b.ArrayHighBound(), 1);
  EXPECT_EQ(b.ArrayItem(0).AsInteger(), 1);
  EXPECT_EQ(b.ArrayItem(1).AsString(), u"a");
  const Variant c = p.Get(u"c");
  EXPECT_EQ(c.ArrayItem(0).VarType(), varInt64);  // the address, not an object value
  EXPECT_EQ(static_cast<uint64_t>(c.ArrayItem(0).AsInt64()), reinterpret_cast<uintptr_t>(p.P.get()));
  // A range in brackets is one element holding its two bounds; it is not expanded to 1, 2, 3.
  const Variant range = p.Get(u"d").ArrayItem(0);
  ASSERT_TRUE(range.IsArray());
  EXPECT_EQ(range.ArrayItem(0).AsInteger(), 1);
  EXPECT_EQ(range.ArrayItem(1).AsInteger(), 3);
  // The 5 is waiting on the stack while MakeArray collects its arguments; counting it in would
  // give 9 instead of 5 + 3.
  EXPECT_EQ(p.Int(u"n"), 8);
}

TEST(MagicFunctions, IncAndDecChangeTheirVariable) {
  TProgram p(u"function Int64Of: int64; begin result := 4294967296 end;\n"
             u"i := 1; Inc(i); j := 1; Inc(j, 5); k := 10; r := Inc(k) * 2; big := Int64Of(); Inc(big, 2);"
             u"f := 2.5; Inc(f); g := 2.5; Dec(g); h := 7; Dec(h, 3); d := 1.25; Inc(d, 1.5)");
  p.Run();
  EXPECT_EQ(p.Int(u"i"), 2);
  EXPECT_EQ(p.Int(u"j"), 6);
  EXPECT_EQ(p.Int(u"k"), 11);
  // Inc also returns the new value: 11 * 2 = 22.
  EXPECT_EQ(p.Int(u"r"), 22);
  // Starting at 2 to the power of 32, the sum is right only if it is done in 64 bits.
  EXPECT_EQ(p.Get(u"big").AsInt64(), 4294967298LL);
  EXPECT_EQ(p.Get(u"f").VarType(), varInteger);  // integer conversion plus 1
  // 2.5 converts to 2, and adding 1 gives 3. Dec below does not convert first, so the two are not
  // mirror images for fractions.
  EXPECT_EQ(p.Int(u"f"), 3);
  EXPECT_DOUBLE_EQ(p.Get(u"g").AsDouble(), 1.5);  // the number itself minus 1
  EXPECT_EQ(p.Int(u"h"), 4);
  EXPECT_DOUBLE_EQ(p.Get(u"d").AsDouble(), 2.75);  // the variant sum
}

TEST(MagicFunctions, HighLengthMaxMin) {
  TProgram p(u"a := High(integer); b := High('abc'); c := High(3.5); d := High(byte); e := High(cardinal);"
             u"arr := MakeArray(1, 2, 3, 4, 5); l := Length(arr); h := High(arr); ls := Length('abcd'); ln := Length(4);"
             u"m1 := Max(2, 7); m2 := Max('b', 'a'); m3 := Min(1, 1.0); m4 := Max(4000000000, 1); m5 := Min(4000000000, 1);"
             u"m6 := Max(1, 1)");
  p.Run();
  EXPECT_EQ(p.Int(u"a"), 2147483647);
  // For a string the result is its length, as characters count from 1; for the array further down
  // it is the last index, counted from 0.
  EXPECT_EQ(p.Int(u"b"), 3);
  // A value that has no bounds gives -1 and not an error, and Length does the same for a plain
  // number.
  EXPECT_EQ(p.Int(u"c"), -1);
  EXPECT_EQ(p.Int(u"d"), 255);
  EXPECT_EQ(p.Get(u"e").AsInt64(), 4294967295LL);
  EXPECT_EQ(p.Int(u"l"), 5);
  EXPECT_EQ(p.Int(u"h"), 4);
  EXPECT_EQ(p.Int(u"ls"), 4);
  EXPECT_EQ(p.Int(u"ln"), -1);
  EXPECT_EQ(p.Int(u"m1"), 7);
  EXPECT_EQ(p.Text(u"m2"), u"b");
  EXPECT_EQ(p.Get(u"m3").VarType(), varDouble);  // ties give the second argument
  // A LongWord compares by its unsigned value and keeps its own code.
  EXPECT_EQ(p.Get(u"m4").AsInt64(), 4000000000LL);
  // Read as a signed 32-bit number, 4000000000 would be -294967296 and would wrongly win as the
  // minimum.
  EXPECT_EQ(p.Get(u"m5").AsInt64(), 1);
}

TEST(MagicFunctions, StringsInPlace) {
  TProgram p(u"var arr: array of integer;\nbegin\ns := 'abcdef'; Delete(s, 2, 3); t := 'abc'; Delete(t, 0, 1); Delete(t, 3, 100);"
             u"u := 'ad'; Insert('bc', u, 2); w := 'x'; Insert('y', w, 9);"
             u"a := 'abcd'; SetLength(a, 2); b := 'ab'; SetLength(b, 4); n := Length(b);"
             u"SetLength(arr, 3); ah := High(arr); v := MakeArray(1, 2); SetLength(v, 5);"
             u"vh := High(v); v0 := v[1]\nend");
  p.Run();
  EXPECT_EQ(p.Text(u"s"), u"aef");
  // Positions start at 1, so deleting at 0 changes nothing. Deleting 100 characters from position
  // 3 stops at the end and removes just the "c".
  EXPECT_EQ(p.Text(u"t"), u"ab");
  EXPECT_EQ(p.Text(u"u"), u"abcd");
  // An insert position past the end appends.
  EXPECT_EQ(p.Text(u"w"), u"xy");
  EXPECT_EQ(p.Text(u"a"), u"ab");
  EXPECT_EQ(p.Int(u"n"), 4);
  EXPECT_EQ(p.Text(u"b"), String(u"ab\0\0", 4));  // extended with U+0000
  EXPECT_EQ(p.Int(u"ah"), 2);
  EXPECT_EQ(p.Int(u"vh"), 4);
  // Growing the array from 2 to 5 elements keeps the existing ones.
  EXPECT_EQ(p.Int(u"v0"), 2);
}

TEST(MagicFunctions, ObjectsAndMessages) {
  // The second FreeAndNil(o) meets a variable that is already null and must pass without an error.
  TProgram p(u"o := TObject.Create; a1 := Assigned(o); FreeAndNil(o); a2 := Assigned(o); FreeAndNil(o);"
             u"a3 := Assigned(nil); a4 := Assigned(0); a5 := Assigned('x');"
             u"m1 := ExceptionMessage(); try raise Exception.Create('boom') except m2 := ExceptionMessage() end;"
             u"f := Format('%d-%s', [1, 'a']); g := Format('%.2f|%s', [2.5, true]);"
             u"e := Eval('1 + 2'); r := InRange(5, 1, 9); r2 := InRange(0, 1, 9)");
  // Gives the script a constructor for Exception, which its raise statement needs, so it has to be
  // registered before Run. Top is the stack index of the call's first argument, and the new object
  // is returned through R.
  p.P->RegisterClass(u"Create(Message: string)",
                     [](TObject*, TScriptStack& S, int Top, int, Variant& R) {
                       R = ObjectToVar(new Exception(S[static_cast<size_t>(Top)]->GetValue().AsString()));
                     },
                     Exception::StaticClass());
  p.Run();
  EXPECT_TRUE(p.Get(u"a1").AsBoolean());
  EXPECT_FALSE(p.Get(u"a2").AsBoolean());
  EXPECT_TRUE(p.Get(u"o").IsNull());
  EXPECT_FALSE(p.Get(u"a3").AsBoolean());
  EXPECT_FALSE(p.Get(u"a4").AsBoolean());
  EXPECT_TRUE(p.Get(u"a5").AsBoolean());
  // Outside an except block there is no current exception, so the message is empty.
  EXPECT_EQ(p.Text(u"m1"), u"");
  EXPECT_EQ(p.Text(u"m2"), u"boom");
  EXPECT_EQ(p.Text(u"f"), u"1-a");
  EXPECT_EQ(p.Text(u"g"), u"2.50|True");
  EXPECT_EQ(p.Int(u"e"), 3);
  EXPECT_TRUE(p.Get(u"r").AsBoolean());
  EXPECT_FALSE(p.Get(u"r2").AsBoolean());
}

TEST(MagicFunctions, ReleaseObjectKeepsTheObjectAlive) {
  // Declared outside the block so that it outlives the engine, which is destroyed at the closing
  // brace.
  TObject* kept = nullptr;
  {
    TProgram p(u"o := TObject.Create; r := ReleaseObject(o)");
    p.Run();
    kept = p.Get(u"r").VObject();
    // ReleaseObject returns the same object and leaves the variable o pointing to it; only the
    // ownership changes.
    EXPECT_EQ(kept, p.Get(u"o").VObject());
  }
  FreeObject(kept);  // the engine no longer owned it: no double free, no leak
}

TEST(MagicFunctions, Errors) {
  struct TCase {
    const char16_t* Script;
    const char16_t* Message;
  };
  // Functions that change their argument need a variable to write back to, so literals and call
  // results are refused. Objects that belong to the engine, such as scripter and console, cannot
  // be freed by a script.
  const TCase cases[] = {
      {u"Inc(5)", u"Variable required for Inc procedure"},
      {u"Dec(5)", u"Variable required for Dec procedure"},
      {u"Delete('abc', 1, 1)", u"Variable required for Delete procedure"},
      {u"Insert('a', 'b', 1)", u"Variable required for Insert procedure"},
      {u"FreeAndNil(TObject.Create)", u"Variable required for FreeAndNil procedure"},
      {u"x := 5; FreeAndNil(x)", u"Object instance expected"},
      {u"x := ReleaseObject(5)", u"Object instance expected"},
      {u"x := 3.5; SetLength(x, 3)", u"SetLength works for string or array variables only"},
      {u"FreeAndNil(scripter)", u"Object THtScriptParser cannot be freed"},
      {u"FreeAndNil(console)", u"Object THtConsole cannot be freed"},
      {u"x := JQuery('div')", u"JQuery $() function is available only inside HTML document"},
      {u"x := $()", u"Parameter count mismatch for function $"},
      // Missing arguments are refused, never read from below the call.
      {u"x := 1 + Decode()", u"Parameter count mismatch for function Decode"},
      {u"x := 1 + Inc()", u"Parameter count mismatch for function Inc"},
      {u"i := 1; Inc(i, 1, 2)", u"Parameter count mismatch for function Inc"},
      {u"x := 1 + StrIn()", u"Parameter count mismatch for function StrIn"},
      {u"x := Async(1)", u"Parameter count mismatch for function Async"},
      {u"x := SetTimeout(1)", u"Parameter count mismatch for function SetTimeout"},
      {u"ClearInterval()", u"Parameter count mismatch for function ClearInterval"},
      {u"x := ReleaseObject()", u"Parameter count mismatch for function ReleaseObject"},
      {u"ClearInterval('x')", u"Variant is not of object type"},
      {u"x := Format('%d', ['a'])", u"Format '%d' invalid or incompatible with argument"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FirstLine(RunError(c.Script)), c.Message) << StringToUTF8(c.Script);
  // The run-time error's own form: line, then CR LF and the call stack
  // (where every routine counts, the built-in one too).
  EXPECT_EQ(RunError(u"Inc(5)"), u"Variable required for Inc procedure at line 0 \r\nInc [0]\r\n");
}

TEST(MagicFunctions, RegisteredAsDeclared) {
  THtScriptGlobal* g = Library();
  struct TCase {
    const char16_t* Name;
    int Count;
    int Result;
    const char16_t* Declaration;
  };
  // A count of -1 stands for any number of arguments, and a result type of 0 for a procedure. The
  // declaration text is compared character for character.
  const TCase cases[] = {
      {u"Insert", 3, 0, u"procedure Insert(Source: string; var Dest: sttring; Index: integer)"},
      {u"Format", 2, varUString, u"function Format(AFormat: string; Values: array of variant]): string"},
      {u"jquery", 2, varObject, u"function JQuery([Node: THtmlNode,] Query: string): THtNodeList"},
      {u"makearray", -1, varArray, u"function MakeArray(item1, ..itemN): array"},
      {u"_createarray", -1, varArray, u""},
      {u"FreeAndNil", 1, 0, u"procedure FreeAndNil(var X: TObject)"},
  };
  for (const TCase& c : cases) {
    TScriptFunc* f = g->FindProc(c.Name);
    ASSERT_NE(f, nullptr) << StringToUTF8(c.Name);
    EXPECT_NE(f->MagicFunc, nullptr);
    EXPECT_EQ(f->ParamCount, c.Count);
    EXPECT_EQ(f->ResultType, c.Result);
    EXPECT_EQ(f->Declaration, c.Declaration);
  }
  // Both names lead to the same function; they differ in that _createarray has no declaration
  // text.
  EXPECT_EQ(g->FindProc(u"_createarray")->MagicFunc, g->FindProc(u"makearray")->MagicFunc);
}

TEST(MagicFunctions, JQueryOverAStyledDocument) {
  // Declared before the engine and therefore destroyed after it, because the engine is handed only
  // a plain pointer to this tree.
  TOwned<TStyledHTMLNode> root(NewObject<TStyledHTMLNode>());
  root->SetInnerHTML(u"<p>a</p><div><p>b</p></div>");
  // With one argument $ searches the document variable, or wraps a node that is passed in, which
  // gives a list of one. JQuery can also be given the node to search in.
  TProgram p(u"l := $('p'); n := l.Count; d := JQuery('div', document).Count; bad := $('!!').Count;"
             u"one := $(l.GetNode(1)).Count; t := '';\nfor e in l do t := t + e.TextContent");
  // Must come before Run, since the script looks for document while it executes.
  p.P->SetObj(u"document", root.get());
  p.Run();
  EXPECT_EQ(p.Int(u"n"), 2);
  EXPECT_EQ(p.Int(u"d"), 1);
  EXPECT_EQ(p.Int(u"bad"), 0);  // an unparsable query finds nothing
  EXPECT_EQ(p.Int(u"one"), 1);
  // The loop visits the nodes in document order, the outer paragraph before the one inside the
  // div.
  EXPECT_EQ(p.Text(u"t"), u"ab");
  // Every list the script got is the engine's: freed with it (the
  // AddressSanitizer run shows a leak otherwise).
}
