// Pictures drawn from markup: an image whose bytes are SVG (or HTML) text
// holds the recorded drawing of that markup, laid out by a document of its
// own. The element classes of "svg" come from the SVG unit's registrations;
// without them the markup lays out as plain HTML.
#pragma once

#include "base/ustring.h"
#include "htcanvas/canvastypes.h"

namespace ht {

class THtImage;

// Whether bytes (or text) hold markup to render rather than an encoded
// picture: "<?" or "<s" at the start and more than five bytes.
bool IsRenderableMarkup(const THtBytes& Bytes);
bool IsRenderableMarkup(StringView Text);

// Fills Image with the recorded rendering of Text, or of Bytes read as
// UTF-8 when Text is empty. Its size becomes the rendered content's; a
// zero width or height counts as 1000. Safe on the loader thread: it
// touches no shared document, the process-wide caches it reaches take their
// locks, and off the main thread it measures with fonts of its own, which
// the picture keeps.
void RenderSvgImage(THtImage* Image, const THtBytes& Bytes, const String& Text);

}  // namespace ht
