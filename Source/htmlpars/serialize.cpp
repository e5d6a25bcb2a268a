// Markup output: the escapers, the attribute writers and the compact and
// indented HTML writers of THtmlNode.
#include "htmlpars/serialize.h"

#include <cstdint>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "htmlpars/attributes.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/nodewalk.h"
#include "htmlpars/treebuilder.h"
#include "htutils/entities.h"
#include "htutils/faststring.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

enum class TEscape { Text, HtmlAttr, XmlAttr };

// Added length of each character up to U+00FF, per escaper.
struct TEscapeTables {
  uint8_t Text[256];
  uint8_t Attr[256];
  constexpr TEscapeTables() : Text(), Attr() {
    for (int c = 0; c <= 8; ++c) Text[c] = Attr[c] = 3;
    Attr[9] = 3;
    Attr[10] = 4;
    // A raw CR would come back as LF (the parser normalises line breaks).
    Attr[13] = 4;
    Attr[u'"'] = 5;
    Text[u'&'] = Attr[u'&'] = 4;
    Text[u'<'] = Attr[u'<'] = 3;
    Text[u'>'] = Attr[u'>'] = 3;
    Text[0xA0] = Attr[0xA0] = 5;
  }
};
constexpr TEscapeTables kTables;

inline bool IsHigh(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLow(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Characters above U+00FF that text output writes as they are.
inline bool TextKeeps(Char C) {
  return (C >= 0x100 && C <= 0x24F) || (C >= 0x370 && C <= 0x4FF) || (C >= 0x530 && C <= 0x74F) ||
         (C >= 0x2000 && C <= 0x209F);
}

inline const THtmlEntity* NamedEntity(Char C) {
  THtEntityReverseDictionary* d = HtEntityReverseDictionary();
  return d ? d->FindEntity(C) : nullptr;
}

// Added length of the character at S[I]; Step receives the units it covers.
inline int ExtraOf(StringView S, size_t I, TEscape Mode, int& Step) {
  Char c = S[I];
  Step = 1;
  if (c < 256) return Mode == TEscape::Text ? kTables.Text[c] : kTables.Attr[c];
  if (IsHigh(c) || IsLow(c)) {
    // Only a high surrogate followed by a low one is a pair; anything else
    // is one unpaired unit, written as U+FFFD.
    if (IsHigh(c) && I + 1 < S.size() && IsLow(S[I + 1])) {
      Step = 2;
      return Mode == TEscape::Text ? 8 : 0;
    }
    return 0;
  }
  if (Mode != TEscape::Text || TextKeeps(c)) return 0;
  const THtmlEntity* e = NamedEntity(c);
  return e ? static_cast<int>(e->Name.size()) + 1 : 0;
}

// Added length for S; Lone tells whether an unpaired surrogate needs
// replacing (which adds nothing).
int ExtraLengthOf(StringView S, TEscape Mode, bool& Lone) {
  // Characters up to U+00FF, nearly all of most text, take one table look-up
  // each; the rest go through ExtraOf.
  const uint8_t* table = Mode == TEscape::Text ? kTables.Text : kTables.Attr;
  int extra = 0, step;
  Lone = false;
  for (size_t i = 0; i < S.size(); i += static_cast<size_t>(step)) {
    if (S[i] < 256) {
      extra += table[S[i]];
      step = 1;
      continue;
    }
    extra += ExtraOf(S, i, Mode, step);
    if (step == 1 && (IsHigh(S[i]) || IsLow(S[i]))) Lone = true;
  }
  return extra;
}

int ExtraLengthOf(StringView S, TEscape Mode) {
  bool lone;
  return ExtraLengthOf(S, Mode, lone);
}

// Where escaped text goes: a string being built, or the writer's buffer
// (straight in, with no string between).
struct TStringSink {
  String& R;
  void Append(StringView S) { R.append(S); }
  void Append(Char C) { R += C; }
};
struct TFastSink {
  TFastString& FS;
  void Append(StringView S) { FS.Add(S); }
  void Append(Char C) { FS.AddChar(C); }
};

// Whether C goes out as it is, by the escaper's table up to U+00FF (a
// surrogate never does: it is checked for its pair).
inline bool Plain(Char C, const uint8_t* Table, TEscape Mode) {
  return C < 256 ? Table[C] == 0 : !(IsHigh(C) || IsLow(C) || (Mode == TEscape::Text && !TextKeeps(C)));
}

// The end of the run of units from I on that go out as they are. Printable
// ASCII but the marks the escaper writes as references, nearly all of most
// text and code, is passed eight units at a time (the last eight of S again
// for its tail); any other unit is looked up on its own. Short texts, such
// as the rest of a line of markup after a mark, are cheaper unit by unit.
inline size_t PlainRunEnd(StringView S, size_t I, const uint8_t* Table, TEscape Mode) {
  const size_t n = S.size();
#if defined(__SSE2__)
  if (n - I >= 16) {
    // A unit outside U+0020..U+007E is one that, moved by 0x7FE0, compares
    // above 0x805E as a signed 16-bit number. Text keeps '"', so its fourth
    // mark repeats '&'.
    const __m128i shift = _mm_set1_epi16(0x7FE0), top = _mm_set1_epi16(static_cast<short>(0x805E));
    const __m128i amp = _mm_set1_epi16(u'&'), lt = _mm_set1_epi16(u'<'), gt = _mm_set1_epi16(u'>'),
                  quot = _mm_set1_epi16(static_cast<short>(Mode == TEscape::Text ? u'&' : u'"'));
    for (;;) {
      // The tail reads the last eight units again; those before I are
      // dropped from the mask.
      const size_t at = n - I >= 8 ? I : n - 8;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.data() + at));
      __m128i odd = _mm_cmpgt_epi16(_mm_add_epi16(v, shift), top);
      odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)));
      odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, quot)));
      const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(odd)) >> (2 * (I - at));
      if (m == 0) {
        I = at + 8;
        if (I == n) return n;
        continue;
      }
      I += __builtin_ctz(m) / 2;
      if (!Plain(S[I], Table, Mode)) return I;
      // Other units one by one, up to the next printable ASCII one, so text
      // in another script does not restart the wide scan at every unit.
      for (++I; I < n && (S[I] < 0x20 || S[I] > 0x7E); ++I)
        if (!Plain(S[I], Table, Mode)) return I;
      if (I == n) return n;
    }
  }
#endif
  while (I < n && Plain(S[I], Table, Mode)) ++I;
  return I;
}

// Escapes S into Out in one pass: runs that need nothing are copied whole.
template <class TSink>
void EscapeInto(StringView S, TEscape Mode, TSink& Out) {
  const uint8_t* table = Mode == TEscape::Text ? kTables.Text : kTables.Attr;
  const size_t n = S.size();
  size_t i = 0;
  while (i < n) {
    const size_t run = PlainRunEnd(S, i, table, Mode);
    if (run > i) Out.Append(S.substr(i, run - i));
    i = run;
    if (i >= n) break;
    Char c = S[i];
    if (c < 256) {
      if (c <= 9) {
        const Char ref[] = {u'&', u'#', static_cast<Char>(u'0' + c), u';'};
        Out.Append(StringView(ref, 4));
      } else if (c == 10) {
        Out.Append(u"&#xA;");
      } else if (c == 13) {
        Out.Append(u"&#xD;");
      } else if (c == u'"') {
        Out.Append(u"&quot;");
      } else if (c == u'&') {
        Out.Append(u"&amp;");
      } else if (c == u'<') {
        Out.Append(u"&lt;");
      } else if (c == u'>') {
        Out.Append(u"&gt;");
      } else if (c == 0xA0) {
        Out.Append(Mode == TEscape::XmlAttr ? u"&#160;" : u"&nbsp;");
      } else {
        Out.Append(c);
      }
      ++i;
      continue;
    }
    if (IsHigh(c) || IsLow(c)) {
      if (IsHigh(c) && i + 1 < n && IsLow(S[i + 1])) {
        if (Mode == TEscape::Text) {
          uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                        (static_cast<uint32_t>(S[i + 1]) - 0xDC00);
          static constexpr char kHex[] = "0123456789ABCDEF";
          Char ref[10] = {u'&', u'#', u'x'};
          int k = 3;
          for (int shift = 20; shift >= 0; shift -= 4) ref[k++] = static_cast<Char>(kHex[(cp >> shift) & 15]);
          ref[k++] = u';';
          Out.Append(StringView(ref, static_cast<size_t>(k)));
        } else {
          Out.Append(S.substr(i, 2));
        }
        i += 2;
      } else {
        Out.Append(static_cast<Char>(0xFFFD));
        ++i;
      }
      continue;
    }
    if (const THtmlEntity* e = NamedEntity(c)) {
      Out.Append(u'&');
      Out.Append(StringView(e->Name));
      Out.Append(u';');
    } else {
      Out.Append(c);
    }
    ++i;
  }
}

String Escape(const String& S, int ExtraLength, TEscape Mode) {
  if (S.empty()) return String();
  if (ExtraLength < 0) {
    bool lone;
    ExtraLength = ExtraLengthOf(S, Mode, lone);
    if (ExtraLength == 0 && !lone) return S;
  }
  // A length handed in only sizes the result: the text is escaped by what
  // it holds, so a wrong count cannot leave it unescaped or overrun.
  String r;
  r.reserve(S.size() + static_cast<size_t>(ExtraLength));
  TStringSink sink{r};
  EscapeInto(S, Mode, sink);
  return r;
}

void EscapeToBuffer(StringView S, TEscape Mode, TFastString& FS) {
  TFastSink sink{FS};
  EscapeInto(S, Mode, sink);
}

// ---- node writers --------------------------------------------------------

inline StringView OutTag(const THtNode* N) {
  // A nested body or html renamed by the styled node is still written as
  // the user wrote it.
  if (N->FTag == u"xbody") return u"body";
  if (N->FTag == u"xhtml") return u"html";
  return N->FTag;
}

inline bool IsCommentKind(const THtNode* N) {
  return N->TagType == htComment || N->TagType == htDirective || N->FTag == u"!" ||
         N->FTag == u"?";
}

void WriteSpecial(const THtNode* N, TFastString& FS) {
  if (N->TagType == htDirective || (N->TagType != htComment && N->FTag == u"?"))
    FS.Add(u"<?").Add(N->FContent).Add(u"?>");
  else
    FS.Add(u"<!--").Add(N->FContent).Add(u"-->");
}

// Text. At the very start of a text reading drops blanks and a byte-order
// mark, or that mark's UTF-8 bytes read as Windows-1251 (which also switch
// the decoding). Text that begins the output therefore goes out without
// its leading blanks, which carry nothing there, and with a first
// character of those marks written as a reference.
void WriteText(const String& S, TFastString& FS) {
  if (FS.TotalLength() > 0) {
    HtmlEscapeInto(S, FS);
    return;
  }
  size_t i = 0;
  // Characters below TAB go out as references anyway.
  while (i < S.size() && S[i] >= u'\t' && S[i] <= u' ') ++i;
  if (i == S.size()) return;
  Char c = S[i];
  if (c == 0xFEFF || (c == 0x043F && S.size() - i > 2 && S[i + 1] == 0xBB && S[i + 2] == 0x0457)) {
    FS.Add(u"&#").Add(int32_t(c)).AddChar(u';');
    ++i;
  }
  HtmlEscapeInto(StringView(S).substr(i), FS);
}

void WriteTagless(const THtNode* N, TFastString& FS) {
  switch (N->TagType) {
    case htComment:
      FS.Add(u"<!--").Add(N->FContent).Add(u"-->");
      break;
    case htDirective:
      FS.Add(u"<?").Add(N->FContent).Add(u"?>");
      break;
    case htCData:
      FS.Add(u"<![CDATA[").Add(N->FContent).Add(u"]]>");
      break;
    default:
      WriteText(N->FContent, FS);
      break;
  }
}

// Reading takes a run of blanks together with every character up to U+0020
// after it, so a name that begins with such a character (possible in
// attribute names) goes out without the blank in front.
inline bool SpaceBefore(const String& Name) { return Name.empty() || Name[0] > u' '; }

// The ">" of a tag. A name may end with "/" ("<h/<" gives the tag "h/");
// "/>" would read back as a self-closed tag, so a blank goes between.
inline void CloseAngle(TFastString& FS) {
  if (FS.LastChar() == u'/') FS.AddChar(u' ');
  FS.AddChar(u'>');
}

inline void WriteEndTag(StringView Tag, TFastString& FS) {
  FS.Add(u"</").Add(Tag);
  CloseAngle(FS);
}

bool HasAttrs(const THtNode* N) { return N->FAttributes && N->FAttributes->Count > 0; }

// A script body is read back trimmed and without a leading "<!--" and the
// "-->" at its end. A body that reading would change so gets back the
// markers reading took from it, and only those: one read from a page had
// blanks or a marker at its start only behind a "<!--", and at its end a
// blank or "-->" only before a final "-->". So nothing is added that the
// page did not hold, and the text written reads back as the same body.
void WriteScriptBody(const String& Body, TFastString& FS) {
  const bool blankEnd = !Body.empty() && Body.back() <= u' ';
  const bool open = !Body.empty() && (Body.front() <= u' ' || Body.starts_with(u"<!--") || blankEnd);
  if (open) FS.Add(u"<!--");
  FS.Add(Body);
  if (open && (blankEnd || Body.ends_with(u"-->"))) FS.Add(u"-->");
}

void WriteAttributes(const THtNode* N, TFastString& FS) {
  if (!N->FAttributes) return;
  if (N->FTag == u"meta" && SameText(N->GetAttribute(u"http-equiv"), u"content-type")) {
    // The declaration states the character set the text is being saved in.
    if (FS.Charset.empty())
      FS.Add(u" http-equiv=\"Content-Type\" content=\"text/html;\"");
    else
      FS.Add(u" http-equiv=\"Content-Type\" content=\"text/html; charset=").Add(FS.Charset).AddChar(u'"');
    return;
  }
  FastAsString(*N->FAttributes, FS);
}

inline bool EndsWithCRLF(const TFastString& FS) { return FS.EndsWith(u"\r\n"); }

inline void Indent(TFastString& FS, int Level, int Spaces) {
  FS.Add2Char(u'\r', u'\n');
  FS.AddSpaces(Level * Spaces);
}

bool IsFormattedBlockTag(StringView T) {
  static constexpr StringView kTags[] = {
      u"html", u"address", u"blockquote", u"head", u"body", u"xbody", u"dd", u"div", u"dl",
      u"dt", u"fieldset", u"form", u"meta", u"link", u"title", u"frame", u"frameset", u"h1",
      u"h2", u"h3", u"h4", u"h5", u"h6", u"noframes", u"ol", u"p", u"ul", u"center", u"dir",
      u"hr", u"menu", u"pre", u"datapacket", u"li", u"table", u"tr", u"td", u"th", u"thead",
      u"tbody", u"tfoot", u"col", u"colgroup", u"caption", u"foreignobject", u"xhtml"};
  for (StringView t : kTags)
    if (t == T) return true;
  return false;
}

}  // namespace

String HtmlEscape(const String& S, int ExtraLength) { return Escape(S, ExtraLength, TEscape::Text); }
String HtmlAttrEscape(const String& S, int ExtraLength) {
  return Escape(S, ExtraLength, TEscape::HtmlAttr);
}
String XmlAttrEscape(const String& S, int ExtraLength) {
  return Escape(S, ExtraLength, TEscape::XmlAttr);
}

void HtmlEscapeInto(StringView S, TFastString& FS) { EscapeToBuffer(S, TEscape::Text, FS); }
void HtmlAttrEscapeInto(StringView S, TFastString& FS) { EscapeToBuffer(S, TEscape::HtmlAttr, FS); }

int HtmlEscapeLength(StringView S) { return ExtraLengthOf(S, TEscape::Text); }
int HtmlAttrEscapeLength(StringView S) { return ExtraLengthOf(S, TEscape::HtmlAttr); }
int XmlAttrEscapeLength(StringView S) { return ExtraLengthOf(S, TEscape::XmlAttr); }

String AsString(const THtAttributes& A) {
  String r;
  for (int i = 0; i < A.Count; ++i) {
    if (i > 0 && SpaceBefore(A.GetName(i))) r += u' ';
    r += A.GetName(i);
    r += u"=\"";
    r += HtmlAttrEscape(A.GetValue(i));
    r += u'"';
  }
  return r;
}

void FastAsString(const THtAttributes& A, TFastString& FS) {
  for (int i = 0; i < A.Count; ++i) {
    const String& name = A.GetName(i);
    const String& value = A.GetValue(i);
    if (SpaceBefore(name)) FS.AddChar(u' ');
    FS.Add(name);
    if (!A.CaseSensitive && value == name) continue;
    FS.Add(u"=\"");
    EscapeToBuffer(value, A.CaseSensitive ? TEscape::XmlAttr : TEscape::HtmlAttr, FS);
    FS.AddChar(u'"');
  }
}

void FastAsUTF8String(const THtAttributes& A, TFastRawString& FS) {
  for (int i = 0; i < A.Count; ++i) {
    const String& value = A.GetValue(i);
    if (SpaceBefore(A.GetName(i))) FS.AddChar(' ');
    FS.AddUTF8(A.GetName(i)).Add("=\"");
    FS.AddUTF8(A.CaseSensitive ? XmlAttrEscape(value) : HtmlAttrEscape(value)).AddChar('"');
  }
}

// ---- THtmlNode: compact HTML -----------------------------------------------

namespace {

// Writes N up to its children; True when they follow (then CloseCompact
// ends N).
bool OpenCompact(THtmlNode* N, TFastString& FS) {
  if (N->FTag.empty()) {
    WriteTagless(N, FS);
    // A tree root writes its children only: it has no start tag to carry
    // attributes either.
    return !N->FParent && N->FNodes;
  }
  StringView tag = OutTag(N);
  if (N->FTag == u"style" || N->FTag == u"script") {
    FS.AddChar(u'<').Add(tag);
    if (HasAttrs(N)) {
      if (SpaceBefore(N->FAttributes->GetName(0))) FS.AddChar(u' ');
      FS.Add(AsString(*N->FAttributes));
    }
    FS.AddChar(u'>');
    if (N->FTag == u"script")
      WriteScriptBody(N->FContent, FS);
    else
      FS.Add(N->FContent);
    FS.Add(u"</").Add(tag).AddChar(u'>');
    return false;
  }
  if (!N->FAttributes && !N->FNodes) {
    if (IsCommentKind(N)) {
      WriteSpecial(N, FS);
    } else if (IsVoidTag(N->FTag)) {
      FS.AddChar(u'<').Add(tag).Add(u"/>");
    } else {
      FS.AddChar(u'<').Add(tag);
      CloseAngle(FS);
      WriteEndTag(tag, FS);
    }
    return false;
  }
  FS.AddChar(u'<').Add(tag);
  WriteAttributes(N, FS);
  if (nodewalk::ChildCount(N) > 0) {
    CloseAngle(FS);
    // Reading drops one line break after such a start tag: a text that
    // begins with one keeps it through an extra one.
    if (DropsLeadingBreak(N->FTag)) {
      const THtNode* first = N->FNodes->GetNode(0);
      if (first->FTag.empty() && first->TagType != htComment && first->TagType != htDirective &&
          first->TagType != htCData && LeadingBreakLength(first->FContent) > 0)
        FS.AddChar(u'\n');
    }
    return true;
  }
  if (IsVoidTag(N->FTag)) {
    FS.Add(u"/>");
  } else {
    CloseAngle(FS);
    WriteEndTag(tag, FS);
  }
  return false;
}

void CloseCompact(THtmlNode* N, TFastString& FS) {
  if (!N->FTag.empty()) WriteEndTag(OutTag(N), FS);
}

// Asks for a node's memory before it is written. A large tree's nodes are
// far apart in memory, so each one read in turn waits for several cache
// misses (its type, its text, the flags a styled node adds); asked ahead,
// they arrive while the nodes before it are being written. Only
// the lines the writers read: the node's own fields and the first word
// after them (a text's line-break and template flags). Fetching a large
// derived node whole moved several times the memory the writing needs.
inline void PrefetchNode(const THtNode* N) {
  constexpr size_t kRead = sizeof(THtNode) + sizeof(void*);
  const char* p = reinterpret_cast<const char*>(N);
  for (size_t offset = 0; offset < kRead; offset += 64) __builtin_prefetch(p + offset);
  __builtin_prefetch(p + kRead - 1);
}

// The start of a node's text, once the node itself has arrived.
inline void PrefetchText(const THtNode* N) {
  const char* p = reinterpret_cast<const char*>(N->FContent.data());
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
}

// Asks for what the children from Next on will read, a few steps before
// they are written: one child's writing is far shorter than a fetch from
// memory, so a fetch asked one child ahead still stalls. Each stage reads
// only what an earlier stage asked for: the node, then its text and child
// list, then the list's items, then its first child.
inline void PrefetchAhead(const THtNode* N, int Next) {
  const int count = nodewalk::ChildCount(N);
  // At the first child, the nodes no earlier step has asked for.
  for (int i = Next == 1 ? 1 : 5; i <= 5 && Next + i < count; ++i) PrefetchNode(nodewalk::ChildAt(N, Next + i));
  if (Next + 3 < count) {
    const THtNode* c = nodewalk::ChildAt(N, Next + 3);
    PrefetchText(c);
    if (c->FNodes) __builtin_prefetch(c->FNodes);
    if (c->FAttributes) __builtin_prefetch(c->FAttributes);
  }
  if (Next + 2 < count) {
    const THtNode* c = nodewalk::ChildAt(N, Next + 2);
    if (c->FNodes) __builtin_prefetch(c->FNodes->List());
    if (c->FAttributes && c->FAttributes->Count > 0) __builtin_prefetch(c->FAttributes->List.data());
  }
  if (Next + 1 < count) {
    const THtNode* c = nodewalk::ChildAt(N, Next + 1);
    if (nodewalk::ChildCount(c) > 0) PrefetchNode(nodewalk::ChildAt(c, 0));
    if (c->FAttributes && c->FAttributes->Count > 0) __builtin_prefetch(c->FAttributes->List[0].Value.data());
  }
}

struct TCompactFrame {
  THtmlNode* N;
  int I = 0;
};

// The children of N, each written as its FastInnerHTML writes it.
void WriteChildren(THtmlNode* N, TFastString& FS) {
  if (!N->FNodes) return;
  nodewalk::Walk(
      TCompactFrame{N},
      [&FS](TCompactFrame& F, THtNode* C) -> std::optional<TCompactFrame> {
        PrefetchAhead(F.N, F.I);
        switch (nodewalk::KindOf(C)) {
          case nodewalk::TNodeKind::Plain:
            if (OpenCompact(static_cast<THtmlNode*>(C), FS)) return TCompactFrame{static_cast<THtmlNode*>(C)};
            break;
          case nodewalk::TNodeKind::Derived: {
            nodewalk::TDerivedCall level;
            static_cast<THtmlNode*>(C)->FastInnerHTML(FS);
            break;
          }
          case nodewalk::TNodeKind::Text:
            WriteText(C->FContent, FS);
            break;
        }
        return std::nullopt;
      },
      [N, &FS](TCompactFrame& F, TCompactFrame*) {
        if (F.N != N) CloseCompact(F.N, FS);
      });
}

}  // namespace

void THtmlNode::FastInnerHTML(TFastString& FS) {
  if (!OpenCompact(this, FS)) return;
  WriteChildren(this, FS);
  CloseCompact(this, FS);
}

namespace {

// The builder of a node's markup as a string: most nodes written so are
// short (a paragraph, a toolbar's page, an edited body), and a first
// chunk of the usual 64K units was fresh memory on every call wherever the
// allocator maps a block that large apart. The first chunk is small; a
// longer text goes on in large chunks, so a long page still costs a few
// blocks in all.
class TMarkupBuilder : public TFastString {
 public:
  TMarkupBuilder() : TFastString(kFirstChunkUnits) {
    Reserve(1);
    FDelta = kLaterChunkUnits;
  }

 private:
  static constexpr int32_t kFirstChunkUnits = 8192, kLaterChunkUnits = 32768;
};

}  // namespace

String THtmlNode::GetOuterHTML() {
  TMarkupBuilder fs;
  FastInnerHTML(fs);
  return fs.AsString();
}

String THtmlNode::GetInnerHTML() {
  TMarkupBuilder fs;
  WriteChildren(this, fs);
  return fs.AsString();
}

// ---- THtmlNode: indented HTML ----------------------------------------------

namespace {

void WriteFormattedSpecial(const THtNode* N, THTMLTokenType Kind, TFastString& FS, int Level,
                           int Spaces, bool& AfterBlock) {
  if (Kind == htDirective) {
    FS.TrimTrailingSpaces();
    if (!EndsWithCRLF(FS)) FS.Add2Char(u'\r', u'\n');
    FS.Add(u"<?").Add(N->FContent).Add(u"?>").Add2Char(u'\r', u'\n');
    AfterBlock = true;
  } else {
    if (AfterBlock && !EndsWithCRLF(FS)) Indent(FS, Level, Spaces);
    FS.Add(u"<!--").Add(N->FContent).Add(u"-->");
    if (AfterBlock) FS.Add2Char(u'\r', u'\n');
  }
}

// An element whose children are being written, and what its end needs.
struct TFormattedFrame {
  THtmlNode* N;
  int I = 0;
  int Level = 0;
  bool Block = false;
  bool StartTag = false;
  bool ShortChild = false;
};

// Writes N up to its children; a frame when they follow (then
// CloseFormatted ends N).
std::optional<TFormattedFrame> OpenFormatted(THtmlNode* N, TFastString& FS, int Level,
                                             int Spaces, bool& AfterBlock) {
  if (N->FTag.empty()) {
    switch (N->TagType) {
      case htComment:
      case htDirective:
        WriteFormattedSpecial(N, N->TagType, FS, Level, Spaces, AfterBlock);
        break;
      case htCData:
        FS.Add(u"<![CDATA[").Add(N->FContent).Add(u"]]>");
        break;
      default:
        if (AfterBlock && IsBlank(N->FContent)) break;
        if (AfterBlock) {
          if (!EndsWithCRLF(FS)) FS.Add2Char(u'\r', u'\n');
          FS.AddSpaces(Level * Spaces);
          HtmlEscapeInto(TrimLeft(N->FContent), FS);
        } else {
          HtmlEscapeInto(N->FContent, FS);
        }
        AfterBlock = false;
        break;
    }
    if (N->FParent) return std::nullopt;
  } else if (N->FTag == u"style" || N->FTag == u"script") {
    if (!EndsWithCRLF(FS)) FS.Add2Char(u'\r', u'\n');
    FS.AddSpaces(Level * Spaces);
    FS.AddChar(u'<').Add(N->FTag);
    if (HasAttrs(N)) FS.AddChar(u' ').Add(AsString(*N->FAttributes));
    FS.AddChar(u'>').Add2Char(u'\r', u'\n').Add(TrimLeft(N->FContent));
    if (!EndsWithCRLF(FS)) FS.Add2Char(u'\r', u'\n');
    FS.AddSpaces(Level * Spaces);
    FS.Add(u"</").Add(N->FTag).AddChar(u'>');
    AfterBlock = true;
    return std::nullopt;
  } else if (!N->FAttributes && !N->FNodes) {
    if (IsCommentKind(N)) {
      THTMLTokenType kind =
          N->TagType == htDirective || (N->TagType != htComment && N->FTag == u"?") ? htDirective
                                                                                  : htComment;
      WriteFormattedSpecial(N, kind, FS, Level, Spaces, AfterBlock);
      return std::nullopt;
    }
    if (AfterBlock) Indent(FS, Level, Spaces);
    StringView tag = OutTag(N);
    if (IsVoidTag(N->FTag)) {
      FS.AddChar(u'<').Add(tag).Add(u"/>");
    } else {
      FS.AddChar(u'<').Add(tag);
      CloseAngle(FS);
      WriteEndTag(tag, FS);
    }
    return std::nullopt;
  }

  TFormattedFrame f{N, 0, Level};
  f.Block = !N->FTag.empty() && IsFormattedBlockTag(N->FTag);
  f.StartTag = N->FParent && !N->FTag.empty();
  int tagLength = 0;
  if (f.StartTag) {
    int before = FS.TotalLength();
    if (AfterBlock || f.Block) Indent(FS, Level, Spaces);
    FS.AddChar(u'<').Add(OutTag(N));
    WriteAttributes(N, FS);
    tagLength = FS.TotalLength() - before;
    AfterBlock = f.Block;
  }
  if (N->Count() > 0) {
    if (f.StartTag) CloseAngle(FS);
    if (N->Count() == 1) {
      THtNode* only = N->FNodes->GetNode(0);
      if (only->FTag.empty() && tagLength + Length(Trim(only->FContent)) < 64) f.ShortChild = true;
    }
    if (f.ShortChild) AfterBlock = false;
    return f;
  }
  if (f.StartTag) {
    StringView tag = OutTag(N);
    if (IsVoidTag(N->FTag)) {
      FS.Add(u"/>");
    } else {
      CloseAngle(FS);
      WriteEndTag(tag, FS);
    }
  }
  AfterBlock = f.Block;
  return std::nullopt;
}

void CloseFormatted(const TFormattedFrame& F, TFastString& FS, int Spaces, bool& AfterBlock) {
  if (F.StartTag) {
    if (F.Block) {
      FS.TrimTrailingBlanks();
      if (!F.ShortChild) Indent(FS, F.Level, Spaces);
    }
    WriteEndTag(OutTag(F.N), FS);
  }
  AfterBlock = F.Block;
}

}  // namespace

void THtmlNode::FastFormattedHTML(TFastString& FS, int Level, int Spaces, bool& AfterBlock) {
  std::optional<TFormattedFrame> top = OpenFormatted(this, FS, Level, Spaces, AfterBlock);
  if (!top) return;
  nodewalk::Walk(
      *top,
      [&FS, Spaces, &AfterBlock](TFormattedFrame& F, THtNode* C) -> std::optional<TFormattedFrame> {
        PrefetchAhead(F.N, F.I);
        const nodewalk::TNodeKind kind = nodewalk::KindOf(C);
        if (kind == nodewalk::TNodeKind::Plain)
          return OpenFormatted(static_cast<THtmlNode*>(C), FS, F.Level + 1, Spaces, AfterBlock);
        if (kind == nodewalk::TNodeKind::Derived) {
          nodewalk::TDerivedCall level;
          static_cast<THtmlNode*>(C)->FastFormattedHTML(FS, F.Level + 1, Spaces, AfterBlock);
        } else if (!C->FContent.empty()) {
          HtmlEscapeInto(C->FContent, FS);
          AfterBlock = false;
        }
        return std::nullopt;
      },
      [&FS, Spaces, &AfterBlock](TFormattedFrame& F, TFormattedFrame*) {
        CloseFormatted(F, FS, Spaces, AfterBlock);
      });
}

}  // namespace ht
