/*
 * Turns encoded picture bytes into a framework bitmap ready for drawing, and steps through GIF
 * frames. Loading stores the bytes in FStream and clears the old state; Decode then runs at once
 * or later from EnsureDecoded, and sets Loaded only when a bitmap came out. A GIF takes a longer
 * path: the GIF image composes a frame in its own buffer, and TFMXGIFBitmap converts that into
 * premultiplied pixels. AdvanceFrame only moves FFrame, while SyncFrame, which must run before
 * drawing, composes that frame and notes it in FShownFrame.
 */
#include "htcanvasfmx/imagefmx.h"

#include <algorithm>
#include <cstring>

#include "base/exceptions.h"
#include "framework/codecs.h"
#include "htcanvasfmx/imagecodecs.h"

namespace ht {

HT_IMPLEMENT_CLASS(TFMXGIFBitmap, TGifBitmapClassOf<TFMXGIFBitmap>, TGifBitmap)
HT_IMPLEMENT_CLASS(THtImageFMX, THtImageClassOf<THtImageFMX>, THtImage)

// --- TFMXGIFBitmap ------------------------------------------------------------

TBitmap& TFMXGIFBitmap::Target() {
  if (!B) B = std::make_unique<TBitmap>();
  return *B;
}

namespace {

// The source's pixels of R (inside both pictures) into the mapped bitmap,
// premultiplied.
void ConvertRect(TGifBitmap& Src, TBitmapData& Px, const TGIFRect& R) {
  const int w = std::abs(Src.Width());
  const int size = Src.PixelSize();
  const TGIFPalette& pal = Src.Palette();
  TFMXGIFBitmap::ConvertedPixels += int64_t{R.Right - R.Left} * (R.Bottom - R.Top);
  for (int y = R.Top; y < R.Bottom; ++y) {
    // Source rows are packed without padding: at width 10 and 4 bytes per pixel, row 3 starts at
    // byte 120.
    const uint8_t* s = Src.Data().data() + static_cast<size_t>(y) * w * size;
    uint8_t* row = Px.ScanLine(y) + 4 * R.Left;
    uint8_t* d = row;
    for (int x = R.Left; x < R.Right; ++x, d += 4) {
      if (Src.PixelFormat() == gpf8bit) {
        const int idx = s[x];
        if (Src.Transparent() && idx == Src.TransparentIndex()) {
          std::memset(d, 0, 4);
          continue;
        }
        // An index past the palette's end takes a default colour instead of reading outside the
        // palette.
        const TGIFColor c = idx < static_cast<int>(pal.size()) ? pal[static_cast<size_t>(idx)]
                                                                : TGIFColor{};
        d[0] = c.Blue;
        d[1] = c.Green;
        d[2] = c.Red;
        d[3] = 255;
      } else if (size == 4) {
        // Composed frames: red, green, blue, alpha.
        const uint8_t* p = s + 4 * x;
        // Red and blue change places: source bytes 10, 20, 30, 255 are stored as 30, 20, 10, 255.
        d[0] = p[2];
        d[1] = p[1];
        d[2] = p[0];
        d[3] = p[3];
      } else if (size == 3) {
        const uint8_t* p = s + 3 * x;
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
        d[3] = 255;
      } else {
        std::memset(d, 0, 4);
      }
    }
    // Only the span just written is premultiplied. Pixels left and right of R went through this in
    // an earlier conversion, and a second pass would darken the translucent ones.
    PremultiplyRow(row, R.Right - R.Left);
  }
}

// The product is formed in size_t, so large sizes do not overflow int. A 100 x 50 picture at 4
// bytes per pixel needs 20000 bytes.
bool HoldsPixels(TGifBitmap& Src, int W, int H) {
  return Src.Data().size() >= static_cast<size_t>(W) * static_cast<size_t>(H) * static_cast<size_t>(Src.PixelSize());
}

}  // namespace

void TFMXGIFBitmap::Assign(TGIFPersistent* Source) {
  TBitmap& b = Target();
  // This test comes before the one for TGifBitmap, which would match too: a TFMXGIFBitmap keeps
  // its picture in B, so its buffer is not the place to convert from.
  if (auto* f = ObjectAs<TFMXGIFBitmap>(Source)) {
    if (f->B) b.Assign(*f->B);
    return;
  }
  auto* src = ObjectAs<TGifBitmap>(Source);
  if (!src) {
    TGifBitmap::Assign(Source);
    return;
  }
  const int w = std::abs(src->Width()), h = std::abs(src->Height());
  b.SetSize(w, h);
  TBitmapData px;
  if (!b.Map(px)) return;
  if (HoldsPixels(*src, w, h)) ConvertRect(*src, px, TGIFRect{0, 0, w, h});
  b.Unmap();
}

void TFMXGIFBitmap::AssignChanged(TGifBitmap* Source, const TGIFRect& Changed) {
  const int w = std::abs(Source->Width()), h = std::abs(Source->Height());
  if (!B || B->IsEmpty() || B->Width() != w || B->Height() != h || !HoldsPixels(*Source, w, h)) {
    Assign(Source);
    return;
  }
  // Changed is cut to the picture, because ConvertRect does no bounds checks: in a picture 100
  // wide, columns 90 to 130 become 90 to 100.
  const TGIFRect r{std::max(Changed.Left, 0), std::max(Changed.Top, 0), std::min(Changed.Right, w),
                   std::min(Changed.Bottom, h)};
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  TBitmapData px;
  if (!B->Map(px)) return;
  ConvertRect(*Source, px, r);
  B->Unmap();
}

uint8_t* TFMXGIFBitmap::GetScanLine(int Row) {
  if (FData.empty()) return nullptr;
  return TGifBitmap::GetScanLine(Row);
}

int TFMXGIFBitmap::GetHeight() const { return B ? B->Height() : 0; }
int TFMXGIFBitmap::GetWidth() const { return B ? B->Width() : 0; }

void TFMXGIFBitmap::SetHeight(int Value) {
  Target().SetSize(Target().Width(), Value);
  FHeight = Value;
}

void TFMXGIFBitmap::SetWidth(int Value) {
  Target().SetSize(Value, Target().Height());
  FWidth = Value;
}

bool TFMXGIFBitmap::Empty() const { return !B || B->IsEmpty(); }

// Needs B to be set, so both loaders create it first. The size fields are copied from the bitmap
// after decoding, when its size is known.
void TFMXGIFBitmap::Loaded() {
  FPixelFormat = gpf32bit;
  FTransparent = true;
  FWidth = B->Width();
  FHeight = B->Height();
}

void TFMXGIFBitmap::LoadfromFile(const String& FileName) {
  B = std::make_unique<TBitmap>();
  B->LoadFromFile(FileName);
  Loaded();
}

void TFMXGIFBitmap::LoadfromStream(TStream& Source) {
  TMemoryStream bytes;
  bytes.LoadFromStream(Source);
  B = std::make_unique<TBitmap>();
  B->LoadFromBytes(bytes.Memory(), bytes.Bytes().size());
  Loaded();
}

void TFMXGIFBitmap::ExtractData() {
  TBitmap& b = Target();
  FWidth = b.Width();
  FHeight = b.Height();
  FPixelFormat = gpf24bit;
  // Rows are packed at three bytes per pixel, so 10 x 4 pixels take 120 bytes. The zero fill is
  // what remains when the bitmap cannot be mapped.
  FData.assign(static_cast<size_t>(FWidth) * FHeight * 3, 0);
  TBitmapData px;
  if (b.Map(px)) {
    for (int y = 0; y < FHeight; ++y) {
      const uint8_t* s = px.ScanLine(y);
      uint8_t* d = FData.data() + static_cast<size_t>(y) * FWidth * 3;
      for (int x = 0; x < FWidth; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
    }
  }
  FTransparent = false;
}

// --- THtImageFMX --------------------------------------------------------------

THtImageFMX::~THtImageFMX() = default;

// FBitmap points into FOwnBitmap or FGifBitmap, so it is cleared together with them or it would
// dangle. FStream and FDecodePending are left to the caller.
void THtImageFMX::ResetDecoded() {
  FBitmap = nullptr;
  FOwnBitmap.reset();
  FGifBitmap.reset();
  FGif.reset();
  FElapsed = 0;
  FFrame = FShownFrame = FLoops = 0;
  Animated = false;
  Loaded = false;
}

// Expects FStream to hold the bytes and ResetDecoded to have run. An early return leaves Loaded
// false and FBitmap null; an exception is left to the callers, which reset the state.
void THtImageFMX::Decode() {
  const uint8_t* bytes = FStream->Memory();
  const size_t count = FStream->Bytes().size();
  if (ImageType == 5) {
    FStream->SetPosition(0);
    FGif = std::make_unique<THtGifImage>();
    FGif->LoadFromStream(*FStream);
    FGifBitmap = std::make_unique<TFMXGIFBitmap>();
    // A screen no bitmap can hold, or far larger than the file's bytes can
    // fill, is never shown: it is not composed, now or when frames advance
    // (a few bytes can claim a huge screen).
    if (FGif->Empty() || !PictureSizeAllowed(FGif->BitmapRect().Right, FGif->BitmapRect().Bottom, count)) {
      FGif.reset();
      return;
    }
    // The composed first frame: the picture has the GIF's screen size from
    // the start, whatever part of it the first frame covers.
    FGifBitmap->Assign(FGif->Bitmap());
    // Assign has just converted the whole frame, so the changes gathered so far are taken and
    // dropped; SyncFrame then receives only what later frames change.
    FGif->TakeChangedRect();
    if (!FGifBitmap->B || FGifBitmap->B->IsEmpty()) {
      FGif.reset();
      return;
    }
    FBitmap = FGifBitmap->B.get();
    Animated = FGif->Frames().Count() > 1;
  } else {
    auto b = std::make_unique<TBitmap>();
    if (!DecodeImageBytes(ImageType, bytes, count, *b)) return;
    FOwnBitmap = std::move(b);
    FBitmap = FOwnBitmap.get();
  }
  Loaded = true;
  Width = FBitmap->Width();
  Height = FBitmap->Height();
}

void THtImageFMX::LoadFromBytes(const THtBytes& ABytes, bool Lazy) {
  THtImage::LoadFromBytes(ABytes, Lazy);
  if (ABytes.empty()) return;
  // The image keeps its own copy, since a lazy decode can run long after the caller's bytes are
  // gone.
  FStream = std::make_unique<TMemoryStream>();
  FStream->WriteBuffer(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  FStream->SetPosition(0);
  if (ImageType == 6) {
    // SVG text is rendered elsewhere: the bytes are kept, the size stays.
    ResetDecoded();
    FDecodePending = false;
    Loaded = true;
    return;
  }
  ResetDecoded();
  // Until a decode succeeds the size reads 0 x 0, also for a lazy picture, whose real size is
  // known only after EnsureDecoded.
  Width = Height = 0;
  if (Lazy) {
    FDecodePending = true;
    return;
  }
  FDecodePending = false;
  try {
    Decode();
  } catch (...) {
    // Decode may have thrown with the GIF objects already created; dropping them keeps
    // AdvanceFrame and SyncFrame from working on a half-loaded picture.
    ResetDecoded();
  }
}

bool THtImageFMX::EnsureDecoded() {
  if (FDecodePending) {
    // One attempt only: a picture that failed is not decoded again.
    FDecodePending = false;
    try {
      Decode();
    } catch (...) {
      ResetDecoded();
    }
  }
  return Loaded;
}

void THtImageFMX::LoadFromString(const String& S) {
  if (S.empty()) return;
  if (S.size() > 3 && (S.compare(0, 4, u"<svg") == 0 || S.compare(0, 2, u"<?") == 0)) {
    THtImage::LoadFromString(S);
    return;
  }
  // Each code unit gives two bytes, low byte first: 0x5089 becomes 0x89, 0x50, the first two bytes
  // of a PNG file.
  THtBytes bytes(S.size() * 2);
  for (size_t i = 0; i < S.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(S[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(S[i] >> 8);
  }
  ResetDecoded();
  FDecodePending = false;
  auto b = std::make_unique<TBitmap>();
  try {
    if (!DecodePicture(bytes.data(), bytes.size(), *b)) return;
  } catch (...) {
    return;
  }
  FStream = std::make_unique<TMemoryStream>();
  FStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  FOwnBitmap = std::move(b);
  FBitmap = FOwnBitmap.get();
  Loaded = true;
  Width = FBitmap->Width();
  Height = FBitmap->Height();
}

bool THtImageFMX::AdvanceFrame(int ElapsedMs) {
  if (!FGif || FGif->Empty()) return false;
  const int loops = FGif->LoopCount();
  if (loops > 0 && FLoops >= loops) return false;
  const int count = FGif->Frames().Count();
  if (FFrame >= count) FFrame = 0;
  // The clamp keeps the sum from growing without limit and turns a negative total into 0.
  FElapsed = std::clamp<int64_t>(FElapsed + ElapsedMs, 0, int64_t(1) << 40);
  // Delay counts hundredths of a second. With a delay of 10 and ticks of 40 ms the sums are 40, 80
  // and 120, so the third tick moves on; the 20 ms left over are dropped.
  if (FElapsed < int64_t(FGif->Frames().GetFrame(FFrame)->Delay()) * 10) return false;
  FElapsed = 0;
  if (FFrame + 1 < count) {
    ++FFrame;
    return true;
  }
  // The last frame of a pass: the pass is counted, and the wrap to the
  // first frame is made only when another pass follows, so a finished
  // animation rests on its last frame.
  ++FLoops;
  if (loops > 0 && FLoops >= loops) return false;
  FFrame = 0;
  return true;
}

void THtImageFMX::SyncFrame() {
  // FFrame is read once, because the ticker may move it during composing; the frame noted as shown
  // must be the one composed here.
  const int frame = FFrame;
  if (!FGif || FShownFrame == frame || !FGifBitmap) return;
  try {
    FGif->SetFrameIndex(frame);
    // The bitmap holds the frame shown before: only what composing
    // changed since is converted again.
    if (TGifBitmap* g = FGif->Bitmap()) FGifBitmap->AssignChanged(g, FGif->TakeChangedRect());
    if (FGifBitmap->B && !FGifBitmap->B->IsEmpty()) FBitmap = FGifBitmap->B.get();
  } catch (const Exception&) {
    // A frame that cannot be composed leaves the last one shown.
  }
  // Set after a failure too, so a frame that cannot be composed is not tried again at every paint.
  FShownFrame = frame;
}

}  // namespace ht
