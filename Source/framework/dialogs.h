// The open, save and page setup dialogs and the message box. Each asks the
// back end first (GTK shows its own dialog; headless answers what tests
// queued); otherwise it answers OnExecute's verdict, or Confirm without a
// handler, with the values the host set.
#pragma once

#include <functional>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "framework/forms.h"
#include "base/ustring.h"

namespace ht {

// What the open and save dialogs share.
class TFileDialog : public TObject {
  HT_SIMPLE_CLASS(TFileDialog)
 public:
  // Pairs of description and pattern, all separated by "|":
  // "HTML|*.htm|PDF|*.pdf". FilterIndex counts pairs from 1 (0 is taken
  // as 1).
  String Filter;
  int FilterIndex = 1;
  String FileName;
  String Title;
  // Added (with its dot) to a confirmed name whose last part has no
  // extension; ".htm" and "htm" alike.
  String DefaultExt;
  bool Confirm = true;

 protected:
  // The confirmed name with the default extension where it lacks one.
  void ApplyDefaultExt();
};

class TSaveDialog : public TFileDialog {
  HT_SIMPLE_CLASS(TSaveDialog)
 public:
  // True when the user confirmed; FileName is then the chosen file.
  virtual bool Execute();
  std::function<bool(TSaveDialog& Dialog)> OnExecute;
};

// Chooses an existing file; the name is set even when the user cancels
// (it is then the name the dialog started with).
class TOpenDialog : public TFileDialog {
  HT_SIMPLE_CLASS(TOpenDialog)
 public:
  virtual bool Execute();
  std::function<bool(TOpenDialog& Dialog)> OnExecute;
};

// The parts of a save dialog's Filter: description and pattern of each
// pair; an odd last part is dropped.
struct TFilterPair {
  String Description;
  String Pattern;
};
std::vector<TFilterPair> FilterPairs(const String& Filter);

// Paper size and margins in hundredths of a millimetre.
class TPageSetupDialog : public TObject {
  HT_SIMPLE_CLASS(TPageSetupDialog)
 public:
  virtual bool Execute();

  int PaperWidth = 21000;
  int PaperHeight = 29700;
  int MarginLeft = 2500, MarginTop = 2500, MarginRight = 2500, MarginBottom = 2500;
  int MinMarginLeft = 0, MinMarginTop = 0, MinMarginRight = 0, MinMarginBottom = 0;
  bool Confirm = true;
  std::function<bool(TPageSetupDialog& Dialog)> OnExecute;
};

// Shows a modal message box and answers the button chosen.
TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

}  // namespace ht
