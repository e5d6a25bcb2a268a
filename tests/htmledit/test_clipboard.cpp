// Copy, cut and paste through the headless clipboard: the order of the
// formats, the cleaning of browser and spreadsheet payloads, plain text
// to paragraphs and breaks, pictures and metafiles, and active content
// that never reaches the document.
#include <fstream>
#include <sstream>

#include "clip_test_util.h"
#include "edit_test_util.h"
#include "htcanvas/converters.h"
#include "htgif/gif_test_util.h"
#include "htplatform/clipboard.h"
#include "htplatform/clipformats.h"
#include "htutils/urlutils.h"

namespace ht::test {

namespace {

// The HTML it returns carries the number of bytes received, so a test can tell that the metafile's
// data came through whole. The other conversions leave their results untouched.
class TTestMetafileConverter : public IHtImageConverter {
 public:
  String MetafiletoHTML(TObject*, const THtBytes& AData, int, int, uint64_t, bool) override {
    return u"<i>metafile " + IntToStr(static_cast<int>(AData.size())) + u"</i>";
  }
  void JPEGtoBitmap(const THtBytes&, std::unique_ptr<THtBitmapData>&) override {}
  void PNGtoBitmap(const THtBytes&, std::unique_ptr<THtBitmapData>&) override {}
  void GIFtoBitmap(const THtBytes&, std::unique_ptr<THtBitmapData>&) override {}
  void BitmaptoPNG(THtBitmapData&, THtBytes&) override {}
};

// This is an array and not a pointer, so sizeof gives its length. That length includes the closing
// zero, which the paste test leaves out with its - 1.
const char kRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 rtf words\\par}";

}  // namespace

class ClipboardTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    // The clipboard is not part of the fixture, so what another test placed there has to go before
    // each test begins.
    SetClipboard(nullptr);
  }
  void TearDown() override {
    // The converter is registered for the class, not for one editor. Left in place, it would
    // convert pictures in later tests too.
    THtDocumentConverter::RegisterImageConverter(nullptr);
    EditTest::TearDown();
  }
  // Loads Body, puts the caret at character Char of the first text.
  void At(const String& Body, int Char) {
    LoadBody(Body);
    editor->CarettoElement(Text(0), Char, true, false);
  }
  // The option is added to those already set, and it stays on the editor for the rest of the test.
  void WithOption(THtEditorOption O) {
    THtEditorOptions o = editor->Options();
    o.Include(O);
    editor->SetOptions(o);
  }
  // Only this one format is offered, so no richer one can be chosen before the text.
  void PasteText(const String& S) {
    PlaceClip({{CF_UNICODETEXT, Utf16Bytes(S)}});
    editor->PastefromClipboard();
  }
  // Payload is placed as it stands, so a caller must include any header and fragment markers
  // itself.
  void PasteHtml(const String& Payload) {
    PlaceClip({{"HTML Format", Utf8Bytes(Payload)}});
    editor->PastefromClipboard();
  }
};

TEST_F(ClipboardTest, CopyTheSelectionAsHtmlAndText) {
  editor->CurrentFile = u"/home/u/doc.html";
  At(u"<p>ab<b>cd</b></p>", 1);
  editor->SelectAll();
  editor->CopySelectiontoClipboard();
  const String html = ClipUtf8("HTML Format");
  // The path of the current file becomes a file URL, is encoded as a whole and ends its header
  // line with CR LF.
  EXPECT_NE(html.find(u"SourceURL:" + URLEncode(u"file:///home/u/doc.html") + u"\r\n"), String::npos)
      << StringToUTF8(html);
  EXPECT_NE(html.find(u"<b>cd</b>"), String::npos);
  // The two texts sit in one paragraph, so they join with no break between them.
  EXPECT_EQ(ClipUtf16(), u"abcd");
}

TEST_F(ClipboardTest, CopyWithoutSelectionTakesTheBlockAtTheCaret) {
  At(u"<p>ab</p><div class=\"d\">xy</div><table><tr><td>1</td></tr></table>", 1);
  editor->CopySelectiontoClipboard();
  EXPECT_TRUE(HeadlessClipboard()->Content().empty()) << "a text copies nothing";
  // The current element is now the block itself and not a text inside it, and that is what makes a
  // copy without a selection take the whole element.
  editor->SetCurrent(ByTag(u"div"));
  editor->CopySelectiontoClipboard();
  EXPECT_NE(ClipUtf8("HTML Format").find(u"<div class=\"d\">xy</div>"), String::npos);
  EXPECT_NE(ClipUtf16().find(u"xy"), String::npos);
  editor->SetCurrent(ByTag(u"table"));
  editor->CopySelectiontoClipboard();
  EXPECT_NE(ClipUtf8("HTML Format").find(u"<table>"), String::npos);
}

TEST_F(ClipboardTest, CopyWithoutSelectionTakesTheImageAtTheCaret) {
  At(u"<p>ab</p>", 3);
  const TClipboardBytes png = PngBytes();
  editor->AddImageAtCursor(THtBytes(png.begin(), png.end()), u"", u"png", u"");
  TElement* img = ByTag(u"img");
  ASSERT_NE(img, nullptr);
  editor->SetCurrent(img);
  // The clipboard is emptied after the image is inserted, so what is found below can only come
  // from the copy.
  SetClipboard(nullptr);
  editor->CopySelectiontoClipboard();
  auto c = HeadlessClipboard()->Content();
  ASSERT_EQ(c.count("PNG"), 1u);
  // The bytes must be the very ones inserted, so the image is not decoded and encoded again on the
  // way.
  EXPECT_EQ(c["PNG"], png);
}

TEST_F(ClipboardTest, CutDeletesUnlessReadOnly) {
  At(u"<p>abcd</p>", 1);
  editor->SelectAll();
  editor->SetReadOnly(true);
  // In a read-only document a cut still copies, but the text stays.
  editor->CutSelectiontoClipboard();
  EXPECT_EQ(ClipUtf16(), u"abcd");
  EXPECT_EQ(BodyHTML(), u"<p>abcd</p>");
  // The paste is refused as well. It also leaves zz on the clipboard, so finding abcd there later
  // proves that the second cut wrote it anew.
  PasteText(u"zz");
  EXPECT_EQ(BodyHTML(), u"<p>abcd</p>");
  editor->SetReadOnly(false);
  editor->SelectAll();
  editor->CutSelectiontoClipboard();
  EXPECT_EQ(ClipUtf16(), u"abcd");
  EXPECT_EQ(BodyHTML().find(u"abcd"), String::npos);
}

TEST_F(ClipboardTest, PlainTextToHtml) {
  // Without options each line end becomes one break, whether it is CR LF, LF or a lone CR, and the
  // one at the very end is dropped. With eoPasteTextBlockAsPara only blank lines divide
  // paragraphs, and a line holding just a space counts as blank. In a run of blanks the first
  // becomes a no-break space: three turn into one of these and two plain ones.
  struct Case {
    const char16_t* Name;
    const char16_t* Text;
    std::initializer_list<THtEditorOption> Options;
    const char16_t* Expected;
  } cases[] = {
      {u"breaks", u"a\r\nb\r\nc\r\n", {}, u"a<br/>b<br/>c"},
      {u"LF only", u"a\nb\nc\n", {}, u"a<br/>b<br/>c"},
      {u"lone CR", u"a\rb", {}, u"a<br/>b"},
      {u"paragraphs", u"a\r\nb\r\nc", {eoPasteTextAsPara}, u"<p>a</p><p>b</p><p>c</p>"},
      {u"blank lines start paragraphs", u"a\r\nb\r\n\r\n \r\nc", {eoPasteTextBlockAsPara},
       u"<p>a<br/>b</p><p>c</p>"},
      {u"single breaks only", u"a\r\nb", {eoPasteTextBlockAsPara}, u"a<br/>b"},
      {u"double blanks", u"a  b   c", {}, u"a&nbsp; b&nbsp;  c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    // Each case starts from an empty set and not from the editor's options, so a default of the
    // editor cannot affect the result.
    THtEditorOptions o;
    for (THtEditorOption x : c.Options) o.Include(x);
    // The conversion replaces the string it is given, so it works on a copy.
    String t = c.Text;
    THtmlEditor::PlainTextToHTML(t, o);
    EXPECT_EQ(t, String(c.Expected));
  }
}

TEST_F(ClipboardTest, PastedPlainText) {
  At(u"<p>abcd</p>", 3);
  PasteText(u"x<y & z");
  EXPECT_EQ(BodyHTML(), u"<p>abx&lt;y &amp; zcd</p>");
  EXPECT_EQ(Text(0)->Content(), u"abx<y & zcd");
  // The caret goes behind what was pasted: it stood at 3, the text has 7 characters, and 3 + 7 =
  // 10. The count is of characters in the text, not of the escaped forms in the markup.
  EXPECT_EQ(editor->Caret.CurrentChar, 10);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>abcd</p>");

  At(u"<p>abcd</p>", 3);
  WithOption(eoPasteTextAsPara);
  PasteText(u"1\n2\n3");
  // The first pasted line joins the half before the caret. The others become paragraphs of their
  // own, and the half after the caret follows in its own paragraph, not joined to the last line.
  EXPECT_EQ(BodyHTML(), u"<p>ab1</p><p>2</p><p>3</p><p>cd</p>");
}

TEST_F(ClipboardTest, TextIntoPreKeepsItsLineBreaks) {
  At(u"<pre>abcd</pre>", 3);
  PasteText(u"1\n2");
  // Inside pre the line end stays a character of the text, stored as CR LF although LF came in,
  // and no break element is made.
  EXPECT_EQ(Text(0)->Content(), u"ab1\r\n2cd");
}

TEST_F(ClipboardTest, RtfWinsOverAPicture) {
  At(u"<p>abcd</p>", 3);
  PlaceClip({{"Rich Text Format", TClipboardBytes(kRtf, kRtf + sizeof kRtf - 1)}, {"PNG", PngBytes()}});
  editor->PastefromClipboard();
  EXPECT_NE(BodyHTML().find(u"rtf words"), String::npos) << StringToUTF8(BodyHTML());
  // One format is pasted and the rest are left alone, so there must be no image beside the words.
  EXPECT_EQ(ByTag(u"img"), nullptr);
}

TEST_F(ClipboardTest, MetafileThroughTheConverter) {
  At(u"<p>abcd</p>", 3);
  THtDocumentConverter::RegisterImageConverter(std::make_shared<TTestMetafileConverter>());
  // Five bytes are placed, which the test converter reports as its 5. The picture offered with
  // them must not be used.
  PlaceClip({{CF_ENHMETAFILE, TClipboardBytes(5, 1)}, {"PNG", PngBytes()}});
  editor->PastefromClipboard();
  EXPECT_EQ(BodyHTML(), u"<p>ab<i>metafile 5</i>cd</p>");
}

TEST_F(ClipboardTest, PictureAlone) {
  At(u"<p>abcd</p>", 3);
  int handled = 0;
  // The first call leaves Handled false and the picture goes in. From the second call on it is
  // true, and the editor must then insert nothing.
  editor->fOnPrepareClipboardImageEx = [&](TObject*, THtBytes&, bool& Handled) { Handled = ++handled > 1; };
  PlaceClip({{"PNG", PngBytes()}});
  editor->PastefromClipboard();
  ASSERT_NE(ByTag(u"img"), nullptr) << StringToUTF8(BodyHTML());
  // Searching backwards from position 0 can only match at the very start, so a result of 0 means
  // that the string begins with this text. The same test is used for the other prefixes below.
  EXPECT_EQ(ByTag(u"img")->OuterHTML().rfind(u"<img src=\"data:image/png;base64,", 0), 0u);
  editor->PastefromClipboard();
  EXPECT_EQ(ByTag(u"img", 1), nullptr) << "Handled stops the picture";
}

TEST_F(ClipboardTest, DeviceIndependentBitmapBecomesPng) {
  // A 1x1 24-bit bitmap less its file header.
  const TClipboardBytes dib = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0,
                               0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 255, 0, 0, 0};
  PlaceClip({{CF_DIB, dib}});
  LoadBody(u"<p>ab</p>");
  const THtBytes png = editor->BitmapToPNG();
  // A PNG begins with a signature of eight bytes, the second of which is the letter P. The size is
  // asserted first so that reading that byte stays within the data.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  PlaceClip({{CF_DIB, TClipboardBytes{1, 2, 3}}});
  // Three bytes are too few for a bitmap header. The result is then empty, with no exception.
  EXPECT_TRUE(editor->BitmapToPNG().empty());
}

// A picture the document would show broken pastes the text beside it.
TEST_F(ClipboardTest, UndecodablePictureFallsBackToText) {
  const struct {
    const char* Name;
    const char* Format;
    TClipboardBytes Picture;
  } cases[] = {
      {"a cut PNG", "PNG", {0x89, 'P', 'N', 'G', 0, 0}},
      // 20,000 x 1,024 pixels from 50 bytes: within a bitmap's limits, far
      // beyond what so few bytes can fill.
      {"a GIF frame placed far out", "GIF", giftest::ClaimedFrameGif(20000, 256)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    At(u"<p>abcd</p>", 3);
    // The text is offered beside the picture, so a refused picture shows as the t between ab and
    // cd, and not as a broken image or as nothing.
    PlaceClip({{c.Format, c.Picture}, {CF_UNICODETEXT, Utf16Bytes(u"t")}});
    editor->PastefromClipboard();
    EXPECT_EQ(BodyHTML(), u"<p>abtcd</p>");
  }
  // The same frames on a screen their bytes can fill paste as a picture.
  At(u"<p>abcd</p>", 3);
  // The text is offered here too, so the image shows that a picture which can be decoded is
  // preferred to it.
  PlaceClip({{"GIF", giftest::ClaimedFrameGif(60, 256)}, {CF_UNICODETEXT, Utf16Bytes(u"t")}});
  editor->PastefromClipboard();
  ASSERT_NE(ByTag(u"img"), nullptr) << StringToUTF8(BodyHTML());
  EXPECT_EQ(ByTag(u"img")->OuterHTML().rfind(u"<img src=\"data:image/gif;base64,", 0), 0u);
}

TEST_F(ClipboardTest, BrowserImagesResolveAgainstTheSource) {
  At(u"<p>abcd</p>", 3);
  PasteHtml(BrowserPayload(u"<img src=\"a.png\"><img src=\"/img/b.png\"><img src=\"../c.png\">",
                           u"http://site/dir/page.html"));
  // The source page lies in /dir/. A plain name is looked up in that folder, a leading slash
  // starts at the root of the site, and ../ goes up from /dir/ to the root.
  EXPECT_EQ(ByTag(u"img", 0)->GetAttribute(u"src"), u"http://site/dir/a.png");
  EXPECT_EQ(ByTag(u"img", 1)->GetAttribute(u"src"), u"http://site/img/b.png");
  EXPECT_EQ(ByTag(u"img", 2)->GetAttribute(u"src"), u"http://site/c.png");
}

// Embedding fetches pictures from the web only: a local file named by the
// payload is neither asked for nor kept.
TEST_F(ClipboardTest, EmbeddingFetchesOnlyPictures) {
  WithOption(eoEmbedPastedImages);
  LoadBody(u"<p>abcd</p>");
  std::vector<String> asked;
  const THtBytes png = PngBytes();
  // The handler records each address and answers like a server: a real PNG for a.png, and an HTML
  // page for the rest, as a site does for a missing picture.
  editor->OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    asked.push_back(Url);
    if (Url.find(u"a.png") != String::npos) return png;
    const std::string page = "<html>not found</html>";
    return THtBytes(page.begin(), page.end());
  };
  String html = BrowserPayload(u"<img src=\"a.png\"><img src=\"b.png\"><img src=\"file:///home/u/.ssh/id_rsa\">",
                               u"http://site/dir/p.html");
  editor->CleanClipboardHTML(html);
  // Three images are in the payload and two are asked for, so the handler was never called for the
  // local file. That image also loses its source, which leaves a bare img element in the result.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], u"http://site/dir/a.png");
  EXPECT_EQ(html.rfind(u"<img src=\"data:image/png;base64,", 0), 0u) << StringToUTF8(html);
  // Bytes that are no picture leave the source as it was.
  EXPECT_NE(html.find(u"<img src=\"http://site/dir/b.png\"/><img/>"), String::npos) << StringToUTF8(html);
}

TEST_F(ClipboardTest, SpreadsheetRowsGetTheirTable) {
  // The fragment itself holds only rows, and the third argument brings the table tag that belongs
  // to them. Cleaning puts that tag back with its attributes. When the payload has none, as in the
  // second half, the rows get a plain table with collapsed borders.
  String html = BrowserPayload(u"<tr height=\"20\"><td>1</td></tr>", u"file:///x.html",
                               u"<table border=\"1\" cellpadding=\"3\">\r\n");
  editor->CleanClipboardHTML(html);
  EXPECT_EQ(html.rfind(u"<table border=\"1\" cellpadding=\"3\">", 0), 0u) << StringToUTF8(html);
  html = BrowserPayload(u"<tr><td>1</td></tr>", u"file:///x.html");
  editor->CleanClipboardHTML(html);
  EXPECT_EQ(html.rfind(u"<table style=\"border-collapse: collapse\">", 0), 0u) << StringToUTF8(html);
}

TEST_F(ClipboardTest, Cleaning) {
  // Clear says whether eoClearPastedFormatting is on. A span goes away once it has no attribute
  // left, so one with a lang keeps its element. A script address is recognised in spite of a
  // leading blank, a tab inside the word or mixed case; the attribute is dropped and the element
  // stays.
  struct Case {
    const char16_t* Name;
    const char16_t* Fragment;
    bool Clear;
    const char16_t* Expected;
  } cases[] = {
      {u"spans go with their formatting", u"<span style=\"color:red\">a</span><span class=\"k\" lang=\"en\">b</span>",
       true, u"a<span lang=\"en\">b</span>"},
      {u"formatting stays without the option", u"<span class=\"k\">a</span>", false, u"<span class=\"k\">a</span>"},
      {u"scripts and handlers", u"<p onclick=\"x()\">a<script>y()</script></p>", false, u"<p>a</p>"},
      {u"frames and plug-ins", u"<iframe src=\"x\"></iframe><object data=\"y\"></object><embed src=\"z\"/>b", false,
       u"b"},
      {u"script links", u"<a href=\" java\tscript:alert(1)\">a</a><img src=\"VBScript:x\" onerror=\"e()\"/>", false,
       u"<a>a</a><img/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    THtEditorOptions o = editor->Options();
    // The option is switched off as well as on, because the editor keeps its options from one case
    // to the next.
    if (c.Clear) o.Include(eoClearPastedFormatting); else o.Exclude(eoClearPastedFormatting);
    editor->SetOptions(o);
    String html = BrowserPayload(c.Fragment, u"");
    editor->CleanClipboardHTML(html);
    EXPECT_EQ(html, String(c.Expected));
  }
}

TEST_F(ClipboardTest, PayloadWithoutMarkersLosesItsHeader) {
  // There are no fragment markers to cut at, so the header has to be recognised by its own lines
  // and dropped up to the first markup.
  String html = u"Version:0.9\r\nStartHTML:000097\r\nSourceURL:http://a/b\r\n<b>x</b>";
  editor->CleanClipboardHTML(html);
  EXPECT_EQ(html, u"<b>x</b>");
}

// A pasted sheet never joins the document's own: its rules live on as the
// inline styles of the pasted elements they match.
TEST_F(ClipboardTest, PastedStylesBecomeInlineStyles) {
  WithOption(eoEmbedPastedStyles);
  // The document uses the class big itself, without a rule for it. A pasted rule that got into the
  // document's sheet would enlarge that text as well.
  Load(u"<html><head><style>p{margin:0}</style></head><body><p>abcd</p><p><span class=\"big\">own</span></p>"
       u"</body></html>");
  editor->CarettoElement(Text(0), 3, true, false);
  PasteHtml(u"Version:0.9\r\n<html><head><style>.big{font-size:32px}</style></head><body>\r\n"
            u"<!--StartFragment--><span class=\"big\">x</span><!--EndFragment--></body></html>");
  TElement* style = ByTag(u"style");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->InnerHTML().find(u"big"), String::npos);
  TElement* big = ByTag(u"span");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->GetAttribute(u"style"), u"font-size:32px");
  // The size is read from the computed style too, so the inline style is shown to take effect and
  // not merely to be written.
  EXPECT_EQ(static_cast<TElement*>(big->GetChild(0))->FStyle->IntFontSize, 32);
  // The document's own element of that class keeps its size.
  EXPECT_EQ(TextOf(u"own")->FStyle->IntFontSize, 16);
}

TEST_F(ClipboardTest, PayloadFiles) {
  const std::string dir = std::string(HT_TEST_DATA) + "/paste/";
  auto read = [&](const char* Name) {
    std::ifstream f(dir + Name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return UTF8ToString(s.str().c_str());
  };
  String html = read("spreadsheet.txt");
  editor->CleanClipboardHTML(html);
  EXPECT_EQ(html.rfind(u"<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"128\">", 0), 0u)
      << StringToUTF8(html);
  for (const char* name : {"browser.txt", "spreadsheet.txt", "wordprocessor.txt", "listonly.txt", "tableonly.txt",
                           "deep.txt", "long.txt"}) {
    SCOPED_TRACE(name);
    At(u"<p>abcd</p>", 3);
    PasteHtml(read(name));
    // The result is parsed once more as a check that the editor's output can be read back without
    // an exception.
    TOwned<THtmlNode> again = MakeOwned<THtmlNode>();
    again->Parse(BodyHTML());
    EXPECT_NE(BodyHTML().find(u"ab"), String::npos);
  }
  // The last file read is the long one, so the body still holds its paste here. Finding a
  // paragraph this far down shows that it was not cut short.
  EXPECT_NE(BodyHTML().find(u"paragraph 1999"), String::npos);
}

// What a browser really offers as "text/html" (captured, see
// tests/data/paste/README.md), wrapped as the GTK clipboard wraps a foreign
// "text/html": pasted into the middle of a paragraph, its blocks stand
// between the paragraph's halves with their structure, links and text;
// with eoClearPastedFormatting the browser's computed styles are gone; one
// Undo gives the paragraph back.
TEST_F(ClipboardTest, PayloadsCapturedFromABrowser) {
  // Tags lists the body's children in order, so the p at either end is a half of the split
  // paragraph and those between are what was pasted. Kept holds pieces of markup that must come
  // through.
  struct Case {
    const char* File;
    const char16_t* Tags;  // the body's children after the paste
    std::vector<const char16_t*> Kept;
  };
  const Case cases[] = {
      {"chromium-basic.txt", u"p h1 p h2 p p p",
       {u"<b>bold</b>", u"<i>italic</i>", u"<u>underlined</u>", u"<a href=\"other.html\">A link</a>",
        u"<code>some code</code>", u"\u03BB\u03CC\u03B3\u03BF\u03C2", u"class=\"note\""}},
      {"chromium-lists.txt", u"p ol ol p", {u"type=\"I\"", u"value=\"4\"", u">five</li>"}},
      {"chromium-tables.txt", u"p table table p", {u"border=\"1\"", u"<td>three</td><td>four</td>"}},
  };
  const std::string dir = std::string(HT_TEST_DATA) + "/paste/";
  for (const Case& c : cases)
    for (bool clear : {false, true}) {
      SCOPED_TRACE(std::string(c.File) + (clear ? " cleared" : ""));
      std::ifstream f(dir + c.File, std::ios::binary);
      std::stringstream bytes;
      bytes << f.rdbuf();
      // A file that cannot be opened reads as empty, so this stops the test before an empty paste
      // is blamed on the editor.
      ASSERT_FALSE(bytes.str().empty());
      THtEditorOptions o = editor->Options();
      if (clear) o.Include(eoClearPastedFormatting); else o.Exclude(eoClearPastedFormatting);
      editor->SetOptions(o);
      At(u"<p>abcd</p>", 3);
      const RawByteString payload = WrapHtmlFragment(bytes.str());
      PlaceClip({{"HTML Format", TClipboardBytes(payload.begin(), payload.end())}});
      editor->PastefromClipboard();
      const String body = BodyHTML();
      String tags;
      // Children without a tag name are passed over, so that only elements count in the
      // comparison.
      for (int i = 0; i < Body()->Count(); ++i)
        if (!Body()->GetChild(i)->Tag().empty()) tags += (tags.empty() ? u"" : u" ") + Body()->GetChild(i)->Tag();
      EXPECT_EQ(tags, String(c.Tags)) << StringToUTF8(body);
      EXPECT_EQ(body.rfind(u"<p>ab</p>", 0), 0u) << StringToUTF8(body);
      EXPECT_TRUE(StrEndsWith(body, u"<p>cd</p>")) << StringToUTF8(body);
      // Clearing the formatting removes classes too, so pieces that contain one are looked for
      // only in the round without it.
      for (const char16_t* k : c.Kept)
        if (!clear || String(k).find(u"class=") == String::npos) {
          EXPECT_NE(body.find(k), String::npos) << StringToUTF8(k) << "\n" << StringToUTF8(body);
        }
      // One comparison covers both rounds: styles must be gone when clearing and must be there
      // when not. The second part shows that the payload had styles to remove.
      EXPECT_EQ(body.find(u"style=") == String::npos, clear) << StringToUTF8(body);
      editor->Undo();
      EXPECT_EQ(BodyHTML(), u"<p>abcd</p>");
    }
}

// What LibreOffice Writer put on the clipboard after Ctrl+A, Ctrl+C on
// tests/data/paste/report.fodt (tests/data/paste/README.md): its "text/rtf"
// and its "text/html" (a whole document). Both offered, the RTF is what is
// pasted (the converter's "div", without its style sheet); the HTML alone pastes its
// body. Either way the headings, lists, table, bold, italic, link and
// escaped text arrive between the halves of "ab|cd", no block ends up inside
// a paragraph, and one Undo gives the paragraph back.
TEST_F(ClipboardTest, PayloadsCapturedFromAWordProcessor) {
  auto read = [](const char* File) {
    std::ifstream f(std::string(HT_TEST_DATA) + "/paste/" + File, std::ios::binary);
    std::stringstream bytes;
    bytes << f.rdbuf();
    return bytes.str();
  };
  const std::string rtf = read("writer-report.rtf"), html = read("writer-report.txt");
  ASSERT_FALSE(rtf.empty());
  ASSERT_FALSE(html.empty());
  const RawByteString payload = WrapHtmlFragment(html);
  const TClipboardBytes rtfBytes(rtf.begin(), rtf.end()), htmlBytes(payload.begin(), payload.end());
  // Kept adds the pieces that tell which format was pasted. Bold and italic arrive as inline
  // styles from the RTF and as b and i elements from the HTML.
  struct Case {
    const char* Name;
    std::map<std::string, TClipboardBytes> Formats;
    std::vector<const char16_t*> Kept;
  };
  const Case cases[] = {
      {"rtf and html",
       {{"Rich Text Format", rtfBytes}, {"HTML Format", htmlBytes}},
       {u"font-weight:bold;\">every region<", u"font-style:italic;\">slightly<", u"list-style-type: decimal"}},
      {"html", {{"HTML Format", htmlBytes}}, {u"<h1", u"<h2", u"<b>every region</b>", u"<i>slightly</i>", u"<ol>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    At(u"<p>abcd</p>", 3);
    PlaceClip(c.Formats);
    editor->PastefromClipboard();
    const String body = BodyHTML();
    EXPECT_EQ(body.rfind(u"<p>ab", 0), 0u) << StringToUTF8(body);
    EXPECT_TRUE(StrEndsWith(body, u"cd</p>")) << StringToUTF8(body);
    // These must be found whichever format was used. Many stop at the start of a closing tag,
    // because the two formats need not close the same element after the text.
    std::vector<const char16_t*> kept = {u"Quarterly report", u"<a href=\"https://example.org/report\"",
                                         u"Two products launched</", u"Costs &lt; budget &amp; on time",
                                         u"Open a shop</", u"South</", u"70</", u"Ends here."};
    kept.insert(kept.end(), c.Kept.begin(), c.Kept.end());
    for (const char16_t* k : kept) EXPECT_NE(body.find(k), String::npos) << StringToUTF8(k) << "\n" << StringToUTF8(body);
    // Neither the converter's nor the page's style sheet restyles the
    // document.
    for (const char16_t* head : {u"<head", u"<body", u"<style", u"@page", u"<title", u"<meta"})
      EXPECT_EQ(body.find(head), String::npos) << StringToUTF8(head);
    // Each inner loop ends when ByTag returns null for the next index, so every element of the tag
    // is checked, and then each of its ancestors.
    for (const char16_t* tag : {u"div", u"ul", u"ol", u"table", u"h1", u"h2"})
      for (int i = 0; TElement* e = ByTag(tag, i); ++i)
        for (TElement* p = e->Parent(); p; p = p->Parent())
          EXPECT_NE(p->Tag(), u"p") << StringToUTF8(tag) << " inside a paragraph";
    int rows = 0;
    while (ByTag(u"tr", rows)) ++rows;
    // An exact count shows that the table neither lost rows nor came in twice.
    EXPECT_EQ(rows, 3);
    editor->Undo();
    EXPECT_EQ(BodyHTML(), u"<p>abcd</p>");
  }
}

TEST_F(ClipboardTest, MalformedPayloadsGiveAFragmentOrNothing) {
  const char16_t* payloads[] = {
      u"<!--EndFragment-->x<!--StartFragment-->y",
      u"<!--StartFragment-->a<!--StartFragment-->b<!--EndFragment-->",
      u"SourceURL:http://x/y",
      u"<style>p{color:red}",
      u"<body><p>a",
      u"\0\0<p>\xD800</p>",
      u"<!--StartFragment--><tr><td>1",
  };
  // Both sets are put into the list before the loop starts, so the second round gives the editor
  // back the options it had. The check after the loop runs with those.
  for (THtEditorOptions o : {THtEditorOptions(), editor->Options()}) {
    editor->SetOptions(o);
    for (const char16_t* p : payloads) {
      SCOPED_TRACE(StringToUTF8(p));
      String html = p;
      editor->CleanClipboardHTML(html);
      // What remains of a broken payload is left open here. The rule is only that cleaning returns
      // and that no header text gets into the result.
      EXPECT_EQ(html.find(u"Version:"), String::npos);
    }
  }
  String html = u"<body><p>a";
  editor->CleanClipboardHTML(html);
  // The body tag is dropped and the open paragraph is closed, although the payload ends before
  // either closing tag.
  EXPECT_EQ(html, u"<p>a</p>");
}

}  // namespace ht::test
