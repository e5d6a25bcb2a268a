#include "framework/dialogs.h"

#include <algorithm>

#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TSaveDialog, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TPageSetupDialog, TObject)

std::vector<TFilterPair> FilterPairs(const String& Filter) {
  std::vector<String> parts;
  size_t start = 0;
  while (start <= Filter.size() && !Filter.empty()) {
    const size_t bar = Filter.find(u'|', start);
    parts.push_back(Filter.substr(start, bar == String::npos ? String::npos : bar - start));
    if (bar == String::npos) break;
    start = bar + 1;
  }
  std::vector<TFilterPair> r;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) r.push_back(TFilterPair{parts[i], parts[i + 1]});
  return r;
}

bool TSaveDialog::Execute() {
  bool confirmed = false;
  if (Platform().ExecuteDialog(this, confirmed)) return confirmed;
  return OnExecute ? OnExecute(*this) : Confirm;
}

bool TPageSetupDialog::Execute() {
  bool confirmed = false;
  if (Platform().ExecuteDialog(this, confirmed)) return confirmed;
  return OnExecute ? OnExecute(*this) : Confirm;
}

}  // namespace ht
