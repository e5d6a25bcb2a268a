// Hostile drawings (the fuzz target's hand-made seeds): they lay out, paint
// the same twice, answer hit tests, point queries and the pointer, and count
// without crashing, hanging or reading freed memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fhtsvg/svg_fixture.h"

namespace ht::test {
namespace {

// The first paint's log is the reference for the second, so state left over from painting, or
// memory read after its release, tends to show up as a difference between the two.
TEST(SvgBadInput, SeedsPaintTwiceAlikeAndAnswerHitTests) {
  const std::filesystem::path dir = std::filesystem::path(HT_TEST_DATA) / "fuzz" / "svgdocument";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    TOwned<THtDocument> d = SvgDocument(u"<body style='margin:0'>" + UTF8ToString(ss.str()), 256, 256);
    const std::string first = PaintDocument(d.get());
    EXPECT_EQ(PaintDocument(d.get()), first);
    for (TElement* e = d->NextElement(); e; e = e->NextElement()) {
      if (auto* root = ObjectAs<TSVGElement>(e)) {
        TSVGStats st;
        root->GetStats(st);
        EXPECT_GE(st.Primitives, 0);
      }
      // 1e30 is a valid float, but its square passes the single-precision limit of about 3.4e38,
      // so distance arithmetic has to cope with infinities.
      if (ObjectAs<TSVGBaseElement>(e))
        for (float p : {-1e30f, 0.0f, 5.0f, 1e30f}) e->HitTest(p, p, false, false);
    }
    // The document's point queries and the pointer go into the drawings.
    for (int p : {-50, 0, 37, 120, 255, 1000000}) {
      // Points on the falling diagonal, such as (37, 218), and far outside the page, such as
      // (1000000, -999745).
      d->GetElementAt(p, 255 - p, String(), String());
      d->GetElementAt(p, p, u"g", String());
    }
    for (int p : {5, 120}) d->OnMouseMove(p, p / 2, {});
    ++files;
  }
  // Without this count a nearly empty seed folder would pass, since the loop would check next to
  // nothing.
  EXPECT_GE(files, 5);
}

// The groups are never closed. Even if all 400 shifts of 0.01 add up, the rectangle moves by only
// 4 units, so (20, 20) stays inside it however many levels are kept.
TEST(SvgBadInput, GroupsNestedBeyondTheParsersCap) {
  String html = u"<body style='margin:0'><svg width=100 height=100>";
  for (int i = 0; i < 400; ++i) html += u"<g transform='translate(0.01,0)'>";
  html += u"<rect width=50 height=50 />";
  TOwned<THtDocument> d = SvgDocument(html, 256, 256);
  const std::string first = PaintDocument(d.get());
  EXPECT_EQ(PaintDocument(d.get()), first);
  // Two empty logs would also be equal, so this proves that the innermost rectangle was really
  // painted.
  EXPECT_NE(first.find("FillRectangle"), std::string::npos);
  TSVGStats st;
  FirstOf<TSVGElement>(d.get(), u"svg")->GetStats(st);
  EXPECT_GT(st.Primitives, 200);
  EXPECT_EQ(d->GetElementAt(20, 20, String(), String())->FTag, u"rect");
  d->OnMouseMove(20, 20, {});
  EXPECT_EQ(d->Event->Target->FTag, u"rect");
}

TEST(SvgBadInput, TransitionsWaitWhileThePageIsPrinted) {
  TOwned<THtDocument> d = SvgDocument(u"<svg><rect width=4 height=4 style='transition: fill 1s' fill=red /></svg>");
  PaintDocument(d.get());
  auto* r = FirstOf<TSVGRectElement>(d.get(), u"rect");
  // The flag is set only after a normal paint, so the rectangle already has its style when the
  // transitions are asked for.
  d->Paged = true;
  EXPECT_EQ(r->SVGStyle()->ApplyTransitions(), 0);
  d->Paged = false;
}

}  // namespace
}  // namespace ht::test
