// The form elements: "input" (check boxes, radios and buttons drawn on the
// surface; text-like inputs edited through a framework control laid over
// the element on the host control), "select" and "textarea" (a combo box,
// list box or memo overlay), and the rest of the forms family: "fieldset"
// (its border notched under the legend), "frame" and "frameset" (kept in
// the tree with their size lists, loading nothing), "label" (presses and
// hovers its control) and the comment node "!" (kept, never displayed).
//
// An overlay is created on the element's first box pass, placed on every
// position update and freed with the element; what the user does in it
// comes back as "change", "focus" and "blur" and as the "value", "checked"
// and "selected" attributes, so saving keeps it. Its events are unhooked
// before it is freed, so nothing reaches a destroyed element.
#pragma once

#include <utility>
#include <vector>

#include "htmlcss/measure.h"
#include "htmldraw/replaced/controlelements.h"

namespace ht {

class TControl;
class TComboBox;
class TListBox;
class TMemo;
class TStringList;

HT_ENUM(TInputType, uint8_t, itText, itCheck, itRadio, itButton)

class TInputElement : public TBaseInputElement {
  HT_CLASS(TInputElement, THtNodeClass)
 public:
  using TBaseInputElement::TBaseInputElement;
  void BeforeDestruction() override;

  // --- overrides, in slot order ---
  void ParseAttribute(StringView Param, StringView Value) override;
  void StyleChanged(bool ForceRecalc) override;
  bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void FillBackground(const THtDrawInfo& DI) override;
  void UpdatePositions() override;
  void HideControls() override;
  void CalcBoxes(TFlow* Flow) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) override;
  void Focus() override;
  String GetValue() override;
  void SetValue(const String& Value) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  int AbsolutePositionDelta() override { return 1; }
  int LastChar() override { return 1; }

  bool Checked() const { return Flags.Contains(efChecked); }
  // Checks or unchecks; checking a radio unchecks the other inputs of the
  // document with the same name. Runs "change".
  void SetChecked(bool Value);
  bool Focused() const;

  // The overlay of a text input (owned); nil for the other kinds and
  // before the first box pass.
  TControl* Control = nullptr;
  bool FDisabled = false;
  TInputType InputType = itText;

 private:
  void DeriveInputType();
  void CreateControl();
  void FreeControl();
  void UpdateFont();
  void InputChanged();
  void EditEnter();
  void EditExit();
  void EditMouseMove(float X, float Y);
  // The value (the prompt when empty, a password hidden) where no overlay
  // shows it, at R on the surface.
  void DrawText(const TRectF& R, const THtDrawInfo& DI);
};

class TSelectElement : public TBaseInputElement {
  HT_CLASS(TSelectElement, THtNodeClass)
 public:
  using TBaseInputElement::TBaseInputElement;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // --- overrides, in slot order ---
  void AfterParse() override;
  void SetInnerHTML(const String& Value) override;
  bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void UpdatePositions() override;
  void HideControls() override;
  void CalcBoxes(TFlow* Flow) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void Focus() override;
  String GetValue() override;
  void SetValue(const String& Value) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  String GetDisplayValue() override;
  int AbsolutePositionDelta() override { return 1; }
  int LastChar() override { return 1; }

  // Appends an option: AName shown, AKey (AName when empty) its value.
  void AddString(const String& AName, const String& AKey);
  void ScrolltoBottom() {}

  TComboBox* ComboBox = nullptr;
  TListBox* ListBox = nullptr;
  TControl* Control = nullptr;  // owned: whichever of the two exists
  bool IsComboBox = true;
  TStringList* Values = nullptr;  // owned; the option element as object
  TStringList* Items = nullptr;   // owned
  int ItemIndex = -1;
  int MaxItemWidth = 0;

 private:
  void CreateControl();
  void FreeControl();
  void MeasureItems();
  void AdjustControlWidth();
  void FillControl();
  void SelectChanged();
  // The options in document order: the select's own "option" children and
  // those of its "optgroup" children.
  std::vector<TElement*> Options() const;
  // Options() with the index of each one's entry in Values and Items (-1
  // for an option added to the tree since the lists were made).
  std::vector<std::pair<TElement*, int>> ListedOptions() const;
  // One choice shows at a time (no "multiple", no "size" above 1): such a
  // select always shows a choice, the first usable one when no option is
  // selected.
  bool ShowsOneChoice();
  // The first entry whose option is neither disabled nor in a disabled
  // group; -1 when none.
  int FirstEnabledItem() const;
  // Per entry of Items: chosen in the overlay; without one (or InTree) by
  // ItemIndex, in a multiple list by the "selected" options.
  std::vector<bool> ChosenItems(bool InTree = false);
  // The control width without a CSS width: Scale(MaxItemWidth + 24),
  // capped as the style says.
  int NaturalWidth();
  // Drawn without an overlay: the pitch of the lines and how many show.
  float DrawnLineHeight();
  int ListLines();
};

class TTextAreaElement : public TBaseInputElement {
  HT_CLASS(TTextAreaElement, THtNodeClass)
 public:
  using TBaseInputElement::TBaseInputElement;
  void BeforeDestruction() override;

  // --- overrides, in slot order ---
  bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
  // Where no memo shows the text (paper, no host), the element draws it.
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void UpdatePositions() override;
  void HideControls() override;
  void CalcBoxes(TFlow* Flow) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void Focus() override;
  String GetValue() override;
  void SetValue(const String& Value) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  int AbsolutePositionDelta() override { return 1; }
  int LastChar() override { return 1; }

  TMemo* Control = nullptr;  // owned
  int Cols = 0;
  int Rows = 0;

 private:
  void CreateControl();
  void FreeControl();
  void MemoChanged();
  // The text of the text children: what the memo starts with.
  String ChildText();
};

class TFieldSetElement : public TElement {
  HT_CLASS(TFieldSetElement, THtNodeClass)
 public:
  using TElement::TElement;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void CalcBoxes(TFlow* Flow) override;
  void DrawBorder(const THtDrawInfo& DI) override;

  // The first "legend" child; nil when none (checked again on each pass,
  // as the tree may have changed).
  TElement* Legend = nullptr;

 private:
  // Legend while it is still a child; nil once it was removed.
  TElement* LiveLegend();
};

class TFrameElement : public TElement {
  HT_CLASS(TFrameElement, THtNodeClass)
 public:
  using TElement::TElement;
  void ParseAttribute(StringView Param, StringView Value) override;
  bool MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
};

class TFrameSetElement : public TFrameElement {
  HT_CLASS(TFrameSetElement, THtNodeClass)
 public:
  using TFrameElement::TFrameElement;
  void ParseAttribute(StringView Param, StringView Value) override;

  void ParseSizes(const String& Text, bool AIsRows);
  int FrameIndex(TElement* F) const;
  int FrameSize(TElement* F) const;
  int FrameLeft(TElement* F) const;
  void UpdateSize(TElement* F, int W, int H);

  std::vector<TMeasure> Rows;
  std::vector<int> Sizes;
  bool IsRows = false;
};

class THtLabelElement : public TElement {
  HT_CLASS(THtLabelElement, THtNodeClass)
 public:
  using TElement::TElement;
  void StyleChanged(bool ForceRecalc) override;
  void DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) override;
  // The labelled control's :hover follows the label's.
  void MouseEnter() override;
  void MouseLeave() override;

  // The element "for" names, else the first "input" inside; nil when none
  // or when that is a label (which would press labels in a loop).
  TElement* LabelledControl();

 private:
  void HoverControl(bool Value);
};

class THtCommentElement : public TElement {
  HT_CLASS(THtCommentElement, THtNodeClass)
 public:
  using TElement::TElement;
  void AfterConstruction() override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
};

// Registers the eight tags of the forms family in the element-class
// registry. Counted: only the first start-up registers, and shut-down
// undoes one start-up (the classes stay registered until process exit, as
// documents of the process may still hold such elements).
void FhtClassesStartup();
void FhtClassesShutdown();

}  // namespace ht
