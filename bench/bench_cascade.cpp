// The cascade's lookup: for every element of a large generated document,
// the declarations of the user-agent sheet and of a large document sheet
// that match it are collected into a weight list, as a restyle does.
// Reported as declarations found per second and elements per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "htdictionary/hashtable.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylesheet.h"
#include "htutils/startup.h"

namespace ht {
namespace {

const char16_t* const Tags[] = {u"div", u"p", u"span", u"a", u"ul", u"li", u"table", u"td", u"h2", u"em"};
// Rules and elements draw their numbers from the same pools, so the pool sizes set how often a
// selector finds a match.
constexpr int ClassPool = 1000;
constexpr int IdPool = 2000;

String ClassName(int I) { return u"c" + IntToStr(I); }

// Tag and class are drawn for each rule even where its selector uses neither, and the caller's
// generator moves on. One draw more or fewer here changes the later rules and the element tree
// too.
String MakeSheet(int Rules, std::mt19937& Rng) {
  static const char16_t* const Decls[] = {u"color: #336699",         u"margin: 0 auto 10px 1.5em",
                                          u"padding: 4px 8px",        u"font-size: 13px",
                                          u"border: 1px solid #ccc", u"background-color: #fafafa",
                                          u"line-height: 1.25",       u"display: block"};
  String s;
  for (int i = 0; i < Rules; ++i) {
    const String tag = Tags[Rng() % std::size(Tags)];
    const String cls = ClassName(static_cast<int>(Rng() % ClassPool));
    // Mostly class selectors, as in real sheets; few rules per bare tag.
    const unsigned k = Rng() % 50;
    // The bounds split the 50 values of k: 0 is a bare tag, 1 to 19 a class, 20 to 25 a tag with a
    // class, and so on; 47 to 49 reach the last branch.
    if (k == 0)
      s += tag;
    else if (k < 20)
      s += u"." + cls;
    else if (k < 26)
      s += tag + u"." + cls;
    else if (k < 31)
      s += u"#i" + IntToStr(static_cast<int>(Rng() % IdPool));
    else if (k < 38)
      s += u"div ." + cls;
    else if (k < 43)
      s += u"ul > li." + cls;
    else if (k < 45)
      s += u"." + cls + u":hover";
    else if (k < 47)
      s += u"[title=t" + IntToStr(static_cast<int>(Rng() % 100)) + u"]";
    else
      s += u".a" + IntToStr(static_cast<int>(Rng() % ClassPool)) + u" ." + cls + u" > span";
    s += u" {";
    const int n = 1 + static_cast<int>(Rng() % 4);
    for (int j = 0; j < n; ++j) s += String(Decls[Rng() % std::size(Decls)]) + u"; ";
    s += u"}\n";
  }
  return s;
}

// Grows a random subtree depth first. Budget is shared by reference through the recursion, so it
// caps the whole tree, and All receives parents before their children.
void AddElements(TStyledHTMLNode* Parent, int Depth, int& Budget, std::mt19937& Rng,
                 std::vector<TStyledHTMLNode*>& All) {
  while (Budget > 0) {
    auto* n = static_cast<TStyledHTMLNode*>(Parent->CreateChild(TStyledHTMLNode::StaticClass()));
    n->SetTag(Tags[Rng() % std::size(Tags)]);
    --Budget;
    All.push_back(n);
    if (Rng() % 3 == 0) {
      const String c = ClassName(static_cast<int>(Rng() % ClassPool));
      n->SetAttr(u"class", c);
      n->FClassHashes.push_back({c, RSHash(c)});
    }
    if (Rng() % 10 == 0) n->SetAttr(u"id", u"i" + IntToStr(static_cast<int>(Rng() % IdPool)));
    if (Rng() % 10 == 0) n->SetAttr(u"title", u"t" + IntToStr(static_cast<int>(Rng() % 100)));
    // Calls run with Depth 0 to 12, so nodes nest at most 13 levels below the root.
    if (Depth < 12 && Rng() % 3 == 0) AddElements(n, Depth + 1, Budget, Rng, All);
    // One chance in six to end this sibling list with budget left; the benchmark's loop calls
    // again at the root until the budget is spent.
    if (Rng() % 6 == 0) return;
  }
}

void BM_Cascade_FindRules(benchmark::State& state) {
  static const bool started = [] {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    return true;
  }();
  (void)started;
  std::mt19937 rng(7);
  TCSSStyleSheet doc;
  doc.Parse(MakeSheet(static_cast<int>(state.range(1)), rng));
  // The root only serves as parent: it is not in the list, so exactly range(0) elements are looked
  // up.
  std::unique_ptr<TStyledHTMLNode> root(new TStyledHTMLNode(u"html"));
  std::vector<TStyledHTMLNode*> all;
  int budget = static_cast<int>(state.range(0));
  while (budget > 0) AddElements(root.get(), 0, budget, rng, all);
  TCSSStyleSheet* ua = DefaultStyleSheet();

  TCSSWeightList wl;
  int64_t found = 0;
  for (auto _ : state) {
    for (TStyledHTMLNode* e : all) {
      // Without the clear, found would count the matches of earlier elements again.
      wl.Clear();
      ua->GetElementSelectors(e, &wl, ua->Main, {});
      doc.GetElementSelectors(e, &wl, doc.Main, {});
      found += wl.Count();
    }
    benchmark::DoNotOptimize(wl.Count());
  }
  state.counters["rules/s"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsRate);
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(all.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
// Elements first, then rules; both grow tenfold.
BENCHMARK(BM_Cascade_FindRules)->Args({2000, 1000})->Args({20000, 10000})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ht
