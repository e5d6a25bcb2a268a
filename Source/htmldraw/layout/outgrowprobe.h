// A host that lays a page out only to learn whether it outgrows its view
// (a scrolling panel's layout in the whole width, which it lays out again
// in the width its vertical bar leaves when the page does outgrow it) may
// have the layout stop as soon as that is certain: the rest of that layout
// would be thrown away.
#pragma once

namespace ht {

class THtDocument;
class TElement;

// Thrown out of a layout under a probe once the page outgrows its height.
struct EPageOutgrows {};

// For the scope of one layout of Doc: that layout raises EPageOutgrows as
// soon as the page's content is certain to reach Height (document pixels). Probes do not nest.
class TOutgrowProbe {
 public:
  TOutgrowProbe(THtDocument* Doc, float Height);
  ~TOutgrowProbe();
  TOutgrowProbe(const TOutgrowProbe&) = delete;
  TOutgrowProbe& operator=(const TOutgrowProbe&) = delete;
};

// Called by the line placement with the flow owner whose content height
// reached FlowHeight: raises EPageOutgrows where Owner is the probed page's
// body and its content alone makes the page reach the probe's height.
void NoteFlowHeight(const TElement* Owner, float FlowHeight);

}  // namespace ht
