/*
 * Feeds short texts to TScriptTokenizer and checks the tokens, positions, lines, scopes and errors
 * that come out. Each successful NextToken or NextNonSpace puts its result in the tokenizer's
 * Token, so the helpers describe or copy it before reading on. Without an error handler the first
 * bad symbol raises EHtScriptException; with a handler that returns true, reading continues. The
 * scope stack changes as tokens are read, and in turn affects how later text is split, as with
 * dotted unit names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/tokenizer.h"

using namespace ht;

namespace {

// One token as "kind", "kind:name" or "kind=value" (numbers), so a token
// stream reads as one line.
String Describe(const TScriptToken& T) {
  String s = EnumName(T.TokenType);
  // Numbers are shown by value, so different spellings such as $FF and 255 look the same in a
  // stream.
  if (T.TokenType == ttInt) return s + u"=" + IntToStr(T.AsInt64);
  if (T.TokenType == ttNum) return s + u"=" + Format(u"%g", {T.AsNumber});
  // Tokens with an empty name, such as a plain := or the range dots, show their kind alone.
  if (!T.Name.empty()) s += u":" + T.Name;
  return s;
}

// The significant tokens of Text (blanks and comments left out).
String Stream(const String& Text) {
  TScriptTokenizer t(Text);
  String out;
  while (t.NextNonSpace()) {
    if (!out.empty()) out += u" ";
    out += Describe(t.Token);
  }
  return out;
}

// Blanks and comments are kept, since the position tests need tokens that cover the whole text.
std::vector<TScriptToken> AllTokens(TScriptTokenizer& T) {
  std::vector<TScriptToken> r;
  while (T.NextToken()) r.push_back(T.Token);
  return r;
}

// No handler is set, so the first error raises and ends the reading. The fixed text at the end
// marks input that was read through without an error.
String ErrorOf(const String& Text) {
  TScriptTokenizer t(Text);
  try {
    while (t.NextToken()) {
    }
  } catch (const EHtScriptException& e) {
    return e.Message();
  }
  return u"(no error)";
}

}  // namespace

// Neighbouring characters decide several kinds. "foo(" is a function but "foo (" a variable,
// "1..10" does not take its first dot as a decimal point, and a word after a dot or a leading & is
// a plain name even if it is reserved. Adjacent character codes join into one string, while a
// quoted string after them is a token of its own.
TEST(ScriptTokenizer, TokenStreams) {
  struct Case {
    const char16_t* Text;
    const char16_t* Tokens;
  } cases[] = {
      // A sign after an assignment, an operator or a bracket belongs to the
      // number; after an identifier it is an operator.
      {u"x:=-1", u"ttVar:x ttAssign ttInt=-1"},
      {u"a-1", u"ttVar:a ttOperation:- ttInt=1"},
      {u"a - 1", u"ttVar:a ttOperation:- ttInt=1"},
      {u"f(-2.5)", u"ttFunc:f ttBracket:( ttNum=-2.5 ttCloseBr:)"},
      {u"x += 2", u"ttVar:x ttAssign:+ ttInt=2"},
      {u"x /= 2", u"ttVar:x ttOperation:/ ttBool:= ttInt=2"},
      {u"1..10", u"ttInt=1 ttRange ttInt=10"},
      {u".5", u"ttNum=0.5"},
      {u"$FF", u"ttInt=255"},
      {u"%101", u"ttInt=5"},
      {u"1e3", u"ttNum=1000"},
      {u"'it''s'", u"ttStr:it's"},
      {u"#65#66", u"ttStr:AB"},
      {u"#13#10'x'", u"ttStr:\r\n ttStr:x"},
      {u"#$41", u"ttStr:A"},
      {u"#-1", u"ttStr:\uFFFF"},  // the low 16 bits of -1
      {u"x.end", u"ttVar:x ttMethod ttVar:end"},
      {u"&type", u"ttVar:type"},
      {u"inline operator", u"ttReserved:inline ttReserved:operator"},
      {u"foo(", u"ttFunc:foo ttBracket:("},
      {u"foo (", u"ttVar:foo ttBracket:("},
      {u"$(", u"ttFunc:jquery ttBracket:("},
      {u"a <= b <> c >= d => e == f >> g", u"ttVar:a ttBool:<= ttVar:b ttBool:<> ttVar:c ttBool:>= "
                                          u"ttVar:d ttBool:=> ttVar:e ttBool:== ttVar:f ttBool:>> ttVar:g"},
      {u"not a and b or c div 2 mod 3 shl 1 xor x is y in z",
       u"ttBoolOp:not ttVar:a ttBoolOp:and ttVar:b ttBoolOp:or ttVar:c ttOperation:div ttInt=2 "
       u"ttOperation:mod ttInt=3 ttOperation:shl ttInt=1 ttOperation:xor ttVar:x ttOperation:is "
       u"ttVar:y ttOperation:in ttVar:z"},
      {u"True; Integer, a^ @b & c", u"ttBoolValue:true ttDelimiter ttVarType:integer ttParamdiv "
                                    u"ttVar:a ttRef:^ ttAddress ttVar:b ttOperation:& ttVar:c"},
      {u"s: string", u"ttVar:s ttTypePref ttVarType:string"},
      {u"m[1]", u"ttVar:m ttSquare:[ ttInt=1 ttCloseSquare:]"},
      // An integer too large for 64 bits is a float.
      {u"99999999999999999999", u"ttNum=1E20"},
      // U+00A0 is a blank where a token starts, a letter inside a word.
      {u"\u00A0ab\u00A0cd", u"ttVar:ab\u00A0cd"},
  };
  for (const Case& c : cases) EXPECT_EQ(Stream(c.Text), String(c.Tokens)) << StringToUTF8(c.Text);
}

// Name is lower-cased for matching, while OriginalName keeps the spelling of the source.
TEST(ScriptTokenizer, Keywords) {
  TScriptTokenizer t(u"Begin");
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Token.TokenType, ttReserved);
  EXPECT_EQ(t.Token.Name, u"begin");
  EXPECT_EQ(t.Token.OriginalName, u"Begin");
  EXPECT_EQ(t.Token.ReservedType, rtBegin);

  TScriptTokenizer op(u"operator");
  ASSERT_TRUE(op.NextToken());
  // The word operator shares the reserved type of function.
  EXPECT_EQ(op.Token.ReservedType, rtFunc);
}

TEST(ScriptTokenizer, PositionsAndLines) {
  TScriptTokenizer t(u"\uFEFFab\r\n  c\r'x\ny' d");
  auto toks = AllTokens(t);
  ASSERT_EQ(toks.size(), 7u);
  EXPECT_EQ(toks[0].StartPos, 2);  // after the byte-order mark
  EXPECT_EQ(toks[0].EndPos, 3);
  EXPECT_EQ(toks[2].Name, u"c");
  EXPECT_EQ(toks[2].Line, 1);
  EXPECT_EQ(toks[4].TokenType, ttStr);
  EXPECT_EQ(toks[4].Line, 2);  // a lone CR counts a line
  EXPECT_EQ(toks[6].Name, u"d");
  EXPECT_EQ(toks[6].Line, 3);  // the LF inside the string counts too
  // "#" reads no blanks: the line break after it is a line of its own.
  TScriptTokenizer codes(u"#\n65");
  auto c = AllTokens(codes);
  ASSERT_EQ(c.size(), 3u);
  // No digit directly follows the #, so the code is 0 and the name is a single NUL character.
  EXPECT_EQ(c[0].Name, String(1, Char(0)));
  EXPECT_EQ(c[2].AsInt64, 65);
  EXPECT_EQ(c[2].Line, 1);
  // Tokens cover the text without gaps.
  for (size_t i = 1; i < toks.size(); ++i) EXPECT_EQ(toks[i].StartPos, toks[i - 1].EndPos + 1);
}

TEST(ScriptTokenizer, Comments) {
  TScriptTokenizer t(u"{a\n}(* b *)// c\r\nx(*)");
  auto toks = AllTokens(t);
  ASSERT_EQ(toks.size(), 6u);
  EXPECT_EQ(toks[0].Name, u"{a\n}");
  EXPECT_EQ(toks[1].Name, u"(* b *)");
  EXPECT_EQ(toks[2].Name, u"// c");  // the line break is not part of it
  EXPECT_EQ(toks[3].TokenType, ttSpace);
  EXPECT_EQ(toks[4].Line, 2);
  EXPECT_EQ(toks[5].TokenType, ttComment);  // "(*)" alone is a whole comment
  EXPECT_EQ(toks[5].Name, u"(*)");

  // An unclosed comment runs to the end of the text and is not an error, unlike an unclosed
  // string.
  TScriptTokenizer open(u"{ never closed");
  ASSERT_TRUE(open.NextToken());
  EXPECT_EQ(open.Token.TokenType, ttComment);
  EXPECT_FALSE(open.NextToken());
}

// Reading again after the end must keep returning false.
TEST(ScriptTokenizer, EmptyTextEndsAtOnce) {
  TScriptTokenizer t(u"");
  EXPECT_FALSE(t.NextToken());
  EXPECT_TRUE(t.Empty);
  EXPECT_FALSE(t.NextToken());
}

// Inside a uses clause the dot is part of the name, so Foo.Bar arrives as one token. The semicolon
// closes the clause, and with an empty stack Scope falls back to rtUnit.
TEST(ScriptTokenizer, UsesNameIsOneTokenAndKeepsScopes) {
  TScriptTokenizer t(u"uses Foo.Bar;");
  ASSERT_TRUE(t.NextNonSpace());
  EXPECT_EQ(t.Scope, rtUses);
  ASSERT_TRUE(t.NextNonSpace());
  EXPECT_EQ(t.Token.TokenType, ttVar);
  EXPECT_EQ(t.Token.Name, u"foo.bar");
  EXPECT_EQ(t.Token.OriginalName, u"Foo.Bar");
  EXPECT_EQ(t.Token.StartPos, 6);
  ASSERT_TRUE(t.NextNonSpace());
  EXPECT_EQ(t.Token.TokenType, ttDelimiter);
  EXPECT_TRUE(t.ScopeStack.empty());
  EXPECT_EQ(t.Scope, rtUnit);

  // A routine heading also takes a dotted name as one token, here of kind ttFunc.
  TScriptTokenizer m(u"procedure TFoo.Bar(a)");
  m.NextNonSpace();
  ASSERT_TRUE(m.NextNonSpace());
  EXPECT_EQ(m.Token.TokenType, ttFunc);
  EXPECT_EQ(m.Token.OriginalName, u"TFoo.Bar");
}

// In a type section a marker comes just before each angle bracket, which still follows as its own
// ttBool token.
TEST(ScriptTokenizer, GenericMarkersAreZeroWidth) {
  TScriptTokenizer t(u"type TL = TList<integer>;");
  std::vector<TScriptToken> toks;
  while (t.NextNonSpace()) toks.push_back(t.Token);
  String kinds;
  for (const auto& k : toks) kinds += Describe(k) + u" ";
  EXPECT_EQ(kinds, u"ttReserved:type ttVar:tl ttBool:= ttVar:tlist ttGenericLeft ttBool:< "
                   u"ttVarType:integer ttGenericRight ttBool:> ttDelimiter ");
  for (const auto& k : toks) {
    if (k.TokenType == ttGenericLeft || k.TokenType == ttGenericRight) {
      // The end lies one before the start, so the next token still begins at EndPos + 1 and the
      // text stays covered without gaps.
      EXPECT_EQ(k.EndPos, k.StartPos - 1);
    }
  }
  // Outside a type section "<" is a comparison.
  EXPECT_EQ(Stream(u"a<b>c"), u"ttVar:a ttBool:< ttVar:b ttBool:> ttVar:c");
}

// A semicolon closes a routine heading, but the scope remains when a body can follow, as in
// "procedure P; begin". A type keyword replaces an open var section, "class of" opens no class
// scope, a case inside a record adds no level, and surplus end words leave the stack empty.
TEST(ScriptTokenizer, ScopeStack) {
  struct Case {
    const char16_t* Text;
    // Ordered from the outermost scope to the innermost, which is at the back.
    std::vector<TReservedType> Stack;
  } cases[] = {
      {u"begin", {rtBegin}},
      {u"begin end", {}},
      {u"begin f(a, (b", {rtBegin, rtBracket, rtBracket}},
      {u"begin f(a, (b))", {rtBegin}},
      {u"var a: integer; type", {rtType}},
      {u"procedure P(var a: integer);", {}},
      {u"procedure P; begin", {rtProc, rtBegin}},
      {u"type T = class(TObject) procedure M; end", {rtType}},
      {u"type R = packed record case", {rtType, rtRecord}},
      {u"type C = class of TObject;", {rtType}},
      {u"x := y; end end end", {}},
  };
  for (const Case& c : cases) {
    TScriptTokenizer t(c.Text);
    while (t.NextToken()) {
    }
    EXPECT_EQ(t.ScopeStack, c.Stack) << StringToUTF8(c.Text);
    // Scope must mirror the top of the stack, or be rtUnit when nothing is open.
    EXPECT_EQ(t.Scope, c.Stack.empty() ? rtUnit : c.Stack.back());
  }
  // In the interface part a function has only a heading, so its scope must not stay open while
  // waiting for a body.
  TScriptTokenizer u(u"interface function F: integer; implementation");
  while (u.NextToken()) {
  }
  EXPECT_EQ(u.ParseBlock, tpbImplementation);
  EXPECT_TRUE(u.ScopeStack.empty());
}

TEST(ScriptTokenizer, SaveAndRestorePosition) {
  TScriptTokenizer t(u"a b c");
  t.NextNonSpace();
  // The position is taken after "a", so restoring it makes "b" come a second time, with the same
  // start position.
  const void* p = t.SavePos();
  t.NextNonSpace();
  EXPECT_EQ(t.Token.Name, u"b");
  t.RestorePos(p);
  t.NextNonSpace();
  EXPECT_EQ(t.Token.Name, u"b");
  EXPECT_EQ(t.Token.StartPos, 3);
}

// An unterminated string is reported at the line where it opens, not at the end of the text where
// reading stopped.
TEST(ScriptTokenizer, Errors) {
  struct Case {
    const char16_t* Text;
    const char16_t* Message;
  } cases[] = {
      {u"!", u"Unexpected symbol ! at line 1"},
      {u"a\n  ~", u"Unexpected symbol ~ at line 2"},
      {u"#70000", u"Char index (70000) out of range (#0..#65535) at line 1"},
      {u"x\n'abc\ndef", u"Unterminated string at line 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.Text), c.Message) << StringToUTF8(c.Text);

  TScriptTokenizer t(u"a\n!");
  try {
    while (t.NextToken()) {
    }
    FAIL() << "no error";
  } catch (const EHtScriptException& e) {
    // The exception's Line counts from 0, while its message counts from 1. SourcePos counts from
    // 1, so the "!" after "a" and the line break is at 3.
    EXPECT_EQ(e.Line, 1);
    EXPECT_EQ(e.SourcePos, 3);
    EXPECT_EQ(e.Sender, nullptr);
  }
}

// The unit's name is added to the message and stored in the exception, along with the text of the
// failing line, indent included.
TEST(ScriptTokenizer, ErrorsNameTheirUnit) {
  THtScriptUnit unit;
  unit.SetScriptUnitName(u"Tools");
  unit.UnitText = u"x\n  ?";
  TScriptTokenizer t(unit.UnitText);
  // The link must be set before reading, because the error takes the unit's name from it.
  t.ScriptUnit = &unit;
  try {
    while (t.NextToken()) {
    }
    FAIL() << "no error";
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Message(), u"Unexpected symbol ? at line 2 unit Tools");
    EXPECT_EQ(e.ScriptUnit, u"Tools");
    EXPECT_EQ(e.LastLineText, u"  ?");
  }
  unit.SetScriptUnitName(u"Program");
  TScriptTokenizer m(u"?");
  m.ScriptUnit = &unit;
  EXPECT_THROW(m.NextToken(), EHtScriptException);
}

// The seven tokens are a, the nameless one for "!", b, a blank, the character code, a blank and
// the open string. The code 70000 is reported, then cut to 4464.
TEST(ScriptTokenizer, TolerantReadingGoesOn) {
  std::vector<String> errors;
  TScriptTokenizer t(u"a!b #70000 'open");
  t.SetOnError([&](TScriptTokenizer*, const String& m) {
    errors.push_back(m);
    // Returning true tells the tokenizer to carry on after the error instead of raising it.
    return true;
  });
  auto toks = AllTokens(t);
  ASSERT_EQ(toks.size(), 7u);
  // The "!" gives a token of the previous kind with an empty name.
  EXPECT_EQ(toks[1].TokenType, ttVar);
  EXPECT_EQ(toks[1].Name, u"");
  EXPECT_EQ(toks[1].StartPos, 2);
  EXPECT_EQ(toks[1].EndPos, 2);
  EXPECT_EQ(toks[2].Name, u"b");
  EXPECT_EQ(toks[4].Name, String(1, Char(70000 & 0xFFFF)));  // the low 16 bits
  EXPECT_EQ(toks[6].Name, u"open");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], u"Unexpected symbol ! at line 1");
  EXPECT_EQ(errors[2], u"Unterminated string at line 1");
}

TEST(ScriptTokenizer, EmbeddedNulIsReportedNotTheEnd) {
  String text = u"a";
  // The NUL is appended separately because building a String from a literal would stop at it.
  text.push_back(0);
  text += u" b";
  std::vector<String> errors;
  TScriptTokenizer t(text);
  t.SetOnError([&](TScriptTokenizer*, const String& m) {
    errors.push_back(m);
    return true;
  });
  auto toks = AllTokens(t);
  ASSERT_EQ(toks.size(), 4u);
  EXPECT_EQ(toks[3].Name, u"b");
  ASSERT_EQ(errors.size(), 1u);
  // Only the first 18 characters are compared, the fixed part of the message before the symbol
  // itself.
  EXPECT_EQ(errors[0].substr(0, 18), u"Unexpected symbol ");
  EXPECT_EQ(ErrorOf(text).substr(0, 18), u"Unexpected symbol ");  // strict mode raises
}
