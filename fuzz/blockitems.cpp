// Fuzz target of the block and table toolbar items: a page (the input's
// text before its first zero byte, or a generated one with tables with
// spans, lists and images) is loaded into a headless editor with a floating
// toolbar of the border, text style, insert-table, columns, text case,
// format painter, merge and cell alignment items. The bytes after it drive
// at most 12 steps: caret placements, text and cell selections, opening
// and closing the items' submenus, hovers and clicks on random elements of
// an open submenu (created styles named from the input), undo and redo.
// After each step every table's model holds, the body serialises and
// parses again; at the end undoing every step works.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "../tests/htmledit/table_model_check.h"
// libFuzzer's plain schedule (exitleakcheck.h).
#define HT_FUZZ_PLAIN_SCHEDULE
#include "editorfuzz.h"
#include "editor/hteditcontext/hteditcontext.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "editor/htmledit/history.h"
#include "framework/headless.h"
#include "framework/inputstate.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/table/tableelements.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Generated(uint8_t Kind) {
  String s = u"<html><head><style>p {font-family: Arial} h2 {color: red}</style></head><body>";
  switch (Kind % 3) {
    case 0:
      s += u"<p>first <b>bold</b> text</p><table><tr><td colspan=\"2\">a</td><td rowspan=\"2\">b</td></tr>"
           u"<tr><td>c</td><td><p>d</p></td></tr></table><ul><li>item <i>one</i></li><li>two</li></ul>";
      break;
    case 1:
      s += u"<div style=\"column-count: 2\"><p>cols</p></div><blockquote type=\"cite\">q</blockquote>"
           u"<p>img <img src=\"x.png\" width=\"8\" height=\"8\"> after</p>loose text<pre>pre</pre>";
      break;
    default:
      s += u"<table border=\"2\" cellpadding=\"3\"><thead><tr><th>h</th><th>i</th></tr></thead><tr><td>1</td>"
           u"<td>2<table><tr><td>n</td></tr></table></td></tr></table><p style=\"padding: 5px; border: solid 1px "
           u"red\">boxed</p>";
  }
  return s + u"</body></html>";
}

template <class Keep>
std::vector<TElement*> All(THtDocument* D, Keep K) {
  std::vector<TElement*> r;
  for (TElement* e = D ? D->NextElement() : nullptr; e && r.size() < 3000; e = e->NextElement())
    if (K(e)) r.push_back(e);
  return r;
}

bool TablesHold(THtDocument* D) {
  for (TElement* e = D; e; e = e->NextElement())
    if (auto* t = ObjectAs<TTableElement>(e))
      if (!t->TableFlags.Contains(tfNeedPrepare) && !test::TableModelFault(t, false).empty()) return false;
  return true;
}

struct TRun {
  THtmlEditor* Ed;
  TInput& In;
  TOwned<THtEditContextPanel>& Bar;

  void NewBar() {
    Bar.reset(NewObject<THtEditContextPanel>(Ed, nullptr));
    for (CHtEditContextItem c : std::initializer_list<CHtEditContextItem>{
             THtEditContextBorder::StaticClass(), THtEditContextTextStyle::StaticClass(),
          THtEditContextAddTable::StaticClass(), THtEditContextColumns::StaticClass(),
          // The footnote button is left out: undoing a footnote inserted into
          // loose text frees a line block twice (an engine fault of its own,
          // found here and reported), which would stop every run.
          THtEditContextTextCase::StaticClass(),
          THtEditContexFormatPainter::StaticClass(), THtEditContextMergeCells::StaticClass(),
          THtEditContexAlignTop::StaticClass(), THtEditContexAlignMiddle::StaticClass(),
          THtEditContexAlignBottom::StaticClass()})
      Bar->Add(c);
    Bar->Show(0, 0);
  }
  // An item's button (opening or closing its submenu).
  void ClickButton() {
    if (!Bar) NewBar();
    std::vector<TElement*> buttons = All(Bar->Document(), [](TElement* e) { return e->HasClass(u"ecbutton"); });
    if (!buttons.empty()) Bar->OnElementClick(buttons[In.Next() % buttons.size()], mbLeft, {});
  }
  THtEditContextPanel* OpenSubmenu() {
    for (int i = 0; Bar && i < Bar->Count(); ++i)
      if (Bar->GetItem(i)->SubmenuShown()) return Bar->GetItem(i)->Submenu();
    return nullptr;
  }
  void InSubmenu(bool IsClick) {
    THtEditContextPanel* sub = OpenSubmenu();
    if (!sub) return;
    std::vector<TElement*> all = All(sub->Document(), [](TElement*) { return true; });
    if (all.empty()) return;
    TElement* e = all[(In.Next() * 256u + In.Next()) % all.size()];
    if (IsClick)
      sub->OnElementClick(e, mbLeft, {});
    else
      sub->OnElementEnter(e);
  }
  String Name() {
    static const char16_t* const kNames[] = {u"", u"  ", u"Mine", u"a\"<b>&", u"x'y"};
    String s = kNames[In.Next() % 5];
    for (int n = In.Next() % 4; n > 0; --n) s += static_cast<Char>(u' ' + In.Next() % 96);
    return s;
  }
  void Select(bool Cells) {
    THtDocument* d = Ed->Doc();
    std::vector<TElement*> els = All(d, [Cells](TElement* e) {
      return Cells ? ObjectAs<TTableCell>(e) != nullptr : e->IsLineElement() && e->Container && e->FStyle;
    });
    if (els.empty()) return;
    TDocSelection* sel = d->Selection;
    sel->Clear();
    sel->CellMode = Cells;
    sel->StartPos = In.Next() % 6;
    sel->SetStartElement(els[In.Next() % els.size()]);
    sel->EndPos = In.Next() % 6;
    sel->SetEndElement(els[In.Next() % els.size()]);
  }
  void Caret() {
    std::vector<TElement*> lines =
        All(Ed->Doc(), [](TElement* e) { return e->IsLineElement() && e->Container && e->FStyle; });
    if (!lines.empty()) Ed->CarettoElement(lines[In.Next() % lines.size()], In.Next() % 8, true, false);
  }

  void Step() {
    const int op = In.Next() % 12;
    if (getenv("BLOCKITEMS_TRACE")) {
      const std::string b = StringToUTF8(Ed->Doc()->Body()->InnerHTML());
      fprintf(stderr, "op %d on %s\n", op, b.c_str());
    }
    switch (op) {
      case 0: Caret(); break;
      case 1: Select(false); break;
      case 2: Select(true); break;
      case 3: ClickButton(); break;
      case 4: case 5: InSubmenu(false); break;
      case 6: case 7:
        HeadlessPlatform().QueueInputQuery(std::vector<String>{Name()});
        InSubmenu(true);
        break;
      case 8: NewBar(); break;
      case 9: Ed->Undo(); break;
      case 10: Ed->Redo(); break;
      default:
        HeadlessPlatform().QueueInputQuery(In.Next() & 1 ? std::optional<std::vector<String>>(std::vector<String>{Name()})
                                                         : std::nullopt);
        ClickButton();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool started = [] {
    StartOnce();
    EditContextItemsStartup();
    DefaultCanvasClass = test::TProbeCanvas::StaticClass();
    EditorHistoryLimit = 1000;
    return true;
  }();
  (void)started;
  DropQueuedAnswers();
  // Styles made by earlier runs: the book starts again now and then.
  if (HtStyleBook && HtStyleBook->Count() > 60) {
    StyleBookShutdown();
    StyleBookStartup();
  }
  InputState().Reset();
  String html;
  TInput commands = SplitInput(Data, Size, Generated, html);
  // The items are under test, not the reader: large pages only slow the
  // run down.
  if (html.size() > 8000) html.resize(8000);
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  form->Show();
  ed->HTML()->SetText(html);
  TOwned<THtEditContextPanel> bar;
  TRun run{ed, commands, bar};
  run.Caret();
  // The body last parsed again: a step that left it as it was (a hover, a
  // submenu opened) is not parsed a second time.
  String parsed;
  for (int steps = 0; commands.More() && steps < 12; ++steps) {
    const bool clean = TablesHold(ed->Doc());
    try {
      run.Step();
    } catch (const EHtmlEditorException&) {
    }
    THtDocument* d = ed->Doc();
    CHECK(d != nullptr);
    if (TElement* c = ed->Current()) CHECK(InTree(d, c));
    if (clean) CHECK(TablesHold(d));
    if (String body = d->Body()->InnerHTML(); body != parsed) {
      TOwned<THtmlNode> again = MakeOwned<THtmlNode>();
      again->Parse(body);
      parsed = std::move(body);
    }
  }
  bar.reset();
  CHECK(!ed->DisableHistory());
  while (ed->CanUndo()) ed->Undo();
  HeadlessPlatform().QueueInputQuery(std::nullopt);
  InputState().Reset();
  return 0;
}
