// A box's border as painting reads it: the strongest declaration of every
// border, side and corner property, found in one pass over the style's
// declarations, and the sides and corners worked out once each. The
// border getters of the computed style answer through it too, so both give
// the same results; a painter keeps one for the box it paints (a record
// holds while the style's declarations and the box's size stay).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>

#include "htmlcss/cssenums.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/measure.h"
#include "htmlcss/shadows.h"

namespace ht {

class TBaseElementStyle;
struct TCSSValue;

// Advanced whenever any style's declarations are replaced or changed, or a
// style is reset or destroyed: what was read from declarations before holds
// while it stays.
uint64_t StyleEpoch();
void AdvanceStyleEpoch();

// How far S's declared outline may paint past the border box (its offset
// and its whole width, whole pixels); 0 without one.
float OutlineReach(TBaseElementStyle* S);

class TFreshBorderRecord;

class TBorderRecord {
 public:
  // Sides: 0 top, 1 right, 2 bottom, 3 left.
  static constexpr int kSides = 4;
  // The border properties a record finds (the shorthands, the sides, their
  // longhands, the radii).
  static constexpr int kIds = 25;

  explicit TBorderRecord(TBaseElementStyle* S);

  // The record of S kept between paints, so that painting a box again
  // reads no declarations; valid until any style changes (StyleEpoch). What
  // depends on more than the declarations is read again: colours taken from
  // the text, a cell's lines from its table, radii of a resized box. A style
  // with transitions or an animation changes without a new epoch: its record
  // is Fresh, made for the call.
  static TBorderRecord& Kept(TBaseElementStyle* S, TFreshBorderRecord& Fresh);

  TLineStyle SideStyle(int Side);
  uint32_t SideColor(int Side);
  // The declared width (auto when none reaches the side).
  void SideWidth(int Side, TMeasure& M);
  // The width in pixels a side of line style Style has.
  float LinedWidthPx(int Side, TLineStyle Style);
  bool Present();
  bool OneStyle();
  // A corner (cspBorderTopLeftRadius ... cspBorderBottomRightRadius) in
  // pixels.
  void CornerRadius(TCSSProperty Corner, TMeasure& RX, TMeasure& RY);
  // The same corner's two radii in pixels.
  void CornerPixels(TCSSProperty Corner, float& RX, float& RY);
  bool OneRadius(float RX, float RY, float MaxRadius);
  void MaxRadiusXY(float& RX, float& RY);
  // The larger of MaxRadiusXY's two, rounded to whole pixels.
  int MaxRadius();

  // The strongest declaration among IDs (any ids; border properties are
  // found in the record).
  TCSSValue* FirstOf(std::initializer_list<TCSSProperty> IDs);

  // The outline as painting reads it: its line style, colour, and width
  // and offset in pixels. Kept while the zoom stays and its lengths are in
  // units that need no box or view; a default colour is read again.
  struct TOutline {
    TLineStyle Style = lsNone;
    uint32_t Color = 0;
    float Width = 0, Offset = 0;
  };
  const TOutline& Outline();
  // The box shadow, decoded once; its lengths are measures, read in pixels
  // when used. A colour taken from the text is read again.
  const TElementShadow& BoxShadow();

 private:
  static constexpr uint16_t kNone = 0xFFFF;
  TBaseElementStyle* S;
  // Per border property, the index in the declarations of its strongest
  // declaration (kNone without one); filled by the first lookup, as most
  // questions are answered by the declared-property set alone.
  uint16_t FFirst[kIds];
  bool FScanned = false;
  // So many declarations that an index does not fit: looked up by a scan.
  bool FLong = false;
  uint8_t FStyleKnown = 0, FColorKnown = 0, FCornerKnown = 0;
  // The sides whose colour is the default one (the text's, a table's).
  uint8_t FColorDefault = 0;
  // OneStyle's answer once kept (-1: not yet).
  int8_t FOneStyle = -1;
  uint64_t FEpoch = 0;
  // The box size and zoom the corners were worked out for, and whether one
  // is a share of the viewport.
  float FCornerW = 0, FCornerH = 0, FCornerZoom = 0;
  bool FCornerOfView = false;
  // The sides (of those known) that some line style declaration reaches.
  uint8_t FStyleDeclared = 0;
  TLineStyle FStyles[kSides] = {};
  uint32_t FColors[kSides] = {};
  TMeasure FCornerX[4], FCornerY[4];
  float FCornerPxX[4] = {}, FCornerPxY[4] = {};
  TOutline FOutline;
  bool FOutlineKept = false, FOutlineColorDefault = false;
  float FOutlineZoom = 0;
  TElementShadow FShadow;
  bool FShadowKnown = false, FShadowColorDefault = false;
  void Scan();
  // Every side's width comes from one border or border-width declaration,
  // so the widths are equal without being worked out (the style of every
  // side known).
  bool OneWidthSource();
  // Every side has the same line style, width and colour.
  bool SidesAgree();
  // No side shorthand and no side longhand of the kind whose first slot is
  // FirstSlot (the top's colour or width) is declared, and no transition
  // runs: every side reads that kind from the same all-sides declaration,
  // so the four answers are one.
  bool AllSidesRead(int FirstSlot);
  void ComputeCorner(TCSSProperty Corner, TMeasure& RX, TMeasure& RY);
  // The border box's width and height, the bases of percentage radii.
  void CornerBases(float& W, float& H) const;
  // Forgets what a later paint must read again.
  void Refresh();
  // The index of Corner, its radii worked out.
  int KnownCorner(TCSSProperty Corner);
};

// Room for a record made for one call, left unmade until asked for: an
// empty std::optional of a record fills all its storage, and every box
// painted asks for its kept record several times.
class TFreshBorderRecord {
 public:
  TFreshBorderRecord() {}
  ~TFreshBorderRecord() { Clear(); }
  TFreshBorderRecord(const TFreshBorderRecord&) = delete;
  TFreshBorderRecord& operator=(const TFreshBorderRecord&) = delete;
  TBorderRecord& Make(TBaseElementStyle* S) {
    Clear();
    TBorderRecord* r = new (FStorage) TBorderRecord(S);
    FMade = true;
    return *r;
  }

 private:
  void Clear() {
    if (FMade) std::launder(reinterpret_cast<TBorderRecord*>(FStorage))->~TBorderRecord();
    FMade = false;
  }
  alignas(TBorderRecord) unsigned char FStorage[sizeof(TBorderRecord)];
  bool FMade = false;
};

}  // namespace ht
