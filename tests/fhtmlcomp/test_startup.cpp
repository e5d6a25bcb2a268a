// The controls unit's start-up: the controls are created by class name and
// the markup layer's theme procedure answers from the system colour table.
#include <gtest/gtest.h>

#include "fhtmlcomp/fhtmlcomp.h"
#include "framework/framework.h"
#include "htmlpars/node.h"
#include "htutils/colors.h"
#include "support/engine.h"

namespace ht::test {
namespace {

class StartupTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    HtmlCompStartup();
  }
  void TearDown() override { HtmlCompShutdown(); }
};

TEST_F(StartupTest, ControlsAreCreatedByClassName) {
  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  struct {
    const char16_t* Name;
    const TClass* Class;
  } const cases[] = {
      {u"THtPanel", THtPanel::StaticClass()},
      {u"THtLabel", THtLabel::StaticClass()},
      {u"THtListBoxItem", THtListBoxItem::StaticClass()},
      {u"THtMetroPanel", THtMetroPanel::StaticClass()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    EXPECT_EQ(FindControlClass(c.Name), c.Class);
    TControl* control = CreateRegisteredControl(c.Name, form.get());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ClassType(), c.Class);
    EXPECT_EQ(control->Owner(), form.get());
  }
}

TEST_F(StartupTest, ThemeProcedureIsTheSystemColourOpaque) {
  EXPECT_EQ(ThemeColorPrc(), &HtmlCompThemeColor);
  for (int index : {0, 5, 8, 13, 14, 15, 17, 18, 30}) {
    SCOPED_TRACE(index);
    const uint32_t expected = ColorToARGB(static_cast<int32_t>(GetSysColor(index)));
    EXPECT_EQ(ThemeColorPrc()(index), expected | 0xFF000000u);
    EXPECT_EQ(ThemeColorPrc()(index) >> 24, 0xFFu);
  }
  // The headless back end keeps the classic scheme: window white, highlight
  // 0x0A246A.
  EXPECT_EQ(ThemeColorPrc()(5), 0xFFFFFFFFu);
  EXPECT_EQ(ThemeColorPrc()(13), 0xFF0A246Au);
  // A back end's colour fed into the table is what the procedure answers.
  SetSysColor(5, 0x00332211);
  EXPECT_EQ(ThemeColorPrc()(5), 0xFF112233u);
  EXPECT_EQ(WinColorToAlphaColor(static_cast<int32_t>(0xFF000005u)), 0xFF112233u);
  ResetSysColors();
  EXPECT_EQ(ThemeColorPrc()(5), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ht::test
