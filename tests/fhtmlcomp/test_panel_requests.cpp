// The panel's URL and image requests (files, image lists, "/form/" names,
// remote resources), its HTTP client shared with the image loader's thread,
// title hints, the page's popup-menu entries, loading, Location and copying.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "framework/bitmap.h"
#include "framework/clipboard.h"
#include "framework/printer.h"
#include "htcanvasfmx/canvasfmx.h"
#include "htinet/inetclient.h"
#include "htinet/local_server.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htplatform/clipboard.h"
#include "htplatform/clipformats.h"
#include "htplatform/panelmenu.h"
#include "htplatform/panelrequests.h"
#include "panel_test_util.h"

namespace ht::test {
namespace {

namespace fs = std::filesystem;

THtBytes Bytes(const std::string& S) { return THtBytes(S.begin(), S.end()); }

class PanelRequestTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = fs::temp_directory_path() / ("htpanel_" + std::to_string(getpid()) + "_" + info->name());
    fs::create_directories(Dir / "img");
    fs::create_directories(Dir / "x");
  }
  void TearDown() override {
    PanelTest::TearDown();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  String D() const { return UTF8ToString(Dir.string()); }
  static void Write(const fs::path& P, const std::string& Content) {
    std::ofstream(P, std::ios::binary) << Content;
  }
  THtBytes Image(const String& Url) { return panel->DefaultGetImage(panel->Doc(), Url, nullptr); }
  String Text(const String& Url) { return panel->DoGetURL(panel->Doc(), Url, nullptr); }

  fs::path Dir;
};

TEST_F(PanelRequestTest, ImagesResolveAgainstTheCurrentFileTheImageListAndTheOwnersImageControls) {
  Write(Dir / "img" / "a.png", "A");
  Write(Dir / "x" / "a.png", "X");
  Write(Dir / "3", "three");
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());  // its image lists give PNG bytes
  panel->CurrentFile = D() + u"/page.htm";
  Build();
  EXPECT_EQ(Image(u"img/a.png"), Bytes("A"));
  EXPECT_EQ(Image(u"img\\a.png"), Bytes("A"));
  EXPECT_EQ(Image(u"file://" + D() + u"/x/a.png"), Bytes("X"));
  EXPECT_EQ(Image(u"file:" + D() + u"/x/a.png"), Bytes("X"));
  EXPECT_TRUE(Image(u"img/none.png").empty());

  // Numeric names address the image list; past its end they are files.
  TImageList list;
  for (int i = 0; i < 3; ++i) list.Add()->Add(1)->SetSize(i + 1, 1);
  panel->Images = &list;
  EXPECT_EQ(Image(u"2"), list.Source(2)->ItemByScale(1, true)->SaveToPngBytes());
  EXPECT_EQ(Image(u"3"), Bytes("three"));
  panel->Images = nullptr;

  // "/form/<name>": the picture of the owner's image control of that name.
  auto* picture = new TImageControl(form.get());
  picture->SetName(u"img1");
  picture->Bitmap().SetSize(2, 3);
  picture->Bitmap().Clear(0xFF00FF00);
  panel->SetName(u"thepanel");
  EXPECT_EQ(Image(u"/form/img1"), picture->Bitmap().SaveToPngBytes());
  EXPECT_TRUE(Image(u"/form/thepanel").empty());  // not an image control
  EXPECT_TRUE(Image(u"/form/none").empty());

  // Without a CurrentFile the program's folder is the base.
  const std::string name = "htpanel_base_" + std::to_string(getpid()) + ".png";
  const fs::path inExe = fs::path(StringToUTF8(ExecutableFolder())) / name;
  Write(inExe, "E");
  panel->CurrentFile.clear();
  Build(Tall(300));
  EXPECT_EQ(Image(UTF8ToString(name)), Bytes("E"));
  fs::remove(inExe);
}

TEST_F(PanelRequestTest, LocalTextIsReadAndTheUsersHandlerReplacesTheResolution) {
  Write(Dir / "a.css", "p {color: red}");
  panel->CurrentFile = D() + u"/page.htm";
  Build();
  EXPECT_EQ(Text(u"a.css"), u"p {color: red}");
  EXPECT_EQ(Text(u"none.css"), u"");
  // The user's handler answers alone, and what it raises propagates.
  panel->OnGetURL = [](THtDocument*, const String& Url, TElement*) -> String {
    if (Url == u"bad") throw Exception(u"no such resource");
    return u"mine:" + Url;
  };
  EXPECT_EQ(Text(u"a.css"), u"mine:a.css");
  EXPECT_THROW(Text(u"bad"), Exception);
}

TEST_F(PanelRequestTest, RemoteResourcesAreFetchedOnlyWithWebLoading) {
  auto& srv = inettest::LocalServers::Get();
  ASSERT_TRUE(srv.Running());
  panel->CurrentFile = srv.Base("plain") + u"/dir/p.htm";
  const String page = u"<html><head><link rel=\"stylesheet\" href=\"a.css\"></head><body>x</body></html>";
  const std::string before = srv.Requests("plain");
  Build(page);
  EXPECT_EQ(Text(u"a.css"), u"");
  EXPECT_TRUE(Image(u"/bytes").empty());
  EXPECT_EQ(srv.Requests("plain"), before);  // nothing was asked for
  panel->WebLoading = true;
  Build(page);
  const std::string seen = srv.Requests("plain");
  EXPECT_NE(seen.find("/dir/a.css"), std::string::npos) << seen;
  EXPECT_EQ(Text(u"b.css"), u"ok:/dir/b.css");
  EXPECT_EQ(Image(u"/bytes").size(), 256u);
  // Failures inside the panel's own resolution give nothing.
  EXPECT_EQ(Text(u"/401"), u"");
  EXPECT_TRUE(Image(u"/short").empty());
}

TEST_F(PanelRequestTest, TheLoaderThreadSharesTheClientAndDestructionCancelsAStalledFetch) {
  auto& srv = inettest::LocalServers::Get();
  ASSERT_TRUE(srv.Running());
  panel->WebLoading = true;
  panel->BackgroundImageLoading = true;
  panel->CurrentFile = srv.Base("plain") + u"/dir/p.htm";
  Build();
  // An image on the loader thread while the main thread fetches text.
  Doc()->GetImage(u"/bytes?loader", nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Text(u"c.css"), u"ok:/dir/c.css");
  ASSERT_TRUE(WaitUntil([&] { return Doc()->AllImagesLoaded(); }));
  EXPECT_NE(srv.Requests("plain").find("/bytes?loader"), std::string::npos);

  // A fetch that never ends is cancelled when the panel goes.
  Doc()->GetImage(u"/stall?freed", nullptr);
  ASSERT_TRUE(WaitUntil([&] { return srv.Requests("plain").find("/stall?freed") != std::string::npos; }));
  FreeObject(panel);
  panel = nullptr;
  // The server holds the request for a minute; the panel did not wait.
  EXPECT_FALSE(srv.HoldEnded("plain", "/stall?freed"));
}

TEST_F(PanelRequestTest, ARebuildCancelsTheOldDocumentsStalledFetch) {
  auto& srv = inettest::LocalServers::Get();
  ASSERT_TRUE(srv.Running());
  panel->WebLoading = true;
  panel->BackgroundImageLoading = true;
  panel->CurrentFile = srv.Base("plain") + u"/dir/p.htm";
  Build();
  Doc()->GetImage(u"/stall?rebuild", nullptr);
  ASSERT_TRUE(WaitUntil([&] { return srv.Requests("plain").find("/stall?rebuild") != std::string::npos; }));
  Build(Tall(300));
  EXPECT_FALSE(srv.HoldEnded("plain", "/stall?rebuild"));
  // The client serves the new document.
  EXPECT_EQ(Text(u"d.css"), u"ok:/dir/d.css");
}

// Background loads resolve their names on the main thread: the loader's
// thread never reads CurrentFile, the image list or the owner's components
// while the main thread changes them (the sanitizer builds watch), and each
// name still resolves.
TEST_F(PanelRequestTest, BackgroundLoadsReadThePanelOnlyOnTheMainThread) {
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  TBitmap probe;
  probe.SetSize(2, 2);
  probe.Clear(0xFF0000FF);
  const THtBytes png = probe.SaveToPngBytes();
  const std::string file(png.begin(), png.end());
  for (const char* dir : {"img", "x/img"}) {
    fs::create_directories(Dir / dir);
    Write(Dir / dir / "a.png", file);
  }
  TImageList list;
  for (int i = 0; i < 3; ++i) list.Add()->Add(1)->SetSize(i + 1, 1);
  panel->Images = &list;
  panel->BackgroundImageLoading = true;
  panel->CurrentFile = D() + u"/page.htm";
  Build();
  std::vector<THtImage*> images;
  std::vector<TImageControl*> controls;
  for (int round = 0; round < 20; ++round) {
    auto* picture = new TImageControl(form.get());
    picture->SetName(u"img" + IntToStr(round));
    picture->Bitmap().SetSize(1 + round % 3, 2);
    controls.push_back(picture);
    for (const String& url : {u"img/a.png#" + IntToStr(round), u"/form/img" + IntToStr(round), IntToStr(round % 3)})
      images.push_back(Doc()->GetImage(url, nullptr));
    // Meanwhile the page's base, its list and the form's components change.
    panel->CurrentFile = D() + (round % 2 ? u"/x/page.htm" : u"/page.htm");
    Doc()->CurrentFile = panel->CurrentFile;
    list.Add()->Add(1)->SetSize(1, 1);
    FreeObject(new TImageControl(form.get()));
    MainThreadQueue().ProcessQueue();
  }
  ASSERT_TRUE(WaitUntil([&] { return Doc()->AllImagesLoaded(); }));
  for (size_t i = 0; i < images.size(); ++i) {
    ASSERT_NE(images[i], nullptr);
    EXPECT_EQ(images[i]->LoadState.load(), 2) << i;
  }
  panel->Images = nullptr;
  for (TImageControl* c : controls) FreeObject(c);
}

// The host's OnGetImage handler is called on the main thread for
// background loads too (the loader waits for it), its answer is the image,
// and what it raises or an empty answer leaves the image failed.
TEST_F(PanelRequestTest, BackgroundLoadsCallTheUsersImageHandlerOnTheMainThread) {
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  TBitmap probe;
  probe.SetSize(2, 2);
  probe.Clear(0xFF00FF00);
  const THtBytes png = probe.SaveToPngBytes();
  std::atomic<int> calls{0}, offMain{0};
  panel->OnGetImage = [&](THtDocument*, const String& Url, TElement*) -> THtBytes {
    ++calls;
    if (!IsMainThread()) ++offMain;
    if (Url.rfind(u"bad", 0) == 0) throw Exception(u"no such image");
    if (Url.rfind(u"none", 0) == 0) return THtBytes();
    return png;
  };
  panel->BackgroundImageLoading = true;
  Build();
  std::vector<THtImage*> good, failed;
  for (int i = 0; i < 10; ++i) {
    good.push_back(Doc()->GetImage(u"mine" + IntToStr(i), nullptr));
    failed.push_back(Doc()->GetImage((i % 2 ? u"bad" : u"none") + IntToStr(i), nullptr));
  }
  ASSERT_TRUE(WaitUntil([&] { return Doc()->AllImagesLoaded(); }));
  EXPECT_EQ(offMain.load(), 0);
  EXPECT_EQ(calls.load(), 20);
  for (THtImage* image : good) {
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->LoadState.load(), 2);
  }
  for (THtImage* image : failed) {
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->LoadState.load(), 3);
  }
}

// A panel whose image requests tell when one reaches the panel on the
// loader's thread.
class TSignallingPanel : public TTestPanel {
 public:
  using TTestPanel::TTestPanel;
  THtBytes DefaultGetImage(THtDocument* Sender, const String& Url, TElement* Element) override {
    if (!IsMainThread()) ++Entered;
    return TTestPanel::DefaultGetImage(Sender, Url, Element);
  }
  std::atomic<int> Entered{0};
};

// The loader waits for the main thread to look a name up while the main
// thread frees the document (a rebuild, then the panel itself), waiting for
// the loader: freeing the document ends the loader's wait, and the dropped
// lookup runs nothing when the main thread comes to it.
TEST_F(PanelRequestTest, FreeingTheDocumentDuringAMainThreadLookupDoesNotWaitForIt) {
  FreeObject(panel);
  auto* signalling = new TSignallingPanel(form.get());
  panel = signalling;
  panel->SetAnimationThread(ticker.get());
  panel->SetCanvasClass(TProbeCanvas::StaticClass());
  panel->DocumentClass = DocumentClassOf<TCountingDocument>();
  panel->SetBounds(0, 0, 300, 200);
  panel->SetParent(form.get());
  auto* picture = new TImageControl(form.get());
  picture->SetName(u"img1");
  picture->Bitmap().SetSize(2, 2);
  panel->BackgroundImageLoading = true;
  panel->CurrentFile = D() + u"/page.htm";
  // Waits, without running the main thread's queue, until the loader has
  // asked the main thread for its lookup.
  auto lookupQueued = [&](int Count) {
    for (int i = 0; i < 6000 && signalling->Entered.load() < Count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 6000 && MainThreadQueue().Empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !MainThreadQueue().Empty();
  };
  for (const char* how : {"rebuild", "free the panel"}) {
    SCOPED_TRACE(how);
    Build();
    MainThreadQueue().ProcessQueue();
    const int entered = signalling->Entered.load();
    THtImage* im = Doc()->GetImage(u"/form/img1", nullptr);
    ASSERT_NE(im, nullptr);
    ASSERT_TRUE(lookupQueued(entered + 1));
    const int made = panel->DocumentsMade();
    if (std::string(how) == "rebuild") {
      Build(Tall(300));
      EXPECT_EQ(panel->DocumentsMade(), made + 1);
    } else {
      FreeObject(panel);
      panel = nullptr;
    }
    MainThreadQueue().ProcessQueue();
  }
  FreeObject(picture);
}

// Records the scripts a page's menu entries run.
class TMenuScriptAdapter : public THtScriptAdapter {
  HT_CLASS(TMenuScriptAdapter, THtScriptAdapterClass)
 public:
  void Run(TElement* Element, const String& Event, const String& Script) override {
    Runs().push_back({Element, Event, Script});
  }
  struct TRun {
    TElement* Element;
    String Event, Script;
  };
  static std::vector<TRun>& Runs() {
    static std::vector<TRun> runs;
    return runs;
  }
};
HT_IMPLEMENT_CLASS(TMenuScriptAdapter, THtScriptAdapterClassOf<TMenuScriptAdapter>, THtScriptAdapter)

TEST_F(PanelRequestTest, ThePopupMenuShowsThePagesEntriesForTheElementUnderThePointer) {
  CHtScriptAdapter saved = GetHtGlobal()->GetScriptAdapterClass();
  GetHtGlobal()->SetScriptAdapterClass(TMenuScriptAdapter::StaticClass());
  TMenuScriptAdapter::Runs().clear();
  TPopupMenu menu;
  menu.Add()->Text = u"Own";
  panel->PopupMenu = &menu;
  Show(u"<body style=\"margin:0\"><div id=\"d\">menu text<popup-menu><item caption=\"First\" name=\"first\" "
       u"onclick=\"one()\"></item>text<item caption=\"Second\" onclick=\"two()\"></item></popup-menu></div>"
       u"<p>plain</p></body>");
  auto texts = [&] {
    std::vector<std::string> r;
    for (int i = 0; i < menu.Count(); ++i) r.push_back(StringToUTF8(menu.Items(i)->Text));
    return r;
  };
  const std::vector<std::string> full{"Own", "-", "First", "Second"};
  for (int round = 0; round < 2; ++round) {
    HP().Advance(1000);
    HP().Click(form.get(), mbRight, 10, 8);
    EXPECT_EQ(menu.PopupCount, round + 1);
    EXPECT_EQ(texts(), full);
  }
  for (int i = 1; i < 4; ++i) EXPECT_EQ(menu.Items(i)->Tag, PageMenuItemTag);
  EXPECT_EQ(menu.Items(2)->Name, u"first");
  EXPECT_EQ(menu.Items(2)->HelpKeyword, u"one()");
  // Choosing an entry runs its script on the element the menu opened over.
  menu.Items(2)->Click();
  ASSERT_EQ(TMenuScriptAdapter::Runs().size(), 1u);
  EXPECT_EQ(TMenuScriptAdapter::Runs()[0].Element, panel->Doc()->GetElementbyId(u"d"));
  EXPECT_EQ(TMenuScriptAdapter::Runs()[0].Event, u"click");
  EXPECT_EQ(TMenuScriptAdapter::Runs()[0].Script, u"one()");
  // Over an element without entries only the menu's own items remain.
  HP().Advance(1000);
  HP().Click(form.get(), mbRight, 10, 40);
  EXPECT_EQ(texts(), std::vector<std::string>{"Own"});
  // The origin element goes with its document.
  Build(Tall(300));
  EXPECT_EQ(panel->FPopupMenuOrigin, nullptr);
  menu.Items(0)->Click();
  // A menu that outlives the panel loses its handler and the page's entries.
  HP().Advance(1000);
  HP().Click(form.get(), mbRight, 10, 8);
  EXPECT_EQ(menu.Count(), 1);
  Build(u"<body style=\"margin:0\"><div>x<popup-menu><item caption=\"P\"></item></popup-menu></div></body>");
  Paint();
  HP().Advance(1000);
  HP().Click(form.get(), mbRight, 5, 8);
  EXPECT_EQ(menu.Count(), 3);
  FreeObject(panel);
  panel = nullptr;
  EXPECT_EQ(menu.Count(), 1);
  menu.Popup(0, 0);
  EXPECT_EQ(menu.Count(), 1);
  GetHtGlobal()->SetScriptAdapterClass(saved);
}

TEST_F(PanelRequestTest, ATitledElementShowsItsTitleAsTheHint) {
  Show(u"<body style=\"margin:0\"><div title=\"Tip\">titled</div><p>plain</p></body>");
  HP().MouseMove(form.get(), 10, 8);
  EXPECT_EQ(panel->FHintWindow, nullptr);  // ShowHint off
  HP().MouseMove(form.get(), 10, 40);
  panel->ShowHint = true;
  HP().MouseMove(form.get(), 12, 8);
  ASSERT_NE(panel->FHintWindow, nullptr);
  EXPECT_EQ(panel->FHintWindow->Form(), form.get());
  EXPECT_EQ(panel->FHintWindow->Text(), u"Tip");
  EXPECT_TRUE(panel->FHintWindow->Enabled());
  HP().MouseMove(form.get(), 12, 40);
  EXPECT_FALSE(panel->FHintWindow->Enabled());
  EXPECT_EQ(panel->FHintWindow->Text(), u"Tip");
}

TEST_F(PanelRequestTest, LocationAndLoadingFromFilesAndURLs) {
  struct {
    const char16_t* CurrentFile;
    const char16_t* Location;
  } cases[] = {
      {u"/a.htm", u"file:///a.htm"},
      {u"https://h/p.htm", u"https://h/p.htm"},
      {u"http://h/p.htm", u"http://h/p.htm"},
      {u"file:///b.htm", u"file:///b.htm"},
      {u"c:\\d\\e.htm", u"file://c:\\d\\e.htm"},
  };
  for (const auto& c : cases) {
    panel->CurrentFile = c.CurrentFile;
    EXPECT_EQ(panel->Location(), c.Location);
  }

  // A file: its lines carry the encoding read, and one rebuild parses them.
  Write(Dir / "page.htm", "<p>h\xC3\xA9llo</p>");
  const String file = D() + u"/page.htm";
  panel->LoadFromFile(file);
  EXPECT_EQ(panel->CurrentFile, file);
  EXPECT_EQ(Doc()->CurrentFile, file);
  EXPECT_EQ(Doc()->Parses, 1);
  EXPECT_EQ(Doc()->LastEncoding, heUTF16);
  EXPECT_FALSE(panel->HTML()->Encoding().empty());
  EXPECT_NE(panel->HTML()->Text().find(u"h\u00e9llo"), String::npos);
  EXPECT_THROW(panel->LoadFromFile(D() + u"/none.htm"), EFOpenError);

  // An "https:" name loads over the network.
  auto& srv = inettest::LocalServers::Get();
  ASSERT_TRUE(srv.Running());
  SetInetTrustedCAFile(UTF8ToString(inettest::TlsDir + "/ca.crt"));
  const String url = srv.Base("tls", "https") + u"/remote.htm";
  panel->LoadFromFile(url);
  EXPECT_EQ(panel->CurrentFile, url);
  EXPECT_EQ(panel->HTML()->Text(), u"ok:/remote.htm\n");
  EXPECT_EQ(Doc()->CurrentFile, url);
  EXPECT_THROW(panel->LoadFromURL(srv.Base("plain") + u"/401"), EHtInetException);
}

// A printer that logs its document; with Fail set, a new page raises.
class TLogPrinter : public TPrinter {
 public:
  void BeginDoc() override {
    Log.push_back("BeginDoc");
    TPrinter::BeginDoc();
  }
  void NewPage() override {
    if (Fail) throw EPrinter(u"out of paper");
    Log.push_back("NewPage");
    TPrinter::NewPage();
  }
  void EndDoc() override {
    Log.push_back("EndDoc");
    TPrinter::EndDoc();
  }
  bool Fail = false;
  std::vector<std::string> Log;
};

// Print pages a copy of the page on the print surface and hands every page
// to the printer; the live document keeps its encoding, also when the
// printer fails.
TEST_F(PanelRequestTest, PrintHandsThePagesOfACopyToThePrinter) {
  HtCanvasFMXStartup();  // the recording surface measures on the screen surface
  auto* printer = new TLogPrinter;
  SetPrinter(printer);
  panel->SetCanvasClass(THtCanvasFMX::StaticClass());
  // Each block fills an A4 page's content area (1123 px less 2 x 15 px).
  Build(u"<div style='height:1093px'>one</div><div style='height:1093px'>two</div>"
        u"<div style='height:1093px'>three</div>");
  Doc()->Encoding = heUTF8;
  const int parses = Doc()->Parses;
  panel->Print(nullptr);
  EXPECT_EQ(printer->Log, (std::vector<std::string>{"BeginDoc", "NewPage", "NewPage", "EndDoc"}));
  EXPECT_EQ(Doc()->Encoding, heUTF8);
  EXPECT_FALSE(Doc()->Paged);
  EXPECT_EQ(Doc()->Parses, parses);

  printer->Log.clear();
  printer->Fail = true;
  EXPECT_THROW(panel->Print(nullptr), EPrinter);
  EXPECT_EQ(printer->Log, (std::vector<std::string>{"BeginDoc", "EndDoc"}));
  EXPECT_EQ(Doc()->Encoding, heUTF8);
  SetPrinter(nullptr);
}

TEST_F(PanelRequestTest, CtrlCCopiesTheSelectionWithTheLocationAsSource) {
  SetClipboard(nullptr);
  panel->SetEnableSelection(true);
  panel->CurrentFile = D() + u"/page.htm";
  Show(u"<body><p>copy <b>me</b></p></body>");
  panel->SetFocus();
  HP().KeyDown(form.get(), vkC, u'c', {ssCtrl});
  EXPECT_FALSE(THtClipboard::HasHTML());  // nothing selected
  panel->Doc()->Selection->SelectAll();
  ASSERT_FALSE(panel->Doc()->Selection->IsEmpty());
  HP().KeyDown(form.get(), vkC, u'c', {ssCtrl, ssAlt});
  EXPECT_FALSE(THtClipboard::HasHTML());  // Alt held: no copy
  HP().KeyDown(form.get(), vkC, u'c', {ssCtrl});
  ASSERT_TRUE(THtClipboard::HasHTML());
  const String html = panel->Doc()->GetSelectedHTML();
  EXPECT_NE(html.find(u"<b>me</b>"), String::npos);
  EXPECT_EQ(THtClipboard::GetHTML(), UTF8ToString(HtmlClipboardPayload(html, panel->Location())));
  EXPECT_NE(THtClipboard::GetHTML().find(u"SourceURL:file%3a%2f%2f"), String::npos);
  EXPECT_EQ(THtClipboard::GetText(), panel->Doc()->GetSelectedText());
  // Ctrl+Insert copies too.
  SetClipboard(nullptr);
  HP().KeyDown(form.get(), vkInsert, 0, {ssCtrl});
  EXPECT_TRUE(THtClipboard::HasHTML());
}

}  // namespace
}  // namespace ht::test
