// TBaseElementStyle: the computed style of one styled node. The fields here
// are those that lengths read (font size, zoom, the node); the cascade, the
// cached values and the property getters complete the class.
#pragma once

#include "base/object.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/measure.h"

namespace ht {

class TStyledHTMLNode;

class TBaseElementStyle : public TObject {
 public:
  TBaseElementStyle() = default;
  TBaseElementStyle(const TBaseElementStyle&) = delete;
  TBaseElementStyle& operator=(const TBaseElementStyle&) = delete;
  ~TBaseElementStyle() override = default;

  // The font size as a length bound to this style. Without a font-size
  // declaration: the tree parent style's IntFontSize in px (this style's own
  // on the root).
  TMeasure FontSize();

  TStyledHTMLNode* FElement = nullptr;  // the node this style belongs to
  // The node's font size in pixels: the base of em and of font-size
  // percentages.
  float IntFontSize = 0;
  float Zoom = 1.0f;  // CSS zoom
  // The dynamic and structural pseudo-classes now in force.
  TCSSPseudo CurrentPC;
};

}  // namespace ht
