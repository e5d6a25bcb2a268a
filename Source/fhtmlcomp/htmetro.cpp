/*
 * Turns a list of tiles into one HTML page and turns clicks and drags on that page back into
 * operations on the list. Render writes each tile as a link carrying the tile's Id, and that Id is
 * the only tie between element and item: TileClick and MouseUp both go back through FindItem. A
 * drop changes the element order and the list together, so the next Render gives the order the
 * user sees. Changing the tile size renders at once, while a new caption or close button waits for
 * a Render call.
 */
#include "fhtmlcomp/htmetro.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/linetypes.h"
#include "htmlpars/serialize.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtMetroItem, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtMetroList, THtObjectList)
HT_IMPLEMENT_SIMPLE_CLASS(THtMetroPanel, THtPanel)

// --- tiles ---

THtMetroItem::THtMetroItem(const String& AId, const String& ACaption, const String& ADescription,
                           const String& AInfo, int AImageIndex, uint32_t AColor, const String& ACustomHTML)
    : Id(AId),
      Caption(ACaption),
      Description(ADescription),
      Info(AInfo),
      CustomHTML(ACustomHTML),
      ImageIndex(AImageIndex),
      Color(AColor) {}

String THtMetroItem::AsHTML(int ItemWidth, int ItemHeight) const {
  // Lengths are counted on the raw markup, tags included. With ItemWidth 180, a caption of 20
  // characters keeps 180 and one of 21 gives 180 * 2 + 10 = 370, unless the description is long.
  // The 64-bit type keeps the doubling from overflowing.
  const int64_t w = Caption.size() > 20 || Description.size() > 50 ? int64_t(ItemWidth) * 2 + 10 : ItemWidth;
  String r;
  r.reserve(400 + Id.size() + Caption.size() + Description.size() + Info.size() + CustomHTML.size());
  r += u"<a id=\"";
  r += HtmlAttrEscape(Id);
  r += u"\" href=\"1\" class=\"panel\" style=\"background-color: #e0";
  // The mask guarantees exactly six digits after the e0: 0xFF1BA1E2 is written as 1BA1E2.
  r += IntToHex(Color & 0xFFFFFF, 6);
  r += u"; width: " + IntToStr(w) + u"px; height: " + IntToStr(ItemHeight) + u"px;\"><div class=\"info\">";
  r += Info;
  r += u"</div><table style=\"width: 100%\"><tr><td style=\"vertical-align: top\">";
  if (ImageIndex >= 0) r += u"<img src=\"" + IntToStr(ImageIndex) + u"\"/>";
  r += u"</td><td><div class=\"paneltitle\">";
  r += Caption;
  r += u"</div><div class=\"desc\">";
  r += Description;
  r += u"</div></td></tr></table>";
  r += CustomHTML;
  r += u"</a>";
  return r;
}

THtMetroItem* THtMetroList::AddItem(THtMetroItem* AItem) {
  Add(AItem);
  // Zero means no colour was given. With ImageIndex 13 the tile gets entry 13 % 11 = 2, 0x1BA1E2;
  // a negative index is raised to 0 first, as its remainder could point before the palette. Black
  // can still be had as 0xFF000000, which is not zero until masked.
  if (AItem->Color != 0)
    AItem->Color &= 0xFFFFFF;
  else
    AItem->Color = kMetroPalette[std::max(AItem->ImageIndex, 0) % 11];
  return AItem;
}

// With duplicate Ids the first tile answers for all of them, so a click or drag on a later one
// acts on the first.
THtMetroItem* THtMetroList::FindItem(const String& ID) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Id == ID) return GetItem(i);
  return nullptr;
}

// --- the panel ---

String THtMetroPanel::TileStyleSheet() {
  // Some rules run over several entries, such as .info, which opens at the end of one line and
  // closes two lines on, so entries cannot be reordered singly. The width and height of .panel are
  // overridden by the inline style AsHTML writes.
  static const char16_t* const kLines[] = {
      u" body {background-color: #333; font-family: Segoe UI Light; }",
      u" .main {width:95%; height: 100%; margin: 5 10 10 10;}",
      u" a {text-decoration: none}",
      u".title {font-size: 26px; margin: 10 15 5 3; color: white}",
      u".paneltitle {display: inline-block;  font-size: 11px; color: white; }",
      u".panel { display: inline-block; draggable:true; margin: 2 2 2 2;",
      u" padding: 3 3 3 3; width: 360px; height: 120px;",
      u" opacity: 0.7; border: solid 1px; border-color: #333;",
      u" transition: left 0.8s; transition: top 0.8s;",
      u" transition: border-color 0.2s; transition: opacity 0.2s; position: relative;}",
      u".panel:hover {border-color: white; opacity: 0.99;}",
      u".desc {font-size: 12px; margin: 2 0 0 0; color: white;}.info {",
      u" font-size: 12px; float: right; color: white; font-weight: bold;",
      u" margin-right: 5}",
  };
  String r;
  for (const char16_t* l : kLines) {
    if (!r.empty()) r += u"\r\n";
    r += l;
  }
  return r;
}

THtMetroPanel::THtMetroPanel(TComponent* AOwner) : THtPanel(AOwner) {
  fCloseButton = -1;
  fItems = NewObject<THtMetroList>();
  fItemHeight = 120;
  fItemWidth = 180;
  // Tile and close button clicks arrive through this handler; assigning another one to OnUrlClick
  // stops OnItemClick and OnCloseClick.
  OnUrlClick = [this](TObject* Sender) { TileClick(Sender); };
  Styles()->SetText(TileStyleSheet());
  TouchScroll = false;
  // With touch scrolling and the pan gesture off, a drag is left to the tiles.
  Touch().InteractiveGestures.Exclude(igPan);
}

THtMetroPanel::~THtMetroPanel() = default;

void THtMetroPanel::BeforeDestruction() {
  // The base class is taken down first, while the list still exists for anything that calls back
  // into the panel.
  THtPanel::BeforeDestruction();
  FreeAndNil(fItems);
}

void THtMetroPanel::SetItemHeight(int Value) {
  fItemHeight = Value;
  // Renders even for an equal value, so setting both width and height builds the page twice.
  Render();
}

void THtMetroPanel::SetItemWidth(int Value) {
  fItemWidth = Value;
  Render();
}

void THtMetroPanel::Render() {
  String s = u"<body width=\"100%\" height=\"100%\"><div class=\"main\">";
  if (fCloseButton >= 0)
    s += u"<div style=\"float:right; width: 70px\"><a id=\"close\"><img src=\"" + IntToStr(fCloseButton) +
         u"\"/></a></div>";
  s += u"<div class=\"title\">" + fCaption + u"</div>";
  for (int i = 0; i < fItems->Count(); ++i) s += fItems->GetItem(i)->AsHTML(fItemWidth, fItemHeight);
  s += u"</div></body>";
  HTML()->SetText(s);
}

void THtMetroPanel::TileClick(TObject* Sender) {
  auto* e = ObjectAs<TElement>(Sender);
  if (!e) return;
  const String id = e->GetAttribute(u"id");
  // Tested before the list is searched, so a tile whose Id is "close" acts as the close button and
  // never reaches OnItemClick.
  if (id == u"close") {
    if (OnCloseClick) OnCloseClick(this);
  } else if (OnItemClick) {
    if (THtMetroItem* t = fItems->FindItem(id)) OnItemClick(t);
  }
}

namespace {

// A computed "left" or "top" in pixels, percentages of Base.
float OffsetPixels(const TMeasure& M, float Base) {
  // An auto offset counts as 0, and 25 percent of a Base of 400 gives 100. Values that are not
  // finite become 0 and huge ones are limited, so the drop point stays usable.
  if (M.GetAuto()) return 0;
  const float v = M.FMUnit == muPercent ? M.FValue * Base / 100 : M.ToPixels();
  return std::isfinite(v) ? std::clamp(v, -1e6f, 1e6f) : 0;
}

}  // namespace

// Finds the line nearest the drop point, then the element on it, and puts the tile before or after
// that element in both the document and the list. Dragged must belong to the current document and
// T must be in fItems.
void THtMetroPanel::DropTile(TElement* Dragged, THtMetroItem* T) {
  THtDocument* doc = FDoc;
  auto* container = ObjectAs<TElement>(Dragged->Container);
  // The drop point in the container's coordinates.
  float left = 0, top = 0;
  if (TBaseElementStyle* s = Dragged->FStyle) {
    left = OffsetPixels(s->Left(), container ? container->InnerWidth : 0);
    top = OffsetPixels(s->Top(), container ? container->InnerHeight : 0);
  }
  // A tile at 200 with no offset of its own, dragged by 150, is dropped at 350.
  const float x = std::round(Dragged->OuterRect.Left + left + doc->DragX);
  const float y = std::round(Dragged->OuterRect.Top + top + doc->DragY);

  bool moved = false;
  int oldIndex = 0, movedTo = 0;
  TElement* e = nullptr;
  if (TFlow* flow = container ? container->SelfFlow : nullptr; flow && flow->LineCount() > 0) {
    int best = 0;
    float distance = std::fabs(flow->Lines[0].Y - y);
    for (int i = 1; i < flow->LineCount(); ++i)
      if (const float d = std::fabs(flow->Lines[static_cast<size_t>(i)].Y - y); d < distance) {
        best = i;
        distance = d;
      }
    // Line 0 holds the title; a flow of one line has only that line.
    if (best == 0 && flow->LineCount() > 1) best = 1;
    e = flow->GetLineElement(best, x);
  }
  // A drop on nothing, on the tile itself or on an element that is no tile changes no order, but
  // the drag is still ended below.
  if (e && e != Dragged) {
    if (THtMetroItem* u = fItems->FindItem(e->GetAttribute(u"id")); u && container) {
      const int cur = fItems->IndexOf(T);
      const int target = fItems->IndexOf(u);
      int newIndex;
      // Both sides are measured in the container's coordinates.
      if (x + Dragged->OuterRect.Width() / 2 < e->OuterRect.Left + e->OuterRect.Width() / 2) {
        // Example: moving tile 1 before tile 4 gives index 3, and moving tile 4 before tile 1
        // gives index 1.
        container->InsertBefore(e, Dragged);
        // Once T leaves its place, a tile after it moves up by one.
        newIndex = target > cur ? target - 1 : target;
      } else {
        container->InsertAfter(e, Dragged);
        // Example: moving tile 4 after tile 1 gives index 2. Moving tile 1 after tile 4 gives 4,
        // because the target itself moves up to 3.
        newIndex = target < cur ? target + 1 : target;
      }
      fItems->Move(cur, newIndex);
      moved = true;
      oldIndex = cur;
      movedTo = newIndex;
    }
  }
  doc->Recalc();
  Dragged->Flags.Exclude(efDragMoved);
  Dragged->EndDrag(0, 0);
  doc->Changed = true;
  doc->CalcStyle(doc->Styles);
  Dragged->Flags.Exclude(efDragMoved);
  // Cleared only now, as the drop point above was worked out from these distances.
  doc->DragX = doc->DragY = 0;
  // Fired once the document is settled: a handler may render the tiles
  // again, which replaces the document.
  if (moved && OnItemMoved) OnItemMoved(this, T, oldIndex, movedTo);
}

void THtMetroPanel::MouseUp(TMouseButton Button, TShiftState Shift, float AX, float AY) {
  THtDocument* doc = FDoc;
  if (Button == mbLeft && !ComponentState().Contains(csDesigning) && doc && !doc->Destroying()) {
    TElement* d = doc->DragElement;
    THtMetroItem* t = d && d->Flags.Contains(efDragMoved) ? fItems->FindItem(d->GetAttribute(u"id")) : nullptr;
    if (t) {
      // OnItemMoved may have replaced the document by the time this returns, so neither doc nor d
      // may be used after it.
      DropTile(d, t);
    } else if (d) {
      // Nothing was moved, or the element is no tile: the drag is dropped before the base class
      // handles the release.
      d->Flags.Exclude(efDrag);
      doc->DragElement = nullptr;
    }
  }
  THtPanel::MouseUp(Button, Shift, AX, AY);
}

}  // namespace ht
