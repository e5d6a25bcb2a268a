// Typing in the editor on large real pages: the three largest pages of
// Debian's python3.11-doc library loaded into a headless 800 x 600 editor
// on the screen canvas. Four edits, each on the page loaded anew (untimed):
// one character typed at the end of the last paragraph, one at the end of
// the middle paragraph, one Enter there, and one Backspace at the start of
// a paragraph that joins it to the one before. Each is timed alone (the
// edit with its relayout), with the paint that follows as a window system
// asks for it (only the area the key invalidated, which the editor paints
// by bands: "_paint_ms", what the user waits for), and with a whole
// repaint of the view ("_whole_ms"). Beside them Qt's QTextEdit (offscreen
// platform) on the same HTML: insertText, insertBlock and
// deletePreviousChar, with a repaint of its whole view ("qt_*_ms", beside
// our whole repaint) and with the paint of what its layout invalidated
// ("qt_*_damage_ms", beside our band paint). Counters give medians in
// milliseconds, the ratios editor/Qt (below 1: faster) and the
// whole-document layouts per typed character.
//
// BM_EditorTypingPaint types 30 characters one by one in the middle of the
// largest page and of a document of about 500 printed pages made by
// repeating its body, each key timed with the repaint of the form: the
// median and the 95th percentile.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editorbench.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/headless.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/strutils.h"
#include "qttext_peer.h"

namespace ht {
namespace {

using bench::TLayoutCounter;

constexpr char kPages[] = "/usr/share/doc/python3.11-doc/html/library";
constexpr int kRuns = 5;
constexpr int kKeys = 30;
// An A4 page at 96 dpi.
constexpr int kPageHeight = 1123;

std::string ReadFile(const std::filesystem::path& Name) {
  std::ifstream f(Name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The N-th largest page (0: the largest), or "" without the package.
std::string LargestPage(int N) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kPages, ec))
    if (e.path().extension() == ".html") files.push_back(e.path());
  if (static_cast<int>(files.size()) <= N) return std::string();
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return std::filesystem::file_size(a) > std::filesystem::file_size(b);
  });
  return ReadFile(files[static_cast<size_t>(N)]);
}

THtmlEditor* NewCountingEditor(TCustomForm* Form) {
  THtmlEditor* ed = bench::NewScreenEditor(Form);
  ed->DocumentClass = DocumentClassOf<TLayoutCounter>();
  return ed;
}

int Layouts(THtmlEditor* Ed) { return static_cast<TLayoutCounter*>(Ed->Doc())->Layouts; }

std::vector<TElement*> Paragraphs(THtmlEditor* Ed) {
  std::vector<TElement*> ps;
  for (TElement* e = Ed->Doc()->Body(); e; e = e->NextElement())
    if (e->Tag() == u"p") ps.push_back(e);
  return ps;
}

bool Inside(TElement* E, TElement* Ancestor) {
  for (TElement* p = E; p; p = p->Parent())
    if (p == Ancestor) return true;
  return false;
}

// The first (or last) laid-out text inside P.
TTextElement* TextIn(TElement* P, bool First) {
  TTextElement* found = nullptr;
  for (TElement* e = P->NextElement(); e && Inside(e, P); e = e->NextElement())
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && t->FirstRun()) {
      found = t;
      if (First) break;
    }
  return found;
}

// The element before E among its parent's children, blank texts skipped.
TElement* PreviousSiblingElement(TElement* E) {
  TElement* parent = E->Parent();
  TElement* prev = nullptr;
  for (int i = 0; parent && i < parent->Count(); ++i) {
    TElement* c = parent->GetChild(i);
    if (c == E) return prev;
    if (!(c->Tag().empty() && IsBlank(c->Content()))) prev = c;
  }
  return nullptr;
}

enum TPlace { plEndOfLast, plEndOfMiddle, plJoin };

// Puts the caret for an edit; false when the page has no such place.
bool PlaceCaret(THtmlEditor* Ed, TPlace Place) {
  // Focused, the editor scrolls the caret into view, where the user types.
  if (TCustomForm* f = Ed->Root()) f->SetFocused(Ed);
  const std::vector<TElement*> ps = Paragraphs(Ed);
  if (ps.size() < 3) return false;
  TTextElement* t = nullptr;
  if (Place == plJoin) {
    for (size_t i = ps.size() / 2; i < ps.size() && !t; ++i)
      if (TElement* prev = PreviousSiblingElement(ps[i]); prev && prev->Tag() == u"p") t = TextIn(ps[i], true);
    if (!t) return false;
    Ed->CarettoElement(t, t->FirstChar(), true, false);
    return true;
  }
  for (size_t i = Place == plEndOfLast ? ps.size() : ps.size() / 2 + 1; i-- > 0 && !t;) t = TextIn(ps[i], false);
  if (!t) return false;
  Ed->CarettoElement(t, t->LastChar() + 1, true, false);
  return true;
}

struct TEditTimes {
  double Edit = 0, WithPaint = 0, WithWholePaint = 0;
  // Minor page faults of the edit alone, per run: memory the edit touched
  // first (fresh allocations) costs time no instruction count shows.
  double Faults = 0;
};

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

enum TPaintAfter { paNone, paDamage, paWhole };

// The paints after a key, one function per edit (K) so that a profiler's
// inclusive costs tell them apart: what the key invalidated, or the whole
// view painted anew.
template <int K>
[[gnu::noinline]] void PaintDamageAfter(THtmlEditor*, TCustomForm* Form) {
  HeadlessPlatform().PaintFormDamage(Form);
}
template <int K>
[[gnu::noinline]] void PaintWholeAfter(THtmlEditor* Ed, TCustomForm* Form) {
  Ed->Doc()->PictureChanged();
  HeadlessPlatform().PaintForm(Form);
}
using TPaintAfterKey = void (*)(THtmlEditor*, TCustomForm*);
constexpr TPaintAfterKey kPaintDamage[] = {&PaintDamageAfter<0>, &PaintDamageAfter<1>, &PaintDamageAfter<2>,
                                           &PaintDamageAfter<3>};
constexpr TPaintAfterKey kPaintWhole[] = {&PaintWholeAfter<0>, &PaintWholeAfter<1>, &PaintWholeAfter<2>,
                                          &PaintWholeAfter<3>};

// Median times of edit K (0..3) at Place, on the page loaded anew each run.
TEditTimes TimeEdit(THtmlEditor* Ed, TCustomForm* Form, const String& Html, TPlace Place, int K,
                    const std::function<void()>& Edit, int& LayoutsDone) {
  std::vector<double> times[3];
  LayoutsDone = 0;
  long faults = 0;
  for (int run = 0; run < kRuns; ++run) {
    for (TPaintAfter paint : {paNone, paDamage, paWhole}) {
      Ed->HTML()->SetText(Html);
      HeadlessPlatform().PaintForm(Form);
      if (!PlaceCaret(Ed, Place)) return {};
      // The paint that scrolled to the caret, then one at rest (a scrolled
      // paint keeps no picture for the key's band paint).
      HeadlessPlatform().PaintForm(Form);
      HeadlessPlatform().PaintForm(Form);
      const int before = Layouts(Ed);
      const long faultsBefore = MinorFaults();
      times[paint].push_back(bench::Seconds([&] {
        Edit();
        if (paint != paNone) (paint == paDamage ? kPaintDamage : kPaintWhole)[K](Ed, Form);
      }));
      if (paint == paNone) {
        faults += MinorFaults() - faultsBefore;
        LayoutsDone += Layouts(Ed) - before;
      }
    }
  }
  return {bench::MedianOf(times[paNone]), bench::MedianOf(times[paDamage]), bench::MedianOf(times[paWhole]),
          static_cast<double>(faults) / kRuns};
}

void BM_EditorTyping(benchmark::State& State) {
  const std::string html = LargestPage(static_cast<int>(State.range(0)));
  if (html.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewCountingEditor(form.get());
  const String text = UTF8ToString(html);
  for (auto _ : State) {
    int endLayouts = 0, midLayouts = 0, enterLayouts = 0, backLayouts = 0;
    const TEditTimes end = TimeEdit(ed, form.get(), text, plEndOfLast, 0, [&] { ed->AddChar(u'x'); }, endLayouts);
    const TEditTimes mid = TimeEdit(ed, form.get(), text, plEndOfMiddle, 1, [&] { ed->AddChar(u'x'); }, midLayouts);
    const TEditTimes enter =
        TimeEdit(ed, form.get(), text, plEndOfMiddle, 2, [&] { ed->SplitBlockAtCursor(true); }, enterLayouts);
    const TEditTimes back =
        TimeEdit(ed, form.get(), text, plJoin, 3, [&] { ed->DeletePreviousChar(); }, backLayouts);
    State.SetIterationTime(end.Edit + mid.Edit + enter.Edit + back.Edit);
    State.counters["bytes"] = static_cast<double>(html.size());
    State.counters["end_ms"] = end.Edit * 1e3;
    State.counters["mid_ms"] = mid.Edit * 1e3;
    State.counters["enter_ms"] = enter.Edit * 1e3;
    State.counters["back_ms"] = back.Edit * 1e3;
    State.counters["end_paint_ms"] = end.WithPaint * 1e3;
    State.counters["mid_paint_ms"] = mid.WithPaint * 1e3;
    State.counters["enter_paint_ms"] = enter.WithPaint * 1e3;
    State.counters["back_paint_ms"] = back.WithPaint * 1e3;
    State.counters["end_whole_ms"] = end.WithWholePaint * 1e3;
    State.counters["mid_whole_ms"] = mid.WithWholePaint * 1e3;
    State.counters["enter_whole_ms"] = enter.WithWholePaint * 1e3;
    State.counters["back_whole_ms"] = back.WithWholePaint * 1e3;
    State.counters["doc_layouts_per_char"] = static_cast<double>(endLayouts + midLayouts) / (2.0 * kRuns);
    State.counters["doc_layouts_enter"] = static_cast<double>(enterLayouts) / kRuns;
    State.counters["doc_layouts_back"] = static_cast<double>(backLayouts) / kRuns;
    State.counters["faults_per_char"] = (end.Faults + mid.Faults) / 2;
    State.counters["faults_enter"] = enter.Faults;
    State.counters["faults_back"] = back.Faults;
    const bench::TQtTypingTimes qt = bench::QtTypingTimes(html, kRuns);
    if (qt.EndChar > 0) {
      State.counters["qt_end_ms"] = qt.EndChar * 1e3;
      State.counters["qt_mid_ms"] = qt.MidChar * 1e3;
      State.counters["qt_enter_ms"] = qt.Enter * 1e3;
      State.counters["qt_back_ms"] = qt.Backspace * 1e3;
      State.counters["end/qt"] = end.WithWholePaint / qt.EndChar;
      State.counters["mid/qt"] = mid.WithWholePaint / qt.MidChar;
      State.counters["enter/qt"] = enter.WithWholePaint / qt.Enter;
      State.counters["back/qt"] = back.WithWholePaint / qt.Backspace;
    }
    const bench::TQtTypingTimes qtDamage = bench::QtTypingTimes(html, kRuns, true);
    if (qtDamage.EndChar > 0) {
      State.counters["qt_end_damage_ms"] = qtDamage.EndChar * 1e3;
      State.counters["qt_mid_damage_ms"] = qtDamage.MidChar * 1e3;
      State.counters["qt_enter_damage_ms"] = qtDamage.Enter * 1e3;
      State.counters["qt_back_damage_ms"] = qtDamage.Backspace * 1e3;
      State.counters["end_damage/qt"] = end.WithPaint / qtDamage.EndChar;
      State.counters["mid_damage/qt"] = mid.WithPaint / qtDamage.MidChar;
      State.counters["enter_damage/qt"] = enter.WithPaint / qtDamage.Enter;
      State.counters["back_damage/qt"] = back.WithPaint / qtDamage.Backspace;
    }
  }
}

BENCHMARK(BM_EditorTyping)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The largest page's body repeated until the document is about 500 A4
// pages high (Copies 0), or the page itself (Copies 1).
String TypingDocument(THtmlEditor* Ed, TCustomForm* Form, const std::string& Page, bool FiveHundredPages) {
  const String page = UTF8ToString(Page);
  if (!FiveHundredPages) return page;
  Ed->HTML()->SetText(page);
  HeadlessPlatform().PaintForm(Form);
  const int height = std::max(1, Ed->GetContentHeight());
  const int copies = std::max(1, 500 * kPageHeight / height + 1);
  const String body = Ed->Doc()->Body()->InnerHTML();
  String s = u"<html><body>";
  for (int i = 0; i < copies; ++i) s += body;
  return s + u"</body></html>";
}

void BM_EditorTypingPaint(benchmark::State& State) {
  const std::string html = LargestPage(0);
  if (html.empty()) {
    State.SkipWithError("python3.11-doc is not installed");
    return;
  }
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewCountingEditor(form.get());
  const String text = TypingDocument(ed, form.get(), html, State.range(0) == 1);
  for (auto _ : State) {
    ed->HTML()->SetText(text);
    HeadlessPlatform().PaintForm(form.get());
    if (!PlaceCaret(ed, plEndOfMiddle)) {
      State.SkipWithError("no paragraph to type in");
      return;
    }
    HeadlessPlatform().PaintForm(form.get());
    const int before = Layouts(ed);
    std::vector<double> keys;
    for (int i = 0; i < kKeys; ++i)
      keys.push_back(bench::Seconds([&] {
        ed->AddChar(i % 6 == 5 ? u' ' : u'x');
        HeadlessPlatform().PaintFormDamage(form.get());
      }));
    double total = 0;
    for (double k : keys) total += k;
    State.SetIterationTime(total);
    std::sort(keys.begin(), keys.end());
    State.counters["pages"] = static_cast<double>(ed->GetContentHeight()) / kPageHeight;
    State.counters["key_median_ms"] = keys[keys.size() / 2] * 1e3;
    State.counters["key_p95_ms"] = keys[(keys.size() * 95) / 100] * 1e3;
    State.counters["doc_layouts_per_key"] = static_cast<double>(Layouts(ed) - before) / kKeys;
  }
}

BENCHMARK(BM_EditorTypingPaint)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
