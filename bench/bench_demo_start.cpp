// The demo's start-up to its first painted frame, headless on the screen
// canvas: the main window created from its stored definition (the reader,
// the tool bars and combos, the actions, the editor building its help page
// once, FormCreate with the glyphs and the font list), shown and painted.
// Beside it, the same help page with the same styles is loaded into a bare
// host panel of the editor's size and painted: "demo/panel" is the ratio of
// the medians, the cost of the editor, actions and tool bars on top of the
// engine. The two alternate, so that both meet the same load.
#include <benchmark/benchmark.h>

#include <vector>

#include "demo/mainform.h"
#include "editor/htmledit/editor.h"
#include "enginebench.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "framework/resources.h"
#include "htutils/strutils.h"

namespace ht {
void RegisterDemoResources();

namespace {

constexpr int kRuns = 15;

String StoredDefinition() {
  std::vector<uint8_t> bytes;
  FindResource(u"MainForm", u"FORM", bytes);
  return UTF8ToString(std::string(bytes.begin(), bytes.end()));
}

void BM_DemoStart(benchmark::State& State) {
  bench::StartScreenCanvas();
  static const bool registered = [] {
    HtmlCompStartup();
    RegisterDemoResources();
    return true;
  }();
  (void)registered;
  THeadlessPlatform& hp = HeadlessPlatform();
  const String definition = StoredDefinition();
  String html, styles;
  int editorW = 0, editorH = 0;
  {
    TOwned<TMainForm> probe(CreateMainForm(definition));
    html = probe->HtmlEditor1->HTML()->Text();
    styles = probe->HtmlEditor1->Styles()->Text();
    editorW = RoundEven(probe->HtmlEditor1->Width());
    editorH = RoundEven(probe->HtmlEditor1->Height());
  }

  auto startDemo = [&] {
    TOwned<TMainForm> form;
    const double t = bench::Seconds([&] {
      form.reset(CreateMainForm(definition));
      form->Show();
      hp.PaintForm(form.get());
    });
    return t;
  };
  auto startPanel = [&] {
    TOwned<TCustomForm> form;
    const double t = bench::Seconds([&] {
      form = MakeOwned<TCustomForm>();
      form->SetSize(editorW, editorH);
      auto* panel = NewObject<THtPanel>(form.get());
      panel->SetBounds(0, 0, editorW, editorH);
      panel->SetParent(form.get());
      panel->Styles()->SetText(styles);
      panel->HTML()->SetText(html);
      form->Show();
      hp.PaintForm(form.get());
    });
    return t;
  };
  for (auto _ : State) {
    // The first round warms the caches and is not counted.
    startDemo();
    startPanel();
    std::vector<double> demos, panels;
    for (int r = 0; r < kRuns; ++r) {
      demos.push_back(startDemo());
      panels.push_back(startPanel());
    }
    const double d = bench::MedianOf(demos), p = bench::MedianOf(panels);
    State.SetIterationTime(d);
    State.counters["html_chars"] = double(html.size());
    State.counters["demo_ms"] = d * 1e3;
    State.counters["panel_ms"] = p * 1e3;
    State.counters["demo/panel"] = d / p;
  }
}

BENCHMARK(BM_DemoStart)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
