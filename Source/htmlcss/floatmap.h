// TBlockFloats: the float map of a block, the bands its left and right
// floats occupy. A styled node makes its map on first use with itself as the
// owner. Each side keeps disjoint bands sorted from the top, each band saying
// how far the floats reach in from that side; layout asks where a box fits
// (FindPlace) and how much width a band of lines has left (FreeWidth).
// Floats of a block that does not start its own float context are also
// entered, shifted, into the maps of the blocks around it.
#pragma once

#include <vector>

#include "base/object.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/elementstyle.h"

namespace ht {

class TStyledHTMLNode;
class TBaseElementStyle;

// The float keyword of a style that declares float (S not nil).
TFloat DeclaredFloat(const TBaseElementStyle* S);

// The float keyword a style declares: the first token's value of its float
// declaration; fNone when float is not declared or holds no keyword. Inline:
// layout asks it of every run's element, and few declare float.
inline TFloat StyleFloat(const TBaseElementStyle* S) {
  return S && S->PropertySet.Contains(cspFloat) ? DeclaredFloat(S) : fNone;
}

// The float keyword S had after its last style pass: a change since (its
// declarations cleared for a new style attribute) saved them aside, and
// they are read there.
TFloat LastFloat(const TBaseElementStyle* S);

// One band of one side, in block coordinates.
struct TBlockSideRec {
  float Top = 0;     // never below 0
  float Bottom = 0;  // exclusive
  // How far the floats reach in from this side within the band.
  float Width = 0;
  TStyledHTMLNode* Element = nullptr;  // the float that made the band (not owned)
};

class TBlockSide : public TObject {
  HT_SIMPLE_CLASS(TBlockSide)
 public:
  TBlockSide() = default;
  TBlockSide(const TBlockSide&) = delete;
  TBlockSide& operator=(const TBlockSide&) = delete;

  // Enters a band; where it overlaps bands already there, the overlapped
  // part takes the new width (the caller passes the float's full reach).
  void Add(float Top, float Bottom, float Width, TStyledHTMLNode* Element);
  void Clear();
  // Replaces the bands by those of Source seen from a box placed DX in and
  // DY down; bands left with no width or wholly above the box are dropped.
  void CopyShifted(const TBlockSide* Source, float DX, float DY);
  // Bottom of the last band; 0 when empty.
  float LastBottom() const;
  // The largest width among the bands meeting Y1 .. Y2 (one pixel of slack
  // at the edges); 0 when none.
  float WidthIn(float Y1, float Y2) const;
  // Whether a band meets Y1 .. Y2 by the same rule.
  bool HasBandIn(float Y1, float Y2) const;
  // The widest band (the last of equals) and its bottom; (0, 0) when empty.
  void WidestBand(float& AWidth, float& ABottom) const;
  // The first y at or below Y where a box of BoxWidth x BoxHeight fits on
  // this side within AvailWidth; Taken receives the width the floats take
  // beside it.
  float FindY(float BoxWidth, float Y, float BoxHeight, float AvailWidth,
              const TStyledHTMLNode* Element, float& Taken) const;
  bool Empty() const { return Items.empty(); }

  std::vector<TBlockSideRec> Items;  // sorted by Top, never overlapping
  float MaxTop = 0;  // the largest (clamped) top added since the last Clear
};

class TBlockFloats : public TObject {
  HT_SIMPLE_CLASS(TBlockFloats)
 public:
  explicit TBlockFloats(TStyledHTMLNode* AOwner);
  TBlockFloats(const TBlockFloats&) = delete;
  TBlockFloats& operator=(const TBlockFloats&) = delete;
  ~TBlockFloats() override;

  // Clears both sides; Width := the owner's inner width, rounded.
  void Reset();
  // Records a float placed in the owner (its OuterRect); with ApplyRelative
  // a relatively positioned float counts at its shifted place.
  void AddFloat(TStyledHTMLNode* Element, bool ApplyRelative);
  // Enters bands directly (a positive width per side) and passes them on to
  // the container while the owner does not keep its floats.
  void AddBand(float Top, float Bottom, float LeftWidth, float RightWidth,
               TStyledHTMLNode* Element);
  // Copies the container's floats, as seen from the owner, into this map.
  void InheritFloats();
  // The first y at or below Y where a box fits beside the floats, honouring
  // clear; LeftTaken/RightTaken receive the widths taken beside it.
  float FindPlace(float BoxWidth, float Y, float BoxHeight, const TStyledHTMLNode* Element,
                  float& LeftTaken, float& RightTaken, bool ClearLeft, bool ClearRight);
  // The width left beside the floats for lines at Y .. Y + Height.
  float FreeWidth(float Y, float Height, float& LeftTaken, float& RightTaken);
  // Whether the owner starts its own float context (its floats stay here).
  bool OwnerKeepsFloats() const;

  TBlockSide* Left;   // owned
  TBlockSide* Right;  // owned
  float Width = 0;    // the owner's inner width as last read
  TStyledHTMLNode* Owner;  // the block (not owned)

  // The most blocks a float is passed on through.
  static constexpr int kMaxFloatClimb = 65536;

 private:
  // The container that receives the owner's floats, or nil.
  TStyledHTMLNode* OuterMapOwner() const;
};

}  // namespace ht
