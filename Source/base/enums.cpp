/*
 * Splits the stringized value list of an HT_ENUM into a table, then maps ordinals to names and
 * back by position in it.
 */
#include "base/enums.h"

namespace ht {

TEnumNames::TEnumNames(const char* StringizedValues, int Count) {
  FNames.reserve(static_cast<size_t>(Count));
  String cur;
  for (const char* p = StringizedValues;; ++p) {
    if (*p == ',' || *p == '\0') {
      // In "a, b" the second name starts with a space, trimmed here; the terminator closes the
      // last name.
      FNames.push_back(Trim(cur));
      cur.clear();
      if (*p == '\0') break;
    } else {
      cur += static_cast<Char>(static_cast<unsigned char>(*p));
    }
  }
}

const String& TEnumNames::Name(int Ordinal) const {
  // Static, as a reference to it is returned.
  static const String empty;
  if (Ordinal < 0 || Ordinal >= Count()) return empty;
  return FNames[static_cast<size_t>(Ordinal)];
}

int TEnumNames::IndexOf(StringView Name) const {
  // Most names differ in length: those are passed over without a call.
  for (int i = 0; i < Count(); ++i) {
    const String& n = FNames[static_cast<size_t>(i)];
    if (n.size() == Name.size() && SameText(n, Name)) return i;
  }
  return -1;
}

}  // namespace ht
