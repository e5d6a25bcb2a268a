// The library's web client, called by scripts against the local test
// servers of the HTTP client.
#include <gtest/gtest.h>

#include "htinet/local_server.h"
#include "scripttest.h"

using namespace ht;
using namespace ht::test;
using ht::inettest::LocalServers;

TEST(ScriptInetClient, RequestsThroughTheNativeBridge) {
  ASSERT_TRUE(LocalServers::Get().Running());
  TProgram p(u"c := THtInetClient.Create;"
             u"g := c.Get(base + '/page');"
             u"b := c.GetBytes(base + '/bytes');"
             // Text goes out one byte per character (above 255: '?'), a
             // byte string as it is.
             u"e := c.Post(base + '/echo', 'k=' + char(233) + char(8364), 'application/x-www-form-urlencoded');"
             u"d := c.Delete(base + '/echo', UTF8Encode(char(233)), 'text/plain');"
             u"c.Free");
  p.P->SetVar(u"base", Variant(LocalServers::Get().Base("plain")));
  p.Run();
  EXPECT_EQ(p.Text(u"g"), u"ok:/page");
  const Variant b = p.Get(u"b");
  ASSERT_TRUE(b.IsArray());
  EXPECT_EQ(b.ArrayHighBound() - b.ArrayLowBound(), 255);
  EXPECT_EQ(b.ArrayItem(b.ArrayLowBound() + 200).AsInteger(), 200);
  // The echo comes back as text of the ANSI code page.
  const String e = p.Text(u"e");
  EXPECT_EQ(e.substr(0, 20), u"POST /echo HTTP/1.1\r");
  EXPECT_NE(e.find(u"Content-Type: application/x-www-form-urlencoded\r\n"), String::npos) << StringToUTF8(e);
  EXPECT_EQ(e.substr(e.size() - 4), u"k=\u00e9?");
  const String d = p.Text(u"d");
  EXPECT_EQ(d.substr(0, 22), u"DELETE /echo HTTP/1.1\r");
  EXPECT_EQ(d.substr(d.size() - 2), u"\u00c3\u00a9");
}

TEST(ScriptInetClient, RequestErrorsReachTheScript) {
  ASSERT_TRUE(LocalServers::Get().Running());
  // A request line with a control character never leaves the client.
  TProgram p(u"c := THtInetClient.Create; try x := c.Get(base + '/a' + char(10) + 'b') finally c.Free end");
  p.P->SetVar(u"base", Variant(LocalServers::Get().Base("plain")));
  String message;
  try {
    p.Run();
  } catch (const Exception& e) {
    message = e.Message();
  }
  EXPECT_EQ(FirstLine(message), u"Invalid URL");
}
