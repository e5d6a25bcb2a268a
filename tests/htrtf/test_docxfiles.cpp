// Documents written by a word processing library from our own content,
// converted end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htrtf/htrtf.h"

namespace ht {
namespace {

// The file's HTML by the String interface; without an image event the
// UTF-8 conversion must give its bytes.
std::string ConvertData(const char* Name, const TRTFPrepareImageEvent& Event = {}) {
  const String file = UTF8ToString(std::string(HT_TEST_DATA "/docx/") + Name);
  const std::string html = StringToUTF8(TDOCXConverter::ConvertFile(file, Event, nullptr));
  // ConvertFileUTF8 gets no event here, so its output is comparable only when the first conversion
  // had none either. ASSERT_EQ would not compile in a function that returns a value.
  if (!Event) {
    EXPECT_EQ(TDOCXConverter::ConvertFileUTF8(file, nullptr, nullptr), html) << Name;
  }
  return html;
}

// Looks for each piece anywhere in Html: neither order nor number of occurrences is checked. A
// missing piece is reported with the whole HTML and the loop goes on to the next.
void ExpectHas(const std::string& Html, const std::vector<std::string>& Pieces) {
  for (const std::string& p : Pieces) EXPECT_NE(Html.find(p), std::string::npos) << p << "\n" << Html;
}

TEST(DOCXFiles, HeadingsListsHeaderAndFooter) {
  const std::string html = ConvertData("notes.docx");
  // Ducks and Mammals both carry 2, so one count running on through all the items would fail here.
  ExpectHas(html, {
      " @page {size: A4; margin-left: 72pt;margin-right: 56.7pt;",
      ".s_Normal, p {",
      "<h1 class=\"s_Heading1\">Field notes</h1>",
      "<span style=\"font-weight: bold;\">herons</span>",
      "<span style=\"font-style: italic;color: #1f3864;\">kingfishers</span>",
      "<h2 class=\"s_Heading2\">Counts</h2>",
      "style=\"margin-left: 18pt; text-indent: -18pt;\">1. Birds</p>",
      ">2. Ducks</p>",
      ">2. Mammals</p>",
      ">&#9679; Boots</p>",
      "<p class=\"docpara\" style=\"text-align: center;\"><span style=\"font-size: 14pt;\">Keep to the path.</span></p>",
      "<div class=\"pageheader\">\r\n<p class=\"docpara s_Header\">Field notes</p></div>",
      "<div class=\"pagefooter\">\r\n<p class=\"docpara s_Footer\"><span style=\"white-space: pre-wrap\">Page "
      "</span><span class=\"pagenum\"/></p></div></body></html></body>",
  });
}

TEST(DOCXFiles, TableWithMerges) {
  const std::string html = ConvertData("table.docx");
  ExpectHas(html, {
      "<table class=\"s_TableGrid\" style=\"border-collapse: collapse\"><col width=\"192\"/>",
      "<td rowspan=\"2\" style=\"border-top: solid black 0.5pt;",
      "<p>3 + 0</p>",
      "<td colspan=\"2\" style=",
  });
  // The continuing cell of the merge is left out: two cells in the row
  // below the merge's start.
  const size_t tue = html.find("<p>Tue</p>");
  // Must stop the test: with npos, rfind below would search from the end and the cells of the last
  // row would be counted instead.
  ASSERT_NE(tue, std::string::npos);
  const std::string third = html.substr(html.rfind("<tr>", tue), html.find("</tr>", tue) - html.rfind("<tr>", tue));
  size_t cells = 0;
  // "<td" without its ">" also counts cells that have attributes.
  for (size_t p = third.find("<td"); p != std::string::npos; p = third.find("<td", p + 1)) ++cells;
  EXPECT_EQ(cells, 2u);
}

TEST(DOCXFiles, PictureAndEquation) {
  int calls = 0;
  const std::string html = ConvertData("picture.docx", [&](TObject*, TBytes& Data, String& Ext, int32_t W, int32_t H,
                                                           int32_t Mode) {
    // Counted because the expectations in this lambda would pass unnoticed if the event never ran.
    ++calls;
    EXPECT_EQ(StringToUTF8(Ext), ".png");
    EXPECT_EQ(W, 96);
    EXPECT_EQ(H, 48);
    EXPECT_EQ(Mode, 8);
    // The size is tested first so that Data[1] exists; a PNG signature has 'P' as its second byte.
    EXPECT_TRUE(Data.size() > 8 && Data[1] == 'P');
  });
  EXPECT_EQ(calls, 1);
  // The event's 96 by 48 appears here as points, times 0.75: 72 by 36.
  ExpectHas(html, {"<img style=\"width:72pt;height: 36pt;\" src=\"data:image/bitmap;base64,iVBORw0KGgo",
                   "<math><mi>A</mi><mi>=</mi><mi>\xCF\x80</mi><msup><mi>r</mi><mi>2</mi></msup></math>"});
}

}  // namespace
}  // namespace ht
