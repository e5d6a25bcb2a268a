/*
 * Feeds script texts to the parser and checks what is left behind: the statement tree, the
 * warnings, the error messages and the declared constants, variables and functions. Each test
 * builds a TProgram around one text, sets any unit handler or option, and then calls Parse, or Run
 * where a computed value is needed. Handlers and options have to be in place before that call. A
 * text is read strictly unless the second constructor argument is true; a strict problem arrives
 * as an exception, a tolerated one as a line in Warnings().
 */
#include <gtest/gtest.h>

#include <map>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// The message parsing Text raises (strict mode), "" when none.
String ParseProgramError(const String& Text) {
  try {
    TProgram(Text).P->Parse();
  } catch (const Exception& e) {
    // Only the message leaves this function; the program is a temporary and is gone by the time
    // the handler runs.
    return e.Message();
  }
  // An accepted text gives an empty string, so a case that expects a message fails when the parser
  // lets the text through.
  return String();
}

// y is assigned only in the initialization part, so looking for y afterwards shows whether that
// part was read. The text serves both as a used unit and as a main program.
const char16_t kUnitU[] =
    u"unit U; interface function F: integer; implementation function F: integer; begin result := 1 end; "
    u"initialization y := F; end.";

}  // namespace

// A program may have a heading, be a bare block, or be plain statements without begin and end; the
// three texts differ in form but all set x to 1.
TEST(ScriptProgram, ProgramForms) {
  for (const char16_t* text : {u"program P; begin x := 1 end;", u"begin x := 1 end", u"x := 1; y := 2"}) {
    SCOPED_TRACE(StringToUTF8(text));
    TProgram p(text);
    p.Run();
    EXPECT_EQ(p.Int(u"x"), 1);
  }
  // The two blanks in the message stand around an empty token text, which is what the final dot
  // yields here.
  EXPECT_EQ(ParseProgramError(u"begin x := 1 end."), u"Unexpected token  at line 1");
  // The same text in tolerant mode: the block before the dot still runs, and the message moves to
  // the warnings, each ended by a line feed.
  TProgram tolerant(u"begin x := 1 end.", true);
  tolerant.Run();
  EXPECT_EQ(tolerant.Int(u"x"), 1);
  EXPECT_EQ(tolerant.Warnings(), u"Unexpected token  at line 1\n");
  // This program is strict, yet surplus text after the last end raises nothing and is only
  // recorded as a warning.
  TProgram after(u"begin end end x");
  after.P->Parse();
  EXPECT_EQ(after.Warnings(), u"Text after final end - ignored\n");
  EXPECT_EQ(after.P->MainUnit->Warnings()->GetItem(0)->WarningType, swtWarning);
  // An empty text has no main block.
  TProgram empty(u"  ");
  empty.P->Parse();
  // Parse succeeds and leaves Tree null, so code that walks the tree has to allow for that.
  EXPECT_EQ(empty.P->Tree, nullptr);
}

TEST(ScriptProgram, TheHeaderNamesTheMainUnit) {
  TProgram p(u"program Demo;\nbegin x := 1; then end");
  try {
    p.P->Parse();
    // FAIL leaves the test at once, so the checks after the handler run only when Parse has
    // raised.
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Unexpected token then at line 2 unit demo");
  }
  // The heading was read before the error, so the name is there even though parsing broke off. It
  // is kept in lower case.
  EXPECT_EQ(p.P->ProgramName(), u"demo");
  // The lookup ignores case: DEMO finds the unit stored as demo. The keyword of the heading does
  // not count as a unit name.
  EXPECT_EQ(p.P->UnitbyName(u"DEMO"), p.P->MainUnit);
  EXPECT_EQ(p.P->UnitbyName(u"program"), nullptr);
}

// A is named twice by the program and once more by B, and B also names the main program P. Each
// repeat must be answered from the units already known, which also keeps the circle between P and
// B from looping.
TEST(ScriptProgram, UsesAsksTheHostOncePerUnit) {
  std::map<String, int> asked;
  TProgram p(u"program P; uses A, A, B; begin x := F() + G() end");
  // The handler receives names in lower case, hence the comparison with "a" and "b". The map is
  // declared before the program, so it outlives the handler that refers to it.
  p.P->fOnGetUnit = [&](THtScriptParser*, const String& Name, String& Text) {
    // Counted before the name is judged, so a request for a refused name would leave an entry too;
    // the check on "p" relies on this.
    ++asked[Name];
    if (Name == u"a") Text = kUnitU;
    else if (Name == u"b") Text = u"unit B; uses A, P; function G: integer; begin result := 10 end;";
    else return false;
    return true;
  };
  p.Run();
  // F from unit A gives 1 and G from unit B gives 10.
  EXPECT_EQ(p.Int(u"x"), 11);
  EXPECT_EQ(asked[u"a"], 1);
  EXPECT_EQ(asked[u"b"], 1);
  // count() is used because the index operator would itself insert the missing key.
  EXPECT_EQ(asked.count(u"p"), 0u);  // the main program is never loaded as a unit
  // The used unit's initialization part is not read.
  EXPECT_TRUE(p.Get(u"x").VarType() == varInteger);
  EXPECT_EQ(p.P->FindVariable(u"y", false, false), nullptr);
  TScriptFunc* f = p.P->FindFunction(u"F");
  ASSERT_NE(f, nullptr);
  // F stands in the interface part of its unit, which makes it public, and it remembers the unit
  // it came from.
  EXPECT_TRUE(f->IsPublic);
  EXPECT_EQ(f->ScriptUnit, p.P->UnitbyName(u"a"));
  // The main program, A and B; the repeated A adds no entry.
  EXPECT_EQ(p.P->UnitCount(), 3);
  // No handler is set on this program, so B cannot be supplied, and strict mode raises with the
  // name of the unit that asked.
  EXPECT_EQ(ParseProgramError(u"program P; uses B; begin end"), u"Unit b not found at line 1 unit p");
}

TEST(ScriptProgram, ErrorsInUsedUnitsAlwaysRaise) {
  TProgram p(u"program P; uses Bad; x := 1", true);
  p.P->fOnGetUnit = [](THtScriptParser*, const String&, String& Text) {
    Text = u"unit Bad;\nfunction F: integer; begin result := ) end;";
    return true;
  };
  try {
    p.P->Parse();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"; expected but ) found at line 2 unit bad");
  }
  // A missing unit is only a warning in tolerant mode, and reads as empty.
  TProgram missing(u"program P; uses Gone; x := 1", true);
  missing.Run();
  // The warning names the asking unit, p, and parsing goes on to the statement behind the uses
  // clause.
  EXPECT_EQ(missing.Warnings(), u"Unit gone not found at line 1 unit p\n");
  EXPECT_EQ(missing.Int(u"x"), 1);
}

TEST(ScriptProgram, TheLibrarysUnitHandlerIsTheFallback) {
  THtScriptGlobal* lib = Library();
  lib->fOnGetUnit = [](THtScriptParser*, const String& Name, String& Text) {
    // The text has no unit heading and is still accepted. It is filled in before the name is
    // compared; the return value alone tells whether the unit exists.
    Text = u"function FromLib: integer; begin result := 4 end;";
    return Name == u"libunit";
  };
  TProgram p(u"program P; uses LibUnit; x := FromLib()");
  p.Run();
  // The handler sits on the library and not on p, so it would stay behind when p is gone; it is
  // removed before the result is checked.
  lib->fOnGetUnit = nullptr;
  EXPECT_EQ(p.Int(u"x"), 4);
}

TEST(ScriptProgram, TheUnitTextAsTheMainText) {
  TProgram p(kUnitU, true);
  p.P->Parse();
  // Outside the function body the text has a single statement, y := F in the initialization part,
  // and the tree holds one entry.
  EXPECT_EQ(dynamic_cast<TScriptStatementSequence*>(p.P->Tree)->List.size(), 1u);
  EXPECT_EQ(p.Warnings(), u"Text after final end - ignored\n");
  // Once the interface part has begun, a statement is not accepted where a declaration is due.
  EXPECT_EQ(ParseProgramError(u"unit U; interface function F: integer; x := 1"),
            u"Unexpected token x at line 1 unit u");
}

TEST(ScriptProgram, Constants) {
  // The literal decides the type code. 3000000000 is above 2147483647, the largest signed 32-bit
  // value, so E becomes varLongWord, and H takes over the type of A.
  TProgram p(u"const A = 5; B = 'x'; C = true; D = -2; E = 3000000000; F = nil; G = 2.5; H = A;");
  p.P->Parse();
  struct Case {
    const char16_t* Name;
    int Code;
  } cases[] = {{u"a", varInteger}, {u"b", varUString}, {u"c", varBoolean}, {u"d", varInteger},
               {u"e", varLongWord}, {u"f", varObject}, {u"g", varDouble}, {u"h", varInteger}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    Variant v;
    // Names are declared in upper case and found in lower case. The assertion stops the test
    // before an unset value is inspected.
    ASSERT_TRUE(p.P->Consts().FindConst(c.Name, v));
    EXPECT_EQ(v.VarType(), c.Code);
  }
  Variant d;
  p.P->Consts().FindConst(u"d", d);
  EXPECT_EQ(d.AsInteger(), -2);
  TProgram typed(u"const T: integer = 5;");
  typed.P->Parse();
  // A constant with a declared type can be found as a variable that carries this type and the
  // given value.
  TExVariable* t = typed.P->FindVariable(u"t", false, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fDataType, varInteger);
  EXPECT_EQ(t->FValue.AsInteger(), 5);
}

// Each text breaks one rule of a declaration. A constant takes a single value, so 2*3 fails at the
// star; _CreateArray is refused although the script declares it once, because the name is taken
// already; and the empty quotes in "end expected but ''" mark the end of the text.
TEST(ScriptProgram, DeclarationErrors) {
  struct Case {
    const char16_t* Text;
    const char16_t* Message;
  } cases[] = {
      {u"const F = 2*3;", u"; expected at line 1"},
      {u"const 5 = 3;", u"const name expected at line 1"},
      {u"const A 5;", u"= or : expected at line 1"},
      {u"const A = B;", u"const name expected at line 1"},
      {u"const A = (;", u"Not a value token at line 1"},
      {u"var a: integer; var a: string;", u"Variable a already declared at line 1"},
      {u"var : integer;", u"Variable name expected at line 1"},
      {u"var a: array string;", u"of expected at line 1"},
      {u"var a: integer b: integer;", u": expected at line 1"},
      {u"function F(out x: integer): integer;", u"',' expected at line 1"},
      {u"function F: integer; begin end;\nfunction F: integer; begin end;",
       u"Duplicate function declaration: F  at line 2"},
      {u"function _CreateArray: integer; begin end;", u"Duplicate function declaration: _CreateArray  at line 1"},
      {u"function ;", u"Function name expected at line 1"},
      {u"function F x", u"; expected but x found at line 1"},
      {u"function F(a: ) begin end;", u"Type name expected at line 1"},
      {u"function F(a: integer = ) begin end;", u"Default value expected at line 1"},
      {u"function F(a: integer = 1 begin end;", u"; or ) expected at line 1"},
      {u"function F(a: integer) begin end;", u"; or : expected at line 1"},
      {u"function F: ; begin end;", u"Function result type expected at line 1"},
      {u"function F: integer; x := 1", u"begin or external expected at line 1"},
      {u"function F: integer; begin x := 1", u"end expected but '' found at line 1"},
      {u"function F: integer; external 5;", u"DLL name expected at line 1"},
      {u"function F: integer; external 'l' nom 'f';", u"'name' expected at line 1"},
      {u"function F: integer; external 'l' name 5;", u"DLL function name expected at line 1"},
      {u"begin var x: integer; end", u"Unexpected token var at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    EXPECT_EQ(ParseProgramError(c.Text), c.Message);
  }
  String many = u"procedure P(";
  // Builds a0 to a30, which is 31 names; the last one closes the heading instead of adding a
  // comma. The parameter table takes 30.
  for (int i = 0; i < 31; ++i) many += u"a" + IntToStr(i) + (i < 30 ? u", " : u": integer); begin end;");
  EXPECT_EQ(ParseProgramError(many), u"Too many parameters at line 1");
  // In tolerant mode the names past the table are dropped, nothing more.
  TProgram tolerant(many, true);
  tolerant.P->Parse();
  EXPECT_EQ(tolerant.P->FindFunction(u"P")->ParamCount, 30);
}

TEST(ScriptProgram, Variables) {
  TProgram p(u"var a, b: integer = 7; s: string; l: array of string; o: TUnknown;");
  p.P->Parse();
  EXPECT_EQ(p.P->FindVariable(u"a", false, false)->FValue.AsInteger(), 7);
  EXPECT_EQ(p.P->FindVariable(u"b", false, false)->FValue.AsInteger(), 7);
  // No value is given, but the variable already holds a string and not an untyped value.
  EXPECT_EQ(p.P->FindVariable(u"s", false, false)->FValue.VarType(), varUString);
  EXPECT_EQ(p.P->FindVariable(u"l", false, false)->fDataType, 8450);
  // The class TUnknown is not known, yet strict mode does not raise; the variable is simply typed
  // as an object. Tolerant mode does the same check with a warning.
  EXPECT_EQ(p.P->FindVariable(u"o", false, false)->fDataType, varObject);
  TProgram tolerant(u"var o: TUnknown;", true);
  tolerant.P->Parse();
  EXPECT_EQ(tolerant.Warnings(), u"Class TUnknown not found\n");
  // With declarations required, a new name is an error.
  TProgram strict(u"var a: integer; a := 1; b := 2");
  // The option has to be set between construction and Parse. Here a is declared and b is not.
  strict.P->fOptions.Include(soRequireVarDeclaration);
  EXPECT_THROW(strict.P->Parse(), EHtScriptException);
  // A loop variable gets no exception from the rule: i must be declared like any other name.
  TProgram loop(u"for i := 1 to 2 do ;");
  loop.P->fOptions.Include(soRequireVarDeclaration);
  try {
    loop.P->Parse();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Variable 'i' not declared at line 1");
  }
}

TEST(ScriptProgram, RoutineHeadings) {
  TProgram p(
      u"procedure P(a: integer; b: string = 'x'); begin end;\n"
      u"procedure Q(a, b: integer = 1); begin end;\n"
      u"procedure R(var a, b: integer); begin end;\n"
      u"// Adds one.\n"
      u"function Next(n: integer): integer; var k: integer; begin result := n + 1 end;\n"
      u"function Beep(f, d: integer): integer; external 'kernel32.dll'; x := 1");
  p.Run();
  TScriptFunc* fp = p.P->FindFunction(u"p");
  EXPECT_EQ(fp->ParamCount, 2);
  // Counts the parameters a call must supply: b has a default, so only a is required.
  EXPECT_EQ(fp->MinParamCount, 1);
  EXPECT_EQ(fp->Params[1].DefaultValue.AsString(), u"x");
  TScriptFunc* fq = p.P->FindFunction(u"q");
  // One default at the end of a group makes the whole group optional, while the first name's own
  // DefaultValue stays empty.
  EXPECT_EQ(fq->MinParamCount, 0);
  EXPECT_TRUE(fq->Params[0].DefaultValue.IsEmpty());
  TScriptFunc* fr = p.P->FindFunction(u"r");
  EXPECT_TRUE(fr->Params[0].VarFlag);
  // The var mark applies to the name directly behind it and not to the rest of its group.
  EXPECT_FALSE(fr->Params[1].VarFlag);
  TScriptFunc* next = p.P->FindFunction(u"next");
  // The comment line directly above a routine becomes its description, without the slashes.
  EXPECT_EQ(next->Description, u"Adds one.");
  // The heading is kept as written, with its letter case and up to the semicolon; the local
  // variables are not part of it.
  EXPECT_EQ(next->Declaration, u"function Next(n: integer): integer;");
  EXPECT_EQ(next->ResultType, varInteger);
  EXPECT_EQ(next->LocalVars->Count(), 3);  // n, result, k
  EXPECT_EQ(next->DeclarationLine, 4);
  TScriptFunc* beep = p.P->FindFunction(u"beep");
  EXPECT_TRUE(beep->IsExternal);
  EXPECT_EQ(beep->DllName, u"kernel32.dll");
  EXPECT_EQ(p.Int(u"x"), 1);  // the token after the final ";" was read
}
