/*
 * Supplies what the editor's toolbar items share: the applicability test, the way from an item to
 * the editor it acts on, and the two plain separator items. EditContextItemsStartup has to run
 * before toolbars can find their items by name. It registers the item classes and installs
 * EditorStateKey, which condenses the editor's caret, selection and text style into a key that can
 * be compared. An item reaches its editor through the panel that owns it, so without an owner
 * Editor gives null and HasEditor gives false.
 */
#include "editor/hteditcontextitems/contextitems.h"

#include <cstring>

#include "editor/hteditcontextitems/fontitems.h"
#include "editor/hteditcontextitems/formatitems.h"
#include "editor/hteditcontextitems/lineitems.h"
#include "editor/hteditcontextitems/listitems.h"
#include "editor/hteditcontextitems/actionitems.h"
#include "editor/hteditcontextitems/emojiitems.h"
#include "editor/hteditcontextitems/insertitems.h"
#include "editor/hteditcontextitems/spellitems.h"
#include "editor/hteditcontextitems/borderitems.h"
#include "editor/hteditcontextitems/tableitems.h"
#include "editor/hteditcontextitems/columnitems.h"
#include "editor/hteditcontextitems/styleitems.h"

#include "base/datetime.h"
#include "base/exceptions.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"

namespace ht {

// Builds the class object of T on top of THtEditContextHTMLItemClass, so T takes the image test in
// IsApplicable from there unless it names a class of its own.
template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

// The last argument repeats the C++ base of the item, so the line break goes under the space, not
// directly under the HTML item. Keep it in step with the header when a base changes.
HT_IMPLEMENT_CLASS(THtEditContextHTMLItem, THtEditContextHTMLItemClassOf<THtEditContextHTMLItem>, THtEditContextItem)
HT_IMPLEMENT_CLASS(THtEditContextSpace, THtEditContextHTMLItemClassOf<THtEditContextSpace>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextLineBreak, THtEditContextHTMLItemClassOf<THtEditContextLineBreak>, THtEditContextSpace)

bool THtEditContextHTMLItemClass::IsApplicable(const TObject* E, bool) const {
  // The tests run from the general to the particular, and only the last can refuse. An object that
  // is no editor, a selection with content and a caret without an element each end in true before
  // the tag is looked at. So a selection that has an image at the caret still leaves the text
  // items in place.
  const auto* editor = ObjectAs<THtmlEditor>(E);
  if (!editor) return true;
  const TDocSelection* sel = editor->Selection();
  if (sel && !sel->Empty()) return true;
  const TElement* current = editor->Current();
  if (!current) return true;
  // The comparison is exact and expects tag names in lower case.
  const String& tag = current->Tag();
  return tag != u"img" && tag != u"image" && tag != u"svg";
}

THtmlEditor* THtEditContextHTMLItem::Editor() const {
  // No owner, or an owner without an object, is an ordinary state and gives null, so it is told
  // apart before the cast. Only an object that is present but of another class raises. Callers
  // therefore test for null, and use HasEditor where raising would be wrong.
  TObject* e = FOwner ? FOwner->Editor() : nullptr;
  if (!e) return nullptr;
  auto* editor = ObjectAs<THtmlEditor>(e);
  if (!editor) throw EInvalidCast(SInvalidCast);
  return editor;
}

bool THtEditContextHTMLItem::HasEditor() const {
  return FOwner && ObjectAs<THtmlEditor>(FOwner->Editor()) != nullptr;
}

String THtEditContextSpace::Render() {
  // Id is set as a side effect of rendering, here as in the other Render methods.
  Id = u"spacer";
  return u"<div class=\"spacer\"> </div>";
}

String THtEditContextLineBreak::Render() {
  Id = u"break";
  return u"<br/>";
}

#define HT_EDIT_CONTEXT_STANDIN_OF(Name, Parent) \
  HT_IMPLEMENT_CLASS(Name, Parent##ClassOf<Name>, Parent)
#define HT_EDIT_CONTEXT_STANDIN(Name) HT_EDIT_CONTEXT_STANDIN_OF(Name, THtEditContextHTMLItem)
#undef HT_EDIT_CONTEXT_STANDIN
#undef HT_EDIT_CONTEXT_STANDIN_OF

namespace {
// The editor's state the toolbar items read. Element pointers stand for
// their elements only under one change count, which comes first.
bool EditorStateKey(TObject* E, TEditContextStateKey& Key) {
  // A false return leaves Key untouched, so its contents count only after true.
  auto* ed = ObjectAs<THtmlEditor>(E);
  if (!ed) return false;
  THtDocument* d = ed->Doc();
  auto ptr = [](const void* P) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(P)); };
  const THtEditorTextStyle& ts = ed->TextStyle;
  // The assignment below replaces the whole list, and Text is assigned too, so a key used before
  // carries nothing over. Whatever an item reads from the editor when it updates has to be part of
  // the key. Otherwise two states that look different on the toolbar would compare equal.
  std::vector<int64_t>& v = Key.Values;
  v = {ptr(ed), static_cast<int64_t>(ed->ChangeCount), ptr(d), ptr(ed->Current()), ed->Caret.CurrentChar,
       ptr(ed->SelectedImage()), ed->ReadOnly(),
       // Styles or a layout still to come change what the caret's
       // element reads.
       d ? int64_t(d->Changed.load()) : 0, d ? int64_t(d->NeedRecalc.load()) : 0,
       ts.fBold, ts.fItalic, ts.fUnderline, ts.fStrikeout, ts.fSubscript, ts.fSuperscript, ts.fColor,
       ts.fBgColor, ts.fBorderColor, ts.selempty, ts.fStyleChanged, int64_t(ts.fTextTransform),
       int64_t(ts.fParaAlign), ts.fOrderedList, ts.fUnorderedList, int64_t(ts.fVAlign),
       int64_t(ts.fFontSize.FMUnit)};
  // The size goes in as its bit pattern, since a conversion to an integer would drop the fraction:
  // 10 and 10.5 would both become 10 and the size box would miss the change.
  float size = ts.fFontSize.FValue;
  int32_t sizeBits = 0;
  static_assert(sizeof size == sizeof sizeBits);
  // memcpy reads the float's bytes without breaking the aliasing rules, as a pointer cast would.
  // The assertion above keeps the two sizes equal.
  std::memcpy(&sizeBits, &size, sizeof size);
  v.push_back(sizeBits);
  // The size box writes its number in the locale's separator.
  v.push_back(FormatSettings().DecimalSeparator);
  // A document with a selection object adds five values, for 33 in place of 28, so the keys with
  // and without one already differ in length.
  if (TDocSelection* sel = d ? d->Selection : nullptr)
    v.insert(v.end(), {ptr(sel->StartElement), ptr(sel->EndElement), sel->StartPos, sel->EndPos, sel->CellMode});
  // The line feed keeps the two strings apart. Without it the name "A1" with margin "0" and the
  // name "A" with margin "10" would both read "A10".
  Key.Text = ts.fFontName + u'\n' + ts.fLeftMargin;
  return true;
}
}  // namespace

void EditContextItemsStartup() {
  StyleBookStartup();
  // Only the registrations below are held to one run. The style book start-up stands before this
  // test so that it is reached on each call, including one that follows a shutdown.
  static bool done = false;
  if (done) return;
  done = true;
  SetEditContextStateKey(EditorStateKey);
  // An item class added to the editor's toolbars by name needs an entry here or in a start-up
  // function called from here.
  for (CHtEditContextItem c : std::initializer_list<CHtEditContextItem>{THtEditContextSpace::StaticClass(), THtEditContextLineBreak::StaticClass(),
                               THtEditContexBold::StaticClass(),
                               THtEditContextItalic::StaticClass(),
                               THtEditContextUnderline::StaticClass(),
                               THtEditContexStrike::StaticClass(),
                               THtEditContextFontSize::StaticClass(),
                               THtEditContextFontFlex::StaticClass(),
                               THtEditContexSup::StaticClass(),
                               THtEditContexSub::StaticClass(),
                               THtEditContextTextColor::StaticClass(),
                               THtEditContextBGColor::StaticClass(),
                               THtEditContexAlignLeft::StaticClass(),
                               THtEditContexAlignCenter::StaticClass(),
                               THtEditContexAlignRight::StaticClass(),
                               THtEditContexAlignFull::StaticClass(),
                               THtEditContextAlign::StaticClass(),
                               THtEditContexAlignTop::StaticClass(),
                               THtEditContexAlignMiddle::StaticClass(),
                               THtEditContexAlignBottom::StaticClass(),
                               THtEditContextClearFormat::StaticClass(),
                               THtEditContexFormatPainter::StaticClass(),
                               THtEditContextListStyle::StaticClass(),
                               THtEditContextDecreaseIndent::StaticClass(),
                               THtEditContextIncreaseIndent::StaticClass(),
                               THtEditContextLineHeight::StaticClass(),
                               THtEditContextColumns::StaticClass(),
                               THtEditContextAddTable::StaticClass(),
                               THtEditContextSmiles::StaticClass(),
                               THtEditContextSymbol::StaticClass(),
                               THtEditContextLink::StaticClass(),
                               THtEditContextSpellNext::StaticClass(),
                               THtEditContextSpellItem::StaticClass(),
                               THtEditContextSpellAddItem::StaticClass(),
                               THtEditContextPrint::StaticClass(),
                               THtEditContextAddImage::StaticClass(),
                               THtEditContextImageAlignLeft::StaticClass(),
                               THtEditContextImageAlignInline::StaticClass(),
                               THtEditContextImageAlignRight::StaticClass(),
                               THtEditContextImageAlignClear::StaticClass(),
                               THtEditContextBorder::StaticClass(),
                               THtEditContextCopy::StaticClass(),
                               THtEditContextTextCase::StaticClass(),
                               THtEditContextFont::StaticClass(),
                               THtEditContextTextStyle::StaticClass(),
                               THtEditContextMergeCells::StaticClass(),
                               THtEditContextFootnote::StaticClass()})
    RegisterEditContextItemClass(c);
  // The galleries of the live items.
  for (CHtEditContextItem c : {THtEditContextColor::StaticClass(), THtEditContextList::StaticClass(),
                               THtEditContextFontSizeList::StaticClass(), THtEditContextFontList::StaticClass(),
                               THtEditContextLineHeightList::StaticClass()})
    RegisterEditContextItemClass(c);
  InsertItemsStartup();
}

// The flag in EditContextItemsStartup stays set, so the registered classes and the state key
// function outlive this call.
void EditContextItemsShutdown() { StyleBookShutdown(); }

}  // namespace ht
