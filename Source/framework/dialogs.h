// The save and page setup dialogs. Each asks the back end first (GTK shows
// its own dialog); without a native one it answers headless: OnExecute's
// verdict, or Confirm without a handler, with the values the host set.
#pragma once

#include <functional>
#include <vector>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class TSaveDialog : public TObject {
  HT_SIMPLE_CLASS(TSaveDialog)
 public:
  // True when the user confirmed; FileName is then the chosen file.
  virtual bool Execute();

  // Pairs of description and pattern, all separated by "|":
  // "HTML|*.htm|PDF|*.pdf". FilterIndex counts pairs from 1 (0 is taken
  // as 1).
  String Filter;
  int FilterIndex = 1;
  String FileName;
  String Title;
  bool Confirm = true;
  std::function<bool(TSaveDialog& Dialog)> OnExecute;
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

}  // namespace ht
