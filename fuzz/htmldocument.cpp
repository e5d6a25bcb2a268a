// Fuzz target of the document build: the bytes, read as UTF-8 text or, when
// the first byte's top bit is set, as UTF-16 code units (so NUL characters
// and lone surrogates reach the parser), are parsed into a document on the
// probe surface (the measuring surface's metrics); the tree is renumbered,
// laid out at widths 0, 1, 320 and 100000 with each result dumped and
// painted (one viewport, then the whole document), and freed. The first
// byte also picks the quirks-mode selector, the viewport height and what
// the surface supports (text layouts, simple layouts or neither; a double
// buffer). After each layout every table's model must hold: rows numbered
// in order and linked to their table, the row count the sum of header and
// body rows, every placed cell within the grid, and the grid below its
// column cap, and the boxes of tables, rows and cells
// finite. Then the bytes drive pointer input over the last layout: moves
// with and without the left button, presses with and without Shift,
// releases, wheel turns (drags and resizes follow from them), the selection
// saved and restored with its text and HTML read, words enumerated and
// replaced, elements deleted between the steps, and scroll offsets written
// and elements scrolled into view. The document has a headless host control
// in a headless form, so elements whose overflow scrolls get their scroll
// bars and form inputs their overlays; a step whose kind byte has its top
// three bits set works the forms instead: focuses an input's overlay, types
// a key (or Backspace, or Return) into the focused control, chooses an
// option of a select, or sets an input's value. Without bit 0x10 of the
// first byte (which "<" has) the document has no host: its form elements
// make no overlays and draw their controls themselves. At the end the
// document is laid out, painted and serialised once more. Half the inputs
// paint with spell checking on, answered by word length.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string_view>
#include <vector>

#include "../tests/support/box_dump.h"
#include "framework/controls.h"
#include "framework/forms.h"
#include "framework/scrollbox.h"
#include "framework/stdctrls.h"
#include "htmldraw/layout/overflow.h"
#include "../tests/support/probe_canvas.h"
#include "../tests/support/engine_startup.h"

using namespace ht;

namespace {

bool Finite(const TRectF& R) {
  return std::isfinite(R.Left) && std::isfinite(R.Top) && std::isfinite(R.Right) && std::isfinite(R.Bottom);
}

void CheckTables(THtDocument* Doc) {
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement()) {
    auto* t = ObjectAs<TTableElement>(e);
    if (!t) continue;
    if (t->RowCount != t->HeaderCount() + t->BodyCount() || t->ColCount >= kMaxTableColumns) std::abort();
    for (int i = 0; i < t->RowCount; ++i) {
      TTableRow* r = t->Row(i);
      if (!r || r->Row != i || r->Table != t) std::abort();
      if (!Finite(r->OuterRect)) std::abort();
      for (THtNode* n : *r->Elements())
        if (auto* c = ObjectAs<TTableCell>(n)) {
          if (c->OnGrid() && c->Col >= t->ColCount) std::abort();
          if (!Finite(c->OuterRect)) std::abort();
        }
    }
    if (!Finite(t->OuterRect)) std::abort();
  }
}

// The Nth element of class T in document order (wrapping around); nil when
// the document has none.
template <class T>
T* NthOf(THtDocument* Doc, int N) {
  std::vector<T*> all;
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
    if (auto* t = ObjectAs<T>(e)) all.push_back(t);
  return all.empty() ? nullptr : all[static_cast<size_t>(N) % all.size()];
}

void FormStep(THtDocument* Doc, TCustomForm* Form, int X, int Y) {
  switch (X & 3) {
    case 0:
      if (auto* in = NthOf<TBaseInputElement>(Doc, Y & 0xFF)) in->Focus();
      break;
    case 1: {
      const int k = Y & 0x3F;
      if (k == 0)
        Form->DispatchKeyDown(vkBack, 0, {});
      else if (k == 1)
        Form->DispatchKeyDown(vkReturn, 0, {});
      else
        Form->DispatchKeyDown(0, static_cast<char16_t>(k < 40 ? u'a' + k % 26 : u'"' + k % 8), {});
      break;
    }
    case 2:
      if (auto* s = NthOf<TSelectElement>(Doc, Y & 0xFF)) {
        if (s->ComboBox)
          s->ComboBox->Choose((Y >> 8) % (s->ComboBox->Count() + 1));
        else if (s->ListBox)
          s->ListBox->ClickItem((Y >> 8) % (s->ListBox->Count() + 1));
      }
      break;
    default:
      if (auto* in = NthOf<TBaseInputElement>(Doc, Y & 0xFF)) in->SetValue((Y & 0x100) ? String(u"x,\n\"") : String());
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  test::StartEngine();
  if (Size == 0) return 0;
  const uint8_t flags = Data[0];
  String text;
  if (flags & 0x80)
    for (size_t i = 1; i + 1 < Size; i += 2) text += static_cast<Char>(Data[i] | (Data[i + 1] << 8));
  else
    text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data) + 1, Size - 1));
  static const THtCanvasFlags kSurfaces[] = {
      {hcfCacheTextWidth},
      {hcfCacheTextWidth, hcfSupportsSimpleLayouts},
      {hcfCacheTextWidth, hcfSupportsTextLayouts},
      {hcfCacheTextWidth, hcfSupportsTextLayouts, hcfNeedBuffer},
  };
  test::TProbeSetup surface(kSurfaces[(flags >> 2) & 3]);
  // The host outlives the document: the scroll bars belong to it. Its form
  // routes focus and keys to the overlays.
  TOwned<TCustomForm> form(NewObject<TCustomForm>(nullptr));
  form->SetSize(400, 400);
  TOwned<TControl> host(NewObject<TControl>(nullptr));
  host->SetBounds(0, 0, 400, 400);
  host->SetParent(form.get());
  TOwned<THtDocument> doc(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
  doc->Control = (flags & 0x10) ? host.get() : nullptr;
  doc->SetQuirksModeSelector(static_cast<THtQuirksMode>(flags % 3));
  doc->Parse(text, heUTF16, 0);
  doc->RecalcIndexes();
  doc->SpellChecking = (flags & 0x40) != 0;
  doc->OnSpellCheck = [](TElement*, const String& Word) { return Word.size() % 2 == 0; };
  static TObject target;
  auto* probe = static_cast<test::TProbeCanvas*>(doc->Surface);
  probe->LogStates = true;
  for (int width : {0, 1, 320, 100000}) {
    doc->CalcSize(width, 1 + (flags & 3) * 300);
    (void)test::BoxDump(doc.get(), true);
    CheckTables(doc.get());
    const TRect view = doc->Scene.ViewPort;
    const TRect whole{0, 0, doc->DocumentWidth, doc->DocumentHeight};
    for (const TRect& r : {view, whole}) {
      probe->Log.clear();
      test::TProbeBitmap::Events().clear();
      doc->Draw(&target, r, r, 0, 0, 0);
      if (probe->StateStackIndex() != -1) __builtin_trap();  // a state left on the surface
    }
  }
  // Pointer steps, five bytes each: the kind, then x and y as signed
  // 16-bit values scaled to reach far outside the document.
  doc->CalcSize(320, 1 + (flags & 3) * 300);
  doc->Draw(&target, doc->Scene.ViewPort, doc->Scene.ViewPort, 0, 0, 0);
  for (size_t i = 1, steps = 0; i + 5 <= Size && steps < 64; i += 5, ++steps) {
    const int x = static_cast<int16_t>(Data[i + 1] | (Data[i + 2] << 8)) * 4;
    const int y = static_cast<int16_t>(Data[i + 3] | (Data[i + 4] << 8)) * 4;
    const TShiftState shift = (Data[i] & 0x10) ? TShiftState{ssLeft, ssShift} : TShiftState{ssLeft};
    if ((Data[i] & 0xE0) == 0xE0) {
      FormStep(doc.get(), form.get(), x / 4, y / 4);
      continue;
    }
    switch (Data[i] % 8) {
      case 0: doc->OnMouseMove(x, y, {}); break;
      case 1: doc->OnMouseMove(x, y, {ssLeft}); break;
      case 2: doc->OnMouseDown(x, y, true, shift); break;
      case 3: doc->OnMouseDown(x, y, false, {}); break;
      case 4: doc->OnMouseWheel({}, y, TPoint{x, x}); break;
      case 5:
        doc->Selection->SaveSelection();
        (void)doc->GetSelectedText();
        (void)doc->GetSelectedHTML();
        doc->Selection->RestoreSelection();
        break;
      case 6: {
        // Deletes the element that many steps into the tree.
        TElement* e = doc->NextElement();
        for (int k = (x & 0xFF); e && k > 0; --k) e = e->NextElement();
        if (e && e->Parent()) e->Parent()->DeleteChild(e);
        // Half the time the next steps meet the tree before its relayout.
        if (x & 0x100) {
          doc->RecalcIndexes();
          doc->CalcSize(320, 1 + (flags & 3) * 300);
        }
        break;
      }
      case 7:
        if (Data[i] & 0x20) {
          // Scroll offsets on the element that many steps into the tree,
          // then every ancestor brings it into view.
          TElement* e = doc->NextElement();
          for (int k = (x & 0xFF); e && k > 0; --k) e = e->NextElement();
          if (!e) break;
          e->SetScrollTop(y);
          e->SetScrollLeft(x);
          if (e->OverflowData && e->OverflowData->VBar) e->OverflowData->VBar->SetValue(y);
          for (TElement* p = e->Parent(); p; p = p->Parent()) p->ScrollIntoView(e);
          doc->UpdatePositions();
          break;
        }
        [[fallthrough]];
      default: {
        int pos = y & 0xFFF;
        (void)doc->GetLineBlockbyAbsoluteCharPosition(pos);
        doc->Selection->SetAbsoluteStart(x & 0xFFF);
        doc->Selection->SetAbsoluteEnd(y & 0xFFF);
        (void)doc->Selection->VisibleLength();
        if (x & 0x4000) {
          THtWord w;
          bool found = doc->GetFirstWord(w);
          for (int k = y & 7; found && k > 0; --k) found = doc->GetNextWord(w, (x & 4) != 0);
          if (found) {
            (void)w.Text();
            (void)w.InSelection();
            doc->ReplaceWord(w, (x & 8) ? String() : String(u"ab cd"));
            if (w.StartBlock) (void)w.Text();
          }
        }
        break;
      }
    }
  }
  doc->RecalcIndexes();
  doc->CalcSize(320, 1 + (flags & 3) * 300);
  doc->Draw(&target, doc->Scene.ViewPort, doc->Scene.ViewPort, 0, 0, 0);
  doc->UpdatePositions();
  (void)doc->OuterHTML();
  (void)doc->GetFormValues();
  (void)doc->FormValid();
  return 0;
}
