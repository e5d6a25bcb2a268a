// The work of a conversion grows with its input and no faster: the bytes
// allocated (every one of them written at least once), the number of
// allocations and the most memory held at once, counted with a replacement
// of operator new for a document and for the same document four times
// over. A step that copies the text written so far for each new paragraph
// shows as a ratio near 16 instead of 4.
#include <gtest/gtest.h>

#include <string>

#include "base/stream.h"
#include "htrtf/htrtf.h"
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
