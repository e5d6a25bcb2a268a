// What the parser has read, for tests and diagnostics.
#pragma once

#include <cstdint>

namespace ht {

// Characters of HTML this thread parsed into existing nodes (an element's
// inner or outer HTML set); tests compare it with the HTML an edit puts
// back to see that nothing is read twice.
std::int64_t FragmentCharsParsed();
// The HTML texts this thread parsed so, each one parse.
std::int64_t FragmentsParsed();

}  // namespace ht
