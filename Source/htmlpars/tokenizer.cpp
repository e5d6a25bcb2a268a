#include "htmlpars/tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/format.h"
#include "htdictionary/dictionary.h"
#include "htutils/charclass.h"
#include "htutils/entities.h"
#include "htutils/stringparser.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THTMLTokenizer, TObject)

namespace {

// Character classes: [0] inside a tag, [1] outside. 0 other, 1 name
// character, 2 blank, 3 quote, 4 "<", 5 ">", 6 "/", 7 "=".
using TClassTable = std::array<std::array<uint8_t, 256>, 2>;

constexpr TClassTable MakeClassTable() {
  TClassTable t{};
  for (int c = 0; c < 256; ++c) {
    t[0][static_cast<size_t>(c)] = TagCharClass(c);
    t[1][static_cast<size_t>(c)] = c == '<' ? 4 : 0;
  }
  return t;
}

constexpr TClassTable kClass = MakeClassTable();

inline int ClassOf(Char C, bool InTag) {
  return C < 256 ? kClass[InTag ? 0 : 1][C] : 0;
}

// The first unit from P on that is A or B, else E. Text runs and attribute
// values are scanned for their few stop characters eight units at a time.
inline const Char* FindEither(const Char* P, const Char* E, Char A, Char B) {
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi16(static_cast<short>(A)), b = _mm_set1_epi16(static_cast<short>(B));
  for (; E - P >= 8; P += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b)));
    if (m) return P + __builtin_ctz(static_cast<unsigned>(m)) / 2;
  }
#endif
  while (P < E && *P != A && *P != B) ++P;
  return P;
}

// Characters that may follow "<" to start a tag.
inline bool CanStartTag(Char C) {
  return C >= 128 || C == '-' || C == '.' || C == '/' || C == ':' || C == '_' ||
         (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

inline bool IsDecimalDigit(Char C) { return C >= u'0' && C <= u'9'; }
inline bool IsHexDigit(Char C) {
  return IsDecimalDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}


bool StartsWithAt(const Char* P, const Char* E, StringView S) {
  return static_cast<size_t>(E - P) >= S.size() && StringView(P, S.size()) == S;
}

// Removes "<!--" from a style body as long as one is left, each time with
// the first "-->" of the remaining text. Characters live in a linked list so
// each removal is constant time. Per marker, every start before Scan is
// known not to match, except the few places just before a removal, where
// the join may have formed a new marker; those wait in a queue of
// candidates. Each character is scanned once, so the work stays linear
// however many markers the text holds.
String StripStyleComments(const String& S) {
  static constexpr StringView kOpen = u"<!--", kClose = u"-->";
  if (S.find(kOpen) == String::npos) return S;
  // Nodes 0..n-1 are the characters, T the end and H the head sentinel;
  // indices keep text order.
  const int n = static_cast<int>(S.size());
  const int T = n, H = n + 1;
  std::vector<int> next(static_cast<size_t>(n) + 2), prev(static_cast<size_t>(n) + 2);
  std::vector<bool> alive(static_cast<size_t>(n) + 2, true);
  for (int i = 0; i < n; ++i) {
    next[static_cast<size_t>(i)] = i + 1;
    prev[static_cast<size_t>(i)] = i == 0 ? H : i - 1;
  }
  next[static_cast<size_t>(H)] = 0;
  prev[static_cast<size_t>(T)] = n - 1;
  auto nx = [&](int i) { return next[static_cast<size_t>(i)]; };
  auto pv = [&](int i) { return prev[static_cast<size_t>(i)]; };
  auto match = [&](int i, StringView pat) {
    for (Char c : pat) {
      if (i == T || S[static_cast<size_t>(i)] != c) return false;
      i = nx(i);
    }
    return true;
  };
  struct TMarker {
    StringView Pat;
    int Scan;
    std::priority_queue<int, std::vector<int>, std::greater<int>> Candidates;
  };
  TMarker open{kOpen, 0, {}}, close{kClose, 0, {}};
  auto find = [&](TMarker& m) {
    while (!m.Candidates.empty()) {
      int i = m.Candidates.top();
      m.Candidates.pop();
      if (i < m.Scan && alive[static_cast<size_t>(i)] && match(i, m.Pat)) return i;
    }
    int i = m.Scan;
    while (i != T && !match(i, m.Pat)) i = nx(i);
    m.Scan = i;
    return i;
  };
  // Unlinks Len characters from I, then queues the places a marker may now
  // start at: the few characters before the join.
  auto erase = [&](int i, int len) {
    int before = pv(i), after = i;
    for (int k = 0; k < len; ++k) {
      alive[static_cast<size_t>(after)] = false;
      after = nx(after);
    }
    next[static_cast<size_t>(before)] = after;
    prev[static_cast<size_t>(after)] = before;
    for (TMarker* m : {&open, &close}) {
      if (!alive[static_cast<size_t>(m->Scan)]) m->Scan = after;
      int q = after;
      for (size_t k = 1; k < m->Pat.size() && pv(q) != H; ++k) {
        q = pv(q);
        m->Candidates.push(q);
      }
    }
  };
  for (;;) {
    int a = find(open);
    if (a == T) break;
    erase(a, 4);
    int c = find(close);
    if (c != T) erase(c, 3);
  }
  String r;
  for (int i = nx(H); i != T; i = nx(i)) r += S[static_cast<size_t>(i)];
  return r;
}

}  // namespace

// A code point of a character reference. Zero, surrogates and values
// beyond U+10FFFF are not characters and read as U+FFFD, so no text of the
// tree holds U+0000 (a NUL in the input reads so too).
void AppendReferencedCodePoint(String& Out, int64_t V) {
  if (V <= 0 || V > 0x10FFFF || (V >= 0xD800 && V <= 0xDFFF)) {
    Out += char16_t(0xFFFD);
  } else if (V > 0xFFFF) {
    V -= 0x10000;
    Out += static_cast<Char>(0xD800 + (V >> 10));
    Out += static_cast<Char>(0xDC00 + (V & 0x3FF));
  } else {
    Out += static_cast<Char>(V);
  }
}

namespace {

// NUL characters read as U+FFFD; only a text holding one is copied.
bool HoldsNul(StringView S) { return S.find(u'\0') != StringView::npos; }
String NulsReplaced(StringView S) {
  String r(S);
  std::replace(r.begin(), r.end(), u'\0', u'\uFFFD');
  return r;
}

}  // namespace

THTMLTokenizer::THTMLTokenizer(const String& S, bool ACaseSensitive)
    : SP(new TStringParser()), FCaseSensitive(ACaseSensitive) {
  Restart(S);
  SP->SkipBlanks();
}

THTMLTokenizer::THTMLTokenizer(StringView S, bool ACaseSensitive, bool ABorrowed)
    : SP(new TStringParser()), FCaseSensitive(ACaseSensitive) {
  if (HoldsNul(S))
    SP->Init(NulsReplaced(S));
  else if (ABorrowed)
    SP->InitBorrowed(S);
  else
    SP->Init(String(S));
  SP->SkipBlanks();
}

THTMLTokenizer::~THTMLTokenizer() { delete SP; }

int THTMLTokenizer::Position() const { return SP->Pos() - 1; }

int THTMLTokenizer::LineAt(int Index) const {
  const StringView s = SP->View();
  int n = 0;
  for (int i = 0; i < Index && i < static_cast<int>(s.size()); ++i)
    if (s[static_cast<size_t>(i)] == u'\n') ++n;
  return n;
}

String THTMLTokenizer::Rest() const { return String(RestView()); }

StringView THTMLTokenizer::RestView() const {
  return StringView(SP->PTail(), static_cast<size_t>(SP->PEnd() - SP->PTail()));
}

void THTMLTokenizer::Restart(const String& S) {
  if (HoldsNul(S))
    SP->Init(NulsReplaced(S));
  else
    SP->Init(S);
}



bool THTMLTokenizer::NextToken(bool AllowString) {
  if (FRepeat) {
    FRepeat = false;
    return true;
  }
  if (SP->Empty()) {
    FEof = true;
    return false;
  }
  Token.StartPos = Position();
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  if (Token.CType == htTagEnd && *p != u'<') {
    ReadText(false);
  } else {
    if (!AllowString && FInTag) {
      while (p < e && (*p == u'"' || *p == u'\'')) ++p;
      MoveTo(p);
      if (p >= e) {
        FEof = true;
        return false;
      }
    }
    switch (ClassOf(*p, FInTag)) {
      case 0:
        if (FInTag)
          ReadIdent();
        else
          ReadText(false);
        break;
      case 1:
        if (Token.CType == htTagStart)
          ReadTagName();
        else
          ReadIdent();
        break;
      case 2: {
        const Char* q = p;
        while (q < e && *q <= u' ') ++q;
        Token.CType = htSpace;
        if (q - p > 1) SetText(Token.Name, p, static_cast<size_t>(q - p));
        MoveTo(q);
        if (q >= e) {
          Token.EndPos = Position();
          return false;
        }
        break;
      }
      case 3:
        ReadQuoted();
        break;
      case 4: {
        Char n = p + 1 < e ? p[1] : Char(0);
        if (n == u'!') {
          if (p + 2 < e && p[2] == u'-')
            ReadComment();
          else if (StartsWithAt(p + 2, e, u"[CDA"))
            ReadCData();
          else
            ReadDeclaration();
        } else if (n == u'?') {
          ReadDirective();
        } else if (n < 128 && !CanStartTag(n)) {
          if (FXMLMode) {
            int at = Position();
            throw EHtmlParserException(Format(
                SInvalidTagName, {p + 1 < e ? String(1, n) : String(), LineAt(at), at + 1}));
          }
          MoveTo(p + 1);
          ReadText(true);
        } else {
          Token.CType = htTagStart;
          MoveTo(p + 1);
          FInTag = true;
        }
        break;
      }
      case 5:
        Token.CType = htTagEnd;
        MoveTo(p + 1);
        FInTag = false;
        // Most tags are neither: their length rules them out.
        if (!FXMLMode && (FLastTag.size() == 6 || FLastTag.size() == 5)) {
          if (SameText(FLastTag, u"script"))
            ReadScriptBody();
          else if (SameText(FLastTag, u"style"))
            ReadStyleBody();
        }
        break;
      case 6:
        Token.CType = htTagClose;
        MoveTo(p + 1);
        FLastTag.clear();
        break;
      default:
        Token.CType = htEq;
        MoveTo(p + 1);
        break;
    }
  }
  Token.EndPos = Position();
  return true;
}

bool THTMLTokenizer::NextPlainAttribute(StringView& Name, StringView& Value) {
  if (FRepeat || !FInTag) return false;
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  // Blanks as a space token reads them; a control character among them
  // would join the run there, so it is left to NextToken.
  while (p < e && ClassOf(*p, true) == 2) ++p;
  if (p >= e || ClassOf(*p, true) != 1) return false;
  // The name ends where ReadIdent ends it.
  const Char* q = p + 1;
  for (; q < e; ++q) {
    Char c = *q;
    if (c <= u' ' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'=') break;
    if (c == u'/' && q + 1 < e && q[1] == u'>') break;
  }
  if (e - q < 2 || *q != u'=' || (q[1] != u'"' && q[1] != u'\'')) return false;
  const Char mark = q[1];
  const Char* v = q + 2;
  const Char* r = FindEither(v, e, mark, u'&');
  if (r >= e || *r != mark) return false;
  Name = StringView(p, static_cast<size_t>(q - p));
  Value = StringView(v, static_cast<size_t>(r - v));
  MoveTo(r + 1);
  return true;
}

bool THTMLTokenizer::NextPlainStartTag() {
  if (FRepeat || FInTag) return false;
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  if (e - p < 2 || p[0] != u'<' || !((p[1] >= u'a' && p[1] <= u'z') || (p[1] >= u'A' && p[1] <= u'Z')))
    return false;
  Token.StartPos = Position();
  MoveTo(p + 1);
  FInTag = true;
  Token.StartPos = Position();
  ReadTagName();
  Token.EndPos = Position();
  return true;
}

bool THTMLTokenizer::NextPlainEndTag(StringView& Name) {
  if (FRepeat || FInTag) return false;
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  if (e - p < 4 || p[0] != u'<' || p[1] != u'/') return false;
  const Char* q = p + 2;
  while (q < e && ((*q >= u'a' && *q <= u'z') || (*q >= u'A' && *q <= u'Z') || (*q >= u'0' && *q <= u'9'))) ++q;
  if (q == p + 2 || q >= e || *q != u'>') return false;
  Name = StringView(p + 2, static_cast<size_t>(q - p - 2));
  // The "/" token forgets the last tag name: no raw body follows.
  FLastTag.clear();
  MoveTo(q);
  Token.CType = htTagEnd;
  Token.StartPos = Position();
  MoveTo(q + 1);
  Token.EndPos = Position();
  return true;
}

void THTMLTokenizer::ReadText(bool AfterLt) {
  Token.CType = htString;
  String& out = Token.Name;
  out.clear();
  if (AfterLt) out += u'<';
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  const Char* run = p;
  for (;;) {
    p = FindEither(p, e, u'<', u'&');
    if (p >= e || *p == u'<') break;
    out.append(run, static_cast<size_t>(p - run));
    MoveTo(p + 1);
    ReadReference(out);
    p = run = SP->PTail();
  }
  out.append(run, static_cast<size_t>(p - run));
  MoveTo(p);
}

void THTMLTokenizer::ReadReference(String& Out) {
  struct TFixed {
    StringView Text;
    Char C;
  };
  static constexpr TFixed kFixed[] = {{u"lt;", u'<'},     {u"gt;", u'>'},       {u"quot;", u'"'},
                                      {u"amp;", u'&'},    {u"nbsp;", u'\u00A0'}, {u"nbsp", u'\u00A0'}};
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  for (const TFixed& f : kFixed)
    if (StartsWithAt(p, e, f.Text)) {
      Out += f.C;
      MoveTo(p + f.Text.size());
      return;
    }
  const Char* q = p;
  for (int n = 0; q < e && n < 25 && *q != 0 && *q != u';' && *q != u' '; ++n) ++q;
  bool semi = q < e && *q == u';';
  if (p < e && *p == u'#') {
    bool hex = p + 1 < e && (p[1] == u'x' || p[1] == u'X');
    const Char* digits = p + (hex ? 2 : 1);
    // "&#" or "&#x" without a digit is no reference: it stays as written.
    if (digits >= e || !(hex ? IsHexDigit(*digits) : IsDecimalDigit(*digits))) {
      Out += u'&';
      return;
    }
    MoveTo(digits);
    int64_t v = hex ? SP->ReadHex() : SP->ReadInt();
    if (semi && SP->PTail() <= q) MoveTo(q + 1);
    AppendReferencedCodePoint(Out, v);
    return;
  }
  if (semi) {
    const THtEntityDictionary* dict = HtEntityDictionary();
    uint32_t cp = dict ? dict->FindEntity(p, static_cast<int>(q - p)) : 0;
    if (cp) {
      AppendReferencedCodePoint(Out, cp);
      MoveTo(q + 1);
      return;
    }
  }
  Out += u'&';
}

void THTMLTokenizer::ReadQuoted() {
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  Char mark = *p++;
  Token.CType = htString;
  String& out = Token.Name;
  out.clear();
  MoveTo(p);
  const Char* run = p;
  for (;;) {
    p = FindEither(p, e, mark, u'&');
    if (p >= e || *p == mark) break;
    out.append(run, static_cast<size_t>(p - run));
    MoveTo(p + 1);
    ReadReference(out);
    p = run = SP->PTail();
  }
  out.append(run, static_cast<size_t>(p - run));
  if (p < e) ++p;
  MoveTo(p);
}

void THTMLTokenizer::ReadIdent() {
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  const Char* q = p + 1;
  for (; q < e; ++q) {
    Char c = *q;
    if (c <= u' ' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'=') break;
    if (c == u'/' && q + 1 < e && q[1] == u'>') break;
  }
  Token.CType = htIdent;
  SetText(Token.Name, p, static_cast<size_t>(q - p));
  MoveTo(q);
}

void THTMLTokenizer::ReadTagName() {
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  const Char* q = p + 1;
  for (; q < e; ++q) {
    Char c = *q;
    if (c >= u'A' || ClassOf(c, true) == 1) continue;
    if (c == u'/' && !(q + 1 < e && q[1] == u'>')) continue;
    break;
  }
  Token.CType = htIdent;
  String& name = Token.Name;
  SetText(name, p, static_cast<size_t>(q - p));
  if (!FCaseSensitive)
    for (Char& c : name)
      if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  MoveTo(q);
  if (TagList) {
    // Each distinct tag name of one parse is entered once. Most tags repeat
    // one of a few names: a small table of names already entered spares
    // the dictionary those.
    if (FKnownIn != TagList || FKnownCount != TagList->Count()) {
      for (String& k : FKnownTags) k.clear();
      FKnownIn = TagList;
    }
    String& known = FKnownTags[(name.size() * 7 + name[0] * 3 + name.back()) % FKnownTags.size()];
    if (known != name) {
      if (!TagList->Find(name)) {
        auto* rec = new THtStringRec(name);
        TagList->Add(rec->Value, rec);
      }
      known = name;
    }
    FKnownCount = TagList->Count();
  }
  FLastTag = name;
}

void THTMLTokenizer::ReadComment() {
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  const Char* start = e - p > 4 ? p + 4 : e;
  if (e - p > 3 && p[3] != u'-') {
    // "<!-" without its second "-" still opens a comment; the text then
    // starts right after it, so no character is lost. "<!->" is empty,
    // as "<!-->" is.
    Token.CType = htComment;
    if (p[3] == u'>') {
      Token.Name.clear();
      MoveTo(p + 4);
      return;
    }
    start = p + 3;
  }
  // The closing "--" may overlap the opening one: "<!-->" is empty.
  for (const Char* j = start; j < e; ++j)
    if (*j == u'>' && j[-1] == u'-' && j[-2] == u'-') {
      Token.CType = htComment;
      if (j - 2 > start)
        Token.Name.assign(start, j - 2);
      else
        Token.Name.clear();
      MoveTo(j + 1);
      return;
    }
  Token.CType = htComment;
  Token.Name.assign(start, e);
  MoveTo(e);
}

void THTMLTokenizer::ReadCData() {
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  const Char* start = e - p > 9 ? p + 9 : e;
  Token.CType = htCData;
  StringView rest(start, static_cast<size_t>(e - start));
  size_t k = rest.find(u"]]>");
  if (k == StringView::npos) {
    Token.Name.assign(rest);
    MoveTo(e);
  } else {
    Token.Name.assign(rest.substr(0, k));
    MoveTo(start + k + 3);
  }
}

void THTMLTokenizer::ReadDeclaration() {
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  const Char* start = p + 2;
  const Char* j = start;
  while (j < e && *j != u'>') ++j;
  Token.CType = htCustom;
  Token.Name.assign(start, j);
  MoveTo(j < e ? j + 1 : e);
}

void THTMLTokenizer::ReadDirective() {
  const Char* p = SP->PTail();
  const Char* e = SP->PEnd();
  const Char* start = p + 2;
  const Char* j = start;
  while (j < e && *j != 0 && *j != u'>' && !(*j == u'?' && j + 1 < e && j[1] == u'>')) ++j;
  Token.CType = htDirective;
  Token.Name.assign(start, j);
  if (j < e && *j == u'?')
    MoveTo(j + 2);
  else if (j < e && *j == u'>')
    MoveTo(j + 1);
  else
    MoveTo(j);
}

const Char* THTMLTokenizer::FindEndTag(StringView Name) const {
  const Char* e = SP->PEnd();
  const size_t n = Name.size();
  for (const Char* q = SP->PTail(); static_cast<size_t>(e - q) > n + 2; ++q) {
    if (q[0] != u'<' || q[1] != u'/') continue;
    size_t k = 0;
    while (k < n && AsciiLower(q[2 + k]) == Name[k]) ++k;
    if (k < n) continue;
    // Pages write "</script >" and "</script/>" too. A "/" right after the
    // name must close the tag, or the name read back would include it.
    const Char* r = q + 2 + n;
    if (*r == u'/') {
      if (r + 1 < e && r[1] == u'>') return q;
      continue;
    }
    while (r < e && (*r <= u' ' || *r == u'/')) ++r;
    if (r < e && *r == u'>') return q;
  }
  return e;
}

void THTMLTokenizer::ReadScriptBody() {
  const Char* p = SP->PTail();
  const Char* end = FindEndTag(u"script");
  String body = Trim(StringView(p, static_cast<size_t>(end - p)));
  if (body.compare(0, 4, u"<!--") == 0) {
    body.erase(0, 4);
    if (body.size() >= 3 && body.compare(body.size() - 3, 3, u"-->") == 0) body.resize(body.size() - 3);
  }
  Token.CType = htScript;
  Token.Name = std::move(body);
  MoveTo(end);
}

void THTMLTokenizer::ReadStyleBody() {
  const Char* p = SP->PTail();
  const Char* end = FindEndTag(u"style");
  Token.CType = htStyle;
  Token.Name = StripStyleComments(String(p, end));
  MoveTo(end);
}

}  // namespace ht
