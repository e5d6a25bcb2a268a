// Fuzz target of inline SVG: the bytes, read as UTF-8, become the body of a
// page (an XML declaration dropped; wrapped in an "svg" element when they
// hold none), which is parsed on the probe surface, laid out, painted twice
// (the two paints must record the same), hit-tested at points taken from
// the bytes through every SVG element and through the document's point
// queries and pointer entry points, and counted with GetStats. Seeds:
// tests/data/fuzz/svgdocument and, through tools/fuzz, the installed
// scalable Adwaita icons.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/support/engine_startup.h"
#include "../tests/support/probe_canvas.h"
#include "fhtsvg/svgelements.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  test::StartEngine();
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  if (text.compare(0, 5, u"<?xml") == 0) {
    const size_t end = text.find(u"?>");
    text = end == String::npos ? String() : text.substr(end + 2);
  }
  if (text.find(u"<svg") == String::npos) text = u"<svg width=200 height=200>" + text + u"</svg>";
  TOwned<THtDocument> d(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
  d->Parse(u"<body style='margin:0'>" + text, heUTF16, 0);
  d->CalcSize(256, 256);
  auto* probe = static_cast<test::TProbeCanvas*>(d->Surface);
  probe->LogShapes = probe->LogFills = true;
  const TRect vp{0, 0, 256, 256};
  std::string first;
  for (int pass = 0; pass < 2; ++pass) {
    probe->Log.clear();
    // The probe draws on itself: any object is a target.
    static TObject target;
    d->Draw(&target, vp, vp, 0, 0, 0);
    if (pass == 0)
      first = probe->Text();
    else if (probe->Text() != first)
      std::abort();
  }
  size_t k = 0;
  auto next = [&]() -> float {
    if (Size == 0) return 0;
    const float v = static_cast<float>(Data[k % Size]) - 16;
    ++k;
    return v;
  };
  for (TElement* e = d->NextElement(); e; e = e->NextElement()) {
    if (auto* root = ObjectAs<TSVGElement>(e)) {
      TSVGStats st;
      root->GetStats(st);
      TPointF p{next(), next()};
      root->TransformPoint(p);
    }
    if (ObjectAs<TSVGBaseElement>(e))
      for (int i = 0; i < 4; ++i) e->HitTest(next(), next(), false, false);
  }
  for (int i = 0; i < 3; ++i) {
    const int x = static_cast<int>(next()), y = static_cast<int>(next());
    d->GetElementAt(x, y, String(), String());
    d->GetElementAt(x, y, u"g", String());
    d->ElementsFromPoint(static_cast<float>(x), static_cast<float>(y));
    d->OnMouseMove(x, y, {});
    d->OnMouseDown(x, y, true, {ssLeft});
    d->OnMouseDown(x, y, false, {ssLeft});
  }
  return 0;
}
