// Fuzz target of the equation document. The bytes, read as UTF-8, are
// "MathML NUL tape NUL fragment": the MathML becomes a TMathDocument (a
// reader error is an accepted outcome), which is measured on the measuring
// surface, painted on the probe and hit-tested; the caret walks from the
// start to the end and back; then each byte of the tape runs one editing
// or caret operation (typing, inserting the fragment or a slice of the
// MathML, deleting forwards and backwards, moving, writing the linear caret
// index), with the equation measured again after each. Seeds:
// tests/data/fuzz/mathml (the gallery templates, converted DOCX equations,
// deep and long shapes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/support/engine_startup.h"
#include "../tests/support/probe_canvas.h"
#include "editor/htmathml/htmathml.h"

using namespace ht;

namespace {

String Part(const String& S, size_t& From) {
  size_t end = S.find(u'\0', From);
  String r = S.substr(From, end == String::npos ? String::npos : end - From);
  From = end == String::npos ? S.size() : end + 1;
  return r;
}

void Measure(TMathDocument* D) {
  D->Calc(test::TMeasureCanvas::StaticClass());
  if (!(D->InnerWidth >= 0) || !(D->InnerHeight >= 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  test::StartEngine();
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  size_t at = 0;
  String mathml = Part(text, at), tape = Part(text, at), fragment = Part(text, at);
  TOwned<TMathDocument> d;
  try {
    d = TMathDocument::FromXML(mathml);
  } catch (const Exception&) {
    return 0;
  }
  Measure(d.get());
  TOwned<test::TProbeCanvas> probe = MakeOwned<test::TProbeCanvas>();
  probe->LogShapes = probe->LogFills = true;
  d->Paint(probe.get(), {0, 0, 400, 300});
  TMathElement* hit = nullptr;
  int pos = 0;
  d->HitTest(d->OuterRect.Right / 2, d->OuterRect.Bottom / 2, hit, pos);
  if (!hit) std::abort();
  d->CaretStart();
  while (d->CaretNext()) {
  }
  while (d->CaretPrevious()) {
  }
  size_t k = 0;
  auto next = [&]() -> int { return tape.empty() ? 0 : static_cast<int>(tape[k++ % tape.size()] & 0xFF); };
  for (size_t step = 0; step < tape.size() && step < 64; ++step) {
    const int op = next();
    try {
      switch (op % 8) {
        case 0: d->AddString(String(1, static_cast<Char>(u'a' + op % 26))); break;
        case 1: {
          String f = fragment;
          if (f.empty() && !mathml.empty()) {
            size_t a = static_cast<size_t>(next()) * mathml.size() / 256;
            f = mathml.substr(a, static_cast<size_t>(next()) * 4);
          }
          if (d->Current()) d->Current()->InsertMath(f, d->Caret.CharPos);
          break;
        }
        case 2: d->DeleteCurrentChar(); break;
        case 3: d->DeletePreviousChar(); break;
        case 4: d->CaretNext(); break;
        case 5: d->CaretPrevious(); break;
        case 6: d->SetAbsoluteCaretPosition(d->AbsoluteCaretPosition() + next() % 7 - 3); break;
        default: {
          TMathElement* t = nullptr;
          int p = 0;
          d->HitTest(static_cast<float>(next()), static_cast<float>(next()), t, p);
          if (t) {
            d->SetCurrent(t);
            d->Caret.CharPos = p;
          }
        }
      }
    } catch (const Exception&) {
      // A fragment the reader refuses, or one nested past the reader's
      // limit, leaves the equation as it was.
    }
    Measure(d.get());
    if (TMathElement* e = d->Current()) {
      if (e->Root() != d.get()) std::abort();
      e->CharRect(d->Caret.CharPos);
    }
  }
  probe->Log.clear();
  d->Paint(probe.get(), {0, 0, 400, 300});
  return 0;
}
