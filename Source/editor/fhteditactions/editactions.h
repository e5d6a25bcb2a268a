// The editor's commands as actions: a host window binds menus, buttons and
// shortcuts to them without code. Each action finds its editor (its Editor,
// else the target the framework hands it, else the first editor its owner
// holds), runs one command, keeps its enabled and checked state in step with
// the editor when updated, and reports the command through the editor's
// OnAfterAction.
#pragma once

#include "editor/htmledit/editor.h"
#include "framework/actions.h"

namespace ht {

class THtSyntaxHighlightClass;
class TOpenDialog;
class TSaveDialog;
class TTableCell;
class TTableElement;

class THtCustomAction : public TAction {
  HT_SIMPLE_CLASS(THtCustomAction)
 public:
  using TAction::TAction;
  bool FDisabled = false;
};

class THtEditAction : public THtCustomAction {
  HT_SIMPLE_CLASS(THtEditAction)
 public:
  // Stays enabled without an OnExecute handler.
  explicit THtEditAction(TComponent* AOwner = nullptr);
  // The bound editor is being freed: the action forgets it.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A THtmlEditor target, or any target once Editor is set.
  bool HandlesTarget(TObject* Target) override;
  // Enabled while the editor may be edited; an action bound to an editor
  // parks its shortcut while that editor lacks the focus.
  void UpdateTarget(TObject* Target) override;
  // A command given from outside the text (a tool button, a shortcut of
  // the list) first closes the editor's spelling list.
  bool Execute() override;
  virtual THtmlEditor* GetEditor(TObject* Target);

  THtmlEditor* Editor() const { return FEditor; }
  void SetEditor(THtmlEditor* Value);

 protected:
  // The shortcut is 0 while the bound editor lacks the focus and comes
  // back when it has it again.
  void ParkShortCut();
  // Fires the editor's OnAfterAction with this action.
  void AfterAction(THtmlEditor* E);

  THtmlEditor* FEditor = nullptr;
  TShortCut fShortCutSave = 0;
};

class THtStyleAction : public THtEditAction {
  HT_SIMPLE_CLASS(THtStyleAction)
 public:
  using THtEditAction::THtEditAction;
};

// The character formats: executing flips the format at the caret or on the
// selection; Checked shows it.
class THtTextStyleToggle : public THtStyleAction {
  HT_SIMPLE_CLASS(THtTextStyleToggle)
 public:
  using THtStyleAction::THtStyleAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

 protected:
  virtual bool Get(const THtEditorTextStyle& S) const = 0;
  virtual void Set(THtEditorTextStyle& S, bool Value) const = 0;
};

#define HT_TEXT_STYLE_ACTION(Name, Getter, Setter)                                               \
  class Name : public THtTextStyleToggle {                                                        \
    HT_SIMPLE_CLASS(Name)                                                                         \
   public:                                                                                        \
    using THtTextStyleToggle::THtTextStyleToggle;                                                 \
                                                                                                  \
   protected:                                                                                     \
    bool Get(const THtEditorTextStyle& S) const override { return S.Getter(); }                   \
    void Set(THtEditorTextStyle& S, bool Value) const override { S.Setter(Value); }               \
  };
HT_TEXT_STYLE_ACTION(THtActionFontBold, Bold, SetBold)
HT_TEXT_STYLE_ACTION(THtActionFontItalic, Italic, SetItalic)
HT_TEXT_STYLE_ACTION(THtActionFontUnderline, Underline, SetUnderline)
HT_TEXT_STYLE_ACTION(THtActionFontStrikeout, StrikeOut, SetStrikeOut)
HT_TEXT_STYLE_ACTION(THtActionSubscript, Subscript, SetSubscript)
HT_TEXT_STYLE_ACTION(THtActionSuperscript, SuperScript, SetSuperScript)
#undef HT_TEXT_STYLE_ACTION

// The paragraph alignments: Checked while the paragraph has this one.
class THtAlignAction : public THtStyleAction {
  HT_SIMPLE_CLASS(THtAlignAction)
 public:
  using THtStyleAction::THtStyleAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

 protected:
  virtual THAlign Align() const = 0;
};

#define HT_ALIGN_ACTION(Name, Value)                       \
  class Name : public THtAlignAction {                     \
    HT_SIMPLE_CLASS(Name)                                  \
   public:                                                 \
    using THtAlignAction::THtAlignAction;                  \
                                                           \
   protected:                                              \
    THAlign Align() const override { return Value; }       \
  };
HT_ALIGN_ACTION(THtActionAlignLeft, thLeft)
HT_ALIGN_ACTION(THtActionAlignRight, thRight)
HT_ALIGN_ACTION(THtActionAlignCenter, thCenter)
HT_ALIGN_ACTION(THtActionAlignFull, thJustify)
#undef HT_ALIGN_ACTION

// The list actions: Checked inside an item of their own kind of list;
// executing there takes the blocks out of the list, elsewhere makes (or
// retypes) the list.
class THtListAction : public THtStyleAction {
  HT_SIMPLE_CLASS(THtListAction)
 public:
  using THtStyleAction::THtStyleAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

 protected:
  virtual String ListTag() const = 0;
};

class THtActionUnorderedList : public THtListAction {
  HT_SIMPLE_CLASS(THtActionUnorderedList)
 public:
  using THtListAction::THtListAction;

 protected:
  String ListTag() const override { return u"ul"; }
};

class THtActionOrderedList : public THtListAction {
  HT_SIMPLE_CLASS(THtActionOrderedList)
 public:
  using THtListAction::THtListAction;

 protected:
  String ListTag() const override { return u"ol"; }
};

#define HT_COMMAND_ACTION(Name)                       \
  class Name : public THtStyleAction {                \
    HT_SIMPLE_CLASS(Name)                             \
   public:                                            \
    using THtStyleAction::THtStyleAction;             \
    void ExecuteTarget(TObject* Target) override;     \
  };
HT_COMMAND_ACTION(THtActionIncreaseIndent)
HT_COMMAND_ACTION(THtActionDecreaseIndent)
HT_COMMAND_ACTION(THtActionPaste)
HT_COMMAND_ACTION(THtActionPasteImage)
HT_COMMAND_ACTION(THtActionNew)
#undef HT_COMMAND_ACTION

class THtActionCopy : public THtStyleAction {
  HT_SIMPLE_CLASS(THtActionCopy)
 public:
  using THtStyleAction::THtStyleAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

class THtActionCut : public THtStyleAction {
  HT_SIMPLE_CLASS(THtActionCut)
 public:
  using THtStyleAction::THtStyleAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

class THtActionUndo : public THtStyleAction {
  HT_SIMPLE_CLASS(THtActionUndo)
 public:
  using THtStyleAction::THtStyleAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

class THtActionRedo : public THtStyleAction {
  HT_SIMPLE_CLASS(THtActionRedo)
 public:
  using THtStyleAction::THtStyleAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

// --- files -----------------------------------------------------------------------------------------

// Opens HTML, RTF and DOCX files. A modified document is asked about
// first; the file is read and converted whole before the document is
// replaced, so a failed open leaves the document as it was.
class THtFileOpen : public THtEditAction {
  HT_SIMPLE_CLASS(THtFileOpen)
 public:
  explicit THtFileOpen(TComponent* AOwner = nullptr);
  ~THtFileOpen() override;
  bool HandlesTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  TOpenDialog* Dialog() const { return FDialog.get(); }
  // The picture callback both converters receive: pictures stay as they are.
  void OnPrepareImage(TObject* Sender, TBytes& PictData, String& Ext, int32_t Width, int32_t Height,
                      int32_t MappingMode);
  // The last name the dialog returned.
  String FileName;

 private:
  std::unique_ptr<TOpenDialog> FDialog;
};

class THtFileSaveAs : public THtEditAction {
  HT_SIMPLE_CLASS(THtFileSaveAs)
 public:
  explicit THtFileSaveAs(TComponent* AOwner = nullptr);
  ~THtFileSaveAs() override;
  bool HandlesTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  TSaveDialog* Dialog() const { return FDialog.get(); }
  String FileName;

 private:
  std::unique_ptr<TSaveDialog> FDialog;
};

class THtFileSave : public THtEditAction {
  HT_SIMPLE_CLASS(THtFileSave)
 public:
  using THtEditAction::THtEditAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

// --- source highlighting ---------------------------------------------------------------------------

// Replaces the selection with its plain text highlighted by HLClass.
class THtActionSyntaxHighlight : public THtStyleAction {
  HT_SIMPLE_CLASS(THtActionSyntaxHighlight)
 public:
  using THtStyleAction::THtStyleAction;
  void ExecuteTarget(TObject* Target) override;
  const THtSyntaxHighlightClass* HLClass = nullptr;
};

class THtActionMarkdownHighlight : public THtActionSyntaxHighlight {
  HT_SIMPLE_CLASS(THtActionMarkdownHighlight)
 public:
  explicit THtActionMarkdownHighlight(TComponent* AOwner = nullptr);
};

class THtActionPascalHighlight : public THtActionSyntaxHighlight {
  HT_SIMPLE_CLASS(THtActionPascalHighlight)
 public:
  explicit THtActionPascalHighlight(TComponent* AOwner = nullptr);
};

class THtActionHTMLHighlight : public THtActionSyntaxHighlight {
  HT_SIMPLE_CLASS(THtActionHTMLHighlight)
 public:
  explicit THtActionHTMLHighlight(TComponent* AOwner = nullptr);
};

// --- tables ----------------------------------------------------------------------------------------

// Enabled while the caret lies in a table cell of an editable editor.
class THtTableAction : public THtStyleAction {
  HT_SIMPLE_CLASS(THtTableAction)
 public:
  using THtStyleAction::THtStyleAction;
  void UpdateTarget(TObject* Target) override;

 protected:
  // The nearest "td" or "th" above the caret element, and its table.
  static TElement* CaretCell(THtmlEditor* E);
  static TTableElement* CaretTable(THtmlEditor* E);
};

#define HT_TABLE_ACTION(Name)                         \
  class Name : public THtTableAction {                \
    HT_SIMPLE_CLASS(Name)                             \
   public:                                            \
    using THtTableAction::THtTableAction;             \
    void ExecuteTarget(TObject* Target) override;     \
  };
HT_TABLE_ACTION(THtTableAddRow)
HT_TABLE_ACTION(THtTableDeleteRow)
HT_TABLE_ACTION(THtTableInsertCol)
HT_TABLE_ACTION(THtTableDeleteCol)
#undef HT_TABLE_ACTION

// Widens or narrows the caret's cell by one column.
class THtTableColspanAction : public THtTableAction {
  HT_SIMPLE_CLASS(THtTableColspanAction)
 public:
  using THtTableAction::THtTableAction;
  void ExecuteTarget(TObject* Target) override;

 protected:
  virtual int Delta() const = 0;
};

class THtTableIncColspan : public THtTableColspanAction {
  HT_SIMPLE_CLASS(THtTableIncColspan)
 public:
  using THtTableColspanAction::THtTableColspanAction;

 protected:
  int Delta() const override { return 1; }
};

class THtTableDecColspan : public THtTableColspanAction {
  HT_SIMPLE_CLASS(THtTableDecColspan)
 public:
  using THtTableColspanAction::THtTableColspanAction;

 protected:
  int Delta() const override { return -1; }
};

// Asks "Save changes?" about a modified document when the action belongs
// to a list: Yes saves through the list's last save-as action and goes on
// only when that left the document unmodified; No goes on; Cancel stops.
// True when the command may go on.
bool ConfirmDiscard(THtEditAction* Action, THtmlEditor* E);
// The last action of the list of that class; nil when none.
TAction* LastActionOf(TActionList* List, const TClass* Class);

}  // namespace ht
