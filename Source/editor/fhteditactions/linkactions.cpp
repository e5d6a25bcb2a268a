#include "editor/fhteditactions/linkactions.h"

#include "base/format.h"
#include "framework/forms.h"
#include "framework/menus.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmlpars/serialize.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtActionAddUrl, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionSetHeader, THtStyleAction)
HT_IMPLEMENT_SIMPLE_CLASS(THtActionAddChar, THtStyleAction)

namespace {

const std::vector<String> kLinkPrompts{u"URL:", u"Title:", u"Target:"};

// href, then title and target when not empty; every value is escaped for a
// double-quoted attribute, so a quote in a URL cannot end the value early.
String LinkAttributes(const String& Url, const String& Title, const String& Target) {
  String r = u"href=\"" + HtmlAttrEscape(Url) + u"\"";
  if (!Title.empty()) r += u" title=\"" + HtmlAttrEscape(Title) + u"\"";
  if (!Target.empty()) r += u" target=\"" + HtmlAttrEscape(Target) + u"\"";
  return r;
}

}  // namespace

// --- links ---------------------------------------------------------------------------------------

void THtActionAddUrl::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e || !e->Current()) return;
  if (auto* a = static_cast<TElement*>(e->Current()->UpTo(u"a"))) EditLink(e, a);
  else AddLink(e);
  e->UpdateCaret();
}

void THtActionAddUrl::EditLink(THtmlEditor* E, TElement* A) {
  std::vector<String> values{A->GetAttribute(u"href"), A->GetAttribute(u"title"), A->GetAttribute(u"target")};
  if (!InputQuery(u"Edit URL", kLinkPrompts, values)) return;
  E->DocChanged(A, eopOther, true);
  A->SetAttribute(u"href", values[0]);
  A->SetAttribute(u"title", values[1]);
  A->SetAttribute(u"target", values[2]);
  AfterAction(E);
}

void THtActionAddUrl::AddLink(THtmlEditor* E) {
  std::vector<String> values{String(), String(), String()};
  if (!InputQuery(u"Add URL", kLinkPrompts, values)) return;
  const String attrs = LinkAttributes(values[0], values[1], values[2]);
  E->DisableCaret();
  const bool emptySelection = !E->Selected();
  bool selectedWord = false;
  try {
    TElement* cur = E->Current();
    if (emptySelection && ObjectAs<TImageElement>(cur)) {
      E->DocChanged(cur->Parent(), eopOther, true);
      E->WrapBlock(cur, u"a", attrs);
      E->Refresh(true);
      E->EnableCaret();
      // Reported like every other completed link command.
      AfterAction(E);
      return;
    }
    if (emptySelection) {
      E->SelectWordAtCursor();
      selectedWord = E->Selected();
    }
    if (!E->Selected()) {
      E->AddHTMLAtCursor(u"<a " + attrs + u">" + HtmlEscape(values[0]) + u"</a>");
    } else {
      if (TDocSelection* sel = E->Selection()) E->DocChanged(sel->TopElement(), eopOther, true);
      E->TagSelection(u"a", attrs);
    }
    AfterAction(E);
  } catch (...) {
    if (selectedWord) E->ResetSelection();
    E->EnableCaret();
    throw;
  }
  if (selectedWord) E->ResetSelection();
  E->EnableCaret();
}

// --- headings ------------------------------------------------------------------------------------

namespace {

// The Tag of what triggered the action; False when nothing did.
bool TriggerTag(TObject* Trigger, int64_t& Tag) {
  if (!Trigger) return false;
  if (auto* c = ObjectAs<TComponent>(Trigger)) Tag = c->Tag;
  else if (auto* m = ObjectAs<TMenuItem>(Trigger)) Tag = m->Tag;
  else return false;
  return true;
}

// The child of Body that holds E.
TElement* BodyChildOf(TElement* E, TElement* Body) {
  while (E && E->Parent() != Body) E = E->Parent();
  return E;
}

}  // namespace

void THtActionSetHeader::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  int64_t level = 0;
  if (!e || !e->Current() || !e->Doc() || !TriggerTag(ActionComponent(), level)) return;
  const String tag = level > 0 ? u"h" + IntToStr(level) : String(u"p");
  auto* b = static_cast<TElement*>(e->Current()->NearestBlockParent());
  TElement* body = e->Doc()->Body();
  if (b && b != e->Doc() && b != body && b->Tag() != u"td" && b->Tag() != u"th") {
    if (b->Tag() != tag) {
      e->DocChanged(b, eopOther, true);
      b->SetTag(tag);
      e->Refresh(true);
      AfterAction(e);
    }
  } else if (b && b == body) {
    WrapBodyLine(e, tag);
  }
  e->Refresh(true);
}

// Text directly in the body: the caret's visual line goes into a new
// heading, recorded and reported like the block case.
void THtActionSetHeader::WrapBodyLine(THtmlEditor* E, const String& Tag) {
  THtLineBlock* run = E->Current()->FirstRun();
  THtLineBlock* first = run ? run->LineStart() : nullptr;
  THtLineBlock* last = run ? run->LineEnd() : nullptr;
  TElement* body = E->Doc()->Body();
  TElement* child = first ? BodyChildOf(first->E, body) : nullptr;
  if (!child) return;
  // The runs before the wrap, since moving elements rebuilds the lines.
  std::vector<TElement*> moving;
  for (THtLineBlock* r = first; r; r = r->Next()) {
    const bool isLast = r == last;
    // A last run of an element of its own (a closing line break) stays out.
    if (!(isLast && r != first && r->E && r->E->IsLineBreak())) {
      TElement* c = BodyChildOf(r->E, body);
      if (c && (moving.empty() || moving.back() != c)) moving.push_back(c);
    }
    if (isLast) break;
  }
  E->DocChanged(body, eopOther, true);
  TElement* wrapper = E->WrapBlock(child, Tag, String());
  if (!wrapper) {
    E->History->DeleteLastState();
    return;
  }
  for (TElement* c : moving)
    if (c != child && c->Parent() == body) wrapper->AddNode(c);
  E->Refresh(true);
  AfterAction(E);
}

// --- symbols -------------------------------------------------------------------------------------

void THtCharMap::TakeTextFont(THtmlEditor* E) {
  TextFont = E ? E->TextStyle.FontName() : String();
  if (TextFont.empty() && E)
    if (TElement* c = E->Current(); c && c->FStyle) TextFont = c->FStyle->FontFamily();
}

void THtActionAddChar::ExecuteTarget(TObject* Target) {
  THtmlEditor* e = GetEditor(Target);
  if (!e) return;
  TOwned<THtCharMap> map(NewObject<THtCharMap>());
  map->CanvasClass = e->CanvasClass();
  map->TakeTextFont(e);
  if (!map->ShowModal() || map->Symbol.empty()) return;
  // The whole character: a glyph of a supplementary plane is one code
  // point of two UTF-16 units.
  uint32_t cp = map->Symbol[0];
  if (cp >= 0xD800 && cp < 0xDC00 && map->Symbol.size() > 1 && map->Symbol[1] >= 0xDC00 && map->Symbol[1] < 0xE000)
    cp = 0x10000 + ((cp - 0xD800) << 10) + (map->Symbol[1] - 0xDC00);
  e->AddHTMLAtCursor(u"<span style=\"" + HtmlAttrEscape(u"font-family: '" + CSSQuotedFamily(map->SymbolFont) + u"';") +
                     u"\">&#" + IntToStr(int64_t(cp)) + u";</span>");
  AfterAction(e);
}

}  // namespace ht
