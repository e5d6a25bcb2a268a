/*
 * Builds small DOCX packages in memory from XML strings, converts them to HTML and compares the
 * result with exact text, so a changed space or a reordered declaration fails a test. Most tests
 * give Check or Convert a body and optional package parts; these come from the docxtest helpers.
 * Others call the converter directly: PropsToCSS on one properties element, the static grid and
 * border functions, or TDOCXNumbering with its counters set by hand. The measures in the input are
 * the format's own units, mostly twentieths of a point, half points or eighths of a point, and the
 * expected CSS is in points. Further tests check the bound on work for many links, the error texts
 * and nesting up to the reader's limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exceptions.h"
#include "docxcheck.h"
#include "htrtf/htrtf.h"
#include "htrtf/docxtree.h"
#include "htxml/xmlnode.h"

namespace ht {
namespace {

using namespace docxtest;

// These wrappers declare no namespaces. The trees are built from such fragments as they stand, so
// an element is known by its name with the prefix, as in "w:styles".
std::string Styles(const std::string& Inner) { return "<w:styles>" + Inner + "</w:styles>"; }

std::string Rels(const std::string& Inner) { return "<Relationships>" + Inner + "</Relationships>"; }

// Id and Target go into the attributes unescaped, so a caller has to pass text that is already fit
// for XML, such as "&quot;" and "&amp;" in a target with a query.
std::string Rel(const std::string& Id, const std::string& Target) {
  return "<Relationship Id=\"" + Id + "\" Target=\"" + Target + "\"/>";
}

// PropsToCSS of one properties element, with the converter's state.
std::string Props(TDOCXConverter& C, const std::string& Xml, bool AsState = false) {
  // The tree is local, so PropsToCSS has to finish with its nodes before the return. With AsState
  // true the properties go into the fields of C and the returned text is expected to be empty,
  // which is why C is passed by reference.
  docx::TDocxTree n(Xml);
  return StringToUTF8(C.PropsToCSS(n.Root(), AsState));
}

// A fresh converter for each call, so that indents or other state of one expectation cannot show
// up in the next.
std::string Props(const std::string& Xml) {
  TDOCXConverter c;
  return Props(c, Xml);
}

// Returns the text of the Exception that f raises, or an empty string when f returns normally. An
// expected "" therefore means that nothing was raised. Exceptions of other types are not caught
// here and end the test as a failure.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

// The first expectation holds the entire output, so a change to the fixed frame or the default
// page rule shows up here first.
TEST(DOCXWalker, PackageFrame) {
  // Only a document: the frame, the default page rule, no style rules.
  const std::string html = Convert("<w:p/>");
  // The empty paragraph gives "&nbsp;", since a browser would give an empty p element no line of
  // its own.
  EXPECT_EQ(html,
            "<html><style type=\"text/css\">\r\n"
            " html {background: silver;} body {max-width: 1160px; margin-left: auto; margin-right: auto; padding: "
            "20px; background: white}"
            ".pageheader {position: running(heading); text-align: center; font-size: 10px; left: 5%; width: 90%; }\r\n"
            ".pagefooter {position: running(footer); text-align: center; font-size: 10px; left: 5%; width: 90%; }\r\n"
            ".pagenum:before {content:counter(page)}@page {size: A4; margin: 10mm 3mm 10mm 3mm;}\r\n"
            "</style><body><body>\r\n<p>&nbsp;</p></body></html></body>");
  // Page margins, and the page colour.
  const std::string page = Convert(
      "<w:sectPr><w:pgMar w:top=\"1440\" w:right=\"\" w:left=\"1440\" w:bottom=\"850\"/></w:sectPr>");
  // Margins are twentieths of a point: 1440 / 20 = 72 and 850 / 20 = 42.5. The empty right margin
  // is left out instead of becoming 0, and the declarations come in the order left, top, bottom,
  // not in that of the attributes.
  EXPECT_NE(page.find(" @page {size: A4; margin-left: 72pt;margin-top: 72pt;margin-bottom: 42.5pt;}\r\n"),
            std::string::npos);
  // The background is a child of the document element and stands before the body, so this package
  // is written out by hand instead of going through Convert, which takes the body's content.
  const std::string colored = ConvertPackage(Package(
      {{"word/document.xml", "<w:document><w:background w:color=\"FFFF00\"/><w:body/></w:document>"}}));
  // The colour comes out in lower case, and its rule is the last one before the style element
  // closes.
  EXPECT_NE(colored.find("body {background: #ffff00}</style>"), std::string::npos);
}

// The bare paragraph and the one with an empty w:pPr differ on purpose: the mere presence of the
// properties element brings the class "docpara", even when it sets nothing.
TEST(DOCXWalker, ParagraphsAndText) {
  // A tab becomes a row of plain spaces, and w:br and w:cr both become a line break. Text marked
  // as preserved gets a pre-wrap span, and when it is nothing but spaces they are written as
  // "&nbsp;". The "&lt;" is decoded by the reader and has to be escaped again on the way out.
  Check({
      {"<w:p/>", "\r\n<p>&nbsp;</p>"},
      {"<w:p><w:pPr/></w:p>", "\r\n<p class=\"docpara\">&nbsp;</p>"},
      {"<w:p><w:r><w:t>a &lt; b</w:t></w:r></w:p>", "\r\n<p>a &lt; b</p>"},
      {"<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:cr/></w:r></w:p>", "\r\n<p>a      b<br/><br/></p>"},
      {"<w:p><w:r><w:t xml:space=\"preserve\">  </w:t></w:r></w:p>",
       "\r\n<p><span style=\"white-space: pre-wrap\">&nbsp;&nbsp;</span></p>"},
      // Direct paragraph formatting; unknown elements give their content.
      {"<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:ins><w:r><w:t>x</w:t></w:r></w:ins></w:p>",
       "\r\n<p class=\"docpara\" style=\"text-align: center;\">x</p>"},
  });
}

// What makes a heading is the style's name, compared without regard to case, while the class is
// made from the style's id. "HeAdInG 2" gives h2. "heading 7" stays a paragraph, as HTML has no
// heading below h6.
TEST(DOCXWalker, HeadingsAndStyleClasses) {
  const std::vector<Part> styles = {
      {"word/styles.xml",
       Styles("<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"HeAdInG 2\"/></w:style>"
              "<w:style w:type=\"paragraph\" w:styleId=\"Heading7\"><w:name w:val=\"heading 7\"/></w:style>"
              "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/>"
              "<w:pPr><w:ind w:left=\"720\" w:firstLine=\"360\"/></w:pPr></w:style>")}};
  // The Quote style's 720 and 360 twentieths give 36pt and 18pt. In the last case each unfit
  // character becomes one underscore, and the class is written even though no such style is
  // defined.
  Check({{"<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t>T</w:t></w:r></w:p>",
          "<h2 class=\"s_Heading2\">T</h2>"},
         {"<w:p><w:pPr><w:pStyle w:val=\"Heading7\"/></w:pPr></w:p>",
          "\r\n<p class=\"docpara s_Heading7\">&nbsp;</p>"},
         // The style's indents come before the paragraph's own CSS.
         {"<w:p><w:pPr><w:pStyle w:val=\"Quote\"/><w:jc w:val=\"right\"/></w:pPr></w:p>",
          "\r\n<p class=\"docpara s_Quote\" style=\"margin-left: 36pt; text-indent: 18pt;text-align: right;\">&nbsp;</p>"},
         // Ids of other characters are made fit for a class.
         {"<w:p><w:pPr><w:pStyle w:val=\"a&quot;b c&lt;/style&gt;\"/></w:pPr></w:p>",
          "\r\n<p class=\"docpara s_a_b_c__style_\">&nbsp;</p>"}},
        styles);
}

// Spans are opened and closed by comparing the formatting of neighbouring runs, so these cases
// turn on what stands between two equal runs.
TEST(DOCXWalker, Runs) {
  // The same properties text is used for several runs, which makes their formatting equal and lets
  // them share a span.
  const std::string b = "<w:rPr><w:b/></w:rPr>";
  // In the link cases the target is read from XML as plain text and escaped again for the href, so
  // its quotes cannot end the attribute. With both a relationship and an anchor, the bookmark is
  // added after "#"; with an anchor alone, the link is "#" and the name.
  Check({
      // Equal formatting shares one span; no formatting, no span.
      {"<w:p><w:r>" + b + "<w:t>a</w:t></w:r><w:r>" + b + "<w:t>b</w:t></w:r><w:r><w:t>c</w:t></w:r></w:p>",
       "\r\n<p><span style=\"font-weight: bold;\">ab</span>c</p>"},
      // The wrapper of preserved spaces closes a span too: the third run
      // keeps its own.
      {"<w:p><w:r>" + b + "<w:t>a</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r>" + b +
           "<w:t>b</w:t></w:r></w:p>",
       "\r\n<p><span style=\"font-weight: bold;\">a</span><span style=\"white-space: pre-wrap\">&nbsp;</span>"
       "<span style=\"font-weight: bold;\">b</span></p>"},
      // A sign written as its Unicode character lets a run of the same format go on.
      {"<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r>"
       "<w:r><w:rPr><w:rFonts w:ascii=\"Symbol\"/></w:rPr><w:t>x</w:t></w:r></w:p>",
       "\r\n<p><span style=\" font-family: 'Symbol';\">&#8226;x</span></p>"},
      // A link from the relationships, to a bookmark, to a bookmark of the target
      {"<w:p><w:hyperlink r:id=\"rId1\"><w:r><w:t>L</w:t></w:r></w:hyperlink>"
       "<w:hyperlink w:anchor=\"x\"><w:r><w:t>M</w:t></w:r></w:hyperlink>"
       "<w:hyperlink r:id=\"rId1\" w:anchor=\"y\"><w:r><w:t>N</w:t></w:r></w:hyperlink></w:p>",
       "\r\n<p><a href =\"http://a/?q=&quot;x&quot;&amp;b\">L</a><a href =\"#x\">M</a>"
       "<a href =\"http://a/?q=&quot;x&quot;&amp;b#y\">N</a></p>"},
  },
        {{"word/_rels/document.xml.rels", Rels(Rel("rId1", "http://a/?q=&quot;x&quot;&amp;b"))}});
}

// "w:position" raises or lowers a run by half points: at a smaller size
// than the text before it, it is a superscript or subscript; at its own
// size it keeps the offset.
TEST(DOCXWalker, RaisedAndLoweredRuns) {
  // An empty Props leaves out w:rPr altogether, so the run has no size of its own and takes that
  // of its surroundings. The parameter hides the function Props inside the lambda.
  auto run = [](const std::string& Props, const std::string& T) {
    return "<w:r>" + (Props.empty() ? "" : "<w:rPr>" + Props + "</w:rPr>") + "<w:t>" + T + "</w:t></w:r>";
  };
  // Six half points are 3pt. A positive value raises the text, which in CSS is a negative "top",
  // hence "top: -3pt" below.
  const std::string up6 = "<w:position w:val=\"6\"/>";
  // Sizes are half points too. In the first case 16 gives 8pt, smaller than the unsized text
  // before it, so the run becomes a superscript. In the second, 20 (10pt) follows 28 (14pt) and is
  // lowered by -4, so it becomes a subscript. Without a smaller size the 3pt shift is written
  // instead, and a position of 0 adds nothing.
  Check({
      {"<w:p>" + run("", "mc") + run(up6 + "<w:sz w:val=\"16\"/>", "2") + "</w:p>",
       "\r\n<p>mc<span style=\"font-size: 8pt;vertical-align: super;\">2</span></p>"},
      {"<w:p>" + run("<w:sz w:val=\"28\"/>", "x") + run("<w:position w:val=\"-4\"/><w:sz w:val=\"20\"/>", "i") + "</w:p>",
       "\r\n<p><span style=\"font-size: 14pt;\">x</span><span style=\"font-size: 10pt;vertical-align: sub;\">i</span></p>"},
      // the same size, or none of its own: only shifted
      {"<w:p>" + run("", "x") + run(up6, "2") + "</w:p>",
       "\r\n<p>x<span style=\"position: relative; top: -3pt;\">2</span></p>"},
      {"<w:p>" + run("<w:sz w:val=\"16\"/>", "x") + run(up6 + "<w:sz w:val=\"16\"/>", "2") + "</w:p>",
       "\r\n<p><span style=\"font-size: 8pt;\">x</span><span style=\"font-size: 8pt;position: relative; top: -3pt;\">2</span></p>"},
      // a vertical alignment of its own stays the only one
      {"<w:p>" + run("", "x") + run("<w:vertAlign w:val=\"superscript\"/>" + up6 + "<w:sz w:val=\"16\"/>", "2") + "</w:p>",
       "\r\n<p>x<span style=\"vertical-align: super;font-size: 8pt;\">2</span></p>"},
      {"<w:p>" + run("", "x") + run("<w:position w:val=\"0\"/><w:sz w:val=\"16\"/>", "2") + "</w:p>",
       "\r\n<p>x<span style=\"font-size: 8pt;\">2</span></p>"},
  });
  // The paragraph's size comes from its style, or from the document's
  // defaults.
  const std::string styles =
      Styles("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"14\"/></w:rPr></w:rPrDefault></w:docDefaults>"
             "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>");
  // The same raised run of 8pt goes into both paragraphs, so a difference in the result can come
  // only from the size of the text around it.
  const std::string raised = run(up6 + "<w:sz w:val=\"16\"/>", "2");
  // The first paragraph takes its size from the document defaults, 14 half points or 7pt. The
  // second takes it from the style Big, 32 half points or 16pt.
  const std::string html =
      Body(Convert("<w:p>" + run("", "a") + raised + "</w:p><w:p><w:pPr><w:pStyle w:val=\"Big\"/></w:pPr>" +
                       run("", "b") + raised + "</w:p>",
                   {{"word/styles.xml", styles}}));
  // Here 8pt is larger than the 7pt before it, so the run is no superscript and keeps its 3pt
  // offset. Comparing against a fixed default size instead of the styles part would give the wrong
  // form.
  EXPECT_NE(html.find("a<span style=\"font-size: 8pt;position: relative; top: -3pt;\">2</span>"), std::string::npos)
      << html;
  // Here 8pt is smaller than the style's 16pt, so the same run becomes a superscript.
  EXPECT_NE(html.find("b<span style=\"font-size: 8pt;vertical-align: super;\">2</span>"), std::string::npos) << html;
}

// Three sources of links are covered: a simple field, whose instruction is an attribute; a complex
// field, whose begin, instruction, separator, result and end stand in separate runs; and a click
// link on a picture.
TEST(DOCXWalker, FieldLinksAndLinkedPictures) {
  // Each piece of a field gets a run of its own, so the converter has to carry the field's state
  // from run to run.
  auto run = [](const std::string& Inner) { return "<w:r>" + Inner + "</w:r>"; };
  auto fldChar = [&](const std::string& Type) { return run("<w:fldChar w:fldCharType=\"" + Type + "\"/>"); };
  auto instr = [&](const std::string& Text) { return run("<w:instrText xml:space=\"preserve\">" + Text + "</w:instrText>"); };
  auto text = [&](const std::string& Text) { return run("<w:t>" + Text + "</w:t>"); };
  // The link and the image bytes use different relationship ids: rIdL is the target of the a
  // element, rIdP the part that is embedded.
  const std::string picture =
      "<w:drawing><wp:inline><wp:docPr id=\"1\" name=\"p\"><a:hlinkClick r:id=\"rIdL\"/></wp:docPr><a:graphic>"
      "<pic:pic><pic:blipFill><a:blip r:embed=\"rIdP\"/></pic:blipFill></pic:pic></a:graphic></wp:inline></w:drawing>";
  // In the split instruction "sec" and "tion2" have to be joined before the bookmark "section2"
  // can be read. In the nested case the inner field's end must close only the inner field, or the
  // text "b" would lose its link. A PAGE field written as w:fldSimple keeps its stored result "3".
  // "SU1H" is the base64 form of the part's bytes "IMG".
  Check({
      {"<w:p><w:fldSimple w:instr=\" HYPERLINK &quot;http://s.org/&quot; \\o &quot;tip&quot; \">" + text("simple") +
           "</w:fldSimple><w:fldSimple w:instr=\" PAGE \">" + text("3") + "</w:fldSimple></w:p>",
       "\r\n<p><a href =\"http://s.org/\">simple</a>3</p>"},
      // a complex field spans runs: every text of its result links; the
      // instruction may come in pieces; "\\l" names a bookmark
      {"<w:p>" + fldChar("begin") + instr(" HYPERLINK \\l &quot;sec") + instr("tion2&quot; ") + fldChar("separate") +
           text("two") + text("words") + fldChar("end") + text(" after") + "</w:p>",
       "\r\n<p><a href =\"#section2\">two</a><a href =\"#section2\">words</a> after</p>"},
      // a field nested in a link's result leaves the link to its own end
      {"<w:p>" + fldChar("begin") + instr("HYPERLINK \"http://c.org/\"") + fldChar("separate") + text("a") +
           fldChar("begin") + instr("REF sec") + fldChar("separate") + text("7") + fldChar("end") + text("b") +
           fldChar("end") + "</w:p>",
       "\r\n<p><a href =\"http://c.org/\">a</a><a href =\"http://c.org/\">7</a><a href =\"http://c.org/\">b</a></p>"},
      {"<w:p>" + run(picture) + "</w:p>",
       "\r\n<p><a href =\"http://pic.org/\"><img  src=\"data:image/bitmap;base64,SU1H\"></a></p>"},
  },
        {{"word/_rels/document.xml.rels", Rels(Rel("rIdL", "http://pic.org/") + Rel("rIdP", "media/i.png"))},
         {"word/media/i.png", "IMG"}});
}

// HTML wants the number of rows in the first cell of a vertical merge, while the document only
// marks the later cells as continuing. The converter has to look down the rows by grid column to
// get the rowspan.
TEST(DOCXWalker, Tables) {
  // A w:vMerge without a value continues the merge above it; "restart" begins a new one.
  const std::string merge = "<w:tcPr><w:vMerge/></w:tcPr>";
  // Column widths are turned into pixels: 1440 twentieths of a point are 72pt, or 96 pixels at 96
  // to the inch. "2.5cm" and an absent width both give a col without a width. A merge of a single
  // row gets no rowspan, as in the case with two restarts, one below the other.
  Check({
      {"<w:tbl><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"2.5cm\"/><w:gridCol/></w:tblGrid>"
       "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>",
       "<table><col width=\"96\"/><col/><col/><tr><td colspan=\"2\">\r\n<p>&nbsp;</p></td><td>\r\n<p>&nbsp;</p></td>"
       "</tr></table>"},
      // A merge down three rows in the second column; the continuing cells
      // are left out.
      {"<w:tbl><w:tr><w:tc/><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p/></w:tc></w:tr>"
       "<w:tr><w:tc/><w:tc>" + merge + "<w:p/></w:tc></w:tr>"
       "<w:tr><w:tc/><w:tc>" + merge + "<w:p/></w:tc></w:tr></w:tbl>",
       "<table><tr><td></td><td rowspan=\"3\">\r\n<p>&nbsp;</p></td></tr>"
       "<tr><td></td></tr><tr><td></td></tr></table>"},
      // A new merge below ends the count; a row of a wider span finds the
      // column inside the span.
      {"<w:tbl><w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr></w:tc></w:tr>"
       "<w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr></w:tc></w:tr></w:tbl>",
       "<table><tr><td></td></tr><tr><td></td></tr></table>"},
      // Spans that are no integers, huge or negative: no colspan, walks end.
      {"<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"x&quot;\"/></w:tcPr></w:tc>"
       "<w:tc><w:tcPr><w:gridSpan w:val=\"99999999999999\"/></w:tcPr></w:tc>"
       "<w:tc><w:tcPr><w:gridSpan w:val=\"-5\"/><w:vMerge w:val=\"restart\"/></w:tcPr></w:tc></w:tr>"
       "<w:tr/><w:tr><w:tc>" + merge + "</w:tc></w:tr></w:tbl>",
       "<table><tr><td></td><td></td><td rowspan=\"2\"></td></tr><tr></tr><tr>"
       "</tr></table>"},
  });
  // A null cell counts as column 0, so a caller may pass on the result of a failed search.
  EXPECT_EQ(TDOCXConverter::GridColumn(nullptr), 0);
  // The middle cell spans three columns, so the cells begin at columns 0, 1 and 4. The row has no
  // properties element, so the indices of Kids() are those of the cells.
  docx::TDocxTree tree("<w:tr><w:tc/><w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr></w:tc><w:tc/></w:tr>");
  TDocxNode* row = tree.Root();
  // One column for the first cell and three for the second put the third at column 4.
  EXPECT_EQ(TDOCXConverter::GridColumn(row->Kids()[2]), 4);
  // Column 3 lies inside the span of columns 1 to 3, so the spanning cell is found although it
  // begins further left.
  EXPECT_EQ(TDOCXConverter::CellAtGridColumn(row, 3), row->Kids()[1]);
  EXPECT_EQ(TDOCXConverter::CellAtGridColumn(row, 4), row->Kids()[2]);
  // A column past the end gives the row's last cell, not null.
  EXPECT_EQ(TDOCXConverter::CellAtGridColumn(row, 40), row->Kids()[2]);
}

// The cost is measured by counting the relationships looked at, not by time, so the result does
// not depend on the speed of the machine.
TEST(DOCXWalker, LinksAreLookedUpInLinearTime) {
  // Each link's relationship was searched through all of them; the part is
  // now read once into an index.
  constexpr int kLinks = 1000;
  std::string body, rels;
  // Each link has an id and a target of its own, so no lookup can be answered by the result of
  // another.
  for (int i = 0; i < kLinks; ++i) {
    const std::string id = "r" + std::to_string(i);
    body += "<w:p><w:hyperlink r:id=\"" + id + "\"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>";
    rels += Rel(id, "http://example.com/" + std::to_string(i));
  }
  const std::string zip =
      Package({{"word/document.xml", Document(body)}, {"word/_rels/document.xml.rels", Rels(rels)}});
  // The counter is static and keeps growing over all conversions in the process, so only its
  // difference means anything. It is read after the package is built and just before the
  // conversion.
  const int64_t scanned = TDOCXConverter::RelationshipsScanned;
  const std::string html = ConvertPackage(zip);
  // The last relationship, number 999, is the one a search from the start would reach latest.
  // Finding it also proves that the index holds the whole part.
  const std::string last = "<a href =\"http://example.com/" + std::to_string(kLinks - 1) + "\">link</a>";
  // The bound below is 1002 for 1000 links. A search from the start for each link would look at
  // about 500,000 relationships.
  EXPECT_NE(html.find(last), std::string::npos);
  // The part's root and its relationships, once.
  EXPECT_LE(TDOCXConverter::RelationshipsScanned - scanned, kLinks + 2);
}

// A table's look comes from a named or default style. Part of it goes into the style sheet as
// rules on the class, part into the style attribute of each cell.
TEST(DOCXWalker, TableStylesAndBorders) {
  // Border widths are eighths of a point, so w:sz 4 is 0.5pt, and the colour "auto" becomes black.
  // The cell margin of 108 twentieths becomes a padding of 5.4pt.
  const std::string styles = Styles(
      "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"Plain\"><w:tblPr><w:tblCellMar>"
      "<w:left w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" "
      "w:color=\"auto\"/></w:tblBorders></w:tblPr><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr>"
      "</w:tblStylePr><w:tblStylePr w:type=\"lastRow\"><w:rPr><w:i/></w:rPr></w:tblStylePr></w:style>");
  // The second table names no style, so it gets no class, and its left padding can come only from
  // the style marked as default. Both tables are written with collapsed borders.
  const std::string html = Convert(
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr><w:tr><w:tc><w:tcPr/></w:tc></w:tr></w:tbl>"
      "<w:tbl><w:tblPr/><w:tr><w:tc><w:tcPr/></w:tc></w:tr></w:tbl>",
      {{"word/styles.xml", styles}});
  // The formatting for the first row becomes a rule that is limited to tables of this class and to
  // their direct cells.
  EXPECT_NE(StyleSheet(html).find(".s_Grid tr:first-child > td {font-weight: bold;}\r\n"), std::string::npos);
  // The style's formatting for the last row, which is italic, writes no rule, so "font-style" must
  // not occur anywhere in the style sheet.
  EXPECT_EQ(StyleSheet(html).find("font-style"), std::string::npos);
  // The style's cell borders; the default table style's paddings.
  EXPECT_EQ(Body(html),
            "<table class=\"s_Grid\" style=\"border-collapse: collapse\"><tr><td style=\"border-top: solid black "
            "0.5pt;\"></td></tr></table><table style=\"border-collapse: collapse\"><tr><td style=\"border-top: solid "
            "black 0.5pt;padding-left: 5.4pt;\"></td></tr></table>");
}

// These are the run contents that do not come out as their stored text: page numbers, signs given
// by font and code, page breaks and check boxes.
TEST(DOCXWalker, FieldsSymbolsBreaksCheckBoxes) {
  // The three strings fit together around an instruction and a result: this one ends inside
  // w:instrText, the next closes it and opens the result's w:t, and the last closes that and ends
  // the field.
  const std::string field = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">";
  const std::string result = "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>";
  const std::string end = "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  // The stored "7" of a PAGE field is dropped for the counter span. Codes of w:sym are
  // hexadecimal: F022 lies 22 above F000, which is 34, hence "&#34;"; 41 is 65. D800 is a
  // surrogate and 123456789 lies beyond the last Unicode character, so neither is written. A check
  // box replaces its content, so the "X" is gone, while a content control without one gives its
  // content.
  Check({
      {"<w:p>" + field + " PAGE " + result + "7" + end + "</w:p>", "\r\n<p><span class=\"pagenum\"/></p>"},
      // Any other field keeps its result.
      {"<w:p>" + field + " DATE " + result + "1 May" + end + "</w:p>", "\r\n<p>1 May</p>"},
      // Symbol and Wingdings signs through the fonts' own tables; a sign a
      // table lacks keeps its font. Every reference ends with ";".
      {"<w:p><w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/>"
       "<w:sym w:font=\"Wingdings\" w:char=\"F0FE\"/><w:sym w:font=\"Wingdings\" w:char=\"F022\"/></w:r></w:p>",
       "\r\n<p>&#8226;&#10004;&#9745;<span style=\"font-family: 'Wingdings'\">&#34;</span></p>"},
      // Font names are cleaned; codes that are no characters write nothing.
      {"<w:p><w:r><w:sym w:font=\"A&quot;&gt;'B\" w:char=\"41\"/><w:sym w:char=\"zz\"/><w:sym w:char=\"D800\"/>"
       "<w:sym w:char=\"123456789\"/><w:sym w:char=\"7FFFFFFF\"/><w:sym/><w:sym w:char=\"F000\"/></w:r></w:p>",
       "\r\n<p><span style=\"font-family: 'AB'\">&#65;</span><span style=\"font-family: ''\">&#61440;</span>"
       "</p>"},
      {"<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>",
       "\r\n<p><div style=\"page-break-before: always;\"></div></p>"},
      {"<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=\"1\"/></w14:checkbox></w:sdtPr><w:sdtContent>"
       "<w:r><w:t>X</w:t></w:r></w:sdtContent></w:sdt>"
       "<w:sdt><w:sdtPr><w14:checkbox><w14:checked w14:val=\"0\"/></w14:checkbox></w:sdtPr></w:sdt>"
       "<w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>Y</w:t></w:r></w:sdtContent></w:sdt>",
       "<input type=\"check\" checked/><input type=\"check\"/>Y"},
  });
}

// A frame is placed from the top of its page, but the HTML is one long page, so the converter
// counts the page breaks before the frame and adds their height.
TEST(DOCXWalker, TextFrames) {
  // The offsets are 20 / 20 = 1pt and 1440 / 20 = 72pt. With the two breaks ahead of it the frame
  // lands at 1752pt, so each break adds 840pt. The breaks are of both kinds, a w:br in a run and
  // w:pageBreakBefore on a paragraph. The division stays open until a paragraph without a frame
  // begins.
  const std::string frame = "<w:pPr><w:framePr w:x=\"20\" w:y=\"1440\"/></w:pPr>";
  // Two page breaks move the frame two pages down; runs of the framed
  // paragraphs stay inside its one division.
  Check({{"<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p><w:p><w:pPr><w:pageBreakBefore/></w:pPr></w:p>"
          "<w:p>" + frame + "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r></w:p><w:p>" + frame +
              "<w:r><w:t>b</w:t></w:r></w:p><w:p/>",
          "\r\n<p><div style=\"page-break-before: always;\"></div></p>"
          "\r\n<p class=\"docpara\" style=\"page-break-before: always;\">&nbsp;</p>"
          "\r\n<div style=\"position: absolute;left: 1pt;top: 1752pt;\"><p class=\"docpara\">"
          "<span style=\"font-weight: bold;\">a</span></p>"
          "\r\n<p class=\"docpara\">b</p>\r\n</div><p>&nbsp;</p>"}});
}

// Each expectation gives one properties element and its whole CSS. Spaces before some declarations
// are part of the compared text.
TEST(DOCXProperties, ExactCSS) {
  // Sizes are half points, so 21 is 10.5pt. The italic with the value 0 writes nothing, not
  // "font-style: normal".
  EXPECT_EQ(Props("<w:rPr><w:b/><w:i w:val=\"0\"/><w:sz w:val=\"21\"/></w:rPr>"), "font-weight: bold;font-size: 10.5pt;");
  // A spacing of 0 is still written, as it has to override a margin from elsewhere. The expected
  // line heights fit w:line / 240 plus 0.2, to one decimal: 276 gives 1.15 + 0.2 = 1.35, written
  // as 1.4.
  EXPECT_EQ(Props("<w:pPr><w:spacing w:before=\"0\" w:after=\"160\" w:line=\"276\"/></w:pPr>"),
            " margin-top: 0pt; margin-bottom: 8pt; line-height: 1.4;");
  // 240 gives 1.2 and 480 gives 2.2. A repeated element is written again, and in CSS the later
  // declaration wins.
  EXPECT_EQ(Props("<w:pPr><w:spacing w:line=\"240\"/><w:spacing w:line=\"480\"/></w:pPr>"),
            "line-height: 1.2; line-height: 2.2;");
  // A hanging indent is a negative first-line indent: 360 / 20 = 18, written as -18pt.
  EXPECT_EQ(Props("<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"), " margin-left: 36pt; text-indent: -18pt;");
  // "end" is read like "right". A first-line indent that is no number counts as 0 and is still
  // written.
  EXPECT_EQ(Props("<w:pPr><w:ind w:end=\"100\" w:firstLine=\"x\"/></w:pPr>"), " margin-right: 5pt; text-indent: 0pt;");
  // Widths of the type "pct" are fiftieths of a percent: 2500 / 50 = 50%.
  EXPECT_EQ(Props("<w:tcPr><w:tcW w:w=\"2500\" w:type=\"pct\"/></w:tcPr>"), " width: 50%;");
  // Neither an automatic width nor one of 0 is written, so the browser is left to size the cell.
  EXPECT_EQ(Props("<w:tcPr><w:tcW w:w=\"2500\" w:type=\"auto\"/><w:tcW w:w=\"0\" w:type=\"dxa\"/></w:tcPr>"), "");
  EXPECT_EQ(Props("<w:tblPr><w:tblW w:w=\"4320\" w:type=\"dxa\"/></w:tblPr>"), " width: 216pt;");
  // BorderToCSS gives only the value, and the caller adds the name of the side. A hexadecimal
  // colour keeps its upper case here.
  EXPECT_EQ(StringToUTF8(TDOCXConverter::BorderToCSS(
                docx::TDocxTree("<w:top w:val=\"single\" w:color=\"FF0000\" w:sz=\"4\"/>").Root())),
            "solid #FF0000 0.5pt");
  // "start" and "end" are taken as left and right, "nil" as none, and "double" as solid. 12 / 8
  // gives 1.5pt, an absent size 0pt. A colour that cannot be read is left out, and "between" has
  // no side in CSS and writes nothing.
  EXPECT_EQ(Props("<w:pPr><w:pBdr><w:top w:val=\"nil\"/><w:start w:val=\"dashed\" w:sz=\"12\"/>"
                  "<w:end w:val=\"dotted\" w:color=\"red\"/><w:bottom w:val=\"double\" w:color=\"&quot;x\"/>"
                  "<w:between w:val=\"single\"/></w:pBdr></w:pPr>"),
            "border-top: none;border-left: dashed 1.5pt;border-right: dotted #ff0000 0pt;border-bottom: solid 0pt;");
  // "auto" is black for text. The value that is no colour writes nothing, so its quote never
  // reaches the style attribute.
  EXPECT_EQ(Props("<w:rPr><w:color w:val=\"auto\"/><w:color w:val=\"1F3864\"/><w:color w:val=\"&quot;\"/></w:rPr>"),
            "color: black;color: #1f3864;");
  // For shading, "auto" means to inherit the background, while an empty fill writes nothing. A
  // highlight uses the same CSS property as shading and takes a colour name; "none" writes
  // nothing.
  EXPECT_EQ(Props("<w:rPr><w:shd w:fill=\"auto\"/><w:shd w:fill=\"\"/><w:shd w:fill=\"D9D9D9\"/>"
                  "<w:highlight w:val=\"yellow\"/><w:highlight w:val=\"none\"/></w:rPr>"),
            "background-color: inherit;background-color: #d9d9d9;background-color: #ffff00;");
  // Quotes and angle brackets are taken out of the font name, since the name stands in single
  // quotes inside a style element or attribute; the slash may stay. Strike and underline go into
  // one text-decoration, because a second declaration would replace the first.
  EXPECT_EQ(Props("<w:rPr><w:rFonts w:ascii=\"Times &quot;New&quot; Roman&lt;/style&gt;\"/>"
                  "<w:vertAlign w:val=\"superscript\"/><w:strike/><w:u w:val=\"single\"/><w:u w:val=\"none\"/></w:rPr>"),
            " font-family: 'Times New Roman/style';vertical-align: super;text-decoration: line-through underline;");
  // Complex-script emphasis shows on right-to-left runs.
  EXPECT_EQ(Props("<w:rPr><w:bCs/><w:iCs w:val=\"1\"/><w:rtl/></w:rPr>"), "font-weight: bold;font-style: italic;direction: rtl;");
  // Without w:rtl the complex-script forms write nothing, although the same two elements make a
  // right-to-left run bold and italic.
  EXPECT_EQ(Props("<w:rPr><w:bCs/><w:iCs/></w:rPr>"), "");
  // Cell margins become paddings, 40 / 20 = 2pt and 100 / 20 = 5pt, with "start" taken as left.
  EXPECT_EQ(Props("<w:tcPr><w:tcMar><w:top w:w=\"40\"/><w:start w:w=\"100\"/></w:tcMar>"
                  "<w:noWrap/><w:textAlignment w:val=\"center\"/></w:tcPr>"),
            "padding-top: 2pt;padding-left: 5pt; white-space: nowrap;vertical-align: middle;");
  // With this text direction in the same properties, the no-wrap setting that was written above is
  // left out.
  EXPECT_EQ(Props("<w:tcPr><w:noWrap/><w:textDirection w:val=\"btLr\"/></w:tcPr>"), "");
  // FormatScaled divides by its second argument and keeps the sign: -30 / 20 = -1.5. An empty text
  // counts as 0.
  EXPECT_EQ(StringToUTF8(TDOCXConverter::FormatScaled(u"", 20)), "0");
  EXPECT_EQ(StringToUTF8(TDOCXConverter::FormatScaled(u"-30", 20)), "-1.5");
}

TEST(DOCXProperties, OnOffValues) {
  // "0", "false" and "off" switch a property off; an absent value on.
  for (const char* off : {"0", "false", "off"}) {
    // The value starts with a space, so it can be put directly behind an element name.
    const std::string v = std::string(" w:val=\"") + off + "\"";
    // All seven properties are switched off in one element, so a single one that ignores its value
    // makes the text differ from "".
    EXPECT_EQ(Props("<w:rPr><w:b" + v + "/><w:i" + v + "/><w:caps" + v + "/><w:vanish" + v + "/><w:webHidden" + v +
                    "/><w:rtl" + v + "/><w:smallCaps" + v + "/></w:rPr>"),
              "")
        << off;
    // The paragraph's on/off properties read the same three words as those of runs.
    EXPECT_EQ(Props("<w:pPr><w:keepLines" + v + "/><w:pageBreakBefore" + v + "/></w:pPr>"), "") << off;
  }
  // "none" switches bold off as well. Underline is no on/off property: its value names a kind of
  // line, so "false" still underlines. The two kinds of hidden text each write their own
  // declaration, which is why "display: none" stands twice.
  EXPECT_EQ(Props("<w:rPr><w:b w:val=\"none\"/><w:u w:val=\"false\"/><w:webHidden/><w:vanish w:val=\"1\"/>"
                  "<w:smallCaps/><w:caps w:val=\"true\"/><w:emboss/><w:imprint/><w:rtl/></w:rPr>"),
            "text-decoration: underline;display: none;display: none; font-variant: small-caps; text-transform: "
            "uppercase;text-shadow: 1px 1px 2px white;text-shadow: -1px -1px 2px white;direction: rtl;");
}

// Indents can be collected in the converter's fields instead of being written at once, which lets
// a style, its bases and the paragraph put together one set of margins.
TEST(DOCXProperties, StateFields) {
  // This converter is shared by the calls below, so that the second starts with the indents the
  // first one left.
  TDOCXConverter c;
  // Indents as state: a later attribute wins, absent ones keep theirs.
  EXPECT_EQ(Props(c, "<w:pPr><w:ind w:start=\"200\" w:left=\"400\" w:hanging=\"200\"/></w:pPr>", true), "");
  // The call sets only the right indent and, being a state call, returns no text.
  EXPECT_EQ(Props(c, "<w:pPr><w:ind w:right=\"100\"/></w:pPr>", true), "");
  EXPECT_EQ(Props(c, "<w:pPr><w:pStyle w:val=\"X\"/></w:pPr><w:p/>"),
            "");  // nothing written for a style reference
  // Styles A and B are each based on the other, so following the bases without a check would not
  // end. From A come the left indent of 400 / 20 = 20pt and the hanging one of -10pt, from B the
  // right one of 5pt, so the text shows that both were applied.
  const std::string html = Convert(
      "<w:p><w:pPr><w:pStyle w:val=\"B\"/></w:pPr></w:p>",
      {{"word/styles.xml",
        Styles("<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:basedOn w:val=\"B\"/><w:pPr><w:ind w:left=\"400\" "
               "w:hanging=\"200\"/></w:pPr></w:style>"
               "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:basedOn w:val=\"A\"/><w:pPr><w:ind w:right=\"100\"/>"
               "</w:pPr></w:style>")}});
  // A cycle of bases is applied once around.
  EXPECT_EQ(Body(html),
            "\r\n<p class=\"docpara s_B\" style=\"margin-left: 20pt; margin-right: 5pt; text-indent: -10pt;\">&nbsp;</p>");
}

// The rules of the style sheet come from the styles part alone: the document defaults for runs and
// for paragraphs, then a rule for each style.
TEST(DOCXStyles, StyleSheet) {
  const std::string styles = Styles(
      "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
      "<w:spacing w:after=\"160\" w:line=\"259\"/><w:ind w:left=\"10\"/></w:pPr></w:pPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
      "<w:rPr><w:i/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title x\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Heading1\"/>"
      "</w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Strong&quot;\"><w:rPr><w:b/></w:rPr></w:style>");
  // The body is empty, so what is found below cannot come from a paragraph's own formatting. The
  // failures print the whole style sheet.
  const std::string css = StyleSheet(Convert("", {{"word/styles.xml", styles}}));
  // The run defaults of 22 half points give 11pt on the page's root elements. ".docpara" first
  // sets the paragraph margins to 0, since browsers give p elements margins of their own.
  EXPECT_NE(css.find("\r\nhtml, body {\r\nfont-size: 11pt;\r\n}\r\n.docpara {margin-top: 0;margin-bottom: 0;}"),
            std::string::npos)
      << css;
  // The paragraph defaults make a second rule: 160 / 20 = 8pt, 259 / 240 + 0.2 = 1.3 rounded, and
  // 10 / 20 = 0.5pt. Only the margins are repeated in ".docpara", because CSS margins are not
  // inherited while the line height is.
  EXPECT_NE(css.find("\r\nhtml, body {\r\n margin-bottom: 8pt; line-height: 1.3; margin-left: 0.5pt;\r\n}\r\n"
                     ".docpara {margin-top: 0;margin-bottom: 0; margin-bottom: 8pt; margin-left: 0.5pt;}"),
            std::string::npos)
      << css;
  // The default paragraph style applies to plain p elements too, as paragraphs that name no style
  // carry no class for it.
  EXPECT_NE(css.find("\r\n.s_Normal, p {\r\nfont-style: italic;\r\n}"), std::string::npos) << css;
  // The base's properties come first, so a property set by both would end with the style's own
  // value.
  EXPECT_NE(css.find("\r\n.s_Heading1 {\r\nfont-style: italic;font-weight: bold;\r\n}"), std::string::npos) << css;
  // Only the direct base contributes.
  EXPECT_NE(css.find("\r\n.s_Title_x {\r\nmargin-top: 0; margin-bottom: 0;font-weight: bold;\r\n}"), std::string::npos)
      << css;
  // The quote in the id becomes an underscore, as it does in the class on the elements, so the
  // selector and the class still match.
  EXPECT_NE(css.find("\r\n.s_Strong_ {\r\nfont-weight: bold;\r\n}"), std::string::npos) << css;
}

// Counting belongs to the abstract definition, not to the w:num that a paragraph names. Much of
// this test is about which paragraphs go on with the same counter.
TEST(DOCXNumbering, Labels) {
  // The numberings 1 and 3 share definition 1 and so count together, while 2 has a definition of
  // its own. The levels -4 and 25 lie outside the usual range of 0 to 8 and have to be read
  // without harm.
  const std::string numbering =
      "<w:numbering>"
      "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"-4\"><w:numFmt w:val=\"none\"/></w:lvl><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:pPr><w:ind "
      "w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
      "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"bullet\"/></w:lvl><w:lvl w:ilvl=\"25\"><w:numFmt w:val=\"upperLetter\"/></w:lvl>"
      "</w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"2\"/></w:num>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/></w:num>"
      "</w:numbering>";
  // One list paragraph whose text is the single letter "t", which the functions below use to find
  // where the label ends.
  auto para = [](const std::string& Id, const std::string& Level) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + Level + "\"/><w:numId w:val=\"" + Id +
           "\"/></w:numPr></w:pPr><w:r><w:t>t</w:t></w:r></w:p>";
  };
  // Collects the labels of all paragraphs, with a "|" after each. The parameter hides the helper
  // of the same name, so that one is called as docxtest::Body.
  auto labels = [&](const std::string& Body) {
    std::string html = docxtest::Body(Convert(Body, {{"word/numbering.xml", numbering}})), r;
    // A label lies between the "\">" that ends the paragraph's tag and the closing "t</p>". This
    // works because list paragraphs carry a class, so their tag ends with a quote, and the label
    // holds no tag with attributes.
    for (size_t p = html.find("\">"); p != std::string::npos; p = html.find("\">", p + 1))
      r += html.substr(p + 2, html.find("t</p>", p) - p - 2) + "|";
    return r;
  };
  // The level below 0 is read as level 0, and then defined again.
  EXPECT_EQ(labels(para("1", "0") + para("1", "1") + para("1", "1") + para("1", "0")), "1. |1.1. |1.2. |2. |");
  // A bullet level has no number to show, so the label stays the same however often it is used.
  EXPECT_EQ(labels(para("1", "2") + para("1", "2")), "&#9679; |&#9679; |");
  // Different definitions count alone; one definition counts on, both ways.
  EXPECT_EQ(labels(para("1", "0") + para("2", "0") + para("1", "0") + para("2", "0")), "1. |1. |2. |2. |");
  // The numbers run 1 to 4 across both ids, as 1 and 3 refer to the same definition.
  EXPECT_EQ(labels(para("1", "0") + para("3", "0") + para("1", "0") + para("3", "0")), "1. |2. |3. |4. |");
  // An unknown id, and a level clamped to the last one, undefined here:
  // bullets.
  EXPECT_EQ(labels(para("9", "0") + para("2", "99999999999") + para("2", "-3")), "&#9679; |&#9679; |1. |");
  // The indent comes from the level's own properties: 720 / 20 = 36pt, and 360 hanging gives
  // -18pt. The label stands before the text inside the paragraph.
  EXPECT_NE(docxtest::Body(Convert(para("1", "0"), {{"word/numbering.xml", numbering}}))
                .find("style=\"margin-left: 36pt; text-indent: -18pt;\">1. t"),
            std::string::npos);

  // The level's pattern and start, and a numbering that restarts the
  // definition at its own value.
  const std::string patterns =
      "<w:numbering><w:abstractNum w:abstractNumId=\"5\">"
      "<w:lvl w:ilvl=\"0\"><w:start w:val=\"5\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"(%1)\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2.\"/></w:lvl>"
      "<w:lvl w:ilvl=\"2\"><w:start w:val=\"3\"/><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1-%3 &lt;x&gt;\"/></w:lvl>"
      "</w:abstractNum>"
      "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"5\"/></w:num>"
      "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"5\"/>"
      "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
      "</w:numbering>";
  // Reads the labels in the same way as above, over the part with patterns.
  auto patternLabels = [&](const std::string& Body) {
    std::string html = docxtest::Body(Convert(Body, {{"word/numbering.xml", patterns}})), r;
    for (size_t p = html.find("\">"); p != std::string::npos; p = html.find("\">", p + 1))
      r += html.substr(p + 2, html.find("t</p>", p) - p - 2) + "|";
    return r;
  };
  // "%1" stands for the number of level 0 and "%3" for that of level 2, each in its own level's
  // format: level 0 is at 5 and level 2 starts at 3, so "%1-%3 <x>" gives "5-III <x>", escaped for
  // HTML. Going back to level 0 counts on to 6.
  EXPECT_EQ(patternLabels(para("5", "0") + para("5", "1") + para("5", "1") + para("5", "2") + para("5", "0")),
            "(5) |a. |b. |5-III &lt;x&gt; |(6) |");
  // Numbering 6 shares the definition of 5, which stands at 6 by then. Its start override sets the
  // counter back to 1 at its first use and not again at the second, which gives 2.
  EXPECT_EQ(patternLabels(para("5", "0") + para("5", "0") + para("6", "0") + para("6", "0")), "(5) |(6) |(1) |(2) |");

  // Four levels without patterns, each in another format, so that one label shows all four number
  // formats.
  docx::TDocxTree tree(std::string(
      "<w:numbering><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"lowerLetter\"/></w:lvl>"
      "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"upperRoman\"/></w:lvl><w:lvl w:ilvl=\"2\"><w:numFmt "
      "w:val=\"lowerRoman\"/></w:lvl><w:lvl w:ilvl=\"3\"><w:numFmt w:val=\"upperLetter\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>"));
  // The list is handed over by address, so it is declared before the numbering and outlives it.
  std::vector<TDOCXNumbering*> list;
  // Kids()[1] is the w:num element, as the abstract definition stands first. The root goes along
  // so that the definition can be found by its id.
  TDOCXNumbering n(tree.Root()->Kids()[1], tree.Root(), &list);
  list.push_back(&n);
  // Letters repeat after 26 instead of counting like digits: for 53, (53 - 1) % 26 = 0 gives "a"
  // and (53 - 1) / 26 + 1 = 3 copies, so "aaa". Roman numbers end at 3999, and 4000 is written in
  // digits. An empty Letter means that this part is not compared, as 3999 would take 154 letters.
  struct {
    int32_t Value;
    std::string Letter, Roman;
  } cases[] = {{1, "a", "I"}, {26, "z", "XXVI"}, {27, "aa", "XXVII"}, {52, "zz", "LII"}, {53, "aaa", "LIII"},
               {4, "d", "IV"}, {3999, "", "MMMCMXCIX"},
               {4000, "", "4000"}};
  for (const auto& c : cases) {
    // The counters are set directly, so the formats can be tested without going through thousands
    // of paragraphs.
    n.Values[0] = c.Value;
    n.Values[1] = c.Value;
    // The lower two levels stay the same for all cases: 4 gives "iv", and 28 gives "BB", the
    // second letter twice.
    n.Values[2] = 4;
    n.Values[3] = 28;
    // Without a pattern, the label for level 3 joins the numbers of levels 0 to 3 with dots and
    // ends with a dot and a space.
    const std::string label = StringToUTF8(n.AsString(3));
    if (!c.Letter.empty()) {
      EXPECT_EQ(label, c.Letter + "." + c.Roman + ".iv.BB. ") << c.Value;
    }
    else EXPECT_TRUE(label.ends_with("." + c.Roman + ".iv.BB. ")) << c.Value;
  }
}

// Pictures come in two forms, drawings with an extent and VML shapes with a style text. Both are
// embedded as base64 data after the image event has had a chance to change the bytes.
TEST(DOCXPictures, DrawingsAndShapes) {
  // Targets are relative to the folder "word": "../media/up.png" leads to media/up.png and
  // "media/in.png" to word/media/in.png. rIdGone names a part that is not in the package, and one
  // id holds an apostrophe.
  const std::string rels = Rels(Rel("rIdUp", "../media/up.png") + Rel("rIdIn", "media/in.png") +
                                Rel("rIdGone", "media/gone.png") + Rel("it's", "media/in.png"));
  const std::vector<Part> parts = {{"word/_rels/document.xml.rels", rels},
                                   {"media/up.png", "UP"},
                                   {"word/media/in.png", "IN"}};
  auto drawing = [](const std::string& Id, const std::string& Extent) {
    return "<w:drawing><wp:inline>" + Extent + "<a:graphic><pic:pic><pic:blipFill><a:blip r:embed=\"" + Id +
           "\"/></pic:blipFill></pic:pic></a:graphic></wp:inline></w:drawing>";
  };
  // One record for each call of the event, so that its arguments can be checked after the
  // conversion.
  struct Seen {
    std::string Ext;
    int32_t W, H, Mode;
  };
  std::vector<Seen> seen;
  // Data is passed by reference, and what the handler leaves there is what gets embedded. "IN" is
  // replaced by "OK", which is "T0s=" in base64, while "UP" stays and gives "VVA=".
  TRTFPrepareImageEvent event = [&](TObject*, TBytes& Data, String& Ext, int32_t W, int32_t H, int32_t Mode) {
    seen.push_back({StringToUTF8(Ext), W, H, Mode});
    if (std::string(Data.begin(), Data.end()) == "IN") Data = {'O', 'K'};
  };
  // Extents are divided by 12700 for points: 1270000 gives 100pt and 635000 gives 50pt. The
  // negative height becomes 0pt. The missing part still gets its img, with nothing after
  // "base64,", while the empty id and the shape without image data write nothing. The quote in a
  // shape's style is escaped, and absolute positions become static.
  const std::string html = Body(Convert(
      drawing("rIdIn", "<wp:extent cx=\"1270000\" cy=\"635000\"/>") + drawing("rIdUp", "") +
          drawing("rIdGone", "<wp:extent cx=\"99999999999999\" cy=\"-1\"/>") + drawing("", "") +
          drawing("it's", "") +
          "<w:pict><v:shape style=\"width:10pt&quot;\"><v:imagedata r:id=\"rIdIn\"/></v:shape></w:pict>"
          "<w:object><v:shape style=\"position:absolute\"><v:imagedata r:id=\"rIdUp\"/></v:shape></w:object>"
          "<w:pict><v:shape/></w:pict>",
      parts, event));
  EXPECT_EQ(html,
            "<img style=\"width:100pt;height: 50pt;\" src=\"data:image/bitmap;base64,T0s=\">"
            "<img  src=\"data:image/bitmap;base64,VVA=\">"
            "<img style=\"width:7874015748pt;height: 0pt;\" src=\"data:image/bitmap;base64,\">"
            "<img  src=\"data:image/bitmap;base64,T0s=\">"
            "<img style=\"width:10pt&quot;\" src=\"data:image/bitmap;base64,T0s=\">"
            "<img style=\"position:static\" src=\"data:image/bitmap;base64,VVA=\">");
  // An ASSERT, because the lines below index into the vector and must not run when it is shorter.
  ASSERT_EQ(seen.size(), 5u);
  // The extension is given with its dot.
  EXPECT_EQ(seen[0].Ext, ".png");
  // The event gets pixels, rounded to the nearest: 100pt * 96 / 72 = 133.3 gives 133, and 50pt
  // gives 66.7, so 67.
  EXPECT_EQ(seen[0].W, 133);
  EXPECT_EQ(seen[0].H, 67);
  EXPECT_EQ(seen[0].Mode, 8);
  // A drawing without an extent reports 0.
  EXPECT_EQ(seen[1].W, 0);
  // This is the drawing of the missing part: its 7874015748pt do not fit into 32 bits as pixels,
  // so the width is held at the largest value instead of overflowing.
  EXPECT_EQ(seen[2].W, INT32_MAX);
  EXPECT_EQ(seen[4].H, 0);
}

// A text box holds paragraphs but stands inside one, and HTML does not allow a p within a p. Boxes
// are therefore kept back until the paragraph around them is closed.
TEST(DOCXPictures, TextBoxesFollowTheirParagraph) {
  auto box = [](const std::string& Text) {
    return "<w:txbxContent><w:p><w:r><w:t>" + Text + "</w:t></w:r></w:p></w:txbxContent>";
  };
  // The extent is there as in real drawings, though no size is written for a text box.
  auto drawing = [](const std::string& Content) {
    return "<w:drawing><wp:anchor><wp:extent cx=\"12700\" cy=\"12700\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx>" +
           Content + "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>";
  };
  Check({// A drawing with its VML fallback: the box once, after the paragraph.
         {"<w:p><w:r><w:t>A</w:t><mc:AlternateContent><mc:Choice>" + drawing(box("Box")) +
              "</mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox>" + box("Box") +
              "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent><w:t>B</w:t></w:r></w:p>",
          "\r\n<p>AB</p>\r\n<p>Box</p>"},
         // A VML box alone; a box in a box; a box in a table cell.
         {"<w:p><w:r><w:pict><v:shape><v:textbox>" + box("Old") + "</v:textbox></v:shape></w:pict></w:r></w:p>",
          "\r\n<p>&nbsp;</p>\r\n<p>Old</p>"},
         {"<w:p><w:r>" +
              drawing("<w:txbxContent><w:p><w:r><w:t>Outer</w:t>" + drawing(box("Inner")) +
                      "</w:r></w:p><w:p><w:r><w:t>Outer 2</w:t></w:r></w:p></w:txbxContent>") +
              drawing(box("Second")) + "</w:r></w:p><w:p><w:r><w:t>Next</w:t></w:r></w:p>",
          "\r\n<p>&nbsp;</p>\r\n<p>Outer</p>\r\n<p>Inner</p>\r\n<p>Outer 2</p>\r\n<p>Second</p>\r\n<p>Next</p>"},
         {"<w:tbl><w:tr><w:tc><w:p><w:r>" + drawing(box("Cell box")) + "<w:t>C</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
          "<table><tr><td>\r\n<p>C</p>\r\n<p>Cell box</p></td></tr></table>"}});
  // Boxes nested as deep as the reader allows are walked without recursion.
  std::string nested;
  // Each round adds four levels, so 500 boxes take 2000 levels, which with the elements around
  // them stays under the reader's limit.
  for (int i = 0; i < 500; ++i) nested += "<w:p><w:r><w:t>" + std::to_string(i) + "</w:t><w:pict><w:txbxContent>";
  // The closing tags match in reverse the four elements opened per round.
  for (int i = 0; i < 500; ++i) nested += "</w:txbxContent></w:pict></w:r></w:p>";
  const std::string html = Body(Convert(nested));
  // Checking both ends of the chain shows that the order holds from the outermost box to the
  // innermost.
  EXPECT_NE(html.find("<p>0</p>\r\n<p>1</p>"), std::string::npos);
  EXPECT_NE(html.find("<p>498</p>\r\n<p>499</p>"), std::string::npos);
}

// Headers and footers are parts of their own, reached through relationships, and are written where
// the reference stands.
TEST(DOCXPictures, HeadersAndFooters) {
  auto part = [](const std::string& Root, const std::string& Inner) {
    return "<w:" + Root + ">" + Inner + "</w:" + Root + ">";
  };
  // The part loop.xml refers to itself through the relationship "self", once as a header and once
  // as a footer.
  const std::vector<Part> parts = {
      {"word/_rels/document.xml.rels",
       Rels(Rel("h1", "header1.xml") + Rel("h2", "header2.xml") + Rel("f1", "footer1.xml") + Rel("self", "loop.xml"))},
      {"word/header1.xml", part("hdr", "<w:p><w:r><w:t>Head</w:t></w:r></w:p>")},
      {"word/header2.xml", part("hdr", "<w:p><w:r><w:t>Other</w:t></w:r></w:p>")},
      {"word/footer1.xml", part("ftr", "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r><w:fldChar/>"
                                       "<w:instrText>PAGE</w:instrText></w:r><w:r><w:t>1</w:t></w:r></w:p>")},
      {"word/loop.xml", part("hdr", "<w:headerReference w:type=\"default\" r:id=\"self\"/><w:footerReference "
                                    "w:type=\"default\" r:id=\"self\"/><w:p/>")},
  };
  // Only references of the type "default" count, and of several for headers the first one is
  // taken: h1 gives "Head", while "Other" never shows. In the self-referring part the header's
  // division holds the footer's, and there the walk stops. An id without a relationship leaves an
  // empty division.
  Check({{"<w:sectPr><w:headerReference w:type=\"first\" r:id=\"h2\"/><w:headerReference w:type=\"default\" "
          "r:id=\"h1\"/><w:headerReference w:type=\"default\" r:id=\"h2\"/><w:footerReference w:type=\"even\" "
          "r:id=\"f1\"/><w:footerReference w:type=\"default\" r:id=\"f1\"/></w:sectPr>",
          "<div class=\"pageheader\">\r\n<p>Head</p></div><div class=\"pagefooter\">\r\n<p><span style=\"white-space: "
          "pre-wrap\">Page </span><span class=\"pagenum\"/></p></div>"},
         // A part referring to itself is rendered once.
         {"<w:headerReference w:type=\"default\" r:id=\"self\"/>",
          "<div class=\"pageheader\"><div class=\"pagefooter\">\r\n<p>&nbsp;</p></div>\r\n<p>&nbsp;</p></div>"},
         {"<w:headerReference w:type=\"default\" r:id=\"none\"/>", "<div class=\"pageheader\"></div>"}},
        parts);
}

TEST(DOCXNotes, EachKindOfNoteInItsOwnFormat) {
  // The settings' formats, the last section's over them.
  const std::string endnotes =
      "<w:endnotes><w:endnote w:id=\"1\"><w:p><w:r><w:t>e1</w:t></w:r></w:p></w:endnote>"
      "<w:endnote w:id=\"2\"><w:p><w:r><w:t>e2</w:t></w:r></w:p></w:endnote></w:endnotes>";
  // The texts e1, f1 and e2 name the kind of note and its id, so the order in the output can be
  // read directly.
  const std::string footnotes = "<w:footnotes><w:footnote w:id=\"1\"><w:p><w:r><w:t>f1</w:t></w:r></w:p></w:footnote></w:footnotes>";
  // Each kind has its own format in the settings, capital letters for footnotes and small Roman
  // numbers for endnotes.
  const std::string settings =
      "<w:settings><w:footnotePr><w:numFmt w:val=\"upperLetter\"/></w:footnotePr>"
      "<w:endnotePr><w:numFmt w:val=\"lowerRoman\"/></w:endnotePr></w:settings>";
  // A footnote stands between two endnotes, which shows whether the kinds share a counter and in
  // which order the notes are listed.
  const std::string refs = "<w:p><w:r><w:endnoteReference w:id=\"1\"/><w:footnoteReference w:id=\"1\"/>"
                           "<w:endnoteReference w:id=\"2\"/></w:r></w:p>";
  // The marks i, A, ii show two counters, while the list below follows the order of the references
  // across both kinds. In the second case the section changes only the endnotes. Its properties
  // stand after the paragraph, so the format has to be known before the first mark is written.
  Check({{refs, "\r\n<p><sup>i</sup><sup>A</sup><sup>ii</sup></p>\r\n<div class=\"notes\"><hr/>\r\n<p>e1</p>\r\n<p>f1</p>"
                "\r\n<p>e2</p></div>"},
         {refs + "<w:sectPr><w:endnotePr><w:numFmt w:val=\"upperRoman\"/></w:endnotePr></w:sectPr>",
          "\r\n<p><sup>I</sup><sup>A</sup><sup>II</sup></p>\r\n<div class=\"notes\"><hr/>\r\n<p>e1</p>\r\n<p>f1</p>"
          "\r\n<p>e2</p></div>"}},
        {{"word/endnotes.xml", endnotes}, {"word/footnotes.xml", footnotes}, {"word/settings.xml", settings}});
}

TEST(DOCXNotes, NotesFollowTheBodyUnderTheirNumbers) {
  // FootnoteReference is raised only through its base style Mark, so the bases have to be followed
  // to see that no sup element is needed.
  const std::string styles =
      Styles("<w:style w:type=\"character\" w:styleId=\"Mark\"><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
             "</w:style><w:style w:type=\"character\" w:styleId=\"FootnoteReference\"><w:basedOn w:val=\"Mark\"/>"
             "</w:style>");
  // The separator with the id -1 has no reference in the body and so is not listed. Note 2 refers
  // to itself and to note 3, which the body does not mention.
  const std::string footnotes =
      "<w:footnotes><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:id=\"1\"><w:p><w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteRef/>"
      "</w:r><w:r><w:t>Heron note </w:t></w:r><w:hyperlink r:id=\"n1\"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>"
      "<w:p><w:r><w:t>Second paragraph.</w:t></w:r></w:p></w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/><w:t>Plain note refers </w:t></w:r><w:r>"
      "<w:footnoteReference w:id=\"2\"/><w:footnoteReference w:id=\"3\"/></w:r></w:p></w:footnote>"
      "<w:footnote w:id=\"3\"><w:p><w:r><w:t>Note of a note.</w:t></w:r></w:p></w:footnote>"
      "<w:footnote w:id=\"4\"><w:p><w:r><w:t>* Custom note.</w:t></w:r></w:p></w:footnote></w:footnotes>";
  // The id n1 stands in both relationship parts with different targets, so a link in a note that
  // was looked up in the document's part would show the wrong address.
  const std::vector<Part> parts = {
      {"word/styles.xml", styles},
      {"word/_rels/document.xml.rels", Rels(Rel("n1", "http://doc.example/"))},
      {"word/footnotes.xml", footnotes},
      {"word/_rels/footnotes.xml.rels", Rels(Rel("n1", "http://note.example/"))},
      {"word/endnotes.xml",
       "<w:endnotes><w:endnote w:id=\"1\"><w:p><w:r><w:endnoteRef/><w:t> End note.</w:t></w:r></w:p></w:endnote>"
       "</w:endnotes>"},
  };
  // A reference whose run has the style that is raised through its base; the first case uses it
  // twice.
  const std::string ref =
      "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference w:id=\"1\"/></w:r>";
  // In the second case footnote 2 and endnote 1 both get the number 1, as each kind counts alone.
  // Footnote 3 is first met while note 2 is being written, so it gets the number 2 and goes to the
  // end of the list, after the endnote.
  Check({// A mark raised by its style keeps the number plain; a note
         // referred to twice follows the body once, with its own links.
         {"<w:p><w:r><w:t>Herons</w:t></w:r>" + ref + "<w:r><w:t> wade.</w:t></w:r>" + ref + "</w:p>",
          "\r\n<p>Herons<span class=\"s_FootnoteReference\">1</span> wade.<span "
          "class=\"s_FootnoteReference\">1</span></p>\r\n<div class=\"notes\"><hr/>\r\n<p><span class=\"s_FootnoteReference\">1</span>Heron note <a href "
          "=\"http://note.example/\">link</a></p>\r\n<p>Second paragraph.</p></div>"},
         // Unraised marks become superscripts; endnotes have their own
         // sequence; a note referring to itself and to another lists each
         // once.
         {"<w:p><w:r><w:t>A</w:t><w:footnoteReference w:id=\"2\"/><w:t>B</w:t><w:endnoteReference w:id=\"1\"/>"
          "</w:r></w:p>",
          "\r\n<p>A<sup>1</sup>B<sup>1</sup></p>\r\n<div class=\"notes\"><hr/>\r\n<p><sup>1</sup>Plain note refers "
          "<sup>1</sup><sup>2</sup></p>\r\n<p><sup>1</sup> End note.</p>\r\n<p>Note of a note.</p></div>"},
         // A custom mark stands for the number; a mark without its note
         // writes nothing.
         {"<w:p><w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"4\"/><w:t>*</w:t>"
          "<w:footnoteReference w:id=\"9\"/></w:r></w:p>",
          "\r\n<p>*</p>\r\n<div class=\"notes\"><hr/>\r\n<p>* Custom note.</p></div>"},
         {"<w:p><w:r><w:t>No notes</w:t></w:r></w:p>", "\r\n<p>No notes</p>"}},
        parts);
}

// Equations are turned into MathML, whose elements tell their parts apart by position alone, so
// the number and order of children matter.
TEST(DOCXMath, OMMLToMathML) {
  auto run = [](const std::string& T) { return "<m:r><m:t>" + T + "</m:t></m:r>"; };
  auto math = [](const std::string& Inner) { return "<m:oMathPara><m:oMath>" + Inner + "</m:oMath></m:oMathPara>"; };
  // A fraction or an index has to have exactly two children; an argument of none or several is
  // therefore put into an mrow. In mroot the base comes before the degree, the other way round
  // than in the source, and an empty degree gives msqrt. Every run becomes an mi, numbers and
  // signs included.
  Check({
      {math("<m:sSup><m:sSupPr/><m:e>" + run("x") + "</m:e><m:sup>" + run("2") + "</m:sup></m:sSup>"),
       "<math><msup><mi>x</mi><mi>2</mi></msup></math>"},
      {math("<m:nary><m:naryPr><m:chr m:val=\"&#x2211;\"/></m:naryPr><m:sub>" + run("i") + "</m:sub><m:sup>" +
            run("n") + "</m:sup><m:e>" + run("i") + "</m:e></m:nary>"),
       "<math><mrow><mo>&Sum;</mo><mi>i</mi><mi>n</mi><mi>i</mi></mrow></math>"},
      {math(run("&lt;") + "<m:nary><m:naryPr><m:chr m:val=\"&lt;\"/></m:naryPr></m:nary>"),
       "<math><mi>&lt;</mi><mrow><mo>&lt;</mo></mrow></math>"},
      {"<m:oMathPara><m:oMathParaPr/></m:oMathPara>", ""},
      // Arguments of other than one element are grouped.
      {math("<m:f><m:num>" + run("a") + run("b") + "</m:num><m:den>" + run("c") + "</m:den></m:f>"),
       "<math><mfrac><mrow><mi>a</mi><mi>b</mi></mrow><mi>c</mi></mfrac></math>"},
      {math("<m:sSub><m:e></m:e><m:sub>" + run("1") + "</m:sub></m:sSub>"),
       "<math><msub><mrow></mrow><mi>1</mi></msub></math>"},
      {math("<m:rad><m:radPr/><m:deg>" + run("3") + "</m:deg><m:e>" + run("x") + run("y") + "</m:e></m:rad>"
            "<m:rad><m:deg/><m:e>" + run("z") + "</m:e></m:rad>"),
       "<math><mroot><mrow><mi>x</mi><mi>y</mi></mrow><mi>3</mi></mroot><msqrt><mi>z</mi></msqrt></math>"},
      {math("<m:m><m:mr><m:e>" + run("1") + "</m:e><m:e>" + run("2") + "</m:e></m:mr></m:m>"),
       "<math><mtable><mtr><mtd><mi>1</mi></mtd><mtd><mi>2</mi></mtd></mtr></mtable></math>"},
      // Only the first equation of a paragraph.
      {"<m:oMathPara><m:oMath>" + run("a") + "</m:oMath><m:oMath>" + run("b") + "</m:oMath></m:oMathPara>",
       "<math><mi>a</mi></math>"},
      // An equation in a line of text is inline where it stands.
      {"<w:p><w:r><w:t xml:space=\"preserve\">Energy </w:t></w:r><m:oMath>" + run("E") + "<m:r><m:t>=</m:t></m:r>" +
           "<m:sSup><m:e>" + run("c") + "</m:e><m:sup>" + run("2") + "</m:sup></m:sSup></m:oMath>"
           "<w:r><w:t xml:space=\"preserve\"> holds.</w:t></w:r></w:p>",
       "\r\n<p><span style=\"white-space: pre-wrap\">Energy </span><math><mi>E</mi><mi>=</mi><msup><mi>c</mi><mi>2</mi>"
       "</msup></math><span style=\"white-space: pre-wrap\"> holds.</span></p>"},
      {"<w:p><w:hyperlink w:anchor=\"x\"><m:oMath>" + run("x") + "</m:oMath></w:hyperlink></w:p>",
       "\r\n<p><a href =\"#x\"><math><mi>x</mi></math></a></p>"},
  });
}

TEST(DOCXBadInput, ErrorsAndDepth) {
  // Each error names the package or the part, before the reader's own text.
  const std::string good = Package({{"word/document.xml", Document("<w:p/>")}});
  // A valid package, from which the damaged one below is made by cutting.
  const struct {
    std::string Zip, Message;
  } errors[] = {
      {"not a zip", "DOCX package: Error locating header end"},
      {good.substr(0, good.size() / 2), "DOCX package: Error locating header end"},
      {Package({{"word/styles.xml", Styles("")}}), "DOCX package without its main part word/document.xml"},
      {Package({{"word/document.xml", "<w:document><w:body></w:document>"}}), "word/document.xml: Tag order error"},
      {Package({{"word/document.xml", Document("<w:p/>")}, {"word/styles.xml", "<a><b></a>"}}),
       "word/styles.xml: Tag order error"},
  };
  for (const auto& e : errors) {
    // Only the start of the message is compared, since the reader may add its own details after
    // it.
    const std::string message = ErrorOf([&] { ConvertPackage(e.Zip); });
    EXPECT_EQ(message.substr(0, e.Message.size()), e.Message) << message;
  }
  // A broken relationships part raises too, even when nothing refers to it.
  EXPECT_NE(ErrorOf([] { Convert("<w:p/>", {{"word/_rels/document.xml.rels", "<a><b></a>"}}); }), "");

  // Nested as deep as the reader allows: every walker stays on its feet.
  const int depth = MaxXMLDepth - 3;  // below document, body and the paragraph
  // "open" and "close" are used again at the end with one more level between them.
  std::string open, close;
  // Document, body and paragraph take 3 levels, the 2044 runs bring it to 2047, and the w:t inside
  // is number 2048, the last one allowed. The last check puts two runs in place of the w:t and so
  // reaches 2049.
  for (int i = 0; i < depth - 1; ++i) {
    open += "<w:r>";
    close = "</w:r>" + close;
  }
  const std::string deepRuns = "<w:p>" + open + "<w:t>x</w:t>" + close + "</w:p>";
  EXPECT_EQ(Body(Convert(deepRuns)), "\r\n<p>x</p>");
  std::string mopen, mclose;
  // Four elements stand around the fractions: document, body, m:oMathPara and m:oMath. That leaves
  // 2044 levels, or 1022 fractions.
  for (int i = 0; i < (MaxXMLDepth - 4) / 2; ++i) {  // two levels a fraction
    mopen += "<m:f><m:num>";
    mclose = "</m:num></m:f>" + mclose;
  }
  const std::string html = Body(Convert("<m:oMathPara><m:oMath>" + mopen + mclose + "</m:oMath></m:oMathPara>"));
  // Comparing the start is enough here: getting this far means that the walk came back from the
  // deepest level.
  EXPECT_TRUE(html.starts_with("<math><mfrac><mfrac>")) << html.substr(0, 40);
  std::string sopen, sclose;
  // The root of the styles or numbering part is one level and these are 2046 more, so both parts
  // stay within the limit.
  for (int i = 0; i < MaxXMLDepth - 2; ++i) {
    sopen += "<w:x>";
    sclose = "</w:x>" + sclose;
  }
  // The unknown elements give no styles and no numberings, so the paragraph comes out as if the
  // two parts were not there.
  EXPECT_EQ(Body(Convert("<w:p/>", {{"word/styles.xml", "<w:styles>" + sopen + sclose + "</w:styles>"},
                                     {"word/numbering.xml", "<w:numbering>" + sopen + sclose + "</w:numbering>"}})),
            "\r\n<p>&nbsp;</p>");
  // One level more is the reader's error.
  EXPECT_EQ(ErrorOf([&] { Convert("<w:p>" + open + "<w:r><w:r/></w:r>" + close + "</w:p>"); })
                .rfind("word/document.xml: XML nesting deeper than 2048 levels", 0),
            0u);
}

}  // namespace
}  // namespace ht
