/*
 * Offers a toolbar button that opens a gallery of emoji pictures and puts the clicked one into the
 * text as an image. The button's OnClick opens THtEditContextSmileList as its submenu. Clicks in
 * that gallery come back to the button's OnSubmenuClick, which takes the picture's bytes from the
 * clicked element itself, so the gallery needs no table from rows to resources.
 */
#include "editor/hteditcontextitems/emojiitems.h"

#include "base/format.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "htcanvas/attributes.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmlpars/serialize.h"

namespace ht {

template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;
using THtEditContextSmilesClassImpl = THtEditContextItemClassOf<THtEditContextSmiles, THtEditContextSmilesClass>;

// The button uses its own class object because its applicability test is stricter; the gallery
// keeps the common one.
HT_IMPLEMENT_CLASS(THtEditContextSmiles, THtEditContextSmilesClassImpl, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextSmileList, THtEditContextHTMLItemClassOf<THtEditContextSmileList>,
                   THtEditContextHTMLItem)

bool THtEditContextSmilesClass::IsApplicable(const TObject* E, bool) const {
  const auto* ed = ObjectAs<THtmlEditor>(E);
  if (!ed) return true;
  // Cell mode is tested apart from Empty, so selected cells hide the button whatever Empty says of
  // them.
  if (const TDocSelection* sel = ed->Selection(); sel && (sel->CellMode || !sel->Empty())) return false;
  return !ed->Current() || !ed->Current()->IsReplacedElement();
}

String THtEditContextSmiles::Render() {
  Id = u"smiles";
  // OnClick passes this width on to ShowSubmenu.
  FDefaultSubmenuWidth = 250;
  // The translated title is escaped because a quotation mark in it would end the attribute early.
  return u"<div id=\"smiles\" title=\"" + HtmlAttrEscape(Translate(u"Insert emoji")) +
         u"\" class=\"ecbutton down fade\" style=\"padding-right: 14px\"> "
         u"<svg width=\"16\" height=\"16\" viewBox=\"0 -20 512 492\"> "
         u"<path fill=\"windowtext\" fill-rule=\"evenodd\" d=\"M256,32 a224,224 0 1 0 0.1,0 z "
         u"M256,64 a192,192 0 1 1 -0.1,0 z M192,160 a24,32 0 1 0 0.1,0 z M320,160 a24,32 0 1 0 0.1,0 z "
         u"M150,290 a112,112 0 0 0 212,0 l-30,-10 a80,80 0 0 1 -152,0 z\"/></svg></div>";
}

void THtEditContextSmiles::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  ShowSubmenu(Sender, THtEditContextSmileList::StaticClass(), FDefaultSubmenuWidth);
}

void THtEditContextSmiles::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  // Only a click on the picture itself counts. One on the padding of the surrounding box has the
  // div as its sender and does nothing.
  auto* img = Sender && Sender->Tag() == u"img" ? ObjectAs<TImageElement>(Sender) : nullptr;
  THtmlEditor* ed = Editor();
  if (!img || !ed) return;
  if (TDocSelection* sel = ed->Selection()) sel->Clear();
  // The resource's own bytes, not decoded and encoded again; a picture not
  // (or not yet) loaded gives none.
  THtImage* hi = img->HI;
  if (!hi || hi->LoadState.load() != 2) return;
  const THtBytes bytes = hi->GetImageBytes();
  if (bytes.empty()) return;
  // An empty format lets the editor name the type from the bytes. The
  // style goes in with the picture: one added after would wait for a style
  // pass of the whole page.
  ed->AddImageAtCursor(bytes, String(), String(), u"width:1em;resize:none;");
  ed->Repaint();
}

String THtEditContextSmileList::Render() {
  String s =
      u"<style>body {margin: 0; padding: 0; } .eclistbox {width: 30px; height: 30px; position: relative; "
      u"border: none; padding: 5px; margin: 0}</style>";
  // Each number becomes a resource address that the page loads by itself, the first being
  // "_resource/X62976:PNG". The end of the range is exclusive.
  for (int n = kFirstEmoji; n < kFirstEmoji + kEmojiCount; ++n)
    s += Format(u"<div class=\"eclistbox fade\"><img src=\"_resource/X%d:PNG\" width=\"30\" /></div>", {n});
  return s;
}

}  // namespace ht
