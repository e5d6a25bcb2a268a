// One refresh of the editor's docked toolbar: the 34 items of its default
// list render their fragments into one document (Render), the host panel
// rebuilds that document, the items update their state, and the form is
// painted on the screen canvas. Beside it, a plain host panel is given the
// same HTML and painted: "toolbar/plain" is the ratio of the medians (the
// item model's own cost on top of showing the HTML); the two refreshes
// alternate so that both meet the same load. The items are stand-ins
// that render the fragments of the real buttons (the icons' paths
// shortened); no packaged peer renders toolbars as HTML.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/hteditcontext/hteditcontext.h"
#include "enginebench.h"
#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htcanvasfmx/htcanvasfmx.h"

namespace ht {
namespace {

// Times the refresh of a panel of 34 HTML-rendering buttons against a bare HTML panel that shows
// the same markup. The fragment table feeds the items: each one picks its entry by Index, and
// AddButtons creates one button class per entry and fills the panel in table order. The markup the
// panel renders is kept once and handed to the bare panel, so both sides parse and paint equal
// text at equal width. Render has to run before UpdateState, because it extracts the Id that
// UpdateState tests.
constexpr int kWidth = 1200, kRuns = 31;

// The docked toolbar's buttons in their order, as their items render them.
constexpr const char16_t* kFragments[] = {
    u"<div id=\"bold\" title=\"Ctrl+B\" class=\"ecbutton fade\"><b>B</b></div>",
    u"<div id=\"italic\" class=\"ecbutton fade\"><i>I</i></div>",
    u"<div id=\"underline\" class=\"ecbutton fade\"><u>U</u></div>",
    u"<div id=\"strike\" class=\"ecbutton fade\"><s>S</s></div>",
    u"<div id=\"fontsize\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: 24px;\">10</div>",
    u"<style>.fontname {max-width: 140px; display: inline-block; overflow: hidden; white-space: nowrap;}</style>"
    u"<div id=\"font\" class=\"ecbutton down fade\" style=\"min-width:110px;border:solid btnface 1px; "
    u"padding-right:14px; text-align: left; \"><div class=\"fontname\">Calibri</div></div>",
    u"<div id=\"sup\" class=\"ecbutton fade\">x<sup><b>2</b></sup></div>",
    u"<div id=\"sub\" class=\"ecbutton fade\">x<sub><b>2</b></sub></div>",
    u"<div class=\"spacer\"> </div>",
    u"<div id=\"textcolor\" class=\"ecbutton down fade\" style=\"position: relative\"><div id=\"textcolor-color\" "
    u"style=\"position:absolute; bottom: 2px; width: 50%;  height: 3px; background:red\"></div>A</div>",
    u"<div id=\"bgcolor\" class=\"ecbutton down fade\" title=\"Highlight\" style=\"position: relative;width:16px\">"
    u"<div id=\"bgcolor-color\" style=\"position:absolute; top: 25%; width: 17px; height: 17px; left: 2px; "
    u"border-radius: 50%; text-align: center; padding-left:1px;background: infobk\">A</div>&nbsp;</div>",
    u"<div id=\"left\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\">"
    u"<path stroke=\"windowtext\" d=\"M0,3 h14 M0,6 h8 M0,9 h14 M0,12 h8 M0,15 h14\"/></svg></div>",
    u"<div id=\"center\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\">"
    u"<path stroke=\"windowtext\" d=\"M0,3 h14 M3,6 h8 M0,9 h14 M3,12 h8 M0,15 h14\"/></svg></div>",
    u"<div id=\"right\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\">"
    u"<path stroke=\"windowtext\" d=\"M0,3 h14 M6,6 h8 M0,9 h14 M6,12 h8 M0,15 h14\"/></svg></div>",
    u"<div id=\"full\" class=\"ecbutton fade\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\">"
    u"<path stroke=\"windowtext\" d=\"M0,3 h14 M0,6 h14 M0,9 h14 M0,12 h14 M0,15 h14\"/></svg></div>",
    // The collapsed alignment button stands aside on a wide toolbar.
    u"",
    u"<div id=\"aligntop\" class=\"ecbutton fade\" style=\"color:#668\">&#9620;</div>",
    u"<div id=\"alignmiddle\" class=\"ecbutton fade\" style=\"color:#668\">&#10134;</div>",
    u"<div id=\"alignbottom\" class=\"ecbutton fade\" style=\"color:#668\">&#9601;</div>",
    u"<div id=\"clearformat\" style=\"width:16px\" class=\"ecbutton fade\" title=\"Clear formatting\">"
    u"<svg width=\"16\" height=\"16\" viewBox=\"0 0 504.123 504.123\"><path fill=\"#e2574c\" "
    u"d=\"M10 300 l200 -200 l150 150 l-200 200z\"/><path fill=\"#d0d0d0\" d=\"M60 350 l150 -150 l100 100 "
    u"l-150 150z\"/></svg></div>",
    u"<div id=\"formatpainter\" class=\"ecbutton fade\" style=\"min-width: 18px;\" title=\"Format painter\">"
    u"<svg height=\"20\" width=\"20\" viewBox=\"5 5 64 64\"><path fill=\"#754c29\" d=\"M30 40 h8 v24 h-8z\"/>"
    u"<path fill=\"#dfd070\" d=\"M18 10 h32 v30 h-32z\"/><rect fill=\"#f1f3a4\" x=\"22\" y=\"12\" width=\"4\" "
    u"height=\"26\" transform=\"matrix(.707 -.707 .707 .707 0 0)\"/><circle fill=\"#f1f2f2\" cx=\"34\" cy=\"60\" "
    u"r=\"2\"/></svg></div>",
    u"<div id=\"list\" style=\"text-align:left;min-width:18px\" class=\"ecbutton down fade\" title=\"List style\">"
    u"<svg width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M6,3.5 h8 "
    u"M6,9 h8 M6,14.5 h8\"/><circle x=\"2\" y=\"3\" r=\"1.4\" fill=\"windowtext\"/><circle x=\"2\" y=\"8.5\" "
    u"r=\"1.4\" fill=\"windowtext\"/><circle x=\"2\" y=\"14\" r=\"1.4\" fill=\"windowtext\"/></svg></div>",
    u"<div id=\"decrease-indent\" class=\"ecbutton fade\" title=\"Decrease indent\"><svg width=\"14\" "
    u"height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M0,3 h14 M6,6 h8 M6,9 h8 "
    u"M6,12 h8 M0,15 h14\"/><path fill=\"windowtext\" d=\"M5,4.5 l-5,4 l5,4z\"/></svg></div>",
    u"<div id=\"increase-indent\" title=\"Increase indent\" class=\"ecbutton fade\"><svg width=\"14\" "
    u"height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M0,3 h14 M6,6 h8 M6,9 h8 "
    u"M6,12 h8 M0,15 h14\"/><path fill=\"windowtext\" d=\"M0,4.5 l5,4 l-5,4z\"/></svg></div>",
    u"<div id=\"lineheight\" class=\"ecbutton down fade\" title=\"Line spacing\" style=\"min-width: 36px; "
    u"padding-left: 3px;\"><svg width=\"10\" height=\"12\"><path stroke=\"windowtext\" fill=\"none\" "
    u"d=\"M0 5 l3 -3 l3 3 M3 2 v12 l-3 -3 M3 14 l3 -3\"></svg>1.0</div>",
    u"<div id=\"columns\" style=\"min-width:18px\" class=\"ecbutton down fade\" title=\"Columns\"><svg "
    u"width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M0,3 h6 M8,3 h6 "
    u"M0,6 h6 M8,6 h6 M0,9 h6 M8,9 h6 M0,12 h6 M8,12 h6 M0,15 h6 M8,15 h6 \"/></svg></div>",
    u"<div id=\"addtable\" class=\"ecbutton down fade\" style=\"width:16px\" title=\"Insert table\"><svg "
    u"width=\"14\" height=\"14\"><path shape-rendering=\"crispEdges\" stroke=\"windowtext\" d=\"M-0.5,3 h13 "
    u"M-0.5,6 h13 M-0.5,9 h13 M-0.5,12 h12 M-0.5,15 h13 M0,3 v12 M4,3 v12 M8,3 v12 M12,3 v12 \"/></svg></div>",
    u"<div id=\"smiles\" title=\"Insert emoji\" class=\"ecbutton down fade\" style=\"padding-right: 14px\"> "
    u"<svg width=\"16\" height=\"16\" viewBox=\"0 -20 512 492\"> <path fill=\"windowtext\" d=\"M256 32a224 224 0 1 "
    u"0 0.1 0zm0 32a192 192 0 1 1 -0.1 0zM192 160a24 32 0 1 0 0.1 0zM320 160a24 32 0 1 0 0.1 0zM160 300q96 96 "
    u"192 0\"/></svg></div>",
    u"<div class=\"ecbutton down\" id=\"equation\" style=\"text-align: center; width: 30px;\"><span "
    u"style=\"font-size: 14px\">&Sigma;</span></div>",
    u"<div class=\"ecbutton fade\" id=\"symbol\" style=\"text-align: center; position: relative;\"><div "
    u"style=\"font-size: 18px; position: absolute; top: 1.5px; color: steelblue;\">&#8486;</div></div>",
    u"<div id=\"link\" class=\"ecbutton fade\" title=\"Add or edit link\"><svg viewBox=\"0 -70 469 400\" "
    u"width=\"13\" height=\"13\"><g fill=\"windowtext\"><path d=\"M20 200 l100 -100 l60 60 l-100 100z\"/><path "
    u"d=\"M290 200 l100 -100 l60 60 l-100 100z\"/><path d=\"M150 250 l170 -170 l20 20 l-170 170z\"/></g></svg></div>",
    u"<div class=\"ecbutton fade\" id=\"spellnext\"><svg width=\"16\" height=\"16\" viewBox=\"4 0 48 44\"><path "
    u"d=\"M0 0h48v48H0z\"/><path fill=\"windowtext\" d=\"M24.89 32h4.18L18.86 6h-3.71L4.93 32h4.18l2.25-6h11.29l2.24 "
    u"6zM12.86 22 17 10.95 21.14 22h-8.28zm30.31 1.17L27 39.34 19.66 32l-2.83 2.83L27 45l19-19-2.83-2.83z\"/>"
    u"</svg></div>",
    u"<div id=\"print\" class=\"ecbutton fade\" title=\"Print\"><svg width=\"16\" height=\"16\"><path "
    u"stroke=\"windowtext\" d=\"M3 6 h10 v6 h-10z M5 2 h6 v4 M5 10 h6 v5 h-6z\"/></svg></div>",
    u"<div id=\"addimage\" class=\"ecbutton fade\" title=\"Insert image\"><svg width=\"16\" height=\"16\"><rect "
    u"x=\"1\" y=\"2\" width=\"14\" height=\"12\" fill=\"#2196F3\"/><path fill=\"#FAFAFA\" d=\"M2 13 l4 -5 l3 3 l2 -2 "
    u"l4 4z\"/><circle cx=\"11\" cy=\"5\" r=\"1.5\" fill=\"#FFC107\"/></svg></div>",
};
// A comma lost between two entries would still compile, since adjacent string literals join into
// one; the count would drop to 33 and stop the build here. The empty entry counts as well. Adding
// or removing a button means changing this number, and it also shifts which later entries
// UpdateState activates.
static_assert(std::size(kFragments) == 34);

// Renders its fragment.
class TBenchItem : public THtEditContextItem {
  HT_CLASS(TBenchItem, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  // Position in kFragments, 0 to 33, read without a range check. It starts at 0, so an item whose
  // Index is not set renders the bold button.
  int Index = 0;
  // Returns the fragment and, as a side effect, refreshes Id from it, so the markup stays the one
  // place where a button's id is written.
  String Render() override {
    const String html = kFragments[Index];
    // The first match is the button's own id, even where a nested element has another: the text
    // colour entry yields textcolor, not textcolor-color. The search includes the opening quote,
    // so the value starts four characters after the match.
    const size_t at = html.find(u"id=\"");
    // For the bold entry the match is at 5, the value starts at 9 and the closing quote is at 13,
    // so the length is 13 - 5 - 4 = 4. The spacer and the empty entry have no id and clear Id.
    Id = at == String::npos ? String() : html.substr(at + 4, html.find(u'"', at + 4) - at - 4);
    return html;
  }
  // Stands in for a real state check with a fixed pattern, so each refresh does the same work.
  // Indices 0, 5, 10, 15, 20, 25 and 30 qualify, but 15 is the empty entry without an Id, which
  // leaves six active buttons: bold, font, bgcolor, formatpainter, columns and link. Nothing is
  // switched off here.
  void UpdateState() override {
    if (!Id.empty() && Index % 5 == 0) SetActive(true);
  }
};
HT_IMPLEMENT_CLASS(TBenchItem, THtEditContextItemClassOf<TBenchItem>, THtEditContextItem)

// The N-th button: each has a class of its own, as the real ones do, since
// a panel renders only the first of two neighbours of one class.
template <int N>
class TBenchButton : public TBenchItem {
  HT_CLASS(TBenchButton, THtEditContextItemClass)
 public:
  using TBenchItem::TBenchItem;
};
// Written out by hand because the class is a template: each N needs a class record and a name of
// its own, made on the first call for that N. N = 3 gives TBenchButton3, with TBenchItem as its
// parent class.
template <int N>
auto TBenchButton<N>::StaticClass() noexcept -> const THtEditContextItemClass* {
  // Static and declared before meta, so the characters behind c_str() exist before the record is
  // built and until after it is destroyed.
  static const std::u16string name = u"TBenchButton" + IntToStr(N);
  static const THtEditContextItemClassOf<TBenchButton<N>> meta(name.c_str(), TBenchItem::StaticClass());
  return &meta;
}
// Reports the record of this very N, so buttons with different numbers count as different classes
// at run time too.
template <int N>
const TClass* TBenchButton<N>::ClassType() const noexcept {
  return StaticClass();
}

// Expands to one block per index instead of a loop, since N is a template argument and has to be
// known at compile time. The comma fold runs left to right, which keeps the buttons in the order
// of kFragments.
template <size_t... N>
void AddButtons(THtEditContextPanel* P, std::index_sequence<N...>) {
  (
      [&] {
        auto* item = NewObject<TBenchButton<int(N)>>(P);
        // Set before Add, so that the panel never receives a button that still has the default
        // index 0.
        item->Index = int(N);
        P->Add(item);
      }(),
      ...);
}

// Builds both forms once and then times only refreshes. The lambdas hold references to these
// locals, and the declaration order matters: toolbar comes after form and editor, so it is
// destroyed before them.
void BM_ToolbarRefresh(benchmark::State& State) {
  bench::StartScreenCanvas();
  THeadlessPlatform& hp = HeadlessPlatform();
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  form->SetSize(kWidth, 400);
  TObject editor;
  TOwned<THtEditContextPanel> toolbar(NewObject<THtEditContextPanel>(&editor, nullptr));
  toolbar->AllowCollapse = true;
  AddButtons(toolbar.get(), std::make_index_sequence<std::size(kFragments)>());
  toolbar->ShowOn(form.get(), alBottom);
  // Fetched after ShowOn has docked the toolbar; its height is used below to size the bare panel.
  THtPanel* host = toolbar->Panel();
  // Rendered outside the timers, so the bare side pays for parsing, layout and painting but not
  // for putting the string together.
  const String html = toolbar->Render(String());

  TOwned<TCustomForm> plainForm = MakeOwned<TCustomForm>();
  plainForm->SetSize(kWidth, 400);
  auto* plain = NewObject<THtPanel>(plainForm.get());
  // Same width and height as the docked panel, so that neither side gains from a smaller area to
  // lay out or paint.
  plain->SetBounds(0, 0, kWidth, host->Height());
  plain->SetParent(plainForm.get());

  // Each timed refresh starts from an emptied document, so the rebuild is
  // never skipped as unchanged.
  auto refreshToolbar = [&] {
    // Done before the clock starts, so clearing the old document is not part of the figure.
    host->HTML()->SetText(String());
    return bench::Seconds([&] {
      toolbar->ShowOn(form.get(), alBottom);
      // Comes after ShowOn, whose rendering supplies the ids, and before the paint, so that
      // changes of state are paid for in the same timed refresh. The bare side has no such step.
      toolbar->UpdateItemsState();
      hp.PaintForm(form.get());
    });
  };
  auto refreshPlain = [&] {
    plain->HTML()->SetText(String());
    return bench::Seconds([&] {
      plain->HTML()->SetText(html);
      hp.PaintForm(plainForm.get());
    });
  };
  for (auto _ : State) {
    // The two alternate, so that both meet the same load of the machine;
    // the first round warms the caches and is not counted.
    refreshToolbar();
    refreshPlain();
    std::vector<double> tbs, pls;
    // With 31 rounds the median is a single measured value, the 16th in sorted order, so a few
    // disturbed rounds hardly move it.
    for (int r = 0; r < kRuns; ++r) {
      tbs.push_back(refreshToolbar());
      pls.push_back(refreshPlain());
    }
    const double tb = bench::MedianOf(tbs), pl = bench::MedianOf(pls);
    // Manual time makes the toolbar's median the reported time; the bare panel's rounds and the
    // clearing stay out of it.
    State.SetIterationTime(tb);
    // Counts UTF-16 units of markup, not visible characters: an entity such as &#9620; counts as
    // 7.
    State.counters["html_chars"] = double(html.size());
    State.counters["toolbar_ms"] = tb * 1e3;
    State.counters["plain_ms"] = pl * 1e3;
    // Medians of 3 ms and 2 ms would give 1.5: the toolbar takes half as long again as the bare
    // panel.
    State.counters["toolbar/plain"] = tb / pl;
  }
}

// One iteration is enough because the repetition is inside the loop: one warming round and 31
// timed ones for each side.
BENCHMARK(BM_ToolbarRefresh)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
