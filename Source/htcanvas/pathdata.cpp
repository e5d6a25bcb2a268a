// SVG path data of paths. The reader and printer of the path-data language
// are not built yet: Parse raises, and a custom path prints as the empty
// string.
#include "htcanvas/path.h"

namespace ht {

void THtPath::Parse(const String& s) {
  (void)s;
  throw ENotSupported(u"Path data reading is not available");
}

String THtCustomPath::AsString() const { return String(); }

}  // namespace ht
