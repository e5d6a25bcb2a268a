// A test fixture for the document engine: every unit's start-up runs once
// per test binary, in link order (the shutdowns are left to process exit,
// as the document engine's ticker may be running), and documents are built
// from HTML on the measuring surface, whose class shares one font
// collection among its surfaces.
#pragma once

#include <gtest/gtest.h>

#include "htmldraw/htmldraw.h"
#include "support/engine_startup.h"
#include "support/measure_canvas.h"

namespace ht::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(); }

  // A new document on the measuring surface, not parsed yet.
  static TOwned<THtDocument> NewDocument(const THtCanvasClass* CanvasClass = TMeasureCanvas::StaticClass()) {
    return TOwned<THtDocument>(NewObject<THtDocument>(CanvasClass, false));
  }
  // A document parsed from Html on the measuring surface.
  static TOwned<THtDocument> BuildDocument(const String& Html) {
    TOwned<THtDocument> d = NewDocument();
    d->Parse(Html, heUTF16, 0);
    return d;
  }
  // A document parsed from Html and laid out in a Width x Height viewport.
  static TOwned<THtDocument> LayoutDocument(const String& Html, int Width = 800, int Height = 600) {
    TOwned<THtDocument> d = BuildDocument(Html);
    d->CalcSize(Width, Height);
    return d;
  }
};

}  // namespace ht::test
