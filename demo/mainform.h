// The demo's main window: an HTML editor under two tool bars, read from
// its stored definition (mainform.form, embedded as the resource
// "MainForm"). The handlers below are the window's only code.
#pragma once

#include <memory>
#include <vector>

#include "framework/forms.h"

namespace ht {

class TActionList;
class THtActionAddChar;
class THtActionAddUrl;
class THtActionAlignCenter;
class THtActionAlignFull;
class THtActionAlignLeft;
class THtActionAlignRight;
class THtActionCopy;
class THtActionCut;
class THtActionDecreaseIndent;
class THtActionFontBold;
class THtActionFontItalic;
class THtActionFontStrikeout;
class THtActionFontUnderline;
class THtActionHTMLHighlight;
class THtActionIncreaseIndent;
class THtActionMarkdownHighlight;
class THtActionNew;
class THtActionOrderedList;
class THtActionPascalHighlight;
class THtActionPaste;
class THtActionPasteImage;
class THtActionRedo;
class THtActionSetHeader;
class THtActionSubscript;
class THtActionSuperscript;
class THtActionUndo;
class THtActionUnorderedList;
class THtFileOpen;
class THtFileSave;
class THtFileSaveAs;
class THtTableAddRow;
class THtTableDecColspan;
class THtTableDeleteCol;
class THtTableDeleteRow;
class THtTableIncColspan;
class THtTableInsertCol;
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
  // Closing with unsaved changes asks as opening another file does: save,
  // discard or stay.
  bool CloseQuery() override;

  // --- published fields, filled from the stored definition ---
  TToolBar* ToolBar1 = nullptr;
  TActionList* ActionList1 = nullptr;
  THtmlEditor* HtmlEditor1 = nullptr;
  // The actions of ActionList1, in the list's order.
  THtActionNew* HtmlEditHtActionNew1 = nullptr;
  THtFileOpen* HtmlEditHtFileOpen1 = nullptr;
  THtFileSave* HtmlEditHtFileSave1 = nullptr;
  THtFileSaveAs* HtmlEditHtFileSaveAs1 = nullptr;
  THtActionCopy* HtmlEditHtActionCopy1 = nullptr;
  THtActionCut* HtmlEditHtActionCut1 = nullptr;
  THtActionPaste* HtmlEditHtActionPaste1 = nullptr;
  THtActionPasteImage* HtmlEditHtActionPasteImage1 = nullptr;
  THtActionUndo* HtmlEditHtActionUndo1 = nullptr;
  THtActionFontBold* HtmlEditHtActionFontBold1 = nullptr;
  THtActionFontItalic* HtmlEditHtActionFontItalic1 = nullptr;
  THtActionFontUnderline* HtmlEditHtActionFontUnderline1 = nullptr;
  THtActionFontStrikeout* HtmlEditHtActionFontStrikeout1 = nullptr;
  THtActionSubscript* HtmlEditHtActionSubscript1 = nullptr;
  THtActionSuperscript* HtmlEditHtActionSuperscript1 = nullptr;
  THtActionAlignLeft* HtmlEditHtActionAlignLeft1 = nullptr;
  THtActionAlignRight* HtmlEditHtActionAlignRight1 = nullptr;
  THtActionAlignCenter* HtmlEditHtActionAlignCenter1 = nullptr;
  THtActionAlignFull* HtActionAlignFull1 = nullptr;
  THtActionUnorderedList* HtmlEditHtActionUnorderedList1 = nullptr;
  THtActionOrderedList* HtmlEditHtActionOrderedList1 = nullptr;
  THtActionIncreaseIndent* HtmlEditHtActionIncreaseIndent1 = nullptr;
  THtActionDecreaseIndent* HtmlEditHtActionDecreaseIndent1 = nullptr;
  THtActionAddUrl* HtmlEditHtActionAddUrl1 = nullptr;
  THtActionSetHeader* HtmlEditHtActionSetHeader1 = nullptr;
  THtActionMarkdownHighlight* HtmlEditHtActionMarkdownHighlight1 = nullptr;
  THtActionPascalHighlight* HtmlEditHtActionPascalHighlight1 = nullptr;
  THtActionHTMLHighlight* HtmlEditHtActionHTMLHighlight1 = nullptr;
  THtActionAddChar* HtmlEditHtActionAddChar1 = nullptr;
  THtTableAddRow* HtTableAddRow1 = nullptr;
  THtTableDeleteRow* HtTableDeleteRow1 = nullptr;
  THtTableInsertCol* HtTableInsertCol1 = nullptr;
  THtTableDeleteCol* HtTableDeleteCol1 = nullptr;
  THtTableIncColspan* HtTableIncColspan1 = nullptr;
  THtTableDecColspan* HtTableDecColspan1 = nullptr;
  THtActionRedo* HtActionRedo1 = nullptr;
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
  template <class T>
  void Bind(T*& Field, const char16_t* Name);
  void BindActions();
  int FontIndexOf(const String& Family) const;
  void SyncFontCombo();
  void SyncSizeCombo();
  std::unique_ptr<TStringList> FFontNames;
};

// The characters each glyph of ToolBar1 is drawn from, in image order
// (empty where it is drawn as a shape); every one must be in DejaVu Sans.
std::vector<String> ToolbarGlyphTexts();

// Registers the window's class, its handlers and the controls its
// definition names.
void RegisterMainFormClasses();
// Creates the main window from Definition (the text of mainform.form);
// raises EReadError for a bad definition, leaving nothing behind.
TMainForm* CreateMainForm(const String& Definition);

}  // namespace ht
