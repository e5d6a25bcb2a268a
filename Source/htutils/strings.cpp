#include "htutils/strings.h"

namespace ht {

String TStrings::Text() const {
  String r;
  for (int i = 0; i < Count(); ++i) {
    r += Get(i);
    r += u'\n';
  }
  return r;
}

void TStrings::SetText(const String& Value) {
  BeginUpdate();
  try {
    Clear();
    size_t start = 0;
    for (size_t i = 0; i < Value.size(); ++i) {
      if (Value[i] != u'\r' && Value[i] != u'\n') continue;
      Add(Value.substr(start, i - start));
      if (Value[i] == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n') ++i;
      start = i + 1;
    }
    if (start < Value.size()) Add(Value.substr(start));
  } catch (...) {
    EndUpdate();
    throw;
  }
  // A SetText notifies even when the text was the same (one change).
  FPendingChange = true;
  EndUpdate();
}

void TStrings::Assign(const TStrings& Source) {
  if (&Source == this) return;
  BeginUpdate();
  try {
    Clear();
    for (int i = 0; i < Source.Count(); ++i) Add(Source.Get(i));
    FEncoding = Source.FEncoding;
  } catch (...) {
    EndUpdate();
    throw;
  }
  FPendingChange = true;
  EndUpdate();
}

void TStrings::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0 && FPendingChange) {
    FPendingChange = false;
    if (OnChange) OnChange(this);
  }
}

void TStrings::Changed() {
  if (FUpdateCount > 0) {
    FPendingChange = true;
    return;
  }
  if (OnChange) OnChange(this);
}

}  // namespace ht
