// The text style gallery: the process-wide style book of named styles and
// the gallery that shows each with the document's own look.
#pragma once

#include "editor/hteditcontextitems/liveitem.h"
#include "htutils/lists.h"

namespace ht {

// One named style.
class THtStyleBookItem : public TObject {
  HT_SIMPLE_CLASS(THtStyleBookItem)
 public:
  String Name;
  // The tag applied; empty for a style the user made (its sample is a span).
  String Tag;
  // Attribute text as inside a start tag (type="cite").
  String Attr;
  // CSS declarations.
  String Style;
  bool IsBlock = false;
};

// The styles in gallery order; owns them.
class THtStyleBook : public THtObjectList {
  HT_CLASS(THtStyleBook, THtObjectListClass)
 public:
  using THtObjectList::THtObjectList;
  THtStyleBookItem* Add(const String& AName, const String& ATag, const String& AAttr, const String& AStyle,
                        bool AIsBlock);
  THtStyleBookItem* GetItem(int Index) const { return static_cast<THtStyleBookItem*>(Items(Index)); }
};

// Made with the ten default styles by EditContextItemsStartup, freed by
// EditContextItemsShutdown.
extern THtStyleBook* HtStyleBook;
void StyleBookStartup();
void StyleBookShutdown();

// The gallery, the text style button's submenu. Every tile carries the id
// "_style", which no item has, so every click reaches the button.
class THtEditContextStyleList : public THtEditContextHTMLItem {
  HT_CLASS(THtEditContextStyleList, THtEditContextHTMLItemClass)
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  String Render() override;
  // Inserts the tile of a new style before Sender (the "Create style" tile).
  void AddItem(THtStyleBookItem* AItem, TElement* Sender);
  // Scratch documents styled for the tiles, on this thread (one per Render).
  static inline thread_local int64_t ScratchDocuments = 0;
};

// The class of the text style button: hidden while whole cells are selected.
class THtEditContextTextStyleClass : public THtEditContextHTMLItemClass {
 public:
  using THtEditContextHTMLItemClass::THtEditContextHTMLItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

// The text style button: resting on a tile previews the style on the
// caret's block (a block style) or the selection (an inline style); a click
// keeps it as one undo step, or creates a style from the caret's format.
class THtEditContextTextStyle : public THtEditContextLiveItem {
  HT_CLASS(THtEditContextTextStyle, THtEditContextTextStyleClass)
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  String Render() override;
  void OnSubmenuElementEnter(TElement* Sender) override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

  // The last preview wrapped the selection; the last preview changed a
  // block's tag.
  bool NeedRestore = false;
  bool Changed = false;

  // The declarations of a new style: the caret's format where it differs
  // from the document's.
  String FormatAtCaret();

 private:
  // Puts the document back as the gallery found it.
  void RestorePreview();
  // The block a block style applies to; nil where none may change.
  TElement* StyleBlock(TElement* Sample);
  void PreviewBlock(TElement* Sender, TElement* Sample);
  void PreviewInline(TElement* Sender, TElement* Sample);
  void CreateStyle(TElement* Sender);
};

// One gallery tile. Info is the font text shown in grey; Right the info's
// right offset and LineHeight the sample's line height.
String StyleTileHTML(THtEditContextItem* Item, const THtStyleBookItem& S, const String& Info, const char16_t* Right,
                     const char16_t* LineHeight);

}  // namespace ht
