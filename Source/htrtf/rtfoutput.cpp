// Paragraph output of the RTF converter: the list definitions, the linking
// of paragraphs into nested list runs, the table model that finds columns
// and spans from the cells' right edges, and the writer of paragraphs,
// lists, bordered blocks and tables.
#include "htrtf/rtfparser.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "htmlpars/serialize.h"
#include "htrtf/docxconverter.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Edges this close (in pixels) are one column.
constexpr double kColumnSnap = 2;
// The "levelnfc" number of a level without numbering.
constexpr int32_t kNoNumbering = 255;

// "text-indent" folded into "margin-left" in pixels: list items and their
// lists are indented by the margin alone.
void MergeTextIndent(TCSSStyleSet& Css) {
  if (Css.GetValue(u"text-indent").empty()) return;
  const double left = static_cast<double>(Css.PixelValue(u"margin-left")) + Css.PixelValue(u"text-indent");
  Css.SetValue(u"margin-left", FloatToText(left, 2) + u"px");
  Css.SetValue(u"text-indent", u"");
}

// The number kind of a "levelnfc" number, as the list's marker shows it;
// lstNone for bullets and levels without numbering.
TListStyleType LevelNumberKind(int32_t Nfc) {
  switch (Nfc) {
    case 0:
    case 5:
    case 18:
    case 57:
      return lstDecimal;
    case 1:
      return lstUpperRoman;
    case 2:
      return lstLowerRoman;
    case 3:
    case 6:
    case 7:
    case 22:
    case 59:
    case 61:
      return lstUpperAlpha;
    case 4:
    case 58:
    case 60:
      return lstLowerAlpha;
    default:
      return lstNone;
  }
}

// The label of an item at Level when the level's text says more than the
// list marker shows (the marker is the number and "."): "a)", "(iv)",
// "1.2."; empty where the marker says it all. Counters holds each level's
// current number, 0 for a level with no item yet (its start number then).
String ItemLabel(TRTFListStyle& Style, int32_t Level, const int32_t* Counters) {
  const TRTFListLevel& own = *Style.Level(Level);
  // A text without numbers (a bullet left on a numbered level) says less.
  if (LevelNumberKind(own.ListStyleType) == lstNone ||
      std::none_of(own.Text.begin(), own.Text.end(), [](Char c) { return c < 9; }))
    return String();
  if (own.Text.size() == 2 && own.Text[0] == static_cast<Char>(Level) && own.Text[1] == u'.') return String();
  String r, literal;
  for (Char c : own.Text) {
    if (c >= 9) {
      literal += c;
      continue;
    }
    r += HtmlEscape(literal);
    literal.clear();
    const TRTFListLevel& l = *Style.Level(c);
    r += DOCXNumberText(LevelNumberKind(l.ListStyleType), Counters[c] > 0 ? Counters[c] : l.LevelStart);
  }
  r += HtmlEscape(literal);
  // The level's follower: a tab or a space, or nothing (2).
  return own.LevelFollowText == 2 ? r : r + u" ";
}

// The written label shows something: more than tags, spaces and tabs (a
// heading of an unnumbered outline level still has its tab).
bool LabelShows(StringView Label) {
  for (size_t k = 0; k < Label.size(); ++k) {
    if (Label[k] == u'<') {
      k = Label.find(u'>', k);
      if (k == StringView::npos) return false;
    } else if (Label.substr(k).starts_with(u"&nbsp;")) {
      k += 5;
    } else if (Label[k] != u' ' && Label[k] != u'\t') {
      return true;
    }
  }
  return false;
}

}  // namespace

// --- List definitions -----------------------------------------------------------------

PRTFListLevel TRTFListStyle::Level(int32_t Value) {
  if (Levels.empty()) return nullptr;
  return &Levels[static_cast<size_t>(std::clamp<int64_t>(Value, 0, int64_t(Levels.size()) - 1))];
}

String TRTFPara::CSSListType() const {
  switch (LevelNumberKind(ListStartType)) {
    case lstDecimal:
      return u"decimal";
    case lstUpperRoman:
      return u"upper-roman";
    case lstLowerRoman:
      return u"lower-roman";
    case lstUpperAlpha:
      return u"upper-alpha";
    case lstLowerAlpha:
      return u"lower-alpha";
    default:
      return ListStartType == 23 ? u"disk" : u"none";
  }
}

void TRTFParser::ReadListTable() { ReadEntries(&TRTFParser::ReadList); }

void TRTFParser::ReadList() {
  TRTFToken& t = FTokenizer.Token;
  auto style = std::make_unique<TRTFListStyle>();
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupStart) {
      if (!FTokenizer.NextToken()) break;
      if (t.CType == rtControlword && t.Name == u"listlevel")
        ReadListLevel(*style);
      else
        SkipNestedFrom();  // the list name
    } else if (t.CType == rtGroupEnd) {
      break;
    } else if (t.CType == rtControlword) {
      if (t.Name == u"listid")
        style->ListID = t.Param;
      else if (t.Name == u"listtemplateid")
        style->ListTemplateID = t.Param;
      else if (t.Name == u"listsimple")
        style->IsOneLevel = t.Param == 1;
      else if (t.Name == u"liststyleid")
        style->ListStyleId = t.Param;
    }
  }
  // The first list of an id stays.
  if (ListTable.AddId(style->ListID, style.get()) >= 0) style.release();
}

void TRTFParser::ReadListLevel(TRTFListStyle& Style) {
  TRTFListLevel& level = Style.Levels.emplace_back();
  TRTFToken& t = FTokenizer.Token;
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupStart) {
      if (!FTokenizer.NextToken()) break;
      // The label's text is read; the level's numbers and others are skipped.
      if (t.CType == rtControlword && t.Name == u"leveltext")
        ReadLevelText(level);
      else
        SkipNestedFrom();
    } else if (t.CType == rtGroupEnd) {
      break;
    } else if (t.CType != rtControlword) {
    } else if (t.Name == u"levelstartat") {
      level.LevelStart = t.Param;
    } else if (t.Name == u"levelnfc" || t.Name == u"levelnfcn") {
      // A negative number would start no list but still close one.
      level.ListStyleType = t.Param < 0 ? kNoNumbering : t.Param;
    } else if (t.Name == u"leveljc") {
      level.Align = t.Param;
    } else if (t.Name == u"levelfollow") {
      level.LevelFollowText = t.Param;
    } else if (t.Name == u"levelpicture") {
      level.LevelPicture = t.Param;
    }
  }
}

void TRTFParser::ReadLevelText(TRTFListLevel& Level) {
  // The text up to ";": its first character is the length of the rest.
  TRTFToken& t = FTokenizer.Token;
  String text;
  bool ended = false;
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupStart) {
      SkipNested();
    } else if (t.CType == rtGroupEnd) {
      break;
    } else if (ended) {
    } else if (t.CType == rtSemicolon) {
      ended = true;
    } else if (t.CType == rtString || t.CType == rtUString) {
      text += TokenText();
    } else if (t.CType == rtControlword && t.Name == u"u") {
      text += static_cast<Char>(t.Param & 0xFFFF);
      FTokenizer.SkipUnicodeFallback();
    }
  }
  if (text.empty()) return;
  Level.Text = text.substr(1, std::min<size_t>(text[0], text.size() - 1));
}

void TRTFParser::ReadListOverrideTable() { ReadEntries(&TRTFParser::ReadListOverride); }

void TRTFParser::ReadListOverride() {
  auto ov = std::make_unique<TRTFListOverride>();
  ReadEntryWords([&](const TRTFToken& t) {
    if (t.Name == u"listid")
      ov->Style = ListTable.Find(t.Param);
    else if (t.Name == u"ls")
      ov->ID = t.Param;
  });
  if (ListOverrideTable.AddId(ov->ID, ov.get()) >= 0) ov.release();
}

// --- Lists --------------------------------------------------------------------------------

void TRTFParser::LinkList(TRTFPara& Para) {
  const int32_t id = Para.Style->ListID;
  if (Para.IsRow) return;
  // A heading is numbered by its outline, not a list item; it and every
  // paragraph outside a list end the run (a list holds only items), and
  // the list's numbers go on when it resumes after them.
  if (id == 0 || IsHeading(*Para.Style)) {
    if (Run.List) ResumeId = Run.Id;
    CloseListRun();
    return;
  }
  if (Run.List && id == Run.Id) {
    Para.List = Run.List;
    TRTFListStyle& style = *Run.List->Style;
    const int32_t l = Para.Style->ListLevel;
    if (l > Run.Level) {
      if (Run.Last) Run.Last->IncListLevel = true;
      Para.ListStartType = style.Level(l)->ListStyleType;
      Para.ListStart = style.Level(l)->LevelStart;
      ++Run.Open;
    } else if (l < Run.Level) {
      // Closing never goes below the run's own list.
      const int32_t close = std::min(Run.Level - l, Run.Open - 1);
      if (Run.Last) Run.Last->ListCloseCount = close;
      Run.Open -= close;
    }
    Run.Level = l;
    Run.Last = &Para;
    return;
  }
  // Another list ends the run; this one may start the next.
  CloseListRun();
  TRTFListOverride* ov = ListOverrideTable.Find(id);
  if (!ov || !ov->Style || ov->Style->Levels.empty()) return;
  TRTFListStyle& style = *ov->Style;
  Para.List = ov;
  Para.ListStartType = style.Level(0)->ListStyleType;
  Para.ListStart = style.Level(0)->LevelStart;
  // Only a top-level item goes on counting: deeper counters may be stale.
  Para.ListResumes = id == ResumeId && Para.Style->ListLevel == 0;
  ResumeId = 0;
  // A jump of several levels opens one list.
  Run = TListRun{ov, id, Para.Style->ListLevel, 1, &Para};
}

void TRTFParser::CloseListRun() {
  if (Run.Last) Run.Last->ListCloseCount = Run.Open;
  Run = TListRun();
}

// --- Paragraphs -----------------------------------------------------------------------

void TRTFParser::AddBodyParagraph(std::unique_ptr<TRTFPara> Para) {
  Para->Seq = NextSeq++;
  if (WindowTable == Window.size() && Para->Style->InTable) ++WindowTable;
  Window.push_back(std::move(Para));
  WriteWindow(false);
}

void TRTFParser::WriteWindow(bool AtEnd) {
  while (!Window.empty()) {
    TRTFPara& first = *Window.front();
    // Paragraphs not linked yet wait for the end.
    if (!AtEnd && LinkAtEnd && first.Seq + static_cast<int64_t>(std::max<size_t>(WindowTable, 1)) > LinkAtEndFrom)
      return;
    if (WindowTable > 0) {
      // A table is written once a paragraph outside it follows and its
      // last row is complete: words may still change the row being read.
      const bool rowOpen = RowPara && !RowPara->IsNote && RowPara->Seq >= first.Seq &&
                           RowPara->Seq < first.Seq + static_cast<int64_t>(WindowTable);
      if (!AtEnd && (WindowTable == Window.size() || rowOpen)) return;
      BeginBody();
      WriteTable(WindowTable);
      for (size_t k = 0; k < WindowTable; ++k) {
        Release(std::move(Window.front()));
        Window.pop_front();
      }
    } else {
      // A list item waits for the next item of its run.
      if (!AtEnd && &first == Run.Last) return;
      BeginBody();
      WriteBlock(first);
      Release(std::move(Window.front()));
      Window.pop_front();
    }
    WindowTable = 0;
    while (WindowTable < Window.size() && Window[WindowTable]->Style->InTable) ++WindowTable;
  }
}

void TRTFParser::Release(std::unique_ptr<TRTFPara> Para) {
  if (Para.get() == Run.Last) Run.Last = nullptr;
  // A row still being defined is written when the text ends without its
  // "row" word; a one-shot conversion frees it here, so nothing may keep
  // pointing at it (a later table paragraph asks whether its row is open).
  if (Para.get() == RowPara) RowPara = nullptr;
  if (Note && Para.get() == Note->RowPara) Note->RowPara = nullptr;
  if (!FOneShot) ParaList.Add(Para.release());
}

void TRTFParser::WriteParaText(const TRTFPara& Para, const std::vector<String>* Text) {
  const size_t start = Result.size();
  if (Text)
    for (const String& s : *Text) OutStream.Add(s);
  else
    OutStream.Add(Para.Packed);
  // Note marks are numbered once every note is known.
  const StringView written = StringView(Result).substr(start);
  for (size_t k = written.find(u'\uFDD0'); k != StringView::npos; k = written.find(u'\uFDD0', k + 1)) {
    const size_t end = written.find(u'\uFDD1', k);
    if (end == StringView::npos) break;
    Marks.emplace_back(start + k, start + end);
    k = end;
  }
}

void TRTFParser::WriteParagraph(const TRTFPara& Para, const std::vector<String>* Text, TCSSStyleSet& Css,
                                StringView Tag, StringView Label) {
  OutStream.Add(u"<")
      .Add(Tag)
      .Add(u" class=\"MsoNormal\" style=\"")
      .Add(Css.AsString())
      .Add(u"\">")
      .Add(Label);
  WriteParaText(Para, Text);
  // An item holding the next level's list stays open around it.
  if (Tag != u"li" || !Para.IncListLevel) OutStream.Add(u"</").Add(Tag).Add(u">");
}

void TRTFParser::WriteBlock(TRTFPara& Para, const std::vector<String>* Text) {
  const TRTFPara* p = &Para;
  const TRTFState& state = *p->Style;
  if (HasBorderDiv && state.HasPard) {
    OutStream.Add(u"</div>");
    HasBorderDiv = false;
  }
  TCSSStyleSet css = state.Para;
  String label;
  int32_t start = p->ListStart;
  if (p->List && p->List->Style) {
    const int32_t level = std::clamp(state.ListLevel, 0, 8);
    if (p->ListStartType >= 0 && !p->ListResumes) Counters[level] = p->List->Style->Level(level)->LevelStart - 1;
    if (Counters[level] < INT32_MAX / 2) ++Counters[level];
    label = ItemLabel(*p->List->Style, level, Counters);
    if (p->ListResumes && LevelNumberKind(p->ListStartType) != lstNone) start = Counters[level];
  }
  if (p->ListStartType >= 0) {
    MergeTextIndent(css);
    // A label written as text replaces the marker.
    OutStream.Add(u"<ul class=\"MsoNormal\" style=\"list-style-type: ")
        .Add(label.empty() ? p->CSSListType() : String(u"none"))
        .Add(u";");
    if (css.GetValue(u"margin-left") == u"0px") OutStream.Add(u"padding-left:0;");
    OutStream.Add(u"\"");
    // The numbering starts where the list's level says.
    if (start != 1) OutStream.Add(u" start=\"").Add(IntToStr(start)).Add(u"\"");
    OutStream.Add(u">");
  }
  if (state.HasPard) {
    TCSSStyleSet border;
    state.Border.ApplyBorderStyle(border);
    if (border.Count() > 0) {
      OutStream.Add(u"<div style=\"").Add(border.AsString()).Add(u"\">");
      HasBorderDiv = true;
    }
  }
  if (p->List) {
    MergeTextIndent(css);
    WriteParagraph(*p, Text, css, u"li", label);
  } else if (IsHeading(state)) {
    // The heading's typed number, as the source numbered it, stays its text.
    const Char tag[] = {u'h', static_cast<Char>(u'1' + state.OutlineLevel), 0};
    WriteParagraph(*p, Text, css, tag, LabelShows(state.ListText) ? StringView(state.ListText) : StringView());
  } else {
    WriteParagraph(*p, Text, css, u"p");
  }
  for (int32_t k = 0; k < p->ListCloseCount; ++k) {
    OutStream.Add(u"</ul>");
    if (k < p->ListCloseCount - 1) OutStream.Add(u"</li>");
  }
}

// --- Tables ---------------------------------------------------------------------------

void TRTFParser::WriteTable(size_t Count) {
  auto para = [&](int K) { return Window[static_cast<size_t>(K)].get(); };
  const TRTFPara& first = *para(0);
  if (HasBorderDiv && (first.Style->HasPard || first.IsRow)) {
    OutStream.Add(u"</div>");
    HasBorderDiv = false;
  }
  TOfficeTable table;
  String align;
  const int last = static_cast<int>(Count) - 1;
  for (int k = 0; k <= last; ++k) {
    const TRTFPara* p = para(k);
    if (!p->IsRow) continue;
    if (!p->TableAlign.empty()) align = p->TableAlign;
    size_t n = p->Row.size();
    if (n > 0 && p->Row[n - 1].ColPos == 0) --n;
    POfficeTableRow row = table.AddRow();
    row->Cells.reserve(n);
    for (size_t j = 0; j < n; ++j) {
      const TRTFCellProp& def = p->Row[j];
      TOfficeTableCell& cell = row->Cells.emplace_back();
      cell.Right = def.ColPos;
      cell.VMerged = def.VMerged;
      cell.Width = def.Width;
      cell.WidthUnit = def.WidthUnit;
      cell.Border = def.Border;
      cell.Style = def.Style;
    }
  }
  table.CreateColumns();

  if (align == u"right") OutStream.Add(u"<div align=\"right\">");
  OutStream.Add(u"<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ");
  if (align == u"center") OutStream.Add(u" align=\"center\"");
  OutStream.Add(u">");

  // The walk never passes the table's last paragraph, and a cell short of
  // paragraphs never takes the next row's entry.
  int k = 0;
  auto cellParagraphs = [&](bool Write) {
    while (k <= last && !para(k)->IsRow) {
      const TRTFPara* p = para(k++);
      if (Write) {
        OutStream.Add(u"<p class=\"MsoNormal\" style=\"")
            .Add(p->Style->Para.AsString())
            .Add(u"\">")
            .Add(p->Style->ListText);
        WriteParaText(*p, nullptr);
        OutStream.Add(u"</p>");
      }
      if (p->Style->IsCellEnd || p->Style->IsRowEnd) return;
    }
  };
  auto widthAttribute = [](const TOfficeTableCell& Cell) -> String {
    if (Cell.Width != 0 && Cell.WidthUnit == 2) return u" width=\"" + FormatFloatDot(u"0.#", Cell.Width / 50) + u"%\"";
    if (Cell.Width != 0 && Cell.WidthUnit == 3)
      return u" width=\"" + IntToStr(TwipsToPixels(static_cast<int32_t>(Cell.Width))) + u"\"";
    if (Cell.Width == 0 && Cell.Right != 0) return u" width=\"" + FormatFloatDot(u"0", Cell.RealWidth) + u"\"";
    return String();
  };
  for (TOfficeTableRow& row : table.Rows) {
    OutStream.Add(u"<tr>");
    if (k <= last && para(k)->IsRow) ++k;
    for (TOfficeTableCell& cell : row.Cells) {
      if (cell.VMerged) {
        cellParagraphs(false);
        continue;
      }
      cell.Border.ApplyBorderStyle(cell.Style);
      OutStream.Add(u"<td");
      if (cell.ColSpan != 1) OutStream.Add(u" colspan=\"").Add(IntToStr(cell.ColSpan)).Add(u"\"");
      if (cell.RowSpan != 1) OutStream.Add(u" rowspan=\"").Add(IntToStr(cell.RowSpan)).Add(u"\"");
      if (cell.Style.Count() > 0) OutStream.Add(u" style=\"").Add(cell.Style.AsString()).Add(u"\"");
      OutStream.Add(widthAttribute(cell)).Add(u">");
      cellParagraphs(true);
      OutStream.Add(u"</td>");
    }
    // Cells beyond the row's definitions keep their text, as cells of the
    // last definition's width; the row's end mark adds a cell only when it
    // holds text.
    const String extraWidth = row.Cells.empty() ? String() : widthAttribute(row.Cells.back());
    while (k <= last && !para(k)->IsRow) {
      const TRTFPara* p = para(k);
      if (p->Style->IsRowEnd && p->Packed.Empty()) {
        ++k;
        break;
      }
      OutStream.Add(u"<td").Add(extraWidth).Add(u">");
      cellParagraphs(true);
      OutStream.Add(u"</td>");
      if (p->Style->IsRowEnd) break;
    }
    OutStream.Add(u"</tr>");
  }
  OutStream.Add(u"</table>");
  if (align == u"right") OutStream.Add(u"</div>");
}

// --- TOfficeTable -------------------------------------------------------------------------

void TOfficeTable::AddColPos(double Value) {
  // Cols is sorted: a position within the snap distance is the one nearest
  // below or above Value.
  auto it = std::lower_bound(Cols.begin(), Cols.end(), Value - kColumnSnap,
                             [](const TOfficeTableCol& C, double V) { return C.ColPos < V; });
  if (it != Cols.end() && it->ColPos <= Value + kColumnSnap) return;
  it = std::upper_bound(Cols.begin(), Cols.end(), Value,
                        [](double V, const TOfficeTableCol& C) { return V < C.ColPos; });
  Cols.insert(it, TOfficeTableCol{Value});
}

void TOfficeTable::GetColIndex(double AColPos, double AWidth, int32_t& AColIndex, int32_t& AColSpan) const {
  AColSpan = 1;
  auto below = [](const TOfficeTableCol& C, double V) { return C.ColPos < V; };
  auto it = std::lower_bound(Cols.begin(), Cols.end(), AColPos - kColumnSnap, below);
  if (it == Cols.end() || it->ColPos > AColPos + kColumnSnap) {
    AColIndex = static_cast<int32_t>(Cols.size()) - 1;
    return;
  }
  AColIndex = static_cast<int32_t>(it - Cols.begin());
  // The end matches only strictly within the snap distance.
  const double end = AColPos + AWidth;
  auto j = std::upper_bound(it + 1, Cols.end(), end - kColumnSnap,
                            [](double V, const TOfficeTableCol& C) { return V < C.ColPos; });
  if (j != Cols.end() && j->ColPos < end + kColumnSnap && j->ColPos > end - kColumnSnap)
    AColSpan = static_cast<int32_t>(j - it);
}

POfficeTableRow TOfficeTable::AddRow() { return &Rows.emplace_back(); }

TOfficeTableCell* TOfficeTable::CellAtColumn(int32_t Col, int32_t Row) {
  if (Row < 0 || static_cast<size_t>(Row) >= Rows.size()) return nullptr;
  int64_t sum = 0;
  for (TOfficeTableCell& cell : Rows[static_cast<size_t>(Row)].Cells) {
    if (sum == Col) return &cell;
    if (sum > Col) break;
    sum += cell.ColSpan;
  }
  return nullptr;
}

void TOfficeTable::CreateColumns() {
  // Positions are collected in an ordered set: the same result as adding
  // them one by one, without the cost of inserting into the middle of the
  // array for tables of many cells.
  std::set<double> positions;
  for (const TOfficeTableCol& c : Cols) positions.insert(c.ColPos);
  auto add = [&](double Value) {
    auto it = positions.lower_bound(Value - kColumnSnap);
    if (it == positions.end() || *it > Value + kColumnSnap) positions.insert(Value);
  };
  add(0);
  for (TOfficeTableRow& row : Rows) {
    double s = 0;
    for (TOfficeTableCell& cell : row.Cells) {
      if (cell.Width != 0 && cell.WidthUnit == 3)
        cell.RealWidth = TwipsToPixels(static_cast<int32_t>(std::clamp<double>(std::round(cell.Width), INT32_MIN, INT32_MAX)));
      else if (cell.Width != 0 && cell.WidthUnit == 2)
        cell.RealWidth = cell.Width;
      else
        cell.RealWidth = std::max(0.0, cell.Right - s);
      add(s + cell.RealWidth);
      s += cell.RealWidth;
    }
  }
  Cols.clear();
  Cols.reserve(positions.size());
  for (double p : positions) Cols.push_back(TOfficeTableCol{p});

  for (TOfficeTableRow& row : Rows) {
    double s = 0;
    int32_t col = 0;
    for (TOfficeTableCell& cell : row.Cells) {
      GetColIndex(s, cell.RealWidth, col, cell.ColSpan);
      s += cell.RealWidth;
    }
  }

  // Where each cell of a row starts, for the look-ups below.
  std::vector<std::vector<int64_t>> starts(Rows.size());
  for (size_t r = 0; r < Rows.size(); ++r) {
    int64_t c = 0;
    for (const TOfficeTableCell& cell : Rows[r].Cells) {
      starts[r].push_back(c);
      c += cell.ColSpan;
    }
  }
  auto cellAt = [&](int64_t Col, size_t Row) -> TOfficeTableCell* {
    const std::vector<int64_t>& s = starts[Row];
    auto it = std::lower_bound(s.begin(), s.end(), Col);
    return it != s.end() && *it == Col ? &Rows[Row].Cells[static_cast<size_t>(it - s.begin())] : nullptr;
  };
  for (size_t r = 0; r < Rows.size(); ++r) {
    int64_t c = 0;
    for (TOfficeTableCell& cell : Rows[r].Cells) {
      cell.RowSpan = 1;
      // A merged cell writes nothing: its own span is never asked for.
      if (!cell.VMerged) {
        for (size_t below = r + 1; below < Rows.size(); ++below) {
          TOfficeTableCell* next = cellAt(c, below);
          if (!next || !next->VMerged) break;
          ++cell.RowSpan;
        }
      }
      c += cell.ColSpan;
    }
  }
}

String TOfficeTable::AsHTML() {
  CreateColumns();
  return String();
}

}  // namespace ht
