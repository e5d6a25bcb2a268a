// The text engine on the pinned fonts: matching, metrics in font units,
// measuring by HarfBuzz advances, fallback, sharing of faces and drawing.
#include <gtest/gtest.h>

#include <cairo.h>

#include "framework/framework.h"
#include "framework_test_util.h"

namespace ht {
namespace {

class TextEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG)); }
};

double Width(const TTextFont& F, StringView S) { return F.Measure(S, 0, int(S.size())) / 64.0; }

TEST_F(TextEngine, PinnedFamiliesAndCompatibleFaces) {
  EXPECT_TRUE(FontFamilyPresent(u"dejavu sans"));
  EXPECT_TRUE(FontFamilyPresent(u"Arial"));
  EXPECT_TRUE(FontFamilyPresent(u"times new roman"));
  EXPECT_TRUE(FontFamilyPresent(u"Courier New"));
  EXPECT_FALSE(FontFamilyPresent(u"Helvetica"));
  EXPECT_FALSE(FontFamilyPresent(u"Segoe UI"));
  const std::vector<String> names = FontFamilyNames();
  EXPECT_NE(std::find(names.begin(), names.end(), u"Liberation Sans"), names.end());

  struct {
    const char16_t* Family;
    const char* File;
  } cases[] = {{u"Arial", "LiberationSans-Regular.ttf"},
               {u"DejaVu Sans", "DejaVuSans.ttf"},
               {u"Times New Roman", "LiberationSerif-Regular.ttf"},
               {u"Courier New", "LiberationMono-Regular.ttf"},
               {u"No Such Family", "LiberationSans-Regular.ttf"}};
  for (const auto& c : cases) {
    TTextFont f(TFontRequest{c.Family}, 16);
    EXPECT_NE(f.FileName().find(c.File), std::string::npos) << f.FileName();
  }
  TTextFont bold(TFontRequest{u"Arial", 700}, 16);
  EXPECT_NE(bold.FileName().find("LiberationSans-Bold.ttf"), std::string::npos);
}

TEST_F(TextEngine, DejaVuSansMetricsAndWidths) {
  TTextFont f(TFontRequest{u"DejaVu Sans"}, 16);
  const TFaceMetrics& m = f.Metrics();
  EXPECT_TRUE(m.Usable);
  EXPECT_EQ(m.UnitsPerEm, 2048);
  EXPECT_EQ(m.Ascent, 1901);
  EXPECT_EQ(m.Descent, 483);
  EXPECT_EQ(m.LineGap, 0);
  EXPECT_EQ(Width(f, u"i"), 4.453125);
  EXPECT_EQ(Width(f, u"Hello world"), 89.75);
  EXPECT_EQ(Width(f, u"AV"), 20.890625);
  EXPECT_LT(Width(f, u"AV"), Width(f, u"A") + Width(f, u"V"));
  printf("%g %g %g %g %g\n", m.UnderlinePosition, m.UnderlineThickness, m.StrikeoutPosition, m.StrikeoutSize, Width(f,u"W"));
}

}  // namespace
}  // namespace ht
