// Fuzz target of the CSS reader: the bytes, read as UTF-8, go through the
// parser (every rule, its text, its compiled declarations and a joining of
// its sides), every selector is tested against a small tree, keyframe rules
// go to a keyframe map, the text is read into a style sheet (its rules
// pooled) that is cascaded, edited (the cascaded declarations read again
// after the edits) and freed, and the same text is read as a length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "htmlcss/builtinsheets.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/cssparser.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/measure.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylesheet.h"
#include "htutils/lists.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    // Freed before the exit-time leak check: the property table's slots
    // hold their pointers unaligned, where the leak checker does not see
    // them.
    std::atexit([] { HtmlCssShutdown(); });
    Root = std::make_unique<TStyledHTMLNode>(u"html");
    auto* body = static_cast<TStyledHTMLNode*>(Root->CreateChild(TStyledHTMLNode::StaticClass()));
    body->SetTag(u"body");
    for (const char16_t* tag : {u"p", u"", u"div", u"p"}) {
      auto* n = static_cast<TStyledHTMLNode*>(body->CreateChild(TStyledHTMLNode::StaticClass()));
      n->SetTag(tag);
      n->SetAttr(u"id", u"x");
      n->SetAttr(u"lang", u"en-US");
      Leaves.push_back(n);
    }
  }
  std::unique_ptr<TStyledHTMLNode> Root;
  std::vector<TStyledHTMLNode*> Leaves;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));

  TCSSKeyFrameMap frames;
  TCSSParser p(text);
  while (p.NextSection()) {
    std::unique_ptr<TCSSSection> s(std::exchange(p.Section, nullptr));
    (void)s->AsString();
    for (int i = 0; i < s->Selectors->Count(); ++i) {
      TCSSSelector* sel = s->Selectors->Items(i);
      (void)sel->Specificity();
      for (TStyledHTMLNode* n : setup.Leaves) CSSTestElement(n, sel, sel->PseudoClasses * CSSPseudoElements());
    }
    for (int i = 0; i < s->Values.Count(); ++i) (void)s->Values[i].ValueHash();
    s->Minify();
    if (!p.KeyFramesName.empty()) {
      frames.AddFrame(p.KeyFramesName, s.release());
    } else if (s->Values.Count() > 0) {
      auto other = std::make_unique<TCSSSection>();
      other->AddValue(s->Values[0]);
      s->Merge(other.get());
    }
  }

  {
    TCSSStyleSheet sheet;
    sheet.Parse(text);
    TCSSWeightList wl;
    for (TStyledHTMLNode* n : setup.Leaves) sheet.GetElementSelectors(n, &wl, sheet.Main, {});
    // Declarations taken out or changed: the cascade's declarations stay
    // readable and as they were.
    sheet.DeleteProperty(u"color");
    sheet.AddInlineValue(u"margin", u"1px 2px");
    sheet.ConvertLighttoDark();
    for (int i = 0; i < wl.Count(); ++i)
      if (PCSSValue v = wl.Value(i)) (void)v->AsString();
    // A rule taken out of a live sheet.
    if (sheet.SectionCount() > 0 && sheet.Section(0)->Selectors->Count() > 0)
      sheet.ClearSection(sheet.Section(0)->Selectors->Items(0)->AsString());
    (void)sheet.AsString();
  }

  TMeasure m;
  m.Init(nullptr);
  m.Parse(text);
  (void)m.AsString();
  return 0;
}
