/*
 * Supplies the shared behaviour of brushes, pens, fonts, encoded images, bitmaps and pages, on
 * which derived classes build. Objects come from class references, and Clone goes through
 * MetaClass so that a copy has the class of its source. A gradient brush is built first and given
 * its stops by SetGradientColors; CalcGradientColor then reads them. A font keeps measured widths
 * in a TFontWidthCache, an open-addressing hash table that only grows. Image loading here only
 * recognises the format from the leading bytes.
 */
#include "htcanvas/attributes.h"
#include "htutils/strutils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>

#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htcanvas/path.h"

namespace ht {

// The second argument decides what a class reference can build. THtBitmap gets plain
// THtBitmapClass because its pure virtual methods rule out creating it with NewObject.
HT_IMPLEMENT_CLASS(THtBrush, THtBrushClassOf<THtBrush>, TObject)
HT_IMPLEMENT_CLASS(THtPen, THtPenClassOf<THtPen>, TObject)
HT_IMPLEMENT_CLASS(THtFont, THtFontClassOf<THtFont>, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TBaseHtImage, TObject)
HT_IMPLEMENT_CLASS(THtImage, THtImageClassOf<THtImage>, TBaseHtImage)
HT_IMPLEMENT_CLASS(THtBitmap, THtBitmapClass, TObject)
HT_IMPLEMENT_CLASS(THtPage, THtPageClassOf<THtPage>, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtTextObject, TObject)

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;


// Angle brought into 0 .. 360.
float NormalAngle(float A) {
  // fmod of an infinity is NaN, which would fail each later range test, so such angles become 0.
  // For example -90 gives 270 and 450 gives 90. A tiny negative angle can round up to 360 itself.
  if (!std::isfinite(A)) return 0;
  float r = std::fmod(A, 360.0f);
  if (r < 0) r += 360.0f;
  return r;
}

}  // namespace

// --- THtBrush ---------------------------------------------------------------

THtBrush::THtBrush(uint32_t AColor) : FColor(AColor) {}

// Only a negative angle is normalised here: 450 stays 450 until CalcGradientColor reduces it.
// Until SetGradientColors is called there are no stops, and CalcGradientColor falls back to
// GetColor.
THtBrush::THtBrush(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle,
                   const TRectF& AFillRect)
    : Kind(hbGradient), GradientRect(R), FillRect(AFillRect) {
  // The end colours are for backends; the stops come from SetGradientColors.
  (void)StartColor;
  (void)EndColor;
  // Raised by whole turns until not negative.
  Angle = AAngle < 0 ? NormalAngle(AAngle) : AAngle;
}

THtBrush::THtBrush(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY,
                   float ARadius, const THtMatrixData& AMatrix)
    : Kind(hbRadial),
      OffsetX(AOffsetX),
      OffsetY(AOffsetY),
      CX(ACx),
      CY(ACy),
      FX(AFX),
      FY(AFY),
      Radius(ARadius),
      Matrix(AMatrix) {}

void THtBrush::SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors) {
  const size_t n = std::min(Positions.size(), Colors.size());
  GradientPositions.assign(Positions.begin(), Positions.begin() + static_cast<ptrdiff_t>(n));
  GradientColors.assign(Colors.begin(), Colors.begin() + static_cast<ptrdiff_t>(n));
  // Positions 0 and 0.5 with colours A and B become 0, 0.5, 1 with A, B, B, so the part after the
  // last stop has a flat colour.
  if (n > 0 && !HtSameValue(GradientPositions.back(), 1.0f)) {
    GradientPositions.push_back(1.0f);
    GradientColors.push_back(GradientColors.back());
  }
}

// Returns a new object that the caller must free.
THtBrush* THtBrush::Clone() const {
  const THtBrushClass* cls = MetaClass();
  THtBrush* b;
  if (Kind == hbGradient)
    b = cls->CreateGradient(GradientRect, 0, 0, Angle, FillRect);
  else if (Kind == hbRadial)
    b = cls->CreateRadialGradient(OffsetX, OffsetY, CX, CY, FX, FY, Radius, Matrix);
  else
    b = cls->Create(GetColor());
  // The constructors set only the fields of their own kind, and an image brush was made as a solid
  // one, so Kind and the geometry are written again.
  b->Kind = Kind;
  b->OffsetX = OffsetX;
  b->OffsetY = OffsetY;
  b->CX = CX;
  b->CY = CY;
  b->FX = FX;
  b->FY = FY;
  b->Radius = Radius;
  b->Matrix = Matrix;
  b->Angle = Angle;
  b->GradientRect = GradientRect;
  // Goes through the virtual setter so that an override sees the stops. The stored list already
  // ends with its closing stop, so none is added twice.
  if (!GradientColors.empty()) b->SetGradientColors(GradientPositions, GradientColors);
  return b;
}

// Projects the point on the gradient direction, turns the distance into a fraction t of the fill
// width, and blends the two stops around t. It stores the normalised Angle back, so it changes the
// brush.
uint32_t THtBrush::CalcGradientColor(float X, float Y) {
  const size_t n = std::min(GradientColors.size(), GradientPositions.size());
  if (n < 2) return n == 1 ? GradientColors[0] : GetColor();
  Angle = NormalAngle(Angle);
  float x, y;
  // The quadrant picks the corner of FillRect from which x and y are measured, so both are
  // positive inside the rectangle.
  if (Angle <= 90) {
    x = X - FillRect.Left;
    y = FillRect.Bottom - Y;
  } else if (Angle <= 180) {
    x = X - FillRect.Left;
    y = Y - FillRect.Top;
  } else if (Angle <= 270) {
    x = FillRect.Right - X;
    y = Y - FillRect.Top;
  } else {
    x = FillRect.Right - X;
    y = FillRect.Bottom - Y;
  }
  // At 90 degrees rot is 0 and u equals x. With FillRect from 0 to 200 and X = 50, t is 0.25. At
  // 270 degrees x counts from the right edge, so the colours run the other way.
  const double rot = (Angle <= 180 ? 90.0 - Angle : Angle - 90.0) * kDegToRad;
  const double c = std::cos(rot), s = std::sin(rot);
  const double u = x * c - y * s;
  const double w = std::fabs(static_cast<double>(FillRect.Right) - FillRect.Left);
  const double t = w != 0 ? std::fabs(u) / w : 0;
  if (t <= GradientPositions[0]) return GradientColors[0];
  size_t i = 0;
  while (i < n - 1 && !(t < GradientPositions[i + 1])) ++i;
  if (i >= n - 1) return GradientColors[n - 1];
  // Two stops at one position would make the divisor below zero.
  if (GradientPositions[i] == GradientPositions[i + 1]) return GradientColors[i];
  const double f = (t - GradientPositions[i]) / (GradientPositions[i + 1] - GradientPositions[i]);
  const uint32_t c1 = GradientColors[i], c2 = GradientColors[i + 1];
  uint32_t res = 0;
  // Each byte, alpha included, is blended by itself: from 0 to 255 with f = 0.25 gives 63.75,
  // rounded to 64.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const int a = static_cast<int>((c1 >> shift) & 0xFF);
    const int b = static_cast<int>((c2 >> shift) & 0xFF);
    const int v = std::clamp(a + RoundEven(f * (b - a)), 0, 255);
    res |= static_cast<uint32_t>(v) << shift;
  }
  return res;
}

// --- THtPen -----------------------------------------------------------------

THtPen::THtPen(uint32_t AColor, float AWidth) : FColor(AColor), FWidth(AWidth) {}

// With a width of 2 the dashes 6 and 3 are stored as 3 and 1.5.
void THtPen::SetDashes(const TSingleArray& ADashes) {
  // A zero (hairline) width is taken as 1 so the pattern stays finite.
  const float w = GetWidth();
  const float div = w > 0 ? w : 1.0f;
  Dashes.resize(ADashes.size());
  for (size_t i = 0; i < ADashes.size(); ++i) Dashes[i] = ADashes[i] / div;
}

THtPen* THtPen::Clone() const {
  THtPen* p = MetaClass()->Create(GetColor(), GetWidth());
  p->SetLineJoin(GetLineJoin());
  p->SetLineCap(GetLineCap());
  p->SetStyle(GetStyle());
  p->SetDashOffset(GetDashOffset());
  p->Mode = Mode;
  // Copied directly because the values are already relative to the width; SetDashes would divide
  // them a second time.
  p->Dashes = Dashes;
  return p;
}

void THtPen::Assign(const THtPen* ASource) {
  if (!ASource || ASource == this) return;
  // The virtual setters are used so that a derived pen can keep its own state in step.
  SetColor(ASource->GetColor());
  SetWidth(ASource->GetWidth());
  SetLineJoin(ASource->GetLineJoin());
  SetLineCap(ASource->GetLineCap());
  SetStyle(ASource->GetStyle());
  SetDashOffset(ASource->GetDashOffset());
  Mode = ASource->Mode;
  if (!ASource->Dashes.empty()) Dashes = ASource->Dashes;
}

// --- THtFont ----------------------------------------------------------------

THtFont::THtFont(THtFontCollection* AOwner, const String& AFamily, float AHeight,
                 THtFontStyles AStyle)
    : FSize(AHeight * 72 / 96),
      FHeight(AHeight),
      FFamily(AFamily),
      FStyle(AStyle),
      FOwner(AOwner),
      RealName(AFamily) {
  // FFamily keeps the name as requested, while RealName is decoded in place by the owner's canvas
  // class, or by the base canvas class without one. A height of 16 gives a size of 12.
  const THtCanvasClass* cc = AOwner && AOwner->CanvasClass() ? AOwner->CanvasClass()
                                                              : THtCanvas::StaticClass();
  cc->DecodeFontFamily(RealName);
}

THtFont::~THtFont() = default;

bool THtFont::GetWidth(const String& s, int AFirstChar, int ALength, float& W) const {
  // Written as a subtraction so that a large start plus length cannot overflow. In a string of 5,
  // start 4 with length 2 passes (3 > 3 is false) and length 3 fails.
  if (AFirstChar < 1 || ALength < 0 || AFirstChar - 1 > Length(s) - ALength) return false;
  return FWidths.Find(
      StringView(s).substr(static_cast<size_t>(AFirstChar - 1), static_cast<size_t>(ALength)), W);
}

void THtFont::AddWidth(const String& s, float W) { FWidths.Put(s, W); }

void THtFont::AddWidth(const String& s, int AFirstChar, int ALength, float W) {
  // A range outside s is dropped silently, by the same test as in GetWidth.
  if (AFirstChar < 1 || ALength < 0 || AFirstChar - 1 > Length(s) - ALength) return;
  FWidths.Put(StringView(s).substr(static_cast<size_t>(AFirstChar - 1), static_cast<size_t>(ALength)), W);
}

// --- TFontWidthCache --------------------------------------------------------

namespace {
// Starting the table on a 64-byte boundary keeps a 32-byte slot from straddling two cache lines.
// The same alignment must be passed when the table is freed.
constexpr std::align_val_t kSlotAlign{64};
}  // namespace

TFontWidthCache::~TFontWidthCache() {
  if (!FSlots) return;
  // kEmpty is the largest uint32_t and so also exceeds kInline; without the first test the unset
  // Heap of a free slot would be deleted.
  for (uint32_t i = 0; i <= FMask; ++i)
    if (FSlots[i].Len != kEmpty && FSlots[i].Len > static_cast<uint32_t>(kInline)) delete[] FSlots[i].Heap;
  ::operator delete[](FSlots, kSlotAlign);
}

// Linear probing from the home slot. FSlots must exist, and the loop ends because Put keeps a
// quarter of the slots free. Entries are never removed, so the first free slot proves that Key is
// absent.
TFontWidthCache::TSlot* TFontWidthCache::Probe(StringView Key) const {
  const uint32_t len = static_cast<uint32_t>(Key.size());
  const uint64_t h = HashChars(Key.data(), static_cast<int>(Key.size()));
  for (uint32_t i = static_cast<uint32_t>((h * 0x9E3779B97F4A7C15ull) >> FShift);; i = (i + 1) & FMask) {
    TSlot& s = FSlots[i];
    if (s.Len == kEmpty) return &s;
    if (s.Len == len && std::equal(Key.begin(), Key.end(), s.Key())) return &s;
  }
}

bool TFontWidthCache::Find(StringView Key, float& W) const {
  // Also covers the time before the first Put, when there is no table to probe.
  if (FCount == 0) return false;
  const TSlot* s = Probe(Key);
  if (s->Len == kEmpty) return false;
  W = s->Width;
  return true;
}

void TFontWidthCache::Put(StringView Key, float W) {
  // At most three quarters of the slots are taken, so probes stay short.
  if (!FSlots || 4 * (static_cast<int64_t>(FCount) + 1) > 3 * (static_cast<int64_t>(FMask) + 1)) Grow();
  // Probed only after a possible Grow, which moves the slots. With 4096 slots, 3072 entries fit
  // and the next Put doubles the table.
  TSlot* s = Probe(Key);
  if (s->Len == kEmpty) {
    const uint32_t len = static_cast<uint32_t>(Key.size());
    if (len <= static_cast<uint32_t>(kInline)) {
      std::copy(Key.begin(), Key.end(), s->Chars);
    } else {
      s->Heap = new Char[len];
      std::copy(Key.begin(), Key.end(), s->Heap);
    }
    // Len is set last: if the allocation above throws, the slot still counts as free.
    s->Len = len;
    ++FCount;
  }
  s->Width = W;
}

void TFontWidthCache::Grow() {
  TSlot* old = FSlots;
  const uint32_t oldCount = old ? FMask + 1 : 0;
  // The first table takes the words of a page or two without growing.
  const uint32_t count = oldCount ? oldCount * 2 : 4096;
  FSlots = static_cast<TSlot*>(::operator new[](count * sizeof(TSlot), kSlotAlign));
  // The memory is raw, and Probe recognises a free slot only by this mark.
  for (uint32_t i = 0; i < count; ++i) FSlots[i].Len = kEmpty;
  // FMask and FShift must describe the new table before Probe runs below. For 4096 slots they are
  // 4095 and 52, which leaves the top 12 bits of the product as index.
  FMask = count - 1;
  FShift = 64 - std::countr_zero(count);
  for (uint32_t i = 0; i < oldCount; ++i) {
    if (old[i].Len == kEmpty) continue;
    const StringView key(old[i].Key(), old[i].Len);
    *Probe(key) = old[i];
  }
  // The slots were copied whole, so long keys now belong to the new table and only the old array
  // is freed.
  if (old) ::operator delete[](old, kSlotAlign);
}

// --- Images -----------------------------------------------------------------

uint8_t DetectImageType(const uint8_t* b, size_t Count, uint8_t Previous) {
  if (!b || Count < 6) return Previous;
  if (b[0] == 0xFF && b[1] == 0xD8) return 3;
  if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G' && b[4] == 0x0D) return 4;
  if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return 5;
  if (b[0] == 'B' && b[1] == 'M') return 2;
  if (b[0] == '<' && (b[1] == 's' || b[1] == 'S') && (b[2] == 'v' || b[2] == 'V') &&
      (b[3] == 'g' || b[3] == 'G'))
    return 6;
  // Any XML declaration counts as SVG, whatever the root element is.
  if (b[0] == '<' && b[1] == '?' && b[2] == 'x' && b[3] == 'm' && b[4] == 'l') return 6;
  if (b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0) return 7;
  if ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M')) return 8;
  return Previous;
}

THtImage* THtImageClass::CreateFromString(const String& s) const {
  // The unique_ptr frees the image if loading raises.
  std::unique_ptr<THtImage> img(Create());
  if (!s.empty()) img->LoadFromString(s);
  return img.release();
}

THtImage* THtImageClass::CreateFromBytes(const THtBytes& b) const {
  std::unique_ptr<THtImage> img(Create());
  if (!b.empty()) img->LoadFromBytes(b, false);
  return img.release();
}

THtImage::~THtImage() {
  if (!ContentBorrowed) delete Content;
}

void THtImage::LoadFromString(const String& s) {
  THtBytes bytes(s.size());
  // A character above 0xFF has no single-byte form and becomes a question mark.
  for (size_t i = 0; i < s.size(); ++i) bytes[i] = s[i] <= 0xFF ? static_cast<uint8_t>(s[i]) : '?';
  LoadFromBytes(bytes, false);
}

void THtImage::LoadFromBytes(const THtBytes& ABytes, bool Deferred) {
  (void)Deferred;
  ImageType = DetectImageType(ABytes.data(), ABytes.size(), ImageType);
}

THtBytes THtImage::GetImageBytes() {
  TStream* st = GetStream();
  if (!st) return THtBytes();
  if (auto* ms = ObjectAs<TMemoryStream>(st)) {
    const auto& data = ms->Bytes();
    // The smaller of buffer length and stream size, so the copy stays within both. The stream's
    // position is not moved on this path.
    const size_t n = std::min(data.size(), static_cast<size_t>(std::max<int64_t>(ms->Size(), 0)));
    return THtBytes(data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
  }
  const int64_t size = st->Size();
  if (size <= 0) return THtBytes();
  THtBytes res(static_cast<size_t>(size));
  // Other streams are read from the start, which moves their position; a short read trims the
  // result.
  st->SetPosition(0);
  const int64_t got = st->Read(res.data(), size);
  res.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  return res;
}

// --- Bitmap -----------------------------------------------------------------

THtBitmap* THtBitmapClass::Create(int AWidth, int AHeight, bool DIB) const {
  (void)AWidth;
  (void)AHeight;
  (void)DIB;
  AbstractError();
}

THtBitmap::THtBitmap(int AWidth, int AHeight, bool DIB) {
  (void)AWidth;
  (void)AHeight;
  (void)DIB;
}

// --- Page -------------------------------------------------------------------

THtPage::THtPage(float AWidthMM, float AHeightMM, int ANumber, int ADPI)
    : Number(ANumber),
      WidthMM(AWidthMM),
      HeightMM(AHeightMM),
      WidthPx(RoundEven(ADPI * static_cast<double>(AWidthMM) / 25.4)),
      HeightPx(RoundEven(ADPI * static_cast<double>(AHeightMM) / 25.4)),
      DPI(ADPI),
      Orientation(AWidthMM > AHeightMM ? coLandscape : coPortrait) {}

THtBytes THtPage::AsMetaFileBytes() {
  throw Exception(u"Metafile is not implemented for class " + String(ClassName()));
}

TObject* THtPage::AsMetaFile() {
  throw Exception(u"Metafile is not implemented for class " + String(ClassName()));
}

}  // namespace ht
