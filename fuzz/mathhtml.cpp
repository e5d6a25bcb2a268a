// Fuzz target of "math" elements in pages: the bytes, read as UTF-8, become
// the body of a page (wrapped in a "math" element when they hold none),
// which is parsed on the probe surface, laid out and painted; then the
// first "math" element's markup is replaced by its own text and the page
// laid out and painted again. Seeds: tests/data/fuzz/mathhtml.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../tests/support/engine_startup.h"
#include "../tests/support/probe_canvas.h"
#include "editor/htmathml/htmathml.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  test::StartEngine();
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  if (text.find(u"<math") == String::npos) text = u"<math>" + text + u"</math>";
  TOwned<THtDocument> d(NewObject<THtDocument>(test::TProbeCanvas::StaticClass(), false));
  d->Parse(u"<body style='margin:0'>" + text, heUTF16, 0);
  static TObject target;
  const TRect vp{0, 0, 300, 300};
  for (int pass = 0; pass < 2; ++pass) {
    d->CalcSize(300, 300);
    d->Draw(&target, vp, vp, 0, 0, 0);
    if (pass == 1) break;
    for (TElement* e = d->NextElement(); e; e = e->NextElement())
      if (auto* m = ObjectAs<THtMathElement>(e)) {
        m->SetInnerHTML(m->GetInnerText());
        break;
      }
  }
  return 0;
}
