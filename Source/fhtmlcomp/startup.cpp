#include "fhtmlcomp/startup.h"

#include <atomic>

#include "fhtmlcomp/htlabel.h"
#include "fhtmlcomp/htmetro.h"
#include "fhtmlcomp/htpanel.h"
#include "framework/components.h"
#include "framework/forms.h"
#include "htmlpars/node.h"
#include "htutils/colors.h"

namespace ht {

namespace {
std::atomic<int> gInitCount{0};

// The system colours a theme gives: window, window text, highlight,
// highlight text, button face, gray text, button text.
constexpr int kThemedSysColors[] = {5, 8, 13, 14, 15, 17, 18};
}  // namespace

uint32_t HtmlCompThemeColor(int Index) {
  return 0xFF000000u | ColorToARGB(static_cast<int32_t>(GetSysColor(Index)));
}

void HtmlCompStartup() {
  if (gInitCount.fetch_add(1) != 0) return;
  for (int index : kThemedSysColors) {
    uint32_t c = 0;
    if (Platform().SystemColor(index, c)) SetSysColor(index, c);
  }
  THtmlNode::SetThemeColorPrc(&HtmlCompThemeColor);
  RegisterControlClass<THtListBoxItem>();
  RegisterControlClass<THtLabel>();
  RegisterControlClass<THtPanel>();
  RegisterControlClass<THtMetroPanel>();
}

void HtmlCompShutdown() { gInitCount.fetch_sub(1); }

}  // namespace ht
