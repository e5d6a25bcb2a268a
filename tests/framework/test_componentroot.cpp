// Reading a stored window into an existing root: the loading bracket,
// event bindings, references named before or after their component, sets,
// hexadecimal numbers, lists of lines, non-visual components, and the read
// error with its line for every kind of bad text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/reflection.h"
#include "framework/framework.h"
#include "framework/toolctrls.h"

namespace ht {
namespace {

// The tests rely on pfOne, pfTwo and pfThree being bits 0, 1 and 2: a set of pfOne and pfThree
// reads back as 1 + 4 = 5.
HT_ENUM(TProbeFlag, uint8_t, pfOne, pfTwo, pfThree)
using TProbeFlags = TSet<TProbeFlag, 8>;

// Points at the Log of the running fixture and owns nothing. It is null outside a test, and Note
// then drops its text.
std::vector<std::string>* gLog = nullptr;

void Note(const std::string& S) {
  if (gLog) gLog->push_back(S);
}

// A control that notes what it holds when loading ends.
class TProbe : public TControl {
  HT_SIMPLE_CLASS(TProbe)
 public:
  using TControl::TControl;
  std::vector<String> Lines;
  TProbeFlags Flags;
  // Small and Big are given the same text, $FFFFFFFF, to show that the width of the property
  // decides the value.
  int32_t Small = 0;
  int64_t Big = 0;
  // The inherited call comes first, so the loading value noted is the state it leaves behind; the
  // window test expects 0.
  void Loaded() override {
    TControl::Loaded();
    Note(StringToUTF8(Name()) + " loaded lines=" + std::to_string(Lines.size()) +
         " flags=" + std::to_string(Flags.Bits().to_ulong()) + " loading=" + (Loading() ? "1" : "0"));
  }
};
HT_IMPLEMENT_SIMPLE_CLASS(TProbe, TControl)

class TRootForm : public TCustomForm {
  HT_SIMPLE_CLASS(TRootForm)
 public:
  using TCustomForm::TCustomForm;
  // The suffix for a wrong sender appears only on a mismatch, so an exact comparison of the log
  // also checks Sender.
  void FormCreate(TObject* Sender) {
    Note(std::string("create active=") + (ActiveControl() ? StringToUTF8(ActiveControl()->Name()) : "none") +
         (Sender == this ? "" : " wrong sender"));
  }
  void ButtonClick(TObject* Sender) {
    // The cast is unchecked: Sender must be a TComponent, as the speed button in kWindow is.
    Note("click " + StringToUTF8(static_cast<TComponent*>(Sender)->Name()));
  }
  // Takes the parameter of an event handler but returns int. It is registered like the others, so
  // binding OnCreate to it must fail on its signature, not on a missing name.
  int Answer(TObject*) { return 0; }
  // Notes before the inherited call, unlike TProbe, so whatever that call sets off is logged after
  // "form loaded".
  void Loaded() override {
    Note("form loaded");
    TCustomForm::Loaded();
  }
};
HT_IMPLEMENT_SIMPLE_CLASS(TRootForm, TCustomForm)

void RegisterClasses() {
  // SetUp calls this before each test, but the initializer of a static local runs once per
  // process, so the classes are registered a single time.
  static bool done = [] {
    RegisterRtti<TProbe>()
        .Property(u"Lines", TypeInfo<std::vector<String>>(), [](const TProbe& P) { return P.Lines; },
                  [](TProbe& P, std::vector<String> V) { P.Lines = std::move(V); })
        .Property(u"Flags", TypeInfo<TProbeFlags>(), [](const TProbe& P) { return P.Flags; },
                  [](TProbe& P, TProbeFlags V) { P.Flags = V; })
        .Property(u"Small", TypeInfo<int32_t>(), [](const TProbe& P) { return P.Small; },
                  [](TProbe& P, int32_t V) { P.Small = V; })
        .Property(u"Big", TypeInfo<int64_t>(), [](const TProbe& P) { return P.Big; },
                  [](TProbe& P, int64_t V) { P.Big = V; });
    // Stored text binds events through these names, so they must match the handler names in
    // kWindow and in the bad cases.
    RegisterRtti<TRootForm>()
        .Method(u"FormCreate", &TRootForm::FormCreate, {u"Sender"}, mvPublished)
        .Method(u"ButtonClick", &TRootForm::ButtonClick, {u"Sender"}, mvPublished)
        .Method(u"Answer", &TRootForm::Answer, {u"Sender"}, mvPublished);
    RegisterControlClass<TProbe>();
    return true;
  }();
  (void)done;
}

class ComponentRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses();
    gLog = &Log;
  }
  // Log dies with the fixture, so the pointer is reset before it can dangle.
  void TearDown() override { gLog = nullptr; }
  std::vector<std::string> Log;
};

// ActiveControl and Images name components declared further down, so neither can be resolved when
// its line is read. #8211 is the en dash U+2013, and the last entry of Lines is an empty string
// that must still count, giving three.
const char16_t kWindow[] =
    u"object Main: TRootForm\n"
    u"  Caption = 'Demo ' + #8211\n"
    u"  ClientWidth = 640\n"
    u"  ClientHeight = 480\n"
    u"  Position = poScreenCenter\n"
    u"  ActiveControl = Probe1\n"
    u"  OnCreate = FormCreate\n"
    u"  object Bar: TToolBar\n"
    u"    Height = 35\n"
    u"    object Btn: TSpeedButton\n"
    u"      Images = Images1\n"
    u"      ImageIndex = 0\n"
    u"      OnClick = ButtonClick\n"
    u"    end\n"
    u"  end\n"
    u"  object Images1: TImageList\n"
    u"  end\n"
    u"  object Probe1: TProbe\n"
    u"    Lines.Strings = (\n"
    u"      'first'\n"
    u"      'sec' + 'ond'\n"
    u"      '')\n"
    u"    Flags = [pfOne, pfThree]\n"
    u"    Small = $FFFFFFFF\n"
    u"    Big = $FFFFFFFF\n"
    u"  end\n"
    u"end\n";

TEST_F(ComponentRoot, ReadsAWindowIntoItsRoot) {
  TOwned<TRootForm> form(NewObject<TRootForm>(nullptr));
  ReadComponentRoot(kWindow, form.get());
  EXPECT_EQ(form->Name(), u"Main");
  EXPECT_EQ(form->Caption(), u"Demo \u2013");
  EXPECT_EQ(form->Width(), 640);
  EXPECT_EQ(form->Height(), 480);
  EXPECT_EQ(form->FormPosition, poScreenCenter);
  EXPECT_FALSE(form->Loading());
  // Components load first, then the window: the active control named
  // before its component has the focus when OnCreate runs.
  EXPECT_EQ(Log, (std::vector<std::string>{"Probe1 loaded lines=3 flags=5 loading=0", "form loaded",
                                           "create active=Probe1"}));
  auto* probe = ObjectAs<TProbe>(form->FindComponent(u"Probe1"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->Lines, (std::vector<String>{u"first", u"second", u""}));
  // $FFFFFFFF sets all 32 bits, which is -1 in an int32_t; the int64_t below has room for it as
  // 4294967295.
  EXPECT_EQ(probe->Small, -1);
  EXPECT_EQ(probe->Big, 4294967295);
  EXPECT_EQ(form->Focused(), probe);
  EXPECT_EQ(probe->Parent(), form.get());
  auto* btn = ObjectAs<TSpeedButton>(form->FindComponent(u"Btn"));
  ASSERT_NE(btn, nullptr);
  // Nesting in the text sets the parent, not the owner: Btn sits in Bar, yet the root owns it.
  EXPECT_EQ(btn->Owner(), form.get());
  EXPECT_EQ(btn->Parent(), form->FindComponent(u"Bar"));
  // The image list is a component of the window, not a control, and was
  // named after the button that refers to it.
  EXPECT_EQ(btn->Images(), form->FindComponent(u"Images1"));
  // Drops the entries from loading so that the comparison below sees the click alone.
  Log.clear();
  btn->Click();
  EXPECT_EQ(Log, std::vector<std::string>{"click Btn"});
}

TEST_F(ComponentRoot, BadTextRaisesWithItsLineAndLeavesNothing) {
  struct TCase {
    const char16_t* Text;
    int Line;
  } cases[] = {
      {u"object Main: TCustomForm\nend", 1},
      {u"object Main: TRootForm\n  object P: TProbe\n  end\n  object Q: TNoSuchClass\n  end\nend", 4},
      {u"object Main: TRootForm\n  object P: TProbe\n    Colour = 1\n  end\nend", 3},
      {u"object Main: TRootForm\n  ActiveControl = Nobody\n  object P: TProbe\n  end\nend", 2},
      {u"object Main: TRootForm\n  object P: TProbe\n  end\n  OnCreate = NoSuchMethod\nend", 4},
      {u"object Main: TRootForm\n  OnCreate = Answer\nend", 2},
      {u"object Main: TRootForm\n  OnCreate = 'FormCreate'\nend", 2},
      {u"object Main: TRootForm\n  object P: TProbe\n    Flags = [pfOne, pfNine]\n  end\nend", 3},
      {u"object Main: TRootForm\n  object P: TProbe\n    Small = [pfOne]\n  end\nend", 3},
      {u"object Main: TRootForm\n  object P: TProbe\n    Flags = ('a')\n  end\nend", 3},
      {u"object Main: TRootForm\n  object P: TProbe\n    Small = $1FFFFFFFF\n  end\nend", 3},
      {u"object Main: TRootForm\n  object P: TProbe\n    Big = $12G4\n  end\nend", 3},
      {u"object Main: TRootForm\n  Caption = $10\nend", 2},
      {u"object Main: TRootForm\n  object P: TProbe\n    Lines.Strings = ('a'\n  end\nend", 4},
      {u"object Main: TRootForm\n  object P: TProbe\n    Lines.Strings = 'a'\n  end\nend", 3},
      {u"object Main: TRootForm\n  ActiveControl = Images1\n  object Images1: TImageList\n  end\nend", 2},
      {u"object Main: TRootForm\n  object P: TProbe\n  end\n", 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    TOwned<TRootForm> form(NewObject<TRootForm>(nullptr));
    try {
      ReadComponentRoot(c.Text, form.get());
      // Records a failure without leaving the test, so the checks on the root below still run for
      // this case.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find(u"at line " + IntToStr(c.Line)), String::npos) << StringToUTF8(e.Message());
    }
    // Components built before the error must be gone too: in the second case P is complete when
    // the class of Q turns out to be unknown.
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->ChildrenCount(), 0);
    EXPECT_FALSE(form->Loading());
  }
}

// A nested non-visual component joins its parent through the registered
// nesting; the handler sees each pair once.
TEST_F(ComponentRoot, NestedComponentsJoinTheirParent) {
  // Static storage lets the handler use the vector without a capture and keeps it valid after the
  // test returns.
  static std::vector<std::pair<TComponent*, TComponent*>> pairs;
  // Registers once per process; a second handler would record each pair again if the test were
  // repeated.
  static bool registered = [] {
    RegisterComponentNesting([](TComponent* Parent, TComponent* Child) {
      // Only children of an image list are claimed; for another parent the handler returns false
      // and records nothing.
      if (!Parent->Is<TImageList>()) return false;
      pairs.emplace_back(Parent, Child);
      return true;
    });
    return true;
  }();
  (void)registered;
  // The vector outlives a run, so pairs from an earlier one are removed before reading.
  pairs.clear();
  TOwned<TRootForm> form(NewObject<TRootForm>(nullptr));
  ReadComponentRoot(u"object Main: TRootForm\n  object L: TImageList\n    object D: TPrintDialog\n    end\n"
                    u"  end\nend\n",
                    form.get());
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, form->FindComponent(u"L"));
  EXPECT_EQ(pairs[0].second, form->FindComponent(u"D"));
  // Both L and the D nested inside it count as components of the root.
  EXPECT_EQ(form->ComponentCount(), 2);
}

}  // namespace
}  // namespace ht
