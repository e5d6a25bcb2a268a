// Colours: 32-bit ARGB values (alpha 24-31, red 16-23, green 8-15, blue 0-7).
// Reading colour text from HTML attributes, CSS values and SVG attributes,
// writing it back, the named and system colour tables, and the small colour
// arithmetic of the editor, painting and toolbars. No function here raises.
#pragma once

#include <cstdint>

#include "base/ustring.h"

namespace ht {

// Values callers test for.
inline constexpr uint32_t clNone = 0x1FFFFFFF;         // the keyword "none"
inline constexpr uint32_t clInvalid = 0x00000001;      // text that is no colour
inline constexpr uint32_t clTransparent = 0x00FFFFFF;  // the keyword "transparent"
inline constexpr uint32_t clEmptyText = 0xFF000000;    // empty text: opaque black

struct TColorPair {
  StringView Name;  // lower case
  int32_t Color;    // 0x00RRGGBB for named colours, the system index otherwise
};

// Colour text to ARGB: names, system colour names, "#" hex forms, bare hex
// digits and the "rgba(" form; 1 for text that is no colour. Keywords and
// the function name are read without regard to ASCII case.
uint32_t ParseHtmlColor(StringView S);
// The CSS keyword variant: no "rgba(" form, "#aarrggbb" for eight digits;
// IsSystemColor is 1 when a system colour name answered, else 0.
uint32_t ParseHtmlColorEx(StringView S, int& IsSystemColor);
// 0xFF000000 or'ed with the named colour (ASCII case-insensitive); 0 when unknown.
uint32_t FindNamedColor(StringView Name);
// The theme colour of a system colour name (ASCII case-insensitive); 0 when unknown.
uint32_t FindSystemColor(StringView Name);
// A named colour, a system colour or "transparent" (ASCII case-insensitive).
bool IsColorKeyword(StringView Name);

// The arguments of an rgb() or rgba() colour, given one at a time: three
// channels (numbers 0-255 or percentages) and an optional alpha (a number
// 0-1 or a percentage), or a base colour and an optional alpha. The colour
// text reader and the CSS token reader both build their colours here, so
// they agree on every form; anything else is no colour.
class TRgbArguments {
 public:
  // A base colour (a name or hex); only the first argument may be one.
  void AddColor(uint32_t C);
  // Numbers arrive as the CSS tokenizer keeps them: single precision.
  void AddNumber(float V, bool Percent);
  // An argument that is neither.
  void AddInvalid() { FBad = true; }
  // The colour, or clInvalid. Without an alpha argument the channels are
  // opaque and a base colour keeps its own alpha when OpaqueWithoutAlpha is
  // set; otherwise the alpha is 0.
  uint32_t Result(bool OpaqueWithoutAlpha) const;

 private:
  uint32_t FColor = 0;
  int FCount = 0;  // numbers taken
  bool FBase = false;
  bool FBad = false;
};

// "#rrggbb" when opaque, otherwise "#rrggbbaa"; lower-case digits.
String ColorToHtml(uint32_t C);
// Six lower-case hex digits of bits 0-23.
String ColorToHex6(uint32_t C);
// An operating-system colour 0x00BBGGRR (negative: a system colour index in
// the low byte) to opaque ARGB.
uint32_t ColorToARGB(int32_t C);
// The same rule for painting: 0xFF00000D (negative, index 13) is the
// highlight colour that selected cells, images and the designer frame use.
uint32_t WinColorToAlphaColor(int32_t Color);
int32_t SysColorToRGB(int32_t C);
uint32_t SwapRedBlue(uint32_t C);
uint32_t MakeRGB(int R, int G, int B);
uint32_t LightenColor(uint32_t C, int Percent);
uint32_t DarkenColor(uint32_t C, int Percent);
// Alpha scaled by Factor (0..1), rounded half to even; C itself for 1.
uint32_t ApplyOpacity(uint32_t C, float Factor);

struct THSVColor {
  double Hue;         // degrees, [0, 360)
  double Saturation;  // percent
  double Value;       // percent
};
THSVColor ColorToHSV(uint32_t C);

// A * B / C in 64-bit arithmetic, rounded to nearest with halves away from
// zero; -1 when C is 0 or the result leaves the 32-bit range.
int MulDiv(int A, int B, int C);

// The classic system colour scheme, indexed as the operating system's colour
// indexes (0 scrollbar ... 30 menu bar); 0x00BBGGRR; 0 for unknown indexes.
uint32_t GetSysColor(int Index);
// Replaces one entry (0x00BBGGRR; the top byte is dropped); unknown indexes
// are ignored. Back ends feed their theme's colours through it.
void SetSysColor(int Index, uint32_t Color);
// Back to the classic scheme.
void ResetSysColors();

// The process-wide theme colour procedure: system colour index -> ARGB.
// The default answers from GetSysColor; the screen layer installs its own.
using TThemeColorPrc = uint32_t (*)(int Index);
void SetThemeColorPrc(TThemeColorPrc Prc);
TThemeColorPrc ThemeColorPrc();
uint32_t DefaultThemeColor(int Index);

// The tables, for tests and diagnostics.
const TColorPair* NamedColors();
int NamedColorCount();
const TColorPair* SystemColors();
int SystemColorCount();

// Start-up / shutdown of the named-colour map and the theme procedure.
void InitColorTables();
void FreeColorTables();

}  // namespace ht
