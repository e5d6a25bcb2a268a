// The demo's main window: an HTML editor under two tool bars, read from
// its stored definition (mainform.form, embedded as the resource
// "MainForm"). The handlers below are the window's only code.
#pragma once

#include <memory>

#include "framework/forms.h"

namespace ht {

class TActionList;
class TColorComboBox;
class TComboBox;
class TEdit;
class THtmlEditor;
class TImageList;
class TPrintDialog;
class TSpeedButton;
class TStringList;
class TToolBar;

class TMainForm : public TCustomForm {
  HT_SIMPLE_CLASS(TMainForm)
 public:
  explicit TMainForm(TComponent* AOwner = nullptr);
  ~TMainForm() override;

  // Fills the published fields from the components of the same names
  // once the definition is read.
  void Loaded() override;

  // --- published fields, filled from the stored definition ---
  TToolBar* ToolBar1 = nullptr;
  TActionList* ActionList1 = nullptr;
  THtmlEditor* HtmlEditor1 = nullptr;
  TImageList* ImageList1 = nullptr;
  TSpeedButton* SpeedButton[33] = {};  // index = the button's number; 24 and 29 stay nil
  TToolBar* ToolBar2 = nullptr;
  TComboBox* FontCombo = nullptr;
  TComboBox* FontSizeCombo = nullptr;
  TColorComboBox* ColorCombo = nullptr;
  TColorComboBox* BGColorCombo = nullptr;
  TEdit* Edit1 = nullptr;
  TControl* PDFBtn = nullptr;
  TPrintDialog* PrintDialog1 = nullptr;

  // --- published handlers ---
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void HtmlEditor1CaretMoved(TObject* Sender);
  void FontComboChange(TObject* Sender);
  void FontSizeComboChange(TObject* Sender);
  void ColorComboChange(TObject* Sender);
  void BGColorComboChange(TObject* Sender);
  void Edit1Change(TObject* Sender);
  void PrintPreviewBtnClick(TObject* Sender);
  void SpeedButton29Click(TObject* Sender);

  // The installed font names, sorted (made by FormCreate).
  const TStringList* FontNames() const { return FFontNames.get(); }

 private:
  void SyncFontCombo();
  void SyncSizeCombo();
  std::unique_ptr<TStringList> FFontNames;
};

// Registers the window's class, its handlers and the controls its
// definition names.
void RegisterMainFormClasses();
// Creates the main window from Definition (the text of mainform.form);
// raises EReadError for a bad definition, leaving nothing behind.
TMainForm* CreateMainForm(const String& Definition);

}  // namespace ht
