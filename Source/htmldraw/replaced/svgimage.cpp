#include "htmldraw/replaced/svgimage.h"

#include <cmath>
#include <utility>

#include "base/threads.h"
#include "htcanvas/attributes.h"
#include "htcanvas/metacanvas.h"
#include "htmldraw/dom/document.h"

namespace ht {

bool IsRenderableMarkup(const THtBytes& Bytes) {
  return Bytes.size() > 5 && Bytes[0] == '<' && (Bytes[1] == '?' || Bytes[1] == 's');
}

bool IsRenderableMarkup(StringView Text) {
  return Text.size() > 5 && Text[0] == u'<' && (Text[1] == u'?' || Text[1] == u's');
}

namespace {
// Pictures inside pictures render a few levels deep only: a drawing that
// names itself as its own image ends there.
thread_local int RenderDepth = 0;
constexpr int kMaxRenderDepth = 4;
}  // namespace

void RenderSvgImage(THtImage* Image, const THtBytes& Bytes, const String& Text) {
  if (!Image || RenderDepth >= kMaxRenderDepth) return;
  ++RenderDepth;
  struct TDepth {
    ~TDepth() { --RenderDepth; }
  } depth;
  // Off the main thread the document measures with fonts of its own: the
  // shared collection's fonts carry the state of whoever measures with them.
  // The recording points into that collection, so the picture keeps it.
  const bool threaded = !IsMainThread();
  TOwned<THtDocument> doc(NewObject<THtDocument>(THtMetaCanvas::StaticClass(), threaded));
  doc->DoubleBuffered = false;
  const String markup =
      Text.empty() ? UTF8ToString(std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size())) : Text;
  doc->Parse(markup, heUTF16, 0);
  doc->CalcSize(TRect{0, 0, 300, 150});
  auto whole = [](int V) { return V <= 0 ? 1000 : V; };
  // The width the content asks for, not the block width of the viewport.
  int contentWidth = doc->DocumentWidth;
  if (TElement* body = doc->Body()) {
    const float m = body->MaxContentWidth() + body->OuterDeltaX() + body->InnerDeltaX();
    if (std::isfinite(m) && m > 0) contentWidth = static_cast<int>(std::lround(std::min(m, 1e6f)));
  }
  const int w = whole(contentWidth), h = whole(doc->DocumentHeight);
  const TRect vp{0, 0, w, h};
  doc->CalcSize(vp);
  Image->Vector = true;
  const THtNode* root = doc->Body() ? doc->Body()->FindNode(u"svg") : nullptr;
  Image->RatioOnly = root && root->HasAttribute(u"viewbox") && !root->HasAttribute(u"width") &&
                     !root->HasAttribute(u"height");
  doc->DefaultBackgroundColor = 0;
  doc->Draw(Image, vp, vp, 0, 0, 0);
  auto* meta = ObjectAs<THtMetaCanvas>(doc->Surface);
  THtMetaList* list = meta ? meta->Meta() : nullptr;
  if (!list) return;
  list->Unify();
  meta->SetMeta(nullptr);
  if (threaded) list->KeepFonts(std::exchange(doc->FontCollection, nullptr));
  if (Image->Content && !Image->ContentBorrowed) delete Image->Content;
  Image->Content = list;
  Image->ContentBorrowed = false;
  Image->Width = w;
  Image->Height = h;
  Image->Loaded = true;
}

}  // namespace ht
