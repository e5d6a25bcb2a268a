/*
 * Checks paged export: the registry that maps a format name to an exporter class, the page
 * bookkeeping and file saving of the exporter base, and a recorded page turned into images. A
 * minimal exporter fills in the operations that raise in the base, so the shared code can run. The
 * registry is static state, so the fixture empties it before and after each test. Page images
 * borrow the page's record list, so the page has to outlive them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "htcanvas/htcanvas.h"

namespace ht {
namespace {

class TNullExporter : public THtPagedExporter {
  HT_CLASS(TNullExporter, THtPagedExporterClass)
 public:
  void BeginDocument() override {}
  void EndDocument() override {}
  // The value is written low byte first, giving 0x25, 0x50, 0x44, 0x46, which the file test reads
  // back.
  void SavetoStream(TStream* AStream) override { AStream->WriteUInt32(0x46445025); }
};
class TNullExporterClass : public THtPagedExporterClass {
 public:
  using THtPagedExporterClass::THtPagedExporterClass;
  String FileFormat() const override { return u"NULL"; }
  // The caller owns the new exporter.
  THtPagedExporter* Create() const override { return new TNullExporter(); }
};
auto TNullExporter::StaticClass() noexcept -> const THtPagedExporterClass* {
  static const TNullExporterClass meta(u"TNullExporter", THtPagedExporter::StaticClass());
  return &meta;
}
const TClass* TNullExporter::ClassType() const noexcept { return StaticClass(); }

class TOtherExporter : public TNullExporter {
  HT_CLASS(TOtherExporter, THtPagedExporterClass)
};
auto TOtherExporter::StaticClass() noexcept -> const THtPagedExporterClass* {
  // Deriving from TNullExporterClass inherits FileFormat, while the template supplies a Create for
  // TOtherExporter. With the inherited Create, the class would produce a TNullExporter.
  static const THtPagedExporterClassOf<TOtherExporter, TNullExporterClass> meta(
      u"TOtherExporter", TNullExporter::StaticClass());
  return &meta;
}
const TClass* TOtherExporter::ClassType() const noexcept { return StaticClass(); }

class Pages : public ::testing::Test {
 protected:
  Pages() { THtPagedExporter::FreeRegistry(); }
  ~Pages() override { THtPagedExporter::FreeRegistry(); }
};

TEST_F(Pages, ExporterRegistry) {
  // Lookups do not create the registry.
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), nullptr);
  THtPagedExporter::RegisterExporter(u"PDF", TNullExporter::StaticClass());
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), TNullExporter::StaticClass());
  // Names are compared exactly.
  EXPECT_EQ(THtPagedExporter::FindExporter(u"pdf"), nullptr);
  // A second registration replaces the class.
  THtPagedExporter::RegisterExporter(u"PDF", TOtherExporter::StaticClass());
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), TOtherExporter::StaticClass());
  THtPagedExporter::RegisterExporter(u"SVG", TNullExporter::StaticClass());
  EXPECT_EQ(THtPagedExporter::FindExporter(u"SVG"), TNullExporter::StaticClass());
  // The lookup key is the name given at registration. The class's own FileFormat plays no part, so
  // "PDF" can lead to "NULL".
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF")->FileFormat(), u"NULL");
  std::unique_ptr<THtPagedExporter> e(THtPagedExporter::FindExporter(u"PDF")->Create());
  EXPECT_EQ(e->ClassType(), TOtherExporter::StaticClass());
}

TEST_F(Pages, BaseExporter) {
  TNullExporter e;
  EXPECT_EQ(e.Page(), -1);
  THtMetaList list(true);
  EXPECT_TRUE(e.RenderPage(&list, 100, 200));
  EXPECT_TRUE(e.RenderPage(&list, 300, 400));
  EXPECT_TRUE(e.RenderPage(&list, 794, 1123));
  // The index starts at -1 and rises by one per rendered page, so three pages end at 2. The size
  // is that of the last page.
  EXPECT_EQ(e.Page(), 2);
  EXPECT_EQ(e.PageWidthPixels(), 794);
  EXPECT_EQ(e.PageHeightPixels(), 1123);

  // The abstract operations of the base raise.
  std::unique_ptr<THtPagedExporter> base(new THtPagedExporter());
  EXPECT_THROW(base->BeginDocument(), EAbstractError);
  EXPECT_THROW(base->EndDocument(), EAbstractError);
  EXPECT_THROW(THtPagedExporter::StaticClass()->FileFormat(), EAbstractError);
  TMemoryStream st;
  EXPECT_THROW(base->SavetoStream(&st), EAbstractError);

  // mkstemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char name[] = "/tmp/ht_pages_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  e.SavetoFile(UTF8ToString(name));
  EXPECT_EQ(ReadFileBytes(UTF8ToString(name)), (std::vector<uint8_t>{0x25, 0x50, 0x44, 0x46}));
  std::remove(name);
  // A file that cannot be created lets the error through.
  EXPECT_THROW(e.SavetoFile(u"/nonexistent-dir/x.pdf"), EFCreateError);
}

TEST_F(Pages, RecordedPage) {
  THtPageMeta page(210, 297, 3, 96);
  // Page number 3 is stored as the zero-based index 2.
  EXPECT_EQ(page.Meta->Page, 2);
  EXPECT_EQ(page.Meta->Count(), 0);
  EXPECT_TRUE(page.Meta->OwnsObjects());
  // One record makes the later count meaningful: a list emptied along with an image would show 0
  // instead of 1.
  page.Meta->Add(new THtMetaStateRec(true));

  struct {
    int dpi;
    int w, h;
  } sizes[] = {{0, 794, 1123}, {96, 794, 1123}, {300, 2480, 3508}};
  for (const auto& s : sizes) {
    // The size is millimetres times dpi over 25.4, rounded: 210 at 96 gives 793.7, so 794, and 297
    // at 300 gives 3507.9, so 3508. A dpi of 0 falls back to the page's own 96.
    std::unique_ptr<THtImage> img(page.AsImage(0, s.dpi));
    EXPECT_EQ(img->Width, s.w) << s.dpi;
    EXPECT_EQ(img->Height, s.h) << s.dpi;
    EXPECT_TRUE(img->Loaded && img->IsPage && img->ContentBorrowed);
    EXPECT_EQ(img->Content, page.Meta);
  }
  // Freeing the images left the page's recording alone.
  EXPECT_EQ(page.Meta->Count(), 1);
  EXPECT_TRUE(page.AsMetaFileBytes().empty());
  // Written as try and catch because the message is checked too. ADD_FAILURE covers the case where
  // nothing is thrown.
  try {
    page.AsMetaFile();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Metafile is not implemented for class THtPageMeta");
  }
}

}  // namespace
}  // namespace ht
