/*
 * Checks how a panel turns the names in a page into files, list images, form images or web
 * addresses, and what it returns when a source fails. The name functions are tested first as plain
 * text mappings; the fixture then builds a small folder and an R whose callbacks stand for the
 * image list and the form. Req() describes one request, and GetImage and GetURL answer failed
 * requests with empty results instead of exceptions, whereas LoadPageFile throws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/exceptions.h"
#include "htinet/local_server.h"
#include "htinet/sharedclient.h"
#include "htplatform/panelrequests.h"

namespace ht {
namespace {

namespace fs = std::filesystem;

std::string Str(const THtBytes& B) { return std::string(B.begin(), B.end()); }

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read at once.
void Write(const fs::path& P, const std::string& Bytes) {
  fs::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Bytes;
}

TEST(PanelNames, FileNamesAndLocations) {
  // The two mappings differ in two ways. Image names have backslashes turned into slashes but keep
  // %20 as written; URL-text names keep backslashes but have %20 decoded. The base folder must end
  // in a slash, since a relative name is simply put behind it.
  struct Case {
    String Url;
    String Image;  // the image file for base folder "/d/"
    String Text;   // the URL-text file
  } Cases[] = {
      {u"img/a.png", u"/d/img/a.png", u"/d/img/a.png"},
      {u"img\\a.png", u"/d/img/a.png", u"/d/img\\a.png"},
      // A file: URL is its path, never a relative name "file:...".
      {u"file:///x/a.png", u"/x/a.png", u"/x/a.png"},
      {u"FILE://localhost/x/a.png", u"/x/a.png", u"/x/a.png"},
      {u"file:x/a.png", u"/d/x/a.png", u"/d/x/a.png"},
      {u"/abs/a.png", u"/abs/a.png", u"/abs/a.png"},
      {u"\\\\srv\\a.png", u"//srv/a.png", u"/d/\\\\srv\\a.png"},
      {u"//srv/a.png", u"//srv/a.png", u"//srv/a.png"},
      {u"c:/x.png", u"c:/x.png", u"c:/x.png"},
      {u"a%20b.css", u"/d/a%20b.css", u"/d/a b.css"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(ImageRequestFileName(C.Url, u"/d/"), C.Image) << StringToUTF8(C.Url);
    EXPECT_EQ(LocalRequestFileName(C.Url, u"/d/"), C.Text) << StringToUTF8(C.Url);
  }
  EXPECT_EQ(RequestBaseFolder(u"/d/page.htm"), u"/d/");
  EXPECT_EQ(RequestBaseFolder(u""), ExecutableFolder());
  // The name is appended directly, so this also shows that the folder ends with a separator. It
  // relies on the test program being called test_htplatform.
  EXPECT_TRUE(fs::exists(StringToUTF8(ExecutableFolder()) + "test_htplatform"));

  struct Loc {
    String CurrentFile, Location;
  } Locs[] = {
      {u"/a.htm", u"file:///a.htm"},
      {u"C:\\a.htm", u"file://C:\\a.htm"},
      {u"https://h/p.htm", u"https://h/p.htm"},
      {u"http://h/p.htm", u"http://h/p.htm"},
      {u"file:/a.htm", u"file:/a.htm"},
      {u"", u"file://"},
  };
  for (const Loc& L : Locs) EXPECT_EQ(PanelLocation(L.CurrentFile), L.Location);

  EXPECT_EQ(RemoteRequestURL(u"a.css", u"http://h:1/dir/p.htm"), u"http://h:1/dir/a.css");
  // A leading slash replaces the whole path of the base, while a plain name replaces just its last
  // part.
  EXPECT_EQ(RemoteRequestURL(u"/a.css", u"https://h/dir/p.htm"), u"https://h/a.css");
  EXPECT_EQ(RemoteRequestURL(u"http://o/a\u0010b", u"http://h/p"), u"http://o/a%10b");
  EXPECT_EQ(RemoteRequestURL(u"http://o/a", u""), u"http://o/a");

  // The whole text has to be a number from 0 to count - 1: with 3 images, 2 is valid and 3 is not.
  // The last value does not fit a 32-bit int and must give -1, not a wrapped index.
  for (auto [Url, Index] : std::initializer_list<std::pair<String, int>>{
           {u"0", 0}, {u"2", 2}, {u"3", -1}, {u"-1", -1}, {u"", -1}, {u"1x", -1},
           {u"99999999999", -1}})
    EXPECT_EQ(ImageListIndex(Url, 3), Index) << StringToUTF8(Url);
}

class PanelRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    D = fs::temp_directory_path() / ("htplatform-req-" + std::to_string(getpid()));
    fs::remove_all(D);
    Write(D / "img/a.png", "PNG-A");
    Write(D / "x/a.png", "PNG-X");
    // Named like an image index but one past the last of the 3 list images, so a request for 3
    // falls through to the file.
    Write(D / "3", "FILE-3");
    Write(D / "s x.css", "p{} /* \xE9 */");
    R.ImageCount = [] { return 3; };
    R.ImageListItem = [](int I) { return THtBytes{'L', static_cast<uint8_t>('0' + I)}; };
    R.FormImage = [](const String& Name) {
      return Name == u"img1" ? THtBytes{'F', 'O', 'R', 'M'} : THtBytes();
    };
  }
  void TearDown() override { fs::remove_all(D); }
  // No page.htm is written; the requests need just its folder.
  String Page() const { return UTF8ToString((D / "page.htm").string()); }
  THtPanelRequest Req(const String& Url, const String& Base, bool Web = false) {
    THtPanelRequest Q;
    Q.Url = Url;
    Q.Base = Base;
    Q.WebLoading = Web;
    Q.Owner = this;
    return Q;
  }

  fs::path D;
  THtPanelRequests R;
};

TEST_F(PanelRequests, ImagesFromListFormAndFiles) {
  String AbsX = u"file://" + UTF8ToString((D / "x/a.png").string());
  struct Case {
    String Url;
    std::string Bytes;
  } Cases[] = {
      {u"img/a.png", "PNG-A"}, {u"img\\a.png", "PNG-A"}, {AbsX, "PNG-X"},
      {u"2", "L2"},            {u"3", "FILE-3"},         {u"/form/img1", "FORM"},
      {u"/form/other", ""},    {u"missing.png", ""},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(Str(R.GetImage(Req(C.Url, Page()))), C.Bytes) << StringToUTF8(C.Url);
  // The document reads the file; its failure leaves the image missing.
  String Seen;
  // Once set, this callback takes over the reading of image files and receives the full resolved
  // path. What it throws must not leave GetImage.
  R.ImageFileBytes = [&Seen](const String& F) -> THtBytes {
    Seen = F;
    throw Exception(u"broken picture");
  };
  EXPECT_TRUE(R.GetImage(Req(u"img/a.png", Page())).empty());
  EXPECT_EQ(Seen, UTF8ToString((D / "img/a.png").string()));
  // Without a base the program's folder is the base.
  fs::path Probe = fs::path(StringToUTF8(ExecutableFolder())) / "htplatform-probe.png";
  Write(Probe, "EXE");
  // The throwing callback has to go first, or the probe file would not be read directly.
  R.ImageFileBytes = nullptr;
  EXPECT_EQ(Str(R.GetImage(Req(u"htplatform-probe.png", u""))), "EXE");
  fs::remove(Probe);
}

TEST_F(PanelRequests, UrlTextFromServiceAndFiles) {
  // %20 leads to the file with a space in its name, and its lone byte E9, invalid as UTF-8, is
  // read as ANSI.
  EXPECT_EQ(R.GetURL(Req(u"s%20x.css", Page())), u"p{} /* \u00E9 */");
  EXPECT_EQ(R.GetURL(Req(u"none.css", Page())), u"");
  // A query or fragment on a local name (as documentation pages write
  // "theme.css?2022.1") reads the file before it.
  EXPECT_EQ(R.GetURL(Req(u"s%20x.css?2022.1", Page())), u"p{} /* \u00E9 */");
  EXPECT_EQ(R.GetURL(Req(u"s%20x.css#top", Page())), u"p{} /* \u00E9 */");
  EXPECT_EQ(Str(R.GetImage(Req(u"img/a.png?v=3", Page()))), "PNG-A");
  EXPECT_EQ(R.GetURL(Req(u"none.css?1", Page())), u"");
  // The service answers first; an empty answer means it does not know the name, and the file is
  // tried.
  R.ServiceGetURL = [](const String& Url) { return Url == u"svc" ? String(u"from service") : String(); };
  EXPECT_EQ(R.GetURL(Req(u"svc", Page())), u"from service");
  EXPECT_EQ(R.GetURL(Req(u"s%20x.css", Page())), u"p{} /* \u00E9 */");
  // A failing service is not the same as an empty answer: the result is empty although the file
  // exists.
  R.ServiceGetURL = [](const String&) -> String { throw Exception(u"service failed"); };
  EXPECT_EQ(R.GetURL(Req(u"s%20x.css", Page())), u"");
}

TEST_F(PanelRequests, PageFilesDecodedByTheirEncoding) {
  // A byte order mark decides first. Without one, a declared charset turns EF into U+043F, valid
  // UTF-8 is read as such, and the lone E9 in the last case falls back to ANSI.
  struct Case {
    const char* Name;
    std::string Bytes;
    String Text;
  } Cases[] = {
      {"utf8bom.htm", "\xEF\xBB\xBF<p>\xC3\xA9", u"<p>\u00E9"},
      {"utf8.htm", "<p>\xC3\xA9", u"<p>\u00E9"},
      {"utf16le.htm", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), u"<p>\u00E9"},
      {"utf16be.htm", std::string("\xFE\xFF\0<\0p\0>\0\xE9", 10), u"<p>\u00E9"},
      {"cp1251.htm", "<meta charset=windows-1251><p>\xEF", u"<meta charset=windows-1251><p>\u043F"},
      {"ansi.htm", "<p>\xE9", u"<p>\u00E9"},
  };
  for (const Case& C : Cases) {
    Write(D / C.Name, C.Bytes);
    EXPECT_EQ(LoadPageFile(UTF8ToString((D / C.Name).string())), C.Text) << C.Name;
  }
  EXPECT_THROW(LoadPageFile(UTF8ToString((D / "none.htm").string())), EFOpenError);
}

TEST_F(PanelRequests, RemoteOnlyWithWebLoading) {
  auto& Srv = inettest::LocalServers::Get();
  ASSERT_TRUE(Srv.Running());
  THtSharedInetClient Client;
  R.Client = &Client;
  String Base = Srv.Base("plain") + u"/dir/p.htm";
  // The server's request record is compared before and after, which proves that nothing was sent
  // without web loading; empty results alone could also come from a failed request.
  std::string Before = Srv.Requests("plain");
  EXPECT_EQ(R.GetURL(Req(u"a.css", Base)), u"");
  EXPECT_TRUE(R.GetImage(Req(Srv.Base("plain") + u"/bytes", Page())).empty());
  EXPECT_EQ(Srv.Requests("plain"), Before);
  EXPECT_EQ(R.GetURL(Req(u"a.css", Base, true)), u"ok:/dir/a.css");
  EXPECT_EQ(R.GetImage(Req(u"/bytes", Base, true)).size(), 256u);
  // HTTP failures are swallowed.
  EXPECT_EQ(R.GetURL(Req(u"/401", Base, true)), u"");
  EXPECT_TRUE(R.GetImage(Req(u"/short", Base, true)).empty());
}

}  // namespace
}  // namespace ht
