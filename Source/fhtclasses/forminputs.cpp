// The "input" element; see formelements.h.
#include <cmath>
#include <memory>
#include <utility>

#include "htmldraw/paint/positionupdates.h"
#include "base/datetime.h"
#include "base/exceptions.h"
#include "base/numconv.h"
#include "framework/stdctrls.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/style/elementstyle.h"
#include "fhtclasses/formelements.h"
#include "fhtclasses/formshared.h"
#include "htmlpars/attributes.h"
#include "htutils/strutils.h"

namespace ht {

// Runs an input element as one of four kinds: check boxes, radios and buttons are painted on the
// surface, while a text input gets a framework edit laid over the page. Parsing the attributes
// settles the kind and the state; the box pass then creates the edit where a host control allows
// one, and position updates place and show it. The edit's events come back through InputChanged,
// EditEnter and EditExit. These run document handlers that may destroy the element, so a watch
// made beforehand tells whether its members may still be touched. On paper, or without an edit,
// the value is drawn as text.
HT_IMPLEMENT_CLASS(TInputElement, THtNodeClassOf<TInputElement>, TBaseInputElement)

namespace forms {

// The result is above zero in every case, so HasIntrinsicSize may divide by it: a missing
// document, a missing surface or a factor of zero gives 1.
float SurfaceScale(const TElement* E) {
  return E->Document && E->Document->Surface && E->Document->Surface->ScaleFactor() > 0
             ? E->Document->Surface->ScaleFactor()
             : 1.0f;
}

// Without a surface the length is only rounded, so 2.5 gives 3.
int ScaleToSurface(const TElement* E, float V) {
  if (E->Document && E->Document->Surface) return E->Document->Surface->Scale(V);
  return static_cast<int>(std::lround(V));
}

// A null result means that no edit can be made and the element has to draw itself. CreateControl
// passes false for AllowPaged, so a paged document gets no new edit.
TControl* OverlayHost(const TElement* E, bool AllowPaged) {
  THtDocument* d = E->Document;
  if (!d || !d->Control || (d->Paged && !AllowPaged)) return nullptr;
  if (d->Control->ComponentState().Contains(csDesigning)) return nullptr;
  return d->Control;
}

// CreateControl calls this as its last step, so the handler finds the edit with its parent, value
// and events already set.
void Announce(TElement* E, TControl* C) {
  THtDocument* d = E->Document;
  if (d && d->OnCreateControl) {
    // The handler sees the new control; it may not swap it for another.
    TControl* c = C;
    d->OnCreateControl(d, E, c);
  }
}

// The caller's pointer is cleared before the control is freed, so code that runs during the
// release finds no control, and a second call does nothing.
void DropOverlay(TControl*& C) {
  if (!C) return;
  TControl* c = std::exchange(C, nullptr);
  // Nothing the control still fires may reach the element.
  c->OnEnter = c->OnExit = nullptr;
  c->OnMouseMove = nullptr;
  // The change events belong to the separate control classes, so each class is tried in turn. The
  // handlers of an input capture the element's bare pointer and must not outlive it.
  if (auto* e = ObjectAs<TEdit>(c)) e->OnChange = e->OnChangeTracking = nullptr;
  if (auto* b = ObjectAs<TComboBox>(c)) b->OnChange = nullptr;
  if (auto* l = ObjectAs<TListBox>(c)) l->OnClick = nullptr;
  if (auto* m = ObjectAs<TMemo>(c)) m->OnChange = nullptr;
  FreeObject(c);
}

// The result tells whether there is a control at all, not whether its visibility changed. The
// setter is called only when the state differs.
bool FollowVisibility(TElement* E, TControl* C, bool Visible) {
  if (!C) return false;
  if (Visible && !C->Visible())
    C->SetVisible(true);
  else if (!Visible && C->Visible())
    C->SetVisible(false);
  (void)E;
  return true;
}

// V keeps its old content when the text does not read or does not fit: "3000000000" parses as 64
// bits but lies above the 32-bit limit, so the result is false.
bool ReadInt(const String& S, int& V) {
  int64_t v = 0;
  if (!TryStrToInt64(Trim(S), v) || v < INT32_MIN || v > INT32_MAX) return false;
  V = static_cast<int>(v);
  return true;
}

bool ElementVisible(TElement* E) {
  return E->Flags.Contains(efVisible) && E->FStyle && E->FStyle->fDisplay != dsNone;
}

}  // namespace forms

using namespace forms;

namespace {

// Controls never take sizes beyond this; attributes may ask for anything.
constexpr int kMaxControlLength = 1000000;

// Any type not named here, the empty one included, is a text input. Date, time, number and
// password therefore land there too, and CreateControl tells them apart.
TInputType KindOf(const String& Type) {
  const String t = LowerCase(Type);
  if (t == u"check" || t == u"checkbox") return itCheck;
  if (t == u"radio") return itRadio;
  if (t == u"button" || t == u"submit" || t == u"reset" || t == u"color") return itButton;
  return itText;
}

// Null when the element has no style of the drawing kind, so callers must test the result.
THtFont* FontOf(TElement* E) {
  auto* es = ObjectAs<TElementStyle>(E->FStyle);
  return es ? es->GetFont() : nullptr;
}

}  // namespace

// The edit goes first, while the element its handlers point to is still whole.
void TInputElement::BeforeDestruction() {
  FreeControl();
  TBaseInputElement::BeforeDestruction();
}

void TInputElement::FreeControl() { DropOverlay(Control); }

// Works from the stored attributes and runs again after each one, because they may come in any
// order. With the value "Go" before the type "button", the first pass still sees a text input; the
// second makes it a button and takes "Go" as its caption.
void TInputElement::DeriveInputType() {
  InputType = KindOf(GetAttribute(u"type"));
  // A "checked" input that is no radio is a check box, whatever came
  // first in the tag.
  if (InputType != itRadio && HasAttribute(u"checked")) InputType = itCheck;
  if (InputType == itButton) {
    String caption = GetAttribute(u"value");
    if (caption.empty()) {
      // Only submit and reset have a caption of their own. Other buttons without a value keep an
      // empty one, and DrawInnerElements then draws no text.
      const String t = LowerCase(GetAttribute(u"type"));
      if (t == u"submit") caption = u"Submit";
      else if (t == u"reset") caption = u"Reset";
    }
    FContent = caption;
  }
}

void TInputElement::ParseAttribute(StringView Param, StringView Value) {
  TBaseInputElement::ParseAttribute(Param, Value);
  const String name = LowerCase(String(Param)), value(Value);
  DeriveInputType();
  if (name == u"checked") {
    Flags.Include(efChecked);
    if (FStyle) FStyle->ApplyPseudoClass(pcChecked, true);
  } else if (name == u"disabled") {
    FDisabled = true;
  } else if (name == u"size") {
    // Only a number becomes a width: the text goes into a declaration.
    double n = 0;
    // The number is written out anew instead of copying the attribute. A size of 20 asks for 20em,
    // 50000 is cut to 10000em, and zero or a negative number adds nothing.
    if (TryStrToFloat(Trim(value), n) && std::isfinite(n) && n > 0)
      AddVirtualCSS(u"width: " + FloatToStr(std::min(n, 10000.0)) + u"em");
  } else if (name == u"value") {
    SetValue(value);
  }
}

void TInputElement::StyleChanged(bool ForceRecalc) {
  TBaseInputElement::StyleChanged(ForceRecalc);
  // The painted kinds show their state on the surface itself, so a style change needs a new paint.
  if (InputType != itText && Document) Document->NeedRepaint = true;
}

// The pseudo-classes are set before the inherited pass so that rules depending on them take part
// in it; the edit's font is taken from the result afterwards.
bool TInputElement::CalcStyle(TCSSStyleSheet* Styles) {
  if (InputType == itText && FStyle) {
    // Being required and empty is the one thing that makes a text input invalid; the content
    // itself is not checked.
    const bool invalid = HasAttribute(u"required") && GetValue().empty();
    FStyle->ApplyPseudoClass(pcValid, !invalid);
    FStyle->ApplyPseudoClass(pcInvalid, invalid);
  }
  if (FStyle) FStyle->ApplyPseudoClass(pcChecked, Checked());
  const bool r = TBaseInputElement::CalcStyle(Styles);
  UpdateFont();
  // Has to follow the inherited pass, as it looks at the computed border before adding a frame of
  // its own.
  if (InputType == itText) FrameWhenDrawn(this, Styles, false);
  return r;
}

bool TInputElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) {
  if (!FStyle) return false;
  if (InputType == itCheck || InputType == itRadio) {
    // A square of 14 units times the zoom: a zoom of 1.5 gives 21.
    Width = Height = static_cast<int>(std::nearbyint(FStyle->Zoom * 14));
    HasRatio = true;
    return true;
  }
  HasRatio = false;
  if (InputType == itButton) {
    THtFont* font = FontOf(this);
    const THtCanvasClass* cc = Document ? Document->CanvasClass() : nullptr;
    const float w = cc && font ? cc->MeasureString(FContent, font, THtTextStyle::Default(), 1, 1, -1) : 0;
    // The caption is measured at scale 1 and rounded up: 40.2 becomes 41, and with the 16 units of
    // room the button is 57 wide. Without a font the text counts as 0 and the width is 16.
    Width = static_cast<int>(std::ceil(w)) + 16;
  } else {
    Width = 150;
  }
  if (Control) {
    // The edit's height is divided by the surface factor: 48 at factor 2 gives 24, or 28 with a
    // border.
    Height = static_cast<int>(std::lround(Control->Height() / SurfaceScale(this)));
    if (FStyle->BorderPresent()) Height += 4;
  } else {
    Height = static_cast<int>(FStyle->IntFontSize) + 4;
  }
  return true;
}

// The edit is made after the inherited pass, since its first bounds come from the element's boxes.
// Later passes call CreateControl again, which returns at once when the edit exists.
void TInputElement::CalcBoxes(TFlow* Flow) {
  TBaseInputElement::CalcBoxes(Flow);
  CreateControl();
  THtLineBlock* r = FirstRun();
  if (!r || !FStyle) return;
  if (InputType == itText) {
    THtFont* font = FontOf(this);
    r->Ascent = (font ? font->Ascent : 0) + 4 - BorderTop + PaddingTop;
  } else if (InputType == itCheck) {
    // The baseline of a check box lies at nine tenths of its height: 18 for a height of 20.
    r->Ascent = 0.9f * r->LogicalHeight;
  }
}

void TInputElement::CreateControl() {
  // The last test keeps a box pass during destruction from making a new edit that would hold a
  // pointer to a dying element.
  if (InputType != itText || Control || Flags.Contains(efDestroying)) return;
  TControl* host = OverlayHost(this, false);
  if (!host) return;
  const String type = GetAttribute(u"type");
  TEdit* edit;
  if (type == u"date")
    edit = NewObject<TDateEdit>(host);
  else if (type == u"time")
    edit = NewObject<TTimeEdit>(host);
  else if (type == u"number")
    edit = NewObject<TNumberBox>(host);
  else
    edit = NewObject<TEdit>(host);
  Control = edit;
  // Stays hidden until UpdatePositions or a screen paint shows it, so it does not appear before it
  // is placed.
  edit->SetVisible(false);
  edit->SetParent(host);
  UpdateFont();
  const TRectF ir = InnerRect();
  // Left, top and width are provisional and are set again by UpdatePositions. That method passes
  // the height back unchanged, so the font size plus 4 chosen here (20 without a style) stays.
  edit->SetBounds(SurfaceLeft() + ir.Left, SurfaceTop() + ir.Top, ContentWidth,
                  (FStyle ? FStyle->IntFontSize : 16) + 4);

  const String value = GetAttribute(u"value");
  auto* date = ObjectAs<TDateEdit>(edit);
  auto* time = ObjectAs<TTimeEdit>(edit);
  if (date || time) {
    // A value that does not read leaves the control's default.
    if (!value.empty()) try {
        if (date) date->SetDate(StrToDate(value));
        else time->SetTime(StrToTime(value));
      } catch (const Exception&) {
      }
  } else {
    if (type == u"password") edit->SetPassword(true);
    edit->StyledSettings.Clear();
    if (FStyle) edit->FontColor = FStyle->TextColor();
    if (HasAttribute(u"placeholder")) edit->SetTextPrompt(GetAttribute(u"placeholder"));
    if (FStyle) {
      const THAlign a = FStyle->TextAlign();
      if (a == thCenter) edit->SetTextAlign(etaCenter);
      else if (a == thRight) edit->SetTextAlign(etaTrailing);
    }
    int n = 0;
    // A limit that is unreadable, zero or negative is ignored; 5000000 is cut to 1000000.
    if (HasAttribute(u"maxlength") && ReadInt(GetAttribute(u"maxlength"), n) && n > 0)
      edit->SetMaxLength(std::min(n, kMaxControlLength));
    if (auto* nb = ObjectAs<TNumberBox>(edit)) {
      if (SameText(GetAttribute(u"valuetype"), u"float")) nb->ValueType = vtFloat;
      // For these three attributes a missing one leaves the control's default, while one that is
      // present but unreadable gets a fixed value: 2 digits, maximum 1000, minimum 0. Digits are
      // held between 0 and 20, so 25 becomes 20.
      if (HasAttribute(u"decimaldigits"))
        nb->DecimalDigits = ReadInt(GetAttribute(u"decimaldigits"), n) ? std::clamp(n, 0, 20) : 2;
      if (HasAttribute(u"maxvalue")) nb->Max = ReadInt(GetAttribute(u"maxvalue"), n) ? n : 1000;
      if (HasAttribute(u"minvalue")) nb->Min = ReadInt(GetAttribute(u"minvalue"), n) ? n : 0;
    }
    edit->SetText(value);
  }
  if (HasAttribute(u"disabled")) edit->SetReadOnly(true);

  // The events are hooked after the text is set: building the overlay is
  // no change of the user's.
  // The events are unhooked before the edit is freed (DropOverlay).
  edit->OnChangeTracking = [this](TObject*) { InputChanged(); };
  // These two keep the focus pseudo-classes of the element and its ancestors in step with the
  // edit.
  edit->OnEnter = [this](TObject*) { EditEnter(); };
  edit->OnExit = [this](TObject*) { EditExit(); };
  if (!date && !time && !ObjectAs<TNumberBox>(edit))
    edit->OnMouseMove = [this](TObject*, TShiftState, float X, float Y) { EditMouseMove(X, Y); };
  Announce(this, edit);
}

// Called when the edit is made and after each style pass. The size loses its fraction before
// scaling, so 13.7 counts as 13, and values that have not changed are not assigned again.
void TInputElement::UpdateFont() {
  auto* edit = ObjectAs<TEdit>(Control);
  if (!edit || !FStyle) return;
  const float size = static_cast<float>(ScaleToSurface(this, std::floor(FStyle->IntFontSize)));
  if (edit->Font.Size != size) edit->Font.Size = size;
  const String family = FStyle->FontFamily();
  if (edit->Font.Family != family) edit->Font.Family = family;
}

void TInputElement::UpdatePositions() {
  THtLineBlock* r = FirstRun();
  if (!r || !Control) return;
  NotePlaced(this);
  const bool rtl = FStyle && FStyle->Direction() == cdRTL;
  const float x = BorderLeft + (rtl ? FPaddingRight : FPaddingLeft) + r->Left;
  const float y = BorderTop + PaddingTop + r->Top;
  // Runs sit in the container's coordinates; the mapping adds the
  // container's place on the surface and the scroll: the edit lies over
  // the page where it is painted.
  const TPoint p = ClientToDestCanvas(TPoint{static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y))});
  const float s = SurfaceScale(this);
  Control->ScaleX = Control->ScaleY = s;
  const float w = static_cast<float>(ScaleToSurface(this, InnerWidth));
  // Differences of up to 1 are ignored, so rounding alone does not set the bounds again on each
  // update.
  if (std::fabs(Control->X() - p.X) > 1 || std::fabs(Control->Y() - p.Y) > 1 || std::fabs(Control->Width() - w) > 1) {
    Control->SetBounds(static_cast<float>(p.X), static_cast<float>(p.Y), InnerWidth, Control->Height());
    if (auto* edit = ObjectAs<TEdit>(Control);
        edit && FStyle && (FStyle->BorderPresent() || FStyle->BackgroundPresent()) &&
        edit->StyleLookup() != u"transparentedit")
      edit->SetStyleLookup(u"transparentedit");
  }
  // Comes after the bounds are set, so an edit that becomes visible appears at its new place.
  FollowVisibility(this, Control, ElementVisible(this));
  NoteControlPlaced(this, Control);
}

void TInputElement::HideControls() {
  // The edit and its text are kept; the next position update can show it again.
  if (Control && Control->Visible()) Control->SetVisible(false);
}

void TInputElement::FillBackground(const THtDrawInfo& DI) {
  if (!FStyle) return;
  // A radio whose appearance was changed by the style is treated as an ordinary box here and in
  // DrawInnerElements. Check boxes and standard radios get no background, a text input only one
  // that its style sets.
  const bool otherRadio = InputType == itRadio && FStyle->Appearance() != caRadio;
  if (InputType == itButton || otherRadio || (InputType == itText && FStyle->BackgroundPresent()))
    TBaseInputElement::FillBackground(DI);
}

void TInputElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  if (!FStyle || !Document || !Document->Surface) return;
  if (InputType == itRadio && FStyle->Appearance() != caRadio) {
    TBaseInputElement::DrawInnerElements(Flow, DI);
    return;
  }
  // Draws only in the pass for the element's own z-index; without this test it would be painted
  // again in the passes for other levels.
  if (FStyle->ZIndex != DI.ZIndex) return;
  THtDocument* d = Document;
  THtCanvas* c = d->Surface;
  const TRectF line = Rects(0);
  TRectF R{line.Left + DI.CX, line.Top + DI.CY + 1, line.Right + DI.CX, line.Bottom + DI.CY + 1};
  THtTextStyle ts;
  ts.Reset();
  ts.RTL = FStyle->Direction() == cdRTL;
  ts.Color = FStyle->TextColor();
  const bool visible = FStyle->Opacity() != 0;
  const bool active = FStyle->CurrentPC.Contains(pcActive), hover = FStyle->CurrentPC.Contains(pcHover);
  const bool disabled = GetDisabled();
  switch (InputType) {
    case itCheck:
      if (visible) c->DrawCheck(R, d->DPI(), Checked(), active, hover, disabled);
      break;
    case itRadio:
      if (visible) c->DrawRadio(R, d->DPI(), Checked(), active, hover, disabled);
      break;
    case itButton: {
      if (!visible) break;
      // A border or background from the style takes the place of the standard button face; the
      // caption is drawn in both cases.
      if (!FStyle->BorderPresent() && !FStyle->BackgroundPresent())
        c->DrawButton(R, d->DPI(), Checked(), active, hover, disabled);
      THtFont* font = FontOf(this);
      if (!font || FContent.empty()) break;
      const float w = c->MeasureString(FContent, font, ts, c->ScaleFactor(), 1, -1);
      TRectF tr = R;
      // Centres the caption: 60 wide in a button of 100, it starts 20 from the left. A caption
      // wider than the button gives a negative offset and sticks out equally on both sides.
      tr.Left += (R.Width() - w) / 2;
      tr.Top += std::nearbyint((R.Height() - font->LineHeight) / 2);
      c->DrawString(FContent, tr, font, ts, 1, -1);
      break;
    }
    // On screen an existing edit shows the value itself, so nothing is painted and a hidden edit
    // is only made visible.
    case itText:
      // Paper shows the value also when an overlay was made before paging.
      if (DrawsItself(this, Control))
        DrawText(R, DI);
      else if (!Control->Visible())
        Control->SetVisible(true);
      break;
  }
}

void TInputElement::DrawText(const TRectF& R, const THtDrawInfo& DI) {
  String text = GetValue();
  uint32_t color = FStyle->TextColor();
  if (text.empty()) {
    // An empty field shows its prompt, dimmed, as the edit would.
    text = GetAttribute(u"placeholder");
    // Keeps the colour and replaces the opacity with about half: 0xFF102030 becomes 0x80102030.
    color = (color & 0x00FFFFFF) | 0x80000000;
  } else if (SameText(GetAttribute(u"type"), u"password")) {
    // Neither the screen nor paper shows a password.
    size_t n = 0;
    // The second half of a surrogate pair is not counted, so a letter followed by one emoji, three
    // units in all, gives two bullets.
    for (char16_t ch : text)
      if (ch < 0xDC00 || ch > 0xDFFF) ++n;
    text.assign(n, u'\u2022');
  }
  // From the content box's left edge, clear of the frame; on paper moved
  // down by font size / 16 x 3, on screen centred as a button's caption.
  const TRectF box = ContentOnSurface(this, DI);
  TRectF at{box.Left + 1, R.Top, R.Right, R.Bottom};
  if (Document->Paged) {
    at.Top += FStyle->IntFontSize / 16 * 3;
  } else if (THtFont* font = FontOf(this)) {
    at.Top += std::nearbyint((R.Height() - font->LineHeight) / 2);
  }
  at.Bottom = at.Top + R.Height();
  // The text is cut at the sides of the padding box only: a font taller
  // than the field keeps its descenders.
  const TRectF b = BorderRect();
  const TRectF clip{b.Left + DI.CX + BorderLeft, R.Top - R.Height(), b.Right + DI.CX - BorderRight,
                    R.Bottom + R.Height()};
  DrawControlText(this, text, at, clip, color);
}

void TInputElement::DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift) {
  // The watch must exist before the inherited call, whose handlers may destroy the element.
  TElementWatch watch(this);
  TBaseInputElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  if (watch.Gone() || HasAttribute(u"readonly")) return;
  if (!Down && (InputType == itCheck || InputType == itRadio) && !GetDisabled()) {
    // Acts on release, not on press. A check box toggles, while a click on a radio always checks
    // it; it is unchecked when another of its group is chosen.
    SetChecked(InputType == itCheck ? !Checked() : true);
    // SetChecked runs "change" handlers, so the element may be gone by now.
    if (watch.Gone()) return;
    if (FStyle) FStyle->ApplyPseudoClass(pcChecked, Checked());
    if (Document) {
      Document->Changed = true;
      Document->NeedRepaint = true;
    }
  } else if (!Down && Control) {
    Control->SetFocus();
  }
}

void TInputElement::SetChecked(bool Value) {
  if (Value) {
    Flags.Include(efChecked);
    SetAttribute(u"checked", u"true");
  } else {
    Flags.Exclude(efChecked);
    // The style is told of a change only when there was an attribute to remove.
    if (FAttributes && FAttributes->Indexof(u"checked") >= 0) {
      FAttributes->ClearAttr(u"checked");
      StyleChanged(false);
    }
  }
  if (FStyle) FStyle->ApplyPseudoClass(pcChecked, Value);
  TElementWatch watch(this);
  if (Value && InputType == itRadio && Document) {
    // The group: every input of the document with the same name, compared
    // exactly; a radio without a name groups with nothing.
    const String name = GetAttribute(u"name");
    if (!name.empty()) {
      // The group is collected in full before any handler runs, since a handler may change the
      // tree during the walk.
      std::vector<TInputElement*> group;
      for (TElement* e = Document->NextElement(); e; e = e->NextElement())
        if (auto* in = ObjectAs<TInputElement>(e); in && in != this && in->Checked() && in->GetAttribute(u"name") == name)
          group.push_back(in);
      // Their "change" handlers may free any of them, or this one.
      std::vector<std::unique_ptr<TElementWatch>> watches;
      for (TInputElement* in : group) watches.push_back(std::make_unique<TElementWatch>(in));
      for (size_t i = 0; i < group.size(); ++i) {
        if (watch.Gone()) return;
        // Checked is asked again because an earlier handler may have unchecked this one already.
        // The nested call passes false and so never reaches the group code, which keeps the
        // recursion one level deep.
        if (!watches[i]->Gone() && group[i]->Checked()) group[i]->SetChecked(false);
      }
    }
  }
  // The element's own "change" comes last: when B is chosen while A is checked, A is unchecked and
  // reports first, then B.
  if (!watch.Gone()) InputChanged();
}

bool TInputElement::Focused() const { return Control && Control->IsFocused(); }

void TInputElement::Focus() {
  TBaseInputElement::Focus();
  if (Control) Control->SetFocus();
}

// Serves both SetChecked and typing in the edit. The handler runs first and already gets the new
// text from GetValue; the "value" attribute is brought up to date after it.
void TInputElement::InputChanged() {
  TElementWatch watch(this);
  RunImmediateEvent(u"change");
  // The handler may have rebuilt the document.
  if (watch.Gone()) return;
  StyleChanged(true);
  if (InputType == itText && Control) SetAttribute(u"value", GetValue());
  // Asked a second time, as the steps since the last test may have freed the element.
  if (watch.Gone()) return;
  if (Document) Document->Repaint();
}

void TInputElement::EditEnter() {
  TElementWatch watch(this);
  if (FStyle) FStyle->ApplyPseudoClass(pcFocus, true);
  // Every ancestor with a style gets focus-within; EditExit walks the same chain to take it away.
  for (TElement* p = Parent(); p; p = p->Parent())
    if (p->FStyle) p->FStyle->ApplyPseudoClass(pcFocusWithin, true);
  if (Document) Document->Repaint();
  // The event comes last because its handler may destroy the element, after which no member may be
  // used.
  if (!watch.Gone()) RunImmediateEvent(u"focus");
}

void TInputElement::EditExit() {
  TElementWatch watch(this);
  if (FStyle) FStyle->ApplyPseudoClass(pcFocus, false);
  for (TElement* p = Parent(); p; p = p->Parent())
    if (p->FStyle) p->FStyle->ApplyPseudoClass(pcFocusWithin, false);
  if (Document) Document->Repaint();
  if (!watch.Gone()) RunImmediateEvent(u"blur");
}

void TInputElement::EditMouseMove(float X, float Y) {
  if (!Document) return;
  // The edit covers the page and receives the moves there, in its own coordinates; adding the
  // element's page position lets the document go on following the mouse.
  Document->OnMouseMove(static_cast<int>(std::lround(X + PageX())), static_cast<int>(std::lround(Y + PageY())), {});
}

String TInputElement::GetValue() {
  if (!Control) {
    if (InputType == itCheck || InputType == itRadio) return Checked() ? u"true" : u"false";
    return GetAttribute(u"value");
  }
  // While an edit exists it is the source of the value, not the attribute. Date and time are
  // tested first: both classes are edits too, and the general test below would catch them.
  if (auto* date = ObjectAs<TDateEdit>(Control)) return DateToStr(date->Date());
  if (auto* time = ObjectAs<TTimeEdit>(Control)) return TimeToStr(time->Time());
  if (auto* edit = ObjectAs<TEdit>(Control)) return edit->Text();
  return String();
}

void TInputElement::SetValue(const String& Value) {
  const String v = Value;  // may alias the attribute being replaced
  if (auto* edit = ObjectAs<TEdit>(Control); edit && !ObjectAs<TDateEdit>(edit) && !ObjectAs<TTimeEdit>(edit))
    edit->SetText(v);
  SetAttribute(u"value", v);
}

bool TInputElement::GetDisabled() {
  if (InputType == itText && Control) return !Control->Enabled();
  return FDisabled;
}

// Sets both the element's own flag and the edit's state, so GetDisabled gives the same answer
// whichever of the two it reads.
void TInputElement::SetDisabled(bool Value) {
  FDisabled = Value;
  if (InputType == itText && Control) Control->SetEnabled(!Value);
  if (Document) Document->Repaint();
}

}  // namespace ht
