// Editing a long document, beside Qt's QTextEdit on the same HTML. Two
// documents of over 500 A4 pages: Debian python3.11-doc's library reference
// joined (the pages' bodies in file name order, cut after the paragraph
// that passes 4.45 MB, so that the document ends inside nested sections:
// Arg 0), and 9,000 generated paragraphs of about 70 words directly in the
// body, what a user writes in the editor (Arg 1). Each is loaded once into
// a headless 800 x 600 editor on the screen canvas; every edit is undone
// after it, so the next one finds the document as loaded.
//
// Rows: a character, Enter, Backspace at a block start and Delete at a
// block end, each at the start, middle and end of the document; bold on a
// word, a list, an indent, centring, a heading and a paste of 20
// paragraphs on the middle block; the Undo of each ("undo_" rows); a
// click at 100 points spread over the document; Up and Down through 200
// lines from the middle (before these Qt's document is laid out whole
// again: its edits leave it laid out only where it painted, and its
// cursor would move through lines never placed); the text style gallery resting on its "Header 2"
// tile over the middle block and closing, which puts the block back
// ("gallery_hover", "gallery_restore"; Qt's beside them: the same heading
// applied by hand, the heading row's runs). Each edit and Undo is timed with the paint of
// what it invalidated (the window system's damage, painted by bands), as
// Qt's with the event loop's paint after ensureCursorVisible. Counters
// give the median and 95th percentile in milliseconds, Qt's beside them
// and the ratios ours/Qt of the medians (below 1: faster); "layouts_"
// counts the whole-document layouts of the edit's runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editorbench.h"
#include "editor/hteditcontext/hteditcontext.h"
#include "editor/hteditcontextitems/hteditcontextitems.h"
#include "editor/htmledit/editpredicates.h"
#include "framework/headless.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/layout/refusal.h"
#include "qttext_peer.h"

namespace ht {
namespace {

constexpr char kLibrary[] = "/usr/share/doc/python3.11-doc/html/library";
constexpr size_t kJoinedBytes = 4450000;
constexpr int kParagraphs = 9000;
constexpr int kRuns = 11;
constexpr int kPoints = 100;
constexpr int kLines = 200;

using bench::TLongEdit;
using bench::TLongPlace;
using bench::TLayoutCounter;

std::string JoinedReference() {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kLibrary, ec))
    if (e.path().extension() == ".html") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::string body;
  for (const auto& f : files) {
    const std::string page = bench::ReadFileBytes(f);
    const size_t b = page.find("<body");
    const size_t gt = b == std::string::npos ? b : page.find('>', b);
    const size_t e = page.rfind("</body>");
    if (gt == std::string::npos || e == std::string::npos || e < gt) continue;
    body.append(page, gt + 1, e - gt - 1);
    if (body.size() < kJoinedBytes) continue;
    // A page whose last paragraph ends before the mark (its tail is the
    // theme's navigation) hands the cut on to the next page.
    const size_t cut = body.find("</p>", kJoinedBytes);
    if (cut == std::string::npos) continue;
    body.resize(cut + 4);
    return "<html><body>" + body + "</body></html>";
  }
  return std::string();
}

// Count paragraphs of about 70 words from a fixed vocabulary.
std::string Paragraphs(int Count) {
  static const char* const kWords[] = {"the",    "editor", "keeps",   "every", "paragraph", "of",     "text",
                                       "where",  "a",      "writer",  "left",  "it",        "while",  "long",
                                       "pages",  "grow",   "below",   "and",   "above",     "through", "morning",
                                       "notes",  "quietly", "measure", "lines", "between",  "words"};
  unsigned seed = 12345;
  std::string s;
  for (int i = 0; i < Count; ++i) {
    s += "<p>";
    const int words = 60 + static_cast<int>(seed % 21);
    for (int w = 0; w < words; ++w) {
      seed = seed * 1103515245u + 12345u;
      if (w) s += ' ';
      s += kWords[(seed >> 16) % std::size(kWords)];
    }
    s += ".</p>\n";
  }
  return s;
}

struct TPercentiles {
  double Median = 0, P95 = 0;
};

TPercentiles Of(std::vector<double> T) {
  if (T.empty()) return {-1, -1};
  std::sort(T.begin(), T.end());
  return {T[T.size() / 2], T[std::min(T.size() - 1, (T.size() * 95) / 100)]};
}

// The paragraphs that hold laid-out text, in document order.
std::vector<TElement*> TextParagraphs(THtmlEditor* Ed) {
  std::vector<TElement*> ps;
  for (TElement* e = Ed->Doc()->Body(); e; e = e->NextElement())
    if (e->Tag() == u"p" && bench::FirstLaidText(e, true) && InDocument(bench::FirstLaidText(e, true), e))
      ps.push_back(e);
  return ps;
}

// Whether the block before P (its previous element sibling) is a table.
bool FollowsTable(TElement* P) {
  TElement* parent = P->Parent();
  TElement* before = nullptr;
  for (int i = 0; parent && i < parent->Count() && parent->GetChild(i) != P; ++i)
    if (!ObjectAs<TTextElement>(parent->GetChild(i))) before = parent->GetChild(i);
  return before && before->Tag() == u"table";
}

TTextElement* LastTextIn(TElement* P) {
  TTextElement* found = nullptr;
  for (TElement* e = P->NextElement(); e && InDocument(e, P); e = e->NextElement())
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && t->FirstRun()) found = t;
  return found;
}

class TLongDocument {
 public:
  TLongDocument(const std::string& Html) : FText(UTF8ToString(Html)) {
    FForm = MakeOwned<TCustomForm>();
    FEd = bench::NewScreenEditor(FForm.get());
    FEd->DocumentClass = DocumentClassOf<TLayoutCounter>();
    FEd->OnGetImage = [](THtDocument*, const String&, TElement*) { return THtBytes(); };
    FEd->HTML()->SetText(FText);
    FForm->SetFocused(FEd);
    HeadlessPlatform().PaintForm(FForm.get());
  }
  // The page as a user opens it: from its file, which is the base of the
  // style sheets and pictures it links.
  explicit TLongDocument(const std::filesystem::path& File) {
    FForm = MakeOwned<TCustomForm>();
    FEd = bench::NewScreenEditor(FForm.get());
    FEd->DocumentClass = DocumentClassOf<TLayoutCounter>();
    FEd->LoadFromFile(UTF8ToString(File.string()));
    FForm->SetFocused(FEd);
    HeadlessPlatform().PaintForm(FForm.get());
  }
  THtmlEditor* Ed() const { return FEd; }
  int Layouts() const { return static_cast<TLayoutCounter*>(FEd->Doc())->Layouts; }

  // Puts the caret (a word selected for bold) for Edit at Place; false
  // where the document has no such place.
  bool Place(TLongEdit Edit, TLongPlace Place) {
    const std::vector<TElement*> ps = TextParagraphs(FEd);
    if (ps.size() < 4) return false;
    const size_t n = ps.size();
    size_t i = Place == bench::lpStart ? 1 : Place == bench::lpMiddle ? n / 2 : n - 1;
    if (Edit == bench::leDelete && Place == bench::lpEnd) i = n - 2;
    // Backspace at the start of a paragraph after a table changes nothing:
    // the join is measured at the next paragraph that follows text.
    if (Edit == bench::leBackspace)
      while (i + 1 < n && FollowsTable(ps[i])) ++i;
    TTextElement* first = bench::FirstLaidText(ps[i], true);
    TTextElement* last = LastTextIn(ps[i]);
    if (!first || !last) return false;
    if (Edit == bench::leBackspace)
      FEd->CarettoElement(first, first->FirstChar(), true, false);
    else
      FEd->CarettoElement(last, last->LastChar() + 1, true, false);
    if (Edit == bench::leBold) {
      const String& text = first->Text();
      int end = 0;
      while (end < static_cast<int>(text.size()) && text[static_cast<size_t>(end)] != u' ') ++end;
      FEd->CarettoElement(first, first->FirstChar(), true, false);
      TDocSelection* sel = FEd->Selection();
      sel->StartPos = first->FirstChar();
      sel->SetStartElement(first);
      sel->EndPos = first->FirstChar() + std::max(1, end);
      sel->SetEndElement(first);
    }
    // The paint that scrolled to the caret, then one at rest.
    HeadlessPlatform().PaintForm(FForm.get());
    HeadlessPlatform().PaintForm(FForm.get());
    return true;
  }

  void Key(uint16_t Key, char16_t Char = 0) {
    FEd->KeyDown(Key, Char, {});
    uint16_t k = Key;
    char16_t c = Char;
    FEd->KeyUp(k, c, {});
  }

  void Run(TLongEdit Edit, const String& Fragment) {
    switch (Edit) {
      case bench::leChar: Key(0, u'x'); break;
      case bench::leEnter: Key(vkReturn); break;
      case bench::leBackspace: Key(vkBack); break;
      case bench::leDelete: Key(vkDelete); break;
      case bench::leBold: FEd->TextStyle.SetBold(true); break;
      case bench::leList: FEd->MakeList(u"ul", nullptr); break;
      case bench::leIndent: FEd->IncreaseIdent(); break;
      case bench::leCenter: FEd->SetAlignment(u"center"); break;
      case bench::leHeading: FEd->SetHeaderLevel(2); break;
      case bench::lePaste: FEd->AddHTMLAtCursor(Fragment); break;
    }
  }

  void PaintDamage() { HeadlessPlatform().PaintFormDamage(FForm.get()); }

  double Painted(const std::function<void()>& Step) {
    return bench::Seconds([&] {
      Step();
      HeadlessPlatform().PaintFormDamage(FForm.get());
    });
  }

  bench::TEditSamples Edit(TLongEdit Edit, TLongPlace Place, const String& Fragment, int& LayoutsDone) {
    bench::TEditSamples r;
    LayoutsDone = 0;
    for (int run = 0; run < kRuns; ++run) {
      if (!this->Place(Edit, Place)) return {};
      const int before = Layouts();
      r.Edit.push_back(Painted([&] { Run(Edit, Fragment); }));
      LayoutsDone += Layouts() - before;
      r.Undo.push_back(Painted([&] { FEd->Undo(); }));
    }
    return r;
  }

  // The text style gallery on the middle block: each run opens it
  // (untimed), rests on the "Header 2" tile and closes it, each timed with
  // its paint. LayoutsDone: whole-document layouts of the hovers and the
  // restores.
  bench::TEditSamples Gallery(int& LayoutsDone) {
    EditContextItemsStartup();
    TOwned<THtEditContextPanel> bar(NewObject<THtEditContextPanel>(FEd, nullptr));
    bar->Add(THtEditContextTextStyle::StaticClass());
    bar->Show(0, 0);
    auto* item = static_cast<THtEditContextTextStyle*>(bar->GetItem(0));
    bench::TEditSamples r;
    LayoutsDone = 0;
    for (int run = 0; run < kRuns; ++run) {
      if (!Place(bench::leHeading, bench::lpMiddle)) return {};
      TElement* button = FirstElementById(bar->Document(), item->Id);
      if (!button) return {};
      bar->OnElementClick(button, mbLeft, {});
      HeadlessPlatform().PaintForm(FForm.get());
      TElement* tile = nullptr;
      THtDocument* sub = item->Submenu() ? item->Submenu()->Document() : nullptr;
      for (TElement* e = sub ? sub->NextElement() : nullptr; e && !tile; e = e->NextElement())
        if (e->GetAttribute(u"name") == u"Header 2") tile = e;
      if (!tile) return {};
      const int before = Layouts();
      r.Edit.push_back(Painted([&] { item->Submenu()->OnElementEnter(tile); }));
      r.Undo.push_back(Painted([&] { bar->OnElementClick(button, mbLeft, {}); }));
      LayoutsDone += Layouts() - before;
    }
    return r;
  }

  std::vector<double> Clicks() {
    const int content = FEd->GetContentHeight();
    std::vector<double> t;
    for (int i = 0; i < kPoints; ++i) {
      FEd->Scroll(0, static_cast<float>(content) * i / kPoints - FEd->OffsetY);
      HeadlessPlatform().PaintForm(FForm.get());
      t.push_back(Painted([&] { FEd->SetCarettoPoint(static_cast<float>(100 + (i % 5) * 100), 300); }));
    }
    return t;
  }

  std::vector<double> Lines(bool Down) {
    const std::vector<TElement*> ps = TextParagraphs(FEd);
    if (ps.empty()) return {};
    // At the middle paragraph's start, scrolled into view from the far
    // side of the move, as Qt's cursor is: it stands at the edge it moves
    // towards, and every move scrolls the view by its line on both sides.
    FEd->Scroll(0, (Down ? 0.0f : static_cast<float>(FEd->GetContentHeight())) - FEd->OffsetY);
    HeadlessPlatform().PaintForm(FForm.get());
    TTextElement* first = bench::FirstLaidText(ps[ps.size() / 2], true);
    FEd->CarettoElement(first, first->FirstChar(), true, false);
    HeadlessPlatform().PaintForm(FForm.get());
    HeadlessPlatform().PaintForm(FForm.get());
    std::vector<double> t;
    for (int i = 0; i < kLines; ++i) t.push_back(Painted([&] { Key(Down ? vkDown : vkUp); }));
    return t;
  }

 private:
  String FText;
  TOwned<TCustomForm> FForm;
  THtmlEditor* FEd = nullptr;
};

void Report(benchmark::State& State, const std::string& Name, const std::vector<double>& Ours,
            const std::vector<double>& Qt) {
  const TPercentiles o = Of(Ours), q = Of(Qt);
  State.counters[Name + "_ms"] = o.Median * 1e3;
  State.counters[Name + "_p95_ms"] = o.P95 * 1e3;
  if (q.Median <= 0) return;
  State.counters["qt_" + Name + "_ms"] = q.Median * 1e3;
  State.counters["qt_" + Name + "_p95_ms"] = q.P95 * 1e3;
  State.counters[Name + "/qt"] = o.Median / q.Median;
}

void BM_EditorLongDocument(benchmark::State& State) {
  const std::string html = State.range(0) == 0 ? JoinedReference()
                                               : "<html><body>" + Paragraphs(kParagraphs) + "</body></html>";
  if (html.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  const std::string fragment = Paragraphs(20);
  const String fragmentText = UTF8ToString(fragment);
  static const struct {
    TLongEdit Edit;
    const char* Name;
    bool Places;
  } kEdits[] = {{bench::leChar, "char", true},         {bench::leEnter, "enter", true},
                {bench::leBackspace, "backspace", true}, {bench::leDelete, "delete", true},
                {bench::leBold, "bold", false},         {bench::leList, "list", false},
                {bench::leIndent, "indent", false},     {bench::leCenter, "center", false},
                {bench::leHeading, "heading", false},   {bench::lePaste, "paste", false}};
  static const char* const kPlaces[] = {"start", "mid", "end"};
  for (auto _ : State) {
    double total = 0;
    {
      TLongDocument doc(html);
      State.counters["pages"] = doc.Ed()->GetContentHeight() / 1123.0;
      State.counters["bytes"] = static_cast<double>(html.size());
      bench::TQtLongDocument qt(html);
      bench::TEditSamples qtHeading;
      for (const auto& e : kEdits)
        for (int p = 0; p < 3; ++p) {
          if (!e.Places && p != bench::lpMiddle) continue;
          const std::string name = e.Places ? std::string(e.Name) + "_" + kPlaces[p] : std::string(e.Name);
          int layouts = 0;
          const bench::TEditSamples ours = doc.Edit(e.Edit, static_cast<TLongPlace>(p), fragmentText, layouts);
          const bench::TEditSamples peer =
              qt.Loaded() ? qt.Edit(e.Edit, static_cast<TLongPlace>(p), kRuns, fragment) : bench::TEditSamples{};
          if (e.Edit == bench::leHeading) qtHeading = peer;
          Report(State, name, ours.Edit, peer.Edit);
          Report(State, "undo_" + name, ours.Undo, peer.Undo);
          State.counters["layouts_" + name] = layouts;
          for (double t : ours.Edit) total += t;
        }
      int galleryLayouts = 0;
      const bench::TEditSamples gallery = doc.Gallery(galleryLayouts);
      Report(State, "gallery_hover", gallery.Edit, qtHeading.Edit);
      Report(State, "gallery_restore", gallery.Undo, qtHeading.Undo);
      State.counters["layouts_gallery"] = galleryLayouts;
      Report(State, "click", doc.Clicks(), qt.Loaded() ? qt.Clicks(kPoints) : std::vector<double>{});
      Report(State, "down", doc.Lines(true), qt.Loaded() ? qt.Lines(kLines, true) : std::vector<double>{});
      Report(State, "up", doc.Lines(false), qt.Loaded() ? qt.Lines(kLines, false) : std::vector<double>{});
    }
    State.SetIterationTime(total);
  }
}

BENCHMARK(BM_EditorLongDocument)->Arg(0)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The check of the local relayout that refused the last key: its function
// and line, or the editor's refresh where none refused.
std::string RefusalName() {
  if (!RelayoutRefusal.Function) return "editor refresh";
  std::string f = RelayoutRefusal.Function;
  const size_t open = f.find('(');
  if (open != std::string::npos) f.resize(open);
  const size_t space = f.rfind(' ');
  if (space != std::string::npos) f.erase(0, space + 1);
  return f + ":" + std::to_string(RelayoutRefusal.Line);
}

// The shape around the caret's block B (Before: the block a Backspace
// joins B to): a join across parents, the block last of its parent, one
// before an empty block, one directly in the body, one nested deeper.
std::string ShapeAround(TElement* B, TElement* Before) {
  if (Before && Before->Parent() != B->Parent()) return "join across parents";
  TElement* next = nullptr;
  for (int i = 0; i + 1 < B->Parent()->Count(); ++i)
    if (B->Parent()->GetChild(i) == B)
      for (int j = i + 1; j < B->Parent()->Count() && !next; ++j)
        if (!ObjectAs<TTextElement>(B->Parent()->GetChild(j))) next = B->Parent()->GetChild(j);
  if (!next) return "last of its parent";
  if (next->Count() == 0) return "before an empty block";
  int depth = 0;
  for (TElement* a = B->Parent(); a && a->Tag() != u"body"; a = a->Parent()) ++depth;
  return depth == 0 ? "in the body" : "nested " + std::to_string(depth);
}

// The chain of tags and classes from the body down to E ("section >
// div.admonition note > p"): names a block of a page in a listing.
std::string PathTo(TElement* E) {
  std::string r;
  for (TElement* a = E; a && a->Parent() && a->Tag() != u"body"; a = a->Parent()) {
    std::string step;
    for (Char c : a->Tag()) step += static_cast<char>(c);
    const String cls = a->GetAttribute(u"class");
    if (!cls.empty()) step += ".";
    for (Char c : cls) step += static_cast<char>(c);
    r = r.empty() ? step : step + " > " + r;
  }
  return r;
}

// Whether the page's theme applied: in a window narrower than 1024 pixels
// (the editor's 800) it hides the bar of links to the next and previous
// pages, which no built-in sheet does.
bool ThemeApplied(THtmlEditor* Ed) {
  for (TElement* e = Ed->Doc()->Body(); e; e = e->NextElement())
    if (e->Tag() == u"div" && e->GetAttribute(u"class") == u"related") return e->FStyle->fDisplay == dsNone;
  return false;
}

// Every block that holds text on a page of the library reference, opened
// from its file with its style sheets, as the caret's block: Enter at its
// end and Backspace at its start, each undone. Counters: the keys, and
// those that laid out the whole page (the local relayout refused the shape
// around the block), of the first Arg pages in file name order (0: every
// page); "unstyled" counts the pages whose theme did not apply.
void BM_LocalRelayoutRefusals(benchmark::State& State) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kLibrary, ec))
    if (e.path().extension() == ".html") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  if (State.range(0) > 0 && files.size() > static_cast<size_t>(State.range(0)))
    files.resize(static_cast<size_t>(State.range(0)));
  // HT_REFUSAL_KEYS set: each key that laid out the whole page is listed
  // too, with its page and the caret's block (and the block a Backspace
  // joins it to), which a fixture of its shape starts from.
  const bool listKeys = std::getenv("HT_REFUSAL_KEYS") != nullptr;
  for (auto _ : State) {
    int keys = 0, enterWhole = 0, backWhole = 0, pages = 0, unstyled = 0;
    // The line runs the keys stepped over, against a whole layout's of
    // each page: what a key costs, counted.
    int64_t keyRuns = 0, pageRuns = 0;
    std::map<std::string, int> reasons;
    for (const auto& f : files) {
      TLongDocument doc(f);
      ++pages;
      if (!ThemeApplied(doc.Ed())) ++unstyled;
      const int64_t pageStart = LineRunSteps;
      doc.Ed()->Doc()->Recalc();
      pageRuns += LineRunSteps - pageStart;
      // The blocks that hold text, in document order; found again after
      // each Undo, which puts copies back.
      auto blocks = [&] {
        std::vector<TElement*> r;
        for (TElement* e = doc.Ed()->Doc()->Body(); e; e = e->NextElement())
          if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && t->FirstRun()) {
            TElement* b = static_cast<TElement*>(t->NearestBlockParent());
            if (b && (r.empty() || r.back() != b)) r.push_back(b);
          }
        return r;
      };
      const size_t count = blocks().size();
      for (size_t i = 0; i < count; ++i)
        for (const bool enter : {true, false}) {
          const std::vector<TElement*> now = blocks();
          if (i >= now.size()) break;
          TElement* b = now[i];
          TTextElement* t = enter ? LastTextIn(b) : bench::FirstLaidText(b, true);
          if (!t || !InDocument(t, b) || !t->FirstRun()) continue;
          doc.Ed()->CarettoElement(t, enter ? t->LastChar() + 1 : t->FirstChar(), true, false);
          const std::string shape = ShapeAround(b, enter || i == 0 ? nullptr : now[i - 1]);
          // Named before the key, which may free them (a join).
          std::string where;
          if (listKeys) where = PathTo(b) + (enter || i == 0 ? std::string() : "  after  " + PathTo(now[i - 1]));
          const int before = doc.Layouts();
          RelayoutRefusal = {};
          const int64_t runs = LineRunSteps;
          doc.Key(enter ? vkReturn : vkBack);
          keyRuns += LineRunSteps - runs;
          doc.PaintDamage();
          ++keys;
          if (doc.Layouts() != before) {
            ++(enter ? enterWhole : backWhole);
            ++reasons[std::string(enter ? "enter " : "backspace ") + RefusalName() + " [" + shape + "]"];
            if (listKeys)
              std::printf("%s %s: %s [%s] %s\n", f.filename().string().c_str(), enter ? "enter" : "backspace",
                          RefusalName().c_str(), shape.c_str(), where.c_str());
          }
          doc.Ed()->Undo();
        }
    }
    State.counters["pages"] = pages;
    State.counters["unstyled"] = unstyled;
    State.counters["keys"] = keys;
    State.counters["enter_whole"] = enterWhole;
    State.counters["backspace_whole"] = backWhole;
    State.counters["runs_per_key"] = keys ? static_cast<double>(keyRuns) / keys : 0.0;
    State.counters["runs_per_page_layout"] = pages ? static_cast<double>(pageRuns) / pages : 0.0;
    std::vector<std::pair<int, std::string>> byCount;
    for (const auto& [reason, n] : reasons) byCount.emplace_back(n, reason);
    std::sort(byCount.rbegin(), byCount.rend());
    std::printf("whole layouts by the check that refused [the shape around the caret's block]:\n");
    for (const auto& [n, reason] : byCount) std::printf("%6d  %s\n", n, reason.c_str());
  }
}

BENCHMARK(BM_LocalRelayoutRefusals)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
