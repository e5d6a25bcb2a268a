// THtCairoPDFExporter: the "PDF" page exporter of the htrender tool. Each
// recorded page is replayed onto a screen surface over a cairo PDF surface
// in memory, one PDF page per recorded page at 72 points per 96 pixels;
// cairo embeds subsets of the fonts and keeps text as text. The engine
// links no exporter: a program that wants PDF registers this one.
#pragma once

#include <memory>

#include "base/stream.h"
#include "htcanvas/pages.h"

namespace ht {

class TPdfSurface;

class THtCairoPDFExporterClass : public THtPagedExporterClassOf<class THtCairoPDFExporter> {
 public:
  using THtPagedExporterClassOf::THtPagedExporterClassOf;
  String FileFormat() const override { return u"PDF"; }
};

class THtCairoPDFExporter : public THtPagedExporter {
  HT_CLASS(THtCairoPDFExporter, THtCairoPDFExporterClass)
 public:
  THtCairoPDFExporter();
  ~THtCairoPDFExporter() override;

  void BeginDocument() override;
  // The document stays open until SavetoStream finishes it.
  void EndDocument() override;
  // A page side that is 0, negative, not a number or beyond what a PDF
  // holds is cut to 1 .. 14,400 points.
  bool RenderPage(const THtMetaList* AMeta, int APageWidthPixels, int APageHeightPixels) override;
  // Finishes the document and writes it; a stream that cannot be written
  // raises its own error.
  void SavetoStream(TStream* AStream) override;

 private:
  std::unique_ptr<TMemoryStream> FOutput;
  std::unique_ptr<TPdfSurface> FSurface;
  bool FFinished = false;
};

// Registers THtCairoPDFExporter under "PDF".
void RegisterCairoPDFExporter();

}  // namespace ht
