// htrender page.html out.png [width]: lays a page out at the width (800 by
// default) on the screen surface and writes the whole document as a PNG.
// htrender page.html out.pdf: pages the document (its page rules, else A4)
// and writes the pages as a PDF through the tool's own exporter.
// htrender page.html out.boxes [width]: lays the page out as for a PNG and
// writes its boxes instead, for tools/compare-boxes.
// Either way style sheets and images are read from local files next to the
// page; the network is never asked.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "base/stream.h"
#include "base/threads.h"
#include "cairopdfexporter.h"
#include "editor/htmathml/startup.h"
#include "framework/framework.h"
#include "fhtclasses/formelements.h"
#include "fhtsvg/svgelements.h"
#include "htcanvas/startup.h"
#include "htcanvasfmx/htcanvasfmx.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/htmldraw.h"
#include "htplatform/panelrequests.h"
#include "htutils/startup.h"
#include "pngrows.h"

using namespace ht;

namespace {

const char kUsage[] =
    "usage: htrender page.html out.png [width] | htrender page.html out.boxes [width] | htrender page.html out.pdf\n";
// Cairo image surfaces end at 32,767 pixels a side, so the picture is
// painted and encoded in bands of rows; its height is bounded only by the
// engine's coordinates, which are floats: beyond 2^24 pixels positions
// would no longer be whole pixels.
constexpr int kMaxHeight = 1 << 24;
constexpr int kMaxWidth = 32767;
constexpr int kBandRows = 4096;

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool ParseWidth(const char* S, int& Width) {
  char* end = nullptr;
  const long v = std::strtol(S, &end, 10);
  if (end == S || *end != '\0' || v < 1 || v > kMaxWidth) return false;
  Width = static_cast<int>(v);
  return true;
}

// HTRENDER_TIMES=1 prints the time of each phase to stderr, so that a slow
// page shows whether parsing, layout, painting or the PNG costs the time.
class TPhaseClock {
 public:
  TPhaseClock() : FOn(std::getenv("HTRENDER_TIMES") != nullptr), FLast(std::chrono::steady_clock::now()) {}
  void Lap(const char* Phase) {
    if (!FOn) return;
    const auto now = std::chrono::steady_clock::now();
    std::fprintf(stderr, "%-8s %8.1f ms  rss %6ld MB  peak %6ld MB\n", Phase,
                 std::chrono::duration<double, std::milli>(now - FLast).count(), StatusMB("VmRSS:"),
                 StatusMB("VmHWM:"));
    FLast = now;
  }

 private:
  // A line of /proc/self/status in MB; -1 where there is none.
  static long StatusMB(const char* Key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(Key);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, Key, n) == 0) kb = std::strtol(line + n, nullptr, 10);
    std::fclose(f);
    return kb < 0 ? -1 : kb / 1024;
  }
  bool FOn;
  std::chrono::steady_clock::time_point FLast;
};

// HTRENDER_BOXES=tag prints, after layout, one line per element of that tag
// in document order: its border box's width and height in pixels. The
// side-by-side tools read sizes from it.
void PrintBoxes(THtNode* Node, const String& Tag) {
  if (!Node) return;
  auto* e = ObjectAs<TElement>(Node);
  if (e && !e->IsText() && SameText(e->Tag(), Tag)) {
    const TRectF r = e->BorderRect();
    std::printf("%s %.2f %.2f\n", StringToUTF8(Tag).c_str(), r.Width(), r.Height());
  }
  for (int i = 0; i < Node->Count(); ++i) PrintBoxes(Node->GetNode(i), Tag);
}

void Startup() {
  HtUtilsStartup();
  HtMarkupTablesStartup();
  HtmlCssStartup();
  HtCanvasStartup();
  HtmlDrawStartup();
  FhtSvgStartup();
  FhtClassesStartup();
  HtMathStartup();
  HtCanvasFMXStartup();
}

bool HasExtension(const std::string& Name, const std::string& Ext) {
  if (Name.size() < Ext.size()) return false;
  std::string ext = Name.substr(Name.size() - Ext.size());
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == Ext;
}

bool IsPdfName(const std::string& Name) { return HasExtension(Name, ".pdf"); }

bool ReadPage(const std::string& Page, String& FileName, String& Html) {
  std::error_code ec;
  const std::string file = std::filesystem::absolute(Page, ec).string();
  FileName = UTF8ToString(file);
  try {
    if (ec || !std::filesystem::is_regular_file(file, ec)) throw std::runtime_error("no file");
    Html = LoadPageFile(FileName);
  } catch (...) {
    std::fprintf(stderr, "htrender: cannot read %s\n", Page.c_str());
    return false;
  }
  return true;
}

// The page as a document on a surface of Canvas: its style sheets and
// pictures come from the files next to it (through Source, which must
// outlive the document), and body has a browser's margin.
struct TPageSource {
  THtPanelRequests Requests;
  THtPanelRequest Base;
};

TOwned<THtDocument> OpenPage(TPageSource& Source, const String& FileName, const String& Html,
                             const THtCanvasClass* Canvas) {
  // Resources resolve against the page's folder; with no HTTP client and
  // web loading off, remote ones stay empty.
  Source.Base.Base = FileName;
  TOwned<THtDocument> doc(NewObject<THtDocument>(Canvas, false));
  // Style sheets name their pictures relative to themselves, and the
  // document finds a sheet's place from its own file.
  doc->CurrentFile = FileName;
  doc->OnGetUrl = [&Source](THtDocument*, const String& Url, TElement*) {
    THtPanelRequest r = Source.Base;
    r.Url = Url;
    return Source.Requests.GetURL(r);
  };
  doc->OnGetImage = [&Source](THtDocument*, const String& Url, TElement*) {
    THtPanelRequest r = Source.Base;
    r.Url = Url;
    return Source.Requests.GetImage(r);
  };
  // The engine's own sheet gives body no margin (an editor's host brings
  // its own); a browser gives it 8 px, and pages are written for that.
  // Weight 0: any rule of the page wins over it.
  doc->Styles->Parse(u"body {margin: 8px}", 0);
  // Pictures load as the layout asks for them, so they are in place before
  // the one paint (or the page that shows them).
  doc->BackgroundImageLoading = false;
  doc->LazyImageLoading = false;
  doc->Parse(Html, heUTF16, 0);
  return doc;
}

int RenderPdf(const std::string& Page, const std::string& Out) {
  String fileName, html;
  if (!ReadPage(Page, fileName, html)) return 1;
  Startup();
  RegisterCairoPDFExporter();
  TPageSource source;
  TOwned<THtDocument> doc = OpenPage(source, fileName, html, THtCanvasFMX::StaticClass()->PrintCanvasClass());
  doc->GeneratePagesForPrint(0, 0, false, 0);
  TMemoryStream stream;
  doc->Surface->SavetoPDFStream(&stream);
  // The file is replaced only once the whole PDF is made; a file that
  // cannot be written reports the stream's own error.
  const THtBytes pdf = stream.Bytes();
  ReplaceFileAtomically(UTF8ToString(Out),
                        std::string_view(reinterpret_cast<const char*>(pdf.data()),
                                         std::min(pdf.size(), static_cast<size_t>(stream.Size()))),
                        {});
  return 0;
}

// --- boxes ---------------------------------------------------------------------------------------

// One line per box: its path from html, then left, top, width and height in
// document pixels. An element's path steps are tag[n], n counting the
// siblings of that tag from 1; a text node's last step is #text[n], n
// counting the siblings that hold more than white space, then :line for
// each of its line fragments. Line breaks and what never shows (head,
// script, style) are left out; the browser's side is written the same way.
bool Blank(const String& S) {
  return std::all_of(S.begin(), S.end(), [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r'; });
}

void WriteBox(FILE* F, const std::string& Path, const TRectF& R) {
  std::fprintf(F, "%s\t%.2f\t%.2f\t%.2f\t%.2f\n", Path.c_str(), R.Left, R.Top, R.Width(), R.Height());
}

void WriteTextBoxes(FILE* F, TTextElement* T, const std::string& Path) {
  const float l = T->SurfaceLeft(), t = T->SurfaceTop();
  const std::vector<TRectF> parts = T->LineRects(T->EndLine() - T->StartLine() + 1);
  int n = 0;
  for (const TRectF& r : parts) {
    if (r.Width() <= 0) continue;
    WriteBox(F, Path + ":" + std::to_string(n++), TRectF{r.Left + l, r.Top + t, r.Right + l, r.Bottom + t});
  }
}

// An inline box's border box is the union of its line parts, as a
// browser's bounding rectangle is.
TRectF BoundingBox(TElement* E) {
  if (!E->FStyle || E->FStyle->Display() != dsInline || E->IsReplacedElement()) return E->GetBoundingClientRect();
  TRectF u{1e30f, 1e30f, -1e30f, -1e30f};
  for (const TRectF& r : E->LineRects(E->EndLine() - E->StartLine() + 1)) {
    u.Left = std::min(u.Left, r.Left);
    u.Top = std::min(u.Top, r.Top);
    u.Right = std::max(u.Right, r.Right);
    u.Bottom = std::max(u.Bottom, r.Bottom);
  }
  if (u.Left > u.Right) return E->GetBoundingClientRect();
  const float l = E->SurfaceLeft(), t = E->SurfaceTop();
  return TRectF{u.Left + l, u.Top + t, u.Right + l, u.Bottom + t};
}

void WriteElementBoxes(FILE* F, TElement* E, const std::string& Path) {
  WriteBox(F, Path, BoundingBox(E));
  std::vector<std::pair<std::string, int>> seen;
  int texts = 0;
  for (int i = 0; i < E->Count(); ++i) {
    auto* c = ObjectAs<TElement>(E->GetNode(i));
    if (!c) continue;
    const std::string tag = StringToUTF8(LowerCase(c->FTag));
    if (auto* t = ObjectAs<TTextElement>(c); t && c->IsText()) {
      if (tag != "br" && !Blank(t->Text())) WriteTextBoxes(F, t, Path + "/#text[" + std::to_string(++texts) + "]");
      continue;
    }
    if (tag.empty() || tag == "head" || tag == "script" || tag == "style" || tag == "br") continue;
    auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& p) { return p.first == tag; });
    if (it == seen.end()) it = seen.insert(seen.end(), {tag, 0});
    WriteElementBoxes(F, c, Path + "/" + tag + "[" + std::to_string(++it->second) + "]");
  }
}

bool WriteBoxes(THtDocument* Doc, const std::string& Out, int Width) {
  FILE* f = std::fopen(Out.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "viewport\t%d\t%d\n", Width, std::max(Doc->DocumentHeight, 1));
  // The document takes the place of its html element.
  TElement* html = LowerCase(Doc->FTag) == u"html" ? Doc : nullptr;
  for (int i = 0; i < Doc->Count() && !html; ++i)
    if (auto* e = ObjectAs<TElement>(Doc->GetNode(i)); e && LowerCase(e->FTag) == u"html") html = e;
  if (html) WriteElementBoxes(f, html, "html[1]");
  return std::fclose(f) == 0;
}

int Render(const std::string& Page, const std::string& Out, int Width) {
  TPhaseClock clock;
  String fileName, html;
  if (!ReadPage(Page, fileName, html)) return 1;

  Startup();
  clock.Lap("start");
  TPageSource source;
  TOwned<THtDocument> doc = OpenPage(source, fileName, html, THtCanvasFMX::StaticClass());
  clock.Lap("parse");
  // The picture is as tall as the content, and so is the viewport a browser
  // showing the whole page has: a first layout in a one-pixel viewport
  // measures the content, a second gives viewport heights (100vh) that
  // height rather than one pixel.
  const auto layOut = [&] {
    doc->CalcSize(Width, 1);
    clock.Lap("layout1");
    const int h = std::clamp(doc->DocumentHeight, 1, kMaxHeight);
    if (h > 1) doc->CalcSize(Width, h);
    clock.Lap("layout2");
  };
  layOut();
  // Pictures still queued (none while they load synchronously) get up to
  // 10 s to arrive or fail; the page is laid out again if any were waited for.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool waited = false;
  while (!doc->AllImagesLoaded() && std::chrono::steady_clock::now() < deadline) {
    MainThreadQueue().ProcessQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    waited = true;
  }
  if (waited) layOut();
  if (const char* tag = std::getenv("HTRENDER_BOXES")) PrintBoxes(doc->Body(), UTF8ToString(tag));
  if (HasExtension(Out, ".boxes")) {
    if (WriteBoxes(doc.get(), Out, Width)) return 0;
    std::fprintf(stderr, "htrender: cannot write %s\n", Out.c_str());
    return 1;
  }
  const int height = std::max(doc->DocumentHeight, 1);
  if (height > kMaxHeight) {
    std::fprintf(stderr, "htrender: the page is %d pixels tall; at most %d can be rendered\n", height, kMaxHeight);
    return 1;
  }
  TPngRowWriter png;
  if (!png.Open(Out, Width, height)) {
    std::fprintf(stderr, "htrender: cannot write %s\n", Out.c_str());
    return 1;
  }
  // One band at a time: the viewport is the whole page (fixed boxes stay
  // where they belong), each paint is clipped to the band's rows and moved
  // up onto the band's surface. The band starts white, so its pixels are
  // opaque and go out without alpha.
  const int bandRows = std::min({height, kBandRows, (1 << 28) / Width});
  TBitmap band(Width, bandRows);
  const TRect page{0, 0, Width, height};
  for (int top = 0; top < height; top += bandRows) {
    const int rows = std::min(bandRows, height - top);
    band.Clear(0xFFFFFFFF);
    band.Canvas()->SetMatrix(TMatrix::Translation(0, -top));
    doc->Draw(band.Canvas(), page, TRect{0, top, Width, top + rows}, 0, 0, 0);
    TBitmapData pixels;
    if (!band.Map(pixels) || !png.WriteRows(pixels.Data, pixels.Pitch, rows)) {
      std::fprintf(stderr, "htrender: cannot write %s\n", Out.c_str());
      return 1;
    }
    band.Unmap();
  }
  clock.Lap("paint+png");
  if (!png.Finish()) {
    std::fprintf(stderr, "htrender: cannot write %s\n", Out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return Usage();
  int width = 800;
  const bool pdf = IsPdfName(argv[2]);
  // A PDF's pages take their width from the page rules, not the caller.
  if (argc == 4 && (pdf || !ParseWidth(argv[3], width))) return Usage();
  try {
    return pdf ? RenderPdf(argv[1], argv[2]) : Render(argv[1], argv[2], width);
  } catch (const Exception& e) {
    std::fprintf(stderr, "htrender: %s\n", StringToUTF8(e.Message()).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "htrender: %s\n", e.what());
  }
  return 1;
}
