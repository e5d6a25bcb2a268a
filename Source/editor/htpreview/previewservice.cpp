// The process-wide preview service and the folder of the browser's copy.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "editor/hteditcore/hteditcore.h"
#include "editor/htpreview/previewframe.h"
#include "htmldraw/dom/document.h"

namespace ht {

namespace {

namespace fs = std::filesystem;

// Puts one preview object behind the process-wide HtPreview pointer and finds a folder the program
// can write to. Start-up creates the object and shutdown drops that reference; its Show calls pass
// a document or a report text on to the preview window, and an object that is no document raises
// an error first. Separately, the program's path, read from the system, decides between its own
// folder and one in the user's cache.
class THtPreview : public IHtPreview {
 public:
  void Show(TObject* ADocument, const String& AStyles, const String& ACaption, int AWidth, int AHeight) override {
    auto* d = ObjectAs<THtDocument>(ADocument);
    if (!d) throw EHtPreviewError(u"The preview needs a document");
    previewwindow::ShowPreview(d, AStyles, ACaption, AWidth, AHeight);
  }
  void Show(const String& AReport, const String& AStyles, const String& ACaption, int AWidth,
            int AHeight) override {
    previewwindow::ShowPreview(AReport, AStyles, ACaption, AWidth, AHeight);
  }
};

bool Writable(const fs::path& P) {
  std::error_code ec;
  return fs::is_directory(P, ec) && access(P.c_str(), W_OK) == 0;
}

}  // namespace

// A failed read gives an empty string; PreviewTempFolder then skips the program's own folder and
// uses the name "htpreview" in the cache.
String ProgramFileName() {
  std::error_code ec;
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? String() : UTF8ToString(p.string());
}

String PreviewTempFolder(const String& AProgramFile) {
  const fs::path program(StringToUTF8(AProgramFile));
  const fs::path own = program.parent_path();
  // A program installed under /usr has no folder of its own to write to,
  // even when the user could.
  const std::string ownText = own.string();
  // Searching backwards from position 0 is a prefix test: "/usr/bin" matches, "/usrdata" does not.
  const bool system = ownText == "/usr" || ownText.rfind("/usr/", 0) == 0;
  if (!own.empty() && !system && Writable(own)) return UTF8ToString(own.string());
  fs::path cache;
  // Only absolute paths count; a relative or empty value falls through to the next choice.
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') cache = x;
  else if (const char* h = std::getenv("HOME"); h && *h == '/') cache = fs::path(h) / ".cache";
  else return String();
  const std::string name = program.filename().string();
  const fs::path dir = cache / (name.empty() ? std::string("htpreview") : name);
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The result of the creation is not looked at: a folder that already exists serves as well.
  return Writable(dir) ? UTF8ToString(dir.string()) : String();
}

void HtPreviewStartup() { HtPreview = std::make_shared<THtPreview>(); }

void HtPreviewShutdown() { HtPreview.reset(); }

}  // namespace ht
