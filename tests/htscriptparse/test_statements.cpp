/*
 * Runs short scripts through the parser, compiler and interpreter and checks what the statements
 * leave behind. A TProgram takes the script text, Parse builds the tree under its P, and Compile
 * or Run works on that tree, so Parse has to come before either when the steps are called singly.
 * Results are read back as variables, exit results, error messages, unit warnings or marks on
 * source lines. Most tests walk a table of cases and build a fresh program for each.
 */
#include <gtest/gtest.h>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// The result of running the first statement of the main block.
TScriptExitResult RunFirst(TProgram& S) {
  // Running the statement itself, rather than the program, hands its exit result to the caller.
  // The text must hold at least one statement.
  S.P->Parse();
  auto* seq = dynamic_cast<TScriptStatementSequence*>(S.P->Tree);
  return seq->List.at(0)->Run();
}

}  // namespace

// The number of passes of a for loop is fixed at its start, but each step adds to the current
// value of the variable. With i := i + 10 in the body, i is 1, 12 and 23 in three passes, so s is
// 36. Counting up leaves i one past the bound, counting down leaves it on the bound, and an empty
// range leaves it untouched.
TEST(ScriptStatements, ProgramsRunAndLeaveTheirVariables) {
  // The index of a for-in loop counts from 1 over a string and from 0 over an array: [5, 6, 7]
  // gives 50, then 5061, then 506172.
  struct Case {
    const char16_t* Text;
    const char16_t* Var;
    const char16_t* Expected;
  } cases[] = {
      {u"x := 1; y := 2", u"y", u"2"},
      {u"x := 2; x += 3", u"x", u"5"},
      {u"x := 2; x -= 3", u"x", u"-1"},
      {u"x := 2; x *= 3", u"x", u"6"},
      {u"if 1 > 2 then x := 1 else x := 2", u"x", u"2"},
      {u"x := 0; if true then begin x := 1; x := x + 1 end;", u"x", u"2"},
      {u"case 2 of 1, 2: a := 1; 3: a := 2 else a := 3; end", u"a", u"1"},
      {u"case 3 of 1, 2: a := 1; 3: a := 2 else a := 3; end", u"a", u"2"},
      {u"case 9 of 1, 2: a := 1; 3: a := 2 else a := 3; end", u"a", u"3"},
      {u"a := 7; case 9 of 1: a := 1 end", u"a", u"7"},
      {u"for i := 1 to 3 do x := 0", u"i", u"4"},
      {u"for i := 3 downto 1 do x := 0", u"i", u"1"},
      {u"i := 9; for i := 5 to 1 do x := 0", u"i", u"9"},
      {u"i := 9; for i := 1 downto 5 do x := 0", u"i", u"9"},
      {u"for i := 1 to 3 do ;", u"i", u"4"},
      {u"s := 0; n := 0; for i := 1 to 3 do begin s := s + i; i := i + 10; n := n + 1 end",
       u"s", u"36"},
      {u"n := 3; c := 0; for i := 1 to n do begin n := 10; c := c + 1 end", u"c", u"3"},
      {u"s := ''; t := 0; for c in 'abc' index k do begin s := s + c; t := t * 10 + k end; "
       u"u := t",
       u"s", u"abc"},
      {u"t := 0; for c in 'abc' index k do t := t * 10 + k", u"t", u"123"},
      {u"t := 0; for x in [5, 6, 7] index k do t := t * 100 + x * 10 + k", u"t", u"506172"},
      {u"i := 0; while i < 5 do i := i + 2", u"i", u"6"},
      {u"i := 0; repeat i := i + 1 until i >= 3", u"i", u"3"},
      // break inside a case inside a loop leaves the loop.
      {u"n := 0; for i := 1 to 10 do case i of 3: break else n := n + 1 end", u"n", u"2"},
      // continue in a repeat goes to the until test.
      {u"i := 0; n := 0; repeat i := i + 1; if i < 5 then continue; n := n + 1 until i >= 5",
       u"n", u"1"},
      {u"n := 0; i := 0; while true do begin i := i + 1; if i > 4 then break; "
       u"if i mod 2 = 0 then continue; n := n + i end",
       u"n", u"4"},
      // parallel for runs every value from the smaller bound to the larger.
      {u"s := 0; parallel for i := 4 to 1 do s := s * 10 + i", u"s", u"1234"},
      {u"x := if true then 'y' else 'n'", u"x", u"y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    TProgram p(c.Text);
    p.Run();
    // Values are compared as text, so one table serves both numbers and strings.
    EXPECT_EQ(p.Text(c.Var), c.Expected);
  }
}

// Each function adds its letter to s, so "gf" shows that the value was computed before the index.
// f returns 1, the second element of a zero-based array.
TEST(ScriptStatements, TheRightSideOfAnAssignmentRunsFirst) {
  TProgram p(
      u"function f: integer; begin s := s + 'f'; result := 1 end;\n"
      u"function g: integer; begin s := s + 'g'; result := 9 end;\n"
      u"s := ''; a := [0, 0]; a[f()] := g(); x := a[1]");
  p.Run();
  EXPECT_EQ(p.Text(u"s"), u"gf");
  EXPECT_EQ(p.Int(u"x"), 9);
}

// The loop variable becomes an integer even though the script declares it as double, and ends at
// 3, one past the bound.
TEST(ScriptStatements, ForVarDeclaresAnInteger) {
  TProgram p(u"for var i: double := 1 to 2 do x := i");
  p.Run();
  TExVariable* i = p.P->FindVariable(u"i", false, false);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->fDataType, varInteger);
  EXPECT_EQ(p.Int(u"i"), 3);
}

// Lines in these messages count from 1. In the first case the semicolon already closes the if, so
// the else stands where a new statement should start.
TEST(ScriptStatements, ParseErrors) {
  struct Case {
    const char16_t* Text;
    const char16_t* Message;
  } cases[] = {
      {u"if c then a; else b", u"Unexpected token else at line 1"},
      {u"if c do a", u"then expected at line 1"},
      {u"case x do 1: a := 1 end", u"of expected at line 1"},
      {u"case x of 1 then a := 1 end", u": expected at line 1"},
      {u"while c then x := 1", u"do expected at line 1"},
      {u"repeat x := 1 end", u"until expected at line 1"},
      {u"for 1 := 1 to 2 do", u"Variable expected at line 1"},
      {u"for i := 1 of 2 do", u"to expected at line 1"},
      {u"for i of x do", u":= expected. at line 1"},
      {u"for i := 1 to 2 then x := 1", u"do expected at line 1"},
      {u"try x := 1 end", u"except of finally expected at line 1"},
      {u"try x := 1 except on E do end", u": expected at line 1"},
      {u"begin x := 1", u"end expected but '' found at line 1"},
      {u"x := 1 y", u"Operation expected but y found at line 1"},
      // A reserved word where a case label stands is reported, not waited on.
      {u"case x of while: a := 1 end", u"Unexpected token while at line 1"},
      {u"x := 1; then", u"Unexpected token then at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    EXPECT_EQ(RunError(c.Text), c.Message);
  }
}

TEST(ScriptStatements, TolerantParsingNeverStalls) {
  // Every input parses to its end in tolerant mode.
  for (const char16_t* text : {u"case x of while do then: a := 1 end", u"if then else", u"for do",
                               u"try except on : do", u"repeat until", u"begin begin end",
                               u"case 1 of else else end", u") ] ;; :="}) {
    SCOPED_TRACE(StringToUTF8(text));
    TProgram p(text, true);
    p.P->Parse();
    // Empty shows that the tokenizer reached the end of the text. A parser loop that neither takes
    // a token nor leaves would hang here instead of failing an expectation.
    EXPECT_TRUE(p.P->Tokenizer->Empty);
  }
}

// Nesting must end in an ordinary script error before the native stack runs out. Blocks and
// then-branches are tried separately because they nest through different statements.
TEST(ScriptStatements, DeepNestingIsAParseError) {
  String text;
  for (int i = 0; i < 1000; ++i) text += u"begin ";
  EXPECT_EQ(RunError(text), u"Stack overflow at line 1");
  String ifs;
  for (int i = 0; i < 1000; ++i) ifs += u"if true then ";
  EXPECT_EQ(RunError(ifs + u"x := 1"), u"Stack overflow at line 1");
}

TEST(ScriptStatements, ForInOverAValueWithoutEnumerator) {
  EXPECT_EQ(RunError(u"for x in 5 do y := x"), u"No enumerator found for simple type 3 at line 0 \r\n");
  TProgram p(u"x := 1;\nfor x in o do y := x");
  THtScriptWarning object;
  p.P->SetObj(u"o", &object);
  try {
    p.Run();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"No enumerator found for class THtScriptWarning at line 1 \r\n");
  }
}

// The misplaced statement passes Parse and is found by Compile. Strict mode raises the error;
// tolerant mode records it as a warning of type swtError on the main unit, with a line counted
// from 0.
TEST(ScriptStatements, BreakOutsideALoop) {
  TProgram strict(u"x := 1;\nbreak");
  strict.P->Parse();
  try {
    strict.P->Compile();
    FAIL();
  } catch (const EParserError& e) {
    EXPECT_EQ(e.Message(), u"BREAK/CONTINUE should be used inside loop only");
  }
  TProgram tolerant(u"x := 1;\nif x = 1 then continue", true);
  tolerant.P->Parse();
  tolerant.P->Compile();
  THtScriptWarnings* w = tolerant.P->MainUnit->Warnings();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetItem(0)->Message, u"BREAK/CONTINUE should be used inside loop only");
  EXPECT_EQ(w->GetItem(0)->WarningType, swtError);
  EXPECT_EQ(w->GetItem(0)->SourceLine, 1);
  // Inside loops nothing is said.
  TProgram loop(u"while true do begin if x then break; continue end; repeat break until true");
  loop.P->Parse();
  loop.P->Compile();
}

// When the try body ends normally, a break in the finally block becomes the result, but a break in
// the body wins over an exit in the finally block. A continue in a finally or except block comes
// out as erNormal. Loops absorb break and pass exit on. The call of nosuch fails at run time,
// which is what leads into the except block.
TEST(ScriptStatements, FlowResults) {
  struct Case {
    const char16_t* Text;
    TScriptExitResult Result;
  } cases[] = {
      {u"try exit finally x := 1 end", erExit},
      {u"try x := 1 finally break end", erBreak},
      {u"try x := 1 finally continue end", erNormal},
      {u"try break finally exit end", erBreak},
      {u"try x := 1 except x := 2 end", erNormal},
      {u"try x := nosuch() except exit end", erExit},
      {u"try x := nosuch() except continue end", erNormal},
      {u"while true do exit", erExit},
      {u"repeat break until false", erNormal},
      {u"begin end", erNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    TProgram p(c.Text);
    EXPECT_EQ(RunFirst(p), c.Result);
  }
}

TEST(ScriptStatements, FlowControlMarksItsLine) {
  TProgram p(u"while true do\nbreak;\nrepeat continue until true;\nexit");
  p.P->Parse();
  const std::vector<uint8_t>& lines = p.P->MainUnit->CodeLines();
  EXPECT_EQ(lines.at(1), 16);
  EXPECT_EQ(lines.at(2) & 32, 32);
  EXPECT_EQ(lines.at(3), 8);
  EXPECT_FALSE(p.P->MainUnit->HasCodeAt(1));
  EXPECT_TRUE(p.P->MainUnit->HasCodeAt(2));
}

// exit(5) replaces the 1 already in result and skips the later assignment of 2. The main program
// has no result to store into, so the same call fails there.
TEST(ScriptStatements, ExitWithAValue) {
  TProgram p(u"function F: integer; begin result := 1; exit(5); result := 2 end; x := F()");
  p.Run();
  EXPECT_EQ(p.Int(u"x"), 5);
  EXPECT_EQ(RunError(u"exit(5)"), u"No Result variable found for exit()");
}

TEST(ScriptStatements, HaltStopsEveryLoop) {
  for (const char16_t* text : {u"while true do Stop()", u"repeat Stop() until false",
                               u"for i := 1 to 2000000000 do Stop()", u"begin Stop(); x := 1 end",
                               // A body of plain stores halted by its condition.
                               u"for i := 1 to 3 do begin z := i; if Stop() then z := 2; x := 1 end",
                               u"i := 0; while i < 3 do begin i := i + 1; if Stop() then z := 2; x := 1 end"}) {
    SCOPED_TRACE(StringToUTF8(text));
    TProgram p(text);
    // The native function has to be registered before Run, and calls Halt while the script is in
    // the middle of a statement.
    p.P->RegisterFunc(u"Stop", [&p](TObject*, TScriptStack&, int, int, Variant&) { p.P->Halt(); });
    p.Run();
    EXPECT_NE(p.Get(u"x").VarType(), varInteger);  // x := 1 never ran
    EXPECT_FALSE(p.P->Halted());  // Run clears the flag when it ends
  }
}

TEST(ScriptStatements, GetStatementsAndExpressionsAndFindExpression) {
  TProgram p(u"for i := 1 to n do begin if a then b := 1 else c := 2 end");
  p.P->Parse();
  // The flag in the calls below chooses between the whole subtree and the direct children; the
  // main block has one child, the for statement.
  THtObjectList all(false), direct(false);
  p.P->Tree->GetStatementsAndExpressions(all, true);
  p.P->Tree->GetStatementsAndExpressions(direct, false);
  EXPECT_EQ(direct.Count(), 1);
  // for, n, its sequence, if, a, b := 1 (b, 1), c := 2 (c, 2)
  EXPECT_EQ(all.Count(), 11);
  TScriptExpression* ex = nullptr;
  int item = -1;
  // "a" is character 29.
  ASSERT_TRUE(p.P->Tree->FindExpression(29, ex, item));
  EXPECT_EQ(ex->GetItem(item)->Variable->Name, u"a");
}
