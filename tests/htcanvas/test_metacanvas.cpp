/*
 * Checks the canvas that stores drawing calls as records instead of painting them, from single
 * records up to paged documents. Calls go into the list of the current scene or page; the tests
 * then inspect the records, play them onto a probe canvas that logs what it receives, or send
 * pages to a logging exporter. Fonts, pens and text measurement come from a reference canvas
 * class, which the fixture sets before anything is drawn. The exporter registry is shared by the
 * whole process, so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htcanvas/htcanvas.h"
#include "meta_support.h"
#include "support/probe_canvas.h"

namespace ht {
namespace {

using test::TDefaultCanvasScope;
using test::TProbeCanvas;
using test::WideScene;

// Logs the exporter calls; RenderPage answers False from page StopAfter on.
class TLogExporter : public THtPagedExporter {
  HT_CLASS(TLogExporter, THtPagedExporterClass)
 public:
  void BeginDocument() override { Log.push_back("begin"); }
  void EndDocument() override { Log.push_back("end"); }
  bool RenderPage(const THtMetaList* AMeta, int W, int H) override {
    // The base is called first because Page(), read below, belongs to its bookkeeping.
    THtPagedExporter::RenderPage(AMeta, W, H);
    Log.push_back("page " + std::to_string(AMeta->Page) + " " + std::to_string(W) + "x" +
                  std::to_string(H) + " records=" + std::to_string(AMeta->Count()));
    Lists.push_back(AMeta);
    // With StopAfter at 1 the very first page already answers False.
    return Page() + 1 < StopAfter;
  }
  // A single byte is enough for a test to tell that this exporter filled the stream.
  void SavetoStream(TStream* AStream) override { AStream->WriteUInt8('P'); }
  std::vector<std::string> Log;
  // Borrowed pointers: the lists belong to the exporting canvas and may be read only until it
  // frees or rebuilds them.
  std::vector<const THtMetaList*> Lists;
  int StopAfter = 1000;
};
class TLogExporterClass : public THtPagedExporterClass {
 public:
  using THtPagedExporterClass::THtPagedExporterClass;
  String FileFormat() const override { return u"LOG"; }
  // Code that knows only the registered class object gets its exporter instance through this call.
  THtPagedExporter* Create() const override { return new TLogExporter(); }
};
// The class object is built on first use, after its parent's, so the order of static
// initialisation between source files does not matter.
auto TLogExporter::StaticClass() noexcept -> const THtPagedExporterClass* {
  static const TLogExporterClass meta(u"TLogExporter", THtPagedExporter::StaticClass());
  return &meta;
}
const TClass* TLogExporter::ClassType() const noexcept { return StaticClass(); }

// The probe surface drawing images as the base does (recordings only).
class TBaseImageCanvas : public TProbeCanvas {
  HT_CLASS(TBaseImageCanvas, test::TMeasureCanvasClass)
 public:
  // Names THtCanvas explicitly to pass over the probe's own image drawing; otherwise a page image
  // would not be replayed into the log.
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override {
    THtCanvas::DrawImage(Image, R, Opacity);
  }
};
auto TBaseImageCanvas::StaticClass() noexcept -> const test::TMeasureCanvasClass* {
  static const THtCanvasClassOf<TBaseImageCanvas, test::TMeasureCanvasClass> meta(
      u"TBaseImageCanvas", TProbeCanvas::StaticClass());
  return &meta;
}
const TClass* TBaseImageCanvas::ClassType() const noexcept { return StaticClass(); }

// Scope is declared before Fonts, so the reference canvas is in place when the collection is made
// and is withdrawn only after the collection has been freed.
class MetaCanvas : public ::testing::Test {
 protected:
  MetaCanvas()
      : Scope(TProbeCanvas::StaticClass()),
        Fonts(TProbeCanvas::StaticClass()->CreateFontCollection()) {}
  // A registration left behind would break the test that expects the PDF exporter to be absent,
  // depending on the order in which tests run.
  ~MetaCanvas() override { THtPagedExporter::FreeRegistry(); }

  THtFont* Font() { return Fonts->GetFont(u"Arial", 10, THtFontStyles{}); }
  static THtTextStyle Style(uint32_t Color = 0xFF000000) {
    THtTextStyle ts = THtTextStyle::Default();
    ts.Color = Color;
    return ts;
  }
  static std::vector<std::string> Classes(const THtMetaList* L) {
    std::vector<std::string> r;
    for (int i = 0; i < L->Count(); ++i)
      r.push_back(StringToUTF8(String(L->GetRec(i)->ClassName())));
    return r;
  }
  // A paged canvas of A4 pages at 96 DPI with one line drawn on each page.
  std::unique_ptr<THtMetaCanvas> Paged(int Pages) {
    auto c = std::make_unique<THtMetaCanvas>();
    // The size is in millimetres: 210 / 25.4 * 96 rounds to 794 pixels and 297 / 25.4 * 96 to
    // 1123, the page size seen in the export logs.
    c->BeginPaging(210, 297, 96);
    for (int i = 0; i < Pages; ++i) {
      // BeginPaging already opens the first page, so NewPage is called only from the second on.
      if (i) c->NewPage(coDefault);
      c->DrawLine(c->GetPen(0xFF000000, 1), 0, 0, 10, static_cast<float>(i));
    }
    c->EndPaging();
    return c;
  }

  TDefaultCanvasScope Scope;
  std::unique_ptr<THtFontCollection> Fonts;
};

TEST_F(MetaCanvas, ClassFunctionsComeFromTheReferenceCanvas) {
  const THtMetaCanvasClass* mc = THtMetaCanvas::StaticClass();
  EXPECT_EQ(mc->RefCanvas(), TProbeCanvas::StaticClass());
  EXPECT_EQ(mc->FontClass(), test::TMeasureFont::StaticClass());
  EXPECT_EQ(mc->PageClass(), THtPageMeta::StaticClass());
  EXPECT_EQ(mc->PrintCanvasClass(), mc);
  const THtCanvasFlags flags = mc->GetFlags();
  EXPECT_FALSE(flags.Contains(hcfNeedBuffer));
  EXPECT_TRUE(flags.Contains(hcfCacheTextWidth));
  // Four characters at 5 units each, half the font size of 10, make 20: the probe's measure,
  // reached through the recording class.
  EXPECT_FLOAT_EQ(mc->MeasureString(u"abcd", Font(), EmptyTextStyle, 1, 1, -1), 20);

  // Without a backend the recording canvas says so instead of failing later.
  TDefaultCanvasScope none(nullptr);
  try {
    mc->PenClass();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              u"Recording canvas has no reference canvas class (no drawing backend is registered)");
  }
  THtMetaCanvas c;
  c.BeginScene(WideScene());
  THtBrush b(0xFF000000);
  c.FillRectangle(&b, 0, 0, 1, 1);  // recording itself needs no backend
  // Unlike the brush, which the test builds itself, a pen is created through the reference canvas,
  // so this is where the lack of one shows.
  EXPECT_THROW(c.GetPen(0xFF000000, 1), Exception);
}

TEST_F(MetaCanvas, DrawingBeforeASceneIsAClearError) {
  THtMetaCanvas c;
  // The brush is built directly, so the missing record list is the only thing that can fail here.
  THtBrush b(0xFF000000);
  try {
    c.FillRectangle(&b, 0, 0, 1, 1);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              u"Recording canvas has no record list (call BeginScene or BeginPaging first)");
  }
}

TEST_F(MetaCanvas, EachCallBecomesItsRecord) {
  THtMetaCanvas c;
  THtCanvasScene scene = WideScene();
  scene.Scale = 2;
  scene.ViewPort = TRect{10, 20, 500, 500};
  c.BeginScene(scene);
  THtPen* pen = c.GetPen(0xFF000000, 1);
  THtBrush brush(0xFFFF0000);
  THtCustomPath path;
  path.AddRectangle(0, 0, 5, 5);
  c.SaveState();
  c.IntersectClip(TRectF{0, 0, 5, 5});
  c.IntersectClip(&path);
  c.DrawPath(pen, &path);
  c.FillPath(&brush, &path);
  c.DrawLine(pen, 0, 0, 1, 1);
  c.FillEllipse(&brush, 0, 0, 2, 2);
  c.DrawRectangle(pen, 0, 0, 2, 2);
  c.RoundRect(pen, TRectF{0, 0, 8, 6}, 2, 3);
  c.DrawArc(pen, 0, 0, 4, 4, 0, 90);
  c.DrawLink(TRectF{0, 0, 1, 1}, u"#a", true);
  c.DrawShadow(&path, THtShadowProps{});
  c.RotateTransform(30);
  c.RestoreState();
  // Some calls share a record class: save and restore are both state records, an arc becomes a
  // path, and a rounded rectangle is a rectangle record with its Rounded flag set. The positions
  // in this list are the indexes used below.
  EXPECT_EQ(Classes(c.Meta()),
            (std::vector<std::string>{
                "THtMetaMatrixRec", "THtMetaMatrixRec", "THtMetaStateRec", "THtMetaClipRec",
                "THtMetaClipRec", "THtMetaPathRec", "THtMetaPathRec", "THtMetaLineRec",
                "THtMetaEllipseRec", "THtMetaRectRec", "THtMetaRectRec", "THtMetaPathRec",
                "THtMetaLinkRec", "THtMetaShadowRec", "THtMetaMatrixRec", "THtMetaStateRec"}));
  // The scene's scale and viewport origin are the first records.
  auto* m0 = static_cast<THtMetaMatrixRec*>(c.Meta()->GetRec(0));
  auto* m1 = static_cast<THtMetaMatrixRec*>(c.Meta()->GetRec(1));
  EXPECT_EQ(m0->M, THtMatrixData::Make(2, 0, 0, 2, 0, 0));
  EXPECT_EQ(m1->M, THtMatrixData::Make(1, 0, 0, 1, 10, 20));
  auto* rounded = static_cast<THtMetaRectRec*>(c.Meta()->GetRec(10));
  EXPECT_TRUE(rounded->Rounded);
  EXPECT_EQ(rounded->Rx, 2);
  EXPECT_EQ(rounded->Ry, 3);
  EXPECT_EQ(rounded->w, 8);
  // Record 4 is the clip by path, which leaves the rectangle empty; record 3 is the clip by
  // rectangle.
  EXPECT_EQ(static_cast<THtMetaClipRec*>(c.Meta()->GetRec(4))->Clip, TRectF{});

  // The drawing helpers of the base end up as primitive records.
  THtMetaCanvas h;
  h.BeginScene(WideScene());
  // A checked box comes out as its frame and the two strokes of the tick.
  h.DrawCheck(TRectF{0, 0, 13, 13}, 96, true, false, false, false);
  EXPECT_EQ(Classes(h.Meta()),
            (std::vector<std::string>{"THtMetaRectRec", "THtMetaLineRec", "THtMetaLineRec"}));
}

TEST_F(MetaCanvas, TextRecording) {
  THtMetaCanvas c;
  c.BeginScene(WideScene());
  const TRectF r{0, 0, 50, 10};
  THtTextStyle faint = Style();
  // Text that would leave no mark is not recorded: the next three calls have a transparent colour,
  // zero opacity and zero length, and add nothing to the list.
  faint.Opacity = 0;
  c.DrawString(u"red", r, Font(), Style(0x00FF0000), 1, -1);  // transparent colour
  c.DrawString(u"zero", r, Font(), faint, 1, -1);
  c.DrawString(u"none", r, Font(), Style(), 1, 0);
  // The start position counts from 1 and a length of -1 means up to the end, so 2 gives "ello",
  // and with length 3 the next call gives "ell".
  c.DrawString(u"Hello", r, Font(), Style(), 2, -1);
  c.DrawString(u"Hello", r, Font(), Style(), 2, 3);
  THtBrush fill(0xFF00FF00);
  // Recorded in spite of the transparent text colour, because the fill brush paints it.
  c.DrawStringEx(u"outlined", r, Font(), Style(0x00FF0000), {}, &fill, nullptr, 1, -1);
  ASSERT_EQ(c.Meta()->Count(), 3);
  EXPECT_EQ(static_cast<THtMetaTextRec*>(c.Meta()->GetRec(0))->Text, u"ello");
  EXPECT_EQ(static_cast<THtMetaTextRec*>(c.Meta()->GetRec(1))->Text, u"ell");
  EXPECT_EQ(c.Meta()->GetRec(2)->ClassType(), THtMetaTextExRec::StaticClass());
}

// What is recorded and replayed reaches the target as if drawn there.
TEST_F(MetaCanvas, ReplayDrawsWhatWasRecorded) {
  // The same calls go once straight to a probe and once through a recording, so the two logs can
  // be compared as a whole.
  auto draw = [this](THtCanvas* C) {
    THtPen* pen = C->GetPen(0xFF0000FF, 2);
    C->DrawLine(pen, 0, 0, 10, 10);
    C->SaveState();
    C->TranslateTransform(5, 5);
    C->ScaleTransform(2, 2);
    // This brush and the path below end with the lambda, long before the recording is played, so
    // the records must not depend on these objects.
    THtBrush brush(0xFF00FF00);
    C->FillRectangle(&brush, 1, 1, 3, 3);
    C->DrawEllipse(C->GetPen(0xFF000000, 1), 0, 0, 4, 2);
    C->IntersectClip(TRectF{0, 0, 8, 8});
    C->DrawString(u"Hi", TRectF{0, 0, 20, 10}, Font(), Style(), 1, -1);
    C->RestoreState();
    THtCustomPath path;
    path.MoveTo(0, 0);
    path.AddBeziers({{1, 2}, {3, 4}, {5, 0}});
    C->DrawPath(C->GetPen(0xFF112233, 1), &path);
  };
  TProbeCanvas direct;
  direct.BeginScene(WideScene());
  draw(&direct);

  THtMetaCanvas rec;
  rec.BeginScene(WideScene());
  draw(&rec);
  TProbeCanvas replayed;
  replayed.BeginScene(WideScene());
  rec.Meta()->Play(&replayed, 1);
  EXPECT_EQ(replayed.Text(), direct.Text());

  // OnDrawRecord sees each record before it is drawn, with the list's page.
  std::vector<int> pages;
  rec.Meta()->Page = 7;
  // The callback gets the canvas being played to, not the one that recorded.
  rec.Meta()->SetOnDrawRecord([&](THtMetaCanvasRec*, THtCanvas* C, float, int P) {
    EXPECT_EQ(C, &replayed);
    pages.push_back(P);
  });
  rec.Meta()->Play(&replayed, 1);
  EXPECT_EQ(static_cast<int>(pages.size()), rec.Meta()->Count());
  EXPECT_EQ(pages.front(), 7);
}

TEST_F(MetaCanvas, PageCountPlaceholder) {
  THtMetaCanvas c;
  c.BeginPaging(210, 297, 96);
  for (int i = 1; i <= 12; ++i) {
    if (i > 1) c.NewPage(coDefault);
    if (i == 3) {
      // The total is not known while page 3 is being recorded, so the text carries a placeholder
      // that is filled in later. Each occurrence in a DrawString text is replaced, giving "Page 3
      // of 12, 12", while text from DrawStringEx keeps it as written.
      c.DrawString(u"Page 3 of $$|$#, $$|$#", TRectF{0, 0, 100, 10}, Font(), Style(), 1, -1);
      c.DrawStringEx(u"Page 3 of $$|$#", TRectF{0, 0, 100, 10}, Font(), Style(), {}, nullptr,
                     nullptr, 1, -1);
    }
  }
  c.EndPaging();
  ASSERT_EQ(c.PageCount(), 12);
  // Pages are indexed from 0, so index 2 is the page recorded as number 3.
  auto* page = dynamic_cast<THtPageMeta*>(c.Page(2));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Meta->Page, 2);
  EXPECT_EQ(static_cast<THtMetaTextRec*>(page->Meta->GetRec(0))->Text, u"Page 3 of 12, 12");
  EXPECT_EQ(static_cast<THtMetaTextRec*>(page->Meta->GetRec(1))->Text, u"Page 3 of $$|$#");
}

TEST_F(MetaCanvas, SceneListAndPages) {
  // A scene list made before paging is freed, not mistaken for a page's.
  THtMetaCanvas c;
  c.BeginScene(WideScene());
  c.DrawLine(c.GetPen(0xFF000000, 1), 0, 0, 1, 1);
  c.BeginPaging(210, 297, 96);
  c.DrawLine(c.GetPen(0xFF000000, 1), 0, 0, 1, 1);
  c.BeginScene(WideScene());  // finds the page's list
  c.DrawLine(c.GetPen(0xFF000000, 1), 0, 0, 1, 1);
  // The two lines drawn after BeginPaging; the one from the earlier scene went away with its list.
  EXPECT_EQ(static_cast<THtPageMeta*>(c.Page(0))->Meta->Count(), 2);

  // The owner takes a scene list over by setting Meta to nil.
  THtMetaCanvas s;
  s.BeginScene(WideScene());
  s.DrawLine(s.GetPen(0xFF000000, 1), 0, 0, 1, 1);
  // The pointer must be fetched before SetMeta clears it. Without that call both the canvas and
  // this owner would hold the list.
  std::unique_ptr<THtMetaList> taken(s.Meta());
  s.SetMeta(nullptr);
  EXPECT_EQ(taken->Count(), 1);
}

TEST_F(MetaCanvas, ExportToInPrintOrder) {
  auto c = Paged(3);
  // A disabled page stays out of the export even when the print order names it: {1, 2} yields page
  // 2 alone.
  c->Page(1)->Disabled = true;
  struct {
    const char* name;
    std::vector<int32_t> order;
    int stopAfter;
    std::vector<std::string> log;
  } cases[] = {
      {"page order skips disabled pages", {}, 1000,
       {"begin", "page 0 794x1123 records=1", "page 2 794x1123 records=1", "end"}},
      {"print order", {2, 0}, 1000,
       {"begin", "page 2 794x1123 records=1", "page 0 794x1123 records=1", "end"}},
      {"disabled page in the order", {1, 2}, 1000,
       {"begin", "page 2 794x1123 records=1", "end"}},
      {"False stops the export", {}, 1, {"begin", "page 0 794x1123 records=1", "end"}},
  };
  for (const auto& t : cases) {
    // An empty order means all enabled pages in their own sequence.
    c->PrintOrder = t.order;
    TLogExporter e;
    e.StopAfter = t.stopAfter;
    c->ExportTo(&e);
    EXPECT_EQ(e.Log, t.log) << t.name;
  }
  // An index outside the pages is an error, and the document is still ended.
  c->PrintOrder = {5};
  TLogExporter e;
  EXPECT_THROW(c->ExportTo(&e), EListError);
  EXPECT_EQ(e.Log, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(MetaCanvas, MultipageSheets) {
  struct {
    const char* name;
    int hpages, vpages;
    TCSSOrientation orientation;
    int pages;
    const char* sheetSize;
    // A page is scaled by the smaller of the two cell ratios and put at the cell's top left
    // corner. In the 2-up case a cell is 561.5 by 794, so the ratios are 561.5 / 794 = .7072 and
    // 794 / 1123 = .7070, and the height decides. In the 6-up case .5 for the width loses to .3333
    // for the height.
    std::vector<THtMatrixData> placement;
  } cases[] = {
      {"4-up portrait A4", 2, 2, coPortrait, 5, "794x1123",
       {THtMatrixData::Make(.5f, 0, 0, .5f, 0, 0), THtMatrixData::Make(.5f, 0, 0, .5f, 397, 0),
        THtMatrixData::Make(.5f, 0, 0, .5f, 0, 561.5f),
        THtMatrixData::Make(.5f, 0, 0, .5f, 397, 561.5f)}},
      {"2-up on a landscape sheet", 2, 1, coLandscape, 2, "1123x794",
       {THtMatrixData::Make(794.0f / 1123, 0, 0, 794.0f / 1123, 0, 0),
        THtMatrixData::Make(794.0f / 1123, 0, 0, 794.0f / 1123, 561.5f, 0)}},
      {"6-up portrait fits each cell", 2, 3, coPortrait, 6, "794x1123",
       {THtMatrixData::Make(1123.0f / 3 / 1123, 0, 0, 1123.0f / 3 / 1123, 0, 0),
        THtMatrixData::Make(1123.0f / 3 / 1123, 0, 0, 1123.0f / 3 / 1123, 397, 0)}},
  };
  for (const auto& t : cases) {
    auto c = Paged(t.pages);
    c->SetHPages(t.hpages);
    c->SetVPages(t.vpages);
    c->SetMultipageOrientation(t.orientation);
    TLogExporter e;
    c->ExportTo(&e);
    const int n = t.hpages * t.vpages;
    // Rounds up so that a partly filled sheet counts: 5 pages at 4 per sheet give (5 + 3) / 4 = 2.
    const int sheets = (t.pages + n - 1) / n;
    ASSERT_EQ(static_cast<int>(e.Lists.size()), sheets) << t.name;
    // Entry 0 is "begin", so entry 1 describes the first sheet.
    EXPECT_NE(e.Log[1].find(t.sheetSize), std::string::npos) << t.name << ": " << e.Log[1];
    const THtMetaList* sheet = e.Lists[0];
    for (size_t i = 0; i < t.placement.size(); ++i) {
      // Each page: save, matrix, its records, restore.
      const size_t at = i * 4;
      ASSERT_LT(at + 3, static_cast<size_t>(sheet->Count())) << t.name;
      EXPECT_TRUE(static_cast<THtMetaStateRec*>(sheet->GetRec(static_cast<int>(at)))->Save);
      const THtMatrixData& m =
          static_cast<THtMetaMatrixRec*>(sheet->GetRec(static_cast<int>(at + 1)))->M;
      for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(m.Data[k], t.placement[i].Data[k], 1e-4) << t.name << " page " << i;
      auto* page = static_cast<THtPageMeta*>(c->Page(static_cast<int>(i)));
      // The same object, not an equal one: the sheet refers to the page's own records, so the
      // pages have to outlive their sheets.
      EXPECT_EQ(sheet->GetRec(static_cast<int>(at + 2)), page->Meta->GetRec(0));
      EXPECT_FALSE(static_cast<THtMetaStateRec*>(sheet->GetRec(static_cast<int>(at + 3)))->Save);
    }
    // Building again replaces the sheets.
    TLogExporter again;
    // The lists noted by the first exporter belong to the replaced sheets and must not be read
    // from here on.
    c->ExportTo(&again);
    EXPECT_EQ(static_cast<int>(c->Multipages.size()), sheets);
  }
}

TEST_F(MetaCanvas, AddPagesTakesThePagesOver) {
  auto a = Paged(2);
  auto b = Paged(3);
  std::unique_ptr<THtImage> img(test::TBytesImage::StaticClass()->CreateFromBytes({1, 2, 3, 4, 5, 6}));
  b->NewPage(coDefault);
  b->DrawImage(img.get(), TRectF{0, 0, 4, 3}, 1);
  // Kept to show that the very same page object changes hands.
  THtPage* moved = b->Page(3);
  a->AddPages(b.get());
  EXPECT_EQ(b->PageCount(), 0);
  b.reset();  // does not free the moved pages
  // The image goes before the record is examined, which shows that the record now relies on its
  // own 6 bytes and not on the image object.
  img.reset();  // the moved page's image record was unified
  ASSERT_EQ(a->PageCount(), 6);
  // Two pages were there and four arrive, so the last one moved sits at index 5.
  EXPECT_EQ(a->Page(5), moved);
  EXPECT_EQ(moved->Number, 4);  // pages keep their numbers
  auto* rec = static_cast<THtMetaImageRec*>(static_cast<THtPageMeta*>(moved)->Meta->GetRec(0));
  EXPECT_EQ(rec->Image, nullptr);
  EXPECT_EQ(rec->ImageData.size(), 6u);
}

TEST_F(MetaCanvas, PdfNeedsARegisteredExporter) {
  auto c = Paged(2);
  TMemoryStream st;
  try {
    c->SavetoPDFStream(&st);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"PDF exporter not registered (add vellumout unit into project)");
  }
  // The exporter is looked up before anything is written, so a failed call leaves the stream
  // empty.
  EXPECT_EQ(st.Size(), 0);
  // The name given here is the one that counts in the lookup; the class itself reports LOG as its
  // format.
  THtPagedExporter::RegisterExporter(u"PDF", TLogExporter::StaticClass());
  c->SavetoPDFStream(&st);
  EXPECT_EQ(st.Bytes(), (std::vector<uint8_t>{'P'}));
}

TEST_F(MetaCanvas, PageImagesReplayTheirPage) {
  auto c = Paged(1);
  auto* page = static_cast<THtPageMeta*>(c->Page(0));
  std::unique_ptr<THtImage> img(page->AsImage(0, 0));
  TBaseImageCanvas target;
  target.BeginScene(WideScene());
  // Half the page's width: the recording is scaled by 0.5 at (10, 20).
  target.DrawImage(img.get(), TRectF{10, 20, 407, 581.5f}, 1);
  EXPECT_EQ(target.Text(),
            "IntersectClip r=(10,20,407,581.5) m=[1 0 0 1 0 0]\n"
            "DrawPath pen=FF000000/1 m=[.5 0 0 .5 10 20] M 0,0 L 10,0");
  // -1 stands for an empty stack: the states saved for the replay have all been restored.
  EXPECT_EQ(target.StateStackIndex(), -1);

  // A recording that shows itself stops instead of recursing for ever.
  THtMetaCanvas self;
  self.BeginPaging(210, 297, 96);
  auto* p0 = static_cast<THtPageMeta*>(self.Page(0));
  std::unique_ptr<THtImage> selfImg(p0->AsImage(0, 0));
  // The page now holds a record of its own image, so playing the page asks for the same page
  // again.
  self.DrawImage(selfImg.get(), TRectF{0, 0, 794, 1123}, 1);
  TBaseImageCanvas t2;
  t2.BeginScene(WideScene());
  t2.DrawImage(selfImg.get(), TRectF{0, 0, 794, 1123}, 1);
  // Getting here shows that the replay ended, and the empty stack shows that the cut-off replay
  // also restored what it had saved.
  EXPECT_EQ(t2.StateStackIndex(), -1);
}

}  // namespace
}  // namespace ht
