// TElementBackground: the background of an element as the computed style
// decodes it (image address, gradient with colour stops, repeat, origin,
// attachment, size and position).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/measure.h"

namespace ht {

HT_ENUM(TGradientDirection, uint8_t, gsTop, gsLeft, gsRight, gsBottom, gsTopLeft, gsTopRight,
        gsBottomLeft, gsBottomRight)
HT_ENUM(TBackgroundSize, uint8_t, bsAuto, bsSize, bsCover, bsContain)

// The angle of a direction in degrees.
float GradientDirectionAngle(TGradientDirection D);

struct TGradientStop {
  TMeasure Position;  // auto until placed
  uint32_t Color = 0;
};
using TGradientStops = std::vector<TGradientStop>;

struct TGradient {
  bool Radial = false;
  TMeasure CenterX, CenterY;
  TGradientDirection Direction = gsBottom;
  float Angle = 180;
  // Shared by reference when a gradient is copied.
  std::shared_ptr<TGradientStops> Stops;

  int StopCount() const { return Stops ? static_cast<int>(Stops->size()) : 0; }
};

class TElementBackground : public TObject {
  HT_SIMPLE_CLASS(TElementBackground)
 public:
  TElementBackground() = default;
  TElementBackground(const TElementBackground&) = delete;
  TElementBackground& operator=(const TElementBackground&) = delete;

  // Reads a background or background-image value from the cursor on.
  void Decode(TCSSTokenSequence& TS);
  // Copies everything but the image objects; the stop array is shared.
  void Assign(const TElementBackground* Source);
  // Empties Image, ImageKey and the gradient's stops.
  void Clear();

  String Image;  // image address, or a whole "data:" URL
  String ImageKey;
  TObject* ImageObject = nullptr;      // not owned
  TObject* PrevImageObject = nullptr;  // not owned
  TGradient Gradient;
  TBackgroundRepeat Repeat = brRepeat;
  TBackgroundOrigin Origin = boPaddingBox;
  TBackgroundAttachment Attachment = baScroll;
  TBackgroundSize SizeKind = bsAuto;
  TMeasure SizeWidth, SizeHeight;
  TMeasure PositionX, PositionY;
  String BaseURL;

 private:
  // False when a colour could not be read (a linear gradient then ends the
  // whole value).
  bool DecodeLinear(TCSSTokenSequence& TS);
  void DecodeRadial(TCSSTokenSequence& TS);
  // Reads stops up to ")"; False on a token that is no colour.
  bool DecodeStops(TCSSTokenSequence& TS);
  void NormaliseStops();
};

}  // namespace ht
