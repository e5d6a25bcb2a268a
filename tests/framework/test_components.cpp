// The component model documents use to host controls: the control class
// registry, published properties as text, notification methods and the
// component text reader with its bad input.
#include <gtest/gtest.h>

#include <string>

#include "base/reflection.h"
#include "framework/framework.h"

namespace ht {
namespace {

// Checks creation by class name, property access as text, calls of methods by name and the text
// reader, each with input that must be refused as well as input that must work. Objects are either
// held by a TOwned or made under an owner that is, so each test frees what it makes. Refusals show
// as null or false, and for the reader as EReadError. Several checks build on the state left by
// earlier steps in the same test, so the order of the steps matters.
TEST(ControlRegistry, CreatesOnlyRegisteredControls) {
  TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
  TControl* b = CreateRegisteredControl(u"tbutton", owner.get());
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->Is<TButton>());
  EXPECT_EQ(b->Owner(), owner.get());
  EXPECT_EQ(FindControlClass(u"TEdit"), TEdit::StaticClass());
  // Classes that are no registered controls are never created by name.
  EXPECT_EQ(CreateRegisteredControl(u"TComponent", owner.get()), nullptr);
  EXPECT_EQ(CreateRegisteredControl(u"TFont", owner.get()), nullptr);
  EXPECT_EQ(CreateRegisteredControl(u"", owner.get()), nullptr);
}

// Adds nothing to TComponent. It exists to have a class that stays unknown to the component
// registry until the test registers it.
class TTestTimerComponent : public TComponent {
  HT_CLASS(TTestTimerComponent, TComponentClass)
 public:
  using TComponent::TComponent;
};
HT_IMPLEMENT_CLASS(TTestTimerComponent, TComponentClassOf<TTestTimerComponent>, TComponent)

TEST(ComponentRegistry, CreatesRegisteredComponentsByNameWithTheirOwner) {
  TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
  // Has to run before the registration below, since the same name is expected to be found
  // afterwards.
  EXPECT_EQ(FindComponentClass(u"TTestTimerComponent"), nullptr);
  EXPECT_EQ(CreateRegisteredComponent(u"TTestTimerComponent", owner.get()), nullptr);
  RegisterComponentClass<TTestTimerComponent>();
  RegisterComponentClass<TTestTimerComponent>();  // registering again replaces, never duplicates
  EXPECT_EQ(FindComponentClass(u"ttesttimercomponent"), TTestTimerComponent::StaticClass());
  TComponent* c = CreateRegisteredComponent(u"TTESTTIMERCOMPONENT", owner.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Is<TTestTimerComponent>());
  EXPECT_EQ(c->Owner(), owner.get());
  // One component, although two creations were asked for: the one refused before registration left
  // nothing with the owner.
  EXPECT_EQ(owner->ComponentCount(), 1);
  // The two registries stay apart: controls are not components by name and
  // the other way round.
  EXPECT_EQ(FindComponentClass(u"TButton"), nullptr);
  EXPECT_EQ(FindControlClass(u"TTestTimerComponent"), nullptr);
  EXPECT_EQ(CreateRegisteredComponent(u"", owner.get()), nullptr);
}

TEST(PublishedProperties, TextConvertsByKind) {
  TOwned<TButton> b(NewObject<TButton>(nullptr));
  // Applied is the expected result of SetPropertyText, After the text read back, with nullptr
  // where reading must fail too. The rows share one button and run in order, so a refused row
  // expects the value of the row before it: "4x2" is refused and Tag still reads "42".
  struct TCase {
    const char16_t* Name;
    const char16_t* Value;
    bool Applied;
    const char16_t* After;
  } cases[] = {
      {u"Text", u"Go on", true, u"Go on"},
      {u"Tag", u"42", true, u"42"},
      {u"Tag", u"4x2", false, u"42"},
      {u"Tag", u"99999999999999999999999", false, u"42"},
      {u"Width", u"80.5", true, u"80.5"},
      {u"Width", u"wide", false, u"80.5"},
      // Enumerations ignore case and hyphens.
      {u"Align", u"al-client", true, u"alClient"},
      {u"Align", u"ALTOP", true, u"alTop"},
      {u"Align", u"al-nowhere", false, u"alTop"},
      {u"Visible", u"false", true, u"False"},
      {u"Visible", u"maybe", false, u"False"},
      {u"Font", u"Arial", false, nullptr},
      {u"Missing", u"1", false, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(String(c.Name) + u"=" + c.Value));
    EXPECT_EQ(SetPropertyText(b.get(), c.Name, c.Value), c.Applied);
    String v;
    EXPECT_EQ(GetPropertyText(b.get(), c.Name, v), c.After != nullptr);
    // A null After marks a failed read, and comparing a string with a null pointer would be
    // undefined.
    if (c.After) {
      EXPECT_EQ(v, c.After);
    }
  }
  // Font refuses text in both directions, just like the unknown name in the table. This check
  // tells the two apart: Font is published, it only has no text form.
  EXPECT_TRUE(HasPublishedProperty(b.get(), u"font"));
  EXPECT_FALSE(HasPublishedProperty(b.get(), u"OnClick"));
}

// A form whose published notification method a handler text may call.
class TNotifyForm : public TComponent {
  HT_SIMPLE_CLASS(TNotifyForm)
 public:
  using TComponent::TComponent;
  void Clicked(TObject* Sender) { Senders.push_back(Sender); }
  // Returns a value, so it is no notification method even though it is published and takes a
  // sender.
  int Answer(TObject*) { return 1; }
  // Same signature and body as Clicked; only the visibility it is registered with differs.
  void Hidden(TObject* Sender) { Senders.push_back(Sender); }
  std::vector<TObject*> Senders;
};
HT_IMPLEMENT_SIMPLE_CLASS(TNotifyForm, TComponent)

TEST(PublishedMethods, OnlyNotificationMethodsAreCalled) {
  RegisterRtti<TNotifyForm>()
      .Method(u"Clicked", &TNotifyForm::Clicked, {u"Sender"}, mvPublished)
      .Method(u"Answer", &TNotifyForm::Answer, {u"Sender"}, mvPublished)
      .Method(u"Hidden", &TNotifyForm::Hidden, {u"Sender"}, mvPublic);
  TOwned<TNotifyForm> f(NewObject<TNotifyForm>(nullptr));
  TObject sender;
  EXPECT_TRUE(CallNotificationMethod(f.get(), u"CLICKED", &sender));
  EXPECT_FALSE(CallNotificationMethod(f.get(), u"Answer", &sender));
  EXPECT_FALSE(CallNotificationMethod(f.get(), u"Hidden", &sender));
  EXPECT_FALSE(CallNotificationMethod(f.get(), u"Nothing", &sender));
  EXPECT_FALSE(CallNotificationMethod(nullptr, u"Clicked", &sender));
  // Exactly one entry: a call that got through to Hidden would have added a second. Answer records
  // nothing, so for it the false result above is the only evidence.
  EXPECT_EQ(f->Senders, std::vector<TObject*>{&sender});
}

TEST(ComponentText, ReadsNestedDefinitions) {
  TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
  // Quoted pieces and character codes join into one string: the doubled quote gives one quote and
  // #65 is A, so the text is It's AB. 2.5E1 is read as 25. The result is declared after owner and
  // is therefore freed first.
  TOwned<TControl> c(ReadComponentText(u"object Go: TButton\n"
                                       u"  Text = 'It''s ' + #65'B'\n"
                                       u"  Width = 80\n  Height = 2.5E1\n  Tag = -7\n"
                                       u"  Align = alTop\n  Visible = False\n  Font.Size = 12\n"
                                       u"  object Inner: TEdit\n    Text = 'x'\n  end\n"
                                       u"end\n",
                                       owner.get()));
  auto* b = ObjectAs<TButton>(c.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Name(), u"Go");
  EXPECT_EQ(b->Text(), u"It's AB");
  EXPECT_EQ(b->Width(), 80);
  EXPECT_EQ(b->Height(), 25);
  EXPECT_EQ(b->Tag, -7);
  EXPECT_EQ(b->Align(), alTop);
  EXPECT_FALSE(b->Visible());
  EXPECT_EQ(b->Font.Size, 12);
  ASSERT_EQ(b->ChildrenCount(), 1);
  auto* e = ObjectAs<TEdit>(b->Children(0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Text(), u"x");
  // The nested control belongs to the control around it, not to the owner passed in, which is why
  // that owner counts one component below.
  EXPECT_EQ(e->Owner(), b);
  EXPECT_EQ(owner->ComponentCount(), 1);
}

// Bad text raises the read error and leaves nothing behind.
TEST(ComponentText, BadTextRaisesTheReadError) {
  // A hundred nested objects, each with its matching end, so this text is not refused for being
  // unbalanced.
  String deep;
  for (int i = 0; i < 100; ++i) deep += u"object TButton\n";
  for (int i = 0; i < 100; ++i) deep += u"end\n";
  const String cases[] = {
      u"",
      u"end",
      u"object B: TButton",
      u"object B: TButton\nend\nend",
      u"object B: TNoSuchClass\nend",
      u"object B: TComponent\nend",
      u"object B: TButton\n  Colour = 1\nend",
      u"object B: TButton\n  Width = 'wide'\nend",
      u"object B: TButton\n  Text = 12\nend",
      u"object B: TButton\n  Text = 'open\nend",
      u"object B: TButton\n  Tag = 99999999999999999999999\nend",
      u"object B: TButton\n  Align = alSideways\nend",
      u"object B: TButton\n  Text = #99999999\nend",
      u"object B: TButton\n  Font.Missing = 1\nend",
      u"object B: TButton\n  Width =\nend",
      u"object 1: TButton\nend",
      deep,
      u"object B: TButton\nend\ntrailing",
  };
  for (const String& text : cases) {
    // The start of the text is enough to name the case; the nested one runs to 1900 characters.
    SCOPED_TRACE(StringToUTF8(text.substr(0, 60)));
    // A new owner for each case, so a component left by one text cannot disturb the count of the
    // next.
    TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
    EXPECT_THROW(ReadComponentText(text, owner.get()), EReadError);
    // Some texts, such as the last, hold a complete object before the bad part, so the exception
    // alone would not show that nothing stayed with the owner.
    EXPECT_EQ(owner->ComponentCount(), 0);
  }
}

}  // namespace
}  // namespace ht
