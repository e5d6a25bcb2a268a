// Undo and redo over random editing: from each starting document, seeded
// random operations in blocks of 25; undoing a block gives back the
// document before it, redoing it the document after it, and every state
// reads back unchanged. HT_EDIT_PROPERTY_OPS, HT_EDIT_PROPERTY_SEED and
// HT_EDIT_PROPERTY_BLOCK (1 finds the single command that is not exact)
// set a longer run.
#include <algorithm>
#include <cstdlib>
#include <random>

#include "edit_property.h"
#include "editor_test_util.h"

namespace ht::test {

namespace {

int EnvInt(const char* Name, int Default) {
  const char* v = std::getenv(Name);
  return v && *v ? std::atoi(v) : Default;
}

}  // namespace

class EditPropertyTest : public EditorTest, public ::testing::WithParamInterface<editproperty::TStartDocument> {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Every operation of a block stays undoable.
    limit = EditorHistoryLimit;
    EditorHistoryLimit = 1000;
    SetClipboard(nullptr);
    form->Show();
    editor->SetFocus();
  }
  void TearDown() override {
    EditorHistoryLimit = limit;
    SetClipboard(nullptr);
    EditorTest::TearDown();
  }
  void LoadStart() { Load(String(kFlat) + GetParam().Body + u"</body></html>"); }
  int limit = 30;
};

TEST_P(EditPropertyTest, UndoAndRedoOfEveryBlockAreExact) {
  const int ops = EnvInt("HT_EDIT_PROPERTY_OPS", 100);
  const uint32_t seed = static_cast<uint32_t>(EnvInt("HT_EDIT_PROPERTY_SEED", 114));
  LoadStart();
  std::mt19937 rng(seed);
  editproperty::TRun run(form.get(), editor, [&](uint32_t N) { return N ? rng() % N : 0; });
  const int block = EnvInt("HT_EDIT_PROPERTY_BLOCK", 25);
  for (int done = 0; done < ops; done += block)
    ASSERT_TRUE(run.Block(block)) << GetParam().Name << ", seed " << seed << ", block from operation " << done
                               << ":\n" << StringToUTF8(run.Failure());
}

// Past the history's limit, undoing every kept state lands on a document
// that existed during the run: each undo gives the body as it stood when
// its state was recorded (a command of two steps, such as typing over a
// selection, records the body between them too).
TEST_P(EditPropertyTest, OldestKeptStateIsADocumentThatExisted) {
  const uint32_t seed = static_cast<uint32_t>(EnvInt("HT_EDIT_PROPERTY_SEED", 114)) + 1;
  LoadStart();
  EditorHistoryLimit = 30;
  std::mt19937 rng(seed);
  editproperty::TRun run(form.get(), editor, [&](uint32_t N) { return N ? rng() % N : 0; });
  run.RecordSeen = true;
  run.Seen.push_back(run.Body());
  editor->fOnChange = [&](TObject*) { run.Seen.push_back(run.Body()); };
  ASSERT_TRUE(run.Block(60, false)) << GetParam().Name << ":\n" << StringToUTF8(run.Failure());
  editor->fOnChange = nullptr;
  for (int undone = 1; editor->CanUndo(); ++undone) {
    editor->Undo();
    ASSERT_NE(std::find(run.Seen.begin(), run.Seen.end(), run.Body()), run.Seen.end())
        << "undo " << undone << " gives a document never seen:\n" << StringToUTF8(run.Body()) << StringToUTF8(run.Log());
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, EditPropertyTest, ::testing::ValuesIn(editproperty::kStartDocuments),
                         [](const auto& Info) {
                           std::string n = Info.param.Name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

}  // namespace ht::test
