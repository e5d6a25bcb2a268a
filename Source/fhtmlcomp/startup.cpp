/*
 * Prepares the process for the HTML controls: it copies theme colours into the system colour
 * table, installs the procedure that reads them back, and registers the controls with the panel's
 * stored properties. A counter lets several users call start-up while only the first call does the
 * work.
 */
#include "fhtmlcomp/startup.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "fhtmlcomp/htlabel.h"
#include "fhtmlcomp/htmetro.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/components.h"
#include "base/reflection.h"
#include "framework/forms.h"
#include "htmlpars/node.h"
#include "htutils/colors.h"

namespace ht {

namespace {
std::atomic<int> gInitCount{0};

// The system colours a theme gives: window, window text, highlight,
// highlight text, button face, gray text, button text.
constexpr int kThemedSysColors[] = {5, 8, 13, 14, 15, 17, 18};
// The lines of a line list as a stored definition writes them.
std::vector<String> LinesOf(const TStrings* S) {
  std::vector<String> lines;
  for (int i = 0; i < S->Count(); ++i) lines.push_back(S->Get(i));
  return lines;
}

void SetLines(TStrings* S, const std::vector<String>& Lines) {
  S->BeginUpdate();
  S->Clear();
  for (const String& l : Lines) S->Add(l);
  S->EndUpdate();
}

// The panel's published properties, so that a stored window sets them.
void RegisterPanelRtti() {
  // The start-up count can return to zero and the start-up body run again; this flag still adds
  // the properties just once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterRtti<THtPanel>()
        .Property(u"HTML", TypeInfo<std::vector<String>>(), [](const THtPanel& P) { return LinesOf(P.HTML()); },
                  [](THtPanel& P, std::vector<String> V) { SetLines(P.HTML(), V); })
        .Property(u"Styles", TypeInfo<std::vector<String>>(), [](const THtPanel& P) { return LinesOf(P.Styles()); },
                  [](THtPanel& P, std::vector<String> V) { SetLines(P.Styles(), V); })
        .Property(u"ContentScale", TypeInfo<float>(), [](const THtPanel& P) { return P.ContentScale(); },
                  [](THtPanel& P, float V) { P.SetContentScale(V); })
        .Property(u"ScaleMin", TypeInfo<float>(), [](const THtPanel& P) { return P.ScaleMin(); },
                  [](THtPanel& P, float V) { P.SetScaleMin(V); })
        .Property(u"ScaleMax", TypeInfo<float>(), [](const THtPanel& P) { return P.ScaleMax(); },
                  [](THtPanel& P, float V) { P.SetScaleMax(V); });
  });
}

}  // namespace

uint32_t HtmlCompThemeColor(int Index) {
  // The OR forces full alpha: a converted 0x00336699 becomes 0xFF336699.
  return 0xFF000000u | ColorToARGB(static_cast<int32_t>(GetSysColor(Index)));
}

void HtmlCompStartup() {
  // fetch_add returns the count before the call, so the first caller sees 0 and goes on, the
  // second sees 1 and leaves.
  if (gInitCount.fetch_add(1) != 0) return;
  for (int index : kThemedSysColors) {
    uint32_t c = 0;
    if (Platform().SystemColor(index, c)) SetSysColor(index, c);
  }
  THtmlNode::SetThemeColorPrc(&HtmlCompThemeColor);
  RegisterControlClass<THtListBoxItem>();
  RegisterControlClass<THtLabel>();
  RegisterControlClass<THtPanel>();
  RegisterPanelRtti();
  RegisterControlClass<THtMetroPanel>();
}

// Nothing is unregistered. Each call must pair with an earlier start-up: from 0 it would leave -1,
// and the next start-up would then skip its work.
void HtmlCompShutdown() { gInitCount.fetch_sub(1); }

}  // namespace ht
