/*
 * Builds the HTML of a print preview as strings. GeneratePrintPreviewTemplate writes the style
 * block and an open container div, then picks a layout from the sum of HPages and VPages. A sum of
 * 2 hands over to PreviewPagesHTML, which sizes each page by itself and closes the container; 3, 4
 * and 5 build sheets holding a table of two, four or six page images, and the container is closed
 * at the end. Page indexes count from 0, while the numbers shown count from 1.
 */
#include "htmldraw/paging/previewtemplates.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "base/numconv.h"
#include "htcanvas/canvas.h"
#include "htmldraw/dom/document.h"

namespace ht {

namespace {

// The plain %s has no index, so it takes the argument after the last indexed one: it follows %3
// and gets argument 4, the container's class. Moving a placeholder in front of it changes what it
// prints. %% yields one percent sign.
const char16_t kHead[] =
    u"<style> body {margin: %5:dpx %3:dpx} .page {width: %0:dpx; height: %1:dpx; margin: %2:dpx %3:dpx; } "
    u".pageimage {width: 100%%; display: block;  } td {vertical-align: top}  .title {text-align: center; "
    u"color: #fe9; font-size: 18px; font-family: Arial; padding-top: 5px;}</style>"
    u"<body class=\"%s\"><div class=\"title\" id=\"title\"></div><div id=\"container\" class=\"sortable\">";
const char16_t kPage[] =
    u"<div class=\"page\" id=\"page%0:d\" page=\"%3:d\" style=\"width:%1:spx;height:%2:spx\">"
    u"<img id=\"pageimage%3:d\" class=\"pageimage\" page=\"%3:d\" src=\"%3:d\"/><div class=\"pagenum\">%0:d</div></div>";
const char16_t kBorder[] = u"solid #ea5 1px";

String Img(int K) { return Format(u"<img id=\"pageimage%0:d\" class=\"pageimage\" page=\"%0:d\" src=\"%0:d\"/>", {K}); }

// A cell's style attribute: the bottom and then the right border; Ended
// closes each declaration with ";".
String CellStyle(bool Bottom, bool Right, bool Ended) {
  String s;
  // Without Ended, nothing separates two declarations, so a cell with both borders needs Ended
  // set.
  const String end = Ended ? u";" : u"";
  if (Bottom) s += u"border-bottom: " + String(kBorder) + end;
  if (Right) s += u"border-right: " + String(kBorder) + end;
  return s.empty() ? s : u" style=\"" + s + u"\"";
}

String Cell(const char16_t* Width, bool Bottom, bool Right, bool Ended, int K) {
  return u"<td width=\"" + String(Width) + u"\"" + CellStyle(Bottom, Right, Ended) + u">" + Img(K) + u"</td>";
}

String TwoDecimals(float V) { return FloatToStrF(V, ffFixed, 15, 2); }

}  // namespace

String PreviewPagesHTML(THtDocument* PrintDoc, float Z) {
  String r;
  THtCanvas* c = PrintDoc ? PrintDoc->Surface : nullptr;
  // A null canvas ends the loop at once, leaving just the closing tag.
  for (int i = 0; c && i < c->PageCount(); ++i) {
    const THtPage* p = c->Page(i);
    r += Format(kPage, {i + 1, TwoDecimals(p->WidthPx * Z), TwoDecimals(p->HeightPx * Z), i});
  }
  return r + u"</div>";
}

String GeneratePrintPreviewTemplate(THtDocument* PrintDoc, int Zoom, int HPages, int VPages, bool ColumnView) {
  THtCanvas* c = PrintDoc ? PrintDoc->Surface : nullptr;
  // Page(0) below and the sheet counts rely on at least one page: with n = 0, (n - 1) / 2 + 1
  // would still give one sheet.
  if (!c || c->PageCount() == 0) return String();
  const float z = Zoom / 100.0f;
  const int sum = HPages + VPages;
  float w = static_cast<float>(c->Page(0)->WidthPx), h = static_cast<float>(c->Page(0)->HeightPx);
  // Sheets of two or six pages lie across.
  if (sum == 3 || sum == 5) std::swap(w, h);
  // The gap scales with the zoom but stays at 4 or more: zoom 100 gives 12 and a top body margin
  // of 18, zoom 20 gives 4 and 6.
  const int g = std::max(4, static_cast<int>(std::lround(Zoom * 12 / 100.0)));
  String r = Format(kHead, {static_cast<int>(std::lround(z * w)), static_cast<int>(std::lround(z * h)), g, g,
                            StringView(ColumnView ? u"column" : u"row"), static_cast<int>(std::lround(g * 1.5))});
  const int n = c->PageCount();
  // S is the sheet's index, so the id and the number shown count sheets, not recorded pages.
  auto sheet = [&](int S, bool IdPageClass, const String& Table) {
    const String open = IdPageClass ? Format(u"<div id=\"page%d\" page=\"%d\" class=\"page\">", {S + 1, S})
                                    : Format(u"<div id=\"page%d\" class=\"page\" page=\"%d\">", {S + 1, S});
    return open + Format(u"<div class=\"pagenum\">%d</div>", {S + 1}) + Table + u"</div>";
  };
  // A sum outside 2 to 5 leaves the container empty.
  switch (sum) {
    case 2:
      // Returns directly because PreviewPagesHTML adds the container's closing tag; falling
      // through would close it twice.
      return r + PreviewPagesHTML(PrintDoc, z);
    case 3:
      // Rounds up: 5 pages make 3 sheets, and sheet s holds pages 2s and 2s + 1.
      for (int s = 0; s < (n - 1) / 2 + 1; ++s) {
        String t = u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\">";
        if (VPages == 2)
          t += u"<tr height=\"50%\">" + Cell(u"100%", true, false, false, 2 * s) + u"</tr><tr height=\"50%\">" +
               Cell(u"100%", false, false, false, 2 * s + 1) + u"</tr>";
        else
          t += u"<tr height=\"100%\">" + Cell(u"50%", false, true, false, 2 * s) +
               Cell(u"50%", false, false, false, 2 * s + 1) + u"</tr>";
        r += sheet(s, true, t + u"</table>");
      }
      break;
    case 4:
      for (int s = 0; s < (n - 1) / 4 + 1; ++s) {
        // Borders are drawn just on the edges between cells, so the sheet's outer edge stays
        // plain.
        const String t = u"<table cellspacing=\"0\" style=\"height: 100%; \"><tr height=\"50%\">" +
                         Cell(u"50%", true, true, true, 4 * s) + Cell(u"50%", true, false, true, 4 * s + 1) +
                         u"</tr><tr height=\"50%\">" + Cell(u"50%", false, true, true, 4 * s + 2) +
                         Cell(u"50%", false, false, true, 4 * s + 3) + u"</tr></table>";
        r += sheet(s, false, t);
      }
      break;
    case 5:
      for (int s = 0; s < (n - 1) / 6 + 1; ++s) {
        String t = u"<table cellspacing=\"0\" style=\"height: 100%\">";
        // First page of the sheet: sheet 1 starts at page 6, and in the three-row layout its last
        // row holds pages 10 and 11.
        const int k = 6 * s;
        if (HPages == 3)
          t += u"<tr height=\"50%\">" + Cell(u"33.3%", true, true, true, k) + Cell(u"33.3%", true, true, true, k + 1) +
               Cell(u"33.3%", true, false, true, k + 2) + u"</tr><tr height=\"50%\">" +
               Cell(u"33.3%", false, true, true, k + 3) + Cell(u"33.3%", false, true, true, k + 4) +
               Cell(u"33.3%", false, false, true, k + 5) + u"</tr>";
        else
          for (int row = 0; row < 3; ++row)
            t += u"<tr height=\"33.3%\">" + Cell(u"50%", row < 2, true, true, k + 2 * row) +
                 Cell(u"50%", row < 2, false, true, k + 2 * row + 1) + u"</tr>";
        r += sheet(s, false, t + u"</table>");
      }
      break;
    default:
      break;
  }
  return r + u"</div>";
}

}  // namespace ht
