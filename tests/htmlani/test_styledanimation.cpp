// An element animation finds a styled node's running CSS animation through
// its computed style when no other lookup is installed.
#include <gtest/gtest.h>

#include <memory>

#include "htmlani/animators.h"
#include "htmlcss/csskeyframes.h"
#include "htmlcss/styletestutil.h"

namespace ht::test {
namespace {

class StyledAnimationTest : public StyledFixture {};

TEST_F(StyledAnimationTest, ComputedStyleAnswersForStyledNodes) {
  ASSERT_EQ(StyleAnimationFunc(), nullptr);
  std::unique_ptr<TStyledHTMLNode> root(NewNode(nullptr, u"div"));
  TStyledHTMLNode* spinning = NewNode(root.get(), u"span");
  TStyledHTMLNode* still = NewNode(root.get(), u"p");
  std::unique_ptr<TCSSStyleSheet> sheet(new TCSSStyleSheet());
  sheet->Parse(u"span{animation:spin 2s linear infinite}");
  StyleTree(root.get(), {sheet.get()});

  TAnimatedElement a;
  a.Element = spinning;
  EXPECT_TRUE(a.Active());
  a.Element = still;
  EXPECT_FALSE(a.Active());
  TObject plain;
  a.Element = &plain;
  EXPECT_FALSE(a.Active());
}

}  // namespace
}  // namespace ht::test
