/*
 * Prints recorded pages and measures text for them with some extra room. Print settles the page
 * range, opens a printer document and replays each page's recording onto a fresh THtCanvasFMXPrint
 * surface, which draws through the printer's canvas. Once the document has begun, EndDoc is called
 * on success and on failure alike.
 */
#include "htcanvasfmx/printfmx.h"

#include <algorithm>
#include <memory>

#include "framework/printer.h"
#include "htcanvas/pages.h"
#include "htutils/strutils.h"

namespace ht {

using THtMetaCanvasFMXMeta = THtCanvasClassOf<THtMetaCanvasFMX, THtMetaCanvasFMXClass>;
HT_IMPLEMENT_CLASS(THtMetaCanvasFMX, THtMetaCanvasFMXMeta, THtMetaCanvas)
using THtCanvasFMXPrintMeta = THtCanvasClassOf<THtCanvasFMXPrint, THtCanvasFMXClass>;
HT_IMPLEMENT_CLASS(THtCanvasFMXPrint, THtCanvasFMXPrintMeta, THtCanvasFMX)

float THtMetaCanvasFMXClass::MeasureString(const String& s, THtFont* Font,
                                           const THtTextStyle& TextStyle, float Scale,
                                           int AFirstChar, int ALength) const {
  const float w =
      THtMetaCanvasClass::MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  const int64_t len = static_cast<int64_t>(s.size());
  // The range is cut as the text itself is, in 64 bits so that a huge ALength cannot overflow. In
  // a string of 17 characters, start 8 and length 20 cover 8 to 17: ten characters, 1.5 extra,
  // rounded to 2.
  const int64_t first = std::max<int64_t>(1, AFirstChar);
  const int64_t last = ALength < 0 ? len : std::min<int64_t>(len, int64_t(AFirstChar) + ALength - 1);
  const int64_t count = std::max<int64_t>(0, last - first + 1);
  return w + static_cast<float>(RoundEven(static_cast<double>(count) * 0.15));
}

bool THtMetaCanvasFMX::Print(TObject* PrintDialog, const String& Title) {
  int first = 1, last = PageCount();
  if (auto* dialog = ObjectAs<TPrintDialog>(PrintDialog)) {
    dialog->MinPage = 1;
    dialog->MaxPage = PageCount();
    if (!dialog->Execute()) return false;
    if (dialog->PrintRange == prPageNums) {
      first = dialog->FromPage;
      last = dialog->ToPage;
    }
  }
  // Pages past the recording are never read.
  first = std::max(first, 1);
  last = std::min(last, PageCount());
  // Reached with nothing recorded, or with a range such as 5 to 3.
  if (first > last) return false;

  TPrinter* printer = Printer();
  printer->Title = Title.empty() ? String(u"Unnamed") : Title;
  printer->SelectResolution(1200, 1200);
  printer->BeginDoc();
  if (!printer->Printing()) return false;
  try {
    for (int i = first - 1; i < last; ++i) {
      // BeginDoc already provides the first page, so a new one is asked for only from the second
      // on. Pages 2 to 4 run as i = 1, 2, 3.
      if (i > first - 1) printer->NewPage();
      auto* page = ObjectAs<THtPageMeta>(Page(i));
      if (!page) continue;
      std::unique_ptr<THtCanvas> surface(THtCanvasFMXPrint::StaticClass()->Create());
      THtCanvasScene scene;
      scene.Init(TRect{0, 0, printer->PageWidth(), printer->PageHeight()}, printer->Canvas());
      // Recordings are laid out at 96 units per inch: at 1200 dpi the scale is 12.5, at 600 dpi
      // 6.25.
      scene.Scale = static_cast<float>(printer->CurrentResolution()) / 96;
      surface->BeginScene(scene);
      try {
        page->Meta->Play(surface.get(), 1);
      } catch (...) {
        // The scene is closed before the error travels on, because the handler outside ends the
        // document this surface draws into.
        surface->EndScene();
        throw;
      }
      surface->EndScene();
    }
  } catch (...) {
    // The document is ended whatever the page did; the page's failure is
    // the one the caller sees.
    try {
      printer->EndDoc();
    } catch (...) {
    }
    throw;
  }
  printer->EndDoc();
  return true;
}

void THtCanvasFMXPrint::DrawString(const String& s, const TRectF& R, THtFont* Font,
                                   const THtTextStyle& TextStyle, int AFirstChar, int ALength) {
  if (TextStyle.WritingMode == wmHorizontalTB) {
    THtCanvasFMX::DrawString(s, R, Font, TextStyle, AFirstChar, ALength);
    return;
  }
  // The caller's style is const, so a copy carries the changed writing mode; all its other
  // settings stay as given.
  THtTextStyle upright = TextStyle;
  upright.WritingMode = wmHorizontalTB;
  THtCanvasFMX::DrawString(s, R, Font, upright, AFirstChar, ALength);
}

}  // namespace ht
