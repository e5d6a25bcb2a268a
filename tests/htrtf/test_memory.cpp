// The work of a conversion grows with its input and no faster: the bytes
// allocated (every one of them written at least once), the number of
// allocations and the most memory held at once, counted with a replacement
// of operator new for a document and for the same document four times
// over. A step that copies the text written so far for each new paragraph
// shows as a ratio near 16 instead of 4.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stream.h"
#include "htrtf/docxtree.h"
#include "htrtf/htrtf.h"
#include "htutils/textfile.h"
#include "support/alloc_counter.h"
#include "ziptestwriter.h"

namespace ht {
namespace {

// Paragraphs with character formatting and escapes, a list, a table row
// and (with Notes) a footnote, Units times; the bytes of a file.
std::string Document(size_t Units, bool Notes = true) {
  std::string s =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fcharset204 Arial Cyr;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext \\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n";
  for (size_t i = 0; i < Units; ++i) {
    s += "\\pard\\sa120 The {\\b engine} reads {\\i\\cf1 rich} text, caf\\'e9 \\u8364? and "
         "{\\f1 \\'cf\\'f0\\'e8} with  two  spaces.\\par\n"
         "\\pard\\ls1\\ilvl0\\li720\\fi-360 an item of the list\\par\n"
         "\\trowd\\cellx3000\\cellx6000\\pard\\intbl one\\cell two\\cell\\row\n";
    if (Notes) s += "\\pard a note{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} the note text\\par}\\par\n";
  }
  return s + "}";
}

struct TWork {
  double Bytes, Calls, Peak, Output;
};

TWork Convert(size_t Units) {
  const String rtf = Latin1ToString(Document(Units));
  htest::TAllocCount count;
  const size_t output = RTFtoHTML(rtf).size();
  return {static_cast<double>(count.Bytes()), static_cast<double>(count.Calls()), static_cast<double>(count.Peak()),
          static_cast<double>(output)};
}

TEST(RTFMemory, WorkGrowsLinearlyWithTheDocument) {
  const TWork one = Convert(500), four = Convert(2000);
  // The output is four times as long; so is every measure of work, give or
  // take the fixed start (tables, the frame) and the allocator's rounding.
  EXPECT_NEAR(four.Output / one.Output, 4.0, 0.05);
  const struct {
    const char* Name;
    double Ratio;
  } ratios[] = {{"bytes allocated", four.Bytes / one.Bytes},
                {"allocations", four.Calls / one.Calls},
                {"memory held at once", four.Peak / one.Peak}};
  for (const auto& r : ratios) {
    SCOPED_TRACE(r.Name);
    EXPECT_GT(r.Ratio, 3.5);
    EXPECT_LT(r.Ratio, 4.6);
  }
}

// A conversion writes each paragraph as it ends (a list item once the
// next item is read, a table once it ends) into an output sized from the
// input read so far: the most memory held is the output and little more.
// Holding every paragraph to the end gives about 2.4 times the output.
TEST(RTFMemory, HeldMemoryStaysNearTheOutput) {
  const TWork w = Convert(500);
  EXPECT_LT(w.Peak, 1.6 * w.Output * sizeof(Char));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// The most memory a streamed conversion of a file's bytes holds at once:
// neither a UTF-16 copy of the input (twice its size) nor the whole output,
// so it does not grow with the document.
double StreamedPeak(const std::string& Rtf) {
  htest::TAllocCount count;
  size_t output = 0;
  RTFBytesToUTF8(Rtf, [&](std::string_view S) { output += S.size(); });
  EXPECT_GT(output, Rtf.size() / 2);
  return static_cast<double>(count.Peak());
}

TEST(RTFMemory, StreamedConversionHoldsLittleOfItsInputOrOutput) {
  const std::string one = Document(500, false), four = Document(2000, false);
  const double peakOne = StreamedPeak(one), peakFour = StreamedPeak(four);
  EXPECT_LT(peakFour, 1.25 * peakOne);
  EXPECT_LT(peakFour, 0.5 * static_cast<double>(four.size()));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A large deflated entry is allocated once, at its declared size: the
// bytes allocated for it are its own and the input pieces, not a doubling
// growth or a second buffer it is copied from.
TEST(ZipMemory, LargeEntryAllocatedOnceAtItsSize) {
  std::string text;
  for (int i = 0; text.size() < 3000000; ++i) text += "line " + std::to_string(i) + " of a large part\n";
  testzip::Entry entry;
  entry.Name = "large.xml";
  entry.Data = text;
  const std::string bytes = testzip::Zip({entry});
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  TZipFile zip;
  zip.Open(&stream, zmRead);
  TBytes out;
  htest::TAllocCount count;
  zip.Read(u"large.xml", out);
  ASSERT_EQ(out.size(), text.size());
  EXPECT_LT(static_cast<double>(count.Bytes()), 1.05 * static_cast<double>(text.size()));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// A document of Paragraphs paragraphs of formatted runs, with a table
// every tenth one; the bytes of document.xml.
std::string DocumentXml(int Paragraphs) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document xmlns:w=\"w\"><w:body>";
  for (int i = 0; i < Paragraphs; ++i) {
    s += "<w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00B2\"><w:pPr><w:jc w:val=\"both\"/></w:pPr>"
         "<w:r><w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr><w:t>The engine reads rich text</w:t></w:r>"
         "<w:r><w:t xml:space=\"preserve\"> and writes &amp; plain markup </w:t></w:r></w:p>";
    if (i % 10 == 0)
      s += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc>"
           "<w:tc><w:p><w:r><w:t>two</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  }
  return s + "</w:body></w:document>";
}

// The most memory a conversion holds, over the bytes of its document part:
// the part, its tree and the HTML (measured about 7). A tree of general XML
// nodes alone holds about eleven times its part, a UTF-16 copy of the part
// two more, and a copy of the HTML at the end more again.
TEST(DOCXMemory, ConversionHoldsAFewTimesItsDocumentPart) {
  for (int paragraphs : {500, 2000}) {
    const std::string xml = DocumentXml(paragraphs);
    testzip::Entry entry;
    entry.Name = "word/document.xml";
    entry.Data = xml;
    const std::string zip = testzip::Zip({entry});
    TMemoryStream stream;
    stream.WriteBuffer(zip.data(), static_cast<int64_t>(zip.size()));
    stream.SetPosition(0);
    size_t peak = 0, html = 0;
    {
      htest::TAllocCount count;
      html = TDOCXConverter::ConvertStream(stream, nullptr).size();
      peak = count.Peak();
    }
    const double ratio = static_cast<double>(peak) / static_cast<double>(xml.size());
    EXPECT_GT(html, xml.size() / 4);
    EXPECT_LT(ratio, 8.0) << paragraphs << " paragraphs: peak " << peak << " for " << xml.size();
  }
}

// The UTF-8 conversion writes the HTML once, as bytes: no UTF-16 form is
// allocated (bytes allocated and peak within half the HTML of the String
// conversion's, which holds the text alone; going through the text adds
// the HTML again). The pages each touches (the UTF-8 one about the HTML's
// own fewer: two bytes a unit there, one here) are the kernel's count: the
// docx and docx-utf8 cold rows of bench/bench_docx.cpp show them.
TEST(DOCXMemory, UTF8ConversionWritesHalfThePages) {
  const std::string xml = DocumentXml(2000);
  testzip::Entry entry;
  entry.Name = "word/document.xml";
  entry.Data = xml;
  const std::string zip = testzip::Zip({entry});
  size_t peak[2] = {}, allocated[2] = {}, html[2] = {};
  for (const bool utf8 : {false, true}) {
    TMemoryStream stream;
    stream.WriteBuffer(zip.data(), static_cast<int64_t>(zip.size()));
    stream.SetPosition(0);
    htest::TAllocCount count;
    TDOCXConverter c(utf8);
    c.ParseStream(stream);
    peak[utf8] = count.Peak();
    allocated[utf8] = count.Bytes();
    html[utf8] = utf8 ? c.TakeUTF8().size() : StringToUTF8(c.TakeHTML()).size();
  }
  EXPECT_EQ(html[true], html[false]);
  EXPECT_GT(html[true], xml.size() / 4);
  EXPECT_LT(peak[true], peak[false] + html[true] / 2) << "peaks " << peak[false] << " " << peak[true];
  EXPECT_LT(allocated[true], allocated[false] + html[true] / 2)
      << "allocated " << allocated[false] << " " << allocated[true];
}

// A picture is encoded into the HTML a few lines at a time: converting a
// package of a 1 MB picture holds the picture and the HTML's reserve (one
// and a half times the package, two bytes a unit) that its encoding is
// written into: 4.2 times the picture; a whole encoding beside the output
// (2.7 MB as UTF-16) made it 6.9.
TEST(DOCXMemory, PictureEncodedWithoutAWholeCopy) {
  std::string picture(1 << 20, '\0');
  uint32_t seed = 71;
  for (char& c : picture) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  std::vector<testzip::Entry> entries(3);
  entries[0].Name = "word/document.xml";
  entries[0].Data = "<w:document><w:body><w:p><w:r><w:pict><v:shape><v:imagedata r:id=\"rId1\"/></v:shape></w:pict>"
                    "</w:r></w:p></w:body></w:document>";
  entries[1].Name = "word/_rels/document.xml.rels";
  entries[1].Data = "<Relationships><Relationship Id=\"rId1\" Target=\"media/p.bin\"/></Relationships>";
  entries[2].Name = "word/media/p.bin";
  entries[2].Data = picture;
  entries[2].Method = 0;
  const std::string zip = testzip::Zip(entries);
  TMemoryStream stream;
  stream.WriteBuffer(zip.data(), static_cast<int64_t>(zip.size()));
  stream.SetPosition(0);
  UTF8String html;
  size_t peak = 0;
  {
    htest::TAllocCount count;
    TDOCXConverter c(true);
    c.ParseStream(stream);
    html = c.TakeUTF8();
    peak = count.Peak();
  }
  EXPECT_NE(html.find("base64," + StringToUTF8(BytesToBase64(picture)) + "\""), std::string::npos);
  EXPECT_LT(static_cast<double>(peak) / static_cast<double>(picture.size()), 5.0) << "peak " << peak;
}

// The tree of a document part, beside the part's own bytes, takes less
// than a quarter more than the part (measured 1.11): 20 bytes a node, the
// tree found from the node's page, nothing for attributes written plainly.
// Nodes of 28 bytes (the name's pointer, which led to the tree, and the
// first child's index) gave 1.39, of 32 bytes 1.56; nodes of pointers (64
// bytes with the parent's pointer to them) and attributes kept as views
// (24 bytes each) about three times the part. A cold conversion pays a
// page fault for each page of it.
TEST(DOCXMemory, TreeTakesAboutItsPart) {
  const std::string xml = DocumentXml(2000);
  size_t peak = 0, elements = 0;
  {
    htest::TAllocCount count;
    const docx::TDocxTree tree(xml);
    peak = count.Peak();
    elements = tree.Elements();
  }
  EXPECT_GT(elements, 20000u);
  const double ratio = static_cast<double>(peak - xml.size()) / static_cast<double>(xml.size());
  EXPECT_LT(ratio, 1.25) << "tree " << peak - xml.size() << " for " << xml.size();
}

}  // namespace
}  // namespace ht
