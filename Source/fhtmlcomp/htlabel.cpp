/*
 * Shows HTML in a label and in a list box item, each drawing a document of its own into the
 * framework canvas. In the label, caption and size changes end in Resize, which parses again only
 * when the caption or wrapping mode differs, then measures the page and, with AutoSize, takes its
 * size from it; Painting draws the result. Pointer events pass through DocInput, which holds
 * clicked links back until the document has returned. The list box item works lazily instead:
 * Paint builds the document when there is none and frees it again afterwards unless the item is
 * active.
 */
#include "fhtmlcomp/htlabel.h"

#include <utility>

#include "framework/canvas.h"
#include "htcanvas/canvas.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtLabel, TLabel)
HT_IMPLEMENT_SIMPLE_CLASS(THtListBoxItem, TListBoxItem)

namespace {

// The label's document: without word wrap its root style does not wrap,
// which every restyle has to keep (a restyle resets the root style).
class THtLabelDocument : public THtDocument {
 public:
  using THtDocument::THtDocument;
  void ResetStyle() override {
    THtDocument::ResetStyle();
    if (NoWrap && FStyle) FStyle->WhiteSpace = wsNowrap;
  }
  bool NoWrap = false;
};

// The text parsed for a caption: the blank that stands for an empty
// caption is a no-break space, as white-space processing drops a lone
// ordinary blank and the label would lose its line.
String ParsedCaption(const String& Caption) { return Caption == u" " ? String(u"\u00A0") : Caption; }

}  // namespace

// --- THtLabel ---------------------------------------------------------------------------------

THtLabel::THtLabel(TComponent* AOwner) : TLabel(AOwner) {
  fStyles = new TStringList();
  fStyles->OnChange = [this](TObject*) { StylesChanged(); };
}

THtLabel::~THtLabel() = default;

void THtLabel::BeforeDestruction() {
  // fClicked holds bare pointers to elements of Doc, so it is emptied before the document goes.
  fClicked.clear();
  FreeAndNil(Doc);
  // Doc is already null here, so a change notice from the list while it is deleted would end at
  // once in StylesChanged.
  delete std::exchange(fStyles, nullptr);
  TLabel::BeforeDestruction();
}

// Copies the label's font, wrapping mode, style sheet and opacity into a new, empty document.
// Every caller has to parse the caption afterwards, and element pointers from the old document are
// dead.
void THtLabel::CreateDocument() {
  fClicked.clear();
  FreeAndNil(Doc);
  auto* d = NewObject<THtLabelDocument>(nullptr, false);
  Doc = d;
  // Only collects the link; DocInput fires OnUrlClick once the document's own handling is over.
  d->OnClick = [this](TObject* S) {
    if (auto* e = ObjectAs<TElement>(S); e && SameText(e->Tag(), u"a")) fClicked.push_back(e);
  };
  d->EnableSelection = true;
  d->NoWrap = !WordWrap();
  // NoWrap was still false while the document was constructed, so a root style made by then lacks
  // the setting and gets it here; ResetStyle covers later restyles.
  if (d->NoWrap && d->FStyle) d->FStyle->WhiteSpace = wsNowrap;
  d->OnURLEnter = [this](TElement* E) { DoUrlEnter(E); };
  d->OnURLExit = [this](TElement* E) { DoUrlExit(E); };
  d->OnGetUrl = fOnGetURL;
  d->FDefaultFontName = Font.Family;
  d->DefaultFontSize = Font.Size;
  d->DefaultBackgroundColor = 0;
  d->Transparent = true;
  d->FDefaultTextColor = 0xFF000000;
  d->Styles->Parse(fStyles->Text(), -1);
  d->DoubleBuffered = false;
  d->OnRepaint = [this](TObject*) { InvalidateRect(TRectD{0, 0, Width(), Height()}); };
  d->Opacity = AbsoluteOpacity();
  d->Control = this;
}

void THtLabel::SetOnGetURL(const TGetUrlEvent& Value) {
  // Kept in the field as well, because CreateDocument hands it to each new document.
  fOnGetURL = Value;
  if (Doc) Doc->OnGetUrl = Value;
}

// The document is rebuilt by Resize, which parses the caption whenever it
// differs from the one the document holds.
void THtLabel::SetText(const String& Value) {
  TLabel::SetText(Value);
  Resize();
}

void THtLabel::Resize() {
  if (FInResize) {
    // Our own size changes below come back here.
    TLabel::Resize();
    return;
  }
  // The guard clears the flag on every way out, exceptions included; a flag left set would stop
  // all later layouts.
  FInResize = true;
  struct TGuard {
    bool& F;
    ~TGuard() { F = false; }
  } guard{FInResize};
  // An empty caption is handled as one blank, and LastCaption stores that blank, so an unchanged
  // empty caption is not parsed again.
  const String text = Text().empty() ? String(u" ") : Text();
  // The wrapping mode is fixed when the document is made: a changed
  // WordWrap rebuilds it too.
  if (text != LastCaption || !Doc || static_cast<THtLabelDocument*>(Doc)->NoWrap == WordWrap()) {
    // NoWrap is the opposite of WordWrap, so equal values mean the mode changed: a document made
    // with NoWrap true no longer fits once WordWrap is true.
    CreateDocument();
    Doc->Parse(ParsedCaption(text), heDefault, 0);
    LastCaption = text;
  }
  if (AutoSize()) {
    Doc->CalcSize(0, 0);
    const TAlignLayout a = Align();
    if (a == alTop || a == alBottom) {
      // The width is the parent's: only the height follows the text.
      Doc->CalcSize(RoundEven(Width()), 0);
    } else {
      // The pass at width 0 above supplies MaxContentWidth; this second pass lays the text out at
      // that width, and the label then takes the resulting size.
      Doc->CalcSize(RoundEven(Doc->MaxContentWidth()), 0);
      SetWidth(Doc->ContentWidth);
    }
    SetHeight(Doc->ContentHeight);
  } else {
    Doc->CalcSize(RoundEven(Width()), RoundEven(Height()));
  }
  TLabel::Resize();
}

// Without a document there is nothing to do, as CreateDocument reads the styles anyway. Otherwise
// the page is rebuilt from LastCaption, carrying AdaptiveZoom over because a new document would
// lose it; Resize then finds the caption unchanged and normally only measures.
void THtLabel::StylesChanged() {
  if (!Doc) return;
  const bool zoom = Doc->AdaptiveZoom;
  CreateDocument();
  Doc->AdaptiveZoom = zoom;
  Doc->Parse(ParsedCaption(LastCaption), heDefault, 0);
  Resize();
  if (Parent()) Repaint();
}

void THtLabel::Painting() {
  TLabel::Painting();
  if (Text().empty() || !Doc) return;
  TCanvas* c = Canvas();
  if (!c) return;
  const float opacity = AbsoluteOpacity();
  // The document keeps its own copy of the opacity, so a change, for instance in a parent, is
  // passed on with a style recalculation before drawing.
  if (Doc->Opacity != opacity) {
    Doc->Opacity = opacity;
    Doc->RecalcStyles();
  }
  const TRect r{0, 0, RoundEven(Width()), RoundEven(Height())};
  Doc->Draw(c, r, r, 0, 0, 0);
}

template <class F>
void THtLabel::DocInput(F Call) {
  if (!Doc) return;
  Call(*Doc);
  // A handler that sets a caption frees the document and with it the
  // remaining clicked elements (CreateDocument empties the list).
  while (!fClicked.empty()) {
    // Taken off the list before the call: the handler may empty the list, and erasing the first
    // entry afterwards would then fail.
    TElement* e = fClicked.front();
    fClicked.erase(fClicked.begin());
    if (OnUrlClick) OnUrlClick(e);
  }
}

void THtLabel::MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  DocInput([&](THtDocument& D) { D.OnMouseDown(RoundEven(AX), RoundEven(AY), true, Shift); });
  TLabel::MouseDown(Button, Shift, AX, AY);
}

void THtLabel::MouseMove(TShiftState Shift, float AX, float AY) {
  TLabel::MouseMove(Shift, AX, AY);
  DocInput([&](THtDocument& D) { D.OnMouseMove(RoundEven(AX), RoundEven(AY), Shift); });
}

void THtLabel::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TLabel::MouseUp(Button, Shift, AX, AY);
  // A release uses the same document entry as a press, with false in place of true.
  DocInput([&](THtDocument& D) { D.OnMouseDown(RoundEven(AX), RoundEven(AY), false, Shift); });
}

void THtLabel::DoMouseLeave() {
  TLabel::DoMouseLeave();
  // A point outside the page tells the document that the pointer has left.
  DocInput([](THtDocument& D) { D.OnMouseMove(-100, -100, TShiftState{}); });
}

void THtLabel::DoUrlEnter(TElement* Sender) {
  if (OnURLEnter) OnURLEnter(Sender);
}

void THtLabel::DoUrlExit(TElement* Sender) {
  if (OnURLExit) OnURLExit(Sender);
}

// --- THtListBoxItem ---------------------------------------------------------------------------

THtListBoxItem::THtListBoxItem(TComponent* AOwner) : TListBoxItem(AOwner) {}

THtListBoxItem::~THtListBoxItem() = default;

void THtListBoxItem::BeforeDestruction() {
  FreeDoc();
  TListBoxItem::BeforeDestruction();
}

void THtListBoxItem::FreeDoc() { FreeAndNil(Doc); }

void THtListBoxItem::CreateDoc() {
  TListBox* box = ListBox();
  if (Doc || !box) return;
  Doc = NewObject<THtDocument>(nullptr, false);
  Doc->DefaultBackgroundColor = 0x1FFFFFFF;
  Doc->FDefaultFontName = Font.Family;
  Doc->DefaultFontSize = Font.Size;
  Doc->FDefaultTextColor = FontColor;
  Doc->DoubleBuffered = false;
  Doc->Parse(Text(), heDefault, 0);
  // The list box is looked up at each repaint, so an item that has since left its box does
  // nothing.
  Doc->OnRepaint = [this](TObject*) {
    if (TListBox* b = ListBox()) b->Repaint();
  };
  Doc->CalcSize(RoundEven(box->Width()), 0);
  SetHeight(Doc->ContentHeight);
  fLastText = Text();
}

void THtListBoxItem::Paint() {
  TListBox* box = ListBox();
  if (Doc) {
    // A kept document is laid out again when the box width differs from the last paint, say 300
    // then and 240 now. LastWidth starts at 0, so a document built by SetText before the first
    // paint is flagged too.
    if (box && box->Width() != LastWidth) Doc->NeedRecalc = true;
  } else {
    CreateDoc();
  }
  if (box) LastWidth = box->Width();
  TCanvas* c = Canvas();
  if (Doc && c) {
    const TRectD l = LocalRect();
    const TRect r{RoundEven(l.Left), RoundEven(l.Top), RoundEven(l.Right), RoundEven(l.Bottom)};
    Doc->Draw(c, r, r, 0, 0, 0);
  }
  // An inactive item has no document between paints, so the pointer handlers below pass nothing on
  // for it.
  if (!fActive) FreeDoc();
}

void THtListBoxItem::SetText(const String& Value) {
  if (Value == fLastText) return;
  // The old page must go first, since CreateDoc does nothing while a document exists. An active
  // item builds the new one at once, others at their next paint.
  FreeDoc();
  TListBoxItem::SetText(Value);
  if (fActive) CreateDoc();
}

void THtListBoxItem::MouseDown(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  TListBoxItem::MouseDown(Button, Shift, AX, AY);
  if (Doc) Doc->OnMouseDown(RoundEven(AX), RoundEven(AY), true, Shift);
}

void THtListBoxItem::MouseMove(TShiftState Shift, float AX, float AY) {
  TListBoxItem::MouseMove(Shift, AX, AY);
  if (Doc) Doc->OnMouseMove(RoundEven(AX), RoundEven(AY), Shift);
}

void THtListBoxItem::DoMouseLeave() {
  TListBoxItem::DoMouseLeave();
  if (Doc) Doc->OnMouseMove(-100, -100, TShiftState{});
}

}  // namespace ht
