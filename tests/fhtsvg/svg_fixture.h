// Documents with inline SVG on the recording probe and the measuring
// surface, with the SVG unit started beside the engine.
#pragma once

#include "fhtsvg/fhtsvg.h"
#include "support/paint_probe.h"

namespace ht::test {

inline void StartSvg() {
  StartEngine();
  static const bool started = [] {
    FhtSvgStartup();
    return true;
  }();
  (void)started;
}

// A probe document whose probe logs states and shapes as themselves.
inline TOwned<THtDocument> SvgDocument(const String& Html, int Width = 800, int Height = 600) {
  StartSvg();
  TOwned<THtDocument> d = ProbeDocument(Html, Width, Height);
  ProbeOf(d.get())->LogShapes = true;
  ProbeOf(d.get())->LogFills = true;
  return d;
}

// The first element of a tag in document order.
inline TElement* FirstTag(THtDocument* D, StringView Tag) {
  for (TElement* e = D->NextElement(); e; e = e->NextElement())
    if (e->FTag == Tag) return e;
  return nullptr;
}

template <class T>
T* FirstOf(THtDocument* D, StringView Tag) {
  return ObjectAs<T>(FirstTag(D, Tag));
}

}  // namespace ht::test
