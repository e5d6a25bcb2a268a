/*
 * Checks how script expressions become a flat list of postfix items, and which messages come out
 * when the text is wrong. A test hands text to a TScript, registers names on its engine first
 * where they must be known, then calls Parse and looks at the items; Calc also computes the value.
 * With true as the second constructor argument errors are recorded as warnings of the main unit
 * and parsing goes on.
 */
#include <gtest/gtest.h>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

// Operators follow their operands, so a + b * 2 puts eoMul before eoPlus. Calls and members print
// as name/argument count, without the member's object: a.b(1, 2) gives member b/2. A range counts
// as one element, so [1, 3..5] is _createarray/2. Parsing ends quietly at ;, := or then, and the
// rest adds no items.
TEST(ScriptExpressionParser, PostfixOrder) {
  struct Case {
    const char16_t* Text;
    const char16_t* Items;
  } cases[] = {
      {u"a + b * 2", u"a b 2 eoMul eoPlus"},
      {u"(a + b) * 2", u"a b eoPlus 2 eoMul"},
      {u"a - b - c", u"a b eoMinus c eoMinus"},  // left-associative
      {u"-a * b", u"a eoUnarMinus b eoMul"},
      {u"not a and b", u"a eoNot b eoAnd"},
      {u"a = -b", u"a b eoUnarMinus eoEq"},
      {u"a - -b", u"a b eoUnarMinus eoMinus"},
      {u"f(-b)", u"b eoUnarMinus call f/1"},
      {u"+a", u"a"},
      {u"a or b xor c and d", u"a b eoOr c d eoAnd eoXor"},
      {u"a < b = c", u"a b eoLess c eoEq"},
      {u"a <> b", u"a b eoNotEQ"},
      {u"a >= b", u"a b eoAboveEq"},
      {u"a div b mod c shl 1 shr 2", u"a b eoDivInt c eoMod 1 eoShl 2 eoShr"},
      {u"x is integer", u"x 3 eoIs"},
      {u"x not in [1, 3..5]", u"x 1 3 5 eoRange call _createarray/2 eoNotIn"},
      {u"obj.Items[i].Name", u"obj i member Items/1 member Name/0"},
      {u"f(a, g(b))", u"a b call g/1 call f/2"},
      {u"f()", u"call f/0"},
      {u"m[i]", u"m i member [/1"},
      {u"[]", u"call _createarray/0"},
      {u"a.b(1, 2) + 1", u"a 1 2 member b/2 1 eoPlus"},
      {u"integer(x)", u"x call integer/1"},
      {u"integer (x)", u"3 x"},  // a blank: no cast
      {u"'a' + #66", u"'a' 'B' eoPlus"},
      {u"1.5 + true", u"1.5 true eoPlus"},
      {u"@x", u"x eoAddress"},
      {u"x^", u"x eoRef"},
      {u"nil", u"0"},
      {u"Null", u"null"},
      {u"2147483646", u"2147483646"},
      {u"2147483647", u"int64:2147483647"},
      {u"f(-2147483647)", u"int64:-2147483647 call f/1"},
      // Prefix operators in a row each wait for their operand.
      {u"not not a", u"a eoNot eoNot"},
      {u"- -a", u"a eoUnarMinus eoUnarMinus"},
      {u"-(-a) * b", u"a eoUnarMinus eoUnarMinus b eoMul"},
      {u"a; b", u"a"},
      {u"a := 1", u"a"},
      {u"a then b", u"a"},
      {u"if a then 1 else 2", u"stmt"},
  };
  for (const Case& c : cases) EXPECT_EQ(PostfixOf(c.Text), String(c.Items)) << StringToUTF8(c.Text);
}

TEST(ScriptExpressionParser, ItemDetails) {
  TScript s(u"a + 'x'");
  TScriptExpression& e = s.Parse();
  ASSERT_EQ(e.ItemsCount(), 3);
  EXPECT_EQ(e.GetItem(0)->ScriptPos, (TPoint{1, 1}));
  // Positions count from 1 and take in the quotes: 'x' covers characters 5 to 7.
  EXPECT_EQ(e.GetItem(1)->ScriptPos, (TPoint{5, 7}));
  EXPECT_EQ(e.GetItem(2)->Proc, &TScriptExpression::OpAdd);
  EXPECT_EQ(e.GetItem(2)->TokenType, ttSpace);
  EXPECT_EQ(e.GetItem(0)->TokenType, ttReserved);
  EXPECT_THROW(e.GetItem(3), ERangeError);
  EXPECT_EQ(e.ScriptPos, 2);
  EXPECT_FALSE(e.IsConstant());
  EXPECT_TRUE(PostfixOf(u"") .empty());
  TScript k(u"'x'");
  EXPECT_TRUE(k.Parse().IsConstant());
  TScriptExpression fresh;
  EXPECT_TRUE(fresh.Empty());
  // An expression never given a parser throws instead of returning null.
  EXPECT_THROW(fresh.Parser(), EHtScriptException);
}

TEST(ScriptExpressionParser, ClassNamesAndProcedureReferences) {
  TScript s(u"C.Create(1)");
  s.P->FClassList->AddClass(new TScriptClass(u"C", s.P.get()));
  TScriptExpression& e = s.Parse();
  // The class name leaves a none placeholder where the object would stand; the member item holds
  // the class.
  EXPECT_EQ(Postfix(e), u"none 1 member Create/1");
  EXPECT_EQ(e.GetItem(2)->ScriptClass->Declaration, u"C");

  TScript r(u"@Proc");
  r.P->RegisterMagicFunc(u"Proc", nullptr, 0, String());
  // A registered routine after @ gives one item; an unknown name gives two, the name and
  // eoAddress.
  EXPECT_EQ(Postfix(r.Parse()), u"@Proc");
}

TEST(ScriptExpressionParser, Constants) {
  auto registerAll = [](THtScriptParser& P) {
    P.RegisterConst(u"K", Variant(7));
    P.RegisterConst(u"big", Variant::FromInt(varInt64, 1));
    P.RegisterConst(u"n", Variant::Null());
    P.RegisterConst(u"txt", Variant(u"t"));
    P.RegisterConst(u"b", Variant(true));
    // This is the kind the parser rejects; the five constants above all appear in the tolerant
    // result.
    P.RegisterConst(u"sm", Variant::FromInt(varSmallint, 1));
  };
  TScript s(u"k + big + n + txt + b + sm");
  registerAll(*s.P);
  try {
    s.Parse();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Incorrect const type at line 1");
  }
  TScript t(u"k + big + n + txt + b + sm", true);
  registerAll(*t.P);
  // The rejected constant adds no item but its eoPlus stays, leaving five operators for five
  // operands. The list is only printed, not run.
  EXPECT_EQ(Postfix(t.Parse()),
            u"7 int64:1 eoPlus null eoPlus 't' eoPlus true eoPlus eoPlus");
}

TEST(ScriptExpressionParser, CompileErrors) {
  struct Case {
    const char16_t* Text;
    const char16_t* Message;
  } cases[] = {
      {u"\n\na b", u"Operation expected but b found at line 3"},
      {u"a < > b", u"Expression expected at line 1"},
      {u"(a) b", u"; expected at line 1"},
      {u"m[1, 2]", u"Multidimension arrays are not supported at line 1"},
      {u"(a]", u") expected at line 1"},
      {u"[a)", u"] expected at line 1"},
      {u"(a", u") expected at line 1"},
      {u"1^", u"Variable expected at line 1"},
      {u"^", u"Item index out of range at line 1"},
      {u"a.", u"Method name expected at line 1"},
      {u"a.(", u"Method name expected at line 1"},
      {u"a & b", u"Unknown Operation & at line 1"},
      {u"a + while", u"; expected at line 1"},
      {u"if a then 1", u"else expected at line 1"},
      {u"if a := 1 else 2", u"then expected at line 1"},
      {u"case a := 1: 2 end", u"of expected at line 1"},
      {u"case a of 1; 2 end", u": expected at line 1"},
      {u"case a of : 2 end", u"Expression expected at line 1"},
      {u"case 1 of 1: 2 end + 1", u"Invalid item in expression stack at line 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.Text), String(c.Message)) << StringToUTF8(c.Text);
}

TEST(ScriptExpressionParser, ParameterCountOfBoundFunctions) {
  TScript s(u"f2(1, 2, 3)");
  // Parse itself checks the argument count, so the function is registered first and needs no code
  // behind it.
  TScriptFunc* f = s.P->RegisterMagicFunc(u"f2", nullptr, 2, u"function f2(a, b)");
  f->MinParamCount = 2;
  try {
    s.Parse();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(),
              u"Parameter count mismatch for function f2. Expected 2 found 3\r\nfunction f2(a, b) at line 1");
  }
  TScript any(u"fa(1, 2, 3)");
  // A count of -1 switches the check off, so three arguments pass.
  any.P->RegisterMagicFunc(u"fa", nullptr, -1, String());
  EXPECT_EQ(Postfix(any.Parse()), u"1 2 3 call fa/3");
}

TEST(ScriptExpressionParser, TolerantModeRecordsWarningsAndGoesOn) {
  TScript s(u"(a b\n + ) c", true);
  TScriptExpression& e = s.Parse();
  THtScriptWarnings* w = s.P->MainUnit->Warnings();
  ASSERT_NE(w, nullptr);
  ASSERT_GE(w->Count(), 1);
  EXPECT_EQ(w->GetItem(0)->Message, u"Operation expected but b found at line 1");
  EXPECT_EQ(w->GetItem(0)->WarningType, swtError);
  // SourceLine counts from 0, while the message text counts from 1.
  EXPECT_EQ(w->GetItem(0)->SourceLine, 0);
  EXPECT_FALSE(e.Empty());
  EXPECT_TRUE(s.P->MainUnit->HasCodeAt(0));
}

// Deeper than an 8 MB stack would take with one frame per bracket.
TEST(ScriptExpressionParser, DeepBracketsParseWithoutRecursion) {
  const String deep(100000, u'(');
  EXPECT_EQ(ParseError(deep + u"a"), u") expected at line 1");
  String closed = deep + u"1";
  closed.append(100000, u')');
  TScript s(closed);
  EXPECT_EQ(s.Calc().AsInt64(), 1);
}

TEST(ScriptExpressionParser, DeepInlineConditionalsStopWithAnError) {
  String text;
  for (int i = 0; i < 5000; ++i) text += u"if a then ";
  text += u"1";
  // None of the conditionals has an else, yet the nesting limit is reported: it is hit on the way
  // in, before a missing else is noticed.
  EXPECT_EQ(ParseError(text), u"Stack overflow at line 1");
  String ok;
  for (int i = 0; i < 50; ++i) ok += u"if true then ";
  ok += u"1";
  // Each else closes the innermost open conditional; with every condition true the result is the
  // inner 1.
  for (int i = 0; i < 50; ++i) ok += u" else 2";
  TScript s(ok);
  EXPECT_EQ(s.Calc().AsInt64(), 1);
}

TEST(ScriptExpressionParser, StringPositions) {
  TScript s(u"'ab' + 'c''d'");
  TScriptExpression& e = s.Parse();
  int pos = 10;  // inside the second literal
  // The second literal starts at 8, so the position becomes 2 for ab plus 10 - 8, which is 4. The
  // doubled quote comes out as one.
  EXPECT_EQ(e.GetStringAt(pos), u"abc'd");
  EXPECT_EQ(pos, 4);  // the text before the literal, plus the distance from its start
  int none = 100;
  EXPECT_EQ(e.GetStringAt(none), u"");
  EXPECT_EQ(none, 100);
  // Offsets 0 and 1 are the letters a and b, which stand at 2 and 3 in the script because the
  // opening quote takes 1.
  const TPoint p = e.StringPostoScriptPos({0, 1}, 0);
  EXPECT_EQ(p.X, 2);
  EXPECT_EQ(p.Y, 3);
}
