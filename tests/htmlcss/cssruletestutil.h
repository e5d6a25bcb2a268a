// Helpers of the CSS parser, selector, rule and keyframe tests: a fixture
// with the property table and colour names in place, and a reader that
// collects every rule of a text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "htmlcss/cssparser.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/cssselector.h"
#include "htutils/startup.h"

namespace ht::test {

class CSSRulesFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
  void SetUp() override { RegisterCSSProperties(); }
  void TearDown() override { FreeCSSProperties(); }
};

// Every rule NextSection delivers, with the parser kept for its media sets,
// imports and keyframe names.
struct TParsed {
  std::unique_ptr<TCSSParser> Parser;
  std::vector<std::unique_ptr<TCSSSection>> Rules;

  TCSSSection& operator[](size_t I) { return *Rules.at(I); }
  size_t size() const { return Rules.size(); }
};

inline TParsed ParseCSS(const String& Text) {
  TParsed r;
  r.Parser = std::make_unique<TCSSParser>(Text);
  while (r.Parser->NextSection()) r.Rules.emplace_back(std::exchange(r.Parser->Section, nullptr));
  return r;
}

// The one rule of Text that has selectors (a test failure otherwise).
inline std::unique_ptr<TCSSSection> ParseRule(const String& Text) {
  TParsed p = ParseCSS(Text);
  std::unique_ptr<TCSSSection> r;
  for (auto& s : p.Rules)
    if (s->Selectors->Count() > 0) {
      EXPECT_FALSE(r) << "more than one rule in " << StringToUTF8(Text);
      r = std::move(s);
    }
  EXPECT_TRUE(r) << "no rule in " << StringToUTF8(Text);
  return r ? std::move(r) : std::make_unique<TCSSSection>();
}

// The value tokens' texts joined by blanks.
inline std::string TokenText(const TCSSTokens& T) {
  String s;
  for (const TCSSToken& t : T) {
    if (!s.empty()) s += u' ';
    s += t.Name;
  }
  return StringToUTF8(s);
}

// "name=value" of every compiled declaration, in order.
inline std::vector<std::string> Compiled(const TCSSSection& S) {
  std::vector<std::string> r;
  for (int i = 0; i < S.CompiledValues.Count(); ++i)
    r.push_back(StringToUTF8(S.CompiledValues[i].Name) + "=" + TokenText(S.CompiledValues[i].Tokens));
  return r;
}

}  // namespace ht::test
