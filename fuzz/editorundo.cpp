// Fuzz target of undo and redo over the whole editing set: the input's
// first byte picks a starting document, the rest drives random editing
// operations (typing, Enter, Backspace, Delete, selections typed over,
// formatting, lists, paste, tables, block commands, the key map) in two
// blocks of 4. Undoing a block must give back the body before it, redoing
// it the body after it; every state must be a tree that reads back
// unchanged, and no exception may escape a command.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's plain schedule (exitleakcheck.h).
#define HT_FUZZ_PLAIN_SCHEDULE
#include "editorfuzz.h"
#include "framework/inputstate.h"
#include "htmledit/edit_property.h"

using namespace ht;
using namespace ht::editorfuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  StartOnce();
  static const bool limit = [] {
    EditorHistoryLimit = 1000;
    return true;
  }();
  (void)limit;
  if (Size < 2) return 0;
  InputState().Reset();
  SetClipboard(nullptr);
  TInput in{Data, Size};
  const auto& start = test::editproperty::kStartDocuments[in.Next() % std::size(test::editproperty::kStartDocuments)];

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  form->Show();
  ed->HTML()->SetText(String(u"<html><body>") + start.Body + u"</body></html>");
  ed->SetFocus();
  // Each operation reads two bytes at most; the run ends with the input.
  test::editproperty::TRun run(form.get(), ed, [&](uint32_t N) -> uint32_t {
    if (N <= 1) return 0;
    return N <= 256 ? in.Next() % N : in.Next16() % N;
  });
  // Every operation is undone and redone as well, three editor commands
  // with a relayout each, and checked by reading the body back: a run keeps
  // to two blocks of 4 operations (the second starting from an edited
  // page). A fault of undo shows in the few operations that set it up, and
  // libFuzzer joins and lengthens what it finds: short runs let it try
  // eight times as many of them.
  for (int blocks = 0; in.More() && blocks < 2; ++blocks)
    if (!run.Block(4)) {
      std::fprintf(stderr, "start %s:\n%s\n", start.Name, StringToUTF8(run.Failure()).c_str());
      std::abort();
    }
  SetClipboard(nullptr);
  InputState().Reset();
  return 0;
}
