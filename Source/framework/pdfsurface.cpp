/*
 * Owns a cairo PDF surface and its canvas, and passes the bytes cairo produces to a stream. When
 * the stream throws, the write callback parks the exception in FError and reports a write error to
 * cairo; Check raises it once ShowPage or Finish has control again. Pages are drawn on the canvas
 * and ended with ShowPage, and Finish comes last.
 */
#include "framework/pdfsurface.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "base/ustring.h"

namespace ht {

namespace {

// Error points at the FError of the TPdfSurface, so that object must outlive cairo's writes.
struct TWriteTarget {
  TStream* Stream;
  std::exception_ptr* Error;
};

cairo_status_t WriteToStream(void* Closure, const unsigned char* Data, unsigned int Length) {
  auto* t = static_cast<TWriteTarget*>(Closure);
  // While an error is waiting nothing more is written, so the first exception is the one kept.
  if (*t->Error) return CAIRO_STATUS_WRITE_ERROR;
  try {
    t->Stream->WriteBuffer(Data, Length);
  } catch (...) {
    *t->Error = std::current_exception();
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

const cairo_user_data_key_t kTargetKey{};

}  // namespace

double TPdfSurface::ClampSide(double Pt) {
  // NaN and negative infinity become 1, positive infinity the largest side.
  if (!std::isfinite(Pt)) return Pt > 0 ? kMaxPageSide : 1;
  return std::clamp(Pt, 1.0, kMaxPageSide);
}

TPdfSurface::TPdfSurface(TStream* Stream, double WidthPt, double HeightPt, double DPI) {
  const double w = ClampSide(WidthPt), h = ClampSide(HeightPt);
  if (Stream) {
    auto* target = new TWriteTarget{Stream, &FError};
    FSurface = cairo_pdf_surface_create_for_stream(WriteToStream, target, w, h);
    // Ties the target's lifetime to the surface, which may write until it is destroyed.
    cairo_surface_set_user_data(FSurface, &kTargetKey, target,
                                [](void* p) { delete static_cast<TWriteTarget*>(p); });
  } else {
    FSurface = cairo_pdf_surface_create_for_stream(nullptr, nullptr, w, h);
  }
  // PDF 1.4 keeps every object outside compressed object streams, so the
  // pages and fonts of a document can be found in its bytes.
  cairo_pdf_surface_restrict_to_version(FSurface, CAIRO_PDF_VERSION_1_4);
  // At 1200 DPI the scale is 0.06, so 1200 units make 72 points, one inch.
  if (std::isfinite(DPI) && DPI > 0) cairo_surface_set_device_scale(FSurface, 72 / DPI, 72 / DPI);
  cairo_t* cr = cairo_create(FSurface);
  FCanvas = std::make_unique<TCanvas>(cr);
  cairo_destroy(cr);  // the canvas keeps its reference
}

TPdfSurface::~TPdfSurface() {
  FCanvas.reset();
  // A surface destroyed unfinished finishes itself; its write errors are
  // dropped, as a destructor cannot raise them.
  cairo_surface_destroy(FSurface);
}

void TPdfSurface::SetPageSize(double WidthPt, double HeightPt) {
  cairo_pdf_surface_set_size(FSurface, ClampSide(WidthPt), ClampSide(HeightPt));
}

void TPdfSurface::ShowPage() {
  cairo_show_page(FCanvas->Context());
  Check();
}

void TPdfSurface::Finish() {
  if (FFinished) return;
  FFinished = true;
  cairo_surface_finish(FSurface);
  Check();
}

void TPdfSurface::Check() {
  // The stream's own exception goes first, as cairo's status would only report a general write
  // error.
  if (FError) {
    std::exception_ptr e = FError;
    FError = nullptr;
    std::rethrow_exception(e);
  }
  const cairo_status_t s = cairo_surface_status(FSurface);
  if (s != CAIRO_STATUS_SUCCESS)
    throw ECanvasException(UTF8ToString(cairo_status_to_string(s)));
}

}  // namespace ht
