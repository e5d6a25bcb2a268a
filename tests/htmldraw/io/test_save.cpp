// The document written back as HTML: outer and indented HTML, the saves in
// each encoding with their marks and charsets, the local save with its
// folder of linked files, loading, and the generated fragments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htmlpars/serialize.h"
#include "support/engine.h"

namespace ht::test {
namespace {

namespace fs = std::filesystem;

// Drives a document through its writers and readers and compares the results with expected strings
// and file bytes. The save and load tests work in a temporary folder that is made afresh before a
// test and removed after it. They build a document from markup, save it there or to a memory
// stream, and then look at the raw bytes, at the document's own settings, or at a second document
// loaded from what was saved. LocalSave adds a handler that supplies the linked sheets, so those
// saves need no network. The tests under Contents use no folder and look only at generated markup.
class DocumentSave : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id keeps test processes that run side by side apart, and the test name keeps the
    // tests within one process apart.
    FDir = fs::temp_directory_path() / ("ht_save_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have left this folder behind. Its files would upset
    // the tests that count what is in it.
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner full rights back first, since a folder without them could not be emptied.
    // The error_code forms keep a failed cleanup from throwing out of the teardown.
    fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FDir, ec);
  }
  String Path(const std::string& Name) const { return UTF8ToString((FDir / Name).string()); }
  // A file that is missing or cannot be opened reads as an empty string, so a save that wrote
  // nothing shows up as a failed comparison and not as an exception.
  std::string Bytes(const std::string& Name) const {
    std::ifstream f(FDir / Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Replaces what the file held. The stream is a temporary that closes at the end of the
  // statement, so the bytes can be read back straight after the call.
  void Put(const std::string& Name, std::string_view B) const {
    std::ofstream(FDir / Name, std::ios::binary).write(B.data(), static_cast<std::streamsize>(B.size()));
  }
  // A document without a body counts as empty text.
  static String BodyText(THtDocument* D) { return D->Body() ? D->Body()->InnerText() : String(); }

  fs::path FDir;
};

// Each declaration before the html element goes out on a line of its own, ended by CR LF even
// where the source had no break, as in the second case. The comment ahead of the doctype in the
// third case is not written.
TEST_F(DocumentSave, OuterHtmlTags) {
  struct Case {
    const char16_t* Html;
    const char16_t* Outer;
  } cases[] = {
      {u"<html><head><title>t</title></head><body><p>x</p></body></html>",
       u"<html><head><title>t</title></head><body><p>x</p></body></html>"},
      {u"<!DOCTYPE html><html><head></head><body><p>x</p></body></html>",
       u"<!DOCTYPE html>\r\n<html><head></head><body><p>x</p></body></html>"},
      {u"<!-- c --><!DOCTYPE html>\r\n<!ELEMENT x ANY><html><head></head><body><p>x</p></body></html>",
       u"<!DOCTYPE html>\r\n<!ELEMENT x ANY>\r\n<html><head></head><body><p>x</p></body></html>"},
  };
  for (const Case& c : cases) {
    TOwned<THtDocument> d = BuildDocument(c.Html);
    EXPECT_EQ(d->GetOuterHTML(), c.Outer) << StringToUTF8(c.Html);
  }
}

TEST_F(DocumentSave, PreLeadingLineBreakSurvivesLoadAndSave) {
  // The break right after <pre> is no text (two lines, not three); a text
  // that begins with a break of its own goes out with an extra one, so
  // loading what was saved gives the same text again.
  struct Case {
    const char16_t* Html;
    // The content the text node must hold, both after the first load and after loading the saved
    // text.
    const char16_t* Text;
    int Lines;
  } cases[] = {
      {u"<html><body><pre>\nA\nB</pre></body></html>", u"A\nB", 2},
      {u"<html><body><pre>\n\nA\nB</pre></body></html>", u"\nA\nB", 3},
  };
  // A pre with a single line gives the height of one line, so the expected heights below don't
  // depend on the font's actual size.
  TOwned<THtDocument> one = BuildDocument(u"<html><body><pre>A</pre></body></html>");
  one->CalcSize(400, 300);
  const float line = ObjectAs<TElement>(one->Body()->GetNode(0))->InnerHeight;
  // With a line height of zero, the height checks below would also pass for a layout that measured
  // nothing.
  ASSERT_GT(line, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    TOwned<THtDocument> d = BuildDocument(c.Html);
    d->CalcSize(400, 300);
    auto* pre = ObjectAs<TElement>(d->Body()->GetNode(0));
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->GetNode(0)->FContent, c.Text);
    // The second case keeps one break at the start of its text, so an empty line, A and B make
    // three line heights.
    EXPECT_EQ(pre->InnerHeight, static_cast<float>(c.Lines) * line);
    const String saved = d->GetOuterHTML();
    TOwned<THtDocument> again = BuildDocument(saved);
    // Saving must settle at once: a break added or lost on each pass would make the second output
    // differ from the first.
    EXPECT_EQ(again->GetOuterHTML(), saved);
    EXPECT_EQ(again->Body()->GetNode(0)->GetNode(0)->FContent, c.Text);
  }
}

TEST_F(DocumentSave, WrappingOfFragments) {
  // One html element when the document is html; a body fragment wrapped.
  TOwned<THtDocument> d = BuildDocument(u"<html><head></head><body><p>x</p></body></html>");
  d->SaveToFileUTF8(Path("a.html"));
  std::string a = Bytes("a.html");
  // Nine bytes are the three of the UTF-8 mark and the six of the opening tag.
  EXPECT_EQ(a.substr(0, 9), "\xEF\xBB\xBF<html>");
  // The tag's own bracket is at index 3, so a search from 4 skips it and finds only a second html
  // element.
  EXPECT_EQ(a.find("<html>", 4), std::string::npos);

  // The parsed fragment is an html document with one child, so the text
  // holds no html element and the file save adds one.
  d = BuildDocument(u"<body><p>x</p></body>");
  String outer = d->GetOuterHTML();
  EXPECT_EQ(outer.find(u"<html>"), String::npos);
  d->SaveToFileUTF8(Path("b.html"));
  std::string b = Bytes("b.html");
  EXPECT_EQ(b.substr(0, 9), "\xEF\xBB\xBF<html>");
  EXPECT_TRUE(b.ends_with("</html>"));

  // The stream form of the ASCII save does not wrap.
  TMemoryStream m;
  d->SaveToStreamANSIEncoded(m);
  std::string ms(m.Bytes().begin(), m.Bytes().end());
  // The markup is plain ASCII, so no character turns into a reference and the stream can be
  // compared with the outer HTML directly.
  EXPECT_EQ(ms, StringToUTF8(outer));
}

// The html tags depend on the number of children: once the head is deleted, the body is the only
// child left and the same document is written without them.
TEST_F(DocumentSave, OneChildWritesNoOwnTag) {
  TOwned<THtDocument> d = BuildDocument(u"<html><head></head><body><p>x</p></body></html>");
  ASSERT_EQ(d->FTag, u"html");
  d->DeleteChild(d->GetNode(0));
  ASSERT_EQ(d->Count(), 1);
  EXPECT_EQ(d->GetOuterHTML(), u"<body><p>x</p></body>");
}

// Builds the expected text from the children's own formatted output, with the html tags added by
// hand, so the document's writer must agree with the node writer on level, indent and line breaks.
TEST_F(DocumentSave, FormattedIndentsAsTheNodeWriter) {
  TOwned<THtDocument> d = BuildDocument(u"<html><head></head><body><div><p>x</p></div></body></html>");
  String expected = u"<html>";
  bool afterBlock = false;
  for (int i = 0; i < d->Count(); ++i) {
    TFastString fs;
    static_cast<THtmlNode*>(d->GetNode(i))->FastFormattedHTML(fs, 1, 2, afterBlock);
    expected += fs.AsString();
  }
  expected += u"\r\n</html>";
  EXPECT_EQ(d->FormattedHTML(2), expected);
  // Fixes the indent itself, since the comparison above would also pass if both writers were wrong
  // in the same way. The p lies three levels below html (body, div, p), and two spaces a level
  // make six.
  EXPECT_NE(expected.find(u"\r\n      <p>x</p>"), String::npos) << StringToUTF8(expected);
}

// The charset in the content-type meta follows the document's Encoding and Codepage at the time of
// writing. ANSI with code page 0 is named windows-1252, and the default encoding names no charset
// but still leaves the semicolon.
TEST_F(DocumentSave, MarksAndCharsets) {
  const char16_t* html =
      u"<html><head><meta http-equiv=\"content-type\" content=\"text/html\"></head><body><p>x</p></body></html>";
  struct Case {
    THtmlEncoding Encoding;
    int Codepage;
    const char16_t* Content;
  } cases[] = {
      {heANSI, 1251, u"content=\"text/html; charset=windows-1251\""},
      {heANSI, 0, u"content=\"text/html; charset=windows-1252\""},
      {heUTF16, 0, u"content=\"text/html; charset=utf-16\""},
      {heUTF8, 0, u"content=\"text/html; charset=utf-8\""},
      {heDefault, 0, u"content=\"text/html;\""},
  };
  for (const Case& c : cases) {
    TOwned<THtDocument> d = BuildDocument(html);
    d->Encoding = c.Encoding;
    d->Codepage = c.Codepage;
    EXPECT_NE(d->GetOuterHTML().find(c.Content), String::npos) << StringToUTF8(c.Content);
  }

  TOwned<THtDocument> d = BuildDocument(html);
  // The file saves below each write in an encoding of their own, so with heDefault set here a
  // setting left behind by one of them shows up in the checks at the end.
  d->Encoding = heDefault;
  d->Codepage = 1251;
  d->SaveToFileUTF8(Path("u8.html"));
  d->SavetoFileUnicode(Path("u16.html"));
  d->SaveToFileANSI(Path("ansi.html"), 1251);
  EXPECT_EQ(Bytes("u8.html").substr(0, 3), "\xEF\xBB\xBF");
  // The length is given because the literal holds a zero byte: after the mark, the bracket is the
  // two bytes 3C 00, low byte first.
  EXPECT_EQ(Bytes("u16.html").substr(0, 4), std::string("\xFF\xFE<\0", 4));
  // The ANSI file has no mark, so the markup starts at the first byte.
  EXPECT_EQ(Bytes("ansi.html").substr(0, 6), "<html>");
  EXPECT_NE(Bytes("ansi.html").find("charset=windows-1251"), std::string::npos);
  EXPECT_NE(Bytes("u8.html").find("charset=utf-8"), std::string::npos);
  // The document's own settings are back after each save.
  EXPECT_EQ(d->Encoding, heDefault);
  EXPECT_EQ(d->Codepage, 1251);
}

// A save that throws must still put Encoding and Codepage back. The document starts with values
// that differ from those the UTF-8 save and the 1251 save work with, so a setting that was not
// restored would be seen.
TEST_F(DocumentSave, EncodingRestoredWhenSaveFails) {
  TOwned<THtDocument> d = BuildDocument(u"<p>x</p>");
  d->Encoding = heUTF16;
  d->Codepage = 1250;
  Put("old.html", "previous");
  // The parent folders don't exist, so each of the four saves fails to create its file.
  const String missing = Path("no/such/dir/x.html");
  EXPECT_THROW(d->SaveToFileUTF8(missing), EStreamError);
  EXPECT_THROW(d->SaveToFileANSI(missing, 1251), EStreamError);
  EXPECT_THROW(d->SaveToFileANSIEncoded(missing), EStreamError);
  EXPECT_THROW(d->SavetoFileUnicode(missing), EStreamError);
  EXPECT_EQ(d->Encoding, heUTF16);
  EXPECT_EQ(d->Codepage, 1250);
  // A target that cannot be replaced keeps its old bytes, and no temporary
  // file is left behind.
  fs::create_directories(FDir / "dir.html");
  EXPECT_THROW(d->SaveToFileUTF8(Path("dir.html")), EStreamError);
  EXPECT_TRUE(fs::is_directory(FDir / "dir.html"));
  // An ordinary existing file is replaced: the mark now stands where the old text began.
  d->SaveToFileUTF8(Path("old.html"));
  EXPECT_EQ(Bytes("old.html").substr(0, 3), "\xEF\xBB\xBF");
  int files = 0;
  for (auto& e : fs::directory_iterator(FDir)) files += e.is_regular_file();
  // Only old.html counts, because dir.html is a folder. A temporary file left by one of the failed
  // saves would make it two.
  EXPECT_EQ(files, 1);
}

TEST_F(DocumentSave, Utf8FileHoldsTheOuterHtmlsBytes) {
  // The file is encoded from the writer's pieces: it must hold exactly the
  // bytes of the joined outer HTML (wrapped where a fragment is), over every
  // escape, pairs, lone surrogates (raw in comments) and text long enough
  // to take several pieces.
  const String pair = u"\U0001F600", high(1, Char(0xD83D)), low(1, Char(0xDE00));
  // One paragraph that mixes references, control characters, non-breaking spaces, characters of
  // one to four UTF-8 bytes, surrogate pairs and halves without a partner, in the attribute, the
  // text and the comments alike.
  const String item = u"<p title=\"a&amp;b &quot;\u00A0\t&#10;&#13;" + pair + high + u"x" + low + u"\u20AC\">" +
                      u"&lt;&gt;&amp;\u00A0\"\x01\u00E9\u0416\u2003\u00A9" + pair + high + u"y" + low +
                      u"<!--c" + pair + high + u"--><!--" + high + u"--><b>\u4E2D" + pair + u"</b></p>";
  String many;
  for (int i = 0; i < 1000; ++i) many += item;
  struct Case {
    String Html;
    // True where the markup has no html element. The file save then adds the html tags while
    // GetOuterHTML does not, so the test adds them to the expected text.
    bool Wrapped;
  } cases[] = {
      {u"<html><head></head><body>" + item + u"</body></html>", false},
      {u"<html><head></head><body>" + many + u"</body></html>", false},
      {u"<body>" + many + u"</body>", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    TOwned<THtDocument> d = BuildDocument(c.Html);
    const std::string name = std::to_string(n++) + ".html";
    d->SaveToFileUTF8(Path(name));
    // The charset the save writes is in the text compared.
    d->Encoding = heUTF8;
    String outer = d->GetOuterHTML();
    if (c.Wrapped) outer = u"<html>" + outer + u"</html>";
    // Makes sure there is real content to compare; two nearly empty results would agree as well.
    ASSERT_GT(outer.size(), c.Html.size() / 2);
    EXPECT_EQ(Bytes(name), "\xEF\xBB\xBF" + StringToUTF8(outer)) << name;
  }
}

// References are decimal and stand for whole code points: the surrogate pair gives the single
// number 128512, and the lone half D800 becomes 65533, the replacement character.
TEST_F(DocumentSave, ReferencesPerCodePoint) {
  // The comment reaches the encoder unescaped; the text node escapes itself.
  TOwned<THtDocument> d = BuildDocument(u"<p title=\"\u00E9\">\u00E9<!--\u00E9\U0001F600\xD800-->\u0416</p>");
  d->SaveToFileANSIEncoded(Path("a.html"));
  std::string a = Bytes("a.html");
  EXPECT_NE(a.find("<!--&#233;&#128512;&#65533;-->"), std::string::npos) << a;
  EXPECT_NE(a.find("title=\"&#233;\">&#233;"), std::string::npos) << a;
  // The unsigned type matters. Where char is signed, a byte from 128 up would be negative and pass
  // the test.
  for (unsigned char c : a) EXPECT_LT(c, 128);

  // A code page keeps the characters it holds as bytes and writes the rest
  // as references.
  d->SaveToFileANSI(Path("b.html"), 1251);
  std::string b = Bytes("b.html");
  // Code page 1251 has no U+00E9, so that becomes a reference, but it holds U+0416 as the byte C6.
  // With 1252 below it is the other way round: E9 is a byte and U+0416 is written as 1046.
  EXPECT_NE(b.find("<!--&#233;&#128512;&#65533;-->\xC6"), std::string::npos) << b;
  d->SaveToFileANSI(Path("c.html"), 1252);
  EXPECT_NE(Bytes("c.html").find("<!--\xE9&#128512;&#65533;-->&#1046;"), std::string::npos) << Bytes("c.html");
  TMemoryStream m;
  d->Codepage = 1251;
  // The stream save has no code page argument and takes the one set on the document.
  d->SavetoStream(m, heANSI);
  std::string ms(m.Bytes().begin(), m.Bytes().end());
  EXPECT_NE(ms.find("-->\xC6"), std::string::npos);
}

TEST_F(DocumentSave, RoundTripInEveryEncoding) {
  const String text = u"\u00E9 \u0416 \U0001F600";
  TOwned<THtDocument> d = BuildDocument(u"<html><head></head><body><p>" + text + u"</p></body></html>");
  // Read from the built document and not taken from the source text, so that both sides of the
  // comparison have gone through the same parsing.
  const String expected = BodyText(d.get());
  // Without this, the loop could pass on a text that had lost its characters before the first
  // save.
  ASSERT_NE(expected.find(u"\u0416"), String::npos);
  struct Case {
    const char* Name;
    // Not used for enc.html, which the loop sends to SaveToFileANSIEncoded instead.
    THtmlEncoding Encoding;
  } cases[] = {{"d.html", heDefault}, {"u8.html", heUTF8}, {"u16.html", heUTF16}, {"ansi.html", heANSI}, {"enc.html", heDefault}};
  for (const Case& c : cases) {
    if (std::string(c.Name) == "enc.html")
      d->SaveToFileANSIEncoded(Path(c.Name));
    else
      d->SavetoFile(Path(c.Name), c.Encoding);
    // A new document for each file, so nothing but the file can tell it how to decode the bytes.
    TOwned<THtDocument> back = NewDocument();
    back->LoadfromFile(Path(c.Name));
    EXPECT_EQ(BodyText(back.get()), expected) << c.Name;
  }
}

// A mark at the start of the file decides the encoding, and the document remembers it. Without a
// mark Encoding is heDefault, and the single byte E9, which is not valid UTF-8, still loads as
// U+00E9.
TEST_F(DocumentSave, LoadFromFileSetsEncodingAndFile) {
  struct Case {
    std::string Bytes;
    THtmlEncoding Encoding;
  } cases[] = {
      {"\xEF\xBB\xBF<p>\xC3\xA9</p>", heUTF8},
      {std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), heUTF16},
      {"<p>\xE9</p>", heDefault},
  };
  for (const Case& c : cases) {
    Put("in.html", c.Bytes);
    TOwned<THtDocument> d = NewDocument();
    d->LoadfromFile(Path("in.html"));
    EXPECT_EQ(d->Encoding, c.Encoding);
    EXPECT_EQ(d->CurrentFile, Path("in.html"));
    EXPECT_EQ(Trim(BodyText(d.get())), u"\u00E9");
  }
}

// A mark overrides the encoding the caller passes, as in the first two cases. Without one the
// caller's word counts: the bytes 16 04 are U+0416 as UTF-16. With heDefault, C3 A9 is read as
// UTF-8 and gives one character, not two. An empty stream loads without any text.
TEST_F(DocumentSave, LoadFromStreamEncodings) {
  struct Case {
    std::string Bytes;
    THtmlEncoding Encoding;
    const char16_t* Text;
  } cases[] = {
      {"\xEF\xBB\xBF<p>\xC3\xA9</p>", heANSI, u"\u00E9"},
      {std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), heUTF8, u"\u00E9"},
      {std::string("<\0p\0>\0\x16\x04", 8), heUTF16, u"\u0416"},
      {"<p>\xE9</p>", heANSI, u"\u00E9"},
      {"<p>\xC3\xA9</p>", heDefault, u"\u00E9"},
      {"<p>\xC3\xA9</p>", heUTF8, u"\u00E9"},
      {"", heUTF8, u""},
  };
  for (const Case& c : cases) {
    TMemoryStream m;
    m.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
    // Back to the start, so the load reads the bytes just written.
    m.SetPosition(0);
    TOwned<THtDocument> d = NewDocument();
    d->LoadfromStream(m, c.Encoding, 0);
    String got;
    // Walks the whole tree from the document on, so the text is found wherever the parser put it,
    // with or without a body.
    for (TElement* e = d.get(); e; e = e->NextElement())
      if (e->IsText()) got += e->FContent;
    EXPECT_EQ(got, c.Text) << c.Bytes;
  }
}

// Damaged input must load, save, lay out and select without failing, in each of the four
// encodings. The strings hold UTF-16 cut off in the middle of a unit, UTF-8 lead bytes with
// nothing valid after them, a mark with no text, and zero bytes inside markup.
TEST_F(DocumentSave, BadBytesLoad) {
  const std::string cases[] = {
      std::string("\xFF\xFE<\0p", 5), "\xC3(\xFF\xFE\x80<p>x", "\xEF\xBB\xBF", std::string("<p>\0\0x</p>", 10),
      // More bad bytes than one read of the stream takes.
      std::string((1 << 16) + 7, '\xC3'),
  };
  for (THtmlEncoding enc : {heDefault, heUTF8, heUTF16, heANSI})
    for (const std::string& b : cases) {
      TMemoryStream m;
      m.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
      m.SetPosition(0);
      TOwned<THtDocument> d = NewDocument();
      d->LoadfromStream(m, enc, 0);
      TMemoryStream out;
      d->SavetoStream(out, enc);
      // Even input that is only a mark gives a document that writes something.
      EXPECT_GT(out.Size(), 0);
      d->CalcSize(800, 600);
      d->Selection->SelectAll();
      (void)d->GetSelectedHTML();
      // The flag must be down again after the selection is written. While it is set, a write
      // started on an element is limited to the selection.
      EXPECT_FALSE(d->SerializingSelection);
    }
}

class LocalSave : public DocumentSave {
 protected:
  // Body is placed inside the head element, since the tests pass link elements. The handler
  // captures the fixture, so the document must not outlive the test.
  TOwned<THtDocument> Doc(const String& Body) {
    TOwned<THtDocument> d = BuildDocument(u"<html><head>" + Body + u"</head><body><p>x</p></body></html>");
    d->OnGetUrl = [this](THtDocument*, const String& Url, TElement*) -> String {
      Fetched.push_back(Url);
      // An address containing "fail" plays the part of a sheet that cannot be fetched.
      if (Url.find(u"fail") != String::npos) throw EStreamError(u"no such sheet");
      // The accented letter shows in which encoding a sheet is written to disk.
      return u"p{color:red} /* \u00E9 */";
    };
    return d;
  }
  std::vector<String> Fetched;
};

// The save changes the document itself and not just the written text: afterwards the link points
// to the local copy. In the file name, the leading slash is dropped, the inner slash and the
// question mark become underscores, and the equals sign and what follows are cut, so
// /css/site.css?v=2 becomes css_site.css_v.
TEST_F(LocalSave, SheetsAndImages) {
  TOwned<THtDocument> d = Doc(
      u"<link rel=\"stylesheet\" href=\"/css/site.css?v=2\">"
      u"<link rel=\"alternate stylesheet\" href=\"alt.css\">"
      u"<link rel=\"stylesheet\" href=\"fail.css\">");
  TElement* body = d->Body();
  body->AddHTML(u"<img src=\"data:image/png;base64,AAAA\"><img src=\"pic.png\">");
  // Without an image handler the images stay.
  d->SavetoLocalFile(Path("doc.html"), heUTF8);
  EXPECT_EQ(Bytes("doc.html.files/css_site.css_v"), "\xEF\xBB\xBFp{color:red} /* \xC3\xA9 */");
  auto links = d->XPath(u"//link");
  ASSERT_EQ(links->Count(), 3);
  EXPECT_EQ(links->GetNode(0)->GetAttribute(u"href"), u"doc.html.files/css_site.css_v");
  // An alternate sheet is not saved and keeps its address.
  EXPECT_EQ(links->GetNode(1)->GetAttribute(u"href"), u"alt.css");
  // The handler threw for this one, yet the save went on and left the address as it was.
  EXPECT_EQ(links->GetNode(2)->GetAttribute(u"href"), u"fail.css");
  auto imgs = d->XPath(u"//img");
  ASSERT_EQ(imgs->Count(), 2);
  EXPECT_EQ(imgs->GetNode(1)->GetAttribute(u"src"), u"pic.png");
  std::string saved = Bytes("doc.html");
  EXPECT_NE(saved.find("href=\"doc.html.files/css_site.css_v\""), std::string::npos);

  // Only pic.png gets bytes. An empty answer means there is nothing to store, and the source stays
  // unchanged.
  d->OnGetImage = [](THtDocument*, const String& Url, TElement*) -> THtBytes {
    if (Url == u"pic.png") return THtBytes{1, 2, 3};
    return THtBytes{};
  };
  d->SavetoLocalFile(Path("doc.html"), heUTF8);
  // The node lists from before the second save are used again, as the save rewrites attributes in
  // place and does not replace elements.
  EXPECT_EQ(imgs->GetNode(0)->GetAttribute(u"src"), u"data:image/png;base64,AAAA");
  EXPECT_EQ(imgs->GetNode(1)->GetAttribute(u"src"), u"doc.html.files/pic.png");
  EXPECT_EQ(Bytes("doc.html.files/pic.png"), "\x01\x02\x03");
}

// The same address shares one file, as links 0 and 2 do. A different address that comes to the
// same name gets a suffix, so v=2 becomes a.css_v_2. An address of only dots gives no name, and
// the link's index, here 3, is used instead.
TEST_F(LocalSave, NamesStayInTheFolderAndDoNotCollide) {
  TOwned<THtDocument> d = Doc(
      u"<link rel=\"stylesheet\" href=\"/a.css?v=1\">"
      u"<link rel=\"stylesheet\" href=\"/a.css?v=2\">"
      u"<link rel=\"stylesheet\" href=\"/a.css?v=1\">"
      u"<link rel=\"stylesheet\" href=\"..\">"
      u"<link rel=\"stylesheet\" href=\"../../x.css\">"
      u"<link rel=\"stylesheet\" href=\"/etc/x%y#z.css\">"
      u"<link rel=\"stylesheet\" href=\"" +
      String(300, u'n') + u"\">");
  d->SavetoLocalFile(Path("doc.html"), heUTF8);
  auto links = d->XPath(u"//link");
  auto href = [&](int i) { return links->GetNode(i)->GetAttribute(u"href"); };
  EXPECT_EQ(href(0), u"doc.html.files/a.css_v");
  EXPECT_EQ(href(1), u"doc.html.files/a.css_v_2");
  EXPECT_EQ(href(2), u"doc.html.files/a.css_v");
  EXPECT_EQ(href(3), u"doc.html.files/3");
  // The dots may stay because the slashes between them are gone: this is one plain file name and
  // no longer a path upwards.
  EXPECT_EQ(href(4), u"doc.html.files/.._.._x.css");
  EXPECT_EQ(href(5), u"doc.html.files/etc_x_y_z.css");
  EXPECT_EQ(href(6), String(300, u'n'));  // the name cannot be written
  // Everything written lies in the folder.
  int outside = 0;
  for (auto& e : fs::recursive_directory_iterator(FDir))
    if (e.is_regular_file() && e.path().parent_path() != FDir / "doc.html.files" && e.path() != FDir / "doc.html")
      ++outside;
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(fs::exists(FDir / "doc.html.files" / "a.css_v_2"));
}

// Links and images without a usable name are numbered separately, yet get
// files of their own; the document's name is escaped in the references.
TEST_F(LocalSave, NumberedNamesAndAnEscapedDocumentName) {
  // The control character is written in octal, which stops after three digits; a hexadecimal
  // escape would take the b that follows as one more digit. In the file name it becomes an
  // underscore.
  TOwned<THtDocument> d = Doc(u"<link rel=\"stylesheet\" href=\".\"><link rel=\"stylesheet\" href=\"a\001b.css\">");
  d->Body()->AddHTML(u"<img src=\"..\">");
  d->OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes{7}; };
  d->SavetoLocalFile(Path("a#b%c?.html"), heUTF8);
  // On disk the folder keeps the document's name as it is. Only the references in the markup are
  // escaped, because there a raw # or ? would end the path and a raw % would begin an escape.
  const std::string folder = "a#b%c?.html.files/";
  EXPECT_EQ(d->XPath(u"//link")->GetNode(0)->GetAttribute(u"href"), u"a%23b%25c%3F.html.files/0");
  EXPECT_EQ(d->XPath(u"//link")->GetNode(1)->GetAttribute(u"href"), u"a%23b%25c%3F.html.files/a_b.css");
  // The image is number 0 among the images, but the link has already taken the file name 0, so it
  // gets a suffix.
  EXPECT_EQ(d->XPath(u"//img")->GetNode(0)->GetAttribute(u"src"), u"a%23b%25c%3F.html.files/0_2");
  EXPECT_EQ(Bytes(folder + "0"), "\xEF\xBB\xBFp{color:red} /* \xC3\xA9 */");
  EXPECT_EQ(Bytes(folder + "0_2"), "\x07");
  EXPECT_TRUE(fs::exists(FDir / (folder + "a_b.css")));
}

// When the folder cannot be made, the document is still saved without an exception, and the link
// keeps its old address, so it does not point to a file that was never written.
TEST_F(LocalSave, UnwritableFolderKeepsAttributes) {
  TOwned<THtDocument> d = Doc(u"<link rel=\"stylesheet\" href=\"s.css\">");
  Put("doc.html.files", "a file where the folder would go");
  d->SavetoLocalFile(Path("doc.html"), heUTF8);
  EXPECT_EQ(d->XPath(u"//link")->GetNode(0)->GetAttribute(u"href"), u"s.css");
  EXPECT_NE(Bytes("doc.html").find("href=\"s.css\""), std::string::npos);
}

using Contents = EngineTest;

// Headings come in document order and not by level, and one nested in a div is found too; h6 is
// left out. Quotes are escaped in the content attribute but stay plain in the element's text.
TEST_F(Contents, TableOfContents) {
  TOwned<THtDocument> d =
      BuildDocument(u"<h1>A</h1><p>x</p><h2>Tom & \"Jerry\"</h2><h6>no</h6><div><h5>E</h5></div><h3>C</h3>");
  EXPECT_EQ(d->CreateTableofContents(),
            u"<h1 content=\"A\">A</h1><h2 content=\"Tom &amp; &quot;Jerry&quot;\">Tom &amp; \"Jerry\"</h2>"
            u"<h5 content=\"E\">E</h5><h3 content=\"C\">C</h3>");
}

// Each hit is listed under the heading that comes before it. The visible number counts from 1 and
// the href from 0, so the first hit reads 1 with href 0.
TEST_F(Contents, SearchResult) {
  TOwned<THtDocument> d = LayoutDocument(u"<h2>Intro</h2><p>The quick fox</p>");
  EXPECT_EQ(d->CreateSearchResult(u"quick", false),
            u"<h2>Intro</h2><p>1. <a href=\"0\" pos=\"5\" charpos=\"5\">The <span>quick</span> fox</a></p>");
  EXPECT_EQ(d->CreateSearchResult(u"absent", false), u"<h3>-</h3>");
  // A query of nothing but spaces gives the same answer as a word that is not found.
  EXPECT_EQ(d->CreateSearchResult(u"  ", true), u"<h3>-</h3>");
}

TEST_F(Contents, SearchPositionsAndContext) {
  // Positions summed on the way agree with each text node's own; the
  // context reaches back to a separator and never cuts a surrogate pair.
  String longText = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu quick " + String(60, u'x');
  TOwned<THtDocument> d = LayoutDocument(u"<p>one quick</p><p>two<br>quick</p><h2>H</h2><p>" + longText +
                                         u"</p><p>\U0001F600\U0001F600 quick " + String(48, u'y') + u"\U0001F600z</p>");
  // The query is in capitals and the text is not, so with false as the second argument the search
  // ignores case.
  String r = d->CreateSearchResult(u"QUICK", false);
  // Checks the position of each text node that holds the word, including the one after the br,
  // where the position must include the text before the break.
  for (TElement* e = d.get(); e; e = e->NextElement()) {
    if (!e->IsText() || e->FContent.find(u"quick") == String::npos) continue;
    String tag = u"pos=\"" + IntToStr(e->AbsoluteLinePosition()) + u"\"";
    EXPECT_NE(r.find(tag), String::npos) << StringToUTF8(tag);
  }
  EXPECT_NE(r.find(u"<p>4. <a href=\"3\""), String::npos);
  EXPECT_NE(r.find(u"<h2>H</h2><p>3."), String::npos);
  // The context in front begins at the separator before "eta", so no word is cut in half and the
  // earlier words are dropped.
  EXPECT_NE(r.find(u"> eta theta iota kappa lambda mu <span>quick</span>"), String::npos) << StringToUTF8(r);
  // After the word come a space and 48 letters, 49 units, so the pair takes units 50 and 51. The
  // context ends behind the whole pair, written as one reference, and the z after it is left out.
  EXPECT_NE(r.find(String(48, u'y') + u"&#x01F600;</a>"), String::npos) << StringToUTF8(r);
}

}  // namespace
}  // namespace ht::test
