/*
 * Checks how the script engine holds typed values. A declared type name is turned into a numeric
 * code, a slot made with that code converts what SetValue receives, and the stored value is then
 * read back from the slot. Objects travel through the same slots, with stricter accessors that
 * raise a message when the value holds none. The slots belong to a TExVariables list local to each
 * test, so they are freed when it leaves scope.
 */
#include <gtest/gtest.h>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

// Names share codes where the slots behave alike: "integer", "longint" and "set" are all 3. An
// array code is 8192 plus the element's code, so "tbytes" is 8192 + 17 = 8209. The empty name
// gives 13, and a name such as "tstringlist" gives 22.
TEST(ScriptValues, DeclaredTypeNames) {
  struct Case {
    const char16_t* Name;
    int Code;
  } cases[] = {
      {u"array", 8192},  {u"ansistring", 256}, {u"rawbytestring", 256}, {u"boolean", 11},
      {u"byte", 17},     {u"cardinal", 19},    {u"char", 18},           {u"currency", 6},
      {u"double", 5},    {u"extended", 10},    {u"hstring", 258},       {u"string", 258},
      {u"integer", 3},   {u"longint", 3},      {u"set", 3},             {u"int64", 20},
      {u"pointer", 20},  {u"pchar", 8},        {u"widestring", 8},      {u"single", 4},
      {u"smallint", 2},  {u"tdatetime", 7},    {u"tbytes", 8209},       {u"variant", 12},
      {u"word", 2},      {u"", 13},            {u"tstringlist", 22},
  };
  for (const Case& c : cases) EXPECT_EQ(TypeNameToVarType(c.Name), c.Code) << StringToUTF8(c.Name);
}

TEST(ScriptValues, Coercion) {
  TExVariables vars(nullptr);
  // Each call adds another slot named "x", as adding never reuses one of the same name. The lambda
  // returns a copy of the value, which does not depend on the slot afterwards.
  auto declared = [&](int Type, const Variant& V) {
    TExVariable* x = vars.AddLocalVariable(u"x", Type);
    x->SetValue(V);
    return x->FValue;
  };
  // Code 2 is a signed 16-bit integer, so 40000 wraps to 40000 - 65536 = -25536.
  Variant w = declared(TypeNameToVarType(u"word"), Variant(40000));
  EXPECT_EQ(w.VarType(), 2);
  EXPECT_EQ(w.AsInt64(), -25536);
  // Code 18 is unsigned, so the same 40000 fits and stays.
  Variant c = declared(TypeNameToVarType(u"char"), Variant(40000));
  EXPECT_EQ(c.VarType(), 18);
  EXPECT_EQ(c.AsInt64(), 40000);
  // The value is rounded to float but kept as a double, code 5. The expected number is therefore
  // 0.1f widened, which differs from the double 0.1.
  Variant s = declared(TypeNameToVarType(u"single"), Variant(0.1));
  EXPECT_EQ(s.VarType(), 5);
  EXPECT_EQ(s.VDouble(), static_cast<double>(0.1f));
  Variant a = declared(TypeNameToVarType(u"ansistring"), Variant::Null());
  EXPECT_EQ(a.VarType(), 258);
  EXPECT_EQ(a.AsString(), u"");
  // Text keeps the slot's code 256, whereas the Null above became an empty string of code 258.
  EXPECT_EQ(declared(256, Variant(u"x")).VarType(), 256);
  Variant ws = declared(TypeNameToVarType(u"widestring"), Variant(5));
  EXPECT_EQ(ws.VarType(), 258);
  EXPECT_EQ(ws.AsString(), u"5");
  EXPECT_EQ(declared(TypeNameToVarType(u"pchar"), Variant(5)).AsString(), u"5");
  // An untyped variable keeps whatever it is given, codes 22 and 23 too.
  EXPECT_EQ(declared(0, Variant::FromInt(varObject, 77)).VarType(), varObject);
  // The number has a bit above the low 32, so narrowing it on the way would leave 2.
  Variant r = declared(0, Variant::FromInt(varRange, 0x100000002));
  EXPECT_EQ(r.VarType(), varRange);
  EXPECT_EQ(r.Bits(), 0x100000002u);
  EXPECT_EQ(declared(3, Variant(2.5)).AsInt64(), 2);  // rounded half to even
  // A byte keeps the value modulo 256: 300 - 256 = 44. Likewise -1 in the unsigned 32-bit slot
  // below becomes 4294967295.
  EXPECT_EQ(declared(17, Variant(300)).AsInt64(), 44);
  EXPECT_EQ(declared(19, Variant(-1)).AsInt64(), 4294967295LL);
  EXPECT_EQ(declared(11, Variant(u"True")).VarType(), varBoolean);
  // Currency counts ten-thousandths, so 1.5 is 15000.
  EXPECT_EQ(declared(6, Variant(1.5)).AsCurrency(), 15000);
}

TEST(ScriptValues, FailedCoercionChangesNothing) {
  TExVariables vars(nullptr);
  TExVariable* x = vars.AddLocalVariable(u"x", 3);
  int sets = 0;
  // The slot is given the address of this local event, so the event has to outlive the assignments
  // below.
  THtGetSetVarEvent onSet = [&](TExVariable*) { ++sets; };
  x->fOnSetVar = &onSet;
  x->SetValue(Variant(7));
  // Conversion comes before both the store and the event: after the throw the slot still holds 7
  // and the count is still 1.
  EXPECT_THROW(x->SetValue(Variant(u"seven")), EVariantTypeCastError);
  EXPECT_EQ(x->FValue.AsInt64(), 7);
  EXPECT_EQ(sets, 1);
  // A number too large for the slot raises a different exception from text that is no number.
  EXPECT_THROW(x->SetValue(Variant(1e30)), EIntOverflow);
}

TEST(ScriptValues, ObjectsInValues) {
  THtScriptUnit unit;  // any object
  const Variant o = ObjectToVar(&unit);
  EXPECT_EQ(o.VarType(), varObject);
  EXPECT_EQ(VarToObject(o), &unit);
  EXPECT_EQ(VarToObjectOrNil(Variant::Null()), nullptr);
  EXPECT_EQ(VarToObjectOrNil(Variant()), nullptr);
  EXPECT_EQ(VarToObjectOrNil(ObjectToVar(nullptr)), nullptr);
  // Gives an empty string when nothing is raised, so a missing exception fails the comparison with
  // the expected message.
  auto message = [](auto F) -> String {
    try {
      F();
    } catch (const EHtScriptException& e) {
      return e.Message();
    }
    return String();
  };
  EXPECT_EQ(message([] { VarToObject(Variant(u"abc")); }), u"Object instance expected");
  EXPECT_EQ(message([] { VarToObject(ObjectToVar(nullptr)); }), u"Object is nul");
  // The "OrNil" form forgives Null, empty and nil objects, but still raises for a value of another
  // kind.
  EXPECT_EQ(message([] { VarToObjectOrNil(Variant(1.5)); }), u"Object instance expected");
  EXPECT_FALSE(VarIsAssignedObject(Variant()));
  EXPECT_FALSE(VarIsAssignedObject(ObjectToVar(nullptr)));
  EXPECT_TRUE(VarIsAssignedObject(o));
  EXPECT_EQ(message([] { VarIsAssignedObject(Variant(u"x")); }), u"Variant is not of object type");

  TExVariables vars(nullptr);
  TExVariable* x = vars.AddLocalVariable(u"x", 0);
  x->SetValue(ObjectToVar(nullptr));
  EXPECT_EQ(message([&] { x->GetAsObject(); }), u"Object x is null");
  x->SetValue(Variant(u"abc"));
  EXPECT_EQ(message([&] { x->GetAsObject(); }), u"Object instance expected");
  // The unit lives on the stack, so the slot must not take ownership of it, unlike the record
  // wrappers in the next test.
  x->SetAsObject(&unit);
  EXPECT_EQ(x->GetAsObject(), &unit);
  EXPECT_TRUE(x->IsObject());
  EXPECT_FALSE(x->IsRecord);
}

TEST(ScriptValues, OwnedRecordIsFreedWhenReplaced) {
  TExVariables vars(nullptr);
  TExVariable* x = vars.AddLocalVariable(u"x", 0);
  x->SetAsObject(new THtRecordWrapper);  // owned: freed below (LeakSanitizer checks)
  EXPECT_TRUE(x->IsRecord);
  x->SetValue(Variant(1));
  EXPECT_FALSE(x->IsRecord);
  x->SetAsObject(new THtRecordWrapper);  // freed with the list
}

TEST(ScriptValues, DataTypeNames) {
  TExVariables vars(nullptr);
  // 8195 is 8192 + 3, an array of the type with code 3.
  EXPECT_EQ(vars.AddLocalVariable(u"a", 8195)->DataTypeAsString(), u"array of Integer");
  EXPECT_EQ(vars.AddLocalVariable(u"b", 258)->DataTypeAsString(), u"String");
  EXPECT_EQ(vars.AddLocalVariable(u"c", 14)->DataTypeAsString(), u"");
  TScriptClass cls(u"TFoo", nullptr);
  TExVariable* d = vars.AddLocalVariable(u"d", 22);
  // With a class attached, its name is reported for the slot.
  d->fDataClass = &cls;
  EXPECT_EQ(d->DataTypeAsString(), u"TFoo");
}
