// Members on plain string and number values: the helper types "string",
// "single", "double" and "integer". Each member is a static routine whose
// first parameter is the value; positions count from 0, as the runtime's
// helpers do. Class functions of the runtime (Compare, Join, Parse ...) are
// callable on any value of the type, which they ignore.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/exceptions.h"
#include "base/format.h"
#include "base/numconv.h"
#include "base/reflection.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptlib.h"
#include "htscriptparse/scriptlibgroups.h"
#include "htutils/strutils.h"

namespace ht {

// These four structs hold nothing and are never instantiated here. Each serves as a template
// argument, giving RegisterRttiRecord a distinct type to hang a member table on and TypeInfo a key
// to fetch it again in RegisterHelpers. The registered routines work on plain String, float,
// double and int64_t values, not on these types.
struct TStringHelper {};
struct TSingleHelper {};
struct TDoubleHelper {};
struct TIntegerHelper {};

namespace scriptlib {

namespace {

using TStrings = std::vector<String>;

// Char(0) stands for "no character given", so an empty argument never reads past the string. In
// CountChar an empty C therefore counts zero characters in the text.
Char FirstChar(const String& S) { return S.empty() ? Char(0) : S[0]; }

// Clips a 0-based range to S; false when it starts past the end.
bool Clip(const String& S, int64_t& Start, int64_t& Count) {
  // Start and Count are changed in place, and callers go on with the clipped values. After a true
  // result 0 <= Start and Start + Count <= size, which the casts and indexing in the callers rely
  // on.
  const int64_t len = static_cast<int64_t>(S.size());
  // A negative Start moves to 0 without shortening Count: -2 with Count 3 covers positions 0 to 2.
  if (Start < 0) Start = 0;
  // Start equal to the length passes and yields an empty range; only a start beyond it is refused.
  if (Start > len) return false;
  // A negative Count means "up to the end", which is how the overloads without a count pass -1.
  // Comparing with len - Start rather than adding Start + Count keeps a huge Count from
  // overflowing.
  if (Count < 0 || Count > len - Start) Count = len - Start;
  return true;
}

// Tolerant substring: a range outside the text gives a shorter or empty result instead of an
// exception. Sub("hello", 3, 10) clips Count to 2 and returns "lo".
String Sub(const String& S, int64_t Start, int64_t Count) {
  if (!Clip(S, Start, Count)) return String();
  return S.substr(static_cast<size_t>(Start), static_cast<size_t>(Count));
}

int64_t IndexOf(const String& S, const String& Value, int64_t Start, int64_t Count) {
  // An empty Value is never found, unlike with a plain find, which would report the start
  // position.
  if (Value.empty() || !Clip(S, Start, Count)) return -1;
  // The view is cut at Start + Count, so a match has to end inside the range, not just begin
  // there: "ca" in "abcabc" is found at 2 with Count 4 but not with Count 3. The view still begins
  // at position 0, so the result needs no offset added.
  const size_t p = StringView(S).substr(0, static_cast<size_t>(Start + Count)).find(Value, static_cast<size_t>(Start));
  return p == String::npos ? -1 : static_cast<int64_t>(p);
}

// The last occurrence starting at or before Start, within Count characters
// counted backwards from it.
int64_t LastIndexOf(const String& S, const String& Value, int64_t Start, int64_t Count) {
  const int64_t len = static_cast<int64_t>(S.size());
  if (Value.empty() || len == 0) return -1;
  // A Start past the end is pulled back to the last character, while a negative one finds nothing.
  if (Start >= len) Start = len - 1;
  if (Start < 0) return -1;
  if (Count < 0 || Count > Start + 1) Count = Start + 1;
  // Count never exceeds Start + 1 at this point, so low is at least 0. A Count of 0 makes low
  // equal Start + 1 and the loop does not run.
  const int64_t low = Start - Count + 1;
  // The scan begins no later than the last position where Value still fits. Only the first
  // character of the match is bound by Start: "abc" in "abcabc" with Start 3 is found at 3
  // although it runs to 5. A Value longer than S makes the initial i negative, below low, so
  // nothing is compared.
  for (int64_t i = std::min(Start, len - static_cast<int64_t>(Value.size())); i >= low; --i)
    if (S.compare(static_cast<size_t>(i), Value.size(), Value) == 0) return i;
  return -1;
}

// The array acts as one set of characters: an entry with several characters contributes each of
// them, so {"ab"} equals {"a", "b"}, and an empty entry adds none.
bool AnyOf(const TStrings& Chars, Char C) {
  for (const String& s : Chars)
    if (s.find(C) != String::npos) return true;
  return false;
}

int64_t IndexOfAny(const String& S, const TStrings& Chars, int64_t Start, int64_t Count) {
  if (!Clip(S, Start, Count)) return -1;
  for (int64_t i = Start; i < Start + Count; ++i)
    if (AnyOf(Chars, S[static_cast<size_t>(i)])) return i;
  return -1;
}

int64_t LastIndexOfAny(const String& S, const TStrings& Chars, int64_t Start, int64_t Count) {
  const int64_t len = static_cast<int64_t>(S.size());
  if (Start >= len) Start = len - 1;
  // For an empty S or a negative Start this makes Count zero or negative, so the loop below ends
  // before its first index. That is why no separate empty check is needed.
  if (Count < 0 || Count > Start + 1) Count = Start + 1;
  for (int64_t i = Start; i > Start - Count; --i)
    if (AnyOf(Chars, S[static_cast<size_t>(i)])) return i;
  return -1;
}

// Outside quotes only; a quote pair with the same start and end character
// toggles.
int64_t IndexOfAnyUnquoted(const String& S, const TStrings& Chars, const String& StartQuote, const String& EndQuote,
                           int64_t Start, int64_t Count) {
  if (!Clip(S, Start, Count)) return -1;
  // Only the first character of each quote string counts. Both are fixed before the scan, and
  // equal ones select the toggling branch below.
  const Char open = FirstChar(StartQuote), close = FirstChar(EndQuote);
  // Quoting state starts at zero at Start, so a quote opened earlier in the text is not taken into
  // account.
  int depth = 0;
  for (int64_t i = Start; i < Start + Count; ++i) {
    const Char c = S[static_cast<size_t>(i)];
    // This test comes first because with equal quote characters the next branch would only ever
    // increase depth and the quoted part would never close.
    if (open == close && c == open) {
      depth = depth ? 0 : 1;
    } else if (c == open) {
      // Different quote characters nest. In "(a(b)c),d" with "(" and ")" depth runs 1, 2, 1, 0,
      // and the comma at position 7 is the first one that can be returned.
      ++depth;
    } else if (c == close && depth > 0) {
      // A closing quote at depth 0 is not consumed here; it falls through and can itself be a hit
      // if Chars contains it.
      --depth;
    } else if (!depth && AnyOf(Chars, c)) {
      return i;
    }
  }
  return -1;
}

String Pad(const String& S, int64_t Width, const String& PadChar, bool Left) {
  // Also covers zero and negative widths, and must precede the subtraction below, which is
  // unsigned and would wrap. The text is never shortened.
  if (Width <= static_cast<int64_t>(S.size())) return S;
  // A width beyond what memory holds is a script error, not a crash.
  if (Width > (int64_t(1) << 28)) throw EOutOfMemory(SOutOfMemory);
  // Only the first character of PadChar is used, and an empty one means a space. The Create member
  // that repeats a character comes through here too, padding an empty string, so a Count of 0 or
  // less gives an empty result.
  const String fill(static_cast<size_t>(Width) - S.size(), PadChar.empty() ? u' ' : PadChar[0]);
  return Left ? fill + S : S + fill;
}

String TrimChars(const String& S, const TStrings& Chars, bool Left, bool Right) {
  size_t b = 0, e = S.size();
  // Without a character set everything up to and including the space is dropped, so tabs, line
  // breaks and other control characters go as well. A script that passes an empty array gets the
  // same treatment.
  auto drop = [&](Char c) { return Chars.empty() ? c <= u' ' : AnyOf(Chars, c); };
  if (Left)
    while (b < e && drop(S[b])) ++b;
  if (Right)
    while (e > b && drop(S[e - 1])) --e;
  // The two loops cannot cross, since each stops at b == e. A text made up entirely of dropped
  // characters ends with a zero length here.
  return S.substr(b, e - b);
}

// The runtime's split: a trailing separator adds no empty last part, and
// option 1 (ExcludeEmpty) drops every empty part.
TStrings Split(const String& S, const TStrings& Separators, int64_t Count, int64_t Options) {
  TStrings r;
  // Count limits the parts returned, and text after the last allowed part is discarded rather than
  // joined to it: "a,b,c" with Count 2 gives "a" and "b".
  if (Count <= 0) return r;
  // Returns the length of the separator at position i, or 0 for none. The first match in array
  // order wins, not the longest, so with {"-", "--"} the text "a--b" splits at each single dash.
  // Empty separators are skipped because they would match everywhere without moving the scan on.
  auto sepAt = [&](size_t i) -> size_t {
    for (const String& sep : Separators)
      if (!sep.empty() && S.compare(i, sep.size(), sep) == 0) return sep.size();
    return 0;
  };
  size_t prev = 0;
  for (size_t i = 0; i < S.size() && static_cast<int64_t>(r.size()) < Count;) {
    if (const size_t n = sepAt(i)) {
      String part = S.substr(prev, i - prev);
      // Only the exact value 1 drops empty parts, and dropped parts do not use up Count. "a,,b"
      // gives three parts normally and two with option 1.
      if (!part.empty() || Options != 1) r.push_back(std::move(part));
      i += n;
      prev = i;
    } else {
      ++i;
    }
  }
  // Adds the text after the last separator. When the text ends in a separator prev equals the size
  // and nothing is added, so "a," gives one part and "a,," gives "a" and one empty part.
  if (static_cast<int64_t>(r.size()) < Count && prev < S.size()) r.push_back(S.substr(prev));
  return r;
}

String Replace(const String& S, const String& Old, const String& New, int64_t Flags) {
  const bool all = Flags & 1, ignoreCase = Flags & 2;
  // An empty search text would match at every position without advancing, so the input is returned
  // as it is.
  if (Old.empty()) return S;
  // The search runs on upper-cased copies while the output is taken from S, so untouched text
  // keeps its case. Positions found in hay are used directly in S, which relies on upper-casing
  // keeping every character at its place.
  const String hay = ignoreCase ? AnsiUpperCase(S) : S;
  const String needle = ignoreCase ? AnsiUpperCase(Old) : Old;
  String r;
  size_t from = 0;
  for (size_t p = hay.find(needle); p != String::npos; p = hay.find(needle, from)) {
    r.append(S, from, p - from);
    r += New;
    // The search resumes behind the match in the source, so inserted text is never searched again:
    // replacing "a" by "aa" ends normally, and "aa" by "b" in "aaa" gives "ba".
    from = p + Old.size();
    if (!all) break;
  }
  r.append(S, from, String::npos);
  return r;
}

String DeQuoted(const String& S, const String& Quote) {
  const Char q = Quote.empty() ? u'\'' : Quote[0];
  // Text that is not enclosed on both sides comes back unchanged. The length check keeps a lone
  // quote character from counting as both the opening and the closing one.
  if (S.size() < 2 || S.front() != q || S.back() != q) return S;
  const String q1(1, q);
  return FastReplace(S.substr(1, S.size() - 2), q1 + q1, q1);
}

// Format with the values of a script array (at most 16 of them).
String FormatArgs(const String& Fmt, const std::vector<Variant>& Args) {
  if (Args.size() > 16) throw EConvertError(Format(SInvalidFormat, {Fmt}));
  // Sized once up front because recs keeps views into these strings. Growing the vector while
  // filling it could move the strings and leave earlier views dangling; it also has to live until
  // Format returns.
  std::vector<String> texts(Args.size());
  std::vector<TVarRec> recs;
  for (size_t i = 0; i < Args.size(); ++i) {
    const Variant& v = Args[i];
    const uint16_t t = v.VarType();
    // Date and currency values travel as floating point, so they need a floating-point format
    // specifier.
    if (t == varDouble || t == varSingle || t == varCurrency || t == varDate || t == varExtended) {
      recs.emplace_back(v.AsDouble());
    } else if (VarTypeIsInteger(t) || t == varBoolean) {
      // Booleans are passed as numbers here, not as text.
      recs.emplace_back(static_cast<long long>(v.AsInt64()));
    } else {
      // Null and empty variants become empty text. Every remaining type is passed in its string
      // form.
      texts[i] = v.IsNull() || v.IsEmpty() ? String() : v.AsString();
      recs.emplace_back(StringView(texts[i]));
    }
  }
  auto at = [&](size_t i) { return recs[i]; };
  // Format is called with a braced list, whose length is fixed at compile time, hence one case per
  // argument count.
  switch (recs.size()) {
    case 0: return Format(Fmt, {});
    case 1: return Format(Fmt, {at(0)});
    case 2: return Format(Fmt, {at(0), at(1)});
    case 3: return Format(Fmt, {at(0), at(1), at(2)});
    case 4: return Format(Fmt, {at(0), at(1), at(2), at(3)});
    case 5: return Format(Fmt, {at(0), at(1), at(2), at(3), at(4)});
    case 6: return Format(Fmt, {at(0), at(1), at(2), at(3), at(4), at(5)});
    case 7: return Format(Fmt, {at(0), at(1), at(2), at(3), at(4), at(5), at(6)});
    case 8: return Format(Fmt, {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)});
    default: {
      // Nine to sixteen arguments share one call with sixteen entries; the unused places are
      // filled with zeros.
      std::vector<TVarRec> all = recs;
      while (all.size() < 16) all.emplace_back(0);
      return Format(Fmt, {all[0], all[1], all[2], all[3], all[4], all[5], all[6], all[7], all[8], all[9], all[10],
                          all[11], all[12], all[13], all[14], all[15]});
    }
  }
}

// FNV-1a over the UTF-16 code units: equal strings hash equally.
int64_t HashOf(const String& S) {
  // The arithmetic has to stay in unsigned 32 bits, where overflow wraps by definition.
  uint32_t h = 2166136261u;
  for (Char c : S) {
    // The low byte of each code unit is mixed in before the high byte; swapping these steps would
    // change every hash.
    h = (h ^ (c & 0xFF)) * 16777619u;
    h = (h ^ (c >> 8)) * 16777619u;
  }
  // The cast to signed means scripts can see negative hashes: the empty string keeps the start
  // value 2166136261 and returns -2128831035.
  return static_cast<int32_t>(h);
}

// Builds the member table for strings. Overloads share a name and differ in their parameter lists,
// with the shorter ones filling in defaults such as start 0 and count -1. A lambda whose first
// parameter is unnamed ignores the value it is called on. The unary plus turns each lambda into a
// plain function pointer, so none of them may capture anything.
void RegisterStringHelper() {
  using S = const String&;
  RegisterRttiRecord<TStringHelper>(u"TStringHelper")
      .Method(u"Compare", +[](S, S A, S B) { return int64_t(A < B ? -1 : A > B ? 1 : 0); }, {u"Self", u"StrA", u"StrB"})
      .Method(u"Compare", +[](S Self, S B) { return int64_t(Self < B ? -1 : Self > B ? 1 : 0); }, {u"Self", u"StrB"})
      .Method(u"CompareOrdinal", +[](S, S A, S B) { return int64_t(CompareStr(A, B)); }, {u"Self", u"StrA", u"StrB"})
      .Method(u"CompareOrdinal", +[](S Self, S B) { return int64_t(CompareStr(Self, B)); }, {u"Self", u"StrB"})
      .Method(u"CompareText", +[](S, S A, S B) { return int64_t(CompareText(A, B)); }, {u"Self", u"StrA", u"StrB"})
      .Method(u"CompareText", +[](S Self, S B) { return int64_t(CompareText(Self, B)); }, {u"Self", u"StrB"})
      .Method(u"CompareTo", +[](S Self, S B) { return int64_t(Self < B ? -1 : Self > B ? 1 : 0); }, {u"Self", u"strB"})
      .Method(u"Contains", +[](S Self, S V) { return !V.empty() && Self.find(V) != String::npos; }, {u"Self", u"Value"})
      .Method(u"Copy", +[](S, S Str) { return Str; }, {u"Self", u"Str"})
      .Method(u"Copy", +[](S Self) { return Self; }, {u"Self"})
      // Scripts cannot hand over a character array by reference: the
      // destination comes back as the result.
      .Method(
          u"CopyTo",
          +[](S Self, int64_t SourceIndex, TStrings Dest, int64_t DestIndex, int64_t Count) {
            // Both positions are checked for each character before it is written, and the
            // destination is never enlarged. Dest is a by-value parameter, so the writes go to
            // this copy. A Count of 0 or less returns it unchanged.
            for (int64_t k = 0; k < Count; ++k) {
              const int64_t s = SourceIndex + k, d = DestIndex + k;
              if (s < 0 || s >= static_cast<int64_t>(Self.size()) || d < 0 || d >= static_cast<int64_t>(Dest.size()))
                throw ERangeError(SRangeError);
              Dest[static_cast<size_t>(d)] = String(1, Self[static_cast<size_t>(s)]);
            }
            return Dest;
          },
          {u"Self", u"SourceIndex", u"Destination", u"DestinationIndex", u"Count"})
      .Method(u"CountChar", +[](S Self, S C) { return int64_t(std::count(Self.begin(), Self.end(), FirstChar(C))); },
              {u"Self", u"C"})
      .Method(u"Create", +[](S, S C, int64_t Count) { return Pad(String(), Count, C, true); }, {u"Self", u"C", u"Count"})
      .Method(u"Create", +[](S, TStrings Value) { String r; for (const String& v : Value) r += v; return r; },
              {u"Self", u"Value"})
      .Method(u"DeQuotedString", +[](S Self) { return DeQuoted(Self, u"'"); }, {u"Self"})
      .Method(u"DeQuotedString", +[](S Self, S Q) { return DeQuoted(Self, Q); }, {u"Self", u"QuoteChar"})
      .Method(u"EndsText", +[](S, S Sub, S Text) { return Sub.size() <= Text.size() && AnsiCompareText(Text.substr(Text.size() - Sub.size()), Sub) == 0; },
              {u"Self", u"ASubText", u"AText"})
      .Method(u"EndsWith", +[](S Self, S V) { return StrEndsWith(Self, V); }, {u"Self", u"Value"})
      .Method(u"EndsWith", +[](S Self, S V, bool IgnoreCase) {
                // The length test has to come first: with a longer V the unsigned subtraction
                // would wrap and substr would throw.
                return IgnoreCase ? V.size() <= Self.size() && AnsiCompareText(Self.substr(Self.size() - V.size()), V) == 0
                                  : StrEndsWith(Self, V);
              }, {u"Self", u"Value", u"IgnoreCase"})
      .Method(u"Equals", +[](S Self, S V) { return Self == V; }, {u"Self", u"Value"})
      .Method(u"Equals", +[](S, S A, S B) { return A == B; }, {u"Self", u"a", u"b"})
      .Method(u"Format", +[](S, S Fmt, std::vector<Variant> Args) { return FormatArgs(Fmt, Args); },
              {u"Self", u"Format", u"args"})
      .Method(u"Format", +[](S Self, std::vector<Variant> Args) { return FormatArgs(Self, Args); }, {u"Self", u"args"})
      .Method(u"GetChars", +[](S Self, int64_t I) {
                // A single character is requested by exact position, so a bad index raises an
                // error here, whereas Substring clips its range.
                if (I < 0 || I >= static_cast<int64_t>(Self.size())) throw ERangeError(SRangeError);
                return String(1, Self[static_cast<size_t>(I)]);
              }, {u"Self", u"Index"})
      .Method(u"GetHashCode", +[](S Self) { return HashOf(Self); }, {u"Self"})
      .Method(u"IndexOf", +[](S Self, S V) { return IndexOf(Self, V, 0, -1); }, {u"Self", u"Value"})
      .Method(u"IndexOf", +[](S Self, S V, int64_t Start) { return IndexOf(Self, V, Start, -1); },
              {u"Self", u"Value", u"StartIndex"})
      .Method(u"IndexOf", +[](S Self, S V, int64_t Start, int64_t Count) { return IndexOf(Self, V, Start, Count); },
              {u"Self", u"Value", u"StartIndex", u"Count"})
      .Method(u"IndexOfAny", +[](S Self, TStrings A) { return IndexOfAny(Self, A, 0, -1); }, {u"Self", u"AnyOf"})
      .Method(u"IndexOfAny", +[](S Self, TStrings A, int64_t Start) { return IndexOfAny(Self, A, Start, -1); },
              {u"Self", u"AnyOf", u"StartIndex"})
      .Method(u"IndexOfAny", +[](S Self, TStrings A, int64_t Start, int64_t Count) { return IndexOfAny(Self, A, Start, Count); },
              {u"Self", u"AnyOf", u"StartIndex", u"Count"})
      .Method(u"IndexOfAnyUnquoted", +[](S Self, TStrings A, S Q1, S Q2) { return IndexOfAnyUnquoted(Self, A, Q1, Q2, 0, -1); },
              {u"Self", u"AnyOf", u"StartQuote", u"EndQuote"})
      .Method(u"IndexOfAnyUnquoted",
              +[](S Self, TStrings A, S Q1, S Q2, int64_t Start) { return IndexOfAnyUnquoted(Self, A, Q1, Q2, Start, -1); },
              {u"Self", u"AnyOf", u"StartQuote", u"EndQuote", u"StartIndex"})
      .Method(u"IndexOfAnyUnquoted",
              +[](S Self, TStrings A, S Q1, S Q2, int64_t Start, int64_t Count) {
                return IndexOfAnyUnquoted(Self, A, Q1, Q2, Start, Count);
              },
              {u"Self", u"AnyOf", u"StartQuote", u"EndQuote", u"StartIndex", u"Count"})
      .Method(u"Insert", +[](String& Self, int64_t I, S V) {
                // The position is clamped instead of rejected: for "abc", -3 inserts at the front
                // and 99 appends. Self is a non-const reference here, unlike in the other string
                // members, so the value is edited in place as well as returned.
                Self.insert(static_cast<size_t>(std::clamp<int64_t>(I, 0, static_cast<int64_t>(Self.size()))), V);
                return Self;
              }, {u"Self", u"StartIndex", u"Value"})
      .Method(u"IsDelimiter", +[](S Self, S Delims, int64_t I) {
                // An index outside the text answers false instead of raising an error, and the
                // range test must come before the index is used.
                return I >= 0 && I < static_cast<int64_t>(Self.size()) && Delims.find(Self[static_cast<size_t>(I)]) != String::npos;
              }, {u"Self", u"Delimiters", u"Index"})
      .Method(u"IsEmpty", +[](S Self) { return Self.empty(); }, {u"Self"})
      .Method(u"IsNullOrEmpty", +[](S, S V) { return V.empty(); }, {u"Self", u"Value"})
      .Method(u"IsNullOrWhiteSpace", +[](S, S V) { return Trim(V).empty(); }, {u"Self", u"Value"})
      .Method(u"Join", +[](S, S Sep, TStrings Values) {
                String r;
                // The separator goes in front of every value but the first, so none trails. Empty
                // values still count: {"a", "", "c"} with "-" gives "a--c", and an empty array
                // gives an empty string.
                for (size_t i = 0; i < Values.size(); ++i) r += (i ? Sep : String()) + Values[i];
                return r;
              }, {u"Self", u"Separator", u"Values"})
      .Method(u"LastDelimiter", +[](S Self, S Delims) {
                // The index is tested before it is decremented, which lets the unsigned counter
                // reach position 0 and stop there, and skips the loop for an empty text.
                for (size_t i = Self.size(); i-- > 0;)
                  if (Delims.find(Self[i]) != String::npos) return static_cast<int64_t>(i);
                // The explicit type is needed because both return statements of the lambda must
                // deduce the same result type.
                return int64_t(-1);
              }, {u"Self", u"Delims"})
      .Method(u"LastIndexOf", +[](S Self, S V) { return LastIndexOf(Self, V, static_cast<int64_t>(Self.size()) - 1, -1); },
              {u"Self", u"Value"})
      .Method(u"LastIndexOf", +[](S Self, S V, int64_t Start) { return LastIndexOf(Self, V, Start, -1); },
              {u"Self", u"Value", u"StartIndex"})
      .Method(u"LastIndexOf", +[](S Self, S V, int64_t Start, int64_t Count) { return LastIndexOf(Self, V, Start, Count); },
              {u"Self", u"Value", u"StartIndex", u"Count"})
      .Method(u"LastIndexOfAny", +[](S Self, TStrings A) { return LastIndexOfAny(Self, A, static_cast<int64_t>(Self.size()) - 1, -1); },
              {u"Self", u"AnyOf"})
      .Method(u"LastIndexOfAny", +[](S Self, TStrings A, int64_t Start) { return LastIndexOfAny(Self, A, Start, -1); },
              {u"Self", u"AnyOf", u"StartIndex"})
      .Method(u"LastIndexOfAny",
              +[](S Self, TStrings A, int64_t Start, int64_t Count) { return LastIndexOfAny(Self, A, Start, Count); },
              {u"Self", u"AnyOf", u"StartIndex", u"Count"})
      .Method(u"LowerCase", +[](S, S V) { return LowerCase(V); }, {u"Self", u"S"})
      .Method(u"PadLeft", +[](S Self, int64_t W) { return Pad(Self, W, u" ", true); }, {u"Self", u"TotalWidth"})
      .Method(u"PadLeft", +[](S Self, int64_t W, S C) { return Pad(Self, W, C, true); }, {u"Self", u"TotalWidth", u"PaddingChar"})
      .Method(u"PadRight", +[](S Self, int64_t W) { return Pad(Self, W, u" ", false); }, {u"Self", u"TotalWidth"})
      .Method(u"PadRight", +[](S Self, int64_t W, S C) { return Pad(Self, W, C, false); }, {u"Self", u"TotalWidth", u"PaddingChar"})
      .Method(u"Parse", +[](S, Variant V) { return V.IsNull() || V.IsEmpty() ? String() : V.AsString(); }, {u"Self", u"Value"})
      .Method(u"QuotedString", +[](S Self) { return u"'" + FastReplace(Self, u"'", u"''") + u"'"; }, {u"Self"})
      .Method(u"QuotedString", +[](S Self, S Q) {
                const String q(1, Q.empty() ? u'\'' : Q[0]);
                // Quote characters inside the text are doubled so that DeQuoted with the same
                // quote can restore it. Only the first character of Q is used, and an empty Q
                // means an apostrophe.
                return q + FastReplace(Self, q, q + q) + q;
              }, {u"Self", u"QuoteChar"})
      .Method(u"Remove", +[](S Self, int64_t Start) { return Sub(Self, 0, Start < 0 ? 0 : Start); }, {u"Self", u"StartIndex"})
      .Method(u"Remove", +[](S Self, int64_t Start, int64_t Count) {
                int64_t s = Start, c = Count;
                // A negative Count must be caught before Clip, which would read it as "up to the
                // end" and delete the whole tail. A start beyond the end also leaves the text
                // unchanged.
                if (Count < 0 || !Clip(Self, s, c)) return Self;
                // Joins what lies before and behind the clipped range: "abcdef" with Start 2 and
                // Count 3 gives "ab" + "f".
                return Self.substr(0, static_cast<size_t>(s)) + Self.substr(static_cast<size_t>(s + c));
              }, {u"Self", u"StartIndex", u"Count"})
      .Method(u"Replace", +[](S Self, S Old, S New) { return Replace(Self, Old, New, 1); }, {u"Self", u"OldValue", u"NewValue"})
      // Flags: bit 0 replace all, bit 1 ignore case.
      .Method(u"Replace", +[](S Self, S Old, S New, int64_t Flags) { return Replace(Self, Old, New, Flags); },
              {u"Self", u"OldValue", u"NewValue", u"ReplaceFlags"})
      .Method(u"Split", +[](S Self, TStrings Seps) { return Split(Self, Seps, INT64_MAX, 0); }, {u"Self", u"Separator"})
      .Method(u"Split", +[](S Self, TStrings Seps, int64_t Count) { return Split(Self, Seps, Count, 0); },
              {u"Self", u"Separator", u"Count"})
      .Method(u"Split", +[](S Self, TStrings Seps, int64_t Count, int64_t Options) { return Split(Self, Seps, Count, Options); },
              {u"Self", u"Separator", u"Count", u"Options"})
      .Method(u"StartsText", +[](S, S Sub, S Text) { return Sub.size() <= Text.size() && AnsiCompareText(Text.substr(0, Sub.size()), Sub) == 0; },
              {u"Self", u"ASubText", u"AText"})
      .Method(u"StartsWith", +[](S Self, S V) { return StrStartsWith(Self, V); }, {u"Self", u"Value"})
      .Method(u"StartsWith", +[](S Self, S V, bool IgnoreCase) {
                return IgnoreCase ? V.size() <= Self.size() && AnsiCompareText(Self.substr(0, V.size()), V) == 0
                                  : StrStartsWith(Self, V);
              }, {u"Self", u"Value", u"IgnoreCase"})
      .Method(u"Substring", +[](S Self, int64_t Start) { return Sub(Self, Start, -1); }, {u"Self", u"StartIndex"})
      .Method(u"Substring", +[](S Self, int64_t Start, int64_t Len) { return Len < 0 ? String() : Sub(Self, Start, Len); },
              {u"Self", u"StartIndex", u"Length"})
      .Method(u"ToBoolean", +[](S Self) { return StrToBool(Self); }, {u"Self"})
      .Method(u"ToBoolean", +[](S, S V) { return StrToBool(V); }, {u"Self", u"S"})
      .Method(u"ToCharArray", +[](S Self) { TStrings r; for (Char c : Self) r.emplace_back(1, c); return r; }, {u"Self"})
      .Method(u"ToCharArray", +[](S Self, int64_t Start, int64_t Len) {
                TStrings r;
                // A negative Len is turned into 0 because Sub would take it as "the rest of the
                // text". Each character becomes a string of its own, the form in which the other
                // members take character arrays.
                for (Char c : Sub(Self, Start, Len < 0 ? 0 : Len)) r.emplace_back(1, c);
                return r;
              }, {u"Self", u"StartIndex", u"Length"})
      .Method(u"ToDouble", +[](S Self) { return StrToFloat(Self); }, {u"Self"})
      .Method(u"ToExtended", +[](S Self) { return StrToFloat(Self); }, {u"Self"})
      .Method(u"ToInt64", +[](S Self) { return StrToInt64(Self); }, {u"Self"})
      .Method(u"ToInteger", +[](S Self) { return static_cast<int64_t>(StrToInt(Self)); }, {u"Self"})
      .Method(u"ToLower", +[](S Self) { return AnsiLowerCase(Self); }, {u"Self"})
      .Method(u"ToLowerInvariant", +[](S Self) { return AnsiLowerCase(Self); }, {u"Self"})
      .Method(u"ToSingle", +[](S Self) { return static_cast<float>(StrToFloat(Self)); }, {u"Self"})
      .Method(u"ToUpper", +[](S Self) { return AnsiUpperCase(Self); }, {u"Self"})
      .Method(u"ToUpperInvariant", +[](S Self) { return AnsiUpperCase(Self); }, {u"Self"})
      .Method(u"Trim", +[](S Self) { return TrimChars(Self, {}, true, true); }, {u"Self"})
      .Method(u"Trim", +[](S Self, TStrings C) { return TrimChars(Self, C, true, true); }, {u"Self", u"TrimChars"})
      .Method(u"TrimEnd", +[](S Self, TStrings C) { return TrimChars(Self, C, false, true); }, {u"Self", u"TrimChars"})
      .Method(u"TrimLeft", +[](S Self) { return TrimChars(Self, {}, true, false); }, {u"Self"})
      .Method(u"TrimLeft", +[](S Self, TStrings C) { return TrimChars(Self, C, true, false); }, {u"Self", u"TrimChars"})
      .Method(u"TrimRight", +[](S Self) { return TrimChars(Self, {}, false, true); }, {u"Self"})
      .Method(u"TrimRight", +[](S Self, TStrings C) { return TrimChars(Self, C, false, true); }, {u"Self", u"TrimChars"})
      .Method(u"TrimStart", +[](S Self, TStrings C) { return TrimChars(Self, C, true, false); }, {u"Self", u"TrimChars"})
      .Method(u"UpperCase", +[](S, S V) { return UpperCase(V); }, {u"Self", u"S"});
}

// The runtime's TFloatSpecial: fsZero, fsNZero, fsDenormal, fsNDenormal,
// fsPositive, fsNegative, fsInf, fsNInf, fsNaN.
int64_t SpecialType(double V, bool Single) {
  // The sign bit is read instead of comparing with 0, since -0.0 < 0 is false and negative zero
  // has its own result.
  const bool neg = std::signbit(V);
  // NaN is tested first and gives 8 whatever its sign bit says.
  if (std::isnan(V)) return 8;
  if (std::isinf(V)) return neg ? 7 : 6;
  if (V == 0) return neg ? 1 : 0;
  // A float denormal becomes a normal number once widened to double, so the limit must follow the
  // original format: 1e-40 is denormal as a single (2) but positive normal as a double (4).
  const double minNormal = Single ? 1.17549435e-38 : 2.2250738585072014e-308;
  if (std::fabs(V) < minNormal) return neg ? 3 : 2;
  return neg ? 5 : 4;
}

// Members of single and double: the value's own format decides sizes and
// fields.
template <class Helper, class F>
void RegisterFloatHelper(StringView Name) {
  // These constants describe the IEEE 754 layout of F: one sign bit, then 8 exponent and 23
  // fraction bits for single, or 11 and 52 for double. They must remain constexpr, because the
  // lambdas below use them without capturing.
  constexpr bool single = std::is_same_v<F, float>;
  constexpr int size = single ? 4 : 8;
  constexpr int mantBits = single ? 23 : 52;
  constexpr int bias = single ? 127 : 1023;
  using U = std::conditional_t<single, uint32_t, uint64_t>;
  RegisterRttiRecord<Helper>(Name)
      .Method(u"BuildUp", +[](F, bool Sign, uint64_t Mantissa, int64_t Exponent) {
                // Mantissa with its leading bit, scaled by 2^Exponent.
                const double m = static_cast<double>(Mantissa) / std::ldexp(1.0, mantBits);
                // For a double, Mantissa 2^52 with Exponent 0 gives 1.0; for a single, 12582912 /
                // 2^23 is 1.5, and Exponent 1 makes it 3. Clamping makes the cast to int valid
                // without altering results, since at either limit ldexp already yields infinity or
                // zero for any nonzero mantissa.
                const F v = static_cast<F>(std::ldexp(m, static_cast<int>(std::clamp<int64_t>(Exponent, -2000, 2000))));
                return Sign ? -v : v;
              }, {u"Self", u"SignFlag", u"Mantissa", u"Exponent"})
      .Method(u"Exponent", +[](F V) {
                U b;
                std::memcpy(&b, &V, sizeof V);
                // Shifts the fraction out and masks the sign off, leaving the biased exponent
                // field. For the double 10.0 the field is 1026, and 1026 - 1023 gives 3.
                const int64_t e = static_cast<int64_t>((b >> mantBits) & ((U(1) << (size * 8 - 1 - mantBits)) - 1));
                // A zero field marks zero and denormals, which scale with the smallest normal
                // exponent: -1022 for double, -126 for single.
                return e == 0 ? int64_t(1 - bias) : e - bias;
              }, {u"Self"})
      .Method(u"Fraction", +[](F V) {
                if (!std::isfinite(V) || V == 0) return static_cast<double>(V);
                int e;
                const double m = std::frexp(static_cast<double>(V), &e);
                // frexp returns a magnitude from 0.5 up to but not including 1, so doubling moves
                // it into the range from 1 to 2: 10.0 gives 0.625 and then 1.25. The sign is kept.
                return m * 2;
              }, {u"Self"})
      .Method(u"GetBytes", +[](F V, int64_t I) {
                if (I < 0 || I >= size) throw ERangeError(SRangeError);
                unsigned char b[size];
                // Bytes are numbered in memory order, so on a little-endian machine index 0 is the
                // lowest byte of the fraction and the last index holds the sign.
                std::memcpy(b, &V, size);
                return int64_t(b[I]);
              }, {u"Self", u"Index"})
      .Method(u"GetWords", +[](F V, int64_t I) {
                // There are two 16-bit words in a single and four in a double.
                if (I < 0 || I >= size / 2) throw ERangeError(SRangeError);
                uint16_t w[size / 2];
                std::memcpy(w, &V, size);
                return int64_t(w[I]);
              }, {u"Self", u"Index"})
      .Method(u"IsInfinity", +[](F V) { return std::isinf(V); }, {u"Self"})
      .Method(u"IsNan", +[](F V) { return std::isnan(V); }, {u"Self"})
      .Method(u"IsNegativeInfinity", +[](F V) { return std::isinf(V) && V < 0; }, {u"Self"})
      .Method(u"IsPositiveInfinity", +[](F V) { return std::isinf(V) && V > 0; }, {u"Self"})
      .Method(u"Mantissa", +[](F V) {
                U b;
                std::memcpy(&b, &V, sizeof V);
                const U frac = b & ((U(1) << mantBits) - 1);
                const bool normal = ((b >> mantBits) & ((U(1) << (size * 8 - 1 - mantBits)) - 1)) != 0;
                // Normal numbers get back the leading 1 that the format leaves out, so the double
                // 1.0 yields 2^52; zero and denormals have none. For finite values this result,
                // the Exponent member and the sign together are what BuildUp needs to rebuild the
                // number.
                return static_cast<int64_t>(normal ? frac | (U(1) << mantBits) : frac);
              }, {u"Self"})
      .Method(u"Parse", +[](F, const String& S) { return static_cast<F>(StrToFloat(S)); }, {u"Self", u"S"})
      .Method(u"SetBytes", +[](F V, int64_t I, int64_t B) {
                if (I < 0 || I >= size) throw ERangeError(SRangeError);
                unsigned char b[size];
                std::memcpy(b, &V, size);
                // Only the low 8 bits of B are stored, so 256 writes 0. The change is made in a
                // copy and returned as a new number; V itself is a by-value parameter.
                b[I] = static_cast<unsigned char>(B);
                F r;
                std::memcpy(&r, b, size);
                return r;
              }, {u"Self", u"Index", u"Value"})
      .Method(u"SetWords", +[](F V, int64_t I, int64_t W) {
                if (I < 0 || I >= size / 2) throw ERangeError(SRangeError);
                uint16_t w[size / 2];
                std::memcpy(w, &V, size);
                // Keeps the low 16 bits of W, so 65536 writes 0.
                w[I] = static_cast<uint16_t>(W);
                F r;
                std::memcpy(&r, w, size);
                return r;
              }, {u"Self", u"Index", u"Value"})
      .Method(u"Size", +[](F) { return int64_t(size); }, {u"Self"})
      .Method(u"SpecialType", +[](F V) { return SpecialType(V, single); }, {u"Self"})
      .Method(u"ToString", +[](F V) { return FloatToStrF(V, ffGeneral, single ? 7 : 15, 0); }, {u"Self"})
      .Method(u"TryParse", +[](F, const String& S) { double v; return TryStrToFloat(S, v); }, {u"Self", u"S"});
}

void RegisterIntegerHelper() {
  // Values arrive as int64_t, yet the type presents itself as 32 bits wide: Size reports 4,
  // parsing goes through the int routines, and ToHexString narrows to uint32_t so that -1 shows as
  // FFFFFFFF. TryParse reports only whether the text is valid; the parsed number is dropped.
  RegisterRttiRecord<TIntegerHelper>(u"TIntegerHelper")
      .Method(u"Parse", +[](int64_t, const String& S) { return static_cast<int64_t>(StrToInt(S)); }, {u"Self", u"S"})
      .Method(u"Size", +[](int64_t) { return int64_t(4); }, {u"Self"})
      .Method(u"ToBoolean", +[](int64_t V) { return V != 0; }, {u"Self"})
      .Method(u"ToDouble", +[](int64_t V) { return static_cast<double>(V); }, {u"Self"})
      .Method(u"ToExtended", +[](int64_t V) { return static_cast<double>(V); }, {u"Self"})
      .Method(u"ToHexString", +[](int64_t V) { return IntToHex(static_cast<uint32_t>(V), 8); }, {u"Self"})
      .Method(u"ToHexString", +[](int64_t V, int64_t Digits) {
                // Digits is limited to 0 to 32 before the cast to int, so an oversized request
                // cannot wrap or ask for an enormous string.
                return IntToHex(static_cast<uint32_t>(V), static_cast<int>(std::clamp<int64_t>(Digits, 0, 32)));
              }, {u"Self", u"MinDigits"})
      .Method(u"ToSingle", +[](int64_t V) { return static_cast<float>(V); }, {u"Self"})
      .Method(u"ToString", +[](int64_t V) { return IntToStr(V); }, {u"Self"})
      .Method(u"TryParse", +[](int64_t, const String& S) { int v; return TryStrToInt(S, v); }, {u"Self", u"S"});
}

}  // namespace

// Makes the helpers available in one script global. The member tables are built once per process,
// while the four links at the end are set on every call, for each G passed in.
void RegisterHelpers(THtScriptGlobal& G) {
  // The initializer of a function-local static runs exactly once, even when several threads arrive
  // together, so later calls do not register the same members again.
  static const bool registered = [] {
    RegisterStringHelper();
    RegisterFloatHelper<TSingleHelper, float>(u"TSingleHelper");
    RegisterFloatHelper<TDoubleHelper, double>(u"TDoubleHelper");
    RegisterIntegerHelper();
    return true;
  }();
  (void)registered;
  // This has to follow the registration above, so that the type information handed over already
  // has its members. The name is the script type whose values get the helper, and the result is
  // kept in G.
  G.StringHelper = G.RegisterHelperClass(u"string", TypeInfo<TStringHelper>());
  G.SingleHelper = G.RegisterHelperClass(u"single", TypeInfo<TSingleHelper>());
  G.DoubleHelper = G.RegisterHelperClass(u"double", TypeInfo<TDoubleHelper>());
  G.IntegerHelper = G.RegisterHelperClass(u"integer", TypeInfo<TIntegerHelper>());
}

}  // namespace scriptlib
}  // namespace ht
