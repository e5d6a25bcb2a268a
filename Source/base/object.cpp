#include "base/object.h"

#include <exception>

#include "base/asan.h"
#include "base/exceptions.h"


namespace ht {

const TClass* TObject::StaticClass() noexcept {
  static const TClass meta(u"TObject", nullptr);
  return &meta;
}

const TClass* TObject::ClassType() const noexcept { return StaticClass(); }

bool SecondFreeIsCaught() noexcept {
#ifdef HT_ASAN
  return true;
#else
  return false;
#endif
}

void FreeObject(TObject* Obj) {
  if (!Obj) return;
#ifdef HT_ASAN
  // Freed memory stays poisoned while it waits in the sanitizer's
  // quarantine: a second free is caught before the object is touched.
  if (__asan_address_is_poisoned(Obj)) AssertionFailure("base", __LINE__);
#endif
  Obj->BeginFree();
  // Destroy steps do not raise; one that does still leaves the object
  // freed, and the exception goes on from here.
  std::exception_ptr failure;
  try {
    Obj->BeforeDestruction();
  } catch (...) {
    failure = std::current_exception();
  }
  delete Obj;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ht
