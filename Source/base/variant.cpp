/*
 * Converts, compares and computes with tagged values whose scalars sit in 64 bits and whose text
 * and arrays sit behind an owned heap pointer. KindOf folds the many type codes into a few kinds,
 * and the switches mostly run on the kind, with the exact code consulted for width and signedness.
 * The operators near the end settle Null, read their operands through the As... conversions, which
 * raise on unsuitable input, and let IntResult choose the code of an integer result. Copies of
 * text and arrays are deep, and their cost is tallied in per-thread counters.
 */
#include "base/variant.h"
#include "base/variantwork.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/exceptions.h"
#include "base/object.h"
#include "base/numconv.h"
#include "base/format.h"

namespace ht {

// One set of counters per thread, so the copying code can add to them without a lock. Work done on
// another thread does not show up here.
TVariantWork& VariantWork() {
  thread_local TVariantWork work;
  return work;
}

namespace {

enum TKind { kEmpty, kNull, kBool, kInt, kFloat, kCurrency, kDate, kUStr, kRawStr, kArray };

// The array flag is tested first because an array's code is varArray combined with its element
// code: 0x2003, an array of Integer, would otherwise land in the default case.
TKind KindOf(uint16_t T) {
  if (T & varArray) return kArray;
  switch (T) {
    case varEmpty: return kEmpty;
    case varNull: return kNull;
    case varBoolean: return kBool;
    case varSingle:
    case varDouble:
    case varExtended: return kFloat;
    case varCurrency: return kCurrency;
    case varDate: return kDate;
    case varOleStr:
    case varUString: return kUStr;
    case varString: return kRawStr;
    // A new code that owns a heap payload needs a case of its own above: as kInt, CopyFrom and
    // ReleasePayload would ignore its pointer.
    default: return kInt;  // integers, and the codes carried as their payload
  }
}

inline bool IsStr(TKind K) { return K == kUStr || K == kRawStr; }

// Integer results stay Integer (3) when both operands are at most 32 bits
// wide and the result fits; otherwise they are Int64 (20).
bool IsWide(uint16_t T) {
  switch (KindOf(T)) {
    // LongWord is absent from this list, since its upper values do not fit a signed Integer, so it
    // makes a result Int64. So do the object and range codes.
    case kInt: return !(T == varSmallint || T == varInteger || T == varShortInt || T == varByte ||
                        T == varWord);
    case kFloat:
    case kDate:
    case kCurrency: return false;
    // Text, Booleans and Empty do not widen a result: '7' div 2 gives the Integer 3.
    default: return false;
  }
}

// The value can widen the result but never narrow it: Integer 2147483647 + 1 becomes an Int64,
// while Int64 1 + Integer 1 stays Int64 although 2 would fit.
Variant IntResult(int64_t R, uint16_t TA, uint16_t TB) {
  if (!IsWide(TA) && !IsWide(TB) && R >= INT32_MIN && R <= INT32_MAX)
    return Variant::FromInt(varInteger, R);
  return Variant::FromInt(varInt64, R);
}

uint64_t DoubleToBits(double D) {
  uint64_t b;
  std::memcpy(&b, &D, sizeof b);
  return b;
}

// Rounds half to even into Int64; NaN and values outside Int64 overflow.
int64_t RoundToInt64(double V) {
  // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  const double r = std::nearbyint(V);
  // The test is negated so that NaN, which fails both comparisons, raises too. The upper bound is
  // exclusive because 2^63 is exact as a double but one more than Int64 can hold.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    throw EIntOverflow(SIntOverflow);
  return static_cast<int64_t>(r);
}

// A decimal number filling the whole text (blanks around it allowed).
struct TNumber {
  bool Integral = false;
  int64_t I = 0;
  double D = 0;
};

// Checks the grammar by hand while copying the characters into a narrow buffer, then lets
// from_chars compute the value, which does not depend on the locale. N may be partly written when
// the result is false.
bool ParseDecimal(StringView S, TNumber& N) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= 0x20) ++b;
  while (e > b && S[e - 1] <= 0x20) --e;
  std::string buf;
  size_t i = b;
  // from_chars takes no leading plus, so it is dropped here; a minus is passed on.
  if (i < e && (S[i] == u'+' || S[i] == u'-')) {
    if (S[i] == u'-') buf.push_back('-');
    ++i;
  }
  size_t digits = 0;
  bool integral = true;
  for (; i < e && S[i] >= u'0' && S[i] <= u'9'; ++i, ++digits) buf.push_back(static_cast<char>(S[i]));
  if (i < e && S[i] == u'.') {
    integral = false;
    buf.push_back('.');
    for (++i; i < e && S[i] >= u'0' && S[i] <= u'9'; ++i, ++digits)
      buf.push_back(static_cast<char>(S[i]));
  }
  // Digits on both sides of the point count together, so '.5' and '5.' are numbers while '.', '-'
  // and blank text are not.
  if (digits == 0) return false;
  if (i < e && (S[i] == u'e' || S[i] == u'E')) {
    integral = false;
    buf.push_back('e');
    ++i;
    if (i < e && (S[i] == u'+' || S[i] == u'-')) buf.push_back(static_cast<char>(S[i++]));
    size_t ed = 0;
    for (; i < e && S[i] >= u'0' && S[i] <= u'9'; ++i, ++ed) buf.push_back(static_cast<char>(S[i]));
    // An exponent mark needs at least one digit: '1e' is refused.
    if (ed == 0) return false;
  }
  // Whatever is left over makes the text no number, as in '12 34' or '5x'.
  if (i != e) return false;
  const char* first = buf.data();
  const char* last = first + buf.size();
  // Whole numbers are read as Int64 first to keep all their digits. One too long for that, such as
  // 9223372036854775808, falls through and is read as a double with Integral false.
  if (integral) {
    auto r = std::from_chars(first, last, N.I);
    if (r.ec == std::errc()) {
      N.Integral = true;
      N.D = static_cast<double>(N.I);
      return true;
    }
  }
  auto r = std::from_chars(first, last, N.D, std::chars_format::general);
  // A value beyond the double range, such as '1e999', counts as no number instead of becoming an
  // infinity.
  if (r.ec != std::errc() || !std::isfinite(N.D)) return false;
  N.Integral = false;
  return true;
}

// B is written only when the text is one of the two words, so callers must look at the result
// before using it.
bool ParseBooleanText(StringView S, bool& B) {
  const String t = Trim(S);
  if (SameText(t, u"True")) B = true;
  else if (SameText(t, u"False")) B = false;
  else return false;
  return true;
}

// C is scaled by 10,000: -12500 gives "-1.25", and a whole amount prints without a point.
String CurrencyToStr(int64_t C) {
  const bool neg = C < 0;
  // Negating in unsigned arithmetic also works for the lowest Int64, whose magnitude has no signed
  // counterpart.
  const uint64_t m = neg ? ~static_cast<uint64_t>(C) + 1 : static_cast<uint64_t>(C);
  String s = (neg ? u"-" : u"") + UIntToStr(m / 10000);
  uint64_t frac = m % 10000;
  if (frac) {
    // Leading zeros are restored before trailing ones are cut: for C = 500 the fraction "500"
    // becomes "0500", then "05", giving "0.05".
    String f = UIntToStr(frac);
    while (f.size() < 4) f.insert(f.begin(), u'0');
    while (!f.empty() && f.back() == u'0') f.pop_back();
    s += u"." + f;
  }
  return s;
}

// "yyyy-mm-dd", with " hh:nn:ss" when there is a time of day.
String DateToStr(double V) {
  // NaN fails the comparison and leaves here as well, before the cast to an integer below, which
  // would be undefined for it.
  if (!(std::fabs(V) < 2958466.0)) return FloatToStr(V);  // beyond year 9999
  // The day is cut toward zero and the time taken from the size of the fraction, so -1.25 is day
  // -1 at 06:00, not day -2 at 18:00.
  const double whole = std::trunc(V);
  const int64_t days = static_cast<int64_t>(whole) - 25569;  // to 1970-01-01
  // Counts days from a 1 March, which puts the leap day at the end of the counted year, and splits
  // them into 400-year eras of 146097 days. For V = 25569, days is 0 and z 719468, so era is 4,
  // doe 135080, yoe 369 and doy 306; mp 10 and d 1 then give January, and the year 1969 is raised
  // to 1970.
  int64_t z = days + 719468;
  // Division in C++ cuts toward zero; the shift for a negative z makes it round down, which keeps
  // doe within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are numbered from March = 0. Five consecutive months from March have 153 days, so this
  // linear formula finds the month without a table.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the counted year that began the March before.
  if (m <= 2) ++y;
  String s = Format(u"%.4d-%.2d-%.2d", {static_cast<long>(y), static_cast<long>(m), static_cast<long>(d)});
  // The fraction is rounded to whole seconds: 0.75 gives 64800, printed as 18:00:00.
  const int64_t secs = static_cast<int64_t>(std::nearbyint(std::fabs(V - whole) * 86400.0));
  if (secs > 0 && secs < 86400)
    s += Format(u" %.2d:%.2d:%.2d", {static_cast<long>(secs / 3600), static_cast<long>(secs / 60 % 60),
                                     static_cast<long>(secs % 60)});
  return s;
}

// The Empty operand of a comparison reads as the other operand's zero.
Variant ZeroLike(TKind K) {
  // The result is never Empty, so Compare, which calls itself with it, does not come back here.
  // Currency gets an Integer zero, which Compare scales as it does other integers.
  switch (K) {
    case kBool: return Variant(false);
    case kUStr:
    case kRawStr: return Variant(String());
    case kFloat:
    case kDate: return Variant(0.0);
    default: return Variant(int32_t(0));
  }
}

// In 128 bits signed and unsigned values share one number line: the largest UInt64 stays above -1,
// though both have the same 64 bits. There is also room to multiply by 10,000 or subtract without
// overflow.
__int128 WideInt(const Variant& V) {
  if (V.VarType() == varUInt64) return static_cast<__int128>(V.Bits());
  return static_cast<__int128>(V.AsInt64());
}

int Sign(__int128 D) { return D < 0 ? -1 : (D > 0 ? 1 : 0); }
int CompareDoubles(double A, double B) {
  if (A < B) return -1;
  if (A > B) return 1;
  if (A == B) return 0;
  // A result other than 0 makes NaN unequal to everything, itself included.
  return 2;  // unordered (NaN)
}

// The order of the tests is the rule: Null, arrays, Empty and text are settled before numbers, and
// numbers are compared exactly unless a float, a date or text is involved. Equality matters just
// for arrays, which can be compared for equality but not ordered. Text against a number must parse
// as one, or the conversion raises.
int Compare(const Variant& A, const Variant& B, bool Equality) {
  const TKind ka = KindOf(A.VarType()), kb = KindOf(B.VarType());
  if (ka == kNull || kb == kNull) return ka == kb ? 0 : (ka == kNull ? -1 : 1);
  if (ka == kArray || kb == kArray) {
    if (!Equality) VarCastError(ka == kArray ? A.VarType() : B.VarType(), varDouble);
    // The bounds are part of an array's value: 0..2 and 1..3 differ even with the same items. For
    // equality 1 means just "not equal", not an order.
    if (ka != kb || A.ArrayLowBound() != B.ArrayLowBound() ||
        A.ArrayHighBound() != B.ArrayHighBound())
      return 1;
    // Items follow the same rules as single values, so an Integer 1 matches a Double 1.0.
    for (int i = A.ArrayLowBound(); i <= A.ArrayHighBound(); ++i)
      if (Compare(A.ArrayItem(i), B.ArrayItem(i), true) != 0) return 1;
    return 0;
  }
  if (ka == kEmpty && kb == kEmpty) return 0;
  if (ka == kEmpty) return Compare(ZeroLike(kb), B, Equality);
  if (kb == kEmpty) return Compare(A, ZeroLike(ka), Equality);
  if (IsStr(ka) && IsStr(kb)) {
    // Byte strings are widened to UTF-16 first, so text of both sorts compares by code unit.
    const int c = A.AsString().compare(B.AsString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // AsBoolean yields 0 or 1 here, so False orders below True. Through the payload, where True is
  // -1, the order would be reversed.
  if (ka == kBool && kb == kBool) return Sign(static_cast<int>(A.AsBoolean()) - B.AsBoolean());
  // The text is read as a Boolean, and a nonzero number counts as True, so '5' equals True.
  if ((IsStr(ka) && kb == kBool) || (ka == kBool && IsStr(kb)))
    return Sign(static_cast<int>(A.AsBoolean()) - B.AsBoolean());
  const bool intA = ka == kInt || ka == kBool, intB = kb == kInt || kb == kBool;
  // Against an integer a Boolean counts as its payload, so True equals -1 and not 1.
  if (intA && intB) return Sign(WideInt(A) - WideInt(B));
  // Both sides are brought to the scale of 10,000, so nothing is rounded: Currency 1.5 against
  // Integer 1 compares 15000 with 10000.
  if ((ka == kCurrency || intA) && (kb == kCurrency || intB)) {
    const __int128 a = ka == kCurrency ? static_cast<__int128>(A.AsCurrency()) : WideInt(A) * 10000;
    const __int128 b = kb == kCurrency ? static_cast<__int128>(B.AsCurrency()) : WideInt(B) * 10000;
    return Sign(a - b);
  }
  return CompareDoubles(A.AsDouble(), B.AsDouble());
}

enum TArith { aAdd, aSub, aMul };

// Currency raises when it leaves the 64-bit range, where plain integer arithmetic wraps.
int64_t CheckedCurrency(__int128 V) {
  if (V < INT64_MIN || V > INT64_MAX) throw EIntOverflow(SIntOverflow);
  return static_cast<int64_t>(V);
}

// The kinds are tried from the most to the least demanding: Null wins even over an array, then
// come joining text, doubles, Currency and last 64-bit integers. Moving a block changes result
// types.
Variant Arith(const Variant& A, const Variant& B, TArith Op) {
  const TKind ka = KindOf(A.VarType()), kb = KindOf(B.VarType());
  if (ka == kNull || kb == kNull) return Variant::Null();
  if (ka == kArray) VarCastError(A.VarType(), varDouble);
  if (kb == kArray) VarCastError(B.VarType(), varDouble);
  // Joins only when each side is text or Empty and at least one is text. Text with a number goes
  // on to the arithmetic below: '2' + 3 is the Double 5.
  if (Op == aAdd && (IsStr(ka) || IsStr(kb)) && (IsStr(ka) || ka == kEmpty) &&
      (IsStr(kb) || kb == kEmpty)) {
    // The result stays a byte string unless a UTF-16 string takes part; then the bytes are
    // widened.
    if ((ka == kRawStr || ka == kEmpty) && (kb == kRawStr || kb == kEmpty)) {
      RawByteString r = A.AsRawByteString() + B.AsRawByteString();
      VariantWork().StringBytesCopied += r.size();
      return Variant::FromRawString(std::move(r));
    }
    String r = A.AsString() + B.AsString();
    VariantWork().StringBytesCopied += r.size() * sizeof(Char);
    return Variant(std::move(r));
  }
  // Standing before the Currency block, this makes a Double with a Currency a Double. Two texts
  // under minus or times also come here.
  if (ka == kFloat || kb == kFloat || IsStr(ka) || IsStr(kb) || ka == kDate || kb == kDate) {
    const double a = A.AsDouble(), b = B.AsDouble();
    const double r = Op == aAdd ? a + b : (Op == aSub ? a - b : a * b);
    // A date plus or minus a number stays a date; the difference of two dates is a plain count of
    // days, and a product is no date.
    const bool date = (ka == kDate || kb == kDate) && Op != aMul && !(Op == aSub && ka == kDate && kb == kDate);
    return Variant::FromFloat(date ? varDate : varDouble, r);
  }
  if (ka == kCurrency || kb == kCurrency) {
    const __int128 a = ka == kCurrency ? static_cast<__int128>(A.AsCurrency()) : WideInt(A) * 10000;
    const __int128 b = kb == kCurrency ? static_cast<__int128>(B.AsCurrency()) : WideInt(B) * 10000;
    if (Op == aAdd) return Variant::FromCurrency(CheckedCurrency(a + b));
    if (Op == aSub) return Variant::FromCurrency(CheckedCurrency(a - b));
    // Both scaled: the product carries the scale twice.
    __int128 p;
    // An integer operand times 10,000 can take about 78 bits, so its product with a 64-bit
    // Currency can exceed even 128 bits.
    if (__builtin_mul_overflow(a, b, &p)) throw EIntOverflow(SIntOverflow);
    // Takes one scale off, rounding half to even: 1.0001 * 0.5 is 10001 * 5000 = 50005000, so q is
    // 5000 with remainder 5000 and stays 0.5; 1.0003 * 0.5 gives the odd 5001 and goes up to
    // 0.5002.
    __int128 q = p / 10000, rem = p % 10000;
    if (rem < 0) rem = -rem;
    // The direction comes from p, not q, because q has lost its sign when it is 0: p = -6000 must
    // round to -1.
    if (rem > 5000 || (rem == 5000 && (q & 1))) q += p < 0 ? -1 : 1;
    return Variant::FromCurrency(CheckedCurrency(q));
  }
  // Unsigned arithmetic wraps by definition, where signed overflow would be undefined; the low 64
  // bits are the same either way.
  const uint64_t a = static_cast<uint64_t>(A.AsInt64()), b = static_cast<uint64_t>(B.AsInt64());
  const uint64_t r = Op == aAdd ? a + b : (Op == aSub ? a - b : a * b);
  return IntResult(static_cast<int64_t>(r), A.VarType(), B.VarType());
}

// An operand of a bitwise operation: "True"/"False" text reads as -1/0.
int64_t BitOperand(const Variant& V) {
  bool b;
  // With all bits set for true, 'True' and 6 gives 6. Other text must be a number, which AsInt64
  // checks.
  if (IsStr(KindOf(V.VarType())) && ParseBooleanText(V.AsString(), b)) return b ? -1 : 0;
  return V.AsInt64();
}

enum TBitOp { bAnd, bOr, bXor };

// Null makes the result Null whatever the other side is, so False and Null is Null too.
Variant Bitwise(const Variant& A, const Variant& B, TBitOp Op) {
  if (A.IsNull() || B.IsNull()) return Variant::Null();
  if (A.IsArray()) VarCastError(A.VarType(), varInt64);
  if (B.IsArray()) VarCastError(B.VarType(), varInt64);
  // Only two Booleans give a Boolean. One Boolean with an Integer works on the bits, where True is
  // -1: True and 6 is the Integer 6.
  if (A.VarType() == varBoolean && B.VarType() == varBoolean) {
    const bool a = A.AsBoolean(), b = B.AsBoolean();
    return Variant(Op == bAnd ? (a && b) : (Op == bOr ? (a || b) : (a != b)));
  }
  const int64_t a = BitOperand(A), b = BitOperand(B);
  const int64_t r = Op == bAnd ? (a & b) : (Op == bOr ? (a | b) : (a ^ b));
  return IntResult(r, A.VarType(), B.VarType());
}

}  // namespace

// --- names -------------------------------------------------------------------

String VarTypeName(int VType) {
  // The mask removes the array flag, so the call goes one level deep: 0x2003 gives "array of
  // Integer".
  if (VType & varArray) return u"array of " + VarTypeName(VType & varTypeMask);
  switch (VType) {
    case 0: return u"Empty";
    case 1: return u"Null";
    case 2: return u"SmallInt";
    case 3: return u"Integer";
    case 4: return u"Single";
    case 5: return u"Double";
    case 6: return u"Currency";
    case 7: return u"Date";
    case 8: return u"OLE String";
    case 9: return u"Dispatch";
    case 10: return u"Extended";
    case 11: return u"Boolean";
    case 12: return u"Variant";
    case 13: return u"Unknown";
    case 16: return u"ShotInt";
    case 17: return u"Byte";
    case 18: return u"Word";
    case 19: return u"LongWord";
    case 20: return u"Int64";
    case 21: return u"UInt64";
    case 22: return u"Object";
    case 23: return u"Range";
    case 36: return u"Record";
    case 72:
    case 74: return u"String";
    case 73: return u"Object";
    case 256: return u"String";
    case 257: return u"Any";
    case 258: return u"String";
    default: return String();
  }
}

double RoundToSingle(double V) {
  // Beyond the single range the result is the largest single or an
  // infinity, as rounding to nearest gives, never a conversion out of range.
  constexpr double kMax = std::numeric_limits<float>::max();
  // Singles near the top are 2^104 apart, so 2^103 is half a step. Values below this mark go back
  // to the largest single; the mark itself and beyond become an infinity.
  constexpr double kHalfway = kMax + 0x1p103;  // half a unit above the largest single
  if (std::fabs(V) > kMax) {
    if (std::fabs(V) < kHalfway) return V > 0 ? kMax : -kMax;
    return V > 0 ? HUGE_VAL : -HUGE_VAL;
  }
  // NaN arrives here as well, since it fails the range test, and stays NaN.
  return static_cast<double>(static_cast<float>(V));
}

bool VarTypeIsInteger(int VType) { return VType == 2 || VType == 3 || (VType >= 16 && VType <= 21); }

bool VarTypeIsString(int VType) {
  return VType == 8 || VType == 72 || VType == 74 || VType == 256 || VType == 258;
}

void VarCastError(int FromType, int ToType) {
  throw EVariantTypeCastError(Format(SVarTypeCastError, {VarTypeName(FromType), VarTypeName(ToType)}));
}

// --- storage ---------------------------------------------------------------------

Variant::Variant(const String& V) : FType(varUString), FPtr(new String(V)) {}
Variant::Variant(String&& V) : FType(varUString), FPtr(new String(std::move(V))) {}
// A null pointer gives an empty string, not a Null or Empty variant.
Variant::Variant(const char16_t* V) : Variant(String(V ? V : u"")) {}

// Reached when at least one side owns a heap payload. Text into text keeps the existing buffer;
// any other pairing goes through a complete copy.
Variant& Variant::AssignManaged(const Variant& V) {
  if (this == &V) return *this;
  if (FPtr && V.FPtr && KindOf(FType) == kUStr && KindOf(V.FType) == kUStr) {
    // Text into text: the buffer is reused.
    String& d = *static_cast<String*>(FPtr);
    d = *static_cast<const String*>(V.FPtr);
    VariantWork().StringBytesCopied += d.size() * sizeof(Char);
    FType = V.FType;
    FBits = V.FBits;
    return *this;
  }
  // The copy is finished before the old payload is freed, because V may be an element of the array
  // this value holds. A failed allocation also leaves the old value in place.
  Variant copy(V);
  *this = std::move(copy);
  return *this;
}

// FPtr must still be null on entry, as in a fresh object: a payload already there would be
// overwritten without being freed.
void Variant::CopyFrom(const Variant& V) {
  FType = V.FType;
  FBits = V.FBits;
  if (!V.FPtr) return;
  switch (KindOf(V.FType)) {
    case kUStr:
      FPtr = new String(*static_cast<const String*>(V.FPtr));
      VariantWork().StringBytesCopied += static_cast<const String*>(FPtr)->size() * sizeof(Char);
      break;
    case kRawStr:
      FPtr = new RawByteString(*static_cast<const RawByteString*>(V.FPtr));
      VariantWork().StringBytesCopied += static_cast<const RawByteString*>(FPtr)->size();
      break;
    case kArray:
      FPtr = new TVarArray(*static_cast<const TVarArray*>(V.FPtr));
      // Counts this level's items; nested arrays add their own while the vector copies its
      // elements.
      VariantWork().ArrayItemsCopied += static_cast<const TVarArray*>(FPtr)->Items.size();
      break;
    default: break;
  }
}

// Ptr carries no type, so VType must be the code the payload was stored under. Deleting an array
// destroys its items, which frees nested payloads in turn.
void Variant::ReleasePayload(uint16_t VType, void* Ptr) noexcept {
  switch (KindOf(VType)) {
    case kUStr: delete static_cast<String*>(Ptr); break;
    case kRawStr: delete static_cast<RawByteString*>(Ptr); break;
    case kArray: delete static_cast<TVarArray*>(Ptr); break;
    default: break;
  }
}

Variant Variant::Null() {
  Variant v;
  v.FType = varNull;
  return v;
}

Variant Variant::FromInt(uint16_t VType, int64_t V) {
  Variant r;
  r.FType = VType;
  // The value is cut to its width and extended back to 64 bits, so the payload reads directly as a
  // number: 300 as a Byte is 44, 200 as a ShortInt is -56 and -1 as a LongWord is 4294967295.
  switch (VType) {
    case varSmallint: V = static_cast<int16_t>(V); break;
    case varInteger: V = static_cast<int32_t>(V); break;
    case varShortInt: V = static_cast<int8_t>(V); break;
    case varByte: V = static_cast<uint8_t>(V); break;
    case varWord: V = static_cast<uint16_t>(V); break;
    case varLongWord: V = static_cast<uint32_t>(V); break;
    case varBoolean: V = V ? -1 : 0; break;
    default: break;
  }
  // Codes with a heap payload would be left with a null pointer, and float codes would have their
  // bits misread.
  HT_ASSERT(KindOf(VType) == kInt || VType == varBoolean || VType == varNull || VType == varEmpty,
            "variant");
  r.FBits = static_cast<uint64_t>(V);
  return r;
}

Variant Variant::FromFloat(uint16_t VType, double V) {
  Variant r;
  r.FType = VType;
  // A Single is rounded but still stored as the bits of a double, so VDouble reads all float codes
  // alike.
  if (VType == varSingle) V = RoundToSingle(V);
  r.FBits = DoubleToBits(V);
  return r;
}

// Takes the amount already multiplied by 10,000: 12500 stands for 1.25.
Variant Variant::FromCurrency(int64_t Scaled) {
  Variant r;
  r.FType = varCurrency;
  r.FBits = static_cast<uint64_t>(Scaled);
  return r;
}

Variant Variant::FromRawString(RawByteString V) {
  Variant r;
  r.FType = varString;
  r.FPtr = new RawByteString(std::move(V));
  return r;
}

// Holds the bare address and does not own the object: FPtr stays null, so destroying the variant
// frees nothing.
Variant Variant::FromObject(const TObject* Obj) {
  Variant r;
  r.FType = varObject;
  r.FBits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Obj));
  WatchObject(Obj);
  return r;
}

Variant Variant::CreateArray(int Low, int High, uint16_t ElemType) {
  // Any High further below Low means an empty array too: 0 and -5 become 0 and -1, which is zero
  // items.
  if (High < Low - 1) High = Low - 1;
  auto* a = new TVarArray;
  a->Low = Low;
  a->ElemType = ElemType & varTypeMask;
  // Computed in 64 bits because the distance between two ints can exceed an int.
  a->Items.resize(static_cast<size_t>(static_cast<int64_t>(High) - Low + 1));
  Variant r;
  r.FType = static_cast<uint16_t>(varArray | a->ElemType);
  r.FPtr = a;
  // Elements of the string codes start as ''; those of other codes start Empty until something is
  // stored.
  if (a->ElemType == varUString || a->ElemType == varOleStr)
    for (Variant& v : a->Items) v = Variant(String());
  return r;
}


// Changes only how the bits are read and converts nothing; AsType is the one that converts.
void Variant::SetVarType(uint16_t VType) {
  HT_ASSERT(!FPtr && KindOf(VType) != kUStr && KindOf(VType) != kRawStr && KindOf(VType) != kArray,
            "variant");
  FType = VType;
}

String& Variant::UStringRef() {
  HT_ASSERT(KindOf(FType) == kUStr, "variant");
  return *static_cast<String*>(FPtr);
}

// Appends in place, so building a text piece by piece does not copy the whole of it each time. V
// must hold a UTF-16 string.
void VarAppendUString(Variant& V, StringView S) {
  String& s = V.UStringRef();
  if (S.data() >= s.data() && S.data() <= s.data() + s.size()) {
    // A piece of the string itself: regrowth would move it away.
    const String piece(S);
    VarAppendUString(V, piece);
    return;
  }
  // With capacity 100 and 90 units used, adding 20 reserves 200 rather than 110, so many small
  // appends cause few moves.
  const size_t old = s.capacity();
  if (s.size() + S.size() > old) {
    // Regrowth moves what is there; at least doubling keeps it linear.
    s.reserve(std::max(s.size() + S.size(), old * 2));
    VariantWork().StringBytesCopied += s.size() * sizeof(Char);
  }
  s.append(S);
  VariantWork().StringBytesCopied += S.size() * sizeof(Char);
}

const String& Variant::UString() const {
  HT_ASSERT(KindOf(FType) == kUStr, "variant");
  return *static_cast<const String*>(FPtr);
}

const RawByteString& Variant::RawString() const {
  HT_ASSERT(KindOf(FType) == kRawStr, "variant");
  return *static_cast<const RawByteString*>(FPtr);
}

// --- conversions ---------------------------------------------------------------

int64_t Variant::AsInt64() const { return ToInt(varInt64); }

// Target serves only to name the wanted type in the error; the result is the full 64 bits and
// callers cut it. Null and arrays raise.
int64_t Variant::ToInt(uint16_t Target) const {
  switch (KindOf(FType)) {
    case kEmpty: return 0;
    case kBool:
    case kInt: return static_cast<int64_t>(FBits);
    case kFloat:
    case kDate: return RoundToInt64(VDouble());
    case kCurrency: {
      const int64_t c = static_cast<int64_t>(FBits);
      // Rounds half to even like the float path: 25000 (2.5) gives 2, 35000 gives 4 and -35000
      // gives -4. The remainder has the sign of c, hence the flip.
      int64_t q = c / 10000, r = c % 10000;
      if (r < 0) r = -r;
      if (r > 5000 || (r == 5000 && (q & 1))) q += c < 0 ? -1 : 1;
      return q;
    }
    case kUStr:
    case kRawStr: {
      TNumber n;
      if (!ParseDecimal(AsString(), n)) VarCastError(FType, Target);
      // '2.5' becomes 2, while '9223372036854775808' parsed as a double and raises EIntOverflow.
      return n.Integral ? n.I : RoundToInt64(n.D);
    }
    default: VarCastError(FType, Target);
  }
}

int32_t Variant::AsInteger() const {
  // Keeps the low 32 bits: 4294967297 becomes 1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ToInt(varInteger))));
}

uint64_t Variant::AsUInt64() const {
  switch (KindOf(FType)) {
    case kFloat:
    case kDate: {
      const double r = std::nearbyint(VDouble());
      // r is already whole, so "above -1" admits zero and up, including the -0.0 that -0.3 rounds
      // to. NaN fails and raises.
      if (!(r > -1.0 && r < 18446744073709551616.0)) throw EIntOverflow(SIntOverflow);
      return static_cast<uint64_t>(r);
    }
    case kInt:
    case kBool: return FBits;
    default: return static_cast<uint64_t>(ToInt(varUInt64));
  }
}

double Variant::AsDouble() const {
  switch (KindOf(FType)) {
    case kEmpty: return 0;
    case kBool: return FBits ? -1.0 : 0.0;
    case kInt:
      // The same 64 bits are -1 as an Int64 and 18446744073709551615 as a UInt64, so the code
      // decides how they are read.
      return FType == varUInt64 ? static_cast<double>(FBits) : static_cast<double>(static_cast<int64_t>(FBits));
    case kFloat:
    case kDate: return VDouble();
    case kCurrency: return static_cast<double>(static_cast<int64_t>(FBits)) / 10000.0;
    case kUStr:
    case kRawStr: {
      TNumber n;
      if (!ParseDecimal(AsString(), n)) VarCastError(FType, varDouble);
      return n.Integral ? static_cast<double>(n.I) : n.D;
    }
    default: VarCastError(FType, varDouble);
  }
}

// Integers are scaled exactly in 128 bits and then range-checked; floats, dates and text go
// through a double, and Null or an array raises in AsDouble.
int64_t Variant::AsCurrency() const {
  switch (KindOf(FType)) {
    case kCurrency: return static_cast<int64_t>(FBits);
    case kEmpty: return 0;
    case kBool:
    case kInt: return CheckedCurrency(WideInt(*this) * 10000);
    default: {
      const double v = AsDouble() * 10000.0;
      // Checking before rounding is enough: doubles this close to 2^63 are already whole, so
      // nearbyint cannot carry one over the limit.
      if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) throw EIntOverflow(SIntOverflow);
      return static_cast<int64_t>(std::nearbyint(v));
    }
  }
}

bool Variant::AsBoolean() const {
  switch (KindOf(FType)) {
    case kEmpty: return false;
    case kBool:
    case kInt:
    case kCurrency: return FBits != 0;
    case kFloat:
    case kDate: return VDouble() != 0;
    case kUStr:
    case kRawStr: {
      const String s = AsString();
      bool b;
      // The words come first, then numbers: '0' is False, '2' is True and 'yes' raises.
      if (ParseBooleanText(s, b)) return b;
      TNumber n;
      if (!ParseDecimal(s, n)) VarCastError(FType, varBoolean);
      return n.Integral ? n.I != 0 : n.D != 0;
    }
    default: VarCastError(FType, varBoolean);
  }
}

String Variant::AsString() const {
  switch (KindOf(FType)) {
    case kEmpty: return String();
    case kBool: return FBits ? u"True" : u"False";
    case kInt:
      // These two count as integers elsewhere but have no text form, so they raise instead of
      // printing an address or raw bits.
      if (FType == varObject || FType == varRange) VarCastError(FType, varUString);
      return FType == varUInt64 ? UIntToStr(FBits) : IntToStr(static_cast<int64_t>(FBits));
    case kFloat: return FloatToStr(VDouble());
    case kDate: return DateToStr(VDouble());
    case kCurrency: return CurrencyToStr(static_cast<int64_t>(FBits));
    case kUStr: return UString();
    case kRawStr: return Latin1ToString(RawString());
    default: VarCastError(FType, varUString);
  }
}

RawByteString Variant::AsRawByteString() const {
  if (FType == varString) return RawString();
  const String s = AsString();
  RawByteString r;
  r.reserve(s.size());
  // Works by code unit, so a character held as a surrogate pair becomes two question marks.
  for (Char c : s) r.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return r;
}

Variant Variant::AsType(uint16_t VType) const {
  switch (VType) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    // AsInteger keeps the low 32 bits and FromInt cuts further, so 300 to Byte gives 44. LongWord
    // loses nothing: 4294967295 passes through as -1 and is read back unsigned.
    case varLongWord: return FromInt(VType, AsInteger());
    case varInt64: return FromInt(varInt64, AsInt64());
    case varUInt64: return FromInt(varUInt64, static_cast<int64_t>(AsUInt64()));
    case varSingle: return FromFloat(varDouble, RoundToSingle(AsDouble()));
    case varDouble:
    case varExtended:
    case varDate: return FromFloat(VType, AsDouble());
    case varCurrency: return FromCurrency(AsCurrency());
    case varBoolean: return Variant(AsBoolean());
    case varOleStr:
    case varUString: return Variant(AsString());
    case varString: return FromRawString(AsRawByteString());
    default: return *this;
  }
}

// --- arrays -----------------------------------------------------------------------

const TVarArray& Variant::Arr() const {
  // The target code in the error reads as "array of Variant".
  if (!IsArray()) VarCastError(FType, varArray | varVariant);
  return *static_cast<const TVarArray*>(FPtr);
}

TVarArray& Variant::Arr() {
  if (!IsArray()) VarCastError(FType, varArray | varVariant);
  return *static_cast<TVarArray*>(FPtr);
}

int Variant::ArrayLowBound() const { return Arr().Low; }

int Variant::ArrayHighBound() const {
  const TVarArray& a = Arr();
  // An empty array gives Low - 1, so a loop from the low to the high bound runs zero times.
  return static_cast<int>(a.Low + static_cast<int64_t>(a.Items.size()) - 1);
}

uint16_t Variant::ArrayElemType() const { return Arr().ElemType; }

void Variant::RaiseArrayItemError() const {
  Arr();  // raises for a value that is no array
  throw ERangeError(SRangeError);
}

void Variant::PutArrayItem(int Index, const Variant& V) {
  TVarArray& a = Arr();
  const int64_t i = static_cast<int64_t>(Index) - a.Low;
  if (i < 0 || i >= static_cast<int64_t>(a.Items.size())) throw ERangeError(SRangeError);
  const bool any = a.ElemType == varEmpty || a.ElemType == varVariant;
  // V is copied or converted before anything changes: it may be this very array or one of its
  // items, and a failed conversion leaves the array as it was.
  Variant v = any ? V : V.AsType(a.ElemType);
  if (v.IsArray()) {
    // A flat array has depth 1, so storing one in another flat array raises the holder to 2.
    // Replacing a nested array later does not lower the figure. The limit is checked before the
    // store.
    const int depth = static_cast<const TVarArray*>(v.FPtr)->Depth + 1;
    if (depth > kMaxVarArrayDepth) throw ERangeError(SRangeError);
    if (depth > a.Depth) a.Depth = depth;
  }
  a.Items[static_cast<size_t>(i)] = std::move(v);
}

void Variant::ArrayRedim(int NewHigh) {
  TVarArray& a = Arr();
  int64_t n = static_cast<int64_t>(NewHigh) - a.Low + 1;
  // A high bound below the low one empties the array instead of raising.
  if (n < 0) n = 0;
  if (n > 0x7FFFFFFF) throw ERangeError(SRangeError);
  const size_t old = a.Items.size();
  // Shrinking destroys the items cut off, and growing may move the rest, so pointers from
  // ArrayItemPtr must not be kept across this call.
  a.Items.resize(static_cast<size_t>(n));
  if (a.ElemType == varUString || a.ElemType == varOleStr)
    for (size_t i = old; i < a.Items.size(); ++i) a.Items[i] = Variant(String());
}

// --- operations ---------------------------------------------------------------------

Variant VarAdd(const Variant& A, const Variant& B) { return Arith(A, B, aAdd); }
Variant VarSub(const Variant& A, const Variant& B) { return Arith(A, B, aSub); }
Variant VarMul(const Variant& A, const Variant& B) { return Arith(A, B, aMul); }

Variant VarDiv(const Variant& A, const Variant& B) {
  if (A.IsNull() || B.IsNull()) return Variant::Null();
  // Both operands are converted before the zero test, so unsuitable text raises its cast error
  // even when the divisor is 0. An Empty divisor counts as 0.
  const double b = B.AsDouble();
  const double a = A.AsDouble();
  if (b == 0) throw EZeroDivide(SZeroDivide);
  return Variant(a / b);
}

Variant VarIntDiv(const Variant& A, const Variant& B) {
  if (A.IsNull() || B.IsNull()) return Variant::Null();
  // Operands are rounded to integers before dividing: 7.5 div 2 is 8 div 2, which gives 4.
  const int64_t a = A.AsInt64(), b = B.AsInt64();
  if (b == 0) throw EDivByZero(SDivByZero);
  // The quotient 2^63 does not fit, and C++ leaves this one division undefined, so it must be
  // caught beforehand.
  if (a == INT64_MIN && b == -1) throw EIntOverflow(SIntOverflow);
  return IntResult(a / b, A.VarType(), B.VarType());
}

Variant VarMod(const Variant& A, const Variant& B) {
  if (A.IsNull() || B.IsNull()) return Variant::Null();
  const int64_t a = A.AsInt64(), b = B.AsInt64();
  if (b == 0) throw EDivByZero(SDivByZero);
  // The remainder by -1 is 0 for any a; answering directly avoids the undefined lowest Int64 % -1.
  // Otherwise the sign follows the dividend: -7 mod 3 is -1.
  if (b == -1) return IntResult(0, A.VarType(), B.VarType());
  return IntResult(a % b, A.VarType(), B.VarType());
}

Variant VarAnd(const Variant& A, const Variant& B) { return Bitwise(A, B, bAnd); }
Variant VarOr(const Variant& A, const Variant& B) { return Bitwise(A, B, bOr); }
Variant VarXor(const Variant& A, const Variant& B) { return Bitwise(A, B, bXor); }

Variant VarShl(const Variant& A, const Variant& B) {
  if (A.IsNull() || B.IsNull()) return Variant::Null();
  // A shift by 64 or more would be undefined in C++; the mask turns 64 into 0 and 65 into 1.
  const unsigned n = static_cast<unsigned>(B.AsInt64() & 63);
  // The shift runs in 64 bits and the code is chosen afterwards, so Integer 1 shifted by 31 gives
  // the Int64 2147483648.
  return IntResult(static_cast<int64_t>(static_cast<uint64_t>(A.AsInt64()) << n), A.VarType(),
                   B.VarType());
}

Variant VarShr(const Variant& A, const Variant& B) {
  if (A.IsNull() || B.IsNull()) return Variant::Null();
  const unsigned n = static_cast<unsigned>(B.AsInt64() & 63);
  // Zeros come in from the left of the 64-bit value, so a negative Integer, extended to 64 bits
  // first, gives a large positive Int64: -1 shifted by 1 is 9223372036854775807.
  return IntResult(static_cast<int64_t>(static_cast<uint64_t>(A.AsInt64()) >> n), A.VarType(),
                   B.VarType());
}

Variant VarNot(const Variant& A) {
  if (A.IsNull()) return Variant::Null();
  if (A.VarType() == varBoolean) return Variant(!A.AsBoolean());
  bool b;
  // 'True' gives the Boolean False; other text must be a number and is inverted bit by bit below.
  if (A.IsString() && ParseBooleanText(A.AsString(), b)) return Variant(!b);
  if (A.IsArray()) VarCastError(A.VarType(), varInt64);
  // varInteger stands in for a second operand that adds no width: not 5 is the Integer -6.
  return IntResult(~A.AsInt64(), A.VarType(), varInteger);
}

Variant VarNeg(const Variant& A) {
  switch (KindOf(A.VarType())) {
    case kNull: return Variant::Null();
    // A Single comes back as a Double, as it does from the other arithmetic operations.
    case kFloat: return Variant::FromFloat(A.VarType() == varSingle ? varDouble : A.VarType(), -A.VDouble());
    case kDate: return Variant::FromFloat(varDate, -A.VDouble());
    // Negated in 128 bits so that the lowest Currency, which has no positive counterpart, raises
    // instead of wrapping.
    case kCurrency: return Variant::FromCurrency(CheckedCurrency(-static_cast<__int128>(A.AsCurrency())));
    case kUStr:
    case kRawStr: return Variant(-A.AsDouble());
    case kArray: VarCastError(A.VarType(), varDouble);
    default:
      // Empty and Booleans come here too: Empty gives 0 and True, being -1, gives 1. Negating the
      // Integer -2147483648 widens to Int64.
      return IntResult(static_cast<int64_t>(0 - static_cast<uint64_t>(A.AsInt64())), A.VarType(),
                       varInteger);
  }
}

bool VarEquals(const Variant& A, const Variant& B) { return Compare(A, B, true) == 0; }

int VarCompare(const Variant& A, const Variant& B) { return Compare(A, B, false); }

}  // namespace ht
