// A key press as controls receive it (key-code and character events, the
// keyboard state) and Tab focus traversal through DialogKey.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framework.h"
#include "framework/inputstate.h"

namespace ht {
namespace {

THeadlessPlatform& HP() { return HeadlessPlatform(); }

// Logs "key/char" of every key-down and "name dialog" of every offered
// dialog key; Consume makes DialogKey take the key.
class TKeyLog : public TControl {
 public:
  TKeyLog(TComponent* AOwner, std::vector<std::string>* ALog, const char* AName)
      : TControl(AOwner), Log(ALog), N(AName) {
    SetCanFocus(true);
  }
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState) override {
    Log->push_back(N + " " + std::to_string(Key) + "/" + std::to_string(int(KeyChar)));
  }
  void DialogKey(uint16_t& Key, TShiftState) override {
    Log->push_back(N + " dialog");
    if (Consume) Key = 0;
  }
  std::vector<std::string>* Log;
  std::string N;
  bool Consume = false;
};

class KeyPressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InputState().Reset();
    form = MakeOwned<TCustomForm>();
    form->SetSize(200, 100);
    for (const char* n : {"a", "b", "c", "d"}) {
      auto* c = new TKeyLog(form.get(), &log, n);
      c->SetBounds(0, 0, 10, 10);
      controls.push_back(c);
    }
    // Tree order a, b (inside a), c, d.
    controls[0]->SetParent(form.get());
    controls[1]->SetParent(controls[0]);
    controls[2]->SetParent(form.get());
    controls[3]->SetParent(form.get());
    controls[0]->SetFocus();
  }
  void TearDown() override {
    form.reset();
    InputState().Reset();
  }
  std::string FocusedName() {
    auto* c = static_cast<TKeyLog*>(form->Focused());
    return c ? c->N : "-";
  }

  std::vector<std::string> log;
  TOwned<TCustomForm> form;
  std::vector<TKeyLog*> controls;
};

TEST_F(KeyPressTest, PressSplitsIntoKeyCodeAndCharacterEvents) {
  struct Case {
    const char* Name;
    bool RightAlt;  // the right Alt key is down (AltGr)
    uint16_t Key;
    TShiftState Shift;
    String Text;
    std::vector<std::string> Events;
  } cases[] = {
      {"letter", false, 'A', {}, u"a", {"a 65/0", "a 0/97"}},
      {"shifted letter", false, 'A', {ssShift}, u"A", {"a 65/0", "a 0/65"}},
      {"outside the BMP: high then low surrogate", false, 'A', {}, u"\U0001F600",
       {"a 65/0", "a 0/55357", "a 0/56832"}},
      {"Ctrl types nothing", false, 'C', {ssCtrl}, u"c", {"a 67/0"}},
      {"left Alt types nothing", false, 'C', {ssAlt}, u"c", {"a 67/0"}},
      {"left Alt with Ctrl types nothing", false, 'C', {ssCtrl, ssAlt}, u"\u00A9", {"a 67/0"}},
      {"AltGr types", true, 'E', {ssCtrl, ssAlt}, u"\u20AC", {"a 69/0", "a 0/8364"}},
      {"Backspace", false, vkBack, {}, u"\b", {"a 8/0"}},
      {"Enter", false, vkReturn, {ssShift}, u"\r", {"a 13/0"}},
      {"Escape", false, vkEscape, {}, u"\x1B", {"a 27/0"}},
      {"Ctrl+Backspace is DEL alone", false, vkBack, {ssCtrl}, u"", {"a 0/127"}},
      {"a key without text", false, vkF(5), {}, u"", {"a 116/0"}},
      {"numeric pad", false, vkSubtract, {}, u"-", {"a 109/0", "a 0/45"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    log.clear();
    InputState().Reset();
    if (c.RightAlt) HP().KeyDown(form.get(), vkRMenu, 0, {ssCtrl});
    log.clear();
    HP().KeyPress(form.get(), c.Key, c.Shift, c.Text);
    EXPECT_EQ(log, c.Events);
  }
}

TEST_F(KeyPressTest, PressHoldsItsModifiers) {
  HP().KeyPress(form.get(), 'A', {ssShift, ssCtrl});
  EXPECT_TRUE(InputState().LeftShiftDown());
  EXPECT_TRUE(InputState().CtrlDown());
  EXPECT_FALSE(InputState().AltDown());
  // A modifier already down on the right stays the right one.
  HP().KeyDown(form.get(), vkRShift, 0, {});
  HP().KeyPress(form.get(), 'A', {ssShift});
  EXPECT_TRUE(InputState().RightShiftDown());
  EXPECT_FALSE(InputState().LeftShiftDown());
  EXPECT_FALSE(InputState().CtrlDown());
  HP().KeyPress(form.get(), 'A', {});
  EXPECT_FALSE(InputState().ShiftDown());
  // The right Alt key is AltGr.
  HP().KeyDown(form.get(), vkRMenu, 0, {ssCtrl});
  HP().KeyPress(form.get(), 'Q', {ssCtrl, ssAlt}, u"@");
  EXPECT_TRUE(InputState().RightAltDown());
  EXPECT_FALSE(InputState().LeftAltDown());
  HP().KeyUp(form.get(), vkRMenu, 0, {ssCtrl, ssAlt});
  EXPECT_FALSE(InputState().RightAltDown());
}

TEST_F(KeyPressTest, TabMovesTheFocusInTreeOrder) {
  HP().KeyPress(form.get(), vkTab);
  EXPECT_EQ(FocusedName(), "b");
  HP().KeyPress(form.get(), vkTab);
  EXPECT_EQ(FocusedName(), "c");
  HP().KeyPress(form.get(), vkTab, {ssShift});
  EXPECT_EQ(FocusedName(), "b");
  // Skipped: no TabStop, invisible, disabled, cannot focus, under a
  // disabled parent.
  controls[2]->SetTabStop(false);
  controls[3]->SetVisible(false);
  HP().KeyPress(form.get(), vkTab);
  EXPECT_EQ(FocusedName(), "a");  // wraps around
  controls[3]->SetVisible(true);
  controls[3]->SetEnabled(false);
  HP().KeyPress(form.get(), vkTab, {ssShift});
  EXPECT_EQ(FocusedName(), "b");
  controls[0]->SetEnabled(false);
  controls[3]->SetEnabled(true);
  controls[3]->SetCanFocus(false);
  HP().KeyPress(form.get(), vkTab);
  EXPECT_EQ(FocusedName(), "b");  // nothing qualifies: the focus stays
  // Every Tab was offered to the focused control first and reached no
  // key-down.
  for (const std::string& s : log) EXPECT_NE(s.find("dialog"), std::string::npos) << s;
}

TEST_F(KeyPressTest, DialogKeyCanKeepTab) {
  controls[0]->Consume = true;
  HP().KeyPress(form.get(), vkTab);
  EXPECT_EQ(FocusedName(), "a");
  EXPECT_EQ(log, (std::vector<std::string>{"a dialog"}));
  // Ctrl+Tab is an ordinary key; without a focused control Tab starts at
  // the first stop.
  log.clear();
  HP().KeyPress(form.get(), vkTab, {ssCtrl});
  EXPECT_EQ(log, (std::vector<std::string>{"a 9/0"}));
  form->SetFocused(nullptr);
  HP().KeyPress(form.get(), vkTab);
  EXPECT_EQ(FocusedName(), "a");
}

}  // namespace
}  // namespace ht
