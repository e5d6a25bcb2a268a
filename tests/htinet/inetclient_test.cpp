#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "htinet/htinet.h"
#include "htutils/codepages.h"
#include "local_server.h"

namespace ht {
namespace {

using inettest::LocalServers;
using inettest::TlsDir;
namespace fs = std::filesystem;

class InetClientBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetInetTrustedCAFile(UTF8ToString(TlsDir + "/ca.crt"));
    SetInetCertificateStore(u"");
  }
  void SetUp() override { ASSERT_TRUE(Srv().Running()) << "python3 server did not start"; }
  static LocalServers& Srv() { return LocalServers::Get(); }
  static String Url(const std::string& Server, const char* Path, const char* Scheme = "http") {
    return Srv().Base(Server, Scheme) + Latin1ToString(Path);
  }
  // Response lines of /echo, CRLF split, as the bytes the server saw (the
  // echo names no charset, so the client read it in the ANSI code page).
  static std::vector<std::string> Lines(const String& Echo) {
    std::vector<std::string> R;
    std::string S = StringToAnsi(Echo);
    size_t B = 0, E;
    while ((E = S.find("\r\n", B)) != std::string::npos) {
      R.push_back(S.substr(B, E - B));
      B = E + 2;
    }
    R.push_back(S.substr(B));
    return R;
  }
};


class InetClient : public InetClientBase {};

TEST_F(InetClient, RequestHeadersFollowHostInTheirOrder) {
  struct Case {
    const char* Verb;
    const char* User;
    const char* Password;
    const char* Referer;
    std::vector<std::string> After;  // header lines after Host, then the body
  } Cases[] = {
      {"GET", "Aladdin", "open sesame", "r",
       {"Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", "Referer: r",
        "User-Agent: Mozilla/5.0", "Connection: keep-alive", "", ""}},
      // A user without a password sends no credentials.
      {"GET", "Aladdin", "", "", {"User-Agent: Mozilla/5.0", "Connection: keep-alive", "", ""}},
      {"POST", "", "", "",
       {"Content-Type: text/html; charset=utf-8", "Content-Length: 6", "User-Agent: Mozilla/5.0",
        "Connection: keep-alive", "", "h\xC3\xA9llo"}},
      {"DELETE", "", "", "",
       {"Content-Type: text/html; charset=utf-8", "Content-Length: 6", "User-Agent: Mozilla/5.0",
        "Connection: keep-alive", "", "h\xC3\xA9llo"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Verb) + " user " + C.User);
    THtInetClient Client;
    Client.User = UTF8ToString(C.User);
    Client.Password = UTF8ToString(C.Password);
    Client.Referer = UTF8ToString(C.Referer);
    String Url_ = Url("plain", "/echo");
    String R = std::string_view(C.Verb) == "GET"    ? Client.Get(Url_)
               : std::string_view(C.Verb) == "POST" ? Client.Post(Url_, "h\xC3\xA9llo", u"")
                                                    : Client.Delete(Url_, "h\xC3\xA9llo", u"");
    std::vector<std::string> L = Lines(R);
    ASSERT_GE(L.size(), 2u);
    EXPECT_EQ(L[0], std::string(C.Verb) + " /echo HTTP/1.1");
    EXPECT_EQ(L[1], "Host: 127.0.0.1:" + std::to_string(Srv().Port("plain")));
    EXPECT_EQ(std::vector<std::string>(L.begin() + 2, L.end()), C.After);
    EXPECT_EQ(Client.ResponseCode, 200u);
  }
}

TEST_F(InetClient, OneConnectionPerHostAndSchemeKeptAlive) {
  int Plain = Srv().Connections("plain"), Plain2 = Srv().Connections("plain2");
  THtInetClient C;
  C.Get(Url("plain", "/a?x=1"));
  EXPECT_EQ(C.LastHost, u"127.0.0.1");
  EXPECT_EQ(C.LastPath, u"/a?x=1");
  EXPECT_EQ(C.LastURL, Url("plain", "/a?x=1"));
  void* Handle = C.Connect;
  C.Get(Url("plain", "/a?x=1"));
  C.Get(Url("plain", "/b"));
  EXPECT_EQ(C.LastPath, u"/b");
  EXPECT_EQ(C.Connect, Handle);
  EXPECT_EQ(Srv().Connections("plain"), Plain + 1);
  C.Get(Srv().Base("plain2", "http", "127.0.0.2") + u"/c");
  EXPECT_EQ(C.LastHost, u"127.0.0.2");
  EXPECT_EQ(C.LastPath, u"/c");
  EXPECT_EQ(Srv().Connections("plain2"), Plain2 + 1);
}

TEST_F(InetClient, TextDecodingFollowsTheCharset) {
  struct Case {
    const char* Path;
    String Text;
    String Type;
  } Cases[] = {
      {"/charset?cs=UTF-8", u"\u00E9", u"text/plain; charset=UTF-8"},
      {"/charset?cs=ISO-8859-1", u"\u00C3\u00A9", u"text/plain; charset=ISO-8859-1"},
      {"/charset?cs=none", u"\u00C3\u00A9", u"text/plain"},
      // Over 100 bytes the Content-Type counts as absent, charset and all.
      {"/longtype", u"\u00C3\u00A9", u""},
  };
  THtInetClient C;
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Path);
    EXPECT_EQ(C.Get(Url("plain", K.Path)), K.Text);
    EXPECT_EQ(C.ResponseContentType, K.Type);
  }
}

TEST_F(InetClient, ResponsesAndBadEndings) {
  THtInetClient C;
  try {
    C.Get(Url("plain", "/401"));
    ADD_FAILURE() << "401 passed";
  } catch (const EHtInetException& E) {
    EXPECT_EQ(E.Message(), u"401: denied");
  }
  EXPECT_EQ(C.ResponseCode, 401u);
  // Bytes take no status check.
  std::vector<uint8_t> Denied = C.GetBytes(Url("plain", "/401"));
  EXPECT_EQ(std::string(Denied.begin(), Denied.end()), "denied");
  std::vector<uint8_t> All = C.GetBytes(Url("plain", "/bytes"));
  ASSERT_EQ(All.size(), 256u);
  for (int i = 0; i < 256; i++) ASSERT_EQ(All[i], i);
  // Without a Content-Length the body runs to the connection's end.
  EXPECT_EQ(C.Get(Url("plain", "/nolength")), u"open end");
  // A body shorter than its Content-Length is an error, not zero padding.
  EXPECT_THROW(C.Get(Url("plain", "/short")), EOSError);
  EXPECT_THROW(C.GetBytes(Url("plain", "/short")), EOSError);
  // A length announced far beyond the body reserves nothing up front (a
  // terabyte would not be had) and fails the same way.
  EXPECT_THROW(C.GetBytes(Url("plain", "/short?n=1000000000000")), EOSError);
  EXPECT_THROW(C.Get(Url("plain", "/short?n=1000000000000")), EOSError);
  try {
    C.GetBytes(Url("plain", "/short"));
  } catch (const EOSError& E) {
    EXPECT_EQ(Copy(E.Message(), 1, 21), u"System Error.  Code: ");
    EXPECT_EQ(E.ErrorCode, 18);
  }
  // The client is still usable after failures.
  EXPECT_EQ(C.Get(Url("plain", "/fine")), u"ok:/fine");
}

TEST_F(InetClient, UrlsRefusedOrEncodedBeforeAnyConnection) {
  THtInetClient C;
  std::string Before = Srv().Requests("plain");
  String Long = Url("plain", "/");
  Long.append(4097 - Long.size(), u'a');
  EXPECT_TRUE(C.GetBytes(Long).empty());
  for (const char16_t* Bad : {u"/a\u0010b", u"/a\r\nX: y", u"/a\u007F"}) {
    try {
      C.Get(Url("plain", "") + Bad);
      ADD_FAILURE() << "control character passed";
    } catch (const EHtInetException& E) {
      EXPECT_EQ(E.Message(), u"Invalid URL");
    }
  }
  C.Referer = u"r\r\nX-Injected: 1";
  EXPECT_THROW(
      {
        try {
          C.Get(Url("plain", "/echo"));
        } catch (const EHtInetException& E) {
          EXPECT_EQ(E.Message(), u"Invalid header value");
          throw;
        }
      },
      EHtInetException);
  C.ContentType = u"text/plain\n";
  C.Referer = u"";
  EXPECT_THROW(C.Post(Url("plain", "/echo"), "x", u"a\rb"), EHtInetException);
  EXPECT_EQ(Srv().Requests("plain"), Before);
  C.ContentType = u"";
  EXPECT_EQ(Lines(C.Get(Url("plain", "") + u"/echo x\u00E9"))[0], "GET /echo%20x%C3%A9 HTTP/1.1");
}

TEST_F(InetClient, StalledServerTimesOut) {
  THtInetClient C;
  C.TimeOut = 1000;
  EXPECT_THROW(C.Get(Url("plain", "/stall?timeout")), EOSError);
  EXPECT_FALSE(Srv().HoldEnded("plain", "/stall?timeout"));
}

TEST_F(InetClient, CancelFromAnotherThreadEndsAStalledTransfer) {
  THtInetClient C;
  bool Aborted = false;
  std::thread T([&] {
    try {
      C.GetBytes(Url("plain", "/stall?cancel"));
    } catch (const EAbort&) {
      Aborted = true;
    }
  });
  // Wait until the server has the request (the transfer is under way), then
  // cancel it; a minute only on a hang.
  bool Sent = false;
  for (int I = 0; I < 3000 && !Sent; I++) {
    Sent = Srv().Requests("plain").find("/stall?cancel") != std::string::npos;
    if (!Sent) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(Sent);
  C.Cancel();
  T.join();
  EXPECT_TRUE(Aborted);
  EXPECT_FALSE(Srv().HoldEnded("plain", "/stall?cancel"));
  // A later transfer is not affected by the earlier cancel.
  EXPECT_EQ(C.Get(Url("plain", "/after")), u"ok:/after");
}

TEST_F(InetClient, TlsPolicy) {
  THtInetClient C;
  EXPECT_EQ(C.Get(Url("tls", "/x", "https")), u"ok:/x");
  std::string Before = Srv().Requests("plain");
  struct Case {
    const char* Server;
    const char* Reason;  // in libcurl's error text
  } Cases[] = {
      {"untrusted", "unable to get local issuer certificate"},
      {"wrongname", "subject name"},
      {"expired", "certificate has expired"},
      {"tls11", "protocol"},
  };
  for (const Case& K : Cases) {
    try {
      C.Get(Url(K.Server, "/x", "https"));
      ADD_FAILURE() << K.Server << " passed";
    } catch (const EOSError& E) {
      EXPECT_NE(E.Message().find(Latin1ToString(K.Reason)), String::npos)
          << K.Server << ": " << E.what();
    }
  }
  // Nothing is retried over plain HTTP.
  EXPECT_EQ(Srv().Requests("plain"), Before);
}

TEST_F(InetClient, Redirects) {
  THtInetClient C;
  // HTTPS never goes on to HTTP.
  String ToPlain = Url("tls", "/redirect?to=", "https") + Url("plain", "/target");
  EXPECT_THROW(C.Get(ToPlain), EOSError);
  EXPECT_EQ(Srv().Requests("plain").find("/target"), std::string::npos);
  // HTTP to HTTPS is followed.
  EXPECT_EQ(C.Get(Url("plain", "/redirect?to=") + Url("tls", "/up", "https")), u"ok:/up");
  // A loop ends after 10 redirects.
  auto Loops = [] {
    std::string Reqs = Srv().Requests("plain");
    int N = 0;
    for (size_t P = 0; (P = Reqs.find("/loop", P)) != std::string::npos; P++) N++;
    return N;
  };
  int Before = Loops();
  EXPECT_THROW(C.Get(Url("plain", "/loop")), EOSError);
  EXPECT_EQ(Loops() - Before, 11);
  // Credentials stay with their host.
  C.User = u"u";
  C.Password = u"p";
  String Other = Srv().Base("plain2", "http", "127.0.0.2") + u"/echo";
  std::vector<std::string> L = Lines(C.Get(Url("plain", "/redirect?to=") + Other));
  EXPECT_EQ(L[0], "GET /echo HTTP/1.1");
  for (const std::string& Line : L) EXPECT_EQ(Line.find("Authorization"), std::string::npos);
  // Another port or scheme on the same host is another origin too.
  L = Lines(C.Get(Url("plain", "/redirect?to=") + Url("tls", "/echo", "https")));
  EXPECT_EQ(L[0], "GET /echo HTTP/1.1");
  for (const std::string& Line : L) EXPECT_EQ(Line.find("Authorization"), std::string::npos);
  L = Lines(C.Get(Url("plain", "/redirect?to=/echo")));
  EXPECT_EQ(L[2], "Authorization: Basic dTpw");
}

TEST_F(InetClient, ClientCertificateChosenByAcceptedIssuer) {
  fs::path Store = fs::temp_directory_path() / ("htinet-store-" + std::to_string(getpid()));
  fs::remove_all(Store);
  fs::create_directories(Store);
  THtInetClient C;
  SetInetCertificateStore(UTF8ToString(Store.string()));
  try {
    C.Get(Url("clientcert", "/whoami", "https"));
    ADD_FAILURE() << "no certificate passed";
  } catch (const EHtInetException& E) {
    EXPECT_EQ(E.Message(), u"No SSL certificates found");
  }
  // An unrelated certificate first in name order, the accepted one second.
  fs::copy_file(TlsDir + "/client2.pem", Store / "a-other.pem");
  fs::copy_file(TlsDir + "/client1.pem", Store / "b-accepted.pem");
  EXPECT_EQ(C.Get(Url("clientcert", "/whoami", "https")), u"commonName=Test Client One");
  EXPECT_EQ(C.ResponseCode, 200u);
  SetInetCertificateStore(u"");
  fs::remove_all(Store);
}

TEST(InetDecode, CharsetAndText) {
  struct Case {
    const char* Type;
    String Charset;
  } Cases[] = {
      {"text/html; charset=UTF-8", u"utf-8"},
      {"text/html;Charset= utf-8 ;q=1", u"utf-8"},
      {"text/html; charset=iso-8859-1", u"iso-8859-1"},
      {"text/html", u""},
      {"charset=", u""},
      {"", u""},
  };
  for (const Case& C : Cases) EXPECT_EQ(InetCharset(C.Type), C.Charset) << C.Type;
  EXPECT_EQ(InetDecodeText("a\xC3\xA9", u"utf-8"), u"a\u00E9");
  EXPECT_EQ(InetDecodeText("a\xFF", u"utf-8"), u"a\uFFFD");
  EXPECT_EQ(InetDecodeText("\x80\xE9", u"windows-1252"), u"\u20AC\u00E9");
  // Only the exact lower-case name reads UTF-8 ("utf8" does not).
  EXPECT_EQ(InetDecodeText("\xC3\xA9", u"utf8"), u"\u00C3\u00A9");
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

class SharedInetClient : public InetClientBase {};

TEST_F(SharedInetClient, MainAndLoaderThreadsShareOneClient) {
  THtSharedInetClient Shared;
  EXPECT_EQ(Shared.Client(), nullptr);
  int Doc;
  bool BytesOk = true;
  std::thread Loader([&] {
    for (int i = 0; i < 20; i++)
      BytesOk = BytesOk && Shared.GetBytes(Url("plain", "/bytes"), &Doc).size() == 256;
  });
  for (int i = 0; i < 20; i++) EXPECT_EQ(Shared.Get(Url("plain", "/a.css")), u"ok:/a.css");
  Loader.join();
  EXPECT_TRUE(BytesOk);
  ASSERT_NE(Shared.Client(), nullptr);
  EXPECT_EQ(Shared.Client()->LastHost, u"127.0.0.1");
}

TEST_F(SharedInetClient, CancelForWaitsForTheOwnersRequestOnly) {
  auto Shared = std::make_unique<THtSharedInetClient>();
  int DocA, DocB;
  std::atomic<int> Aborted{0};
  auto Stall = [&](const void* Owner) {
    try {
      Shared->GetBytes(Url("plain", Owner == &DocA ? "/stall?a" : "/stall?b"), Owner);
    } catch (const EAbort&) {
      Aborted++;
    }
  };
  size_t Stalls = 0;
  // Waits until the server has one more stalled request (a minute only on
  // a hang).
  auto WaitForStall = [&] {
    size_t N = Stalls;
    for (int I = 0; I < 3000 && N == Stalls; I++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string R = Srv().Requests("plain");
      N = 0;
      for (size_t P = 0; (P = R.find("/stall", P)) != std::string::npos; P++) N++;
    }
    EXPECT_GT(N, Stalls);
    Stalls = N;
  };
  std::thread A(Stall, &DocA);
  WaitForStall();
  // Another document's cancel leaves the request running.
  Shared->CancelFor(&DocB);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(Aborted, 0);
  Shared->CancelFor(&DocA);
  EXPECT_FALSE(Srv().HoldEnded("plain", "/stall?a"));
  // The fetch has ended; its thread still has to unwind to the handler.
  A.join();
  EXPECT_EQ(Aborted, 1);
  // Freeing the shared client during a stalled fetch cancels it and returns.
  std::thread B(Stall, &DocB);
  WaitForStall();
  Shared.reset();
  EXPECT_FALSE(Srv().HoldEnded("plain", "/stall?b"));
  B.join();
  EXPECT_EQ(Aborted, 2);
}

}  // namespace
}  // namespace ht
