/*
 * Draws, sizes, loads, crops and saves picture elements, and runs nested documents for iframes,
 * which reuse the picture element's layout and paint path. LoadSource asks the document for the
 * picture and keeps a pointer in HI; layout then asks HasIntrinsicSize and CalcImageSize for
 * dimensions, and painting ends in DrawImage. With lazy loading the order turns round: the first
 * draw in view loads the picture and may ask for a new layout. InlinePrefix marks a picture whose
 * source is written back as base64 from its bytes, which the saving methods do only while they
 * write. The document's cache keeps the pictures, so elements drop HI without freeing it, whereas
 * an iframe owns its FrameDocument and must free it.
 */
#include "htmldraw/replaced/imageelement.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/stream.h"
#include "htmlpars/attributes.h"
#include "htcanvas/bitmapdata.h"
#include "htcanvas/canvas.h"
#include "htcanvas/converters.h"
#include "htcanvas/fontcollection.h"
#include "htcanvas/path.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/style/elementstyle.h"
#include "htmldraw/paint/surfacescopes.h"
#include "htutils/colors.h"
#include "htutils/faststring.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"
#include "htutils/urlutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TImageElement, THtNodeClassOf<TImageElement>, TElement)
HT_IMPLEMENT_CLASS(TIFrameElement, THtNodeClassOf<TIFrameElement>, TImageElement)

namespace {

using namespace boxrules;

constexpr int32_t kHighlight = static_cast<int32_t>(0xFF00000Du);
constexpr float kMaxExtent = 1e6f;

// NaN and infinities become 0 and huge values stop at the limit, so 5e7 gives 1e6. Sizes from
// style sheets pass through here before they reach layout sums or the surface.
float Finite(float V) { return std::isfinite(V) ? std::clamp(V, -kMaxExtent, kMaxExtent) : 0.0f; }

bool StartsWithData(StringView S) { return S.size() >= 5 && SameText(S.substr(0, 5), u"data:"); }

// LoadSource passes this on as SetURLOnly, so GetImage may answer with an image that holds only
// its URL. DrawImage then has to draw it although it never decoded here.
bool ImageRefs(THtDocument* D) { return D && D->Surface && D->Surface->GetFlags().Contains(hcfSupportsImageRef); }

// A picture that shows: decoded, with a size.
bool Shows(THtImage* I) { return I && I->EnsureDecoded() && I->Width > 0 && I->Height > 0; }

// A picture that will not show: loading failed, or bytes that do not decode.
bool Failed(THtImage* I) { return I && (I->LoadState == 3 || (I->LoadState == 2 && !Shows(I))); }

// Only the presence of a property counts, not its value: a radius of 0 still sends DrawImage
// through the clip path.
bool HasRadius(TBaseElementStyle* S) {
  const TCSSproperties& p = S->PropertySet;
  return p.Contains(cspBorderRadius) || p.Contains(cspBorderTopLeftRadius) || p.Contains(cspBorderTopRightRadius) ||
         p.Contains(cspBorderBottomLeftRadius) || p.Contains(cspBorderBottomRightRadius);
}

// The picture's pixels through the image converter; nil when the format
// has no decoder or the bytes do not decode.
std::unique_ptr<THtBitmapData> DecodePicture(IHtImageConverter& C, const THtBytes& Bytes) {
  std::unique_ptr<THtBitmapData> bmp;
  switch (DetectImageType(Bytes.data(), Bytes.size())) {
    case 2: {
      // The DIB reader starts after the 14-byte file header, so a buffer no longer than that has
      // nothing to read.
      if (Bytes.size() <= 14) return nullptr;
      TMemoryStream st;
      st.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
      st.Seek(14, soBeginning);
      bmp.reset(NewObject<THtBitmapData>(0, 0, 32));
      bmp->LoadfromDIB(st, THtBytes(), 32, true);
      // The crop ends in BitmaptoPNG, which gives no bytes for a buffer that is not 32-bit.
      if (bmp->PixelBits() != 32) bmp->Convertto32(nullptr);
      break;
    }
    case 3: C.JPEGtoBitmap(Bytes, bmp); break;
    case 4: C.PNGtoBitmap(Bytes, bmp); break;
    case 5: C.GIFtoBitmap(Bytes, bmp); break;
    default: break;
  }
  // An empty bitmap counts as a failed decode, so the caller has only nil to test for.
  if (bmp && (bmp->Width() <= 0 || bmp->Height() <= 0)) bmp.reset();
  return bmp;
}

}  // namespace

// --- TElement: the designer rectangle and the end of a resize ------------------------------------

TRectF TElement::DesignerRect() {
  // Builds the rectangle being dragged from the laid-out one: the edges named by the handle move
  // and the opposite ones stay put. Handles 1, 4 and 6 move the left edge, 3, 5 and 8 the right, 1
  // to 3 the top, 6 to 8 the bottom. With edges at 10 and 110, handle 1 and a user width of 50,
  // the left edge goes to 60. A user size of 0 means that side is not being resized.
  TRectF r = DisplayOf(this) == dsInline ? Rects(0) : OuterRect;
  THtDocument* d = Document;
  if (!FStyle || FStyle->Resize() == erNone || !d || d->SizingElement != this || d->SizingHandle == 0) return r;
  const int h = d->SizingHandle;
  const float uw = static_cast<float>(UserWidth()), uh = static_cast<float>(UserHeight());
  if (uw != 0) {
    if (h == 1 || h == 4 || h == 6) r.Left = r.Right - uw;
    if (h == 3 || h == 5 || h == 8) r.Right = r.Left + uw;
  }
  if (uh != 0) {
    if (h == 1 || h == 2 || h == 3) r.Top = r.Bottom - uh;
    if (h == 6 || h == 7 || h == 8) r.Bottom = r.Top + uh;
  }
  return r;
}

void TElement::EndSizing() {
  Flags.Exclude(efHSizeTracking);
  Flags.Exclude(efVSizeTracking);
}

// --- TImageElement: attributes and loading -------------------------------------------------------

bool TImageElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TElement::CalcStyle(Styles);
  // Must follow the base call, which may set the display anew. As an inline-block the picture is
  // laid out as one box with its own width and height.
  if (FStyle && FStyle->fDisplay == dsInline) FStyle->fDisplay = dsInlineBlock;
  return r;
}

void TImageElement::ParseAttribute(StringView Param, StringView Value) {
  const String old = Url;
  if (Param == u"src" || Param == u"xlink:href") {
    const String v = TrimLeft(Value);
    // A "data:" URL is kept as written, because percent-decoding belongs to ordinary addresses
    // here; GetImage decodes the payload itself where its form asks for it.
    Url = StartsWithData(v) ? v : URLDecode(v);
    // LoadSource falls back on FContent when Url is empty. Long sources, typically embedded
    // pictures, are not stored a second time.
    if (Param == u"src" && Url.size() < 1000) FContent = Url;
  } else if (Param == u"hspace") {
    AddVirtualCSS(u"margin-left: " + String(Value) + u"px;margin-right: " + String(Value) + u"px;");
  } else if (Param == u"vspace") {
    AddVirtualCSS(u"margin-top: " + String(Value) + u"px;margin-bottom: " + String(Value) + u"px;");
  }
  // The old prefix has to go with the old picture, or saving would put it in front of the new
  // picture's bytes. With no picture held there is nothing to drop, and the next LoadSource reads
  // the new Url.
  if (Url != old && HI) {
    HI = nullptr;
    InlinePrefix.clear();
    if (Document) Document->NeedRecalc = true;
  }
  TElement::ParseAttribute(Param, Value);
}

void TImageElement::SetUrl(const String& Value) { SetAttribute(u"src", Value); }

bool TImageElement::Embedded() const { return !InlinePrefix.empty() || StartsWithData(TrimLeft(Url)); }

void TImageElement::LoadSource() {
  // Url can be empty because no source was parsed or because an earlier lookup failed and cleared
  // it below; in both cases FContent gets another try.
  if (Url.empty()) Url = TrimLeft(FContent);
  if (Url.empty() || !Document) return;
  // The image stays in the document's cache and is shared by elements with the same URL, so it
  // must not be deleted through HI.
  HI = Document->GetImage(Url, this, ImageRefs(Document));
  if (!HI) {
    Url.clear();
    return;
  }
  if (!Embedded()) return;
  // A "data:" URL without "," has no prefix to write back before its bytes.
  const size_t comma = Url.find(u',');
  if (comma == String::npos) return;
  // The comma is kept: "data:image/png;base64,AAAA" leaves "data:image/png;base64,", to which
  // saving only has to append the encoded bytes.
  InlinePrefix = Url.substr(0, comma + 1);
  // The large text is not kept twice, but only when saving can write the
  // picture back from its bytes.
  if (!HI->GetImageBytes().empty() && FAttributes) FAttributes->ClearAttr(u"src");
}

bool TImageElement::Loaded() { return HI && HI->EnsureDecoded(); }

TObject* TImageElement::InternalObject() { return HI; }

void TImageElement::ResetJointMatrix() {
  TElement::ResetJointMatrix();
  // Only the pointer is dropped. Url stays, so HasIntrinsicSize, or DrawImage when loading is
  // lazy, fetches the picture again.
  HI = nullptr;
}

// --- sizes ----------------------------------------------------------------------------------------

void TImageElement::CalcImageSize() {
  TBaseElementStyle* s = FStyle;
  if (!s) return;
  const bool picture = Shows(HI);
  float ratio = 0;
  if (picture) {
    // Zoom applies to the natural size only; lengths from the style are taken below as ToPixels
    // gives them.
    const float z = s->Zoom * (Document ? Document->FitZoom : 1.0f);
    ContentWidth = Finite(static_cast<float>(HI->Width) * z);
    ContentHeight = Finite(static_cast<float>(HI->Height) * z);
    ratio = ContentHeight > 0.01f ? ContentWidth / ContentHeight : 1;
  }
  const TMeasure w = s->Width(), h = s->Height();
  // One declared side pulls the automatic one along by the picture's ratio: a 200 by 100 picture
  // with width 50 becomes 50 by 25. With both declared the ratio is ignored and the picture may be
  // distorted.
  if (!w.Auto()) {
    ContentWidth = Finite(w.ToPixels());
    if (h.Auto() && picture && ratio != 0) ContentHeight = ContentWidth / ratio;
  }
  if (!h.Auto()) {
    ContentHeight = std::nearbyint(Finite(h.ToPixels()));
    if (w.Auto() && picture) ContentWidth = ContentHeight * ratio;
  }
  // Without a picture and with an automatic side there is no ratio to follow, so the limits wait.
  // Height is limited first, then width: 400 by 200 under a maximum height of 100 becomes 200 by
  // 100, and a maximum width of 150 then makes it 150 by 75.
  if (picture || (!w.Auto() && !h.Auto())) {
    const TMeasure mh = s->MaxHeight(), mw = s->MaxWidth();
    if (!mh.Auto() && ContentHeight > mh.ToPixels()) {
      ContentHeight = Finite(mh.ToPixels());
      if (w.Auto()) ContentWidth = ContentHeight * ratio;
    }
    if (!mw.Auto() && ContentWidth > mw.ToPixels()) {
      ContentWidth = Finite(mw.ToPixels());
      if (h.Auto() && ratio != 0) ContentHeight = ContentWidth / ratio;
    }
  }
  // Room for the placeholder of a missing or failed picture. One that is still loading is left at
  // zero width.
  if (ContentWidth == 0 && (!HI || Failed(HI))) ContentWidth = ContentHeight = 16;
}

bool TImageElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) {
  Width = Height = 0;
  HasRatio = false;
  if (!FStyle || FStyle->fDisplay == dsNone) return false;
  THtDocument* d = Document;
  // Lazy loading leaves the fetch to DrawImage, which knows what is in view. Paged output with
  // both sides relative is the exception and loads during layout.
  if (!HI && d) {
    if (!d->LazyImageLoading)
      LoadSource();
    else if (d->Paged && FStyle->Width().Relative() && FStyle->Height().Relative())
      LoadSource();
  }
  if (Shows(HI)) {
    Width = HI->Width;
    Height = HI->Height;
    HasRatio = true;
    // Only proportions: as wide as the containing block lets it be (a
    // container not sized yet keeps the drawing's own size).
    if (HI->RatioOnly && FStyle->Width().Auto() && FStyle->Height().Auto() && Container && Container != this &&
        HI->Width > 0) {
      // The margins, borders and padding counted by the two deltas come off first. A 400 by 300
      // drawing in a container 500 wide with deltas of 20 in total is reported as 480 by 360.
      const float avail = Container->InnerWidth - InnerDeltaX() - OuterDeltaX();
      if (std::isfinite(avail) && avail >= 1) {
        Width = static_cast<int>(std::lround(avail));
        Height = static_cast<int>(std::lround(avail * static_cast<float>(HI->Height) / static_cast<float>(HI->Width)));
      }
    }
    return true;
  }
  if (!FStyle->Width().Auto()) return false;
  // A picture still on its way reports no size, so the 16 by 16 box below is kept for missing and
  // failed ones.
  if (HI && !Failed(HI)) return false;
  Width = Height = 16;
  ContentWidth = ContentHeight = 16;
  return true;
}

// --- painting -------------------------------------------------------------------------------------

TRectF TImageElement::BorderBox(const THtDrawInfo& DI) { return Shifted(BorderRect(), DI.CX, DI.CY); }

void TImageElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  // The base class paints in passes by z-index; without this test the picture would be drawn again
  // in the passes of other layers.
  if (FStyle && FStyle->ZIndex == DI.ZIndex) DrawImage(InnerRect(), DI);
}

void TImageElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  // Holds back the border that the base class would draw by way of the virtual DrawBorder, so that
  // it can go on top of the picture afterwards. The flag must come back on even when drawing
  // throws, or the element would lose its border in later paints.
  FDrawBorder = false;
  try {
    TElement::DrawInline(Flow, DI);
  } catch (...) {
    FDrawBorder = true;
    throw;
  }
  FDrawBorder = true;
  if (Flags.Contains(efHasBorder) && BoxInView(DI.CX, DI.CY)) DrawBorder(DI);
}

void TImageElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) {
  if (Document && Document->Paged) {
    // On paged output the size is worked out again at paint time, and the outer box is rebuilt
    // from its left and top corner as content plus inner and outer deltas.
    CalcImageSize();
    OuterRect.Right = OuterRect.Left + ContentWidth + InnerDeltaX() + OuterDeltaX();
    OuterRect.Bottom = OuterRect.Top + ContentHeight + InnerDeltaY() + OuterDeltaY();
  }
  FDrawBorder = false;
  try {
    TElement::DrawBlock(Flow, DI);
  } catch (...) {
    FDrawBorder = true;
    throw;
  }
  FDrawBorder = true;
  // The border is drawn outside the base call here, so the z-index and opacity tests have to be
  // made again.
  if (Flags.Contains(efHasBorder) && FStyle && FStyle->ZIndex == DI.ZIndex &&
      !HtSameValue(FStyle->CalculatedOpacity, 0))
    DrawBorder(DI);
}

void TImageElement::DrawBorder(const THtDrawInfo& DI) {
  if (FDrawBorder) TElement::DrawBorder(DI);
}

// Callers must have checked Document and its surface. A Color of 0 asks for the standard
// highlight, which blended selection collects in the document instead of filling; a colour of the
// caller's own is filled at once. The mask cuts the highlight's alpha to at most 0x30, roughly a
// fifth.
void TImageElement::DrawSelection(const TRectF& Box, uint32_t Color) {
  THtDocument* d = Document;
  if (!d->Selection || d->Selection->Empty() || d->HideSelection || !d->Selection->InSelection(this)) return;
  if (d->BlendedSelection && Color == 0)
    d->AddSelectionRect(Box);
  else
    d->Surface->FillRectangle(d->Surface->GetBrush(Color ? Color : WinColorToAlphaColor(kHighlight) & 0x30FFFFFFu),
                              Box);
}

void TImageElement::DrawImage(const TRectF& R, const THtDrawInfo& DI) {
  THtDocument* d = Document;
  THtCanvas* surface = d ? d->Surface : nullptr;
  if (!surface || !d->ShowImages || !FStyle) return;
  // Used when the picture's size became known after layout. An element positioned out of the flow
  // does not move its neighbours, so it only asks for a repaint, without a new layout.
  auto relayout = [&] {
    if (!PositionedOut(PositionOf(this))) d->NeedRecalc = true;
    d->RepaintLater();
    CalcImageSize();
  };
  // A content height of 0 with a picture that shows means the layout was made before the picture
  // arrived.
  if (InnerHeight == 0 && Shows(HI)) relayout();
  // The laid-out content box; the picture's own size while the layout is
  // stale.
  const float l = Finite(R.Left + DI.CX), t = Finite(R.Top + DI.CY);
  const float w = R.Width() > 0 && R.Height() > 0 ? R.Width() : ContentWidth;
  const float h = R.Width() > 0 && R.Height() > 0 ? R.Height() : ContentHeight;
  const TRectF box{l, t, l + Finite(w), t + Finite(h)};
  // Stands before the lazy load on purpose: a picture out of view returns here and is not fetched.
  if (!surface->DocumentRectInView(box)) return;
  if (d->LazyImageLoading && !HI) {
    LoadSource();
    if (Shows(HI)) relayout();
  }
  const float opacity = FStyle->CalculatedOpacity;
  if (Shows(HI) || (HI && ImageRefs(d))) {
    if (HI->Animated) d->HasAnimatedImages = true;
    {
      // The saved state ends with this block, so the rounded clip applies to the picture but not
      // to the selection drawn after it.
      std::unique_ptr<TSavedState> state;
      if (FStyle->BorderPresent() || HasRadius(FStyle)) {
        state = std::make_unique<TSavedState>(surface);
        std::unique_ptr<THtPath> path(GetRadiusPath(BorderBox(DI), true));
        if (path) surface->IntersectClip(path.get());
      }
      // An element being dragged is drawn faintly, whatever its own opacity.
      surface->DrawImage(HI, box, Flags.Contains(efDragMoved) ? 0.2f : opacity);
    }
    DrawSelection(box, 0);
  } else if (box.Width() > 0 && box.Height() > 0 && opacity > 0 &&
             ((!d->BackgroundImageLoading && !d->Paged) || !HI || HI->LoadState == 3)) {
    // With background loading or paged output, an image that is merely not ready stays blank; only
    // a missing one or one in load state 3 gets the placeholder.
    DrawPlaceholder(box);
  }
  if (d->SizingElement == this) DrawSizingPreview(DI);
}

void TImageElement::DrawPlaceholder(const TRectF& R) {
  THtCanvas* surface = Document ? Document->Surface : nullptr;
  if (!surface) return;
  THtPen* pen = surface->GetPen(0xFFDDDDDDu, 1);
  if (R.Width() > 20 || R.Height() > 20) pen->SetStyle(hpsDash);
  const THtMatrixData& m = *surface->CurrentMatrix();
  // For plain scaling this is the sum of the two scale factors: 2 at normal size gives an outline,
  // while a scale of 5 both ways reaches 10 and gives a filled box.
  if (m.a11() + m.a22() < 10)
    surface->DrawRectangle(pen, R);
  else
    surface->FillRectangle(surface->GetBrush(0x50505050u), R);
  // The pen was obtained from the surface, so the dash is taken off before anyone else draws with
  // it.
  pen->SetStyle(hpsSolid);
}

void TImageElement::DrawSizingPreview(const THtDrawInfo&) {
  THtCanvas* surface = Document->Surface;
  const TRectF r = Shifted(DesignerRect(), SurfaceLeft(), SurfaceTop());
  if (!Shows(HI)) return;
  // Cropping keeps the picture in place and lays translucent white over it, with the border box
  // and the chosen part in a single path. Resizing shows a half-transparent copy at the new size
  // instead.
  if (Document->CropMode) {
    const TRectF box = Shifted(BorderRect(), SurfaceLeft(), SurfaceTop());
    std::unique_ptr<THtPath> path(surface->PathClass()->Create(false));
    path->AddRectangle(box);
    path->AddRectangle(r);
    surface->FillPath(surface->GetBrush(0xBBFFFFFFu), path.get());
  } else {
    surface->DrawImage(HI, r, 0.5f);
  }
}

// --- resizing and cropping ------------------------------------------------------------------------

void TImageElement::CropToDesignerRect() {
  // Cuts the picture to the dragged rectangle and replaces it with an embedded PNG. The element's
  // fields change only after the new picture has been encoded, cached and found to show, so an
  // earlier exit leaves the element as it was.
  THtDocument* d = Document;
  if (!d || !Shows(HI)) return;
  const TRectF box = OuterRect;
  const TRectF dr = DesignerRect();
  const TRectF c{std::max(dr.Left, box.Left), std::max(dr.Top, box.Top), std::min(dr.Right, box.Right),
                 std::min(dr.Bottom, box.Bottom)};
  // Written as negated comparisons so that NaN sizes are turned away together with empty ones,
  // before the divisions below.
  if (!(c.Width() > 0) || !(c.Height() > 0) || !(box.Width() > 0) || !(box.Height() > 0)) return;
  // A drag that changed neither side by more than one unit is no crop and spares the picture a
  // re-encoding.
  if (std::fabs(c.Width() - box.Width()) <= 1 && std::fabs(c.Height() - box.Height()) <= 1) return;
  std::shared_ptr<IHtImageConverter> conv = THtDocumentConverter::ImageConverter();
  if (!conv) return;
  try {
    std::unique_ptr<THtBitmapData> bmp = DecodePicture(*conv, HI->GetImageBytes());
    if (!bmp) return;
    // Into picture pixels, then clamped to the decoded picture.
    const double sx = HI->Width / static_cast<double>(box.Width()), sy = HI->Height / static_cast<double>(box.Height());
    auto px = [](double V, int Max) { return static_cast<int>(std::clamp(std::nearbyint(V), 0.0, double(Max))); };
    // A picture 400 pixels wide shown 200 wide has a factor of 2, so a crop from 25 to 150 in the
    // box takes pixels 50 to 300.
    const TRect p{px((c.Left - box.Left) * sx, bmp->Width()), px((c.Top - box.Top) * sy, bmp->Height()),
                  px((c.Right - box.Left) * sx, bmp->Width()), px((c.Bottom - box.Top) * sy, bmp->Height())};
    if (p.Right <= p.Left || p.Bottom <= p.Top) return;
    bmp->Crop(p);
    THtBytes png;
    conv->BitmaptoPNG(*bmp, png);
    if (png.empty()) return;
    const String prefix = u"data:image/png;base64,";
    const String url = prefix + FastBase64Encode(png);
    // Going through GetImage puts the result in the document's cache, which then holds it like
    // other pictures.
    THtImage* image = d->GetImage(url, this);
    if (!Shows(image)) return;
    HI = image;
    InlinePrefix = prefix;
    Url = url;
    // Otherwise LoadSource could fall back on the uncropped source. The "src" attribute goes too,
    // since saving writes it from InlinePrefix and the new bytes.
    FContent.clear();
    if (FAttributes) FAttributes->ClearAttr(u"src");
    d->NeedRecalc = true;
  } catch (const Exception&) {
    // A picture the converter cannot read stays as it is.
  }
}

void TImageElement::ApplyUserSize() {
  THtDocument* d = Document;
  if (d && d->CropMode) {
    CropToDesignerRect();
  } else if (FStyle) {
    // Read before the attributes are set, because those can give the style a width or height that
    // is no longer automatic.
    const bool autoW = FStyle->Width().Auto(), autoH = FStyle->Height().Auto();
    // A side the user did not drag is fixed at its present size if it was automatic and left alone
    // if it was declared. Dragging only the width to 120 on a picture 80 high with automatic
    // height gives 120 by 80.
    const int w = UserWidth() > 0 ? UserWidth() : (autoW ? RoundInt(ContentWidth) : 0);
    const int h = UserHeight() > 0 ? UserHeight() : (autoH ? RoundInt(ContentHeight) : 0);
    // The attributes first: their presentational value must not replace
    // the declaration in the style.
    if (w > 0) SetAttribute(u"width", IntToStr(w));
    if (h > 0) SetAttribute(u"height", IntToStr(h));
    if (w > 0) AddCSS(u"width:" + IntToStr(w) + u"px;", true);
    if (h > 0) AddCSS(u"height:" + IntToStr(h) + u"px;", true);
  }
  // Only now may the user sizes be cleared: the crop above reads them through DesignerRect.
  SetUserWidth(0);
  SetUserHeight(0);
  if (!(d && d->CropMode)) NotifyParent(this, 0, 0);
  EndSizing();
}

// --- saving ---------------------------------------------------------------------------------------

template <class F>
void TImageElement::WithEmbeddedSource(F Write) {
  // Puts the full "data:" source into the attributes for the duration of Write and then takes it
  // out again, so the long base64 text exists only while saving. Pictures without a prefix, or
  // without bytes to encode, are written as they stand.
  const THtBytes bytes = !InlinePrefix.empty() && HI ? HI->GetImageBytes() : THtBytes();
  if (bytes.empty()) {
    Write();
    return;
  }
  if (!FAttributes) CreateAttributes();
  int i;
  // Remembered separately from the value, so that an absent "src" is removed again and not left
  // behind as an empty one.
  const bool had = FAttributes->Find(u"src", i);
  const String old = had ? FAttributes->GetValue(i) : String();
  // Set past ParseAttribute: the picture stays as it is.
  FAttributes->SetAttribute(u"src", InlinePrefix + FastBase64Encode(bytes));
  auto restore = [&] {
    if (had)
      FAttributes->SetAttribute(u"src", old);
    else
      FAttributes->ClearAttr(u"src");
  };
  try {
    Write();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TImageElement::FastInnerHTML(TFastString& FS) {
  WithEmbeddedSource([&] { TElement::FastInnerHTML(FS); });
}

void TImageElement::FastFormattedHTML(TFastString& FS, int Level, int Spaces, bool& AfterBlock) {
  WithEmbeddedSource([&] { TElement::FastFormattedHTML(FS, Level, Spaces, AfterBlock); });
}

// --- THtDocument: embedding ---------------------------------------------------------------------

void THtDocument::EmbedAllImages() {
  for (TElement* e = this; e; e = e->NextElement()) {
    auto* image = ObjectAs<TImageElement>(e);
    // Iframes derive from the picture element and would match the cast, so they are ruled out by
    // name. Pictures already embedded, not loaded or not decodable keep their source.
    if (!image || ObjectAs<TIFrameElement>(e) || !image->InlinePrefix.empty() || !image->HI ||
        !image->HI->EnsureDecoded())
      continue;
    const THtBytes bytes = image->HI->GetImageBytes();
    if (bytes.empty()) continue;
    const char16_t* format;
    switch (image->HI->ImageType) {
      case 3: format = u"jpeg"; break;
      case 4: format = u"png"; break;
      case 5: format = u"gif"; break;
      // The media type browsers render as SVG.
      case 6: format = u"svg+xml"; break;
      default: format = u"bitmap"; break;
    }
    // Type 4, for example, gives "data:image/png;base64,". From here on the element counts as
    // embedded, and saving builds its source from the bytes.
    image->InlinePrefix = u"data:image/" + String(format) + u";base64,";
    if (!image->Attributes()) image->CreateAttributes();
    // Set past ParseAttribute: the picture stays as it is.
    image->Attributes()->SetAttribute(u"src", image->InlinePrefix + FastBase64Encode(bytes));
  }
}

// --- TIFrameElement -------------------------------------------------------------------------------

void TIFrameElement::BeforeDestruction() {
  FreeFrame();
  TImageElement::BeforeDestruction();
}

void TIFrameElement::FreeFrame() { FreeAndNil(FrameDocument); }

bool TIFrameElement::HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) {
  Width = Height = 0;
  HasRatio = false;
  if (!FStyle || FStyle->fDisplay == dsNone) return false;
  if (!Document || !Document->LazyImageLoading) LoadSource();
  // A declared width is left to the style. Otherwise the answer is the customary 300 by 150 for
  // frames, without a ratio, so neither side follows the other.
  if (!FStyle->Width().Auto()) return false;
  Width = 300;
  Height = 150;
  return true;
}

void TIFrameElement::LoadSource() {
  THtDocument* d = Document;
  if (Url.empty()) Url = TrimLeft(FContent);
  if (Url.empty() || !d || d->EditorMode) return;
  // Fetched once per "src": layout and painting ask again and again.
  if (Url == FLoadedUrl) return;
  // Noted before anything below can fail, so a source that is empty, refused or recursive is not
  // fetched again at the next paint.
  FLoadedUrl = Url;
  const String file = CombineURL(d->CurrentFile, Url);
  // A frame of itself (directly or through other frames), or one nested
  // too deep, is not loaded.
  int depth = 0;
  // Walks from the containing document up through its parents, comparing addresses without regard
  // to case. A page that frames itself is refused at the first step.
  for (THtDocument* p = d; p; p = p->ParentDocument, ++depth)
    if (depth >= kMaxFrameNesting || SameText(p->CurrentFile, file)) return;
  const String text = d->GetURL(Url, this);
  if (text.empty()) return;
  // The previous frame is released only once the new text is in hand.
  FreeFrame();
  const THtCanvasClass* cls = d->CanvasClass();
  auto* f = NewObject<THtDocument>(cls, false);
  FrameDocument = f;
  // The parent link lets frames inside this one run the same nesting check, and the combined
  // address is what their relative URLs resolve against. The callbacks are shared, so the host
  // serves the nested document's requests as well.
  f->ParentDocument = d;
  f->OnGetImage = d->OnGetImage;
  f->OnGetUrl = d->OnGetUrl;
  f->OnRepaint = d->OnRepaint;
  f->CurrentFile = file;
  if (f->Surface && d->Surface) f->Surface->SetScreenScale(d->Surface->ScreenScale());
  f->Parse(text, heUTF16, 0);
  f->RecalcStyles();
}

void TIFrameElement::CalcImageSize() {
  if (!FStyle) return;
  const TMeasure w = FStyle->Width(), h = FStyle->Height();
  ContentWidth = w.Auto() ? 300 : Finite(w.ToPixels());
  ContentHeight = h.Auto() ? 150 : Finite(h.ToPixels());
}

void TIFrameElement::DrawImage(const TRectF& R, const THtDrawInfo& DI) {
  THtDocument* d = Document;
  THtCanvas* surface = d ? d->Surface : nullptr;
  if (!surface || !d->ShowImages || !FStyle) return;
  CalcImageSize();
  const float l = Finite(R.Left + DI.CX), t = Finite(R.Top + DI.CY);
  const TRectF box{l, t, l + ContentWidth, t + ContentHeight};
  if (!surface->DocumentRectInView(box)) return;
  // Loads once per "src" (a new one replaces the nested document).
  LoadSource();
  if (FrameDocument && !d->EditorMode) {
    THtDocument* f = FrameDocument;
    if (f->Surface) f->Surface->SetScreenScale(surface->ScreenScale());
    const int w = RoundInt(box.Width()), h = RoundInt(box.Height());
    if (w > 0 && h > 0) {
      // The nested document is laid out again only when it asks for it or the box has changed
      // size, not at each paint.
      if (f->NeedRecalc || f->ClientWidth != w || f->ClientHeight != h) f->CalcSize(w, h);
      TSavedState state(surface);
      if (FStyle->BorderPresent()) {
        std::unique_ptr<THtPath> path(GetRadiusPath(BorderBox(DI), true));
        if (path) surface->IntersectClip(path.get());
      }
      // The nested document's viewport is given in device coordinates, so the box goes through the
      // current matrix first. The matrix is copied before RawPaint and set again after it, because
      // painting the frame may change it.
      const TRectF dev = surface->CurrentMatrix()->TransformRect(box);
      THtCanvasScene scene = surface->Scene;
      scene.ViewPort = TRect{RoundInt(dev.Left), RoundInt(dev.Top), RoundInt(dev.Right), RoundInt(dev.Bottom)};
      scene.ClipRect = scene.ViewPort;
      const THtMatrixData m = *surface->CurrentMatrix();
      f->RawPaint(surface, scene);
      surface->MatrixTransform(m, false);
    }
  } else if (!d->Paged && box.Width() > 0 && box.Height() > 0) {
    // Stands in for a frame that is not loaded, and for any frame in the editor: an outline with a
    // label such as "IFRAME 300x150".
    surface->DrawRectangle(surface->GetPen(0xFF909090u, 1), box);
    const String text =
        u"IFRAME " + IntToStr(RoundInt(box.Width())) + u"x" + IntToStr(RoundInt(box.Height()));
    THtFontCollection* fc = d->FontCollection;
    if (THtFont* font = fc ? fc->GetFont(u"Arial", 13, THtFontStyles{}) : nullptr) {
      THtTextStyle style = THtTextStyle::Default();
      style.Color = 0xFF4040F0u;
      const float tw = surface->MeasureString(text, font, style, 1, 1, -1);
      // Centres the label: 100 wide in a box of 300 starts 100 in. A label wider than the box
      // starts at its left edge.
      const float x = box.Left + std::max(0.0f, (box.Width() - tw) / 2);
      const float y = box.Top + std::max(0.0f, box.Height() / 2 - 10);
      surface->DrawString(text, TRectF{x, y, x + tw, y + font->LineHeight}, font, style, 1, -1);
    }
  }
  // Passing a colour makes DrawSelection fill the box directly, even when the selection is
  // blended.
  DrawSelection(box, 0x503030FFu);
  if (d->SizingElement == this) DrawSizingPreview(DI);
}

}  // namespace ht
