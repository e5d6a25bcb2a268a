// JavaScript translation: expressions from their postfix items, statements,
// functions and whole programs.
#include <gtest/gtest.h>

#include "htscriptparse/statements.h"
#include "scripttest.h"

namespace ht {
namespace {

using test::TProgram;
using test::TScript;

// Renders one expression. A non-empty AssignExp is the value being stored into it, so "a[i]" with
// "v" gives an assignment; an empty one gives a plain read.
String ExprJs(const String& Text, const String& AssignExp) {
  TScript s(Text);
  return s.Parse().AsJScript(String(), AssignExp);
}
// The form without a value also has the signature JsError takes, so passing ExprJs by name there
// picks this overload.
String ExprJs(const String& Text) { return ExprJs(Text, String()); }


// Only Parse comes before the translation and the script never runs, so names such as "list" or
// "o" in the cases need no value.
String ProgramJs(const String& Text) {
  TProgram p(Text);
  p.P->Parse();
  return p.P->AsJScript();
}

// The message Translate raises for Text, "" when none.
String JsError(String (*Translate)(const String&), const String& Text) {
  // The translated text is dropped, as only the error matters. Exceptions of other types pass
  // through and fail the test.
  try {
    Translate(Text);
  } catch (const Exception& e) {
    return e.Message();
  }
  return String();
}

TEST(JavaScript, Expressions) {
  struct TCase {
    const char16_t* Script;
    const char16_t* Js;
  };
  // Brackets appear only where the grouping needs them. JavaScript division keeps the fraction, so
  // "div" adds "|0" to cut it off: 7 div 2 becomes (7 / 2|0), which is 3. Names that JavaScript
  // reserves, such as new, this and typeof, get an "x" in front.
  const TCase cases[] = {
      {u"a + b * c", u"a + b * c"},
      {u"(a + b) * c", u"(a + b) * c"},
      {u"a - b - c", u"a - b - c"},
      {u"a - (b - c)", u"a - (b - c)"},
      {u"a div b", u"(a / b|0)"},
      {u"a mod b", u"a%b"},
      {u"not (a and b)", u"!(a && b)"},
      {u"-a", u" -a"},
      {u"New + Count", u"xnew + count"},
      {u"this + typeof", u"xthis + xtypeof"},
      {u"f(1, g(2))", u"f(1, g(2))"},
      {u"obj.Run(1)", u"obj.Run(1)"},
      {u"a[i]", u"a[i]"},
      {u"[1, 2]", u"[1, 2]"},
      {u"x not in [1, 2]", u"!(x in [1, 2])"},
      {u"a <> b", u"a != b"},
      {u"a = b", u"a == b"},
      {u"'say \"hi\"'", u"'say \\\"hi\\\"'"},
      {u"'it''s'", u"'it\\'s'"},
      {u"1.5", u"1.5"},
      {u"0.000000001", u"1e-09"},
      {u"true or false", u"true || false"},
      {u"TObject.Create(1)", u"TObject.Create(1)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ExprJs(c.Script), c.Js) << StringToUTF8(c.Script);
  // The value of an assignment goes to the last call as its last argument.
  EXPECT_EQ(ExprJs(u"obj.Items[i]", u"v"), u"obj.Items(i, v)");
  // Without a call at the end there is no argument list to extend, so the value follows an
  // ordinary "=".
  EXPECT_EQ(ExprJs(u"a[i]", u"v"), u"a[i] = v");
  EXPECT_EQ(JsError(ExprJs, u"x^"), u"Pointer reference is not supported in JS");
  EXPECT_EQ(JsError(ExprJs, u"@x"), u"Object is not supported in JS");
  // AsString lists the postfix items, each followed by a space, with an operator after its
  // operands. Booleans show as -1 and 0.
  TScript s(u"1 + 2");
  EXPECT_EQ(s.Parse().AsString(), u"1 2 eoPlus ");
  EXPECT_EQ(TScript(u"f('a', 2.5, true, false)").Parse().AsString(), u"a 2.5 -1 0 ");
  // An expression a tolerant parse left incomplete gives no partial text.
  TScript broken(u"a +", true);
  // Parse stands outside the try, so a tolerant parse that raised would fail the test. The error
  // has to come from translating E, where the plus finds one operand instead of two.
  broken.Parse();
  String error;
  try {
    broken.E->AsJScript(String());
  } catch (const Exception& e) {
    error = e.Message();
  }
  EXPECT_EQ(error, u"Infix stack is empty");
}

TEST(JavaScript, Escapes) {
  EXPECT_EQ(JsEscape(u"a\\b\"c'd\te\bf\r\ng\u2028\u2029\x01"),
            u"a\\\\b\\\"c\\'d\\te\\bf\\r\\ng\\u2028\\u2029\\u0001");
}

TEST(JavaScript, Statements) {
  struct TCase {
    const char16_t* Script;
    const char16_t* Js;
  };
  // The expected texts are exact, including the \r\n line ends and the blank line a begin-end
  // block adds. "until" is negated because do-while repeats while its condition holds. An except
  // part without a variable catches into _e, which gives a bare "raise" something to throw. The
  // labels "2, 3" become two case lines sharing one body, and each branch ends in a break because
  // a switch would otherwise run on into the next.
  const TCase cases[] = {
      {u"a := 1; b := 2", u"a = 1;\r\nb = 2;\r\n"},
      {u"begin a := 1; b := 2 end", u"a = 1;\r\nb = 2;\r\n\r\n"},
      {u"x += 2; x -= 1; x *= 3", u"x += 2;\r\nx -= 1;\r\nx *= 3;\r\n"},
      {u"a[i] := v", u"a[i] = v;\r\n"},
      {u"o.Caption := 'x'", u"o.Caption = 'x';\r\n"},
      {u"o.Items[1] := 'x'", u"o.Items(1, 'x');\r\n"},
      {u"for i := 1 to n do s := s + i", u"for (var i=1; i <= n;i++){\r\n  s = s + i;\r\n};\r\n"},
      {u"for i := n downto 1 do s := s + i", u"for (var i=n; i >= 1;i--){\r\n  s = s + i;\r\n};\r\n"},
      {u"for x in list do s := s + x", u"for (var x in list) {\r\n  s = s + x;\r\n};\r\n"},
      {u"if a then b := 1 else b := 2", u"if (a) { \r\n  b = 1;\r\n} else {\r\n  b = 2;\r\n};\r\n"},
      {u"while a < 3 do a := a + 1", u"while(a < 3){\r\na = a + 1;\r\n};\r\n"},
      {u"repeat a := a + 1 until a > 3", u"do {\r\na = a + 1;\r\n\r\n} while(!(a > 3));\r\n"},
      {u"try a := 1 except on E: Exception do b := 2 end",
       u"try {\r\na = 1;\r\n}catch(E){ \r\n  b = 2;\r\n}\r\n"},
      {u"try a := 1 except b := 2 end", u"try {\r\na = 1;\r\n}catch(_e){ \r\n  b = 2;\r\n}\r\n"},
      {u"try a := 1 finally b := 2 end", u"try {\r\na = 1;\r\n}finally {\r\n  b = 2;\r\n}\r\n"},
      {u"try a := 1 except raise end", u"try {\r\na = 1;\r\n}catch(_e){ \r\n  throw _e;\r\n}\r\n"},
      {u"raise e", u"throw e;\r\n"},
      {u"x := if a then 1 else 2", u"x = ( a ? 1 : 2);\r\n"},
      {u"case a of 1: b := 1; 2, 3: b := 2 else b := 0 end",
       u"switch (a){\r\n  case 1:\r\n    b = 1;\r\n    break;  case 2:\r\n  case 3:\r\n    b = 2;\r\n    break;  default: b = 0;};\r\n"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ProgramJs(c.Script), c.Js) << StringToUTF8(c.Script);
  // An inline "if" has the ?: operator to map to, but an inline "case" is refused with a message.
  EXPECT_EQ(JsError(ProgramJs, u"x := case a of 1: 2 end"), u"Inline case statement cannot be translated into JavaScript");
}

TEST(JavaScript, Functions) {
  TProgram p(u"function Twice(a: integer): integer; var k: integer = 2; t: string = 'q'; begin result := a * k end;"
             u"procedure P; begin exit end;"
             u"function F(a: integer): integer; begin exit end;"
             u"x := Twice(2)");
  // Parsing is what makes the routines available to FindProc; nothing is run here.
  p.P->Parse();
  TScriptFunc* twice = p.P->FindProc(u"Twice");
  ASSERT_NE(twice, nullptr);
  // False asks for the whole function with its heading, true for the body alone. Types are
  // dropped, initial values stay, and "result" becomes a local that is returned at the end.
  EXPECT_EQ(twice->AsJScript(false),
            u"function Twice(a){\r\n  var k = 2;\r\n  var t = 'q';\r\n  var result;\r\n  result = a * k;\r\n"
            u"  return result;\r\n}");
  // "exit" returns nothing from a procedure but the current result from a function. F therefore
  // shows the return twice, once for its "exit" and once for the closing line every function gets
  // here.
  EXPECT_EQ(p.P->FindProc(u"P")->AsJScript(true), u"return ;\r\n");
  EXPECT_EQ(p.P->FindProc(u"F")->AsJScript(true), u"var result;\r\n  return result;\r\n  return result;\r\n");
  const String all = p.P->AsJScript();
  EXPECT_NE(all.find(twice->AsJScript(false) + u"\r\n\r\n"), String::npos);
  // The main statements follow the routines, so the text ends with the call: "x = Twice(2);" and
  // its line end are 15 characters.
  EXPECT_EQ(all.substr(all.size() - 15), u"x = Twice(2);\r\n");
  // A routine that refers to itself names itself there.
  EXPECT_NE(ProgramJs(u"procedure P; begin x := @P end;").find(u"x = P;"), String::npos);
  // Nesting deeper than the stack allows stops with a message.
  String deep;
  for (int i = 0; i < 20000; ++i) deep += u"begin ";
  deep += u"a := 1";
  for (int i = 0; i < 20000; ++i) deep += u" end";
  const String msg = JsError(ProgramJs, deep);
  // How deep the translation gets depends on the stack available, so both success and the overflow
  // message pass. A crash would end the whole test program.
  EXPECT_TRUE(msg.empty() || msg.starts_with(u"Stack overflow")) << StringToUTF8(msg);
  // "@P" is the routine itself.
  const String ref = ProgramJs(u"procedure P; begin a := 1 end; x := @P");
  // Outside its own body a reference is written out as the full function expression. Inside, as
  // checked above, only the name can be used, since writing the body out there would never end.
  EXPECT_NE(ref.find(u"x = function P(){\r\n  a = 1;\r\n};"), String::npos) << StringToUTF8(ref);
}

}  // namespace
}  // namespace ht
