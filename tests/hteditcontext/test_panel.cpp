// Toolbar panels on the headless back end: which items Add takes, the
// rendered document, routing of clicks and hovers (also when a handler
// frees what routes it), showing floating and docked, fading by the
// pointer's distance, translation, submenus and the colour palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/hteditcontext/hteditcontext.h"
#include "editor/hteditcore/hteditcore.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htresource/translation.h"
#include "htutils/codepages.h"
#include "htxml/xmlnode.h"
#include "support/engine.h"
#include "support/probe_canvas.h"

namespace ht {
namespace {

std::vector<std::string> callLog;

std::string Narrow(const String& S) { return std::string(S.begin(), S.end()); }

// An item that logs every call and renders a div with its id; configured
// after construction (items have no construction of their own).
class TLogItem : public THtEditContextItem {
  HT_CLASS(TLogItem, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Name;
  String Html;  // "" renders <div id=Name class="ecbutton">Name</div>
  std::function<void()> Action;  // run inside OnClick
  String Render() override {
    Id = Name;
    return Html.empty() ? u"<div id=\"" + Name + u"\" class=\"ecbutton\">" + Name + u"</div>" : Html;
  }
  void Log(const char* What) { callLog.push_back(Narrow(Name) + " " + What); }
  void UpdateState() override {
    Log("update");
    THtEditContextItem::UpdateState();
  }
  void OnClick(TElement*, TMouseButton, TShiftState) override {
    Log("click");
    if (Action) Action();
  }
  void OnAnyClick(TElement*, TMouseButton, TShiftState) override { Log("any"); }
  void OnElementEnter(TElement*) override { Log("enter"); }
  void OnElementExit(TElement*) override { Log("exit"); }
  void HideSubmenu() override {
    Log("hidesub");
    THtEditContextItem::HideSubmenu();
  }
  void OnSubmenuClick(TElement*, TMouseButton, TShiftState) override { Log("subclick"); }
  void OnSubmenuElementEnter(TElement*) override { Log("subenter"); }
  void OnSubmenuElementExit(TElement*) override { Log("subexit"); }
};
HT_IMPLEMENT_CLASS(TLogItem, THtEditContextItemClassOf<TLogItem>, THtEditContextItem)
// Neighbours of one class collapse when rendered: the tests give items
// classes of their own.
class TLogItem2 : public TLogItem {
  HT_CLASS(TLogItem2, THtEditContextItemClass)
 public:
  using TLogItem::TLogItem;
};
HT_IMPLEMENT_CLASS(TLogItem2, THtEditContextItemClassOf<TLogItem2>, TLogItem)
class TLogItem3 : public TLogItem {
  HT_CLASS(TLogItem3, THtEditContextItemClass)
 public:
  using TLogItem::TLogItem;
};
HT_IMPLEMENT_CLASS(TLogItem3, THtEditContextItemClassOf<TLogItem3>, TLogItem)

// Appends a logging item; the n-th of a panel gets the n-th class.
TLogItem* LogItem(THtEditContextPanel* P, const char16_t* Name) {
  TLogItem* i = nullptr;
  switch (P->Count() % 3) {
    case 0: i = NewObject<TLogItem>(P); break;
    case 1: i = NewObject<TLogItem2>(P); break;
    default: i = NewObject<TLogItem3>(P); break;
  }
  i->Name = Name;
  P->Add(i);
  return i;
}

// Classes under the names the panel knows, and the formatting items'
// names for the refusal rules.
class THtEditContextSpace : public THtEditContextItem {
  HT_CLASS(THtEditContextSpace, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override { return u"<div class=\"spacer\"> </div>"; }
};
HT_IMPLEMENT_CLASS(THtEditContextSpace, THtEditContextItemClassOf<THtEditContextSpace>, THtEditContextItem)
class THtEditContextLineBreak : public THtEditContextSpace {
  HT_CLASS(THtEditContextLineBreak, THtEditContextItemClass)
 public:
  using THtEditContextSpace::THtEditContextSpace;
  String Render() override { return u"<br/>"; }
};
HT_IMPLEMENT_CLASS(THtEditContextLineBreak, THtEditContextItemClassOf<THtEditContextLineBreak>,
                   THtEditContextSpace)
class THtEditContexBold : public THtEditContextItem {
  HT_CLASS(THtEditContexBold, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override {
    Id = u"bold";
    return u"<div id=\"bold\" class=\"ecbutton\"><b>B</b></div>";
  }
};
HT_IMPLEMENT_CLASS(THtEditContexBold, THtEditContextItemClassOf<THtEditContexBold>, THtEditContextItem)
class TBoldVariant : public THtEditContexBold {
  HT_CLASS(TBoldVariant, THtEditContextItemClass)
 public:
  using THtEditContexBold::THtEditContexBold;
};
HT_IMPLEMENT_CLASS(TBoldVariant, THtEditContextItemClassOf<TBoldVariant>, THtEditContexBold)
class THtEditContextItalic : public THtEditContextItem {
  HT_CLASS(THtEditContextItalic, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
};
HT_IMPLEMENT_CLASS(THtEditContextItalic, THtEditContextItemClassOf<THtEditContextItalic>, THtEditContextItem)

// Never applicable: neither rendered nor updated.
class TNeverClass : public THtEditContextItemClass {
 public:
  using THtEditContextItemClass::THtEditContextItemClass;
  bool IsApplicable(const TObject*, bool) const override { return false; }
};
class TNeverItem : public TLogItem {
  HT_CLASS(TNeverItem, THtEditContextItemClass)
 public:
  using TLogItem::TLogItem;
};
using TNeverItemClass = THtEditContextItemClassOf<TNeverItem, TNeverClass>;
HT_IMPLEMENT_CLASS(TNeverItem, TNeverItemClass, TLogItem)

class ContextPanelTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    savedCanvas = DefaultCanvasClass;
    DefaultCanvasClass = test::TProbeCanvas::StaticClass();
    TScreen::SetDisplays({TRectD{0, 0, 1920, 1080}});
    TScreen::SetMousePos(TPointD{-5000, -5000});
    callLog.clear();
    panel.reset(NewObject<THtEditContextPanel>(&editor, nullptr));
  }
  void TearDown() override {
    panel.reset();
    HeadlessPlatform().Advance(1);  // retired forms go
    RegisterTranslationTable(SystemAnsiCodePage(), nullptr);
    DefaultCanvasClass = savedCanvas;
  }
  // The element with that id in the shown panel's document.
  TElement* ElementById(const String& Id) {
    for (TElement* e = panel->Document()->NextElement(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == Id) return e;
    return nullptr;
  }

  TObject editor;
  TOwned<THtEditContextPanel> panel;
  const THtCanvasClass* savedCanvas = nullptr;
};

std::vector<std::string> ClassNames(THtEditContextPanel* P) {
  std::vector<std::string> r;
  for (int i = 0; i < P->Count(); ++i) r.push_back(Narrow(String(P->GetItem(i)->ClassName())));
  return r;
}

TEST_F(ContextPanelTest, AddRefusesRepeatsAndMisplacedSeparators) {
  const CHtEditContextItem S = THtEditContextSpace::StaticClass(), L = THtEditContextLineBreak::StaticClass(),
                           B = THtEditContexBold::StaticClass(), I = THtEditContextItalic::StaticClass(),
                           V = TBoldVariant::StaticClass();
  struct TCase {
    std::vector<CHtEditContextItem> Adds;
    std::vector<std::string> Kept;
  };
  const TCase cases[] = {
      {{S}, {}},
      {{L, S}, {}},
      {{B, L, S}, {"THtEditContexBold", "THtEditContextLineBreak"}},
      {{B, B}, {"THtEditContexBold"}},
      {{B, I, B}, {"THtEditContexBold", "THtEditContextItalic", "THtEditContexBold"}},
      {{B, V}, {"THtEditContexBold", "TBoldVariant"}},
      {{B, S, S, L, L}, {"THtEditContexBold", "THtEditContextSpace", "THtEditContextLineBreak"}},
      {{nullptr, B}, {"THtEditContexBold"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    TOwned<THtEditContextPanel> p(NewObject<THtEditContextPanel>(&editor, nullptr));
    for (CHtEditContextItem c : cases[i].Adds) EXPECT_EQ(p->Add(c), p.get());
    EXPECT_EQ(ClassNames(p.get()), cases[i].Kept);
  }
  // An item made by the caller is kept even after one of its class, and
  // freed with the panel.
  panel->Add(B);
  EXPECT_EQ(panel->Add(NewObject<THtEditContexBold>(panel.get())), panel.get());
  EXPECT_EQ(panel->Count(), 2);
}

TEST_F(ContextPanelTest, RenderJoinsStyleCaptionAndApplicableItemsCollapsingNeighbours) {
  const String style = EditContextStyle;
  EXPECT_EQ(style.size() - style.find(u" font-family: Calibri"), 1356u);
  EXPECT_EQ(panel->Render(u""), style + u"</style>");
  EXPECT_EQ(panel->Render(u"b {x:y}"), style + u"b {x:y}</style>");
  panel->SetCaption(u"Spelling");
  EXPECT_EQ(panel->Render(u""), style + u"</style><div class=\"caption\">Spelling</div>");
  panel->SetCaption(u"");
  // Bold, Space, not applicable, Space, Italic-like item: one separator.
  panel->Add(THtEditContexBold::StaticClass())->Add(THtEditContextSpace::StaticClass());
  auto* never = NewObject<TNeverItem>(panel.get());
  never->Name = u"never";
  panel->Add(never)->Add(THtEditContextSpace::StaticClass());
  LogItem(panel.get(), u"a");
  // An item with nothing to show is left out: it does not part two
  // separators either.
  panel->Add(THtEditContextSpace::StaticClass())->Add(THtEditContextItalic::StaticClass());
  panel->Add(THtEditContextSpace::StaticClass());
  EXPECT_EQ(panel->Render(u""), style + u"</style><div id=\"bold\" class=\"ecbutton\"><b>B</b></div>"
                                        u"<div class=\"spacer\"> </div><div id=\"a\" class=\"ecbutton\">a</div>"
                                        u"<div class=\"spacer\"> </div>");
}

TEST_F(ContextPanelTest, ClicksGoToTheItemOfTheIdOthersToEveryItemAndTheSubmenusParent) {
  TLogItem* a = LogItem(panel.get(), u"a");
  TLogItem* b = LogItem(panel.get(), u"b");
  TLogItem* q = LogItem(panel.get(), u"q\"&<");
  q->Html = u"<div id=\"q&quot;&amp;&lt;\">q</div>";
  panel->Show(100, 100);
  // a has a submenu whose item renders a palette-like element without a
  // matching id.
  a->ShowSubmenuAt(TPoint{10, 10}, nullptr, 0);
  TLogItem* inner = LogItem(a->Submenu(), u"inner");
  inner->Html = u"<div id=\"c\">x</div>";
  a->Submenu()->Show(10, 10);
  THtEditContextPanel* sub = a->Submenu();
  TElement* c = nullptr;
  for (TElement* e = sub->Document()->NextElement(); e && !c; e = e->NextElement())
    if (e->GetAttribute(u"id") == u"c") c = e;
  ASSERT_NE(c, nullptr);
  callLog.clear();
  panel->OnElementClick(ElementById(u"b"), mbLeft, {});
  EXPECT_EQ(callLog, (std::vector<std::string>{"a hidesub", "b click", "a update", "b update", "q\"&< update"}));
  callLog.clear();
  // Ids compare exactly.
  panel->OnElementClick(ElementById(u"q\"&<"), mbLeft, {});
  EXPECT_EQ(callLog.at(1), "q\"&< click");
  callLog.clear();
  panel->OnElementClick(panel->Document()->Body(), mbLeft, {});
  EXPECT_EQ(callLog, (std::vector<std::string>{"a any", "b any", "q\"&< any"}));
  callLog.clear();
  // A click in the submenu on an id no item has.
  sub->Show(10, 10);
  c = nullptr;
  for (TElement* e = sub->Document()->NextElement(); e && !c; e = e->NextElement())
    if (e->GetAttribute(u"id") == u"c") c = e;
  ASSERT_NE(c, nullptr);
  callLog.clear();
  sub->OnElementClick(c, mbLeft, {});
  sub->OnElementEnter(c);
  sub->OnElementExit(c);
  EXPECT_EQ(callLog, (std::vector<std::string>{"inner any", "a subclick", "inner enter", "a subenter",
                                               "inner exit", "a subexit"}));
  callLog.clear();
  panel->OnElementEnter(c);
  EXPECT_EQ(callLog, (std::vector<std::string>{"a enter", "b enter", "q\"&< enter"}));
  (void)b;
  (void)q;
}

TEST_F(ContextPanelTest, HandlersMayRaiseOrClearHideAndFreeTheirOwnPanel) {
  TLogItem* a = LogItem(panel.get(), u"a");
  LogItem(panel.get(), u"b");
  panel->Show(100, 100);
  a->Action = [] { throw EHtmlEditorException(u"boom"); };
  EXPECT_THROW(panel->OnElementClick(ElementById(u"a"), mbLeft, {}), EHtmlEditorException);
  a->Action = nullptr;
  callLog.clear();
  panel->OnElementClick(ElementById(u"a"), mbLeft, {});
  EXPECT_EQ(callLog.at(0), "a click");
  // Hides and clears its own panel: the item lives until routing ends.
  a->Action = [&] {
    panel->Hide();
    panel->Clear();
  };
  panel->OnElementClick(ElementById(u"a"), mbLeft, {});
  EXPECT_EQ(panel->Count(), 0);
  EXPECT_FALSE(panel->Showing());
  // Frees its own panel from inside the click.
  TLogItem* f = LogItem(panel.get(), u"f");
  panel->Show(100, 100);
  TElement* e = ElementById(u"f");
  f->Action = [&] { panel.reset(); };
  THtEditContextPanel* raw = panel.get();
  raw->OnElementClick(e, mbLeft, {});
  EXPECT_EQ(panel, nullptr);
}

TEST_F(ContextPanelTest, ShowMakesOneFaintWindowAndHideDropsItsDocument) {
  LogItem(panel.get(), u"a");
  panel->SetScale(1.5f);
  panel->Show(100, 100);
  THtFloatWindow* w = panel->Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(panel->Showing());
  EXPECT_TRUE(panel->AutoHide);
  EXPECT_EQ(w->DPI(), 144);
  EXPECT_EQ(w->AlphaBlend(), 100);
  EXPECT_EQ(w->UserWidth, 900);  // Round(600 x 144 / 96)
  EXPECT_TRUE(w->Autosize);
  EXPECT_FALSE(w->AllowFocus);
  EXPECT_FALSE(w->AutoHide);
  EXPECT_EQ(panel->OffDistance, 1);
  EXPECT_EQ(panel->LastDistance, 30);
  EXPECT_GT(panel->Height(), 0);
  EXPECT_EQ(callLog, std::vector<std::string>{"a update"});
  panel->Hide();
  EXPECT_FALSE(panel->Showing());
  EXPECT_EQ(panel->Panel(), nullptr);
  EXPECT_EQ(panel->Document(), nullptr);
  EXPECT_EQ(panel->Height(), 0);
  callLog.clear();
  panel->UpdateItemsState();  // not showing: nothing
  EXPECT_TRUE(callLog.empty());
  panel->DefaultWidth = 0;
  panel->Show(100, 100);
  EXPECT_EQ(panel->Window(), w);
  EXPECT_EQ(w->UserWidth, 0);
  // A submenu starts at its Opacity.
  TLogItem* a = static_cast<TLogItem*>(panel->GetItem(0));
  a->ShowSubmenuAt(TPoint{5, 5}, TLogItem::StaticClass(), 0);
  EXPECT_EQ(a->Submenu()->Window()->AlphaBlend(), 255);
  EXPECT_FALSE(panel->Window()->Panel()->Doc()->Styles == nullptr);
}

TEST_F(ContextPanelTest, ShowOnDocksOneHostPanelLaterCallsOnlyRender) {
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(400, 300);
  LogItem(panel.get(), u"a");
  panel->ShowOn(form.get(), alBottom);
  THtPanel* p = panel->Panel();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(panel->Showing());
  EXPECT_EQ(p->Parent(), form.get());
  EXPECT_EQ(p->Align(), alBottom);
  EXPECT_EQ(p->Width(), 400);
  EXPECT_TRUE(p->AutoHeight());
  EXPECT_FALSE(p->CanFocus());
  EXPECT_TRUE(p->Visible());
  EXPECT_GT(panel->Height(), 0);
  LogItem(panel.get(), u"b");
  panel->ShowOn(form.get(), alBottom);
  EXPECT_EQ(panel->Panel(), p);
  EXPECT_NE(p->HTML()->Text().find(u"id=\"b\""), String::npos);
  // Hide leaves a docked panel in place.
  panel->Hide();
  EXPECT_TRUE(panel->Showing());
  // Routing through the host panel's events.
  callLog.clear();
  p->OnElementClickEx(ElementById(u"b"), mbLeft, {});
  EXPECT_EQ(callLog.at(0), "b click");
  // The host going first leaves the panel without a host, not dangling.
  form.reset();
  EXPECT_EQ(panel->Panel(), nullptr);
  EXPECT_FALSE(panel->Showing());
}

// Docking lays the toolbar out for its height and shows that layout: the
// boxes are those of the page laid out again in the host's width, and the
// panel is as tall as the page. It had laid every toolbar out five times;
// a toolbar taller than its host still needs more.
TEST_F(ContextPanelTest, ShowOnLaysTheToolbarOutForItsHeightOnly) {
  struct TCase {
    int Items;
    float HostHeight;
    int Passes;
  };
  for (const TCase& c : {TCase{1, 300, 2}, TCase{40, 300, 2}, TCase{40, 50, 4}}) {
    SCOPED_TRACE(c.Items);
    panel.reset(NewObject<THtEditContextPanel>(&editor, nullptr));
    TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
    form->SetSize(400, c.HostHeight);
    for (int i = 0; i < c.Items; ++i) LogItem(panel.get(), (u"item" + IntToStr(i)).c_str());
    TOwned<THtDocument> clock(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
    clock->Parse(u"x", heUTF16, 0);
    clock->CalcSize(100, 100);
    const uint64_t before = clock->LayoutPass;
    panel->ShowOn(form.get(), alBottom);
    THtPanel* p = panel->Panel();
    ASSERT_TRUE(p && p->Doc());
    THtDocument* d = p->Doc();
    EXPECT_EQ(d->LayoutPass - before, static_cast<uint64_t>(c.Passes));
    EXPECT_EQ(p->Height(), std::ceil(d->ContentHeight));
    auto boxes = [d] {
      std::vector<float> r;
      for (TElement* e = d->NextElement(); e; e = e->NextElement())
        r.insert(r.end(), {static_cast<float>(e->PageX()), static_cast<float>(e->PageY()), e->CalcWidth(), e->CalcHeight()});
      r.push_back(d->ContentHeight);
      return r;
    };
    const std::vector<float> shown = boxes();
    d->CalcSize(400, 1);
    EXPECT_EQ(shown, boxes());
  }
}

// With docked pages kept, a toolbar docking the page a toolbar that went
// had docked, unchanged, in a host of the same size, shows that page: not
// built or laid out again, where and as large as a fresh one shows it, and
// routing to its own items. A page changed before its toolbar went, other
// items or another host size build their own.
TEST_F(ContextPanelTest, ADockedPageKeptServesTheNextToolbar) {
  struct TKeeping {
    TKeeping() { THtEditContextPanel::SetDockedPagesKept(2); }
    ~TKeeping() { THtEditContextPanel::SetDockedPagesKept(0); }
  } keeping;
  TOwned<TCustomForm> host = MakeOwned<TCustomForm>();
  host->SetSize(400, 300);
  auto dock = [&](std::vector<const char16_t*> Names, TCustomForm* Host) {
    panel.reset(NewObject<THtEditContextPanel>(&editor, nullptr));
    for (const char16_t* n : Names) LogItem(panel.get(), n);
    panel->ShowOn(Host, alBottom);
    return panel->Panel();
  };
  THtPanel* first = dock({u"a", u"b"}, host.get());
  THtDocument* doc = first->Doc();
  panel.reset();
  EXPECT_EQ(THtEditContextPanel::KeptDockedPageCount(), 1);
  EXPECT_EQ(first->Parent(), nullptr);
  EXPECT_EQ(host->ChildrenCount(), 0);

  TOwned<THtDocument> clock(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
  clock->Parse(u"x", heUTF16, 0);
  clock->CalcSize(100, 100);
  const uint64_t before = clock->LayoutPass;
  THtPanel* again = dock({u"a", u"b"}, host.get());
  EXPECT_EQ(THtEditContextPanel::KeptDockedPageCount(), 0);
  ASSERT_EQ(again, first);
  EXPECT_EQ(again->Doc(), doc);
  EXPECT_EQ(again->DocumentsMade(), 1);
  EXPECT_LT(doc->LayoutPass, before);
  EXPECT_EQ(again->Parent(), host.get());
  EXPECT_EQ(again->Align(), alBottom);
  EXPECT_TRUE(again->Visible());
  EXPECT_FALSE(again->CanFocus());
  callLog.clear();
  again->OnElementClickEx(ElementById(u"b"), mbLeft, {});
  EXPECT_EQ(callLog.at(0), "b click");

  TOwned<TCustomForm> other = MakeOwned<TCustomForm>();
  other->SetSize(400, 300);
  TOwned<THtEditContextPanel> fresh(NewObject<THtEditContextPanel>(&editor, nullptr));
  LogItem(fresh.get(), u"a");
  LogItem(fresh.get(), u"b");
  fresh->ShowOn(other.get(), alBottom);
  THtPanel* f = fresh->Panel();
  ASSERT_NE(f, first);
  EXPECT_EQ(again->X(), f->X());
  EXPECT_EQ(again->Y(), f->Y());
  EXPECT_EQ(again->Width(), f->Width());
  EXPECT_EQ(again->Height(), f->Height());
  EXPECT_EQ(doc->DocumentHeight, f->Doc()->DocumentHeight);
  EXPECT_EQ(doc->InnerHTML(), f->Doc()->InnerHTML());

  struct TCase {
    const char* What;
    bool Change;
    std::vector<const char16_t*> Names;
    float HostHeight;
    int KeptAfter;
  };
  const TCase cases[] = {
      {"changed", true, {u"a", u"b"}, 300, 0},
      {"other items", false, {u"a"}, 300, 1},
      {"other host size", false, {u"a", u"b"}, 200, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    THtPanel* built = dock({u"a", u"b"}, host.get());
    if (c.Change) ElementById(u"a")->AddClass(u"active");
    panel.reset();
    EXPECT_EQ(THtEditContextPanel::KeptDockedPageCount(), c.KeptAfter);
    other->SetSize(400, c.HostHeight);
    THtPanel* docked = dock(c.Names, other.get());
    // Not taken: a kept page stays kept.
    EXPECT_EQ(THtEditContextPanel::KeptDockedPageCount(), c.KeptAfter);
    if (c.KeptAfter) {
      EXPECT_NE(docked, built);
    }
    panel.reset();
    THtEditContextPanel::SetDockedPagesKept(0);
    THtEditContextPanel::SetDockedPagesKept(2);
  }
}

// Input injected on the form where an item's element is laid out reaches
// the item through the host panel, floating and docked alike.
TEST_F(ContextPanelTest, ClicksAndHoversAtElementPositionsReachTheirItems) {
  TOwned<TCustomForm> host = MakeOwned<TCustomForm>();
  host->SetSize(400, 300);
  THeadlessPlatform& hp = HeadlessPlatform();
  for (const bool docked : {false, true}) {
    SCOPED_TRACE(docked ? "docked" : "floating");
    panel.reset(NewObject<THtEditContextPanel>(&editor, nullptr));
    for (const char16_t* name : {u"a", u"b", u"c"}) {
      TLogItem* i = LogItem(panel.get(), name);
      i->Html = u"<div id=\"" + i->Name + u"\" class=\"ecbutton\" style=\"display:inline-block;width:40px;"
                u"height:20px\">" + i->Name + u"</div>";
    }
    if (docked) panel->ShowOn(host.get(), alBottom);
    else panel->Show(100, 100);
    THtPanel* p = panel->Panel();
    ASSERT_NE(p, nullptr);
    TCustomForm* form = docked ? host.get() : panel->Window()->Form();
    ASSERT_NE(form, nullptr);
    // Where the element's middle is on the form.
    auto at = [&](const char16_t* Id) {
      TElement* e = ElementById(Id);
      EXPECT_NE(e, nullptr);
      return e ? p->LocalToAbsolute(TPointD{double(e->PageX() + 20), double(e->PageY() + 10)}) : TPointD{};
    };
    const TPointD b = at(u"b"), c = at(u"c");
    // What reached the items by Kind ("click", "enter", ...), in order.
    auto heard = [](const std::string& Kind) {
      std::vector<std::string> r;
      for (const std::string& l : callLog)
        if (l.size() > Kind.size() && l.compare(l.size() - Kind.size(), Kind.size(), Kind) == 0 &&
            l[l.size() - Kind.size() - 1] == ' ')
          r.push_back(l.substr(0, l.size() - Kind.size() - 1));
      return r;
    };
    // A document takes pointer input once it has been painted.
    hp.PaintForm(form);
    callLog.clear();
    hp.Click(form, mbLeft, float(b.X), float(b.Y));
    EXPECT_EQ(heard("click"), std::vector<std::string>{"b"});
    EXPECT_EQ(heard("update"), (std::vector<std::string>{"a", "b", "c"}));
    const auto clickAt = std::find(callLog.begin(), callLog.end(), "b click");
    EXPECT_LT(clickAt, std::find(callLog.begin(), callLog.end(), "a update"));
    // A later click, far enough in time not to be a double click, on the
    // third item.
    hp.Advance(1000);
    callLog.clear();
    hp.Click(form, mbLeft, float(c.X), float(c.Y));
    EXPECT_EQ(heard("click"), std::vector<std::string>{"c"});
    // Hovering off the toolbar and back onto b: every item hears the exit
    // and the enter.
    hp.MouseLeave(form);
    callLog.clear();
    hp.MouseMove(form, float(b.X), float(b.Y));
    EXPECT_EQ(heard("enter").at(0), "a");
    EXPECT_EQ(heard("enter").size() % 3, 0u);
    hp.MouseLeave(form);
  }
}

TEST_F(ContextPanelTest, FadesByThePointersDistanceAndHidesWhenFadedOut) {
  LogItem(panel.get(), u"a");
  struct TMove {
    int Distance;
    int Alpha;  // -1: hidden
  };
  struct TCase {
    float Scale;
    std::vector<TMove> Moves;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TCase cases[] = {
      {1, {{20, 100}, {40, 99}, {64, 3}, {65, -1}}},
      {1, {{0, 100}, {0, 255}}},
      {8, {{30, 241}}},  // 4 x 29 / 8 = 14.5 rounds to the even 14
      {0, {{40, 99}}},   // a scale of 0, negative or NaN counts as 1
      {-2, {{40, 99}}},
      {nan, {{40, 99}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    panel->Show(100, 100);
    TCustomForm* f = panel->Window()->Form();
    for (const TMove& m : cases[i].Moves) {
      const int x = static_cast<int>(f->Left + f->Width()) + m.Distance;
      panel->UpdateState(x, static_cast<int>(f->Top), cases[i].Scale);
      if (m.Alpha < 0)
        EXPECT_FALSE(panel->Showing());
      else
        EXPECT_EQ(panel->Window()->AlphaBlend(), m.Alpha) << m.Distance;
    }
    panel->Hide();
  }
  // Pointers at the int limits fade out at once, without overflow.
  panel->Show(100, 100);
  panel->UpdateState(INT_MIN, INT_MAX, 1);
  EXPECT_FALSE(panel->Showing());
  // Nothing changes without AutoHide, or while a submenu shows.
  panel->Show(100, 100);
  TCustomForm* f = panel->Window()->Form();
  const int far = static_cast<int>(f->Left + f->Width()) + 50;
  panel->AutoHide = false;
  panel->UpdateState(far, static_cast<int>(f->Top), 1);
  EXPECT_EQ(panel->Window()->AlphaBlend(), 100);
  panel->AutoHide = true;
  auto* a = static_cast<TLogItem*>(panel->GetItem(0));
  a->ShowSubmenuAt(TPoint{5, 5}, nullptr, 0);
  panel->UpdateState(far, static_cast<int>(f->Top), 1);
  EXPECT_EQ(panel->Window()->AlphaBlend(), 100);
  // Closing the submenu makes the next distance the new start.
  a->HideSubmenu();
  EXPECT_EQ(panel->OffDistance, 0);
  panel->UpdateState(far, static_cast<int>(f->Top), 1);
  EXPECT_EQ(panel->OffDistance, 50);
  EXPECT_EQ(panel->Window()->AlphaBlend(), 255);
}

TEST_F(ContextPanelTest, TranslatesThroughTheToolbarsTableAlsoInSubmenus) {
  EXPECT_EQ(panel->Translate(u"Auto"), u"Auto");
  RegisterTranslationTable(SystemAnsiCodePage(),
                           new THtXMLNode(String(u"<t><i name=\"auto\" value=\"\"/><i value=\"x\"/>"
                                                 u"<i name=\"other colors...\" value=\"Weitere\"/>"
                                                 u"<i name=\"äpfel\" value=\"apples\"/></t>")));
  TOwned<THtEditContextPanel> p(NewObject<THtEditContextPanel>(&editor, nullptr));
  TLogItem* a = LogItem(p.get(), u"a");
  struct TCase {
    const char16_t *Key, *Default, *Expected;
  };
  const TCase cases[] = {
      {u"Auto", u"", u""},           {u"Other colors...", u"", u"Weitere"}, {u"Unknown", u"", u"Unknown"},
      {u"Unknown", u"Def", u"Def"},  {u"", u"", u""},
      // Keys are lowered in ASCII only.
      {u"Äpfel", u"", u"Äpfel"},
  };
  a->ShowSubmenuAt(TPoint{1, 1}, TLogItem::StaticClass(), 0);
  THtEditContextItem* inner = a->Submenu()->GetItem(0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Key));
    EXPECT_EQ(a->Translate(c.Key, c.Default), c.Expected);
    // The submenu has no table of its own and answers from the toolbar's.
    EXPECT_EQ(inner->Translate(c.Key, c.Default), c.Expected);
  }
  EXPECT_EQ(a->Submenu()->Translation(), nullptr);
}

TEST_F(ContextPanelTest, SubmenuOpensBelowItsElementClosesOnTheSecondCallAndKeepsItsFirstClass) {
  panel->SetScreenScale(1.5f);
  TLogItem* a = LogItem(panel.get(), u"a");
  panel->Show(100, 100);
  TElement* e = ElementById(u"a");
  a->ShowSubmenu(e, TLogItem::StaticClass(), 250);
  THtEditContextPanel* sub = a->Submenu();
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->Showing());
  EXPECT_EQ(sub->DefaultWidth, 250);
  EXPECT_EQ(sub->Count(), 1);
  EXPECT_TRUE(sub->ShowHint());
  const TPoint p = panel->PanelToScreen(TPoint{e->PageX(), e->PageY()});
  EXPECT_EQ(sub->Window()->UserX, p.X - 6);
  EXPECT_EQ(sub->Window()->UserY, p.Y + static_cast<int>(std::nearbyint(e->CalcHeight())) - 5);
  a->ShowSubmenu(e, TLogItem::StaticClass(), 250);
  EXPECT_FALSE(sub->Showing());
  a->ShowSubmenu(e, TNeverItem::StaticClass(), 10);
  EXPECT_TRUE(sub->Showing());
  EXPECT_EQ(a->Submenu(), sub);
  EXPECT_EQ(sub->DefaultWidth, 250);
  EXPECT_EQ(ClassNames(sub), std::vector<std::string>{"TLogItem"});
  EXPECT_TRUE(panel->SubmenuShown());
  panel->Hide();
  EXPECT_FALSE(sub->Showing());
}

TEST_F(ContextPanelTest, ScreenScaledSelfElementAndActive) {
  TLogItem* a = LogItem(panel.get(), u"mybutton");
  struct TCase {
    float Screen, X;
    int Expected;
  };
  for (const TCase& c : {TCase{1.5f, 2, 3}, TCase{1.25f, 3, 4}, TCase{1, 3, 3}, TCase{1.5f, 4, 6}}) {
    panel->SetScreenScale(c.Screen);
    EXPECT_EQ(a->ScreenScaled(c.X), c.Expected) << c.Screen << " " << c.X;
  }
  // No document yet: the element cannot be found.
  a->Render();
  try {
    a->SelfElement();
    FAIL();
  } catch (const EHtmlEditorException& E) {
    EXPECT_EQ(E.Message(), u"Element not found for context item mybutton");
  }
  panel->Show(100, 100);
  EXPECT_EQ(a->SelfElement(), ElementById(u"mybutton"));
  a->SetActive(true);
  EXPECT_TRUE(a->SelfElement()->HasClass(u"active"));
  a->SetActive(false);
  EXPECT_FALSE(a->SelfElement()->HasClass(u"active"));
}

// An item whose state is a flag shown as the "active" class.
class TFlagItem : public THtEditContextItem {
  HT_CLASS(TFlagItem, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  bool On = false;
  String Render() override {
    Id = u"flag";
    return u"<div id=\"flag\" class=\"ecbutton\"><b>F</b></div>";
  }
  void UpdateState() override { SetActive(On); }
};
HT_IMPLEMENT_CLASS(TFlagItem, THtEditContextItemClassOf<TFlagItem>, THtEditContextItem)

// Refreshing the items styles again only what they changed, and what it
// shows is what a whole restyle of the toolbar shows.
TEST_F(ContextPanelTest, UpdateItemsStateStylesOnlyWhatTheItemsChanged) {
  for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}) LogItem(panel.get(), name);
  auto* flag = NewObject<TFlagItem>(panel.get());
  panel->Add(flag);
  panel->Show(100, 100);
  THtDocument* d = panel->Document();
  ASSERT_NE(d, nullptr);
  int elements = 0;
  for (TElement* e = d->NextElement(); e; e = e->NextElement()) ++elements;
  const uint32_t plain = ElementById(u"flag")->GetChild(0)->FStyle->TextColor();
  struct TCase {
    bool On;
    bool Restyles;  // the flag's element changes
  };
  for (const TCase& c : {TCase{false, false}, TCase{true, true}, TCase{true, false}, TCase{false, true}}) {
    SCOPED_TRACE(c.On);
    flag->On = c.On;
    const int64_t before = TElement::StylesComputed;
    panel->UpdateItemsState();
    const int64_t styled = TElement::StylesComputed - before;
    if (c.Restyles) {
      EXPECT_GT(styled, 0);
      EXPECT_LT(styled, elements / 2);
    } else {
      EXPECT_EQ(styled, 0);
    }
    // The bold text inside takes the button's colour.
    TElement* b = ElementById(u"flag")->GetChild(0);
    EXPECT_EQ(b->FStyle->TextColor() != plain, c.On);
    std::vector<uint32_t> shown;
    for (TElement* e = d->NextElement(); e; e = e->NextElement())
      shown.push_back(e->FStyle ? e->FStyle->TextColor() : 0);
    d->RecalcStyles();
    std::vector<uint32_t> whole;
    for (TElement* e = d->NextElement(); e; e = e->NextElement())
      whole.push_back(e->FStyle ? e->FStyle->TextColor() : 0);
    EXPECT_EQ(shown, whole);
  }
}

TEST_F(ContextPanelTest, PaletteHasItsRowsAndItsSwatchesShowTheirColours) {
  TLogItem* a = LogItem(panel.get(), u"a");
  const String html = a->ColorPaletteHTML();
  EXPECT_EQ(html.find(ColorPaletteStyle), 0u);
  EXPECT_NE(html.find(u"&nbsp;Auto</div>"), String::npos);
  EXPECT_NE(html.find(u"id=\"other\">Other colors...</div>"), String::npos);
  size_t swatches = 0, closed = 0;
  for (size_t i = html.find(u"id=\"c\""); i != String::npos; i = html.find(u"id=\"c\"", i + 1)) ++swatches;
  for (size_t i = html.find(u"id=\"c\"></div>"); i != String::npos; i = html.find(u"id=\"c\"></div>", i + 1))
    ++closed;
  EXPECT_EQ(swatches, 70u);
  EXPECT_EQ(closed, 10u);  // the first row only
  EXPECT_NE(html.find(u"#7030C0\" id=\"c\"/><br/>\r\n</div>"), String::npos);
  EXPECT_EQ(html.find(u'\n') - 1, html.find(u"\r\n"));
  // Laid out: the seventh swatch of the third theme row is #D7E3BC.
  a->Html = html;
  panel->Show(100, 100);
  int n = 0;
  TElement* swatch = nullptr;
  for (TElement* e = panel->Document()->NextElement(); e; e = e->NextElement())
    if (e->GetAttribute(u"id") == u"c" && ++n == 27) swatch = e;
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->BackgroundColor() & 0xFFFFFF, 0xD7E3BCu);
}

TEST_F(ContextPanelTest, ItemClassesAreFoundByExactName) {
  RegisterEditContextItemClass(TLogItem::StaticClass());
  RegisterEditContextItemClass(nullptr);
  EXPECT_EQ(FindEditContextItemClass(u"TLogItem"), TLogItem::StaticClass());
  EXPECT_EQ(FindEditContextItemClass(u"tlogitem"), nullptr);
  EXPECT_EQ(FindEditContextItemClass(u"THtEditContextNothing"), nullptr);
  panel->Add(FindEditContextItemClass(u"THtEditContextNothing"));
  EXPECT_EQ(panel->Count(), 0);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST_F(ContextPanelTest, ColorDialogAnswersByHowItWasClosedAndFreesItsForm) {
  THeadlessPlatform& hp = HeadlessPlatform();
  TCustomForm* seen = nullptr;
  struct TCase {
    const char16_t* Button;  // nullptr: closed without a button
    uint32_t Chosen;
    bool Result;
    uint32_t After;
  };
  for (const TCase& c : {TCase{u"OkButton", 0xFF102030, true, 0xFF102030},
                         TCase{u"CancelButton", 0xFF102030, false, 0xFFABCDEF},
                         TCase{nullptr, 0xFF102030, false, 0xFFABCDEF}}) {
    hp.OnModal = [&](TCustomForm& F) {
      seen = &F;
      WatchObject(&F);
      EXPECT_EQ(F.BorderStyle, bsNone);
      EXPECT_EQ(F.Width(), 300);
      EXPECT_EQ(F.Height(), 250);
      EXPECT_TRUE(F.Shown());
      // Centred on the 1920 x 1080 display.
      EXPECT_EQ(F.Left, 810);
      EXPECT_EQ(F.Top, 415);
      TColorPanel* chooser = nullptr;
      for (int i = 0; i < F.ComponentCount(); ++i)
        if (auto* p = ObjectAs<TColorPanel>(F.Components(i))) chooser = p;
      ASSERT_NE(chooser, nullptr);
      EXPECT_EQ(chooser->Color(), 0xFFABCDEFu);  // starts at the current colour
      chooser->SetColor(c.Chosen);
      if (c.Button) {
        auto* b = ObjectAs<TButton>(F.FindComponent(c.Button));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Width(), 75);
        EXPECT_EQ(b->Y(), 3);
        b->Click();
      }
    };
    uint32_t color = 0xFFABCDEF;
    EXPECT_EQ(ShowColorDialog(color), c.Result);
    EXPECT_EQ(color, c.After);
    EXPECT_FALSE(WatchedObjectAlive(seen));
  }
  hp.OnModal = nullptr;
}

TEST_F(ContextPanelTest, LocalizeFormTranslatesItsTextControlsByKeyOrText) {
  RegisterTranslationTable(SystemAnsiCodePage(),
                           new THtXMLNode(String(u"<t><i name=\"okbutton_caption\" value=\"Jawohl\"/>"
                                                 u"<i name=\"cancel\" value=\"Abbrechen\"/>"
                                                 u"<i name=\"bold\" value=\"Fett\"/>"
                                                 u"<i name=\"tab\" value=\"Reiter\"/>"
                                                 u"<i name=\"note\" value=\"Notiz\"/></t>")));
  TOwned<THtEditContextPanel> p(NewObject<THtEditContextPanel>(&editor, nullptr));
  TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
  auto add = [&](auto* C, const char16_t* Name, const char16_t* Text) {
    C->SetName(Name);
    C->SetText(Text);
    return C;
  };
  auto* ok = add(new TButton(f.get()), u"OkButton", u"OK");
  auto* cancel = add(new TButton(f.get()), u"CancelButton", u"Cancel");
  auto* radio = add(new TRadioButton(f.get()), u"R1", u"Bold");
  auto* check = add(new TCheckBox(f.get()), u"C1", u"Bold");
  auto* tab = add(new TTabItem(f.get()), u"T1", u"Tab");
  auto* label = add(new TLabel(f.get()), u"L1", u"Note");
  auto* edit = add(new TEdit(f.get()), u"E1", u"Bold");
  p->LocalizeForm(f.get());
  EXPECT_EQ(ok->Text(), u"Jawohl");
  EXPECT_EQ(cancel->Text(), u"Abbrechen");
  EXPECT_EQ(radio->Text(), u"Fett");
  EXPECT_EQ(check->Text(), u"Fett");
  EXPECT_EQ(tab->Text(), u"Reiter");
  EXPECT_EQ(label->Text(), u"Notiz");
  EXPECT_EQ(edit->Text(), u"Bold");  // not a text control it translates
}

}  // namespace
}  // namespace ht
