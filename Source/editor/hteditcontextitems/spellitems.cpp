#include "editor/hteditcontextitems/spellitems.h"

#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "htmlpars/serialize.h"

namespace ht {

template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

HT_IMPLEMENT_CLASS(THtEditContextSpellItem, THtEditContextItemClassOf<THtEditContextSpellItem>, THtEditContextWordItem)
HT_IMPLEMENT_CLASS(THtEditContextSpellAddItem, THtEditContextItemClassOf<THtEditContextSpellAddItem>,
                   THtEditContextSpellItem)
HT_IMPLEMENT_CLASS(THtEditContextSpellNext, THtEditContextHTMLItemClassOf<THtEditContextSpellNext>,
                   THtEditContextHTMLItem)

THtEditContextSpellItem* THtEditContextSpellItem::Create(THtEditContextPanel* Owner, const String& Word) {
  auto* item = NewObject<THtEditContextSpellItem>(Owner);
  item->Word = Word;
  return item;
}

THtmlEditor* THtEditContextSpellItem::Editor() const {
  return FOwner ? ObjectAs<THtmlEditor>(FOwner->Editor()) : nullptr;
}

String THtEditContextSpellItem::ItemId(const char16_t* Prefix) const {
  int index = 0;
  for (int i = 0; FOwner && i < FOwner->Count(); ++i)
    if (FOwner->GetItem(i) == this) index = i;
  return String(Prefix) + IntToStr(index);
}

String THtEditContextSpellItem::Render() {
  Id = ItemId(u"spell");
  return u"<div id=\"" + Id + u"\" class=\"ecitem\">" + HtmlEscape(Word, -1) + u"</div>";
}

void THtEditContextSpellItem::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  if (!ed) return;
  const String word = Word;
  ed->ReplaceWordAtCursor(word);
  ed->HideAllToolbars();
}

THtEditContextSpellAddItem* THtEditContextSpellAddItem::Create(THtEditContextPanel* Owner, const String& Word) {
  auto* item = NewObject<THtEditContextSpellAddItem>(Owner);
  item->Word = Word;
  return item;
}

String THtEditContextSpellAddItem::Render() {
  Id = ItemId(u"spelladd");
  return u"<div id=\"" + Id + u"\" class=\"ecitem\">" + HtmlEscape(Translate(u"add to dictionary", u"Add to dictionary"), -1) +
         u"</div>";
}

void THtEditContextSpellAddItem::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  if (HtLiveSpellChecker) HtLiveSpellChecker->AddWord(Word);
  if (!ed) return;
  ed->HideAllToolbars();
  ed->Refresh(true);
}

String THtEditContextSpellNext::Render() {
  Id = u"spellnext";
  return u"<div id=\"spellnext\" class=\"ecbutton\" title=\"" +
         HtmlEscape(Translate(u"next misspelled word", u"Next misspelled word"), -1) + u"\">ab&#x2192;</div>";
}

void THtEditContextSpellNext::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->ShowNextMisspelledWord();
}

}  // namespace ht
