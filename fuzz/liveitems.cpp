// Fuzz target of the toolbar's live galleries: a document (the input's text
// before its first zero byte, or a generated one with lists, a table and
// inline formatting) is loaded into a headless editor with a toolbar of the
// formatting, colour, list, font and line spacing items, and the bytes
// after the zero drive caret moves and selections, gallery openings, hovers
// and clicks on random elements of the open gallery, dismissals (the button
// again, the toolbar hidden, the gallery window closing by itself), typing
// while a gallery is open, the colour dialog, Undo, Redo and a new
// document. After each step the caret and the selection are in the tree,
// the editor records undo steps again once no gallery shows, and when the
// loaded document read back as itself, the edited one still does. At the
// end every undo step restores without error.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
// libFuzzer's plain schedule (exitleakcheck.h).
#define HT_FUZZ_PLAIN_SCHEDULE
#include "editorfuzz.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "framework/choicectrls.h"
#include "framework/headless.h"
#include "framework/stdctrls.h"
#include "htmldraw/interaction/docselection.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Generated(uint8_t Kind) {
  String s = u"<html><body>";
  for (int i = 0; i < 8 + Kind % 12; ++i) {
    switch ((i + Kind) % 5) {
      case 0: s += u"<p>plain words " + IntToStr(i) + u"</p>"; break;
      case 1: s += u"<p style=\"line-height:150%\">a <b>bold <i>nested</i></b> <span style=\"font-size:10.5pt\">x</span></p>"; break;
      case 2: s += u"<ol style=\"list-style-type: lower-roman\"><li>one</li><li>two<ul><li>in</li></ul></li></ol>"; break;
      case 3: s += u"<table><tr><td>cell</td><td>y <img src=\"i.png\" width=8 height=8></td></tr></table>"; break;
      default: s += u"<blockquote><p style=\"font-family:'O''Brien'\">quoted</p></blockquote>";
    }
  }
  return s + u"</body></html>";
}

const CHtEditContextItem kItems[] = {
    THtEditContexBold::StaticClass(),          THtEditContextItalic::StaticClass(),
    THtEditContextTextColor::StaticClass(),    THtEditContextBGColor::StaticClass(),
    THtEditContexAlignLeft::StaticClass(),     THtEditContexAlignRight::StaticClass(),
    THtEditContextListStyle::StaticClass(),    THtEditContextIncreaseIndent::StaticClass(),
    THtEditContextDecreaseIndent::StaticClass(), THtEditContextFontSize::StaticClass(),
    THtEditContextFont::StaticClass(),         THtEditContextLineHeight::StaticClass(),
    THtEditContextClearFormat::StaticClass()};

struct TSession {
  THtmlEditor* Ed;
  TOwned<THtEditContextPanel> Bar;
  // The body last read back and found to read as itself: a step that left
  // the body as it was (a hover, a selection, a gallery opened) needs no
  // second read of the same text.
  String ReadBackOk;

  std::vector<TElement*> Elements(THtDocument* D) {
    std::vector<TElement*> r;
    for (TElement* e = D ? D->NextElement() : nullptr; e && r.size() < 3000; e = e->NextElement()) r.push_back(e);
    return r;
  }
  // The item whose gallery shows; nil when none does.
  THtEditContextItem* OpenItem() {
    for (int i = 0; i < Bar->Count(); ++i)
      if (Bar->GetItem(i)->SubmenuShown()) return Bar->GetItem(i);
    return nullptr;
  }
  void ClickButton(TInput& In) {
    if (!Bar->Showing()) Bar->Show(10, 10);
    std::vector<TElement*> ids;
    for (TElement* e : Elements(Bar->Document()))
      if (!e->GetAttribute(u"id").empty()) ids.push_back(e);
    if (!ids.empty()) Bar->OnElementClick(ids[In.Next() % ids.size()], mbLeft, {});
  }
  void InGallery(TInput& In, bool Click) {
    THtEditContextItem* item = OpenItem();
    if (!item) return;
    std::vector<TElement*> es = Elements(item->Submenu()->Document());
    if (es.empty()) return;
    TElement* e = es[In.Next() % es.size()];
    if (Click)
      item->Submenu()->OnElementClick(e, mbLeft, {});
    else
      item->Submenu()->OnElementEnter(e);
  }
  void Step(TInput& In) {
    switch (In.Next() % 14) {
      case 0:
      case 1: SelectRandomly(Ed, In); break;
      case 2:
      case 3: ClickButton(In); break;
      case 4:
      case 5:
      case 6: InGallery(In, false); break;
      case 7:
      case 8: InGallery(In, true); break;
      case 9: Bar->Hide(); break;
      case 10:
        if (THtEditContextItem* item = OpenItem())
          if (THtFloatWindow* w = item->Submenu()->Window())
            if (w->Form()) w->Form()->Hide();
        break;
      case 11: Ed->AddChar(static_cast<Char>(u'a' + In.Next() % 26)); break;
      case 12:
        if (In.Next() & 1)
          Ed->Undo();
        else
          Ed->Redo();
        break;
      default:
        if (In.Next() % 8 == 0) Ed->HTML()->SetText(Generated(In.Next()));
        else Ed->CaretNext();
    }
  }
};

void CheckInvariants(TSession& S, bool RoundTrips) {
  THtmlEditor* ed = S.Ed;
  THtDocument* d = ed->Doc();
  if (!S.OpenItem()) {
    CHECK(!ed->DisableHistory());
    if (d) CHECK(!d->HideSelection);
  }
  if (!d) return;
  if (TElement* c = ed->Current()) CHECK(InTree(d, c));
  if (d->Selection->StartElement) CHECK(InTree(d, d->Selection->StartElement));
  if (RoundTrips && d->Body()) {
    const String html = d->Body()->InnerHTML();
    if (html != S.ReadBackOk && WithinReaderDepth(d)) {
      CHECK(Reread(html) == html);
      S.ReadBackOk = html;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  StartOnce();
  static const bool setUp = [] {
    EditContextItemsStartup();
    DefaultCanvasClass = test::TProbeCanvas::StaticClass();
    return true;
  }();
  (void)setUp;
  // Larger pages only slow the search down: every step reads the body back.
  if (Size > 20000) return 0;
  String html;
  TInput commands = SplitInput(Data, Size, Generated, html);
  // The colour dialog answers by the next command byte.
  HeadlessPlatform().OnModal = [&commands](TCustomForm& F) {
    const uint8_t b = commands.Next();
    for (int i = 0; i < F.ComponentCount(); ++i)
      if (auto* p = ObjectAs<TColorPanel>(F.Components(i))) p->SetColor(0xFF000000u | b * 0x10203u);
    if (auto* button = ObjectAs<TButton>(F.FindComponent(b & 1 ? u"OkButton" : u"CancelButton"))) button->Click();
  };

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->Show();
  TSession s{NewEditorOn(form.get()), nullptr, String()};
  s.Ed->HTML()->SetText(html);
  s.Bar.reset(NewObject<THtEditContextPanel>(s.Ed, nullptr));
  for (CHtEditContextItem c : kItems) s.Bar->Add(c);
  // The toolbar shows at the first button click (ClickButton): building
  // its window was a third of a run, and an input that clicks no button
  // never reads it.
  THtDocument* d = s.Ed->Doc();
  const String loaded = d && d->Body() ? d->Body()->InnerHTML() : String();
  // A body read back and found to read as itself is not read again for
  // the steps that leave it so (ReadBackOk).
  auto judge = [&s](THtDocument* D, const String& Html) {
    const bool same = Reread(Html) == Html;
    if (same) s.ReadBackOk = Html;
    return same && TablePartsInPlace(D);
  };
  bool roundTrips = d && d->Body() && judge(d, loaded);
  for (int steps = 0; commands.More() && steps < 16; ++steps) {
    THtDocument* before = s.Ed->Doc();
    try {
      s.Step(commands);
    } catch (const EHtmlEditorException&) {
    }
    // A new document is judged afresh.
    if (s.Ed->Doc() != before && s.Ed->Doc() && s.Ed->Doc()->Body())
      roundTrips = judge(s.Ed->Doc(), s.Ed->Doc()->Body()->InnerHTML());
    CheckInvariants(s, roundTrips);
  }
  s.Bar->Hide();
  CheckInvariants(s, roundTrips);
  for (int i = 0; i < 40 && s.Ed->CanUndo(); ++i) s.Ed->Undo();
  CheckInvariants(s, false);
  s.Bar.reset();
  HeadlessPlatform().OnModal = nullptr;
  return 0;
}
