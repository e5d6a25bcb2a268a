// The demo program end to end in a real window under Xvfb: tessivo runs as
// a child process in a temporary folder holding "predict.dat", xdotool
// clicks and types as a user would, `import` takes screenshots that are
// compared region by region with the pictures in tests/data/demo/ (a small
// share of differing pixels is allowed, so font rendering noise passes but a
// missing tool bar or an empty editor does not), and the window is closed
// with the WM_DELETE_WINDOW message a window manager would send. With
// HT_UPDATE_REFERENCES=1 the pictures are rewritten from the screenshots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_compare.h"

namespace ht::test {

bool SendDeleteWindow(unsigned long Window);

namespace {

std::string Capture(const std::string& Command) {
  std::string out;
  if (FILE* p = popen(Command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string ReadText(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Exists(const std::string& Path) {
  struct stat st;
  return stat(Path.c_str(), &st) == 0 && st.st_size > 0;
}

// A pause between polls of something the program does in its own time (a
// bounded wait for a hang, never a pass or fail on speed).
void Pause() { usleep(100 * 1000); }

// A rectangle of the window, in window pixels.
struct TRegion {
  const char* Name;
  int X, Y, W, H;
  int AllowedPermille;  // differing pixels allowed, per thousand
};

// The window's layout: the two tool bars (drawn by the GTK theme, so a
// looser bound) above the editor, whose page is drawn with the pinned fonts.
constexpr int kWidth = 1040, kHeight = 690;
constexpr TRegion kToolBar1{"ToolBar1", 0, 0, kWidth, 35, 20};
constexpr TRegion kToolBar2{"ToolBar2", 0, 35, kWidth, 36, 20};
constexpr TRegion kEditor{"editor", 0, 71, kWidth, kHeight - 71, 10};
constexpr TRegion kWindow{"window", 0, 0, kWidth, kHeight, 20};

// The running demo, its window and its temporary folder.
class TDemo {
 public:
  TDemo() {
    char tmpl[] = "/tmp/tessivo-xvfb-XXXXXX";
    Folder = mkdtemp(tmpl);
    Copy(HT_PREDICT_DAT, Folder + "/predict.dat");
    // Caret blinking off, so that two screenshots of a still window agree.
    mkdir((Folder + "/config").c_str(), 0700);
    mkdir((Folder + "/config/gtk-3.0").c_str(), 0700);
    std::ofstream(Folder + "/config/gtk-3.0/settings.ini") << "[Settings]\ngtk-cursor-blink=false\n";
  }
  ~TDemo() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    std::system(("rm -rf '" + Folder + "'").c_str());
  }

  // Program runs with Arg as its only argument when one is given.
  void Start(const char* Program = HT_TESSIVO, const char* Arg = nullptr) {
    Pid = fork();
    if (Pid == 0) {
      if (chdir(Folder.c_str()) != 0) _exit(126);
      setenv("XDG_CONFIG_HOME", (Folder + "/config").c_str(), 1);
      setenv("FONTCONFIG_FILE", HT_FONT_CONFIG, 1);
      const int err = open((Folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int out = open((Folder + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      dup2(out, 1);
      execl(Program, Program, Arg, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Waits for the program's end (a bound against a hang, not a time it
  // must keep).
  // Patient: under a sanitizer on a loaded machine a close that waits for
  // a large picture's decoder has been seen to take over a minute.
  // A program still running at the end has its threads' stacks written to
  // the test's output, so that a hang names where it waits.
  bool Ended() {
    for (int i = 0; i < 1800 && Running(); ++i) Pause();
    if (!Running()) return true;
    std::fputs(Capture("gdb -batch -nx -p " + std::to_string(Pid) +
                       " -ex 'thread apply all bt' 2>&1 | grep -v '^\\[New LWP'")
                   .c_str(),
               stderr);
    return !Running();
  }

  // Waits for the window titled "Tessivo Demo" of the program's full size
  // (GTK makes helper windows of the same name).
  bool FindWindow() {
    for (int i = 0; i < 600 && Running(); ++i) {
      std::istringstream ids(Capture("xdotool search --onlyvisible --name '^Tessivo Demo$' 2>/dev/null"));
      for (std::string id; ids >> id;)
        if (Capture("xdotool getwindowgeometry " + id).find("Geometry: 1040x690") != std::string::npos) {
          Window = id;
          return true;
        }
      Pause();
    }
    return false;
  }

  bool Running() {
    if (Pid <= 0) return false;
    int status = 0;
    if (waitpid(Pid, &status, WNOHANG) != Pid) return true;
    Status = status;
    Pid = -1;
    return false;
  }

  // Runs xdotool with Args, on the demo's window where "%w" stands.
  void Xdo(std::string Args) {
    for (size_t p; (p = Args.find("%w")) != std::string::npos;) Args.replace(p, 2, Window);
    ASSERT_EQ(std::system(("xdotool " + Args).c_str()), 0) << Args;
  }

  // A screenshot of the window once it has stopped changing: two pictures
  // in a row agree (the editor repaints on its own timer).
  bool Shot(const std::string& Name, TBitmap& B) { return ShotOf(Window, Name, B); }
  // A settled screenshot of window Id that differs from Before: the
  // window has taken in what was sent to it (a loaded machine may show the
  // old state settled for a while).
  bool ChangedShotOf(const std::string& Id, const std::string& Name, TBitmap& Before, TBitmap& B) {
    for (int i = 0; i < 100 && Running(); ++i) {
      if (!ShotOf(Id, Name, B)) return false;
      if (B.Width() != Before.Width() || B.Height() != Before.Height() ||
          Differing(B, Before, {"all", 0, 0, B.Width(), B.Height(), 0}) > 0)
        return true;
      Pause();
    }
    return false;
  }
  // One screenshot as it is (a window that keeps changing never settles).
  bool Snap(const std::string& Name, TBitmap& B) {
    const std::string path = Folder + "/" + Name + ".png";
    return std::system(("import -window " + Window + " png:" + path).c_str()) == 0 && ReadPng(path, B);
  }
  bool ShotOf(const std::string& Id, const std::string& Name, TBitmap& B) {
    const std::string path = Folder + "/" + Name + ".png";
    TBitmap last;
    for (int i = 0; i < 100 && Running(); ++i) {
      if (std::system(("import -window " + Id + " png:" + path).c_str()) != 0 || !ReadPng(path, B)) return false;
      if (last.Width() == B.Width() && last.Height() == B.Height() &&
          Differing(B, last, {"all", 0, 0, B.Width(), B.Height(), 0}) == 0)
        return true;
      ReadPng(path, last);
      Pause();
    }
    return false;
  }

  // Closes the window as a window manager would and waits for the exit.
  bool Close() { return SendDeleteWindow(std::stoul(Window)) && Ended(); }

  static int64_t Differing(TBitmap& A, TBitmap& E, const TRegion& R) {
    TBitmapData a, e;
    A.Map(a);
    E.Map(e);
    const int64_t n = CountDifferingPixels(a, e, R.X, R.Y, R.W, R.H, nullptr);
    A.Unmap();
    E.Unmap();
    return n;
  }

  std::string Folder, Window;
  pid_t Pid = -1;
  int Status = -1;

 private:
  static void Copy(const std::string& From, const std::string& To) {
    std::ofstream(To, std::ios::binary) << std::ifstream(From, std::ios::binary).rdbuf();
  }
};

// Compares the regions of Actual with the picture Name of tests/data/demo/
// (Crop, when given, is the part of the window the picture holds).
::testing::AssertionResult MatchesPicture(TBitmap& Actual, const std::string& Name, std::vector<TRegion> Regions) {
  const std::string ref = std::string(HT_TEST_DATA) + "/demo/" + Name + ".png";
  const char* update = std::getenv("HT_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    if (!WriteBitmapPng(Actual, ref)) return ::testing::AssertionFailure() << "cannot write " << ref;
    return ::testing::AssertionSuccess();
  }
  TBitmap expected;
  if (!ReadPng(ref, expected)) return ::testing::AssertionFailure() << "no picture " << ref;
  if (expected.Width() != Actual.Width() || expected.Height() != Actual.Height())
    return ::testing::AssertionFailure() << Name << ": size " << Actual.Width() << "x" << Actual.Height()
                                         << ", picture " << expected.Width() << "x" << expected.Height();
  std::ostringstream failures;
  for (const TRegion& r : Regions) {
    const int64_t n = TDemo::Differing(Actual, expected, r);
    if (n * 1000 > int64_t(r.W) * r.H * r.AllowedPermille)
      failures << r.Name << ": " << n << " of " << r.W * r.H << " pixels differ; ";
  }
  if (failures.str().empty()) return ::testing::AssertionSuccess();
  WriteBitmapPng(Actual, std::string(HT_TEST_OUTPUT) + "/demo-" + Name + ".actual.png");
  return ::testing::AssertionFailure() << Name << ": " << failures.str() << "see " << HT_TEST_OUTPUT << "/demo-"
                                       << Name << ".actual.png";
}

// The part of B inside R into Out.
void Crop(TBitmap& B, const TRegion& R, TBitmap& Out) {
  Out.SetSize(R.W, R.H);
  TBitmapData s, d;
  B.Map(s);
  Out.Map(d);
  for (int y = 0; y < R.H; ++y)
    for (int x = 0; x < R.W; ++x)
      for (int c = 0; c < 4; ++c) d.ScanLine(y)[4 * x + c] = s.ScanLine(R.Y + y)[4 * (R.X + x) + c];
  Out.Unmap();
  B.Unmap();
}

class DemoWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs on an Xvfb server (tools/with-xvfb)";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null && command -v import >/dev/null"), 0)
        << "xdotool and import (imagemagick) are needed";
    demo.Start();
    ASSERT_TRUE(demo.FindWindow()) << "no window; the program said: " << ReadText(demo.Folder + "/stderr.txt");
    demo.Xdo("windowfocus --sync %w");
  }

  // Closes the window and checks the program ended well: status 0, no
  // GTK critical or warning on standard error.
  void CloseAndCheckExit() {
    ASSERT_TRUE(demo.Close()) << "the program did not end after the close request";
    EXPECT_TRUE(WIFEXITED(demo.Status) && WEXITSTATUS(demo.Status) == 0) << "status " << demo.Status;
    const std::string err = ReadText(demo.Folder + "/stderr.txt");
    EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
    EXPECT_EQ(err.find("-WARNING"), std::string::npos) << err;
  }

  TDemo demo;
};

// The first picture of the window once it shows the start page as the
// stored picture does (a loaded machine may still be painting it when it
// has looked settled for a moment).
bool StartShot(TDemo& Demo, TBitmap& B) {
  TBitmap ref;
  if (!ReadPng(std::string(HT_TEST_DATA) + "/demo/window.png", ref)) return false;
  for (int i = 0; i < 100 && Demo.Running(); ++i) {
    if (!Demo.Shot("start", B)) return false;
    if (B.Width() == ref.Width() && B.Height() == ref.Height() &&
        TDemo::Differing(B, ref, kToolBar1) * 1000 <= int64_t(kToolBar1.W) * kToolBar1.H * kToolBar1.AllowedPermille &&
        TDemo::Differing(B, ref, kEditor) * 1000 <= int64_t(kEditor.W) * kEditor.H * kEditor.AllowedPermille)
      return true;
    Pause();
  }
  return false;
}

// A visible window of the display titled Title ("" when none shows up).
std::string WaitForWindow(TDemo& Demo, const std::string& Title) {
  std::string id;
  for (int i = 0; i < 300 && id.empty() && Demo.Running(); ++i) {
    std::istringstream ids(Capture("xdotool search --onlyvisible --name '^" + Title + "$' 2>/dev/null"));
    ids >> id;
    if (id.empty()) Pause();
  }
  return id;
}

// Opens Path through Ctrl+O and the open dialog's location entry; returns
// once the dialog has gone (the page is then read and built).
void OpenThroughTheDialog(TDemo& Demo, const std::string& Path) {
  Demo.Xdo("key ctrl+o");
  const std::string dialog = WaitForWindow(Demo, "Open");
  ASSERT_FALSE(dialog.empty()) << "no open dialog";
  TBitmap shown, located, typed;
  ASSERT_TRUE(Demo.ShotOf(dialog, "open", shown));
  // The location entry first, the path once it shows: keys typed while it
  // opens are lost.
  Demo.Xdo("windowfocus --sync " + dialog + " key ctrl+l");
  ASSERT_TRUE(Demo.ChangedShotOf(dialog, "open", shown, located)) << "no location entry";
  Demo.Xdo("type --delay 20 '" + Path + "'");
  ASSERT_TRUE(Demo.ChangedShotOf(dialog, "open", located, typed)) << "the path does not show";
  Demo.Xdo("key Return");
  for (int i = 0; i < 300 && Demo.Running(); ++i) {
    if (Capture("xdotool search --onlyvisible --name '^Open$' 2>/dev/null").empty()) return;
    Pause();
  }
  FAIL() << "the open dialog stayed";
}

TEST_F(DemoWindow, OpensAsPicturedEditsSavesAndCloses) {
  TBitmap shot;
  // Not the first settled picture: a window not yet painted (black) looks
  // settled too.
  ASSERT_TRUE(StartShot(demo, shot));
  ASSERT_EQ(shot.Width(), kWidth);
  ASSERT_EQ(shot.Height(), kHeight);
  EXPECT_TRUE(MatchesPicture(shot, "window", {kToolBar1, kToolBar2, kEditor, kWindow}));
  // A new paragraph after the first one of the help page: click at the
  // end of its line, End, Enter, and the words.
  demo.Xdo("mousemove --window %w 1000 167 click 1");
  demo.Xdo("key --delay 30 End Return");
  demo.Xdo("type --delay 30 'Hello world'");
  constexpr TRegion kLine{"line", 0, 190, 300, 30, 10};
  // A starved program can look settled before it has taken the keys in:
  // wait (a while) for the words themselves.
  TBitmap typed;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(demo.Shot("typed", typed));
    if (TDemo::Differing(typed, shot, kLine) > 100) break;
    Pause();
  }
  EXPECT_GT(TDemo::Differing(typed, shot, kLine), 100) << "the typed words do not show";
  // Double-click on "world" and Ctrl+B.
  // Each step waits for the window to change: a starved program can look
  // settled before it has taken the click or the key in.
  demo.Xdo("mousemove --window %w 70 205 click --repeat 2 --delay 80 1");
  TBitmap selected;
  ASSERT_TRUE(demo.ChangedShotOf(demo.Window, "selected", typed, selected)) << "no selection";
  demo.Xdo("key ctrl+b");
  TBitmap bold;
  ASSERT_TRUE(demo.ChangedShotOf(demo.Window, "bold", selected, bold)) << "no bold";
  TBitmap line;
  Crop(bold, kLine, line);
  EXPECT_TRUE(MatchesPicture(line, "bold", {{"line", 0, 0, kLine.W, kLine.H, 10}}));
  // Bold changed the word's pixels, and only in the line.
  EXPECT_GT(TDemo::Differing(bold, selected, kLine), 40);
  EXPECT_EQ(TDemo::Differing(bold, selected, {"heading", 0, 71, kWidth, 100, 0}), 0);
  demo.Xdo("key ctrl+z");
  TBitmap undone;
  ASSERT_TRUE(demo.ChangedShotOf(demo.Window, "undone", bold, undone)) << "no undo";
  EXPECT_LE(TDemo::Differing(undone, selected, kLine), 10);
  // Ctrl+Shift+Z redoes the bold; Ctrl and Shift on the way set no
  // direction on the paragraph.
  demo.Xdo("key ctrl+shift+z");
  TBitmap redone;
  ASSERT_TRUE(demo.ChangedShotOf(demo.Window, "redone", undone, redone)) << "no redo";
  EXPECT_LE(TDemo::Differing(redone, bold, kLine), 10);
  // Ctrl+S: the document has no file name, so the save-as dialog asks.
  demo.Xdo("key ctrl+s");
  std::string dialog;
  for (int i = 0; i < 300 && dialog.empty() && demo.Running(); ++i) {
    std::istringstream ids(Capture("xdotool search --onlyvisible --name '^Save As$' 2>/dev/null"));
    ids >> dialog;
    if (dialog.empty()) Pause();
  }
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  // The name goes in once the dialog has settled, Enter once the typed
  // name has (the chooser completes names as they are typed).
  const std::string saved = demo.Folder + "/saved.html";
  TBitmap dialogShot;
  ASSERT_TRUE(demo.ShotOf(dialog, "dialog", dialogShot));
  demo.Xdo("windowfocus --sync " + dialog + " key ctrl+a type --delay 20 '" + saved + "'");
  ASSERT_TRUE(demo.ShotOf(dialog, "dialog", dialogShot));
  demo.Xdo("key Return");
  for (int i = 0; i < 300 && !Exists(saved) && demo.Running(); ++i) Pause();
  ASSERT_TRUE(Exists(saved)) << "nothing saved";
  CloseAndCheckExit();
  // UTF-8 HTML with the typed words, "world" bold again in a paragraph
  // without a direction, and the help page's headings.
  const std::string html = ReadText(saved);
  const size_t at = html.find("Hello ");
  ASSERT_NE(at, std::string::npos) << html;
  const size_t start = html.rfind("<p", at);
  ASSERT_NE(start, std::string::npos) << html;
  const std::string paragraph = html.substr(start, html.find("</p>", at) - start);
  EXPECT_NE(paragraph.find("world"), std::string::npos) << paragraph;
  EXPECT_TRUE(paragraph.find("<b") != std::string::npos || paragraph.find("<strong") != std::string::npos)
      << paragraph;
  EXPECT_EQ(paragraph.find("direction"), std::string::npos) << paragraph;
  EXPECT_NE(html.find("Tessivo editor"), std::string::npos);
  EXPECT_NE(html.find("Keyboard shortcuts"), std::string::npos);
  EXPECT_EQ(html.rfind("\xEF\xBB\xBF", 0), 0u) << "no UTF-8 byte-order mark: " << html.substr(0, 100);
}

// The tool bars and the window as a user meets them: the spelling list of
// a misspelled word closes when the user clicks beside it and changes no
// word; the docked bar's equation button inserts a formula and opens the
// equation editor over it, where a typed "x" shows; closing the changed
// document asks, and its "Yes" saves through the save-as dialog.
TEST_F(DemoWindow, SpellingListEquationAndTheClosingQuestion) {
  TBitmap start, listed, cleared;
  ASSERT_TRUE(StartShot(demo, start));
  // "Ctrl" of "Ctrl+Z" at the end of the first paragraph is misspelled.
  constexpr TRegion kBelowWord{"below the word", 700, 180, 340, 120, 0};
  ASSERT_TRUE(demo.ShotOf("root", "root-start", cleared));
  demo.Xdo("mousemove --window %w 852 167 click 1");
  ASSERT_TRUE(demo.ChangedShotOf("root", "root-listed", cleared, listed)) << "no spelling list";
  // A click beside the list (on the text below it) closes it.
  demo.Xdo("mousemove --window %w 300 300 click 1");
  TBitmap after;
  ASSERT_TRUE(demo.ChangedShotOf("root", "root-after", listed, after));
  TBitmap now;
  for (int i = 0; i < 100 && demo.Running(); ++i) {
    ASSERT_TRUE(demo.Shot("after-list", now));
    if (TDemo::Differing(now, start, kBelowWord) <= 10) break;
    Pause();
  }
  EXPECT_LE(TDemo::Differing(now, start, kBelowWord), 10) << "the list stayed or the text changed";

  // The equation button, the quadratic formula of its gallery, an "x".
  TBitmap gallery, opened, typed;
  demo.Xdo("mousemove --window %w 400 167 click 1");
  ASSERT_TRUE(demo.Shot("caret", now));
  demo.Xdo("mousemove --window %w 702 670 click 1");
  ASSERT_TRUE(demo.ChangedShotOf(demo.Window, "gallery", now, gallery)) << "no gallery";
  demo.Xdo("mousemove --window %w 820 498 click 1");
  constexpr TRegion kEquation{"equation editor", 0, 71, kWidth, 160, 0};
  for (int i = 0; i < 100 && demo.Running(); ++i) {
    ASSERT_TRUE(demo.Shot("opened", opened));
    if (TDemo::Differing(opened, start, kEquation) > 1000) break;
    Pause();
  }
  EXPECT_GT(TDemo::Differing(opened, start, kEquation), 1000) << "the equation editor does not show";
  demo.Xdo("type x");
  ASSERT_TRUE(demo.ChangedShotOf(demo.Window, "typed-x", opened, typed)) << "the x does not show";
  EXPECT_GT(TDemo::Differing(typed, opened, kEquation), 10);
  // A click in the page ends the edit.
  demo.Xdo("mousemove --window %w 110 600 click 1");
  ASSERT_TRUE(demo.ChangedShotOf(demo.Window, "ended", typed, now));

  // Closing asks; "Yes" saves through the save-as dialog, then the program
  // ends.
  ASSERT_TRUE(SendDeleteWindow(std::stoul(demo.Window)));
  const std::string ask = WaitForWindow(demo, "Confirm");
  ASSERT_FALSE(ask.empty()) << "closing with changes did not ask";
  TBitmap askShot;
  ASSERT_TRUE(demo.ShotOf(ask, "ask", askShot));
  demo.Xdo("windowfocus --sync " + ask + " key alt+y");
  const std::string dialog = WaitForWindow(demo, "Save As");
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  const std::string saved = demo.Folder + "/closing.html";
  TBitmap dialogShot;
  ASSERT_TRUE(demo.ShotOf(dialog, "dialog", dialogShot));
  demo.Xdo("windowfocus --sync " + dialog + " key ctrl+a type --delay 20 '" + saved + "'");
  ASSERT_TRUE(demo.ShotOf(dialog, "dialog", dialogShot));
  demo.Xdo("key Return");
  ASSERT_TRUE(demo.Ended()) << "the program did not end after saving";
  EXPECT_TRUE(WIFEXITED(demo.Status) && WEXITSTATUS(demo.Status) == 0) << "status " << demo.Status;
  const std::string html = ReadText(saved);
  EXPECT_NE(html.find("<mi>x</mi>"), std::string::npos) << html.substr(0, 2000);
  EXPECT_NE(html.find("Ctrl+Z"), std::string::npos) << "a word changed without being chosen";
}


// In a window 700 pixels wide the upper bar's buttons stay where they
// were, with nothing drawn over them (the search box sits at the right end
// of the lower bar, which has room for it).
TEST_F(DemoWindow, ANarrowWindowDrawsNothingOverTheButtons) {
  TBitmap start, narrow;
  ASSERT_TRUE(StartShot(demo, start));
  demo.Xdo("windowsize %w 700 690");
  // Waits (a while) for the narrow window's bars to be painted.
  for (int i = 0; i < 100 && demo.Running(); ++i) {
    ASSERT_TRUE(demo.Shot("narrow", narrow));
    if (narrow.Width() == 700 && TDemo::Differing(narrow, start, {"buttons", 0, 0, 700, 35, 0}) <= 20) break;
    Pause();
  }
  ASSERT_EQ(narrow.Width(), 700);
  EXPECT_LE(TDemo::Differing(narrow, start, {"buttons", 0, 0, 700, 35, 0}), 20);
  CloseAndCheckExit();
}

// Wheel steps scroll the editor smoothly (the animation ticker drives the
// steps); closing the window while they run ends the program at once and
// cleanly: status 0, and no leak (the leak checker's report would change
// the status).
TEST_F(DemoWindow, ClosingDuringASmoothScrollEndsCleanly) {
  TBitmap start, scrolled;
  ASSERT_TRUE(StartShot(demo, start));
  demo.Xdo("mousemove --window %w 500 400 click --repeat 3 --delay 30 5");
  ASSERT_TRUE(demo.Shot("scrolled", scrolled));
  ASSERT_GT(TDemo::Differing(scrolled, start, kEditor), 1000) << "the wheel did not scroll the editor";
  EXPECT_EQ(TDemo::Differing(scrolled, start, kToolBar1), 0);
  demo.Xdo("click --repeat 3 --delay 10 5");
  CloseAndCheckExit();
}

// A page with an animated picture and a large one: once the first page
// shows (the animation running), the second is opened and the close
// request sent as soon as the dialog has gone, while the page's pictures
// are read and decoded or just after. (A request sent while the modal
// dialog is still up is dropped by GTK, as for any window a modal dialog
// blocks.)
TEST_F(DemoWindow, ClosingWhileAPagesImagesLoadEndsCleanly) {
  ASSERT_EQ(std::system(("convert -delay 5 -size 48x48 xc:red xc:blue xc:green -loop 0 '" + demo.Folder +
                         "/anim.gif'")
                            .c_str()),
            0);
  // Noise compresses badly: a large file to read and decode.
  ASSERT_EQ(std::system(("convert -size 2000x2000 xc:gray +noise Random '" + demo.Folder + "/big.png'").c_str()), 0);
  std::ofstream(demo.Folder + "/anim.html") << "<html><body><h1>Moving</h1><p><img src=\"anim.gif\"></p></body></html>";
  std::ofstream(demo.Folder + "/big.html")
      << "<html><body><h1>Large</h1><p><img src=\"anim.gif\"><img src=\"big.png\"></p></body></html>";
  TBitmap start, shown;
  ASSERT_TRUE(demo.Shot("start", start));
  OpenThroughTheDialog(demo, demo.Folder + "/anim.html");
  // The animation keeps the window changing: single pictures until the
  // heading has changed.
  for (int i = 0; i < 100 && demo.Running(); ++i) {
    ASSERT_TRUE(demo.Snap("anim", shown));
    if (TDemo::Differing(shown, start, {"heading", 0, 71, kWidth, 60, 0}) > 200) break;
    Pause();
  }
  ASSERT_GT(TDemo::Differing(shown, start, {"heading", 0, 71, kWidth, 60, 0}), 200) << "the page did not open";
  // The picture beside the page shows and moves.
  constexpr TRegion kPicture{"picture", 0, 131, 200, 100, 0};
  TBitmap next;
  bool moved = false;
  for (int i = 0; i < 50 && !moved && demo.Running(); ++i) {
    ASSERT_TRUE(demo.Snap("anim2", next));
    moved = TDemo::Differing(next, shown, kPicture) > 100;
  }
  EXPECT_TRUE(moved) << "the animated picture does not move";
  OpenThroughTheDialog(demo, demo.Folder + "/big.html");
  // No GTK critical either: the open dialog starts in the current folder,
  // where its location entry shows before it takes keys (on GTK's list of
  // recent files the first keys typed reached it unrealised).
  CloseAndCheckExit();
}

// The main block on a broken copy of the stored definition: it reports the
// reader's error with its line on standard error and exits with status 1,
// leaving no leak (the program runs under the leak checker, whose report
// would change the status) and no window.
TEST(DemoProgram, ABrokenDefinitionIsReportedWithItsLine) {
  const std::string stored = ReadText(HT_MAINFORM_DEFINITION);
  ASSERT_FALSE(stored.empty());
  auto lineOf = [&](const std::string& Text) {
    const size_t at = stored.find(Text);
    return at == std::string::npos ? -1 : 1 + int(std::count(stored.begin(), stored.begin() + ptrdiff_t(at), '\n'));
  };
  auto replaced = [&](const std::string& From, const std::string& To) {
    std::string s = stored;
    const size_t at = s.find(From);
    return at == std::string::npos ? std::string() : s.replace(at, From.size(), To);
  };
  const int lines = int(std::count(stored.begin(), stored.end(), '\n'));
  const struct {
    const char* What;
    std::string Definition;
    std::string Error;
  } cases[] = {
      {"unknown class", replaced("PrintDialog1: TPrintDialog", "PrintDialog1: TNoSuchDialog"),
       "Class TNoSuchDialog not found at line " + std::to_string(lineOf("PrintDialog1: TPrintDialog"))},
      {"missing end", stored.substr(0, stored.rfind("end")),
       "'end' expected at line " + std::to_string(lines)},
      {"end too many", stored + "end\n", "Text after the last 'end' at line " + std::to_string(lines + 1)},
      {"value of the wrong kind", replaced("ClientWidth = 1040", "ClientWidth = 'wide'"),
       "Invalid property value for ClientWidth at line 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_FALSE(c.Definition.empty());
    TDemo demo;
    const std::string path = demo.Folder + "/broken.form";
    std::ofstream(path, std::ios::binary) << c.Definition;
    demo.Start(HT_BROKEN_TESSIVO, path.c_str());
    ASSERT_TRUE(demo.Ended()) << "the program did not end";
    const std::string err = ReadText(demo.Folder + "/stderr.txt");
    EXPECT_TRUE(WIFEXITED(demo.Status) && WEXITSTATUS(demo.Status) == 1) << "status " << demo.Status << "\n" << err;
    EXPECT_NE(err.find("tessivo: EReadError: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.Error), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace ht::test
