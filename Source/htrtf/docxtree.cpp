#include "htrtf/docxtree.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <unordered_map>

#include "base/exceptions.h"
#include "base/format.h"
#include "htmlpars/htmltypes.h"
#include "htmlpars/tokenizer.h"
#include "htutils/entities.h"
#include "htutils/strutils.h"
#include "htxml/xmlnode.h"

namespace ht::docx {

namespace {

// The general tokenizer's token kinds that the reader meets in XML.
enum class TTok : uint8_t { Unknown, Ident, Space, String, TagStart, TagEnd, TagClose, Eq, Comment, Directive, CData, Custom };

// Items that stand on their own between tags: text and the markup that is
// kept as a piece (comments, processing instructions, CDATA, declarations).
bool IsContent(TTok T) { return T == TTok::String || T >= TTok::Comment; }

// TagCharClass of each ASCII byte, as the general tokenizer classes them.
constexpr std::array<uint8_t, 128> MakeTagClasses() {
  std::array<uint8_t, 128> t{};
  for (int c = 0; c < 128; ++c) t[static_cast<size_t>(c)] = TagCharClass(c);
  return t;
}

constexpr std::array<uint8_t, 128> kTagClass = MakeTagClasses();

inline uint8_t Byte(const char* P) { return static_cast<uint8_t>(*P); }

inline bool IsAsciiLetter(uint8_t C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
inline bool IsDigit(uint8_t C) { return C >= '0' && C <= '9'; }
inline int HexValue(uint8_t C) {
  if (IsDigit(C)) return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Characters that may follow "<" to start a tag.
inline bool CanStartTag(uint8_t C) {
  return C >= 128 || C == '-' || C == '.' || C == '/' || C == ':' || C == '_' || IsAsciiLetter(C);
}

// The bytes of the character at P and the UTF-16 units it decodes to, by
// the rules of UTF8ToString (a byte that starts no valid sequence is one
// replacement character).
size_t CharAt(const char* P, const char* E, int& Units) {
  const uint8_t b = Byte(P);
  Units = 1;
  if (b < 0x80) return 1;
  int extra;
  uint32_t c, minimum;
  if ((b & 0xE0) == 0xC0) {
    extra = 1, c = b & 0x1F, minimum = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2, c = b & 0x0F, minimum = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3, c = b & 0x07, minimum = 0x10000;
  } else {
    return 1;
  }
  if (E - P <= extra) return 1;
  for (int k = 1; k <= extra; ++k) {
    const uint8_t t = Byte(P + k);
    if ((t & 0xC0) != 0x80) return 1;
    c = (c << 6) | (t & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 1;
  if (c >= 0x10000) Units = 2;
  return static_cast<size_t>(extra) + 1;
}

// UTF-16 units of the bytes: positions in messages count them.
int UnitsOf(const char* P, const char* E) {
  int n = 0;
  while (P < E) {
    int u;
    P += CharAt(P, E, u);
    n += u;
  }
  return n;
}

// The reference after an "&" at P: where the text goes on, and its
// characters appended to Out when given. Reading the text and decoding it
// later take the same steps.
const char* Reference(const char* P, const char* E, String* Out) {
  struct TFixed {
    std::string_view Text;
    Char C;
  };
  static constexpr TFixed kFixed[] = {{"lt;", u'<'},     {"gt;", u'>'},        {"quot;", u'"'},
                                      {"amp;", u'&'},    {"nbsp;", u'\u00A0'}, {"nbsp", u'\u00A0'}};
  const size_t left = static_cast<size_t>(E - P);
  for (const TFixed& f : kFixed)
    if (left >= f.Text.size() && std::memcmp(P, f.Text.data(), f.Text.size()) == 0) {
      if (Out) *Out += f.C;
      return P + f.Text.size();
    }
  // A ";" within 25 units ends a named or numeric reference.
  const char* q = P;
  int n = 0;
  bool split = false;
  while (q < E && n < 25 && *q != 0 && *q != ';' && *q != ' ') {
    int u;
    q += CharAt(q, E, u);
    n += u;
    if (n > 25) {
      split = true;
      break;
    }
  }
  const bool semi = !split && q < E && *q == ';';
  if (P < E && *P == '#') {
    const bool hex = P + 1 < E && (P[1] == 'x' || P[1] == 'X');
    const char* d = P + (hex ? 2 : 1);
    // "&#" or "&#x" without a digit is no reference: it stays as written.
    if (d >= E || !(hex ? HexValue(Byte(d)) >= 0 : IsDigit(Byte(d)))) {
      if (Out) *Out += u'&';
      return P;
    }
    int64_t v = 0;
    if (hex) {
      for (int h; d < E && (h = HexValue(Byte(d))) >= 0; ++d) v = v > (INT64_MAX - h) / 16 ? INT64_MAX : v * 16 + h;
    } else {
      for (; d < E && IsDigit(Byte(d)); ++d)
        if (v <= INT32_MAX) v = v * 10 + (*d - '0');
      v = std::min<int64_t>(v, INT32_MAX);
    }
    if (semi && d <= q) d = q + 1;
    if (Out) AppendReferencedCodePoint(*Out, v);
    return d;
  }
  if (semi) {
    const THtEntityDictionary* dict = HtEntityDictionary();
    const String name = UTF8ToString(std::string_view(P, static_cast<size_t>(q - P)));
    const uint32_t cp = dict ? dict->FindEntity(name.data(), static_cast<int>(name.size())) : 0;
    if (cp) {
      if (Out) AppendReferencedCodePoint(*Out, cp);
      return q + 1;
    }
  }
  if (Out) *Out += u'&';
  return P;
}

// Bytes against a name the converter asks for.
bool SameName(std::string_view B, StringView U) {
  const size_t n = std::min(B.size(), U.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = static_cast<uint8_t>(B[i]);
    if (b >= 0x80) return UTF8ToString(B) == U;
    if (b != U[i]) return false;
  }
  for (size_t i = n; i < B.size(); ++i)
    if (static_cast<uint8_t>(B[i]) >= 0x80) return UTF8ToString(B) == U;
  return B.size() == U.size();
}

bool IsBlankText(const TDocxText& T) {
  if (T.HasRef) {
    String s;
    T.AppendTo(s);
    return IsBlank(s);
  }
  for (uint32_t i = 0; i < T.Len; ++i)
    if (Byte(T.P + i) > ' ') return false;
  return true;
}

}  // namespace

void TDocxText::AppendTo(String& Out) const {
  const char* p = P;
  const char* const e = P + Len;
  if (!HasRef) {
    Out += UTF8ToString(View());
    return;
  }
  while (p < e) {
    const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(e - p)));
    if (!amp) amp = e;
    Out += UTF8ToString(std::string_view(p, static_cast<size_t>(amp - p)));
    if (amp >= e) break;
    p = Reference(amp + 1, e, &Out);
  }
}

// --- the nodes ------------------------------------------------------------------

static_assert(sizeof(TDocxNode) == 20);

namespace {

// The attributes of a start tag written plainly, from just past its name:
// blanks, name="value" or name='value', ..., up to ">" or "/>". Fn(Name,
// Value) returns true to stop. False when the tag is not written so.
template <class F>
bool ScanPlainAttributes(const char* P, const char* E, F&& Fn) {
  for (;;) {
    while (P < E && Byte(P) <= ' ') ++P;
    if (P >= E) return false;
    if (*P == '>' || (*P == '/' && P + 1 < E && P[1] == '>')) return true;
    const char* name = P;
    for (; P < E; ++P) {
      const char c = *P;
      if (Byte(P) <= ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '=' || c == '/') break;
    }
    if (P == name || P + 1 >= E || *P != '=' || (P[1] != '"' && P[1] != '\'')) return false;
    const std::string_view n(name, static_cast<size_t>(P - name));
    const char mark = P[1];
    const char* v = P + 2;
    const char* end = static_cast<const char*>(std::memchr(v, mark, static_cast<size_t>(E - v)));
    if (!end) return false;
    const size_t len = static_cast<size_t>(end - v);
    if (len > 0x7FFFFFFF) return false;
    const TDocxText value{v, static_cast<uint32_t>(len), std::memchr(v, '&', len) != nullptr};
    if (Fn(n, value)) return true;
    P = end + 1;
  }
}

}  // namespace

bool TDocxNode::FindAttr(StringView Name, TDocxText& Value) const {
  if (FAttrAt == kNone) return false;
  const TDocxTree& t = Tree();
  if (FAttrAt & kKept) {
    for (const TDocxAttr* a = &t.fAttrs[FAttrAt & ~kKept]; a->NameP; ++a)
      if (SameName(a->Name(), Name)) {
        Value = a->Value();
        return true;
      }
    return false;
  }
  bool found = false;
  ScanPlainAttributes(t.Base() + FAttrAt, t.Base() + t.fBytes.size(), [&](std::string_view N, const TDocxText& V) {
    if (!SameName(N, Name)) return false;
    Value = V;
    found = true;
    return true;
  });
  return found;
}

size_t TDocxNode::AttributeCount() const {
  if (FAttrAt == kNone) return 0;
  const TDocxTree& t = Tree();
  size_t n = 0;
  if (FAttrAt & kKept) {
    for (const TDocxAttr* a = &t.fAttrs[FAttrAt & ~kKept]; a->NameP; ++a) ++n;
  } else {
    ScanPlainAttributes(t.Base() + FAttrAt, t.Base() + t.fBytes.size(), [&](std::string_view, const TDocxText&) {
      ++n;
      return false;
    });
  }
  return n;
}

String TDocxNode::GetAttribute(StringView Name) const {
  String r;
  TDocxText v;
  if (FindAttr(Name, v)) v.AppendTo(r);
  return r;
}

String TDocxNode::Value() const {
  String r;
  const TDocxTree& t = Tree();
  auto own = [&](const TDocxNode* N) {
    for (uint32_t i = N->FContent; i != kNone; i = t.fPieces[i].Next) {
      const TDocxTree::TPiece& p = t.fPieces[i];
      TDocxText{t.Base() + p.Off, p.Len, p.HasRef != 0}.AppendTo(r);
    }
  };
  own(this);
  if (!FTag.empty())
    for (const TDocxNode* k : Kids())
      if (k->FTag.empty()) own(k);
  return r;
}

// --- the reader -----------------------------------------------------------------

// Tokens and items as the general reader reads XML, over bytes: the same
// rules give the same tree, the same errors and the same positions (in
// UTF-16 units of the decoded text).
class TDocxReader {
 public:
  TDocxReader(TDocxTree& ATree, const char* B, const char* E) : fTree(ATree), fBase(B), p(B), e(E) {
    while (p < e && Byte(p) <= ' ') ++p;
  }
  void Read();

 private:
  struct TToken {
    TTok Type = TTok::Unknown;
    const char* S = nullptr;
    const char* E = nullptr;
    bool HasRef = false;
    std::string_view View() const { return {S, static_cast<size_t>(E - S)}; }
  };
  struct TFrame {
    uint32_t Node;
    uint32_t LastKid;  // kNone before the first child
    uint32_t Tail;     // the last piece of the own text
    bool Preserve;
  };

  // --- tokens ---
  bool NextToken(bool AllowString);
  bool PlainEndTag(std::string_view& Name);
  bool PlainStartTag();
  void SetToken(TTok Type, const char* S, const char* E, bool HasRef = false) {
    fTok = {Type, S, E, HasRef};
    fName = fTok;
  }
  void ReadText();
  void ReadQuoted();
  void ReadIdent();
  void ReadTagName();
  void ReadComment();
  void ReadCData();
  void ReadDeclaration();
  void ReadDirective();
  // --- items ---
  bool NextItem();
  bool ReadAttributeList();
  void AddAttribute(std::string_view Name, bool HasValue, TDocxText Value);
  // --- the tree ---
  uint32_t NewElement(uint32_t Parent);
  // Node (just added) as the last child of the element being read.
  void AddKid(uint32_t Node);
  // True when the current start tag's attributes read the same from its
  // bytes again: they need not be kept.
  bool PlainAttributes() const;
  uint32_t NewPiece(const TDocxText& T);
  void AppendPiece(TFrame& F, const TDocxText& T);
  // The current item as a child of Parent without a name.
  void NewPieceNode(uint32_t Parent);
  void Close();
  uint32_t Intern(std::string_view Name);

  int Position() const { return UnitsOf(fBase, p); }
  int LineAt(const char* At) const { return static_cast<int>(std::count(fBase, At, '\n')); }
  [[noreturn]] void InvalidTagName(char N);

  TDocxTree& fTree;
  const char* fBase;
  const char* p;
  const char* e;
  bool fInTag = false;
  bool fRepeat = false;
  TToken fTok;
  // The text the tokenizer's name buffer holds: the last token that set it,
  // empty once an item took it over. Only messages show it.
  TToken fName;
  // The current item.
  std::string_view fTag;
  TTok fKind = TTok::Unknown;
  TDocxText fValue;
  bool fIsClose = false;
  bool fTagClosed = false;
  std::vector<std::pair<std::string_view, TDocxText>> fAttrs;
  std::unordered_map<std::string_view, size_t> fAttrIndex;  // past a few attributes
  // The tree being built.
  std::vector<TFrame> fFrames;
  std::unordered_map<std::string_view, uint32_t> fNames;
};

void TDocxReader::InvalidTagName(char N) {
  const int at = Position();
  throw EHtmlParserException(
      Format(SInvalidTagName, {p + 1 < e ? String(1, static_cast<Char>(static_cast<uint8_t>(N))) : String(),
                               LineAt(p), at + 1}));
}

bool TDocxReader::NextToken(bool AllowString) {
  if (fRepeat) {
    fRepeat = false;
    return true;
  }
  if (p >= e) return false;
  if (fTok.Type == TTok::TagEnd && *p != '<') {
    ReadText();
    return true;
  }
  if (!AllowString && fInTag) {
    while (p < e && (*p == '"' || *p == '\'')) ++p;
    if (p >= e) return false;
  }
  const uint8_t c = Byte(p);
  const int cls = fInTag ? (c < 128 ? kTagClass[c] : 0) : (c == '<' ? 4 : 0);
  switch (cls) {
    case 0:
      if (fInTag)
        ReadIdent();
      else
        ReadText();
      break;
    case 1:
      if (fTok.Type == TTok::TagStart)
        ReadTagName();
      else
        ReadIdent();
      break;
    case 2: {
      const char* q = p;
      while (q < e && Byte(q) <= ' ') ++q;
      if (q - p > 1)
        SetToken(TTok::Space, p, q);
      else
        fTok.Type = TTok::Space;
      p = q;
      if (q >= e) return false;
      break;
    }
    case 3:
      ReadQuoted();
      break;
    case 4: {
      const char n = p + 1 < e ? p[1] : 0;
      if (n == '!') {
        if (p + 2 < e && p[2] == '-')
          ReadComment();
        else if (e - (p + 2) >= 4 && std::memcmp(p + 2, "[CDA", 4) == 0)
          ReadCData();
        else
          ReadDeclaration();
      } else if (n == '?') {
        ReadDirective();
      } else if (!CanStartTag(static_cast<uint8_t>(n))) {
        InvalidTagName(n);
      } else {
        fTok.Type = TTok::TagStart;
        ++p;
        fInTag = true;
      }
      break;
    }
    case 5:
      fTok.Type = TTok::TagEnd;
      ++p;
      fInTag = false;
      break;
    case 6:
      fTok.Type = TTok::TagClose;
      ++p;
      break;
    default:
      fTok.Type = TTok::Eq;
      ++p;
      break;
  }
  return true;
}

bool TDocxReader::PlainEndTag(std::string_view& Name) {
  if (fRepeat || fInTag || e - p < 4 || p[0] != '<' || p[1] != '/') return false;
  const char* q = p + 2;
  while (q < e && (IsAsciiLetter(Byte(q)) || IsDigit(Byte(q)))) ++q;
  if (q == p + 2 || q >= e || *q != '>') return false;
  Name = std::string_view(p + 2, static_cast<size_t>(q - p - 2));
  fTok.Type = TTok::TagEnd;
  p = q + 1;
  return true;
}

bool TDocxReader::PlainStartTag() {
  if (fRepeat || fInTag || e - p < 2 || p[0] != '<' || !IsAsciiLetter(Byte(p + 1))) return false;
  ++p;
  fInTag = true;
  ReadTagName();
  return true;
}

void TDocxReader::ReadText() {
  const char* s = p;
  bool ref = false;
  for (;;) {
    while (p < e && *p != '<' && *p != '&') ++p;
    if (p >= e || *p == '<') break;
    ref = true;
    p = Reference(p + 1, e, nullptr);
  }
  SetToken(TTok::String, s, p, ref);
}

void TDocxReader::ReadQuoted() {
  const char mark = *p++;
  const char* s = p;
  bool ref = false;
  for (;;) {
    while (p < e && *p != mark && *p != '&') ++p;
    if (p >= e || *p == mark) break;
    ref = true;
    p = Reference(p + 1, e, nullptr);
  }
  SetToken(TTok::String, s, p, ref);
  if (p < e) ++p;
}

void TDocxReader::ReadIdent() {
  const char* q = p + 1;
  for (; q < e; ++q) {
    const char c = *q;
    if (Byte(q) <= ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '=') break;
    if (c == '/' && q + 1 < e && q[1] == '>') break;
  }
  SetToken(TTok::Ident, p, q);
  p = q;
}

void TDocxReader::ReadTagName() {
  const char* q = p + 1;
  for (; q < e; ++q) {
    const uint8_t c = Byte(q);
    if (c >= 'A' || (c < 128 && kTagClass[c] == 1)) continue;
    if (c == '/' && !(q + 1 < e && q[1] == '>')) continue;
    break;
  }
  SetToken(TTok::Ident, p, q);
  p = q;
}

void TDocxReader::ReadComment() {
  const char* start = e - p > 4 ? p + 4 : e;
  if (e - p > 3 && p[3] != '-') {
    // "<!-" without its second "-" still opens a comment; "<!->" is empty.
    if (p[3] == '>') {
      SetToken(TTok::Comment, p, p);
      p += 4;
      return;
    }
    start = p + 3;
  }
  for (const char* j = start; j < e; ++j)
    if (*j == '>' && j[-1] == '-' && j[-2] == '-') {
      SetToken(TTok::Comment, start, j - 2 > start ? j - 2 : start);
      p = j + 1;
      return;
    }
  SetToken(TTok::Comment, start, e);
  p = e;
}

void TDocxReader::ReadCData() {
  // "<![CDATA[" is nine characters, whatever they are.
  const char* start = p;
  for (int n = 0; n < 9 && start < e;) {
    int u;
    start += CharAt(start, e, u);
    n += u;
  }
  const std::string_view rest(start, static_cast<size_t>(e - start));
  const size_t k = rest.find("]]>");
  if (k == std::string_view::npos) {
    SetToken(TTok::CData, start, e);
    p = e;
  } else {
    SetToken(TTok::CData, start, start + k);
    p = start + k + 3;
  }
}

void TDocxReader::ReadDeclaration() {
  const char* j = p + 2;
  while (j < e && *j != '>') ++j;
  SetToken(TTok::Custom, p + 2, j);
  p = j < e ? j + 1 : e;
}

void TDocxReader::ReadDirective() {
  const char* j = p + 2;
  while (j < e && *j != 0 && *j != '>' && !(*j == '?' && j + 1 < e && j[1] == '>')) ++j;
  SetToken(TTok::Directive, p + 2, j);
  if (j < e && *j == '?')
    p = j + 2;
  else if (j < e && *j == '>')
    p = j + 1;
  else
    p = j;
}

bool TDocxReader::NextItem() {
  fAttrs.clear();
  if (!fAttrIndex.empty()) fAttrIndex.clear();
  fTag = {};
  fValue = {};
  fTagClosed = false;
  fIsClose = false;
  std::string_view endTag;
  if (PlainEndTag(endTag)) {
    fKind = TTok::Ident;
    fIsClose = true;
    fTag = endTag;
    return true;
  }
  bool found = PlainStartTag();
  if (found) {
    fTag = fTok.View();
    fName = {};
    fKind = TTok::Ident;
  }
  bool ok = found || NextToken(true);
  while (ok && !found) {
    if (IsContent(fTok.Type)) {
      fKind = fTok.Type;
      fValue = {fTok.S, static_cast<uint32_t>(fTok.E - fTok.S), fTok.HasRef};
      fName = {};
      fTagClosed = true;
      found = true;
    } else if (fTok.Type == TTok::TagStart) {
      ok = NextToken(false);
      if (ok && fTok.Type == TTok::TagClose) {
        fIsClose = true;
        ok = NextToken(false);
      }
      if (!ok) break;
      if (fTok.Type == TTok::Ident) {
        fTag = fTok.View();
        fName = {};
        fKind = TTok::Ident;
        found = true;
      } else {
        // A dropped tag start: what follows is not an end tag.
        fIsClose = false;
      }
    } else {
      ok = NextToken(true);
    }
  }
  if (!found) return false;
  if (!fTag.empty() && !ReadAttributeList()) return false;
  return true;
}

bool TDocxReader::ReadAttributeList() {
  bool ok = NextToken(false);
  while (ok) {
    switch (fTok.Type) {
      case TTok::Ident: {
        if (fIsClose) {
          ok = NextToken(false);
          break;
        }
        const std::string_view name = fTok.View();
        do {
          ok = NextToken(false);
        } while (ok && (fTok.Type == TTok::Space || fTok.Type == TTok::Comment || fTok.Type == TTok::Directive));
        if (!ok) return false;
        if (fTok.Type != TTok::Eq) {
          // A bare name is its own value; the current token is examined next.
          AddAttribute(name, false, {name.data(), static_cast<uint32_t>(name.size()), false});
          break;
        }
        do {
          ok = NextToken(true);
        } while (ok && (fTok.Type == TTok::Space || fTok.Type == TTok::Comment));
        if (!ok) return false;
        if (fTok.Type != TTok::String) {
          const int at = Position();
          String shown;
          TDocxText{fName.S, static_cast<uint32_t>(fName.E - fName.S), fName.HasRef}.AppendTo(shown);
          throw EHtmlParserException(
              Format(SAttrValueExpected, {UTF8ToString(name), shown, LineAt(p), at + 1}));
        }
        AddAttribute(name, true, {fTok.S, static_cast<uint32_t>(fTok.E - fTok.S), fTok.HasRef});
        ok = NextToken(false);
        break;
      }
      case TTok::TagStart:
        // A new tag begins before ">": it starts the next item.
        fRepeat = true;
        return true;
      case TTok::TagEnd:
        return true;
      case TTok::TagClose:
        fTagClosed = true;
        ok = NextToken(false);
        break;
      default:
        ok = NextToken(false);
        break;
    }
  }
  return false;
}

void TDocxReader::AddAttribute(std::string_view Name, bool HasValue, TDocxText Value) {
  size_t found = fAttrs.size();
  constexpr size_t kScan = 8;
  if (fAttrs.size() <= kScan) {
    for (size_t i = 0; i < fAttrs.size(); ++i)
      if (fAttrs[i].first == Name) {
        found = i;
        break;
      }
  } else if (auto it = fAttrIndex.find(Name); it != fAttrIndex.end()) {
    found = it->second;
  }
  if (found < fAttrs.size()) {
    // A bare name replaces an earlier value; of valued ones the first wins.
    if (!HasValue) fAttrs[found].second = Value;
    return;
  }
  fAttrs.emplace_back(Name, Value);
  if (fAttrs.size() > kScan) {
    if (fAttrIndex.empty())
      for (size_t i = 0; i < fAttrs.size(); ++i) fAttrIndex.emplace(fAttrs[i].first, i);
    else
      fAttrIndex.emplace(Name, fAttrs.size() - 1);
  }
}

uint32_t TDocxReader::Intern(std::string_view Name) {
  auto [it, added] = fNames.try_emplace(Name);
  if (added) {
    it->second = static_cast<uint32_t>(fTree.fNames.size());
    fTree.fNames.push_back(UTF8ToString(Name));
  }
  return it->second;
}

bool TDocxReader::PlainAttributes() const {
  size_t i = 0;
  const bool plain = ScanPlainAttributes(fTag.data() + fTag.size(), e, [&](std::string_view N, const TDocxText& V) {
    if (i >= fAttrs.size()) {
      i = fAttrs.size() + 1;
      return true;
    }
    const auto& [name, value] = fAttrs[i++];
    const bool same = N.data() == name.data() && N.size() == name.size() && V.P == value.P && V.Len == value.Len &&
                      V.HasRef == value.HasRef;
    // Stopping early with i past the list marks a difference.
    if (!same) i = fAttrs.size() + 1;
    return !same;
  });
  return plain && i == fAttrs.size();
}

uint32_t TDocxReader::NewElement(uint32_t Parent) {
  const uint32_t index = fTree.fNodes.size();
  TDocxNode& n = fTree.fNodes.emplace_back(Intern(fTag));
  n.FParent = Parent;
  if (!fAttrs.empty()) {
    if (PlainAttributes()) {
      n.FAttrAt = static_cast<uint32_t>(fTag.data() + fTag.size() - fTree.Base());
    } else {
      // Written otherwise (bare names, repeats, blanks around "=",
      // references that run past the quote...): kept as read.
      n.FAttrAt = static_cast<uint32_t>(fTree.fAttrs.size()) | TDocxNode::kKept;
      for (const auto& [name, value] : fAttrs)
        fTree.fAttrs.push_back({name.data(), value.P, static_cast<uint32_t>(name.size()), value.Len, value.HasRef});
      fTree.fAttrs.push_back({nullptr, nullptr, 0, 0, 0});
    }
  }
  ++fTree.fElements;
  if (Parent != TDocxNode::kNone) AddKid(index);
  // Every element counts, an empty one too.
  if (fFrames.size() >= static_cast<size_t>(MaxXMLDepth))
    throw EHtXML(Format(SXMLTooDeep, {MaxXMLDepth, Position() + 1}));
  if (!fTagClosed)
    fFrames.push_back({index, TDocxNode::kNone, TDocxNode::kNone, n.GetAttribute(u"xml:space") == u"preserve"});
  return index;
}

void TDocxReader::AddKid(uint32_t Node) {
  // The first child is the node after its parent (Kids finds it so).
  TFrame& f = fFrames.back();
  if (f.LastKid != TDocxNode::kNone) fTree.fNodes[f.LastKid].FNext = Node;
  f.LastKid = Node;
}

uint32_t TDocxReader::NewPiece(const TDocxText& T) {
  const uint32_t index = fTree.fPieces.size();
  fTree.fPieces.emplace_back(static_cast<uint32_t>(T.P - fTree.Base()), T.Len & 0x7FFFFFFFu, T.HasRef ? 1u : 0u,
                             TDocxNode::kNone);
  return index;
}

void TDocxReader::NewPieceNode(uint32_t Parent) {
  const uint32_t index = fTree.fNodes.size();
  TDocxNode& t = fTree.fNodes.emplace_back(0u);
  t.FParent = Parent;
  t.FContent = NewPiece(fValue);
  AddKid(index);
}

void TDocxReader::AppendPiece(TFrame& F, const TDocxText& T) {
  const uint32_t piece = NewPiece(T);
  if (F.Tail != TDocxNode::kNone)
    fTree.fPieces[F.Tail].Next = piece;
  else
    fTree.fNodes[F.Node].FContent = piece;
  F.Tail = piece;
}

void TDocxReader::Close() { fFrames.pop_back(); }

void TDocxReader::Read() {
  // Up to the first element; a stray end tag before it is passed over.
  bool found = false;
  while (NextItem()) {
    if (fTag.empty() || fIsClose) continue;
    NewElement(TDocxNode::kNone);
    found = true;
    break;
  }
  if (!found) {
    fTree.fNodes.emplace_back(0u);
    return;
  }
  while (!fFrames.empty()) {
    // The text may end inside elements: they end with it.
    if (!NextItem()) {
      while (!fFrames.empty()) Close();
      break;
    }
    const size_t top = fFrames.size() - 1;
    if (fIsClose) {
      const TDocxNode& n = fTree.fNodes[fFrames[top].Node];
      if (!SameName(fTag, n.FTag))
        throw EHtXML(Format(SXMLTagOrder, {String(n.FTag), UTF8ToString(fTag), Position() + 1}));
      Close();
      continue;
    }
    if (fTag.empty() && fKind == TTok::String) {
      TFrame& f = fFrames[top];
      if (!f.Preserve && IsBlankText(fValue)) {
        AppendPiece(f, fValue);
      } else if (f.LastKid == TDocxNode::kNone && fTree.fNodes[f.Node].FContent == TDocxNode::kNone) {
        AppendPiece(f, fValue);
      } else {
        NewPieceNode(f.Node);
      }
      continue;
    }
    const uint32_t parent = fFrames[top].Node;
    if (!fTag.empty()) {
      NewElement(parent);
    } else {
      // A comment, processing instruction or CDATA section: a piece of
      // the element's text.
      NewPieceNode(parent);
    }
  }
}

// --- the tree -------------------------------------------------------------------

TDocxTree::TDocxTree(std::vector<uint8_t> Bytes) : fBytes(std::move(Bytes)) { Read(); }

TDocxTree::TDocxTree(std::string_view Xml) : fBytes(Xml.begin(), Xml.end()) { Read(); }

TDocxTree::~TDocxTree() = default;

size_t TDocxTree::TreeBytes() const {
  size_t names = 0;
  for (const String& n : fNames) names += sizeof(String) + n.capacity() * sizeof(Char);
  return fNodes.Bytes() + fPieces.Bytes() + fAttrs.capacity() * sizeof(TDocxAttr) + names;
}

void TDocxTree::Read() {
  // A NUL reads as U+FFFD, as the general reader has it: the part is
  // copied only when it holds one.
  if (!fBytes.empty() && std::memchr(fBytes.data(), 0, fBytes.size())) {
    std::vector<uint8_t> bytes;
    bytes.reserve(fBytes.size() + 16);
    for (const uint8_t b : fBytes)
      if (b == 0)
        bytes.insert(bytes.end(), {0xEF, 0xBF, 0xBD});
      else
        bytes.push_back(b);
    fBytes = std::move(bytes);
  }
  // Offsets into the part are 32-bit.
  if (fBytes.size() > 0x7FFFFFFF) throw EHtXML(u"XML part too large");
  const char* b = Base();
  const char* e = b + fBytes.size();
  // The package's byte-order mark, and a second one the text may begin with.
  for (int i = 0; i < 2 && e - b >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0; ++i) b += 3;
  TDocxReader(*this, b, e).Read();
  fRoot = Node(0);
}

}  // namespace ht::docx
