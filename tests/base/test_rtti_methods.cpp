// Methods in the reflection registry: their declarations, invokers that
// convert values to the C++ parameters, var parameters written back,
// constructors through metaclasses, and writable members.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/reflection.h"

namespace ht {

// The ordinals 0, 1 and 2 become bits 1, 2 and 4 in a TSet, which is what the set checks below
// compute with.
HT_ENUM(TMthFlag, uint8_t, mfA, mfB, mfC)

struct TMthPoint {
  // The members are registered in this order, so Left is item 0 and Top item 1 of a record value.
  // It must stay an aggregate for Origin to build it from braces.
  int Left = 0;
  int Top = 0;
};

class TMthShape;
// The class reference type for shapes. Its virtual Create lets code holding just a class pointer
// build whichever class that pointer stands for, and the registered constructor relies on this.
class TMthShapeClass : public TClass {
 public:
  using TClass::TClass;
  virtual TMthShape* Create(int Size) const = 0;
};
// Supplies Create for one concrete class. T must derive from TMthShape and be constructible from
// an int.
template <class T>
class TMthShapeClassOf : public TMthShapeClass {
 public:
  using TMthShapeClass::TMthShapeClass;
  TMthShape* Create(int Size) const override { return NewObject<T>(Size); }
};

class TMthShape : public TObject {
  HT_CLASS(TMthShape, TMthShapeClass)
 public:
  explicit TMthShape(int ASize) : Size(ASize) {}
  int Size;
  String Caption;
  TSet<TMthFlag> Flags;

  // The result leaves B out and the change to B leaves the result alone, so a test can tell a
  // wrong return value from a lost write-back.
  int Add(int A, int& B) {
    ++B;
    return Size + A;
  }
  // The non-const reference is what makes S a var parameter; the const on the method concerns the
  // shape alone.
  void Rename(String& S) const { S = S + u"!"; }
  int Count(const std::vector<int>& Items) const { return static_cast<int>(Items.size()); }
  String Join(const std::vector<String>& Items) const {
    String r;
    for (const String& s : Items) r += s;
    return r;
  }
  // Returns the set as a mask with member n at bit n, so {mfA, mfC} gives 1 + 4 = 5.
  int Bits(TSet<TMthFlag> F) const { return static_cast<int>(F.Bits().to_ulong()); }
  TMthPoint Origin() const { return {Size, -Size}; }
  int Sum(TMthPoint P) const { return P.Left + P.Top; }
  // Takes a TMthShape rather than a TObject, so the invoker has to check the class of the object
  // it is given.
  bool Same(TMthShape* Other) const { return Other == this; }
  Char First(Char C) const { return C; }
  static int Twice(int X) { return X * 2; }
  TMthShape* Self() { return this; }
  // Returns a new object that the caller must free, unlike Self, which returns the shape it was
  // called on.
  TMthShape* Grown(int By) const { return NewObject<TMthShape>(Size + By); }
  String Tagged(const String& S) const { return S + u"#" + IntToStr(Size); }
};

// Adds no members of its own, so a lookup that starts here and finds Add or Create has gone up to
// TMthShape.
class TMthSquare : public TMthShape {
  HT_CLASS(TMthSquare, TMthShapeClass)
 public:
  using TMthShape::TMthShape;
};

// Unrelated to TMthShape; it serves as the wrong class, both as an argument and as a class
// reference.
class TMthOther : public TObject {
  HT_SIMPLE_CLASS(TMthOther)
};

HT_IMPLEMENT_CLASS(TMthShape, TMthShapeClassOf<TMthShape>, TObject)
HT_IMPLEMENT_CLASS(TMthSquare, TMthShapeClassOf<TMthSquare>, TMthShape)
HT_IMPLEMENT_SIMPLE_CLASS(TMthOther, TObject)

namespace {

class RttiMethodTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterRttiEnum<TMthFlag>(u"TMthFlag");
    RegisterRttiRecord<TMthPoint>(u"TMthPoint")
        .Field(u"Left", &TMthPoint::Left)
        .Field(u"Top", &TMthPoint::Top);
    // Names are given by hand because C++ signatures carry none; types, flags and the result come
    // from the member pointers. The Create factory takes the class reference first, and that
    // leading parameter gets no name in the list. Size is a property with a second lambda as its
    // setter.
    RegisterRtti<TMthShape>()
        .Field(u"Caption", &TMthShape::Caption, mvPublished)
        .Field(u"Flags", &TMthShape::Flags)
        .Property(
            u"Size", TypeInfo<int>(), [](const TMthShape& S) { return S.Size; },
            [](TMthShape& S, int V) { S.Size = V; })
        .Constructor(u"Create", [](const TMthShapeClass* C, int Size) { return C->Create(Size); },
                     {u"Size"})
        .Method(u"Add", &TMthShape::Add, {u"A", u"B"})
        .Method(u"Rename", &TMthShape::Rename, {u"S"})
        .Method(u"Count", &TMthShape::Count, {u"Items"})
        .Method(u"Join", &TMthShape::Join, {u"Items"})
        .Method(u"Bits", &TMthShape::Bits, {u"F"})
        .Method(u"Origin", &TMthShape::Origin)
        .Method(u"Sum", &TMthShape::Sum, {u"P"})
        .Method(u"Same", &TMthShape::Same, {u"Other"})
        .Method(u"First", &TMthShape::First, {u"C"})
        .Method(u"Twice", &TMthShape::Twice, {u"X"})
        .Method(u"Self", &TMthShape::Self)
        .Method(u"Grown", &TMthShape::Grown, {u"By"})
        .Method(u"Tagged", &TMthShape::Tagged, {u"S"});
    // Only its own class: no class reference in the factory.
    RegisterRtti<TMthSquare>().Constructor(u"Make", [] { return NewObject<TMthSquare>(7); });
  }

  // Args is this helper's own copy, so what a var parameter writes reaches the caller only through
  // a TValue::Ref slot pointing at the caller's value. Tests that want to see the argument itself
  // change call Invoke directly.
  static TValue Call(TMthShape& S, StringView Name, std::vector<TValue> Args) {
    const TRttiMethod* m = FindRttiMethod(S.ClassType(), Name);
    EXPECT_NE(m, nullptr) << StringToUTF8(Name);
    // The cast to TObject matters: the instance is handed over as a TObject address, the same form
    // that getters and setters take.
    return m->Invoke(static_cast<TObject*>(&S), Args.data(), static_cast<int>(Args.size()));
  }
};

TEST_F(RttiMethodTest, DeclarationsComeFromTheSignature) {
  // Lower case and the derived class are both deliberate: the search ignores case and continues
  // into the ancestor, where Add is registered.
  const TRttiMethod* add = FindRttiMethod(TMthSquare::StaticClass(), u"add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->Kind, mkFunction);
  EXPECT_FALSE(add->IsStatic);
  ASSERT_EQ(add->ParamCount(), 2);
  EXPECT_EQ(add->Params[0].Name, u"A");
  // A parameter taken by value has no flags, while int& is marked pfVar. A const reference to a
  // vector, as in Join below, is both pfConst and pfArray.
  EXPECT_TRUE(add->Params[0].Flags.Empty());
  EXPECT_EQ(add->Params[1].Name, u"B");
  EXPECT_TRUE(add->Params[1].Flags.Contains(pfVar));
  EXPECT_EQ(add->ReturnType->Name, u"Integer");

  const TRttiMethod* join = FindRttiMethod(TMthShape::StaticClass(), u"Join");
  EXPECT_TRUE(join->Params[0].Flags.Contains(pfConst));
  EXPECT_TRUE(join->Params[0].Flags.Contains(pfArray));
  EXPECT_EQ(join->Params[0].Type->ElementType, TypeInfo<String>());

  const TRttiMethod* rename = FindRttiMethod(TMthShape::StaticClass(), u"Rename");
  EXPECT_EQ(rename->Kind, mkProcedure);
  EXPECT_EQ(rename->ReturnType, nullptr);

  const TRttiMethod* twice = FindRttiMethod(TMthShape::StaticClass(), u"Twice");
  EXPECT_EQ(twice->Kind, mkClassFunction);
  EXPECT_TRUE(twice->IsStatic);
  TValue four = TValue::Integer(4);
  // A static method needs no object, so null is passed for the instance.
  EXPECT_EQ(twice->Invoke(nullptr, &four, 1).AsInteger(), 8);

  const TRttiMethod* create = FindRttiMethod(TMthShape::StaticClass(), u"Create");
  EXPECT_EQ(create->Kind, mkConstructor);
  ASSERT_EQ(create->ParamCount(), 1);  // the class reference is no parameter
  EXPECT_EQ(create->Params[0].Name, u"Size");
  // The result type comes from the factory's declared return type, which is TMthShape even when a
  // square is created.
  EXPECT_EQ(create->ReturnType->ClassRef, TMthShape::StaticClass());

  const TRttiType* set = FindRttiMember(TMthShape::StaticClass(), u"Flags")->Type;
  EXPECT_EQ(set->Kind, tkSet);
  EXPECT_EQ(set->SetSize, 1);
  EXPECT_EQ(set->Name, u"set of TMthFlag");

  // The unit name is the directory that directly holds the source file, here base. A path without
  // a directory gives an empty name.
  EXPECT_EQ(FindRttiClass(TMthShape::StaticClass())->UnitName, u"base");
  EXPECT_EQ(UnitNameOf("/x/Source/htxml/xmlobject.cpp"), u"htxml");
  EXPECT_EQ(UnitNameOf("plain.cpp"), u"");
}

TEST_F(RttiMethodTest, InvokersConvertArgumentsAndWriteVarsBack) {
  TMthShape s(10);
  TValue b = TValue::Integer(5);
  // With Size 10 and A 1 the result is 11, and b goes from 5 to 6 through the slot.
  TValue r = Call(s, u"Add", {TValue::Integer(1), TValue::Ref(&b)});
  EXPECT_EQ(r.AsInteger(), 11);
  EXPECT_EQ(b.AsInteger(), 6);
  // A variant argument converts by the variant's own rules.
  std::vector<TValue> args{TValue::Var(Variant(String(u"2"))), TValue::Integer(0)};
  // The text "2" inside a variant becomes 2, so the result is 10 + 2 = 12. A plain string value is
  // refused for the same parameter, as the table of failing calls shows.
  EXPECT_EQ(FindRttiMethod(s.ClassType(), u"Add")->Invoke(static_cast<TObject*>(&s), args.data(), 2)
                .AsInteger(),
            12);
  EXPECT_EQ(args[1].AsInteger(), 1);  // no slot: the argument itself is written

  TValue text = TValue::Str(u"ab");
  // A procedure yields an empty value; the changed text comes back only through the slot.
  EXPECT_TRUE(Call(s, u"Rename", {TValue::Ref(&text)}).IsEmpty());
  EXPECT_EQ(text.AsStringRaw(), u"ab!");

  std::vector<TValue> three{TValue::Integer(1), TValue::Integer(2), TValue::Integer(3)};
  EXPECT_EQ(Call(s, u"Count", {TValue::Array(TypeInfo<int>(), three)}).AsInteger(), 3);
  std::vector<TValue> strs{TValue::Str(u"x"), TValue::Str(u"y")};
  EXPECT_EQ(Call(s, u"Join", {TValue::Array(TypeInfo<String>(), strs)}).AsStringRaw(), u"xy");

  // A set from its member ordinals or from its bits.
  std::vector<TValue> members{TValue::Integer(0), TValue::Integer(2)};
  // An array is read as ordinals, so 0 and 2 set bits 1 and 4, which makes 5. A bare integer is
  // read as the mask itself: the 2 in the next call means mfB and comes back as 2, whereas as an
  // ordinal it would have given 4.
  EXPECT_EQ(Call(s, u"Bits", {TValue::Array(TypeInfo<int>(), members)}).AsInteger(), 5);
  EXPECT_EQ(Call(s, u"Bits", {TValue::Integer(2)}).AsInteger(), 2);

  // Records travel as values both ways.
  TValue origin = Call(s, u"Origin", {});
  ASSERT_EQ(origin.Kind(), vkRecord);
  EXPECT_EQ(origin.Items()[0].AsInteger(), 10);
  // The type is borrowed from the value Origin returned, and the items must follow its field
  // order: Left 3 and Top 4 add up to 7.
  EXPECT_EQ(Call(s, u"Sum", {TValue::Record(origin.Type(), {TValue::Integer(3), TValue::Integer(4)})})
                .AsInteger(),
            7);

  EXPECT_TRUE(Call(s, u"Same", {TValue::Object(&s)}).AsBoolean());
  // An empty value passes as a null object pointer, which differs from this, so Same answers
  // false.
  EXPECT_FALSE(Call(s, u"Same", {TValue()}).AsBoolean());
  // An empty string becomes character zero and a single character its code. Longer text is
  // refused, since it cannot fit one Char.
  EXPECT_EQ(Call(s, u"First", {TValue::Str(u"")}).AsInteger(), 0);
  EXPECT_EQ(Call(s, u"First", {TValue::Str(u"q")}).AsInteger(), u'q');
}

TEST_F(RttiMethodTest, UnconvertibleArgumentsRaiseInvalidCast) {
  TMthShape s(1);
  TMthOther other;
  TValue b = TValue::Integer(0);
  struct TCase {
    const char16_t* Method;
    std::vector<TValue> Args;
  };
  const TCase cases[] = {
      {u"Add", {TValue::Str(u"1"), TValue::Ref(&b)}},          // string for an integer
      {u"Add", {TValue::Integer(1)}},                           // too few
      {u"Same", {TValue::Object(&other)}},                      // object of another class
      {u"Same", {TValue::Integer(3)}},                          // no object at all
      {u"Sum", {TValue::Integer(3)}},                           // no record
      {u"Count", {TValue::Str(u"abc")}},                        // no array
      {u"First", {TValue::Str(u"ab")}},                         // more than one character
      {u"Add", {TValue::Var(Variant(String(u"x"))), TValue::Ref(&b)}},  // variant that is no number
  };
  for (const TCase& c : cases) {
    std::vector<TValue> args = c.Args;
    bool raised = false;
    try {
      Call(s, c.Method, args);
    } catch (const EInvalidCast&) {
      raised = true;
    } catch (const Exception&) {
      raised = true;  // the variant's own conversion error
    }
    EXPECT_TRUE(raised) << StringToUTF8(c.Method);
  }
  // Both rows that carry b fail on A, the argument before it. b still being 0 shows that Add did
  // not run its increment.
  EXPECT_EQ(b.AsInteger(), 0);  // a failed call writes nothing back
}

TEST_F(RttiMethodTest, ConstructorsCreateTheClassTheyAreGiven) {
  // For a constructor the first argument of Invoke is the class to create instead of an instance.
  // Create is registered on TMthShape alone, so the lookup from the square finds the ancestor's
  // entry.
  const TRttiMethod* create = FindRttiMethod(TMthSquare::StaticClass(), u"Create");
  TValue size = TValue::Integer(3);
  // Registered on the ancestor, asked for the derived class.
  TValue made = create->Invoke(const_cast<TClass*>(static_cast<const TClass*>(TMthSquare::StaticClass())),
                               &size, 1);
  // The caller owns what a constructor returns, so it is put under a unique_ptr at once; a failing
  // check below then leaks nothing.
  std::unique_ptr<TObject> square(made.AsObject());
  ASSERT_NE(square, nullptr);
  // The class that was passed decides what is built, not the class the constructor is registered
  // on.
  EXPECT_EQ(square->ClassType(), TMthSquare::StaticClass());
  EXPECT_EQ(static_cast<TMthShape*>(square.get())->Size, 3);

  // A class outside the hierarchy is refused.
  EXPECT_THROW(create->Invoke(const_cast<TClass*>(static_cast<const TClass*>(TMthOther::StaticClass())),
                              &size, 1),
               EInvalidCast);

  // Its factory takes no class reference and no arguments, so Invoke works with null for both and
  // the class is fixed. The size 7 comes from the factory.
  const TRttiMethod* make = FindRttiMethod(TMthSquare::StaticClass(), u"Make");
  EXPECT_EQ(make->ParamCount(), 0);
  std::unique_ptr<TObject> own(make->Invoke(nullptr, nullptr, 0).AsObject());
  EXPECT_EQ(own->ClassType(), TMthSquare::StaticClass());
}

TEST_F(RttiMethodTest, MembersAreWrittenThroughTheirSetters) {
  TMthShape s(1);
  TObject* o = &s;
  FindRttiMember(o->ClassType(), u"Caption")->Setter(o, TValue::Str(u"x"));
  EXPECT_EQ(s.Caption, u"x");
  // This goes through the setter lambda registered with the property, while Caption and Flags are
  // fields written through their member pointers.
  FindRttiMember(o->ClassType(), u"Size")->Setter(o, TValue::Integer(9));
  EXPECT_EQ(s.Size, 9);
  // Ordinals 1 and 2 set mfB and mfC. Reading the member back gives the mask 2 + 4 = 6, not the
  // list that was written.
  std::vector<TValue> members{TValue::Integer(1), TValue::Integer(2)};
  FindRttiMember(o->ClassType(), u"Flags")->Setter(o, TValue::Array(TypeInfo<int>(), members));
  EXPECT_EQ(s.Flags, (TSet<TMthFlag>{mfB, mfC}));
  EXPECT_EQ(FindRttiMember(o->ClassType(), u"Flags")->Getter(o).AsInteger(), 6);

  // Handlers read and set an exception's message through the registry.
  EConvertError e(u"bad");
  TObject* eo = &e;
  // The suite's set-up does not register this class; the lookup relies on the registry already
  // knowing Message for exceptions.
  const TRttiMember* msg = FindRttiMember(eo->ClassType(), u"Message");
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->Getter(eo).AsStringRaw(), u"bad");
  msg->Setter(eo, TValue::Str(u"worse"));
  EXPECT_EQ(e.Message(), u"worse");
}

TEST(RttiRoutine, FreeRoutinesShareTheInvoker) {
  TRttiMethod twice = MakeRttiRoutine(u"Twice", [](int X) { return X * 2; }, {u"X"});
  EXPECT_EQ(twice.Kind, mkFunction);
  EXPECT_EQ(twice.Params[0].Name, u"X");
  TValue four = TValue::Integer(4);
  EXPECT_EQ(twice.Invoke(nullptr, &four, 1).AsInteger(), 8);
  // Parameter names are optional. Without them the first parameter is called P1.
  TRttiMethod proc = MakeRttiRoutine(u"Inc", [](int& X) { ++X; });
  EXPECT_EQ(proc.Kind, mkProcedure);
  EXPECT_EQ(proc.Params[0].Name, u"P1");
  // The variant holds text. The routine receives 5, and the write-back through the slot replaces
  // the variant with the integer 6, so the kind of the caller's value changes as well as its
  // content.
  TValue five = TValue::Var(Variant(String(u"5")));
  TValue slot = TValue::Ref(&five);
  EXPECT_TRUE(proc.Invoke(nullptr, &slot, 1).IsEmpty());
  EXPECT_EQ(five.Kind(), vkInteger);
  EXPECT_EQ(five.AsInteger(), 6);
}

TEST_F(RttiMethodTest, SimpleShapesAreCalledDirectly) {
  // A shape tells the caller which C++ types stand behind the untyped pointers given to Direct,
  // which bypasses TValue. Direct is set exactly when the shape is not rsNone, so a caller must
  // check the shape before using it.
  struct TCase {
    const char16_t* Name;
    TRttiShape Shape;
  };
  // Var parameters, records, sets and two-integer signatures have no direct form.
  const TCase cases[] = {{u"Self", rsObject},  {u"Grown", rsIntObject}, {u"Tagged", rsStringString},
                         {u"Add", rsNone},     {u"Origin", rsNone},     {u"Bits", rsNone},
                         {u"Twice", rsNone},   {u"First", rsNone},      {u"Rename", rsNone}};
  for (const TCase& c : cases) {
    const TRttiMethod* m = FindRttiMethod(TMthShape::StaticClass(), c.Name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Shape, c.Shape) << StringToUTF8(c.Name);
    EXPECT_EQ(static_cast<bool>(m->Direct), c.Shape != rsNone) << StringToUTF8(c.Name);
  }
  TMthShape s(3);
  // The conversion to TObject has to happen before the type is lost in void*, because no later
  // cast can adjust the address.
  void* self = static_cast<TObject*>(&s);
  // An object result is written as a TObject pointer, so the variable must have that type although
  // Self and Grown return TMthShape.
  TObject* r = nullptr;
  FindRttiMethod(s.ClassType(), u"Self")->Direct(self, nullptr, nullptr, &r);
  EXPECT_EQ(r, &s);
  // Integer arguments are read as 64 bits even where the method takes an int, so pointing at a
  // plain int here would read past it. The new shape has size 3 + 2 = 5.
  const int64_t by = 2;
  FindRttiMethod(s.ClassType(), u"Grown")->Direct(self, &by, nullptr, &r);
  EXPECT_EQ(static_cast<TMthShape*>(r)->Size, 5);
  // Grown made this object for the caller. The earlier result, from Self, was s itself and must
  // not be freed.
  FreeObject(r);
  const String arg = u"x";
  String text;
  FindRttiMethod(s.ClassType(), u"Tagged")->Direct(self, &arg, nullptr, &text);
  EXPECT_EQ(text, u"x#3");
  // Free routines of the shapes registered routines are called in.
  struct TRoutineCase {
    TRttiMethod M;
    TRttiShape Shape;
  };
  // The direct calls below pick rows 0, 2 and 4 by index, so new rows belong at the end. The last
  // row has a var parameter and therefore no shape.
  const TRoutineCase routines[] = {
      {MakeRttiRoutine(u"F", [](double X) { return X / 2; }), rsFloatFloat},
      {MakeRttiRoutine(u"F", [](int I) { return IntToStr(I); }), rsIntString},
      {MakeRttiRoutine(u"F", [](const String& A, const String& B) { return static_cast<int>(A.size() + B.size()); }),
       rsStringsInt},
      {MakeRttiRoutine(u"F", [](double X) { return static_cast<int>(X); }), rsFloatInt},
      {MakeRttiRoutine(u"F", [] { return int64_t(1) << 40; }), rsInt64},
      {MakeRttiRoutine(u"F", [] { return true; }), rsBoolean},
      {MakeRttiRoutine(u"F", [](String& S) { return S; }), rsNone},
  };
  for (const TRoutineCase& c : routines) EXPECT_EQ(c.M.Shape, c.Shape);
  const double x = 5;
  double half = 0;
  routines[0].M.Direct(nullptr, &x, nullptr, &half);
  EXPECT_EQ(half, 2.5);
  const String a = u"ab", b = u"c";
  // The slot for an integer result is 64 bits wide although the routine in row 2 returns int. Two
  // characters plus one give 3.
  int64_t len = 0;
  routines[2].M.Direct(nullptr, &a, &b, &len);
  EXPECT_EQ(len, 3);
  // 1 << 40 does not fit in 32 bits, so this would fail if the result were narrowed on the way.
  routines[4].M.Direct(nullptr, nullptr, nullptr, &len);
  EXPECT_EQ(len, int64_t(1) << 40);
}

}  // namespace
}  // namespace ht
