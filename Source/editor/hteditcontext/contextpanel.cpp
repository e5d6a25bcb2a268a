#include "editor/hteditcontext/contextpanel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "editor/hteditcontext/retire.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/choicectrls.h"
#include "framework/stdctrls.h"
#include "htcanvasfmx/screensupport.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htresource/translation.h"
#include "htutils/codepages.h"
#include "htutils/faststring.h"
#include "htutils/lists.h"
#include "htxml/xmlnode.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtEditContextPanel, TObject)

namespace {
int RoundHalfEven(double V) {
  if (!std::isfinite(V)) return 0;
  return static_cast<int>(std::nearbyint(std::clamp(V, -2e9, 2e9)));
}

bool SameClassName(CHtEditContextItem C, const char16_t* Name) { return C && C->ClassName() == Name; }

int DockedPagesKeptCount = 0;

TEditContextStateKeyFn StateKeyFn = nullptr;

// P shows the document Doc built with Text, in the state it had then.
bool Unchanged(THtPanel* P, THtDocument* Doc, const String& Text, const String& State) {
  return Doc && P->Doc() == Doc && P->HTML()->Text() == Text && PanelPageState(P) == State;
}
}  // namespace

void SetEditContextStateKey(TEditContextStateKeyFn Fn) { StateKeyFn = Fn; }

std::vector<THtEditContextPanel::TKeptDock>& THtEditContextPanel::KeptDocks() {
  // Never destroyed: the kept panels stay reachable to the end of the
  // process instead of going after the engine they were built on.
  static auto* docks = new std::vector<TKeptDock>;
  return *docks;
}

void THtEditContextPanel::SetDockedPagesKept(int Count) {
  DockedPagesKeptCount = std::max(0, Count);
  std::vector<TKeptDock>& docks = KeptDocks();
  while (static_cast<int>(docks.size()) > DockedPagesKeptCount) {
    THtPanel* p = docks.front().Panel;
    docks.erase(docks.begin());
    FreeObject(p);
  }
}

int THtEditContextPanel::DockedPagesKept() { return DockedPagesKeptCount; }

int THtEditContextPanel::KeptDockedPageCount() { return static_cast<int>(KeptDocks().size()); }

THtEditContextPanel::TDocked THtEditContextPanel::DockedFor(const String& HTML, TControl* AParent,
                                                             TAlignLayout Align) const {
  TDocked d;
  d.HTML = HTML;
  d.Width = RoundHalfEven(AParent->Width());
  d.Height = RoundHalfEven(AParent->Height());
  d.Align = Align;
  d.Scale = FScale;
  d.ScreenScale = FScreenScale;
  d.CanvasClass = DefaultCanvasClass;
  return d;
}

bool THtEditContextPanel::KeepDockedPage(THtPanel* P) {
  const TDocked& b = FDocked;
  // A host on its way out takes its children with it.
  if (DockedPagesKeptCount <= 0 || !P->Parent() || P->Parent()->Destroying() ||
      !Unchanged(P, b.Doc, b.Text, b.State))
    return false;
  DropPanelHandlers(P);
  P->SetVisible(false);
  P->SetParent(nullptr);
  KeptDocks().push_back(TKeptDock{P, b});
  SetDockedPagesKept(DockedPagesKeptCount);  // the oldest beyond the count go
  return true;
}

THtPanel* THtEditContextPanel::TakeKeptDock(const TDocked& Want, TControl* AParent) {
  std::vector<TKeptDock>& docks = KeptDocks();
  for (size_t i = docks.size(); i-- > 0;) {
    const TDocked& k = docks[i].Docked;
    if (k.HTML != Want.HTML || k.Width != Want.Width || k.Height != Want.Height || k.Align != Want.Align ||
        k.Scale != Want.Scale || k.ScreenScale != Want.ScreenScale || k.CanvasClass != Want.CanvasClass ||
        !Unchanged(docks[i].Panel, k.Doc, k.Text, k.State))
      continue;
    THtPanel* p = docks[i].Panel;
    FDocked = k;
    docks.erase(docks.begin() + static_cast<std::ptrdiff_t>(i));
    FOwnPanel = p;
    WatchObject(p);
    p->SetParent(AParent);
    p->SetAlign(Want.Align);
    WireEvents(p);
    p->SetVisible(true);
    return p;
  }
  return nullptr;
}

THtEditContextPanel::THtEditContextPanel(TObject* AEditor, THtEditContextItem* AParent)
    : FEditor(AEditor), FItems(NewObject<THtObjectList>(true)), FParent(AParent) {
  FScreenScale = ht::ScreenScale;
  if (AParent && AParent->Owner())
    FScale = AParent->Owner()->Scale();
  else if (!AParent)
    FTranslation = GetTranslationTable(SystemAnsiCodePage());
}

THtEditContextPanel::~THtEditContextPanel() {
  // Deleted without FreeObject: the items still go.
  if (FItems) {
    Clear();
    FreeAndNil(FItems);
  }
}

void THtEditContextPanel::BeforeDestruction() {
  *FAlive = false;
  Clear();
  FreeAndNil(FItems);
  if (FWindow && WatchedObjectAlive(FWindow)) {
    FWindow->Hide(true);
    RetireObject(FWindow);
  }
  FWindow = nullptr;
  // The host panel would call back into this panel: it goes too, or to
  // the kept pages.
  if (THtPanel* p = OwnPanel(); p && !KeepDockedPage(p)) {
    p->OnElementClickEx = nullptr;
    p->OnElementEnter = p->OnElementExit = nullptr;
    p->SetVisible(false);
    RetireObject(p);
  }
  FOwnPanel = nullptr;
  FDocked = TDocked{};
  TObject::BeforeDestruction();
}

THtPanel* THtEditContextPanel::OwnPanel() const {
  return FOwnPanel && WatchedObjectAlive(FOwnPanel) ? FOwnPanel : nullptr;
}

THtEditContextPanel* THtEditContextPanel::Add(CHtEditContextItem AItemClass) {
  if (!AItemClass) return this;
  const int n = Count();
  const TClass* last = n > 0 ? GetItem(n - 1)->ClassType() : nullptr;
  // Exact class names: a subclass of a separator is an item of its own.
  const bool space = SameClassName(AItemClass, u"THtEditContextSpace");
  const bool lineBreak = SameClassName(AItemClass, u"THtEditContextLineBreak");
  if (last == AItemClass) return this;
  if ((space || lineBreak) && n == 0) return this;
  if (space && last && last->ClassName() == u"THtEditContextLineBreak") return this;
  FItems->Add(AItemClass->Create(this));
  FUpdatedValid = false;
  return this;
}

THtEditContextPanel* THtEditContextPanel::Add(THtEditContextItem* AItem) {
  if (AItem) FItems->Add(AItem);
  FUpdatedValid = false;
  return this;
}

int THtEditContextPanel::Count() const { return FItems ? FItems->Count() : 0; }

THtEditContextItem* THtEditContextPanel::GetItem(int Index) const {
  return static_cast<THtEditContextItem*>(FItems->Items(Index));
}

void THtEditContextPanel::Clear() {
  FUpdatedValid = false;
  if (!FItems) return;
  // A handler of one of these items may be running.
  while (FItems->Count() > 0) {
    auto* item = static_cast<THtEditContextItem*>(FItems->Extract(FItems->Items(FItems->Count() - 1)));
    item->FOwner = nullptr;
    RetireObject(item);
  }
}

String THtEditContextPanel::Render(const String& AStyle) {
  TFastString s(16000);
  s.Add(EditContextStyle).Add(AStyle).Add(u"</style>");
  if (!FCaption.empty()) s.Add(u"<div class=\"caption\">").Add(FCaption).Add(u"</div>");
  const TClass* last = nullptr;
  for (int i = 0; i < Count(); ++i) {
    THtEditContextItem* item = GetItem(i);
    if (!item->MetaClass()->IsApplicable(FEditor, AllowCollapse)) continue;
    if (last && item->ClassType() == last) continue;
    const String html = item->Render();
    // An item with nothing to show (not built yet) is left out entirely.
    if (html.empty()) continue;
    s.Add(html);
    last = item->ClassType();
  }
  return s.AsString();
}

void THtEditContextPanel::WireEvents(THtPanel* P) {
  P->OnElementClickEx = [this](TElement* Sender, TMouseButton Button, TShiftState Shift) {
    OnElementClick(Sender, Button, Shift);
  };
  P->OnElementEnter = [this](TElement* Sender) { OnElementEnter(Sender); };
  P->OnElementExit = [this](TElement* Sender) { OnElementExit(Sender); };
}

void THtEditContextPanel::Show(int X, int Y, TControl* AOwner) {
  FUpdatedValid = false;
  FUpdatedPage = TUpdatedPage{};
  AutoHide = true;
  if (FWindow && !WatchedObjectAlive(FWindow)) FWindow = nullptr;  // its owner freed it
  if (!FWindow) {
    TComponent* owner = AOwner;
    if (!owner)
      if (TControl* c = ObjectAs<TControl>(FEditor)) owner = c->Owner();
    FWindow = NewObject<THtFloatWindow>(owner);
    WatchObject(FWindow);
    FWindow->Shadow = FShadow;
    FWindow->AllowFocus = false;
    FWindow->AutoHide = false;
  }
  FWindow->SetDPI(RoundHalfEven(FScale * 96.0));
  const THtFloatWindowAnimation animation = FParent ? fwaSlideDown : fwaNone;
  int width = 0;
  if (DefaultWidth != 0) {
    FWindow->Autosize = true;
    width = RoundHalfEven(double(DefaultWidth) * FWindow->DPI() / 96.0);
  }
  FWindow->Show(X, Y, width, 0, Render(FloatStyle), nullptr, animation);
  // Read at once: the update below then need not write the page's state
  // out to find what the window's Show found.
  const bool shownAsBuilt = FWindow->ShownAsBuilt();
  if (FWindow->Acrylic)
    if (THtDocument* d = Document())
      if (d->Styles) d->Styles->Parse(u".ecbutton:hover,.ecitem:hover {background-color: white!important;}");
  FWindow->SetAlphaBlend(FParent ? FOpacity : 100);
  OffDistance = 1;
  LastDistance = 30;
  if (THtPanel* p = FWindow->Panel()) {
    WireEvents(p);
    p->ShowHint = true;
  }
  UpdateItemsState(shownAsBuilt);
}

void THtEditContextPanel::ShowOn(TControl* AParent, TAlignLayout Align) {
  FUpdatedValid = false;
  FUpdatedPage = TUpdatedPage{};
  if (THtPanel* p = OwnPanel()) {
    p->HTML()->SetText(Render(String()));
    return;
  }
  if (!AParent) return;
  const String html = Render(String());
  TDocked docked = DockedFor(html, AParent, Align);
  // A page a panel that went docked in a host of this size, unchanged, is
  // this page as built here, without building it.
  if (TakeKeptDock(docked, AParent)) return;
  THtPanel* p = NewObject<THtPanel>(nullptr);
  FOwnPanel = p;
  WatchObject(p);
  p->SetVisible(false);
  p->SetParent(AParent);
  p->SetAlign(Align);
  WireEvents(p);
  p->SetWidth(AParent->Width());
  // As tall as the host while the page is first laid out: from the panel's
  // default height, taking the toolbar's own height laid the page out twice
  // more (one layout of the page is most of the cost of docking it).
  p->SetHeight(std::max<double>(p->Height(), AParent->Height()));
  p->HTML()->SetText(html);
  if (THtDocument* d = p->Doc()) d->OnSizeChanged = nullptr;
  p->SetAutoHeight(true);
  // The height was measured laying the page out in the client width; only
  // a page beside a bar still needs the host's whole width.
  if (THtDocument* d = p->Doc(); d && RoundHalfEven(p->ClientWidth()) != RoundHalfEven(AParent->Width()))
    d->CalcSize(RoundHalfEven(AParent->Width()), 1);
  p->SetVisible(true);
  p->SetCanFocus(false);
  docked.Doc = p->Doc();
  docked.Text = p->HTML()->Text();
  docked.State = PanelPageState(p);
  FDocked = std::move(docked);
}

void THtEditContextPanel::Hide() {
  FUpdatedValid = false;
  FUpdatedPage = TUpdatedPage{};
  if (FWindow && WatchedObjectAlive(FWindow)) FWindow->Hide(true);
  HideSubmenus();
}

bool THtEditContextPanel::Showing() const {
  if (FWindow && WatchedObjectAlive(FWindow)) return FWindow->Showing();
  return OwnPanel() != nullptr;
}

bool THtEditContextPanel::SubmenuShown() const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->SubmenuShown()) return true;
  return false;
}

void THtEditContextPanel::HideSubmenus() {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Submenu()) GetItem(i)->HideSubmenu();
}

THtPanel* THtEditContextPanel::Panel() const {
  if (FWindow && WatchedObjectAlive(FWindow)) return FWindow->Panel();
  return OwnPanel();
}

THtDocument* THtEditContextPanel::Document() const {
  THtPanel* p = Panel();
  return p ? p->Doc() : nullptr;
}

int THtEditContextPanel::Height() const {
  THtDocument* d = Document();
  return d ? d->DocumentHeight : 0;
}

bool THtEditContextPanel::UpdatesSetWholeState() const {
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->UpdateSetsWholeState()) return false;
  return true;
}

THtEditContextPanel::TUpdatedPage THtEditContextPanel::ShownPage() const {
  THtPanel* p = Panel();
  return p ? TUpdatedPage{p, p->DocumentsMade(), p->Doc()} : TUpdatedPage{};
}

bool THtEditContextPanel::UpdateKey(TEditContextStateKey& Key) const {
  // Only items whose update sets their whole state from the editor show
  // what the key holds. Items that read more (whether their gallery
  // shows, a table they keep) set their state in parts and leave their
  // panel unkeyed. A gallery shows updated: its Show updates it, and an
  // editor state unchanged since leaves it as it is.
  if (!StateKeyFn || !FEditor || !UpdatesSetWholeState() || !StateKeyFn(FEditor, Key)) return false;
  // The page: a new document, or another host panel, starts from its
  // built state.
  THtPanel* p = Panel();
  Key.Values.push_back(reinterpret_cast<intptr_t>(p));
  Key.Values.push_back(p ? p->DocumentsMade() : 0);
  Key.Values.push_back(reinterpret_cast<intptr_t>(p ? p->Doc() : nullptr));
  Key.Values.push_back(AllowCollapse);
  Key.Values.push_back(Count());
  return true;
}

void THtEditContextPanel::UpdateItemsState() { UpdateItemsState(false); }

void THtEditContextPanel::UpdateItemsState(bool ShownAsBuilt) {
  if (!Showing()) return;
  TEditContextStateKey key;
  const bool keyed = UpdateKey(key);
  if (keyed && FUpdatedValid && key == FUpdatedKey && ShownPageUpdated()) {
    // A skip skips the open galleries' updates too: their pages must be
    // the ones they last updated.
    bool galleriesUpdated = true;
    for (int i = 0; i < Count() && galleriesUpdated; ++i)
      if (GetItem(i)->SubmenuShown()) galleriesUpdated = GetItem(i)->Submenu()->ShownPageUpdated();
    if (galleriesUpdated) {
      ++FUpdatesSkipped;
      return;
    }
  }
  FUpdatedValid = false;
  ++FUpdatesDone;
  const std::shared_ptr<bool> alive = FAlive;
  TRoutingBracket bracket;
  // A page as built that only the updates change stays as built: the
  // updates of its next show set it whole again, so the window keeps it
  // for that show instead of building it anew (a toolbar's page always
  // differs from its HTML by the caret's marks, font and colours). A
  // blurred window's page carries styles of its own.
  THtFloatWindow* w = FWindow && WatchedObjectAlive(FWindow) && !FWindow->Acrylic ? FWindow : nullptr;
  const bool asBuilt = w && UpdatesSetWholeState() && (ShownAsBuilt || w->PageAsBuilt());
  for (int i = 0; i < Count(); ++i) {
    THtEditContextItem* item = GetItem(i);
    if (!item->MetaClass()->IsApplicable(FEditor, AllowCollapse)) continue;
    item->UpdateState();
    if (!*alive) return;
  }
  if (THtDocument* d = Document()) {
    // Only what the items changed is styled again (a changed element marks
    // itself and its subtree): a whole restyle of a large gallery after
    // every click cost more than the click.
    d->CalcStyle(d->Styles);
    d->NeedRepaint = true;
  }
  if (asBuilt && FWindow == w && WatchedObjectAlive(w)) w->TakePageAsBuilt();
  FUpdatedPage = ShownPage();
  // The key as it stands now: an update that changed what it reads (an
  // item moving the editor's style record) is not taken for the state it
  // started from.
  if (keyed && Showing()) {
    TEditContextStateKey after;
    if (UpdateKey(after) && after == key) {
      FUpdatedKey = std::move(key);
      FUpdatedValid = true;
    }
  }
}

void THtEditContextPanel::UpdateState(int MouseX, int MouseY, float EditorScale) {
  if (!Showing() || SubmenuShown() || !AutoHide || !FWindow) return;
  TCustomForm* f = FWindow->Form();
  if (!f) return;
  if (!(EditorScale > 0) || !std::isfinite(EditorScale)) EditorScale = 1;
  // Wide arithmetic: pointer coordinates may sit at the int limits.
  auto distance = [](double P, double Lo, double Extent) {
    if (P < Lo) return Lo - P;
    if (P > Lo + Extent) return P - (Lo + Extent);
    return 0.0;
  };
  const double dd = std::max(distance(MouseX, f->Left, f->Width()), distance(MouseY, f->Top, f->Height()));
  const int d = static_cast<int>(std::clamp(std::ceil(dd), 0.0, double(INT_MAX)));
  if (OffDistance == 0) OffDistance = d;
  if (d < LastDistance) {
    LastDistance = d;
    return;
  }
  OffDistance = std::min(OffDistance, d);
  const float fade = 4.0f * static_cast<float>(d - OffDistance) / EditorScale;
  const int alpha = static_cast<int>(std::clamp(255.0f - std::nearbyint(fade), 0.0f, 255.0f));
  FWindow->SetAlphaBlend(alpha);
  if (FWindow->AlphaBlend() == 0) Hide();
}

void THtEditContextPanel::OnElementClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  const std::shared_ptr<bool> alive = FAlive;
  TRoutingBracket bracket;
  const String id = Sender ? Sender->GetAttribute(u"id") : String();
  if (!id.empty()) {
    THtEditContextItem* target = nullptr;
    for (int i = 0; i < Count() && !target; ++i)
      if (GetItem(i)->Id == id) target = GetItem(i);
    if (target) {
      for (int i = 0; i < Count(); ++i) {
        THtEditContextItem* other = GetItem(i);
        if (other == target || !other->Submenu()) continue;
        other->HideSubmenu();
        if (!*alive) return;
      }
      target->OnClick(Sender, Button, Shift);
      if (!*alive) return;
      UpdateItemsState();
      return;
    }
  }
  for (int i = 0; i < Count(); ++i) {
    GetItem(i)->OnAnyClick(Sender, Button, Shift);
    if (!*alive) return;
  }
  if (FParent) FParent->OnSubmenuClick(Sender, Button, Shift);
}

void THtEditContextPanel::OnElementEnter(TElement* Sender) {
  const std::shared_ptr<bool> alive = FAlive;
  TRoutingBracket bracket;
  for (int i = 0; i < Count(); ++i) {
    GetItem(i)->OnElementEnter(Sender);
    if (!*alive) return;
  }
  if (FParent) FParent->OnSubmenuElementEnter(Sender);
}

void THtEditContextPanel::OnElementExit(TElement* Sender) {
  const std::shared_ptr<bool> alive = FAlive;
  TRoutingBracket bracket;
  for (int i = 0; i < Count(); ++i) {
    GetItem(i)->OnElementExit(Sender);
    if (!*alive) return;
  }
  if (FParent) FParent->OnSubmenuElementExit(Sender);
}

void THtEditContextPanel::TranslateMouseMove(TShiftState Shift, int X, int Y) {
  if (!FWindow || !WatchedObjectAlive(FWindow) || !FWindow->Showing()) return;
  TCustomForm* f = FWindow->Form();
  if (!f) return;
  const std::shared_ptr<bool> alive = FAlive;
  TRoutingBracket bracket;
  f->DispatchMouseMove(Shift, float(X), float(Y));
  for (int i = 0; *alive && i < Count(); ++i) {
    THtEditContextPanel* sub = GetItem(i)->Submenu();
    if (!sub || !sub->Showing() || !FWindow || !FWindow->Form()) continue;
    TCustomForm* sf = sub->Window() ? sub->Window()->Form() : nullptr;
    if (!sf) continue;
    f = FWindow->Form();
    sub->TranslateMouseMove(Shift, RoundHalfEven(X + f->Left - sf->Left), RoundHalfEven(Y + f->Top - sf->Top));
  }
}

String THtEditContextPanel::Translate(const String& Key) {
  // A submenu answers from its toolbar's table.
  if (FParent && FParent->Owner()) return FParent->Owner()->Translate(Key);
  if (!FTranslation) return Key;
  const String key = LowerCase(Key);
  for (int i = 0; i < FTranslation->Count(); ++i) {
    THtNode* child = (*FTranslation->Nodes())[i];
    if (child->HasAttribute(u"name") && child->GetAttribute(u"name") == key) return child->GetAttribute(u"value");
  }
  return Key;
}

void THtEditContextPanel::LocalizeForm(TComponent* F) {
  if (!F) return;
  auto translated = [this](const String& Name, const String& Text) {
    const String key = Name + u"_caption";
    const String s = Translate(key);
    return s == key ? Translate(Text) : s;
  };
  for (int i = 0; i < F->ComponentCount(); ++i) {
    TComponent* c = F->Components(i);
    if (auto* r = ObjectAs<TRadioButton>(c))
      r->SetText(translated(r->Name(), r->Text()));
    else if (auto* b = ObjectAs<TButton>(c))
      b->SetText(translated(b->Name(), b->Text()));
    else if (auto* x = ObjectAs<TCheckBox>(c))
      x->SetText(translated(x->Name(), x->Text()));
    else if (auto* t = ObjectAs<TTabItem>(c))
      t->SetText(translated(t->Name(), t->Text()));
    else if (auto* l = ObjectAs<TLabel>(c))
      l->SetText(translated(l->Name(), l->Text()));
  }
}

TPoint THtEditContextPanel::PanelToScreen(const TPoint& P) {
  if (FOnGetScreenPosition) return FOnGetScreenPosition(this, P);
  if (FWindow && WatchedObjectAlive(FWindow)) return FWindow->ClienttoScreen(P);
  THtPanel* p = OwnPanel();
  if (!p) return P;
  // A visible host panel starts from its own position; a hidden one, which
  // its host paints itself, from PanelTop.
  double x = P.X, y = P.Y;
  if (p->Visible()) {
    x += RoundHalfEven(p->X());
    y += RoundHalfEven(p->Y());
  } else {
    y += PanelTop;
  }
  for (TControl* c = p->Parent(); c; c = c->Parent()) {
    if (TCustomForm* f = ObjectAs<TCustomForm>(c)) {
      const TPointD s = f->LocalToScreen(TPointD{x, y});
      return TPoint{RoundHalfEven(s.X), RoundHalfEven(s.Y)};
    }
    x += RoundHalfEven(c->X());
    y += RoundHalfEven(c->Y());
  }
  return TPoint{RoundHalfEven(x), RoundHalfEven(y)};
}

// --- the item class registry ---

namespace {
std::map<String, CHtEditContextItem>& ItemClasses() {
  static std::map<String, CHtEditContextItem> classes;
  return classes;
}
}  // namespace

void RegisterEditContextItemClass(CHtEditContextItem AClass) {
  if (AClass) ItemClasses()[String(AClass->ClassName())] = AClass;
}

CHtEditContextItem FindEditContextItemClass(StringView AClassName) {
  auto& classes = ItemClasses();
  const auto it = classes.find(String(AClassName));
  return it == classes.end() ? nullptr : it->second;
}

}  // namespace ht
