/*
 * Walks a text with a single cursor and hands out words, parameters, lines and numbers from it.
 * Init copies the text and InitBorrowed points at the caller's; the readers then share the start,
 * the cursor p and the end pend. A reader takes its piece at p and leaves p behind it, so the
 * order of calls decides what each one sees. The number readers skip a prefix, take a sign and
 * collect digits, and RaiseException decides whether malformed input raises or is read leniently.
 */
#include "htutils/stringparser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/exceptions.h"

namespace ht {

namespace {

inline bool IsBlank(Char C) { return C <= 0x20; }

inline int HexValue(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

inline bool IsCJK(Char C) {
  return (C >= 0x3000 && C <= 0x30FF) || (C >= 0x4E00 && C <= 0x9FFF) ||
         (C >= 0xF900 && C <= 0xFAFF);
}

inline bool IsWordBreak(Char C) { return C == u' ' || C == u'-' || C == u'/' || IsCJK(C); }

// Marks that must stay on the line of the CJK character before them.
constexpr StringView kClosingMarks =
    u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u0401\u3003\u3005\uFF5E\u2026\u2019\u201D"
    u"\u3015\u3009\u300B\u300D\u300F\u3017\u3011";

inline bool IsClosingMark(Char C) { return kClosingMarks.find(C) != StringView::npos; }

// Power of ten applied so that exact powers (|e| <= 22) give correctly
// rounded results: 1.5e-3 divides by 1000 instead of multiplying by 0.001.
double ApplyExponent(double V, int E) {
  if (E >= 0) return V * std::pow(10.0, E);
  // E is widened before the minus sign because ReadInt can return INT32_MIN, whose negation does
  // not fit an int.
  return V / std::pow(10.0, -static_cast<double>(E));
}

// Nearest double of a run of ASCII digits with at most one "." in it. Runs
// too long for exact integer arithmetic go through from_chars, which rounds
// correctly; a run beyond the double range becomes infinity (or 0 when its
// digits are all below the point).
double DigitsToDouble(const Char* B, const Char* E) {
  std::string buf;
  buf.reserve(static_cast<size_t>(E - B));
  bool nonZeroInt = false;
  bool seenPoint = false;
  for (const Char* q = B; q < E; ++q) {
    if (*q == u'.') seenPoint = true;
    else if (!seenPoint && *q != u'0') nonZeroInt = true;
    buf.push_back(static_cast<char>(*q));
  }
  double v = 0;
  auto r = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  // On a range error from_chars leaves v alone, so the digits decide: a nonzero one before the
  // point means too large, otherwise too small.
  if (r.ec == std::errc::result_out_of_range) return nonZeroInt ? HUGE_VAL : 0.0;
  return v;
}

}  // namespace

TStringParser::TStringParser(const String& A) { Init(A); }

void TStringParser::Init(const String& A) {
  // The copy comes first because assigning s may move its buffer. An empty text points at fNull,
  // so reading *p still gives a zero character.
  s = A;
  fStart = s.empty() ? &fNull : s.data();
  p = fStart;
  pend = p + s.size();
}

void TStringParser::InitBorrowed(StringView A) {
  String().swap(s);
  fStart = A.empty() ? &fNull : A.data();
  p = fStart;
  pend = p + A.size();
}

void TStringParser::SkipBlanks() {
  while (p < pend && IsBlank(*p)) ++p;
}

void TStringParser::Skip(int N) {
  if (N <= 0) return;
  p = (pend - p > N) ? p + N : pend;
}

void TStringParser::Skipto(Char C) {
  while (p < pend && *p != C) ++p;
}

Char TStringParser::Next() {
  if (p < pend) ++p;
  return *p;
}

int TStringParser::Line() const {
  int n = 0;
  for (const Char* q = Start(); q < p; ++q)
    if (*q == u'\n') ++n;
  return n;
}

String TStringParser::Tail() const {
  if (p == Start() && !s.empty()) return s;
  return String(p, pend);
}

int TStringParser::CharPos(Char C) const {
  for (const Char* q = p; q < pend; ++q)
    if (*q == C) return static_cast<int>(q - p) + 1;
  return 0;
}

bool TStringParser::StartsWith(StringView Lower) const {
  if (Lower.empty() || p >= pend) return false;
  if (static_cast<size_t>(pend - p) < Lower.size()) return false;
  for (size_t i = 0; i < Lower.size(); ++i)
    if (AsciiLower(p[i]) != Lower[i]) return false;
  return true;
}

void TStringParser::SkipEndBlanks() {
  if (p >= pend) return;
  const Char* start = Start();
  // Kept as an index because the resize below may invalidate pointers into s.
  size_t idx = static_cast<size_t>(p - start);
  const size_t size = static_cast<size_t>(pend - start);
  size_t n = size;
  // Never cut below the cursor, so the cursor stays inside the text.
  while (n > idx && (start[n - 1] == u'\r' || start[n - 1] == u'\n' || start[n - 1] == u' ')) --n;
  if (n == size) return;
  if (!s.empty()) {
    s.resize(n);
    fStart = s.data();
  }
  p = Start() + idx;
  pend = Start() + n;
}

void TStringParser::ReadWord(String& S, bool DoSkipBlanks) {
  if (DoSkipBlanks) SkipBlanks();
  if (p >= pend) {
    S.clear();
    return;
  }
  // The first character is taken whatever it is, so the cursor moves forward: "(a)" is read as
  // "(a" and then ")".
  const Char* start = p++;
  while (p < pend) {
    Char c = *p;
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'(' || c == u')' || c == u',')
      break;
    ++p;
  }
  S.assign(start, p);
}

// Reads one item of a parenthesised list per call. On "(a,b)" the calls give "a", then "b", then
// False with the ")" consumed. Blanks after a "," stay in the item, since SkipBlanks runs before
// the separator is stepped over.
bool TStringParser::ReadParam(String& S) {
  SkipBlanks();
  S.clear();
  if (p >= pend) return false;
  if (*p == u',' || *p == u'(') ++p;
  if (*p == u')') {
    ++p;
    return false;
  }
  const Char* start = p;
  while (p < pend && *p != u'(' && *p != u')' && *p != u',') ++p;
  S.assign(start, p);
  return true;
}

// A leading run of C is kept in S: ";;a;b" read up to ";" gives ";;a". With DoSkipBlanks the end
// is trimmed and the stopping C consumed; without it the cursor stays on C, and the next result
// begins with it.
void TStringParser::ReadtoChar(Char C, String& S, bool DoSkipBlanks) {
  if (DoSkipBlanks) SkipBlanks();
  const Char* start = p;
  while (p < pend && *p == C) ++p;
  while (p < pend && *p != C) ++p;
  const Char* e = p;
  if (DoSkipBlanks) {
    while (e > start && IsBlank(e[-1])) --e;
    if (p < pend) ++p;
  }
  S.assign(start, e);
}

void TStringParser::ReadtoChars(const TAnsiCharSet& SC, String& S) {
  SkipBlanks();
  const Char* start = p;
  while (p < pend && !SC.Contains(*p)) ++p;
  S.assign(start, p);
}

void TStringParser::ReadLn(String& S) {
  const Char* start = p;
  while (p < pend && *p != u'\r' && *p != u'\n') ++p;
  S.assign(start, p);
  if (p < pend) {
    if (*p == u'\r') {
      ++p;
      if (p < pend && *p == u'\n') ++p;
    } else {
      ++p;
    }
  }
}

// A break character starts the next word instead of ending this one: "a-b c" splits into "a", "-b"
// and " c", so the pieces joined give the text back.
void TStringParser::ReadtoWordBreak(String& S) {
  const Char* start = p;
  // A CJK character followed by a closing mark joins the word with the mark
  // (and the text after it), so the two are never separated by a line break;
  // this holds for the first character of the word too.
  bool joined = false;
  if (p < pend && (*p == u'-' || *p == u'/' || IsCJK(*p))) {
    if (p + 1 < pend && IsCJK(*p) && IsClosingMark(p[1])) {
      p += 2;
      joined = true;
    } else {
      ++p;
    }
  }
  if (!joined)
    while (p < pend && *p == u' ') ++p;
  for (;;) {
    while (p < pend && !IsWordBreak(*p)) ++p;
    if (p + 1 < pend && IsCJK(*p) && IsClosingMark(p[1])) {
      p += 2;
      continue;
    }
    break;
  }
  S.assign(start, p);
}

// --- numbers ----------------------------------------------------------------

void TStringParser::IncorrectNumber() { throw EConvertError(u"Incorrect number"); }

void TStringParser::SkipNumberPrefix(bool AllowComma) {
  SkipBlanks();
  if (AllowComma && p < pend && *p == u',') {
    ++p;
    SkipBlanks();
  }
}

bool TStringParser::ReadSign() {
  if (p < pend) {
    if (*p == u'+') {
      ++p;
    } else if (*p == u'-') {
      ++p;
      return true;
    }
  }
  return false;
}

// An empty rest gives 0 even in strict mode. In lenient mode a non-digit also gives 0 and is left
// unread, so a loop of reads needs its own progress check.
int TStringParser::ReadInt() {
  SkipNumberPrefix(true);
  if (p >= pend) return 0;
  bool neg = ReadSign();
  if (!IsDigit(*p)) {
    if (RaiseException) IncorrectNumber();
    return 0;
  }
  // Every digit is consumed; the value saturates at the 32-bit limits so an
  // over-long number neither wraps nor leaves digits for the next reader.
  int64_t v = 0;
  for (; IsDigit(*p); ++p)
    if (v <= INT32_MAX) v = v * 10 + (*p - u'0');
  // The negative range reaches one further: 2147483648 after "-" still converts to INT32_MIN by
  // plain negation.
  if (neg) return v > int64_t(INT32_MAX) + 1 ? INT32_MIN : static_cast<int>(-v);
  return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

int TStringParser::ReadInt1() {
  SkipNumberPrefix(true);
  if (p >= pend) return 0;
  bool neg = ReadSign();
  if (p >= pend) return 0;
  Char c = *p;
  if (RaiseException && !IsDigit(c)) IncorrectNumber();
  ++p;
  int r = static_cast<int>(c) - u'0';
  return neg ? -r : r;
}

int64_t TStringParser::ReadHex() {
  SkipNumberPrefix(true);
  if (p >= pend) return 0;
  bool neg = ReadSign();
  int64_t v = 0;
  // The test is made before multiplying, so v stops at INT64_MAX and the remaining digits are
  // still consumed. "-1F" gives -31; no digits at all give 0 without raising.
  for (int d; (d = HexValue(*p)) >= 0; ++p)
    v = (v > (INT64_MAX - d) / 16) ? INT64_MAX : v * 16 + d;
  return neg ? -v : v;
}

int64_t TStringParser::ReadBin() {
  SkipBlanks();
  if (p >= pend) return 0;
  bool neg = ReadSign();
  int64_t v = 0;
  for (; *p == u'0' || *p == u'1'; ++p) {
    int d = *p - u'0';
    v = (v > (INT64_MAX - d) / 2) ? INT64_MAX : v * 2 + d;
  }
  return neg ? -v : v;
}

double TStringParser::ReadUnsignedNumber(bool Extended) {
  bool strict = Extended && RaiseException;
  // The strict form wants a digit first and no padding zero: "0.5" passes, ".5" and "05" raise.
  if (strict && (!IsDigit(*p) || (*p == u'0' && IsDigit(p[1])))) IncorrectNumber();
  // Integer part: all digits are consumed; short runs are exact integers,
  // long ones are converted with correct rounding instead of wrapping.
  const Char* intStart = p;
  int64_t iv = 0;
  while (IsDigit(*p)) {
    // Fifteen digits stay below 2^53 and are exact in a double; from the sixteenth on iv is
    // abandoned and DigitsToDouble rereads the run from intStart.
    if (p - intStart < 15) iv = iv * 10 + (*p - u'0');
    ++p;
  }
  double v = (p - intStart <= 15) ? static_cast<double>(iv) : DigitsToDouble(intStart, p);

  if (*p == u'.') {
    if (strict && !IsDigit(p[1])) IncorrectNumber();
    ++p;
    int64_t n = 0;
    int64_t d = 1;
    // Seven fraction digits count and later ones are only consumed: "0.123456789" adds
    // 1234567/10000000.
    for (int count = 0; IsDigit(*p); ++p)
      if (count++ < 7) {
        n = n * 10 + (*p - u'0');
        d *= 10;
      }
    v += static_cast<double>(n) / static_cast<double>(d);
  }

  // The "e" counts as an exponent only before a sign or digit, so "2em" gives 2 and leaves "em"
  // for the caller.
  if (Extended && (*p == u'e' || *p == u'E') &&
      (p[1] == u'+' || p[1] == u'-' || IsDigit(p[1]))) {
    ++p;
    int e = ReadInt();
    if (RaiseException || e < 38) v = ApplyExponent(v, e);
  }
  return v;
}

double TStringParser::ReadNum() {
  SkipNumberPrefix(true);
  if (p >= pend) return 0;
  bool neg = ReadSign();
  double v = ReadUnsignedNumber(false);
  return neg ? -v : v;
}

double TStringParser::ReadNumEx() {
  SkipNumberPrefix(true);
  if (p >= pend) {
    if (RaiseException) IncorrectNumber();
    return 0;
  }
  bool neg = ReadSign();
  double v = ReadUnsignedNumber(true);
  return neg ? -v : v;
}

// Writes just the output that the result names; the other keeps its old value. A fraction or
// exponent selects ExtValue even for a whole value, so "1e3" gives False and 1000.
bool TStringParser::ReadIntOrFloat(int64_t& IntValue, double& ExtValue) {
  SkipBlanks();
  if (p >= pend) {
    if (RaiseException) IncorrectNumber();
    IntValue = 0;
    return true;
  }
  bool neg = ReadSign();
  if (RaiseException && (!IsDigit(*p) || (*p == u'0' && IsDigit(p[1])))) IncorrectNumber();

  const Char* start = p;
  bool integral = true;
  int64_t acc = 0;
  for (; IsDigit(*p); ++p) {
    int d = *p - u'0';
    // Checked before the step: 9223372036854775808 would pass INT64_MAX, so it turns into a double
    // while its digits are still consumed.
    if (integral && acc > (INT64_MAX - d) / 10) integral = false;
    if (integral) acc = acc * 10 + d;
  }
  // "1..5" is a range: the number ends before the first ".".
  if (*p == u'.' && p[1] != u'.') {
    if (IsDigit(p[1])) {
      integral = false;
      ++p;
      while (IsDigit(*p)) ++p;
    } else if (RaiseException) {
      IncorrectNumber();
    }
  }
  const Char* mantissaEnd = p;
  int exponent = 0;
  bool hasExponent = false;
  if ((*p == u'e' || *p == u'E') && (p[1] == u'+' || p[1] == u'-' || IsDigit(p[1]))) {
    ++p;
    exponent = ReadInt();
    hasExponent = true;
    integral = false;
  }

  if (integral) {
    IntValue = neg ? -acc : acc;
    return true;
  }
  double v = DigitsToDouble(start, mantissaEnd);
  if (hasExponent && exponent < 300) v = ApplyExponent(v, exponent);
  ExtValue = neg ? -v : v;
  return false;
}

// Kana and CJK punctuation do not count here, though IsCJK accepts them for word breaks.
bool HasCJK(StringView S) {
  for (Char c : S)
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return true;
  return false;
}

}  // namespace ht
