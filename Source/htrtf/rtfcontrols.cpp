// The control words of the RTF converter: paragraph and border words,
// character words and document words, each turned into CSS, HTML or a state
// change. Words not named here are ignored.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/exceptions.h"
#include "htrtf/rtfparser.h"
#include "htutils/codepages.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

String Pixels(int32_t Twips) { return IntToStr(TwipsToPixels(Twips)) + u"px"; }

// "sl": 0, 240 and 1000 mean single spacing; a negative value is exact
// spacing, shown as its percentage of a single line; a positive one at
// least single spacing.
String LineHeight(int32_t N) {
  if (N == 0 || N == 240 || N == 1000) return u"normal";
  const int64_t percent = std::llabs(static_cast<int64_t>(N)) * 100 / 240;
  return IntToStr(N < 0 ? percent : std::max<int64_t>(percent, 100)) + u"%";
}

// Half points as points with one optional decimal, and the value's
// semicolon.
String HalfPoints(int64_t N) { return FormatFloatDot(u"0.#", static_cast<double>(N) / 2) + u"pt;"; }

inline bool IsHighSurrogate(int64_t C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLowSurrogate(int64_t C) { return C >= 0xDC00 && C <= 0xDFFF; }
// A "u" parameter as a UTF-16 unit: negative values count from 65536.
inline int64_t UnicodeUnit(int32_t N) { return N < 0 ? int64_t(N) + 65536 : N; }

// Underline and strike-through share "text-decoration": each is added or
// taken out of its value on its own.
void SetDecoration(TCSSStyleSet& Style, StringView Line, bool On) {
  const String old = Style.GetValue(u"text-decoration");
  const bool under = Line == u"underline" ? On : old.find(u"underline") != String::npos;
  const bool through = Line == u"line-through" ? On : old.find(u"line-through") != String::npos;
  Style.SetValue(u"text-decoration", under && through ? u"underline line-through"
                                     : under          ? u"underline"
                                     : through        ? u"line-through"
                                                      : u"");
}

// The underline words of every style: plain, dotted, dashed, double, thick,
// wavy and words-only.
bool IsUnderlineWord(StringView Name) {
  static constexpr StringView kWords[] = {u"ul",       u"uld",     u"uldash",  u"uldashd", u"uldashdd",
                                          u"uldb",     u"ulhwave", u"ulldash", u"ulth",    u"ulthd",
                                          u"ulthdash", u"ulthdashd", u"ulthdashdd", u"ulthldash",
                                          u"ululdbwave", u"ulw",   u"ulwave"};
  for (StringView w : kWords)
    if (w == Name) return true;
  return false;
}

}  // namespace

bool TRTFParser::ParagraphControl(StringView Name, int32_t N, TCSSStyleSet& Style, TRTFBorder& Border) {
  if (Name.empty()) return false;
  const int32_t side = Border.BorderIndex;
  switch (Name[0]) {
    case u'b':
      if (Name == u"brdrt" || Name == u"brdrr" || Name == u"brdrb" || Name == u"brdrl") {
        Border.BorderIndex = Name == u"brdrt" ? 0 : Name == u"brdrr" ? 1 : Name == u"brdrb" ? 2 : 3;
      } else if (Name == u"brdrs") {
        Border.BorderWidth[side] = 1;
        Border.BorderStyle[side] = u"solid";
      } else if (Name == u"brdrdot") {
        Border.BorderWidth[side] = 1;
        Border.BorderStyle[side] = u"dotted";
      } else if (Name == u"brdrdash" || Name == u"brdrdashsm" || Name == u"brdrdashd" || Name == u"brdrdashdd") {
        Border.BorderWidth[side] = 1;
        Border.BorderStyle[side] = u"dashed";
      } else if (Name == u"brdrth" || Name == u"brdrdb") {
        Border.BorderWidth[side] = 2;
        Border.BorderStyle[side] = u"solid";
      } else if (Name == u"brdrtbl" || Name == u"brdrnone" || Name == u"brdrnil") {
        Border.BorderWidth[side] = 0;
      } else if (Name == u"brdrw") {
        Border.BorderWidth[side] = TwipsToPixels(N);
      } else if (Name == u"brdrcf") {
        if (ValidColor(N)) Border.BorderColor[side] = ColorTable[static_cast<size_t>(N)] | 0xFF000000u;
      } else {
        return false;
      }
      return true;
    case u'c':
      if (Name == u"clbrdrt" || Name == u"clbrdrr" || Name == u"clbrdrb" || Name == u"clbrdrl") {
        Border.BorderIndex = Name == u"clbrdrt" ? 0 : Name == u"clbrdrr" ? 1 : Name == u"clbrdrb" ? 2 : 3;
      } else if (Name == u"cbpat") {
        if (N == 0)
          Style.SetValue(u"background-color", u"");
        else if (N > 0 && ValidColor(N))
          Style.SetValue(u"background-color", ColorText(N));
      } else if (Name == u"clcbpat") {
        if (N > 0 && ValidColor(N) && Style.GetValue(u"background-color").empty())
          Style.SetValue(u"background-color", ColorText(N));
      } else if (Name == u"clcfpat") {
        if (ValidColor(N)) Style.SetValue(u"background-color", ColorText(N));
      } else {
        return false;
      }
      return true;
    case u'f':
      if (Name != u"fi") return false;
      Style.SetValue(u"text-indent", IntToStr(N / 20) + u"pt");
      return true;
    case u'l':
      if (Name == u"li") {
        Style.SetValue(u"margin-left", Pixels(N));
      } else if (Name == u"line") {
        AddText(u"<br/>");
        ParaHasText = true;
      } else {
        return false;
      }
      return true;
    case u'q':
      if (Name == u"qr")
        Style.SetValue(u"text-align", u"right");
      else if (Name == u"qc")
        Style.SetValue(u"text-align", u"center");
      else if (Name == u"qj")
        Style.SetValue(u"text-align", u"justify");
      else if (Name == u"ql")
        Style.SetValue(u"text-align", u"left");
      else
        return false;
      return true;
    case u's':
      if (Name == u"sb")
        Style.SetValue(u"margin-top", Pixels(N));
      else if (Name == u"sa")
        Style.SetValue(u"margin-bottom", Pixels(N));
      else if (Name == u"sl")
        Style.SetValue(u"line-height", LineHeight(N));
      else
        return false;
      return true;
    case u't':
      if (Name != u"trqc" && Name != u"trql" && Name != u"trqr") return false;
      if (!InTRowd || !RowPara) return false;
      RowPara->TableAlign = Name == u"trqc" ? u"center" : Name == u"trql" ? u"left" : u"right";
      return true;
    default:
      return false;
  }
}

bool TRTFParser::CharacterControl(StringView Name, int32_t N, TCSSStyleSet& Style) {
  if (Name.empty()) return false;
  // Sets Property to Value for N other than 0, removes it for 0.
  auto toggle = [&](StringView Property, StringView Value) {
    FlushText();
    Style.SetValue(Property, N != 0 ? Value : StringView());
  };
  switch (Name[0]) {
    case u'a':
      if (Name != u"ab" && Name != u"ai") return false;
      // Style definitions keep no complex-script state.
      if (&Style != &State->Span) return true;
      FlushText();
      (Name == u"ab" ? State->CSBold : State->CSItalic) = N != 0;
      return true;
    case u'b':
      if (Name != u"b") return false;
      toggle(u"font-weight", u"bold");
      return true;
    case u'c':
      if (Name == u"caps") {
        toggle(u"text-transform", u"uppercase");
      } else if (Name == u"cf") {
        FlushText();
        // An entry of 0 is the automatic colour as well as black: no colour.
        if (N == 0 || (N > 0 && ValidColor(N) && ColorTable[static_cast<size_t>(N)] == 0))
          Style.SetValue(u"color", u"");
        else if (N > 0 && ValidColor(N))
          Style.SetValue(u"color", ColorText(N));
      } else {
        return false;
      }
      return true;
    case u'd':
      if (Name != u"dn") return false;
      Shift(Style, N);
      return true;
    case u'e':
      if (Name != u"embo") return false;
      toggle(u"text-shadow", u"-1px -1px white");
      return true;
    case u'f':
      if (Name == u"fs") {
        FlushText();
        Style.SetValue(u"font-size", IntToStr(N / 2) + u"pt");
      } else if (Name == u"f") {
        FlushText();
        if (TRTFFont* font = FindFont(IntToStr(N))) {
          Style.SetValue(u"font-family", u"'" + font->FontName + u"'");
          FTokenizer.Font = font;
        }
      } else {
        return false;
      }
      return true;
    case u'h':
      if (Name != u"highlight") return false;
      FlushText();
      Style.SetValue(u"background-color", N > 0 && ValidColor(N) ? ColorText(N) : String());
      return true;
    case u'i':
      if (Name != u"i") return false;
      toggle(u"font-style", u"italic");
      return true;
    case u'l':
      if (Name != u"ltrch") return false;
      SetDirection(Style, false);
      return true;
    case u'r':
      if (Name != u"rtlch") return false;
      SetDirection(Style, true);
      return true;
    case u's':
      if (Name == u"sub" || Name == u"super") {
        FlushText();
        FontAlignBeforeSubSuper = Style.GetValue(u"vertical-align");
        FontSizeBeforeSubSuper = Style.GetValue(u"font-size");
        Style.SetValue(u"vertical-align", Name);
        Style.SetValue(u"font-size", u".83em");
      } else if (Name == u"strike" || Name == u"striked") {
        FlushText();
        SetDecoration(Style, u"line-through", N != 0);
      } else {
        return false;
      }
      return true;
    case u'u':
      if (IsUnderlineWord(Name)) {
        FlushText();
        SetDecoration(Style, u"underline", N != 0);
      } else if (Name == u"ulnone") {
        FlushText();
        SetDecoration(Style, u"underline", false);
      } else if (Name == u"up") {
        Shift(Style, -int64_t(N));
      } else {
        return false;
      }
      return true;
    default:
      return false;
  }
}

void TRTFParser::Shift(TCSSStyleSet& Style, int64_t Down) {
  FlushText();
  if (&Style == &State->Span) {
    // The size the text is raised from: the text before it, whether the
    // writer set the smaller size before the shift or after it.
    const String now = Style.GetValue(u"font-size");
    State->ShiftBaseSize = FontPoints(now) < FontPoints(TextSize) ? TextSize : now;
  }
  Style.SetValue(u"position", u"relative");
  Style.SetValue(u"top", HalfPoints(Down));
}

void TRTFParser::SetDirection(TCSSStyleSet& Style, bool Rtl) {
  const StringView value = Rtl ? u"rtl" : u"";
  if (Style.GetValue(u"direction") == value) return;
  // Text pending from before the word (an earlier group's included) keeps
  // its own direction; flushing only on a change leaves runs of one
  // direction whole.
  if (&Style == &State->Span) FlushText();
  Style.SetValue(u"direction", value);
}

void TRTFParser::UnicodeChar(int32_t N) {
  for (;;) {
    const int64_t code = UnicodeUnit(N);
    FTokenizer.SkipUnicodeFallback();
    ParaHasText = true;
    if (IsHighSurrogate(code)) {
      // Writers may change the fallback count between the halves.
      while (FTokenizer.NextIsControlWord(u"uc") && FTokenizer.NextToken())
        FTokenizer.UnicodeSymbolTail = FTokenizer.Token.Param;
    }
    if (IsHighSurrogate(code) && FTokenizer.NextIsControlWord(u"u") && FTokenizer.NextToken()) {
      // A character outside the basic plane comes as two words: one
      // reference to the whole character.
      const int64_t low = UnicodeUnit(FTokenizer.Token.Param);
      if (IsLowSurrogate(low)) {
        FTokenizer.SkipUnicodeFallback();
        AddText(u"&#" + IntToStr(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)) + u";");
        return;
      }
      AddText(u"&#65533;");
      N = FTokenizer.Token.Param;
      continue;
    }
    const bool valid = code > 0 && code <= 0xFFFF && !IsHighSurrogate(code) && !IsLowSurrogate(code);
    AddText(u"&#" + IntToStr(valid ? code : 0xFFFD) + u";");
    return;
  }
}

// The control words that are neither paragraph nor character formatting,
// grouped by concern. Each claims its word outright; the driver looks the
// word up in one table sorted once by name.
struct TRTFControlWords {
  using THandler = void (*)(TRTFParser& P, int32_t N);
  struct TEntry {
    StringView Name;
    THandler Handler;
  };

  // Words that stand for a character or a run of text.
  static std::span<const TEntry> Characters() {
    static constexpr TEntry kWords[] = {
        {u"bullet", [](TRTFParser& P, int32_t) { P.AddText(u"&#8226;"); }},
        {u"emdash", [](TRTFParser& P, int32_t) { P.AddText(u"&#8212;"); }},
        {u"endash", [](TRTFParser& P, int32_t) { P.AddText(u"&#8211;"); }},
        {u"enspace", [](TRTFParser& P, int32_t) { P.AddText(u"&#8194;"); }},
        {u"emspace", [](TRTFParser& P, int32_t) { P.AddText(u"&#8195;"); }},
        {u"qmspace", [](TRTFParser& P, int32_t) { P.AddText(u"&#8197;"); }},
        // Joiners keep neighbouring letters apart or together as written.
        {u"zwj", [](TRTFParser& P, int32_t) { P.AddText(u"&#8205;"); }},
        {u"zwnj", [](TRTFParser& P, int32_t) { P.AddText(u"&#8204;"); }},
        {u"lquote", [](TRTFParser& P, int32_t) { P.AddText(u"&#8216;"); }},
        {u"ldblquote", [](TRTFParser& P, int32_t) { P.AddText(u"&#8220;"); }},
        {u"rquote", [](TRTFParser& P, int32_t) { P.AddText(u"&#8217;"); }},
        {u"rdblquote", [](TRTFParser& P, int32_t) { P.AddText(u"&#8221;"); }},
        {u"tab",
         [](TRTFParser& P, int32_t) {
           P.AddText(u"<span style=\"font-family: Arial\">&nbsp; &nbsp; </span>");
           P.ParaHasText = true;
         }},
        {u"u", [](TRTFParser& P, int32_t N) { P.UnicodeChar(N); }},
        {u"uc", [](TRTFParser& P, int32_t N) { P.FTokenizer.UnicodeSymbolTail = N; }},
    };
    return kWords;
  }

  // Words that change the character state beyond the span's style.
  static std::span<const TEntry> CharacterState() {
    static constexpr TEntry kWords[] = {
        {u"deleted", [](TRTFParser& P, int32_t) { P.State->Deleted = true; }},
        {u"lang",
         [](TRTFParser& P, int32_t N) {
           // A language whose code page the platform lacks keeps the current
           // one rather than failing the whole document.
           const int32_t cp = P.LanguageCodePage(N);
           if (IsCodePageSupported(cp)) P.SetCodePage(cp);
         }},
        {u"nosupersub",
         [](TRTFParser& P, int32_t) {
           P.FlushText();
           if (P.State->Span.GetValue(u"font-size") != P.FontSizeBeforeSubSuper) {
             P.FlushText();
             P.State->Span.SetValue(u"font-size", P.FontSizeBeforeSubSuper);
           }
           if (P.State->Span.GetValue(u"vertical-align") != P.FontAlignBeforeSubSuper) {
             P.FlushText();
             P.State->Span.SetValue(u"vertical-align", P.FontAlignBeforeSubSuper);
           }
         }},
        {u"plain",
         [](TRTFParser& P, int32_t) {
           P.FlushText();
           P.SetCodePage(P.FDocCodePage);
           P.State->Span.Clear();
           // The complex-script emphasis and the size a shift started from
           // are character formatting too.
           P.State->CSBold = P.State->CSItalic = false;
           P.State->ShiftBaseSize.clear();
         }},
    };
    return kWords;
  }

  // Paragraph breaks, resets, styles and lists.
  static std::span<const TEntry> Paragraphs() {
    static constexpr TEntry kWords[] = {
        {u"par",
         [](TRTFParser& P, int32_t) {
           P.FlushText();
           P.EndParagraph();
         }},
        {u"pard",
         [](TRTFParser& P, int32_t) {
           P.FlushText();
           P.State->Para.Clear();
           P.HasPard = true;
           if (!P.InTRowd) P.State->InTable = false;
           P.InTRowd = false;
           P.State->ListLevel = 0;
           P.State->ListID = 0;
           P.State->OutlineLevel = -1;
           P.State->Border.Clear();
           P.SetCodePage(P.FDocCodePage);
           if (!P.FontTable.empty()) {
             TRTFFont* font = P.FindFont(u"fhiminor");
             if (!font) font = P.FindFont(IntToStr(P.DefFont));
             if (font) P.State->Para.SetValue(u"font-family", font->FontName);
           }
         }},
        {u"page", [](TRTFParser& P, int32_t) { P.EndParagraphWithText(); }},
        {u"sect", [](TRTFParser& P, int32_t) { P.EndParagraphWithText(); }},
        {u"s",
         [](TRTFParser& P, int32_t N) {
           if (auto it = P.Styles.find(u"s" + IntToStr(N)); it != P.Styles.end()) {
             P.State->Para = it->second->Para;
             P.State->Border.Assign(it->second->Border);
             P.State->OutlineLevel = it->second->OutlineLevel;
           }
         }},
        // RTF has nine list levels; no run may open or close more.
        {u"ilvl", [](TRTFParser& P, int32_t N) { P.State->ListLevel = std::clamp(N, 0, 8); }},
        {u"ls", [](TRTFParser& P, int32_t N) { P.State->ListID = N; }},
        {u"outlinelevel", [](TRTFParser& P, int32_t N) { P.State->OutlineLevel = N; }},
        {u"contextualspace", [](TRTFParser&, int32_t) {}},
    };
    return kWords;
  }

  // Rows and the cells of the row being defined.
  static std::span<const TEntry> Tables() {
    static constexpr TEntry kWords[] = {
        {u"cell",
         [](TRTFParser& P, int32_t) {
           P.State->IsCellEnd = true;
           P.FlushText();
           P.EndParagraph();
         }},
        {u"cellx",
         [](TRTFParser& P, int32_t N) {
           if (TRTFCellProp* cell = P.CurrentCellProp()) {
             cell->ColPos = TwipsToPixels(N);
             ++P.CellIndex;
           }
         }},
        {u"clwWidth",
         [](TRTFParser& P, int32_t N) {
           if (TRTFCellProp* cell = P.CurrentCellProp()) cell->Width = N;
         }},
        {u"clftsWidth",
         [](TRTFParser& P, int32_t N) {
           if (TRTFCellProp* cell = P.CurrentCellProp()) cell->WidthUnit = N;
         }},
        {u"clvmrg",
         [](TRTFParser& P, int32_t) {
           if (TRTFCellProp* cell = P.CurrentCellProp()) cell->VMerged = true;
         }},
        {u"intbl",
         [](TRTFParser& P, int32_t) {
           P.State->InTable = true;
           if (!P.RowPara) P.NewRowPara();
         }},
        {u"lastrow", [](TRTFParser& P, int32_t) { P.State->IsLastRow = true; }},
        {u"nestcell",
         [](TRTFParser& P, int32_t) {
           // A cell of a table nested in a cell: its text stays a paragraph
           // of the outer cell instead of running into the next cell's.
           P.FlushText();
           P.EndParagraph();
         }},
        {u"row",
         [](TRTFParser& P, int32_t) {
           P.RowPara = nullptr;
           P.State->IsRowEnd = true;
           P.EndParagraph();
           P.State->InTable = false;
           P.InTRowd = false;
         }},
        {u"trowd",
         [](TRTFParser& P, int32_t) {
           P.InTRowd = true;
           P.CellIndex = 0;
           if (!P.RowPara) P.NewRowPara();
         }},
    };
    return kWords;
  }

  // Notes, fields, list text and embedded objects.
  static std::span<const TEntry> Destinations() {
    static constexpr TEntry kWords[] = {
        {u"chftn",
         [](TRTFParser& P, int32_t) {
           // The automatic note mark: the number of the note that follows
           // it, or inside a note that note's own.
           P.AddText(P.NoteMark(P.Note ? P.NoteCount : P.NoteCount + 1));
           P.ParaHasText = true;
         }},
        {u"ftnalt",
         [](TRTFParser& P, int32_t) {
           // The note being read is an endnote.
           if (P.Note) P.NoteIsEnd.back() = true;
         }},
        {u"fldinst",
         [](TRTFParser& P, int32_t) {
           // The instruction is dropped; a brace in its place still counts.
           if (P.FTokenizer.NextToken()) {
             if (P.FTokenizer.Token.CType == rtGroupStart)
               P.PushGroup(String());
             else if (P.FTokenizer.Token.CType == rtGroupEnd)
               P.CloseGroup();
           }
         }},
        {u"pntext", [](TRTFParser& P, int32_t) { P.SkipGroup(); }},
        {u"objattph", [](TRTFParser& P, int32_t) { P.AddText(u"<img src=\"_embedded\"/>"); }},
        {u"htmlrtf", [](TRTFParser&, int32_t) {}},
    };
    return kWords;
  }

  // Document-wide settings.
  static std::span<const TEntry> Document() {
    static constexpr TEntry kWords[] = {
        {u"ansicpg",
         [](TRTFParser& P, int32_t N) {
           P.FDocCodePage = N < 0 ? (N & 0xFFFF) : N;
           P.SetCodePage(P.FDocCodePage);
         }},
        {u"deff", [](TRTFParser& P, int32_t N) { P.DefFont = N; }},
        {u"margl", [](TRTFParser& P, int32_t N) { P.BodyMargins[3] = TwipsToPixels(N); }},
        {u"margr", [](TRTFParser& P, int32_t N) { P.BodyMargins[1] = TwipsToPixels(N); }},
        {u"margt", [](TRTFParser& P, int32_t N) { P.BodyMargins[0] = TwipsToPixels(N); }},
        {u"margb", [](TRTFParser& P, int32_t N) { P.BodyMargins[2] = TwipsToPixels(N); }},
    };
    return kWords;
  }

  // The handler of Name, or null. The table is built on first use only.
  static THandler Find(StringView Name) {
    static const std::vector<TEntry> kTable = [] {
      std::vector<TEntry> all;
      for (std::span<const TEntry> group :
           {Characters(), CharacterState(), Paragraphs(), Tables(), Destinations(), Document()})
        all.insert(all.end(), group.begin(), group.end());
      std::sort(all.begin(), all.end(), [](const TEntry& A, const TEntry& B) { return A.Name < B.Name; });
      return all;
    }();
    auto it = std::lower_bound(kTable.begin(), kTable.end(), Name,
                               [](const TEntry& E, StringView N) { return E.Name < N; });
    return it != kTable.end() && it->Name == Name ? it->Handler : nullptr;
  }
};

bool TRTFParser::ControlWord() {
  const TRTFToken& t = FTokenizer.Token;
  const String name = t.Name;
  const int32_t n = t.Param;
  if (name.empty()) return false;

  // Inside a row definition paragraph words describe the current cell.
  if (InTRowd) {
    if (TRTFCellProp* cell = CurrentCellProp()) {
      if (ParagraphControl(name, n, cell->Style, cell->Border)) return true;
    }
  } else if (ParagraphControl(name, n, State->Para, State->Border)) {
    return true;
  }
  if (CharacterControl(name, n, State->Span)) return true;

  if (TRTFControlWords::THandler handler = TRTFControlWords::Find(name)) {
    handler(*this, n);
    return true;
  }
  // Note numbering: the format's name follows the prefix.
  if (name.starts_with(u"aftnn")) return NoteFormat(StringView(name).substr(5), EndnoteFormat);
  if (name.starts_with(u"ftnn")) return NoteFormat(StringView(name).substr(4), FootnoteFormat);
  return false;
}

}  // namespace ht
