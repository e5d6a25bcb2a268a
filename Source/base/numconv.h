// Number text of the runtime: strict integer and float reading (bad text
// raises EConvertError with the runtime's message, never a silent 0) and
// float writing in the general, exponent, fixed, number and currency forms.
#pragma once

#include <cstdint>

#include "base/ustring.h"

namespace ht {

inline constexpr char16_t SInvalidBoolean[] = u"'%s' is not a valid boolean value";

// Decimal with an optional sign, or hexadecimal after "$", "x" or "0x";
// blanks before the number are skipped. A 32-bit result out of range raises.
bool TryStrToInt64(StringView S, int64_t& Value);
bool TryStrToInt(StringView S, int& Value);
int StrToInt(StringView S);
int64_t StrToInt64(StringView S);
int StrToIntDef(StringView S, int Default);
// The strict decimal integers of markup and style text: an optional sign
// and decimal digits filling S, nothing else (no blanks, no hexadecimal).
// The 64-bit form saturates past its range; the 32-bit form fails there.
bool TryDecimalToInt64(StringView S, int64_t& Value);
bool TryDecimalToInt(StringView S, int& Value);
// Blanks around the number allowed; the format settings' decimal separator.
bool TryStrToFloat(StringView S, double& Value);
double StrToFloat(StringView S);
double StrToFloatDef(StringView S, double Default);
// "True"/"False" in any case, or a number (non-zero is True).
bool StrToBool(StringView S);

enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General form with 15 significant digits: "NAN", "INF", "1.5", "1E20".
String FloatToStr(double Value);
String FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);

}  // namespace ht
