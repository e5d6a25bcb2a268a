// Helpers the form elements share (forminputs.cpp, selectelements.cpp):
// where overlays live, how they are announced and freed.
#pragma once

#include "base/ustring.h"

namespace ht {

class TControl;
class TElement;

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

}  // namespace forms
}  // namespace ht
