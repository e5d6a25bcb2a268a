#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "htrtf/htrtf.h"
#include "rtfcheck.h"

namespace ht {
namespace {

using namespace rtftest;

// A list table with list 1 (levels of the given "levelnfc" numbers) and the
// override "ls1" for it.
String Lists(const std::vector<int>& Levels = {23, 23}) {
  String r = u"{\\rtf1{\\*\\listtable{\\list\\listtemplateid7";
  for (int nfc : Levels) r += u"{\\listlevel\\levelnfc" + IntToStr(nfc) + u"{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers;}}";
  r += u"{\\listname ;}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
  return r;
}

std::string Li(const std::string& Inner, const std::string& Css = "", bool Close = true) {
  return "<li class=\"MsoNormal\" style=\"" + Css + "\">" + Inner + (Close ? "</li>" : "");
}

std::string Ul(const std::string& Type, const std::string& Extra = "") {
  return "<ul class=\"MsoNormal\" style=\"list-style-type: " + Type + ";" + Extra + "\">";
}

size_t Count(const std::string& S, const std::string& Part) {
  size_t n = 0;
  for (size_t p = S.find(Part); p != std::string::npos; p = S.find(Part, p + 1)) ++n;
  return n;
}

TEST(RTFOutput, ListsNest) {
  const String items = u"\\pard\\ls1\\ilvl0 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl1 c\\par"
                       u"\\pard\\ls1\\ilvl0 d\\par}";
  // a's item stays open around the inner list; one level closes before d.
  EXPECT_EQ(Body(Lists({23, 4}) + items), Ul("disk") + Li("a", "", false) + Ul("lower-alpha") + Li("b") + Li("c") +
                                              "</ul>" + Li("d") + "</ul>");
  Check({
      // A paragraph without a list ends the run (a list holds only items);
      // the list resumes after it, numbered on. Another list ends the run.
      {Lists() + u"\\pard\\ls1 a\\par\\pard x\\par\\pard\\ls1 b\\par}",
       Ul("disk") + Li("a") + "</ul>" + P("x") + Ul("disk") + Li("b") + "</ul>"},
      {Lists({0}) + u"\\pard\\ls1 a\\par\\pard\\ls1 b\\par\\pard x\\par\\pard y\\par\\pard\\ls1 c\\par}",
       Ul("decimal") + Li("a") + Li("b") + "</ul>" + P("x") + P("y") +
           "<ul class=\"MsoNormal\" style=\"list-style-type: decimal;\" start=\"3\">" + Li("c") + "</ul>"},
      {Lists() + u"{\\*\\listoverridetable{\\listoverride\\listid1\\ls2}}\\pard\\ls1 a\\par\\pard\\ls2 b\\par}",
       Ul("disk") + Li("a") + "</ul>" + Ul("disk") + Li("b") + "</ul>"},
      // Two levels closed at once: the item that held the inner list too.
      {Lists({0, 1, 2}) + u"\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl2 c\\par\\pard\\ls1 d\\par}",
       Ul("decimal") + Li("a", "", false) + Ul("upper-roman") + Li("b", "", false) + Ul("lower-roman") + Li("c") +
           "</ul></li></ul>" + Li("d") + "</ul>"},
      // A jump of two levels opens one list, and closing stops at the run's own.
      {Lists({0, 1, 2}) + u"\\pard\\ls1 a\\par\\pard\\ls1\\ilvl2 b\\par\\pard\\ls1 c\\par}",
       Ul("decimal") + Li("a", "", false) + Ul("lower-roman") + Li("b") + "</ul>" + Li("c") + "</ul>"},
      // "text-indent" goes into "margin-left" in pixels; a zero margin drops
      // the list's padding.
      {Lists() + u"\\pard\\ls1\\li720\\fi-360 a\\par}", Ul("disk") + Li("a", "margin-left:24px;") + "</ul>"},
      {Lists() + u"\\pard\\ls1\\li360\\fi-360 a\\par}",
       Ul("disk", "padding-left:0;") + Li("a", "margin-left:0px;") + "</ul>"},
      {Lists() + u"\\pard\\ls1\\li100\\fi-20 a\\par}", Ul("disk") + Li("a", "margin-left:5.67px;") + "</ul>"},
      // No override, an override of no list, a list without levels: no list.
      {Lists() + u"\\pard\\ls9 a\\par}", P("a")},
      {u"{\\rtf1{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}\\pard\\ls1 a\\par}", P("a")},
      {u"{\\rtf1{\\*\\listtable{\\list\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1 a\\par}",
       P("a")},
      // Each list starts at its level's start number.
      {u"{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat5}{\\listlevel\\levelnfc4\\levelstartat3}"
       u"{\\listlevel\\levelnfc4}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
       u"\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl2 c\\par}",
       "<ul class=\"MsoNormal\" style=\"list-style-type: decimal;\" start=\"5\">" + Li("a", "", false) +
           "<ul class=\"MsoNormal\" style=\"list-style-type: lower-alpha;\" start=\"3\">" + Li("b", "", false) +
           Ul("lower-alpha") + Li("c") + "</ul></li></ul></li></ul>"},
      // The first list and the first override of an id stay.
      {Lists({4}) + u"{\\*\\listtable{\\list{\\listlevel\\levelnfc0}\\listid1}}"
                    u"{\\*\\listoverridetable{\\listoverride\\listid9\\ls1}}\\pard\\ls1 a\\par}",
       Ul("lower-alpha") + Li("a") + "</ul>"},
  });
}

TEST(RTFOutput, ListStyleTypes) {
  const std::pair<int, const char*> types[] = {
      {0, "decimal"},      {5, "decimal"},      {18, "decimal"},     {57, "decimal"},     {1, "upper-roman"},
      {2, "lower-roman"},  {3, "upper-alpha"},  {6, "upper-alpha"},  {22, "upper-alpha"}, {61, "upper-alpha"},
      {4, "lower-alpha"},  {58, "lower-alpha"}, {60, "lower-alpha"}, {23, "disk"},        {255, "none"},
      {8, "none"},         {-1, "none"},  // a negative number is no numbering either
  };
  for (const auto& [nfc, type] : types)
    EXPECT_EQ(Body(Lists({nfc}) + u"\\pard\\ls1 a\\par}"), Ul(type) + Li("a") + "</ul>") << nfc;
  // "levelnfcn" counts as well.
  EXPECT_EQ(Body(u"{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfcn2}\\listid3}}"
                 u"{\\*\\listoverridetable{\\listoverride\\listid3\\ls4}}\\pard\\ls4 a\\par}"),
            Ul("lower-roman") + Li("a") + "</ul>");
}

// A level whose text says more than its marker shows ("1)", "(a)",
// "1.2.") gets its labels written as text, numbered from the level's start;
// the plain "1." keeps the list's own marker.
TEST(RTFOutput, ListLabelsFollowTheLevelText) {
  // List 1 of levels given as (levelnfc, leveltext, more words).
  auto lists = [](std::initializer_list<std::tuple<int, const char16_t*, const char16_t*>> Levels) {
    String r = u"{\\rtf1{\\*\\listtable{\\list";
    for (const auto& [nfc, text, more] : Levels)
      r += u"{\\listlevel\\levelnfc" + IntToStr(nfc) + more + u"{\\leveltext\\leveltemplateid5" + text +
           u";}{\\levelnumbers\\'01;}}";
    return r + u"\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
  };
  const String two = u"\\pard\\ls1 a\\par\\pard\\ls1 b\\par}";
  Check({
      {lists({{0, u"\\'02\\'00)", u""}}) + two, Ul("none") + Li("1) a") + Li("2) b") + "</ul>"},
      {lists({{4, u"\\'03(\\'00)", u""}}) + two, Ul("none") + Li("(a) a") + Li("(b) b") + "</ul>"},
      {lists({{2, u"\\'02\\'00)", u"\\levelstartat4"}}) + two,
       "<ul class=\"MsoNormal\" style=\"list-style-type: none;\" start=\"4\">" + Li("iv) a") + Li("v) b") + "</ul>"},
      // Nothing after the label when the level says so.
      {lists({{0, u"\\'02\\'00:", u"\\levelfollow2"}}) + two, Ul("none") + Li("1:a") + Li("2:b") + "</ul>"},
      // Text given as Unicode escapes, escaped as the text is.
      {lists({{0, u"\\'03\\u8470 ?\\'00<", u""}}) + two, Ul("none") + Li("&numero;1&lt; a") + Li("&numero;2&lt; b") + "</ul>"},
      // The plain number and "." and bullets keep the marker.
      {lists({{0, u"\\'02\\'00.", u""}}) + two, Ul("decimal") + Li("a") + Li("b") + "</ul>"},
      {lists({{23, u"\\'01\\u8226 ?", u""}}) + two, Ul("disk") + Li("a") + Li("b") + "</ul>"},
      // A second level numbered with its parent's number; a new inner list
      // counts from its start again.
      {lists({{0, u"\\'02\\'00.", u""}, {0, u"\\'04\\'00.\\'01.", u""}}) +
           u"\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl1 c\\par\\pard\\ls1 d\\par"
           u"\\pard\\ls1\\ilvl1 e\\par}",
       Ul("decimal") + Li("a", "", false) + Ul("none") + Li("1.1. b") + Li("1.2. c") + "</ul>" + Li("d", "", false) +
           Ul("none") + Li("2.1. e") + "</ul></li></ul>"},
  });
}

// Outline levels 0 to 5, given on the paragraph or by its style, make
// headings h1 to h6; a heading numbered by a list is no item of it and
// keeps its typed number as text.
TEST(RTFOutput, OutlineLevelsAreHeadings) {
  auto h = [](int N, const std::string& Inner) {
    const std::string tag = "h" + std::to_string(N);
    return "<" + tag + " class=\"MsoNormal\" style=\"\">" + Inner + "</" + tag + ">";
  };
  const String sheet = u"{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s2\\outlinelevel1 heading 2;}}";
  Check({
      {u"{\\rtf1\\pard\\outlinelevel0 T\\par}", h(1, "T")},
      {u"{\\rtf1\\pard\\outlinelevel5 T\\par}", h(6, "T")},
      // Body-text levels and a paragraph reset are paragraphs again.
      {u"{\\rtf1\\pard\\outlinelevel6 T\\par\\pard\\outlinelevel9 U\\par}", P("T") + P("U")},
      {u"{\\rtf1\\pard\\outlinelevel0 T\\par\\pard U\\par}", h(1, "T") + P("U")},
      {sheet + u"\\pard\\s2 T\\par\\pard\\s0 U\\par}", h(2, "T") + P("U")},
      // Numbered by a list: the typed number stays, the list stays shut.
      {Lists({0}) + u"\\pard\\outlinelevel0{\\listtext 1.\\tab}\\ls1 T\\par}",
       h(1, "<span style=\"\">1.<span style=\"font-family: Arial\">&nbsp; &nbsp; </span></span>T")},
      // An outline level without a number leaves no label.
      {Lists({255}) + u"\\pard\\outlinelevel1{\\listtext\\tab}\\ls1 T\\par}", h(2, "T")},
      // A heading between items ends the list; the items after it go on
      // with its numbers.
      {Lists({0}) + u"\\pard\\ls1 a\\par\\pard\\ls1\\outlinelevel0 H\\par\\pard\\ls1 b\\par}",
       Ul("decimal") + Li("a") + "</ul>" + h(1, "H") +
           "<ul class=\"MsoNormal\" style=\"list-style-type: decimal;\" start=\"2\">" + Li("b") + "</ul>"},
  });
}

// Writer's copy of numbered headings and a numbered list with a lettered
// sub-list: headings come out as headings, the list as one list of items,
// and no paragraph sits directly in a list.
TEST(RTFOutput, WordProcessorNumberedHeadings) {
  std::ifstream f(HT_TEST_DATA "/paste/writer-numbered.rtf", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  const std::string html = Body(String(bytes.begin(), bytes.end()));
  // The block tags at the top level, in order.
  std::string top;
  int depth = 0;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const size_t end = html.find_first_of(" >", at);
    const std::string tag = html.substr(at + 1, end - at - 1);
    if (tag == "ul" || tag == "/ul") {
      if (tag == "ul" && depth++ == 0) top += "ul ";
      if (tag == "/ul") --depth;
    } else if (depth == 0 && (tag == "p" || tag[0] == 'h')) {
      top += tag + " ";
    } else if (depth > 0) {
      EXPECT_NE(tag, "p") << html;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(top, "h1 p h2 p h2 ul h1 p ");
  const std::string tab = "<span style=\"font-family: Arial\">&nbsp; &nbsp; </span></span>";
  const std::string big = "<span style=\"font-size:18pt;font-weight:bold;\">";
  const std::string mid = "<span style=\"font-size:14pt;font-weight:bold;\">";
  for (const std::string& k :
       {"> 1." + tab + big + "Introduction</span></h1>", "> 1.1." + tab + mid + "Scope</span></h2>",
        "> 2." + tab + big + "Results</span></h1>", std::string("list-style-type: decimal;\"><li"),
        std::string(">Measure the site</span></li>"),
        std::string(">a) <span style=\"font-size:12pt;\">Steel</span></li>")})
    EXPECT_NE(html.find(k), std::string::npos) << k << "\n" << html;
  EXPECT_EQ(Count(html, "<li"), 5u) << html;
}

TEST(RTFOutput, ListLevelsAreClamped) {
  // Without the clamp a level near 2^31 would close billions of lists.
  for (const char16_t* level : {u"\\ilvl2147483647", u"\\ilvl-2147483648", u"\\ilvl9"}) {
    const std::string html =
        Body(Lists() + u"\\pard\\ls1 a\\par\\pard\\ls1" + level + u" b\\par\\pard\\ls1 c\\par}");
    EXPECT_EQ(Count(html, "<ul"), Count(html, "</ul>")) << StringToUTF8(level);
    EXPECT_LE(Count(html, "</ul>"), 2u);
  }
  TRTFParser p(Lists() + u"\\pard\\ls1\\ilvl2147483647 a\\par}");
  p.Parse();
  EXPECT_EQ(p.Paragraphs().GetPara(0)->Style->ListLevel, 8);
}

TEST(RTFOutput, BorderedGroups) {
  const String colors = u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}";
  const std::string div = "<div style=\"border-top:solid #ff0000 2px;;\">";
  Check({
      // One "div" up to the next paragraph that begins with "pard".
      {colors + u"\\pard\\brdrt\\brdrs\\brdrw30\\brdrcf1 a\\par b\\par\\pard c\\par}", div + P("a") + P("b") + "</div>" + P("c")},
      // Closed at the end of the document.
      {colors + u"x\\par\\pard\\brdrt\\brdrs\\brdrw30\\brdrcf1 a\\par}", P("x") + div + P("a") + "</div>"},
      // Bordered paragraphs one after another each get their own.
      {colors + u"\\pard\\brdrt\\brdrs\\brdrw30\\brdrcf1 a\\par\\pard\\brdrt\\brdrs\\brdrw30\\brdrcf1 b\\par}",
       div + P("a") + "</div>" + div + P("b") + "</div>"},
      // A table row closes it.
      {colors + u"\\pard\\brdrt\\brdrs\\brdrw30\\brdrcf1 a\\par\\trowd\\cellx1500\\intbl c\\cell\\row}",
       div + P("a") + "</div><table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ><tr><td width=\"100\">" +
           P("c") + "</td></tr></table>"},
      // Without "pard" a border opens nothing.
      {colors + u"\\brdrt\\brdrs a\\par}", P("a")},
  });
}

// Tables of cells given by their right edges (pixels) and merges.
struct TCellSpec {
  double Right;
  bool VMerged = false;
};

TOfficeTable Model(const std::vector<std::vector<TCellSpec>>& Rows) {
  TOfficeTable t;
  for (const auto& row : Rows) {
    POfficeTableRow r = t.AddRow();
    for (const TCellSpec& c : row) {
      TOfficeTableCell& cell = r->Cells.emplace_back();
      cell.Right = c.Right;
      cell.VMerged = c.VMerged;
    }
  }
  t.CreateColumns();
  return t;
}

TEST(RTFOutput, TableColumns) {
  // Edges within 2 pixels are one column.
  EXPECT_EQ(Model({{{100}}, {{101}}}).Cols.size(), 2u);
  EXPECT_EQ(Model({{{100}}, {{102}}}).Cols.size(), 2u);
  EXPECT_EQ(Model({{{100}}, {{103}}}).Cols.size(), 3u);
  // A wide cell above two narrow ones spans both.
  TOfficeTable t = Model({{{200}}, {{100}, {200}}});
  EXPECT_EQ(t.Rows[0].Cells[0].ColSpan, 2);
  EXPECT_EQ(t.Rows[1].Cells[1].ColSpan, 1);
  EXPECT_EQ(t.CellAtColumn(1, 1), &t.Rows[1].Cells[1]);
  EXPECT_EQ(t.CellAtColumn(1, 0), nullptr);  // inside the wide cell
  EXPECT_EQ(t.CellAtColumn(0, 2), nullptr);
  // Merged cells below add to the span of the cell above, until one is not.
  t = Model({{{100}, {200}}, {{100, true}, {200}}, {{100, true}, {200, true}}, {{100}, {200, true}}});
  EXPECT_EQ(t.Rows[0].Cells[0].RowSpan, 3);
  EXPECT_EQ(t.Rows[0].Cells[1].RowSpan, 1);
  EXPECT_EQ(t.Rows[1].Cells[1].RowSpan, 3);
  // Columns come out sorted whatever the order of the edges.
  t = Model({{{300}, {302}}, {{50}, {150}, {301}}});
  std::vector<double> cols;
  for (const TOfficeTableCol& c : t.Cols) cols.push_back(c.ColPos);
  EXPECT_EQ(cols, (std::vector<double>{0, 50, 150, 300}));
  EXPECT_EQ(t.Rows[0].Cells[0].ColSpan, 3);
}

const std::string kTable = "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ";

TEST(RTFOutput, Tables) {
  Check({
      // Row spans: the lower row writes no cell for the merged one and keeps
      // its other text.
      {u"{\\rtf1\\trowd\\cellx1500\\cellx3000\\intbl a\\cell b\\cell\\row"
       u"\\trowd\\clvmrg\\cellx1500\\cellx3000\\intbl lost\\cell d\\cell\\row}",
       kTable + "><tr><td rowspan=\"2\" width=\"100\">" + P("a") + "</td><td width=\"100\">" + P("b") +
           "</td></tr><tr><td width=\"100\">" + P("d") + "</td></tr></table>"},
      // Column spans.
      {u"{\\rtf1\\trowd\\cellx3000\\intbl wide\\cell\\row\\trowd\\cellx1500\\cellx3000\\intbl a\\cell b\\cell\\row}",
       kTable + "><tr><td colspan=\"2\" width=\"200\">" + P("wide") + "</td></tr><tr><td width=\"100\">" + P("a") +
           "</td><td width=\"100\">" + P("b") + "</td></tr></table>"},
      // Widths in fiftieths of a percent and in twips.
      {u"{\\rtf1\\trowd\\clftsWidth2\\clwWidth2500\\cellx3000\\clftsWidth3\\clwWidth1500\\cellx4500"
       u"\\clftsWidth1\\clwWidth99\\cellx6000\\intbl a\\cell b\\cell c\\cell\\row}",
       kTable + "><tr><td width=\"50%\">" + P("a") + "</td><td width=\"100\">" + P("b") + "</td><td>" + P("c") +
           "</td></tr></table>"},
      {u"{\\rtf1\\trowd\\clftsWidth2\\clwWidth1234\\cellx3000\\intbl a\\cell\\row}",
       kTable + "><tr><td width=\"24.7%\">" + P("a") + "</td></tr></table>"},
      // Alignment: "trqr" wraps the table, "trqc" is an attribute.
      {u"{\\rtf1\\trowd\\trqr\\cellx1500\\intbl a\\cell\\row}",
       "<div align=\"right\">" + kTable + "><tr><td width=\"100\">" + P("a") + "</td></tr></table></div>"},
      {u"{\\rtf1\\trowd\\trqc\\cellx1500\\intbl a\\cell\\row}",
       kTable + " align=\"center\"><tr><td width=\"100\">" + P("a") + "</td></tr></table>"},
      // Cell words and borders become the cell's style; cell paragraphs
      // keep their own CSS and list text.
      {u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\trowd\\clcbpat1\\clbrdrb\\brdrs\\cellx1500"
       u"\\pard\\intbl\\qc{\\listtext 1.}a\\par b\\cell\\row}",
       kTable + "><tr><td style=\"background-color:#ff0000;border-bottom:solid #000000 1px;;\" width=\"100\">" +
           P("<span style=\"\">1.</span>a", "text-align:center;") + P("b", "text-align:center;") +
           "</td></tr></table>"},
      // Paragraphs around a table.
      {u"{\\rtf1 before\\par\\trowd\\cellx1500\\intbl a\\cell\\row\\pard after\\par}",
       P("before") + kTable + "><tr><td width=\"100\">" + P("a") + "</td></tr></table>" + P("after")},
      // A nested table's cells stay paragraphs of the outer cell.
      {u"{\\rtf1\\trowd\\cellx1500\\pard\\intbl a\\par\\itap2 b\\nestcell c\\nestcell{\\*\\nesttableprops\\trowd"
       u"\\cellx900\\nestrow}{\\nonesttables\\par}\\itap1 d\\cell\\row}",
       kTable + "><tr><td width=\"100\">" + P("a") + P("b") + P("c") + P("") + P("d") + "</td></tr></table>"},
  });
}

TEST(RTFOutput, FootnotesFollowTheBody) {
  Check({
      // As optional destinations, numbered by "chftn": the body paragraph
      // goes on after each note.
      {u"{\\rtf1{\\pard Herons.{\\super\\chftn}{\\*\\footnote\\chftn\\~\\plain\\pard {\\pard Note {\\i one}.\\par}}"
       u" Kingfishers{\\super\\chftn}{\\*\\footnote\\chftn\\~\\plain\\pard {\\pard Note two.\\par}}.\\par}}",
       P("Herons.<sup>1</sup> Kingfishers<sup>2</sup>.") + "<div class=\"notes\"><hr/>" +
           P("1\u00A0Note <span style=\"font-style:italic;\">one</span>.") + P("2\u00A0Note two.") + "</div>"},
      // As plain destinations ending without "par"; a link inside a note.
      {u"{\\rtf1\\pard Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} See {\\field{\\*\\fldinst "
       u"HYPERLINK \"http://a.example/\"}{\\fldrslt here}}} more\\par}",
       P("Text<sup>1</sup> more") + "<div class=\"notes\"><hr/>" +
           P("<sup>1</sup> See <a href=\"http://a.example/\">here</a>") + "</div>"},
      // A note in a table cell comes after the table, as paragraphs; a row
      // defined in a note is left out with its definition.
      {u"{\\rtf1\\trowd\\cellx1500\\pard\\intbl a{\\super\\chftn}{\\*\\footnote\\chftn\\pard\\intbl "
       u"N\\par\\trowd\\cellx900\\intbl c\\cell\\row}\\cell\\row\\pard after\\par}",
       kTable + "><tr><td width=\"100\">" + P("a<sup>1</sup>") + "</td></tr></table>" + P("after") +
           "<div class=\"notes\"><hr/>" + P("1N") + P("c") + P("&nbsp;") + "</div>"},
      // A deleted note is dropped with its text.
      {u"{\\rtf1\\pard a{\\deleted{\\footnote gone}} b\\par}", P("a b")},
  });
}

// A note with "ftnalt" is an endnote: numbered in a sequence of its own,
// lower roman unless the document says otherwise; the marks before their
// notes take the numbers of the notes that follow them.
TEST(RTFOutput, EndnotesNumberedApart) {
  auto note = [](const char16_t* Kind, const char16_t* Text) {
    return String(u"{\\super\\chftn}{\\*\\footnote") + Kind + u"\\pard\\plain{\\super\\chftn} " + Text + u"\\par}";
  };
  const String body = u"\\pard A" + note(u"", u"f1") + u" B" + note(u"\\ftnalt", u"e1") + u" C" + note(u"", u"f2") +
                      u" D" + note(u"\\ftnalt", u"e2") + u".\\par}";
  auto notes = [](const std::string& F1, const std::string& E1, const std::string& F2, const std::string& E2) {
    return "<div class=\"notes\"><hr/>" + P("<sup>" + F1 + "</sup> f1") + P("<sup>" + E1 + "</sup> e1") +
           P("<sup>" + F2 + "</sup> f2") + P("<sup>" + E2 + "</sup> e2") + "</div>";
  };
  auto text = [](const std::string& F1, const std::string& E1, const std::string& F2, const std::string& E2) {
    return P("A<sup>" + F1 + "</sup> B<sup>" + E1 + "</sup> C<sup>" + F2 + "</sup> D<sup>" + E2 + "</sup>.");
  };
  Check({
      {u"{\\rtf1" + body, text("1", "i", "2", "ii") + notes("1", "i", "2", "ii")},
      {u"{\\rtf1\\aftnnar" + body, text("1", "1", "2", "2") + notes("1", "1", "2", "2")},
      {u"{\\rtf1\\ftnnauc\\aftnnruc" + body, text("A", "I", "B", "II") + notes("A", "I", "B", "II")},
      {u"{\\rtf1\\ftnnrlc\\aftnnalc" + body, text("i", "a", "ii", "b") + notes("i", "a", "ii", "b")},
      // A mark with no note after it keeps the next number; "ftnalt" outside
      // a note changes nothing.
      {u"{\\rtf1\\ftnalt\\pard A{\\chftn}\\par}", P("A1")},
  });
}

// Paragraphs are written as they end; what decides a paragraph's markup
// later in the text keeps it waiting: the next item of its list, the rest of
// its table and row, list definitions that come after the paragraphs, the
// notes that number the marks, words that change the style block.
TEST(RTFOutput, WrittenAsTheyEndAsIfReadWhole) {
  const String lists = u"{\\*\\listtable{\\list{\\listlevel\\levelnfc0}\\listid1}}"
                       u"{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
  // Nine endnotes (lower roman: "viii" is longer than its mark's
  // placeholder) and twelve footnotes ("10" is shorter).
  auto notes = [](int Count, const char16_t* Kind, const std::vector<std::string>& Labels) {
    String rtf = u"{\\rtf1\\pard ";
    std::string text, after;
    for (int i = 0; i < Count; ++i) {
      rtf += u"w{\\super\\chftn}{\\footnote" + String(Kind) + u"\\pard\\plain{\\super\\chftn} n\\par}";
      text += "w<sup>" + Labels[static_cast<size_t>(i)] + "</sup>";
      after += P("<sup>" + Labels[static_cast<size_t>(i)] + "</sup> n");
    }
    return Case{rtf + u"\\par}", P(text) + "<div class=\"notes\"><hr/>" + after + "</div>"};
  };
  Check({
      // Paragraphs outside the list end it before they are written; the
      // deeper item after them opens a list of its own.
      {Lists({0, 4}) + u"\\pard\\ls1 a\\par\\pard x\\par\\pard y\\par\\pard\\ls1\\ilvl1 b\\par}",
       Ul("decimal") + Li("a") + "</ul>" + P("x") + P("y") + Ul("decimal") + Li("b") + "</ul>"},
      // Lists defined after their paragraphs.
      {u"{\\rtf1\\pard\\ls1 a\\par\\pard x\\par\\pard\\ls1 b\\par" + lists + u"}",
       Ul("decimal") + Li("a") + "</ul>" + P("x") +
           "<ul class=\"MsoNormal\" style=\"list-style-type: decimal;\" start=\"2\">" + Li("b") + "</ul>"},
      // A row never ended by "row" is still open when text outside the table
      // follows: the next row definition changes its cell. The table text
      // after that paragraph is a row of its own.
      {u"{\\rtf1\\trowd\\cellx1500\\pard\\intbl a\\cell\\pard x\\par\\trowd\\cellx3000\\intbl b\\cell\\row"
       u"\\pard after\\par}",
       kTable + "><tr><td width=\"200\">" + P("a") + "</td></tr></table>" + P("x") + kTable + "><tr><td>" + P("b") +
           "</td></tr></table>" + P("after")},
      notes(9, u"\\ftnalt", {"i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"}),
      notes(12, u"", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}),
      // A note holding only a row definition adds no notes division.
      {u"{\\rtf1\\pard a\\par{\\footnote\\trowd\\cellx100}}", P("a")},
  });
  // Margins set after the first paragraph still reach the style block.
  EXPECT_TRUE(RTFtoHTML(u"{\\rtf1\\pard a\\par\\margl2880 b\\par}").starts_with(u"<style>\r\n@page {margin: 96px 120px 96px 192px;}"));
}

TEST(RTFOutput, TableWalkStaysInTheTable) {
  // More definitions than cells, more cells than definitions (kept as
  // cells of the last width), no row end, no definitions: the text after the
  // table is written once, and nothing is taken from the next row.
  Check({
      {u"{\\rtf1\\trowd\\cellx1500\\cellx3000\\cellx4500\\intbl a\\cell\\row\\pard after\\par}",
       kTable + "><tr><td width=\"100\">" + P("a") + "</td><td width=\"100\">" + P("") +
           "</td><td width=\"100\"></td></tr></table>" + P("after")},
      {u"{\\rtf1\\trowd\\cellx1500\\intbl a\\cell b\\cell c\\cell\\row\\pard after\\par}",
       kTable + "><tr><td width=\"100\">" + P("a") + "</td><td width=\"100\">" + P("b") + "</td><td width=\"100\">" +
           P("c") + "</td></tr></table>" + P("after")},
      // Extra cells take the last definition's width, in its unit.
      {u"{\\rtf1\\trowd\\cellx900\\clftsWidth2\\clwWidth2500\\cellx3000\\intbl a\\cell b\\cell c\\cell\\row}",
       kTable + "><tr><td width=\"60\">" + P("a") + "</td><td width=\"50%\">" + P("b") + "</td><td width=\"50%\">" +
           P("c") + "</td></tr></table>"},
      {u"{\\rtf1\\trowd\\cellx1500\\cellx3000\\intbl a\\cell\\row\\trowd\\cellx1500\\intbl b\\cell\\row}",
       kTable + "><tr><td width=\"100\">" + P("a") + "</td><td width=\"100\">" + P("") +
           "</td></tr><tr><td width=\"100\">" + P("b") + "</td></tr></table>"},
      // A row without definitions keeps its cells; text that ends with the
      // document is outside the table.
      {u"{\\rtf1\\intbl a\\cell b}", kTable + "><tr><td>" + P("a") + "</td></tr></table>" + P("b")},
      {u"{\\rtf1\\trowd\\cellx1500\\intbl a}", kTable + "><tr><td width=\"100\"></td></tr></table>" + P("a")},
  });
  for (const char16_t* rtf : {u"{\\rtf1\\row\\row\\cell\\cell\\intbl\\row}", u"{\\rtf1\\trowd\\trowd\\cellx-5\\cell\\row}",
                              u"{\\rtf1\\trowd\\clvmrg\\cellx100\\intbl\\clvmrg a\\cell\\row\\trowd\\clvmrg\\cellx100\\row}",
                              u"{\\rtf1\\trowd\\clftsWidth3\\clwWidth-2147483648\\cellx2147483647\\intbl a\\cell\\row}"})
    EXPECT_NO_THROW(RTFtoHTML(rtf)) << StringToUTF8(rtf);
}

// A row whose "row" word never comes is written at the end of the text with
// the table paragraphs before it, and freed then; table text after it must
// not take it for the row still open (inputs found by fuzzing).
TEST(RTFOutput, RowWrittenAtTheEndIsNoLongerOpen) {
  Check({
      // the text after the paragraph outside the table is a row of its own
      {u"\\intbl{\\pard\\par}x",
       kTable + "><tr></tr></table>" + P("&nbsp;") + kTable + "><tr><td>" + P("x") + "</td></tr></table>"},
      {u"{\\rtf1\\trowd\\cellx1500\\intbl a{\\pard b\\par}c}",
       kTable + "><tr><td width=\"100\">" + P("ab") + "</td></tr></table>" + P("c")},
  });
  for (const char* name : {"27f34d68", "4d9d9043", "9cdcce9f"}) {
    const std::vector<uint8_t> bytes = ReadFileBytes(
        UTF8ToString(std::string(HT_TEST_DATA "/fuzz/rtf/open-row-released-") + name + ".rtf"));
    const std::string_view rtf(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const String html = RTFtoHTML(Latin1ToString(rtf));
    std::string streamed;
    RTFBytesToUTF8(rtf, [&](std::string_view S) { streamed += S; });
    EXPECT_EQ(streamed, StringToUTF8(html)) << name;
  }
}

TEST(RTFOutput, ParagraphsFormattedAlikeShareTheirState) {
  String rtf = u"{\\rtf1";
  for (int i = 0; i < 1000; ++i) rtf += u"\\par";
  rtf += u"{\\qc c\\par}d\\par}";
  TRTFParser p(rtf);
  p.Parse();
  const TRTFParaList& list = p.Paragraphs();
  ASSERT_EQ(list.Count(), 1002);
  EXPECT_EQ(list.GetPara(0)->Style.get(), list.GetPara(999)->Style.get());
  EXPECT_NE(list.GetPara(1000)->Style.get(), list.GetPara(999)->Style.get());
  EXPECT_EQ(list.GetPara(1000)->Style->Para.AsString(), u"text-align:center;");
  EXPECT_EQ(list.GetPara(1001)->Style->Para.AsString(), u"");
}

// Held paragraphs keep their HTML packed; every UTF-16 unit comes back as
// it was, surrogates paired or alone included, and the unit count is the
// length written.
TEST(RTFOutput, PackedParagraphTextComesBackUnitForUnit) {
  String all;
  for (uint32_t u = 0; u <= 0xFFFF; ++u) all += static_cast<Char>(u);
  const struct {
    const char* Name;
    String Text;
  } cases[] = {{"empty", u""},
               {"ascii", u"<p>plain &amp; text</p>"},
               {"two-byte forms", u"caf\u00E9 \u00A0\u07FF\u0080"},
               {"three-byte forms", u"\u0800\u20AC\uFDD0 1\uFDD1\uFFFF"},
               {"a pair and lone halves", u"a\U0001F600b\xD800" u"c\xDFFF\xDC00\xDBFF"},
               {"every unit", all}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRTFPackedText packed;
    packed.Reserve(TRTFPackedText::PackedSize(c.Text));
    // Appended in two pieces, as a paragraph's runs are.
    packed.Append(StringView(c.Text).substr(0, c.Text.size() / 2));
    packed.Append(StringView(c.Text).substr(c.Text.size() / 2));
    EXPECT_TRUE(packed.Text() == c.Text);  // not printed: "every unit" is long
    EXPECT_EQ(packed.Units(), c.Text.size());
    EXPECT_EQ(packed.Empty(), c.Text.empty());
  }
}

// Documents alternate between a few formats (body text, list items, table
// cells and their rows): each format's paragraphs share one state however
// often the others come between them, and the output is as without sharing.
TEST(RTFOutput, AlternatingFormatsShareTheirStates) {
  String rtf = u"{\\rtf1";
  for (int i = 0; i < 300; ++i)
    rtf += u"\\pard\\qc centred\\par\\pard\\qr right\\par"
           u"\\trowd\\cellx1000\\cellx2000\\pard\\intbl x\\cell y\\cell\\row";
  rtf += u"}";
  TRTFParser p(rtf);
  p.Parse();
  const TRTFParaList& list = p.Paragraphs();
  ASSERT_EQ(list.Count(), 1800);  // six per round: two paragraphs, the row, two cells, its end
  std::set<const TRTFState*> states;
  for (int i = 0; i < list.Count(); ++i) states.insert(list.GetPara(i)->Style.get());
  EXPECT_LE(states.size(), 6u);
  for (int i = 6; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.GetPara(i)->Style.get(), list.GetPara(i - 6)->Style.get());
  }
  const std::string html = StringToUTF8(RTFtoHTML(rtf));
  size_t centred = 0, right = 0;
  for (size_t at = 0; (at = html.find("text-align:center;\">centred</p>", at)) != std::string::npos; ++at) ++centred;
  for (size_t at = 0; (at = html.find("text-align:right;\">right</p>", at)) != std::string::npos; ++at) ++right;
  EXPECT_EQ(centred, 300u);
  EXPECT_EQ(right, 300u);
}

}  // namespace
}  // namespace ht
