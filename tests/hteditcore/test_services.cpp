// The editor's service variables: nil until filled, released in a fixed
// order, and the preview's two Show operations kept apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/hteditcore/hteditcore.h"

namespace ht {
namespace {

// The destructors of the three stubs below append here, so the order in which the services die can
// be read afterwards. It is shared by the whole namespace, so clear it before the step being
// measured.
std::vector<std::string> released;

struct TSpell : IHtLiveSpellChecker {
  ~TSpell() override { released.push_back("spell"); }
  bool CheckWord(const String&, const String&) override { return true; }
  std::vector<String> Suggest(const String&, const String&) override { return {}; }
  bool Autocorrect(const String&, String&, const String&) override { return false; }
  void AddWord(const String&) override {}
};

struct TPredictor : IHtWordPredictor {
  ~TPredictor() override { released.push_back("predictor"); }
  String Predict(const String&, const String&) override { return {}; }
  void Parse(const String&) override {}
  void SavetoStream(TStream&) override {}
  void SavetoFile(const String&) override {}
  void LoadfromStream(TStream&) override {}
  void LoadfromFile(const String&) override {}
};

struct TPreview : IHtPreview {
  ~TPreview() override { released.push_back("preview"); }
  std::vector<std::string> Calls;
  // A bare nullptr reaches this overload, since converting it to TObject* is a standard conversion
  // and beats building a String.
  void Show(TObject* ADocument, const String&, const String&, int, int) override {
    Calls.push_back(ADocument ? "document" : "nil document");
  }
  void Show(const String& AReport, const String&, const String&, int, int) override {
    // Copies UTF-16 units one by one into chars, which keeps the text intact for ASCII such as the
    // "r" used here.
    Calls.push_back("report " + std::string(AReport.begin(), AReport.end()));
  }
};

TEST(EditorServices, NilUntilFilledAndReleasedSpellPredictorPreview) {
  EXPECT_EQ(HtLiveSpellChecker, nullptr);
  EXPECT_EQ(HtWordPredictor, nullptr);
  EXPECT_EQ(HtPreview, nullptr);
  // Filled in the opposite order: the release order is the unit's own.
  auto preview = std::make_shared<TPreview>();
  // The typed pointer stays in the test because Calls is not reachable through the interface.
  HtPreview = preview;
  HtWordPredictor = std::make_shared<TPredictor>();
  HtLiveSpellChecker = std::make_shared<TSpell>();
  TObject doc;
  HtPreview->Show(&doc, u"", u"Print Preview", 1200, 800);
  HtPreview->Show(nullptr, u"", u"", 1, 1);
  HtPreview->Show(String(u"r"), u"", u"", 1, 1);
  EXPECT_EQ(preview->Calls, (std::vector<std::string>{"document", "nil document", "report r"}));
  // Drops the test's own reference. With it still held, the release would leave the preview alive
  // and "preview" would be missing from the list.
  preview.reset();
  released.clear();
  ReleaseEditorServices();
  EXPECT_EQ(released, (std::vector<std::string>{"spell", "predictor", "preview"}));
  EXPECT_EQ(HtLiveSpellChecker, nullptr);
  EXPECT_EQ(HtWordPredictor, nullptr);
  EXPECT_EQ(HtPreview, nullptr);
}

}  // namespace
}  // namespace ht
