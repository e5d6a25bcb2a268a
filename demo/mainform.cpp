#include "demo/mainform.h"

#include <cmath>
#include <mutex>

#include "base/format.h"
#include "base/numconv.h"
#include "base/reflection.h"
#include "editor/hteditcore/hteditcore.h"
#include "editor/htmledit/editor.h"
#include "editor/htpredict/predictor.h"
#include "framework/actions.h"
#include "framework/components.h"
#include "framework/imagelist.h"
#include "framework/printer.h"
#include "framework/stdctrls.h"
#include "framework/toolctrls.h"
#include "htcanvas/canvas.h"
#include "htmldraw/htmldraw.h"
#include "htutils/faststringlist.h"
#include "base/stream.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TMainForm, TCustomForm)

namespace {

// Rounding to the nearest integer, ties to even.
int RoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }

// Detaches the combos' change handlers while the caret's style is shown
// in them, and attaches them again however the update ends.
class TDetachedCombos {
 public:
  explicit TDetachedCombos(TMainForm& F) : FForm(F) {
    if (F.FontCombo) F.FontCombo->OnChange = nullptr;
    if (F.FontSizeCombo) F.FontSizeCombo->OnChange = nullptr;
    if (F.ColorCombo) F.ColorCombo->OnChange = nullptr;
    if (F.BGColorCombo) F.BGColorCombo->OnChange = nullptr;
  }
  ~TDetachedCombos() {
    TMainForm* f = &FForm;
    if (f->FontCombo) f->FontCombo->OnChange = [f](TObject* S) { f->FontComboChange(S); };
    if (f->FontSizeCombo) f->FontSizeCombo->OnChange = [f](TObject* S) { f->FontSizeComboChange(S); };
    if (f->ColorCombo) f->ColorCombo->OnChange = [f](TObject* S) { f->ColorComboChange(S); };
    if (f->BGColorCombo) f->BGColorCombo->OnChange = [f](TObject* S) { f->BGColorComboChange(S); };
  }
  TDetachedCombos(const TDetachedCombos&) = delete;
  TDetachedCombos& operator=(const TDetachedCombos&) = delete;

 private:
  TMainForm& FForm;
};

int ComboIndexOf(const TComboBox* C, const String& Text) {
  for (int i = 0; i < C->Count(); ++i)
    if (C->Items()[static_cast<size_t>(i)].Text == Text) return i;
  return -1;
}

}  // namespace

TMainForm::TMainForm(TComponent* AOwner) : TCustomForm(AOwner) {}

TMainForm::~TMainForm() = default;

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
  for (int i = 1; i <= 32; ++i) SpeedButton[i] = ObjectAs<TSpeedButton>(find(u"SpeedButton" + IntToStr(i)));
  TCustomForm::Loaded();
}

void TMainForm::FormCreate(TObject*) {
  for (int i : {7, 8, 9, 10, 11, 12, 13, 14, 15, 32})
    if (SpeedButton[i]) SpeedButton[i]->SetStaysPressed(true);
  FFontNames = std::make_unique<TStringList>();
  DefaultCanvasClass->GetFonts(*FFontNames);
  FFontNames->Sort();
  if (FontCombo) {
    FontCombo->BeginUpdate();
    FontCombo->ClearItems();
    for (int i = 0; i < FFontNames->Count(); ++i) FontCombo->AddItem(FFontNames->Get(i));
    FontCombo->ItemsChanged();
    FontCombo->EndUpdate();
  }
  if (!HtmlEditor1) return;
  THtEditorOptions options = HtmlEditor1->Options();
  options.Include(eoClearPastedFormatting);
  HtmlEditor1->SetOptions(options);
  SetActiveControl(HtmlEditor1);
  if (FileExists(u"predict.dat")) {
    auto predictor = std::make_shared<THtWordPredictor>();
    HtWordPredictor = predictor;
    predictor->LoadfromFile(u"predict.dat");
  }
}

void TMainForm::FormDestroy(TObject*) { FFontNames.reset(); }

void TMainForm::SyncFontCombo() {
  if (!FontCombo || !FFontNames) return;
  const String& name = HtmlEditor1->TextStyle.FontName();
  const int sel = FontCombo->ItemIndex();
  if (sel < 0 || !SameText(FontCombo->Items()[static_cast<size_t>(sel)].Text, name))
    FontCombo->SetItemIndex(FFontNames->IndexOf(name));
}

void TMainForm::SyncSizeCombo() {
  if (!FontSizeCombo) return;
  const String points = IntToStr(RoundEven(HtmlEditor1->TextStyle.FontSize() * 72 / 96));
  const int index = ComboIndexOf(FontSizeCombo, points);
  if (index != FontSizeCombo->ItemIndex()) FontSizeCombo->SetItemIndex(index);
  if (FontSizeCombo->ItemIndex() < 0) {
    FontSizeCombo->AddItem(points);
    FontSizeCombo->ItemsChanged();
    FontSizeCombo->SetItemIndex(FontSizeCombo->Count() - 1);
  }
}

void TMainForm::HtmlEditor1CaretMoved(TObject*) {
  if (!HtmlEditor1) return;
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
  HtmlEditor1->TextStyle.SetFontName(FontCombo->Items()[static_cast<size_t>(FontCombo->ItemIndex())].Text);
}

void TMainForm::FontSizeComboChange(TObject*) {
  if (!HtmlEditor1 || !FontSizeCombo || FontSizeCombo->ItemIndex() < 0) return;
  const int points = (StrToInt(FontSizeCombo->Items()[static_cast<size_t>(FontSizeCombo->ItemIndex())].Text));
  HtmlEditor1->TextStyle.SetFontSize(static_cast<float>(RoundEven(points * 96.0 / 72)));
  SetFocused(HtmlEditor1);
}

void TMainForm::ColorComboChange(TObject*) {
  if (HtmlEditor1 && ColorCombo) HtmlEditor1->TextStyle.SetColor(ColorCombo->Color());
}

void TMainForm::BGColorComboChange(TObject*) {
  if (HtmlEditor1 && BGColorCombo) HtmlEditor1->TextStyle.SetBGColor(BGColorCombo->Color());
}

void TMainForm::Edit1Change(TObject*) {
  if (!HtmlEditor1 || !Edit1) return;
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
  if (!InputQuery(u"Add Table", {u"Columns", u"Rows"}, values)) return;
  const int cols = (StrToInt(values[0]));
  const int rows = (StrToInt(values[1]));
  HtmlEditor1->NewTableCols = cols;
  HtmlEditor1->NewTableRows = rows;
  HtmlEditor1->AddTableAttributes =
      u"border=1 cellspacing=0 cellpadding=2 style=\"border-collapse: collapse; resize: horizontal\"";
  HtmlEditor1->SetTableDrawMode(true);
  HtmlEditor1->SetCursor(crCross);
}

void RegisterMainFormClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlClass<THtmlEditor>();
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
  TOwned<TMainForm> form(NewObject<TMainForm>(nullptr));
  ReadComponentRoot(Definition, form.get());
  return form.release();
}

}  // namespace ht
