#include "htmlcss/elementstyle.h"

#include "htmlcss/stylednode.h"

namespace ht {

TMeasure TBaseElementStyle::FontSize() {
  TMeasure m;
  m.Init(this);
  const TBaseElementStyle* base = this;
  if (FElement && FElement->FParent && FElement->FParent->Is<TStyledHTMLNode>()) {
    if (const TBaseElementStyle* ps = static_cast<TStyledHTMLNode*>(FElement->FParent)->FStyle)
      base = ps;
  }
  m.SetPixels(base->IntFontSize);
  return m;
}

}  // namespace ht
