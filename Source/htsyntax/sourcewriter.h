// The output of the token highlighters: every character of the source is
// written once, escaped, whether a token covers it or it lies between
// tokens (blanks a tokenizer skips), so the visible text is the source.
#pragma once

#include <algorithm>

#include "base/ustring.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"

namespace ht {

class TSourceWriter {
 public:
  // Done: 0-based offset of the first character not yet written.
  TSourceWriter(TFastString& AOut, const String& ACode, int Done)
      : Out(AOut), Code(ACode), FDone(std::min(Done, Length(ACode))) {}

  // The source from the first unwritten character up to To (0-based, not
  // included).
  void UpTo(int To) { Write(FDone, To); }
  // The source of a token, [From, To); text already written is skipped.
  void Write(int From, int To) {
    From = std::max(From, FDone);
    To = std::min(To, Length(Code));
    if (To <= From) return;
    Out.Add(HtmlEscape(Code.substr(static_cast<size_t>(From), static_cast<size_t>(To - From))));
    FDone = To;
  }
  // A token written in another form (a name) also counts as written.
  void Skip(int To) { FDone = std::max(FDone, std::min(To, Length(Code))); }

  TFastString& Out;

 private:
  const String& Code;
  int FDone;
};

}  // namespace ht
