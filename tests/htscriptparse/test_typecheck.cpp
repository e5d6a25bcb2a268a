// The tolerant type check: warnings of the unit, folded constants, the
// types of values, and the class check of assignments.
#include <gtest/gtest.h>

#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptunit.h"
#include "scripttest.h"

namespace ht {

class TTcFoo : public TObject {
  HT_SIMPLE_CLASS(TTcFoo)
 public:
  void Take(TTcFoo* O) { Taken = O; }
  int Size() const { return 1; }
  TTcFoo* Taken = nullptr;
};
class TTcBar : public TObject {
  HT_SIMPLE_CLASS(TTcBar)
};
HT_IMPLEMENT_SIMPLE_CLASS(TTcFoo, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TTcBar, TObject)

struct TTcHelper {
  static String Upper(const String& S) { return UpperCase(S); }
};

namespace {

struct TChecked : test::TProgram {
  explicit TChecked(const String& Text, bool Tolerant = true) : TProgram(Text, Tolerant) {
    static bool done = false;
    if (!done) {
      done = true;
      RegisterRtti<TTcFoo>().Method(u"Take", &TTcFoo::Take, {u"O"}).Method(u"Size", &TTcFoo::Size);
      RegisterRttiRecord<TTcHelper>(u"TTcHelper").Method(u"Upper", &TTcHelper::Upper, {u"Self"});
    }
    P->RegisterClass(String(), nullptr, TTcFoo::StaticClass());
    P->RegisterClass(String(), nullptr, TTcBar::StaticClass());
    P->Parse();
    P->Compile();
  }
  // The warnings of the main unit: "E:" or "W:" and the message, one a line.
  String Messages() const {
    String s;
    if (THtScriptWarnings* w = P->MainUnit->Warnings())
      for (int i = 0; i < w->Count(); ++i)
        s += (w->GetItem(i)->WarningType == swtError ? u"E:" : u"W:") + w->GetItem(i)->Message + u"\n";
    return s;
  }
};

THtTypeStackItem TypeOfExpression(const String& Text) {
  test::TScript s(Text, true);
  THtTypeStackItem t;
  s.Parse().Compile(&t);
  return t;
}

TEST(TypeCheck, Warnings) {
  struct TCase {
    const char16_t* Script;
    const char16_t* Messages;
  };
  const TCase cases[] = {
      {u"x := 'a' + 1", u"E:Addition is not applicable to string and integer\n"},
      {u"x := 1 + 'a'", u"E:Addition is not applicable to string and integer\n"},
      // The sum keeps the left operand's type: both additions warn.
      {u"x := 1 + 2.5 + 'b' + 'c'",
       u"E:Addition is not applicable to string and integer\nE:Addition is not applicable to string and integer\n"},
      {u"o := TTcFoo.Create; x := o + 1", u""},  // o is not declared: its type is not known
      {u"var o: TTcFoo; begin x := o + 1 end", u"E:Addition is not applicable to objects\n"},
      {u"x := f(1)", u"W:Function f not found\n"},
      {u"var a: TTcFoo; begin a.Take(nil); a.Take(1) end",
       u"W:Incompatible method Take parameter type, expected Object got Integer\n"},
      {u"var a: TTcFoo; begin a.Nothing end", u"W:Method Nothing not found in class TTcFoo\n"},
      {u"var a: TTcFoo; b: TTcBar; begin b := a end", u"W:Incompatible types: TTcFoo and TTcBar\n"},
      {u"var a: TTcFoo; b: TTcFoo; begin b := a end", u""},
      {u"var b: boolean; begin x := b.Foo end", u"W:No ordinal helper for type Boolean\n"},
      // Indexing a string needs no helper; a member goes to the library's
      // string helper, which has no Length.
      {u"var s: string; begin x := s[1] + s.Length end", u"W:Method Length not found in class string\n"},
      {u"x := TTcFoo.Nothing", u"W:Method Nothing not found in class TTcFoo\n"},
  };
  for (const TCase& c : cases) {
    const String msgs = TChecked(c.Script).Messages();
    EXPECT_EQ(msgs, c.Messages) << StringToUTF8(c.Script);
  }
  // Outside tolerant mode nothing is checked.
  EXPECT_EQ(TChecked(u"x := 'a' + 1", false).Messages(), u"");
}

TEST(TypeCheck, TypesAndConstants) {
  THtTypeStackItem sum = TypeOfExpression(u"1 + 2");
  EXPECT_EQ(sum.VarType, varInteger);
  EXPECT_EQ(sum.ConstValue.AsInteger(), 3);
  EXPECT_TRUE(TypeOfExpression(u"'a' + null").ConstValue.IsNull());
  EXPECT_EQ(TypeOfExpression(u"'a' + 'b'").ConstValue.AsString(), u"ab");
  // Comparisons and membership give a Boolean, whatever the operands.
  for (const char16_t* e : {u"'a' = 1", u"1 < 2", u"x in [1, 2]", u"x not in [1]"}) {
    const THtTypeStackItem t = TypeOfExpression(e);
    EXPECT_EQ(t.VarType, varBoolean) << StringToUTF8(e);
    EXPECT_TRUE(t.ConstValue.IsNull()) << StringToUTF8(e);
  }
  THtTypeStackItem arr = TypeOfExpression(u"[1, 'a']");
  ASSERT_EQ(arr.ArrayTypes.size(), 2u);
  EXPECT_EQ(arr.ArrayTypes[1].VarType, varString);
  // The type stack grows with the expression.
  String big = u"[0";
  for (int i = 1; i < 100; ++i) big += u", " + IntToStr(i);
  big += u"]";
  EXPECT_EQ(TypeOfExpression(big).ArrayTypes.size(), 100u);
  test::TProgram run(u"x := " + big + u"; y := x[99]", true);
  run.Run();
  EXPECT_EQ(run.Int(u"y"), 99);
}

TEST(TypeCheck, FreeIsBoundToTheLibrarysRoutine) {
  test::TScript s(u"o.Free");
  s.Parse().Compile();
  EXPECT_EQ(s.E->FItems.back().Func, test::Library()->fFreeMethod);
  EXPECT_NE(s.E->FItems.back().Func, nullptr);
}

TEST(TypeCheck, ContextsHelpersAndTheHostCallback) {
  test::TProgram p(u"var a: TTcFoo; s: string; begin a.Take(nil); x := s.Upper end", true);
  TChecked registered(u"");  // registers the test types in the registry
  p.P->RegisterClass(String(), nullptr, TTcFoo::StaticClass());
  TScriptClass* helper = p.P->RegisterHelperClass(u"string", TypeInfo<TTcHelper>());
  int variables = 0, members = 0;
  p.P->FOnExpressionCompile = [&](THtScriptParser*, TScriptExpression* Ex, int Index, PHtTypeStackItem) {
    (Ex->FItems[static_cast<size_t>(Index)].ItemType == xtVar ? variables : members)++;
  };
  p.P->Parse();
  p.P->Compile();
  EXPECT_EQ(p.Warnings(), u"");
  EXPECT_GE(variables, 2);
  EXPECT_GE(members, 1);
  // The member item knows its class: completion lists the class's members.
  const String text = u"var a: TTcFoo; s: string; begin a.Take(nil); x := s.Upper end";
  TScriptExpression* ex = nullptr;
  int index = 0;
  ASSERT_TRUE(p.P->GetExpressionAt(p.P->MainUnit, static_cast<int>(text.find(u"Upper")) + 1, ex, index));
  EXPECT_EQ(ex->FItems.back().ContextClass, helper);
  std::vector<String> l;
  p.P->GetCompletionAt(p.P->MainUnit, static_cast<int>(text.find(u"Take")) + 1, l, String());
  std::vector<String> expected;
  p.P->FindClassbyVanticClass(TTcFoo::StaticClass())->GetDeclarations(expected, false, String());
  EXPECT_EQ(l, expected);
}

}  // namespace
}  // namespace ht
