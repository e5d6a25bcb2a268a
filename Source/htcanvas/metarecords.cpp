/*
 * Holds the record types behind a recording: each copies the arguments of one drawing call,
 * repeats the call on a target canvas in Draw, and, for most types, writes itself to a stream
 * behind a type tag. ReadMetaRecord reads the tag and passes the rest to the matching loader,
 * whose reads must follow the order of the writes field by field. In Draw, pens, brushes, paths,
 * fonts and images already of the target's class are used directly, and others are converted for
 * the call. Changes to shared or recorded objects for opacity or style are undone or set afresh,
 * so a record can be replayed repeatedly.
 */
#include "htcanvas/metarecords.h"

#include <cstring>
#include <memory>

#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htmlcss/background.h"
#include "htutils/colors.h"

namespace ht {

// Link, shadow and fill-image records are registered with the plain THtMetaCanvasRecClass, whose
// LoadFromStream returns null. ReadMetaRecord never picks these classes.
HT_IMPLEMENT_CLASS(THtMetaCanvasRec, THtMetaCanvasRecClass, TObject)
HT_IMPLEMENT_CLASS(THtMetaTextRec, THtMetaCanvasRecClassOf<THtMetaTextRec>, THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaTextExRec, THtMetaCanvasRecClassOf<THtMetaTextExRec>, THtMetaTextRec)
HT_IMPLEMENT_CLASS(THtMetaPathRec, THtMetaCanvasRecClassOf<THtMetaPathRec>, THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaLineRec, THtMetaCanvasRecClassOf<THtMetaLineRec>, THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaImageRec, THtMetaCanvasRecClassOf<THtMetaImageRec>, THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaFillImageRec, THtMetaCanvasRecClass, THtMetaImageRec)
HT_IMPLEMENT_CLASS(THtMetaMatrixRec, THtMetaCanvasRecClassOf<THtMetaMatrixRec>, THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaStateRec, THtMetaCanvasRecClassOf<THtMetaStateRec>, THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaClipRec, THtMetaCanvasRecClassOf<THtMetaClipRec>, THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaEllipseRec, THtMetaCanvasRecClassOf<THtMetaEllipseRec>,
                   THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaRectRec, THtMetaCanvasRecClassOf<THtMetaRectRec>, THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaLinkRec, THtMetaCanvasRecClass, THtMetaCanvasRec)
HT_IMPLEMENT_CLASS(THtMetaShadowRec, THtMetaCanvasRecClass, THtMetaCanvasRec)

// --- Stream fields ------------------------------------------------------------------
//
// Every count and length is checked against the bytes left, so a damaged
// stream fails with the stream's read error instead of reading past its end
// or allocating for a count it cannot hold.

namespace {

[[noreturn]] void ReadError() { throw EReadError(SReadError); }

int64_t Remaining(TStream& ST) { return ST.Size() - ST.Position(); }

// Reads an item count and rejects it when the items cannot fit in the rest of the stream: 100
// items of 4 bytes fail with 399 bytes left. The product is taken in 64 bits, since a count of
// 2^30 times 4 would overflow 32 bits. Callers can therefore size an array from the result before
// reading it.
int32_t ReadCount(TStream& ST, int64_t ItemSize) {
  const int32_t n = ST.ReadInt32();
  if (n < 0 || static_cast<int64_t>(n) * ItemSize > Remaining(ST)) ReadError();
  return n;
}

// Any non-zero byte counts as true, though WriteBool itself writes only 0 or 1.
bool ReadBool(TStream& ST) { return ST.ReadUInt8() != 0; }
void WriteBool(TStream& ST, bool V) { ST.WriteUInt8(V ? 1 : 0); }

template <class E>
E ReadEnum(TStream& ST) {
  const uint8_t v = ST.ReadUInt8();
  // Checked before the cast, so a damaged byte never becomes an enum value outside the declared
  // range.
  if (v >= EnumCount<E>()) ReadError();
  return static_cast<E>(v);
}

// The count is in 16-bit units, not bytes: "ab" is stored as the number 2 followed by 4 bytes.
// That is why ReadCount gets an item size of 2.
String ReadStr(TStream& ST) {
  const int32_t n = ReadCount(ST, 2);
  String s(static_cast<size_t>(n), u'\0');
  for (int32_t i = 0; i < n; ++i) s[static_cast<size_t>(i)] = ST.ReadUInt16();
  return s;
}

void WriteStr(TStream& ST, StringView S) {
  ST.WriteInt32(static_cast<int32_t>(S.size()));
  for (Char c : S) ST.WriteUInt16(c);
}

// The four values are edges, not a position and a size, and their order must match WriteRect.
TRectF ReadRect(TStream& ST) {
  TRectF r;
  r.Left = ST.ReadSingle();
  r.Top = ST.ReadSingle();
  r.Right = ST.ReadSingle();
  r.Bottom = ST.ReadSingle();
  return r;
}

void WriteRect(TStream& ST, const TRectF& R) {
  ST.WriteSingle(R.Left);
  ST.WriteSingle(R.Top);
  ST.WriteSingle(R.Right);
  ST.WriteSingle(R.Bottom);
}

THtMatrixData ReadMatrix(TStream& ST) {
  THtMatrixData m;
  for (float& v : m.Data) v = ST.ReadSingle();
  m.Flags = ReadEnum<THtMatrixFlag>(ST);
  // The flag byte is followed by three filler bytes. Their values are ignored, but they have to be
  // consumed or the next field would be read from the wrong place.
  uint8_t pad[3];
  ST.ReadBuffer(pad, 3);
  return m;
}

void WriteMatrix(TStream& ST, const THtMatrixData& M) {
  for (float v : M.Data) ST.WriteSingle(v);
  ST.WriteUInt8(static_cast<uint8_t>(M.Flags));
  const uint8_t pad[3] = {0, 0, 0};
  ST.WriteBuffer(pad, 3);
}

uint8_t FontStyleBits(THtFontStyles S) {
  return static_cast<uint8_t>(S.Bits().to_ulong() & 0x3F);
}

// Bits beyond the last style are dropped without an error, unlike the enum bytes, which ReadEnum
// rejects.
THtFontStyles FontStylesOf(uint8_t Bits) {
  THtFontStyles s;
  for (int i = 0; i < EnumCount<THtFontStyle>(); ++i)
    if (Bits & (1u << i)) s.Include(static_cast<THtFontStyle>(i));
  return s;
}

// A missing font still writes all three fields, because ReadFont consumes the same fields in
// either case.
void WriteFont(TStream& ST, THtFont* Font) {
  WriteStr(ST, Font ? StringView(Font->Family()) : StringView());
  ST.WriteSingle(Font ? Font->Height() : 0.0f);
  ST.WriteUInt8(Font ? FontStyleBits(Font->Style()) : 0);
}

// All the fields are read before a collection is looked for, so the stream stands at the next
// field even when the result is null. The given collection is preferred, then the shared one of
// the canvas class. The font returned comes from that collection and is not the record's to free.
THtFont* ReadFont(TStream& ST, const THtCanvasClass* CanvasClass,
                  THtFontCollection* FontCollection) {
  const String family = ReadStr(ST);
  const float height = ST.ReadSingle();
  const THtFontStyles style = FontStylesOf(ST.ReadUInt8());
  if (!FontCollection && CanvasClass) FontCollection = CanvasClass->SharedFontCollection();
  return FontCollection ? FontCollection->GetFont(family, height, style) : nullptr;
}

// Writes every field whatever the brush kind, so the layout does not depend on it. A null brush is
// written as one built from colour 0.
void WriteBrush(TStream& ST, const THtBrush* B) {
  static const THtBrush kNone(0u);
  if (!B) B = &kNone;
  ST.WriteUInt8(static_cast<uint8_t>(B->Kind));
  ST.WriteUInt32(B->Color());
  for (float v : {B->OffsetX, B->OffsetY, B->CX, B->CY, B->FX, B->FY, B->Radius})
    ST.WriteSingle(v);
  WriteMatrix(ST, B->Matrix);
  ST.WriteSingle(B->Angle);
  WriteRect(ST, B->GradientRect);
  WriteRect(ST, B->FillRect);
  ST.WriteInt32(static_cast<int32_t>(B->GradientColors.size()));
  for (uint32_t c : B->GradientColors) ST.WriteUInt32(c);
  ST.WriteInt32(static_cast<int32_t>(B->GradientPositions.size()));
  for (float p : B->GradientPositions) ST.WriteSingle(p);
}

// Reads the full layout first and only then creates the brush, so a damaged stream raises its
// error before there is a brush to free. The caller owns the result.
THtBrush* ReadBrush(TStream& ST, const THtCanvasClass* CanvasClass) {
  const THtBrushKind kind = ReadEnum<THtBrushKind>(ST);
  const uint32_t color = ST.ReadUInt32();
  // Holds OffsetX, OffsetY, CX, CY, FX, FY and Radius, in the order in which WriteBrush lists
  // them.
  float f[7];
  for (float& v : f) v = ST.ReadSingle();
  const THtMatrixData matrix = ReadMatrix(ST);
  const float angle = ST.ReadSingle();
  const TRectF gradientRect = ReadRect(ST);
  const TRectF fillRect = ReadRect(ST);
  TCardinalArray colors(static_cast<size_t>(ReadCount(ST, 4)));
  for (uint32_t& c : colors) c = ST.ReadUInt32();
  TSingleArray positions(static_cast<size_t>(ReadCount(ST, 4)));
  for (float& p : positions) p = ST.ReadSingle();
  const THtBrushClass* bc = CanvasClass->BrushClass();
  std::unique_ptr<THtBrush> b;
  switch (kind) {
    case hbGradient:
      // The two colours passed here only fill the parameters; the next call sets the real stops.
      // The smart pointer frees the brush if that call throws.
      b.reset(bc->CreateGradient(gradientRect, color, color, angle, fillRect));
      b->SetGradientColors(positions, colors);
      break;
    case hbRadial:
      b.reset(bc->CreateRadialGradient(f[0], f[1], f[2], f[3], f[4], f[5], f[6], matrix));
      b->SetGradientColors(positions, colors);
      break;
    default:
      b.reset(bc->Create(color));
      break;
  }
  return b.release();
}

// A null pen is written as one with colour 0 and width 0, so ReadPen always finds a complete pen.
void WritePen(TStream& ST, const THtPen* P) {
  static const THtPen kNone(0u, 0.0f);
  if (!P) P = &kNone;
  ST.WriteUInt8(static_cast<uint8_t>(P->LineJoin()));
  ST.WriteUInt8(static_cast<uint8_t>(P->LineCap()));
  ST.WriteUInt32(P->Color());
  ST.WriteSingle(P->Width());
  ST.WriteUInt8(static_cast<uint8_t>(P->Style()));
  ST.WriteSingle(P->DashOffset());
  ST.WriteUInt8(static_cast<uint8_t>(P->Mode));
  ST.WriteInt32(static_cast<int32_t>(P->Dashes.size()));
  for (float d : P->Dashes) ST.WriteSingle(d);
}

THtPen* ReadPen(TStream& ST, const THtCanvasClass* CanvasClass) {
  const THtLineJoin join = ReadEnum<THtLineJoin>(ST);
  const THtLineCap cap = ReadEnum<THtLineCap>(ST);
  const uint32_t color = ST.ReadUInt32();
  const float width = ST.ReadSingle();
  const THtPenStyle style = ReadEnum<THtPenStyle>(ST);
  const float dashOffset = ST.ReadSingle();
  const THtLineDrawMode mode = ReadEnum<THtLineDrawMode>(ST);
  // ReadCount limits the number of dashes to what the stream can still hold before the array is
  // allocated. The pen is created only after the last read.
  TSingleArray dashes(static_cast<size_t>(ReadCount(ST, 4)));
  for (float& d : dashes) d = ST.ReadSingle();
  std::unique_ptr<THtPen> p(CanvasClass->PenClass()->Create(color, width));
  // The pattern is stored as the pen keeps it (relative to the width).
  p->Dashes = std::move(dashes);
  p->SetStyle(style);
  p->SetLineJoin(join);
  p->SetLineCap(cap);
  p->SetDashOffset(dashOffset);
  p->Mode = mode;
  return p.release();
}

// 48 bytes in the layout of the text-style record, then the feature text.
void WriteTextStyle(TStream& ST, const THtTextStyle& S) {
  // Starts as zeros, so the bytes no field covers (15, 29 to 31 and 45 to 47) have a fixed value
  // and equal styles give equal output.
  uint8_t b[48] = {};
  auto putF = [&b](int Offset, float V) {
    uint32_t u;
    // Copies the bit pattern of the float; a cast would convert the number instead. The bytes then
    // go out lowest first whatever the machine's own order.
    std::memcpy(&u, &V, 4);
    for (int i = 0; i < 4; ++i) b[Offset + i] = static_cast<uint8_t>(u >> (8 * i));
  };
  auto putU = [&b](int Offset, uint32_t U) {
    // For U = 0x11223344 at offset 16, bytes 16 to 19 become 44, 33, 22, 11.
    for (int i = 0; i < 4; ++i) b[Offset + i] = static_cast<uint8_t>(U >> (8 * i));
  };
  putF(0, S.WordSpacing);
  putF(4, S.LetterSpacing);
  putF(8, S.Opacity);
  b[12] = static_cast<uint8_t>(S.Overflow);
  b[13] = S.Shadow ? 1 : 0;
  b[14] = S.RTL ? 1 : 0;
  putU(16, S.Color);
  putU(20, S.ShadowColor);
  putU(24, S.DecorationColor);
  b[28] = static_cast<uint8_t>(S.DecorationStyle);
  putF(32, S.ShadowX);
  putF(36, S.ShadowY);
  putF(40, S.ShadowBlur);
  b[44] = static_cast<uint8_t>(S.WritingMode);
  ST.WriteBuffer(b, 48);
  WriteStr(ST, S.FontFeatures);
}

// Reverses WriteTextStyle. The offsets must stay the same in both functions, and the feature text
// follows the 48-byte block.
THtTextStyle ReadTextStyle(TStream& ST) {
  uint8_t b[48];
  ST.ReadBuffer(b, 48);
  auto getU = [&b](int Offset) {
    uint32_t u = 0;
    // The cast comes before the shift, because a byte would otherwise be promoted to a signed int
    // and a shift by 24 could reach its sign bit.
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[Offset + i]) << (8 * i);
    return u;
  };
  auto getF = [&getU](int Offset) {
    const uint32_t u = getU(Offset);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  };
  // Does for the byte block what ReadEnum does for the stream: a value outside the enum raises the
  // read error before any cast.
  auto getE = [&b](int Offset, int Count) {
    if (b[Offset] >= Count) ReadError();
    return b[Offset];
  };
  THtTextStyle s;
  s.WordSpacing = getF(0);
  s.LetterSpacing = getF(4);
  s.Opacity = getF(8);
  s.Overflow = static_cast<TCSSTextOverflow>(getE(12, EnumCount<TCSSTextOverflow>()));
  s.Shadow = b[13] != 0;
  s.RTL = b[14] != 0;
  s.Color = getU(16);
  s.ShadowColor = getU(20);
  s.DecorationColor = getU(24);
  s.DecorationStyle =
      static_cast<TCSSTextDecorationStyle>(getE(28, EnumCount<TCSSTextDecorationStyle>()));
  s.ShadowX = getF(32);
  s.ShadowY = getF(36);
  s.ShadowBlur = getF(40);
  s.WritingMode = static_cast<TCSSWritingMode>(getE(44, EnumCount<TCSSWritingMode>()));
  s.FontFeatures = ReadStr(ST);
  return s;
}

// A path of the canvas class's path class read from its SVG text and flags.
THtPath* MakePath(const THtCanvasClass* CanvasClass, const String& Data, bool ForClip,
                  bool Winding) {
  std::unique_ptr<THtPath> p(CanvasClass->PathClass()->Create(ForClip));
  p->Parse(Data);
  p->SetFillModeWinding(Winding);
  return p.release();
}

// Gives empty text for a null path as well as for a path without a custom path behind it.
String PathData(const THtPath* P) {
  const THtCustomPath* cp = P ? P->CustomPath() : nullptr;
  return cp ? cp->AsString() : String();
}

// Fades an attribute object's colour for one call and puts it back after it.
class TBrushFade {
 public:
  // Changes the recorded brush itself and relies on the destructor to put it back, also when the
  // drawing call throws. Without that, two replays at opacity 0.5 would fade the brush twice.
  TBrushFade(THtBrush* B, float Opacity) : FBrush(B) {
    if (!B || Opacity == 1.0f) return;
    if (B->Kind == hbSolid) {
      FColor = B->Color();
      B->SetColor(ApplyOpacity(FColor, Opacity));
      FMode = 1;
    } else if (B->Kind == hbGradient) {
      FColors = B->GradientColors;
      FPositions = B->GradientPositions;
      // The stops are faded in a copy, while FColors keeps the originals for the destructor.
      TCardinalArray faded = FColors;
      for (uint32_t& c : faded) c = ApplyOpacity(c, Opacity);
      B->SetGradientColors(FPositions, faded);
      FMode = 2;
    }
  }
  ~TBrushFade() {
    if (FMode == 1)
      FBrush->SetColor(FColor);
    else if (FMode == 2)
      FBrush->SetGradientColors(FPositions, FColors);
  }
  // A copy would restore the brush a second time, possibly after a later change to it.
  TBrushFade(const TBrushFade&) = delete;
  TBrushFade& operator=(const TBrushFade&) = delete;

 private:
  THtBrush* FBrush;
  // Tells the destructor what to restore: 0 nothing, 1 the solid colour, 2 the gradient stops.
  int FMode = 0;
  uint32_t FColor = 0;
  TCardinalArray FColors;
  TSingleArray FPositions;
};

class TPenFade {
 public:
  TPenFade(THtPen* P, float Opacity) : FPen(P) {
    if (!P || Opacity == 1.0f) return;
    FColor = P->Color();
    P->SetColor(ApplyOpacity(FColor, Opacity));
    // Set only after the colour has been saved, so an unfaded or null pen is left alone by the
    // destructor.
    FActive = true;
  }
  ~TPenFade() {
    if (FActive) FPen->SetColor(FColor);
  }
  TPenFade(const TPenFade&) = delete;
  TPenFade& operator=(const TPenFade&) = delete;

 private:
  THtPen* FPen;
  bool FActive = false;
  uint32_t FColor = 0;
};

// Frees a converted brush unless it is the canvas's reusable solid brush.
struct TConvertedBrush {
  THtBrush* B;
  explicit TConvertedBrush(THtBrush* AB) : B(AB) {}
  ~TConvertedBrush() {
    // ConvertBrush creates gradient brushes anew but takes solid ones from the canvas, so the kind
    // shows who owns the object.
    if (B && B->Kind != hbSolid) delete B;
  }
  TConvertedBrush(const TConvertedBrush&) = delete;
  TConvertedBrush& operator=(const TConvertedBrush&) = delete;
};

// Sets a converted pen's style back after the call.
struct TConvertedPen {
  THtPen* P;
  explicit TConvertedPen(THtPen* AP) : P(AP) {}
  // The pen belongs to the canvas and is handed out again, so a dashed style left on it would show
  // up in later, unrelated lines. It is never deleted here.
  ~TConvertedPen() {
    if (P) P->SetStyle(hpsSolid);
  }
  TConvertedPen(const TConvertedPen&) = delete;
  TConvertedPen& operator=(const TConvertedPen&) = delete;
};

// True when colour and width do not describe the pen, so that a record has to keep a clone of it.
bool PenNeedsObject(const THtPen* P) { return P->Style() != hpsSolid || !P->Dashes.empty(); }

}  // namespace

// --- Base record ----------------------------------------------------------------

THtMetaCanvasRec* THtMetaCanvasRecClass::LoadFromStream(TStream& ST,
                                                        const THtCanvasClass* CanvasClass,
                                                        THtFontCollection* FontCollection) const {
  (void)ST;
  (void)CanvasClass;
  (void)FontCollection;
  return nullptr;
}

// Types with no stream form of their own write just this tag, so the record count at the head of a
// list still matches what follows.
void THtMetaCanvasRec::SavetoStream(TStream& ST) { ST.WriteUInt16(mtNone); }

// Builds a brush of the target's class from a recorded one, which must not be null. Gradients are
// new objects for the caller to free, while the solid brush comes from the canvas and must not be
// freed; TConvertedBrush handles both.
THtBrush* THtMetaCanvasRec::ConvertBrush(const THtBrush* Brush, THtCanvas* Canvas,
                                         float Opacity) {
  switch (Brush->Kind) {
    case hbGradient: {
      // The zero colours are replaced by the recorded stops on the next line.
      std::unique_ptr<THtBrush> b(
          Canvas->BrushClass()->CreateGradient(Brush->GradientRect, 0, 0, Brush->Angle,
                                               Brush->FillRect));
      b->SetGradientColors(Brush->GradientPositions, Brush->GradientColors);
      return b.release();
    }
    case hbRadial: {
      std::unique_ptr<THtBrush> b(Canvas->BrushClass()->CreateRadialGradient(
          Brush->OffsetX, Brush->OffsetY, Brush->CX, Brush->CY, Brush->FX, Brush->FY,
          Brush->Radius, Brush->Matrix));
      b->SetGradientColors(Brush->GradientPositions, Brush->GradientColors);
      return b.release();
    }
    default:
      return Canvas->GetBrush(ApplyOpacity(Brush->Color(), Opacity));
  }
}

// Dresses up a pen that the canvas lends out, so the result must not be deleted. Callers wrap it
// in TConvertedPen to set the style back after drawing.
THtPen* THtMetaCanvasRec::ConvertPen(const THtPen* Pen, THtCanvas* Canvas, float Opacity) {
  THtPen* p = Canvas->GetPen(ApplyOpacity(Pen->Color(), Opacity), Pen->Width());
  p->SetStyle(Pen->Style());
  p->SetLineJoin(Pen->LineJoin());
  p->SetLineCap(Pen->LineCap());
  p->SetDashOffset(Pen->DashOffset());
  p->Dashes = Pen->Dashes;
  return p;
}

// Passes Use a path the target canvas understands. The path is valid only during the call, so Use
// must not keep the pointer. Without a custom path behind it Use is not called, and nothing is
// drawn.
template <class F>
void THtMetaCanvasRec::WithTargetPath(const THtPath* Path, THtCanvas* Canvas, F Use) {
  const THtCustomPath* cp = Path ? Path->CustomPath() : nullptr;
  if (!cp) return;
  const THtPathClass* pc = Canvas->PathClass();
  // A target that works with custom paths directly takes the recorded one as it is, which saves
  // writing it out as text and parsing it again.
  if (pc == THtCustomPath::StaticClass()) {
    Use(static_cast<const THtPath*>(cp));
    return;
  }
  std::unique_ptr<THtPath> p(pc->Create(Path->ForClip()));
  p->Parse(cp->AsString());
  p->SetFillModeWinding(Path->FillModeWinding());
  Use(static_cast<const THtPath*>(p.get()));
}

// --- Text -------------------------------------------------------------------------

THtMetaTextRec::THtMetaTextRec(const String& s, const TRectF& AR, THtFont* AFont,
                               const THtTextStyle& ATextStyle)
    : Text(s), Font(AFont), R(AR), TextStyle(ATextStyle) {
  // Non-breaking spaces and line breaks become plain spaces one for one, so the length of the text
  // does not change.
  for (Char& c : Text)
    if (c == 0xA0 || c == u'\r' || c == u'\n') c = u' ';
  // The style is kept apart from the font because the font is shared: others may change its style
  // before the replay. PrepareFont and SavetoStream set it back.
  if (AFont) FontStyle = AFont->Style();
  UnderlineColor = ATextStyle.DecorationColor;
  Opacity = ATextStyle.Opacity;
}

// Brings the shared font into the recorded state and returns the one to draw with. SameClass turns
// false only when a font was fetched from the target's collection, which tells the caller to
// convert the fill and outline as well.
THtFont* THtMetaTextRec::PrepareFont(THtCanvas* Canvas, float AOpacity, bool& SameClass) {
  // Computed from the recorded opacity each time and not from the last result: 0.8 replayed at 0.5
  // gives 0.4, and gives 0.4 again on the next replay.
  TextStyle.Opacity = Opacity * AOpacity;
  SameClass = true;
  if (!Font) return nullptr;
  Font->SetStyle(FontStyle);
  Font->SetScale(1.0f);
  if (Canvas->FontClass() == Font->ClassType()) return Font;
  THtFontCollection* fc = Canvas->FontCollection();
  if (!fc) fc = Canvas->CanvasClass()->SharedFontCollection();
  // Without a collection of the target the recorded font is the only one.
  if (!fc) return Font;
  SameClass = false;
  // RealName, when set, is what the target's collection is asked for; the family is the fallback.
  const String& name = Font->RealName.empty() ? Font->Family() : Font->RealName;
  THtFont* f = fc->GetFont(name, Font->Height(), Font->Style());
  f->SetStyle(Font->Style());
  f->SetScale(Font->Scale());
  return f;
}

void THtMetaTextRec::Draw(THtCanvas* Canvas, float AOpacity) {
  // Tested before PrepareFont, so text outside the view costs no font lookup.
  if (!Canvas->DocumentRectInView(R)) return;
  bool same;
  THtFont* f = PrepareFont(Canvas, AOpacity, same);
  Canvas->DrawString(Text, R, f, TextStyle, 1, Length(Text));
}

void THtMetaTextRec::SavetoStream(TStream& ST) {
  ST.WriteUInt16(mtText);
  WriteStr(ST, Text);
  // WriteFont takes the style from the font object, which other records may have changed since.
  if (Font) Font->SetStyle(FontStyle);
  WriteFont(ST, Font);
  WriteBool(ST, RTL);
  WriteBool(ST, Ellipsis);
  WriteRect(ST, R);
  ST.WriteUInt32(UnderlineColor);
  ST.WriteSingle(Opacity);
  WriteTextStyle(ST, TextStyle);
}

// Mirrors SavetoStream from behind the tag, which ReadMetaRecord has already consumed. The loader
// of the extended text record uses it too.
void THtMetaTextRec::ReadPayload(TStream& ST, const THtCanvasClass* CanvasClass,
                                 THtFontCollection* FontCollection) {
  Text = ReadStr(ST);
  Font = ReadFont(ST, CanvasClass, FontCollection);
  if (Font) FontStyle = Font->Style();
  RTL = ReadBool(ST);
  Ellipsis = ReadBool(ST);
  R = ReadRect(ST);
  UnderlineColor = ST.ReadUInt32();
  Opacity = ST.ReadSingle();
  TextStyle = ReadTextStyle(ST);
}

THtMetaCanvasRec* THtMetaTextRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                       THtFontCollection* FontCollection) {
  // Owned by the smart pointer while the fields are read, so a read error frees the half-filled
  // record. The other loaders work the same way.
  std::unique_ptr<THtMetaTextRec> r(new THtMetaTextRec());
  r->ReadPayload(ST, CanvasClass, FontCollection);
  return r.release();
}

THtMetaTextExRec::THtMetaTextExRec(const String& s, const TRectF& R, THtFont* Font,
                                   const THtTextStyle& TextStyle, const TSingleArray& ASpacing,
                                   const THtBrush* AFill, const THtPen* AStroke)
    : THtMetaTextRec(s, R, Font, TextStyle), Spacing(ASpacing) {
  // HasFill and Fill together tell three cases apart: no fill, a solid fill kept as FillColor, and
  // another brush kept as a clone. HasStroke and Stroke do the same for the outline.
  HasFill = AFill != nullptr;
  if (AFill) {
    if (AFill->Kind != hbSolid)
      Fill = AFill->Clone();
    else
      FillColor = AFill->Color();
  }
  HasStroke = AStroke != nullptr;
  if (AStroke) {
    if (PenNeedsObject(AStroke)) {
      Stroke = AStroke->Clone();
    } else {
      StrokeColor = AStroke->Color();
      StrokeWidth = AStroke->Width();
    }
  }
}

THtMetaTextExRec::~THtMetaTextExRec() {
  delete Fill;
  delete Stroke;
}

void THtMetaTextExRec::Draw(THtCanvas* Canvas, float AOpacity) {
  if (!Canvas->DocumentRectInView(R)) return;
  bool same;
  THtFont* f = PrepareFont(Canvas, AOpacity, same);
  if (same) {
    // A kept clone is used as it is; a plain colour goes through the canvas's own brush. Null
    // means the text has no separate fill.
    THtBrush* fill = Fill ? Fill : (HasFill ? Canvas->GetBrush(FillColor) : nullptr);
    THtPen* stroke =
        Stroke ? Stroke : (HasStroke ? Canvas->GetPen(StrokeColor, StrokeWidth) : nullptr);
    Canvas->DrawStringEx(Text, R, f, TextStyle, Spacing, fill, stroke, 1, Length(Text));
    return;
  }
  TConvertedBrush fill(Fill ? ConvertBrush(Fill, Canvas, AOpacity)
                            : (HasFill ? Canvas->GetBrush(FillColor) : nullptr));
  THtPen* stroke = HasStroke && !Stroke ? Canvas->GetPen(StrokeColor, StrokeWidth) : nullptr;
  // Holds a pen only when a cloned one was recorded. A pen made from plain colour and width stays
  // in stroke and needs no resetting.
  TConvertedPen converted(Stroke ? ConvertPen(Stroke, Canvas, AOpacity) : nullptr);
  if (converted.P) stroke = converted.P;
  Canvas->DrawStringEx(Text, R, f, TextStyle, Spacing, fill.B, stroke, 1, Length(Text));
}

THtMetaCanvasRec* THtMetaTextExRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                         THtFontCollection* FontCollection) {
  std::unique_ptr<THtMetaTextExRec> r(new THtMetaTextExRec());
  r->ReadPayload(ST, CanvasClass, FontCollection);
  return r.release();
}

// --- Path -------------------------------------------------------------------------

THtMetaPathRec::THtMetaPathRec(const THtPath* APath, const THtBrush* ABrush, const THtPen* APen,
                               bool AFill)
    : Fill(AFill) {
  // The clones stay in smart pointers until all of them exist. If a later clone throws, the
  // destructor of the unfinished record does not run, and raw members would leak.
  std::unique_ptr<THtPath> p(APath ? APath->Clone() : nullptr);
  std::unique_ptr<THtBrush> b(ABrush ? ABrush->Clone() : nullptr);
  std::unique_ptr<THtPen> pen(APen ? APen->Clone() : nullptr);
  // Kept so that Draw can drop a path outside the view without touching the path itself.
  if (p) p->GetBounds(Bounds, nullptr);
  Path = p.release();
  Brush = b.release();
  Pen = pen.release();
}

THtMetaPathRec::~THtMetaPathRec() {
  delete Path;
  delete Brush;
  delete Pen;
}

void THtMetaPathRec::Draw(THtCanvas* Canvas, float AOpacity) {
  if (!Path || !Canvas->DocumentRectInView(Bounds)) return;
  // Direct drawing needs both the path and its brush or pen to be of the target's classes. If
  // either differs, the attribute is converted and the path goes through WithTargetPath.
  const bool samePath = Canvas->PathClass() == Path->ClassType();
  if (Fill) {
    if (!Brush) return;
    if (samePath && Canvas->BrushClass() == Brush->ClassType()) {
      TBrushFade fade(Brush, AOpacity);
      Canvas->FillPath(Brush, Path);
      return;
    }
    TConvertedBrush b(ConvertBrush(Brush, Canvas, AOpacity));
    WithTargetPath(Path, Canvas, [&](const THtPath* P) { Canvas->FillPath(b.B, P); });
  } else {
    if (!Pen) return;
    if (samePath && Canvas->PenClass() == Pen->ClassType()) {
      TPenFade fade(Pen, AOpacity);
      Canvas->DrawPath(Pen, Path);
      return;
    }
    TConvertedPen p(ConvertPen(Pen, Canvas, AOpacity));
    WithTargetPath(Path, Canvas, [&](const THtPath* P) { Canvas->DrawPath(p.P, P); });
  }
}

void THtMetaPathRec::SavetoStream(TStream& ST) {
  ST.WriteUInt16(mtPath);
  WriteStr(ST, PathData(Path));
  WriteBool(ST, Path && Path->ForClip());
  WriteBool(ST, Path && Path->FillModeWinding());
  WriteBool(ST, Fill);
  // Only the brush or the pen is stored, and the Fill flag just written tells the loader which one
  // to expect.
  if (Fill)
    WriteBrush(ST, Brush);
  else
    WritePen(ST, Pen);
}

THtMetaCanvasRec* THtMetaPathRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                       THtFontCollection* FontCollection) {
  (void)FontCollection;
  std::unique_ptr<THtMetaPathRec> r(new THtMetaPathRec());
  const String data = ReadStr(ST);
  const bool forClip = ReadBool(ST);
  const bool winding = ReadBool(ST);
  r->Fill = ReadBool(ST);
  if (r->Fill)
    r->Brush = ReadBrush(ST, CanvasClass);
  else
    r->Pen = ReadPen(ST, CanvasClass);
  r->Path = MakePath(CanvasClass, data, forClip, winding);
  // The bounds are not in the stream, so they are measured again; without them Draw would test the
  // wrong area.
  r->Path->GetBounds(r->Bounds, nullptr);
  return r.release();
}

// --- Line -------------------------------------------------------------------------

THtMetaLineRec::THtMetaLineRec(const THtPen* APen, float ax1, float ay1, float ax2, float ay2)
    : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {
  if (APen) {
    // A plain THtPen filled by Assign, not a clone of the caller's pen class. With a null pen the
    // record still gets a pen, of colour 0 and width 0.
    Pen = new THtPen(APen->Color(), APen->Width());
    Pen->Assign(APen);
  } else {
    Pen = new THtPen(0, 0);
  }
}

THtMetaLineRec::~THtMetaLineRec() { delete Pen; }

void THtMetaLineRec::Draw(THtCanvas* Canvas, float AOpacity) {
  if (!Pen) return;
  THtPen* p = Canvas->GetPen(Pen->Color(), Pen->Width());
  p->Assign(Pen);
  // Set after Assign, which would otherwise overwrite the faded colour. The recorded pen is not
  // changed, so there is nothing to restore.
  p->SetColor(ApplyOpacity(Pen->Color(), AOpacity));
  Canvas->DrawLine(p, x1, y1, x2, y2);
}

void THtMetaLineRec::SavetoStream(TStream& ST) {
  ST.WriteUInt16(mtLine);
  for (float v : {x1, y1, x2, y2}) ST.WriteSingle(v);
  WritePen(ST, Pen);
}

THtMetaCanvasRec* THtMetaLineRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                       THtFontCollection* FontCollection) {
  (void)FontCollection;
  std::unique_ptr<THtMetaLineRec> r(new THtMetaLineRec());
  r->x1 = ST.ReadSingle();
  r->y1 = ST.ReadSingle();
  r->x2 = ST.ReadSingle();
  r->y2 = ST.ReadSingle();
  r->Pen = ReadPen(ST, CanvasClass);
  return r.release();
}

// --- Image ------------------------------------------------------------------------

THtMetaImageRec::THtMetaImageRec(THtImage* AImage, const TRectF& ARSource, const TRectF& ARDest,
                                 float AOpacity)
    : Image(AImage), RSource(ARSource), RDest(ARDest), Opacity(AOpacity) {}

THtMetaImageRec::~THtMetaImageRec() {
  // Only an image created by Load belongs to the record; one passed to the constructor stays the
  // caller's.
  if (FImageSelfCreated) delete Image;
}

// Asks the live image first and falls back to the bytes kept by Load or Unify.
THtBytes THtMetaImageRec::EncodedBytes() const {
  if (Image) {
    THtBytes b = Image->GetImageBytes();
    if (!b.empty()) return b;
  }
  return ImageData;
}

// Decodes the encoded bytes again into an image of the target's class, for the caller to free.
// Returns null when there are no bytes to work from.
THtImage* THtMetaImageRec::TargetImage(THtCanvas* Canvas) const {
  const THtBytes bytes = EncodedBytes();
  if (bytes.empty()) return nullptr;
  std::unique_ptr<THtImage> img(Canvas->ImageClass()->CreateFromBytes(bytes));
  if (Image) {
    // Carries over the size set on the recorded image, which may differ from the one in the
    // encoded data.
    img->Width = Image->Width;
    img->Height = Image->Height;
  }
  return img.release();
}

void THtMetaImageRec::Draw(THtCanvas* Canvas, float AOpacity) {
  if (!Canvas->DocumentRectInView(RDest)) return;
  // A recorded picture (a page or a drawing made from HTML) has no encoded
  // bytes: any canvas draws it by replaying its recording.
  if (Image && (Canvas->ImageClass() == Image->ClassType() || Image->Content)) {
    Canvas->DrawImage(Image, RDest, Opacity * AOpacity);
    return;
  }
  std::unique_ptr<THtImage> img(TargetImage(Canvas));
  if (img && img->EnsureDecoded()) Canvas->DrawImage(img.get(), RDest, Opacity * AOpacity);
}

// Ends the dependence on the image object: its encoded bytes are copied out first, then the image
// is freed if the record created it, or simply forgotten. Later draws build their image from
// ImageData through TargetImage.
void THtMetaImageRec::Unify() {
  if (!Image) return;
  THtBytes b = Image->GetImageBytes();
  if (!b.empty()) ImageData = std::move(b);
  if (FImageSelfCreated) delete Image;
  Image = nullptr;
  FImageSelfCreated = false;
}

void THtMetaImageRec::SavetoStream(TStream& ST) {
  ST.WriteUInt16(mtImage);
  WriteRect(ST, RSource);
  WriteRect(ST, RDest);
  ST.WriteSingle(Opacity);
  // Kept bytes win over the live image here, so a loaded record writes back exactly the bytes it
  // was read with.
  const THtBytes bytes = ImageData.empty() && Image ? Image->GetImageBytes() : ImageData;
  ST.WriteInt32(static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) ST.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

THtMetaCanvasRec* THtMetaImageRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                        THtFontCollection* FontCollection) {
  (void)FontCollection;
  std::unique_ptr<THtMetaImageRec> r(new THtMetaImageRec());
  r->RSource = ReadRect(ST);
  r->RDest = ReadRect(ST);
  r->Opacity = ST.ReadSingle();
  // The size has been checked against the rest of the stream, so a damaged length cannot cause a
  // huge allocation.
  r->ImageData.resize(static_cast<size_t>(ReadCount(ST, 1)));
  if (!r->ImageData.empty())
    ST.ReadBuffer(r->ImageData.data(), static_cast<int64_t>(r->ImageData.size()));
  r->Image = CanvasClass->ImageClass()->CreateFromBytes(r->ImageData);
  // Marks the image just created as the record's own, so the destructor or Unify frees it.
  r->FImageSelfCreated = true;
  return r.release();
}

THtMetaFillImageRec::THtMetaFillImageRec(const TRectF& AR, THtImage* AImage, float AOriginDeltaX,
                                         float AOriginDeltaY,
                                         const TElementBackground* ABackground, float AOpacity,
                                         float ARadius)
    : THtMetaImageRec(AImage,
                      AImage ? TRectF{0, 0, static_cast<float>(AImage->Width),
                                      static_cast<float>(AImage->Height)}
                             : TRectF{},
                      AR, AOpacity),
      OriginDeltaX(AOriginDeltaX),
      OriginDeltaY(AOriginDeltaY),
      Radius(ARadius) {
  if (!ABackground) return;
  // A private copy that no longer depends on the element's style: the
  // lengths become pixels, and nothing keeps pointing at the style or at
  // the element's box.
  Background = new TElementBackground;
  Background->Assign(ABackground);
  // The two arrays run in parallel, so entry i must name the same measure in both. A new length
  // has to be added to both at the same place.
  const TMeasure* sources[] = {&ABackground->SizeWidth, &ABackground->SizeHeight, &ABackground->PositionX,
                               &ABackground->PositionY};
  TMeasure* copies[] = {&Background->SizeWidth, &Background->SizeHeight, &Background->PositionX,
                        &Background->PositionY};
  for (int i = 0; i < 4; ++i) {
    TMeasure* m = copies[i];
    if (!m->Auto()) {
      // Converted on the source, which is bound to the style (zoom, font).
      // The side flags (left, center, right ...) stay for the painter.
      const float px = sources[i]->ToPixels();
      // A length that ToPixels turns into 24 is stored as 24 with unit muPX. The mfZero flag is
      // then matched to the new value, because the copied flag described the old one.
      m->FValue = px;
      m->FMUnit = muPX;
      if (px == 0)
        m->Flags.Include(mfZero);
      else
        m->Flags.Exclude(mfZero);
    }
    // Done for automatic lengths as well: they keep their value, but must not go on pointing at
    // the style.
    m->Style = nullptr;
    m->Parent = nullptr;
    m->Calc = nullptr;
  }
  TGradient& g = Background->Gradient;
  // The gradient centre keeps its value and unit; only the pointers are cut.
  for (TMeasure* m : {&g.CenterX, &g.CenterY}) {
    m->Style = nullptr;
    m->Parent = nullptr;
    m->Calc = nullptr;
  }
  if (g.Stops) {
    // The stops are held by a shared pointer, so the assignment above left the copy and the source
    // on the same list. They are duplicated first, or clearing the pointers would change the
    // element's own gradient.
    auto stops = std::make_shared<TGradientStops>(*g.Stops);
    for (TGradientStop& s : *stops) {
      s.Position.Style = nullptr;
      s.Position.Parent = nullptr;
      s.Position.Calc = nullptr;
    }
    g.Stops = std::move(stops);
  }
}

THtMetaFillImageRec::~THtMetaFillImageRec() { delete Background; }

// Chooses the image as the plain image record does: the recorded one if the target can draw it,
// otherwise a temporary one decoded for this call.
void THtMetaFillImageRec::Draw(THtCanvas* Canvas, float AOpacity) {
  if (Image && (Canvas->ImageClass() == Image->ClassType() || Image->Content)) {
    Canvas->FillImage(RDest, Image, OriginDeltaX, OriginDeltaY, Background, Opacity * AOpacity,
                      Radius);
    return;
  }
  std::unique_ptr<THtImage> img(TargetImage(Canvas));
  if (img)
    Canvas->FillImage(RDest, img.get(), OriginDeltaX, OriginDeltaY, Background,
                      Opacity * AOpacity, Radius);
}

// --- Matrix and state ---------------------------------------------------------------

void THtMetaMatrixRec::Draw(THtCanvas* Canvas, float AOpacity) {
  (void)AOpacity;
  // Passing true combines M with the matrix the target already has. BuildMultipages depends on
  // this: the matrix placed before a page's records scales and moves them all.
  Canvas->MatrixTransform(M, true);
}

void THtMetaMatrixRec::SavetoStream(TStream& ST) {
  ST.WriteUInt16(mtMatrix);
  WriteMatrix(ST, M);
}

THtMetaCanvasRec* THtMetaMatrixRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                         THtFontCollection* FontCollection) {
  (void)CanvasClass;
  (void)FontCollection;
  return new THtMetaMatrixRec(ReadMatrix(ST));
}

void THtMetaStateRec::Draw(THtCanvas* Canvas, float AOpacity) {
  (void)AOpacity;
  if (Save)
    Canvas->SaveState();
  else
    Canvas->RestoreState();
}

void THtMetaStateRec::SavetoStream(TStream& ST) {
  ST.WriteUInt16(mtState);
  WriteBool(ST, Save);
}

THtMetaCanvasRec* THtMetaStateRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                        THtFontCollection* FontCollection) {
  (void)CanvasClass;
  (void)FontCollection;
  return new THtMetaStateRec(ReadBool(ST));
}

// --- Clip -------------------------------------------------------------------------

THtMetaClipRec::THtMetaClipRec(const TRectF& AClip, const THtPath* APath)
    : Clip(AClip), Path(APath ? APath->Clone() : nullptr) {}

THtMetaClipRec::~THtMetaClipRec() { delete Path; }

void THtMetaClipRec::Draw(THtCanvas* Canvas, float AOpacity) {
  (void)AOpacity;
  // The rectangle counts only when there is no path; a record made from a path carries an empty
  // one.
  if (!Path) {
    Canvas->IntersectClip(Clip);
  } else if (Canvas->PathClass() == Path->ClassType()) {
    Canvas->IntersectClip(Path);
  } else {
    WithTargetPath(Path, Canvas, [&](const THtPath* P) { Canvas->IntersectClip(P); });
  }
}

void THtMetaClipRec::SavetoStream(TStream& ST) {
  ST.WriteUInt16(mtClip);
  // Written even for a path clip, so the rectangle always comes before the flag and Load can read
  // it unconditionally.
  WriteRect(ST, Clip);
  WriteBool(ST, Path != nullptr);
  if (Path) {
    WriteStr(ST, PathData(Path));
    WriteBool(ST, Path->ForClip());
    WriteBool(ST, Path->FillModeWinding());
  }
}

THtMetaCanvasRec* THtMetaClipRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                       THtFontCollection* FontCollection) {
  (void)FontCollection;
  std::unique_ptr<THtMetaClipRec> r(new THtMetaClipRec());
  r->Clip = ReadRect(ST);
  if (ReadBool(ST)) {
    const String data = ReadStr(ST);
    const bool forClip = ReadBool(ST);
    const bool winding = ReadBool(ST);
    r->Path = MakePath(CanvasClass, data, forClip, winding);
  }
  return r.release();
}

// --- Ellipse ------------------------------------------------------------------------

THtMetaEllipseRec::THtMetaEllipseRec(float ax, float ay, float aw, float ah,
                                     const THtBrush* ABrush, const THtPen* APen)
    : X(ax), Y(ay), w(aw), h(ah) {
  // Held by a smart pointer while the pen is cloned, so a failure there does not leak the brush.
  std::unique_ptr<THtBrush> b(ABrush ? ABrush->Clone() : nullptr);
  Pen = APen ? APen->Clone() : nullptr;
  Brush = b.release();
}

THtMetaEllipseRec::~THtMetaEllipseRec() {
  delete Brush;
  delete Pen;
}

void THtMetaEllipseRec::Draw(THtCanvas* Canvas, float AOpacity) {
  // The fill is drawn before the outline, which keeps the outline on top when a record has both.
  if (Brush) {
    if (Canvas->BrushClass() == Brush->ClassType()) {
      TBrushFade fade(Brush, AOpacity);
      Canvas->FillEllipse(Brush, X, Y, w, h);
    } else {
      TConvertedBrush b(ConvertBrush(Brush, Canvas, AOpacity));
      Canvas->FillEllipse(b.B, X, Y, w, h);
    }
  }
  if (Pen) {
    if (Canvas->PenClass() == Pen->ClassType()) {
      TPenFade fade(Pen, AOpacity);
      Canvas->DrawEllipse(Pen, X, Y, w, h);
    } else {
      TConvertedPen p(ConvertPen(Pen, Canvas, AOpacity));
      Canvas->DrawEllipse(p.P, X, Y, w, h);
    }
  }
}

void THtMetaEllipseRec::SavetoStream(TStream& ST) {
  ST.WriteUInt16(mtEllipse);
  for (float v : {X, Y, w, h}) ST.WriteSingle(v);
  // The flag selects brush or pen for the loader. Records made by the canvas have only one of the
  // two, as filling and outlining are separate calls.
  WriteBool(ST, Brush != nullptr);
  if (Brush)
    WriteBrush(ST, Brush);
  else
    WritePen(ST, Pen);
}

THtMetaCanvasRec* THtMetaEllipseRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                          THtFontCollection* FontCollection) {
  (void)FontCollection;
  std::unique_ptr<THtMetaEllipseRec> r(new THtMetaEllipseRec());
  r->X = ST.ReadSingle();
  r->Y = ST.ReadSingle();
  r->w = ST.ReadSingle();
  r->h = ST.ReadSingle();
  if (ReadBool(ST))
    r->Brush = ReadBrush(ST, CanvasClass);
  else
    r->Pen = ReadPen(ST, CanvasClass);
  return r.release();
}

// --- Rectangle ----------------------------------------------------------------------

THtMetaRectRec::THtMetaRectRec(float AX, float AY, float AW, float AH, const THtBrush* ABrush,
                               const THtPen* APen)
    : X(AX), Y(AY), w(AW), h(AH) {
  // Plain colours keep no objects: they replay through the target's
  // reusable pen and brush.
  std::unique_ptr<THtBrush> b;
  std::unique_ptr<THtPen> p;
  // Fill and Stroke say what to draw, and Brush and Pen only how. A set flag with a null object
  // means that the plain colour fields apply.
  if (ABrush) {
    Fill = true;
    if (ABrush->Kind != hbSolid)
      b.reset(ABrush->Clone());
    else
      BrushColor = ABrush->Color();
  }
  if (APen) {
    Stroke = true;
    if (PenNeedsObject(APen)) {
      p.reset(APen->Clone());
    } else {
      PenColor = APen->Color();
      PenWidth = APen->Width();
    }
  }
  Brush = b.release();
  Pen = p.release();
}

THtMetaRectRec::~THtMetaRectRec() {
  delete Pen;
  delete Brush;
}

void THtMetaRectRec::Draw(THtCanvas* Canvas, float AOpacity) {
  // The record keeps a size and the view test takes edges: X = 10, Y = 20, w = 30, h = 40 gives
  // the rectangle 10, 20, 40, 60.
  if (!Canvas->DocumentRectInView(TRectF{X, Y, X + w, Y + h})) return;
  const TRectF r{X, Y, X + w, Y + h};
  if (Fill) {
    // Keeps the choice between the rounded and the plain call in one place for the three ways of
    // getting a brush below. The stroke lambda does the same for pens.
    auto fill = [&](THtBrush* B) {
      if (Rounded)
        Canvas->FillRoundRect(B, r, Rx, Ry);
      else
        Canvas->FillRectangle(B, X, Y, w, h);
    };
    if (!Brush) {
      fill(Canvas->GetBrush(ApplyOpacity(BrushColor, AOpacity)));
    } else if (Canvas->BrushClass() == Brush->ClassType()) {
      // Lives until the end of this branch, so the brush is restored only after it has been used.
      TBrushFade fade(Brush, AOpacity);
      fill(Brush);
    } else {
      TConvertedBrush b(ConvertBrush(Brush, Canvas, AOpacity));
      fill(b.B);
    }
  }
  if (Stroke) {
    auto stroke = [&](THtPen* P) {
      if (Rounded)
        Canvas->RoundRect(P, r, Rx, Ry);
      else
        Canvas->DrawRectangle(P, X, Y, w, h);
    };
    if (!Pen) {
      stroke(Canvas->GetPen(ApplyOpacity(PenColor, AOpacity), PenWidth));
    } else if (Canvas->PenClass() == Pen->ClassType()) {
      TPenFade fade(Pen, AOpacity);
      stroke(Pen);
    } else {
      TConvertedPen p(ConvertPen(Pen, Canvas, AOpacity));
      stroke(p.P);
    }
  }
}

void THtMetaRectRec::SavetoStream(TStream& ST) {
  ST.WriteUInt16(mtRect);
  for (float v : {X, Y, w, h, Rx, Ry}) ST.WriteSingle(v);
  WriteBool(ST, Rounded);
  WriteBool(ST, Fill);
  if (Fill) {
    // A second flag separates a full brush from a bare colour, so plain rectangles take 4 bytes
    // here. The pen branch does the same with colour and width.
    WriteBool(ST, Brush != nullptr);
    if (Brush)
      WriteBrush(ST, Brush);
    else
      ST.WriteUInt32(BrushColor);
  } else {
    WriteBool(ST, Pen != nullptr);
    if (Pen) {
      WritePen(ST, Pen);
    } else {
      ST.WriteUInt32(PenColor);
      ST.WriteSingle(PenWidth);
    }
  }
}

THtMetaCanvasRec* THtMetaRectRec::Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                       THtFontCollection* FontCollection) {
  (void)FontCollection;
  std::unique_ptr<THtMetaRectRec> r(new THtMetaRectRec());
  r->X = ST.ReadSingle();
  r->Y = ST.ReadSingle();
  r->w = ST.ReadSingle();
  r->h = ST.ReadSingle();
  r->Rx = ST.ReadSingle();
  r->Ry = ST.ReadSingle();
  r->Rounded = ReadBool(ST);
  r->Fill = ReadBool(ST);
  if (r->Fill) {
    if (ReadBool(ST))
      r->Brush = ReadBrush(ST, CanvasClass);
    else
      r->BrushColor = ST.ReadUInt32();
  } else {
    // The stream has no stroke flag: a rectangle that is not filled is an outline. Without this
    // line Draw would skip the loaded record.
    r->Stroke = true;
    if (ReadBool(ST)) {
      r->Pen = ReadPen(ST, CanvasClass);
    } else {
      r->PenColor = ST.ReadUInt32();
      r->PenWidth = ST.ReadSingle();
    }
  }
  return r.release();
}

// --- Link and shadow ------------------------------------------------------------------

void THtMetaLinkRec::Draw(THtCanvas* Canvas, float AOpacity) {
  (void)AOpacity;
  Canvas->DrawLink(R, Href, IsAnchor);
}

// Keeps the path as text and not as a clone, so there is no path object to free and the replay
// does not depend on the class it was recorded with.
THtMetaShadowRec::THtMetaShadowRec(const THtPath* APath, const THtShadowProps& AProps)
    : FPathData(PathData(APath)), FProps(AProps) {}

void THtMetaShadowRec::Draw(THtCanvas* Canvas, float AOpacity) {
  (void)AOpacity;
  if (FPathData.empty()) {
    Canvas->DrawShadow(nullptr, FProps);
    return;
  }
  // Built afresh in the target's path class for each replay and freed after the call.
  std::unique_ptr<THtPath> p(Canvas->PathClass()->Create(false));
  p->Parse(FPathData);
  p->EndPath();
  Canvas->DrawShadow(p.get(), FProps);
}

// --- Stream reader --------------------------------------------------------------------

THtMetaCanvasRec* ReadMetaRecord(TStream& ST, const THtCanvasClass* CanvasClass,
                                 THtFontCollection* FontCollection) {
  // The tag alone decides how the following bytes are read. Records carry no length, so one with
  // an unknown tag cannot be skipped and raises the read error.
  const uint16_t tag = ST.ReadUInt16();
  const THtMetaCanvasRecClass* cls;
  switch (tag) {
    case mtNone: return nullptr;
    case mtText: cls = THtMetaTextRec::StaticClass(); break;
    case mtPath: cls = THtMetaPathRec::StaticClass(); break;
    case mtLine: cls = THtMetaLineRec::StaticClass(); break;
    case mtImage: cls = THtMetaImageRec::StaticClass(); break;
    case mtMatrix: cls = THtMetaMatrixRec::StaticClass(); break;
    case mtState: cls = THtMetaStateRec::StaticClass(); break;
    case mtClip: cls = THtMetaClipRec::StaticClass(); break;
    case mtEllipse: cls = THtMetaEllipseRec::StaticClass(); break;
    case mtRect: cls = THtMetaRectRec::StaticClass(); break;
    default: ReadError();
  }
  // The class object creates the record, which the caller then owns. CanvasClass supplies the
  // pens, brushes, paths and images of what is loaded.
  return cls->LoadFromStream(ST, CanvasClass, FontCollection);
}

}  // namespace ht
