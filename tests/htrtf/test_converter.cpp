#include <gtest/gtest.h>

#include <vector>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htrtf/htrtf.h"
#include "rtfcheck.h"

namespace ht {
namespace {

using namespace rtftest;

const std::string kMsoNormal =
    "p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;"
    "\tmargin-bottom: 1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap}";

TEST(RTFConverter, Frame) {
  EXPECT_EQ(StringToUTF8(RTFtoHTML(u"{\\rtf1}")),
            "<style>\r\n@page {margin: 96px 120px 96px 120px;}.docbody {}" + kMsoNormal +
                "\r\n</style><div class=\"part docbody\"></div>");
  // The default font by its index in the table; margins from the page words.
  EXPECT_EQ(StringToUTF8(RTFtoHTML(u"{\\rtf1\\deff1{\\fonttbl{\\f0 Arial;}{\\f5 Times New Roman;}}"
                                   u"\\margl720\\margr1440\\margt0\\margb15}")),
            "<style>\r\n@page {margin: 0px 96px 1px 48px;}.docbody {font-family: 'Times New Roman'}" +
                kMsoNormal + "\r\n</style><div class=\"part docbody\"></div>");
  // A "deff" that is no index of the table names no family.
  for (const char16_t* deff : {u"\\deff2", u"\\deff-1"})
    EXPECT_NE(StringToUTF8(RTFtoHTML(String(u"{\\rtf1") + deff + u"{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}}"))
                  .find(".docbody {}p.MsoNormal"),
              std::string::npos)
        << StringToUTF8(deff);
}

TEST(RTFConverter, Paragraphs) {
  Check({
      {u"{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0\\b bold\\b0 plain\\par}",
       P("<span style=\"font-family:'Arial';font-weight:bold;\">bold</span>"
         "<span style=\"font-family:'Arial';\">plain</span>")},
      // An empty group does not end the group around it.
      {u"{\\rtf1{\\b x{}y}\\par}", P("<span style=\"font-weight:bold;\">xy</span>")},
      {u"{\\rtf1{\\b x{{}}{{{}}}y}\\par}", P("<span style=\"font-weight:bold;\">xy</span>")},
      // Revision-deleted text is dropped, escaped or not.
      {u"{\\rtf1 a{\\deleted b\\'e9c}d\\par}", P("ad")},
      {u"{\\rtf1 a{\\deleted\\'e9}d\\par}", P("ad")},
      // A font table without per-font braces holds one font: the last
      // number and name.
      {u"{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1 Courier;}\\f0 x\\f1 y\\par}",
       P("x<span style=\"font-family:'Courier';\">y</span>")},
      // Paragraph text, empty paragraphs and a last paragraph without "par".
      {u"{\\rtf1 a\\par\\par b}", P("a") + P("&nbsp;") + P("b")},
      {u"{\\rtf1 x < & > y\\par}", P("x &lt; &amp; &gt; y")},
      // Alignment and indents end the paragraph's group with it.
      {u"{\\rtf1{\\qc centred}after\\par}", P("centred", "text-align:center;") + P("after")},
      {u"{\\rtf1\\pard\\qr right\\par\\pard left\\par}",
       P("right", "text-align:right;") + P("left")},
      // "pard" sets the default font on the paragraph, unquoted.
      {u"{\\rtf1\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\pard x\\par}",
       P("x", "font-family:Courier New;")},
      {u"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\fhiminor Cambria;}}\\pard x\\par}", P("x", "font-family:Cambria;")},
      // Sub- and superscripts, and their end.
      {u"{\\rtf1 H\\sub 2\\nosupersub O\\par}", P("H<sub>2</sub>O")},
      {u"{\\rtf1 x{\\super\\b 2}\\par}", P("x<sup style=\"font-weight:bold;\">2</sup>")},
      // Styles replace the paragraph formatting.
      {u"{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\sb240\\b Heading;}}\\pard\\s1 t\\par}",
       P("t", "margin-top:16px;text-align:center;")},
      {u"{\\rtf1 a\\line b\\par}", P("a<br/>b")},
      // Page and section breaks end a paragraph that has content.
      {u"{\\rtf1 a\\page b\\sect\\sectd c\\par\\page\\sect d\\par}", P("a") + P("b") + P("c") + P("d")},
      {u"{\\rtf1 a\\\r\nb\\par}", P("a<br/>b")},
      {u"{\\rtf1 \\bullet\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\~\\par}",
       P("&#8226;&#8212;&#8211;&#8216;&#8217;&#8220;&#8221;\xC2\xA0")},
      {u"{\\rtf1 \\objattph\\par}", P("<img src=\"_embedded\"/>")},
      // A combining accent joins the character before it.
      {u"{\\rtf1\\ansicpg1258{\\b e}\\'ecx\\par}", P("<span style=\"font-weight:bold;\">e\xCC\x81</span>x")},
      {u"{\\rtf1\\ansicpg1258 \\'ecx\\par}", P("\xCC\x81x")},
      // Embedded HTML goes through unchanged; its TAB words as TABs.
      {u"{\\rtf1{\\*\\htmltag84 <b>}x{\\*\\htmltag\\tab </b>}\\par}", P("<b>x\t</b>")},
      // Destinations that are skipped.
      {u"{\\rtf1{\\info{\\title T}}{\\*\\generator G;}{\\*\\unknown U}{\\*\\listtable{\\list}}"
       u"{\\headerr H}x{\\*\\bkmkstart b}y\\par}",
       P("xy")},
      {u"{\\rtf1{\\pntext 1.\\tab}x\\par}", P("x")},
      // An unknown word after "\\*" drops the rest of its group; inside a
      // run "\\*" is an escaped asterisk.
      {u"{\\rtf1 a{\\b\\*\\unknownword b}c\\par}", P("ac")},
      {u"{\\rtf1 a\\*b\\par}", P("a*b")},
  });
}

TEST(RTFConverter, FieldsAndSpaces) {
  Check({
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.org/\"}{\\fldrslt link}}\\par}",
       P("<a href=\"http://x.org/\">link</a>")},
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.org/\"}{\\fldrslt{\\i link}}}\\par}",
       P("<a href=\"http://x.org/\"><span style=\"font-style:italic;\">link</span></a>")},
      // The target is written as an attribute value.
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.org/?a=1&copy=2<\"}{\\fldrslt l}}\\par}",
       P("<a href=\"http://x.org/?a=1&amp;copy=2&lt;\">l</a>")},
      // Field data groups inside the instruction neither add to the target
      // nor end the instruction.
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.org/\" {\\*\\datafield 00ff}}{\\fldrslt link}}\\par}",
       P("<a href=\"http://x.org/\">link</a>")},
      // An instruction in a nested group is found by the group skip.
      {u"{\\rtf1{\\field{\\*\\fldinst {\\rtlch HYPERLINK \"http://x.org/\" \\\\o \"tip\"}}{\\fldrslt link}}\\par}",
       P("<a href=\"http://x.org/\">link</a>")},
      {u"{\\rtf1{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt }}\\par}",
       P("<span style=\"font-family: Symbol\">&#183;</span>")},
      {u"{\\rtf1{\\field{\\*\\fldinst SYMBOL 0xB7}}\\par}", P("<span style=\"font-family: Symbol\">&#183;</span>")},
      // Only a number naming a character is written.
      {u"{\\rtf1{\\field{\\*\\fldinst SYMBOL 18\"3}}{\\field{\\*\\fldinst SYMBOL 55296}}x\\par}", P("x")},
      {u"{\\rtf1{\\field{\\*\\fldinst SYMBOL 99999999999}}{\\field{\\*\\fldinst SYMBOL }}x\\par}", P("x")},
      // "fldinst" as a word drops the next token, but never a brace.
      {u"{\\rtf1{\\b{\\field\\fldinst}x}y\\par}", P("<span style=\"font-weight:bold;\">x</span>y")},
      {u"{\\rtf1{\\b{\\field\\fldinst PAGE}x}y\\par}", P("<span style=\"font-weight:bold;\">x</span>y")},
      // Other fields keep their result only.
      {u"{\\rtf1{\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt 3}}\\par}", P("3")},
      // Spaces stay visible; a run that holds markup keeps them.
      {u"{\\rtf1 a   b\\par}", P("a&nbsp;&nbsp; b")},
      {u"{\\rtf1 a  b    c\\par}", P("a&nbsp; b&nbsp; &nbsp; c")},
      {u"{\\rtf1 a\tb\\par}", P("a&nbsp; &nbsp; b")},
      {u"{\\rtf1 a  \\line  b\\par}", P("a  <br/> b")},
      {u"{\\rtf1 a\\tab b\\par}", P("a<span style=\"font-family: Arial\">&nbsp; &nbsp; </span>b")},
  });
}

TEST(RTFConverter, HeadersHyphensSpacesAndLinkTargets) {
  Check({
      // page headers and footers of every kind stay out of the body
      {u"{\\rtf1{\\header H}{\\headerl L}{\\headerr R}{\\headerf F}a\\par"
       u"{\\footer f}{\\footerl l}{\\footerr r}{\\footerf ff}b\\par}",
       P("a") + P("b")},
      // optional and non-breaking hyphens, fixed spaces and joiners
      {u"{\\rtf1 hy\\-phen non\\_breaking\\par}", P("hy&#173;phen non&#8209;breaking")},
      {u"{\\rtf1 a\\enspace b\\emspace c\\qmspace d\\zwj e\\zwnj f\\par}",
       P("a&#8194;b&#8195;c&#8197;d&#8205;e&#8204;f")},
      // a link target is decoded as text is: escapes, Unicode words and
      // their fallbacks, formatting words inside the instruction
      {u"{\\rtf1\\ansi\\ansicpg1252{\\field{\\*\\fldinst HYPERLINK \"http://x.org/caf\\'e9\"}{\\fldrslt caf\\'e9}} next\\par}",
       P("<a href=\"http://x.org/caf\u00e9\">caf\u00e9</a> next")},
      {u"{\\rtf1\\uc1{\\field{\\*\\fldinst HYPERLINK \"http://x.org/na\\u239?ve\\f2 /\"}{\\fldrslt na\\u239?ve}} next\\par}",
       P("<a href=\"http://x.org/na\u00efve/\">na&#239;ve</a> next")},
      // the address ends at its closing quote: the blank and the switches
      // after it are no part of it
      {u"{\\rtf1\\uc1{\\field{\\*\\fldinst HYPERLINK \"https://www.example.com/\\u233?t\\u233?\" }{\\fldrslt x}}\\par}",
       P("<a href=\"https://www.example.com/\u00e9t\u00e9\">x</a>")},
      {u"{\\rtf1\\uc1{\\field{\\*\\fldinst {HYPERLINK \"https://x.org/\\u233?\" }}{\\fldrslt x}}\\par}",
       P("<a href=\"https://x.org/\u00e9\">x</a>")},
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.org/\" \\\\o \"tip\"}{\\fldrslt x}}\\par}",
       P("<a href=\"http://x.org/\">x</a>")},
      {u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK  http://x.org/a }{\\fldrslt x}}\\par}",
       P("<a href=\"http://x.org/a\">x</a>")},
  });
}

TEST(RTFConverter, RaisedTextAtASmallerSizeIsASuperscript) {
  Check({
      {u"{\\rtf1 x{\\up6\\fs16 2} y{\\dn6\\fs16 i}\\par}", P("x<sup>2</sup> y<sub>i</sub>")},
      {u"{\\rtf1\\fs28 x{\\up6\\fs20 2}\\par}",
       P("<span style=\"font-size:14pt;\">x</span><sup>2</sup>", "")},
      // the smaller size set before the shift, in a group or not: smaller
      // than the text before it all the same
      {u"{\\rtf1\\fs22 mc{\\fs16\\up6 2}\\par}",
       P("<span style=\"font-size:11pt;\">mc</span><sup>2</sup>")},
      {u"{\\rtf1\\fs22 mc\\fs16\\up6 2\\par}", P("<span style=\"font-size:11pt;\">mc</span><sup>2</sup>")},
      {u"{\\rtf1 mc\\up6\\fs16 2\\up0\\fs24  x\\par}",
       P("mc<sup>2</sup><span style=\"font-size:12pt;position:relative;top:0pt;;\"> x</span>")},
      // at the same size the text is only shifted, at its own size
      {u"{\\rtf1 x{\\up6 2}\\par}", P("x<span style=\"position:relative;top:-3pt;;\">2</span>")},
      {u"{\\rtf1\\fs20 x{\\dn4 2}\\par}",
       P("<span style=\"font-size:10pt;\">x</span><span style=\"font-size:10pt;position:relative;top:2pt;;\">2</span>")},
      // a raised run after another is compared with the text before both
      {u"{\\rtf1\\fs22 x{\\fs16\\up6 2}{\\fs16\\up6 3}\\par}",
       P("<span style=\"font-size:11pt;\">x</span><sup>2</sup><sup>3</sup>")},
      // no shift at a smaller size is no superscript either
      {u"{\\rtf1 x{\\fs16\\up0 2}\\par}", P("x<span style=\"font-size:8pt;position:relative;top:0pt;;\">2</span>")},
  });
}

// Word processors set the direction and the complex-script emphasis of
// every run: they apply to the text after the word, and "plain" ends them.
TEST(RTFConverter, DirectionAndComplexScriptEmphasisStayWithTheirText) {
  Check({
      {u"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard\\plain\\rtlch\\ab \\ltrch\\b Title\\par"
       u"\\pard\\plain {alpha beta }{\\rtlch\\ai \\ltrch\\i gamma}{ delta}\\par}",
       P("<span style=\"font-weight:bold;\">Title</span>", "font-family:Times;") +
           P("alpha beta <span style=\"font-style:italic;\">gamma</span> delta", "font-family:Times;")},
      // the text before the word keeps its direction, in the group or before it
      {u"{\\rtf1 a {\\rtlch b}\\par}", P("a <span style=\"direction:rtl;\">b</span>")},
      {u"{\\rtf1\\rtlch a \\ltrch b\\par}", P("<span style=\"direction:rtl;\">a </span>b")},
      // a word that changes nothing leaves the run whole
      {u"{\\rtf1 a\\ltrch b\\par}", P("ab")},
      // "plain" ends the complex-script emphasis with the rest
      {u"{\\rtf1\\rtlch\\ab\\ai x\\plain\\rtlch y\\par}",
       P("<span style=\"direction:rtl;font-style:italic;font-weight:bold;\">x</span><span style=\"direction:rtl;\">y</span>")},
  });
}

TEST(RTFConverter, ControlWords) {
  // The CSS of the text "x" after the words, or "" for a plain run.
  struct Word {
    String Words;
    std::string Css;
  };
  const Word words[] = {
      {u"\\b", "font-weight:bold;"},
      {u"\\b1", "font-weight:bold;"},
      {u"\\b\\b0", ""},
      {u"\\i", "font-style:italic;"},
      {u"\\i\\i0", ""},
      {u"\\caps", "text-transform:uppercase;"},
      {u"\\caps\\caps0", ""},
      {u"\\strike", "text-decoration:line-through;"},
      {u"\\strike\\strike0", ""},
      {u"\\embo", "text-shadow:-1px -1px white;"},
      {u"\\embo\\embo0", ""},
      {u"\\ul0", ""},
      {u"\\ul\\ulnone", ""},
      // underline and strike-through together, each switched on its own
      {u"\\ul\\strike", "text-decoration:underline line-through;"},
      {u"\\strike\\uldb", "text-decoration:underline line-through;"},
      {u"\\ul\\strike\\ul0", "text-decoration:line-through;"},
      {u"\\ulwave\\strike\\strike0", "text-decoration:underline;"},
      {u"\\fs21", "font-size:10pt;"},
      {u"\\dn6", "position:relative;top:3pt;;"},
      {u"\\up5", "position:relative;top:-2.5pt;;"},
      {u"\\cf1", "color:#ff0000;"},
      {u"\\cf1\\cf0", ""},
      {u"\\cf2", ""},  // an entry of 0 sets no colour
      {u"\\cf1\\cf2", ""},
      {u"\\cf1\\cf9", "color:#ff0000;"},
      {u"\\highlight3", "background-color:#0000ff;"},
      {u"\\highlight3\\highlight0", ""},
      {u"\\rtlch", "direction:rtl;"},
      {u"\\rtlch\\ltrch", ""},
      // complex-script emphasis shows on right-to-left runs only
      {u"\\rtlch\\ab\\ai", "direction:rtl;font-style:italic;font-weight:bold;"},
      {u"\\ab\\ai", ""},
      {u"\\rtlch\\ab\\ab0", "direction:rtl;"},
      {u"\\b\\i\\plain", ""},
      {u"\\f9", ""},
  };
  for (const Word& w : words) {
    const String rtf = u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}" +
                       w.Words + u" x\\par}";
    const std::string inner = w.Css.empty() ? "x" : "<span style=\"" + w.Css + "\">x</span>";
    EXPECT_EQ(Body(rtf), P(inner)) << StringToUTF8(w.Words);
  }
  // Paragraph words.
  const Word para[] = {
      {u"\\fi-360", "text-indent:-18pt;"},
      {u"\\li720", "margin-left:48px;"},
      {u"\\sb240\\sa120", "margin-bottom:8px;margin-top:16px;"},
      {u"\\sl360", "line-height:150%;"},
      {u"\\sl200", "line-height:100%;"},
      {u"\\sl-360", "line-height:150%;"},
      {u"\\sl-240", "line-height:100%;"},
      {u"\\sl0", "line-height:normal;"},
      {u"\\sl240", "line-height:normal;"},
      {u"\\sl1000", "line-height:normal;"},
      {u"\\qj", "text-align:justify;"},
      {u"\\ql", "text-align:left;"},
      {u"\\cbpat1", "background-color:#ff0000;"},
      {u"\\cbpat1\\cbpat0", ""},
  };
  for (const Word& w : para) {
    const String rtf = u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\pard" + w.Words + u" x\\par}";
    EXPECT_EQ(Body(rtf), P("x", w.Css)) << StringToUTF8(w.Words);
  }
  Check({
      {u"{\\rtf1 \\u-4064?\\par}", P("&#61472;")},
      {u"{\\rtf1 \\u8364?abc\\par}", P("&#8364;abc")},
      {u"{\\rtf1 \\u8364\\'80abc\\par}", P("&#8364;abc")},
      {u"{\\rtf1\\uc0 \\u8364?abc\\par}", P("&#8364;?abc")},
      {u"{\\rtf1\\uc2 \\u8364\\'80?abc\\par}", P("&#8364;abc")},
      // A character outside the basic plane: one reference.
      {u"{\\rtf1 \\u-10179?\\u-8704?x\\par}", P("&#128512;x")},
      {u"{\\rtf1 \\u55357?\\u56832?x\\par}", P("&#128512;x")},
      {u"{\\rtf1 \\uc0 \\u55357\\uc1 \\u56832\\'3fx\\par}", P("&#128512;x")},
      // Unpaired halves.
      {u"{\\rtf1 \\u-10179?x\\u-8704?\\par}", P("&#65533;x&#65533;")},
      {u"{\\rtf1 \\u-10179?\\u-10179?\\u-8704?\\par}", P("&#65533;&#128512;")},
      {u"{\\rtf1 \\u-10179?\\u8364?\\par}", P("&#65533;&#8364;")},
  });
}

TEST(RTFConverter, CodePages) {
  Check({
      // Plain bytes read in the document's code page.
      {u"{\\rtf1\\ansi\\ansicpg1251 \xC0\x80\\par}", P("\xD0\x90\xD0\x82")},
      {u"{\\rtf1\\ansi \x80\xE9\\par}", P("&euro;\xC3\xA9")},
      {u"{\\rtf1\\ansicpg1251 \\'c0\\par}", P("\xD0\x90")},
      // Characters already decoded pass through.
      {u"{\\rtf1\\ansicpg1251 \u4E2D\\par}", P("\xE4\xB8\xAD")},
      // A font's charset decides its escapes until the group ends.
      {u"{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial Cyr;}{\\f1\\fcharset2 Symbol;}}"
       u"{\\f0 \\'c0}\\'c0{\\f1 \\'61}\\'61\\par}",
       P("<span style=\"font-family:'Arial Cyr';\">\xD0\x90</span>\xC3\x80<span style=\"font-family:'Symbol';\">"
         "\xCE\xB1</span>a")},
      // "lang" with a code page the platform lacks keeps the current one.
      {u"{\\rtf1\\ansicpg1251\\lang1081 \\'c0\\par}", P("\xD0\x90")},
      {u"{\\rtf1\\lang1049 \\'c0\\plain\\'c0\\par}", P("\xD0\x90\xC3\x80")},
      {u"{\\rtf1\\ansicpg-64285 \\'c0\\par}", P("\xD0\x90")},  // 1251 in the low 16 bits
      // A no-break space stays one before a letter in a double-byte code page.
      {u"{\\rtf1\\ansi\\ansicpg936 a\\~b\\~\\par}", P("a&nbsp;b&nbsp;")},
  });
  for (const char16_t* rtf : {u"{\\rtf1\\ansicpg99999 text}", u"{\\rtf1\\ansicpg99999 \\'c0}",
                              u"{\\rtf1{\\fonttbl{\\f0\\fcharset78 Osaka;}}\\f0 \\'82\\'a0}"}) {
    try {
      RTFtoHTML(rtf);
      ADD_FAILURE() << "no error for " << StringToUTF8(rtf);
    } catch (const EEncodingError& e) {
      EXPECT_EQ(e.Message(), u"Invalid code page");
    }
  }
}

TEST(RTFConverter, FontNamesCannotLeaveTheirQuotes) {
  const String html = RTFtoHTML(
      u"{\\rtf1{\\fonttbl{\\f0 Ev'il\"</style><b>{\\*\\falt x};}}\\deff0\\pard\\f0 x\\par}");
  EXPECT_EQ(StringToUTF8(html.substr(html.find(kFrameStart))),
            "<div class=\"part docbody\">" +
                P("<span style=\"font-family:'Evil/styleb';\">x</span>", "font-family:Evil/styleb;") + "</div>");
  EXPECT_NE(html.find(u".docbody {font-family: 'Evil/styleb'}"), String::npos);
}

TEST(RTFConverter, BadInputEndsQuietly) {
  const char16_t* const inputs[] = {
      u"",  u"{", u"}", u"}}}x", u"{\\rtf1 a", u"{\\rtf1 a\\", u"{\\rtf1 a\\'", u"{\\rtf1 a\\'4",
      u"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x", u"{\\rtf1{\\field{\\*\\fldinst", u"{\\rtf1{\\fonttbl{\\f0 A",
      u"{\\rtf1{\\colortbl;\\red", u"{\\rtf1{\\stylesheet{\\s1", u"{\\rtf1{\\*", u"{\\rtf1{\\*\\htmltag <b",
      u"{\\rtf1\\u", u"{\\rtf1\\u-10179", u"{\\rtf1{\\info{", u"{\\*}", u"{\\*{}}", u"\\*\\x}}",
      u"{\\rtf1\\trowd\\cellx100 a\\cell\\row}", u"{\\rtf1\\intbl a\\cell b\\cell\\row}",
      u"{\\rtf1\\sl2147483647\\u-2147483648\\fs-2147483648\\cf-2147483648\\li2147483647\\fi-2147483648"
      u"\\up-2147483648\\dn-2147483648\\brdrw-2147483648\\margl-2147483648\\ansicpg-2147483648\\uc-2147483648"
      u"\\highlight2147483647\\cbpat-2147483648\\brdrcf2147483647\\cellx-2147483648 x}",
      u"{\\rtf1{\\colortbl\\red2147483647\\green-2147483648\\blue-1;}\\cf1 x}",
  };
  for (const char16_t* in : inputs) EXPECT_NO_THROW(RTFtoHTML(in)) << StringToUTF8(in);
  // Unbalanced braces end nothing early; a NUL ends the text.
  EXPECT_EQ(Body(u"}}{\\rtf1 a\\par}}}b\\par"), P("a") + P("b"));
  static constexpr char16_t kNul[] = u"{\\rtf1 a\\par b\0 c\\par}";
  EXPECT_EQ(Body(String(kNul, std::size(kNul) - 1)), P("a") + P("b"));
  EXPECT_EQ(Body(u"{\\rtf1\\sl-2147483648 x\\par}"), P("x", "line-height:894784853%;"));
  EXPECT_EQ(Body(u"{\\rtf1 \\u-2147483648?x\\par}"), P("&#65533;x"));
}

TEST(RTFConverter, BinaryDataIsNeverReadAsRTF) {
  Check({
      // In a skipped destination, in an object's data, in the text: braces
      // and backslashes in the data neither show nor end groups.
      {u"{\\rtf1\\pard One {\\*\\blob\\bin5 {}}\\}} two.\\par}", P("One&nbsp; two.")},
      {u"{\\rtf1\\pard Three {\\object{\\*\\objdata\\bin4 }{\\b}}{\\b four.}\\par}",
       P("Three <span style=\"font-weight:bold;\">four.</span>")},
      {u"{\\rtf1\\pard Five {\\b\\bin3 {{{} six.\\par}", P("Five  six.")},
      // A count past the end takes what is left; a bare word takes nothing.
      {u"{\\rtf1\\pard a\\bin b\\par}", P("ab")},
      {u"{\\rtf1\\pard a\\bin99 b\\par}", P("a")},
  });
}

TEST(RTFConverter, DeepAndLongInputsNeedNoRecursion) {
  String deep(100000, u'{');
  deep += u"\\b x";
  deep += String(100000, u'}');
  deep += u"y";
  EXPECT_EQ(Body(u"{\\rtf1" + deep + u"}"), P("<span style=\"font-weight:bold;\">x</span>y"));
  String open = u"{\\rtf1" + String(100000, u'{') + u"z";
  EXPECT_EQ(Body(open), P("z"));
  String words = u"{\\rtf1";
  for (int i = 0; i < 50000; ++i) words += u"\\b\\i0\\fs20\\qc\\cf0\\f0\\unknown ";
  words += u"x\\par}";
  EXPECT_EQ(Body(words), P("<span style=\"font-size:10pt;font-weight:bold;\">x</span>", "text-align:center;"));
}

// Documents written by a word processor from the HTML in tests/data/rtf/source.
TEST(RTFConverter, WordProcessorFiles) {
  const String dir = UTF8ToString(HT_TEST_DATA "/rtf/");
  struct Case {
    const char16_t* File;
    std::vector<std::string> Parts;
  } cases[] = {
      {u"formatting.rtf",
       {"@page {margin: 38px 38px 38px 76px;}.docbody {font-family: 'Liberation Serif'}",
        "<span style=\"font-family:'Liberation Serif';font-size:24pt;font-weight:bold;\">A short heading</span>",
        "Plain text with <span style=\"font-weight:bold;\">bold</span>, <span style=\"font-style:italic;\">italic"
        "</span>, <span style=\"text-decoration:underline;\">underlined</span> and <span style=\"text-decoration:"
        "line-through;\">struck</span> words.",
        "text-align:center;\"><span style=\"color:#c00000;\">Red centred text</span>",
        "margin-left:76px;margin-top:0px;text-align:right;text-indent:0pt;\">Right aligned",
        "H<span style=\"position:relative;top:1pt;;\">2</span>O",
        "<span style=\"font-family:'Courier New';font-size:9pt;\">Monospaced small text</span>",
        "Curly &#8220;quotes&#8221;, an em dash &#8212; and an en dash &#8211; and a bullet &#8226;."}},
      {u"languages.rtf",
       {">&#1056;&#1091;&#1089;&#1089;&#1082;&#1080;&#1081; &#1090;",
        "Fran&#231;ais : caf&#233;, na&#239;ve, &#339;uvre, &#8364;42.",
        "&#20013;&#25991;&#25991;&#26412;", "Emoji outside the basic plane: &#128512; and math &#120120;.",
        "A link to <a href=\"http://example.org/a?b=1&amp;c=2\"><span style=\"color:#000080;text-decoration:"
        "underline;\">the example site</span></a> in the middle.</p>"}},
      {u"tablelist.rtf",
       {">Before the list.</p><ul class=\"MsoNormal\" style=\"list-style-type: disk;\"><li class=\"MsoNormal\" "
        "style=\"line-height:115%;margin-bottom:0px;margin-left:28.33px;margin-top:0px;text-align:left;\">First item"
        "</li>",
        ">Second item<ul class=\"MsoNormal\" style=\"list-style-type: disk;\"><li ",
        "margin-left:76.33px;margin-top:0px;text-align:left;\">Nested item</li></ul><li ",
        ">Third item</li></ul><ul class=\"MsoNormal\" style=\"list-style-type: decimal;\"><li ", ">Two</li></ul>",
        "<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ><tr><td style=\"border-bottom:"
        "solid #808080 1px;;border-left:solid #808080 1px;;border-right:solid #808080 1px;;border-top:solid #808080 "
        "1px;;\" width=\"58\"><p class=\"MsoNormal\" style=\"text-align:left;\">Cell A1</p></td>",
        "<tr><td colspan=\"2\" ", "Wide cell</p></td></tr></table>", ">After the table.</p></div>"}},
      {u"pictures.rtf",
       {"<img src=\"data:image/bitmap;base64,iVBORw0KGgo", "width=\"80\" height=\"40\"/> after it.</p>",
        ">One<ul class=\"MsoNormal\" style=\"list-style-type: lower-alpha;\"><li ", ">One b</li></ul><li ",
        "<tr><td rowspan=\"2\" ", ">Tall</p></td><td ", "<tr><td colspan=\"2\" ", ">Wide bottom</p></td></tr></table>"}},
  };
  for (const Case& c : cases) {
    const std::string html = StringToUTF8(TRTFParser::ConvertFile(dir + c.File, {}, nullptr));
    for (const std::string& part : c.Parts)
      EXPECT_NE(html.find(part), std::string::npos) << StringToUTF8(c.File) << ": " << part;
  }
}

TEST(RTFConverter, FilesAndStreams) {
  const String dir = UTF8ToString(HT_TEST_DATA "/rtf/");
  EXPECT_THROW(TRTFParser::ConvertFile(dir + u"missing.rtf", {}, nullptr), EFOpenError);
  const std::string bytes = "{\\rtf1\\ansi\\ansicpg1251 \xC0\\par}";
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
  const String html = TRTFParser::ConvertStream(s);
  EXPECT_TRUE(html.ends_with(u"<div class=\"part docbody\"><p class=\"MsoNormal\" style=\"\">\u0410</p></div>"));
}

// A long document's body: paragraphs with escapes, a raw byte above ASCII
// and a surrogate pair in each, so the streamed pieces cut through them.
std::string LongBody(int Paragraphs) {
  std::string s;
  for (int i = 0; i < Paragraphs; ++i)
    s += "\\pard\\sa120 {\\b caf\\'e9} na\xEFve \\u-10179?\\u-8694? text " + std::to_string(i) + "\\par\n";
  return s;
}

// The streamed conversion of a file's bytes hands on exactly the UTF-8 of
// the String conversion, as it goes where nothing later can change what
// it wrote; the file and stream entry points read the same bytes.
TEST(RTFConverter, StreamedBytesAreTheStringConversion) {
  const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}\\margl1440\n";
  const std::string body = LongBody(2000);
  enum THeld { Streamed, Whole, FromTheMark };
  const struct {
    const char* Name;
    std::string Rtf;
    THeld Held;
  } cases[] = {
      {"plain", head + body + "}", Streamed},
      {"a pair's high half ends the text", head + body + "\\u-10179?}", Streamed},
      {"a note in the middle", head + body + "x{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n\\par}\\par\n" + body + "}", FromTheMark},
      {"margins after the text", head + body + "\\margl2880 \\par}", Whole},
      {"default font after the text", head + body + "\\deff1 \\par}", Whole},
      {"font table after the text", head + body + "{\\fonttbl{\\f2 Other;}}}", Whole},
      {"background after the text",
       head + body + "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}}}", Whole},
      {"short", "{\\rtf1 a\\par}", Streamed},
      {"empty", "", Streamed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const String whole = RTFtoHTML(Latin1ToString(c.Rtf));
    const std::string expected = StringToUTF8(whole);
    TRTFParser p(std::string_view(c.Rtf), TRTFParser::TOneShot{});
    std::string streamed;
    size_t pieces = 0;
    p.ParseTo([&](std::string_view S) {
      streamed += S;
      ++pieces;
    });
    EXPECT_EQ(streamed, expected);
    switch (c.Held) {
      case Streamed:
        EXPECT_LT(p.MostHeld(), 65536u);
        if (whole.size() > 100000) {
          EXPECT_GT(pieces, 100u);
        }
        break;
      case Whole:
        EXPECT_EQ(p.MostHeld(), whole.size());
        break;
      case FromTheMark:
        EXPECT_GT(p.MostHeld(), whole.size() / 3);
        EXPECT_LT(p.MostHeld(), whole.size() * 2 / 3);
        break;
    }
    TMemoryStream s;
    s.WriteBuffer(c.Rtf.data(), static_cast<int64_t>(c.Rtf.size()));
    s.SetPosition(0);
    EXPECT_EQ(TRTFParser::ConvertStream(s), whole);
  }
  // The late words took effect: the block written first was replaced.
  size_t n = 0;
  RTFBytesToUTF8(head + body + "\\margl2880 \\par}", [&](std::string_view S) {
    if (n++ == 0) {
      EXPECT_NE(S.find("@page {margin: 96px 120px 96px 192px;}"), std::string_view::npos);
    }
  });
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

using namespace rtftest;

TEST(RTFConverter, BordersAndCellShading) {
  TRTFParser p(u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}}");
  p.Parse();
  TCSSStyleSet css;
  TRTFBorder b;
  for (const char16_t* w : {u"brdrt", u"brdrs", u"brdrw30", u"brdrcf1", u"brdrl", u"brdrdb", u"brdrb", u"brdrdot",
                            u"brdrnone", u"clbrdrr", u"brdrdash", u"brdrcf9"}) {
    const String word(w);
    const size_t digits = word.find_first_of(u"0123456789");
    const int32_t n = digits == String::npos ? -1 : std::stoi(StringToUTF8(word.substr(digits)));
    EXPECT_TRUE(p.ParagraphControl(word.substr(0, digits), n, css, b)) << StringToUTF8(word);
  }
  EXPECT_EQ(b.BorderIndex, 1);
  EXPECT_EQ(b.BorderStyle[2], u"dotted");  // the style word stays at width 0
  EXPECT_EQ(b.BRColor(0), 0xFFFF0000u);
  EXPECT_EQ(b.BRColor(1), 0xFF000000u);  // none given: black
  b.ApplyBorderStyle(css);
  EXPECT_EQ(css.AsString(),
            u"border-left:solid #000000 2px;;border-right:solid #000000 1px;;border-top:solid #ff0000 2px;;");
  TRTFBorder copy;
  copy.BorderIndex = 3;
  copy.Assign(b);
  EXPECT_EQ(copy.BorderIndex, 3);
  EXPECT_EQ(copy.BorderWidth[0], 2);
  copy.Clear();
  EXPECT_EQ(copy.BorderWidth[0], 0);
  EXPECT_EQ(copy.BorderColor[0], 0xFFFF0000u);
  TCSSStyleSet none;
  copy.ApplyBorderStyle(none);
  EXPECT_EQ(none.Count(), 0);
  // Cell shading: "clcbpat" only where there is none yet, "clcfpat" always.
  TCSSStyleSet cell;
  EXPECT_TRUE(p.ParagraphControl(u"clcbpat", 2, cell, b));
  EXPECT_TRUE(p.ParagraphControl(u"clcbpat", 1, cell, b));
  EXPECT_EQ(cell.GetValue(u"background-color"), u"#0000ff");
  EXPECT_TRUE(p.ParagraphControl(u"clcfpat", 1, cell, b));
  EXPECT_EQ(cell.GetValue(u"background-color"), u"#ff0000");
  // Table alignment words only act inside a row definition.
  EXPECT_FALSE(p.ParagraphControl(u"trqc", -1, cell, b));
}

TEST(RTFConverter, TableRowsAreRecorded) {
  TRTFParser p(u"{\\rtf1\\trowd\\trqc\\qc\\clvmrg\\clftsWidth3\\clwWidth2000\\cellx1440\\cellx2880"
               u"\\pard\\intbl a\\cell b\\cell\\row after\\par}");
  p.Parse();
  const TRTFParaList& list = p.Paragraphs();
  ASSERT_EQ(list.Count(), 5);
  const TRTFPara* row = list.GetPara(0);
  EXPECT_TRUE(row->IsRow);
  EXPECT_TRUE(row->Style->InTable);
  EXPECT_EQ(row->TableAlign, u"center");
  ASSERT_EQ(row->Row.size(), 3u);  // a zeroed definition after the last "cellx"
  EXPECT_TRUE(row->Row[0].VMerged);
  EXPECT_EQ(row->Row[0].WidthUnit, 3);
  EXPECT_EQ(row->Row[0].Width, 2000);
  EXPECT_EQ(row->Row[0].ColPos, 96);
  EXPECT_EQ(row->Row[0].Style.AsString(), u"text-align:center;");
  EXPECT_EQ(row->Row[1].ColPos, 192);
  EXPECT_EQ(row->Row[2].ColPos, 0);
  EXPECT_EQ(list.GetPara(1)->HTML(), u"a");
  EXPECT_TRUE(list.GetPara(1)->Style->IsCellEnd);
  EXPECT_TRUE(list.GetPara(1)->Style->InTable);
  EXPECT_EQ(list.GetPara(1)->Style->Para.AsString(), u"");  // the cell's words went to its definition
  EXPECT_TRUE(list.GetPara(3)->Style->IsRowEnd);
  EXPECT_EQ(list.GetPara(3)->HTML(), u"");
  EXPECT_FALSE(list.GetPara(4)->Style->InTable);
  EXPECT_EQ(list.GetPara(4)->HTML(), u"after");
  // The merged first cell writes nothing; the second has the width left of
  // its edge.
  EXPECT_EQ(StringToUTF8(p.Body()),
            "<div class=\"part docbody\"><table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" "
            " align=\"center\"><tr><td width=\"59\">" + P("b") + "</td></tr></table>" + P("after") + "</div>");
}

}  // namespace
}  // namespace ht
