/*
 * Builds a modal form in code and keeps its few live parts in step. The constructor creates and
 * places the controls, wires the browse button and the four alignment buttons, and gives OK and
 * Cancel their modal results. Afterwards one handler shows or hides the element list and the other
 * copies a chosen path into the file box. No image is inserted here: the choices simply stay in
 * the form's public controls.
 */
#include "editor/hteditcontextitems/addimageform.h"

#include "framework/choicectrls.h"
#include "framework/dialogs.h"
#include "framework/stdctrls.h"
#include "framework/toolctrls.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TAddImageForm, TCustomForm)

namespace {

// F is passed as the constructor argument while Parent is the container, so a radio button is made
// for the form yet sits in the group box.
template <class T>
T* Place(TAddImageForm* F, TControl* Parent, const char16_t* Name, float X, float Y, float W, float H) {
  auto* c = new T(F);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

}  // namespace

TAddImageForm::TAddImageForm(TComponent* AOwner) : TCustomForm(AOwner) {
  SetCaption(u"Add Image");
  FormPosition = poScreenCenter;
  SetClientSize(562, 367);
  Label1 = Place<TLabel>(this, this, u"Label1", 24, 24, 120, 22);
  Label1->SetText(u"File");
  FileNameEdit = Place<TEdit>(this, this, u"FileNameEdit", 24, 48, 470, 24);
  SelectFileBtn = Place<TSpeedButton>(this, this, u"SelectFileBtn", 502, 48, 36, 24);
  SelectFileBtn->SetText(u". . .");
  SelectFileBtn->OnClick = [this](TObject* S) { SelectFileBtnClick(S); };
  Label2 = Place<TLabel>(this, this, u"Label2", 24, 80, 120, 22);
  Label2->SetText(u"or URL");
  UrlEdit = Place<TEdit>(this, this, u"UrlEdit", 24, 104, 514, 24);
  GroupBox1 = Place<TGroupBox>(this, this, u"GroupBox1", 24, 144, 250, 170);
  GroupBox1->SetText(u"Align");
  // The four buttons share one handler. It ignores its sender and looks at AlignBackground, so it
  // gives the same result whichever button changed.
  auto radio = [this](const char16_t* Name, const char16_t* Text, float Y) {
    auto* r = Place<TRadioButton>(this, GroupBox1, Name, 16, Y, 220, 22);
    r->SetText(Text);
    r->OnChange = [this](TObject* S) { AlignInlineClick(S); };
    return r;
  };
  AlignInline = radio(u"AlignInline", u"Inline", 24);
  AlignLeft = radio(u"AlignLeft", u"Left", 50);
  AlignRight = radio(u"AlignRight", u"Right", 76);
  AlignBackground = radio(u"AlignBackground", u"Set as background", 102);
  ElementCombo = Place<TComboBox>(this, GroupBox1, u"ElementCombo", 36, 132, 200, 24);
  ElementCombo->SetVisible(false);
  // Comes after AlignBackground and ElementCombo are made: a change event raised here would run
  // the handler, which uses both.
  AlignInline->SetIsChecked(true);
  EmbedBox = Place<TCheckBox>(this, this, u"EmbedBox", 300, 150, 240, 22);
  EmbedBox->SetText(u"Embed image into document");
  Label3 = Place<TLabel>(this, this, u"Label3", 300, 190, 120, 22);
  Label3->SetText(u"Width, px");
  Label4 = Place<TLabel>(this, this, u"Label4", 300, 230, 120, 22);
  Label4->SetText(u"Height, px");
  WidthEdit = Place<TSpinBox>(this, this, u"WidthEdit", 430, 188, 108, 24);
  HeightEdit = Place<TSpinBox>(this, this, u"HeightEdit", 430, 228, 108, 24);
  // Both sizes start blank rather than with a number.
  for (TSpinBox* s : {WidthEdit, HeightEdit}) {
    s->Max = 100000;
    s->SetText(String());
  }
  Button1 = Place<TButton>(this, this, u"Button1", 352, 327, 90, 28);
  Button1->SetText(u"OK");
  Button1->ModalResult = 1;
  Button2 = Place<TButton>(this, this, u"Button2", 448, 327, 90, 28);
  Button2->SetText(u"Cancel");
  Button2->ModalResult = 2;
  OpenDialog1 = NewObject<TOpenDialog>();
  OpenDialog1->Filter = u"Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif|All Files|*.*";
}

// The dialog was created without an owner, so it must be freed here.
TAddImageForm::~TAddImageForm() { FreeAndNil(OpenDialog1); }

void TAddImageForm::AlignInlineClick(TObject*) { ElementCombo->SetVisible(AlignBackground->IsChecked()); }

void TAddImageForm::SelectFileBtnClick(TObject*) {
  OpenDialog1->FileName = FileNameEdit->Text();
  // A cancelled dialog leaves the typed name as it was.
  if (OpenDialog1->Execute()) FileNameEdit->SetText(OpenDialog1->FileName);
}

}  // namespace ht
