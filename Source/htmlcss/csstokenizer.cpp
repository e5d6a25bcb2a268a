#include "htmlcss/csstokenizer.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "htutils/colors.h"

namespace ht {

namespace {

inline bool IsAsciiLetter(Char C) { return (C | 0x20) >= u'a' && (C | 0x20) <= u'z'; }
inline int HexValue(Char C) {
  if (IsDigit(C)) return C - u'0';
  Char l = C | 0x20;
  if (l >= u'a' && l <= u'f') return l - u'a' + 10;
  return -1;
}
// Identifier characters below U+0100 by a table (every character from
// U+0100 up is one): the test runs for every character of every name.
constexpr struct TIdentChars {
  bool Is[0x100] = {};
  constexpr TIdentChars() {
    for (int c = u'0'; c <= u'9'; ++c) Is[c] = true;
    for (int c = u'a'; c <= u'z'; ++c) Is[c] = Is[c - 32] = true;
    Is[u'-'] = Is[u'_'] = Is[u'\\'] = true;
  }
} kIdentChars;
inline bool IsIdentChar(Char C) { return C >= 0x100 || kIdentChars.Is[C]; }

// The first U+0000 in [P, End), or End: four characters at a time.
const Char* FindNul(const Char* P, const Char* End) {
  constexpr uint64_t kLow = 0x0001000100010001ull, kHigh = 0x8000800080008000ull;
  while (End - P >= 4) {
    uint64_t w;
    std::memcpy(&w, P, sizeof w);
    if ((w - kLow) & ~w & kHigh) break;
    P += 4;
  }
  while (P < End && *P != 0) ++P;
  return P;
}

inline Char LowerAscii(Char C) { return (C >= u'A' && C <= u'Z') ? static_cast<Char>(C | 0x20) : C; }

// The colour cached in a token. Sheets are shared between threads (cached
// style texts, the user-agent sheet, a picture rendered on the image
// loader), so the cache is read and written atomically; every writer
// stores the same value.
uint32_t CachedColor(TCSSToken& T) {
  return std::atomic_ref<uint32_t>(T.Color).load(std::memory_order_relaxed);
}

// The colour of an identifier, cached in the token; a system colour is
// looked up again at every read, so theme changes take effect.
uint32_t IdentColor(TCSSToken& T) {
  uint32_t c = CachedColor(T);
  std::atomic_ref<uint8_t> system(T.Flags);
  if (c == 0 || system.load(std::memory_order_relaxed) == 1) {
    int isSystem = 0;
    c = ParseHtmlColorEx(T.Name, isSystem);
    system.store(isSystem ? 1 : 0, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(T.Color).store(c, std::memory_order_relaxed);
  }
  return c;
}

}  // namespace

namespace {

template <class TString>
void AppendUTF16(TString& S, uint32_t CodePoint) {
  if (CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) CodePoint &= 0xFFFF;
  if (CodePoint > 0xFFFF) {
    CodePoint -= 0x10000;
    S += static_cast<Char>(0xD800 + (CodePoint >> 10));
    S += static_cast<Char>(0xDC00 + (CodePoint & 0x3FF));
  } else {
    S += static_cast<Char>(CodePoint);
  }
}

}  // namespace

void AppendCodePoint(String& S, uint32_t CodePoint) { AppendUTF16(S, CodePoint); }
void AppendCodePoint(TCSSText& S, uint32_t CodePoint) { AppendUTF16(S, CodePoint); }

// --- TCSSTokenizer ---------------------------------------------------------

TCSSTokenizer::TCSSTokenizer(const String& S, bool AParseNumbers)
    : Parser(S), ParseNumbers(AParseNumbers) {
  Start();
}

TCSSTokenizer::TCSSTokenizer(StringView S, bool AParseNumbers, TBorrowedText) : ParseNumbers(AParseNumbers) {
  Parser.InitBorrowed(S);
  Start();
}

void TCSSTokenizer::Start() {
  // A U+0000 ends the text: the readers below never look past the first one.
  const Char* p = Parser.PTail();
  const Char* end = Parser.PEnd();
  FEnd = FindNul(p, end);
  while (p < FEnd && *p <= u' ') ++p;
  MoveTo(p);
}

bool TCSSTokenizer::NextToken() {
  const Char* p = Parser.PTail();
  if (p >= FEnd) {
    Eof = true;
    return false;
  }
  Token.CType = ctUnknown;
  Token.Name.clear();
  Token.Flags = 0;
  Token.AsFloat = 0;
  Token.MUnit = muNone;
  Token.StartPos = Parser.Pos();

  Char c = *p;
  switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
      ReadSpace();
      break;
    case u'"':
    case u'\'':
      ReadString();
      break;
    case u'#':
      MoveTo(p + 1);
      ReadIdentifier();
      Token.CType = ctHash;
      break;
    case u'(': SingleChar(ctOpenPar); break;
    case u')': SingleChar(ctClosePar); break;
    case u',': SingleChar(ctComma); break;
    case u':': SingleChar(ctColon); break;
    case u';': SingleChar(ctSemicolon); break;
    case u'[': SingleChar(ctOpenBr); break;
    case u']': SingleChar(ctCloseBr); break;
    case u'{': SingleChar(ctBlockStart); break;
    case u'}': SingleChar(ctBlockEnd); break;
    case u'-':
      if (p + 1 < FEnd && (IsDigit(p[1]) || p[1] == u'.'))
        ReadNumber();
      else
        ReadIdentifier();
      break;
    case u'.':
      if (p + 1 < FEnd && IsDigit(p[1]))
        ReadNumber();
      else
        SingleChar(ctDelimiter);
      break;
    case u'/':
      if (p + 1 < FEnd && p[1] == u'*')
        ReadComment();
      else
        SingleChar(ctSlash);
      break;
    case u'@':
      MoveTo(p + 1);
      ReadIdentifier();
      Token.CType = ctAtKeyword;
      Token.Name.insert(Token.Name.begin(), u'@');
      break;
    default:
      if (IsDigit(c))
        ReadNumber();
      else if (c >= 0x100 || IsAsciiLetter(c) || c == u'_' || c == u'\\')
        ReadIdentifier();
      else
        SingleChar(ctDelimiter);
  }
  Token.EndPos = Parser.Pos() - 1;
  return !(Token.CType == ctSpace && Parser.PTail() >= FEnd);
}

void TCSSTokenizer::SingleChar(TCSSTokenType AType) {
  // NextToken emptied the text: one character is appended in place.
  Token.CType = AType;
  const Char* p = Parser.PTail();
  Token.Name.push_back(*p);
  MoveTo(p + 1);
}

void TCSSTokenizer::ReadSpace() {
  const Char* p = Parser.PTail();
  // Runs of white space are short, and the text emptied by NextToken keeps
  // the room of earlier tokens: characters are appended in place.
  while (p < FEnd && *p <= u' ') Token.Name.push_back(*p++);
  Token.CType = ctSpace;
  MoveTo(p);
}

const Char* TCSSTokenizer::ReadBackslash(const Char* P, TCSSText& S) {
  // P stands after the backslash.
  if (P >= FEnd) return P;
  Char c = *P;
  if (c == u'\r') {
    ++P;
    if (P < FEnd && *P == u'\n') ++P;
    return P;
  }
  if (c == u' ' || c == u'"' || c == u'\\') {
    S += c;
    return P + 1;
  }
  uint32_t v = 0;
  const Char* q = P;
  for (int n = 0; n < 6 && q < FEnd; ++n, ++q) {
    int h = HexValue(*q);
    if (h < 0) break;
    v = v * 16 + static_cast<uint32_t>(h);
  }
  if (q == P) {
    S += c;
    return P + 1;
  }
  if (q < FEnd && *q == u' ') ++q;
  AppendCodePoint(S, v);
  return q;
}

void TCSSTokenizer::ReadIdentifier() {
  TCSSText& name = Token.Name;
  const Char* p = Parser.PTail();
  const Char* run = p;
  while (p < FEnd) {
    Char c = *p;
    if (c == u'\\') {
      name.append(run, p);
      ++p;
      if (p >= FEnd) {  // a backslash at the end of the text ends the identifier
        run = p;
        break;
      }
      p = ReadBackslash(p, name);
      run = p;
    } else if (IsIdentChar(c)) {
      ++p;
    } else {
      break;
    }
  }
  name.append(run, p);
  MoveTo(p);
  Token.CType = name.empty() ? ctSpace : ctIdent;
  if (p < FEnd && *p == u'(') {
    if (name.size() == 3 && LowerAscii(name[0]) == u'u' && LowerAscii(name[1]) == u'r' &&
        LowerAscii(name[2]) == u'l')
      ReadURL();
    else
      Token.CType = ctFunction;
  }
}

void TCSSTokenizer::ReadURL() {
  TCSSText& name = Token.Name;
  const Char* p = Parser.PTail() + 1;  // past "("
  while (p < FEnd && *p <= u' ') ++p;
  if (p < FEnd && (*p == u'"' || *p == u'\'')) {
    Char quote = *p++;
    const Char* start = p;
    while (p < FEnd && *p != quote) ++p;
    name.assign(start, p);
    if (p < FEnd) ++p;
    while (p < FEnd && *p != u')') ++p;
    if (p < FEnd) ++p;
  } else {
    // Up to the next ")" (consumed), trailing blanks cut.
    const Char* start = p;
    while (p < FEnd && *p != u')') ++p;
    const Char* last = p;
    while (last > start && last[-1] <= u' ') --last;
    name.assign(start, last);
    if (p < FEnd) ++p;
  }
  Token.CType = ctURI;
  MoveTo(p);
}

void TCSSTokenizer::ReadString() {
  TCSSText& name = Token.Name;
  const Char* p = Parser.PTail();
  Char quote = *p++;
  const Char* run = p;
  while (p < FEnd) {
    Char c = *p;
    if (c == quote || c == u'\r') break;
    if (c == u'\\') {
      name.append(run, p);
      p = ReadBackslash(p + 1, name);
      run = p;
    } else {
      ++p;
    }
  }
  name.append(run, p);
  if (p < FEnd) ++p;  // the closing quote, or the CR that broke the string
  Token.CType = ctString;
  MoveTo(p);
}

void TCSSTokenizer::ReadNumber() {
  const Char* start = Parser.PTail();
  const Char* p;
  Token.CType = ctNumber;
  if (ParseNumbers) {
    double v = Parser.ReadNumEx();
    // Single precision holds values below 1e38; larger ones read as 0.
    Token.AsFloat = std::fabs(v) < 1e38 ? static_cast<float>(v) : 0.0f;
    p = Parser.PTail();
    if (p > FEnd) p = FEnd;
  } else {
    p = start;
    while (p < FEnd && (IsDigit(*p) || *p == u'+' || *p == u'-' || *p == u'.')) ++p;
  }

  if (p < FEnd && (*p == u'%' || p[1] == u'%')) {
    // One character between the number and "%" is swallowed.
    Token.CType = ctPercentage;
    Token.MUnit = muPercent;
    p += *p == u'%' ? 1 : 2;
  } else if (p < FEnd && IsAsciiLetter(*p)) {
    Token.CType = ctDimension;
    Char c1 = LowerAscii(*p);
    Char c2 = p + 1 < FEnd ? LowerAscii(p[1]) : 0;
    Char c3 = p + 2 < FEnd ? p[2] : 0;  // compared exactly
    bool c3Ends = !(IsAsciiLetter(c3) || IsDigit(c3));
    TMeasureUnit unit = muNone;
    bool found = true;
    switch (c1) {
      case u'c': found = c2 == u'm' && c3Ends; unit = muCM; break;
      case u'd': found = c2 == u'e' && c3 == u'g'; unit = muDeg; break;
      case u'e':
        if (c2 == u'm') { found = c3Ends; unit = muEM; }
        else { found = c2 == u'x'; unit = muEX; }
        break;
      case u'i': found = c2 == u'n' && c3Ends; unit = muIN; break;
      case u'm':
        found = c2 == u'm' || c2 == u's';
        unit = c2 == u'm' ? muMM : muMS;
        break;
      case u'p':
        found = c2 == u'c' || c2 == u't' || c2 == u'x';
        unit = c2 == u'c' ? muPC : c2 == u't' ? muPt : muPX;
        break;
      case u'r': found = c2 == u'e' && c3 == u'm'; unit = muREM; break;
      case u's': unit = muS; break;
      case u'v': unit = c2 == u'w' ? muVW : muVH; break;
      default: found = false;
    }
    if (found) {
      Token.MUnit = unit;
      while (p < FEnd && IsAsciiLetter(*p)) ++p;
    } else {
      // Letters that name no unit: the hexadecimal digits join the text of
      // an identifier ("5DEG" gives "5DE", then "G").
      Token.MUnit = muNone;
      Token.AsFloat = 0;
      while (p < FEnd && HexValue(*p) >= 0) ++p;
      Token.CType = ctIdent;
    }
  }
  Token.Name.assign(start, p);
  MoveTo(p);
}

void TCSSTokenizer::ReadComment() {
  const Char* p = Parser.PTail() + 2;
  const Char* start = p;
  while (p < FEnd && !(*p == u'*' && p + 1 < FEnd && p[1] == u'/')) ++p;
  Token.Name.assign(start, p);
  Token.CType = ctComment;
  MoveTo(p < FEnd ? p + 2 : FEnd);
}

// --- TCSSTokenSequence -----------------------------------------------------

TCSSTokenSequence& TCSSTokenSequence::operator=(const TCSSTokenSequence& O) {
  if (this == &O) return *this;
  Index = O.Index;
  FOwnTokens = O.FOwnTokens;
  // A sequence over its own stored copy walks the copy made here.
  FPTokens = O.FPTokens == &O.FOwnTokens ? &FOwnTokens : O.FPTokens;
  Count = O.Count;
  Eof = O.Eof;
  T = O.T ? &(*FPTokens)[static_cast<size_t>(O.T - O.FPTokens->data())] : nullptr;
  return *this;
}

void TCSSTokenSequence::Init(PCSSTokens PTokens) {
  FPTokens = PTokens;
  Count = PTokens ? static_cast<int>(PTokens->size()) : 0;
  Index = 0;
  T = Count > 0 ? PTokens->data() : nullptr;
  Eof = Count <= 0;
}

void TCSSTokenSequence::InitStore(TCSSTokens ATokens) {
  FOwnTokens = std::move(ATokens);
  Init(&FOwnTokens);
}

bool TCSSTokenSequence::Next(int Steps) {
  Index += Steps;
  if (Index >= 0 && Index < Count) {
    T = &(*FPTokens)[static_cast<size_t>(Index)];
    return true;
  }
  T = nullptr;
  Eof = true;
  return false;
}

int TCSSTokenSequence::Position() const {
  if (!T) return Count - 1;
  return static_cast<int>(T - FPTokens->data());
}

bool TCSSTokenSequence::ReadColor(uint32_t& Color) {
  if (!T) return false;
  switch (T->CType) {
    case ctIdent: {
      if (CachedColor(*T) == 0 && SameText(T->Name, u"inherit")) return false;
      if (const uint32_t c = IdentColor(*T); c != clInvalid) Color = c;
      return true;
    }
    case ctHash:
      if (T->Color == 0) return false;
      Color = T->Color;
      return true;
    case ctNumber: {
      uint32_t c = ParseHtmlColor(u"#" + T->Name);
      if (c != clInvalid) Color = c;
      return false;
    }
    case ctFunction: {
      const StringView name = T->Name;
      auto startsWith = [&name](StringView Prefix) {
        return name.size() >= Prefix.size() && SameText(StringView(name).substr(0, Prefix.size()), Prefix);
      };
      if (!startsWith(u"rgb")) return startsWith(u"var");
      if (Count == 1) {
        // The border shorthand stores its colour in the function token.
        Color = T->Color;
        return true;
      }
      // The arguments up to the matching ")"; the reading stops on it.
      TRgbArguments args;
      int depth = 0;
      while (Next(1)) {
        TCSSToken& t = *T;
        if (t.CType == ctOpenPar) {
          if (depth++ > 0) args.AddInvalid();
          continue;
        }
        if (t.CType == ctClosePar) {
          if (--depth <= 0) break;
          continue;
        }
        if (depth > 1) continue;
        switch (t.CType) {
          case ctNumber:
            args.AddNumber(t.AsFloat, false);
            break;
          case ctPercentage:
            args.AddNumber(t.AsFloat, true);
            break;
          case ctIdent:
            // Preparing a value gives no colour to its arguments.
            args.AddColor(IdentColor(t));
            break;
          case ctHash:
            args.AddColor(t.Color != 0 ? t.Color : ParseHtmlColor(u"#" + t.Name));
            break;
          case ctComma:
          case ctSpace:
          case ctSlash:
          case ctComment:
            break;
          default:
            args.AddInvalid();
            break;
        }
      }
      const uint32_t c = args.Result(true);
      if (c == clInvalid) return false;
      Color = c;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace ht
