/*
 * Runs the dialogs by asking the platform first; only when it declines does OnExecute, or Confirm
 * without a handler, decide. The open and save dialogs then complete a confirmed name with the
 * default extension. FilterPairs splits a filter string into description and pattern pairs.
 */
#include "framework/dialogs.h"

#include <algorithm>

#include "framework/forms.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TFileDialog, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TSaveDialog, TFileDialog)
HT_IMPLEMENT_SIMPLE_CLASS(TOpenDialog, TFileDialog)
HT_IMPLEMENT_SIMPLE_CLASS(TPageSetupDialog, TObject)

std::vector<TFilterPair> FilterPairs(const String& Filter) {
  std::vector<String> parts;
  size_t start = 0;
  // A trailing bar yields one more, empty part: "HTML|*.htm|" gives three parts, and the pairing
  // below drops the third.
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

void TFileDialog::ApplyDefaultExt() {
  if (DefaultExt.empty() || FileName.empty()) return;
  // Only the part after the last slash counts: with "htm", "/a.b/report" becomes
  // "/a.b/report.htm", while "/a.b/" and ".profile" stay as they are.
  const size_t slash = FileName.find_last_of(u'/');
  const size_t start = slash == String::npos ? 0 : slash + 1;
  if (start >= FileName.size() || FileName.find(u'.', start) != String::npos) return;
  FileName += DefaultExt[0] == u'.' ? DefaultExt : u"." + DefaultExt;
}

bool TSaveDialog::Execute() {
  bool confirmed = false;
  if (!Platform().ExecuteDialog(this, confirmed)) confirmed = OnExecute ? OnExecute(*this) : Confirm;
  if (confirmed) ApplyDefaultExt();
  return confirmed;
}

bool TOpenDialog::Execute() {
  bool confirmed = false;
  if (!Platform().ExecuteDialog(this, confirmed)) confirmed = OnExecute ? OnExecute(*this) : Confirm;
  if (confirmed) ApplyDefaultExt();
  return confirmed;
}

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  TModalResult r = mrCancel;
  if (!Platform().MessageBox(Msg, DlgType, Buttons, r)) return mrCancel;
  return r;
}

bool TPageSetupDialog::Execute() {
  bool confirmed = false;
  if (Platform().ExecuteDialog(this, confirmed)) return confirmed;
  return OnExecute ? OnExecute(*this) : Confirm;
}

}  // namespace ht
