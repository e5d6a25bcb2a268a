#include <gtest/gtest.h>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// Evaluates the target Text of "Text op Value" in S's engine.
void Assign(TScript& S, const Variant& Value, TExOperation Op = eoNone) {
  TScriptExpression& e = S.E ? *S.E : S.Parse();
  e.fIsAssign = true;
  e.fAssignOperation = Op;
  e.AssignVar = Value;
  EXPECT_TRUE(e.Calc().IsEmpty());
}

String AssignError(TScript& S, const Variant& Value, TExOperation Op = eoNone) {
  try {
    Assign(S, Value, Op);
  } catch (const Exception& e) {
    return e.Message();
  }
  return String();
}

}  // namespace

TEST(ScriptAssignment, Variables) {
  TScript s(u"x");
  int sets = 0;
  s.P->fOnSetVar = [&](TExVariable*) { ++sets; };
  TExVariable* x = s.P->Vars->GetVariable(u"x", true);
  x->fDataType = varInteger;
  x->FValue = Variant(1);
  Assign(s, Variant(1));
  EXPECT_EQ(sets, 1);  // the set hook runs once
  Assign(s, Variant(1), eoPlus);
  EXPECT_EQ(x->FValue.VarType(), varInteger);
  EXPECT_EQ(x->FValue.AsInt64(), 2);
  Assign(s, Variant(5), eoMinus);
  EXPECT_EQ(x->FValue.AsInt64(), -3);
  Assign(s, Variant(2.5), eoMul);
  EXPECT_EQ(x->FValue.AsInt64(), -8);  // -7.5 coerced to Integer, half to even

  TScript t(u"s");
  t.Var(u"s")->SetValue(Variant(u"ab"));
  Assign(t, Variant(u"c"), eoPlus);
  EXPECT_EQ(t.Var(u"s")->FValue.AsString(), u"abc");

  TScript e(u"n");
  Assign(e, Variant(2), eoMul);  // Empty * 2
  EXPECT_EQ(e.Var(u"n")->FValue.AsInt64(), 0);
}

TEST(ScriptAssignment, ArrayElementsInPlace) {
  TScript s(u"a[2]");
  TExVariable* a = s.Var(u"a");
  a->SetValue(Variant::CreateArray(0, 3, varVariant));
  int sets = 0;
  s.P->fOnSetVar = [&](TExVariable*) { ++sets; };
  Assign(s, Variant(5));
  EXPECT_EQ(a->FValue.ArrayItem(2).AsInt64(), 5);
  EXPECT_EQ(sets, 0);  // changed in place, without the set hook
  // a[i] += v combines with the element.
  Assign(s, Variant(3), eoPlus);
  EXPECT_EQ(a->FValue.ArrayItem(2).AsInt64(), 8);
  TScript out(u"a[9]");
  out.Var(u"a")->SetValue(Variant::CreateArray(0, 3, varVariant));
  EXPECT_EQ(AssignError(out, Variant(1)), u"Range check error at line 0 \r\n");
}

TEST(ScriptAssignment, StringCharacters) {
  TScript s(u"s[1]");
  TExVariable* v = s.Var(u"s");
  v->SetValue(Variant(u"abc"));
  Assign(s, Variant(u"xyz"));
  EXPECT_EQ(v->FValue.AsString(), u"xbc");
  Assign(s, Variant::FromInt(varWord, 65));
  EXPECT_EQ(v->FValue.AsString(), u"Abc");
  Assign(s, Variant(7));
  EXPECT_EQ(v->FValue.AsString(), u"7bc");
  // Outside the string, or with nothing to store: an error, and no change.
  EXPECT_EQ(AssignError(s, Variant(u"")), u"Range check error at line 0 \r\n");
  for (const char16_t* target : {u"s[0]", u"s[4]", u"s[-1]"}) {
    TScript o(target);
    o.Var(u"s")->SetValue(Variant(u"abc"));
    EXPECT_EQ(AssignError(o, Variant(u"x")), u"Range check error at line 0 \r\n") << StringToUTF8(target);
    EXPECT_EQ(o.Var(u"s")->FValue.AsString(), u"abc");
  }
  EXPECT_EQ(v->FValue.AsString(), u"7bc");
  // s[i] += v combines the character with the value: '7' + 1 is 8.
  Assign(s, Variant(1), eoPlus);
  EXPECT_EQ(v->FValue.AsString(), u"8bc");
}

TEST(ScriptAssignment, Errors) {
  TScript lit(u"1");
  EXPECT_EQ(AssignError(lit, Variant(1)), u"Variable or property expected at line 0 \r\n");
  TScript idx(u"x.Name");
  idx.Var(u"x")->SetValue(Variant::Null());
  EXPECT_EQ(AssignError(idx, Variant(1)), u"Object instance expected");
  TScript none(u"x.Name");
  none.Var(u"x")->SetValue(Variant::FromObject(nullptr));
  EXPECT_EQ(AssignError(none, Variant(1)), u"Object x is null");
}

TEST(ScriptAssignment, NumbersHaveNoMembersToAssign) {
  // A number is never taken for an object's address, as reading a member
  // does not take it either.
  EXPECT_EQ(FirstLine(RunError(u"x := 1; x.A := 2")), u"Object instance expected. Method: A");
  EXPECT_EQ(FirstLine(RunError(u"x := True; y := x.A")), u"Object instance expected. Method: A");
}
