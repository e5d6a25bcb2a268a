/*
 * Runs THtClipboard on the real GTK clipboard and checks both directions of the exchange with
 * other programs. The fixture installs the GTK backend and keeps GTK's own handle beside it, so a
 * test can write through one side and look through the other: Targets() and Contents() read what
 * THtClipboard offers, while ForeignGet plays another program whose data THtClipboard reads. Both
 * sides live in one process.
 */
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "base/stream.h"
#include "htcanvas/attributes.h"
#include "htplatformgtk/gtkclipboard.h"
#include "htplatform/htplatform.h"

// GTK's start-up keeps a few blocks of D-Bus and GLib for the life of the
// process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this function by its plain C name. A leak with one of these libraries in
  // its allocation stack is dropped from the report, including one caused by a test's own GTK
  // call.
  return "leak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgdk-3.so\n"
         "leak:libgtk-3.so\nleak:libfontconfig.so\n";
}

namespace ht {
namespace {

// Runs on an Xvfb server of its own (the CTest entry htplatformgtk.xvfb); without a display
// the cases are skipped.
class GtkClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so GTK is initialised once for the process and later tests reuse the answer.
    static const bool Display = gtk_init_check(nullptr, nullptr);
    if (!Display) GTEST_SKIP() << "no display";
    SetClipboard(CreateGtkClipboard());
    FClip = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  }
  // Also runs after a skip, when no GTK clipboard was installed.
  void TearDown() override { SetClipboard(nullptr); }

  std::vector<std::string> Targets() {
    std::vector<std::string> R;
    GdkAtom* Atoms = nullptr;
    gint N = 0;
    if (gtk_clipboard_wait_for_targets(FClip, &Atoms, &N))
      for (gint i = 0; i < N; i++) {
        // The name is a fresh copy to be freed here, as is the array of atoms below; that stays
        // null when nothing is offered, which g_free accepts.
        gchar* Name = gdk_atom_name(Atoms[i]);
        R.push_back(Name);
        g_free(Name);
      }
    g_free(Atoms);
    return R;
  }
  std::string Contents(const char* Mime) {
    GtkSelectionData* S = gtk_clipboard_wait_for_contents(FClip, gdk_atom_intern(Mime, FALSE));
    // Tells a target that is not offered from one that is offered but empty.
    if (!S) return "<none>";
    std::string R(reinterpret_cast<const char*>(gtk_selection_data_get_data(S)),
                  static_cast<size_t>(std::max(0, gtk_selection_data_get_length(S))));
    gtk_selection_data_free(S);
    return R;
  }
  static bool Has(const std::vector<std::string>& V, const char* S) {
    return std::find(V.begin(), V.end(), S) != V.end();
  }

  ::GtkClipboard* FClip = nullptr;
};

// A decoded image with its encoded bytes.
class TStreamImage : public THtImage {
 public:
  // The type is taken as given, not detected, so the caller has to pass the one that fits the
  // bytes.
  TStreamImage(const std::string& B, uint8_t Type) {
    S.Write(B.data(), static_cast<int64_t>(B.size()));
    Loaded = true;
    ImageType = Type;
  }
  TStream* GetStream() override { return &S; }
  TMemoryStream S;
};

std::string Str(const THtBytes& B) { return std::string(B.begin(), B.end()); }

// Another program's content: one target with fixed bytes.
struct TForeign {
  std::string Mime, Bytes;
};
// GTK calls this when someone asks for the content, not when it is set, so the TForeign behind
// Data must live until the clipboard is cleared. The leading colons pick GTK's type, because the
// plain name means the fixture here. The 8 is the number of bits per unit, and GTK copies the
// bytes.
void ForeignGet(::GtkClipboard*, GtkSelectionData* Sel, guint, gpointer Data) {
  auto* F = static_cast<TForeign*>(Data);
  gtk_selection_data_set(Sel, gdk_atom_intern(F->Mime.c_str(), FALSE), 8,
                         reinterpret_cast<const guchar*>(F->Bytes.data()),
                         static_cast<gint>(F->Bytes.size()));
}
// Nothing to release: the content is a local variable of the test.
void ForeignClear(::GtkClipboard*, gpointer) {}

TEST_F(GtkClipboard, HtmlOfferedAsPayloadFragmentAndText) {
  THtClipboard::SetHTML(u"<b>\u00E9</b>", u"\u00E9 text", u"a b");
  std::vector<std::string> T = Targets();
  EXPECT_TRUE(Has(T, "HTML Format"));
  EXPECT_TRUE(Has(T, "text/html"));
  EXPECT_TRUE(Has(T, "UTF8_STRING"));
  // This target carries the header and the terminating zero, while text/html has the bare fragment
  // without either.
  EXPECT_EQ(Contents("HTML Format"),
            HtmlClipboardPayload(u"<b>\u00E9</b>", u"a b") + std::string(1, '\0'));
  EXPECT_EQ(Contents("text/html"), "<b>\xC3\xA9</b>");
  gchar* Text = gtk_clipboard_wait_for_text(FClip);
  ASSERT_NE(Text, nullptr);
  EXPECT_STREQ(Text, "\xC3\xA9 text");
  g_free(Text);
  // An image joins the HTML.
  std::string Png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  TStreamImage Image(Png, 4);
  THtClipboard::SetImage(&Image);
  T = Targets();
  EXPECT_TRUE(Has(T, "image/png"));
  EXPECT_TRUE(Has(T, "HTML Format"));
  EXPECT_EQ(Contents("image/png"), Png);
  EXPECT_FALSE(THtClipboard::HasEMF());
}

TEST_F(GtkClipboard, ForeignHtmlReadsAsPayload) {
  struct Case {
    std::string Bytes;
    std::string Fragment;
  } Cases[] = {
      {"<i>y</i>", "<i>y</i>"},
      {std::string("\xFF\xFE<\0i\0>\0", 8), "<i>"},
  };
  for (const Case& C : Cases) {
    TForeign F{"text/html", C.Bytes};
    GtkTargetEntry E = {const_cast<gchar*>("text/html"), 0, 0};
    ASSERT_TRUE(gtk_clipboard_set_with_data(FClip, &E, 1, ForeignGet, ForeignClear, &F));
    EXPECT_TRUE(THtClipboard::HasHTML());
    EXPECT_FALSE(THtClipboard::HasText());
    String P = THtClipboard::GetHTML();
    // Bare HTML arrives wrapped in a payload with an empty source, so its fragment starts at 115,
    // as if it had been offered as HTML Format.
    EXPECT_NE(P.find(u"StartFragment:000115"), String::npos);
    EXPECT_EQ(HtmlPayloadFragment(StringToUTF8(P)), C.Fragment);
    // Has to happen before F goes out of scope, or GTK would keep a pointer to a dead object.
    gtk_clipboard_clear(FClip);
  }
  gtk_clipboard_set_text(FClip, "plain \xC3\xA9", -1);
  EXPECT_EQ(THtClipboard::GetText(), u"plain \u00E9");
  EXPECT_FALSE(THtClipboard::HasHTML());
}

TEST_F(GtkClipboard, BitmapsTravelAsBmpFiles) {
  // One 24-bit pixel: file header, information header, a padded row.
  std::string Bmp("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0", 14);
  // Ten values of 4 bytes make the 40-byte header. 0x180001 packs two 16-bit fields: 1 plane in
  // the low half, 24 bits per pixel in the high half. With the 14 bytes before it the pixels start
  // at 54, or 0x36; the padded row of 4 brings the file to 58, or 0x3A.
  const uint32_t Info[] = {40, 1, 1, 0x180001, 0, 0, 2835, 2835, 0, 0};
  for (uint32_t V : Info)
    for (int i = 0; i < 4; i++) Bmp += static_cast<char>(V >> (8 * i));
  Bmp += std::string("\x10\x20\x30\0", 4);
  TStreamImage Image(Bmp, 2);
  THtClipboard::SetHTML(u"", u"t", u"");
  THtClipboard::SetImage(&Image);
  // The target holds a whole BMP file, file header included, and GetBitmap returns the same bytes.
  EXPECT_EQ(Contents("image/bmp"), Bmp);
  EXPECT_EQ(Str(THtClipboard::GetBitmap()), Bmp);
  // Another program's BMP reads as the bitmap.
  TForeign F{"image/bmp", Bmp};
  GtkTargetEntry E = {const_cast<gchar*>("image/bmp"), 0, 0};
  ASSERT_TRUE(gtk_clipboard_set_with_data(FClip, &E, 1, ForeignGet, ForeignClear, &F));
  EXPECT_TRUE(THtClipboard::HasImage());
  EXPECT_EQ(Str(THtClipboard::GetBitmap()), Bmp);
  gtk_clipboard_clear(FClip);
}

}  // namespace
}  // namespace ht
