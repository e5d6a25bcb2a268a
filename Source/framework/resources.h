// The program's named resources: bytes stored under a name and a type, as
// a program module carries them. Units register their embedded files at
// start-up; readers ask by name and type. Types are names ("PNG") or
// numbers (2 is a bitmap); both are compared without regard to case.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ustring.h"

namespace ht {

// Stores Bytes under (Name, Type), replacing an earlier entry.
void RegisterResource(StringView Name, StringView Type, std::vector<uint8_t> Bytes);
// Copies the bytes of (Name, Type) into Bytes; False when there is none.
bool FindResource(StringView Name, StringView Type, std::vector<uint8_t>& Bytes);
// Drops every resource (tests).
void ClearResources();

}  // namespace ht
