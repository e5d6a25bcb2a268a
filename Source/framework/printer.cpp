/*
 * Runs a print job as a PDF document: BeginDoc picks the output and creates the surface, NewPage
 * ends a page, and EndDoc ends the last one and closes the output. The process-wide printer is
 * kept here behind a lock, and the print dialog is answered by the platform or by the host's
 * settings.
 */
#include "framework/printer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "framework/forms.h"
#include "framework/pdfsurface.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TPrinter, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TPrintDialog, TComponent)

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() = default;

void TPrinter::SelectResolution(int X, int Y) {
  const int want = std::max(X, Y);
  int best = 0;
  for (int r : Resolutions) {
    if (r <= 0) continue;
    // The strict comparison keeps the earlier entry on a tie: 450 wanted from 300 and 600 gives
    // 300. Without a positive entry the resolution stays unchanged.
    if (best == 0 || std::abs(r - want) < std::abs(best - want)) best = r;
  }
  if (best > 0) FResolution = best;
}

int TPrinter::PageWidth() const {
  // A4 is about 595.28 points wide, which gives 9921 pixels at 1200 DPI.
  return static_cast<int>(std::lround(PaperWidthPt * FResolution / 72));
}

int TPrinter::PageHeight() const {
  return static_cast<int>(std::lround(PaperHeightPt * FResolution / 72));
}

TCanvas* TPrinter::Canvas() const { return FSurface ? FSurface->Canvas() : nullptr; }

void TPrinter::BeginDoc() {
  if (FPrinting) throw EPrinter(u"Printing in progress");
  TStream* out = OutputStream;
  if (!out && !FileName.empty()) {
    FFile = std::make_unique<TFileStream>(FileName, fmCreate);
    out = FFile.get();
  }
  FSurface = std::make_unique<TPdfSurface>(out, PaperWidthPt, PaperHeightPt, FResolution);
  // Set last, so a file or surface that fails to open leaves the printer not printing.
  FPrinting = true;
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter(u"Printer is not currently printing");
  FSurface->ShowPage();
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter(u"Printer is not currently printing");
  FPrinting = false;
  std::unique_ptr<TPdfSurface> surface = std::move(FSurface);
  std::unique_ptr<TFileStream> file = std::move(FFile);
  // The last page is shown even when nothing was drawn on it (cairo would
  // drop it on finishing).
  surface->ShowPage();
  surface->Finish();
  // The surface goes before the file it writes to, and both before the handler may use the output.
  surface.reset();
  file.reset();
  if (OnDocumentWritten) OnDocumentWritten(*this);
}

namespace {
std::mutex gPrinterLock;
std::unique_ptr<TPrinter> gPrinter;
}  // namespace

TPrinter* Printer() {
  std::lock_guard<std::mutex> guard(gPrinterLock);
  if (!gPrinter) gPrinter = std::make_unique<TPrinter>();
  return gPrinter.get();
}

void SetPrinter(TPrinter* APrinter) {
  std::lock_guard<std::mutex> guard(gPrinterLock);
  // Deletes the previous printer, so pointers obtained earlier from Printer() become invalid.
  gPrinter.reset(APrinter);
}

bool TPrintDialog::Execute() {
  bool confirmed = false;
  if (Platform().ExecuteDialog(this, confirmed)) return confirmed;
  return OnExecute ? OnExecute(*this) : Confirm;
}

}  // namespace ht
