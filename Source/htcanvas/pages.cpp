/*
 * Implements recorded pages, the shared part of page exporters and the lookup from format name to
 * exporter class. A page creates and frees its own recording and hands out images that only point
 * into it. The base exporter tracks page number and size, while its document and stream steps
 * raise until a derived class overrides them.
 */
#include "htcanvas/pages.h"
#include "htutils/strutils.h"

#include <cmath>
#include <memory>

#include "htdictionary/dictionary.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtPageMeta, THtPageClassOf<THtPageMeta>, THtPage)
HT_IMPLEMENT_CLASS(THtPagedExporter, THtPagedExporterClass, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtExporterContainer, TObject)

namespace {

// The registry of exporters by format name; owns its entries.
class THtExporterList : public THtObjectDictionary {
 public:
  THtExporterList()
      : THtObjectDictionary(4, true, KeyFieldOffset<&THtExporterContainer::Format>()) {}
};

// Null until the first registration and again after FreeRegistry. The function-local static is
// constructed on first call, so static initialisers in other units can register in whatever order
// they run.
std::unique_ptr<THtExporterList>& Registry() {
  static std::unique_ptr<THtExporterList> list;
  return list;
}


}  // namespace

// --- THtPageMeta ----------------------------------------------------------------------

THtPageMeta::THtPageMeta(float AWidthMM, float AHeightMM, int ANumber, int ADPI)
    : THtPage(AWidthMM, AHeightMM, ANumber, ADPI), Meta(new THtMetaList(true)) {
  // Page numbers count from 1 but the recording counts from 0: page 1 is stored as 0.
  Meta->Page = ANumber - 1;
}

THtPageMeta::~THtPageMeta() { delete Meta; }

THtImage* THtPageMeta::AsImage(int AWidth, int DPI) {
  (void)AWidth;
  const double d = DPI == 0 ? 96 : DPI;
  std::unique_ptr<THtImage> img(new THtImage());
  // Millimetres to pixels: 210 mm at 96 DPI is 793.7, rounded to 794.
  img->Width = RoundEven(d * WidthMM / 25.4);
  img->Height = RoundEven(d * HeightMM / 25.4);
  img->Loaded = true;
  img->IsPage = true;
  img->Content = Meta;
  // Marks the content as not owned by the image; the page's destructor deletes Meta.
  img->ContentBorrowed = true;
  return img.release();
}

// --- THtPagedExporter -----------------------------------------------------------------

String THtPagedExporterClass::FileFormat() const { AbstractError(); }

THtPagedExporter* THtPagedExporterClass::Create() const { AbstractError(); }

void THtPagedExporter::BeginDocument() { AbstractError(); }

void THtPagedExporter::EndDocument() { AbstractError(); }

bool THtPagedExporter::RenderPage(const THtMetaList* AMeta, int APageWidthPixels,
                                  int APageHeightPixels) {
  (void)AMeta;
  // The counter starts at -1, so the first page is number 0.
  ++fPage;
  FPageWidthPixels = static_cast<float>(APageWidthPixels);
  FPageHeightPixels = static_cast<float>(APageHeightPixels);
  return true;
}

void THtPagedExporter::SavetoStream(TStream* AStream) {
  (void)AStream;
  AbstractError();
}

void THtPagedExporter::SavetoFile(const String& AFileName) {
  TFileStream stream(AFileName, fmCreate);
  SavetoStream(&stream);
}

void THtPagedExporter::RegisterExporter(const String& AFormat,
                                        const THtPagedExporterClass* AExporterClass) {
  std::unique_ptr<THtExporterList>& list = Registry();
  if (!list) list.reset(new THtExporterList());
  TObject* found = nullptr;
  if (list->Find(AFormat, found) && found) {
    // Replacing the class inside the existing entry keeps one entry per format.
    static_cast<THtExporterContainer*>(found)->ExporterClass = AExporterClass;
    return;
  }
  list->AddObject(new THtExporterContainer(AFormat, AExporterClass));
}

const THtPagedExporterClass* THtPagedExporter::FindExporter(const String& AFormat) {
  const std::unique_ptr<THtExporterList>& list = Registry();
  if (!list) return nullptr;
  TObject* found = nullptr;
  if (!list->Find(AFormat, found) || !found) return nullptr;
  return static_cast<THtExporterContainer*>(found)->ExporterClass;
}

void THtPagedExporter::FreeRegistry() { Registry().reset(); }

}  // namespace ht
