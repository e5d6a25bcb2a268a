// TTransform: the CSS transform list of an element with its origin, as the
// computed style decodes it. Arguments are lengths, angles and numbers bound
// to the style; translate percentages refer to the element's border box.
#pragma once

#include <cstdint>
#include <vector>

#include "base/enums.h"
#include "htmlcss/csstokenizer.h"
#include "htmlcss/measure.h"

namespace ht {

class TBaseElementStyle;

// A function name is found as "tt" + name, hyphens removed, any case.
HT_ENUM(TTransformType, uint8_t, ttNone, ttTranslate, ttTranslateX, ttTranslateY, ttTranslateZ, ttTranslate3d,
        ttRotate, ttRotateX, ttSkew, ttScale, ttScaleX, ttScaleY, ttMatrix)

struct TTransformItem {
  TTransformType Kind = ttNone;
  std::vector<TMeasure> Args;  // the function's arguments in order
};

struct TTransform {
  // Bases of horizontal / vertical translate percentages, refreshed by
  // TranslateX / TranslateY (the arguments they return point at them).
  float Width = 0;
  float Height = 0;
  std::vector<TTransformItem> Items;  // in written order
  TBaseElementStyle* Style = nullptr;
  TMeasure OriginX, OriginY;

  // Reads a transform list. The first function that is no transform type
  // ends it. translate and scale get their second argument when it is
  // missing: translate(10px) is (10px, 0), scale(2) is (2, 2).
  void Decode(TCSSTokenSequence& TS);
  // Reads transform-origin ("top left" puts the vertical word into OriginY).
  void DecodeOrigin(TCSSTokenSequence& TS);
  // Empties Items and binds both origins to Style with the number 0.
  void Clear();

  // The argument of that kind (nil when missing); with Add a missing one is
  // made. The pointers stay valid until Items next grows.
  TMeasure* TranslateX(bool Add);
  TMeasure* TranslateY(bool Add);
  TMeasure* ScaleX(bool Add);
  TMeasure* ScaleY(bool Add);
  TMeasure* Rotate(bool Add);
  TMeasure* RotateX(bool Add);

 private:
  TMeasure* Find(std::initializer_list<TTransformType> Kinds, TTransformType Second, TTransformType Make,
                 float Value, TMeasureUnit Unit, bool Add, int SecondIndex);
};

}  // namespace ht
