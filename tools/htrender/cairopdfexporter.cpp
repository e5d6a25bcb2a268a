/*
 * Replays recorded pages into a PDF held in memory and copies it out on request. The first
 * RenderPage creates the surface and later ones resize it; SavetoStream finishes it once, so
 * repeated saves write the same bytes. A page rendered after a save starts a new document.
 */
#include "cairopdfexporter.h"

#include "framework/pdfsurface.h"
#include "htcanvasfmx/canvasfmx.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtCairoPDFExporter, THtCairoPDFExporterClass, THtPagedExporter)

namespace {

constexpr double kPointsPerPixel = 72.0 / 96.0;

}  // namespace

THtCairoPDFExporter::THtCairoPDFExporter() = default;

THtCairoPDFExporter::~THtCairoPDFExporter() = default;

void THtCairoPDFExporter::BeginDocument() {
  // The surface goes first: it was given a raw pointer to the stream replaced next.
  FSurface.reset();
  FOutput = std::make_unique<TMemoryStream>();
  FFinished = false;
}

void THtCairoPDFExporter::EndDocument() {}

bool THtCairoPDFExporter::RenderPage(const THtMetaList* AMeta, int APageWidthPixels,
                                     int APageHeightPixels) {
  if (!THtPagedExporter::RenderPage(AMeta, APageWidthPixels, APageHeightPixels)) return false;
  if (!FOutput || FFinished) BeginDocument();
  const double w = TPdfSurface::ClampSide(APageWidthPixels * kPointsPerPixel);
  const double h = TPdfSurface::ClampSide(APageHeightPixels * kPointsPerPixel);
  if (!FSurface)
    FSurface = std::make_unique<TPdfSurface>(FOutput.get(), w, h, 96);
  else
    FSurface->SetPageSize(w, h);
  if (AMeta) {
    std::unique_ptr<THtCanvas> surface(THtCanvasFMX::StaticClass()->Create());
    THtCanvasScene scene;
    // Back to pixels from the clamped sides: 800 pixels are 600 points and 800 again, while 0
    // becomes 1 point and a one-pixel scene.
    scene.Init(TRect{0, 0, static_cast<int>(w / kPointsPerPixel),
                     static_cast<int>(h / kPointsPerPixel)},
               FSurface->Canvas());
    surface->BeginScene(scene);
    try {
      const_cast<THtMetaList*>(AMeta)->Play(surface.get(), 1);
    } catch (...) {
      // Ends the scene before unwinding destroys the canvas.
      surface->EndScene();
      throw;
    }
    surface->EndScene();
  }
  FSurface->ShowPage();
  return true;
}

void THtCairoPDFExporter::SavetoStream(TStream* AStream) {
  if (!FOutput) BeginDocument();
  // A document without pages still needs a surface to finish.
  if (!FSurface) FSurface = std::make_unique<TPdfSurface>(FOutput.get(), 1, 1, 96);
  if (!FFinished) {
    FSurface->Finish();
    FFinished = true;
  }
  const std::vector<uint8_t>& bytes = FOutput->Bytes();
  if (!bytes.empty()) AStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void RegisterCairoPDFExporter() {
  THtPagedExporter::RegisterExporter(u"PDF", THtCairoPDFExporter::StaticClass());
}

}  // namespace ht
