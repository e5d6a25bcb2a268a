// THtDocument: the image lookup and its per-document cache. Every answer is
// cached, misses as nil, so a URL is resolved once per document. "data:"
// URLs are keyed on their whole payload (its length and a 64-bit hash), so
// two pictures that only share a long prefix never share an entry.
#include <memory>

#include "framework/bitmap.h"
#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmlcss/background.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/htglobal.h"
#include "htmldraw/io/localfiles.h"
#include "htmldraw/replaced/svgimage.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"
#include "htutils/urlutils.h"

namespace ht {

namespace {

uint64_t PayloadHash(StringView S) {
  uint64_t h = 14695981039346656037ull;
  for (Char c : S) {
    h ^= static_cast<uint16_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The payload of a "data:" URL: after "base64," decoded by the caller, after
// "utf8," percent-decoded, else the text after the first ";" (the whole URL
// without one). Base64 tells whether it still needs decoding.
String DataPayload(const String& Url, bool& Base64) {
  Base64 = false;
  const size_t semi = Url.find(u';');
  if (semi == String::npos) return Url;
  const StringView rest = StringView(Url).substr(semi + 1);
  if (rest.size() >= 9 && rest.substr(0, 3) == u"bas") {
    Base64 = true;
    return String(rest.substr(7));
  }
  if (rest.substr(0, 2) == u"ut") return URLDecode(rest.substr(std::min<size_t>(5, rest.size())));
  return String(rest);
}

bool IsMarkup(StringView S) { return S.substr(0, 4) == u"<svg" || S.substr(0, 5) == u"<?xml"; }

// A picture of markup: its text kept as the image's bytes, as before, and
// its recorded drawing added when the markup renders.
THtImage* MarkupImage(const THtImageClass* ImageClass, const THtBytes& Bytes, const String& Text) {
  std::unique_ptr<THtImage> image(Text.empty() ? ImageClass->CreateFromBytes(Bytes)
                                               : ImageClass->CreateFromString(Text));
  if (!image) return nullptr;
  try {
    RenderSvgImage(image.get(), Bytes, Text);
  } catch (...) {
    // Without a surface to record on the markup stays undrawn.
  }
  return image.release();
}

}  // namespace

THtImage* THtDocument::CacheImage(const String& Key, THtImage* Image) {
  if (Image) Image->LoadState = 2;
  Images->AddObject(Key, Image);
  return Image;
}

THtImage* THtDocument::GetImage(const String& Url, TElement* Element, bool SetURLOnly) {
  if (!Images) Images = new THtImages();
  const THtImageClass* imageClass = FCanvasClass ? FCanvasClass->ImageClass() : nullptr;
  if (!imageClass) return nullptr;
  int index;
  if (LowerCase(StringView(Url).substr(0, 5)) == u"data:") {
    bool base64 = false;
    const String payload = DataPayload(Url, base64);
    const String key = u"data:" + IntToStr(static_cast<int64_t>(payload.size())) + u":" +
                       IntToHex(PayloadHash(payload), 16);
    if (Images->Find(key, index)) return static_cast<THtImage*>(Images->GetObject(index));
    std::unique_ptr<THtImage> image;
    try {
      if (IsMarkup(payload)) {
        image.reset(MarkupImage(imageClass, THtBytes(), payload));
      } else {
        const THtBytes bytes = Base64ToBytes(payload);
        image.reset(IsRenderableMarkup(bytes) ? MarkupImage(imageClass, bytes, String())
                                              : imageClass->CreateFromBytes(bytes));
      }
    } catch (...) {
      image.reset();
    }
    return CacheImage(key, image.release());
  }
  if (Images->Find(Url, index)) return static_cast<THtImage*>(Images->GetObject(index));

  IHtGlobal* global = HtGlobalIfExists();
  if (global && global->IsVirtualImage(Url)) {
    THtBytes bytes;
    if (global->GetImage(this, Url, bytes) && !bytes.empty())
      return CacheImage(Url, imageClass->CreateFromBytes(bytes));
  }
  if (BackgroundImageLoading && global) {
    // An empty image now; the loader fills it and asks for a repaint.
    THtImage* image = imageClass->Create();
    Images->AddObject(Url, image);
    global->LoadImage(this, Url, image, false);
    return image;
  }
  if (OnGetImageObject)
    if (THtImage* image = OnGetImageObject(this, Url, Element)) return CacheImage(Url, image);
  if (SetURLOnly) {
    THtImage* image = imageClass->Create();
    image->URL = Url;
    Images->AddObject(Url, image);
    return image;
  }
  auto fromBytes = [&](const THtBytes& Bytes) {
    return CacheImage(Url, IsRenderableMarkup(Bytes) ? MarkupImage(imageClass, Bytes, String())
                                                     : imageClass->CreateFromBytes(Bytes));
  };
  if (OnGetImage) {
    const THtBytes bytes = OnGetImage(this, Url, Element);
    if (!bytes.empty()) return fromBytes(bytes);
  } else if (!OnGetUrl) {
    const String file = LocalFileFor(CurrentFile, Url);
    if (!file.empty()) {
      const THtBytes bytes = ImageFiletoBytes(file);
      if (!bytes.empty()) return fromBytes(bytes);
    }
  }
  const String text = GetURL(Url, Element);
  if (text.empty()) return CacheImage(Url, nullptr);
  return CacheImage(Url, IsRenderableMarkup(text) ? MarkupImage(imageClass, THtBytes(), text)
                                                  : imageClass->CreateFromString(text));
}

THtBytes THtDocument::ImageFiletoBytes(const String& FileName) { return ReadLocalFile(FileName); }

String THtDocument::ImageFiletoString(const String& FileName) {
  if (FileName.empty()) return String();
  const THtBytes file = ReadLocalFile(FileName);
  TBitmap bitmap;
  if (file.empty() || !bitmap.LoadFromBytes(file.data(), file.size())) return String();
  // The picture as PNG bytes, two to a character (little-endian); an odd
  // last byte is the low half of the last character.
  const std::vector<uint8_t> png = bitmap.SaveToPngBytes();
  String s((png.size() + 1) / 2, u'\0');
  for (size_t i = 0; i < png.size(); ++i)
    s[i / 2] = static_cast<Char>(s[i / 2] | (png[i] << (i % 2 * 8)));
  return s;
}

THtBytes THtDocument::ImageListItemtoBytes(TObject* ImageList, int Index) {
  return FCanvasClass ? FCanvasClass->ImageListItemtoBytes(ImageList, Index) : THtBytes();
}

bool THtDocument::AllImagesLoaded() {
  if (!Images) return true;
  for (int i = 0; i < Images->Count(); ++i)
    if (auto* im = static_cast<THtImage*>(Images->GetObject(i)); im && im->LoadState == 1) return false;
  return true;
}

namespace {

// Drops (without freeing) the cache's images that E's subtree refers to:
// style backgrounds, pseudo-elements' backgrounds and image elements' HI.
void DropImageReferences(TStyledHTMLNode* E) {
  if (!E) return;
  if (E->OwnsStyle() && E->FStyle && E->FStyle->FBackground) {
    E->FStyle->FBackground->ImageObject = nullptr;
    E->FStyle->FBackground->PrevImageObject = nullptr;
  }
  if (auto* image = ObjectAs<TImageElement>(E)) image->HI = nullptr;
  DropImageReferences(E->Before);
  DropImageReferences(E->After);
  for (int i = 0, n = E->Count(); i < n; ++i) DropImageReferences(ObjectAs<TStyledHTMLNode>(E->GetNode(i)));
}

}  // namespace

void THtDocument::ClearSharedImages() {
  DropImageReferences(this);
  if (!Images) return;
  auto clear = [this] {
    for (int i = 0; i < Images->Count(); ++i) {
      auto* im = static_cast<THtImage*>(Images->GetObject(i));
      if (im && !im->Borrowed) delete im;
    }
    Images->Clear();
  };
  if (AnimationLock) {
    TLockGuard g(*AnimationLock);
    clear();
  } else {
    clear();
  }
}

}  // namespace ht
