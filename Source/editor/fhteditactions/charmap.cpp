// The symbol picker: a window built at run time around an HTML grid of every
// glyph of a font, with a preview of the chosen one.
#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "editor/fhteditactions/linkactions.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/containers.h"
#include "framework/forms.h"
#include "framework/screen.h"
#include "framework/stdctrls.h"
#include "framework/text.h"
#include "htcanvasfmx/screensupport.h"
#include "htresource/translation.h"
#include "htutils/strings.h"

namespace ht {

// Builds a modal symbol picker whose HTML grid shows the glyphs of one font family. ShowModal
// creates the form, font list, preview strip and grid, then ChooseFont fills the grid through
// GenerateMapHTML and GlyphGridHTML. A click on a cell goes to GlyphClicked, which stores the
// character in Symbol and draws it in the preview. The panels belong to the form, so Map and Sym
// hold pointers only while ShowModal runs, whereas Symbol and SymbolFont outlast it and carry the
// result.
HT_IMPLEMENT_SIMPLE_CLASS(THtCharMap, TObject)

namespace {

// The xhint rules enlarge a glyph on hover: :after draws the data-xhint text in a bubble and
// :before draws its arrow. The class and attribute names must match what GlyphGridHTML writes.
// With pointer-events set to none, the bubble over neighbouring cells does not take their hover or
// clicks.
constexpr char16_t kMapStyles[] =
    u"body {font-size: 18px; margin: 10px}\r\n"
    u"table {border-collapse: collapse; background-color: window}\r\n"
    u"td {border: 1px solid btnface; text-align: center}\r\n"
    u"td div {width: 25px; height: 25px}\r\n"
    u"td div:hover {color: white; background-color: blue}\r\n"
    u"[data-xhint] {position: relative}\r\n"
    u"[data-xhint]:before, [data-xhint]:after {position: absolute; visibility: hidden; opacity: 0;"
    u" z-index: 1000000; pointer-events: none}\r\n"
    u"[data-xhint]:before {content: ''; border: 6px solid transparent; z-index: 1000001}\r\n"
    u"[data-xhint]:after {content: attr(data-xhint); background: #383838; color: white; padding: 10px 12px;"
    u" font-size: 28px; line-height: 28px; white-space: nowrap; min-width: 30px; min-height: 30px;"
    u" border-radius: 4px}\r\n"
    u"[data-xhint]:hover:before, [data-xhint]:hover:after, [data-xhint]:focus:before,"
    u" [data-xhint]:focus:after {visibility: visible; opacity: 0.9}\r\n"
    u".xhint--bottom:before {top: 100%; border-bottom-color: #383838; margin-top: -11px}\r\n"
    u".xhint--bottom:after {top: 100%}\r\n"
    u".xhint--bottom:hover:after, .xhint--bottom:hover:before {transform: translateY(8px)}\r\n"
    u".xhint--top:before {bottom: 100%; border-top-color: #383838; margin-bottom: -11px}\r\n"
    u".xhint--top:after {bottom: 100%}\r\n"
    u".xhint--top:hover:after, .xhint--top:hover:before {transform: translateY(-8px)}\r\n";

constexpr char16_t kSymStyles[] =
    u".main {border: solid gray 1px; border-radius: 3px; text-align: center; position: absolute; font-size: 38px;"
    u" width: 48px; height: 48px; vertical-align: center;}";

constexpr int kCellsPerRow = 21;

// Digits come out lowest first and are then read back in reverse: 937 is stored as 7, 3, 9 and
// appended as "937". The do loop runs once even for 0, and a 32-bit value has at most ten digits,
// so the buffer suffices.
void AppendDecimal(String& S, uint32_t V) {
  char16_t buf[12];
  int n = 0;
  do {
    buf[n++] = char16_t(u'0' + V % 10);
    V /= 10;
  } while (V);
  while (n) S += buf[--n];
}

}  // namespace

String CSSQuotedFamily(const String& Family) {
  String r;
  r.reserve(Family.size());
  for (Char c : Family) {
    // Quote, backslash, "<" (so "</style>" cannot close the element) and
    // line ends as CSS escapes.
    if (c == u'\'' || c == u'\\' || c == u'<' || c == u'>' || c == u'"' || c == u'&' || c < 0x20) {
      static const char16_t kHex[] = u"0123456789ABCDEF";
      r += u'\\';
      // The high digit is left out when it would be zero, so a line feed becomes "\A" and an
      // apostrophe "\27".
      if (c >= 0x10) r += kHex[(c >> 4) & 15];
      r += kHex[c & 15];
      // The space ends the escape. Without it a following letter such as "B" would be read as
      // another hex digit.
      r += u' ';
    } else {
      r += c;
    }
  }
  return r;
}

String GlyphGridHTML(const String& FontName, const std::vector<uint32_t>& Codes, int64_t* Cells) {
  String r = u"<style>.x {font-family: '" + CSSQuotedFamily(FontName) + u"'}</style> <table><tr>";
  r.reserve(r.size() + Codes.size() * 96);
  int inRow = 0, row = 1;
  int64_t cells = 0;
  for (uint32_t code : Codes) {
    // Control characters and the space have no visible glyph, so they get no cell and are not
    // counted.
    if (code <= 32) continue;
    // The row is broken before a cell is added, not after, so a count that is an exact multiple of
    // 21 leaves no empty row at the end. For example, 43 cells give rows of 21, 21 and 1.
    if (inRow == kCellsPerRow) {
      r += u"</tr><tr>";
      inRow = 0;
      ++row;
    }
    r += u"<td class=\"x\" width=\"35\"><div class=\"";
    // The first four rows open their bubble downwards, where there is no room above them; from the
    // fifth row on it opens upwards.
    r += row >= 5 ? u"xhint--top" : u"xhint--bottom";
    // The code is written as a numeric character reference, so after parsing the attribute holds
    // the character itself, which GlyphClicked reads back as the symbol.
    r += u"\" data-xhint=\"&#";
    AppendDecimal(r, code);
    r += u";\">&#";
    AppendDecimal(r, code);
    r += u";</div></td>\r\n";
    ++inRow;
    ++cells;
  }
  r += u"</tr></table>";
  if (Cells) *Cells = cells;
  return r;
}

String THtCharMap::GenerateMapHTML(const String& FontName) {
  // Set before the code points are looked up, so the name is already in place if that lookup
  // throws and ChooseFont falls back to the empty grid.
  SymbolFont = FontName;
  return GlyphGridHTML(FontName, FontFamilyCodePoints(FontName), &CellsWritten);
}

void THtCharMap::ChooseFont(const String& FontName) {
  if (!Map) return;
  String html;
  try {
    html = GenerateMapHTML(FontName);
  } catch (const EOSError&) {
    // A family the system lacks (the picker's first entry, "Symbol", is
    // usually one on this platform) shows an empty grid.
    html = GlyphGridHTML(FontName, {}, &CellsWritten);
  }
  Map->HTML()->SetText(html);
}

void THtCharMap::GlyphClicked(TElement* Element) {
  if (!Element || Element->Tag() != u"div" || !Sym) return;
  // The attribute gives the bare character for the caller, while the preview reuses the cell's
  // whole markup. The family is set again on the wrapper because the grid's .x rule is not part of
  // the preview's document.
  Symbol = Element->GetAttribute(u"data-xhint");
  Sym->HTML()->SetText(u"<div class=\"main\" style=\"font-family: '" + CSSQuotedFamily(SymbolFont) + u"'\">" +
                       Element->OuterHTML() + u"</div>");
}

namespace {

// The bottom strip: OK and Cancel at the right, the preview in the middle.
void BuildButtons(THtCharMap& M, TCustomForm* F) {
  auto* strip = NewObject<TPanel>(F);
  strip->SetParent(F);
  strip->SetHeight(60);
  strip->SetAlign(alBottom);
  auto* area = NewObject<TPanel>(F);
  area->SetParent(strip);
  area->SetWidth(220);
  area->SetAlign(alRight);
  auto* ok = NewObject<TButton>(F);
  ok->SetName(u"OKButton");
  ok->SetParent(area);
  ok->SetBounds(25, 22, 75, ok->Height());
  ok->SetText(TSysTranslate::SOk());
  ok->ModalResult = mrOk;
  auto* cancel = NewObject<TButton>(F);
  cancel->SetName(u"CancelButton");
  cancel->SetParent(area);
  cancel->SetBounds(25 + 75 + 10, 22, 75, cancel->Height());
  cancel->SetText(TSysTranslate::SCancel());
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  M.Sym = NewObject<THtPanel>(F);
  M.Sym->SetName(u"Sym");
  if (M.CanvasClass) M.Sym->SetCanvasClass(M.CanvasClass);
  M.Sym->SetParent(strip);
  M.Sym->Styles()->SetText(kSymStyles);
  // Centred from the start, and again after each resize.
  M.Sym->SetBounds(std::floor(F->Width() / 2) - 25, 5, 52, 50);
  // The handler captures plain pointers. It is stored in F, which also owns the panel, so it needs
  // nothing from M after this function returns.
  THtPanel* sym = M.Sym;
  F->OnResize = [F, sym](TObject*) { sym->SetPosition(std::floor(F->Width() / 2) - 25, 5); };
}

// The family the picker opens on: "Symbol" where the system has it, else
// the family of the text at the caret, else DejaVu Sans (which every
// installation here has). A family the system lacks would show an empty
// grid.
String StartFont(const String& TextFont) {
  for (const String& f : {String(u"Symbol"), TextFont})
    if (!f.empty() && FontFamilyPresent(f)) return ServingFontFamily(f);
  return u"DejaVu Sans";
}

void BuildFontCombo(THtCharMap& M, TCustomForm* F, const String& Start) {
  auto* top = NewObject<TPanel>(F);
  top->SetParent(F);
  auto* combo = NewObject<TComboBox>(F);
  combo->SetName(u"FontCombo");
  combo->SetParent(top);
  top->SetHeight(combo->Height() + 16);
  top->SetAlign(alTop);
  combo->SetBounds(14, 10, 350, combo->Height());
  combo->AddItem(u"Symbol");
  TStringList names;
  GetScreenFontNames(names);
  for (int i = 0; i < names.Count(); ++i) combo->AddItem(names[i]);
  combo->ItemsChanged();
  // Entry 0, "Symbol", stays selected when no entry equals Start.
  int start = 0;
  for (int i = 0; i < combo->Count(); ++i)
    if (combo->Items()[size_t(i)].Text == Start) {
      start = i;
      break;
    }
  combo->SetItemIndex(start);
  // Attached after the starting entry is selected, so that selection does not go through this
  // handler; ShowModal loads the first grid itself once Map exists.
  combo->OnChange = [&M, combo](TObject*) {
    if (combo->ItemIndex() >= 0) M.ChooseFont(combo->Items()[size_t(combo->ItemIndex())].Text);
  };
}

}  // namespace

bool THtCharMap::ShowModal() {
  TOwned<TCustomForm> form(NewObject<TCustomForm>(nullptr));
  TCustomForm* f = form.get();
  f->SetCaption(u"Symbol");
  const TPointD screen = TScreen::Size();
  // Half the screen, but at least 900 by 700: a 1920 by 1080 screen gives 960 by 700.
  f->SetSize(std::max(900.0, std::round(screen.X / 2)), std::max(700.0, std::round(screen.Y / 2)));
  f->FormPosition = poScreenCenter;
  const String start = StartFont(TextFont);
  BuildFontCombo(*this, f, start);
  BuildButtons(*this, f);
  Map = NewObject<THtPanel>(f);
  Map->SetName(u"Map");
  if (CanvasClass) Map->SetCanvasClass(CanvasClass);
  Map->SetParent(f);
  Map->SetAlign(alClient);
  Map->Styles()->SetText(kMapStyles);
  Map->OnElementClick = [this](TElement* E) { GlyphClicked(E); };
  FForm = f;
  // Declared after form, so it is destroyed first and clears the three pointers before the form
  // frees what they point to, also when an exception leaves this function.
  struct TReset {
    THtCharMap* M;
    ~TReset() {
      M->FForm = nullptr;
      M->Map = nullptr;
      M->Sym = nullptr;
    }
  } reset{this};
  // Must come after Map is assigned, since ChooseFont returns at once without it.
  ChooseFont(start);
  const TModalResult r = f->ShowModal();
  return r == mrOk && !Symbol.empty();
}

}  // namespace ht
