// Tables on paper: rows placed page by page on the recording surface, the
// header repeated, short rows kept whole, cells spanning a page break
// carried over, and the avoid rules of tables and row groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "htcanvas/htcanvas.h"
#include "htcanvas/metarecords.h"
#include "htmldraw/htmldraw.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class TTablePagedClass : public THtMetaCanvasClass {
 public:
  using THtMetaCanvasClass::THtMetaCanvasClass;
  const THtCanvasClass* RefCanvas() const override { return TMeasureCanvas::StaticClass(); }
};

class TTablePagedCanvas : public THtMetaCanvas {
  HT_CLASS(TTablePagedCanvas, TTablePagedClass)
};

inline auto TTablePagedCanvas::StaticClass() noexcept -> const TTablePagedClass* {
  static const THtCanvasClassOf<TTablePagedCanvas, TTablePagedClass> meta(u"TTablePagedCanvas",
                                                                          THtMetaCanvas::StaticClass());
  return &meta;
}
inline const TClass* TTablePagedCanvas::ClassType() const noexcept { return StaticClass(); }

// Pages 100 px high (75pt) without margins.
const char16_t kPage[] = u"<style>@page {size: 300pt 75pt; margin: 0} body {margin: 0} "
                         u"td, th {padding: 0; font-size: 10px; line-height: 10px}</style>";

class TablePaging : public EngineTest {
 protected:
  TOwned<THtDocument> doc;
  int Pages(const String& Body, int Limit = 40) {
    doc = TOwned<THtDocument>(NewObject<THtDocument>(TTablePagedCanvas::StaticClass(), false));
    doc->Parse(String(kPage) + Body, heUTF16, 0);
    doc->BeginPaging(0, 0, false, 0);
    int n = 0;
    while (doc->NextPage(0) && ++n < Limit) {
    }
    doc->EndPaging();
    return doc->Surface->PageCount();
  }
  // The texts of a page joined by "|".
  std::string Text(int Page) {
    auto* page = ObjectAs<THtPageMeta>(doc->Surface->Page(Page));
    std::string r;
    for (int i = 0; page && i < page->Meta->Count(); ++i)
      if (auto* t = ObjectAs<THtMetaTextRec>(page->Meta->GetRec(i))) r += (r.empty() ? "" : "|") + StringToUTF8(t->Text);
    return r;
  }
  // How many filled (or outlined) rectangles of the colour a page holds.
  int Fills(int Page, uint32_t Color, bool Outlines = false) {
    auto* page = ObjectAs<THtPageMeta>(doc->Surface->Page(Page));
    int n = 0;
    for (int i = 0; page && i < page->Meta->Count(); ++i)
      if (auto* r = ObjectAs<THtMetaRectRec>(page->Meta->GetRec(i)))
        n += Outlines ? r->Stroke && r->PenColor == Color : r->Fill && r->BrushColor == Color;
    return n;
  }
  static String Rows(int From, int To, const String& Style = u"height:20px") {
    String s;
    for (int i = From; i < To; ++i) s += u"<tr style='" + Style + u"'><td>r" + IntToStr(i) + u"</td></tr>";
    return s;
  }
};

TEST_F(TablePaging, RepeatedHeaderOpensEveryPageAndCaptionOnlyTheFirst) {
  const int n = Pages(u"<table style='border-spacing:0'><caption>cap</caption><thead><tr><th>h0</th></tr>"
                      u"<tr><th>h1</th></tr><tr><th>h2</th></tr></thead><tbody>" +
                      Rows(0, 12) + u"</tbody></table>");
  ASSERT_GE(n, 3);
  std::string all;
  for (int p = 0; p < n; ++p) {
    const std::string t = Text(p);
    SCOPED_TRACE(p);
    EXPECT_EQ(t.rfind(p == 0 ? "cap|h0|h1|h2|r" : "h0|h1|h2|r", 0), 0u) << t;
    all += t + "|";
  }
  // Every body row exactly once, in order.
  std::string rows;
  for (size_t i = all.find("|r"); i != std::string::npos; i = all.find("|r", i + 1))
    rows += all.substr(i + 1, all.find('|', i + 1) - i - 1) + " ";
  EXPECT_EQ(rows, "r0 r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11 ");
}

TEST_F(TablePaging, ShortRowMovesWholeUnlessThePageIsEmpty) {
  // A row 8 px high (under a tenth of the page) after a 95 px block
  // crosses the page bottom with 5 px left, less than a sixth: it moves
  // whole.
  Pages(u"<div style='height:95px'>x</div><table style='border-spacing:0'><tr>"
        u"<td style='height:8px;line-height:8px;font-size:8px'>a</td></tr></table>");
  EXPECT_EQ(Text(0), "x");
  EXPECT_EQ(Text(1), "a");
  // On an otherwise empty page a row taller than the page is split.
  const int n = Pages(u"<table style='border-spacing:0'><tr><td>" + String(u"t<br>") + u"t<br>t<br>t<br>t<br>t<br>"
                      u"t<br>t<br>t<br>t<br>t<br>t<br>t<br>t<br>end</td></tr></table>");
  EXPECT_EQ(n, 2);
  EXPECT_NE(Text(1).find("end"), std::string::npos);
  EXPECT_EQ(Text(0).find("end"), std::string::npos);
}

TEST_F(TablePaging, AvoidingTbodyStartsTheNextPage) {
  Pages(u"<table style='border-spacing:0'><tbody>" + Rows(0, 3) +
        u"</tbody><tbody style='page-break-inside:avoid'>" + Rows(3, 6) + u"</tbody></table>");
  EXPECT_EQ(Text(0), "r0|r1|r2");
  EXPECT_EQ(Text(1), "r3|r4|r5");
}

TEST_F(TablePaging, AvoidingTableThatDoesNotFitKeepsNothingOnThePage) {
  Pages(u"<div style='height:50px'>x</div><table style='border-spacing:0;page-break-inside:avoid'>" + Rows(0, 4) +
        u"</table>");
  EXPECT_EQ(Text(0), "x");
  EXPECT_EQ(Text(1), "r0|r1|r2|r3");
}

TEST_F(TablePaging, RowspanCutByAPageIsCarriedWithoutItsText) {
  Pages(u"<table style='border-spacing:0'><tr style='height:20px'><td>r0</td><td></td></tr>"
        u"<tr style='height:20px'><td>r1</td><td></td></tr><tr style='height:20px'><td>r2</td><td></td></tr>"
        u"<tr style='height:20px'><td>r3</td>"
        u"<td rowspan=3 style='background:#00ff00;border:1px solid #0000ff'>span</td></tr>"
        u"<tr style='height:20px'><td>r4</td></tr><tr style='height:20px'><td>r5</td></tr>"
        u"<tr style='height:20px'><td>r6</td></tr></table>");
  EXPECT_EQ(Text(0), "r0|r1|r2|r3|span|r4");
  EXPECT_EQ(Text(1).rfind("r5", 0), 0u) << Text(1);
  EXPECT_EQ(Text(1).find("span"), std::string::npos);
  EXPECT_GE(Fills(1, 0xFF00FF00), 1);
  EXPECT_GE(Fills(1, 0xFF0000FF, true), 1);
}

TEST_F(TablePaging, AvoidRowTallerThanAPageUnderARepeatedHeaderEnds) {
  const int n = Pages(u"<table style='border-spacing:0'><thead><tr><th>h</th></tr></thead><tbody>"
                      u"<tr style='page-break-inside:avoid'><td>" +
                      [] {
                        String s;
                        for (int i = 0; i < 20; ++i) s += u"t<br>";
                        return s;
                      }() + u"end</td></tr></tbody></table>");
  EXPECT_LE(n, 4);
  std::string all;
  for (int p = 0; p < n; ++p) all += Text(p) + "|";
  EXPECT_NE(all.find("end"), std::string::npos);
}

// A cell of 21 lines cut by two page breaks: every line is printed once,
// in order, whatever decides where the row is cut.
TEST_F(TablePaging, CutRowsLoseNoLine) {
  String lines;
  for (int i = 0; i < 20; ++i) lines += u"t" + IntToStr(i) + u"<br>";
  lines += u"end";
  std::string want;
  for (int i = 0; i < 20; ++i) want += "t" + std::to_string(i) + "|";
  want += "end|";
  const struct {
    const char16_t* Before;
    const char16_t* After;
  } cases[] = {
      {u"<table style='border-spacing:0'><tr><td>", u"</td></tr></table>"},
      {u"<table><tr><td>", u"</td></tr></table>"},
      {u"<table style='border-spacing:0'><thead><tr><th>h</th></tr></thead><tbody><tr><td>",
       u"</td></tr></tbody></table>"},
      // Rows and boxes that avoid breaks but fit no page are cut like any other.
      {u"<table style='border-spacing:0'><thead><tr><th>h</th></tr></thead><tbody>"
       u"<tr style='page-break-inside:avoid'><td>",
       u"</td></tr></tbody></table>"},
      {u"<table style='border-spacing:0'><tr style='page-break-inside:avoid'><td>", u"</td></tr></table>"},
      {u"<div style='page-break-inside:avoid;font-size:10px;line-height:10px'>", u"</div>"},
      {u"<table style='border-spacing:0;border:1px solid red'><tr><td>", u"</td></tr></table>"},
      {u"<table style='border-collapse:collapse;border:1px solid red'><tr><td style='border:1px solid red'>",
       u"</td></tr></table>"},
      {u"<div style='height:30px'></div><table style='border-spacing:0'><tr><td>", u"</td></tr></table>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Before));
    const int n = Pages(String(c.Before) + lines + c.After);
    EXPECT_EQ(n, 3);
    std::string all;
    for (int p = 0; p < n; ++p) {
      std::string t = Text(p);
      if (t.rfind("h|", 0) == 0) t.erase(0, 2);
      all += t + "|";
    }
    EXPECT_EQ(all, want);
  }
}

// Header rows that do not fit below the table's start. Below other content
// the table moves to the next page whole; at the top of a page a header
// taller than the page is printed in pieces and then not repeated (it
// would leave no room for the body); the caption goes with the first rows.
TEST_F(TablePaging, HeaderCutAtThePageBottom) {
  auto lines = [](int N) {
    String s;
    for (int i = 0; i < N; ++i) s += u"a" + IntToStr(i) + u"<br>";
    return s;
  };
  const String tbody = u"</thead><tbody>" + Rows(0, 3) + u"</tbody></table>";
  const String table = u"<table style='border-spacing:0'>";
  const struct {
    String Html;
    std::vector<std::string> Pages;
  } cases[] = {
      {u"<div style='height:50px'>x</div>" + table + u"<thead><tr><th>h0</th></tr><tr><th>" + lines(8) +
           u"</th></tr>" + tbody,
       {"x", "h0|a0|a1|a2|a3|a4|a5|a6|a7|r0", "h0|a0|a1|a2|a3|a4|a5|a6|a7|r1", "h0|a0|a1|a2|a3|a4|a5|a6|a7|r2"}},
      {table + u"<thead><tr><th>" + lines(15) + u"</th></tr>" + tbody,
       {"a0|a1|a2|a3|a4|a5|a6|a7|a8|a9", "a10|a11|a12|a13|a14|r0|r1|r2"}},
      {table + u"<thead><tr><th>h0</th></tr><tr><th>" + lines(15) + u"</th></tr><tr><th>h2</th></tr>" + tbody,
       {"h0|a0|a1|a2|a3|a4|a5|a6|a7|a8", "a9|a10|a11|a12|a13|a14|h2|r0|r1", "r2"}},
      // A header row whose box alone is taller than the page.
      {table + u"<thead><tr style='height:150px'><th>h0</th></tr>" + tbody, {"h0", "r0|r1|r2"}},
      {u"<div style='height:85px'>x</div>" + table + u"<caption>c1<br>c2</caption><thead><tr><th>h0</th></tr>" +
           tbody,
       {"x", "c1|c2|h0|r0|r1|r2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    const int n = Pages(c.Html);
    std::vector<std::string> got;
    for (int p = 0; p < n; ++p) got.push_back(Text(p));
    EXPECT_EQ(got, c.Pages);
  }
}

// A collapsed table over two pages: each page's table border ends where the
// page's last cells end, the first row's cells start on the table's top
// edge, and a row cut only in its box is not carried to the next page.
TEST_F(TablePaging, CollapsedBordersAcrossPages) {
  const int n = Pages(u"<style>td {border:2px solid #ff0000}</style>"
                      u"<table style='border-collapse:collapse;border:2px solid #0000ff'><tbody>" +
                      Rows(0, 7) + u"</tbody></table>");
  ASSERT_EQ(n, 2);
  EXPECT_EQ(Text(0), "r0|r1|r2|r3|r4");
  EXPECT_EQ(Text(1), "r5|r6");
  for (int p = 0; p < n; ++p) {
    SCOPED_TRACE(p);
    auto* page = ObjectAs<THtPageMeta>(doc->Surface->Page(p));
    ASSERT_TRUE(page);
    // The horizontal edges painted on the page, each once.
    std::vector<float> ys;
    bool tableColour = false;
    for (int i = 0; i < page->Meta->Count(); ++i)
      if (auto* l = ObjectAs<THtMetaLineRec>(page->Meta->GetRec(i)); l && l->Pen) {
        if (l->Pen->Color() == 0xFF0000FF) tableColour = true;
        if (l->y1 == l->y2 && l->Pen->Color() == 0xFFFF0000) ys.push_back(l->y1);
      }
    // Borders of one width and style: the cells' win over the table's.
    EXPECT_FALSE(tableColour);
    // Each row's top edge and the bottom edge of the page's last row: a
    // continuation page shows one border at its top, and the page's last
    // row is closed below.
    ASSERT_EQ(ys.size(), p == 0 ? 6u : 3u);
    std::sort(ys.begin(), ys.end());
    for (size_t k = 1; k < ys.size(); ++k) EXPECT_GT(ys[k], ys[k - 1]);
    EXPECT_GE(ys.front(), 0);
    EXPECT_LE(ys.front(), 1);
    EXPECT_LE(ys.back(), 100);
  }
}

}  // namespace
}  // namespace ht::test
