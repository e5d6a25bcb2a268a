// The editor exchanging content with another program on a real display
// (run under Xvfb): a second process (gtk_peer) owns the clipboard, reads
// it back and drags a file; keys and pointer moves come from xdotool
// through the X server, so the GTK back end's clipboard and drop target do
// the work.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "editor/htmledit/history.h"
#include "editor/htmledit/htmledit.h"
#include "framework/clipboard.h"
#include "framework/framework.h"
#include "frameworkgtk/gtkplatform.h"
#include "gtk/gtk_events.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmldraw/dom/document.h"
#include "htplatformgtk/gtkclipboard.h"
#include "support/engine.h"

namespace ht::test {

unsigned long GtkWidgetXid(GtkWidget* W);

namespace {

// A process started by the test; what it wrote to stdout is kept.
struct TChild {
  GPid Pid = 0;
  int Out = -1;
  int Status = -1;
  std::string Output;

  bool Start(const std::vector<std::string>& Args) {
    std::vector<gchar*> argv;
    for (const std::string& a : Args) argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    return g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                    GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr,
                                    nullptr, &Pid, nullptr, &Out, nullptr, nullptr) != FALSE;
  }
  // Reads one line (the peer's "ready") without the main loop: the peer
  // needs nothing from this process to get there.
  std::string Line() {
    std::string l;
    char c = 0;
    while (read(Out, &c, 1) == 1 && c != '\n') l += c;
    return l;
  }
  // Keeps the main loop running (this process may own what the child asks
  // for) until the child ends.
  bool Wait() {
    const bool ended = PumpUntil([&] { return waitpid(Pid, &Status, WNOHANG) == Pid; }, 20000);
    if (!ended) return false;
    char buf[4096];
    for (ssize_t n; (n = read(Out, buf, sizeof buf)) > 0;) Output.append(buf, size_t(n));
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
  }
  ~TChild() {
    if (Pid && Status == -1) {
      kill(Pid, SIGTERM);
      waitpid(Pid, &Status, 0);
    }
    if (Out >= 0) close(Out);
    if (Pid) g_spawn_close_pid(Pid);
  }
};

class GtkExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallGtkPlatform()) << "no display";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is needed";
    StartEngine();
    HtCanvasFMXStartup();
    SetClipboard(CreateGtkClipboard());
    form = MakeOwned<TCustomForm>();
    form->SetFormBounds(0, 0, 400, 300);
    form->SetCaption(u"exchange-test");
    editor = NewObject<THtmlEditor>(form.get());
    editor->SetCanvasClass(THtCanvasFMX::StaticClass());
    editor->SetBounds(0, 0, 400, 300);
    editor->SetParent(form.get());
    form->Show();
    area = static_cast<GtkWidget*>(GtkPlatform()->DrawingArea(form.get()));
    auto* window = static_cast<GtkWidget*>(GtkPlatform()->Window(form.get()));
    ASSERT_TRUE(PumpUntil([&] {
      gdk_display_sync(gdk_display_get_default());
      return area && gtk_widget_get_mapped(area) && gdk_window_is_viewable(gtk_widget_get_window(window));
    }));
    xid = std::to_string(GtkWidgetXid(window));
    editor->SetFocus();
  }
  void TearDown() override {
    form.reset();
    SetClipboard(nullptr);
  }
  void Load(const char16_t* Html) {
    editor->HTML()->SetText(String(u"<html><body style=\"margin:0;font-size:16px\">") + Html + u"</body></html>");
    PumpUntil([] { return true; });
  }
  // Focuses the editor's window and sends keys through the X server.
  void Keys(std::vector<std::string> Keys) {
    Xdo({"windowfocus", "--sync", xid});
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(area); }));
    Keys.insert(Keys.begin(), {"key", "--delay", "50"});
    Xdo(Keys);
  }
  // Runs xdotool beside the main loop: a drag needs this process to answer
  // the drop while xdotool still moves the pointer.
  void Xdo(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "xdotool");
    TChild x;
    ASSERT_TRUE(x.Start(Args));
    EXPECT_TRUE(x.Wait()) << Args[1];
  }
  String Body() { return editor->Doc()->Body()->InnerHTML(); }
  // The peer's drag source (Mode: "drag" FILE or "drag-html" HTML) at
  // (450, 40): press on it, move past GTK's drag threshold, travel onto the
  // editor's point (X, Y) and release there.
  void DragFromPeer(const std::vector<std::string>& Mode, int X, int Y) {
    TChild source;
    ASSERT_TRUE(source.Start({HT_GTK_PEER, Mode[0], Mode[1], "450", "40"}));
    ASSERT_EQ(source.Line(), "ready");
    gint ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
    ASSERT_LT(ox + 400, 450) << "the editor's window overlaps the source";
    std::vector<std::string> moves = {"mousemove", "510", "80", "sleep", "0.2", "mousedown", "1", "sleep", "0.2"};
    for (int x : {505, 495, 470, 430, 380, 300, 220, X, X})
      for (const std::string& a : {std::string("mousemove"), std::to_string(ox + x), std::to_string(oy + Y),
                                   std::string("sleep"), std::string("0.1")})
        moves.push_back(a);
    for (const char* a : {"sleep", "0.3", "mouseup", "1"}) moves.push_back(a);
    Xdo(moves);
    EXPECT_TRUE(source.Wait()) << "the drag never ended";
  }

  TOwned<TCustomForm> form;
  THtmlEditor* editor = nullptr;
  GtkWidget* area = nullptr;
  std::string xid;
};

// Another program's "text/html" and text on the clipboard: Ctrl+V pastes
// the cleaned HTML (no script, no handler) into the word at the caret, as
// one undo step.
TEST_F(GtkExchange, CtrlVPastesAnotherProgramsHtmlCleaned) {
  Load(u"<p>abcd</p>");
  TChild peer;
  ASSERT_TRUE(peer.Start({HT_GTK_PEER, "offer",
                          "<b onclick=\"steal()\">bold</b> &amp; <a href=\"javascript:x()\">link</a>"
                          "<script>y()</script>",
                          "bold & link"}));
  ASSERT_EQ(peer.Line(), "ready");
  Keys({"ctrl+End", "Left", "Left", "ctrl+v"});
  EXPECT_TRUE(PumpUntil([&] { return Body().find(u"bold") != String::npos; }, 5000)) << StringToUTF8(Body());
  EXPECT_EQ(Body(), u"<p>ab<b>bold</b> &amp; <a>link</a>cd</p>");
  EXPECT_EQ(editor->History->Count(), 1);
  editor->Undo();
  EXPECT_EQ(Body(), u"<p>abcd</p>");
}

// A copy in the editor is read back by another program as "text/html"
// (the selected fragment) and as text.
TEST_F(GtkExchange, CopyIsReadBackByAnotherProgram) {
  Load(u"<p>one <b>two</b> &lt;3 \u00E9</p>");
  Keys({"ctrl+a", "ctrl+c"});
  struct Case {
    const char* Target;
    std::string Want;
  } cases[] = {
      {"text/html", "<p>one <b>two</b> &lt;3 \xC3\xA9</p>"},
      {"UTF8_STRING", "one two <3 \xC3\xA9"},
      {"text/plain;charset=utf-8", "one two <3 \xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    TChild reader;
    ASSERT_TRUE(reader.Start({HT_GTK_PEER, "read", c.Target}));
    EXPECT_TRUE(reader.Wait());
    EXPECT_EQ(reader.Output, c.Want);
  }
}

// A picture file dragged from another program's window onto the editor
// arrives as a linked image in the paragraph under the drop point, aligned
// by the fifth of the editor it lands in.
TEST_F(GtkExchange, AFileDraggedFromAnotherProgramArrivesAsAnImage) {
  char folder[] = "/tmp/gtkexchangeXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/a b.png";
  // A 1x1 grey PNG.
  static const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00,
      0x0A, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0x68, 0x00, 0x00, 0x00, 0x82, 0x00, 0x81, 0xDD, 0x43, 0x6A,
      0xF4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  struct Case {
    int X;
    const char16_t* Align;
  } cases[] = {{200, u""}, {40, u"left"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.X);
    Load(u"<p style=\"margin:0\">first</p><p style=\"margin:150px 0 0 0\">second</p>");
    DragFromPeer({"drag", file}, c.X, 160);
    ASSERT_TRUE(PumpUntil([&] { return Body().find(u"<img") != String::npos; }, 5000)) << StringToUTF8(Body());
    TElement* img = nullptr;
    for (TElement* e = editor->Doc(); e && !img; e = e->NextElement())
      if (e->Tag() == u"img") img = e;
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetAttribute(u"src"), UTF8ToString("file://" + std::string(folder) + "/a%20b.png"));
    EXPECT_EQ(img->GetAttribute(u"align"), String(c.Align));
    ASSERT_NE(img->Parent(), nullptr);
    EXPECT_EQ(img->Parent()->GetAttribute(u"style"), u"margin:150px 0 0 0") << StringToUTF8(Body());
  }
  std::remove(file.c_str());
  rmdir(folder);
}

// Another program's "text/html" dragged onto the editor is cleaned like a
// paste: its text arrives in the paragraph under the drop point, nothing
// that runs or leaves the page does.
TEST_F(GtkExchange, HtmlDraggedFromAnotherProgramArrivesCleaned) {
  Load(u"<p style=\"margin:0\">first</p><p style=\"margin:150px 0 0 0\">second</p>");
  DragFromPeer({"drag-html",
                "<meta http-equiv=\"refresh\" content=\"0;url=http://evil.example/\"><b onclick=\"x()\">dropped</b>"
                "<script>alert(1)</script><a href=\"javascript:alert(1)\">link</a><img src=\"file:///etc/passwd\">"},
               200, 160);
  ASSERT_TRUE(PumpUntil([&] { return Body().find(u"dropped") != String::npos; }, 5000)) << StringToUTF8(Body());
  const String body = Body();
  EXPECT_NE(body.find(u"<b>dropped</b><a>link</a>"), String::npos) << StringToUTF8(body);
  EXPECT_GT(body.find(u"dropped"), body.find(u"second")) << StringToUTF8(body);
  for (const char16_t* bad : {u"onclick", u"script", u"javascript", u"file:", u"meta", u"refresh"})
    EXPECT_EQ(body.find(bad), String::npos) << StringToUTF8(bad) << "\n" << StringToUTF8(body);
}

}  // namespace
}  // namespace ht::test
