// DOCX formatting: properties to CSS, the style sheet and page rule, style
// chains and numbering labels.
#include <unordered_set>

#include "htmlpars/serialize.h"
#include "htrtf/docxconverter.h"
#include "htrtf/docxnodes.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

using namespace docx;

namespace {

constexpr char16_t kCRLF[] = u"\r\n";

// These are the containers whose children PropsToCSS understands. The conditional "w:tblStylePr"
// of a table style is not among them, because WriteStyleRule gives it a selector of its own.
bool IsPropertiesTag(StringView T) {
  return T == u"w:pPr" || T == u"w:rPr" || T == u"w:tblPr" || T == u"w:tcPr" || T == u"w:trPr";
}

// A toggle of run formatting; "none" also switches it off.
bool ToggleOn(StringView Val) { return IsOn(Val) && Val != u"none"; }

// "#rrggbb" of an opaque colour; empty for anything else, so that no text
// of the package reaches the CSS.
String ColorCSS(StringView Text) {
  const uint32_t c = ParseHtmlColor(Text);
  // The top byte of the parsed value is the alpha channel, so 0xFF means fully opaque.
  return c >> 24 == 0xFF ? ColorToHtml(c) : String();
}

// The package writes its colours without a leading "#", so exactly six digits are tested here and
// the caller adds the sign.
bool IsHex6(StringView S) {
  if (S.size() != 6) return false;
  for (Char c : S)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
  return true;
}

// The CSS side of a border or margin element ("w:start" is the left and
// "w:end" the right side); empty for the others.
StringView SideOf(StringView Tag) {
  if (Tag == u"w:top") return u"top";
  if (Tag == u"w:left" || Tag == u"w:start") return u"left";
  if (Tag == u"w:bottom") return u"bottom";
  if (Tag == u"w:right" || Tag == u"w:end") return u"right";
  return {};
}

// Greedy conversion: the table falls in value and holds the subtractive pairs, so 1994 takes m,
// cm, xc and iv and gives "mcmxciv". V below 1 gives an empty text. DOCXNumberText passes only 1
// to 3999, which also bounds the run of "m".
String Roman(int32_t V, bool Upper) {
  static constexpr struct {
    int32_t Value;
    const char16_t* Text;
  } kDigits[] = {{1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"},
                 {40, u"xl"},  {10, u"x"},   {9, u"ix"},  {5, u"v"},    {4, u"iv"},  {1, u"i"}};
  String r;
  for (const auto& d : kDigits)
    for (; V >= d.Value; V -= d.Value) r += d.Text;
  return Upper ? UpperCase(r) : r;
}

}  // namespace

// --- properties ------------------------------------------------------------------

String TDOCXConverter::FormatScaled(StringView Value, double Divisor) {
  // A missing or non-integer value counts as 0, so callers that must tell "absent" from "zero"
  // test the attribute first. For example "21" with divisor 2 gives "10.5". A negative divisor
  // turns the sign round.
  return FormatFloatDot(u"0.#", static_cast<double>(IntegerOr(Value, 0)) / Divisor);
}

String TDOCXConverter::DOCXColor(TDocxNode* E) {
  const String v = Val(E);
  return v == u"auto" ? String(u"black") : ColorCSS(v);
}

String TDOCXConverter::BorderToCSS(TDocxNode* E) {
  // Only dashed, dotted and the two "no border" values are told apart; every other style, a
  // missing one included, is drawn solid. "none" returns at once because width and colour would
  // have no meaning after it.
  const String v = Val(E);
  String r;
  if (v == u"dashed")
    r = u"dashed";
  else if (v == u"dotted")
    r = u"dotted";
  else if (v == u"nil" || v == u"none")
    return u"none";
  else
    r = u"solid";
  // Six hexadecimal digits stand as written; anything else only when it
  // reads as a colour, so that no text of the package reaches the CSS.
  const String color = E->GetAttribute(u"w:color");
  if (color == u"auto")
    r += u" black";
  else if (IsHex6(color))
    r += u" #" + color;
  else if (String css = ColorCSS(color); !color.empty() && !css.empty())
    r += u" " + css;
  // Border widths are in eighths of a point: a "w:sz" of 4 gives 0.5pt. Without the attribute the
  // width is 0pt.
  r += u" " + FormatScaled(E->GetAttribute(u"w:sz"), 8) + u"pt";
  return r;
}

String TDOCXConverter::BordersToCSS(TDocxNode* E) {
  String r;
  ForChildren(E, [&](TDocxNode* c) {
    const StringView side = SideOf(c->FTag);
    if (side.empty()) return;
    r += u"border-" + String(side) + u": " + BorderToCSS(c) + u";";
  });
  return r;
}

String TDOCXConverter::MarginsToCSS(TDocxNode* E) {
  String r;
  ForChildren(E, [&](TDocxNode* c) {
    const StringView side = SideOf(c->FTag);
    if (side.empty()) return;
    // Margins are in twentieths of a point, so a "w:w" of 108 becomes 5.4pt.
    r += u"padding-" + String(side) + u": " + FormatScaled(c->GetAttribute(u"w:w"), 20) + u"pt;";
  });
  return r;
}

namespace {

// Underline and strike-through share one declaration.
void AddDecoration(String& Css, StringView Line) {
  // In CSS a second text-decoration declaration would replace the first. The new line is therefore
  // inserted before the semicolon of the existing one: "text-decoration: underline;" plus
  // line-through becomes "text-decoration: underline line-through;".
  constexpr StringView kDecoration = u"text-decoration: ";
  const size_t at = Css.find(kDecoration);
  if (at == String::npos) {
    Css.append(kDecoration).append(Line).append(u";");
    return;
  }
  const size_t end = Css.find(u';', at);
  const StringView value = StringView(Css).substr(at + kDecoration.size(), end - at - kDecoration.size());
  // "w:strike" and "w:dstrike" both ask for line-through, and the word must not be repeated when a
  // run has both.
  if (value.find(Line) != StringView::npos) return;
  Css.insert(end == String::npos ? Css.size() : end, String(u" ") + String(Line));
}

}  // namespace

// Returns the CSS that belongs on the element itself. Whatever other steps of the walk need goes
// into members instead: style id, column and row spans, numbering, table borders, cell paddings
// and text frame. With AsState the indents go to members too, and with IsDefault some paragraph
// measures are also collected for the ".docpara" rule. A call made only for its text still changes
// those members.
String TDOCXConverter::PropsToCSS(TDocxNode* E, bool AsState, bool IsDefault) {
  String r;
  TDocxNode* position = nullptr;
  ForChildren(E, [&](TDocxNode* c) {
    const StringView t = c->FTag;
    const String val = Val(c);
    // A toggle element without "w:val" is on, since ToggleOn refuses only "0", "false", "off" and
    // "none".
    auto toggle = [&](StringView Css) {
      if (ToggleOn(val)) r += Css;
    };
    if (t == u"w:jc") {
      if (val == u"end" || val == u"right") r += u"text-align: right;";
      else if (val == u"center") r += u"text-align: center;";
      else if (val == u"both") r += u"text-align: justify;";
    } else if (t == u"w:pBdr" || t == u"w:tcBorders") {
      r += BordersToCSS(c);
    } else if (t == u"w:tcMar") {
      r += MarginsToCSS(c);
    } else if (t == u"w:tblCellMar") {
      // Table-wide cell margins and borders are kept apart from the returned text because they
      // concern the cells and not the table element. They are assigned, not appended, so a later
      // style in a chain replaces the whole set.
      fCellPaddings = MarginsToCSS(c);
    } else if (t == u"w:tblBorders") {
      fCellBorder = BordersToCSS(c);
    } else if (t == u"w:pStyle" || t == u"w:rStyle" || t == u"w:tblStyle" || t == u"w:tcStyle") {
      fTagClass = val;
    } else if (t == u"w:textAlignment") {
      if (val == u"top") r += u"vertical-align: top;";
      else if (val == u"bottom") r += u"vertical-align: bottom;";
      else if (val == u"center") r += u"vertical-align: middle;";
    } else if (t == u"w:ind") {
      auto measure = [&](StringView Name, double Divisor, String& Out) {
        const String v = c->GetAttribute(Name);
        if (v.empty()) return false;
        Out = FormatScaled(v, Divisor);
        return true;
      };
      String v;
      // As state, an attribute that is absent leaves the member alone, so a value from a more
      // basic style survives until a derived style overrides it. "w:left" is read after "w:start"
      // and "w:right" after "w:end", so the second of each pair wins when both are present.
      if (AsState) {
        if (measure(u"w:start", 20, v)) fParaStart = u" margin-left: " + v + u"pt;";
        if (measure(u"w:left", 20, v)) fParaStart = u" margin-left: " + v + u"pt;";
        if (measure(u"w:end", 20, v)) fParaEnd = u" margin-right: " + v + u"pt;";
        if (measure(u"w:right", 20, v)) fParaEnd = u" margin-right: " + v + u"pt;";
        // A hanging indent moves the first line to the left, hence the negative divisor: 360
        // becomes -18pt. It is tried first, so "w:firstLine" counts only when "w:hanging" is
        // absent.
        if (measure(u"w:hanging", -20, v) || measure(u"w:firstLine", 20, v))
          fParaIdent = u" text-indent: " + v + u"pt;";
      } else {
        // Both names may append a declaration. The later one wins in CSS, which gives "w:left" the
        // same precedence as in the state branch.
        for (StringView side : {u"w:start", u"w:left"})
          if (measure(side, 20, v)) {
            r += u" margin-left: " + v + u"pt;";
            if (IsDefault) fDefaultParaStyle += u" margin-left: " + v + u"pt;";
          }
        for (StringView side : {u"w:end", u"w:right"})
          if (measure(side, 20, v)) r += u" margin-right: " + v + u"pt;";
        if (measure(u"w:hanging", -20, v)) {
          r += u" text-indent: " + v + u"pt;";
          if (IsDefault) fDefaultParaStyle += u" text-indent: " + v + u"pt;";
        } else if (measure(u"w:firstLine", 20, v)) {
          r += u" text-indent: " + v + u"pt;";
        }
      }
    } else if (t == u"w:spacing") {
      const String before = c->GetAttribute(u"w:before"), after = c->GetAttribute(u"w:after"),
                   line = c->GetAttribute(u"w:line");
      // The measures of the document defaults are written twice: into the returned text for the
      // "html, body" rule and into fDefaultParaStyle, as margins do not inherit from body to the
      // paragraphs.
      if (!before.empty()) {
        r += u" margin-top: " + FormatScaled(before, 20) + u"pt;";
        if (IsDefault) fDefaultParaStyle += u"margin-top: " + FormatScaled(before, 20) + u"pt;";
      }
      if (!after.empty()) {
        r += u" margin-bottom: " + FormatScaled(after, 20) + u"pt;";
        if (IsDefault) fDefaultParaStyle += u" margin-bottom: " + FormatScaled(after, 20) + u"pt;";
      }
      // 240 stands for single spacing and maps to 1.2; the formula shifts every other value from
      // there. For example 360 gives (360 - 240) / 240 + 1.2 = 1.7.
      if (line == u"240")
        r += u"line-height: 1.2;";
      else if (!line.empty())
        r += u" line-height: " +
             FormatFloatDot(u"0.#", (static_cast<double>(IntegerOr(line, 0)) - 240) / 240 + 1.2) + u";";
    } else if (t == u"w:rFonts") {
      const String font = CleanFontName(c->GetAttribute(u"w:ascii"));
      if (!font.empty()) r += u" font-family: '" + font + u"';";
    } else if (t == u"w:wordWrap") {
      if (val == u"off") r += u" white-space: nowrap;";
    } else if (t == u"w:noWrap") {
      // The text direction is looked up among the siblings in E, so the order of the two elements
      // does not matter.
      if (IsOn(val) && Val(Child(E, u"w:textDirection")) != u"btLr") r += u" white-space: nowrap;";
    } else if (t == u"w:b") {
      toggle(u"font-weight: bold;");
    } else if (t == u"w:i") {
      toggle(u"font-style: italic;");
    } else if (t == u"w:bCs" || t == u"w:iCs") {
      // Complex-script emphasis shows on runs of right-to-left text.
      const TDocxNode* rtl = Child(E, u"w:rtl");
      // A "w:rtl" element without a value counts as on, but a missing element does not. The
      // pointer has to be tested first because Val gives the same empty text for both.
      if (rtl && IsOn(Val(rtl)) && ToggleOn(val))
        r += t == u"w:bCs" ? u"font-weight: bold;" : u"font-style: italic;";
    } else if (t == u"w:u") {
      if (val != u"0" && val != u"none") AddDecoration(r, u"underline");
    } else if (t == u"w:strike" || t == u"w:dstrike") {
      if (ToggleOn(val)) AddDecoration(r, u"line-through");
    } else if (t == u"w:caps") {
      toggle(u" text-transform: uppercase;");
    } else if (t == u"w:smallCaps") {
      toggle(u" font-variant: small-caps;");
    } else if (t == u"w:emboss") {
      toggle(u"text-shadow: 1px 1px 2px white;");
    } else if (t == u"w:imprint") {
      toggle(u"text-shadow: -1px -1px 2px white;");
    } else if (t == u"w:bdr") {
      r += u"border: " + BorderToCSS(c) + u";";
    } else if (t == u"w:color") {
      if (String color = DOCXColor(c); !color.empty()) r += u"color: " + color + u";";
    } else if (t == u"w:shd") {
      const String fill = c->GetAttribute(u"w:fill");
      if (fill == u"auto")
        r += u"background-color: inherit;";
      else if (String color = ColorCSS(fill); !fill.empty() && !color.empty())
        r += u"background-color: " + color + u";";
    } else if (t == u"w:highlight") {
      if (val == u"auto")
        r += u"background-color: inherit;";
      else if (String color = ColorCSS(val); !val.empty() && !color.empty())
        r += u"background-color: " + color + u";";
    } else if (t == u"w:rtl") {
      if (IsOn(val)) r += u"direction: rtl;";
    } else if (t == u"w:sz") {
      r += u"font-size: " + FormatScaled(val, 2) + u"pt;";
    } else if (t == u"w:vanish") {
      if (IsOn(val)) r += u"display: none;";
    } else if (t == u"w:vertAlign") {
      if (val == u"subscript") r += u"vertical-align: sub;";
      else if (val == u"superscript") r += u"vertical-align: super;";
    } else if (t == u"w:position") {
      // Only remembered here: the shift depends on the run's size and on any vertical-align
      // declaration, and either may come from a later sibling.
      position = c;
    } else if (t == u"w:gridSpan") {
      fColSpan = val;
    } else if (t == u"w:vMerge") {
      // A vertical merge without a value continues the cell above, so anything but "restart"
      // counts as a continuation.
      if (val == u"restart")
        fRowSpanStart = true;
      else
        fRowSpanContinue = true;
    } else if (t == u"w:numPr") {
      // Numbering id "0" removes numbering, including one set earlier by a more basic style. A
      // missing id or level leaves the current one as it is, so a paragraph can change its level
      // and keep the list of its style.
      const String id = Val(Child(c, u"w:numId")), level = Val(Child(c, u"w:ilvl"));
      if (id == u"0")
        fNumID.clear();
      else if (!id.empty())
        fNumID = id;
      if (!level.empty()) fNumLevel = level;
    } else if (t == u"w:tblW" || t == u"w:tcW") {
      const String type = c->GetAttribute(u"w:type"), w = c->GetAttribute(u"w:w");
      // A cell width of 0 sets no width, so no declaration is written for it; otherwise the cell
      // would be forced to nothing. The return leaves only this element's turn of the loop.
      if (t == u"w:tcW" && w == u"0") return;
      // Percentages come in fiftieths of a percent (5000 is 100%) and "dxa" in twentieths of a
      // point (9000 is 450pt). Any other type writes no width.
      if (type == u"pct")
        r += u" width: " + FormatScaled(w, 50) + u"%;";
      else if (type == u"dxa")
        r += u" width: " + FormatScaled(w, 20) + u"pt;";
    } else if (t == u"w:framePr") {
      // The frame's position is not part of the returned CSS; it waits in TextFrameProps, and each
      // new frame replaces the previous text as a whole.
      String frame = u"position: absolute;";
      const String x = c->GetAttribute(u"w:x"), y = c->GetAttribute(u"w:y"), w = c->GetAttribute(u"w:w"),
                   h = c->GetAttribute(u"w:h");
      if (!x.empty()) frame += u"left: " + FormatScaled(x, 20) + u"pt;";
      if (!y.empty()) {
        // Each page break written so far moves the frame one page down.
        const double top = static_cast<double>(IntegerOr(y, 0)) / 20 + static_cast<double>(fPageNum) * 80640 / 96;
        // One counted page is 80640 / 96 = 840 points. A "w:y" of 1440 after one page break
        // therefore gives 72 + 840 = 912pt.
        frame += u"top: " + IntToStr(RoundEven(top)) + u"pt;";
      }
      if (!w.empty()) frame += u"width: " + FormatScaled(w, 20) + u"pt;";
      if (!h.empty()) frame += u"height: " + FormatScaled(h, 20) + u"pt;";
      TextFrameProps = frame;
    } else if (t == u"w:keepLines") {
      if (IsOn(val)) r += u" page-break-inside: avoid;";
    } else if (t == u"w:pageBreakBefore") {
      if (IsOn(val)) {
        r += u" page-break-before: always;";
        ++fPageNum;
      }
    } else if (t == u"w:webHidden") {
      if (IsOn(val)) r += u"display: none;";
    }
  });
  // This must come after the loop: ShiftToCSS searches the finished text for a vertical-align
  // declaration. With several "w:position" elements the last one counts.
  if (position) r += ShiftToCSS(E, Val(position), r);
  return r;
}

// --- style sheet and page rule ---------------------------------------------------

void TDOCXConverter::WritePrologue() {
  fOut->Add(u"<style type=\"text/css\">").Add(kCRLF);
  fOut->Add(
      u" html {background: silver;} body {max-width: 1160px; margin-left: auto; margin-right: auto; padding: 20px; "
      u"background: white}");
  fOut->Add(u".pageheader {position: running(heading); text-align: center; font-size: 10px; left: 5%; width: 90%; }")
      .Add(kCRLF);
  fOut->Add(u".pagefooter {position: running(footer); text-align: center; font-size: 10px; left: 5%; width: 90%; }")
      .Add(kCRLF);
  fOut->Add(u".pagenum:before {content:counter(page)}");
  String margins;
  if (TDocxNode* pgMar = ChildPath(ChildPath(fDoc->Root(), u"w:body/w:sectPr"), u"w:pgMar")) {
    static constexpr StringView kSides[][2] = {{u"w:left", u"margin-left: "},
                                              {u"w:right", u"margin-right: "},
                                              {u"w:top", u"margin-top: "},
                                              {u"w:bottom", u"margin-bottom: "}};
    // Only the margins the section names are written, each in twentieths of a point: 1440 gives
    // 72pt. If none is present, the rule with fixed millimetre margins is used instead.
    for (const auto& side : kSides) {
      const String v = pgMar->GetAttribute(side[0]);
      if (!v.empty()) margins += String(side[1]) + FormatScaled(v, 20) + u"pt;";
    }
  }
  if (!margins.empty())
    fOut->Add(u" @page {size: A4; ").Add(margins).Add(u"}").Add(kCRLF);
  else
    fOut->Add(u"@page {size: A4; margin: 10mm 3mm 10mm 3mm;}").Add(kCRLF);
  StylesToCSS(fStyles->Root());
  if (TDocxNode* background = Child(fDoc->Root(), u"w:background"))
    if (String color = ColorCSS(background->GetAttribute(u"w:color")); !color.empty())
      fOut->Add(u"body {background: ").Add(color).Add(u"}");
  fOut->Add(u"</style><body>");
  // Writing the style sheet has left the values of the last styles in these members. They are
  // cleared so that the first elements of the body do not take on a class, span, border or
  // numbering from them.
  fCellBorder.clear();
  fCellPaddings.clear();
  fTagClass.clear();
  fColSpan.clear();
  fNumID.clear();
  fNumLevel.clear();
}

// Without recursion: the styles part may nest as deep as the XML reader
// allows.
void TDOCXConverter::StylesToCSS(TDocxNode* E) {
  // The next child of each element on the way down.
  std::vector<TDocxKids::iterator> stack;
  // Styles and defaults write their rules and are not entered further; any other element is only a
  // container whose children are put on the stack.
  auto visit = [&](TDocxNode* N) {
    if (N->FTag == u"w:style")
      WriteStyleRule(N);
    else if (N->FTag == u"w:rPrDefault" || N->FTag == u"w:pPrDefault")
      WriteDefaults(N);
    else
      stack.push_back(N->Kids().begin());
  };
  visit(E);
  while (!stack.empty()) {
    TDocxKids::iterator& at = stack.back();
    if (at == TDocxKids::iterator()) {
      stack.pop_back();
      continue;
    }
    // The iterator moves on before visit is called, because visit may push onto the stack and so
    // invalidate the reference "at".
    TDocxNode* c = *at++;
    if (IsElement(c)) visit(c);
  }
}

// Called once for the run defaults and once for the paragraph defaults when both are present.
// fDefaultParaStyle keeps growing between the calls and is written each time, so the last
// ".docpara" rule is the complete one.
void TDOCXConverter::WriteDefaults(TDocxNode* E) {
  fOut->Add(kCRLF).Add(u"html, body {").Add(kCRLF);
  ForChildren(E, [&](TDocxNode* c) {
    if (IsPropertiesTag(c->FTag)) fOut->Add(PropsToCSS(c, false, true));
  });
  fOut->Add(kCRLF).Add(u"}");
  // Zero margins are added only when none is recorded yet, to cancel the browser's own paragraph
  // margins. If the paragraph defaults follow later, their measures stand behind the zeros and
  // win.
  if (fDefaultParaStyle.find(u"margin-top") == String::npos) fDefaultParaStyle += u"margin-top: 0;";
  if (fDefaultParaStyle.find(u"margin-bottom") == String::npos) fDefaultParaStyle += u"margin-bottom: 0;";
  fOut->Add(kCRLF).Add(u".docpara {").Add(fDefaultParaStyle).Add(u"}");
}

// Within the rule the order is what gives precedence: zero margins first, then the properties of
// the direct base, then the style's own, as the last declaration of a property wins in CSS.
void TDOCXConverter::WriteStyleRule(TDocxNode* E) {
  const String id = DOCXStyleClass(E->GetAttribute(u"w:styleId"));
  const String type = E->GetAttribute(u"w:type");
  const bool isDefault = E->GetAttribute(u"w:default") == u"1";
  fOut->Add(kCRLF).Add(u".s_").Add(id);
  if (isDefault && type == u"paragraph") fOut->Add(u", p");
  // Remembered as a borrowed node of the styles tree, so it is valid only as long as fStyles is.
  if (isDefault && type == u"table") fDefTableStyle = E;
  fOut->Add(u" {").Add(kCRLF);
  if (type == u"paragraph" && !isDefault && !StrStartsWith(Val(Child(E, u"w:name")), u"heading"))
    fOut->Add(u"margin-top: 0; margin-bottom: 0;");
  if (TDocxNode* basedOn = Child(E, u"w:basedOn"))
    if (TDocxNode* base = FindStyle(Val(basedOn)); base && base != E)
      ForChildren(base, [&](TDocxNode* c) {
        if (IsPropertiesTag(c->FTag)) fOut->Add(PropsToCSS(c));
      });
  // The first-row and first-column rules need selectors of their own and cannot stand inside the
  // open braces. They are collected here and written after the closing one.
  String extra;
  ForChildren(E, [&](TDocxNode* c) {
    if (IsPropertiesTag(c->FTag)) {
      fOut->Add(PropsToCSS(c));
    } else if (c->FTag == u"w:tblStylePr") {
      const String kind = c->GetAttribute(u"w:type");
      String selector;
      if (kind == u"firstRow")
        selector = u".s_" + id + u" tr:first-child > td {";
      else if (kind == u"firstCol")
        selector = u".s_" + id + u" td:first-child {";
      else
        return;
      extra += selector;
      ForChildren(c, [&](TDocxNode* p) {
        if (p->FTag == u"w:pPr" || p->FTag == u"w:rPr" || p->FTag == u"w:tcPr" || p->FTag == u"w:trPr")
          extra += PropsToCSS(p);
      });
      extra += u"}";
      extra += kCRLF;
    }
  });
  fOut->Add(kCRLF).Add(u"}").Add(extra);
}

// Text raised or lowered ("w:position", half points up) at a smaller size
// than the text before it is a superscript or subscript; at its own size
// it keeps the offset.
String TDOCXConverter::ShiftToCSS(TDocxNode* Props, const String& Position, const String& Css) const {
  const int64_t up = IntegerOr(Position, 0);
  if (up == 0) return {};
  const int64_t size = IntegerOr(Val(Child(Props, u"w:sz")), 0);
  if (size > 0 && size < fTextSize) {
    if (Css.find(u"vertical-align") != String::npos) return {};
    return up > 0 ? u"vertical-align: super;" : u"vertical-align: sub;";
  }
  return u"position: relative; top: " + FormatScaled(IntToStr(-up), 2) + u"pt;";
}

// The chain starts at the style itself, so the first positive size is the most derived one. An
// unknown id gives an empty chain and falls through to the document default, which is kept in
// fDefaultTextSize, where 0 means not looked up yet.
int64_t TDOCXConverter::ParagraphTextSize(const String& StyleId) {
  if (!StyleId.empty())
    for (TDocxNode* style : StyleChain(FindStyle(StyleId)))
      if (const int64_t size = IntegerOr(Val(ChildPath(style, u"w:rPr/w:sz")), 0); size > 0) return size;
  if (fDefaultTextSize == 0) {
    const int64_t size = IntegerOr(Val(ChildPath(fStyles->Root(), u"w:docDefaults/w:rPrDefault/w:rPr/w:sz")), 0);
    // Without a size anywhere text is 10 points.
    fDefaultTextSize = size > 0 ? size : 20;
  }
  return fDefaultTextSize;
}

// Only direct children of the styles root are searched, and the first match is cached; an id that
// is not found is searched for again on every call. The HasAttribute test keeps an empty id from
// matching an element that has no style id.
TDocxNode* TDOCXConverter::FindStyle(const String& Id) {
  if (auto it = fStyleTable.find(Id); it != fStyleTable.end()) return it->second;
  for (TDocxNode* c : fStyles->Root()->Kids()) {
    if (IsElement(c) && c->GetAttribute(u"w:styleId") == Id && c->HasAttribute(u"w:styleId")) {
      fStyleTable.emplace(Id, c);
      return c;
    }
  }
  return nullptr;
}

std::vector<TDocxNode*> TDOCXConverter::StyleChain(TDocxNode* Style) {
  std::vector<TDocxNode*> chain;
  std::unordered_set<TDocxNode*> seen;
  // The insert fails for a style already seen, which ends a circular chain: A based on B based on
  // A gives A, B. A nil Style gives an empty chain.
  for (TDocxNode* s = Style; s && seen.insert(s).second;) {
    chain.push_back(s);
    TDocxNode* basedOn = Child(s, u"w:basedOn");
    s = basedOn ? FindStyle(Val(basedOn)) : nullptr;
  }
  return chain;
}

// From the most basic style to Style.
void TDOCXConverter::ApplyStyleChain(TDocxNode* Style) {
  // PropsToCSS is called here only for the members it sets; its text is dropped. Going from the
  // base to the derived style lets the derived values overwrite the inherited ones.
  const std::vector<TDocxNode*> chain = StyleChain(Style);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    ForChildren(*it, [&](TDocxNode* c) { PropsToCSS(c, true); });
}

void TDOCXConverter::ApplyParaStyle(const String& Id) {
  if (Id.empty()) return;
  ApplyStyleChain(FindStyle(Id));
}

void TDOCXConverter::ApplyTableStyle(TDocxNode* Style) { ApplyStyleChain(Style); }

// --- numbering ----------------------------------------------------------------

TDOCXNumbering* TDOCXConverter::GetNumbering(const String& Id) {
  // The slot is a reference into the map, so creating the numbering below fills the entry
  // directly. An id the package does not define still gets an object, with nil nodes and bullets
  // on all levels.
  std::unique_ptr<TDOCXNumbering>& slot = fNumbers_[Id];
  if (!slot) {
    TDocxNode* num = ElementWithAttr(fNumbers->Root(), u"w:num", u"w:numId", Id);
    slot = std::make_unique<TDOCXNumbering>(num, fNumbers->Root(), &fNumList);
    // Numberings of one abstract definition continue one list.
    for (TDOCXNumbering* other : fNumList)
      if (slot->Base && other->Base == slot->Base) {
        std::copy(std::begin(other->Values), std::end(other->Values), std::begin(slot->Values));
        break;
      }
    // Added only after the search above, so a new numbering never finds itself there. The list
    // also lets Process reach the other numberings of the same definition.
    fNumList.push_back(slot.get());
  }
  return slot.get();
}

TListStyleType DOCXNumberFormat(StringView Format) {
  if (Format == u"bullet") return lstCircle;
  if (Format == u"decimal") return lstDecimal;
  if (Format == u"lowerLetter") return lstLowerAlpha;
  if (Format == u"upperLetter") return lstUpperAlpha;
  if (Format == u"lowerRoman") return lstLowerRoman;
  if (Format == u"upperRoman") return lstUpperRoman;
  return lstNone;
}

String DOCXNumberText(TListStyleType Kind, int32_t V) {
  switch (Kind) {
    case lstDecimal:
      return IntToStr(V);
    case lstLowerAlpha:
    case lstUpperAlpha:
      // Past the last letter the letter repeats: aa, bb, ..., aaa.
      if (V < 1) return IntToStr(V);
      // For V = 28 this is (27 / 26) + 1 = 2 times the letter at 27 % 26 = 1, hence "bb". The
      // limit of 1000 letters keeps a huge start number from producing a huge label.
      return String(static_cast<size_t>(std::min((V - 1) / 26 + 1, 1000)),
                    static_cast<Char>((Kind == lstLowerAlpha ? u'a' : u'A') + (V - 1) % 26));
    case lstLowerRoman:
    case lstUpperRoman:
      return V < 1 || V > 3999 ? IntToStr(V) : Roman(V, Kind == lstUpperRoman);
    default:
      return String();
  }
}

TDOCXNumbering::TDOCXNumbering(TDocxNode* ANode, TDocxNode* ANumbers, std::vector<TDOCXNumbering*>* AList)
    : Node(ANode), List(AList) {
  // Bullets and a start of 1 are the defaults for levels the definition does not describe, and for
  // all levels when the definition is missing.
  std::fill(std::begin(ListTypes), std::end(ListTypes), lstCircle);
  std::fill(std::begin(Starts), std::end(Starts), 1);
  if (TDocxNode* abstractId = Child(Node, u"w:abstractNumId")) {
    Base = ElementWithAttr(ANumbers, u"w:abstractNum", u"w:abstractNumId", Val(abstractId));
  }
  auto levelOf = [](TDocxNode* E) {
    // A missing or unreadable level counts as 0, and clamping keeps the index inside the arrays
    // whatever the package says.
    return static_cast<int>(std::clamp<int64_t>(IntegerOr(E->GetAttribute(u"w:ilvl"), 0), 0, kDOCXLevels - 1));
  };
  ForChildren(Base, [&](TDocxNode* lvl) {
    if (lvl->FTag != u"w:lvl") return;
    const int level = levelOf(lvl);
    ParaStyles[level] = Child(lvl, u"w:pPr");
    ListTypes[level] = DOCXNumberFormat(Val(Child(lvl, u"w:numFmt")));
    // The limit of INT32_MAX / 2 matches the one in Process, so the sum of start and counter in
    // Number cannot overflow.
    Starts[level] = static_cast<int32_t>(std::clamp<int64_t>(IntegerOr(Val(Child(lvl, u"w:start")), 1), 0, INT32_MAX / 2));
    if (TDocxNode* text = Child(lvl, u"w:lvlText"); text && text->HasAttribute(u"w:val")) {
      LevelTexts[level] = Val(text);
      HasLevelText[level] = true;
    }
  });
  // A numbering that overrides a level's start restarts it there.
  ForChildren(Node, [&](TDocxNode* over) {
    // This pass must follow the one over the abstract definition, whose start it replaces. Restart
    // makes the first paragraph at that level begin anew instead of continuing the counters copied
    // in GetNumbering.
    if (over->FTag != u"w:lvlOverride") return;
    if (TDocxNode* start = Child(over, u"w:startOverride")) {
      const int level = levelOf(over);
      Starts[level] = static_cast<int32_t>(std::clamp<int64_t>(IntegerOr(Val(start), 1), 0, INT32_MAX / 2));
      Restart[level] = true;
    }
  });
}

void TDOCXNumbering::Process(int32_t ALevel) {
  const int level = std::clamp(ALevel, 0, kDOCXLevels - 1);
  // The flag is used up by the first paragraph. With a start override of 5 the counter goes to 0,
  // then 1, and Number gives 5; the next paragraph gives 6.
  if (Restart[level]) {
    Values[level] = 0;
    Restart[level] = false;
  }
  if (Values[level] < INT32_MAX / 2) ++Values[level];
  const TListStyleType kind = ListTypes[level];
  // Bullet levels stop here: their count is neither shared with related numberings nor does it
  // reset the deeper levels. The test relies on the order of the list kinds in the enumeration.
  if (kind < lstDecimal || kind > lstUpperRoman) return;
  // Numberings of one abstract definition count on from each other; others
  // keep their own counters.
  for (TDOCXNumbering* n : *List) {
    // Without an abstract definition only this numbering is updated; otherwise two undefined ones
    // would match through their nil bases.
    if (n != this && (!Base || n->Base != Base)) continue;
    n->Values[level] = Values[level];
    // A new item restarts everything below it, so after "2.3" the next first-level item "3" is
    // followed by "3.1" again.
    for (int i = level + 1; i < kDOCXLevels; ++i) n->Values[i] = 0;
  }
}

int32_t TDOCXNumbering::Number(int Level) const {
  // Values counts paragraphs, not numbers: start 3 with two paragraphs gives 4. A level not yet
  // counted is shown as its first number, as when a list begins directly at a deeper level.
  return Starts[Level] + std::max(Values[Level], 1) - 1;
}

String TDOCXNumbering::NumberText(int Level) const { return DOCXNumberText(ListTypes[Level], Number(Level)); }

String TDOCXNumbering::AsString(int32_t ALevel) const {
  const int last = std::clamp(ALevel, 0, kDOCXLevels - 1);
  // The result is HTML, so the bullet is written as a character reference and callers must not
  // escape the label again.
  if (ListTypes[last] == lstCircle || ListTypes[last] == lstDisk) return u"&#9679; ";
  String r;
  if (HasLevelText[last]) {
    // The level's pattern: "%1" to "%9" stand for the numbers of levels 1
    // to 9, the rest is text.
    const String& pattern = LevelTexts[last];
    String literal;
    for (size_t i = 0; i < pattern.size(); ++i) {
      // With counters 2 and 3, the pattern "%1.%2" at the second level gives "2.3" and the closing
      // blank. A "%" without a digit from 1 to 9 after it stays as text, and a number of a level
      // deeper than the paragraph's is left out.
      if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
        r += HtmlEscape(literal);
        literal.clear();
        const int level = pattern[++i] - u'1';
        if (level <= last) r += NumberText(level);
      } else {
        literal += pattern[i];
      }
    }
    r += HtmlEscape(literal);
    return r + u" ";
  }
  // Without a pattern, the numbers of all levels down to this one are joined, each with a dot:
  // decimal 2 above lower letter 3 gives "2.c." and a blank. Bullet levels and kinds without a
  // text are skipped, so they leave no stray dots.
  for (int i = 0; i <= last; ++i) {
    if (ListTypes[i] == lstCircle || ListTypes[i] == lstDisk) continue;
    const String n = NumberText(i);
    if (!n.empty()) r += n + u".";
  }
  return r + u" ";
}

}  // namespace ht
