/*
 * Checks how Variant values convert, calculate, compare, nest and copy, mostly against results
 * written out as literals. A typical case builds operands, passes them to a Var function and reads
 * the result back through an As method, or through VarType where the kind chosen for the result
 * matters. Failures are compared by message, which Raised takes from the exception. The tests
 * share no state and need no order. The last one does not check single results: it crosses extreme
 * values of many kinds and asks only that each call returns or raises a runtime exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "base/exceptions.h"
#include "base/variant.h"

using namespace ht;

namespace {

// Sets the Int64 code explicitly, where an operand built from a plain int would be an Integer.
// This lets the limits of 64 bits serve as operands.
Variant I64(int64_t V) { return Variant::FromInt(varInt64, V); }

// The message of what F raises, "" when it raises nothing.
String Raised(const std::function<void()>& F) {
  // Only the runtime's Exception and its descendants are turned into text; anything else passes
  // through and fails the calling test.
  try {
    F();
  } catch (const Exception& e) {
    return e.Message();
  }
  return String();
}

}  // namespace

TEST(Variant, TypeNames) {
  EXPECT_EQ(VarTypeName(varInteger), u"Integer");
  EXPECT_EQ(VarTypeName(varShortInt), u"ShotInt");
  EXPECT_EQ(VarTypeName(varUString), u"String");
  EXPECT_EQ(VarTypeName(varArray | varInteger), u"array of Integer");
  // With no element bits beside the array flag, the element kind reads as Empty.
  EXPECT_EQ(VarTypeName(varArray), u"array of Empty");
  // A code without a name gives empty text, and as an element code it leaves just the prefix.
  EXPECT_EQ(VarTypeName(14), u"");
  EXPECT_EQ(VarTypeName(varArray | 14), u"array of ");
}

TEST(Variant, TextToNumbers) {
  struct Case {
    const char16_t* Text;
    // NaN can serve as the marker because no text in the table converts to it. It never equals
    // itself, so the loop has to test it with isnan.
    double Value;  // NaN: does not convert
  } cases[] = {
      {u"12", 12},      {u" -1.5 ", -1.5}, {u"+3", 3},    {u".5", 0.5},     {u"5.", 5},
      {u"1e3", 1000},   {u"1.5E-2", 0.015}, {u"1,5", NAN}, {u"abc", NAN},    {u"", NAN},
      {u"1e", NAN},     {u"0x10", NAN},    {u"$FF", NAN}, {u"1 2", NAN},    {u"1e999", NAN},
  };
  for (const Case& c : cases) {
    const Variant v(c.Text);
    if (std::isnan(c.Value)) {
      EXPECT_EQ(Raised([&] { (void)v.AsDouble(); }),
                u"Could not convert variant of type (String) into type (Double)")
          << StringToUTF8(c.Text);
    } else {
      // Outer spaces, a plus sign and a bare leading or trailing point are accepted. A decimal
      // comma, inner spaces, hex forms, an exponent without digits and a value too large for a
      // double are not.
      EXPECT_EQ(v.AsDouble(), c.Value) << StringToUTF8(c.Text);
    }
  }
  // Going through a double would change this number: near it doubles are 16 apart, and the closest
  // is 123456789012345680. Whole-number text must therefore keep all its digits.
  EXPECT_EQ(Variant(u"123456789012345678").AsInt64(), 123456789012345678);
  EXPECT_EQ(Raised([] { (void)Variant(u"x").AsInteger(); }),
            u"Could not convert variant of type (String) into type (Integer)");
  // Text becomes a Boolean either by the words true and false, in any case and with outer spaces,
  // or as a number, where 2 counts as True.
  EXPECT_TRUE(Variant(u"true").AsBoolean());
  EXPECT_FALSE(Variant(u" False ").AsBoolean());
  EXPECT_TRUE(Variant(u"2").AsBoolean());
  EXPECT_EQ(Raised([] { (void)Variant(u"yes").AsBoolean(); }),
            u"Could not convert variant of type (String) into type (Boolean)");
  // "True" is a Boolean, not a number.
  EXPECT_FALSE(Raised([] { (void)Variant(u"True").AsInt64(); }).empty());
}

TEST(Variant, FloatsToIntegers) {
  // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4.
  EXPECT_EQ(Variant(2.5).AsInt64(), 2);
  EXPECT_EQ(Variant(3.5).AsInt64(), 4);
  EXPECT_EQ(Variant(-2.5).AsInt64(), -2);
  // The value is 2^32 + 1, whose low 32 bits are 1.
  EXPECT_EQ(Variant(4294967297.0).AsInteger(), 1);  // a 32-bit target keeps the low bits
}

TEST(Variant, FloatsOutsideInt64Overflow) {
  // Int64 ends just above 9.2e18, so 1e19 is out of range on either side. NaN and infinity raise
  // the same error.
  for (double d : {std::nan(""), 1e19, -1e19, HUGE_VAL})
    EXPECT_EQ(Raised([&] { (void)Variant(d).AsInt64(); }), u"Integer overflow") << d;
  // An unsigned target refuses a negative float instead of wrapping it.
  EXPECT_EQ(Raised([] { (void)Variant(-1.0).AsUInt64(); }), u"Integer overflow");
}

TEST(Variant, NullAndEmpty) {
  // Null and the default-constructed Empty are different kinds: Null spreads through operations,
  // while Empty acts as a neutral value.
  const Variant n = Variant::Null(), e;
  // A Null operand decides the result before anything else is looked at, so even division by zero
  // gives Null and raises nothing.
  for (const Variant& r : {VarAdd(n, Variant(1)), VarSub(Variant(1), n), VarMul(n, n), VarDiv(n, Variant(0)),
                           VarIntDiv(Variant(1), n), VarMod(n, Variant(0)), VarAnd(n, Variant(true)),
                           VarOr(n, Variant(1)), VarXor(n, Variant(1)), VarShl(n, Variant(1)),
                           VarShr(Variant(1), n), VarNot(n), VarNeg(n), VarAdd(n, Variant(u"a"))})
    EXPECT_TRUE(r.IsNull());
  EXPECT_TRUE(VarEquals(n, n));
  EXPECT_FALSE(VarEquals(n, Variant(1)));
  EXPECT_FALSE(VarEquals(n, e));
  // In ordering, Null comes before each of these values, Empty included.
  for (const Variant& v : {e, Variant(INT32_MIN), Variant(-1e300), Variant(u""), Variant(false)})
    EXPECT_EQ(VarCompare(n, v), -1);
  // Empty reads as 0, '' or False.
  EXPECT_TRUE(VarEquals(e, Variant(0)));
  EXPECT_TRUE(VarEquals(e, Variant(u"")));
  EXPECT_TRUE(VarEquals(e, Variant(false)));
  EXPECT_FALSE(VarEquals(e, Variant(1)));
  // Empty takes the neutral value that suits the other operand: 0 beside the number 2, empty text
  // beside a string.
  EXPECT_EQ(VarAdd(e, Variant(2)).AsInt64(), 2);
  EXPECT_EQ(VarAdd(e, Variant(u"a")).AsString(), u"a");
  EXPECT_EQ(VarMul(e, Variant(2)).VarType(), varInteger);
  EXPECT_EQ(e.AsString(), u"");
  // Null does not convert, whereas Empty just above reads as empty text.
  EXPECT_EQ(Raised([&] { (void)n.AsInteger(); }),
            u"Could not convert variant of type (Null) into type (Integer)");
  EXPECT_EQ(Raised([&] { (void)n.AsString(); }),
            u"Could not convert variant of type (Null) into type (String)");
}

TEST(Variant, IntegerArithmeticWrapsIn64Bits) {
  const int64_t mx = std::numeric_limits<int64_t>::max(), mn = std::numeric_limits<int64_t>::min();
  // One past the largest Int64 wraps to the smallest. Negating the smallest gives itself, as 2^63
  // has no positive Int64 form.
  EXPECT_EQ(VarAdd(I64(mx), Variant(1)).AsInt64(), mn);
  EXPECT_EQ(VarSub(I64(mn), Variant(1)).AsInt64(), mx);
  EXPECT_EQ(VarMul(I64(mn), Variant(-1)).AsInt64(), mn);
  EXPECT_EQ(VarNeg(I64(mn)).AsInt64(), mn);
  // 32-bit operands give an Integer while the result fits, else an Int64.
  const Variant big = VarAdd(Variant(INT32_MAX), Variant(1));
  EXPECT_EQ(big.VarType(), varInt64);
  EXPECT_EQ(big.AsInt64(), 2147483648LL);
  EXPECT_EQ(VarAdd(Variant(2), Variant(3)).VarType(), varInteger);
  // Shift counts are taken modulo 64.
  EXPECT_EQ(VarShl(Variant(1), Variant(64)).AsInt64(), 1);
  EXPECT_EQ(VarShl(Variant(1), Variant(65)).AsInt64(), 2);
  // Bit 0 moves to bit 63, the sign bit, which alone set is the smallest Int64.
  EXPECT_EQ(VarShl(Variant(1), Variant(63)).AsInt64(), mn);
  // The right shift fills with zeros: 64 one bits moved by 60 leave four, which is 15. A shift
  // that kept the sign would give -1.
  EXPECT_EQ(VarShr(Variant(-1), Variant(60)).AsInt64(), 15);
  EXPECT_EQ(VarShr(Variant(8), Variant(-1)).AsInt64(), 0);  // -1 mod 64 = 63
  // In bits, 12 is 1100 and 10 is 1010, so And gives 1000 and Xor gives 0110.
  EXPECT_EQ(VarAnd(Variant(12), Variant(10)).AsInt64(), 8);
  EXPECT_EQ(VarOr(Variant(12), Variant(3)).AsInt64(), 15);
  EXPECT_EQ(VarXor(Variant(12), Variant(10)).AsInt64(), 6);
  EXPECT_EQ(VarNot(Variant(0)).AsInt64(), -1);
  // Two Booleans give a Boolean. Not likewise depends on the kind: for an integer it flips every
  // bit, so 0 becomes -1, and for a Boolean it is logical.
  EXPECT_EQ(VarAnd(Variant(true), Variant(false)).VarType(), varBoolean);
  EXPECT_FALSE(VarAnd(Variant(true), Variant(false)).AsBoolean());
  EXPECT_TRUE(VarNot(Variant(false)).AsBoolean());
}

TEST(Variant, Division) {
  // The quotient is cut toward zero, so -3.5 becomes -3. The remainder takes the sign of the
  // dividend: -7 is 2 * -3 - 1.
  EXPECT_EQ(VarIntDiv(Variant(7), Variant(-2)).AsInt64(), -3);
  EXPECT_EQ(VarMod(Variant(-7), Variant(2)).AsInt64(), -1);
  EXPECT_EQ(VarIntDiv(Variant(7.5), Variant(2)).AsInt64(), 4);  // 7.5 rounds to 8
  EXPECT_EQ(VarDiv(Variant(1), Variant(4)).AsDouble(), 0.25);
  EXPECT_EQ(VarDiv(Variant(1), Variant(4)).VarType(), varDouble);
  EXPECT_EQ(Raised([] { (void)VarIntDiv(Variant(1), Variant(0)); }), u"Division by zero");
  // The text is converted first, so "0" meets the same zero check as a number.
  EXPECT_EQ(Raised([] { (void)VarMod(Variant(1), Variant(u"0")); }), u"Division by zero");
  // VarDiv has its own message and exception class, also for integer operands, and 0 / 0 raises
  // too instead of giving NaN.
  EXPECT_EQ(Raised([] { (void)VarDiv(Variant(1), Variant(0.0)); }), u"Floating point division by zero");
  EXPECT_EQ(Raised([] { (void)VarDiv(Variant(0), Variant(0)); }), u"Floating point division by zero");
  const Variant mn = I64(std::numeric_limits<int64_t>::min());
  // The true quotient is 2^63, one more than an Int64 can hold. The remainder is simply 0, so
  // VarMod answers where VarIntDiv raises.
  EXPECT_EQ(Raised([&] { (void)VarIntDiv(mn, Variant(-1)); }), u"Integer overflow");
  EXPECT_EQ(VarMod(mn, Variant(-1)).AsInt64(), 0);
  EXPECT_THROW(VarIntDiv(Variant(1), Variant(0)), EDivByZero);
  EXPECT_THROW(VarDiv(Variant(1), Variant(0)), EZeroDivide);
}

TEST(Variant, StringsAndNumbers) {
  // Only two strings are joined by VarAdd. With a number on one side the text is converted, and
  // the sum is a Double even when both values are whole.
  EXPECT_EQ(VarAdd(Variant(u"5"), Variant(u"1")).AsString(), u"51");
  const Variant sum = VarAdd(Variant(u"5"), Variant(1));
  EXPECT_EQ(sum.VarType(), varDouble);
  EXPECT_EQ(sum.AsDouble(), 6);
  EXPECT_EQ(Raised([] { (void)VarSub(Variant(u"abc"), Variant(1)); }),
            u"Could not convert variant of type (String) into type (Double)");
  // Strings compare by UTF-16 code unit; with a number, as numbers.
  EXPECT_EQ(VarCompare(Variant(u"Z"), Variant(u"a")), -1);
  // After an equal start the longer string is the greater.
  EXPECT_EQ(VarCompare(Variant(u"ab"), Variant(u"a")), 1);
  // As text "10" would sort before "9"; the number on the right makes this 10 against 9.
  EXPECT_EQ(VarCompare(Variant(u"10"), Variant(9)), 1);
  EXPECT_TRUE(VarEquals(Variant(u"1.0"), Variant(1)));
  EXPECT_EQ(Raised([] { (void)VarEquals(Variant(u"abc"), Variant(1)); }),
            u"Could not convert variant of type (String) into type (Double)");
  // "True" does not convert to a number, so beside a Boolean the comparison must be made as
  // Booleans.
  EXPECT_TRUE(VarEquals(Variant(u"True"), Variant(true)));
  EXPECT_EQ(Variant(1.5).AsString(), u"1.5");
  EXPECT_EQ(Variant(1e20).AsString(), u"1E20");
  EXPECT_EQ(Variant(0.1).AsString(), u"0.1");
  EXPECT_EQ(Variant(true).AsString(), u"True");
  // FromInt keeps the bits of -1, which read as unsigned are 2^64 - 1.
  EXPECT_EQ(Variant::FromInt(varUInt64, -1).AsString(), u"18446744073709551615");
  EXPECT_EQ(Variant::FromRawString("ab").VarType(), varString);
  // Raw strings stay raw only among themselves; one UTF-16 operand makes the result a varUString.
  EXPECT_EQ(VarAdd(Variant::FromRawString("a"), Variant::FromRawString("b")).VarType(), varString);
  EXPECT_EQ(VarAdd(Variant::FromRawString("a"), Variant(u"b")).VarType(), varUString);
  EXPECT_EQ(Raised([] { (void)Variant::FromObject(nullptr).AsString(); }),
            u"Could not convert variant of type (Object) into type (String)");
}

TEST(Variant, CurrencyAndDate) {
  // FromCurrency takes the scaled integer, a count of ten-thousandths, not the amount itself.
  const Variant c = Variant::FromCurrency(15000);  // 1.5
  EXPECT_EQ(VarMul(c, Variant(2)).VarType(), varCurrency);
  EXPECT_EQ(VarMul(c, Variant(2)).AsString(), u"3");
  // 1.5 * 1.5 is 2.25, held as 22500. Multiplying the scaled integers gives 225000000, which has
  // to be divided by 10000 once.
  EXPECT_EQ(VarMul(c, c).AsCurrency(), 22500);
  EXPECT_EQ(Variant::FromCurrency(-12345).AsString(), u"-1.2345");
  EXPECT_EQ(Variant(2.5).AsCurrency(), 25000);
  // Currency products are checked for overflow, unlike Int64 products, which wrap.
  EXPECT_EQ(Raised([] { (void)VarMul(Variant::FromCurrency(INT64_MAX), Variant(2)); }), u"Integer overflow");
  EXPECT_EQ(Raised([] { (void)VarMul(Variant::FromCurrency(INT64_MIN), I64(INT64_MIN)); }), u"Integer overflow");
  const Variant d = Variant::FromFloat(varDate, 45000.5);
  // A date plus a number is a date in either order, while the difference of two dates is a plain
  // count of days.
  EXPECT_EQ(VarAdd(d, Variant(1)).VarType(), varDate);
  EXPECT_EQ(VarAdd(Variant(1), d).VarType(), varDate);
  EXPECT_EQ(VarSub(d, d).VarType(), varDouble);
  // Day 0 is 1899-12-30 and the fraction is the time of day, so the .5 in d is noon. With a zero
  // fraction the time is left out.
  EXPECT_EQ(Variant::FromFloat(varDate, 0).AsString(), u"1899-12-30");
  EXPECT_EQ(d.AsString(), u"2023-03-15 12:00:00");
}

TEST(Variant, CodedIntegersAndObjects) {
  // FromInt cuts the value to the width of its code and reads it with that code's sign: 40000 -
  // 65536 is -25536 as a Smallint, while a Word holds 40000 unchanged.
  EXPECT_EQ(Variant::FromInt(varSmallint, 40000).AsInt64(), -25536);
  EXPECT_EQ(Variant::FromInt(varWord, 40000).AsInt64(), 40000);
  EXPECT_EQ(Variant::FromInt(varByte, -1).AsInt64(), 255);
  EXPECT_EQ(Variant::FromInt(varLongWord, -1).AsInt64(), 4294967295LL);
  // True is stored with all 64 bits set, not as 1.
  EXPECT_EQ(Variant(true).Bits(), ~uint64_t(0));
  // The number is no real object, so copying must carry the bits along without following them as a
  // pointer.
  const Variant o = Variant::FromInt(varObject, 0x1234);
  const Variant copy = o;
  EXPECT_EQ(copy.VarType(), varObject);
  EXPECT_EQ(copy.Bits(), 0x1234u);
  EXPECT_EQ(Variant::FromInt(varRange, (int64_t(3) << 32) | 7).Bits() >> 32, 3u);
  // Asking for a Single rounds to float precision, but the result is still stored and coded as a
  // Double.
  EXPECT_EQ(Variant(0.1).AsType(varSingle).VDouble(), static_cast<double>(0.1f));
  EXPECT_EQ(Variant(0.1).AsType(varSingle).VarType(), varDouble);
  EXPECT_EQ(Variant(5).AsType(varOleStr).VarType(), varUString);
  // A value too large for a float becomes infinity of the same sign.
  EXPECT_EQ(RoundToSingle(1e300), HUGE_VAL);
  EXPECT_EQ(RoundToSingle(-1e300), -HUGE_VAL);
  // This decimal lies slightly above the largest float, yet close enough to round down to it
  // instead of to infinity.
  EXPECT_EQ(RoundToSingle(3.4028235e38), static_cast<double>(std::numeric_limits<float>::max()));
}

TEST(Variant, Arrays) {
  // Both bounds are inclusive, so 0 to 2 makes three elements, each Empty until it is stored.
  Variant a = Variant::CreateArray(0, 2, varVariant);
  EXPECT_EQ(a.VarType(), varArray | varVariant);
  a.PutArrayItem(1, Variant(u"x"));
  Variant b = a;  // arrays copy by value
  b.PutArrayItem(1, Variant(5));
  EXPECT_EQ(a.ArrayItem(1).AsString(), u"x");
  EXPECT_EQ(b.ArrayItem(1).AsInt64(), 5);
  EXPECT_TRUE(a.ArrayItem(0).IsEmpty());
  EXPECT_EQ(Raised([&] { (void)a.ArrayItem(3); }), u"Range check error");
  EXPECT_EQ(Raised([&] { a.PutArrayItem(-1, Variant(1)); }), u"Range check error");
  // The argument is the new high bound, not a length; the elements already there keep their
  // values.
  a.ArrayRedim(4);
  EXPECT_EQ(a.ArrayHighBound(), 4);
  EXPECT_EQ(a.ArrayItem(1).AsString(), u"x");
  // A high bound one below the low one makes an empty array and is no error.
  EXPECT_EQ(Variant::CreateArray(0, -1, varVariant).ArrayHighBound(), -1);
  // A typed array converts what it stores.
  Variant t = Variant::CreateArray(1, 2, varInteger);
  t.PutArrayItem(2, Variant(u"7"));
  EXPECT_EQ(t.ArrayItem(2).VarType(), varInteger);
  EXPECT_TRUE(VarEquals(a, a));
  EXPECT_FALSE(VarEquals(a, b));
  EXPECT_FALSE(VarEquals(a, Variant()));
  // The conversion error names the array with its element kind.
  EXPECT_EQ(Raised([&] { (void)VarAdd(a, Variant(1)); }),
            u"Could not convert variant of type (array of Variant) into type (Double)");
  // Arrays can be tested for equality but have no order, so VarCompare raises.
  EXPECT_THROW(VarCompare(a, b), EVariantTypeCastError);
  // An element may be the array itself.
  a.PutArrayItem(0, a);
  EXPECT_EQ(a.ArrayItem(0).ArrayItem(1).AsString(), u"x");
}

TEST(Variant, AnArraysCodeCarriesItsElementCode) {
  // Readers take an array's element code from its type code, without a
  // call: the two agree for every kind, after a copy and a new length.
  for (uint16_t code : {varEmpty, varVariant, varInteger, varDouble, varBoolean, varUString, varInt64,
                        static_cast<uint16_t>(varArray | varInteger)}) {
    SCOPED_TRACE(code);
    Variant a = Variant::CreateArray(2, 3, code);
    const Variant copy = a;
    // Only a is resized, so the loop below checks one resized array and one untouched copy.
    a.ArrayRedim(9);
    for (const Variant* v : {static_cast<const Variant*>(&a), &copy}) {
      EXPECT_TRUE(v->IsArray());
      EXPECT_EQ(v->VarType() & varTypeMask, v->ArrayElemType());
      // The last code in the list already has the array flag set. Masking drops it, so that array
      // is expected to hold Integer elements.
      EXPECT_EQ(v->ArrayElemType(), code & varTypeMask);
    }
  }
}

TEST(Variant, ElementInPlaceAgreesWithTheCheckedRead) {
  // The pointer read finds an element exactly where the checked read does,
  // and the same one; where it finds none the checked read raises the range
  // error. Bounds near the ends of int catch an index difference taken in
  // 32 bits.
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  // Low and High are inclusive bounds, and 5 to 4 is an empty array in which no index can be
  // found.
  struct Case {
    int Low, High, Index;
    bool Found;
  } cases[] = {
      {0, 2, 0, true},          {0, 2, 2, true},           {0, 2, 3, false},        {0, 2, -1, false},
      {-3, -1, -3, true},       {-3, -1, -4, false},       {-3, -1, 0, false},      {5, 4, 5, false},
      {5, 4, 4, false},         {1, 2, kMin, false},       {1, 2, kMax, false},     {kMax - 1, kMax, kMax, true},
      {kMax - 1, kMax, kMin, false}, {kMin + 1, kMin + 2, kMin + 1, true}, {kMin + 1, kMin + 2, kMax, false},
      {kMin + 1, kMin + 2, kMin, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Low << ".." << c.High << " [" << c.Index << "]");
    Variant a = Variant::CreateArray(c.Low, c.High, varInteger);
    // Each element holds its own index, so reading it back proves that the right slot was reached,
    // not just some valid one.
    if (c.Found) a.PutArrayItem(c.Index, Variant(c.Index));
    const Variant& ca = a;
    const Variant* item = ca.ArrayItemPtr(c.Index);
    EXPECT_EQ(item != nullptr, c.Found);
    // The call on the modifiable array must give the same address as the one through the const
    // reference.
    EXPECT_EQ(a.ArrayItemPtr(c.Index), item);
    if (c.Found) {
      EXPECT_EQ(item, &ca.ArrayItem(c.Index));
      EXPECT_EQ(item->AsInt64(), c.Index);
    } else {
      EXPECT_EQ(Raised([&] { (void)ca.ArrayItem(c.Index); }), u"Range check error");
    }
  }
  // A store in place changes this array only, not a copy made before.
  Variant a = Variant::CreateArray(0, 1, varVariant);
  const Variant before = a;
  // The pointer refers to the element inside a, so SetScalar changes the array with no further
  // store.
  a.ArrayItemPtr(1)->SetScalar(varInteger, 9);
  EXPECT_EQ(a.ArrayItem(1).AsInt64(), 9);
  EXPECT_TRUE(before.ArrayItem(1).IsEmpty());
  // No array: no element, and the checked read raises what any array access
  // on it raises.
  for (const Variant& v : {Variant(), Variant(3), Variant(u"abc")}) {
    SCOPED_TRACE(v.VarType());
    EXPECT_EQ(v.ArrayItemPtr(0), nullptr);
    // The message depends on the kind of v, so it is taken from another array call instead of
    // being written out. It must not be empty, or two calls that raise nothing would pass as
    // equal.
    const String cast = Raised([&] { (void)v.ArrayLowBound(); });
    EXPECT_FALSE(cast.empty());
    EXPECT_EQ(Raised([&] { (void)v.ArrayItem(0); }), cast);
  }
}

TEST(Variant, AssignmentBetweenKinds) {
  // Every kind assigned over every kind, by copy and by move: the target
  // holds the source's value and owns it (a change to one leaves the other).
  Variant arr = Variant::CreateArray(0, 1, varVariant);
  arr.PutArrayItem(0, Variant(u"in"));
  const Variant values[] = {Variant(), Variant(7), Variant(2.5), Variant(true), Variant(u"text"),
                            Variant::FromRawString("raw"), arr};
  // The seven values cover plain scalars, both string kinds and an array, and make 49 pairs, among
  // them each kind over itself.
  for (const Variant& from : values) {
    for (const Variant& to : values) {
      // Both targets first hold the other value, so each assignment has to release or replace
      // existing contents.
      Variant copied = to;
      copied = from;
      Variant moved = to;
      // The move needs a source of its own, since from is const and is used again below.
      Variant source = from;
      moved = std::move(source);
      for (const Variant* r : {&copied, &moved}) {
        EXPECT_EQ(r->VarType(), from.VarType());
        if (from.IsArray())
          EXPECT_EQ(r->ArrayItem(0).AsString(), u"in");
        else
          EXPECT_TRUE(VarEquals(*r, from)) << StringToUTF8(from.AsString()) << " over " << to.VarType();
      }
      if (from.VarType() == varUString) {
        // Appending in place shows whether the text is shared: copied becomes "text!" while from
        // has to stay "text".
        copied.UStringRef() += u"!";
        EXPECT_EQ(from.UString(), u"text");
      }
    }
  }
  // The source may live inside the array it replaces.
  Variant a = arr;
  // Assigning replaces the array that holds the source element, so the element's value must be
  // secured before the old array is released.
  a = a.ArrayItem(0);
  EXPECT_EQ(a.AsString(), u"in");
  Variant b = arr;
  Variant& same = b;
  // Moving a Variant onto itself must leave its value in place, and so must the plain
  // self-assignment below.
  b = std::move(same);
  EXPECT_EQ(b.ArrayItem(0).AsString(), u"in");
  Variant c(u"self");
  const Variant& alias = c;
  c = alias;
  EXPECT_EQ(c.AsString(), u"self");
}

TEST(Variant, NestingIsBounded) {
  // depth is the number of array levels in v, starting with this single one.
  Variant v = Variant::CreateArray(0, 0, varVariant);
  int depth = 1;
  String err;
  // Each turn wraps v in one more array. The extra 10 ends the loop should no limit be met, and
  // the checks below then fail.
  for (; depth < kMaxVarArrayDepth + 10 && err.empty(); ++depth) {
    Variant outer = Variant::CreateArray(0, 0, varVariant);
    err = Raised([&] { outer.PutArrayItem(0, v); });
    // v grows only when the store was accepted, so after a refusal it still has the deepest
    // nesting allowed.
    if (err.empty()) v = std::move(outer);
  }
  EXPECT_EQ(err, u"Range check error");
  // The step after the refused store still adds one. The refusal thus came with v at
  // kMaxVarArrayDepth levels, which are allowed; one more is not.
  EXPECT_EQ(depth, kMaxVarArrayDepth + 1);
}

// Every operation on every pair of hostile values either gives a value or
// raises one of the runtime's exceptions; the sanitizers catch the rest.
TEST(Variant, HostileOperandsNeverMisbehave) {
  // The list takes the limits of the integer and currency kinds, floats that are not finite or are
  // huge, dates far out of range, text that does or does not convert, a byte that is not valid
  // UTF-8, and an array.
  const Variant values[] = {
      Variant(),
      Variant::Null(),
      Variant(true),
      Variant(INT32_MIN),
      I64(std::numeric_limits<int64_t>::min()),
      I64(std::numeric_limits<int64_t>::max()),
      Variant::FromInt(varUInt64, -1),
      Variant::FromInt(varLongWord, -1),
      Variant::FromInt(varObject, 12345),
      Variant::FromInt(varRange, -1),
      Variant(std::nan("")),
      Variant(HUGE_VAL),
      Variant(-1e308),
      Variant(0.0),
      Variant::FromCurrency(std::numeric_limits<int64_t>::min()),
      Variant::FromCurrency(std::numeric_limits<int64_t>::max()),
      Variant::FromFloat(varDate, 1e300),
      Variant::FromFloat(varDate, -693594.5),
      Variant(u"9223372036854775807"),
      Variant(u"-1e308"),
      Variant(u"abc"),
      Variant(u"True"),
      Variant::FromRawString("\xff"),
      Variant::CreateArray(0, 1, varVariant),
  };
  using TBinary = Variant (*)(const Variant&, const Variant&);
  // These all take two operands, so one table of function pointers runs each of them on each
  // ordered pair, including a value with itself.
  const TBinary ops[] = {VarAdd, VarSub, VarMul, VarDiv, VarIntDiv, VarMod,
                         VarAnd, VarOr,  VarXor, VarShl, VarShr};
  int results = 0, raised = 0;
  for (const Variant& a : values) {
    for (const Variant& b : values) {
      for (TBinary op : ops) {
        try {
          (void)op(a, b).AsType(varVariant);
          // Counts binary operations whose result could also be passed on through AsType.
          ++results;
        } catch (const Exception&) {
          ++raised;
        }
      }
      // When VarEquals raises, VarCompare is skipped for that pair, so at most one exception is
      // counted here.
      try {
        (void)VarEquals(a, b);
        (void)VarCompare(a, b);
      } catch (const Exception&) {
        ++raised;
      }
    }
    // Each converted value is also turned into text, which takes the extreme values through
    // formatting as well as conversion.
    for (uint16_t t : {varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate, varOleStr,
                       varBoolean, varShortInt, varByte, varWord, varLongWord, varInt64, varUInt64,
                       varString, varUString}) {
      try {
        (void)a.AsType(t).AsString();
      } catch (const Exception&) {
        ++raised;
      }
    }
    for (Variant (*op)(const Variant&) : {VarNot, VarNeg}) {
      try {
        (void)op(a);
      } catch (const Exception&) {
        ++raised;
      }
    }
  }
  // Both counts must be above zero, so a run in which every call raised, or none did, does not
  // pass.
  EXPECT_GT(results, 0);
  EXPECT_GT(raised, 0);
}
