// The HTML of the print preview: a style block and a grid of page images,
// one sheet per 1, 2, 4 or 6 recorded pages of a paged document. The
// preview window loads it into its own document and supplies the images
// (each img's "src" is the page index).
#pragma once

#include "base/ustring.h"

namespace ht {

class THtDocument;

// One div per recorded page of PrintDoc, its size times Z, then the "</div>"
// that closes the preview's container.
String PreviewPagesHTML(THtDocument* PrintDoc, float Z);
// The whole preview at Zoom percent with HPages x VPages pages per sheet;
// empty without a document or recorded pages.
String GeneratePrintPreviewTemplate(THtDocument* PrintDoc, int Zoom, int HPages, int VPages, bool ColumnView);

}  // namespace ht
