// The pointer cursors a control can show. A host without some of them maps
// the named cursors to its own.
#pragma once

namespace ht {

using TCursor = int;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crCross = 1;
inline constexpr TCursor crIBeam = 2;
inline constexpr TCursor crHelp = 3;
inline constexpr TCursor crHandPoint = 4;
inline constexpr TCursor crSizeWE = 5;
inline constexpr TCursor crSizeNS = 6;
inline constexpr TCursor crHSplit = 7;
inline constexpr TCursor crVSplit = 8;
inline constexpr TCursor crSizeNWSE = 9;
inline constexpr TCursor crSizeNESW = 10;

}  // namespace ht
