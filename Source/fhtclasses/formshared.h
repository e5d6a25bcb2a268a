// Helpers the form elements share (forminputs.cpp, selectelements.cpp):
// where overlays live, how they are announced and freed.
#pragma once

#include <cstdint>

#include "base/ustring.h"
#include "htutils/geometry.h"

namespace ht {

class TControl;
class TCSSStyleSheet;
class TElement;
struct THtDrawInfo;

namespace forms {

// The surface's scale factor (1 without a surface).
float SurfaceScale(const TElement* E);
// THtCanvas.Scale of the document's surface: V in whole device pixels.
int ScaleToSurface(const TElement* E, float V);
// The host control that overlays of E are made on; nil when the document
// has none, the host is in design state, or (unless AllowPaged) the
// document is paged.
TControl* OverlayHost(const TElement* E, bool AllowPaged);
// Calls the document's OnCreateControl with E and the new control C.
void Announce(TElement* E, TControl* C);
// Unhooks every event of the overlay and frees it; C becomes nil.
void DropOverlay(TControl*& C);
// Shows a hidden control of a visible element and hides the control of a
// hidden one; False without a control.
bool FollowVisibility(TElement* E, TControl* C, bool Visible);
// A whole number in the 32-bit range (blanks around allowed).
bool ReadInt(const String& S, int& V);
// The element is laid out and shown.
bool ElementVisible(TElement* E);

// Where no overlay shows a control (no host control, a host in design
// state, or paper), the element draws the control's face itself.
// C: the element's overlay, nil when none was made.
bool DrawsItself(const TElement* E, const TControl* C);
// A control drawn by its element gets a thin gray frame when its style
// gives none and "border" is not "0"; the declaration takes effect in this
// pass. OverlayOnPaper: the element makes overlays on paged documents too.
void FrameWhenDrawn(TElement* E, TCSSStyleSheet* Styles, bool OverlayOnPaper);
// Draws one line of a drawn control's text at R, clipped to Clip (both in
// surface coordinates), in the element's font.
void DrawControlText(TElement* E, const String& Text, const TRectF& R, const TRectF& Clip, uint32_t Color);
// The element's content box on the surface, moved by the paint offsets.
TRectF ContentOnSurface(TElement* E, const THtDrawInfo& DI);

}  // namespace forms
}  // namespace ht
