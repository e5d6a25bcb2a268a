// The block toolbar galleries on a headless 800 x 600 editor on the screen
// canvas. "stylegallery": the text style gallery rendered for a document
// with 10 style elements while the style book holds 50 user styles beside
// its ten (one scratch document, restyled once per tile); beside it the
// same sheets and the 60 samples parsed into one document by hand and
// restyled once. "gridhover": in a 200-paragraph document, the grid
// picker's preview table grown by one hover from 5 x 5 to 10 x 8; beside
// it the editor's own AddTable inserting a 10 x 8 table once. Counters give
// the medians in milliseconds and the ratios (item / by hand). No packaged
// peer renders toolbar galleries.
#include <benchmark/benchmark.h>

#include "editor/hteditcontext/hteditcontext.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "editorbench.h"
#include "htmldraw/table/tableelements.h"

namespace ht {
namespace {

constexpr int kRuns = 5;

String StyledDocument() {
  String s = u"<html><head>";
  for (int i = 0; i < 10; ++i)
    s += u"<style>p.c" + IntToStr(i) + u" {color: #" + IntToStr(100000 + i) + u"} h" + IntToStr(i % 5 + 1) +
         u" {font-family: Arial; margin: " + IntToStr(i) + u"px} body {font-size: 15px}</style>";
  s += u"</head><body>";
  for (int i = 0; i < 20; ++i) s += u"<p class=\"c" + IntToStr(i % 10) + u"\">para " + IntToStr(i) + u"</p>";
  return s + u"</body></html>";
}

void BM_BlockItemsStyleGallery(benchmark::State& State) {
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = bench::NewScreenEditor(form.get());
  EditContextItemsStartup();
  StyleBookShutdown();
  StyleBookStartup();
  for (int i = 0; i < 50; ++i)
    HtStyleBook->Add(u"user " + IntToStr(i), u"", u"", u"color: #ff00" + IntToStr(10 + i) + u"; font-weight: bold;",
                     false);
  ed->HTML()->SetText(StyledDocument());
  TOwned<THtEditContextPanel> bar(NewObject<THtEditContextPanel>(ed, nullptr));
  bar->Add(THtEditContextStyleList::StaticClass());
  auto* gallery = static_cast<THtEditContextStyleList*>(bar->GetItem(0));
  // By hand: the sheets and every sample in one document, styled once.
  String byHand = u"<style>";
  const IHtNodeList styles = ed->Doc()->XPath(u"//style");
  for (THtNode* n : *styles) byHand += n->Content() + u"\r\n";
  byHand += u"</style><body>";
  for (int i = 0; i < HtStyleBook->Count(); ++i) {
    const THtStyleBookItem* s = HtStyleBook->GetItem(i);
    const String tag = s->Tag.empty() ? String(u"span") : s->Tag;
    byHand += u"<" + tag + u" " + s->Attr + u" style=\"" + s->Style + u"\">ABC abc</" + tag + u">";
  }
  byHand += u"</body>";
  String html;
  for (auto _ : State) {
    const double render = bench::Median(kRuns, [] {}, [&] { html = gallery->Render(); });
    const double hand = bench::Median(kRuns, [] {}, [&] {
      TOwned<THtDocument> d(NewObject<THtDocument>(nullptr, false));
      d->Parse(byHand);
      d->RecalcStyles();
    });
    State.SetIterationTime(render);
    State.counters["tiles"] = HtStyleBook->Count();
    State.counters["gallery_ms"] = render * 1e3;
    State.counters["byhand_ms"] = hand * 1e3;
    State.counters["gallery/byhand"] = render / hand;
  }
  bar.reset();
  StyleBookShutdown();
  StyleBookStartup();
}

void BM_BlockItemsGridHover(benchmark::State& State) {
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = bench::NewScreenEditor(form.get());
  EditContextItemsStartup();
  String text = u"<html><body>";
  for (int i = 0; i < 200; ++i) text += u"<p>paragraph " + IntToStr(i) + u" with some words in it</p>";
  text += u"</body></html>";
  TOwned<THtEditContextPanel> bar;
  THtEditContextAddTable* item = nullptr;
  auto cell = [&](int Col, int Row) -> TElement* {
    for (TElement* e = item->Submenu()->Document()->NextElement(); e; e = e->NextElement())
      if (auto* c = ObjectAs<TTableCell>(e); c && c->Table()->GetAttribute(u"id") == u"main" && c->Col == Col &&
                                              c->Row == Row)
        return c;
    return nullptr;
  };
  auto fresh = [&] {
    bar.reset();
    ed->HTML()->SetText(text);
    ed->CarettoElement(bench::FirstLaidText(ed->Doc()->Body(), true), 1, true, false);
    bar.reset(NewObject<THtEditContextPanel>(ed, nullptr));
    bar->Add(THtEditContextAddTable::StaticClass());
    bar->Show(0, 0);
    item = static_cast<THtEditContextAddTable*>(bar->GetItem(0));
    for (TElement* e = bar->Document()->NextElement(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == u"addtable") {
        bar->OnElementClick(e, mbLeft, {});
        break;
      }
    item->Submenu()->OnElementEnter(cell(4, 4));
  };
  auto freshPlain = [&] {
    bar.reset();
    ed->HTML()->SetText(text);
    ed->CarettoElement(bench::FirstLaidText(ed->Doc()->Body(), true), 1, true, false);
  };
  for (auto _ : State) {
    const double hover = bench::Median(kRuns, fresh, [&] { item->Submenu()->OnElementEnter(cell(9, 7)); });
    const auto* t = ObjectAs<TTableElement>(item->EditorElement);
    State.counters["rows"] = t ? t->RowCount : 0;
    State.counters["cols"] = t ? t->ColCount : 0;
    const double hand = bench::Median(kRuns, freshPlain, [&] { ed->AddTable(10, 8, u"", u"&nbsp;", 0); });
    State.SetIterationTime(hover);
    State.counters["hover_ms"] = hover * 1e3;
    State.counters["addtable_ms"] = hand * 1e3;
    State.counters["hover/addtable"] = hover / hand;
  }
  bar.reset();
}

BENCHMARK(BM_BlockItemsStyleGallery)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockItemsGridHover)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
