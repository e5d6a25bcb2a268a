#include "htxml/json.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/format.h"
#include "htmlpars/attributes.h"
#include "htutils/stringparser.h"
#include "htxml/xmlnode.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtJSONTokenizer, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtJSONParser, TObject)

namespace {

enum TJSONClass : uint8_t { jcOther, jcSpace, jcString, jcComma, jcNumber, jcColon, jcArrayStart,
                            jcArrayEnd, jcObjectStart, jcObjectEnd, jcIdent };

struct TJSONClassTable {
  uint8_t C[256];
  bool IdentPart[256];
  constexpr TJSONClassTable() : C(), IdentPart() {
    C[9] = C[10] = C[13] = C[32] = jcSpace;
    C[u'"'] = C[u'\''] = jcString;
    C[u','] = jcComma;
    C[u'-'] = C[u'.'] = jcNumber;
    for (int c = u'0'; c <= u'9'; ++c) C[c] = jcNumber;
    C[u':'] = jcColon;
    C[u'['] = jcArrayStart;
    C[u']'] = jcArrayEnd;
    C[u'{'] = jcObjectStart;
    C[u'}'] = jcObjectEnd;
    C[u'_'] = jcIdent;
    for (int c = u'a'; c <= u'z'; ++c) C[c] = jcIdent;
    IdentPart[u'-'] = IdentPart[u'_'] = true;
    for (int c = u'0'; c <= u'9'; ++c) IdentPart[c] = true;
    for (int c = u'A'; c <= u'Z'; ++c) IdentPart[c] = true;
    for (int c = u'a'; c <= u'z'; ++c) IdentPart[c] = true;
  }
};
constexpr TJSONClassTable kJSON;

inline int ClassOf(Char C) { return C < 256 ? kJSON.C[C] : int(jcOther); }
inline bool IsIdentPart(Char C) { return C >= 256 || kJSON.IdentPart[C]; }

inline int HexValue(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

[[noreturn]] void Fail(const char16_t* Msg) { throw EHtJSONParserException(Msg); }

// --- names and text that XML can carry ---------------------------------------------
//
// Member names become element and attribute names, values become text and
// attribute values. A name that is a valid XML name (with at most one
// colon, between two parts, as namespaces allow) is kept as it is; in any
// other name each UTF-16 unit that may not stand at its place is written
// as "_x", four upper-case hexadecimal digits and "_", and an empty name
// becomes "_". Each step of a member name that is a path is mapped alone. In values, characters that XML cannot carry at
// all (control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF and unpaired surrogates) become U+FFFD.

bool IsNameStart(Char C) {
  if (C < 0x80) return C == u'_' || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
  return (C >= 0xC0 && C <= 0xD6) || (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) ||
         (C >= 0x370 && C <= 0x37D) || (C >= 0x37F && C <= 0x1FFF) || C == 0x200C || C == 0x200D ||
         (C >= 0x2070 && C <= 0x218F) || (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xD7FF) ||
         (C >= 0xF900 && C <= 0xFDCF) || (C >= 0xFDF0 && C <= 0xFFFD);  // no surrogates
}

bool IsNameChar(Char C) {
  return IsNameStart(C) || C == u'-' || C == u'.' || (C >= u'0' && C <= u'9') || C == 0xB7 ||
         (C >= 0x300 && C <= 0x36F) || C == 0x203F || C == 0x2040;
}

inline bool IsHigh(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLow(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Whether the unit at I may stand there in a name whose kept colon (if
// any) is at Colon. Characters outside the basic plane are encoded: many
// readers take no such character in a name.
bool NameUnitOk(StringView N, size_t I, size_t Colon) {
  if (I == Colon) return true;
  bool start = I == 0 || (Colon != StringView::npos && I == Colon + 1);
  return start ? IsNameStart(N[I]) : IsNameChar(N[I]);
}

String XMLName(StringView N) {
  if (N.empty()) return u"_";
  size_t colon = N.find(u':');
  if (colon == 0 || colon + 1 == N.size() || N.find(u':', colon + 1) != StringView::npos)
    colon = StringView::npos;
  size_t i = 0;
  while (i < N.size() && NameUnitOk(N, i, colon)) ++i;
  if (i == N.size()) return String(N);
  String r(N.substr(0, i));
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (; i < N.size(); ++i) {
    if (NameUnitOk(N, i, colon)) {
      r += N[i];
      continue;
    }
    r += u"_x";
    for (int shift = 12; shift >= 0; shift -= 4) r += static_cast<Char>(kHex[(N[i] >> shift) & 15]);
    r += u'_';
  }
  return r;
}

// A member name that is a path: each step a name.
String XMLPath(StringView N) {
  if (N.find(u'/') == StringView::npos) return XMLName(N);
  String r;
  for (;;) {
    size_t slash = N.find(u'/');
    r += XMLName(N.substr(0, slash));
    if (slash == StringView::npos) return r;
    r += u'/';
    N = N.substr(slash + 1);
  }
}

bool IsXMLTextUnit(const String& S, size_t I) {
  Char c = S[I];
  if (c < 0x20) return c == 9 || c == 10 || c == 13;
  if (IsHigh(c)) return I + 1 < S.size() && IsLow(S[I + 1]);
  if (IsLow(c)) return I > 0 && IsHigh(S[I - 1]);
  return c < 0xFFFE;
}

String XMLText(const String& S) {
  size_t i = 0;
  while (i < S.size() && IsXMLTextUnit(S, i)) ++i;
  if (i == S.size()) return S;
  String r = S;
  for (; i < r.size(); ++i)
    if (!IsXMLTextUnit(S, i)) r[i] = 0xFFFD;
  return r;
}

int StepCount(StringView Path) {
  return 1 + static_cast<int>(std::count(Path.begin(), Path.end(), u'/'));
}

}  // namespace

// --- tokenizer ------------------------------------------------------------------

THtJSONTokenizer::THtJSONTokenizer(const String& Text) : FParser(new TStringParser(Text)) {
  FParser->RaiseException = true;
  // A byte order mark left over from decoding is no part of the text.
  if (!FParser->Empty() && FParser->Current() == 0xFEFF) FParser->Skip(1);
  FParser->SkipBlanks();
}

THtJSONTokenizer::~THtJSONTokenizer() { delete FParser; }

int THtJSONTokenizer::Index() const { return FParser->Pos() - 1; }

void THtJSONTokenizer::BadEscape() const {
  throw EHtJSONParserException(Format(SJSONBadEscape, {FParser->Line()}));
}

bool THtJSONTokenizer::NextToken() {
  if (FParser->Empty()) {
    Eof = true;
    return false;
  }
  Token.StartPos = Index();
  const Char* p = FParser->PTail();
  const Char* e = FParser->PEnd();
  switch (ClassOf(*p)) {
    case jcSpace: {
      const Char* q = p;
      while (q < e && *q <= u' ') ++q;
      Token.TokenType = jtSpace;
      // A single blank leaves the previous token's text.
      if (q - p > 1) Token.Text.assign(p, q);
      FParser->Skip(static_cast<int>(q - p));
      Token.EndPos = Index();
      if (q >= e) {
        Eof = true;
        return false;
      }
      return true;
    }
    case jcString:
      ReadString();
      break;
    case jcIdent:
      ReadIdent();
      break;
    case jcOther:
      ReadIdent();
      Token.TokenType = jtUnknown;
      break;
    case jcNumber:
      Token.Number = FParser->ReadNumEx();
      // The strict reader raises or consumes; a step keeps the reading
      // moving whatever it does.
      if (FParser->PTail() == p) FParser->Skip(1);
      Token.Text.assign(p, FParser->PTail());
      Token.TokenType = jtNumber;
      break;
    default: {
      static constexpr THtJSONTokenType kPunct[] = {jtUnknown,   jtUnknown,    jtUnknown,
                                                    jtComma,     jtUnknown,    jtColon,
                                                    jtArrayStart, jtArrayEnd,  jtObjectStart,
                                                    jtObjectEnd};
      Token.TokenType = kPunct[ClassOf(*p)];
      FParser->Skip(1);
      break;
    }
  }
  Token.EndPos = Index();
  return true;
}

bool THtJSONTokenizer::NextNSToken() {
  bool r;
  do {
    r = NextToken();
  } while (r && Token.TokenType == jtSpace);
  return r;
}

void THtJSONTokenizer::ReadIdent() {
  const Char* p = FParser->PTail();
  const Char* e = FParser->PEnd();
  const Char* q = p < e ? p + 1 : p;
  while (q < e && IsIdentPart(*q)) ++q;
  Token.Text.assign(p, q);
  FParser->Skip(static_cast<int>(q - p));
  const String& t = Token.Text;
  Token.TokenType = t == u"true" || t == u"false" || t == u"null" ? jtValue : jtIdent;
}

void THtJSONTokenizer::ReadString() {
  const Char* p = FParser->PTail();
  const Char* e = FParser->PEnd();
  const Char quote = *p++;
  String& out = Token.Text;
  out.clear();
  const Char* run = p;
  auto moveTo = [&](const Char* q) { FParser->Skip(static_cast<int>(q - FParser->PTail())); };
  for (;;) {
    if (p >= e) {
      moveTo(p);
      Fail(SJSONUnterminated);
    }
    Char c = *p;
    if (c == quote) break;
    if (c < 0x20) {
      moveTo(p);
      Fail(SJSONControlChar);
    }
    if (c != u'\\') {
      ++p;
      continue;
    }
    out.append(run, p);
    moveTo(p);
    Char k = p + 1 < e ? p[1] : Char(0);
    switch (k) {
      case u'"':
      case u'/':
      case u'\\':
        out += k;
        p += 2;
        break;
      case u'b': out += u'\b'; p += 2; break;
      case u'f': out += u'\f'; p += 2; break;
      case u'n': out += u'\n'; p += 2; break;
      case u'r': out += u'\r'; p += 2; break;
      case u't': out += u'\t'; p += 2; break;
      case u'u': {
        if (e - p < 6) BadEscape();
        int v = 0;
        for (int i = 2; i < 6; ++i) {
          int h = HexValue(p[i]);
          if (h < 0) BadEscape();
          v = v * 16 + h;
        }
        out += static_cast<Char>(v);
        p += 6;
        break;
      }
      case u'x': {
        // Lenient: any two characters, each by its distance from "0" (or
        // from "a" - 10 for letters), cut to 16 bits.
        if (e - p < 4) {
          moveTo(e);
          Fail(SJSONUnterminated);
        }
        auto val = [](Char c) -> int {
          Char l = c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c;
          return l < u'a' ? l - u'0' : l - 87;
        };
        out += static_cast<Char>((16 * val(p[2]) + val(p[3])) & 0xFFFF);
        p += 4;
        break;
      }
      default:
        BadEscape();
    }
    run = p;
  }
  out.append(run, p);
  moveTo(p + 1);
  Token.TokenType = jtString;
}

void THtJSONTokenizer::ReadComment() {
  FParser->Skip(2);
  const Char* p = FParser->PTail();
  const Char* e = FParser->PEnd();
  const Char* q = p;
  while (q < e && *q != u'\r') ++q;
  Token.Text.assign(p, q);
  Token.TokenType = jtComment;
  if (q < e && *q == u'\r') ++q;
  if (q < e && *q == u'\n') ++q;
  FParser->Skip(static_cast<int>(q - p));
}

// --- parser ----------------------------------------------------------------------

THtJSONParser::THtJSONParser(const String& Text) {
  if (!Text.empty()) Tokenizer = new THtJSONTokenizer(Text);
}

THtJSONParser::~THtJSONParser() { delete Tokenizer; }

THtJSONTokenType THtJSONParser::NextNameValue() {
  THtJSONToken& t = Tokenizer->Token;
  if (t.TokenType != jtIdent && t.TokenType != jtString) Fail(SJSONNameExpected);
  Name = t.Text;
  if (!Tokenizer->NextNSToken() || t.TokenType != jtColon) Fail(SJSONNameExpected);
  if (!Tokenizer->NextNSToken()) Fail(SJSONValueExpected);
  switch (t.TokenType) {
    case jtIdent:
    case jtValue:
    case jtString:
      return jtIdent;
    case jtObjectStart:
    case jtArrayStart:
    case jtNumber:
      return t.TokenType;
    default:
      Fail(SJSONValueExpected);
  }
}

// --- JSON to XML -------------------------------------------------------------------

// Fills nodes knowing their level, so the nesting limit of XML trees is
// kept without a walk to the root per member; a member name that is a path
// counts one level per step. Past the limit the reading stops with the
// JSON reader's exception, before the path is built.
class TJSONReader {
 public:
  static void Read(THtXMLNode* Node, THtJSONParser* Parser) {
    Read(Node, Parser, THtXMLNode::LevelOf(Node));
  }
  static void Read(THtXMLNode* Node, THtJSONParser* Parser, int Level);

 private:
  static void CheckRoom(int Level, int Steps, int Position) {
    if (Steps > MaxXMLDepth - Level)
      throw EHtJSONParserException(Format(SJSONTooDeepPath, {MaxXMLDepth, Position + 1}));
  }
};

void TJSONReader::Read(THtXMLNode* Node, THtJSONParser* Parser, int Level) {
  THtJSONTokenizer* tz = Parser->Tokenizer;
  const THtJSONToken& t = tz->Token;
  Node->FIsArray = t.TokenType == jtArrayStart;
  if (t.TokenType == jtValue || t.TokenType == jtString || t.TokenType == jtNumber) {
    // A value alone is an element too, as in an array: XML text needs one.
    if (Node->FTag.empty()) Node->SetTag(u"value");
    Node->SetValue(XMLText(t.Text));
    return;
  }
  if (!tz->NextNSToken()) Fail(SJSONTokenExpected);
  if (Parser->Depth >= MaxJSONDepth) Fail(SJSONTooDeep);
  Parser->Depth += 1;
  if (Node->FIsArray) {
    if (Node->FTag.empty()) Node->SetTag(u"array");
    while (t.TokenType != jtArrayEnd) {
      switch (t.TokenType) {
        case jtObjectStart:
        case jtArrayStart:
          CheckRoom(Level, 1, t.StartPos);
          Read(Node->AddPath(t.TokenType == jtObjectStart ? u"object" : u"array"), Parser, Level + 1);
          break;
        case jtValue:
        case jtString:
        case jtNumber:
          CheckRoom(Level, 1, t.StartPos);
          Node->AddPath(u"value")->SetValue(XMLText(t.Text));
          break;
        default:
          Fail(SJSONTokenExpected);
      }
      if (!tz->NextNSToken()) Fail(SJSONTokenExpected);
      if (t.TokenType == jtComma) {
        if (!tz->NextNSToken() || t.TokenType == jtArrayEnd) Fail(SJSONTokenExpected);
      } else if (t.TokenType != jtArrayEnd) {
        Fail(SJSONTokenExpected);
      }
    }
  } else {
    if (Node->FTag.empty()) Node->SetTag(u"object");
    // The object's plain members become attributes when it ends (or fails),
    // set in name order: each lands at the end of the sorted list, where
    // setting them in source order moved half the list for each.
    std::vector<std::pair<String, String>> members;
    const auto setMembers = [Node, &members] {
      if (members.empty()) return;
      // Set on the list itself: a node without attributes would drop an
      // empty value.
      if (!Node->FAttributes) Node->CreateAttributes();
      THtAttributes* a = Node->FAttributes;
      // Stable, so of equal names the last value still wins.
      std::stable_sort(members.begin(), members.end(),
                       [a](const auto& x, const auto& y) { return a->CompareNames(x.first, y.first) < 0; });
      for (const auto& [name, value] : members) a->SetAttribute(name, value);
    };
    try {
      while (t.TokenType != jtObjectEnd) {
        if (t.TokenType != jtIdent && t.TokenType != jtString) Fail(SJSONTokenExpected);
        int namePos = t.StartPos;
        THtJSONTokenType kind = Parser->NextNameValue();
        if (kind == jtIdent || kind == jtNumber) {
          members.emplace_back(XMLName(Parser->Name), XMLText(t.Text));
        } else {
          int steps = StepCount(Parser->Name);
          CheckRoom(Level, steps, namePos);
          Read(Node->AddPath(XMLPath(Parser->Name)), Parser, Level + steps);
        }
        if (!tz->NextNSToken()) Fail(SJSONTokenExpected);
        if (t.TokenType == jtComma) {
          if (!tz->NextNSToken() || t.TokenType == jtObjectEnd) Fail(SJSONAfterComma);
        } else if (t.TokenType != jtObjectEnd) {
          Fail(SJSONTokenExpected);
        }
      }
    } catch (...) {
      setMembers();
      throw;
    }
    setMembers();
  }
  Parser->Depth -= 1;
}

void ReadJSONValue(THtXMLNode* Node, THtJSONParser* Parser) {
  TJSONReader::Read(Node, Parser);
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreatefromJSON(const String& JSON) {
  auto node = std::make_unique<THtXMLNode>();
  THtJSONParser parser(JSON);
  THtJSONTokenizer* tz = parser.Tokenizer;
  if (!tz || !tz->NextNSToken()) Fail(SJSONEmpty);
  ReadJSONValue(node.get(), &parser);
  if (tz->NextNSToken()) {
    if (tz->Token.TokenType != jtSpace && tz->Token.TokenType != jtComment) Fail(SJSONNotTerminated);
  } else {
    THtJSONTokenType last = tz->Token.TokenType;
    if (last == jtComma || last == jtObjectStart || last == jtArrayStart || last == jtColon)
      Fail(SJSONNotTerminated);
  }
  return node;
}

}  // namespace ht
