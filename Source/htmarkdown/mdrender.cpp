// The block renderer: one walk over the classified lines, opening and
// closing paragraphs, quotes, lists, code blocks and tables.
#include <algorithm>
#include <cstring>

#include "htmarkdown/mdparser.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"
#include "htutils/lists.h"

namespace ht {

namespace {

constexpr StringView kCRLF = u"\r\n";

// S without its first indentation level: a tab, or four spaces.
String Unindent(const String& S) {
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
    StringView piece = S.substr(0, bar);
    if (bar == StringView::npos) {
      if (Trim(piece).empty()) break;
      S = StringView();
    } else {
      S.remove_prefix(bar + 1);
    }
    Cell(j++, Trim(piece));
  }
}

}  // namespace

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
  String lang = Lines[static_cast<size_t>(Index)].Lang;
  String code;
  int32_t j = Index + 1;
  for (; j < Count() && Lines[static_cast<size_t>(j)].LType != mlCodeblock; ++j)
    code.append(Lines[static_cast<size_t>(j)].s).append(kCRLF);
  OutStream->Add(u"<pre><code>");
  if (FOnSyntaxHighlight && !lang.empty() && FOnSyntaxHighlight(code, lang))
    OutStream->Add(code);
  else
    OutStream->Add(HtmlEscape(code));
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
  ForEachCell(L.s, [&](int j, const String& Text) {
    OutStream->AddChar(u'<').Add(tag);
    uint8_t align = j < static_cast<int>(sizeof FTableAlign) ? FTableAlign[j] : 0;
    if (align == 1)
      OutStream->Add(u" align=\"right\"");
    else if (align == 2)
      OutStream->Add(u" align=\"center\"");
    OutStream->AddChar(u'>').Add(Escape(Text)).Add(u"</").Add(tag).AddChar(u'>');
  });
  OutStream->Add(u"</tr>");
}

void TMDParser::ReadTableAlign(const TMDLine& L) {
  ForEachCell(L.s, [&](int j, const String& Text) {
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
    if (hasPending) {
      pending.append(L.s);
      L.s.swap(pending);
      pending.clear();
      hasPending = false;
    }

    // Consecutive lines of a paragraph or of a top-level list item (ordered
    // ones included) become one text.
    if (!C && (L.LType == mlNone || L.LType == mlList || L.LType == mlOrderedList) && i + 1 < Count() && L.Ident == 0 &&
        !L.AddLineBreak) {
      TMDLine& next = Lines[static_cast<size_t>(i) + 1];
      if (next.LType == mlNone && next.Ident == 0 && next.QuoteLevel == L.QuoteLevel) {
        pending.swap(L.s);
        while (!pending.empty() && pending.back() <= u' ') pending.pop_back();
        pending += u' ';
        hasPending = true;
        next.LType = L.LType;
        continue;
      }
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
          String code = Unindent(L.s);
          if (L.BackslashBreak) code += u'\\';
          out.Add(HtmlEscape(code)).Add(kCRLF);
          breakAllowed = false;
        } else {
          out.Add(Escape(L.s)).Add(kCRLF);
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
        out.Add(u"<h").Add(level).AddChar(u'>').Add(Escape(L.s)).Add(u"</h").Add(level).AddChar(u'>');
        out.Add(kCRLF);
        break;
      }
      case mlHRuler:
        CloseParagraph();
        out.Add(u"<hr/>").Add(kCRLF);
        break;
      case mlOrderedList:
      case mlList: {
        String text;
        if (kind == mlOrderedList) {
          text = L.s.substr(L.s.find(u'.') + 1);
        } else {
          text = Trim(L.s);
          text.erase(0, 1);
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
        out.Add(u"<li>").Add(Escape(text));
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
    // A written line's text is not read again (unless an extension moves
    // back): its memory goes to the output that follows, so a large text
    // takes little fresh memory beyond its lines.
    if (!FExtensions && i < Count()) String().swap(Lines[static_cast<size_t>(i)].s);
  }
  closeTable();
  closeCode();
  closeLists();
  CloseParagraph();
  for (uint32_t k = 0; k < Q; ++k) out.Add(u"</blockquote>").Add(kCRLF);
}

}  // namespace ht
