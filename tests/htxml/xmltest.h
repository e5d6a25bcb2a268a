// Shared helpers of the XML unit's tests.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "base/exceptions.h"
#include "base/ustring.h"

namespace ht {

inline void PrintTo(const String& S, std::ostream* OS) { *OS << '"' << StringToUTF8(S) << '"'; }

// The message of the exception F raises, "" when it raises none; the
// exception must be of class E.
template <class E>
String RaisedMessage(const std::function<void()>& F) {
  try {
    F();
  } catch (const E& e) {
    return e.Message();
  }
  return String();
}

// "a/x/x/...", a path of Steps steps.
inline String StepPath(int Steps) {
  String s = u"a";
  s.reserve(static_cast<size_t>(Steps) * 2);
  for (int i = 1; i < Steps; ++i) s += u"/x";
  return s;
}

}  // namespace ht
