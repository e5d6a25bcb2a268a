// The tile panel: a host panel that renders a list of tiles (THtMetroItem
// in a THtMetroList) as generated HTML under a title, and lets the user
// click a tile, click the close button and reorder tiles by dragging them.
// Callers call Render after changing Items or Caption.
#pragma once

#include <functional>

#include "fhtmlcomp/htpanel.h"
#include "htutils/lists.h"

namespace ht {

class THtMetroPanel;

// One tile. Data is not owned.
class THtMetroItem : public TObject {
  HT_SIMPLE_CLASS(THtMetroItem)
 public:
  THtMetroItem(const String& AId, const String& ACaption, const String& ADescription, const String& AInfo,
               int AImageIndex, uint32_t AColor, const String& ACustomHTML);

  // The tile's markup: twice as wide (plus 10) when the caption is longer
  // than 20 characters or the description longer than 50. The Id is
  // escaped inside its attribute (so a click finds the tile again);
  // Caption, Description, Info and CustomHTML go in as markup.
  String AsHTML(int ItemWidth, int ItemHeight) const;

  String Id, Caption, Description, Info, CustomHTML;
  int Tag = 0;
  int ImageIndex = -1;
  uint32_t Color = 0;  // RGB
  TObject* Data = nullptr;
};

// The tiles in display order; owns them.
class THtMetroList : public THtObjectList {
  HT_SIMPLE_CLASS(THtMetroList)
 public:
  THtMetroList() : THtObjectList(true) {}
  // Appends the item: a non-zero Color keeps its low 24 bits, a zero one
  // becomes the palette entry max(ImageIndex, 0) mod 11.
  THtMetroItem* AddItem(THtMetroItem* AItem);
  // The first item whose Id equals ID (case-sensitive); nil when none.
  THtMetroItem* FindItem(const String& ID) const;
  THtMetroItem* GetItem(int Index) const { return static_cast<THtMetroItem*>(Items(Index)); }
};

// The tile colours AddItem gives items without one.
inline constexpr uint32_t kMetroPalette[11] = {0xA4C400, 0xF0A30A, 0x1BA1E2, 0xE51400, 0xAA00FF, 0x00ABA9,
                                               0x76608A, 0xE3C800, 0x008A00, 0x647687, 0xB81B6C};

using TItemMoveEvent = std::function<void(THtMetroPanel* Sender, THtMetroItem* Item, int OldIndex, int NewIndex)>;

class THtMetroPanel : public THtPanel {
  HT_SIMPLE_CLASS(THtMetroPanel)
 public:
  explicit THtMetroPanel(TComponent* AOwner = nullptr);
  ~THtMetroPanel() override;
  void BeforeDestruction() override;

  // Assigns the page of the title, the close button and every tile as the
  // HTML text (which rebuilds the document).
  void Render();
  // A left release after dragging a tile puts it before or after the tile
  // it was dropped on, moves it in Items and fires OnItemMoved.
  void MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) override;
  String DefaultStyleLookupName() const { return u"ScrollBoxstyle"; }

  int ItemHeight() const { return fItemHeight; }
  void SetItemHeight(int Value);
  int ItemWidth() const { return fItemWidth; }
  void SetItemWidth(int Value);
  // Image index of the close button; -1 shows none.
  int CloseButtonIndex() const { return fCloseButton; }
  void SetCloseButtonIndex(int Value) { fCloseButton = Value; }
  const String& Caption() const { return fCaption; }
  void SetCaption(const String& Value) { fCaption = Value; }
  THtMetroList* Items() const { return fItems; }

  // A tile was clicked (Sender is the THtMetroItem).
  TNotifyEvent OnItemClick;
  // The close button was clicked (Sender is the panel).
  TNotifyEvent OnCloseClick;
  TItemMoveEvent OnItemMoved;

  // The tile style sheet, its lines joined by CR LF.
  static String TileStyleSheet();

 private:
  void TileClick(TObject* Sender);
  // The drop of a moved tile T (its document element Dragged).
  void DropTile(TElement* Dragged, THtMetroItem* T);

  int fItemHeight = 120;
  int fItemWidth = 180;
  int fCloseButton = -1;
  String fCaption;
  THtMetroList* fItems = nullptr;  // owned
};

}  // namespace ht
