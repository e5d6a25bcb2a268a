// GTK's own dialogs behind the framework's open, save, page setup and print
// dialogs and message boxes, the printer hand-over of a finished PDF, and
// opening URLs.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/dialogs.h"
#include "framework/printer.h"
#include "frameworkgtk/gtkplatform.h"

namespace ht {

namespace {

// Returns the UTF-8 text by value. Passing U8(x).c_str() straight into a GTK call works because
// the temporary lives until that whole statement ends; a pointer kept for a later statement would
// dangle.
std::string U8(const String& S) { return StringToUTF8(S); }

// Destroys a dialog that has answered and sends that to the display at
// once: the caller goes on with the answer (opening a large page, say)
// before the main loop runs again, and until then the dialog would stay on
// the screen over the window, looking like a hang.
void EndDialog(GtkWidget* W) {
  // Destroying the toplevel also ends everything borrowed from it, such as the file chooser, the
  // page setup or the selected printer, so callers read their answers or take references before
  // they come here.
  gtk_widget_destroy(W);
  gdk_display_flush(gdk_display_get_default());
}

// Runs the dialog modally and writes to D only after an accept; a cancelled or closed dialog
// leaves FileName and FilterIndex as they were. FileName may be empty, a bare name or a path with
// a folder, and each case sets up the chooser differently.
bool RunFileDialog(TFileDialog& D, bool Save) {
  const std::string title = D.Title.empty() ? (Save ? "Save As" : "Open") : U8(D.Title);
  GtkWidget* w = gtk_file_chooser_dialog_new(title.c_str(), nullptr,
                                             Save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                             "_Cancel", GTK_RESPONSE_CANCEL, Save ? "_Save" : "_Open",
                                             GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(w);
  // With this set, GTK itself asks before an existing file is taken, so an accept already includes
  // the user's consent to replace it.
  if (Save) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  const std::vector<TFilterPair> pairs = FilterPairs(D.Filter);
  // FilterIndex counts from 1 and the loop below from 0, so 2 selects pairs[1]. Zero and negative
  // values are raised to 1 and select the first pair.
  const int chosen = std::max(D.FilterIndex, 1) - 1;
  for (size_t i = 0; i < pairs.size(); ++i) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, U8(pairs[i].Description).c_str());
    // "*.htm;*.html": one pattern each.
    const std::string patterns = U8(pairs[i].Pattern);
    size_t start = 0;
    // For "*.htm;*.html" the first round finds the semicolon at 5, adds "*.htm" and goes on at 6;
    // the second finds none, adds "*.html" and leaves. The test is <= because a trailing semicolon
    // puts start at size(), where substr still gives an empty string, and empty patterns are
    // skipped.
    while (start <= patterns.size()) {
      const size_t semi = patterns.find(';', start);
      const std::string p = patterns.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      if (!p.empty()) gtk_file_filter_add_pattern(f, p.c_str());
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    // The new filter starts with a floating reference that the chooser takes over, so it is not
    // released here.
    gtk_file_chooser_add_filter(fc, f);
    if (int(i) == chosen) gtk_file_chooser_set_filter(fc, f);
  }
  // A name with a folder starts there; a bare name is only proposed, in
  // the current folder. Without a folder GTK opens on its list of recent
  // files, where the location entry (Ctrl+L, or a typed "/") takes the
  // focus while still hidden and the first keys typed reach it before it
  // is realised.
  const std::string name = U8(D.FileName);
  if (name.find('/') == std::string::npos) {
    char* here = g_get_current_dir();
    gtk_file_chooser_set_current_folder(fc, here);
    g_free(here);
  }
  if (!name.empty()) {
    if (name.find('/') != std::string::npos) {
      if (Save) {
        // "/home/u/a.htm" splits into the folder "/home/u" and the name "a.htm". For "/a.htm" the
        // slash is at 0 and the part before it would be empty, so the root is given by hand. The
        // two calls are needed because a file to be saved may not exist yet.
        const size_t slash = name.rfind('/');
        gtk_file_chooser_set_current_folder(fc, slash == 0 ? "/" : name.substr(0, slash).c_str());
        gtk_file_chooser_set_current_name(fc, name.substr(slash + 1).c_str());
      } else {
        gtk_file_chooser_set_filename(fc, name.c_str());
      }
    } else if (Save) {
      // Only saving proposes a bare name; when opening, it has no effect beyond the current folder
      // set above.
      gtk_file_chooser_set_current_name(fc, name.c_str());
    }
  }
  const bool ok = gtk_dialog_run(GTK_DIALOG(w)) == GTK_RESPONSE_ACCEPT;
  if (ok) {
    if (char* picked = gtk_file_chooser_get_filename(fc)) {
      D.FileName = UTF8ToString(picked);
      g_free(picked);
    }
    // The answer is turned back into a position by looking the active filter up in the chooser's
    // list. The list cells are ours to free, the filters in it are not. With no filter active the
    // index is -1 and FilterIndex keeps its value; otherwise position 0 becomes 1.
    GtkFileFilter* f = gtk_file_chooser_get_filter(fc);
    GSList* all = gtk_file_chooser_list_filters(fc);
    const int at = g_slist_index(all, f);
    g_slist_free(all);
    if (at >= 0) D.FilterIndex = at + 1;
  }
  EndDialog(w);
  return ok;
}

// Millimetres to hundredths of a millimetre, rounded and not cut off: 0.29 * 100 comes out just
// below 29 in floating point, and a plain cast would give 28.
int Hundredths(double Mm) { return int(std::lround(Mm * 100)); }

// D holds hundredths of a millimetre and GTK is given millimetres, so 21000 goes in as 210.0 and
// comes back through Hundredths. D changes only when the dialog is confirmed.
bool RunPageSetupDialog(TPageSetupDialog& D) {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* paper = gtk_paper_size_new_custom("custom", "Custom", D.PaperWidth / 100.0, D.PaperHeight / 100.0,
                                                  GTK_UNIT_MM);
  gtk_page_setup_set_paper_size(setup, paper);
  // The page setup keeps its own copy of the paper size, so this one can go at once.
  gtk_paper_size_free(paper);
  gtk_page_setup_set_left_margin(setup, D.MarginLeft / 100.0, GTK_UNIT_MM);
  gtk_page_setup_set_top_margin(setup, D.MarginTop / 100.0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, D.MarginRight / 100.0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, D.MarginBottom / 100.0, GTK_UNIT_MM);
  GtkWidget* w = gtk_page_setup_unix_dialog_new("Page Setup", nullptr);
  gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(w), setup);
  g_object_unref(setup);
  const bool ok = gtk_dialog_run(GTK_DIALOG(w)) == GTK_RESPONSE_OK;
  if (ok) {
    // Borrowed from the dialog: it is not released here and must be read before EndDialog. GTK's
    // page width leaves out the margins, so they are added back to get the paper: 190 mm with two
    // margins of 10 mm gives 21000.
    GtkPageSetup* s = gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(w));
    // The page as oriented: landscape answers its long side as the width.
    D.PaperWidth = Hundredths(gtk_page_setup_get_page_width(s, GTK_UNIT_MM) +
                              gtk_page_setup_get_left_margin(s, GTK_UNIT_MM) +
                              gtk_page_setup_get_right_margin(s, GTK_UNIT_MM));
    D.PaperHeight = Hundredths(gtk_page_setup_get_page_height(s, GTK_UNIT_MM) +
                               gtk_page_setup_get_top_margin(s, GTK_UNIT_MM) +
                               gtk_page_setup_get_bottom_margin(s, GTK_UNIT_MM));
    // Margins below the dialog's minimum are raised to it: with a minimum of 500, an answer of 3.5
    // mm becomes 350 and then 500. The paper size above was computed from the unraised margins and
    // does not change with this.
    D.MarginLeft = std::max(D.MinMarginLeft, Hundredths(gtk_page_setup_get_left_margin(s, GTK_UNIT_MM)));
    D.MarginTop = std::max(D.MinMarginTop, Hundredths(gtk_page_setup_get_top_margin(s, GTK_UNIT_MM)));
    D.MarginRight = std::max(D.MinMarginRight, Hundredths(gtk_page_setup_get_right_margin(s, GTK_UNIT_MM)));
    D.MarginBottom = std::max(D.MinMarginBottom, Hundredths(gtk_page_setup_get_bottom_margin(s, GTK_UNIT_MM)));
  }
  EndDialog(w);
  return ok;
}

// Sends the finished PDF to the printer chosen in the dialog; the job
// holds its own references.
void SendToPrinter(GtkPrinter* P, GtkPrintSettings* S, GtkPageSetup* Setup, const std::string& File,
                   const String& Title) {
  GtkPrintJob* job = gtk_print_job_new(Title.empty() ? "Document" : U8(Title).c_str(), P, S, Setup);
  GError* err = nullptr;
  if (gtk_print_job_set_source_file(job, File.c_str(), &err)) {
    // Sending ends after this function has returned, so the callback gets a heap copy of the path.
    // It removes the file and frees the copy whatever the outcome, since it does not look at the
    // error.
    gtk_print_job_send(
        job,
        +[](GtkPrintJob*, gpointer Data, const GError*) {
          auto* file = static_cast<std::string*>(Data);
          unlink(file->c_str());
          delete file;
        },
        new std::string(File), nullptr);
  } else {
    // The job was never sent, so no callback will come and the file has to be removed here.
    if (err) g_error_free(err);
    unlink(File.c_str());
  }
  // Drops only the reference made above; GTK holds its own while the job is being sent.
  g_object_unref(job);
}

bool IsPrintToFile(GtkPrinter* P) {
  // GTK's file back end names its one printer so; it is virtual.
  return gtk_printer_is_virtual(P) && g_strcmp0(gtk_printer_get_name(P), "Print to File") == 0;
}

// Fills in the page range and prepares the shared printer object: where the PDF is to be written
// and, for a real printer, what happens once it is there. The printing itself comes later, when
// the dialog is already gone.
bool RunPrintDialog(TPrintDialog& D) {
  GtkWidget* w = gtk_print_unix_dialog_new("Print", nullptr);
  auto* dialog = GTK_PRINT_UNIX_DIALOG(w);
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_COPIES));
  GtkPrintSettings* settings = gtk_print_settings_new();
  if (D.MaxPage > 0) {
    // GTK counts pages from 0 and the dialog from 1, so 1 to 10 becomes 0 to 9. A MinPage below 1
    // is treated as 1, and without a MaxPage no range is offered.
    GtkPageRange r{std::max(D.MinPage, 1) - 1, D.MaxPage - 1};
    gtk_print_settings_set_page_ranges(settings, &r, 1);
  }
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_unix_dialog_set_settings(dialog, settings);
  g_object_unref(settings);
  const bool ok = gtk_dialog_run(GTK_DIALOG(w)) == GTK_RESPONSE_OK;
  if (ok) {
    // The printer is borrowed from the dialog, while the settings come with a reference of their
    // own that is released at the end of this block.
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    GtkPrintSettings* s = gtk_print_unix_dialog_get_settings(dialog);
    // All pages unless the user typed ranges. FromPage is the start of the first range and ToPage
    // the end of the last, both moved back to counting from 1: a range of 2 to 4 in GTK's terms is
    // pages 3 to 5.
    D.PrintRange = prAllPages;
    if (gtk_print_settings_get_print_pages(s) == GTK_PRINT_PAGES_RANGES) {
      int n = 0;
      GtkPageRange* ranges = gtk_print_settings_get_page_ranges(s, &n);
      if (n > 0) {
        D.PrintRange = prPageNums;
        D.FromPage = ranges[0].start + 1;
        D.ToPage = ranges[n - 1].end + 1;
      }
      g_free(ranges);
    }
    TPrinter* out = Printer();
    // The printer object outlives this dialog, so a handler left by an earlier confirmation must
    // go, or it would send this document to the earlier printer.
    out->OnDocumentWritten = nullptr;
    if (printer && IsPrintToFile(printer)) {
      const char* uri = gtk_print_settings_get(s, GTK_PRINT_SETTINGS_OUTPUT_URI);
      // The path is null when there is no URI or it names no local file; then the PDF goes to
      // "output.pdf" in the current directory. g_free accepts the null.
      char* path = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
      out->FileName = UTF8ToString(path ? path : "output.pdf");
      g_free(path);
    } else if (printer) {
      char tmpl[] = "/tmp/htprintXXXXXX";
      // mkstemp creates the file and writes its final name into tmpl, so tmpl has to be a writable
      // array and is copied only afterwards. Just the name is used from here on, hence the
      // descriptor is closed.
      const int fd = mkstemp(tmpl);
      if (fd >= 0) close(fd);
      const std::string file = tmpl;
      out->FileName = UTF8ToString(file);
      GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(dialog);
      // The handler runs after EndDialog has destroyed the dialog and after s is released below,
      // so it needs a reference of its own to each of the three objects.
      g_object_ref(printer);
      g_object_ref(s);
      g_object_ref(setup);
      out->OnDocumentWritten = [printer, s, setup, file](TPrinter& P) {
        SendToPrinter(printer, s, setup, file, P.Title);
        g_object_unref(printer);
        g_object_unref(s);
        g_object_unref(setup);
        // Makes the handler run once, to match the single release of each reference. It stays last
        // because clearing the handler can destroy the captured values used above.
        P.OnDocumentWritten = nullptr;
      };
    }
    g_object_unref(s);
  }
  EndDialog(w);
  return ok;
}

}  // namespace

// Returns whether this platform has a dialog for the object; Confirmed is written only then and
// tells whether the user accepted. The order of the tests decides for an object that matches more
// than one class, so saving is tested before opening.
bool TGtkPlatform::ExecuteDialog(TObject* Dialog, bool& Confirmed) {
  if (auto* s = ObjectAs<TSaveDialog>(Dialog)) Confirmed = RunFileDialog(*s, true);
  else if (auto* o = ObjectAs<TOpenDialog>(Dialog)) Confirmed = RunFileDialog(*o, false);
  else if (auto* p = ObjectAs<TPageSetupDialog>(Dialog)) Confirmed = RunPageSetupDialog(*p);
  else if (auto* d = ObjectAs<TPrintDialog>(Dialog)) Confirmed = RunPrintDialog(*d);
  else return false;
  return true;
}

bool TGtkPlatform::MessageBox(const String& Msg, TMsgDlgType DlgType, const TMsgDlgButtons& Buttons,
                              TModalResult& Answer) {
  const GtkMessageType type = DlgType == mtInformation ? GTK_MESSAGE_INFO
                              : DlgType == mtWarning   ? GTK_MESSAGE_WARNING
                              : DlgType == mtError     ? GTK_MESSAGE_ERROR
                                                       : GTK_MESSAGE_QUESTION;
  // The message goes through "%s" so that a percent sign in it is shown and not read as a format.
  GtkWidget* w = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", U8(Msg).c_str());
  gtk_window_set_title(GTK_WINDOW(w), DlgType == mtInformation ? "Information"
                                      : DlgType == mtWarning   ? "Warning"
                                      : DlgType == mtError     ? "Error"
                                                               : "Confirm");
  // Buttons in the desktop's order, each answering its own result.
  if (Buttons.Contains(mbCancel)) gtk_dialog_add_button(GTK_DIALOG(w), "_Cancel", mrCancel);
  if (Buttons.Contains(mbNo)) gtk_dialog_add_button(GTK_DIALOG(w), "_No", mrNo);
  if (Buttons.Contains(mbYes)) gtk_dialog_add_button(GTK_DIALOG(w), "_Yes", mrYes);
  if (Buttons.Contains(mbOK)) gtk_dialog_add_button(GTK_DIALOG(w), "_OK", mrOk);
  // The buttons were added with the mr values as their response ids, so the answer needs no
  // translation.
  const int r = gtk_dialog_run(GTK_DIALOG(w));
  EndDialog(w);
  // Closing the window or pressing Escape gives one of GTK's own negative responses, which is none
  // of the three values and so counts as Cancel, even in a box without a Cancel button.
  Answer = r == mrYes || r == mrNo || r == mrOk ? r : mrCancel;
  return true;
}

// The cause of a failure is dropped; the caller learns only that the URL was not opened.
bool TGtkPlatform::OpenURL(const String& Url) {
  GError* err = nullptr;
  const bool ok = gtk_show_uri_on_window(nullptr, U8(Url).c_str(), GDK_CURRENT_TIME, &err);
  if (err) g_error_free(err);
  return ok;
}

}  // namespace ht
