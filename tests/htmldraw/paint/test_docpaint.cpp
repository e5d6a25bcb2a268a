// The document's paint loop on the probe surface: nested paints, empty
// clips, full repaints, the surface cache, the double buffer, painting into
// a foreign surface, the blended selection outline and the resize hint.
#include <gtest/gtest.h>

#include <stdexcept>

#include "htcanvas/metacanvas.h"
#include "support/paint_probe.h"

namespace ht::test {
namespace {

class DocPaint : public EngineTest {
 protected:
  static std::string Lines(const std::string& Log, const char* Prefix) { return ProbeLines(Log, {Prefix}); }
  static std::string Events() {
    std::string s;
    for (const std::string& e : TProbeBitmap::Events()) s += (s.empty() ? "" : "\n") + e;
    TProbeBitmap::Events().clear();
    return s;
  }
  static constexpr const char16_t* kTwoBlocks =
      u"<body style='margin:0'><div style='height:300px'></div><div style='height:900px'></div></body>";
};

const THtCanvasFlags kDirect{hcfCacheTextWidth};

TEST_F(DocPaint, NestedDrawOnlyAsksForARepaint) {
  TProbeSetup setup(kDirect);
  TOwned<THtDocument> doc = ProbeDocument(kTwoBlocks);
  doc->BeforeEndScene = [&](THtDocument* D, THtCanvasScene&) {
    const TRect vp = D->Scene.ViewPort;
    D->Draw(ProbeTarget(), vp, vp, 0, 0, 0);
  };
  const std::string log = PaintDocument(doc.get());
  EXPECT_EQ(Lines(log, "BeginScene"), "BeginScene clip=(0,0,800,600) scale=1");
  EXPECT_TRUE(doc->NeedRepaint);
  EXPECT_FALSE(doc->Painting);
}

TEST_F(DocPaint, EmptyClipPaintsNothing) {
  TProbeSetup setup(kDirect);
  TOwned<THtDocument> doc = ProbeDocument(kTwoBlocks);
  const int before = doc->PaintCount;
  for (bool pending : {true, false}) {
    doc->NeedRepaint = pending;
    const TRect clip{100, 0, 100, 600};
    EXPECT_EQ(PaintDocument(doc.get(), &clip), "");
    EXPECT_EQ(doc->NeedRepaint, pending);
  }
  EXPECT_EQ(doc->PaintCount, before + 2);
}

TEST_F(DocPaint, FullRepaintSurfacesIgnoreTheClip) {
  const TRect clip{10, 10, 20, 20};
  {
    TProbeSetup setup(kDirect + THtCanvasFlags{hcfFullRepaint});
    TOwned<THtDocument> doc = ProbeDocument(kTwoBlocks);
    EXPECT_EQ(Lines(PaintDocument(doc.get(), &clip), "BeginScene"), "BeginScene clip=(0,0,800,600) scale=1");
  }
  TProbeSetup setup(kDirect);
  TOwned<THtDocument> doc = ProbeDocument(kTwoBlocks);
  EXPECT_EQ(Lines(PaintDocument(doc.get(), &clip), "BeginScene"), "BeginScene clip=(10,10,20,20) scale=1");
}

TEST_F(DocPaint, CacheTakesTheWholeDocumentAfterAVerticalScroll) {
  TProbeSetup setup(kDirect, true);
  TOwned<THtDocument> doc = ProbeDocument(kTwoBlocks);
  ASSERT_TRUE(doc->Surface->Cached());
  // The first paint fills the cache from the current offset.
  std::string log = PaintDocument(doc.get());
  EXPECT_EQ(Lines(log, "BeginScene"), "BeginScene clip=(0,0,800,1200) scale=1");
  EXPECT_FALSE(doc->WholeDocumentCached);
  // A horizontal scroll copies.
  log = PaintDocument(doc.get(), nullptr, -5, 0);
  EXPECT_EQ(log, "CachedDraw r=(0,0,800,600) offset=-5,0 scale=1");
  // A vertical scroll paints the whole document once ...
  log = PaintDocument(doc.get(), nullptr, 0, -100);
  EXPECT_EQ(Lines(log, "BeginScene"), "BeginScene clip=(0,0,800,1200) scale=1");
  EXPECT_EQ(Lines(log, "CachedDraw"), "CachedDraw r=(0,0,800,600) offset=0,-100 scale=1");
  EXPECT_TRUE(doc->WholeDocumentCached);
  // ... after which every scroll is a copy.
  for (float y : {-250.0f, -600.0f})
    EXPECT_EQ(PaintDocument(doc.get(), nullptr, 0, y),
              "CachedDraw r=(0,0,800,600) offset=0," + ProbeNum(y) + " scale=1");
  // A layout empties the cache.
  doc->CalcSize(800, 600);
  EXPECT_NE(Lines(PaintDocument(doc.get(), nullptr, 0, -600), "BeginScene"), "");
}

TEST_F(DocPaint, HugeDocumentsAreNotCached) {
  TProbeSetup setup(kDirect, true);
  // 800 x 100000 pixels: above the cache's budget.
  TOwned<THtDocument> doc = ProbeDocument(u"<body style='margin:0'><div style='height:100000px'></div></body>");
  for (float y : {0.0f, -100.0f}) {
    const std::string log = PaintDocument(doc.get(), nullptr, 0, y);
    EXPECT_EQ(Lines(log, "BeginScene"), "BeginScene clip=(0,0,800,600) scale=1");
    EXPECT_EQ(Lines(log, "CachedDraw"), "");
  }
}

TEST_F(DocPaint, ScrolledPaintsRepaintTheListedAreas) {
  TProbeSetup setup(kDirect);
  TOwned<THtDocument> doc = ProbeDocument(u"<body style='margin:0'><div style='height:2000px'></div></body>");
  // A fixed box (viewport coordinates) and two filtered boxes (document
  // coordinates), one of them far below the view.
  doc->RepaintAreas = {{true, TRectF{0, 0, 100, 20}}, {false, TRectF{0, 300, 100, 320}},
                       {false, TRectF{0, 1500, 100, 1520}}};
  std::vector<TRect> updates;
  doc->BeforeBeginScene = [&](THtDocument*, THtCanvasScene& S) {
    updates.assign(S.UpdateRects.begin(), S.UpdateRects.end());
  };
  PaintDocument(doc.get(), nullptr, 0, -290);
  EXPECT_TRUE(updates.empty());  // no scroll: the whole clip is painted
  doc->Scene.ScrollY = -10;
  PaintDocument(doc.get(), nullptr, 0, -290);
  const std::vector<TRect> expected{{0, 0, 100, 20}, {0, 10, 100, 30}};
  EXPECT_EQ(updates, expected);
}

TEST_F(DocPaint, DoubleBufferIsReusedAndResizedWithTheClip) {
  TOwned<THtDocument> doc = ProbeDocument(kTwoBlocks);
  ASSERT_TRUE(doc->DoubleBuffered);
  Events();
  const TRect half{100, 50, 500, 350};
  std::string log = PaintDocument(doc.get());
  EXPECT_EQ(Events(), "Bitmap 800x600\nDrawOnCanvas r=(0,0,800,600)");
  PaintDocument(doc.get());
  EXPECT_EQ(Events(), "DrawOnCanvas r=(0,0,800,600)");
  log = PaintDocument(doc.get(), &half);
  EXPECT_EQ(Events(), "SetSize 400x300\nDrawOnCanvas r=(100,50,500,350)");
  // The bitmap's origin is the clip's corner.
  EXPECT_EQ(Lines(log, "BeginScene"), "BeginScene clip=(0,0,400,300) scale=1");
  EXPECT_EQ(doc->B->Width(), 400);
}

// The double buffer is copied over the target (no blending) only when the
// paint filled it with an opaque colour first (what is drawn over that
// stays opaque): a translucent background or a transparent document lets
// the target show through.
TEST_F(DocPaint, DoubleBufferReplacesTheTargetOnlyWhenOpaque) {
  const struct {
    const char* Name;
    const char16_t* Html;
    uint32_t Background;
    bool Transparent;
    const char* Shown;
  } cases[] = {
      {"opaque background", kTwoBlocks, 0xFFFFFFFF, false, "DrawOnCanvas r=(0,0,800,600) opaque"},
      {"translucent background", kTwoBlocks, 0x80FFFFFF, false, "DrawOnCanvas r=(0,0,800,600)"},
      {"translucent body over it", u"<body style='background:rgba(0,0,0,0.5)'>a</body>", 0xFFFFFFFF, false,
       "DrawOnCanvas r=(0,0,800,600) opaque"},
      {"transparent document", kTwoBlocks, 0xFFFFFFFF, true, "DrawOnCanvas r=(0,0,800,600)"},
  };
  for (const auto& c : cases) {
    TOwned<THtDocument> doc = ProbeDocument(c.Html);
    doc->DefaultBackgroundColor = c.Background;
    doc->Transparent = c.Transparent;
    PaintDocument(doc.get());
    Events();
    PaintDocument(doc.get());
    EXPECT_EQ(Events(), c.Shown) << c.Name;
  }
  // A new bitmap is opaque once painted whole; a translucent paint ends it.
  TOwned<THtDocument> doc = ProbeDocument(kTwoBlocks);
  doc->DefaultBackgroundColor = 0xFFFFFFFF;
  const TRect half{100, 50, 500, 350};
  PaintDocument(doc.get(), &half);
  doc->DefaultBackgroundColor = 0x80FFFFFF;
  Events();
  PaintDocument(doc.get());
  EXPECT_EQ(Events(), "SetSize 800x600\nDrawOnCanvas r=(0,0,800,600)");
  doc->DefaultBackgroundColor = 0xFFFFFFFF;
  PaintDocument(doc.get());
  EXPECT_EQ(Events(), "DrawOnCanvas r=(0,0,800,600) opaque");
}

TEST_F(DocPaint, RawPaintIntoAForeignSurface) {
  TProbeSetup setup(kDirect);
  TOwned<THtDocument> doc = ProbeDocument(
      u"<body style='margin:0'><div style='height:20px;overflow:hidden'><div style='height:5px'></div></div></body>");
  THtCanvas* own = doc->Surface;
  TOwned<TProbeCanvas> other(NewObject<TProbeCanvas>());
  other->LogStates = true;
  THtCanvasScene scene;
  scene.ViewPort = TRect{10, 20, 810, 620};
  scene.ClipRect = TRect{10, 20, 810, 620};
  other->BeginScene(scene);
  other->Log.clear();
  doc->RawPaint(other.get(), scene);
  EXPECT_EQ(doc->Surface, own);
  const std::string log = other->Text();
  EXPECT_EQ(Lines(log, "BeginScene"), "");
  // The clipping box clips the backgrounds of the block inside it, then
  // the content.
  EXPECT_EQ(Lines(log, "IntersectClip"),
            "IntersectClip r=(0,0,800,600) m=[1 0 0 1 10 20]\n"
            "IntersectClip r=(0,0,800,600) m=[1 0 0 1 10 20]\n"
            "IntersectClip r=(0,0,800,20) m=[1 0 0 1 10 20]\n"
            "IntersectClip r=(0,0,800,20) m=[1 0 0 1 10 20]");
  EXPECT_EQ(other->StateStackIndex(), -1);
  EXPECT_EQ(ProbeOf(doc.get())->Log.size(), 0u);

  // A paint that raises gives the document its surface back.
  doc->BeforeElementDraw = [](TElement*) { throw std::runtime_error("painter failed"); };
  EXPECT_THROW(doc->RawPaint(other.get(), scene), std::runtime_error);
  EXPECT_EQ(doc->Surface, own);
  EXPECT_EQ(other->StateStackIndex(), -1);
}

// The selection outline and the resize hint belong to the screen: a paint
// into a foreign surface leaves both out.
TEST_F(DocPaint, RawPaintLeavesOutSelectionAndHint) {
  // Text layouts: the selected stretches are gathered for the outline.
  TProbeSetup setup(THtCanvasFlags{hcfSupportsTextLayouts, hcfCacheTextWidth});
  TOwned<THtDocument> doc = ProbeDocument(u"<body style='margin:0'><div style='width:120px'>abcdef</div></body>");
  auto* div = static_cast<TElement*>(doc->Body()->GetNode(0));
  auto* text = ObjectAs<TTextElement>(div->GetNode(0));
  ASSERT_TRUE(text);
  doc->Selection->StartElement = doc->Selection->EndElement = text;
  doc->Selection->StartPos = 2;
  doc->Selection->EndPos = 4;
  doc->BlendedSelection = true;
  doc->SizingElement = div;
  div->Flags.Include(efHSizeTracking);
  // On the screen both show.
  const std::string screen = PaintDocument(doc.get());
  EXPECT_NE(Lines(screen, "FillPath brush=40536DA5"), "");
  EXPECT_NE(Lines(screen, "FillRoundRect"), "");

  TOwned<TProbeCanvas> other(NewObject<TProbeCanvas>());
  THtCanvasScene scene;
  scene.ViewPort = scene.ClipRect = TRect{0, 0, 800, 600};
  other->BeginScene(scene);
  other->Log.clear();
  doc->RawPaint(other.get(), scene);
  const std::string raw = other->Text();
  EXPECT_NE(Lines(raw, "DrawTextObject"), "");
  EXPECT_EQ(Lines(raw, "FillPath brush=40536DA5"), "");
  EXPECT_EQ(Lines(raw, "DrawPath pen=FF536DA5"), "");
  EXPECT_EQ(Lines(raw, "FillRoundRect"), "");
}

TEST_F(DocPaint, BlendedSelectionOutline) {
  TProbeSetup setup(kDirect);
  TOwned<THtDocument> doc = ProbeDocument(kTwoBlocks);
  TProbeCanvas* p = ProbeOf(doc.get());
  struct {
    std::vector<TRectF> rects;
    const char* path;
  } cases[] = {
      // Two rows: one closed outline.
      {{{10, 0, 100, 16}, {0, 16, 60, 32}},
       "M 10,0 L 100,0 L 100,16 L 60,16 L 60,32 L 0,32 L 0,16 L 10,16 L 10,0 Z"},
      // Two pieces of one row overlapping by more than half: one rectangle.
      {{{0, 0, 50, 16}, {60, 2, 100, 18}}, "M 0,0 L 100,0 L 100,18 L 0,18 L 0,0 Z"},
  };
  for (const auto& c : cases) {
    doc->SelectionRects = c.rects;
    p->Log.clear();
    doc->DrawBlendedSelection();
    EXPECT_EQ(p->Text(), std::string("SetSmoothingMode off\nFillPath brush=40536DA5 m=[1 0 0 1 0 0] ") + c.path +
                             "\nDrawPath pen=FF536DA5/1 m=[1 0 0 1 0 0] " + c.path);
  }
  // Rectangles given right to left on one row are kept left to right.
  doc->SelectionRects.clear();
  doc->AddSelectionRect(TRectF{50, 0, 60, 10});
  doc->AddSelectionRect(TRectF{10, 0, 20, 10});
  doc->AddSelectionRect(TRectF{0, 20, 5, 30});
  EXPECT_EQ(doc->SelectionRects[0].Left, 10);
  EXPECT_EQ(doc->SelectionRects[1].Left, 50);
  EXPECT_EQ(doc->SelectionRects[2].Top, 20);
  // A paint blends and empties them.
  doc->BlendedSelection = true;
  EXPECT_EQ(Lines(PaintDocument(doc.get()), "FillPath"), "");
}

TEST_F(DocPaint, ResizeHint) {
  TProbeSetup setup(kDirect);
  TOwned<THtDocument> doc = ProbeDocument(
      u"<body style='margin:0'><div id=a style='width:120px;height:40px'></div>"
      u"<div id=b style='width:80px;height:10px'></div></body>");
  TElement* a = static_cast<TElement*>(doc->Body()->GetNode(0));
  TElement* b = static_cast<TElement*>(doc->Body()->GetNode(1));
  doc->SizingElement = a;
  a->Flags.Include(efHSizeTracking);
  std::string log = PaintDocument(doc.get());
  EXPECT_EQ(Lines(log, "FillRoundRect"), "FillRoundRect brush=E0EEEEEE r=(115,-5,190,18) radius=10,10 m=[1 0 0 1 0 0]");
  // "120 px" is 39 wide in Arial 13 on the probe: centred in 70.
  EXPECT_EQ(Lines(log, "DrawString"),
            "DrawString \"120 px\" at=(135.5,0) font=Arial/13 color=FF4040F0 opacity=1 m=[1 0 0 1 0 0]");
  a->SetUserWidth(150);
  EXPECT_EQ(Lines(PaintDocument(doc.get()), "DrawString").substr(0, 23), "DrawString \"150 px\" at=");

  // A height below the top: 20 above the border box.
  doc->SizingElement = b;
  b->Flags.Include(efHSizeTracking);
  EXPECT_EQ(Lines(PaintDocument(doc.get()), "FillRoundRect"),
            "FillRoundRect brush=E0EEEEEE r=(75,15,150,38) radius=10,10 m=[1 0 0 1 0 0]");
  // A host that shows its own hint.
  TElement* shown = nullptr;
  doc->OnShowResizeHint = [&](TElement* E) { shown = E; };
  EXPECT_EQ(Lines(PaintDocument(doc.get()), "FillRoundRect"), "");
  EXPECT_EQ(shown, b);
}

TEST_F(DocPaint, ResizeHintOfTableCells) {
  TProbeSetup setup(kDirect);
  TOwned<THtDocument> doc = ProbeDocument(
      u"<body style='margin:0'><table><tr><td id=p style='width:50%'>x</td><td id=q style='width:20px'>y</td>"
      u"</tr></table></body>");
  auto byId = [&](const char16_t* Id) {
    for (TElement* e = doc.get(); e; e = e->NextElement())
      if (e->GetAttribute(u"id") == Id) return e;
    return static_cast<TElement*>(nullptr);
  };
  TElement* p = byId(u"p");
  TElement* q = byId(u"q");
  ASSERT_TRUE(ObjectAs<TTableCell>(p) && ObjectAs<TTableCell>(q));
  TElement* table = static_cast<TTableCell*>(p)->Table();
  ASSERT_TRUE(table);
  // The widths as the table layout will give them.
  auto setWidth = [](TElement* E, float W) {
    E->MarginLeft = E->MarginRight = 0;
    E->OuterRect.Right = E->OuterRect.Left + W;
  };
  setWidth(table, 400);
  setWidth(p, 200);
  setWidth(q, 20.4f);
  struct {
    TElement* cell;
    float tableWidth;
    const char* text;
  } cases[] = {{p, 400, "50%"}, {p, 300, "66.7%"}, {p, 0, "200 px"}, {q, 400, "20 px"}};
  for (const auto& c : cases) {
    setWidth(table, c.tableWidth);
    doc->SizingElement = c.cell;
    c.cell->Flags.Include(efHSizeTracking);
    doc->DrawResizeHint();
    const std::string log = ProbeOf(doc.get())->Text();
    const std::string last = log.substr(log.rfind('\n') + 1);
    EXPECT_EQ(last.substr(0, last.find(" at=")), std::string("DrawString \"") + c.text + "\"") << c.text;
  }
}

TEST_F(DocPaint, PaintsIntoTheRecordingSurface) {
  TProbeSetup setup(kDirect);
  // The recording surface measures and makes its attributes through the
  // default canvas class: the probe's, for this test.
  const THtCanvasClass* saved = DefaultCanvasClass;
  DefaultCanvasClass = TProbeCanvas::StaticClass();
  struct TRestore {
    const THtCanvasClass* C;
    ~TRestore() { DefaultCanvasClass = C; }
  } restore{saved};
  TOwned<THtDocument> doc = NewDocument(THtMetaCanvas::StaticClass());
  doc->Parse(u"<body style='margin:0'><div style='transform:translate(5px,0)'>ab</div></body>", heUTF16, 0);
  doc->CalcSize(800, 600);
  const TRect vp{0, 0, 800, 600};
  doc->Draw(ProbeTarget(), vp, vp, 0, 0, 0);
  auto* meta = ObjectAs<THtMetaCanvas>(doc->Surface);
  ASSERT_TRUE(meta && meta->Meta());
  // Replayed on the probe, the recording draws the text where it was.
  TOwned<TProbeCanvas> probe(NewObject<TProbeCanvas>());
  THtCanvasScene scene;
  scene.Init(vp, nullptr);
  probe->BeginScene(scene);
  meta->Meta()->Play(probe.get(), 1);

  EXPECT_EQ(ProbeLines(probe->Text(), {"DrawString"}),
            "DrawString \"ab\" at=(0,0) font=Times New Roman/16 color=FF000000 opacity=1 m=[1 0 0 1 5 0]");
}

}  // namespace
}  // namespace ht::test
