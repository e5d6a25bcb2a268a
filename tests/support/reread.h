// A body's HTML as written, parsed again and written once more: equal to
// the body exactly when the reader rebuilds the tree it came from. Shared
// by the editor's property test and its fuzz targets.
#pragma once

#include "htmlpars/node.h"

namespace ht::test {

inline String Reread(const String& Body) {
  THtmlNode root;
  root.Parse(u"<html><body>" + Body + u"</body></html>");
  for (THtNode* n = root.NextNode(); n; n = n->NextNode())
    if (n->FTag == u"body") return static_cast<THtmlNode*>(n)->InnerHTML();
  return String();
}

}  // namespace ht::test
