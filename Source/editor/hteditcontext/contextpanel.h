// A toolbar: an ordered list of items rendered as one HTML document, shown
// floating in a popup window near the selection or docked in a host
// control. It routes clicks and hovers on the document's elements to its
// items, refreshes their state, fades a floating toolbar as the pointer
// moves away, and translates captions. A submenu is a panel whose parent is
// an item.
//
// Handlers may free what routes them: an item's click may hide, clear or
// free its own panel. Items, windows and host panels that go while a
// routing call runs are freed once the outermost routing call returns, and
// a panel freed meanwhile stops routing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/hteditcontext/contextitem.h"
#include "framework/controltypes.h"
#include "htutils/geometry.h"

namespace ht {

class TComponent;
class TControl;
class THtFloatWindow;
class THtObjectList;
class THtPanel;
class THtXMLNode;

using THtGetScreenPositionEvent = std::function<TPoint(TObject* Sender, const TPoint& P)>;

// What a toolbar's items read of their editor, as plain values: the
// editor's change count, the caret's element and place, the selection and
// the style at the caret. Two equal keys of one editor show the same
// state on the toolbar.
struct TEditContextStateKey {
  std::vector<int64_t> Values;
  String Text;
  bool operator==(const TEditContextStateKey&) const = default;
};
// Fills the key of the editor object E; false for an editor it cannot
// tell (its toolbars then always update in full).
using TEditContextStateKeyFn = bool (*)(TObject* E, TEditContextStateKey& Key);
// Set by the unit that knows the editor; nil by default.
void SetEditContextStateKey(TEditContextStateKeyFn Fn);

class THtEditContextPanel : public TObject {
  HT_SIMPLE_CLASS(THtEditContextPanel)
 public:
  // A toolbar (AParent nil) or the submenu of AParent.
  THtEditContextPanel(TObject* AEditor, THtEditContextItem* AParent);
  ~THtEditContextPanel() override;
  void BeforeDestruction() override;

  // Appends an item of the class, unless it is the class of the last item,
  // a space or line break on an empty panel, or a space after a line
  // break; a nil class adds nothing. Answers the panel.
  THtEditContextPanel* Add(CHtEditContextItem AItemClass);
  // Appends an item the caller made; the panel owns it from now on.
  THtEditContextPanel* Add(THtEditContextItem* AItem);
  int Count() const;
  THtEditContextItem* GetItem(int Index) const;
  void Clear();

  // The whole document: the fixed style sheet, AStyle, the caption and the
  // applicable items (of two rendered neighbours of one class only the
  // first).
  String Render(const String& AStyle);
  // Floating at screen point (X, Y); AOwner owns the window when given.
  void Show(int X, int Y, TControl* AOwner = nullptr);
  // Docked in AParent; a docked panel only renders again.
  void ShowOn(TControl* AParent, TAlignLayout Align);
  // The docked pages of panels that went, kept (at most Count, the oldest
  // dropped first) for a later panel docking the same page in a host of
  // the same size: a new equation editor's toolbar shows the page an
  // earlier one built, when it is unchanged since. 0 (the default) keeps
  // none; a smaller count drops the oldest.
  static void SetDockedPagesKept(int Count);
  static int DockedPagesKept();
  // The docked pages kept now.
  static int KeptDockedPageCount();
  void Hide();
  bool Showing() const;
  bool SubmenuShown() const;
  void HideSubmenus();
  // Returns at once when nothing the items show can have changed since
  // the last update: the same editor state key and the same page.
  void UpdateItemsState();
  // Updates that ran in full and updates skipped.
  int UpdatesDone() const { return FUpdatesDone; }
  int UpdatesSkipped() const { return FUpdatesSkipped; }
  // The next update runs in full.
  void ForgetUpdatedState() { FUpdatedValid = false; }
  // Every item's update sets its whole state (UpdateSetsWholeState).
  bool UpdatesSetWholeState() const;
  // Fades a floating toolbar by the pointer's distance (screen pixels) and
  // hides it once faded out.
  void UpdateState(int MouseX, int MouseY, float EditorScale);
  void OnElementClick(TElement* Sender, TMouseButton Button, TShiftState Shift);
  void OnElementEnter(TElement* Sender);
  void OnElementExit(TElement* Sender);
  // The document's height; 0 without host panel or document.
  int Height() const;
  void TranslateMouseMove(TShiftState Shift, int X, int Y);
  virtual String Translate(const String& Key);
  // Translates the texts of the radio buttons, buttons, check boxes, tab
  // items and labels F owns: by the key Name + "_caption" when the table
  // has it, else by their English text.
  void LocalizeForm(TComponent* F);
  // A point of the panel's document in screen coordinates.
  TPoint PanelToScreen(const TPoint& P);

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  float Scale() const { return FScale; }
  void SetScale(float Value) { FScale = Value; }
  float ScreenScale() const { return FScreenScale; }
  void SetScreenScale(float Value) { FScreenScale = Value; }
  bool Shadow() const { return FShadow; }
  void SetShadow(bool Value) { FShadow = Value; }
  int Opacity() const { return FOpacity; }
  void SetOpacity(int Value) { FOpacity = Value; }
  TObject* Editor() const { return FEditor; }
  THtEditContextItem* Parent() const { return FParent; }
  THtXMLNode* Translation() const { return FTranslation; }
  void SetTranslation(THtXMLNode* Value) { FTranslation = Value; }
  const THtGetScreenPositionEvent& OnGetScreenPosition() const { return FOnGetScreenPosition; }
  void SetOnGetScreenPosition(THtGetScreenPositionEvent Value) { FOnGetScreenPosition = std::move(Value); }
  // The floating window (nil before the first Show) and its panel or the
  // docked host panel.
  THtFloatWindow* Window() const { return FWindow; }
  THtPanel* Panel() const;
  THtDocument* Document() const;

 private:
  String FCaption;
  bool FShowHint = true;
  float FScale = 1;
  float FScreenScale = 1;
  bool FShadow = true;
  int FOpacity = 255;
  TObject* FEditor = nullptr;
  THtObjectList* FItems = nullptr;  // owned, owning
  THtEditContextItem* FParent = nullptr;

 public:
  int DefaultWidth = 600;
  // Style rules added after the fixed sheet when the panel floats.
  String FloatStyle;
  int LastDistance = 0;
  int OffDistance = 0;

 private:
  THtXMLNode* FTranslation = nullptr;  // not owned
  THtGetScreenPositionEvent FOnGetScreenPosition;
  THtFloatWindow* FWindow = nullptr;  // owned
  THtPanel* FOwnPanel = nullptr;      // a child of its host, freed with it
  // The docked page as ShowOn built it, for keeping it past this panel:
  // what it was built for (its HTML, the host's size, the alignment, the
  // scales, the canvas), its document and text, and its state then.
  struct TDocked {
    String HTML;
    int Width = 0, Height = 0;
    TAlignLayout Align = alNone;
    float Scale = 1, ScreenScale = 1;
    const void* CanvasClass = nullptr;
    THtDocument* Doc = nullptr;
    String Text, State;
  };
  struct TKeptDock {
    THtPanel* Panel = nullptr;  // owned by the list, without a parent
    TDocked Docked;
  };
  TDocked FDocked;

 public:
  bool AutoHide = false;
  bool AllowCollapse = false;
  int PanelTop = 0;

 private:
  void WireEvents(THtPanel* P);
  THtPanel* OwnPanel() const;
  // What a docked page is built for: its HTML in AParent, aligned so.
  TDocked DockedFor(const String& HTML, TControl* AParent, TAlignLayout Align) const;
  // Gives the own docked panel to the kept pages when its page is as it
  // was built; true when it went there.
  bool KeepDockedPage(THtPanel* P);
  // Takes a kept page built for what Want is for, unchanged since, docked
  // in AParent; nil when none fits.
  THtPanel* TakeKeptDock(const TDocked& Want, TControl* AParent);
  // The kept docked pages, the newest last.
  static std::vector<TKeptDock>& KeptDocks();
  // What the last full update was made for (valid while FUpdatedValid).
  TEditContextStateKey FUpdatedKey;
  bool FUpdatedValid = false;
  int FUpdatesDone = 0, FUpdatesSkipped = 0;
  // The key of the update to come: the editor's and this panel's part;
  // false when the editor cannot tell its state.
  bool UpdateKey(TEditContextStateKey& Key) const;
  // The page the last full update ran on (cleared when the panel shows or
  // hides), and whether it is the page shown now: a page built again since
  // (a gallery's list expanded) has not been updated.
  struct TUpdatedPage {
    const void* Panel = nullptr;
    int DocumentsMade = -1;
    const void* Doc = nullptr;
    bool operator==(const TUpdatedPage&) const = default;
  };
  TUpdatedPage FUpdatedPage;
  // The update; ShownAsBuilt: the window's Show has just found its page
  // as built, which then needs no second look.
  void UpdateItemsState(bool ShownAsBuilt);
  TUpdatedPage ShownPage() const;
  bool ShownPageUpdated() const { return FUpdatedPage.Panel && ShownPage() == FUpdatedPage; }
  // False once the panel is gone (checked after each handler).
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The fixed style sheet every panel document starts with (without its
// closing tag).
extern const char16_t EditContextStyle[];

// Item classes by class name, for code that cannot name the classes (the
// editor adds the items of its default toolbars by name).
void RegisterEditContextItemClass(CHtEditContextItem AClass);
// The registered class of that exact name; nil when none.
CHtEditContextItem FindEditContextItemClass(StringView AClassName);

}  // namespace ht
