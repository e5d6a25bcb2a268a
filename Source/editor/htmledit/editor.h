// THtmlEditor: the WYSIWYG editing control. It is a THtPanel (it owns one
// document and rebuilds it when its HTML or Styles lines change) that keeps
// a caret in the tree, an undo and a redo stack, the autoreplace table and
// the toolbars it hosts, and changes the document tree directly.
//
// Every editing command follows one protocol: CanEdit and CanEditElement,
// DocChanged with the smallest element that holds the change before the
// tree changes (History.DeleteLastState when nothing changed after all),
// the change, then a relayout of the caret's block or Refresh. Commands
// that move the caret in several steps bracket them with DisableCaret and
// EnableCaret and place the caret once at the end.
//
// Caret positions: in a text element the 1-based index of the character
// after the caret; in any other element 1 before it and 2 after it.
#pragma once

#include <functional>
#include <vector>

#include "base/exceptions.h"
#include "editor/hteditcore/hteditcore.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/textstyle.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/textinput.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

class THtmlEditor;
class THtEditorStateStack;
class THtEditContextPanel;
class TCaret;
class THtTemplateStorage;
class THtIMEAdapter;
class TTextElement;
class TMessageBase;
class TTableElement;
class TChangedRun;

// The caret record. X and Y are document units relative to the visible
// area; UserX is the horizontal document position vertical moves keep.
struct THtCaret {
  int32_t X = 0, Y = 0;
  int32_t CurrentChar = 0;
  int32_t UserX = 0;
  int32_t Height = 16;
  // A linear position on the boundary of two elements takes the right one.
  bool SelectRight = false;
};

// One autoreplace entry; Key is the template's last character.
struct THtAutoreplaceItem {
  Char Key = 0;
  String Template, Value, Block, Attributes;
};

HT_ENUM(THtEditorOption, uint8_t, eoCaretVisible, eoSelectionDisabled, eoAnimateCaret, eoEmbedDroppedImages,
        eoEmbedPastedImages, eoEmbedPastedStyles, eoClearPastedFormatting, eoProportionalImageResize,
        eoAddColMarks, eoAddRowMarks, eoUrlDetection, eoEnterSoftBreak, eoSelectionToolbar,
        eoHighlightCurrentBlock, eoPasteTextAsPara, eoPasteTextBlockAsPara, eoContextToolbar,
        eoDisableBlockJoinOnPaste)
using THtEditorOptions = TSet<THtEditorOption, 32>;
// The options as the stored integer (bit n is option n) and back.
uint32_t EditorOptionsToInt(const THtEditorOptions& Options);
THtEditorOptions EditorOptionsFromInt(uint32_t Value);
inline constexpr uint32_t kDefaultEditorOptions = 13061;

HT_ENUM(THtTemplateMode, uint8_t, htmName, htmCaption, htmValue)


// Told about every caret move. Hosts that identify it by GUID use
// kHtEditorSubscriberGUID.
class IHtEditorSubscriber {
 public:
  virtual ~IHtEditorSubscriber() = default;
  virtual void EditorCaretMoved(THtmlEditor* Editor) = 0;
};
inline constexpr char16_t kHtEditorSubscriberGUID[] = u"{A48D7182-F878-4F89-963F-C1CB5E64D18A}";

// The equation editor as the editor talks to it. The editor makes one
// through the process-wide hook, so the real equation editor (a unit above
// this one) installs itself there; without it no equation editor opens.
class THtMathEditorControl : public TScrollBox {
  HT_SIMPLE_CLASS(THtMathEditorControl)
 public:
  using TScrollBox::TScrollBox;
  virtual void LoadMathML(const String& MathML) = 0;
  virtual void CaretLineStart() = 0;
  // The formula's root node as MathML, read back when editing ends.
  virtual String InnerCode() = 0;
};
using THtMathEditorFactory = std::function<THtMathEditorControl*(TComponent* AOwner)>;
// Replaces the factory (an empty one: no equation editor); returns the
// previous one. CreateMathEditor answers nil without a factory.
THtMathEditorFactory SetMathEditorFactory(THtMathEditorFactory Factory);
THtMathEditorControl* CreateMathEditor(TComponent* AOwner);

// Shows the print preview through HtPreview when that service is set.
void ShowPreview(THtDocument* Document, const String& Styles, const String& Caption, int Width, int Height);

// Elements the search for a caret's new place stepped over on this thread,
// when the caret's element is freed; tests compare it with a document's size.
inline thread_local int64_t CaretRefugeSteps = 0;

using TWordCorrectionEvent = std::function<bool(TElement* E, const String& AWord, String& NewWord)>;
using TEditorActionEvent = std::function<void(THtmlEditor* Sender, TObject* Action)>;
using THtPrepareClipboardEvent = std::function<void(TObject* Sender, String& Text)>;
using THtPrepareClipboardImageEvent = std::function<void(TObject* Sender, THtBytes& Bytes)>;
using THtPrepareClipboardImageExEvent = std::function<void(TObject* Sender, THtBytes& Bytes, bool& Handled)>;
using THtSurrogatePairEvent = std::function<bool(THtmlEditor* Sender, Char cHigh, Char cLow)>;

// The shortcut map: for each key code, its entries in order; the first
// entry whose modifier rule matches the event decides (its guard may still
// keep the command from running), unless it lets the following entries of
// the key be tried too.
namespace keymods {
inline constexpr uint8_t Shift = 1, Alt = 2, Ctrl = 4;
}  // namespace keymods
enum class THtShortcutGuard : uint8_t {
  None,           // always
  CanEdit,        // the editor may be edited
  CaretCanEdit,   // a caret element exists and the editor may be edited
  Document,       // a document exists
  SelectionEdit,  // the editor may be edited and the selection is not empty
};
struct THtShortcut {
  uint16_t Key;
  uint8_t Need, Forbid;  // keymods bits the event's set must hold / lack
  // 1: the Alt must be the left one; -1: Ctrl with the left Alt does not
  // match; 0: either.
  int8_t LeftAlt;
  THtShortcutGuard Guard;
  // A caret move: SetShiftAnchor first, so Shift extends the selection.
  bool Moves;
  // The following entries of the key are tried as well.
  bool ThenNext;
  void (*Run)(THtmlEditor& Editor, TShiftState Shift);
  const char* Name;
};
const std::vector<THtShortcut>& EditorShortcuts();
// The entries that run for Key with Shift, in order (guards not applied).
std::vector<const THtShortcut*> MatchShortcuts(uint16_t Key, TShiftState Shift, bool RightAltDown);

class THtmlEditor : public THtPanel,
                    public IVirtualKeyboardControl,
                    public IReadOnly,
                    public ITextActions,
                    public ITextInput,
                    public ICaret {
  HT_SIMPLE_CLASS(THtmlEditor)
  friend class THtIMEAdapter;

 public:
  explicit THtmlEditor(TComponent* AOwner = nullptr);
  ~THtmlEditor() override;
  void BeforeDestruction() override;

  // --- virtual operations added, in slot order ---
  virtual void VirtualKeyboardChanged(bool KeyboardVisible, const TRect& Bounds);
  virtual bool DoAutocorrect();
  virtual bool DoSpellCheck(TElement* Element, const String& Word);
  virtual bool DoWordCorrection(TElement* E, const String& AWord, String& NewWord);
  virtual void DoCaretMoved();
  virtual void SetModified(bool Value);
  bool GetReadOnly() override;
  void SetReadOnly(bool Value) override;
  virtual bool CanEdit();
  virtual void PastefromClipboard();
  virtual void ShowSelectionToolbar(int X, int Y, float AScale);
  virtual void ShowSpellToolbar(int X, int Y, float AScale);
  virtual void ShowMathEditor(TElement* Math);

  // --- overrides of the framework control and of the panel ---
  void Loaded() override;
  void HTMLChanged() override;
  void CreateDocument() override;
  void DoElementDeleted(TElement* E) override;
  void SetContentScale(float Value) override;
  int GetContentHeight() override;
  int GetViewHeight() override;
  void StopSmoothScroll() override;
  void Scroll(float DX, float DY, bool AUpdateScrollBars = true) override;
  void DoEnter() override;
  void DoExit() override;
  void Paint() override;
  void Resize() override;
  // A subscriber being freed leaves Subscribers.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool IsAddToContent(TControl* AObject) override;
  // Template fields: the panel's OnGetParam answer when it gives one, else
  // the field's text in TemplateMode (templates.cpp).
  String DoGetParam(TElement* Element, const String& Param) override;

  // --- document set-up and options ---
  bool CanEditElement(TElement* E);
  // The nearest "li" or "p" ancestor of E, else the nearest block ancestor;
  // nil when that is the document.
  TElement* ListOrBlockParent(TElement* E);
  const THtEditorOptions& Options() const { return fEditorOptions; }
  void SetOptions(const THtEditorOptions& Value);
  bool ReadOnly() { return GetReadOnly(); }
  const String& DefaultParaTag() const { return fDefaultParaTag; }
  void SetDefaultParaTag(const String& Value) { fDefaultParaTag = Value; }
  TCursor DefaultCursor() const { return fDefaultCursor; }
  void SetDefaultCursor(TCursor Value);
  uint32_t BlockHighlightColor() const { return fBlockHighlightColor; }
  // Also the document's designer selection colour, at once.
  void SetBlockHighlightColor(uint32_t Value);
  bool Modified() const { return fChanged; }
  TDocSelection* Selection() const { return FDoc ? FDoc->Selection : nullptr; }
  // Adds or replaces (in place) the entry of Template; an empty template
  // has no key and is refused.
  bool RegisterAutoreplace(const String& Template, const String& Value, const String& Block = String(),
                           const String& Attributes = String());

  // --- caret model ---
  bool CarettoElement(TElement* E, int CharPos, bool UpdateUserX, bool AfterPrevious);
  bool CarettoElement(TElement* E, THtLineBlock* LB, int X, bool UpdateUserX);
  void CarettoStartof(TElement* E);
  void CarettoEndof(TElement* E);
  TElement* Current() const { return fCurrent; }
  void SetCurrent(TElement* Value);
  void SetCaret(int X, int Y);
  void UpdateCaret();
  void DisableCaret() { fCaretDisabled = true; }
  void EnableCaret() { fCaretDisabled = false; }
  bool CaretDisabled() const { return fCaretDisabled; }
  void RepositionCaret();
  bool CurrentIsText();
  TTextElement* CurrentText();
  THtLineBlock* CurrentRun(bool UseLineEndFlag);
  void SetCarettoPoint(float x, float y);
  int AbsoluteCaretPosition() { return GetAbsoluteCaretPosition(); }
  int GetAbsoluteCaretPosition();
  // From: where the search starts, Value counted from its start (see
  // LinearOrigin); the document when nil.
  void SetAbsoluteCaretPosition(int Value, TElement* From = nullptr);
  // From as for SaveSelection: it stays in the tree until the restore, or
  // the caret stays where the change left it.
  void SaveCaret(TElement* From = nullptr);
  void RestoreCaret();
  void StoreUserX();
  void UnlinkElement(THtNode* Node);
  void CalcCaretHeight();
  void UpdateFMXCaret();
  void MoveFMXCaret(int X, int Y);
  void ShowFMXCaret(bool Show);
  // Appends a DefaultParaTag element holding U+00A0 to the body and lays
  // the document out again; the new element's text.
  TElement* FillEmptyBlock();
  bool HasLineElement() const;
  bool CaretIntoEmptyPage();
  int ScaleToScreen(int A);
  int ScaleToDocument(float X);
  bool CaretShown() const { return fCaretVisible; }
  TElement* SelectedImage() const { return fSelectedImage; }

  // --- caret queries ---
  Char CharAtCursor();
  bool CaretAtEndOf(THtNode* Node);
  bool IsEmptyBlock(TElement* E);
  uint32_t EffectiveBackgroundColor(TElement* E);

  // --- navigation ---
  // MayAddText: at the end of a table's last cell with nothing after the
  // table, a text is added after it for the caret (the arrow key does
  // this; moving past a typed character must not).
  bool CaretNext(bool MayAddText = true);
  bool CaretPrevious(bool IsBackspace = false);
  void CaretNextWord();
  void CaretPreviousWord();
  void CaretLineStart();
  void CaretLineEnd();
  void CaretStart();
  void CaretEnd();
  void CaretParaStart();
  void CaretParaEnd();
  bool CaretUp();
  bool CaretDown();
  void CaretPageUp();
  void CaretPageDown();
  void CaretFirstCell();
  void CaretLastCell();
  void CaretNextCell();
  void CaretPreviousCell();

  // --- history ---
  void DocChanged(TElement* TopElement, THtEditorOperation AOperation, bool ClearRedo);
  void Undo();
  void Redo();
  bool CanUndo();
  bool CanRedo();
  bool DisableHistory() const { return fDisableHistory; }
  void SetDisableHistory(bool Value) { fDisableHistory = Value; }

  // --- view and toolbars ---
  void Refresh(bool ARepaint);
  // After an edit that restyled and laid out the page itself (a table's
  // row or column added): the paint and the caret, Refresh only where a
  // pass is still pending.
  void RefreshLaidOut(bool ARepaint);
  void ShowContextToolbar();
  void RenderContextToolbar();
  void HideAllToolbars();
  void FinalizeEditing();
  bool Focused() const { return IsFocused(); }
  TPoint DoctoScreen(float x, float y);
  // A point of the control in screen coordinates.
  TPoint DocToScreenPoint(const TPointD& P) const;
  int ContextToolbarTop();
  bool ToolbarPosition(float X, float Y);
  void AddSubscriber(TObject* Subscriber);
  void RemoveSubscriber(TObject* Subscriber);
  const std::vector<TObject*>& SubscriberList() const { return Subscribers; }

  // --- typing (typing.cpp) ---
  // Auto-corrects the caret text S in which Key was just put before
  // CharPos; True when S or the tree changed.
  virtual bool DoAutocorrect(Char Key, String& S, int& CharPos, bool LineStart);
  void AddChar(Char Key);
  void AddString(const String& Str);
  TTextElement* AddTextElement(TElement* EBefore, TElement* EAfter, const String& s);
  // Lays out the smallest part of the document that holds E; the whole
  // document only when that part changed height or overflows.
  void RecalcBlock(TElement* E);
  // What RecalcBlock lays out for a change in Container: the container, or
  // the nearest layout root holding its floats or positioned elements, a
  // cell's table, the outermost flex container around it.
  TElement* BlockLayoutRoot(TElement* Container);
  void ApplyTypingStyle(TElement* E);
  bool CaretAtDeletedStart();
  // The document's change flag and pending layout as the running command
  // found them (NoteStylesPendingAtCommand): set, they stand for styles or
  // a layout outside the changed block, which take the whole pass. Kept
  // with the editor and set again for each document it loads, so that a
  // command that did not note them reads "pending", never an earlier
  // document's state.
  bool StylesPendingAtCommand = true;
  bool LayoutPendingAtCommand = true;

  // --- deletion (deletion.cpp) ---
  void DeleteChar(TElement* E, int CharPos);
  void DeletePreviousChar();
  void DeleteElement(TElement* E, bool AddHistory, bool CaretForward);
  void DeleteTextElement(TTextElement* T);
  // False, with nothing moved, when the schema refuses a child in Parent.
  bool JoinBlock(TElement* Node, TElement* Parent, TElement* After, bool Recalc);
  void CleanupLists(TElement* E);
  void DeleteFootnote(TElement* Footnote);

  // --- block splitting and insertion (blocks.cpp) ---
  void SplitTextElement(TTextElement* T, int CharPos, TTextElement*& Before, TTextElement*& After);
  bool SplitInlineAncestors(const String& Tag, TElement* E, TElement*& Block, TElement*& NewBlock, bool SkipE);
  bool SplitSchemaAllows(TElement* Block, const String& Tag);
  TElement* SplitBlockAtCursor(bool AddHistory);
  TElement* SplitListItem();
  TElement* AddPara();
  // The element AddPara puts the new block after, and the block's tag;
  // nil where there is none.
  TElement* NewParaAnchor(String& Tag);
  // Splits T at CharPos and every ancestor of it up to the body or the
  // nearest cell, row or table, with a new paragraph between the halves.
  void SplitBlocktoRoot(TTextElement* T, int CharPos);
  TElement* AddLineBreak(TElement* AddAfter, bool AddHistory, bool Soft);
  // The table whose first cell the caret starts, at its first character;
  // nil otherwise. Enter there puts a paragraph before the table.
  TElement* TableStartedAtCaret();
  TElement* AddHR();
  bool InsertElementTo(TElement* Element, TElement* InsertTo, int CharPos, bool& MoveCaret);
  TElement* InsertFootnote(const String& Footnote);
  TElement* AddImageAtCursor(const THtBytes& ImageData, const String& Url, const String& AFormat,
                             const String& AStyle);
  TElement* AddImageAtCursor(const String& Url, int AWidth, int AHeight, const String& Align);

  // --- editing schema (schema.cpp) ---
  // Raises the XML reader's error (or a "maxOccurs" conversion error) and
  // keeps the previous schema.
  void SetEditSchema(const String& XSDSchema);
  bool SchemaAllows(THtNode* Node, const String& Tag);

  // --- deleting the selection (selectiondelete.cpp) ---
  // DeleteEmptyElements lets a text the deletion empties go (else it keeps
  // a placeholder); errors are raised again with "DeleteSelection: ".
  void DeleteSelection(bool DeleteEmptyElements, bool AddtoHistory, bool DoRefresh);
  void FinishDeletion(bool DoRefresh);

  // --- inline tags on the selection (inlinetags.cpp) ---
  // Wraps characters FromChar..ToChar of T in a new Tag element; the text
  // holding the characters after ToChar, or T when there are none.
  TTextElement* WrapbyTag(TTextElement* T, const String& Tag, const String& Attributes, const String& PropName,
                          const String& PropValue, int FromChar, int ToChar);
  // Attributes is attribute text as inside a start tag; bad tags or text
  // that holds no attribute change nothing.
  void TagSelection(const String& Tag, const String& Attributes);
  void UntagSelection(const String& Tag, const String& Attributes);
  static bool SameInlineTag(const String& A, const String& B);
  static bool SameTagAndAttributes(THtNode* Node, const String& Tag, const String& Attributes);
  void RemoveInlineTag(TTextElement* T, const String& Tag, const String& Attributes);
  // Takes T out of its inline ancestor W; the other texts of W keep the
  // formatting (those in Handled excepted, which leave Handled instead).
  void UnwrapForText(TTextElement* T, TElement* W, TElementList* Handled);
  // Moves BL into a new plain Tag element; nil without a parent or when
  // the schema refuses Tag there.
  TElement* WrapBlock(TElement* BL, const String& Tag, const String& Attributes);

  // --- CSS, case and clearing on the selection (selectioncss.cpp) ---
  void SetSelectionCSS(const String& CSS);
  void SetSelectionCase(TTextCaseAction CaseAction);
  void ClearSelectionFormatting();
  // Takes the format at the selection's start into FFormatPainter.
  void GetFormatFromSelection();
  // CSS on (or PropName off) every selected editable cell of the
  // selection's own table; SetCellsCSS tells whether a cell's style
  // attribute changed.
  bool SetCellsCSS(const String& CSS);
  void ClearCellsCSS(const String& PropName);

  // --- block, cell and page formatting; lists and indentation
  //     (blockformat.cpp, lists.cpp) ---
  // Each acts on the caret's block, or on the blocks or cells of the
  // selection; one undo step, none when nothing changed.
  void SetAlignment(const String& Align);
  void SetVerticalAlignment(const String& VAlign);
  void SetLineHeight(const String& LineHeight);
  // 0 gives DefaultParaTag; any other level "h" and the number.
  void SetHeaderLevel(int Level);
  // "ul" or "ol" (anything else changes nothing): retypes the enclosing
  // list, else makes the blocks items of a new list.
  void SetListStyle(const String& ListStyle, const String& ListStyleType);
  // Every selected editable cell that does not hold the caret.
  void SetCellsInnerHTML(const String& HTML);
  void RemoveTrailingEmptyPara();
  // Inner HTML of the running header ("heading") and footer; "" without.
  String GetPageHeader();
  void SetPageHeader(const String& Value);
  String GetPageFooter();
  void SetPageFooter(const String& Value);
  String PageHeader() { return GetPageHeader(); }
  String PageFooter() { return GetPageFooter(); }
  void IncreaseIdent();
  void DecreaseIdent();
  // One "li" or "blockquote" out by one level.
  void OutdentBlock(TElement* E);
  // The smallest element that holds every change OutdentBlock(E) makes.
  TElement* OutdentScope(TElement* E);
  // E becomes an "li" of an ATag list (a new one appended to Into when
  // given); False when the schema refuses the list.
  bool MakeListItem(TElement* E, const String& ATag, TElement* Into);
  void MakeList(const String& ATag, TElement* Into);
  void UnListSelection();

 private:
  bool BlockCommandCaret();
  void RefreshUnlessCaretDisabled();
  // Whether B's HTML changed.
  bool AlignBlock(TElement* B, const String& Align);
  // The blocks the alignment of a text selection sets (one may come twice).
  std::vector<TElement*> BlocksToAlign();
  std::vector<TElement*> SelectedTopCells();
  void SetRunningBlock(const String& Name, const String& Class, const String& Value);
  std::vector<TElement*> IndentBlocks(bool Increase);
  // Run: where given, the run of the recorded scope's children the
  // command changes.
  std::vector<TElement*> BeginIndent(bool Increase, TChangedRun* Run = nullptr);
  // Changed: the one block the command changed (its tag was OldTag), laid
  // out alone; Listed: blocks the command put into lists, whose lists alone
  // are; Run: the children of its scope the command changed, refreshed
  // alone; none: the document is refreshed.
  void EndListCommand(TElement* Changed = nullptr, StringView OldTag = {}, const std::vector<TElement*>& Listed = {},
                      const TChangedRun* Run = nullptr);
  TElement* IndentScope(TElement* B);
  std::vector<TElement*> MakeListBlocks();
  bool UnListRange(TElement* First, TElement* Last, TChangedRun* Run = nullptr);
  // Moves item E out of its list to stand before it, the list split
  // around it; False when the split is refused.
  bool TakeItemOutOfList(TElement* E);

 public:

  // --- saving, selection and word queries (editorio.cpp) ---
  // A failed save raises the file system's error and changes nothing here.
  void SavetoFile(const String& FileName);
  void SelectAll() override;
  void ResetSelection() override;
  bool Selected();
  void SelectWordAtCursor();
  // Selects the first run of visible text after FromElement whose style
  // matches every declaration of CSS.
  void SelectTextbyStyle(const String& CSS, TElement* FromElement);
  TElement* GetElementbyAbsolutePosition(int Value, bool SelectRight);
  // The word under a point of the control; E and CharPos are set when the
  // nearest element is text.
  String WordAt(int ScreenX, int ScreenY, TTextElement*& E, int& CharPos);
  String WordAtCursor();
  String CreateSearchResult(const String& S);
  String CreateTableofContents();
  THtmlEncoding Encoding() const { return fDefaultEncoding; }
  void SetEncoding(THtmlEncoding Value) { fDefaultEncoding = Value; }

  // --- keyboard map (keys.cpp) ---
  // Every key is consumed (Key 0): typed characters go to ProcessKeyChar,
  // key codes through the shortcut map.
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  // Tab with WantTabs is typed instead of moving the focus.
  void DialogKey(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) override;
  // One character: Backspace, Tab, Enter, Escape, DEL (Ctrl+Backspace) or
  // text; also the input-method adapter's entry.
  void ProcessKeyChar(Char& C);
  // Without Shift the anchor is dropped; with Shift it is set at the caret
  // unless one is set already.
  void SetShiftAnchor(TShiftState Shift);
  // The keyboard now; ShiftDown is false while input-method text is
  // processed.
  bool ShiftDown() const { return ShiftIsDown(); }
  bool CtrlDown() const;
  bool RightAltDown() const;
  bool LeftButtonDown() const { return LeftButtonIsDown(); }
  // Deletes back to the start of the previous word (Ctrl+Backspace).
  void DeletePreviousWord();
  // Tells the input method about the caret's line (not while the editor
  // is talking to it).
  void UpdateIME();

  // --- text input, input methods and caret (ime.cpp) ---
  IVirtualKeyboardControl* AsVirtualKeyboardControl() override { return this; }
  IReadOnly* AsReadOnly() override { return this; }
  ITextActions* AsTextActions() override { return this; }
  ITextInput* AsTextInput() override { return this; }
  ICaret* AsCaret() override { return this; }
  void SetKeyboardType(int Value) override;
  int GetKeyboardType() override;
  void SetReturnKeyType(int Value) override;
  int GetReturnKeyType() override;
  bool IsPassword() override;
  void DeleteSelection() override;
  void CopyToClipboard() override;
  void CutToClipboard() override;
  void PasteFromClipboard() override;
  void SelectWord() override;
  void GoToTextEnd() override;
  void GoToTextBegin() override;
  void Replace(int StartPos, int Length, const String& Str) override;
  TTextService* GetTextService() override { return FTextService; }
  TPointD GetTargetClausePointF() override;
  void StartIMEInput() override;
  void EndIMEInput() override;
  void IMEStateUpdated() override;
  String GetSelection() override;
  TRectD GetSelectionRect() override;
  TRectD GetSelectionBounds() override;
  TPointD GetSelectionPointSize() override;
  bool HasText() override;
  TObject* GetObject() override;
  void ShowCaret() override;
  void HideCaret() override;
  THtIMEAdapter* ImeAdapter() const { return FImeAdapter; }
  bool ImeInput() const { return FImeInput; }
  // The shortcut map's own commands.
  void SetBlockDirection(bool LeftToRight);
  // Shift pressed while Ctrl is held readies the direction key: it acts
  // when Ctrl or Shift is released next, unless another key or a click
  // came between (Ctrl+Shift+Z, Ctrl+Shift+Left). Left: the left Shift
  // key went down.
  void ArmDirectionKey(bool Left);
  void InsertShortcutChar(Char C);
  // The next "-" character event comes from Shift+numeric-pad minus, which
  // types the en dash instead.
  bool FDropNextMinus = false;
  // The direction key is ready (ArmDirectionKey) and which Shift readied it.
  bool FDirectionArmed = false;
  bool FDirectionLeft = false;
  // The end element of a deletion across elements while it runs; cleared
  // when the deletion frees it (its start may hold it).
  TElement* FDeletionEnd = nullptr;

 private:
  // E is a paragraph or lies in one (where no paragraph may go).
  static bool InParagraph(TElement* E) { return E->Tag() == u"p" || E->UpTo(u"p"); }
  // Steps of AddLineBreak: a paragraph before the table, and the break
  // at the end of a block (Br: the break made for it, taken over).
  TElement* ParaBeforeTable(TElement* Table, bool AddHistory);
  TElement* BreakAtBlockEnd(TElement* Block, TElement* Br, bool InCell);
  // Steps of ProcessKeyChar.
  void TypeTab();
  void TypeEnter();

 public:
  // --- track changes (trackchanges.cpp) ---
  // With TrackChanges on, inserted text is wrapped in a "span" of class
  // "_added" and deleted content stays inside one of class "_deleted"
  // (rows and cells are marked in place); each mark's title is ChangeTitle.
  using TClock = std::function<TDateTime()>;
  // Replaces the clock the marks read (an empty one restores the system
  // clock); returns the previous one.
  static TClock SetClock(TClock Clock);
  // "<b>" + Author + "</b> " + the clock's short date and long time.
  String ChangeTitle();
  // N or one of its ancestors has the class.
  static bool IsAdded(THtNode* N);
  static bool IsDeleted(THtNode* N);
  // Nothing without TrackChanges or inside a mark of the same kind.
  void MarkAsAdded(TElement* E);
  void MarkAsDeleted(THtNode* N);
  // Marks characters A up to B (exclusive) of T deleted, splitting T.
  void MarkRangeDeleted(TTextElement* T, int A, int B);
  // Accepts every change (one undo step).
  void ApplyAllChanges();
  // The marks as HTML links, in document order.
  String ChangesReport();
  // Elements the report walked on this thread; tests compare it with a
  // document's size.
  static inline thread_local int64_t ChangesReportSteps = 0;
  // Steps: class and title of a new mark; the removal of a deleted element
  // (a row through its table), answering the node after it within Root.
  void SetChangeMark(TElement* E, const String& Class);
  TElement* DropDeleted(TElement* E, TElement* Root);
  // Steps of Delete and Backspace with TrackChanges (deletion.cpp): the
  // character stays in a deleted run; True when that ended the command.
  bool KeepDeletedForDelete(TTextElement* T, const String& S, size_t I, size_t Units);
  bool KeepDeletedForBackspace(TTextElement* T, const String& S, int At, int Count);
  // The element a selection deletion's snapshot must hold when it can
  // remove a wholly selected text with its wrappers (selectiondelete.cpp).
  TElement* EmptiedTextScope(TElement* Top);

  // --- table structure (tablecells.cpp) ---
  // The rectangle of the cell selection becomes one cell; nothing when a
  // cell reaches out of it.
  void MergeSelectedCells();
  // The selected cell's spans go back to 1.
  void UnMergeSelectedCell();
  // Deletes row Row (with TrackChanges marks it); a row outside the table
  // changes nothing.
  void DeleteTableRow(TTableElement* Table, int Row);
  // --- live spell checking and word prediction (spelling.cpp, prediction.cpp) ---
  bool SpellChecking() const { return fSpellChecking; }
  // Copies the value into the document; switched on, every container is
  // checked again at the next paint.
  void SetSpellChecking(bool Value);
  const TSpellCheckEvent& OnSpellCheck() const { return fOnSpellCheck; }
  void SetOnSpellCheck(TSpellCheckEvent Value);
  // Selects the next misspelled word after the caret (no wrap-around),
  // scrolls it to the middle and shows its suggestions (Alt+F7).
  void ShowNextMisspelledWord();
  // The spelling toolbar below a misspelled word at the caret; otherwise
  // every toolbar is hidden.
  void ShowSpellcheckerSuggestions();
  // Replaces the word at the caret in one undo step and moves the caret to
  // the next word (the suggestion items of the spelling toolbar).
  void ReplaceWordAtCursor(const String& NewWord);
  // Closes the spelling toolbar (a command from another control, the
  // focus leaving the editor).
  void HideSpellToolbar();
  // Asks HtWordPredictor for the rest of the word being typed.
  void UpdatePrediction();
  // Inserts the untyped rest of the prediction and a space (Tab); false,
  // with nothing done, when no prediction shows or editing is refused.
  bool AcceptPrediction();

  // --- published properties (registered with the framework) ---
  TNotifyEvent OnCaretMoved() const { return fOnCaretMoved; }
  THtTemplateMode TemplateMode() const { return fTemplateMode; }
  // Shows every template field anew in the mode.
  void SetTemplateMode(THtTemplateMode Value);

  // --- fields, in declared order ---
  TNotifyEvent fOnCaretMoved;
  bool fSpellChecking = false;
  TSpellCheckEvent fOnSpellCheck;
  TWordCorrectionEvent fOnWordCorrection;
  bool fWordCorrection = false;
  TNotifyEvent fOnChange;
  bool fPreserveStyleOnNewBlock = false;
  TNotifyEvent fAfterLoad;
  uint32_t fBlockHighlightColor = 0;
  bool fTableDrawMode = false;
  TElement* fTableDrawElement = nullptr;
  THtTemplateMode fTemplateMode = htmName;
  TElement* fSelectedImage = nullptr;
  TNotifyEvent fAfterSave;
  THtmlEncoding fDefaultEncoding = heUTF8;
  TEditorActionEvent fOnAfterAction;
  THtPrepareClipboardEvent fOnPrepareClipboardText;
  THtPrepareClipboardImageEvent fOnPrepareClipboardImage;
  THtPrepareClipboardImageExEvent fOnPrepareClipboardImageEx;
  THtEditorOptions fEditorOptions;
  bool fDisableHistory = false;
  String fDefaultParaTag;
  String fAuthor;
  bool fTrackChanges = false, fWantTabs = false, fWantReturns = false;
  int32_t fTabSpaces = 0;
  TShiftState fLastShiftState;
  TCursor fDefaultCursor = crDefault;
  TNotifyEvent fAfterChange;
  TElementNotifyEvent fOnURLDetected;
  TNotifyEvent FOnCreateSelectionToolbar, FOnCreateContextToolbar;
  THtSurrogatePairEvent FOnSurrogatePair;
  TNotifyEvent fOnBeforePopup;
  bool FShowSpellCheckerAfterScroll = false;
  TCaret* FMXCaret = nullptr;         // owned
  TTextService* FTextService = nullptr;  // owned; nil when the platform has none
  THtIMEAdapter* FImeAdapter = nullptr;  // owned
  int32_t FStateChangeMessageId = -1;
  Char FLastSurrogate = 0;
  TElement* ShiftElement = nullptr;
  int32_t ShiftPos = 0;
  TElement* fCurrent = nullptr;
  bool fCaretVisible = false, fCaretDisabled = false;
  int32_t fCaretSavedPos = -1;
  TElement* fCaretSavedFrom = nullptr;
  bool fChanged = false;
  bool fReadOnly = false;
  bool LineEndFlag = false;
  THtEditorTextStyle LastStyle;
  std::vector<TObject*> Subscribers;  // not owning
  TRect fLastDragCursorPos{};
  TObject* fEditorSchema = nullptr;   // owned; made by the schema commands
  bool fOwnCaret = false, fOwnCaretShown = false;
  TTimer* fOwnCaretTimer = nullptr;   // never made: the framework caret is the only one
  String FFormatPainter;
  bool FMouseInContext = false;
  String FPredictedWord, FPredictedTail;
  bool FImeInput = false, FImeProcessing = false, FIgnoreNextIME = false;
  String FLastCombinedText;
  THtCaret Caret;
  THtEditorTextStyle TextStyle;
  TElement* DesignerElement = nullptr;
  THtEditorStateStack* History = nullptr;      // owned
  THtEditorStateStack* RedoHistory = nullptr;  // owned
  int32_t NewTableCols = 0, NewTableRows = 0;
  THtTemplateStorage* Templates = nullptr;     // owned
  String AddTableAttributes;
  String fIMEList;
  std::vector<THtAutoreplaceItem> AutoreplaceList;
  THtEditContextPanel* SelectionToolbar = nullptr;  // owned
  THtEditContextPanel* ContextToolbar = nullptr;    // owned
  THtEditContextPanel* SpellToolbar = nullptr;      // owned
  THtMathEditorControl* MathEditor = nullptr;       // owned
  TElement* MathElement = nullptr;

  // Set when the newest undo state is a whole-document snapshot nothing
  // followed: the next rebuild from new HTML lines keeps the stacks (the
  // new-document command), any other clears them.
  bool FWholeSnapshotPending = false;
  // Set while DocChanged reports a change whose state is taken but whose
  // change is still to come.
  bool FRecordingState = false;
  // The newest undo state before a key-down that deleted the selection for
  // the character event to come (compared, never read).
  const THtEditorState* FCharKeyBefore = nullptr;
  bool FCharKeyPending = false;
  // The HTML lines (not Styles or Script) changed since the last rebuild.
  bool FHTMLLinesChanged = false;
  // Raised by every change of the document (its tree or its styles): an
  // edit's DocChanged or undo state, a restore (undo, redo, a preview put
  // back), an element freed, a new document. Equal counts mean the same
  // tree, so an element pointer noted under a count still names that
  // element while the count stays.
  uint64_t ChangeCount = 0;

 protected:
  TRectD DoCalcContentBounds() override;
  void ViewportPositionChange(const TPointD& OldViewportPosition, const TPointD& NewViewportPosition,
                              bool ContentSizeChanged) override;

  // The modifier and button state the caret commands read.
  virtual bool ShiftIsDown() const;
  virtual bool LeftButtonIsDown() const;

 private:
  void RegisterDefaultAutoreplace();
  // The framework caret and the on-screen keyboard subscription.
  void CreateOpenCaret();
  void FreeOpenCaret();
  void SetCaretColor(uint32_t Color);
  void SetCaretReadOnly(bool Value);
  void SubscribeKeyboardMessage();
  void UnsubscribeKeyboardMessage();
  void FreeToolbars();
  // Only the editor sets the designer flag, on DesignerElement and
  // fSelectedImage: clearing those two clears every flag in the document.
  void ClearDesignerFlags();
  // Appends a text child and lays the document out again.
  TElement* AddTextChild(TElement* Parent, const String& Text);
  bool HasVisibleText(TElement* E);
  // Moves the framework caret inside an update of it, so nothing else
  // reacts (viewport changes).
  void MoveFMXCaretQuietly(int X, int Y);
  // The framework's on-screen keyboard auto-show setting.
  void SetKeyboardAutoShow(int Value);
  // The docked toolbar: its height in document units (0 without one), its
  // band's height in pixels, its rendering panel.
  int ContextToolbarHeight();
  int ToolbarBandHeight();
  THtPanel* ContextToolbarPanel();
  // The spelling toolbar belongs to one word at one place: it closes when
  // the text scrolls, and when the caret has left the word or the word has
  // changed or moved.
  void SpellToolbarFollowScroll(float OldOffsetY);
  void SpellToolbarFollowCaret();
  // Where the toolbar's word stood (its run's corner in the control) and
  // what it read when the toolbar was shown.
  TPoint FSpellWordAt{};
  String FSpellWord;
  // Ends a DisableCaret bracket of a multi-step move: places the caret once.
  void FinishCaretSteps();
  // Steps of SetCarettoPoint: the caret at the point, wherever it lands.
  void CaretToPoint(float x, float y);
  bool PickWholeElement(TElement* E, bool SetSelection);
  void CaretToBlockRun(THtLineBlock* LB, float x, float y);
  // Steps of CarettoElement.
  void PlaceCaretAt(const TPoint& P);
  void UpdateCaretColor();
  // The next or previous line element for a caret leaving E (during E's
  // destruction: only live ancestors are walked).
  TElement* CaretRefugeFor(TElement* E);
  // A paragraph after the table that holds Cell, for the caret leaving
  // the table at the document's end; False when none could be made.
  bool InsertTextAfterTable(TElement* Cell);
  // A click below the body's table holding E that ends the document: a
  // paragraph after it takes the caret. False when E is in no such table.
  bool ParaBelowLastTable(TElement* E);
  void CaretToCell(TElement* Cell, bool AtEnd);
  TElement* CellOf(TElement* E);
  // The scene callbacks of the document.
  void DocBeforeBeginScene(THtDocument* Sender, THtCanvasScene& Scene);
  void DocBeforeEndScene(THtDocument* Sender, THtCanvasScene& Scene);
  // The untyped rest of the predicted word, beside the caret's run.
  void PaintPredictionTail(THtCanvas* Surface);
  void FreeContextToolbar();
  void FreeMathEditor();
  // Steps of AddChar and DoAutocorrect.
  bool EnterTemplateEnd();
  bool CaretAtLinkEnd();
  bool NeedsNewText();
  void TypingSnapshot(TElement* Parent, TElement* New);
  bool PendingStyleRemovesTags() const;
  void TypeIntoNewText(const String& Ins);
  void FillTypedText(TTextElement* T, const String& Ins);
  void TypeAfterLink(Char Key, const String& Ins);
  bool TypeIntoText(Char Key, const String& Ins);
  void FinishTyping(bool Punctuation);
  void AutocorrectSnapshot(const String& S, THtEditorOperation Op);
  void CorrectWord(String& S, int& CharPos);
  bool DetectUrl(String& S, int& CharPos);
  bool CapitaliseLineStart(String& S, int CharPos);
  bool CapitaliseSentence(String& S, int CharPos);
  bool ApplyAutoreplace(Char Key, String& S, int& CharPos, bool LineStart);
  void ApplyAutoreplaceBlock(const THtAutoreplaceItem& Item, const String& S);
  // Steps of DeleteChar and DeletePreviousChar.
  void DeleteInText(TTextElement* T, int CharPos);
  void DeleteLastCharOf(TTextElement* T);
  void JoinFollowing(TTextElement* T);
  bool JoinList(TTextElement* T, TElement* List);
  // Stop: where the walk over blank texts and empty inlines after T ended.
  void JoinNextLine(TTextElement* T, TElement* Stop = nullptr);
  bool BackspaceInText(TTextElement* T);
  bool BackspaceAtStart(TTextElement* T);
  // Steps of SplitBlockAtCursor.
  TElement* SplitBlockSteps(TElement* Block, bool AddHistory);
  TElement* EndEmptyItem(TElement* Block, bool AddHistory);
  // BlockKept: the split left Block as it was (the caret at its end).
  TElement* NewParagraph(TElement* Block, bool ParaLike, bool BlockKept = false);
  TElement* FinishSplit(TElement* Block, TElement* NewBlock);
  bool fChangedBySplit = false;
  TTextElement* CaretTextOrNil();
  // A caret on an element outside the document (removed without notice, or
  // of another document) is dropped, and the command that found it does
  // nothing: True then.
  bool DropStaleCaret();
  bool CaretIntoSelectedCells();
  // Steps of DeleteSelection.
  void DeleteWholeDocument(bool AddtoHistory);
  bool DeleteSelectionSteps(bool DeleteEmptyElements, bool& Done);
  bool DeleteInOneText(TTextElement* T, bool DeleteEmptyElements, bool& Done);
  void DeleteAcross(TElement* S, TElement* E);
  void SweepBetween(TElement* From, TElement* E);
  void RemoveEnd(TElement* E);
  void CarettoEndofQuiet(TElement* E);

  // --- clipboard, pasted HTML and pointer input (clipboard.cpp,
  //     pasteinsert.cpp, pointer.cpp) ---
 public:
  // Inserts an HTML fragment at the caret: plain text into the caret's
  // text, inline content inline, blocks between the halves of the caret's
  // block. The first inserted node; the body when the document was empty;
  // nil when nothing was inserted or the fragment was plain text.
  TElement* AddHTMLAtCursor(const String& HTML);
  TElement* AddTable(int Cols, int Rows, const String& Attributes, const String& CellContent, int HeaderRows);
  // The selection, else the image or block at the caret, as HTML and text
  // or as a picture; Cut then deletes the selection when editing is allowed.
  void CopySelectiontoClipboard() override;
  void CutSelectiontoClipboard();
  void PasteTextfromClipboard();
  // False when the clipboard held no usable picture.
  bool PasteImageFromClipboard();
  // The clipboard's "HTML Format" payload to the cleaned fragment.
  void CleanClipboardHTML(String& HTML);
  // Escaped plain text: line breaks to paragraphs or "br", double blanks
  // kept. LF and lone CR count as CR LF.
  static void PlainTextToHTML(String& Text, const THtEditorOptions& Options);
  bool PasteEMF();
  // The clipboard's device-independent bitmap as PNG; empty when absent or
  // undecodable.
  THtBytes BitmapToPNG();
  // The media type ("image/png", ...) of bytes that decode as a picture;
  // "" for anything else.
  static String PictureType(const THtBytes& Bytes);

  // --- pointer input, dragging and dropping (pointer.cpp) ---
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void CMGesture(TGestureEventInfo& EventInfo) override;
  void DragOver(const TDragObject& Data, const TPointD& Point, TDragOperation& Operation) override;
  void DragDrop(const TDragObject& Data, const TPointD& Point) override;
  void DragEnd() override;
  void DoElementDragEnd(TElement* E, const TPoint& Point) override;
  void DoElementResizeEnd(TElement* E) override;
  void InsertDroppedFiles(const std::vector<String>& Files, const TPointD& Point);
  // ".jpg", ".jpeg", ".bmp", ".png", ".gif" or ".wmf" (any case).
  static bool IsImageFile(const String& Name);
  bool TableDrawMode() const { return fTableDrawMode; }
  void SetTableDrawMode(bool Value) { fTableDrawMode = Value; }
 private:
  // Steps of the pointer handlers.
  bool ToolbarBandDown(float X, float Y, TShiftState Shift);
  void TableDrawPress();
  void CaretFollowsSelection(float X, float Y);
  void ComputeDropPosition(float X, float Y);
  void EditFootnote();
  void PullSelectionOffBreak();
  void ApplyTableMarks();
  void AfterPointerSelection(float X, float Y);
  void ShowImageToolbar();

  // Steps of the paste and of CleanClipboardHTML (clipboard.cpp).
  // What another program hands over, pasted or dropped: its HTML cleaned,
  // else its text as text, inserted at the caret.
  void InsertForeignContent(String HTML, const String& Text);
  String TextAsPastedHTML(const String& Text);
  void ConvertVectorImages(THtmlNode* Root);
  void RewritePastedTree(THtmlNode* Root, const String& Base);
  bool EmbedImageSource(THtmlNode* Img);
  // Replacement HTML for a word processor's vector image; none so far.
  String ConvertVectorImage(const THtBytes& Bytes, const String& Source);
  // Steps of AddHTMLAtCursor.
  TElement* InsertEmptyDocument(const String& HTML);
  TElement* InsertAfterContent(const String& HTML);
  void JoinFirstBlock(class THtmlAnalyzer& A);
  TElement* InsertBlocks(THtmlAnalyzer& A);
  void InsertTextAtCaret(const String& Leading, const String& Trailing);
  TElement* InsertFragmentInline(THtmlAnalyzer& A, THtNode* First, THtNode* Last);
  // The link Outer split at the caret parts so that pasted content goes
  // between its halves; Left and Right become the places around the gap.
  void SplitLinkAround(TElement* Outer, TElement*& Left, TElement*& Right);
  TElement* InsertFragmentSplittingBlock(THtmlAnalyzer& A);
  // A text caret element split at the caret into Left and Right (either
  // may be nil); False, with both nil, for any other caret element.
  bool SplitAtCaret(TElement*& Left, TElement*& Right);
  void SplitCaretBlock(TElement*& Left, TElement*& Right);
  TElement* NewWrapper(TElement* Left, TElement* Right);
  void CaretToLastLineElement(TElement* W);
  void ReleaseWrapper(TElement* W, bool ListItems);
  void RemoveDisallowed(TElement* Node);
  // The class and title of a track-changes "added" mark.
  void SetAddedMark(TElement* E);
};

}  // namespace ht
