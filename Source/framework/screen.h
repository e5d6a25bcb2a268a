// The screen: size, displays, pointer position and scale. Back ends and
// tests set them; everything else reads.
#pragma once

#include <vector>

#include "framework/graphtypes.h"

namespace ht {

class TScreen {
 public:
  // Device pixels per logical pixel of the screen.
  static double Scale();
  static void SetScale(double Value);
  // Logical pixels.
  static TPointD Size();
  static void SetSize(double Width, double Height);
  static int DisplayCount();
  static TRectD Displays(int Index);
  static void SetDisplays(const std::vector<TRectD>& Value);
  // Of the display list: the display holding P, else the one nearest to
  // it; the screen's size at (0, 0) without displays. Platform() answers
  // DisplayFromPoint through the window system where it has one.
  static TRectD DisplayAt(const TPointD& P);
  // The pointer in screen coordinates.
  static TPointD MousePos();
  static void SetMousePos(const TPointD& Value);
};

}  // namespace ht
