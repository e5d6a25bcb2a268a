/*
 * Renders the toolbar buttons for spelling as HTML and turns their clicks into editor calls. A
 * suggestion replaces the word at the caret, the add item hands the word to the live spell
 * checker, and the next item moves the editor on to another misspelling. The first two share Word
 * and Id from their base and reach the editor through the owning panel, so without an owner there
 * is no editor and no edit.
 */
#include "editor/hteditcontextitems/spellitems.h"

#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "htmlpars/serialize.h"

namespace ht {

template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

HT_IMPLEMENT_CLASS(THtEditContextSpellItem, THtEditContextWordItemClassOf<THtEditContextSpellItem>,
                   THtEditContextWordItem)
HT_IMPLEMENT_CLASS(THtEditContextSpellAddItem, THtEditContextWordItemClassOf<THtEditContextSpellAddItem>,
                   THtEditContextSpellItem)
HT_IMPLEMENT_CLASS(THtEditContextSpellNext, THtEditContextHTMLItemClassOf<THtEditContextSpellNext>,
                   THtEditContextHTMLItem)

THtEditContextSpellItem::THtEditContextSpellItem(THtEditContextPanel* AOwner, const String& AWord)
    : THtEditContextWordItem(AOwner, AWord) {
  Id = Word;
}

THtmlEditor* THtEditContextSpellItem::Editor() const {
  return FOwner ? ObjectAs<THtmlEditor>(FOwner->Editor()) : nullptr;
}

String THtEditContextSpellItem::Render() {
  return u"<div id=\"" + HtmlAttrEscape(Id) + u"\" class=\"ecbutton\" style=\"width: 150px; text-align:left\">" +
         HtmlEscape(Word) + u"</div>";
}

void THtEditContextSpellItem::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  if (!ed) return;
  // Word and owner are copied before the edit runs. The toolbar is hidden only if this item still
  // belongs to the same panel afterwards.
  const String word = Word;
  THtEditContextPanel* owner = FOwner;
  ed->ReplaceWordAtCursor(word);
  if (owner && FOwner == owner) owner->Hide();
}

THtEditContextSpellAddItem::THtEditContextSpellAddItem(THtEditContextPanel* AOwner, const String& AWord)
    : THtEditContextSpellItem(AOwner, AWord) {
  Id = u"+" + Word;
}

String THtEditContextSpellAddItem::Render() {
  // A longer id may clash with yet another item, so the search starts again after each added sign.
  // If another item already has the id "+teh", this one becomes "++teh".
  for (bool clash = true; clash && FOwner;) {
    clash = false;
    for (int i = 0; i < FOwner->Count() && !clash; ++i)
      if (FOwner->GetItem(i) != this && FOwner->GetItem(i)->Id == Id) clash = true;
    if (clash) Id = u"+" + Id;
  }
  return u"<div id=\"" + HtmlAttrEscape(Id) + u"\" class=\"ecbutton\" style=\"width: 150px; text-align:left;\">" +
         u"<span style=\"scolor:green;text-decoration:underline;text-decoration-color:green;"
         u"text-decoration-style:wavy\">" +
         HtmlEscape(Word) + u"</span></div>";
}

void THtEditContextSpellAddItem::OnClick(TElement*, TMouseButton, TShiftState) {
  // Editor and owner are fetched before anything is hidden, so the final refresh does not depend
  // on FOwner still being set.
  THtmlEditor* ed = Editor();
  THtEditContextPanel* owner = FOwner;
  // The toolbar exists only while a checker does; it may have gone since.
  if (HtLiveSpellChecker) HtLiveSpellChecker->AddWord(Word);
  if (owner) owner->Hide();
  if (ed) ed->Refresh(true);
}

String THtEditContextSpellNext::Render() {
  Id = u"spellnext";
  return u"<div class=\"ecbutton fade\" id=\"spellnext\"><svg width=\"16\" height=\"16\" viewBox=\"4 0 48 44\">"
         u"<path d=\"M0 0h48v48H0z\"/><path fill=\"windowtext\" d=\"M24.89 32h4.18L18.86 6h-3.71L4.93 "
         u"32h4.18l2.25-6h11.29l2.24 6zM12.86 22 17 10.95 21.14 22h-8.28zm30.31 1.17L27 39.34 19.66 "
         u"32l-2.83 2.83L27 45l19-19-2.83-2.83z\"/></svg></div>";
}

void THtEditContextSpellNext::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->ShowNextMisspelledWord();
}

}  // namespace ht
