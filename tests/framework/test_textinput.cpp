// The headless text service as an input method drives it: compositions
// shown in the text the control gave, commits, deletions around the caret
// and caret moves, each reported to the control.
#include <gtest/gtest.h>

#include <vector>

#include "framework/framework.h"

namespace ht {
namespace {

// Records the calls a service makes and what it held at each update.
struct TRecorder : ITextInput {
  std::vector<std::string> Calls;
  TTextService* Svc = nullptr;
  TTextService* GetTextService() override { return Svc; }
  TPointD GetTargetClausePointF() override { return {}; }
  void StartIMEInput() override { Calls.push_back("start"); }
  void EndIMEInput() override { Calls.push_back("end"); }
  void IMEStateUpdated() override {
    Calls.push_back(StringToUTF8(Svc->CombinedText()) + "|" + std::to_string(Svc->CaretPosition().X) + "|" +
                    StringToUTF8(Svc->MarkedText()));
  }
  String GetSelection() override { return {}; }
  TRectD GetSelectionRect() override { return {}; }
  TRectD GetSelectionBounds() override { return {}; }
  TPointD GetSelectionPointSize() override { return {}; }
  bool HasText() override { return false; }
};

TEST(TextService, ACompositionShowsInTheControlsText) {
  TRecorder r;
  TOwned<TTextService> svc(Platform().CreateTextService(nullptr, &r));
  r.Svc = svc.get();
  svc->SetText(u"abcd");
  svc->SetCaretPosition(TTextCaret{2, 0});
  // Outside a composition a commit is not the service's.
  EXPECT_FALSE(svc->Commit(u"x"));
  svc->StartComposition();
  svc->ChangeComposition(u"xy", 1);
  svc->ChangeComposition(u"xyz", 9);
  EXPECT_TRUE(svc->Commit(u"Z"));
  // A further composition shows in the text with the commit.
  svc->ChangeComposition(u"q", 1);
  svc->EndComposition();
  svc->EndComposition();
  const std::vector<std::string> expected = {"start", "abxycd|3|xy", "abxyzcd|5|xyz", "abZcd|3|",
                                             "abZqcd|4|q", "end"};
  EXPECT_EQ(r.Calls, expected);
  EXPECT_EQ(svc->MarkedText(), String());
}

TEST(TextService, DeletionsAndMovesAreClampedToTheText) {
  TRecorder r;
  TOwned<TTextService> svc(Platform().CreateTextService(nullptr, &r));
  r.Svc = svc.get();
  svc->SetText(u"abcdef");
  struct Case {
    int Caret, Offset, Count;
    const char16_t* Text;
    int CaretAfter;
  };
  const Case cases[] = {
      {3, -1, 2, u"abef", 2}, {3, 0, 100, u"abc", 3}, {3, -100, 2, u"cdef", 1},
      {0, 5, 9, u"abcde", 0}, {6, 0, 3, u"abcdef", 6}, {2, -1, 0, u"abcdef", 2},
  };
  for (const Case& c : cases) {
    svc->SetText(u"abcdef");
    svc->SetCaretPosition(TTextCaret{c.Caret, 0});
    svc->DeleteSurrounding(c.Offset, c.Count);
    EXPECT_EQ(svc->CombinedText(), String(c.Text)) << c.Caret << " " << c.Offset << " " << c.Count;
    EXPECT_EQ(svc->CaretPosition().X, c.CaretAfter);
  }
  svc->MoveCaret(-4);
  EXPECT_EQ(svc->CaretPosition().X, 0);
  svc->MoveCaret(99);
  EXPECT_EQ(svc->CaretPosition().X, 6);
  svc->SetCaretPosition(TTextCaret{-1, 5});
  EXPECT_EQ(svc->CaretPosition(), (TTextCaret{0, 0}));
}

TEST(TextService, LeavingTheControlEndsTheComposition) {
  TRecorder r;
  TOwned<TTextService> svc(Platform().CreateTextService(nullptr, &r));
  r.Svc = svc.get();
  svc->EnterControl();
  EXPECT_TRUE(svc->Entered());
  svc->StartComposition();
  svc->ChangeComposition(u"k", 1);
  svc->ExitControl();
  EXPECT_FALSE(svc->Entered());
  EXPECT_FALSE(svc->Composing());
  EXPECT_EQ(r.Calls.back(), "end");
  EXPECT_EQ(svc->MarkedText(), String());
}

}  // namespace
}  // namespace ht
