// Small controls that show HTML with a private document each, without the
// host panel's scrolling: THtLabel (a label whose caption is HTML) and
// THtListBoxItem (a list box item whose text is HTML). Their documents are
// made on the process-wide DefaultCanvasClass, laid out at the control's
// width and drawn into the framework canvas.
#pragma once

#include <vector>

#include "framework/stdctrls.h"
#include "htmldraw/dom/document.h"
#include "htutils/faststringlist.h"

namespace ht {

class THtLabel : public TLabel {
  HT_SIMPLE_CLASS(THtLabel)
 public:
  explicit THtLabel(TComponent* AOwner = nullptr);
  ~THtLabel() override;
  void BeforeDestruction() override;

  // --- virtual operations added, in slot order ---
  // Frees and recreates Doc (not parsed yet).
  virtual void CreateDocument();
  virtual void SetOnGetURL(const TGetUrlEvent& Value);

  // --- overrides ---
  void SetText(const String& Value) override;
  void Painting() override;
  void Resize() override;
  void ApplyStyle() override {}
  void PrepareForPaint() override {}
  void MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void MouseMove(TShiftState Shift, float AX, float AY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void DoMouseLeave() override;

  void DoUrlEnter(TElement* Sender);
  void DoUrlExit(TElement* Sender);

  TStrings* Styles() const { return fStyles; }
  void SetStyles(const TStrings& Value) { fStyles->Assign(Value); }
  const TGetUrlEvent& OnGetURL() const { return fOnGetURL; }

  THtDocument* Doc = nullptr;  // owned
  String LastCaption;
  TNotifyEvent OnUrlClick, OnURLEnter, OnURLExit;

 private:
  void StylesChanged();
  // Runs a document pointer entry point, then fires OnUrlClick for the
  // links it clicked: a handler may set a new caption, which frees the
  // document, so nothing runs inside the document's own dispatch.
  template <class F>
  void DocInput(F Call);

  TStringList* fStyles = nullptr;  // owned
  TGetUrlEvent fOnGetURL;
  std::vector<TElement*> fClicked;
  bool FInResize = false;
};

class THtListBoxItem : public TListBoxItem {
  HT_SIMPLE_CLASS(THtListBoxItem)
 public:
  explicit THtListBoxItem(TComponent* AOwner = nullptr);
  ~THtListBoxItem() override;
  void BeforeDestruction() override;

  // Builds the document from the text, only without one and only inside a
  // list box; lays it out at the list box's width and takes its height.
  void CreateDoc();
  void SetText(const String& Value) override;
  void Paint() override;
  void PaintChildren() override {}
  void MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  void MouseMove(TShiftState Shift, float AX, float AY) override;
  void DoMouseLeave() override;

  // Keeps the document between paints.
  bool Active() const { return fActive; }
  void SetActive(bool Value) { fActive = Value; }

  THtDocument* Doc = nullptr;  // owned; between paints only while Active
  float LastWidth = 0;

 private:
  void FreeDoc();

  String fLastText;
  bool fActive = false;
};

}  // namespace ht
