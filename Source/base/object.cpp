#include "base/object.h"

namespace ht {

const TClass* TObject::StaticClass() noexcept {
  static const TClass meta(u"TObject", nullptr);
  return &meta;
}

const TClass* TObject::ClassType() const noexcept { return StaticClass(); }

}  // namespace ht
