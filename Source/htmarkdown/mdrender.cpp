// The block renderer: one walk over the classified lines, opening and
// closing paragraphs, quotes, lists, code blocks and tables.
#include <algorithm>
#include <cstring>

#include "htmarkdown/mdparser.h"
#include "htmarkdown/mdtext.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"
#include "htutils/lists.h"

namespace ht {

namespace {

constexpr StringView kCRLF = u"\r\n";

// S without its first indentation level: a tab, or four spaces.
StringView Unindent(StringView S) {
  int spaces = 0;
  size_t i = 0;
  for (; i < S.size(); ++i) {
    if (S[i] == u'\t') return S.substr(i + 1);
    if (S[i] != u' ') break;
    if (++spaces == 4) return S.substr(i + 1);
  }
  return S.substr(i);
}

// Calls Cell(index, text) for each cell of a table line: the pieces after
// the leading "|", cut at each "|"; a trailing "|" makes no empty cell.
template <class F>
void ForEachCell(StringView S, F&& Cell) {
  if (!S.empty() && S[0] == u'|') S.remove_prefix(1);
  int j = 0;
  while (!S.empty()) {
    size_t bar = S.find(u'|');
    StringView piece = TrimView(S.substr(0, bar));
    if (bar == StringView::npos) {
      if (piece.empty()) break;
      S = StringView();
    } else {
      S.remove_prefix(bar + 1);
    }
    Cell(j++, piece);
  }
}

// A line of code escaped into Out: plain text is copied as it is.
inline void EscapeCode(StringView S, TFastString& Out) {
  if (IsPlainAscii(S.data(), S.data() + S.size()))
    Out.Add(S);
  else
    EscapeTextInto(S, Out);
}

}  // namespace

void TEscapeBuffer::Flush() {
  Out.Add(FBuf, static_cast<int32_t>(FAt - FBuf));
  FAt = FBuf;
}

void TEscapeBuffer::Add(StringView S) {
  for (Char c : S) {
    if (FAt - FBuf > kRoom - 8) Flush();
    *FAt++ = c;
  }
}

void TEscapeBuffer::Escape(StringView S) {
  Char* o = FAt;
  const Char* p = S.data();
  const Char* const e = p + S.size();
  auto plain = [](Char C) { return C >= u'\t' && C <= 0x7F && C != u'&' && C != u'<' && C != u'>'; };
  for (;;) {
    // A step writes at most twelve units: eight copied, of which seven
    // are kept before a mark, and the five of a reference.
    if (o - FBuf > kRoom - 12) {
      FAt = o;
      Flush();
      o = FBuf;
    }
#if defined(__SSE2__)
    if (e - p >= 8) {
      // A unit outside TAB..U+007F, moved by 0x7FF7, compares above 0x8076
      // as a signed 16-bit number.
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      __m128i odd = _mm_cmpgt_epi16(_mm_add_epi16(v, _mm_set1_epi16(0x7FF7)), _mm_set1_epi16(static_cast<short>(0x8076)));
      odd = _mm_or_si128(odd, _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'&')),
                                           _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'<')),
                                                        _mm_cmpeq_epi16(v, _mm_set1_epi16(u'>')))));
      const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(odd));
      if (m == 0) {
        p += 8;
        o += 8;
        continue;
      }
      const unsigned k = static_cast<unsigned>(__builtin_ctz(m)) / 2;
      p += k;
      o += k;
    } else
#endif
    {
      if (p == e) break;
      if (plain(*p)) {
        *o++ = *p++;
        continue;
      }
    }
    StringView ref;
    switch (*p) {
      case u'&': ref = u"&amp;"; break;
      case u'<': ref = u"&lt;"; break;
      case u'>': ref = u"&gt;"; break;
      default:
        FAt = o;
        Flush();
        HtmlEscapeInto(StringView(p, static_cast<size_t>(e - p)), Out);
        return;
    }
    for (Char c : ref) *o++ = c;
    ++p;
  }
  FAt = o;
}

void EscapeTextInto(StringView S, TFastString& Out) {
  TEscapeBuffer buffer(Out);
  buffer.Escape(S);
}

// Units of a paragraph's joined text from which its start is written
// before its last line is read (WritePlainJoined).
constexpr size_t kJoinedBound = 8192;

// Room in FPending for N more units: past a few pages, room for the
// longest text a join can make, once.
void TMDParser::ReserveJoined(size_t N) {
  constexpr size_t kReserveFrom = 16384;
  const size_t need = FPending.size() + N + 1;
  if (need > FPending.capacity() && need > kReserveFrom) FPending.reserve(std::max(need, FJoinBound));
}

String& TMDParser::JoinedText() {
  if (FExtensions || FJoined.empty()) FJoined.emplace_back();
  return FJoined.back();
}

void TMDParser::OpenParagraph() {
  CloseParagraph();
  OutStream->Add(kCRLF).Add(u"<p>");
  FParaOpened = true;
}

void TMDParser::CloseParagraph() {
  if (!FParaOpened) return;
  OutStream->Add(u"</p>").Add(kCRLF);
  FParaOpened = false;
}

void TMDParser::RenderFenced(int32_t& Index) {
  CloseParagraph();
  const String lang(Lines[static_cast<size_t>(Index)].Lang());
  int32_t j = Index + 1;
  while (j < Count() && Lines[static_cast<size_t>(j)].LType != mlCodeblock) ++j;
  OutStream->Add(u"<pre><code>");
  if (FOnSyntaxHighlight && !lang.empty()) {
    String code;
    for (int32_t k = Index + 1; k < j; ++k) code.append(Lines[static_cast<size_t>(k)].s).append(kCRLF);
    if (FOnSyntaxHighlight(code, lang))
      OutStream->Add(code);
    else
      OutStream->Add(HtmlEscape(code));
  } else {
    // Line by line: the escaping is the same, as no line holds a line end.
    TEscapeBuffer code(*OutStream);
    for (int32_t k = Index + 1; k < j; ++k) {
      code.Escape(Lines[static_cast<size_t>(k)].s);
      code.Add(kCRLF);
    }
  }
  OutStream->Add(u"</code></pre>");
  // The closing fence is skipped with the code.
  Index = j;
}

void TMDParser::RenderTableRow(const TMDLine& L) {
  if (!FInTable) {
    CloseParagraph();
    OutStream->Add(u"<table>");
    std::memset(FTableAlign, 0, sizeof FTableAlign);
    FInTable = true;
  }
  StringView tag = L.IsTableHeader ? u"th" : u"td";
  OutStream->Add(u"<tr>");
  ForEachCell(L.s, [&](int j, StringView Text) {
    OutStream->AddChar(u'<').Add(tag);
    uint8_t align = j < static_cast<int>(sizeof FTableAlign) ? FTableAlign[j] : 0;
    if (align == 1)
      OutStream->Add(u" align=\"right\"");
    else if (align == 2)
      OutStream->Add(u" align=\"center\"");
    OutStream->AddChar(u'>');
    WriteEscaped(Text);
    OutStream->Add(u"</").Add(tag).AddChar(u'>');
  });
  OutStream->Add(u"</tr>");
}

void TMDParser::ReadTableAlign(const TMDLine& L) {
  ForEachCell(L.s, [&](int j, StringView Text) {
    if (j >= static_cast<int>(sizeof FTableAlign) || Text.empty() || Text.back() != u':') return;
    FTableAlign[j] = Text.size() > 1 && Text.front() == u':' ? 2 : 1;
  });
}

void TMDParser::CloseLists() {
  for (; !FListTags.empty(); FListTags.pop_back())
    OutStream->Add(u"</li>").Add(kCRLF).Add(FListTags.back()).Add(kCRLF);
}

void TMDParser::CloseTable() {
  if (!FInTable) return;
  OutStream->Add(u"</table>");
  FInTable = false;
}

void TMDParser::CloseCode() {
  if (!FInCode) return;
  OutStream->Add(u"</code></pre>").Add(kCRLF);
  FInCode = false;
}

void TMDParser::Render() {
  // A large document's HTML goes into one chunk of about its size (the
  // HTML of a document runs a little longer than its text), which takes
  // 2 MB pages: not a chain of small buffers each faulted in page by page.
  // The HTML of a document from about 26 KB of text on, held whole, takes
  // one such page too: in a fresh process each small page costs a fault
  // when first written, and about a dozen of them cost as much as mapping
  // and clearing one 2 MB page, whose unused rest is memory held only as
  // long as the output. A smaller document's HTML takes fewer small pages
  // than that (one of 10 to 20 KB of text converts in three quarters of
  // the time in them). Where the system has no such pages, only the small
  // pages written are touched. A streamed conversion hands its output on
  // in small pieces instead. A small document's chunks are of 16 to 64 KB:
  // one of 128 KB would lie at the top of the heap, which gives it back
  // when it is freed, so that each conversion of a small text would fault
  // its pages in anew.
  constexpr size_t kSmall = 8192, kLargest = size_t{1} << 26;
  constexpr size_t kLargePageFrom = 32768, kLargePage = kHugePageBytes / sizeof(Char);
  const size_t estimate = FText.size() + FText.size() / 4;
  size_t delta = std::clamp(estimate, kSmall, kLargest);
  if (!FWrite && estimate >= kLargePageFrom) delta = std::max(delta, kLargePage);
  BeginRender(static_cast<int32_t>(delta));
  if (FLinesRead)
    RenderLines(Count());
  else
    RenderInWindows();
  EndRender();
}

void TMDParser::BeginRender(int32_t ADelta) {
  delete OutStream;
  OutStream = new TFastString(ADelta);
  FRenderAt = 0;
  FQuoteDepth = 0;
  FListTags.clear();
  FInCode = false;
  FParaOpened = false;
  FInTable = false;
  // Text of the lines joined so far into the next line: a builder, so a
  // paragraph of many lines is joined in linear time.
  FPending.clear();
  FHasPending = false;
  FPlainJoined = 0;
  FJoinedMarked = false;
  FJoinedOpen = false;
}

void TMDParser::RenderLines(int32_t Limit) {
  for (int32_t& i = FRenderAt; i < Limit; ++i) {
    TMDLineType t0 = Lines[static_cast<size_t>(i)].LType;
    if (t0 != mlTableRow && t0 != mlTableHeader) CloseTable();
    if (FExtensions) {
      for (int k = 0; k < FExtensions->Count(); ++k)
        static_cast<TMDExtension*>(FExtensions->Items(k))->ProcessLine(this, i);
      if (i < 0) i = 0;
      if (i >= Count()) break;
    }
    RenderLine(i);
    // A streamed conversion hands its output on as it grows.
    HandOnOutput();
  }
}

// Ends the blocks the line L is not in and opens those it starts (a
// paragraph, indented code); answers how the line is written.
inline TMDLineType TMDParser::EnterBlocks(const TMDLine& L) {
  TFastString& out = *OutStream;
  // A change of quote depth first ends every block opened at the old
  // depth, so the tags nest.
  if (L.QuoteLevel != FQuoteDepth) {
    CloseTable();
    CloseCode();
    CloseLists();
    CloseParagraph();
    if (L.QuoteLevel > FQuoteDepth) {
      for (uint32_t k = FQuoteDepth; k < L.QuoteLevel; ++k) out.Add(u"<blockquote>").Add(kCRLF);
    } else {
      for (uint32_t k = L.QuoteLevel; k < FQuoteDepth; ++k) out.Add(u"</blockquote>").Add(kCRLF);
      if (L.LType == mlNone && L.Ident == 0) OpenParagraph();
    }
    FQuoteDepth = L.QuoteLevel;
  }

  TMDLineType kind = L.LType;
  if (L.Ident == 0 && kind != mlBlankLine && kind != mlOrderedList && kind != mlList) CloseLists();
  const uint32_t depth = static_cast<uint32_t>(FListTags.size());
  if ((kind == mlList || kind == mlOrderedList) && L.Ident > depth) kind = mlNone;

  if (FInCode && L.Ident <= depth) CloseCode();
  bool isCode = kind == mlNone && L.Ident > depth;
  if (kind == mlNone && !isCode && L.QuoteLevel == 0 && !FParaOpened && FListTags.empty())
    OpenParagraph();
  if (isCode && !FInCode) {
    CloseParagraph();
    out.Add(u"<pre><code>").Add(kCRLF);
    FInCode = true;
  }

  return kind;
}

// A long paragraph's text is written while its lines are joined, up to
// the first unit the inline converter acts on: the converter would copy
// the text before it as it is, and a cut always leaves a unit of that text
// first, so nothing after the cut reads differently. The paragraph's blocks
// open first, as its last line (of L's depth, not indented) opens them, and
// then its text is never held whole.
void TMDParser::WritePlainJoined(const TMDLine& L) {
  if (FExtensions || FJoinedMarked) return;
  const Char* const b = FPending.data();
  const Char* const e = b + FPending.size();
  const Char* const marker = FindInlineMarker(b + FPlainJoined, e, b);
  FJoinedMarked = marker < e;
  size_t cut = static_cast<size_t>(marker - b);
  if (cut < 2) return;
  --cut;
  if (b[cut - 1] >= 0xD800 && b[cut - 1] <= 0xDBFF) --cut;  // a pair stays whole
  if (cut == 0) return;
  if (!FJoinedOpen) {
    EnterBlocks(L);
    FJoinedOpen = true;
  }
  // The converter would copy it as it is: copied here, a piece at a time
  // (never between the units of a pair), each handed on when long.
  InlineSteps += cut;
  for (size_t at = 0; at < cut;) {
    size_t n = std::min<size_t>(cut - at, kHandOnUnits);
    if (at + n < cut && b[at + n - 1] >= 0xD800 && b[at + n - 1] <= 0xDBFF) --n;
    OutStream->Add(b + at, static_cast<int32_t>(n));
    at += n;
    HandOnOutput();
  }
  FPending.erase(0, cut);
  FPlainJoined = FPending.size();
}

// Appends the text of L to Text, bytes widened.
[[gnu::noinline]] static void AppendBytes(String& Text, const TMDLine& L) {
  Text.append(L.Bytes().begin(), L.Bytes().end());
}
static inline void AppendLineText(String& Text, const TMDLine& L) {
  if (L.Narrow) [[unlikely]]
    AppendBytes(Text, L);
  else
    Text.append(L.s);
}

void TMDParser::RenderLine(int32_t& Index) {
  TFastString& out = *OutStream;
  bool joined = false;  // the line's text is a joined one
  TMDLine& L = Lines[static_cast<size_t>(Index)];
  if (FHasPending) {
    ReserveJoined(L.Narrow ? L.Bytes().size() : L.s.size());
    AppendLineText(FPending, L);
    FHasPending = false;
  }

  // Consecutive lines of a paragraph or of a top-level list item (ordered
  // ones included) become one text.
  if (!FInCode && (L.LType == mlNone || L.LType == mlList || L.LType == mlOrderedList) && Index + 1 < Count() && L.Ident == 0 &&
      !L.AddLineBreak) {
    TMDLine& next = Lines[static_cast<size_t>(Index) + 1];
    if (next.LType == mlNone && next.Ident == 0 && next.QuoteLevel == L.QuoteLevel) {
      if (FPending.empty()) {
        ReserveJoined(L.Narrow ? L.Bytes().size() : L.s.size());
        AppendLineText(FPending, L);
      }
      while (!FPending.empty() && FPending.back() <= u' ') FPending.pop_back();
      FPending += u' ';
      FHasPending = true;
      if (L.LType == mlNone && FPending.size() >= kJoinedBound) WritePlainJoined(L);
      L.Narrow = false;
      L.s = StringView();
      next.LType = L.LType;
      return;
    }
  }
  if (!FPending.empty()) {
    String& text = JoinedText();
    text.swap(FPending);
    FPending.clear();
    L.Narrow = false;
    L.s = text;
    joined = true;
  } else if (L.Narrow && (L.Ident != 0 || (L.LType != mlNone && L.LType != mlH1Line && L.LType != mlH2Line))) {
    // Bytes are written as a paragraph's text or a heading's; a line
    // written any other way is widened first.
    String& text = JoinedText();
    text.clear();
    AppendLineText(text, L);
    L.Narrow = false;
    L.s = text;
    joined = true;
  }

  FPlainJoined = 0;
  FJoinedMarked = false;
  FJoinedOpen = false;
  const TMDLineType kind = EnterBlocks(L);

  bool breakAllowed = true;
  switch (kind) {
    case mlNone:
      if (FInCode) {
        EscapeCode(Unindent(L.s), out);
        if (L.BackslashBreak) out.AddChar(u'\\');
        out.Add(kCRLF);
        breakAllowed = false;
      } else {
        if (L.Narrow)
          WriteEscaped(L.Bytes());
        else
          WriteEscaped(L.s);
        out.Add(kCRLF);
      }
      break;
    case mlHTML:
      CloseParagraph();
      out.Add(L.s).Add(kCRLF);
      break;
    case mlBlankLine: {
      const TMDLine* next = Index + 1 < Count() ? &Lines[static_cast<size_t>(Index) + 1] : nullptr;
      if (next && next->LType == mlNone && next->Ident == 0 && !FInCode && L.QuoteLevel == 0 &&
          next->QuoteLevel == 0 && FListTags.empty())
        OpenParagraph();
      else
        out.Add(kCRLF);
      break;
    }
    case mlH1Line:
    case mlH2Line:
    case mlHeader: {
      int level = kind == mlH1Line ? 1 : kind == mlH2Line ? 2 : std::clamp<int>(L.Param, 1, 6);
      CloseParagraph();
      out.Add(u"<h").Add(level).AddChar(u'>');
      if (L.Narrow)
        WriteEscaped(L.Bytes());
      else
        WriteEscaped(L.s);
      out.Add(u"</h").Add(level).AddChar(u'>');
      out.Add(kCRLF);
      break;
    }
    case mlHRuler:
      CloseParagraph();
      out.Add(u"<hr/>").Add(kCRLF);
      break;
    case mlOrderedList:
    case mlList:
      RenderListItem(L, kind);
      break;
    case mlCodeblock:
      RenderFenced(Index);
      break;
    case mlTableRow:
      RenderTableRow(L);
      breakAllowed = false;
      break;
    case mlTableHeader:
      ReadTableAlign(L);
      breakAllowed = false;
      break;
  }
  if (L.AddLineBreak && breakAllowed) out.Add(u"<br/>");
  // A joined text lives in a buffer the next joined line reuses, unless
  // extensions may read the line again.
  if (joined && !FExtensions) L.s = StringView();
}

void TMDParser::RenderListItem(const TMDLine& L, TMDLineType Kind) {
  TFastString& out = *OutStream;
  StringView text;
  if (Kind == mlOrderedList) {
    text = L.s.substr(L.s.find(u'.') + 1);
  } else {
    text = TrimView(L.s);
    text.remove_prefix(1);
  }
  const uint32_t d = L.Ident;
  if (FListTags.size() < d + 1) {
    CloseParagraph();
    out.Add(Kind == mlList ? u"<ul>" : u"<ol>").Add(kCRLF);
    FListTags.push_back(Kind == mlList ? u"</ul>" : u"</ol>");
  } else {
    // Back to an outer level: each inner list closes with its item.
    while (d + 1 < FListTags.size()) {
      out.Add(u"</li>").Add(kCRLF).Add(FListTags.back()).Add(kCRLF);
      FListTags.pop_back();
    }
    out.Add(u"</li>").Add(kCRLF);
  }
  out.Add(u"<li>");
  WriteEscaped(text);
}

void TMDParser::EndRender() {
  CloseTable();
  CloseCode();
  CloseLists();
  CloseParagraph();
  for (uint32_t k = 0; k < FQuoteDepth; ++k) OutStream->Add(u"</blockquote>").Add(kCRLF);
}

}  // namespace ht
