// Fuzz target of the table interface: the bytes up to the first NUL are
// HTML (UTF-8) parsed into a document on the probe surface; each later
// group of four bytes is one step on one of its tables (chosen by the
// second byte): rows and columns inserted and deleted, the counts written,
// cells merged and split, sorting, grouping and ungrouping, columns moved,
// col elements written, cell and column widths set, a table resized, the
// text export. Indexes come from the bytes and reach past both ends, so
// the steps' range errors are part of the run. After every step the
// document is styled (which builds the tables' models again), laid out and
// painted every sixth step and at the end (and laid out before a step that
// reads the layout; a page the steps since the last layout left unchanged
// is not laid out again), and every table's model must hold: rows numbered in
// order and linked to their table, every row of the tree in Header or Body,
// every placed cell within the grid.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "../tests/support/engine_startup.h"
#include "../tests/support/probe_canvas.h"
#include "base/exceptions.h"
#include "exitleakcheck.h"

using namespace ht;

namespace {

std::vector<TTableElement*> Tables(THtDocument* Doc) {
  std::vector<TTableElement*> r;
  for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
    if (auto* t = ObjectAs<TTableElement>(e)) r.push_back(t);
  return r;
}

bool Listed(const TTableElement* T, const TTableRow* R) {
  for (const TTableRow* x : T->Header)
    if (x == R) return true;
  for (const TTableRow* x : T->Body)
    if (x == R) return true;
  return false;
}

// Rows of the tree under T that belong to it: children of the table and of
// its row groups.
void CheckRowsOf(TTableElement* T, TElement* Parent, int Depth) {
  if (THtNodeList* l = Parent->ChildNodeList())
    for (THtNode* n : *l) {
      if (auto* r = ObjectAs<TTableRow>(n)) {
        if (r->Table == T && !Listed(T, r)) std::abort();
      } else if (auto* g = ObjectAs<TElement>(n); g && Depth == 0 && !ObjectAs<TTableElement>(g) &&
                                                  (g->FTag == u"tbody" || g->FTag == u"thead" || g->FTag == u"tfoot")) {
        CheckRowsOf(T, g, 1);
      }
    }
}

void CheckTables(THtDocument* Doc) {
  for (TTableElement* t : Tables(Doc)) {
    if (t->RowCount != t->HeaderCount() + t->BodyCount() || t->ColCount >= kMaxTableColumns) std::abort();
    for (int i = 0; i < t->RowCount; ++i) {
      TTableRow* r = t->Row(i);
      if (!r || r->Row != i || r->Table != t) std::abort();
      for (THtNode* n : *r->Elements())
        if (auto* c = ObjectAs<TTableCell>(n); c && c->OnGrid() && c->Col >= t->ColCount) std::abort();
    }
    CheckRowsOf(t, t, 0);
  }
}

// The style pass a layout starts with: it builds the models a step left
// for the next pass.
void Restyle(THtDocument* Doc) {
  Doc->RecalcIndexes();
  if (Doc->Changed) Doc->CalcStyle(Doc->Styles);
  CheckTables(Doc);
}

// The page as the last whole layout found it, and whether that state was
// painted: a step that changed nothing (a range error, a count already
// met) leaves a tree that lays out to the same boxes, so its layout and
// paint are not run a second time. A change the flags mark without
// changing the markup (a restyle) is laid out again.
struct TLaidOut {
  String Html;
  bool Valid = false, Painted = false;
  bool Same(THtDocument* Doc) const {
    return Valid && !Doc->Changed && !Doc->NeedRecalc && !Doc->NeedRebuild && Doc->InnerHTML() == Html;
  }
};

void LayoutAndPaint(THtDocument* Doc, bool Paint, TLaidOut& Last) {
  static TObject target;
  Doc->RecalcIndexes();
  if (Last.Same(Doc)) {
    if (!Paint || Last.Painted) return;
  } else {
    Doc->CalcSize(320, 240);
    CheckTables(Doc);
    Last.Html = Doc->InnerHTML();
    Last.Valid = true;
    Last.Painted = false;
  }
  if (!Paint) return;
  Last.Painted = true;
  const TRect whole{0, 0, Doc->DocumentWidth, Doc->DocumentHeight};
  auto* probe = static_cast<test::TProbeCanvas*>(Doc->Surface);
  probe->Log.clear();
  Doc->Draw(&target, whole, whole, 0, 0, 0);
  if (probe->StateStackIndex() != -1) __builtin_trap();
}

TTableCell* SomeCell(TTableElement* T, int A, int B) {
  if (T->RowCount == 0) return nullptr;
  return T->GetCells(A % (T->ColCount + 1), B % T->RowCount);
}

void Step(THtDocument* Doc, TTableElement* T, uint8_t Op, int A, int B) {
  switch (Op % 20) {
    case 0: T->InsertRow(A - 1, u"x"); break;
    case 1: T->InsertCol(A - 1, u"y", (B & 1) ? String(u"20") : String()); break;
    case 2: T->DeleteRow(A - 1); break;
    case 3: T->DeleteCol(A - 1); break;
    case 4: T->SetRowCount(A % 9); break;
    case 5: T->SetColCount(A % 9); break;
    case 6:
      if (TTableCell* c = SomeCell(T, A, B)) c->SetColSpan(B % 6);
      break;
    case 7:
      if (TTableCell* c = SomeCell(T, A, B)) c->SetRowSpan(A % 6);
      break;
    case 8: T->Sort(A % (T->ColCount + 2) - 1, true); break;
    case 9: T->Group(A - 1); break;
    case 10: {
      // Ungroups by the field of a header cell, or by none.
      TTableCell* h = T->HeaderCell(A % (T->ColCount + 1));
      T->Ungroup(h ? h->GetAttribute(u"field") : String(u"k"), B - 1);
      break;
    }
    case 11: T->MoveColumn(A - 1, B - 1); break;
    case 12:
      if (TTableRow* r = T->Row(A % (T->RowCount + 1))) r->MoveCell(A - 1, B - 1);
      break;
    case 13: T->PrepareColTags(); break;
    case 14:
      if (TTableCell* c = SomeCell(T, A, B)) {
        c->SetUserWidth(B * 3 - 40);
        if (A & 1) c->ApplyUserSize();
      }
      break;
    case 15: T->SetColumnWidth(A - 1, static_cast<float>(B * 5 - 100)); break;
    case 16:
      Doc->SizingElement = T;
      T->SetUserWidth(B * 4);
      T->ApplyUserSize();
      Doc->SizingElement = nullptr;
      break;
    case 17: T->SetColumnStyle(A - 1, u"color:red"); break;
    case 18: (void)T->AsCSV(); break;
    default:
      if (B & 1)
        T->RemoveUnecessaryColspans();
      else if (TTableRow* r = T->AddRow())
        r->AddCell(u"z");
      break;
  }
}

// The steps that read the columns' laid-out widths: on a page laid out
// since the last change, as a pointer that sizes a table finds it.
bool ReadsLayout(uint8_t Op) {
  const int op = Op % 20;
  return op == 13 || op == 14 || op == 15 || op == 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  test::StartEngine();
  const auto* text = reinterpret_cast<const char*>(Data);
  size_t htmlEnd = 0;
  while (htmlEnd < Size && Data[htmlEnd] != 0) ++htmlEnd;
  test::TProbeSetup surface({hcfCacheTextWidth});
  TOwned<THtDocument> doc(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
  // Every step lays the page out again: a long page (the targets read
  // every test document as a seed) only slows the run down.
  doc->Parse(UTF8ToString(std::string_view(text, std::min<size_t>(htmlEnd, 1024))), heUTF16, 0);
  // A page without a table gives no step anything to act on: its layout
  // and paint are the document target's (most of the test documents read
  // as seeds hold no table).
  if (Tables(doc.get()).empty()) return 0;
  TLaidOut last;
  LayoutAndPaint(doc.get(), false, last);
  // A step that changes a table lays the document out itself, or marks it
  // for the next pass: a whole layout of the harness's after every step
  // cost three times what the steps did. A run keeps to 12 steps: a fault
  // of the model shows in the few steps that set it up.
  bool laidOut = true;
  // The last step's state laid out and painted already (every sixth step
  // is): a second pass over the same tree would check nothing new.
  bool paintedLast = false;
  for (size_t i = htmlEnd + 1, steps = 0; i + 4 <= Size && steps < 12; i += 4, ++steps) {
    // Tables are looked up again every step: a step may delete one.
    const std::vector<TTableElement*> tables = Tables(doc.get());
    if (tables.empty()) break;
    TTableElement* t = tables[Data[i + 1] % tables.size()];
    if (!laidOut && ReadsLayout(Data[i])) LayoutAndPaint(doc.get(), false, last);
    const uint64_t pass = doc->LayoutPass;
    try {
      Step(doc.get(), t, Data[i], Data[i + 2], Data[i + 3]);
    } catch (const Exception&) {
      // Range errors and the column limit: the table stays as it was.
    }
    // A step that laid the page out did so last.
    laidOut = doc->LayoutPass != pass;
    // The sizing steps set the columns' widths in the model, which the
    // markup need not show: the page is laid out again after them.
    if (ReadsLayout(Data[i])) last.Valid = false;
    paintedLast = steps % 6 == 5;
    if (paintedLast) {
      LayoutAndPaint(doc.get(), true, last);
      laidOut = true;
    } else {
      Restyle(doc.get());
    }
  }
  if (!paintedLast) LayoutAndPaint(doc.get(), true, last);
  return 0;
}
