/*
 * Checks the document converter registry with fakes in place of real converters. Each fake returns
 * a string holding its tag, the entry point used and the file name or stream size, so one
 * comparison shows which converter was picked and what reached it. The registry is reached through
 * static calls and so is shared by all tests here; the fixture clears it after each one. Within a
 * test the order of registrations and calls matters, because later expectations build on the
 * entries and qualifier calls left by earlier ones.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htcanvas/bitmapdata.h"
#include "htcanvas/converters.h"
#include "htutils/faststring.h"

namespace ht {
namespace {

// The fakes return these addresses from DocumentClass, and the tests hand the same addresses to
// UnRegisterConverter to select the entry to drop.
const TClass kRtfDocument(u"TRtfDocument", nullptr);
const TClass kTxtDocument(u"TTxtDocument", nullptr);
const TClass kOtherDocument(u"TOtherDocument", nullptr);

// Answers with its tag and the call it received, so a test sees which
// converter ran and how.
class TFakeConverter : public IHtDocumentConverter {
 public:
  TFakeConverter(String ATag, const TClass* AClass) : Tag(std::move(ATag)), Class(AClass) {}
  // Never opens the file, so tests can pass paths that don't exist and still get a result.
  String FiletoHTML(const String& AFileName, const THtConverterOptions& O) override {
    Check(O);
    return Tag + u":file:" + AFileName;
  }
  String StreamtoHTML(TStream& S, const THtConverterOptions& O) override {
    Check(O);
    return Tag + u":html:" + IntToStr(S.Size());
  }
  String StreamtoText(TStream& S, const THtConverterOptions& O, const THtTextCallback& OnText) override {
    Check(O);
    // Tests may pass a null callback. The partial text goes out before the Fail check, so a
    // failing conversion can already have delivered text.
    if (OnText) {
      TFastString part;
      part.Add(u"partial");
      OnText(nullptr, part);
    }
    if (Fail) throw Exception(u"converter failed");
    return Tag + u":text:" + IntToStr(S.Size());
  }
  const TClass* DocumentClass() override { return Class; }

  // The tests pass no options of their own, so each option byte must arrive as zero. EXPECT
  // records a mismatch and lets the conversion continue.
  static void Check(const THtConverterOptions& O) {
    for (uint8_t b : O.Bytes) EXPECT_EQ(b, 0);
  }
  String Tag;
  const TClass* Class;
  bool Fail = false;
};

// Recognises streams that start with "{\rtf"; counts its calls.
class TFakeQualifier : public IHtDocumentFormatQualifier {
 public:
  String GetFormat(TStream& S) override {
    // Counted before the throw, so failing calls are included.
    ++Calls;
    if (Throw) throw Exception(u"qualifier failed");
    // Zero-filled so that a stream shorter than five bytes leaves NULs at the end and simply fails
    // the comparison.
    char head[5] = {};
    S.SetPosition(0);
    S.Read(head, 5);
    // Rewinds so that whoever uses the stream next starts at its first byte, not after the
    // signature.
    S.SetPosition(0);
    return std::string(head, 5) == "{\\rtf" ? u"RTF" : u"";
  }
  int Calls = 0;
  bool Throw = false;
};

class ConverterRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running in parallel out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("htconv_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Without this, entries and qualifiers would survive into the next test and break its counts
    // and its empty-registry expectations.
    THtDocumentConverter::FreeRegistry();
    std::filesystem::remove_all(dir);
  }
  String MakeFile(const std::string& Name, const std::string& Content) {
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the path is returned. Binary mode keeps the byte count exact, which the size checks rely on.
    std::ofstream(dir / Name, std::ios::binary) << Content;
    return UTF8ToString((dir / Name).string());
  }
  // Only builds the path; nothing is created.
  String Missing(const std::string& Name) { return UTF8ToString((dir / Name).string()); }

  std::filesystem::path dir;
};

TEST_F(ConverterRegistry, EmptyRegistryConvertsNothing) {
  TMemoryStream s;
  // Gives the stream four bytes, so the empty results below come from the empty registry and not
  // from empty input.
  s.WriteUInt32(1);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 0);
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"RTF"), nullptr);
  EXPECT_EQ(THtDocumentConverter::ImageConverter(), nullptr);
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(s), u"");
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u""), u"");
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u"RTF"), u"");
  EXPECT_EQ(THtDocumentConverter::StreamtoText(s, nullptr), u"");
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(Missing("a.rtf")), u"");
  EXPECT_EQ(THtDocumentConverter::FiletoText(Missing("a.txt"), nullptr), u"");
  EXPECT_THROW(THtDocumentConverter::Converters(0), EListError);
  // Passes by not throwing: removing from an empty registry is allowed.
  THtDocumentConverter::UnRegisterConverter(&kRtfDocument);
}

TEST_F(ConverterRegistry, RegistrationAndLookup) {
  auto rtf = std::make_shared<TFakeConverter>(u"rtf", &kRtfDocument);
  auto rtf2 = std::make_shared<TFakeConverter>(u"rtf2", &kRtfDocument);
  auto lower = std::make_shared<TFakeConverter>(u"lower", &kOtherDocument);
  auto txt = std::make_shared<TFakeConverter>(u"txt", &kTxtDocument);
  THtDocumentConverter::RegisterConverter(u"RTF", u".rtf", u"Rich text", rtf);
  THtDocumentConverter::RegisterConverter(u"TXT", u".txt", u"Text", txt);
  // The same FileType replaces the converter; a FileType differing only in
  // case is a second entry that lookup never reaches first.
  THtDocumentConverter::RegisterConverter(u"RTF", u".x", u"ignored", rtf2);
  THtDocumentConverter::RegisterConverter(u"rtf", u".rtf", u"lower", lower);
  ASSERT_EQ(THtDocumentConverter::ConverterCount(), 3);
  // Replacement swaps only the converter: entry 0 keeps the name and extension of its first
  // registration, and "ignored" and ".x" are dropped.
  EXPECT_EQ(THtDocumentConverter::Converters(0)->Name, u"Rich text");
  EXPECT_EQ(THtDocumentConverter::Converters(0)->FileExt, u".rtf");
  EXPECT_EQ(THtDocumentConverter::Converters(2)->FileType, u"rtf");
  // Lookup ignores case and takes the first match, so "rtf" finds entry 0 with rtf2, not the
  // lower-case entry at index 2.
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"rtf"), rtf2);
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"Rtf"), rtf2);
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"txt"), txt);
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"DOCX"), nullptr);
  EXPECT_EQ(THtDocumentConverter::GetConverter(u""), nullptr);

  // Unregistering removes the first entry of the class only; an unknown
  // class changes nothing.
  THtDocumentConverter::UnRegisterConverter(&kOtherDocument);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 2);
  THtDocumentConverter::UnRegisterConverter(&kOtherDocument);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 2);
  THtDocumentConverter::UnRegisterConverter(&kRtfDocument);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 1);
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"RTF"), nullptr);
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"TXT"), txt);
}

TEST_F(ConverterRegistry, FiletoHTMLChoosesFormatByName) {
  auto html = std::make_shared<TFakeConverter>(u"html", &kOtherDocument);
  auto rtf = std::make_shared<TFakeConverter>(u"rtf", &kRtfDocument);
  auto txt = std::make_shared<TFakeConverter>(u"txt", &kTxtDocument);
  auto qualifier = std::make_shared<TFakeQualifier>();
  THtDocumentConverter::RegisterConverter(u"HTML", u".html", u"HTML", html);
  THtDocumentConverter::RegisterConverter(u"TXT", u".txt", u"Text", txt);
  THtDocumentConverter::RegisterFormatQualifier(qualifier);

  // Listed extensions and ".htm" decide without reading the file.
  String htm = Missing("report.htm");
  // The file doesn't exist, so a result proves that the name alone decided.
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(htm), u"html:file:" + htm);
  String t = Missing("report.TxT");
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(t), u"txt:file:" + t);
  EXPECT_EQ(qualifier->Calls, 0);

  // Any other extension asks the content; without an answer the extension
  // as written is looked up.
  String doc = MakeFile("report.doc", "{\\rtf1 hello}");
  String rtfName = MakeFile("report.rtf", "plain");
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(doc), u"");  // RTF, not registered yet
  // Registered in lower case on purpose: the qualifier answers "RTF" and must still find it.
  THtDocumentConverter::RegisterConverter(u"rtf", u".rtf", u"Rich text", rtf);
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(doc), u"rtf:file:" + doc);
  // The content "plain" gets no answer from the qualifier, so the extension picks the converter.
  EXPECT_EQ(THtDocumentConverter::FiletoHTML(rtfName), u"rtf:file:" + rtfName);
  // Two calls for report.doc and one for report.rtf.
  EXPECT_EQ(qualifier->Calls, 3);
  // A missing file or a failing qualifier gives no format, never an error.
  EXPECT_EQ(THtDocumentConverter::GetFileFormat(Missing("none.doc")), u"");
  qualifier->Throw = true;
  EXPECT_EQ(THtDocumentConverter::GetFileFormat(doc), u"");
}

TEST_F(ConverterRegistry, FiletoTextAndStreams) {
  auto epub = std::make_shared<TFakeConverter>(u"epub", &kOtherDocument);
  auto rtf = std::make_shared<TFakeConverter>(u"rtf", &kRtfDocument);
  THtDocumentConverter::RegisterConverter(u"EPUB", u".epub", u"E-book", epub);
  THtDocumentConverter::RegisterConverter(u"RTF", u".rtf", u"Rich text", rtf);
  String book = MakeFile("book.epub", "12345");
  String notes = MakeFile("notes.rtf", "{\\rtf1}");
  std::vector<String> seen;
  THtTextCallback onText = [&](TObject*, TFastString& Text) {
    seen.push_back(Text.AsString());
    return true;
  };
  // Works with no qualifier registered, since this extension is decided by name; 5 is the file's
  // length.
  EXPECT_EQ(THtDocumentConverter::FiletoText(book, onText), u"epub:text:5");
  EXPECT_EQ(seen, std::vector<String>{u"partial"});
  // No qualifier: no format, no fallback to the extension.
  EXPECT_EQ(THtDocumentConverter::FiletoText(notes, onText), u"");
  // Opening errors and converter errors propagate.
  EXPECT_THROW(THtDocumentConverter::FiletoText(Missing("gone.epub"), nullptr), EFOpenError);
  epub->Fail = true;
  EXPECT_THROW(THtDocumentConverter::FiletoText(book, nullptr), Exception);
  epub->Fail = false;

  TMemoryStream s;
  s.WriteBuffer("{\\rtf1}", 7);
  // An explicit format beats the content: these seven RTF bytes still go to the epub converter.
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u"epub"), u"epub:html:7");
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u""), u"");
  THtDocumentConverter::RegisterFormatQualifier(std::make_shared<TFakeQualifier>());
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(s), u"RTF");
  EXPECT_EQ(THtDocumentConverter::StreamtoHTML(s, u""), u"rtf:html:7");
  EXPECT_EQ(THtDocumentConverter::StreamtoText(s, nullptr), u"rtf:text:7");
  // The same file gave an empty result above; only the qualifier registered since then makes the
  // difference.
  EXPECT_EQ(THtDocumentConverter::FiletoText(notes, nullptr), u"rtf:text:7");
  TMemoryStream unknown;
  unknown.WriteBuffer("plain", 5);
  EXPECT_EQ(THtDocumentConverter::StreamtoText(unknown, nullptr), u"");
}

// Each decoder leaves a different result (width 1, width 2 or null), so the bitmap shows which one
// ran. BitmaptoPNG writes one byte per pixel of width, which carries that width into the output
// size.
class TFakeImageConverter : public IHtImageConverter {
 public:
  String MetafiletoHTML(TObject*, const THtBytes& AData, int, int, uint64_t, bool) override {
    return u"<img data-bytes=\"" + IntToStr(static_cast<int64_t>(AData.size())) + u"\">";
  }
  void JPEGtoBitmap(const THtBytes&, std::unique_ptr<THtBitmapData>& B) override { B = std::make_unique<THtBitmapData>(1, 1, 32); }
  void PNGtoBitmap(const THtBytes&, std::unique_ptr<THtBitmapData>& B) override { B = std::make_unique<THtBitmapData>(2, 2, 32); }
  void GIFtoBitmap(const THtBytes&, std::unique_ptr<THtBitmapData>& B) override { B.reset(); }
  void BitmaptoPNG(THtBitmapData& B, THtBytes& D) override { D.assign(static_cast<size_t>(B.Width()), 0x89); }
};

TEST_F(ConverterRegistry, ImageConverterIsReplacedAndClearedAtShutdown) {
  auto first = std::make_shared<TFakeImageConverter>();
  auto second = std::make_shared<TFakeImageConverter>();
  THtDocumentConverter::RegisterImageConverter(first);
  THtDocumentConverter::RegisterImageConverter(second);
  auto conv = THtDocumentConverter::ImageConverter();
  EXPECT_EQ(conv, second);
  std::unique_ptr<THtBitmapData> bmp;
  conv->PNGtoBitmap({1, 2, 3}, bmp);
  ASSERT_TRUE(bmp);
  THtBytes png;
  conv->BitmaptoPNG(*bmp, png);
  // PNGtoBitmap made a bitmap 2 wide, hence two bytes.
  EXPECT_EQ(png.size(), 2u);
  EXPECT_EQ(conv->MetafiletoHTML(nullptr, {1, 2, 3}, 0, 0, 0, false), u"<img data-bytes=\"3\">");
  // TearDown calls this again, so freeing an already cleared registry has to work.
  THtDocumentConverter::FreeRegistry();
  EXPECT_EQ(THtDocumentConverter::ImageConverter(), nullptr);
}

}  // namespace
}  // namespace ht
