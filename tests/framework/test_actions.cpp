// Actions and action lists: shortcut dispatch with duplicate shortcuts,
// links from buttons and menu items, target dispatch and idle updates; the
// open and save dialogs, the message box and the dialog buttons of a modal
// form; the characters of a font family.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "framework/inputstate.h"

namespace ht {
namespace {

THeadlessPlatform& HP() { return HeadlessPlatform(); }

// Its log is the tests' evidence of where a key went: an empty Keys after a press means a shortcut
// took the key before it reached the focused control. Focus is allowed from construction on, so
// SetUp can call SetFocus.
class TKeySink : public TControl {
 public:
  explicit TKeySink(TComponent* AOwner) : TControl(AOwner) { SetCanFocus(true); }
  void KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState) override { Keys.push_back({Key, KeyChar}); }
  std::vector<std::pair<uint16_t, char16_t>> Keys;
};

// Records the targets it was offered and accepts only TKeySink controls.
class TSinkAction : public TAction {
 public:
  using TAction::TAction;
  // Records before it decides, so refused targets and null are logged too, in the order in which
  // they were offered.
  bool HandlesTarget(TObject* Target) override {
    Offered.push_back(Target);
    return Target && ObjectAs<TControl>(Target) && dynamic_cast<TKeySink*>(Target);
  }
  void UpdateTarget(TObject* Target) override { Updated.push_back(Target); }
  void ExecuteTarget(TObject* Target) override { Executed.push_back(Target); }
  std::vector<TObject*> Offered, Updated, Executed;
};

// The raw pointers do not own: the sink, the list and the actions have form as their owner, and
// TearDown releases form alone. The input state is shared between tests, so it is reset on both
// sides; a modifier left down would otherwise change the next test's shortcuts.
class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InputState().Reset();
    form = MakeOwned<TCustomForm>();
    form->SetSize(300, 200);
    sink = new TKeySink(form.get());
    sink->SetParent(form.get());
    sink->SetBounds(0, 0, 50, 50);
    sink->SetFocus();
    list = NewObject<TActionList>(form.get());
  }
  void TearDown() override {
    form.reset();
    InputState().Reset();
  }
  // The order of calls is the order in the list, which decides between duplicate shortcuts. Runs
  // is kept as a bare pointer, so the counter must outlive the last run of the action.
  TAction* AddAction(TShortCut SC, int* Runs) {
    TAction* a = NewObject<TAction>(form.get());
    a->SetActionList(list);
    a->SetShortCut(SC);
    a->OnExecute = [Runs](TObject*) { ++*Runs; };
    return a;
  }
  TOwned<TCustomForm> form;
  TKeySink* sink = nullptr;
  TActionList* list = nullptr;
};

TEST_F(ActionsTest, ShortcutBelongsToTheFirstActionThatCarriesItAndIsConsumedEvenWhenDisabled) {
  int save = 0, strike = 0, other = 0;
  TAction* first = AddAction(ShortCut('S', {ssCtrl}), &save);
  AddAction(ShortCut('S', {ssCtrl}), &strike);
  AddAction(ShortCut('B', {ssCtrl}), &other);
  // The modifiers are added to the key code: 'S' is 83 and Ctrl adds 16384, giving 16467. All
  // three together give 57427, which still fits 16 bits.
  EXPECT_EQ(ShortCut('S', {ssCtrl}), 16467);
  EXPECT_EQ(ShortCut('S', {ssCtrl, ssShift, ssAlt}), 'S' + 8192 + 16384 + 32768);

  HP().KeyPress(form.get(), 'S', {ssCtrl});
  EXPECT_EQ(save, 1);
  EXPECT_EQ(strike, 0);
  EXPECT_TRUE(sink->Keys.empty());

  // Disabled by its update: nothing runs, the key still goes no further.
  first->OnUpdate = [](TObject* S) { static_cast<TAction*>(S)->SetEnabled(false); };
  // The update runs as part of the dispatch, so the action is found disabled only while the key is
  // being handled. The second action with the same shortcut is enabled, yet strike stays 0: the
  // search ends at the first match.
  HP().KeyPress(form.get(), 'S', {ssCtrl});
  EXPECT_EQ(save, 1);
  EXPECT_EQ(strike, 0);
  EXPECT_TRUE(sink->Keys.empty());

  // Without Ctrl, or a shortcut no action carries: the focused control.
  HP().KeyPress(form.get(), 'S', {}, u"s");
  HP().KeyPress(form.get(), 'Q', {ssCtrl});
  // Plain S makes two entries, the key code and then its text as a character; Ctrl+Q carries no
  // text and makes one, so 2 + 1 = 3.
  ASSERT_EQ(sink->Keys.size(), 3u);
  EXPECT_EQ(sink->Keys[0].first, 'S');
  EXPECT_EQ(sink->Keys[1].second, u's');
  EXPECT_EQ(sink->Keys[2].first, 'Q');
  EXPECT_EQ(other, 0);

  // A list of another form does not take this form's keys.
  TOwned<TCustomForm> other_form = MakeOwned<TCustomForm>();
  TActionList* foreign = NewObject<TActionList>(other_form.get());
  TAction* f = NewObject<TAction>(other_form.get());
  f->SetActionList(foreign);
  f->SetShortCut(ShortCut('Q', {ssCtrl}));
  int foreign_runs = 0;
  f->OnExecute = [&](TObject*) { ++foreign_runs; };
  // Ctrl+Q now matches an action, but one in the other form's list, so the press ends in the sink
  // again and the log grows from 3 to 4.
  HP().KeyPress(form.get(), 'Q', {ssCtrl});
  EXPECT_EQ(foreign_runs, 0);
  EXPECT_EQ(sink->Keys.size(), 4u);
}

TEST_F(ActionsTest, LinkedButtonAndMenuItemFollowTheActionAndExecuteIt) {
  int runs = 0;
  TAction* a = AddAction(0, &runs);
  TObject* trigger = nullptr;
  // Replaces the handler AddAction installed, so it has to count the runs itself. ActionComponent
  // is read in here because it names the control that triggered the run only while the action
  // executes; after the click it is null again.
  a->OnExecute = [&](TObject* S) {
    ++runs;
    trigger = static_cast<TAction*>(S)->ActionComponent();
  };
  a->SetText(u"&Bold");
  auto* b = NewObject<TButton>(form.get());
  b->SetParent(form.get());
  b->SetAction(a);
  // A local without an owner that outlives the action, so its link can still be examined after the
  // action is freed.
  TMenuItem item;
  item.SetAction(a);
  // The text was set before the links were made, so linking itself has to copy it. The checked and
  // enabled changes that follow reach links that already exist; on the button, checked shows as
  // IsPressed.
  EXPECT_EQ(b->Text(), u"&Bold");
  EXPECT_EQ(item.Text, u"&Bold");
  a->SetChecked(true);
  a->SetEnabled(false);
  EXPECT_TRUE(b->IsPressed);
  EXPECT_FALSE(b->Enabled());
  EXPECT_TRUE(item.Checked);
  EXPECT_FALSE(item.Enabled);
  // A disabled action does not run from a click.
  b->Click();
  EXPECT_EQ(runs, 0);
  a->SetEnabled(true);
  b->Click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(trigger, b);
  EXPECT_EQ(a->ActionComponent(), nullptr);
  item.Click();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(trigger, &item);

  // The button goes first, then the action: neither keeps the other.
  FreeObject(b);
  // A text change goes out to the links that are left; a button that had not unlinked itself would
  // be reached here after its death.
  a->SetText(u"Other");
  EXPECT_EQ(item.Text, u"Other");
  FreeObject(a);
  EXPECT_EQ(item.Action(), nullptr);
  EXPECT_EQ(list->ActionCount(), 0);
  item.Click();
  EXPECT_EQ(runs, 2);
}

TEST_F(ActionsTest, TargetsAreTheFocusedControlFirstAndIdleUpdatesFollowEvents) {
  auto* a = NewObject<TSinkAction>(form.get());
  a->SetActionList(list);
  auto* plain = NewObject<TButton>(form.get());
  plain->SetParent(form.get());
  plain->SetFocus();
  // Created and parented after the fixture's sink, so a walk through the tree meets sink first and
  // second is chosen only once it has the focus.
  auto* second = new TKeySink(form.get());
  second->SetParent(form.get());

  // The count runs on across tests, so only its growth is compared.
  const int64_t idle = IdleUpdateCount();
  HP().KeyPress(form.get(), 'X');
  EXPECT_GT(IdleUpdateCount(), idle);
  // The focused button first (refused), then the tree: the first sink.
  ASSERT_GE(a->Offered.size(), 2u);
  EXPECT_EQ(a->Offered[0], plain);
  EXPECT_EQ(a->Offered[1], sink);
  ASSERT_FALSE(a->Updated.empty());
  EXPECT_EQ(a->Updated.back(), sink);

  // With the focus on second, the focused control is itself an acceptable target and the walk
  // through the tree is not needed. Execute looks up its target in the same way, so second alone
  // receives the call.
  second->SetFocus();
  a->Updated.clear();
  HP().Advance(10);
  ASSERT_FALSE(a->Updated.empty());
  EXPECT_EQ(a->Updated.back(), second);
  EXPECT_TRUE(a->Execute());
  ASSERT_EQ(a->Executed.size(), 1u);
  EXPECT_EQ(a->Executed[0], second);

  // An action no target handles and without a handler is disabled.
  auto* orphan = NewObject<TAction>(form.get());
  orphan->SetActionList(list);
  // Lets an idle pass update the orphan before its state is read.
  HP().Advance(10);
  EXPECT_FALSE(orphan->Enabled());
  EXPECT_FALSE(orphan->Execute());
}

TEST(ComponentRegistry, ActionsAreCreatedByName) {
  TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
  // The class name is found whatever its case. Both components belong to owner, which frees them.
  TComponent* l = CreateRegisteredComponent(u"tactionlist", owner.get());
  TComponent* a = CreateRegisteredComponent(u"TAction", owner.get());
  ASSERT_TRUE(l && l->Is<TActionList>());
  ASSERT_TRUE(a && a->Is<TAction>());
  // 16450 is 66 + 16384, that is Ctrl+B.
  EXPECT_TRUE(SetPropertyText(a, u"ShortCut", u"16450"));
  EXPECT_EQ(static_cast<TAction*>(a)->ShortCut(), 16450);
  // Cut to 16 bits, 70000 would become 4464; the unchanged 16450 shows that the value is refused
  // as a whole.
  SetPropertyText(a, u"ShortCut", u"70000");  // out of range: kept
  EXPECT_EQ(static_cast<TAction*>(a)->ShortCut(), 16450);
  EXPECT_TRUE(SetPropertyText(a, u"Text", u"&Bold"));
  EXPECT_EQ(static_cast<TAction*>(a)->Text(), u"&Bold");
}

TEST(Dialogs, FileDialogsAnswerTheQueueAndAddTheDefaultExtension) {
  struct TCase {
    std::optional<String> Answer;
    bool Confirmed;
    String FileName;
  } cases[] = {
      {String(u"/tmp/doc"), true, u"/tmp/doc.htm"},
      {String(u"/tmp/doc.html"), true, u"/tmp/doc.html"},
      {String(u"/tmp/a.b/doc"), true, u"/tmp/a.b/doc.htm"},
      {std::nullopt, false, u"start"},
  };
  // The extension is added only when the last part of the path has none: the dot in "/tmp/a.b/doc"
  // belongs to a directory, so ".htm" is still added. An empty answer stands for a cancelled
  // dialog and leaves FileName at "start".
  for (const TCase& c : cases) {
    TOpenDialog open;
    open.DefaultExt = u".htm";
    open.FileName = u"start";
    HP().QueueFileDialog(c.Answer);
    EXPECT_EQ(open.Execute(), c.Confirmed);
    EXPECT_EQ(open.FileName, c.FileName);
  }
  TSaveDialog save;
  // Without the leading dot the result is the same: exactly one dot is put before the extension.
  save.DefaultExt = u"htm";
  HP().QueueFileDialog(String(u"/tmp/out"));
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, u"/tmp/out.htm");
  // Each Execute has taken one answer. One left over would be taken by the next dialog, which
  // needs an empty queue.
  EXPECT_EQ(HP().QueuedFileDialogs(), 0u);
  // Nothing queued: the dialog answers as without a back end.
  TOpenDialog unqueued;
  unqueued.Confirm = false;
  EXPECT_FALSE(unqueued.Execute());
}

TEST(Dialogs, MessageBoxAnswersTheQueueElseCancel) {
  // The log belongs to the shared platform and keeps the questions of earlier tests; without this
  // the count of three below would not hold.
  HP().MessagesAsked.clear();
  // Answers are taken in the order they were queued: yes, then no; the third question finds none
  // and gets mrCancel.
  HP().QueueMessageBox(mrYes);
  HP().QueueMessageBox(mrNo);
  const TMsgDlgButtons ync{mbYes, mbNo, mbCancel};
  EXPECT_EQ(MessageDlg(u"Save changes?", mtConfirmation, ync), mrYes);
  EXPECT_EQ(MessageDlg(u"Save changes?", mtConfirmation, ync), mrNo);
  EXPECT_EQ(MessageDlg(u"Again?", mtConfirmation, ync), mrCancel);
  ASSERT_EQ(HP().MessagesAsked.size(), 3u);
  EXPECT_EQ(HP().MessagesAsked[2], u"Again?");
}

TEST(ModalForms, EnterClicksTheDefaultButtonAndEscapeTheCancelButton) {
  struct TCase {
    uint16_t Key;
    TModalResult Result;
  } cases[] = {{vkReturn, mrOk}, {vkEscape, mrCancel}};
  for (const TCase& c : cases) {
    TOwned<TCustomForm> f = MakeOwned<TCustomForm>();
    f->SetSize(200, 100);
    auto* ok = NewObject<TButton>(f.get());
    ok->SetParent(f.get());
    ok->ModalResult = mrOk;
    ok->Default = true;
    auto* cancel = NewObject<TButton>(f.get());
    cancel->SetParent(f.get());
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    // The focus is on neither button, so the key must be passed on by the form to the default or
    // the cancel button.
    auto* sink = new TKeySink(f.get());
    sink->SetParent(f.get());
    sink->SetFocus();
    int shown = 0;
    // Called from inside ShowModal in place of a user, so it has to be set before that call. It
    // captures locals by reference and the platform outlives them, hence the reset to nullptr at
    // the end of each round.
    HP().OnModal = [&](TCustomForm& F) {
      ++shown;
      HP().KeyPress(&F, c.Key);
      // A disabled default button does not answer a second Enter.
    };
    EXPECT_EQ(f->ShowModal(), c.Result);
    EXPECT_EQ(shown, 1);
    HP().OnModal = nullptr;
  }
}

TEST(FontCharacters, FamilyCodePointsAscendAndUnknownFamiliesRaise) {
  ASSERT_TRUE(LoadFontConfiguration(HT_FONT_CONFIG));
  // Given in lower case, so the family must be found regardless of case.
  const std::vector<uint32_t> cps = FontFamilyCodePoints(u"dejavu sans");
  ASSERT_GT(cps.size(), 3000u);
  EXPECT_TRUE(std::is_sorted(cps.begin(), cps.end()));
  // Equal neighbours are the only duplicates possible in a sorted list, so with the check above
  // this means strictly ascending. The binary searches below depend on that order.
  EXPECT_TRUE(std::adjacent_find(cps.begin(), cps.end()) == cps.end());
  EXPECT_TRUE(std::binary_search(cps.begin(), cps.end(), uint32_t('A')));
  EXPECT_FALSE(std::binary_search(cps.begin(), cps.end(), uint32_t(0x4E00)));  // no CJK in it
  EXPECT_GT(cps.back(), 0xFFFFu);  // supplementary planes are listed too
  // An unknown and an empty name must both raise; a normal return reaches ADD_FAILURE. The error
  // carries ENOENT and quotes the name that was asked for.
  for (const char16_t* bad : {u"No Such Family 123", u""}) {
    try {
      FontFamilyCodePoints(bad);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& E) {
      EXPECT_EQ(E.ErrorCode, ENOENT);
      EXPECT_NE(E.Message().find(bad), String::npos);
    }
  }
}

}  // namespace
}  // namespace ht
