// The reflection registry: lookups through metaclasses, members along the
// ancestors, types of C++ members and the value type.
#include <gtest/gtest.h>

#include <vector>

#include "base/exceptions.h"
#include "base/reflection.h"

namespace ht {

HT_ENUM(TRflColor, uint8_t, rcRed, rcGreen)

struct TRflPair {
  int A = 1;
  String B = u"b";
};

class TRflAnimal : public TObject {
  HT_SIMPLE_CLASS(TRflAnimal)
 public:
  String Name = u"generic";
  int Legs() const { return 4; }
};

// A second base before TObject: getters must still find their object.
struct TRflMixin {
  virtual ~TRflMixin() = default;
  // Together with the vtable pointer, this data puts the TObject part of a TRflDog at a non-zero
  // offset. A getter that took the TObject address for the address of the dog would read the wrong
  // bytes.
  int64_t Padding[3] = {1, 2, 3};
};

class TRflDog : public TRflMixin, public TRflAnimal {
  HT_SIMPLE_CLASS(TRflDog)
 public:
  TRflColor Color = rcGreen;
  std::vector<double> Weights{1.5, 2};
  TRflPair Pair;
  TRflAnimal* Friend = nullptr;
};

HT_IMPLEMENT_SIMPLE_CLASS(TRflAnimal, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TRflDog, TRflAnimal)

namespace {

class ReflectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtest calls this again when tests are repeated in one process; the flag limits registration
    // to once per process.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterRttiEnum<TRflColor>(u"TRflColor");
    RegisterRttiRecord<TRflPair>(u"TRflPair").Field(u"A", &TRflPair::A).Field(u"B", &TRflPair::B);
    RegisterRtti<TRflAnimal>()
        .Field(u"Name", &TRflAnimal::Name)
        .Property(u"Legs", TypeInfo<int>(), [](const TRflAnimal& A) { return A.Legs(); });
    // Lists just the members the dog itself declares. Name and Legs stay with TRflAnimal and are
    // reached by walking up from the dog's class.
    RegisterRtti<TRflDog>()
        .Field(u"Color", &TRflDog::Color, mvPublished)
        .Field(u"Weights", &TRflDog::Weights)
        .Field(u"Pair", &TRflDog::Pair, mvProtected)
        .Field(u"Friend", &TRflDog::Friend);
  }
};

TEST_F(ReflectionTest, ClassesAreFoundThroughTheObjectsClass) {
  TRflDog dog;
  const TObject* o = &dog;
  // ClassType is asked through a TObject pointer, so the lookup starts from the object's actual
  // class. The lookup by name ignores case and ends at the same entry, while TObject, which this
  // suite does not register, gives null.
  const TRttiClass* info = FindRttiClass(o->ClassType());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Class, TRflDog::StaticClass());
  EXPECT_EQ(FindRttiClass(u"trfldog"), info);
  EXPECT_EQ(FindRttiClass(TObject::StaticClass()), nullptr);
  // Members of ancestors are found from the derived class.
  const TRttiMember* legs = FindRttiMember(o->ClassType(), u"legs");
  ASSERT_NE(legs, nullptr);
  EXPECT_EQ(legs->Kind, mkProperty);
  EXPECT_EQ(legs->Visibility, mvPublished);
  EXPECT_EQ(legs->TypeName(), u"Integer");
  EXPECT_EQ(legs->Getter(o).AsInteger(), 4);
  EXPECT_EQ(FindRttiMember(o->ClassType(), u"nothing"), nullptr);
}

TEST_F(ReflectionTest, MembersReadTheirValues) {
  TRflDog dog;
  dog.Name = u"Rex";
  TRflAnimal other;
  dog.Friend = &other;
  const TObject* o = &dog;
  // N must name a registered member, since the lookup result is used without a null check.
  auto get = [&](StringView N) { return FindRttiMember(o->ClassType(), N)->Getter(o); };
  EXPECT_EQ(get(u"Name").ToString(), u"Rex");
  TValue color = get(u"Color");
  EXPECT_EQ(color.Kind(), vkEnumeration);
  EXPECT_EQ(color.ToString(), u"rcGreen");
  EXPECT_EQ(FindRttiMember(o->ClassType(), u"Color")->TypeName(), u"TRflColor");
  TValue w = get(u"Weights");
  ASSERT_EQ(w.Kind(), vkArray);
  // For an array value Type is the type of the elements, whereas the member's own Type, checked
  // below, is the dynamic array.
  EXPECT_EQ(w.Type()->Name, u"Double");
  ASSERT_EQ(w.Count(), 2);
  EXPECT_EQ(w.Items()[0].ToString(), u"1.5");
  EXPECT_EQ(FindRttiMember(o->ClassType(), u"Weights")->Type->Kind, tkDynArray);
  TValue pair = get(u"Pair");
  ASSERT_EQ(pair.Kind(), vkRecord);
  EXPECT_EQ(pair.Type()->Name, u"TRflPair");
  // Record items follow the order of the Field calls: A is item 0 and B is item 1.
  EXPECT_EQ(pair.Items()[1].ToString(), u"b");
  EXPECT_FALSE(FindRttiMember(o->ClassType(), u"Pair")->IsVisible());
  TValue f = get(u"Friend");
  EXPECT_EQ(f.Kind(), vkObject);
  EXPECT_EQ(f.AsObject(), &other);
  EXPECT_EQ(FindRttiMember(o->ClassType(), u"Friend")->Type->ClassRef, TRflAnimal::StaticClass());
}

TEST(Reflection, ValueTexts) {
  struct TCase {
    TValue V;
    const char16_t* Text;
  };
  // An ordinal beyond the names, such as 9 for an enum of two, gives empty text rather than an
  // error.
  const TCase cases[] = {
      {TValue::Integer(-12), u"-12"},     {TValue::Float(2.5), u"2.5"},
      {TValue::Float(0.1), u"0.1"},       {TValue::Float(1e20), u"1E+20"},
      {TValue::Boolean(true), u"True"},   {TValue::Str(u"s"), u"s"},
      {TValue(), u""},                    {TValue::Enumeration(1, &EnumNames<TRflColor>()), u"rcGreen"},
      {TValue::Enumeration(9, &EnumNames<TRflColor>()), u""},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.V.ToString(), c.Text);
  EXPECT_EQ(NamedType(tkFloat, u"TDateTime"), DateTimeType());
  EXPECT_NE(DateTimeType(), DateType());
  EXPECT_EQ(TypeInfo<bool>()->Kind, tkEnumeration);
  EXPECT_EQ(TypeInfo<int64_t>()->Kind, tkInt64);
  EXPECT_EQ(TypeInfo<std::vector<String>>()->ElementType, TypeInfo<String>());
}

TEST(Reflection, ByteStringsPassAsBytes) {
  // The routine returns its argument doubled, so one result shows the conversion both in and out.
  // In the first row U+00E9 becomes byte E9 and U+20AC becomes '?', and the pair comes back twice.
  TRttiMethod m = MakeRttiRoutine(u"Twice", [](const RawByteString& S) { return S + S; });
  EXPECT_EQ(m.Params[0].Type->Name, u"RawByteString");
  struct TCase {
    TValue Arg;
    RawByteString Result;
  };
  // Text gives one byte per character (above 255: '?'); bytes stay bytes.
  const TCase cases[] = {
      {TValue::Str(u"\u00e9\u20ac"), "\xe9?\xe9?"},
      {TValue::Var(Variant::FromRawString("\xc3\xa9")), "\xc3\xa9\xc3\xa9"},
      {TValue(), ""},
  };
  // Copied because the table is const and Invoke takes a pointer to arguments it may write to.
  for (TCase c : cases) {
    const TValue r = m.Invoke(nullptr, &c.Arg, 1);
    ASSERT_EQ(r.Kind(), vkVariant);
    EXPECT_EQ(r.AsVariant().VarType(), varString);
    EXPECT_EQ(r.AsVariant().RawString(), c.Result);
  }
  // A number is not turned into text for a byte string parameter; the call raises instead.
  TValue number = TValue::Integer(1);
  EXPECT_THROW(m.Invoke(nullptr, &number, 1), EInvalidCast);
}

}  // namespace
}  // namespace ht
