// The document's image lookup and cache, the service object's URL reading
// and the "_resource" image source: shared "data:" images, misses cached
// once, resources by name and type, and local files read only when they
// are regular files of a local document.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "framework/bitmap.h"
#include "framework/resources.h"
#include "htcanvas/attributes.h"
#include "htcanvas/metacanvas.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/htglobal.h"
#include "htmldraw/replaced/imageloader.h"
#include "support/engine.h"

namespace ht {
// Registers the pictures CMake embeds into this binary (tests/data/resources).
void RegisterTestResources();
}  // namespace ht

namespace ht::test {
namespace {

class ImageTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    doc = NewDocument();
    dir = std::filesystem::temp_directory_path() /
          ("ht_images_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    GetHtGlobal()->SetOnGetUrl(nullptr);
  }
  String Write(const std::string& Name, const std::string& Bytes) {
    std::ofstream(dir / Name, std::ios::binary) << Bytes;
    return UTF8ToString((dir / Name).string());
  }
  TOwned<THtDocument> doc;
  std::filesystem::path dir;
};

// "R0lGODlh" is a GIF header; the two long payloads share their first
// 1,200 characters and differ after them.
TEST_F(ImageTest, DataUrlsShareOneImagePerPayload) {
  const String gif = u"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
  THtImage* a = doc->GetImage(gif, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(doc->GetImage(gif, nullptr), a);
  EXPECT_EQ(a->LoadState.load(), 2);
  EXPECT_EQ(a->ImageType, 5);
  const String prefix(1200, u'A');
  THtImage* b = doc->GetImage(u"data:image/png;base64," + prefix + u"QUJD", nullptr);
  THtImage* c = doc->GetImage(u"data:image/png;base64," + prefix + u"REVG", nullptr);
  EXPECT_NE(b, c);
}

// The recording surfaces of pictures measure through the default canvas
// class: the measuring one, for the scope.
struct TDefaultMeasureCanvas {
  const THtCanvasClass* Saved = DefaultCanvasClass;
  TDefaultMeasureCanvas() { DefaultCanvasClass = TMeasureCanvas::StaticClass(); }
  ~TDefaultMeasureCanvas() { DefaultCanvasClass = Saved; }
};

TEST_F(ImageTest, PercentEncodedSvgBecomesItsMarkup) {
  TDefaultMeasureCanvas measure;
  THtImage* im = doc->GetImage(
      u"data:image/svg+xml;utf8,%3Csvg%20width='4'%20height='2'%3E%3Crect%20width='4'%20height='2'/%3E%3C/svg%3E",
      nullptr);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->ImageType, 6);
  EXPECT_EQ(im->LoadState.load(), 2);
  // A vector picture: its content is the recorded drawing.
  EXPECT_TRUE(im->Vector);
  auto* list = ObjectAs<THtMetaList>(im->Content);
  ASSERT_NE(list, nullptr);
  EXPECT_GT(list->Count(), 0);
  EXPECT_EQ(im->Width, 4);
  EXPECT_EQ(im->Height, 2);
}

// Data URLs that end early or carry junk never read past their ends.
TEST_F(ImageTest, MalformedDataUrls) {
  for (const char16_t* url : {u"data:", u"data:;", u"data:;bas", u"data:;ut", u"data:;u", u"data:;base64",
                              u"data:image/png;base64,", u"data:image/png;base64,@@@@", u"data:,abc",
                              u"data:;utf8,%", u"data:;utf8,%4"}) {
    SCOPED_TRACE(StringToUTF8(url));
    doc->GetImage(url, nullptr);
  }
  const String big = u"data:image/png;base64," + String(1 << 20, u'Q');
  EXPECT_EQ(doc->GetImage(big, nullptr), doc->GetImage(big, nullptr));
}

TEST_F(ImageTest, AMissIsCachedAndAskedOnce) {
  int asked = 0;
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    ++asked;
    return THtBytes();
  };
  EXPECT_EQ(doc->GetImage(u"missing.png", nullptr), nullptr);
  EXPECT_EQ(doc->GetImage(u"missing.png", nullptr), nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(doc->AllImagesLoaded());
}

TEST_F(ImageTest, OnGetImageBytesAndBareUrlImages) {
  doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}; };
  THtImage* im = doc->GetImage(u"a.gif", nullptr);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->ImageType, 5);
  THtImage* bare = doc->GetImage(u"b.gif", nullptr, true);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->URL, u"b.gif");
}

TEST_F(ImageTest, ResourceSource) {
  RegisterResource(u"X1", u"PNG", {1, 2, 3});
  RegisterResource(u"BMP", u"2", {9});
  IHtGlobal* g = GetHtGlobal().Get();
  struct {
    const char16_t* Url;
    bool Found;
    THtBytes Bytes;
  } cases[] = {
      {u"_resource/X1:PNG", true, {1, 2, 3}},
      {u"_RESOURCE/x1:png", true, {1, 2, 3}},
      {u"_resource/BMP", true, {9}},
      {u"_resource/BMP:02", true, {9}},
      {u"_resource/X2:PNG", false, {}},
      {u"_resource", false, {}},
      {u"_resource/", false, {}},
      {u"_resource/X:", false, {}},
      {u"_resource/:PNG", false, {}},
      {u"_resource/X:99999999999", false, {}},
      {u"other/X1:PNG", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Url));
    THtBytes bytes;
    EXPECT_EQ(g->GetImage(doc.get(), c.Url, bytes), c.Found);
    if (c.Found) {
      EXPECT_EQ(bytes, c.Bytes);
    }
  }
  EXPECT_TRUE(g->IsVirtualImage(u"_resource/anything"));
  EXPECT_FALSE(g->IsVirtualImage(u"images/a.png"));
  THtImage* im = doc->GetImage(u"_resource/X1:PNG", nullptr);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->LoadState.load(), 2);
}

// Files listed in CMake are compiled into the binary and read back byte for
// byte through "_resource"; a picture made from one has the file's size.
TEST_F(ImageTest, EmbeddedResourcesAreTheListedFiles) {
  RegisterTestResources();
  auto file = [](const char* Name) {
    std::ifstream in(std::string(HT_TEST_DATA) + "/resources/" + Name, std::ios::binary);
    return THtBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  IHtGlobal* g = GetHtGlobal().Get();
  THtBytes bytes;
  ASSERT_TRUE(g->GetImage(doc.get(), u"_resource/X1:PNG", bytes));
  EXPECT_EQ(bytes, file("x1.png"));
  EXPECT_FALSE(bytes.empty());
  // Listed with the type 2, which a name without a type asks for.
  ASSERT_TRUE(g->GetImage(doc.get(), u"_resource/TILE", bytes));
  EXPECT_EQ(bytes, file("tile.gif"));
  EXPECT_FALSE(g->GetImage(doc.get(), u"_resource/TILE:PNG", bytes));
  THtImage* im = doc->GetImage(u"_resource/X1:PNG", nullptr);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->Width, 40);
  EXPECT_EQ(im->Height, 20);
}

TEST_F(ImageTest, GetUrlAnswersFromTheHandlerOrALocalFile) {
  Write("page.htm", "");
  Write("style.css", "\xEF\xBB\xBFp{color:red}");
  doc->CurrentFile = UTF8ToString((dir / "page.htm").string());
  IHtGlobal* g = GetHtGlobal().Get();
  EXPECT_EQ(g->GetURL(doc.get(), u"style.css", nullptr), u"p{color:red}");
  EXPECT_EQ(g->GetURL(doc.get(), u"st%79le.css", nullptr), u"p{color:red}");
  EXPECT_EQ(g->GetURL(doc.get(), u"nothing.css", nullptr), u"");
  // A file: URL is the path it names.
  EXPECT_EQ(g->GetURL(doc.get(), u"file://" + UTF8ToString((dir / "style.css").string()), nullptr), u"p{color:red}");
  g->SetOnGetUrl([](THtDocument*, const String& Url, TElement*) { return u"answer " + Url; });
  EXPECT_EQ(g->GetURL(doc.get(), u"style.css", nullptr), u"answer style.css");
}

// A directory, a FIFO or a name with an embedded NUL is never opened, and a
// remote document never reaches a local file.
TEST_F(ImageTest, OnlyRegularLocalFilesAreRead) {
  Write("page.htm", "");
  Write("a.css", "x");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  doc->CurrentFile = UTF8ToString((dir / "page.htm").string());
  IHtGlobal* g = GetHtGlobal().Get();
  EXPECT_EQ(g->GetURL(doc.get(), u"pipe", nullptr), u"");
  EXPECT_EQ(g->GetURL(doc.get(), u"folder", nullptr), u"");
  EXPECT_EQ(g->GetURL(doc.get(), u"a.css%00.png", nullptr), u"");
  EXPECT_EQ(doc->GetImage(u"pipe", nullptr), nullptr);
  EXPECT_TRUE(THtDocument::ImageFiletoBytes(UTF8ToString((dir / "pipe").string())).empty());
  EXPECT_EQ(THtDocument::ImageFiletoBytes(UTF8ToString((dir / "a.css").string())), THtBytes{'x'});
  doc->CurrentFile = u"https://example.org/page.htm";
  EXPECT_EQ(g->GetURL(doc.get(), u"a.css", nullptr), u"");
  EXPECT_EQ(doc->GetImage(UTF8ToString((dir / "a.css").string()), nullptr), nullptr);
}

// An image file as a string: its picture as PNG bytes, two to a character;
// nothing for a blank name, a missing file, a pipe or bytes that are no
// picture.
TEST_F(ImageTest, ImageFileAsString) {
  TBitmap picture(3, 2);
  picture.Clear(0xFF112233);
  const std::string png = (dir / "p.png").string();
  picture.SaveToFile(UTF8ToString(png));
  const String s = THtDocument::ImageFiletoString(UTF8ToString(png));
  std::vector<uint8_t> bytes;
  for (Char c : s) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  const std::vector<uint8_t> expected = picture.SaveToPngBytes();
  ASSERT_EQ(s.size(), (expected.size() + 1) / 2);
  bytes.resize(expected.size());
  EXPECT_EQ(bytes, expected);
  TBitmap back;
  ASSERT_TRUE(back.LoadFromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(back.Width(), 3);
  EXPECT_EQ(back.Height(), 2);

  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const String& name : {String(), Write("text.png", "not a picture"), UTF8ToString((dir / "none.png").string()),
                             UTF8ToString((dir / "pipe").string())})
    EXPECT_EQ(THtDocument::ImageFiletoString(name), u"") << StringToUTF8(name);
}

// Waits until Done holds (at most 20 s, then the test fails).
template <class F>
bool WaitUntil(F Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

const THtBytes kGif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};

TEST_F(ImageTest, BackgroundLoadFillsTheSameImage) {
  std::promise<void> entered, release;
  std::shared_future<void> go = release.get_future().share();
  doc->BackgroundImageLoading = true;
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    entered.set_value();
    go.wait();
    return kGif;
  };
  std::atomic<int> loaded{0};
  doc->AfterImageLoaded = [&](THtImage*) { ++loaded; };
  doc->NeedRepaint = false;
  THtImage* im = doc->GetImage(u"a.gif", nullptr);
  ASSERT_NE(im, nullptr);
  entered.get_future().wait();
  EXPECT_EQ(im->LoadState.load(), 1);
  EXPECT_FALSE(doc->AllImagesLoaded());
  // Another document without images is complete while the loader runs.
  TOwned<THtDocument> other = NewDocument();
  EXPECT_TRUE(other->AllImagesLoaded());
  release.set_value();
  ASSERT_TRUE(WaitUntil([&] { return im->LoadState.load() == 2; }));
  EXPECT_EQ(im->ImageType, 5);
  EXPECT_TRUE(WaitUntil([&] { return loaded.load() == 1; }));
  EXPECT_TRUE(doc->NeedRepaint.load());
  EXPECT_EQ(doc->GetImage(u"a.gif", nullptr), im);
  EXPECT_TRUE(doc->AllImagesLoaded());
}

TEST_F(ImageTest, ABackgroundFetchWithoutBytesFails) {
  doc->BackgroundImageLoading = true;
  doc->OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes(); };
  std::atomic<int> failed{0};
  doc->OnImageLoadedFailed = [&](THtImage*) { ++failed; };
  THtImage* im = doc->GetImage(u"none.png", nullptr);
  ASSERT_TRUE(WaitUntil([&] { return failed.load() == 1; }));
  EXPECT_EQ(im->LoadState.load(), 3);
}

// Without the document's OnGetImage the loader asks the service object's
// OnGetUrl: text loads the picture and asks for a new layout; empty text
// fails as missing bytes do.
TEST_F(ImageTest, ABackgroundLoadThroughTheUrlHandler) {
  GetHtGlobal()->SetOnGetUrl([](THtDocument*, const String& Url, TElement*) {
    return Url == u"a.gif" ? String(u"GIF89a\x01\x00\x01\x00", 10) : String();
  });
  doc->BackgroundImageLoading = true;
  std::atomic<int> loaded{0}, failed{0};
  doc->AfterImageLoaded = [&](THtImage*) { ++loaded; };
  doc->OnImageLoadedFailed = [&](THtImage*) { ++failed; };
  doc->NeedRecalc = false;
  THtImage* good = doc->GetImage(u"a.gif", nullptr);
  THtImage* empty = doc->GetImage(u"b.gif", nullptr);
  ASSERT_TRUE(WaitUntil([&] { return loaded.load() == 1 && failed.load() == 1; }));
  EXPECT_EQ(good->LoadState.load(), 2);
  EXPECT_EQ(good->ImageType, 5);
  EXPECT_TRUE(doc->NeedRecalc.load());
  EXPECT_EQ(empty->LoadState.load(), 3);
}

// A document withdraws its loads while the loader is inside its callback:
// the withdrawal waits for the fetch, the queued load is dropped, and no
// callback fires for the document afterwards.
TEST_F(ImageTest, WithdrawnLoadsNeverCallBack) {
  std::promise<void> entered, release;
  std::shared_future<void> go = release.get_future().share();
  std::atomic<int> fetches{0}, callbacks{0};
  doc->BackgroundImageLoading = true;
  doc->OnGetImage = [&](THtDocument*, const String&, TElement*) {
    if (fetches++ == 0) {
      entered.set_value();
      go.wait();
    }
    return kGif;
  };
  doc->AfterImageLoaded = [&](THtImage*) { ++callbacks; };
  doc->OnImageLoadedFailed = [&](THtImage*) { ++callbacks; };
  THtImage* first = doc->GetImage(u"first.gif", nullptr);
  THtImage* second = doc->GetImage(u"second.gif", nullptr);
  entered.get_future().wait();
  std::atomic<bool> withdrawn{false};
  std::thread t([&] {
    GetHtGlobal()->UnsubscribeLoads(doc.get());
    withdrawn = true;
  });
  // Both loads are withdrawn, but the withdrawal waits for the held fetch.
  ASSERT_TRUE(WaitUntil([&] { return first->LoadState.load() == 0 && second->LoadState.load() == 0; }));
  EXPECT_FALSE(withdrawn.load());
  release.set_value();
  t.join();
  EXPECT_TRUE(withdrawn.load());
  EXPECT_EQ(first->LoadState.load(), 0);
  EXPECT_EQ(second->LoadState.load(), 0);
  EXPECT_EQ(callbacks.load(), 0);
  EXPECT_EQ(fetches.load(), 1);
  doc.reset();
  // A later load of another document still runs: the loader is alive.
  TOwned<THtDocument> d2 = NewDocument();
  d2->BackgroundImageLoading = true;
  d2->OnGetImage = [](THtDocument*, const String&, TElement*) { return kGif; };
  THtImage* im = d2->GetImage(u"x.gif", nullptr);
  EXPECT_TRUE(WaitUntil([&] { return im->LoadState.load() == 2; }));
  EXPECT_EQ(callbacks.load(), 0);
}

// SVG pictures render on the loader thread while the main thread parses,
// styles and lays out other documents, rendering SVG of its own: both reach
// the process-wide caches (style texts, fonts, element registries) at once.
// Each picture gets a style text of its own, so the caches grow from both
// threads. Meant for the ThreadSanitizer run; elsewhere it checks results.
TEST_F(ImageTest, SvgRendersOnTheLoaderWhileTheMainThreadStyles) {
  constexpr int kPictures = 12;
  auto markup = [](int I, const char* Side) {
    const std::string n = std::to_string(I);
    return std::string("<svg width='40' height='20'><style>rect {fill: red} .s") + Side + n +
           " {stroke: blue}</style><rect class='s" + Side + n + "' style='fill: #0000" +
           std::to_string(10 + I) + Side + "' width='10' height='10'/>" +
           "<text style='font-family: Arial, sans-serif; font-size: 8px' x='1' y='10'>" + Side + n + "</text></svg>";
  };
  TDefaultMeasureCanvas measure;
  // Every new document, the loader's included, starts from the global sheet.
  TRef<IHtGlobal> global = GetHtGlobal();
  global->GetStyles()->Add(u"text {font-size: 9px}");
  struct TGlobalStyles {
    IHtGlobal* G;
    ~TGlobalStyles() { G->SetStyles(nullptr); }
  } clearStyles{global.Get()};
  doc->BackgroundImageLoading = true;
  doc->OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    const std::string m = markup(std::stoi(StringToUTF8(Url).substr(1)), "1");
    return THtBytes(m.begin(), m.end());
  };
  std::vector<THtImage*> images;
  for (int i = 0; i < kPictures; ++i) images.push_back(doc->GetImage(u"p" + IntToStr(int64_t(i)), nullptr));
  auto allDone = [&] {
    for (THtImage* im : images)
      if (im->LoadState.load() < 2) return false;
    return true;
  };
  // The main thread works until the loader is through (bounded, not timed).
  int rounds = 0;
  for (; rounds < 2000 && (rounds < kPictures || !allDone()); ++rounds) {
    const int i = rounds % kPictures;
    TOwned<THtDocument> other = NewDocument();
    other->Parse(u"<style>p.c" + IntToStr(int64_t(rounds)) + u" {color: red}</style><p class=c" +
                     IntToStr(int64_t(i)) + u" style='color: #0000" + IntToStr(int64_t(10 + i)) +
                     u"2; font-family: Arial'>text</p><img src=\"data:image/svg+xml;utf8," +
                     UTF8ToString(markup(i, "2")) + u"\">",
                 heUTF16, 0);
    other->CalcSize(300, 200);
  }
  ASSERT_TRUE(WaitUntil(allDone));
  for (THtImage* im : images) {
    EXPECT_EQ(im->LoadState.load(), 2);
    EXPECT_TRUE(im->Vector);
    EXPECT_EQ(im->Width, 40);
    EXPECT_EQ(im->Height, 20);
  }
}

// A fetch asks the main thread for a lookup and waits: the main thread runs
// it when it comes to its queue. A document withdrawn by the main thread
// while the loader waits (as freeing it does) ends the wait rather than
// waiting for the loader itself, and so does stopping the loader; the
// dropped lookups never run. Other threads get no lookup at all.
TEST_F(ImageTest, AFetchWaitsForTheMainThreadUnlessItsDocumentOrTheLoaderGoes) {
  std::atomic<int> asked{0};
  std::atomic<bool> ranOnMain{false}, ranDropped{false};
  doc->BackgroundImageLoading = true;
  doc->OnGetImage = [&](THtDocument* D, const String& Url, TElement*) {
    ++asked;
    const bool ran = RunOnMainThreadForLoad(D, [&, Url] {
      if (Url == u"a.gif")
        ranOnMain = IsMainThread();
      else
        ranDropped = true;
    });
    return ran ? kGif : THtBytes();
  };
  THtImage* im = doc->GetImage(u"a.gif", nullptr);
  ASSERT_TRUE(WaitUntil([&] {
    MainThreadQueue().ProcessQueue();
    return im->LoadState.load() == 2;
  }));
  EXPECT_TRUE(ranOnMain.load());

  struct Case {
    const char16_t* Url;
    bool StopLoader;
  };
  for (const Case& c : {Case{u"withdrawn.gif", false}, Case{u"stopped.gif", true}}) {
    SCOPED_TRACE(StringToUTF8(c.Url));
    const int before = asked.load();
    THtImage* waiting = doc->GetImage(c.Url, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return asked.load() == before + 1 && !MainThreadQueue().Empty(); }));
    if (c.StopLoader)
      GetHtGlobal()->StopImageLoader();
    else
      GetHtGlobal()->UnsubscribeLoads(doc.get());
    MainThreadQueue().ProcessQueue();
    EXPECT_FALSE(ranDropped.load());
    EXPECT_NE(waiting->LoadState.load(), 2);
  }

  bool ranElsewhere = false, answer = true;
  std::thread([&] { answer = RunOnMainThreadForLoad(doc.get(), [&] { ranElsewhere = true; }); }).join();
  EXPECT_FALSE(answer);
  EXPECT_FALSE(ranElsewhere);
}

// The service object's style lines: each call parses only the lines added
// since the last one, joined with line breaks as the first call joins them.
TEST_F(ImageTest, GlobalStyleSheetParsesOnlyNewLines) {
  TRef<IHtGlobal> g = GetHtGlobal();
  g->GetStyles()->Add(u"p {color: red}");
  TCSSStyleSheet* sheet = g->StyleSheet();
  EXPECT_EQ(StringToUTF8(sheet->AsString()), "p\r\n{  color:red;\r\n}\r\n");
  // "margin: 0" and "8px" on separate lines: a line break, never "08px".
  g->GetStyles()->Add(u"div {margin: 0");
  g->GetStyles()->Add(u"8px}");
  EXPECT_EQ(g->StyleSheet(), sheet);
  const std::string text = StringToUTF8(sheet->AsString());
  EXPECT_EQ(text, "p\r\n{  color:red;\r\n}\r\ndiv\r\n{  margin:0 8px;\r\n}\r\n");
  // Nothing new: nothing parsed again.
  EXPECT_EQ(StringToUTF8(g->StyleSheet()->AsString()), text);
  g->SetStyles(nullptr);
}

// There is one service object: a second one raises, and GetHtGlobal keeps
// handing out the first.
TEST_F(ImageTest, ASecondServiceObjectRaises) {
  TRef<IHtGlobal> first = GetHtGlobal();
  try {
    TRef<IHtGlobal> second(new THtGlobal());
    ADD_FAILURE() << "a second service object was made";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Only single instance of THtGlobal is allowed");
  }
  EXPECT_EQ(GetHtGlobal().Get(), first.Get());
  // The first still works.
  THtBytes bytes;
  RegisterResource(u"ONE", u"PNG", {1});
  EXPECT_TRUE(first->GetImage(doc.get(), u"_resource/ONE:PNG", bytes));
}

}  // namespace

// Before the unit's start-up the service object cannot be had. The check
// runs in a fresh process, where nothing has started the engine.
TEST(HtGlobalStartup, BeforeStartupIsAnAssertion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int code = 5;
        try {
          (void)GetHtGlobal();
        } catch (const Exception& e) {
          code = e.Message().rfind(u"Assertion failure (htmldraw", 0) == 0 ? 3 : 4;
        }
        _exit(code);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace ht::test
