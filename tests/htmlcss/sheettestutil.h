// Helpers of the style sheet tests: a fixture with the CSS unit started,
// a builder of styled node trees whose class records are filled the way the
// styled node keeps them, and readers of a weight list.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "htdictionary/hashtable.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylednode.h"
#include "htmlcss/stylesheet.h"
#include "htutils/startup.h"

namespace ht::test {

class StyleSheetFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
  void SetUp() override { HtmlCssStartup(); }
  void TearDown() override { HtmlCssShutdown(); }
};

// A styled node under Parent (nil: a new root the caller owns). Attrs holds
// name/value pairs; "class" also fills the class records.
inline TStyledHTMLNode* AddNode(THtNode* Parent, StringView Tag,
                                std::initializer_list<std::pair<StringView, StringView>> Attrs = {}) {
  TStyledHTMLNode* n = Parent ? static_cast<TStyledHTMLNode*>(Parent->CreateChild(TStyledHTMLNode::StaticClass()))
                              : NewObject<TStyledHTMLNode>();
  n->SetTag(Tag);
  for (auto& [name, value] : Attrs) {
    n->SetAttr(name, value);
    if (name != u"class") continue;
    String v = LowerCase(Trim(value));
    size_t p = 0;
    while (p < v.size()) {
      size_t e = v.find(u' ', p);
      if (e == String::npos) e = v.size();
      if (e > p) n->FClassHashes.push_back({v.substr(p, e - p), RSHash(v.substr(p, e - p))});
      p = e + 1;
    }
    if (n->FClassHashes.size() > 1) n->Flags.Include(efMultiClass);
  }
  return n;
}

// Gives E a style whose pseudo-classes now in force are PC.
inline void SetPseudo(TStyledHTMLNode* E, TCSSPseudo PC) {
  if (!E->FStyle) {
    E->FStyle = new TBaseElementStyle;
    E->FStyle->FElement = E;
  }
  E->FStyle->CurrentPC = PC;
}

// The declaration of property Name that the cascade applies: the last one
// in the list (the strongest), or nil.
inline PCSSValue Winner(const TCSSWeightList& WL, StringView Name) {
  for (int i = WL.Count() - 1; i >= 0; --i)
    if (WL.Value(i)->Name == Name) return WL.Value(i);
  return nullptr;
}

// The winner's value tokens joined by blanks ("" without one).
inline std::string WinnerText(const TCSSWeightList& WL, StringView Name) {
  PCSSValue v = Winner(WL, Name);
  if (!v) return "";
  String s;
  for (const TCSSToken& t : v->Tokens) {
    if (!s.empty()) s += u' ';
    s += t.Name;
  }
  return StringToUTF8(s);
}

// How many entries of the list name property Name.
inline int CountOf(const TCSSWeightList& WL, StringView Name) {
  int n = 0;
  for (int i = 0; i < WL.Count(); ++i) n += WL.Value(i)->Name == Name;
  return n;
}

}  // namespace ht::test
