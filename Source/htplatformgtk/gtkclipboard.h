// The clipboard on GTK 3 ("CLIPBOARD" selection): the named formats are
// offered under MIME targets so other programs can read them, and what
// other programs offer reads back as those formats.
//
//   "HTML Format"       "HTML Format" (the payload, byte for byte, so our
//                       processes exchange it exactly) and "text/html" (the
//                       fragment alone, UTF-8); "text/html" of another
//                       program reads as a payload with an empty source
//   CF_UNICODETEXT,     GTK's text targets
//   CF_TEXT
//   "Rich Text Format"  "text/rtf", "application/rtf"
//   "MathML"            "application/mathml+xml"
//   "PNG" "JPEG" "GIF"  "image/png", "image/jpeg", "image/gif"
//   CF_DIB              "image/bmp" (with the 14-byte file header)
// Metafiles and the bitmap object have no target. Main thread only.
#pragma once

#include <memory>

#include "framework/clipboard.h"

namespace ht {

// The GTK clipboard back end; nullptr when GTK has no display.
std::unique_ptr<TClipboardStore> CreateGtkClipboard();

}  // namespace ht
