/*
 * Checks the variable list and the events around its slots. Slots are appended in order and found
 * by name or index, and an engine's get and set events run when a hooked slot is read or written
 * through its methods. Reading FValue directly bypasses them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

TEST(ScriptVariables, LookupIgnoresCaseAndFindsTheFirst) {
  TExVariables vars(nullptr);
  TExVariable* a = vars.AddLocalVariable(u"FOO", 0);
  TExVariable* b = vars.AddLocalVariable(u"foo", 3);
  EXPECT_EQ(vars.Count(), 2);
  EXPECT_EQ(vars.GetVariable(u"Foo", false), a);
  EXPECT_NE(a, b);
  EXPECT_EQ(vars.GetVariable(u"bar", false), nullptr);
  EXPECT_EQ(vars.Count(), 2);
  // With true, a missing name is appended as an untyped, empty slot at the next index, 2, keeping
  // the spelling asked for.
  TExVariable* c = vars.GetVariable(u"Bar", true);
  EXPECT_EQ(c->Name, u"Bar");
  EXPECT_EQ(c->DataType(), 0);
  EXPECT_TRUE(c->FValue.IsEmpty());
  EXPECT_EQ(vars.GetVar(2), c);
  try {
    // Valid indexes run from 0 to Count() - 1, here 0 to 2.
    vars.GetVar(3);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), u"Variable index out of bound");
  }
  // String slots start as the empty string.
  EXPECT_EQ(vars.AddLocalVariable(u"s", 258)->FValue.VarType(), varUString);
  EXPECT_EQ(vars.AddLocalVariable(u"r", 256)->FValue.VarType(), varUString);
  // Many slots (growth).
  for (int i = 0; i < 100; ++i) vars.AddLocalVariable(u"v" + IntToStr(i), 0);
  EXPECT_EQ(vars.GetVariable(u"V99", false)->Name, u"v99");
}

TEST(ScriptVariables, HooksFollowTheEngineEvents) {
  TScript s(u"");
  std::vector<String> log;
  // Made before the events are assigned, so the slot has to look them up when used, not copy them
  // when created.
  TExVariable* v = s.P->Vars->GetVariable(u"x", true);
  // Events set after the slot was made still reach it.
  s.P->fOnGetVar = [&](TExVariable* V) { log.push_back(u"get " + V->Name); };
  s.P->fOnSetVar = [&](TExVariable* V) { log.push_back(u"set " + V->Name); };
  v->SetValue(Variant(1));
  (void)v->GetValue();
  v->SetNull();  // no hooks
  EXPECT_TRUE(v->FValue.IsNull());
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], u"set x");
  EXPECT_EQ(log[1], u"get x");
  // A local slot has no hooks; a temporary never calls them.
  log.clear();
  TExVariable* l = s.P->Vars->AddLocalVariable(u"l", 0);
  l->SetValue(Variant(2));
  (void)l->GetValue();
  TExVariable* t = s.P->Vars->AddVariable(u"t");
  // The flag alone silences this slot.
  t->fIsTemp = true;
  t->SetValue(Variant(3));
  (void)t->GetValue();
  EXPECT_TRUE(log.empty());
}
