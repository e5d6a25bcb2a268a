// The add-image dialog: a file or a URL, the image's placement (inline,
// left, right, or as the background of the caret's block or one of its
// parents), embedding, and a size.
#pragma once

#include "framework/forms.h"

namespace ht {

class TLabel;
class TEdit;
class TSpeedButton;
class TGroupBox;
class TRadioButton;
class TComboBox;
class TCheckBox;
class TSpinBox;
class TButton;
class TOpenDialog;

class TAddImageForm : public TCustomForm {
  HT_SIMPLE_CLASS(TAddImageForm)
 public:
  explicit TAddImageForm(TComponent* AOwner = nullptr);
  ~TAddImageForm() override;

  // The element list shows exactly while "Set as background" is checked.
  void AlignInlineClick(TObject* Sender);
  // Chooses a file, starting from the name typed.
  void SelectFileBtnClick(TObject* Sender);

  TLabel* Label1 = nullptr;
  TEdit* FileNameEdit = nullptr;
  TSpeedButton* SelectFileBtn = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* UrlEdit = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TRadioButton* AlignInline = nullptr;
  TRadioButton* AlignLeft = nullptr;
  TRadioButton* AlignRight = nullptr;
  TRadioButton* AlignBackground = nullptr;
  TComboBox* ElementCombo = nullptr;
  TCheckBox* EmbedBox = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TSpinBox* WidthEdit = nullptr;
  TSpinBox* HeightEdit = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;  // owned
};

}  // namespace ht
