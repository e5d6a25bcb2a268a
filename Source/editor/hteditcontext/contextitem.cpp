/*
 * Gives toolbar items their default behaviour: empty event handlers, lookup of their own element,
 * translation, and a submenu opened on demand. Items reach the document, scale and translations
 * through the owning panel, which clears that pointer when it lets an item go, so most helpers
 * have a fallback for a missing owner. The submenu is itself a panel with this item as parent; it
 * is created on first use, then hidden and shown again until the item is destroyed.
 */
#include "editor/hteditcontext/contextitem.h"

#include <cmath>

#include "base/format.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontext/palette.h"
#include "editor/hteditcontext/retire.h"
#include "editor/hteditcore/hteditcore.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "fhtmlcomp/htpanel.h"
#include "htmldraw/dom/document.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtEditContextItem, THtEditContextItemClassOf<THtEditContextItem>, TObject)

THtEditContextItem* THtEditContextItemClass::Create(THtEditContextPanel* AOwner) const {
  return NewObject<THtEditContextItem>(AOwner);
}

bool THtEditContextItemClass::IsApplicable(const TObject* E, bool AllowCollapse) const {
  (void)E;
  (void)AllowCollapse;
  return true;
}

THtEditContextItem::THtEditContextItem(THtEditContextPanel* AOwner) : FOwner(AOwner) {}

THtEditContextItem::~THtEditContextItem() = default;

void THtEditContextItem::BeforeDestruction() {
  // The field is emptied before the panel is retired, so nothing reached from here on can find the
  // submenu through this item.
  RetireObject(std::exchange(FSubmenu, nullptr));
  TObject::BeforeDestruction();
}

THtDocument* THtEditContextItem::Document() const { return FOwner ? FOwner->Document() : nullptr; }

String THtEditContextItem::Translate(const String& Key, const String& Default) {
  const String s = FOwner ? FOwner->Translate(Key) : Key;
  // The panel answers an unknown key with the key itself, so equality is the sign of a missing
  // entry.
  return s == Key && !Default.empty() ? Default : s;
}

String THtEditContextItem::Render() { return String(); }

void THtEditContextItem::UpdateState() {
  // A submenu that is not showing returns at once from this call.
  if (FSubmenu) FSubmenu->UpdateItemsState();
}

void THtEditContextItem::OnClick(TElement*, TMouseButton, TShiftState) {}
void THtEditContextItem::OnElementEnter(TElement*) {}
void THtEditContextItem::OnElementExit(TElement*) {}
void THtEditContextItem::OnAnyClick(TElement*, TMouseButton, TShiftState) {}
void THtEditContextItem::OnSubmenuClick(TElement*, TMouseButton, TShiftState) {}
void THtEditContextItem::OnSubmenuElementEnter(TElement*) {}
void THtEditContextItem::OnSubmenuElementExit(TElement*) {}

void THtEditContextItem::HideSubmenu() {
  if (!FSubmenu) return;
  FSubmenu->Hide();
  // Zero makes the owner's next UpdateState take the current pointer distance as the start of the
  // fade: with the pointer 40 pixels away, fading counts from 40 and not from the earlier, nearer
  // start.
  if (FOwner) FOwner->OffDistance = 0;
}

bool THtEditContextItem::PrepareSubmenu(CHtEditContextItem SubmenuClass, int DefaultWidth) {
  if (!FSubmenu) {
    // Class and width are the first call's for the submenu's whole life.
    FSubmenu = NewObject<THtEditContextPanel>(FOwner ? FOwner->Editor() : nullptr, this);
    if (FOwner) FSubmenu->SetShowHint(FOwner->ShowHint());
    if (SubmenuClass) FSubmenu->Add(SubmenuClass);
    FSubmenu->DefaultWidth = DefaultWidth;
  }
  // A second request closes the submenu, and false tells the caller not to show it again.
  if (FSubmenu->Showing()) {
    HideSubmenu();
    return false;
  }
  return true;
}

void THtEditContextItem::ShowSubmenu(TElement* Sender, CHtEditContextItem SubmenuClass, int DefaultWidth) {
  // PrepareSubmenu runs before the null checks, so a showing submenu closes even without a Sender.
  if (!PrepareSubmenu(SubmenuClass, DefaultWidth) || !Sender || !FOwner) return;
  const TPoint p = FOwner->PanelToScreen(TPoint{Sender->PageX(), Sender->PageY()});
  const int h = static_cast<int>(std::nearbyint(Sender->CalcHeight()));
  FSubmenu->Show(p.X - ScreenScaled(4), p.Y + h - ScreenScaled(3), nullptr);
}

void THtEditContextItem::ShowSubmenuAt(const TPoint& P, CHtEditContextItem SubmenuClass, int DefaultWidth) {
  if (!PrepareSubmenu(SubmenuClass, DefaultWidth)) return;
  // The window owner of the owner's floating window; an embedded owner
  // has none, so its host control's form owns the submenu's window.
  TControl* owner = nullptr;
  if (FOwner) {
    if (THtFloatWindow* w = FOwner->Window())
      owner = ObjectAs<TControl>(w->Owner());
    else if (THtPanel* p = FOwner->Panel())
      owner = p->Root();
  }
  FSubmenu->Show(P.X - ScreenScaled(4), P.Y - ScreenScaled(3), owner);
}

bool THtEditContextItem::SubmenuShown() const { return FSubmenu && FSubmenu->Showing(); }

TElement* FirstElementById(THtDocument* D, StringView Id) {
  for (TElement* e = D ? D->NextElement() : nullptr; e; e = e->NextElement())
    if (e->HasAttribute(u"id") && e->GetAttribute(u"id") == Id) return e;
  return nullptr;
}

TElement* THtEditContextItem::SelfElement() const {
  if (TElement* e = FirstElementById(Document(), Id)) return e;
  throw EHtmlEditorException(Format(u"Element not found for context item %s", {Id}));
}

void THtEditContextItem::ShowContent(TElement* E, const String& HTML) {
  if (E && E->InnerHTML() != HTML) E->SetInnerHTML(HTML);
}

void THtEditContextItem::SetActive(bool AActive) {
  // Raises when the item's element is not on the page, so the item must have been rendered first.
  TElement* e = SelfElement();
  if (AActive)
    e->AddClass(u"active");
  else
    e->RemoveClass(u"active");
}

int THtEditContextItem::ScreenScaled(float X) const {
  const float s = X * (FOwner ? FOwner->ScreenScale() : 1.0f);
  if (!std::isfinite(s)) return 0;
  // The clamp keeps the cast within int range. At scale 1.5, 3 gives 4.5 and rounds up to 5; -3
  // gives -4.
  return static_cast<int>(std::ceil(std::clamp(s, -2e9f, 2e9f)));
}

String THtEditContextItem::ColorPaletteHTML() {
  String s = FastReplace(ColorPaletteTemplate(), u"<%AUTO_COLOR%>", Translate(u"Auto"));
  return FastReplace(s, u"<%OTHER_COLORS%>", Translate(u"Other colors..."));
}

}  // namespace ht
