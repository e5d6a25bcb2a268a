/*
 * Gives the caption of a standard dialog button, from a fixed English table or from the current
 * platform back end.
 */
#include "framework/captions.h"

#include <iterator>

#include "framework/forms.h"

namespace ht {

String EnglishButtonCaption(TSystemButton Button) {
  // Indexed by TSystemButton, so the order must match the enum: sbClose is 7 and picks "Close".
  static const char16_t* const Names[] = {u"OK",  u"Cancel", u"Abort", u"Retry",     u"Ignore",  u"Yes",
                                          u"No",  u"Close",  u"Help",  u"Try Again", u"Continue"};
  return Button < std::size(Names) ? String(Names[Button]) : String();
}

String SystemButtonCaption(TSystemButton Button) { return Platform().ButtonCaption(Button); }

}  // namespace ht
