// Growing strings and arrays costs in proportion to their size: the work the
// variant storage counts, against the size of what was built.
#include <gtest/gtest.h>

#include "base/variantwork.h"
#include "scripttest.h"

using namespace ht;
using namespace ht::test;

TEST(ScriptGrowth, AppendingIsLinearInTheFinalLength) {
  // 100,000 pieces of two characters: 400,000 bytes at the end. A copy of
  // the whole string per piece would be about 20 GB of copying.
  const struct {
    const char16_t* Name;
    const char16_t* Text;
  } cases[] = {
      {u"s := s + x", u"s := ''; for i := 1 to 100000 do s := s + 'ab'; n := Length(s);"},
      {u"s += x", u"s := ''; for i := 1 to 100000 do s += 'ab'; n := Length(s);"},
      {u"piece computed by a call", u"s := ''; for i := 1 to 100000 do s := s + Copy('xab', 2, 2); n := Length(s);"},
      {u"typed local of a function",
       u"function Build: string; var s: string; begin s := ''; for i := 1 to 100000 do s := s + 'ab';"
       u" result := s end;\nn := Length(Build());"},
  };
  constexpr uint64_t kFinalBytes = 100000 * 2 * sizeof(Char);
  for (const auto& c : cases) {
    TProgram p(c.Text);
    p.P->Parse();
    VariantWork() = {};
    p.Run();
    EXPECT_EQ(p.Int(u"n"), 200000) << StringToUTF8(c.Name);
    // Appending copies each piece once, regrowth doubling copies at most the
    // final length again, and the result's copies out are a few more.
    EXPECT_LT(VariantWork().StringBytesCopied, 8 * kFinalBytes) << StringToUTF8(c.Name);
  }
}

TEST(ScriptGrowth, AppendingKeepsValueSemantics) {
  const struct {
    const char16_t* Text;
    const char16_t* Var;
    const char16_t* Expected;
  } cases[] = {
      // The copy taken before is not changed by appending to the original.
      {u"s := 'ab'; t := s; s := s + 'c'; s += 'd';", u"t", u"ab"},
      {u"s := 'ab'; t := s; s := s + 'c'; s += 'd';", u"s", u"abcd"},
      // The string appended to itself.
      {u"s := 'ab'; for i := 1 to 3 do s := s + s;", u"s", u"abababababababab"},
      {u"s := 'ab'; s += s;", u"s", u"abab"},
      // The right side changes the target first: the new value is appended to.
      {u"function F: string; begin s := 'new'; result := '!' end;\ns := 'old'; s := s + F();", u"s", u"new!"},
      // Not strings on both sides: the ordinary "+", and the declared type.
      {u"s := '1'; s := s + 2;", u"s", u"3"},
      {u"var s: integer; begin s := 1; s += 2 end", u"s", u"3"},
      {u"s := 'a'; s := s + 'b' + 'c';", u"s", u"abc"},
      {u"s := 'a'; s := s + ('b' + 'c');", u"s", u"abc"},
  };
  for (const auto& c : cases) {
    TProgram p(c.Text);
    p.Run();
    EXPECT_EQ(p.Text(c.Var), c.Expected) << StringToUTF8(c.Text);
  }
}

TEST(ScriptGrowth, AppendingReportsToTheHost) {
  // A host that watches a variable sees the read and the write of every
  // append, as with any assignment.
  TProgram p(u"s := ''; for i := 1 to 3 do s := s + 'x';");
  int gets = 0, sets = 0;
  p.P->fOnGetVar = [&](TExVariable* V) { gets += V->Name == u"s"; };
  p.P->fOnSetVar = [&](TExVariable* V) { sets += V->Name == u"s"; };
  p.Run();
  EXPECT_EQ(p.Text(u"s"), u"xxx");
  EXPECT_GE(gets, 3);
  EXPECT_EQ(sets, 4);
}

TEST(ScriptGrowth, SetLengthResizesInPlace) {
  // Making an array copies no element; only a second holder's copy does.
  const struct {
    const char16_t* Text;
    uint64_t Copied;
    int La, Lb, A5, B5;
  } cases[] = {
      {u"var a, b: array of integer;\nbegin SetLength(a, 1000000); a[5] := 1; a[999999] := 7;"
       u" SetLength(a, 2000000); a[5] := 2; la := Length(a); lb := -1; a5 := a[5]; b5 := a[999999] end",
       0, 2000000, -1, 2, 7},
      {u"var a, b: array of integer;\nbegin SetLength(a, 1000000); a[5] := 1; SetLength(a, 10);"
       u" la := Length(a); lb := High(a); a5 := a[5]; b5 := 0 end",
       0, 10, 9, 1, 0},
      // b := a copies once; growing a afterwards leaves b as it was.
      {u"var a, b: array of integer;\nbegin SetLength(a, 1000000); a[5] := 1; b := a;"
       u" SetLength(a, 2000000); a[5] := 2; la := Length(a); lb := Length(b); a5 := a[5]; b5 := b[5] end",
       1000000, 2000000, 1000000, 2, 1},
  };
  for (const auto& c : cases) {
    TProgram p(c.Text);
    p.P->Parse();
    VariantWork() = {};
    p.Run();
    EXPECT_EQ(VariantWork().ArrayItemsCopied, c.Copied) << StringToUTF8(c.Text);
    EXPECT_EQ(p.Int(u"la"), c.La) << StringToUTF8(c.Text);
    EXPECT_EQ(p.Int(u"lb"), c.Lb) << StringToUTF8(c.Text);
    EXPECT_EQ(p.Int(u"a5"), c.A5) << StringToUTF8(c.Text);
    EXPECT_EQ(p.Int(u"b5"), c.B5) << StringToUTF8(c.Text);
  }
}

TEST(ScriptGrowth, ComputedArgumentsAreNotCopied) {
  // An array of 100,000 elements passed by value: a computed one moves into
  // the parameter, a variable's is copied (the callee's changes stay its
  // own), and so is the first argument of a procedure, whose value the call
  // leaves behind.
  const struct {
    const char16_t* Call;
    uint64_t Copied;
  } cases[] = {
      {u"n := Touch(Make());", 0},
      {u"n := Touch2(0, Make());", 0},
      {u"n := Touch(a);", 100000},
      {u"Keep(Make()); n := 99;", 100000},
  };
  for (const auto& c : cases) {
    TProgram p(String(u"var a: array of integer;\n"
                      u"function Make: array of integer; begin SetLength(result, 100000); result[1] := 5 end;\n"
                      u"function Touch(x: array of integer): integer; begin x[1] := 99; result := x[1] end;\n"
                      u"function Touch2(k: integer; x: array of integer): integer; begin x[1] := 99; result := x[1] end;\n"
                      u"procedure Keep(x: array of integer); begin x[1] := 98 end;\n"
                      u"begin SetLength(a, 100000); a[1] := 5;\n") +
               c.Call + u"\nend");
    p.P->Parse();
    VariantWork() = {};
    p.Run();
    EXPECT_EQ(VariantWork().ArrayItemsCopied, c.Copied) << StringToUTF8(c.Call);
    EXPECT_EQ(p.Int(u"n"), 99) << StringToUTF8(c.Call);
    EXPECT_EQ(p.Get(u"a").ArrayItem(1).AsInteger(), 5) << StringToUTF8(c.Call);
  }
}
