#include "htmlcss/floatmap.h"

#include <algorithm>
#include <cmath>

#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TBlockSide, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TBlockFloats, TObject)

namespace {

// A float declaration's first token as a keyword: "inherit" (888) and
// unknown keywords (999) fall outside the table.
TFloat FloatKeyword(uint32_t K) {
  return K < static_cast<uint32_t>(EnumCount<TFloat>()) ? static_cast<TFloat>(K) : fNone;
}

}  // namespace

TFloat DeclaredFloat(const TBaseElementStyle* S) {
  PCSSValue v = S->PropByID(cspFloat);
  return v && !v->Tokens.empty() ? FloatKeyword(v->Tokens[0].Color) : fNone;
}

TFloat LastFloat(const TBaseElementStyle* S) {
  if (!S) return fNone;
  if (S->FLastProps.empty()) return StyleFloat(S);
  for (const TCSSLastValue& e : S->FLastProps)
    if (e.Prop && e.Prop->ID == cspFloat) return FloatKeyword(e.Data);
  return fNone;
}

// --- TBlockSide ---------------------------------------------------------------------

void TBlockSide::Add(float Top, float Bottom, float Width, TStyledHTMLNode* Element) {
  const float T = std::max(0.0f, Top);
  if (!(Width > 0)) return;
  // A band without height (or with an undefined bottom) would break the
  // order of the list.
  if (!(Bottom > T)) return;
  MaxTop = std::max(MaxTop, T);
  auto at = [this](size_t i) { return Items.begin() + static_cast<std::ptrdiff_t>(i); };
  const TBlockSideRec band{T, Bottom, Width, Element};
  if (!Items.empty() && Bottom <= Items.front().Top) {
    Items.insert(Items.begin(), band);
    return;
  }
  size_t i = 0;
  while (i < Items.size() && !(T < Items[i].Bottom)) ++i;
  if (i == Items.size()) {
    Items.push_back(band);
    return;
  }
  if (Items[i].Top == T && Items[i].Bottom == Bottom) {
    Items[i].Width = std::max(Items[i].Width, Width);
    return;
  }
  if (Bottom <= Items[i].Top) {
    Items.insert(at(i), band);
    return;
  }
  // Overlap: the covered part takes the new width and keeps the element of
  // the band it came from.
  if (T > Items[i].Top) {
    TBlockSideRec upper = Items[i];
    upper.Bottom = T;
    Items[i].Top = T;
    Items.insert(at(i), upper);
    ++i;
  }
  Items[i].Top = T;
  if (Bottom <= Items[i].Bottom) {
    if (Bottom < Items[i].Bottom) {
      TBlockSideRec lower = Items[i];
      lower.Top = Bottom;
      Items.insert(at(i + 1), lower);
    }
    Items[i].Bottom = Bottom;
    Items[i].Width = Width;
    return;
  }
  Items[i].Bottom = Bottom;
  Items[i].Width = Width;
  size_t j = i + 1;
  while (j < Items.size() && Items[j].Bottom <= Bottom) ++j;
  Items.erase(at(i + 1), at(j));
  if (i + 1 < Items.size() && Items[i + 1].Top < Bottom) Items[i + 1].Top = Bottom;
}

void TBlockSide::Clear() {
  Items.clear();
  MaxTop = 0;
}

void TBlockSide::CopyShifted(const TBlockSide* Source, float DX, float DY) {
  Clear();
  if (!Source || Source == this) return;
  // A band that ends where the block starts, short of it or past it only by
  // the noise of sums taken in another order, stays out: copied as a sliver
  // at the top, it would narrow the block's first line or not depending on
  // the last bits of how far down the page the block stands.
  constexpr float kNoise = 0.01f;
  for (const TBlockSideRec& b : Source->Items) {
    const float w = b.Width - DX, bottom = b.Bottom - DY;
    if (!(w > 0) || !(bottom > kNoise)) continue;
    Items.push_back(TBlockSideRec{std::max(0.0f, b.Top - DY), bottom, w, b.Element});
  }
}

float TBlockSide::LastBottom() const { return Items.empty() ? 0 : Items.back().Bottom; }

namespace {

bool Meets(const TBlockSideRec& b, float Y1, float Y2) {
  return (Y1 <= b.Top && Y2 - 1 > b.Top) || (Y1 >= b.Top && Y1 < b.Bottom - 1);
}

}  // namespace

float TBlockSide::WidthIn(float Y1, float Y2) const {
  float w = 0;
  for (const TBlockSideRec& b : Items)
    if (Meets(b, Y1, Y2)) w = std::max(w, b.Width);
  return w;
}

bool TBlockSide::HasBandIn(float Y1, float Y2) const {
  for (const TBlockSideRec& b : Items)
    if (Meets(b, Y1, Y2)) return true;
  return false;
}

void TBlockSide::WidestBand(float& AWidth, float& ABottom) const {
  AWidth = 0;
  ABottom = 0;
  for (const TBlockSideRec& b : Items)
    if (b.Width >= AWidth) {
      AWidth = b.Width;
      ABottom = b.Bottom;
    }
}

float TBlockSide::FindY(float BoxWidth, float Y, float BoxHeight, float AvailWidth,
                        const TStyledHTMLNode* Element, float& Taken) const {
  Taken = 0;
  if (Items.empty() || Y >= LastBottom()) return Y;
  if (BoxWidth >= AvailWidth) return std::max(Y, LastBottom());
  // A float met again (the one being placed) ends the search where it is.
  auto own = [Element](const TBlockSideRec& b) { return Element && b.Element == Element; };
  size_t i = 0;
  for (; i < Items.size(); ++i) {
    if (own(Items[i])) return Y;
    if (Y < Items[i].Bottom) break;
  }
  for (; i < Items.size(); ++i) {
    const TBlockSideRec& b = Items[i];
    if (own(b)) {
      Taken = 0;
      return Y;
    }
    const float boxBottom = Y + BoxHeight;
    if (b.Top > boxBottom || (b.Top == boxBottom && BoxHeight > 0)) {
      Taken = 0;
      return Y;
    }
    // A band that reaches past the box's bottom is the only one beside it
    // from here on, so its width alone decides.
    if (b.Bottom >= boxBottom && b.Width <= AvailWidth - BoxWidth) {
      Taken = b.Width;
      return Y;
    }
    Taken = WidthIn(Y, boxBottom);
    if (AvailWidth - BoxWidth >= Taken) return Y;
    Y = b.Bottom;
  }
  Taken = 0;
  return Y;
}

// --- TBlockFloats ---------------------------------------------------------------------

TBlockFloats::TBlockFloats(TStyledHTMLNode* AOwner)
    : Left(new TBlockSide()), Right(new TBlockSide()), Owner(AOwner) {}

TBlockFloats::~TBlockFloats() {
  delete Left;
  delete Right;
}

void TBlockFloats::Reset() {
  Left->Clear();
  Right->Clear();
  Width = Owner ? std::nearbyint(Owner->InnerWidth) : 0;
}

bool TBlockFloats::OwnerKeepsFloats() const {
  TStyledHTMLNode* o = Owner;
  if (!o || !o->Parent()) return true;
  if (o->IsText() || o->Flags.Contains(efText)) return false;
  if (o->Tag() == u"body") return true;
  const TBaseElementStyle* s = o->FStyle;
  if (!s) return false;
  switch (s->fDisplay) {
    case dsInlineBlock: case dsTable: case dsTableRow: case dsTableCell: case dsFlex:
    case dsInlineFlex: case dsInlineTable:
      return true;
    default:
      break;
  }
  if (s->fPosition == epAbsolute || s->fPosition == epFixed || s->fPosition == epRunning)
    return true;
  if (StyleFloat(s) != fNone) return true;
  auto* ms = const_cast<TBaseElementStyle*>(s);
  return ms->OverflowX() != eoVisible || ms->OverflowY() != eoVisible;
}

TStyledHTMLNode* TBlockFloats::OuterMapOwner() const {
  if (OwnerKeepsFloats()) return nullptr;
  TStyledHTMLNode* c = Owner->Container;
  return c && c != Owner ? c : nullptr;
}

void TBlockFloats::AddFloat(TStyledHTMLNode* Element, bool ApplyRelative) {
  if (!Element || !Owner) return;
  TRectF R = Element->OuterRect;
  if (!(R.Width() > 0) || !(R.Height() > 0)) return;
  TBaseElementStyle* s = Element->FStyle;
  if (ApplyRelative && s && s->fPosition == epRelative) {
    const float dx = s->Left().ToPixels(), dy = s->Top().ToPixels();
    R = TRectF{R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy};
  }
  const TFloat f = StyleFloat(s);
  if (f != fLeft && f != fRight) return;
  const float reach = f == fLeft ? R.Right : Owner->InnerWidth - R.Left;
  (f == fLeft ? Left : Right)->Add(R.Top, R.Bottom, reach, Element);
  if (TStyledHTMLNode* c = OuterMapOwner()) {
    const TRectF IR = Owner->InnerRect();
    if (f == fLeft)
      c->FloatMap()->AddBand(R.Top + IR.Top, R.Bottom + IR.Top, IR.Left + R.Right, 0, Element);
    else
      c->FloatMap()->AddBand(R.Top + IR.Top, R.Bottom + IR.Top, 0,
                             reach + (c->InnerWidth - IR.Right), Element);
  }
}

void TBlockFloats::AddBand(float Top, float Bottom, float LeftWidth, float RightWidth,
                           TStyledHTMLNode* Element) {
  // Climbs block by block; the bound only matters for a container chain
  // that a changed tree has left in a loop.
  TBlockFloats* m = this;
  for (int depth = 0; m && depth < kMaxFloatClimb; ++depth) {
    const bool left = LeftWidth > 0, right = RightWidth > 0;
    if (left) m->Left->Add(Top, Bottom, LeftWidth, Element);
    if (right) m->Right->Add(Top, Bottom, RightWidth, Element);
    if (!left && !right) return;
    TStyledHTMLNode* c = m->OuterMapOwner();
    if (!c) return;
    const TRectF IR = m->Owner->InnerRect();
    Top += IR.Top;
    Bottom += IR.Top;
    LeftWidth = left ? LeftWidth + IR.Left : 0;
    RightWidth = right ? RightWidth + c->InnerWidth - IR.Right : 0;
    m = c->FloatMap();
  }
}

void TBlockFloats::InheritFloats() {
  TStyledHTMLNode* c = OuterMapOwner();
  if (!c || !c->FFloatMap) return;
  const TBlockFloats* m = c->FFloatMap;
  Left->CopyShifted(m->Left, Owner->OuterRect.Left + Owner->LeftDelta(),
                    Owner->OuterRect.Top + Owner->TopDelta());
  const TRectF IR = Owner->InnerRect();
  Right->CopyShifted(m->Right, c->InnerWidth - IR.Right, IR.Top);
}

float TBlockFloats::FindPlace(float BoxWidth, float Y, float BoxHeight,
                              const TStyledHTMLNode* Element, float& LeftTaken, float& RightTaken,
                              bool ClearLeft, bool ClearRight) {
  LeftTaken = 0;
  RightTaken = 0;
  Width = Owner ? Owner->InnerWidth : 0;
  if (Left->Empty() && Right->Empty()) return Y;
  float R = Y;
  const bool belowLeft = ClearLeft || BoxWidth > Width;
  const bool belowRight = ClearRight || BoxWidth > Width;
  if (belowLeft && Left->HasBandIn(R, R + BoxHeight)) R = std::max(R, Left->LastBottom());
  if (belowRight && Right->HasBandIn(R, R + BoxHeight)) {
    R = std::max(R, Right->LastBottom());
    if (belowLeft && Left->HasBandIn(R, R + BoxHeight)) R = std::max(R, Left->LastBottom());
  }
  if (BoxWidth > Width || (ClearLeft && ClearRight) ||
      (R >= Left->LastBottom() && R >= Right->LastBottom()))
    return R;
  if (ClearLeft || Left->Empty() || R >= Left->LastBottom())
    return Right->FindY(BoxWidth, R, BoxHeight, Width, Element, RightTaken);
  if (ClearRight || Right->Empty() || R >= Right->LastBottom())
    return Left->FindY(BoxWidth, R, BoxHeight, Width, Element, LeftTaken);
  // Floats on both sides: step down a pixel at a time, giving up 3000
  // pixels below the start. The steps are counted, so the search ends also
  // where a single-precision y no longer moves by one.
  const float start = R;
  for (int step = 1;; ++step) {
    LeftTaken = Left->WidthIn(R, R + BoxHeight);
    RightTaken = Right->WidthIn(R, R + BoxHeight);
    if (Width >= LeftTaken + RightTaken + BoxWidth) return R;
    R = static_cast<float>(static_cast<double>(start) + step);
    if (R - Y > 3000 || step > 3000) return R;
  }
}

float TBlockFloats::FreeWidth(float Y, float Height, float& LeftTaken, float& RightTaken) {
  LeftTaken = 0;
  RightTaken = 0;
  Width = Owner ? Owner->InnerWidth : 0;
  if ((Left->Empty() && Right->Empty()) ||
      (Y >= Left->LastBottom() && Y >= Right->LastBottom()))
    return Width;
  LeftTaken = Left->WidthIn(Y, Y + Height);
  RightTaken = Right->WidthIn(Y, Y + Height);
  return std::max(0.0f, Width - LeftTaken - RightTaken);
}

}  // namespace ht
