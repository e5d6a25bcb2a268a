// The equation root: building from MathML text, layout, painting, the tag
// registry and the caret model.
#include "editor/htmathml/mathdocument.h"

#include <mutex>

#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htmlpars/elementclasses.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TMathDocument, THtXMLNodeClassOf<TMathDocument>, TMathMrowElement)

// --- registry ---------------------------------------------------------------------

namespace {

// Guards Registry. The public functions below take it, while EnsureRegistry and RegisterTable
// expect it to be held already, since a std::mutex must not be locked twice by one thread.
std::mutex RegistryLock;
TElementClasses* Registry = nullptr;

TElementClasses* EnsureRegistry() {
  if (!Registry) {
    Registry = NewObject<TElementClasses>();
    Registry->DefaultClass = TMathElement::StaticClass();
    Registry->TextClass = TMathElement::StaticClass();
  }
  return Registry;
}

void RegisterTable() {
  struct Entry {
    const char16_t* Tag;
    const THtNodeClass* Class;
  };
  const Entry table[] = {
      {u"mtext", TMathTextElement::StaticClass()},
      {u"mrow", TMathMrowElement::StaticClass()},
      {u"menclose", TMathMEncloseElement::StaticClass()},
      {u"mtd", TMathMrowElement::StaticClass()},
      {u"mi", TMathTextElement::StaticClass()},
      {u"mn", TMathTextElement::StaticClass()},
      {u"mo", TMathTextElement::StaticClass()},
      {u"mspace", TMathTextElement::StaticClass()},
      {u"ms", TMathTextElement::StaticClass()},
      {u"msup", TMathSupElement::StaticClass()},
      {u"msub", TMathSubElement::StaticClass()},
      {u"msubsup", TMathSubSupElement::StaticClass()},
      {u"munderover", TMathSubSupElement::StaticClass()},
      {u"mover", TMathOverElement::StaticClass()},
      {u"munder", TMathUnderElement::StaticClass()},
      {u"mmultiscripts", TMathMultiScriptsElement::StaticClass()},
      {u"mfrac", TMathFracElement::StaticClass()},
      {u"msqrt", TMathSqrtElement::StaticClass()},
      {u"mroot", TMathRootElement::StaticClass()},
      {u"mtable", TMathTableElement::StaticClass()},
      {u"mfenced", TMathFencedElement::StaticClass()},
      {u"ph", TMathPlaceholderElement::StaticClass()},
  };
  for (const Entry& e : table) EnsureRegistry()->RegisterClass(e.Tag, e.Class);
}

}  // namespace

TElementClasses* MathElementClasses() {
  std::lock_guard<std::mutex> lock(RegistryLock);
  // The table is filled on first use, so a lookup works even if InitMathElementClasses was not
  // called.
  if (!Registry) RegisterTable();
  return Registry;
}

void RegisterMathElementClass(StringView Tag, const THtNodeClass* AClass) {
  std::lock_guard<std::mutex> lock(RegistryLock);
  TElementClasses* r = EnsureRegistry();
  r->RegisterClass(Tag, AClass);
  if (Tag == u"*") r->DefaultClass = AClass;
}

void InitMathElementClasses() {
  std::lock_guard<std::mutex> lock(RegistryLock);
  if (!Registry) RegisterTable();
}

void FreeMathElementClasses() {
  std::lock_guard<std::mutex> lock(RegistryLock);
  // Back to null, so the next MathElementClasses or InitMathElementClasses builds the standard
  // table afresh, without classes that were registered in addition.
  FreeAndNil(Registry);
}

// --- building, layout, painting ---------------------------------------------------

TOwned<TMathDocument> TMathDocument::FromXML(const String& AXML) {
  TOwned<TMathDocument> d = MakeOwned<TMathDocument>();
  d->LoadXML(AXML);
  // The classes came from the local names; the tags follow them so the
  // elements that look at tags ("mi", "mprescripts") see them too.
  d->RemoveNamespaces();
  return d;
}

void TMathDocument::Calc(const THtCanvasClass* CanvasClass) {
  // Whatever changed without telling (the tree built or edited from
  // outside): every node measures.
  LayoutChangedAll();
  Layout(CanvasClass);
}

void TMathDocument::Layout(const THtCanvasClass* CanvasClass) {
  // Stored before the checks because BaseFont reads it, and so that Recalc can repeat the layout
  // with the same class. With a null class or no font the method ends without measuring.
  FCanvasClass = CanvasClass;
  if (!CanvasClass) return;
  TMathLayoutContext c;
  c.CanvasClass = CanvasClass;
  c.Font = BaseFont();
  if (!c.Font) return;
  c.Color = 0xFF505050u;
  // Names the base class on purpose: this is the element's Calc, which takes the layout context.
  // The document's own Calc marks every node and calls Layout again.
  TMathElement::Calc(c);
}

THtFont* TMathDocument::BaseFont() const {
  THtFontCollection* fc = FCanvasClass ? FCanvasClass->SharedFontCollection() : nullptr;
  return fc ? fc->GetFont(u"Arial", ClampFontSize(static_cast<float>(InitialFontSize)), THtFontStyles()) : nullptr;
}

// Unlike Calc, this marks nothing beforehand, so an edit has to report its changes through
// LayoutChanged for them to be measured.
void TMathDocument::Recalc() { Layout(FCanvasClass); }

void TMathDocument::Paint(THtCanvas* ACanvas, const TRectF& R) {
  FCanvas = ACanvas;
  float w = OuterRect.Width(), h = OuterRect.Height();
  // Centres the equation in R: with R.Left 10, a width of 200 and an equation 80 wide, the offset
  // is 10 + 60 = 70. An equation wider than R sticks out equally on both sides.
  FLeftOffset = RoundEven(R.Left + (R.Width() - w) / 2);
  FTopOffset = RoundEven(R.Top + (R.Height() - h) / 2);
  Draw({ACanvas, static_cast<float>(FLeftOffset), static_cast<float>(FTopOffset)});
}

float TMathDocument::Baseline(float BoxHeight) const {
  float a = Ascent;
  if (VAlign != vaBaseLine) {
    THtFont* f = BaseFont();
    // Without baseline alignment, the baseline is that of a base font line whose middle lies on
    // Center: Center 20, font ascent 12 and height 16 give 20 + 12 - 8 = 24. With no font, Center
    // itself serves.
    a = Center + (f ? f->Ascent - f->Height() / 2 : 0);
  }
  // Adds the space above the equation when it is centred in the box, rounded the same way as in
  // Paint: a box of 50 around an equation of 40 adds 5.
  return static_cast<float>(RoundEven((BoxHeight - OuterRect.Height()) / 2)) + a;
}

// --- caret ------------------------------------------------------------------------

void TMathDocument::SetCurrent(TMathElement* Value) {
  Caret.Element = Value;
  TMathElement* f = Value;
  // The band goes to the slot that holds the caret: at most two levels up.
  for (int level = 0; level < 2; ++level) {
    // Climbing ends at a sequence, at the root, at a Separate element or at one with its own stop
    // before it. A token inside an "mrow" thus hands the band to the row, where the second round
    // stops.
    if (!f || f->IsSequence() || !f->Parent() || f->Separate || f->HasStopBefore()) break;
    f = f->Parent();
  }
  // The root gets no band, so a caret directly in the equation leaves FocusedElement null.
  FocusedElement = f == this ? nullptr : f;
}

void TMathDocument::SetCaret(TMathElement* E, int CharPos) {
  SetCurrent(E);
  Caret.CharPos = CharPos;
}

bool TMathDocument::CaretIn(const TMathElement* E) const {
  // True for E itself as well as for anything that has E above it; false while there is no caret.
  return Caret.Element && E && (Caret.Element == E || Caret.Element->HasAsParent(E));
}

void TMathDocument::CaretStart() {
  // An empty equation takes the caret on itself, so typing works at once.
  if (Count() == 0 || HasStopBefore()) return SetCaret(this, 1);
  TMathElement* e = nullptr;
  int p = 1;
  GetNextCaretPos(e, p);
  // If the search finds no stop, the caret is cleared, with position 0 beside the null element.
  SetCaret(e, e ? p : 0);
}

void TMathDocument::CaretEnd() {
  if (Count() == 0) return SetCaret(this, 1);
  // Positions count from 1, so on an element that is not text 1 is the stop before it and 2 the
  // stop after it.
  if (HasStopAfter()) return SetCaret(this, 2);
  TMathElement* e;
  int p;
  LastCaretPos(e, p);
  SetCaret(e, p);
}

bool TMathDocument::CaretNext() {
  TMathElement* e = Caret.Element;
  if (!e) return false;
  // The move is tried on local copies, so when there is no further stop the caret stays where it
  // was and the result is false.
  int p = Caret.CharPos;
  e->GetNextCaretPos(e, p);
  if (!e) return false;
  SetCaret(e, p);
  return true;
}

bool TMathDocument::CaretPrevious() {
  TMathElement* e = Caret.Element;
  if (!e) return false;
  int p = Caret.CharPos;
  e->GetPreviousCaretPos(e, p);
  if (!e) return false;
  SetCaret(e, p);
  return true;
}

void TMathDocument::CarettoStartOf(TMathElement* M) {
  if (!M) return;
  if (M->IsText() || M->HasStopBefore()) return SetCaret(M, 1);
  TMathElement* e = M;
  int p = 1;
  M->GetNextCaretPos(e, p);
  // If no stop is found, the caret remains unchanged.
  if (e) SetCaret(e, p);
}

// The end of a text element is after its last character, whether or not
// another element follows it.
void TMathDocument::CarettoEndOf(TMathElement* M) {
  if (!M) return;
  // Position 1 lies before the first character, so a text of three characters ends at position 4.
  if (M->IsText()) return SetCaret(M, M->CharCount() + 1);
  TMathElement* e;
  int p;
  M->LastCaretPos(e, p);
  SetCaret(e, p);
}

bool TMathDocument::CarettoFirstPlaceholder(TMathElement* M) {
  if (!M) return false;
  for (THtNode* n = M; n; n = n->NextNode()) {
    // NextNode runs on past the end of M, so the search stops at the first node outside it. M
    // itself is tested too.
    if (n != M && !n->HasAsParent(M)) break;
    // Only an empty "mrow" counts as a slot here; an empty "mtd" or a "ph" is passed over. The
    // class test comes before the cast below, which does no checking of its own.
    if (n->Tag() == u"mrow" && n->Count() == 0 && n->Is<TMathElement>()) {
      SetCaret(static_cast<TMathElement*>(n), 1);
      return true;
    }
  }
  return false;
}

int TMathDocument::AbsoluteCaretPosition() {
  return Caret.Element ? Caret.Element->AbsoluteCaretIndex(Caret.CharPos) : 0;
}

}  // namespace ht
