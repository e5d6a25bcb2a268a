// Fuzz target of the equation editor: a page holding one equation (every
// template of the galleries, picked by the input's first byte) opens the
// equation editor; the following bytes drive at most 60 steps: keys of the
// key table with random modifiers, printable characters, Backspace and
// Delete, gallery clicks on random cells, pastes of random "MathML" text
// (the input's own bytes), clicks at random points, undo and redo. After
// each step the caret element lies in the equation and the equation's
// MathML reads back to the same tree; at the end undoing every step gives
// back the starting equation, and writing it back leaves a page whose HTML
// reads again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/engine_startup.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmatheditor/htmatheditor.h"
#include "editor/htmathml/htmathml.h"
#include "editorfuzz.h"
#include "framework/clipboard.h"
#include "framework/inputstate.h"
#include "htutils/strutils.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

// Every cell of every gallery: a complete "math" element, or a character.
std::vector<String>& Templates() {
  static std::vector<String> t;
  return t;
}

void CollectTemplates() {
  for (int g = 0; g < MathGalleryCount; ++g) {
    TOwned<THtDocument> d(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
    d->Parse(MathGalleryHTML(static_cast<THtMathGallery>(g)), heUTF16, 0);
    for (TElement* e = d->NextElement(); e; e = e->NextElement()) {
      if (e->GetAttribute(u"id") != u"math") continue;
      if (auto* m = ObjectAs<TElement>(e->NodebyName(u"math")))
        Templates().push_back(m->GetOuterHTML());
      else
        Templates().push_back(u"<math><mi>" + Trim(e->GetInnerText()) + u"</mi></math>");
    }
  }
}

const uint16_t kKeys[] = {8, 9, 13, 32, 35, 36, 37, 38, 39, 40, 45, 46, 67, 86, 88, 90, 109, 189, 190};
const char16_t kChars[] = {u'a', u'1', u'+', u'<', u'&', u'"', u'\'', 0x00A0, 0xD835, 0xDC00, 0xDC01, 0xFFFF, u'-'};

TShiftState Modifiers(uint8_t B) {
  TShiftState s;
  if (B & 1) s.Include(ssCtrl);
  if (B & 2) s.Include(ssAlt);
  if (B & 4) s.Include(ssShift);
  return s;
}

TElement* Cell(THtDocument* D, int N) {
  std::vector<TElement*> cells;
  for (TElement* e = D ? D->NextElement() : nullptr; e; e = e->NextElement())
    if (e->GetAttribute(u"id") == u"math") cells.push_back(e);
  return cells.empty() ? nullptr : cells[static_cast<size_t>(N) % cells.size()];
}

void GalleryClick(THtMathEditor* E, TInput& In) {
  THtEditContextPanel* bar = E->ToolBar;
  if (!bar || bar->Count() == 0) return;
  THtEditContextItem* item = bar->GetItem(In.Next() % bar->Count());
  TElement* button = nullptr;
  for (TElement* e = bar->Document() ? bar->Document()->NextElement() : nullptr; e && !button; e = e->NextElement())
    if (e->GetAttribute(u"id") == item->Id) button = e;
  if (!button) return;
  if (!item->SubmenuShown()) bar->OnElementClick(button, mbLeft, {});
  THtEditContextPanel* g = item->Submenu();
  if (!g || !g->Showing()) return;
  if (TElement* c = Cell(g->Document(), In.Next()))
    g->OnElementClick(In.Next() % 4 ? c : c->Parent(), mbLeft, {});
}

void Paste(THtMathEditor* E, TInput& In) {
  std::string text;
  const size_t n = In.Next();
  for (size_t i = 0; i < n && In.More(); ++i) text += static_cast<char>(In.Next());
  if (In.Next() & 1) text = "<math>" + text + "</math>";
  HeadlessClipboard()->Place({{"MathML", TClipboardBytes(text.begin(), text.end())}});
  uint16_t key = 86;
  char16_t ch = 0;
  E->KeyDown(key, ch, TShiftState{ssCtrl});
}

void Step(THtMathEditor* E, TInput& In) {
  uint16_t key = 0;
  char16_t ch = 0;
  switch (In.Next() % 10) {
    case 0:
    case 1:
      key = kKeys[In.Next() % std::size(kKeys)];
      E->KeyDown(key, ch, Modifiers(In.Next()));
      break;
    case 2:
    case 3:
      ch = kChars[In.Next() % std::size(kChars)];
      E->KeyDown(key, ch, {});
      break;
    case 4: GalleryClick(E, In); break;
    case 5: Paste(E, In); break;
    case 6: E->MouseDown(mbLeft, {}, float(In.Next() * 2), float(In.Next() % 160)); break;
    case 7: E->Undo(); break;
    case 8: E->Redo(); break;
    default: E->CanEdit = !(In.Next() % 8 == 0); break;
  }
}

// Blank text beside an element's children is layout, which the writer
// leaves out (a pasted "<math> </math>" keeps its blank when typing adds a
// child to it).
String OwnText(THtNode* N) { return N->Count() > 0 && IsBlank(N->Content()) ? String() : N->Content(); }

// The same tree: tags, child counts and text, node by node (an emptied
// element writes "<a></a>", which reads back as "<a/>").
bool SameTree(THtNode* A, THtNode* B) {
  for (; A && B; A = A->NextNode(), B = B->NextNode())
    if (A->Tag() != B->Tag() || A->Count() != B->Count() || OwnText(A) != OwnText(B)) return false;
  return !A && !B;
}

// The equation read back from its MathML, kept for the next step: most
// steps (a caret move, a gallery opened) leave the MathML as it was.
struct TReadBack {
  String Code;
  TOwned<TMathDocument> Doc;
};

void CheckInvariants(THtMathEditor* E, TReadBack& Last) {
  TMathDocument* d = E->Doc;
  if (!d) return;
  if (TMathElement* c = d->Current()) CHECK(c == d || c->HasAsParent(d));
  String code = d->Code();
  if (!Last.Doc || code != Last.Code) {
    Last.Doc = TMathDocument::FromXML(code);
    Last.Code = std::move(code);
  }
  CHECK(SameTree(Last.Doc.get(), d));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool started = [] {
    LoadFontConfiguration(HT_FONT_CONFIG);
    test::StartEngine();
    HtMathEditorStartup();
    DefaultCanvasClass = test::TProbeCanvas::StaticClass();
    THtFloatWindow::SetPagesKept(kPagesKept);
    THtEditContextPanel::SetDockedPagesKept(kPagesKept);
    CollectTemplates();
    return true;
  }();
  (void)started;
  InputState().Reset();
  SetClipboard(nullptr);
  TInput in{Data, Size};
  const String math = Templates()[in.Next() % Templates().size()];

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  form->Show();
  ed->HTML()->SetText(u"<html><body><p>a " + math + u" b</p></body></html>");
  TElement* m = nullptr;
  for (TElement* e = ed->Doc()->NextElement(); e && !m; e = e->NextElement())
    if (e->Tag() == u"math") m = e;
  CHECK(m != nullptr);
  ed->ShowMathEditor(m);
  auto* me = ObjectAs<THtMathEditor>(ed->MathEditor);
  CHECK(me != nullptr);
  me->Paint();
  const String start = me->Doc ? me->Doc->Code() : String();
  TReadBack readBack;
  for (int steps = 0; in.More() && steps < 60; ++steps) {
    Step(me, in);
    CheckInvariants(me, readBack);
  }
  readBack.Doc.reset();
  me->CanEdit = true;
  while (!me->StateStack.empty()) me->Undo();
  if (me->Doc) {
    TOwned<TMathDocument> first = TMathDocument::FromXML(start);
    CHECK(SameTree(first.get(), me->Doc));
  }
  ed->FinalizeEditing();
  const String body = ed->Doc()->Body()->InnerHTML();
  TOwned<THtmlNode> again = MakeOwned<THtmlNode>();
  again->Parse(body);
  InputState().Reset();
  return 0;
}
