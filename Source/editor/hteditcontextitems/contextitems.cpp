#include "editor/hteditcontextitems/contextitems.h"
#include "editor/hteditcontextitems/actionitems.h"
#include "editor/hteditcontextitems/emojiitems.h"
#include "editor/hteditcontextitems/insertitems.h"
#include "editor/hteditcontextitems/spellitems.h"

#include "base/exceptions.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"

namespace ht {

template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;

HT_IMPLEMENT_CLASS(THtEditContextHTMLItem, THtEditContextHTMLItemClassOf<THtEditContextHTMLItem>, THtEditContextItem)
HT_IMPLEMENT_CLASS(THtEditContextSpace, THtEditContextHTMLItemClassOf<THtEditContextSpace>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextLineBreak, THtEditContextHTMLItemClassOf<THtEditContextLineBreak>, THtEditContextSpace)

bool THtEditContextHTMLItemClass::IsApplicable(const TObject* E, bool) const {
  const auto* editor = ObjectAs<THtmlEditor>(E);
  if (!editor) return true;
  const TDocSelection* sel = editor->Selection();
  if (sel && !sel->Empty()) return true;
  const TElement* current = editor->Current();
  if (!current) return true;
  const String& tag = current->Tag();
  return tag != u"img" && tag != u"image" && tag != u"svg";
}

THtmlEditor* THtEditContextHTMLItem::Editor() const {
  TObject* e = FOwner ? FOwner->Editor() : nullptr;
  if (!e) return nullptr;
  auto* editor = ObjectAs<THtmlEditor>(e);
  if (!editor) throw EInvalidCast(SInvalidCast);
  return editor;
}

String THtEditContextSpace::Render() {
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
HT_EDIT_CONTEXT_STANDIN(THtEditContexBold)
HT_EDIT_CONTEXT_STANDIN(THtEditContextItalic)
HT_EDIT_CONTEXT_STANDIN(THtEditContextUnderline)
HT_EDIT_CONTEXT_STANDIN(THtEditContexStrike)
HT_EDIT_CONTEXT_STANDIN(THtEditContextFontSize)
HT_EDIT_CONTEXT_STANDIN(THtEditContextFontFlex)
HT_EDIT_CONTEXT_STANDIN(THtEditContextTextColor)
HT_EDIT_CONTEXT_STANDIN(THtEditContextBGColor)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignLeft)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignCenter)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignRight)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignFull)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignTop)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignMiddle)
HT_EDIT_CONTEXT_STANDIN(THtEditContexAlignBottom)
HT_EDIT_CONTEXT_STANDIN(THtEditContextClearFormat)
HT_EDIT_CONTEXT_STANDIN(THtEditContexFormatPainter)
HT_EDIT_CONTEXT_STANDIN(THtEditContextListStyle)
HT_EDIT_CONTEXT_STANDIN(THtEditContextDecreaseIndent)
HT_EDIT_CONTEXT_STANDIN(THtEditContextIncreaseIndent)
HT_EDIT_CONTEXT_STANDIN(THtEditContextLineHeight)
HT_EDIT_CONTEXT_STANDIN(THtEditContextColumns)
HT_EDIT_CONTEXT_STANDIN(THtEditContextAddTable)
HT_EDIT_CONTEXT_STANDIN(THtEditContextSymbol)
HT_EDIT_CONTEXT_STANDIN(THtEditContextBorder)
HT_EDIT_CONTEXT_STANDIN(THtEditContextTextCase)
HT_EDIT_CONTEXT_STANDIN(THtEditContextFont)
HT_EDIT_CONTEXT_STANDIN(THtEditContextTextStyle)
HT_EDIT_CONTEXT_STANDIN(THtEditContextMergeCells)
HT_EDIT_CONTEXT_STANDIN(THtEditContextFootnote)
#undef HT_EDIT_CONTEXT_STANDIN
#undef HT_EDIT_CONTEXT_STANDIN_OF

void EditContextItemsStartup() {
  static bool done = false;
  if (done) return;
  done = true;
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
  InsertItemsStartup();
}

}  // namespace ht
