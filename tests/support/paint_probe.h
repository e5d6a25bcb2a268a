// Painting without a screen: documents parsed from HTML, laid out at a
// viewport size and painted on the recording probe surface, whose log the
// tests compare (the line formats are in probe_canvas.h).
#pragma once

#include <initializer_list>
#include <string>

#include "support/engine.h"
#include "support/probe_canvas.h"

namespace ht::test {

// The target object hosts hand to THtDocument::Draw; the probe surface
// draws on itself, so any object does.
inline TObject* ProbeTarget() {
  static TObject target;
  return &target;
}

inline TProbeCanvas* ProbeOf(THtDocument* D) { return static_cast<TProbeCanvas*>(D->Surface); }

// A document on the probe surface, parsed from Html and laid out in a
// Width x Height viewport; its probe logs scenes and states too.
inline TOwned<THtDocument> ProbeDocument(const String& Html, int Width = 800, int Height = 600) {
  StartEngine();
  TOwned<THtDocument> d(NewObject<THtDocument>(TProbeCanvas::StaticClass(), false));
  d->Parse(Html, heUTF16, 0);
  d->CalcSize(Width, Height);
  ProbeOf(d.get())->LogStates = true;
  return d;
}

// Paints the viewport (or Clip of it) of D scrolled by the offsets and
// returns the log of this paint.
inline std::string PaintDocument(THtDocument* D, const TRect* Clip = nullptr, float OffsetX = 0, float OffsetY = 0) {
  TProbeCanvas* p = ProbeOf(D);
  p->Log.clear();
  const TRect vp = D->Scene.ViewPort;
  D->Draw(ProbeTarget(), vp, Clip ? *Clip : vp, OffsetX, OffsetY, 0);
  return p->Text();
}

// The lines of a log that start with one of the prefixes, in order.
inline std::string ProbeLines(const std::string& Log, std::initializer_list<const char*> Prefixes) {
  std::string r;
  size_t i = 0;
  while (i < Log.size()) {
    size_t j = Log.find('\n', i);
    if (j == std::string::npos) j = Log.size();
    const std::string line = Log.substr(i, j - i);
    for (const char* p : Prefixes)
      if (line.rfind(p, 0) == 0) {
        r += (r.empty() ? "" : "\n") + line;
        break;
      }
    i = j + 1;
  }
  return r;
}

// Parses Html, lays it out at Width x Height, paints it on the probe and
// returns the log.
inline std::string PaintHtml(const String& Html, int Width = 800, int Height = 600) {
  TOwned<THtDocument> d = ProbeDocument(Html, Width, Height);
  return PaintDocument(d.get());
}

}  // namespace ht::test
