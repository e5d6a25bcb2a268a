// Fuzz target of the style sheet: the bytes, read as UTF-8, are parsed into
// a sheet, written back, turned dark, and cascaded (with the user-agent
// sheet before it) over a small fixed tree of styled nodes, the way the
// document engine styles a page: parents first, then each node's inline
// style. The written text must parse again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "htmlcss/builtinsheets.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylesheet.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htutils/faststringlist.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
    HtmlCssStartup();
    // The property table and the built-in sheets are freed before the
    // exit-time leak check: the table's slots hold their pointers
    // unaligned, where the leak checker does not see them.
    std::atexit([] { HtmlCssShutdown(); });
  }
};

TStyledHTMLNode* NewNode(THtNode* Parent, StringView Tag,
                         std::initializer_list<std::pair<StringView, StringView>> Attrs = {}) {
  TStyledHTMLNode* n = Parent ? static_cast<TStyledHTMLNode*>(Parent->CreateChild(TStyledHTMLNode::StaticClass()))
                              : NewObject<TStyledHTMLNode>();
  n->SetTag(Tag);
  n->TagType = htIdent;
  for (auto& [name, value] : Attrs) n->SetAttribute(name, value);
  return n;
}

// html > head, body > div#main.box > (p.a.b, span[title], a[href], ul > li x3,
// table > tr > td), with inline style on a few.
std::unique_ptr<TStyledHTMLNode> MakeTree() {
  std::unique_ptr<TStyledHTMLNode> root(NewNode(nullptr, u"html", {{u"lang", u"en-US"}}));
  NewNode(root.get(), u"head");
  TStyledHTMLNode* body = NewNode(root.get(), u"body", {{u"class", u"page"}});
  TStyledHTMLNode* div = NewNode(body, u"div", {{u"id", u"main"}, {u"class", u"box wide"}, {u"style", u"color: red; margin: 1px 2px"}});
  NewNode(div, u"p", {{u"class", u"a b"}, {u"dir", u"rtl"}});
  NewNode(div, u"span", {{u"title", u"x y"}, {u"style", u"font: italic bold 12px/30px serif"}});
  NewNode(div, u"a", {{u"href", u"#top"}, {u"class", u"a"}});
  TStyledHTMLNode* ul = NewNode(div, u"ul");
  for (int i = 0; i < 3; ++i) NewNode(ul, u"li", {{u"data-n", i == 1 ? u"1" : u"2"}});
  TStyledHTMLNode* tr = NewNode(NewNode(div, u"table", {{u"border", u"1"}}), u"tr");
  NewNode(tr, u"td", {{u"style", u"background: #fff url(x.png) no-repeat"}});
  NewNode(body, u"input", {{u"type", u"checkbox"}, {u"checked", u""}});
  return root;
}

void CascadeNode(TStyledHTMLNode* E, const std::vector<TCSSStyleSheet*>& Sheets, TCSSWeightList& WL) {
  if (!E->Flags.Contains(efSelfStyleProcessed)) {
    E->FreeSelfStyle();
    if (!E->GetAttribute(u"style").empty() || !E->VirtualSelfStyle().empty()) E->AddCSS(String(), false);
  }
  TBaseElementStyle* s = E->FStyle;
  if (s->FLastProps.empty()) s->SaveLastProps();
  s->Reset();
  if (TBaseElementStyle* p = s->ParentStyle()) s->Inherit(p);
  TCSSPseudo pc = s->CurrentPC;
  for (TCSSStyleSheet* sheet : Sheets) sheet->GetElementPseudoClasses(E, pc);
  WL.Clear();
  for (TCSSStyleSheet* sheet : Sheets) sheet->GetElementSelectors(E, &WL, sheet->Main, s->CurrentPC);
  if (E->SelfStyleSheet) E->SelfStyleSheet->GetAllSelectors(&WL);
  s->ApplyWeightList(&WL);
  E->Flags.Include(efStyleCalculated);
  // What layout and painting read first.
  bool recalc = false, repaint = false;
  (void)s->StyleChanged(recalc, repaint);
  (void)s->FontFamily();
  uint32_t c = 0;
  float f = 0;
  (void)s->GetColorProp(cspColor, c, true, false);
  (void)s->GetColorProp(cspBackgroundColor, c, false, false);
  (void)s->GetNumberProp(cspOpacity, f, false, false);
  (void)s->GetNumberProp(cspZIndex, f, false, false);
}

void StyleTree(TStyledHTMLNode* Root, std::vector<TCSSStyleSheet*> Sheets) {
  Sheets.insert(Sheets.begin(), DefaultStyleSheet());
  TCSSWeightList wl;
  std::vector<THtNode*> stack{Root};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (n->Is<TStyledHTMLNode>()) CascadeNode(static_cast<TStyledHTMLNode*>(n), Sheets, wl);
    if (n->FNodes)
      for (int i = n->FNodes->Count() - 1; i >= 0; --i) stack.push_back(n->FNodes->GetNode(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));

  TCSSStyleSheet sheet;
  sheet.Parse(text, (Size & 1) ? -1 : CSSSpecificityWeight);
  const String written = sheet.AsString();
  (void)sheet.AsInlineString();
  {
    TCSSStyleSheet again;
    again.Parse(written);
    (void)again.AsString();
  }
  TStringList names;
  sheet.GetAllClasses(&names);
  sheet.GetAllIds(&names);
  sheet.TestMediaSets(cmScreen, 800, 1024);

  {
    auto tree = MakeTree();
    StyleTree(tree.get(), {&sheet});
    StyleTree(tree.get(), {&sheet});  // a second pass starts from the saved styles
  }

  sheet.ConvertLighttoDark();
  (void)sheet.AsString();
  {
    auto tree = MakeTree();
    StyleTree(tree.get(), {&sheet});
  }
  sheet.Minify();
  (void)sheet.AsString();
  return 0;
}
