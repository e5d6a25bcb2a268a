/*
 * Implements the clipboard store on GTK. Between Open and Close, writes only collect in FPending;
 * Close merges them and Publish hands them to GTK as a TOffer. GTK calls GetOffer whenever a
 * program asks for a target and ClearOffer when the ownership ends. Reads come straight from
 * FOffer while this process owns the clipboard, otherwise from GTK with the bytes converted to the
 * named format. FOffer links the object and the callbacks, so both sides must keep it in step.
 */
#include "htplatformgtk/gtkclipboard.h"

#include <gtk/gtk.h>

#include <cstring>
#include <map>

#include "htplatform/clipboard.h"
#include "htplatform/clipformats.h"
#include "htutils/codepages.h"

namespace ht {

namespace {

// One named format and one MIME target it travels under. A format may have several rows, and their
// order is the preference when reading: the exact "HTML Format" payload is tried before
// "text/html".
struct TTarget {
  const char* Format;
  const char* Mime;
};
// The target info of an offered target is its index here.
const TTarget Targets[] = {
    {SHTMLFormat, "HTML Format"},
    {SHTMLFormat, "text/html"},
    {SRTFFormat, "text/rtf"},
    {SRTFFormat, "application/rtf"},
    {SMathMLFormat, "application/mathml+xml"},
    {"PNG", "image/png"},
    {"JPEG", "image/jpeg"},
    {"GIF", "image/gif"},
    {CF_DIB, "image/bmp"},
};
// Must stay above every index of Targets, because GetOffer tells text requests from table rows by
// it.
constexpr guint TextInfo = 1000;

using TFormats = std::map<std::string, TClipboardBytes>;

bool IsText(const std::string& Format) { return Format == CF_TEXT || Format == CF_UNICODETEXT; }

// Without a zero the whole block is taken.
std::string_view UpToZero(const TClipboardBytes& B) {
  std::string_view S(reinterpret_cast<const char*>(B.data()), B.size());
  return S.substr(0, S.find('\0'));
}

TClipboardBytes ToBytes(std::string_view S) { return TClipboardBytes(S.begin(), S.end()); }

// The text of the offered formats, UTF-16 preferred.
String TextOf(const TFormats& F) {
  auto U = F.find(CF_UNICODETEXT);
  if (U != F.end()) {
    String S;
    // Units are stored low byte first and an odd last byte is ignored: 41 00 00 00 reads as "A".
    for (size_t i = 0; i + 1 < U->second.size(); i += 2) {
      Char C = static_cast<Char>(U->second[i] | U->second[i + 1] << 8);
      if (C == 0) break;
      S += C;
    }
    return S;
  }
  auto A = F.find(CF_TEXT);
  return A == F.end() ? String() : AnsiToString(UpToZero(A->second));
}

class TGtkClipboard;

// What this process offers while it owns the clipboard; GTK holds it and
// frees it through ClearOffer when the ownership ends.
struct TOffer {
  // Null once the clipboard object is gone while GTK still holds the offer.
  TGtkClipboard* Owner;
  TFormats Formats;
};

class TGtkClipboard : public TClipboardStore {
 public:
  explicit TGtkClipboard(GtkClipboard* Clip) : FClip(Clip) {}
  ~TGtkClipboard() override {
    if (FOffer) {
      // Hands the content to the clipboard manager, which keeps offering
      // it once we let go.
      gtk_clipboard_store(FClip);
      // gtk_clipboard_store can run the main loop, so the offer may have ended meanwhile; hence
      // the second test. Cutting Owner keeps ClearOffer from writing to the object being
      // destroyed.
      if (FOffer) FOffer->Owner = nullptr;
      gtk_clipboard_clear(FClip);
    }
  }

  bool Open() override {
    if (FOpen) return Fail(CLIPBOARD_OPEN_ERROR, "The clipboard is open already");
    FOpen = true;
    FEmptied = false;
    FPending.clear();
    return true;
  }

  bool Empty() override {
    if (!FOpen) return Fail(CLIPBOARD_CLOSED_ERROR, "The clipboard is not open");
    // Only notes the wish: the system clipboard stays as it is until Close. Formats written
    // earlier in the session are dropped.
    FEmptied = true;
    FPending.clear();
    return true;
  }

  bool SetData(const std::string& Format, const TClipboardBytes& Data) override {
    if (!FOpen) return Fail(CLIPBOARD_CLOSED_ERROR, "The clipboard is not open");
    // A format written twice keeps its last data.
    FPending[Format] = Data;
    return true;
  }

  bool Close() override {
    if (!FOpen) return Fail(CLIPBOARD_CLOSED_ERROR, "The clipboard is not open");
    FOpen = false;
    // A session that only read leaves the clipboard alone.
    if (!FEmptied && FPending.empty()) return true;
    // Formats written without emptying join what we offer; the content of
    // another owner cannot be joined, it is replaced.
    TFormats Offered;
    // Copied, since publishing makes GTK free the old offer. With HTML and text on offer, adding
    // "PNG" publishes all three.
    if (!FEmptied && FOffer) Offered = FOffer->Formats;
    for (auto& [Name, Data] : FPending) Offered[Name] = std::move(Data);
    FPending.clear();
    if (Offered.empty()) {
      // GTK answers with ClearOffer, which frees the offer and resets FOffer.
      if (FOffer) gtk_clipboard_clear(FClip);
      return true;
    }
    return Publish(std::move(Offered));
  }

  bool HasFormat(const std::string& Format) override {
    if (FOffer) return FOffer->Formats.count(Format) != 0;
    GdkAtom* Atoms = nullptr;
    gint Count = 0;
    // Waits in the main loop, so other events can be handled during this call.
    if (!gtk_clipboard_wait_for_targets(FClip, &Atoms, &Count)) return false;
    bool Found = false;
    if (IsText(Format)) {
      Found = gtk_targets_include_text(Atoms, Count);
    } else {
      // Interned atoms are unique, so comparing them directly is enough. A format without a row is
      // not found.
      for (const TTarget& T : Targets)
        if (Format == T.Format)
          for (gint i = 0; i < Count && !Found; i++)
            Found = Atoms[i] == gdk_atom_intern_static_string(T.Mime);
    }
    g_free(Atoms);
    return Found;
  }

  bool GetData(const std::string& Format, TClipboardBytes& Data) override {
    if (FOffer) {
      auto It = FOffer->Formats.find(Format);
      if (It == FOffer->Formats.end()) return false;
      Data = It->second;
      return true;
    }
    if (IsText(Format)) {
      gchar* Text = gtk_clipboard_wait_for_text(FClip);
      if (!Text) return false;
      String S = UTF8ToString(Text);
      g_free(Text);
      Data.clear();
      if (Format == CF_TEXT) {
        // Text blocks end in a zero, one byte here and two for UTF-16, matching what TextOf and
        // UpToZero stop at.
        Data = ToBytes(StringToAnsi(S));
        Data.push_back(0);
      } else {
        for (Char C : S) {
          Data.push_back(static_cast<uint8_t>(C & 0xFF));
          Data.push_back(static_cast<uint8_t>(C >> 8));
        }
        Data.insert(Data.end(), {0, 0});
      }
      return true;
    }
    for (const TTarget& T : Targets) {
      if (Format != T.Format) continue;
      TClipboardBytes B;
      // A target that is not offered passes on to the format's next row: without "text/rtf",
      // "application/rtf" is tried.
      if (!Contents(T.Mime, B)) continue;
      if (std::strcmp(T.Mime, "text/html") == 0) {
        B = ToBytes(WrapHtmlFragment(std::string_view(reinterpret_cast<const char*>(B.data()), B.size())));
        // WrapHtmlFragment leaves out the terminating zero, so it is added here.
        B.push_back(0);
      } else if (Format == CF_DIB) {
        // A bitmap block is a BMP file less its 14-byte file header; anything that does not start
        // with "BM" is passed over.
        if (B.size() < 14 || B[0] != 'B' || B[1] != 'M') continue;
        B.erase(B.begin(), B.begin() + 14);
      }
      Data = std::move(B);
      return true;
    }
    return false;
  }

 private:
  bool Contents(const char* Mime, TClipboardBytes& B) {
    GtkSelectionData* Sel =
        gtk_clipboard_wait_for_contents(FClip, gdk_atom_intern_static_string(Mime));
    if (!Sel) return false;
    gint Len = gtk_selection_data_get_length(Sel);
    const guchar* P = gtk_selection_data_get_data(Sel);
    // A negative length means the request failed, while zero length is valid, empty content.
    bool Ok = Len >= 0 && (P || Len == 0);
    if (Ok) B.assign(P, P + Len);
    gtk_selection_data_free(Sel);
    return Ok;
  }

  bool Publish(TFormats Offered) {
    GtkTargetList* List = gtk_target_list_new(nullptr, 0);
    // The row index becomes the target's info, which GTK hands back to GetOffer.
    for (guint i = 0; i < G_N_ELEMENTS(Targets); i++)
      if (Offered.count(Targets[i].Format))
        gtk_target_list_add(List, gdk_atom_intern_static_string(Targets[i].Mime), 0, i);
    if (Offered.count(CF_UNICODETEXT) || Offered.count(CF_TEXT))
      gtk_target_list_add_text_targets(List, TextInfo);
    gint Count = 0;
    GtkTargetEntry* Table = gtk_target_table_new_from_list(List, &Count);
    gtk_target_list_unref(List);
    auto* O = new TOffer{this, std::move(Offered)};
    // Taking the clipboard over clears our previous offer first.
    bool Ok = Count > 0 && gtk_clipboard_set_with_data(FClip, Table, static_cast<guint>(Count),
                                                       GetOffer, ClearOffer, O);
    gtk_target_table_free(Table, Count);
    // Count is 0 when no offered format has a target; the previous offer then stays. GTK ignores
    // the callbacks after a failure, so O is still ours to free.
    if (!Ok) {
      delete O;
      return Fail(3, "The clipboard refused the content");
    }
    // Set only after the take-over, during which ClearOffer must still find the old offer here.
    FOffer = O;
    // No list means every target may be stored, which the destructor's gtk_clipboard_store relies
    // on.
    gtk_clipboard_set_can_store(FClip, nullptr, 0);
    return true;
  }

  // Runs long after Close, on request, so it reads only the offer and not the session's state.
  static void GetOffer(GtkClipboard*, GtkSelectionData* Sel, guint Info, gpointer Data) {
    const TOffer* O = static_cast<const TOffer*>(Data);
    if (Info == TextInfo) {
      std::string T = StringToUTF8(TextOf(O->Formats));
      gtk_selection_data_set_text(Sel, T.c_str(), static_cast<gint>(T.size()));
      return;
    }
    if (Info >= G_N_ELEMENTS(Targets)) return;
    const TTarget& T = Targets[Info];
    auto It = O->Formats.find(T.Format);
    if (It == O->Formats.end()) return;
    std::string_view Block(reinterpret_cast<const char*>(It->second.data()), It->second.size());
    std::string Out;
    // "text/html" gets the bare fragment, cut at the block's zero; other rows except the bitmap go
    // out byte for byte.
    if (std::strcmp(T.Mime, "text/html") == 0)
      Out = HtmlPayloadFragment(Block.substr(0, Block.find('\0')));
    else if (std::strcmp(T.Format, CF_DIB) == 0) {
      std::vector<uint8_t> Bmp = DIBToBMP(Block);
      Out.assign(Bmp.begin(), Bmp.end());
    } else
      Out.assign(Block);
    // The 8 is the bits per unit, so the length counts bytes.
    gtk_selection_data_set(Sel, gdk_atom_intern_static_string(T.Mime), 8,
                           reinterpret_cast<const guchar*>(Out.data()), static_cast<gint>(Out.size()));
  }

  static void ClearOffer(GtkClipboard*, gpointer Data) {
    TOffer* O = static_cast<TOffer*>(Data);
    // The comparison keeps the release of an older offer from resetting a newer one.
    if (O->Owner && O->Owner->FOffer == O) O->Owner->FOffer = nullptr;
    delete O;
  }

  // Belongs to GTK and is not freed here.
  GtkClipboard* FClip;
  bool FOpen = false;
  bool FEmptied = false;
  TFormats FPending;
  // Not null while GTK holds an offer of this object; once accepted, the offer is freed only by
  // ClearOffer.
  TOffer* FOffer = nullptr;
};

}  // namespace

std::unique_ptr<TClipboardStore> CreateGtkClipboard() {
  GdkDisplay* D = gdk_display_get_default();
  if (!D) return nullptr;
  return std::make_unique<TGtkClipboard>(gtk_clipboard_get_for_display(D, GDK_SELECTION_CLIPBOARD));
}

}  // namespace ht
