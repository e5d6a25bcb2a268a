/*
 * Builds the list style button, its gallery of samples and the two indentation buttons. The
 * gallery writes each sample's style into a listtype attribute, and ApplyTile reads it back from
 * the element under the pointer to restyle the blocks. Hovering and clicking both go through
 * ApplyTile, but hovering runs inside the preview session of the live item base, whereas a click
 * first ends that session. The indentation buttons keep no state and pass their clicks to the
 * editor.
 */
#include "editor/hteditcontextitems/listitems.h"

#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "htmlpars/serialize.h"

namespace ht {

namespace {

template <class T>
using TListItemClassOf = THtEditContextItemClassOf<T, THtEditContextListItemClass>;

// Type feeds both the tile's listtype attribute and the sample's own CSS. Tag picks the sample's
// element, from which ApplyTile later tells numbered from bulleted.
struct TListTile {
  const char16_t* Type;
  const char16_t* Tag;
};
constexpr TListTile kTiles[] = {{u"none", u"ul"},        {u"circle", u"ul"},      {u"disc", u"ul"},
                                {u"square", u"ul"},      {u"decimal", u"ol"},     {u"lower-alpha", u"ol"},
                                {u"lower-roman", u"ol"}, {u"upper-alpha", u"ol"}, {u"upper-roman", u"ol"}};

}  // namespace

HT_IMPLEMENT_CLASS(THtEditContextListStyle, TListItemClassOf<THtEditContextListStyle>, THtEditContextLiveItem)
HT_IMPLEMENT_CLASS(THtEditContextList, THtEditContextLiveItemClassOf<THtEditContextList>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextIncreaseIndent, TListItemClassOf<THtEditContextIncreaseIndent>,
                   THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextDecreaseIndent, TListItemClassOf<THtEditContextDecreaseIndent>,
                   THtEditContextHTMLItem)

bool THtEditContextListItemClass::IsApplicable(const TObject* E, bool AllowCollapse) const {
  // Cell mode is ruled out before the general test; an E that is not an editor goes straight to
  // that test.
  if (const auto* ed = ObjectAs<THtmlEditor>(E))
    if (const TDocSelection* sel = ed->Selection(); sel && sel->CellMode) return false;
  return THtEditContextHTMLItemClass::IsApplicable(E, AllowCollapse);
}

String THtEditContextListStyle::Render() {
  Id = u"list";
  FSubmenuClass = THtEditContextList::StaticClass();
  FDefaultSubmenuWidth = 300;
  return u"<div id=\"list\" style=\"text-align:left;min-width:18px\" class=\"ecbutton down fade\" title=\"" +
         HtmlAttrEscape(Translate(u"List style")) +
         u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" "
         u"d=\"M6,3.5 h8 M6,9 h8 M6,14.5 h8\"/><circle x=\"2\" y=\"3\" r=\"1.4\" fill=\"windowtext\"/><circle x=\"2\" "
         u"y=\"8.5\" r=\"1.4\" fill=\"windowtext\"/><circle x=\"2\" y=\"14\" r=\"1.4\" fill=\"windowtext\"/></svg></div>";
}

// The result tells whether Sender was a tile, not whether the document changed: a tile without an
// editor still gives true.
bool THtEditContextListStyle::ApplyTile(TElement* Sender) {
  const String type = Sender ? Sender->GetAttribute(u"listtype") : String();
  if (type.empty()) return false;
  THtmlEditor* ed = Editor();
  if (!ed) return true;
  const String tag = Sender->NodebyName(u"ol") ? u"ol" : u"ul";
  // A lambda, because the question is asked again after SetListStyle, which can put a list around
  // the caret.
  auto inList = [ed] { return ed->Current() && ed->Current()->UpTo({u"ol", u"ul"}); };
  const bool hadList = inList();
  const int steps = ed->History->Count();
  ed->SetListStyle(tag, type);
  // A new list is made without a style type: the tile's type is set on it
  // in a second call, and the two changes stay one undo step.
  if (!hadList && inList()) {
    ed->SetListStyle(tag, type);
    // With 5 steps before and 7 after the two calls, 7 > 6 drops the last one and leaves 6. During
    // a preview the editor records no steps, so nothing is dropped.
    if (ed->History->Count() > steps + 1) ed->History->DeleteLastState();
  }
  ed->Repaint();
  return true;
}

void THtEditContextListStyle::OnSubmenuElementEnter(TElement* Sender) {
  if (!Sender || Sender->GetAttribute(u"listtype").empty() || !PreviewAllowed()) return;
  // Tells EndPreview that there is something to put back when the pointer leaves without a click.
  FDocumentChanged = true;
  ApplyTile(Sender);
}

void THtEditContextListStyle::OnSubmenuClick(TElement* Sender, TMouseButton, TShiftState) {
  // Must come first: it restores the document and turns the history back on. Applied before it,
  // the tile would go unrecorded and then be undone by the restore.
  HideSubmenu();
  if (PreviewAllowed()) ApplyTile(Sender);
}

void THtEditContextListStyle::SaveState() {
  FLastState.reset();
  THtmlEditor* ed = Editor();
  if (!ed || !ed->Current() || !PreviewAllowed()) return;
  // Restyling reaches the items outside the caret's block too, so a snapshot of that block alone
  // could not put the list back.
  if (auto* list = ObjectAs<TElement>(ed->Current()->UpTo({u"ol", u"ul"})))
    TakeSnapshot(list);
  else
    THtEditContextLiveItem::SaveState();
}

String THtEditContextList::Render() {
  Id = String();
  String s;
  for (const TListTile& t : kTiles) {
    // Tiles carry no id, so the base class's IsCommitClick would refuse them; the click is handled
    // by this button's own OnSubmenuClick through listtype.
    s += u"<div class=\"eclistbox fade\" style=\"min-width:60px\" listtype=\"";
    s += t.Type;
    s += u"\"><";
    s += t.Tag;
    s += u" style=\"list-style-type: ";
    s += t.Type;
    s += u"\"><li>- - -</li><li>- - -</li><li>- - -</li></";
    s += t.Tag;
    s += u"></div>";
  }
  return s;
}

String THtEditContextIncreaseIndent::Render() {
  Id = u"increase-indent";
  return u"<div id=\"increase-indent\" title=\"" + HtmlAttrEscape(Translate(u"Increase indent")) +
         u"\" class=\"ecbutton fade\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" "
         u"stroke=\"windowtext\" d=\"M0,3 h14 M6,6 h8 M6,9 h8 M6,12 h8 M0,15 h14\"/><path fill=\"windowtext\" "
         u"d=\"M0,4.5 l5,4 l-5,4z\"/></svg></div>";
}

void THtEditContextIncreaseIndent::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->IncreaseIdent();
}

String THtEditContextDecreaseIndent::Render() {
  Id = u"decrease-indent";
  return u"<div id=\"decrease-indent\" class=\"ecbutton fade\" title=\"" + HtmlAttrEscape(Translate(u"Decrease indent")) +
         u"\"><svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M0,3 h14 "
         u"M6,6 h8 M6,9 h8 M6,12 h8 M0,15 h14\"/><path fill=\"windowtext\" d=\"M5,4.5 l-5,4 l5,4z\"/></svg></div>";
}

void THtEditContextDecreaseIndent::OnClick(TElement*, TMouseButton, TShiftState) {
  if (THtmlEditor* ed = Editor()) ed->DecreaseIdent();
}

}  // namespace ht
