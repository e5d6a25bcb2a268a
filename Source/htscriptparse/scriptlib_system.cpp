// The library's basic constants and numeric, string, file and process
// routines, and its rounding and power routines.
#include <clocale>
#include <cmath>
#include <cwctype>
#include <limits>
#include <locale.h>
#include <mutex>
#include <random>

#include "base/exceptions.h"
#include "base/variant.h"
#include "htscriptparse/scriptfunc.h"
#include "htscriptparse/scriptlib.h"
#include "htscriptparse/scriptlibgroups.h"
#include "htscriptparse/scriptos.h"

namespace ht::scriptlib {

// Binds the script language's basic constants and routines, each routine as a declaration string
// paired with a small lambda. Script integers reach the lambdas as int64_t, so values bound for a
// 32-bit call are checked or clamped first. The two case functions share MapCase, and
// AnsiCompareText builds on the lower-casing one. Randomize and Random share one generator under
// one lock. DeclarationName cuts a declaration at its first bracket, colon, semicolon or space, so
// "Odd(X: integer)" yields "Odd".
String DeclarationName(StringView Declaration) {
  size_t i = 0;
  while (i < Declaration.size() && Declaration[i] != u'(' && Declaration[i] != u':' && Declaration[i] != u';' &&
         Declaration[i] != u' ')
    ++i;
  return String(Declaration.substr(0, i));
}

namespace {

// The C library's Unicode case tables; ASCII when no UTF-8 locale exists.
locale_t UnicodeLocale() {
  // Built once, on the first call, and kept for the life of the process. newlocale answers null
  // when the locale is missing, and MapCase tests for that.
  static const locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return l;
}

// Maps a copy one UTF-16 unit at a time, so the result has the length of the input. Surrogates
// stay as they are, because half a pair has no case of its own. Upper-casing turns 0xE9 into 0xC9
// through the locale table.
template <class Map>
String MapCase(StringView S, Map M, Char (*Ascii)(Char)) {
  String r(S);
  const locale_t l = UnicodeLocale();
  for (Char& c : r) {
    // The null test must stay ahead of the call to M, since the C library's _l functions need a
    // valid locale.
    if (c < 0x80 || !l) {
      c = Ascii(c);
    } else if (c < 0xD800 || c > 0xDFFF) {
      const wint_t m = M(static_cast<wint_t>(c), l);
      // Only mappings that stay one UTF-16 unit keep the length.
      if (m <= 0xFFFF && (m < 0xD800 || m > 0xDFFF)) c = static_cast<Char>(m);
    }
  }
  return r;
}

// The fixed seed makes the same series of Random calls give the same numbers on each run until
// Randomize is called. Callers hold gRandomLock, because every draw changes the engine's state.
std::mt19937& RandomEngine() {
  static std::mt19937 e(5489u);
  return e;
}
std::mutex gRandomLock;

}  // namespace

String AnsiUpperCase(StringView S) { return MapCase(S, towupper_l, AsciiUpper); }
String AnsiLowerCase(StringView S) { return MapCase(S, towlower_l, AsciiLower); }

// Order follows the unit values of the lower-cased text, not a language's collation, so "é" (0xE9)
// sorts after "z" (0x7A).
int AnsiCompareText(StringView A, StringView B) {
  const String a = AnsiLowerCase(A), b = AnsiLowerCase(B);
  return a < b ? -1 : a > b ? 1 : 0;
}

void RegisterSystem(THtScriptGlobal& G) {
  G.RegisterConst(u"nil", Variant::FromObject(nullptr));
  G.RegisterConst(u"Null", Variant::Null());
  G.RegisterConst(u"MaxInt", Variant(int32_t(2147483647)));
  G.RegisterConst(u"MaxWord", Variant::FromInt(varWord, 65535));
  G.RegisterConst(u"MaxCurrency", Variant::FromCurrency(INT64_MAX));
  G.RegisterConst(u"Pi", Variant(3.141592653589793));
  G.RegisterConst(u"sLineBreak", Variant::FromRawString("\r\n"));

  Bind(G, u"Abs(X: double): double", [](double X) { return std::fabs(X); });
  Bind(G, u"ArcTan(X: Extended): Extended;", [](double X) { return std::atan(X); });
  Bind(G, u"Cos(X: Extended): Extended", [](double X) { return std::cos(X); });
  Bind(G, u"Exp(X: Extended): Extended", [](double X) { return std::exp(X); });
  // The fraction keeps the sign of X: -2.75 gives -0.75.
  Bind(G, u"Frac(X: Extended): Extended", [](double X) { return X - std::trunc(X); });
  // The runtime's Ln of 0 is -INF and of a negative number NAN, as C's log.
  Bind(G, u"Ln(X: Extended): Extended", [](double X) { return std::log(X); });
  Bind(G, u"Sqrt(X: Extended): Extended;", [](double X) { return std::sqrt(X); });
  Bind(G, u"Sin(X: Extended): Extended", [](double X) { return std::sin(X); });
  // Only the low 16 bits count, so 65601 (0x10041) gives "A".
  Bind(G, u"char(c: integer): char", [](int64_t C) { return String(1, static_cast<Char>(C & 0xFFFF)); });
  Bind(G, u"Copy(s: string; Index: integer; Count: integer = 2147483647): string",
       [](const String& S, int64_t Index, int64_t Count) {
         // Both numbers are brought into int range before the casts. An Index beyond that range
         // lies past the end of the text, hence the empty result.
         if (Index > INT32_MAX || Count <= 0) return String();
         return Copy(S, Index < INT32_MIN ? INT32_MIN : static_cast<int>(Index),
                     Count > INT32_MAX ? INT32_MAX : static_cast<int>(Count));
       });
  Bind(G, u"Integer(v: variant): Integer", [](const Variant& V) -> int64_t {
    // Empty and Null count as 0 here and never reach the variant conversion.
    if (V.IsEmpty() || V.IsNull()) return 0;
    return V.AsType(varInteger).AsInteger();
  });
  // Testing the low bit also works for negative numbers, where X % 2 would give -1.
  Bind(G, u"Odd(X: integer): boolean", [](int64_t X) { return (X & 1) != 0; });
  Bind(G, u"Ord(c: char): integer", [](int64_t C) { return C & 0xFFFF; });
  Bind(G, u"Pi(): double", [] { return 3.141592653589793; });
  Bind(G, u"Pred(x: integer): integer", [](int64_t X) { return X - 1; });
  // Declared without a result type; it still answers the count.
  Bind(G, u"ParamCount()", [] { return static_cast<int64_t>(ScriptSystem().Params().size()) - 1; })->ResultType =
      varInteger;
  Bind(G, u"ParamStr(Index: integer): string", [](int64_t Index) {
    const std::vector<String> p = ScriptSystem().Params();
    return Index >= 0 && Index < static_cast<int64_t>(p.size()) ? p[static_cast<size_t>(Index)] : String();
  });
  Bind(G, u"Pos(const Substr, Str: string): integer;", [](const String& Sub, const String& S) {
    return static_cast<int64_t>(Pos(Sub, S));
  });
  Bind(G, u"PosEx(const Substr, Str: string; Offset: integer): integer;",
       [](const String& Sub, const String& S, int64_t Offset) {
         // The range test comes before the cast, otherwise 4294967297 would wrap to 1 and search
         // from the start. A bad offset reads as "not found".
         return Offset < 1 || Offset > INT32_MAX ? int64_t(0) : static_cast<int64_t>(Pos(Sub, S, static_cast<int>(Offset)));
       });
  Bind(G, u"Randomize()", [] {
    std::lock_guard<std::mutex> lock(gRandomLock);
    RandomEngine().seed(std::random_device()());
  });
  Bind(G, u"Random(ARange: integer): integer", [](int64_t Range) -> int64_t {
    // The distribution needs a lower bound no greater than its upper one, so an empty range is
    // answered here. Random(6) gives 0 to 5.
    if (Range <= 0) return 0;
    std::lock_guard<std::mutex> lock(gRandomLock);
    return std::uniform_int_distribution<int64_t>(0, Range - 1)(RandomEngine());
  });
  Bind(G, u"MkDir(s: string)", [](const String& S) { ScriptSystem().CreateDir(S); });
  Bind(G, u"RmDir(s: string)", [](const String& S) { ScriptSystem().RemoveDir(S); });
  // nearbyint follows the current rounding mode, by default to even: 2.5 gives 2 and 3.5 gives 4.
  Bind(G, u"Round(X: double): integer", [](double X) {
    // Halves go to the even neighbour.
    const double r = std::nearbyint(X);
    // Written as a negated "less than" so that NaN fails too. The limit sits just below 2^63, past
    // which the cast to int64_t is undefined.
    if (!(std::fabs(r) < 9.2e18)) throw EInvalidOp(SInvalidOp);
    return static_cast<int64_t>(r);
  });
  Bind(G, u"Sqr(X: double): double;", [](double X) { return X * X; });
  Bind(G, u"string(v: variant): string", [](const Variant& V) {
    return V.IsEmpty() || V.IsNull() ? String() : V.AsString();
  });
  Bind(G, u"Succ(x: integer): integer", [](int64_t X) { return X + 1; });
  Bind(G, u"Swap(x: integer): integer", [](int64_t X) {
    // Exchanges the two lowest bytes and keeps the rest: 0x123456 becomes 0x125634.
    return (X & ~int64_t(0xFFFF)) | ((X & 0xFF) << 8) | ((X >> 8) & 0xFF);
  });
  Bind(G, u"Sleep(x: integer)", [](int64_t X) {
    ScriptSystem().Sleep(X < 0 ? 0 : X > INT32_MAX ? INT32_MAX : static_cast<int>(X));
  });
  Bind(G, u"Tangent(X: Extended): Extended", [](double X) { return std::tan(X); });
  Bind(G, u"Trunc(X: double): integer", [](double X) {
    const double r = std::trunc(X);
    if (!(std::fabs(r) < 9.2e18)) throw EInvalidOp(SInvalidOp);
    return static_cast<int64_t>(r);
  });
  Bind(G, u"UTF8Encode(s: string): ansistring", [](const String& S) {
    // Returned as a raw 8-bit string, so "é" becomes the two bytes C3 A9 and UTF8Decode can turn
    // them back.
    return Variant::FromRawString(StringToUTF8(S));
  });
  // An 8-bit string arrives with one character per byte; those bytes are
  // the UTF-8. Text with wider characters is not 8-bit and stays as it is.
  Bind(G, u"UTF8Decode(s: string): string", [](const String& S) {
    std::string bytes;
    for (Char c : S) {
      if (c > 0xFF) return S;
      bytes.push_back(static_cast<char>(c));
    }
    return UTF8ToString(bytes);
  });
}

void RegisterMath(THtScriptGlobal& G) {
  // Shared range check for Ceil and Floor. They capture it by value because they are called after
  // this function has returned.
  auto whole = [](double X) {
    if (!(std::fabs(X) < 9.2e18)) throw EInvalidOp(SInvalidOp);
    return static_cast<int64_t>(X);
  };
  Bind(G, u"Ceil(X: double): integer", [whole](double X) { return whole(std::ceil(X)); });
  Bind(G, u"Floor(X: double): integer", [whole](double X) { return whole(std::floor(X)); });
  Bind(G, u"Power(Base, Exponent: Extended): Extended;", [](double B, double E) { return std::pow(B, E); });
  Bind(G, u"Sign(AValue: double): integer;", [](double V) { return int64_t(V > 0 ? 1 : V < 0 ? -1 : 0); });
  // Rounds to a power of ten; a negative digit scales by the exact inverse.
  auto toDigit = [](double V, int64_t D, double (*R)(double)) {
    // Digits outside -37 to 37 return the value unrounded.
    if (D < -37 || D > 37) return V;
    const double f = std::pow(10.0, static_cast<double>(D < 0 ? -D : D));
    // With digit -2, 1.2345 becomes 123.45, then 123, then 1.23. With digit 2, 1250 becomes 12.5,
    // which RoundTo takes to 1200 and SimpleRoundTo to 1300. Multiplying by 100 avoids 0.01, which
    // a double cannot hold exactly.
    return D < 0 ? R(V * f) / f : R(V / f) * f;
  };
  // Halves to even.
  Bind(G, u"RoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
       [toDigit](double V, int64_t D) { return toDigit(V, D, [](double X) { return std::nearbyint(X); }); });
  // Halves away from zero.
  Bind(G, u"SimpleRoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
       [toDigit](double V, int64_t D) {
         return toDigit(V, D, [](double X) { return X < 0 ? std::trunc(X - 0.5) : std::trunc(X + 0.5); });
       });
}

}  // namespace ht::scriptlib
