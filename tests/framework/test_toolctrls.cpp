// Tool bar and dialog controls on the headless back end: speed buttons that
// stay pressed and show an image list's glyph, the tool bar's row, the
// colour combo's events, the spin box's clamping and the stored form of
// each.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "framework/actions.h"
#include "framework/toolctrls.h"
#include "support/bitmap_pixels.h"

namespace ht {
namespace {

void ClickAt(TControl* C, float X, float Y) {
  C->MouseDown(mbLeft, {}, X, Y);
  C->MouseUp(mbLeft, {}, X, Y);
}

TEST(SpeedButton, StaysPressedTogglesOnlyWhenAsked) {
  TOwned<TSpeedButton> b(NewObject<TSpeedButton>(nullptr));
  int clicks = 0;
  b->OnClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, b.get());
    ++clicks;
  };
  // A plain button is never shown pressed, whatever was set.
  b->SetIsPressed(true);
  ClickAt(b.get(), 5, 5);
  EXPECT_FALSE(b->IsPressed());
  b->SetIsPressed(false);
  b->SetStaysPressed(true);
  ClickAt(b.get(), 5, 5);
  EXPECT_TRUE(b->IsPressed());
  ClickAt(b.get(), 5, 5);
  EXPECT_FALSE(b->IsPressed());
  // A release outside the button or of another button is no click.
  ClickAt(b.get(), -1, 5);
  b->MouseUp(mbRight, {}, 5, 5);
  b->SetEnabled(false);
  ClickAt(b.get(), 5, 5);
  EXPECT_EQ(clicks, 3);
  EXPECT_FALSE(b->IsPressed());
}

TEST(SpeedButton, FollowsItsActionAndExecutesIt) {
  TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
  auto* action = NewObject<TAction>(owner.get());
  int executed = 0;
  action->OnExecute = [&](TObject*) {
    ++executed;
    action->SetChecked(!action->Checked());
  };
  auto* b = NewObject<TSpeedButton>(owner.get());
  b->SetStaysPressed(true);
  b->SetAction(action);
  // Pressed shows the action's Checked, not the button's own toggling.
  ClickAt(b, 5, 5);
  EXPECT_EQ(executed, 1);
  EXPECT_TRUE(b->IsPressed());
  action->SetChecked(false);
  EXPECT_FALSE(b->IsPressed());
  action->SetEnabled(false);
  EXPECT_FALSE(b->Enabled());
  ClickAt(b, 5, 5);
  EXPECT_EQ(executed, 1);
  // The action going away leaves the button without it.
  FreeObject(action);
  EXPECT_EQ(b->Action(), nullptr);
  ClickAt(b, 5, 5);
}

TEST(SpeedButton, GlyphComesFromTheImageListAndGoesWithIt) {
  TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
  auto* list = NewObject<TImageList>(owner.get());
  list->Add()->Add(1)->SetSize(16, 16);
  list->Add()->Add(1)->SetSize(16, 16);
  auto* b = NewObject<TSpeedButton>(owner.get());
  b->SetImages(list);
  struct TCase {
    int Index;
    bool HasGlyph;
  } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
  for (const TCase& c : cases) {
    b->SetImageIndex(c.Index);
    EXPECT_EQ(b->Glyph() != nullptr, c.HasGlyph) << c.Index;
  }
  b->SetImageIndex(1);
  EXPECT_EQ(b->Glyph(), list->Source(1)->ItemByScale(1, false));
  // Freeing the list leaves the button without it, not with a dangling
  // pointer it would paint from.
  FreeObject(list);
  EXPECT_EQ(b->Images(), nullptr);
  EXPECT_EQ(b->Glyph(), nullptr);
  TOwned<TCustomForm> form(NewObject<TCustomForm>(nullptr));
  b->SetParent(form.get());
  form->SetSize(100, 100);
  TBitmap target(100, 100);
  form->PaintOn(target.Canvas()->Context());
}

TEST(ToolBar, PlacesChildrenInARowAndRightAlignedOnesAtTheEnd) {
  TOwned<TToolBar> bar(NewObject<TToolBar>(nullptr));
  bar->SetSize(300, 36);
  auto add = [&](float W, float H, TAlignLayout A = alNone) {
    auto* c = NewObject<TControl>(bar.get());
    c->SetSize(W, H);
    c->SetAlign(A);
    c->SetParent(bar.get());
    return c;
  };
  TControl* a = add(23, 22);
  TControl* hidden = add(50, 22);
  hidden->SetVisible(false);
  TControl* b = add(30, 20);
  TControl* edit = add(100, 24, alRight);
  bar->Arrange();
  EXPECT_EQ(a->X(), 2);
  EXPECT_EQ(a->Y(), 7);
  EXPECT_EQ(b->X(), 27);
  EXPECT_EQ(b->Y(), 8);
  EXPECT_EQ(edit->X(), 200);
  EXPECT_EQ(edit->Height(), 36);
  // The right-aligned child follows the bar's right edge; a child shown
  // again takes its place in the row.
  bar->SetWidth(500);
  EXPECT_EQ(edit->X(), 400);
  EXPECT_EQ(edit->Width(), 100);
  hidden->SetVisible(true);
  bar->Arrange();
  EXPECT_EQ(a->X(), 2);
  EXPECT_EQ(hidden->X(), 27);
  EXPECT_EQ(b->X(), 79);
}

TEST(ColorComboBox, ChoosingFiresChangeOnlyForANewColour) {
  TOwned<TColorComboBox> c(NewObject<TColorComboBox>(nullptr));
  std::vector<std::string> log;
  c->OnChange = [&](TObject*) { log.push_back("change"); };
  c->OnClick = [&](TObject*) { log.push_back("click"); };
  EXPECT_EQ(c->Color(), 0xFFFFFFFFu);
  const auto& colors = TColorComboBox::NamedColors();
  int red = -1;
  for (size_t i = 0; i < colors.size(); ++i)
    if (colors[i].Color == 0xFFFF0000) red = static_cast<int>(i);
  ASSERT_GE(red, 0);
  c->Choose(red);
  c->Choose(red);
  c->Choose(-1);
  c->Choose(static_cast<int>(colors.size()));
  EXPECT_EQ(log, (std::vector<std::string>{"change", "click", "click"}));
  EXPECT_EQ(c->Color(), 0xFFFF0000u);
  EXPECT_EQ(c->ItemIndex(), red);
  // Setting a colour is no user's choice; an unnamed one chooses no item.
  log.clear();
  c->SetColor(0xFF123456);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(c->ItemIndex(), -1);
}

// Every colour is shown, named or not: a swatch of it (over a chequer
// board where it is not opaque) and its text.
TEST(ColorComboBox, ShowsEveryColourWithASwatchAndItsText) {
  ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG));  // the caption's text
  TOwned<TCustomForm> form(NewObject<TCustomForm>(nullptr));
  form->SetSize(200, 40);
  auto* c = NewObject<TColorComboBox>(form.get());
  c->SetBounds(0, 0, 130, 26);
  c->SetParent(form.get());
  const struct {
    TAlphaColor Color;
    const char16_t* Text;
    uint32_t Light, Grey;  // premultiplied ARGB at a light and at a grey cell of the swatch
  } cases[] = {
      {0xFFFFFFFF, u"White", 0xFFFFFFFF, 0xFFFFFFFF},
      {0xFF507090, u"#507090", 0xFF507090, 0xFF507090},
      {0x00000000, u"Transparent", 0xFFFFFFFF, 0xFFC8C8C8},
      {0x80FF0000, u"#80FF0000", 0xFFFF7F7F, 0xFFE46464},
      {0xFF0000FF, u"Blue", 0xFF0000FF, 0xFF0000FF},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(StringToUTF8(k.Text));
    c->SetColor(k.Color);
    EXPECT_EQ(c->ColorText(), k.Text);
    TBitmap target(200, 40);
    form->PaintOn(target.Canvas()->Context());
    // The swatch starts at (4, 4) in cells of 4 px.
    EXPECT_TRUE(test::ChannelsNear(test::Pixel(target, 6, 6), k.Light, 2)) << std::hex << test::Pixel(target, 6, 6);
    EXPECT_TRUE(test::ChannelsNear(test::Pixel(target, 10, 6), k.Grey, 2)) << std::hex << test::Pixel(target, 10, 6);
  }
}

TEST(SpinBox, ValuesStayInRangeAndStep) {
  TOwned<TSpinBox> s(NewObject<TSpinBox>(nullptr));
  s->Min = 1;
  s->Max = 10;
  struct TCase {
    double Set;
    const char16_t* Text;
  } cases[] = {{5, u"5"}, {0, u"1"}, {11, u"10"}, {2.6, u"3"}, {-1e300, u"1"}, {1e300, u"10"}};
  for (const TCase& c : cases) {
    s->SetValue(c.Set);
    EXPECT_EQ(s->Text(), c.Text) << c.Set;
  }
  s->ValueType = vtFloat;
  s->DecimalDigits = 1;
  s->SetValue(2.26);
  EXPECT_EQ(s->Text(), u"2.3");
  s->ValueType = vtInteger;
  s->SetValue(9);
  uint16_t key = vkUp;
  char16_t ch = 0;
  s->KeyDown(key, ch, {});
  EXPECT_EQ(key, 0);
  key = vkUp;
  s->KeyDown(key, ch, {});
  EXPECT_EQ(s->Value(), 10);
  key = vkDown;
  s->KeyDown(key, ch, {});
  EXPECT_EQ(s->Value(), 9);
  // Text that is no number reads as the minimum.
  s->SetText(u"abc");
  EXPECT_EQ(s->Value(), 1);
}

TEST(ToolControls, ReadFromTheirStoredForm) {
  TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
  TOwned<TControl> root(ReadComponentText(u"object Box: TGroupBox\n"
                                          u"  Text = 'Align'\n"
                                          u"  object Btn: TSpeedButton\n    Text = '. . .'\n"
                                          u"    StaysPressed = True\n    ImageIndex = 3\n  end\n"
                                          u"  object Spin: TSpinBox\n    Min = 0\n    Max = 5000\n"
                                          u"    Value = 120\n  end\n"
                                          u"  object Colors: TColorComboBox\n    Color = 4294901760\n  end\n"
                                          u"  object Bar: TToolBar\n    Height = 35\n"
                                          u"    object Last: TColorComboBox\n      Width = 130\n"
                                          u"      Height = 26\n    end\n  end\n"
                                          u"end\n",
                                          owner.get()));
  auto* box = ObjectAs<TGroupBox>(root.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Text(), u"Align");
  auto* btn = ObjectAs<TSpeedButton>(box->FindComponent(u"Btn"));
  ASSERT_NE(btn, nullptr);
  EXPECT_EQ(btn->Text(), u". . .");
  EXPECT_TRUE(btn->StaysPressed());
  EXPECT_EQ(btn->ImageIndex(), 3);
  auto* spin = ObjectAs<TSpinBox>(box->FindComponent(u"Spin"));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Value(), 120);
  auto* colors = ObjectAs<TColorComboBox>(box->FindComponent(u"Colors"));
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors->Color(), 0xFFFF0000u);
  auto* bar = ObjectAs<TToolBar>(box->FindComponent(u"Bar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Height(), 35);
  // Its last child is placed by its stored height, not the default one it
  // had when it joined the bar.
  auto* last = ObjectAs<TColorComboBox>(box->FindComponent(u"Last"));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Height(), 26);
  EXPECT_EQ(last->Y(), 5);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// The default exception display records what left a handler, with the
// class of the framework's exceptions, and the program goes on.
TEST(ExceptionDisplay, RecordsClassAndMessage) {
  Application().ShownExceptions.clear();
  try {
    throw EReadError(u"Bad text at line 3");
  } catch (const std::exception& e) {
    Application().HandleException(e);
  }
  try {
    throw std::runtime_error("plain");
  } catch (const std::exception& e) {
    Application().HandleException(e);
  }
  ASSERT_EQ(Application().ShownExceptions.size(), 2u);
  EXPECT_EQ(Application().ShownExceptions[0].ClassName, u"EReadError");
  EXPECT_EQ(Application().ShownExceptions[0].Message, u"Bad text at line 3");
  EXPECT_EQ(Application().ShownExceptions[1].ClassName, u"Exception");
  EXPECT_EQ(Application().ShownExceptions[1].Message, u"plain");
  Application().ShownExceptions.clear();
}

}  // namespace
}  // namespace ht
