// Paged output: the recorded page THtPageMeta that the recording canvas
// makes for every page, the abstract page exporter that turns recorded pages
// into a document format, and the process-wide registry of exporters by
// format name ("PDF" is registered by an exporter unit linked into the
// program; none is built in).
#pragma once

#include <cstdint>

#include "base/object.h"
#include "base/stream.h"
#include "base/ustring.h"
#include "htcanvas/attributes.h"
#include "htcanvas/metacanvas.h"

namespace ht {

class THtPageMeta : public THtPage {
  HT_CLASS(THtPageMeta, THtPageClass)
 public:
  THtPageMeta(float AWidthMM, float AHeightMM, int ANumber, int ADPI);
  ~THtPageMeta() override;

  // A vector picture of the page that replays Meta; it borrows the list and
  // must not outlive the page. The size follows from DPI (96 when 0).
  THtImage* AsImage(int AWidth, int DPI) override;
  // A recorded page has no platform metafile form: empty.
  THtBytes AsMetaFileBytes() override { return THtBytes(); }
  virtual void ClearCache() {}

  // The page's recorded drawing; owned.
  THtMetaList* Meta;
};

class THtPagedExporter;

class THtPagedExporterClass : public TClass {
 public:
  using TClass::TClass;
  // The format name the exporter produces; abstract in the base.
  virtual String FileFormat() const;
  // Virtual constructor; the abstract base raises EAbstractError.
  virtual THtPagedExporter* Create() const;
};
template <class T, class Base = THtPagedExporterClass>
class THtPagedExporterClassOf : public Base {
 public:
  using Base::Base;
  THtPagedExporter* Create() const override { return NewObject<T>(); }
};

class THtPagedExporter : public TObject {
  HT_CLASS(THtPagedExporter, THtPagedExporterClass)
 public:
  THtPagedExporter() = default;
  THtPagedExporter(const THtPagedExporter&) = delete;
  THtPagedExporter& operator=(const THtPagedExporter&) = delete;

  virtual void BeginDocument();
  virtual void EndDocument();
  // Counts the page and keeps its size; exporters call it first, then
  // render AMeta. False stops the export.
  virtual bool RenderPage(const THtMetaList* AMeta, int APageWidthPixels, int APageHeightPixels);
  virtual void SavetoStream(TStream* AStream);
  // Creates (or truncates) the file and saves the document into it.
  virtual void SavetoFile(const String& AFileName);

  // Registers (or replaces) the exporter class of a format; names are
  // compared exactly.
  static void RegisterExporter(const String& AFormat, const THtPagedExporterClass* AExporterClass);
  // The registered class, or nil.
  static const THtPagedExporterClass* FindExporter(const String& AFormat);
  // Frees the registry (unit shutdown).
  static void FreeRegistry();

  int Page() const { return fPage; }
  float PageWidthPixels() const { return FPageWidthPixels; }
  float PageHeightPixels() const { return FPageHeightPixels; }

 protected:
  int32_t fPage = -1;
  float FPageWidthPixels = 0;
  float FPageHeightPixels = 0;
};

// One registry entry: a format name and its exporter class.
class THtExporterContainer : public TObject {
  HT_SIMPLE_CLASS(THtExporterContainer)
 public:
  THtExporterContainer(const String& AFormat, const THtPagedExporterClass* AClass)
      : Format(AFormat), ExporterClass(AClass) {}
  String Format;
  const THtPagedExporterClass* ExporterClass;
};

}  // namespace ht
