/*
 * Builds the demo's editor window from a stored definition and keeps its combos and the editor's
 * text style in step. CreateMainForm registers the classes and handlers, then reads the
 * definition. Loaded looks components up by name to fill the form's pointers, and FormCreate draws
 * the button pictures and lists the fonts. After that, style data flows two ways: a caret move
 * copies the style at the caret into the combos, and a combo's change handler writes the chosen
 * value to the editor's TextStyle. TDetachedCombos keeps the first flow from setting off the
 * second.
 */
#include "demo/mainform.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "base/format.h"
#include "base/numconv.h"
#include "base/reflection.h"
#include "editor/fhteditactions/fhteditactions.h"
#include "editor/hteditcore/hteditcore.h"
#include "editor/htmledit/editor.h"
#include "editor/htpredict/predictor.h"
#include "framework/actions.h"
#include "framework/components.h"
#include "framework/imagelist.h"
#include "framework/bitmap.h"
#include "framework/canvas.h"
#include "framework/printer.h"
#include "framework/text.h"
#include "framework/stdctrls.h"
#include "framework/toolctrls.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/htmldraw.h"
#include "htutils/faststringlist.h"
#include "base/stream.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TMainForm, TCustomForm)

namespace {

// Rounding to the nearest integer, ties to even. A style may give any
// size: beyond +-1e15 (and for NaN) the value is held in range rather than
// converted out of it.
int64_t RoundEven(double V) {
  // The limit is far inside the range of int64_t, so the cast is defined even for an infinite
  // value. NaN needs its own test because clamp passes it through unchanged. nearbyint follows the
  // current rounding mode, by default ties to even: 10.5 gives 10 and 11.5 gives 12.
  constexpr double kLimit = 1e15;
  if (std::isnan(V)) return 0;
  return static_cast<int64_t>(std::nearbyint(std::clamp(V, -kLimit, kLimit)));
}

// Detaches the combos' change handlers while the caret's style is shown
// in them, and attaches them again however the update ends.
class TDetachedCombos {
 public:
  // Nothing is saved here: the destructor attaches the form's own four handlers, not whatever was
  // set before. Guards must not be nested, since the inner one would attach the handlers while the
  // outer update is still running.
  explicit TDetachedCombos(TMainForm& F) : FForm(F) {
    if (F.FontCombo) F.FontCombo->OnChange = nullptr;
    if (F.FontSizeCombo) F.FontSizeCombo->OnChange = nullptr;
    if (F.ColorCombo) F.ColorCombo->OnChange = nullptr;
    if (F.BGColorCombo) F.BGColorCombo->OnChange = nullptr;
  }
  ~TDetachedCombos() {
    // The lambdas outlive this guard, so they capture a pointer to the form itself; capturing this
    // would leave them pointing at a destroyed object.
    TMainForm* f = &FForm;
    if (f->FontCombo) f->FontCombo->OnChange = [f](TObject* S) { f->FontComboChange(S); };
    if (f->FontSizeCombo) f->FontSizeCombo->OnChange = [f](TObject* S) { f->FontSizeComboChange(S); };
    if (f->ColorCombo) f->ColorCombo->OnChange = [f](TObject* S) { f->ColorComboChange(S); };
    if (f->BGColorCombo) f->BGColorCombo->OnChange = [f](TObject* S) { f->BGColorComboChange(S); };
  }
  // A copy would attach the handlers a second time, at the end of its own life and perhaps in the
  // middle of an update.
  TDetachedCombos(const TDetachedCombos&) = delete;
  TDetachedCombos& operator=(const TDetachedCombos&) = delete;

 private:
  TMainForm& FForm;
};

// Returns the first item whose text equals Text, or -1, the value the callers also use for a combo
// with nothing selected.
int ComboIndexOf(const TComboBox* C, const String& Text) {
  for (int i = 0; i < C->Count(); ++i)
    if (C->Items()[static_cast<size_t>(i)].Text == Text) return i;
  return -1;
}

// The glyph of each button of ToolBar1, in the order of their image
// indexes: a character of DejaVu Sans, bold or italic where that shows the
// command.
struct TGlyph {
  // Left empty when Shape is set; DrawGlyphs tests Shape first and then never reads the text,
  // weight or slant.
  const char16_t* Text;
  int Weight;
  bool Italic;
  void (*Shape)(TCanvas&) = nullptr;  // drawn instead where no face has a character
};

// Shared by the characters and the outlines of the drawn shapes, so that the whole tool bar has
// one ink.
constexpr TAlphaColor kInk = 0xFF303850;

// Fills before it outlines, so the outline stays whole and the opaque sheet hides what was drawn
// under it. The callers use coordinates ending in .5, the centres of pixels, where a line one
// pixel thick fills one row or column instead of blurring over two.
void DrawSheet(TCanvas& C, const TRectD& R) {
  C.FillRect(R, 0, 0, AllCorners, 1, TBrush(bkSolid, 0xFFFFFFFF));
  TStrokeBrush pen(bkSolid, kInk);
  C.DrawRect(R, 0, 0, AllCorners, 1, pen);
}

// Two sheets, one over the other.
void DrawCopyShape(TCanvas& C) {
  DrawSheet(C, TRectD{1.5, 1.5, 10.5, 11.5});
  // Drawn second so that it covers the corner of the first sheet where the two overlap, which
  // makes them read as a stack.
  DrawSheet(C, TRectD{5.5, 4.5, 14.5, 14.5});
}

// A clipboard: a board with a clip at its top and two lines of text.
void DrawPasteShape(TCanvas& C) {
  DrawSheet(C, TRectD{2.5, 2.5, 13.5, 15.5});
  // The clip straddles the board's top edge at 2.5, reaching from 1 to 5, and has to come after
  // the board, whose white fill would hide its lower part.
  C.FillRect(TRectD{5, 1, 11, 5}, 0, 0, AllCorners, 1, TBrush(bkSolid, kInk));
  TStrokeBrush pen(bkSolid, kInk);
  C.DrawLine(TPointD{5, 8.5}, TPointD{11, 8.5}, 1, pen);
  C.DrawLine(TPointD{5, 11.5}, TPointD{11, 11.5}, 1, pen);
}
// A table column with a cross over it: delete column. No installed face
// has a character for it.
void DrawDeleteColumnShape(TCanvas& C) {
  TStrokeBrush pen(bkSolid, kInk);
  C.DrawRect(TRectD{5.5, 1.5, 10.5, 14.5}, 0, 0, AllCorners, 1, pen);
  // The cross has its own colour and a thicker pen and is drawn last, so it stays legible over the
  // column's outline.
  TStrokeBrush cross(bkSolid, 0xFFC03030);
  cross.Thickness = 2;
  C.DrawLine(TPointD{3, 4}, TPointD{13, 12}, 1, cross);
  C.DrawLine(TPointD{3, 12}, TPointD{13, 4}, 1, cross);
}

// The position in this table is the image index, counted from 0: "B" is the seventh entry and so
// image 6. A new glyph belongs at the end, because one put in the middle would shift the picture
// of each button after it.
constexpr TGlyph kGlyphs[] = {
    {u"\u2605", 400, false},  // new
    {u"\u25B2", 400, false},  // open
    {u"\u25BC", 400, false},  // save
    {u"\u25BD", 400, false},  // save as
    {u"", 400, false, DrawCopyShape},   // copy
    {u"", 400, false, DrawPasteShape},  // paste
    {u"B", 700, false},       {u"I", 400, true}, {u"U", 400, false}, {u"S", 400, false},
    {u"\u21E4", 400, false},  // align left
    {u"\u2194", 400, false},  // centre
    {u"\u21E5", 400, false},  // align right
    {u"1.", 400, false},      // ordered list
    {u"\u2022", 700, false},  // unordered list
    {u"\u03A9", 400, false},  // add char
    {u"\u21E0", 400, false},  // decrease indent
    {u"\u21E2", 400, false},  // increase indent
    {u"@", 400, false},       // add URL
    {u"\u2702", 400, false},  // cut
    {u"\u25A3", 400, false},  // paste image
    {u"x\u2082", 400, false}, {u"x\u00B2", 400, false},
    {u"+", 700, false},  {u"\u2212", 700, false}, {u"\u2016", 700, false},  // table rows, columns
    {u"", 400, false, DrawDeleteColumnShape},
    {u"\u21B6", 400, false},  // undo
    {u"\u21B7", 400, false},  // redo
    {u"\u2261", 700, false},  // justify
};

// Hints for the buttons whose actions carry none.
constexpr struct {
  // An index into SpeedButton, which is the button's number and not its image index.
  int Button;
  const char16_t* Hint;
} kButtonHints[] = {{2, u"Open"}, {4, u"Save as"}, {31, u"Redo"}, {32, u"Justify"}};

// Appends one 16 by 16 picture to List for each entry of kGlyphs, in order. The image indexes
// match the table only when List starts empty, which FormCreate checks before the call.
void DrawGlyphs(TImageList& List) {
  for (const TGlyph& g : kGlyphs) {
    TBitmap* b = List.Add()->Add(1);
    b->SetSize(16, 16);
    // Starts from a fully transparent picture, so the tool bar shows through around the glyph.
    b->Clear(0);
    TCanvas* c = b->Canvas();
    c->BeginScene();
    if (g.Shape) {
      g.Shape(*c);
      // This branch leaves the loop body early, so it has to close the scene it shares with the
      // text branch itself.
      c->EndScene();
      continue;
    }
    TFontRequest request{u"DejaVu Sans", g.Weight, g.Italic};
    TTextFont font(request, 13);
    const String text(g.Text);
    std::vector<TGlyphRun> runs;
    font.Shape(text, 0, static_cast<int>(text.size()), false, runs);
    // Measure counts in 64ths of a pixel. A text measured as 640 is 10 pixels wide and is drawn
    // from x = (16 - 10) / 2 = 3; one wider than 16 starts at 0, so its beginning stays visible.
    const double w = font.Measure(text, 0, static_cast<int>(text.size())) / 64.0;
    font.Draw(*c, text, runs, std::max(0.0, (16 - w) / 2), 13, kInk, 1, 0);
    c->EndScene();
  }
}

}  // namespace

std::vector<String> ToolbarGlyphTexts() {
  std::vector<String> r;
  for (const TGlyph& g : kGlyphs) r.emplace_back(g.Text);
  return r;
}

TMainForm::TMainForm(TComponent* AOwner) : TCustomForm(AOwner) {}

// Defined here because the header only declares TStringList, and the unique_ptr member needs the
// complete type to delete it.
TMainForm::~TMainForm() = default;

// T is deduced from the field, so each call in BindActions casts to the class its field was
// declared with. The name is a plain string the compiler cannot check against the definition.
template <class T>
void TMainForm::Bind(T*& Field, const char16_t* Name) {
  Field = ObjectAs<T>(FindComponent(Name));
}

// A new action needs a field in the header and a line here, with the name its component has in the
// definition; without the line the field stays null.
void TMainForm::BindActions() {
  Bind(HtmlEditHtActionNew1, u"HtmlEditHtActionNew1");
  Bind(HtmlEditHtFileOpen1, u"HtmlEditHtFileOpen1");
  Bind(HtmlEditHtFileSave1, u"HtmlEditHtFileSave1");
  Bind(HtmlEditHtFileSaveAs1, u"HtmlEditHtFileSaveAs1");
  Bind(HtmlEditHtActionCopy1, u"HtmlEditHtActionCopy1");
  Bind(HtmlEditHtActionCut1, u"HtmlEditHtActionCut1");
  Bind(HtmlEditHtActionPaste1, u"HtmlEditHtActionPaste1");
  Bind(HtmlEditHtActionPasteImage1, u"HtmlEditHtActionPasteImage1");
  Bind(HtmlEditHtActionUndo1, u"HtmlEditHtActionUndo1");
  Bind(HtmlEditHtActionFontBold1, u"HtmlEditHtActionFontBold1");
  Bind(HtmlEditHtActionFontItalic1, u"HtmlEditHtActionFontItalic1");
  Bind(HtmlEditHtActionFontUnderline1, u"HtmlEditHtActionFontUnderline1");
  Bind(HtmlEditHtActionFontStrikeout1, u"HtmlEditHtActionFontStrikeout1");
  Bind(HtmlEditHtActionSubscript1, u"HtmlEditHtActionSubscript1");
  Bind(HtmlEditHtActionSuperscript1, u"HtmlEditHtActionSuperscript1");
  Bind(HtmlEditHtActionAlignLeft1, u"HtmlEditHtActionAlignLeft1");
  Bind(HtmlEditHtActionAlignRight1, u"HtmlEditHtActionAlignRight1");
  Bind(HtmlEditHtActionAlignCenter1, u"HtmlEditHtActionAlignCenter1");
  Bind(HtActionAlignFull1, u"HtActionAlignFull1");
  Bind(HtmlEditHtActionUnorderedList1, u"HtmlEditHtActionUnorderedList1");
  Bind(HtmlEditHtActionOrderedList1, u"HtmlEditHtActionOrderedList1");
  Bind(HtmlEditHtActionIncreaseIndent1, u"HtmlEditHtActionIncreaseIndent1");
  Bind(HtmlEditHtActionDecreaseIndent1, u"HtmlEditHtActionDecreaseIndent1");
  Bind(HtmlEditHtActionAddUrl1, u"HtmlEditHtActionAddUrl1");
  Bind(HtmlEditHtActionSetHeader1, u"HtmlEditHtActionSetHeader1");
  Bind(HtmlEditHtActionMarkdownHighlight1, u"HtmlEditHtActionMarkdownHighlight1");
  Bind(HtmlEditHtActionPascalHighlight1, u"HtmlEditHtActionPascalHighlight1");
  Bind(HtmlEditHtActionHTMLHighlight1, u"HtmlEditHtActionHTMLHighlight1");
  Bind(HtmlEditHtActionAddChar1, u"HtmlEditHtActionAddChar1");
  Bind(HtTableAddRow1, u"HtTableAddRow1");
  Bind(HtTableDeleteRow1, u"HtTableDeleteRow1");
  Bind(HtTableInsertCol1, u"HtTableInsertCol1");
  Bind(HtTableDeleteCol1, u"HtTableDeleteCol1");
  Bind(HtTableIncColspan1, u"HtTableIncColspan1");
  Bind(HtTableDecColspan1, u"HtTableDecColspan1");
  Bind(HtActionRedo1, u"HtActionRedo1");
}

void TMainForm::Loaded() {
  auto find = [this](const String& Name) { return FindComponent(Name); };
  ToolBar1 = ObjectAs<TToolBar>(find(u"ToolBar1"));
  ToolBar2 = ObjectAs<TToolBar>(find(u"ToolBar2"));
  ActionList1 = ObjectAs<TActionList>(find(u"ActionList1"));
  HtmlEditor1 = ObjectAs<THtmlEditor>(find(u"HtmlEditor1"));
  ImageList1 = ObjectAs<TImageList>(find(u"ImageList1"));
  FontCombo = ObjectAs<TComboBox>(find(u"FontCombo"));
  FontSizeCombo = ObjectAs<TComboBox>(find(u"FontSizeCombo"));
  ColorCombo = ObjectAs<TColorComboBox>(find(u"ColorCombo"));
  BGColorCombo = ObjectAs<TColorComboBox>(find(u"BGColorCombo"));
  Edit1 = ObjectAs<TEdit>(find(u"Edit1"));
  PDFBtn = ObjectAs<TControl>(find(u"PDFBtn"));
  PrintDialog1 = ObjectAs<TPrintDialog>(find(u"PrintDialog1"));
  BindActions();
  // Slot 0 is never filled, so that the index equals the number in the name: i = 7 looks up
  // "SpeedButton7". Some numbers have no button, which is why users of the array test each entry.
  for (int i = 1; i <= 32; ++i) SpeedButton[i] = ObjectAs<TSpeedButton>(find(u"SpeedButton" + IntToStr(i)));
  // The base class runs last, so whatever it sets off finds the fields already filled.
  TCustomForm::Loaded();
}

bool TMainForm::CloseQuery() {
  // A refusal here ends the query at once and the base class is not asked. Without an editor or an
  // open action there is nothing to confirm, and the base class decides alone.
  if (HtmlEditor1 && HtmlEditHtFileOpen1 && !ConfirmDiscard(HtmlEditHtFileOpen1, HtmlEditor1)) return false;
  return TCustomForm::CloseQuery();
}

void TMainForm::FormCreate(TObject*) {
  // DrawGlyphs appends, so a list that already holds pictures is left alone.
  if (ImageList1 && ImageList1->Count() == 0) DrawGlyphs(*ImageList1);
  for (int i : {7, 8, 9, 10, 11, 12, 13, 14, 15, 32})
    if (SpeedButton[i]) SpeedButton[i]->SetStaysPressed(true);
  // A hint the button already has is kept; the table only fills empty ones.
  for (const auto& h : kButtonHints)
    if (SpeedButton[h.Button] && SpeedButton[h.Button]->Hint().empty()) SpeedButton[h.Button]->SetHint(h.Hint);
  FFontNames = std::make_unique<TStringList>();
  DefaultCanvasClass->GetFonts(*FFontNames);
  // The combo is filled in this sorted order, so an index into FFontNames is also the item index
  // in FontCombo. SyncFontCombo relies on that when it passes the result of FontIndexOf to
  // SetItemIndex.
  FFontNames->Sort();
  if (FontCombo) {
    FontCombo->BeginUpdate();
    FontCombo->ClearItems();
    for (int i = 0; i < FFontNames->Count(); ++i) FontCombo->AddItem(FFontNames->Get(i));
    FontCombo->ItemsChanged();
    FontCombo->EndUpdate();
  }
  if (!HtmlEditor1) return;
  // This is a local copy, so the added option takes effect only through SetOptions, and the other
  // options keep their values.
  THtEditorOptions options = HtmlEditor1->Options();
  options.Include(eoClearPastedFormatting);
  HtmlEditor1->SetOptions(options);
  SetActiveControl(HtmlEditor1);
  // The file is optional and is looked up in the current directory; without it HtWordPredictor is
  // left as it was.
  if (FileExists(u"predict.dat")) {
    auto predictor = std::make_shared<THtWordPredictor>();
    HtWordPredictor = predictor;
    predictor->LoadfromFile(u"predict.dat");
  }
}

// From here on FontNames returns null, and SyncFontCombo tests for that, so a late caret move does
// not touch the freed list.
void TMainForm::FormDestroy(TObject*) { FFontNames.reset(); }

// The family in the list, or else the installed one that draws it in its
// place ("Arial" is drawn in a metric-compatible face where Arial itself
// is not installed); -1 when neither is listed.
int TMainForm::FontIndexOf(const String& Family) const {
  // FFontNames must exist; SyncFontCombo checks it before calling. An empty family returns at
  // once, without asking for a substitute.
  const int i = FFontNames->IndexOf(Family);
  if (i >= 0 || Family.empty()) return i;
  const String serving = ServingFontFamily(Family);
  return serving.empty() ? -1 : FFontNames->IndexOf(serving);
}

void TMainForm::SyncFontCombo() {
  if (!FontCombo || !FFontNames) return;
  const String& name = HtmlEditor1->TextStyle.FontName();
  const int sel = FontCombo->ItemIndex();
  // The selection is left alone when it already names the family, ignoring case. Otherwise
  // FontIndexOf may return -1, which clears it and leads to the second attempt below.
  if (sel < 0 || !SameText(FontCombo->Items()[static_cast<size_t>(sel)].Text, name))
    FontCombo->SetItemIndex(FontIndexOf(name));
  // A style naming no installed font still shows the family the caret's
  // text is drawn in.
  TElement* caret = HtmlEditor1->Current();
  if (FontCombo->ItemIndex() < 0 && caret && caret->FStyle)
    FontCombo->SetItemIndex(FontIndexOf(caret->FStyle->FontFamily()));
}

void TMainForm::SyncSizeCombo() {
  if (!FontSizeCombo) return;
  // Converts CSS pixels to points at 96 pixels to the inch: 16 px gives 12, while 14 px gives 10.5
  // and is shown as 10.
  const String points = IntToStr(RoundEven(static_cast<double>(HtmlEditor1->TextStyle.FontSize()) * 72 / 96));
  const int index = ComboIndexOf(FontSizeCombo, points);
  if (index != FontSizeCombo->ItemIndex()) FontSizeCombo->SetItemIndex(index);
  // A size the list lacks is appended and selected, whatever its value, so the list need not stay
  // in numeric order. The next time ComboIndexOf finds it, so each size is added only once.
  if (FontSizeCombo->ItemIndex() < 0) {
    FontSizeCombo->AddItem(points);
    FontSizeCombo->ItemsChanged();
    FontSizeCombo->SetItemIndex(FontSizeCombo->Count() - 1);
  }
}

void TMainForm::HtmlEditor1CaretMoved(TObject*) {
  if (!HtmlEditor1) return;
  // Must stand before the first update and live to the end of the method. Otherwise a change
  // handler could write the displayed value back to the text: 14 px is shown as 10 points, which
  // FontSizeComboChange would turn into 13 px.
  TDetachedCombos detached(*this);
  SyncFontCombo();
  if (ColorCombo && ColorCombo->Color() != HtmlEditor1->TextStyle.Color())
    ColorCombo->SetColor(HtmlEditor1->TextStyle.Color());
  if (BGColorCombo && BGColorCombo->Color() != HtmlEditor1->TextStyle.BGColor())
    BGColorCombo->SetColor(HtmlEditor1->TextStyle.BGColor());
  SyncSizeCombo();
}

void TMainForm::FontComboChange(TObject*) {
  if (!HtmlEditor1 || !FontCombo || FontCombo->ItemIndex() < 0) return;
  HtmlEditor1->HideSpellToolbar();
  HtmlEditor1->TextStyle.SetFontName(FontCombo->Items()[static_cast<size_t>(FontCombo->ItemIndex())].Text);
}

void TMainForm::FontSizeComboChange(TObject*) {
  if (!HtmlEditor1 || !FontSizeCombo || FontSizeCombo->ItemIndex() < 0) return;
  HtmlEditor1->HideSpellToolbar();
  const int64_t points = StrToInt64(FontSizeCombo->Items()[static_cast<size_t>(FontSizeCombo->ItemIndex())].Text);
  // The inverse of SyncSizeCombo, rounded to whole pixels: 12 points give 16 px, and 10 points
  // give 13.33, so 13 px.
  HtmlEditor1->TextStyle.SetFontSize(static_cast<float>(RoundEven(static_cast<double>(points) * 96 / 72)));
  // Hands the keyboard back to the editor, so typing goes on in the new size.
  SetFocused(HtmlEditor1);
}

// Another control in use: the spelling list of a word in the text closes.
void TMainForm::ColorComboChange(TObject*) {
  if (!HtmlEditor1 || !ColorCombo) return;
  HtmlEditor1->HideSpellToolbar();
  HtmlEditor1->TextStyle.SetColor(ColorCombo->Color());
}

void TMainForm::BGColorComboChange(TObject*) {
  if (!HtmlEditor1 || !BGColorCombo) return;
  HtmlEditor1->HideSpellToolbar();
  HtmlEditor1->TextStyle.SetBGColor(BGColorCombo->Color());
}

void TMainForm::Edit1Change(TObject*) {
  if (!HtmlEditor1 || !Edit1) return;
  HtmlEditor1->HideSpellToolbar();
  // The search text is passed in lower case, so the case typed into the box makes no difference.
  // Without a document only the repaint is done.
  if (HtmlEditor1->Doc()) HtmlEditor1->Doc()->SetHighlightText(LowerCase(Edit1->Text()));
  HtmlEditor1->Repaint();
}

void TMainForm::PrintPreviewBtnClick(TObject*) {
  if (HtmlEditor1 && HtPreview)
    HtPreview->Show(HtmlEditor1->Doc(), HtmlEditor1->Styles()->Text(), u"Print Preview", 1200, 800);
}

void TMainForm::SpeedButton29Click(TObject*) {
  if (!HtmlEditor1) return;
  std::vector<String> values{u"3", u"3"};
  // The answers come back in the order of the prompts, columns first, over the starting values of
  // 3 and 3. Cancelling leaves the editor untouched.
  if (!InputQuery(u"Add Table", {u"Columns", u"Rows"}, values)) return;
  // Both numbers are converted before any field of the editor is set, so a conversion that throws
  // changes nothing there.
  const int cols = StrToInt(values[0]);
  const int rows = StrToInt(values[1]);
  HtmlEditor1->NewTableCols = cols;
  HtmlEditor1->NewTableRows = rows;
  HtmlEditor1->AddTableAttributes =
      u"border=1 cellspacing=0 cellpadding=2 style=\"border-collapse: collapse; resize: horizontal\"";
  // No table is inserted here: the size and attributes are stored first, then the editor enters
  // its drawing mode with a cross cursor to show it.
  HtmlEditor1->SetTableDrawMode(true);
  HtmlEditor1->SetCursor(crCross);
}

void RegisterMainFormClasses() {
  static std::once_flag once;
  // Makes repeated calls harmless, so CreateMainForm can call this for every window it creates.
  std::call_once(once, [] {
    RegisterControlClass<THtmlEditor>();
    RegisterHtEditActions();
    RegisterRtti<TMainForm>()
        .Method(u"FormCreate", &TMainForm::FormCreate, {u"Sender"}, mvPublished)
        .Method(u"FormDestroy", &TMainForm::FormDestroy, {u"Sender"}, mvPublished)
        .Method(u"HtmlEditor1CaretMoved", &TMainForm::HtmlEditor1CaretMoved, {u"Sender"}, mvPublished)
        .Method(u"FontComboChange", &TMainForm::FontComboChange, {u"Sender"}, mvPublished)
        .Method(u"FontSizeComboChange", &TMainForm::FontSizeComboChange, {u"Sender"}, mvPublished)
        .Method(u"ColorComboChange", &TMainForm::ColorComboChange, {u"Sender"}, mvPublished)
        .Method(u"BGColorComboChange", &TMainForm::BGColorComboChange, {u"Sender"}, mvPublished)
        .Method(u"Edit1Change", &TMainForm::Edit1Change, {u"Sender"}, mvPublished)
        .Method(u"PrintPreviewBtnClick", &TMainForm::PrintPreviewBtnClick, {u"Sender"}, mvPublished)
        .Method(u"SpeedButton29Click", &TMainForm::SpeedButton29Click, {u"Sender"}, mvPublished);
  });
}

TMainForm* CreateMainForm(const String& Definition) {
  RegisterMainFormClasses();
  // The form has no owner, so this holder frees it if reading the definition throws. On success
  // release hands it over, and the caller must free it.
  TOwned<TMainForm> form(NewObject<TMainForm>(nullptr));
  ReadComponentRoot(Definition, form.get());
  return form.release();
}

}  // namespace ht
