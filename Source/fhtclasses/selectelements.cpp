// The "select" and "textarea" elements; see formelements.h.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "htmldraw/paint/positionupdates.h"
#include "framework/stdctrls.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/style/elementstyle.h"
#include "fhtclasses/formelements.h"
#include "fhtclasses/formshared.h"
#include "htmlpars/attributes.h"
#include "htmldraw/paint/surfacescopes.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htcanvas/path.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"

namespace ht {

// Shows "select" and "textarea" as controls laid over the page, or paints their faces on the
// surface where no overlay shows them. A select reads its options into two parallel lists, fills a
// drop-down or list box from them, and writes a choice made there back into the tree as "selected"
// attributes. The box pass makes the control before the base class lays the element out, so that
// its size can serve as the intrinsic size. UpdatePositions then moves, scales and shows or hides
// it. Both elements free their control before the base class is taken down.
HT_IMPLEMENT_CLASS(TSelectElement, THtNodeClassOf<TSelectElement>, TBaseInputElement)
HT_IMPLEMENT_CLASS(TTextAreaElement, THtNodeClassOf<TTextAreaElement>, TBaseInputElement)

using namespace forms;

namespace {

// The longest list a "size" attribute may ask for, in lines.
constexpr int kMaxListLines = 1000;
// The widest and highest a text area's attributes may make its memo.
constexpr float kMaxMemoSide = 100000;

// A declared CSS width (not auto) in whole pixels; False when none.
bool CssWidth(TElement* E, int& W) {
  // W keeps its old value when the answer is False, so callers must test the result before using
  // it.
  if (!E->FStyle || E->FStyle->Width().Auto()) return false;
  W = E->FStyle->Width().ToIntPixels();
  return true;
}

}  // namespace

// --- select ---------------------------------------------------------------------------------------

void TSelectElement::AfterConstruction() {
  TBaseInputElement::AfterConstruction();
  // Entry i of Values and entry i of Items belong to the same option; every method that adds to
  // one adds to the other. Values also carries the option element as its object.
  Values = new TStringList();
  Items = new TStringList();
}

void TSelectElement::BeforeDestruction() {
  // The control goes first, because its event handler calls back into this element and reads both
  // lists.
  FreeControl();
  delete std::exchange(Values, nullptr);
  delete std::exchange(Items, nullptr);
  TBaseInputElement::BeforeDestruction();
}

void TSelectElement::FreeControl() {
  // ComboBox and ListBox are only typed views of Control. They are cleared before the object is
  // freed, so neither is left pointing at it.
  ComboBox = nullptr;
  ListBox = nullptr;
  DropOverlay(Control);
}

void TSelectElement::AfterParse() {
  TBaseInputElement::AfterParse();
  ItemIndex = -1;
  Values->Clear();
  Items->Clear();
  // The mere presence of "size" makes a list box, even size="1"; the number is looked at
  // elsewhere.
  IsComboBox = !HasAttribute(u"size");
  for (TElement* o : Options()) {
    Values->AddObject(o->GetAttribute(u"value"), o);
    Items->Add(o->InnerHTML());
    // When several options are marked, the last one becomes ItemIndex.
    if (o->HasAttribute(u"selected")) ItemIndex = Items->Count() - 1;
  }
  // A select that shows a single choice starts with its first enabled option; a real list starts
  // with none.
  if (ItemIndex == -1 && ShowsOneChoice()) ItemIndex = FirstEnabledItem();
}

bool TSelectElement::ShowsOneChoice() {
  if (HasAttribute(u"multiple")) return false;
  int size = 0;
  // A missing, unreadable or small size counts as one line: size="1" gives true, size="4" false.
  // So size="1" is a list box that still gets a default choice.
  return !ReadInt(GetAttribute(u"size"), size) || size <= 1;
}

std::vector<std::pair<TElement*, int>> TSelectElement::ListedOptions() const {
  // An entry of Values may name an option removed since the list was made:
  // the options are found in the tree and only then matched to entries.
  std::unordered_map<const TObject*, int> index;
  // Runs backwards so that the lowest index stays when one object is listed twice. The objects
  // serve only as addresses to compare and are not read.
  for (int i = Values->Count() - 1; i >= 0; --i) index[Values->GetObject(i)] = i;
  std::vector<std::pair<TElement*, int>> r;
  for (TElement* o : Options()) {
    // An option that came into the tree after the lists were made gets -1, and callers have to
    // skip it.
    const auto at = index.find(o);
    r.emplace_back(o, at == index.end() ? -1 : at->second);
  }
  return r;
}

int TSelectElement::FirstEnabledItem() const {
  int first = -1;
  for (const auto& [o, i] : ListedOptions()) {
    // Options yields only children of the select and of its groups, so any other parent is an
    // "optgroup", and a disabled group disables its options.
    const TElement* group = o->Parent() != this ? o->Parent() : nullptr;
    if (i >= 0 && (first < 0 || i < first) && !o->HasAttribute(u"disabled") &&
        !(group && group->HasAttribute(u"disabled")))
      first = i;
  }
  return first;
}

// One flag per entry of Items. The overlay's state counts first; InTree passes over it and reads
// the "selected" attributes of a multiple select, or ItemIndex for any other.
std::vector<bool> TSelectElement::ChosenItems(bool InTree) {
  const int n = Items->Count();
  std::vector<bool> r(static_cast<size_t>(n), false);
  const auto mark = [&](int I) {
    // A control answers -1 without a choice, so indexes outside the list are ignored here.
    if (I >= 0 && I < n) r[static_cast<size_t>(I)] = true;
  };
  if (ComboBox && !InTree) {
    mark(ComboBox->ItemIndex());
  } else if (ListBox && !InTree) {
    for (int i = 0, c = ListBox->Count(); i < c; ++i)
      if (TListBoxItem* it = ListBox->ItemByIndex(i); it && it->IsSelected) mark(i);
  } else if (HasAttribute(u"multiple")) {
    for (const auto& [o, i] : ListedOptions())
      if (o->HasAttribute(u"selected")) mark(i);
  } else {
    mark(ItemIndex);
  }
  return r;
}

// Gives the options in document order, those of a group at the group's place.
std::vector<TElement*> TSelectElement::Options() const {
  const auto children = [](const THtNode* Parent, auto Visit) {
    const THtNodeList* nodes = Parent->ChildNodeList();
    for (int i = 0, n = nodes ? nodes->Count() : 0; i < n; ++i)
      if (auto* e = ObjectAs<TElement>(nodes->GetNode(i))) Visit(e);
  };
  std::vector<TElement*> r;
  children(this, [&](TElement* E) {
    if (E->Tag() == u"option") r.push_back(E);
    // A group holds options only: groups inside it are not looked into.
    else if (E->Tag() == u"optgroup")
      children(E, [&](TElement* O) {
        if (O->Tag() == u"option") r.push_back(O);
      });
  });
  return r;
}

void TSelectElement::SetInnerHTML(const String& Value) {
  TBaseInputElement::SetInnerHTML(Value);
  // The old entries of Values name options that were just replaced, so the lists are built anew.
  // The items are then measured before the width is adjusted, because the width follows from
  // MaxItemWidth.
  AfterParse();
  if (Control) {
    MeasureItems();
    AdjustControlWidth();
    FillControl();
  }
}

bool TSelectElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TBaseInputElement::CalcStyle(Styles);
  FrameWhenDrawn(this, Styles, true);
  // Measured after the style is computed, since the widths depend on its font.
  MeasureItems();
  return r;
}

void TSelectElement::MeasureItems() {
  // Stays 0 when there is no font or canvas class to measure with.
  MaxItemWidth = 0;
  auto* es = ObjectAs<TElementStyle>(FStyle);
  THtFont* font = es ? es->GetFont() : nullptr;
  const THtCanvasClass* cc = Document ? Document->CanvasClass() : nullptr;
  if (!font || !cc) return;
  const THtTextStyle ts = THtTextStyle::Default();
  float widest = 0;
  for (int i = 0, n = Items->Count(); i < n; ++i)
    widest = std::max(widest, cc->MeasureString(Items->Get(i), font, ts, 1, 1, -1));
  // Capped as a float first, so that a huge width cannot overflow the conversion to int.
  MaxItemWidth = static_cast<int>(std::min(std::ceil(widest), 1.0e6f));
}

int TSelectElement::NaturalWidth() {
  // The widest item plus 24 for the control's own parts: 76 gives 100 at scale 1 and 150 at scale
  // 1.5.
  int w = ScaleToSurface(this, static_cast<float>(MaxItemWidth + 24));
  if (FStyle) {
    const TMeasure mw = FStyle->MaxWidth();
    auto* c = ObjectAs<TElement>(Container);
    // A percentage "max-width" counts only in a container of fixed width, as it has no settled
    // base otherwise.
    if (!mw.Auto() && ((mw.FMUnit != muPercent) || (c && c->SizeFlags.Contains(sfFixedWidth))))
      w = std::min(w, mw.ToIntPixels());
  }
  // Comes last, so a fixed width replaces both the measured width and the "max-width" limit.
  if (SizeFlags.Contains(sfFixedWidth) && InnerWidth > 0) w = static_cast<int>(std::lround(InnerWidth));
  return std::max(w, 0);
}

void TSelectElement::AdjustControlWidth() {
  int w = 0;
  // A declared CSS width is left alone; only a width that follows from the items is adjusted.
  if (!Control || CssWidth(this, w)) return;
  w = NaturalWidth();
  if (Control->Width() != w) Control->SetWidth(static_cast<float>(w));
}

void TSelectElement::FillControl() {
  const uint32_t color = FStyle ? FStyle->TextColor() : 0xFF000000;
  if (ComboBox) {
    ComboBox->ClearItems();
    for (int i = 0, n = Items->Count(); i < n; ++i) {
      ComboBox->AddItem(Items->Get(i));
      TComboItem& it = ComboBox->Item(i);
      // The item's own colour takes effect only when the control's style no longer supplies it.
      it.StyledSettings.Clear();
      it.FontColor = color;
    }
    if (ItemIndex != -1) ComboBox->SetItemIndex(ItemIndex);
    ComboBox->ItemsChanged();
  } else if (ListBox) {
    int size = 0;
    ReadInt(GetAttribute(u"size"), size);
    size = std::clamp(size, 0, kMaxListLines);
    const float fs = FStyle ? FStyle->IntFontSize : 16;
    // Each line takes the font size plus 4: size 5 at 16 px needs 5 * 20 = 100. The clamp makes
    // size="5000" count as 1000 lines.
    const float need = static_cast<float>(size) * (fs + 4);
    if (ListBox->Height() < need) ListBox->SetHeight(need * SurfaceScale(this));
    ListBox->BeginUpdate();
    ListBox->Clear();
    for (int i = 0, n = Items->Count(); i < n; ++i) {
      auto* it = NewObject<TListBoxItem>(nullptr);
      it->SetText(Items->Get(i));
      it->StyledSettings.Clear();
      it->FontColor = color;
      ListBox->AddItem(it);
    }
    ListBox->EndUpdate();
    if (ListBox->MultiSelect) {
      // Every option the page selected, not only the last: the next click
      // writes the list's choice back into the tree.
      const std::vector<bool> chosen = ChosenItems(true);
      // Bounded by the shorter of the two counts, so neither the list box nor the flags are read
      // past their end.
      for (int i = 0, n = std::min(ListBox->Count(), Items->Count()); i < n; ++i)
        if (TListBoxItem* it = ListBox->ItemByIndex(i)) it->IsSelected = chosen[static_cast<size_t>(i)];
      ListBox->Repaint();
    } else if (ItemIndex != -1) {
      ListBox->SetItemIndex(ItemIndex);
    }
  }
}

// Runs on every box pass but makes the control only once; the content size is refreshed each time.
// An element being destroyed gets no new control.
void TSelectElement::CreateControl() {
  IsComboBox = !HasAttribute(u"size");
  int w = 0;
  ContentWidth = static_cast<float>(CssWidth(this, w) ? w : MaxItemWidth);
  if (!Control && !Flags.Contains(efDestroying))
    if (TControl* host = OverlayHost(this, true)) {
      // Unhooked before the control is freed (DropOverlay).
      auto changed = [this](TObject*) { SelectChanged(); };
      if (IsComboBox) {
        ComboBox = NewObject<TComboBox>(host);
        // Starts hidden, having no place yet; UpdatePositions shows it after moving it.
        ComboBox->SetVisible(false);
        ComboBox->OnChange = changed;
        Control = ComboBox;
      } else {
        ListBox = NewObject<TListBox>(host);
        ListBox->OnClick = changed;
        ListBox->MultiSelect = HasAttribute(u"multiple");
        Control = ListBox;
      }
      Control->SetParent(host);
      // Filled before it is announced, so a handler of OnCreateControl finds the items and the
      // choice in place.
      FillControl();
      Announce(this, Control);
    }
  if (Control) ContentHeight = std::nearbyint(Control->Height() + 2);
}

void TSelectElement::CalcBoxes(TFlow* Flow) {
  // Must come before the base pass, which needs the content size set here.
  CreateControl();
  TBaseInputElement::CalcBoxes(Flow);
  // Puts the baseline at 70% of the height inside a margin of 2, to line up with the text beside
  // it: a height of 24 gives 20 * 0.7 + 2 = 16.
  if (THtLineBlock* r = FirstRun()) r->Ascent = (r->LogicalHeight - 4) * 0.7f + 2;
}

bool TSelectElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) {
  HasRatio = false;
  if (!Control) {
    // Drawn by the element: as wide as the control would be, a line high
    // or the listed lines high.
    Width = NaturalWidth();
    // A list of 4 lines at 16 px is 4 * 20 + 2 = 82 high; a drop-down counts as one line.
    Height = static_cast<int>(std::lround(DrawnLineHeight() * static_cast<float>(ListLines()) + 2));
    return true;
  }
  int w = 0;
  // With a declared or fixed width the control's present width is answered instead of one derived
  // from the items.
  if (CssWidth(this, w) || SizeFlags.Contains(sfFixedWidth))
    Width = static_cast<int>(std::lround(Control->Width()));
  else
    Width = NaturalWidth();
  Height = static_cast<int>(std::lround(Control->Height() + 2));
  return true;
}

void TSelectElement::UpdatePositions() {
  if (!FirstRun() || !Control) return;
  NotePlaced(this);
  const TRectF ir = InnerRect();
  // The mapping adds the scroll: the box lies over the page where it is
  // painted.
  const TPoint p0 =
      ClientToDestCanvas(TPoint{static_cast<int>(std::nearbyint(ir.Left)), static_cast<int>(std::nearbyint(ir.Top))});
  const float s = SurfaceScale(this);
  const float x = static_cast<float>(p0.X), y = static_cast<float>(p0.Y);
  Control->ScaleX = Control->ScaleY = s;
  // Differences of up to 1 are taken as rounding and do not move the control.
  if (std::fabs(Control->X() - x) > 1 || std::fabs(Control->Y() - y) > 1)
    Control->SetBounds(x, y, InnerWidth, Control->Height());
  // Comes after the move, so a control that was hidden does not show up at its old place first.
  FollowVisibility(this, Control, ElementVisible(this));
  NoteControlPlaced(this, Control);
}

// Hides without freeing: the choice is kept, and the next UpdatePositions can show the control
// again.
void TSelectElement::HideControls() {
  if (Control && Control->Visible()) Control->SetVisible(false);
}

void TSelectElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  THtDocument* d = Document;
  // Nothing is painted while an overlay shows the control. The base class is not called in either
  // case, so the options are not drawn as page content.
  if (!d || !d->Surface || !FStyle || !DrawsItself(this, Control)) return;
  THtCanvas* c = d->Surface;
  const TRectF box = ContentOnSurface(this, DI);
  const uint32_t color = FStyle->TextColor();
  if (IsComboBox) {
    // The choice; on screen with the drop-down's arrow.
    DrawControlText(this, GetDisplayValue(), TRectF{box.Left + 1, box.Top + 1, box.Right + 1, box.Bottom + 1}, box, color);
    if (d->Paged) return;
    // A triangle 8 wide and 4 high, 8 away from the right edge: a box with right 200, top 10 and
    // bottom 34 puts its upper left corner at 184, 20.
    const float h = 4, w = 8, x = box.Right - 8 - w, y = std::nearbyint((box.Top + box.Bottom - h) / 2);
    std::unique_ptr<THtPath> arrow(c->PathClass()->Create(true));
    arrow->MoveTo(x, y);
    arrow->LineTo(x + w, y);
    arrow->LineTo(x + w / 2, y + h);
    arrow->CloseFigure();
    c->FillPath(c->GetBrush(color), arrow.get());
    return;
  }
  // A list, on screen and paper alike: the lines its box holds (the box is
  // 2 higher than the lines, as the overlay's), the chosen ones marked, cut
  // at the box.
  const float lh = DrawnLineHeight();
  const std::vector<bool> chosen = ChosenItems();
  // In a box 82 high with lines of 20, rows start at 0, 20, 40 and 60; one at 80 would fall into
  // the extra 2 and ends the loop.
  for (int i = 0, n = Items->Count(); i < n && box.Top + lh * static_cast<float>(i) < box.Bottom - 2; ++i) {
    const TRectF row{box.Left, box.Top + lh * static_cast<float>(i), box.Right, box.Top + lh * static_cast<float>(i + 1)};
    if (chosen[static_cast<size_t>(i)]) {
      // The last row may reach below the box, so its mark is clipped too.
      TSavedState state(c);
      c->IntersectClip(box);
      c->FillRectangle(c->GetBrush(0xFFCCCCCC), row);
    }
    DrawControlText(this, Items->Get(i), TRectF{row.Left + 1, row.Top + 2, row.Right, row.Bottom}, box, color);
  }
}

// Has to agree with the line height FillControl uses, or a drawn list and its overlay would differ
// in height.
float TSelectElement::DrawnLineHeight() { return (FStyle ? FStyle->IntFontSize : 16) + 4; }

int TSelectElement::ListLines() {
  if (IsComboBox) return 1;
  int size = 0;
  ReadInt(GetAttribute(u"size"), size);
  return std::clamp(size, 1, kMaxListLines);
}

void TSelectElement::SelectChanged() {
  // The "change" handler may destroy this element, so no member may be touched after the event
  // until the watch is asked.
  TElementWatch watch(this);
  RunImmediateEvent(u"change");
  if (watch.Gone()) return;
  StyleChanged(true);
  // The options chosen in the control get "selected", matched by index:
  // values may repeat, be empty, or (in a list) not be what Value answers.
  const std::vector<bool> chosen = ChosenItems();
  // Every option loses "selected" before the chosen ones get it back, so no earlier choice
  // lingers. An option with index -1 has no entry in the control and only loses it.
  for (const auto& [o, i] : ListedOptions()) {
    if (o->Attributes() && o->Attributes()->Indexof(u"selected") >= 0) o->Attributes()->ClearAttr(u"selected");
    if (i >= 0 && chosen[static_cast<size_t>(i)]) o->SetAttribute(u"selected", u"true");
  }
  if (ComboBox) ItemIndex = ComboBox->ItemIndex();
  else if (ListBox) ItemIndex = ListBox->ItemIndex();
  if (Document) Document->Repaint();
}

void TSelectElement::Focus() {
  TBaseInputElement::Focus();
  if (Control) Control->SetFocus();
}

String TSelectElement::GetValue() {
  if (ComboBox) {
    const int i = ComboBox->ItemIndex();
    String v;
    if (i >= 0 && i < Values->Count()) v = Values->Get(i);
    // An option with an empty value answers with its text instead.
    if (v.empty() && i >= 0 && i < ComboBox->Count()) v = ComboBox->Items()[static_cast<size_t>(i)].Text;
    return v;
  }
  if (ListBox) {
    // Joins the values of all selected entries with commas, in list order: choosing "a" and "c"
    // gives "a,c".
    if (ListBox->MultiSelect) {
      String v;
      bool first = true;
      for (int i = 0, n = std::min(ListBox->Count(), Values->Count()); i < n; ++i)
        if (TListBoxItem* it = ListBox->ItemByIndex(i); it && it->IsSelected) {
          if (!first) v += u',';
          v += Values->Get(i);
          first = false;
        }
      return v;
    }
    // A list with a single choice answers the text of the item, not its value.
    TListBoxItem* it = ListBox->ItemByIndex(ListBox->ItemIndex());
    return it ? it->Text() : String();
  }
  return String();
}

void TSelectElement::SetValue(const String& Value) {
  // An unknown value gives -1, which also leaves the drop-down without a choice.
  ItemIndex = Values->IndexOf(Value);
  if (ComboBox) ComboBox->SetItemIndex(ItemIndex);
}

// The state lives in the overlay alone: without one this answers False and SetDisabled has no
// effect.
bool TSelectElement::GetDisabled() { return Control && !Control->Enabled(); }

void TSelectElement::SetDisabled(bool Value) {
  if (Control) Control->SetEnabled(!Value);
}

String TSelectElement::GetDisplayValue() {
  // Works from ItemIndex and needs no overlay, as the drawn face relies on it; an index outside
  // the list gives an empty text.
  return ItemIndex >= 0 && ItemIndex < Items->Count() ? Items->Get(ItemIndex) : String();
}

void TSelectElement::AddString(const String& AName, const String& AKey) {
  // Without a key the name serves as the value too.
  const String key = AKey.empty() ? AName : AKey;
  Items->Add(AName);
  if (ComboBox) {
    ComboBox->AddItem(AName);
    ComboBox->ItemsChanged();
  }
  if (ListBox) {
    auto* it = NewObject<TListBoxItem>(nullptr);
    it->SetText(AName);
    ListBox->AddItem(it);
  }
  const THtNodeClass* cls = GetElementClass(u"option");
  auto* o = ObjectAs<TElement>(AddChild(cls));
  if (o) {
    o->SetTag(u"option");
    o->SetAttribute(u"value", key);
    o->SetInnerText(AName);
  }
  // Added even when no option element could be made, so that Values and Items stay equally long.
  Values->AddObject(key, o);
  // A drop-down that showed nothing shows its first choice from now on.
  if (ItemIndex == -1 && ShowsOneChoice()) {
    // Must wait until the option is in the tree and in Values, because FirstEnabledItem matches
    // the two.
    ItemIndex = FirstEnabledItem();
    if (ComboBox) ComboBox->SetItemIndex(ItemIndex);
    if (ListBox) ListBox->SetItemIndex(ItemIndex);
  }
}

// --- textarea -------------------------------------------------------------------------------------

void TTextAreaElement::BeforeDestruction() {
  FreeControl();
  TBaseInputElement::BeforeDestruction();
}

void TTextAreaElement::FreeControl() {
  // Control is cleared before the memo is freed, so nothing reached meanwhile finds it through
  // this element.
  TControl* c = Control;
  Control = nullptr;
  DropOverlay(c);
}

void TTextAreaElement::CreateControl() {
  // An existing memo is kept as it is, so "cols", "rows" and the font are read only when it is
  // made.
  if (Control || Flags.Contains(efDestroying)) return;
  TControl* host = OverlayHost(this, true);
  if (!host) return;
  auto* memo = NewObject<TMemo>(host);
  Control = memo;
  memo->SetParent(host);
  const TRectF ir = InnerRect();
  // Before the first layout the content box has no width yet: the memo
  // keeps its own rather than becoming invisible.
  memo->SetBounds(SurfaceLeft() + ir.Left, SurfaceTop() + ir.Top, ContentWidth > 0 ? ContentWidth : memo->Width(),
                  memo->Height());
  const float fs = FStyle ? std::floor(FStyle->IntFontSize) : 16;
  if (FStyle) memo->Font.Family = FStyle->FontFamily();
  memo->Font.Size = fs;
  memo->SetShowScrollBars(!(FStyle && FStyle->OverflowY() == eoHidden));
  int n = 0;
  if (ReadInt(GetAttribute(u"cols"), n)) {
    Cols = n;
    // A column counts as half the font size: 20 columns at 16 px are 160 wide. A negative number
    // gives 0 and a huge one stops at kMaxMemoSide.
    memo->SetWidth(std::clamp(std::nearbyint(fs * static_cast<float>(n) * 0.5f), 0.0f, kMaxMemoSide));
  } else {
    Cols = 0;
  }
  if (ReadInt(GetAttribute(u"rows"), n)) {
    Rows = n;
    memo->SetHeight(std::clamp(fs * static_cast<float>(n), 0.0f, kMaxMemoSide));
  } else {
    Rows = 0;
  }
  // The text is set before OnChange is hooked up, so filling the memo raises no "change" event.
  memo->SetText(ChildText());
  memo->OnChange = [this](TObject*) { MemoChanged(); };
  Announce(this, memo);
}

void TTextAreaElement::MemoChanged() { RunImmediateEvent(u"change"); }

void TTextAreaElement::CalcBoxes(TFlow* Flow) {
  // Made before the base pass, so that HasIntrinsicSize can answer with the memo's size.
  CreateControl();
  TBaseInputElement::CalcBoxes(Flow);
}

// Joins the direct text children only; text nested in other elements is left out.
String TTextAreaElement::ChildText() {
  String text;
  for (int i = 0, c = Count(); i < c; ++i)
    if (auto* t = ObjectAs<TTextElement>(FNodes->GetNode(i))) text += t->Content();
  return text;
}

bool TTextAreaElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TBaseInputElement::CalcStyle(Styles);
  FrameWhenDrawn(this, Styles, true);
  return r;
}

bool TTextAreaElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) {
  HasRatio = false;
  if (!Control) {
    // Drawn by the element: the memo's size by "cols" and "rows" (a
    // browser's 20 and 2 without them).
    const float fs = FStyle ? std::floor(FStyle->IntFontSize) : 16;
    int cols = 0, rows = 0;
    // Zero and negative numbers count as missing. At 16 px the defaults give a width of 160 and a
    // height of 32 + 2 = 34.
    if (!ReadInt(GetAttribute(u"cols"), cols) || cols <= 0) cols = 20;
    if (!ReadInt(GetAttribute(u"rows"), rows) || rows <= 0) rows = 2;
    Width = static_cast<int>(std::min(std::nearbyint(fs * static_cast<float>(cols) * 0.5f), kMaxMemoSide));
    Height = static_cast<int>(std::min(fs * static_cast<float>(rows), kMaxMemoSide)) + 2;
    return true;
  }
  Width = static_cast<int>(std::lround(Control->Width()));
  Height = static_cast<int>(std::lround(Control->Height() + 2));
  return true;
}

void TTextAreaElement::UpdatePositions() {
  if (!Control) return;
  NotePlaced(this);
  const float s = SurfaceScale(this);
  // Over the page where it is painted: its place on the page, scrolled.
  THtDocument* d = Document;
  const float ox = d ? d->FDocOffsetX : 0, oy = d ? d->FDocOffsetY : 0;
  // Scroll is added before scaling: a page position of 100 scrolled by -40 at scale 1.5 lands at
  // 90.
  const float x = std::nearbyint((static_cast<float>(PageX()) + ox) * s);
  const float y = std::nearbyint((static_cast<float>(PageY()) + oy) * s);
  Control->ScaleX = Control->ScaleY = s;
  if (std::fabs(Control->X() - x) > 1 || std::fabs(Control->Y() - y) > 1)
    Control->SetBounds(x, y, InnerWidth, Control->Height());
  // Opacity 0 hides the memo too, which would otherwise stay visible over an element that cannot
  // be seen.
  FollowVisibility(this, Control, ElementVisible(this) && FStyle && FStyle->Opacity() != 0);
  NoteControlPlaced(this, Control);
}

void TTextAreaElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  THtDocument* d = Document;
  if (!d || !FStyle || !DrawsItself(this, Control)) return;
  auto* es = ObjectAs<TElementStyle>(FStyle);
  THtFont* font = es ? es->GetFont() : nullptr;
  if (!font) return;
  // The memo's text line by line inside its 1 px inset, cut at the box: a
  // line that starts in the bottom inset shows nothing.
  const TRectF box = ContentOnSurface(this, DI);
  // The memo's text comes first, so what the user typed is what gets drawn.
  const String text = Control ? Control->Text() : ChildText();
  const float lh = font->LineHeight > 0 ? font->LineHeight : FStyle->IntFontSize;
  float top = box.Top + 1;
  // The end of the text is a valid start, which gives a closing line break its empty last line.
  // For "ab" and "cd" with a break between, starts are 0 and 3, and 6 ends the loop.
  for (size_t start = 0; start <= text.size() && top < box.Bottom - 1; top += lh) {
    size_t end = text.find(u'\n', start);
    if (end == String::npos) end = text.size();
    String line = text.substr(start, end - start);
    // Lines may end in a carriage return and a line feed; the return is not to be drawn.
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    DrawControlText(this, line, TRectF{box.Left + 1, top, box.Right, top + lh}, box, FStyle->TextColor());
    start = end + 1;
  }
}

void TTextAreaElement::HideControls() {
  if (Control && Control->Visible()) Control->SetVisible(false);
}

void TTextAreaElement::Focus() {
  TBaseInputElement::Focus();
  if (Control) Control->SetFocus();
}

// Without a memo the value is empty, even when the element has text children.
String TTextAreaElement::GetValue() { return Control ? Control->Text() : String(); }

void TTextAreaElement::SetValue(const String& Value) {
  if (Control) Control->SetText(Value);
}

// As with a select, the state is the overlay's own and is False without one.
bool TTextAreaElement::GetDisabled() { return Control && !Control->Enabled(); }

void TTextAreaElement::SetDisabled(bool Value) {
  if (Control) Control->SetEnabled(!Value);
}

}  // namespace ht
