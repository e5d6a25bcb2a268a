// Key presses as the keyboard gives them, sent through the form's real
// routing (the headless platform splits each into a key-code and a
// character event for the focused control).
#pragma once

#include <vector>

#include "framework/framework.h"
#include "framework/headless.h"

namespace ht::test {

// One key press: the key, its modifiers, the text it types; RightAlt holds
// the right Alt key (AltGr) during it.
struct Press {
  uint16_t Key;
  TShiftState Shift;
  String Text;
  bool RightAlt = false;
};

// The presses that type S on a US layout.
inline std::vector<Press> Typed(const String& S) {
  std::vector<Press> r;
  for (Char c : S) {
    if (c >= u'a' && c <= u'z') r.push_back({uint16_t(c - u'a' + u'A'), {}, String(1, c)});
    else if (c >= u'A' && c <= u'Z') r.push_back({uint16_t(c), {ssShift}, String(1, c)});
    else if (c == u' ') r.push_back({vkSpace, {}, u" "});
    else r.push_back({0, {}, String(1, c)});
  }
  return r;
}

inline Press Ctrl(uint16_t Key) { return {Key, {ssCtrl}, String()}; }
inline Press CtrlShift(uint16_t Key) { return {Key, {ssCtrl, ssShift}, String()}; }
// Ctrl with the left Alt key.
inline Press CtrlAlt(uint16_t Key) { return {Key, {ssCtrl, ssAlt}, String()}; }
inline Press AltGr(uint16_t Key, const String& Text = String()) { return {Key, {ssCtrl, ssAlt}, Text, true}; }
inline Press Key(uint16_t K, TShiftState Shift = {}) { return {K, Shift, String()}; }

inline void SendPress(TCustomForm* Form, const Press& P) {
  if (P.RightAlt) HeadlessPlatform().KeyDown(Form, vkRMenu, 0, {ssCtrl});
  HeadlessPlatform().KeyPress(Form, P.Key, P.Shift, P.Text);
  if (P.RightAlt) HeadlessPlatform().KeyUp(Form, vkRMenu, 0, P.Shift);
}

}  // namespace ht::test
