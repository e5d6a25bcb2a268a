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

// S through HtmlEscape, copied only when it holds a character to escape
// (a surrogate may be an unpaired one to replace).
void AddHtmlEscaped(TFastString& Out, StringView S) {
  const bool surrogate = std::any_of(S.begin(), S.end(), [](Char c) { return c >= 0xD800 && c <= 0xDFFF; });
  if (!surrogate && HtmlEscapeLength(S) == 0)
    Out.Add(S);
  else
    Out.Add(HtmlEscape(String(S)));
}

}  // namespace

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
  const String lang(Lines[static_cast<size_t>(Index)].Lang);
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
    for (int32_t k = Index + 1; k < j; ++k) {
      AddHtmlEscaped(*OutStream, Lines[static_cast<size_t>(k)].s);
      OutStream->Add(kCRLF);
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

void TMDParser::Render() {
  delete OutStream;
  OutStream = new TFastString();
  TFastString& out = *OutStream;
  uint32_t Q = 0;                    // open quote depth
  std::vector<StringView> listTags;  // closing tags of the open lists; D is their count
  bool C = false;                    // inside indented code
  FParaOpened = false;
  FInTable = false;
  // Text of the lines joined so far into the next line: a builder, so a
  // paragraph of many lines is joined in linear time.
  String pending;
  bool hasPending = false;
  bool joined = false;  // the line's text is a joined one

  auto closeLists = [&] {
    for (; !listTags.empty(); listTags.pop_back())
      out.Add(u"</li>").Add(kCRLF).Add(listTags.back()).Add(kCRLF);
  };
  auto closeTable = [&] {
    if (!FInTable) return;
    out.Add(u"</table>");
    FInTable = false;
  };
  auto closeCode = [&] {
    if (!C) return;
    out.Add(u"</code></pre>").Add(kCRLF);
    C = false;
  };

  for (int32_t i = 0; i < Count(); ++i) {
    TMDLineType t0 = Lines[static_cast<size_t>(i)].LType;
    if (t0 != mlTableRow && t0 != mlTableHeader) closeTable();
    if (FExtensions) {
      for (int k = 0; k < FExtensions->Count(); ++k)
        static_cast<TMDExtension*>(FExtensions->Items(k))->ProcessLine(this, i);
      if (i < 0) i = 0;
      if (i >= Count()) break;
    }
    TMDLine& L = Lines[static_cast<size_t>(i)];
    joined = false;
    if (hasPending) {
      pending.append(L.s);
      hasPending = false;
    }

    // Consecutive lines of a paragraph or of a top-level list item (ordered
    // ones included) become one text.
    if (!C && (L.LType == mlNone || L.LType == mlList || L.LType == mlOrderedList) && i + 1 < Count() && L.Ident == 0 &&
        !L.AddLineBreak) {
      TMDLine& next = Lines[static_cast<size_t>(i) + 1];
      if (next.LType == mlNone && next.Ident == 0 && next.QuoteLevel == L.QuoteLevel) {
        if (pending.empty()) pending.assign(L.s);
        while (!pending.empty() && pending.back() <= u' ') pending.pop_back();
        pending += u' ';
        hasPending = true;
        L.s = StringView();
        next.LType = L.LType;
        continue;
      }
    }
    if (!pending.empty()) {
      String& text = JoinedText();
      text.swap(pending);
      pending.clear();
      L.s = text;
      joined = true;
    }

    // A change of quote depth first ends every block opened at the old
    // depth, so the tags nest.
    if (L.QuoteLevel != Q) {
      closeTable();
      closeCode();
      closeLists();
      CloseParagraph();
      if (L.QuoteLevel > Q) {
        for (uint32_t k = Q; k < L.QuoteLevel; ++k) out.Add(u"<blockquote>").Add(kCRLF);
      } else {
        for (uint32_t k = L.QuoteLevel; k < Q; ++k) out.Add(u"</blockquote>").Add(kCRLF);
        if (L.LType == mlNone && L.Ident == 0) OpenParagraph();
      }
      Q = L.QuoteLevel;
    }

    TMDLineType kind = L.LType;
    if (L.Ident == 0 && kind != mlBlankLine && kind != mlOrderedList && kind != mlList) closeLists();
    const uint32_t depth = static_cast<uint32_t>(listTags.size());
    if ((kind == mlList || kind == mlOrderedList) && L.Ident > depth) kind = mlNone;

    if (C && L.Ident <= depth) closeCode();
    bool isCode = kind == mlNone && L.Ident > depth;
    if (kind == mlNone && !isCode && L.QuoteLevel == 0 && !FParaOpened && listTags.empty())
      OpenParagraph();
    if (isCode && !C) {
      CloseParagraph();
      out.Add(u"<pre><code>").Add(kCRLF);
      C = true;
    }

    bool breakAllowed = true;
    switch (kind) {
      case mlNone:
        if (C) {
          AddHtmlEscaped(out, Unindent(L.s));
          if (L.BackslashBreak) out.AddChar(u'\\');
          out.Add(kCRLF);
          breakAllowed = false;
        } else {
          WriteEscaped(L.s);
          out.Add(kCRLF);
        }
        break;
      case mlHTML:
        CloseParagraph();
        out.Add(L.s).Add(kCRLF);
        break;
      case mlBlankLine: {
        const TMDLine* next = i + 1 < Count() ? &Lines[static_cast<size_t>(i) + 1] : nullptr;
        if (next && next->LType == mlNone && next->Ident == 0 && !C && L.QuoteLevel == 0 &&
            next->QuoteLevel == 0 && listTags.empty())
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
      case mlList: {
        StringView text;
        if (kind == mlOrderedList) {
          text = L.s.substr(L.s.find(u'.') + 1);
        } else {
          text = TrimView(L.s);
          text.remove_prefix(1);
        }
        const uint32_t d = L.Ident;
        if (listTags.size() < d + 1) {
          CloseParagraph();
          out.Add(kind == mlList ? u"<ul>" : u"<ol>").Add(kCRLF);
          listTags.push_back(kind == mlList ? u"</ul>" : u"</ol>");
        } else {
          // Back to an outer level: each inner list closes with its item.
          while (d + 1 < listTags.size()) {
            out.Add(u"</li>").Add(kCRLF).Add(listTags.back()).Add(kCRLF);
            listTags.pop_back();
          }
          out.Add(u"</li>").Add(kCRLF);
        }
        out.Add(u"<li>");
        WriteEscaped(text);
        break;
      }
      case mlCodeblock:
        RenderFenced(i);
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
  closeTable();
  closeCode();
  closeLists();
  CloseParagraph();
  for (uint32_t k = 0; k < Q; ++k) out.Add(u"</blockquote>").Add(kCRLF);
}

}  // namespace ht
