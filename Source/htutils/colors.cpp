/*
 * Turns colour text into 32-bit ARGB values and back, and does the arithmetic on such values. Text
 * is tried first as a "#" form, then, in the general reader only, as "rgba(", and last as a
 * keyword, named colour, system colour or bare hex digits. Named colours are found through a map
 * that exists only between InitColorTables and FreeColorTables. System colour names are searched
 * in a sorted table and resolved by the installed theme procedure. The default procedure reads a
 * process-wide table in 0x00BBGGRR order, so red and blue are swapped on the way to ARGB.
 */
#include "htutils/colors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "htdictionary/dictionary.h"
#include "htutils/stringparser.h"

namespace ht {

namespace {

// CSS extended colour keywords (SVG 1.1 names) without the "grey" spellings
// of the dark, dim and slate greys; stored lower case, alphabetical.
constexpr TColorPair kNamedColors[] = {
    {u"aliceblue", 0xF0F8FF},
    {u"antiquewhite", 0xFAEBD7},
    {u"aqua", 0x00FFFF},
    {u"aquamarine", 0x7FFFD4},
    {u"azure", 0xF0FFFF},
    {u"beige", 0xF5F5DC},
    {u"bisque", 0xFFE4C4},
    {u"black", 0x000000},
    {u"blanchedalmond", 0xFFEBCD},
    {u"blue", 0x0000FF},
    {u"blueviolet", 0x8A2BE2},
    {u"brown", 0xA52A2A},
    {u"burlywood", 0xDEB887},
    {u"cadetblue", 0x5F9EA0},
    {u"chartreuse", 0x7FFF00},
    {u"chocolate", 0xD2691E},
    {u"coral", 0xFF7F50},
    {u"cornflowerblue", 0x6495ED},
    {u"cornsilk", 0xFFF8DC},
    {u"crimson", 0xDC143C},
    {u"cyan", 0x00FFFF},
    {u"darkblue", 0x00008B},
    {u"darkcyan", 0x008B8B},
    {u"darkgoldenrod", 0xB8860B},
    {u"darkgray", 0xA9A9A9},
    {u"darkgreen", 0x006400},
    {u"darkkhaki", 0xBDB76B},
    {u"darkmagenta", 0x8B008B},
    {u"darkolivegreen", 0x556B2F},
    {u"darkorange", 0xFF8C00},
    {u"darkorchid", 0x9932CC},
    {u"darkred", 0x8B0000},
    {u"darksalmon", 0xE9967A},
    {u"darkseagreen", 0x8FBC8F},
    {u"darkslateblue", 0x483D8B},
    {u"darkslategray", 0x2F4F4F},
    {u"darkturquoise", 0x00CED1},
    {u"darkviolet", 0x9400D3},
    {u"deeppink", 0xFF1493},
    {u"deepskyblue", 0x00BFFF},
    {u"dimgray", 0x696969},
    {u"dodgerblue", 0x1E90FF},
    {u"firebrick", 0xB22222},
    {u"floralwhite", 0xFFFAF0},
    {u"forestgreen", 0x228B22},
    {u"fuchsia", 0xFF00FF},
    {u"gainsboro", 0xDCDCDC},
    {u"ghostwhite", 0xF8F8FF},
    {u"gold", 0xFFD700},
    {u"goldenrod", 0xDAA520},
    {u"gray", 0x808080},
    {u"green", 0x008000},
    {u"greenyellow", 0xADFF2F},
    {u"grey", 0x808080},
    {u"honeydew", 0xF0FFF0},
    {u"hotpink", 0xFF69B4},
    {u"indianred", 0xCD5C5C},
    {u"indigo", 0x4B0082},
    {u"ivory", 0xFFFFF0},
    {u"khaki", 0xF0E68C},
    {u"lavender", 0xE6E6FA},
    {u"lavenderblush", 0xFFF0F5},
    {u"lawngreen", 0x7CFC00},
    {u"lemonchiffon", 0xFFFACD},
    {u"lightblue", 0xADD8E6},
    {u"lightcoral", 0xF08080},
    {u"lightcyan", 0xE0FFFF},
    {u"lightgoldenrodyellow", 0xFAFAD2},
    {u"lightgray", 0xD3D3D3},
    {u"lightgreen", 0x90EE90},
    {u"lightgrey", 0xD3D3D3},
    {u"lightpink", 0xFFB6C1},
    {u"lightsalmon", 0xFFA07A},
    {u"lightseagreen", 0x20B2AA},
    {u"lightskyblue", 0x87CEFA},
    {u"lightslategray", 0x778899},
    {u"lightsteelblue", 0xB0C4DE},
    {u"lightyellow", 0xFFFFE0},
    {u"lime", 0x00FF00},
    {u"limegreen", 0x32CD32},
    {u"linen", 0xFAF0E6},
    {u"magenta", 0xFF00FF},
    {u"maroon", 0x800000},
    {u"mediumaquamarine", 0x66CDAA},
    {u"mediumblue", 0x0000CD},
    {u"mediumorchid", 0xBA55D3},
    {u"mediumpurple", 0x9370DB},
    {u"mediumseagreen", 0x3CB371},
    {u"mediumslateblue", 0x7B68EE},
    {u"mediumspringgreen", 0x00FA9A},
    {u"mediumturquoise", 0x48D1CC},
    {u"mediumvioletred", 0xC71585},
    {u"midnightblue", 0x191970},
    {u"mintcream", 0xF5FFFA},
    {u"mistyrose", 0xFFE4E1},
    {u"moccasin", 0xFFE4B5},
    {u"navajowhite", 0xFFDEAD},
    {u"navy", 0x000080},
    {u"oldlace", 0xFDF5E6},
    {u"olive", 0x808000},
    {u"olivedrab", 0x6B8E23},
    {u"orange", 0xFFA500},
    {u"orangered", 0xFF4500},
    {u"orchid", 0xDA70D6},
    {u"palegoldenrod", 0xEEE8AA},
    {u"palegreen", 0x98FB98},
    {u"paleturquoise", 0xAFEEEE},
    {u"palevioletred", 0xDB7093},
    {u"papayawhip", 0xFFEFD5},
    {u"peachpuff", 0xFFDAB9},
    {u"peru", 0xCD853F},
    {u"pink", 0xFFC0CB},
    {u"plum", 0xDDA0DD},
    {u"powderblue", 0xB0E0E6},
    {u"purple", 0x800080},
    {u"red", 0xFF0000},
    {u"rosybrown", 0xBC8F8F},
    {u"royalblue", 0x4169E1},
    {u"saddlebrown", 0x8B4513},
    {u"salmon", 0xFA8072},
    {u"sandybrown", 0xF4A460},
    {u"seagreen", 0x2E8B57},
    {u"seashell", 0xFFF5EE},
    {u"sienna", 0xA0522D},
    {u"silver", 0xC0C0C0},
    {u"skyblue", 0x87CEEB},
    {u"slateblue", 0x6A5ACD},
    {u"slategray", 0x708090},
    {u"snow", 0xFFFAFA},
    {u"springgreen", 0x00FF7F},
    {u"steelblue", 0x4682B4},
    {u"tan", 0xD2B48C},
    {u"teal", 0x008080},
    {u"thistle", 0xD8BFD8},
    {u"tomato", 0xFF6347},
    {u"turquoise", 0x40E0D0},
    {u"violet", 0xEE82EE},
    {u"wheat", 0xF5DEB3},
    {u"white", 0xFFFFFF},
    {u"whitesmoke", 0xF5F5F5},
    {u"yellow", 0xFFFF00},
    {u"yellowgreen", 0x9ACD32},
};
constexpr int kNamedColorCount = sizeof(kNamedColors) / sizeof(kNamedColors[0]);
// Stops the build when a row is added or lost without this number being changed on purpose.
static_assert(kNamedColorCount == 142);

// System colour names with their operating-system colour indexes, sorted by
// ordinal comparison for the binary search.
constexpr TColorPair kSystemColors[] = {
    {u"activeborder", 10},
    {u"activecaption", 2},
    {u"appworkspace", 12},
    {u"background", 1},
    {u"btnface", 15},
    {u"btnhighlight", 20},
    {u"btnshadow", 16},
    {u"btntext", 18},
    {u"buttonface", 15},
    {u"buttontext", 18},
    {u"c3ddkshadow", 21},
    {u"c3dface", 15},
    {u"c3dhighlight", 20},
    {u"c3dhilight", 20},
    {u"c3dlight", 22},
    {u"c3dshadow", 16},
    {u"canvas", 5},
    {u"canvastext", 8},
    {u"captiontext", 9},
    {u"desktop", 1},
    {u"field", 5},
    {u"fieldtext", 8},
    {u"gradientactivecaption", 27},
    {u"gradientinactivecaption", 28},
    {u"highlight", 13},
    {u"highlighttext", 14},
    {u"hotlight", 26},
    {u"inactiveborder", 11},
    {u"inactivecaption", 3},
    {u"inactivecaptiontext", 19},
    {u"infobk", 24},
    {u"infotext", 23},
    {u"menu", 4},
    {u"menubar", 30},
    {u"menuhighlight", 29},
    {u"menutext", 7},
    {u"scrollbar", 0},
    {u"window", 5},
    {u"windowframe", 6},
    {u"windowtext", 8},
};
// Bounds the binary search in FindSystemColor. A new row must go in at its sorted place, or the
// search can miss it and its neighbours.
constexpr int kSystemColorCount = sizeof(kSystemColors) / sizeof(kSystemColors[0]);

// The classic desktop scheme, 0x00BBGGRR by system colour index.
constexpr uint32_t kClassicSysColors[] = {
    0xC8D0D4,  //  0 scrollbar
    0xA56E3A,  //  1 background (desktop)
    0x6A240A,  //  2 active caption
    0x808080,  //  3 inactive caption
    0xC8D0D4,  //  4 menu
    0xFFFFFF,  //  5 window
    0x000000,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0xFFFFFF,  //  9 caption text
    0xC8D0D4,  // 10 active border
    0xC8D0D4,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x6A240A,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC8D0D4,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC8D0D4,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x404040,  // 21 3D dark shadow
    0xC8D0D4,  // 22 3D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
    0xB5B5B5,  // 25 (unassigned)
    0x800000,  // 26 hot-tracked item
    0xF0CAA6,  // 27 gradient of the active caption
    0xC0C0C0,  // 28 gradient of the inactive caption
    0xC56A31,  // 29 menu highlight
    0xC8D0D4,  // 30 menu bar
};

// Never null, because SetThemeColorPrc stores the default in place of null; FindSystemColor
// therefore calls the result without a test.
std::atomic<TThemeColorPrc> gThemeColorPrc{&DefaultThemeColor};
// Null before InitColorTables and after FreeColorTables, and every named-colour lookup answers 0
// in that time.
std::atomic<THtPointerDictionary*> gNamedColorMap{nullptr};

constexpr char16_t kHexDigits[] = u"0123456789abcdef";

// The -1 must be tested before the result is used as a digit, since ParseHashColor casts digits to
// unsigned.
inline int HexValue(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// Lower-cases a colour name into Buf; false when it is too long to be one.
bool LowerName(StringView Name, Char (&Buf)[40], StringView& Out) {
  // At most 39 characters pass. The longest name in either table has 23, so a refused name could
  // not have matched anyway.
  if (Name.size() >= sizeof(Buf) / sizeof(Buf[0])) return false;
  for (size_t i = 0; i < Name.size(); ++i) Buf[i] = AsciiLower(Name[i]);
  // Out points into the caller's Buf and is valid only as long as that array lives and is not
  // changed.
  Out = StringView(Buf, Name.size());
  return true;
}

// The "#" forms. Ex selects the CSS keyword variant (#aarrggbb, no #rgba).
// Only 3, 4 (not Ex), 6 and 8 digits make a colour.
uint32_t ParseHashColor(StringView S, bool Ex) {
  // L counts the leading "#", so each length tested below is one more than the number of digits.
  size_t L = S.size();
  // All characters after the first are checked before any is used, so the lambdas below never see
  // the -1 of HexValue.
  for (size_t i = 1; i < L; ++i)
    if (HexValue(S[i]) < 0) return clInvalid;
  auto d = [&](size_t i) { return static_cast<uint32_t>(HexValue(S[i])); };
  auto byte = [&](size_t i) { return d(i) << 4 | d(i + 1); };
  // Multiplying by 17 doubles a hex digit: 8 * 17 = 136 = 0x88. So "#f80" gives ff, 88 and 00,
  // which is 0xFFFF8800.
  if (L == 4) return 0xFF000000u | (d(1) * 17) << 16 | (d(2) * 17) << 8 | d(3) * 17;
  // The alpha digit comes last in the text but goes to the top byte: "#f808" gives 0x88FF8800.
  if (L == 5 && !Ex) return (d(4) * 17) << 24 | (d(1) * 17) << 16 | (d(2) * 17) << 8 | d(3) * 17;
  if (L == 7) return 0xFF000000u | byte(1) << 16 | byte(3) << 8 | byte(5);
  // The same eight digits mean different colours in the two variants: "#11223344" is 0x11223344
  // with Ex and 0x44112233 without it.
  if (L == 9) {
    if (Ex) return byte(1) << 24 | byte(3) << 16 | byte(5) << 8 | byte(7);
    return byte(7) << 24 | byte(1) << 16 | byte(3) << 8 | byte(5);
  }
  // A lone "#" also ends here, because the digit check has nothing to refuse.
  return clInvalid;
}

// A value on the 0-255 scale as a byte: clamped, halves to even.
uint32_t ScaledByte(double V) {
  if (!(V > 0)) return 0;  // also NaN
  if (V >= 255) return 255;
  // In the default rounding mode 127.5 becomes 128 and 126.5 becomes 126. V is below 255 here, so
  // the result fits a byte.
  return static_cast<uint32_t>(std::nearbyint(V));
}

int ClampByte(int V) { return V < 0 ? 0 : (V > 255 ? 255 : V); }

// One whole argument as the CSS tokenizer reads a number: an optional "-",
// digits with fraction and exponent, then an optional "%". The value is
// kept in single precision as a number token keeps it (0 beyond 1e38).
bool ReadNumberArgument(StringView A, float& V, bool& Percent) {
  // A must not be empty. ParseRgba only passes runs of at least one character.
  const Char c = A[0];
  // Sends names and "#" forms back to the caller, which then tries them as a colour.
  if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'.')) return false;
  // A sign or a point without any digit, such as "-" or ".", is not a number.
  if (std::none_of(A.begin(), A.end(), [](Char x) { return x >= u'0' && x <= u'9'; })) return false;
  TStringParser sp{String(A)};
  const double d = sp.ReadNumEx();
  Percent = sp.Current() == u'%';
  if (Percent) sp.Next();
  // The whole argument has to be used up; text left after the number or its "%" makes it no
  // number. V is not set in that case.
  if (!sp.Empty()) return false;
  // The limit lies below the largest float, about 3.4e38, so the cast stays in range. Infinity and
  // NaN fail the comparison and become 0 too.
  V = std::fabs(d) < 1e38 ? static_cast<float>(d) : 0.0f;
  return true;
}

// The first test takes in tabs, line breaks and all other control characters up to the blank.
bool IsArgumentSeparator(Char C) { return C <= u' ' || C == u',' || C == u'/'; }

// Declared ahead because ParseRgba and ParseColor call each other.
uint32_t ParseColor(StringView S, int Depth);

// "rgba(": the arguments up to the first ")" (or the end of the text),
// separated by commas, blanks or "/" as the CSS reader separates them.
uint32_t ParseRgba(StringView S, int Depth) {
  // ParseColor has already matched "rgba(", so the bracket is found and p starts at 5.
  size_t p = S.find(u'(') + 1;
  // Without a ")" find returns npos, and the minimum turns that into the end of the text. Anything
  // after the first ")" is ignored.
  const size_t end = std::min(S.find(u')', p), S.size());
  TRgbArguments args;
  while (p < end) {
    // A run of separators counts as one, so "1, 2" and "1 2" give the same two arguments.
    if (IsArgumentSeparator(S[p])) {
      ++p;
      continue;
    }
    size_t q = p;
    while (q < end && !IsArgumentSeparator(S[q])) ++q;
    const StringView a = S.substr(p, q - p);
    p = q;
    float v;
    bool percent;
    // v and percent are read only after a true result, since a refused argument may leave them
    // unset.
    if (ReadNumberArgument(a, v, percent))
      args.AddNumber(v, percent);
    else if (Depth > 0)
      // Nested functional forms are no colours here, which also bounds
      // the recursion on hostile text.
      args.AddInvalid();
    else
      args.AddColor(ParseColor(a, Depth + 1));
  }
  // Without an alpha argument the result has alpha 0: "rgba(255,0,0)" gives 0x00FF0000.
  return args.Result(false);
}

// What both readers share after their own forms: the keywords, named and
// system colours, and bare hex digits read as if they began with "#".
uint32_t WordColor(StringView S, int& IsSystemColor) {
  if (SameText(S, u"transparent")) return clTransparent;
  if (SameText(S, u"none")) return clNone;
  uint32_t c = FindNamedColor(S);
  // 0 can stand for "unknown" because a found name has alpha 0xFF; even black comes back as
  // 0xFF000000.
  if (c != 0) return c;
  c = FindSystemColor(S);
  // A theme procedure that answers 0 for an index makes the name look unknown here, and the
  // reading goes on below.
  if (c != 0) {
    IsSystemColor = 1;
    return c;
  }
  // Reached only when the theme procedure answered 0 for these names, as both are in the system
  // table. IsSystemColor then stays as the caller set it.
  if (SameText(S, u"window")) return 0xFFFFFFFF;
  if (SameText(S, u"windowtext")) return 0xFF000000;
  // "f80" is read as "#f80". Both readers pass false for Ex here, so eight bare digits end in the
  // alpha even for ParseHtmlColorEx.
  String h(u"#");
  h.append(S);
  return ParseHashColor(h, false);
}

// Depth is 0 for text from outside and 1 for an argument of "rgba(". The empty test must come
// first because S[0] is read next.
uint32_t ParseColor(StringView S, int Depth) {
  if (S.empty()) return clEmptyText;
  if (S[0] == u'#') return ParseHashColor(S, false);
  if (S.size() >= 5 && SameText(S.substr(0, 5), u"rgba(")) return ParseRgba(S, Depth);
  int isSystem = 0;
  return WordColor(S, isSystem);
}

}  // namespace

// A base colour is refused after another base or after any number. clTransparent is accepted as a
// base, clNone is not. FBad is never cleared, so one bad argument spoils the whole colour whatever
// follows.
void TRgbArguments::AddColor(uint32_t C) {
  if (FBase || FCount > 0 || C == clInvalid || C == clNone) {
    FBad = true;
    return;
  }
  FBase = true;
  FColor = C;
}

void TRgbArguments::AddNumber(float V, bool Percent) {
  // After a base colour there is room for the alpha only; otherwise for three channels and an
  // alpha.
  if (FCount >= (FBase ? 1 : 4)) {
    FBad = true;
    return;
  }
  const double v = V;
  // The first number after a base, or the fourth without one, is the alpha and replaces the top
  // byte. With the base 0xFF0000FF, 0.5 gives 127.5, rounded to 128, so the colour is 0x800000FF.
  // Channels are shifted in from the right instead: 255, 128, 0 builds 0xFF, 0xFF80, 0xFF8000.
  if (FBase || FCount == 3)
    FColor = (FColor & 0x00FFFFFF) | ScaledByte(Percent ? v * 255 / 100 : v * 255) << 24;
  else
    FColor = FColor << 8 | ScaledByte(Percent ? v * 255 / 100 : v);
  ++FCount;
}

uint32_t TRgbArguments::Result(bool OpaqueWithoutAlpha) const {
  if (FBad) return clInvalid;
  // A base without an alpha argument loses its own alpha unless the flag is set: "red" becomes
  // 0x00FF0000.
  if (FBase) return FCount == 1 || OpaqueWithoutAlpha ? FColor : FColor & 0x00FFFFFF;
  if (FCount == 4) return FColor;
  if (FCount == 3) return OpaqueWithoutAlpha ? FColor | 0xFF000000u : FColor;
  // Fewer than three channels, including no arguments at all.
  return clInvalid;
}

uint32_t ParseHtmlColor(StringView S) { return ParseColor(S, 0); }

uint32_t ParseHtmlColorEx(StringView S, int& IsSystemColor) {
  // Cleared before the early returns, so the caller gets a defined value on every path.
  IsSystemColor = 0;
  if (S.empty()) return clEmptyText;
  if (S[0] == u'#') return ParseHashColor(S, true);
  return WordColor(S, IsSystemColor);
}

// "none" does not count as a colour here. The answer needs the named-colour map and the theme
// procedure, so before InitColorTables only "transparent" and system names can pass.
bool IsColorKeyword(StringView Name) {
  return SameText(Name, u"transparent") || FindNamedColor(Name) != 0 || FindSystemColor(Name) != 0;
}

uint32_t FindNamedColor(StringView Name) {
  // The acquire pairs with the release in InitColorTables: a thread that sees the pointer also
  // sees the filled map.
  THtPointerDictionary* map = gNamedColorMap.load(std::memory_order_acquire);
  Char buf[40];
  StringView key;
  if (!map || !LowerName(Name, buf, key)) return 0;
  void* row = nullptr;
  if (!map->Find(key, row)) return 0;
  // row is the address of an element of kNamedColors, as InitColorTables stored it. The 0xFF alpha
  // keeps every found colour apart from the 0 for "unknown".
  return 0xFF000000u | static_cast<uint32_t>(static_cast<const TColorPair*>(row)->Color);
}

uint32_t FindSystemColor(StringView Name) {
  Char buf[40];
  StringView key;
  if (!LowerName(Name, buf, key)) return 0;
  // Bounds come from the table itself, so the search never leaves it.
  int lo = 0, hi = kSystemColorCount - 1;
  // "menu" is compared with rows 19, 29, 34 and 31 and found at row 32. Its index 4 then goes to
  // the theme procedure, and the default one answers 0xFFD4D0C8.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int cmp = key.compare(kSystemColors[mid].Name);
    if (cmp > 0) lo = mid + 1;
    else if (cmp < 0) hi = mid - 1;
    else return ThemeColorPrc()(kSystemColors[mid].Color);
  }
  return 0;
}

String ColorToHtml(uint32_t C) {
  uint32_t a = C >> 24;
  String r(u"#");
  r += ColorToHex6(C);
  // The alpha goes last, as ParseHtmlColor reads it: 0x80FF0000 becomes "#ff000080" and reads back
  // as the same value.
  if (a != 0xFF) {
    r += kHexDigits[a >> 4];
    r += kHexDigits[a & 15];
  }
  return r;
}

String ColorToHex6(uint32_t C) {
  String r(6, u'0');
  // Fills from the last digit to the first. Six rounds use up bits 0-23, so the alpha never shows.
  for (int i = 5; i >= 0; --i, C >>= 4) r[static_cast<size_t>(i)] = kHexDigits[C & 15];
  return r;
}

// The top byte of the result is 0 whatever C held. On the lower 24 bits the swap undoes itself:
// 0x112233 becomes 0x332211 and back.
uint32_t SwapRedBlue(uint32_t C) {
  return (C & 0xFF) << 16 | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

int32_t SysColorToRGB(int32_t C) {
  // 0xFF00000D is negative and has index 13, so the classic scheme gives 0x6A240A and ColorToARGB
  // makes 0xFF0A246A of it. An index outside the table gives black.
  if (C < 0) return static_cast<int32_t>(GetSysColor(C & 0xFF));
  return C;
}

uint32_t ColorToARGB(int32_t C) {
  return 0xFF000000u | SwapRedBlue(static_cast<uint32_t>(SysColorToRGB(C)));
}

uint32_t WinColorToAlphaColor(int32_t Color) { return ColorToARGB(Color); }

uint32_t MakeRGB(int R, int G, int B) {
  // Values outside 0-255 wrap instead of being clamped: 256 becomes 0. The alpha is left 0.
  return static_cast<uint32_t>(R & 0xFF) << 16 | static_cast<uint32_t>(G & 0xFF) << 8 |
         static_cast<uint32_t>(B & 0xFF);
}

int MulDiv(int A, int B, int C) {
  if (C == 0) return -1;
  int64_t p = static_cast<int64_t>(A) * B;
  int64_t q = p / C;
  int64_t r = p % C;
  // C++ division cuts towards zero, so q moves one step away from zero when the remainder is at
  // least half of C. 7 * 1 / 2 has q 3 and r 1 and gives 4; -7 * 1 / 2 gives -4.
  if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(C))) q += ((p < 0) != (C < 0)) ? -1 : 1;
  // -1 can also be a proper result, so it alone does not tell a caller that the call failed.
  if (q < INT32_MIN || q > INT32_MAX) return -1;
  return static_cast<int>(q);
}

uint32_t LightenColor(uint32_t C, int Percent) {
  // Only the low byte counts, so -1 acts as 255. Percentages above 100 overshoot, and ClampByte
  // holds the channel at 255.
  int pc = Percent & 0xFF;
  uint32_t r = C & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    int x = static_cast<int>((C >> shift) & 0xFF);
    // Moves the channel towards 255 by a share of the distance left: 100 at 50 percent adds 77.5,
    // rounded to 78, and gives 178. The alpha is kept.
    r |= static_cast<uint32_t>(ClampByte(x + MulDiv(255 - x, pc, 100))) << shift;
  }
  return r;
}

uint32_t DarkenColor(uint32_t C, int Percent) {
  int pc = Percent & 0xFF;
  uint32_t r = C & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    int x = static_cast<int>((C >> shift) & 0xFF);
    // Takes away a share of the channel itself: 101 at 50 percent loses 50.5, rounded to 51, and
    // leaves 50. Above 100 percent the clamp holds it at 0.
    r |= static_cast<uint32_t>(ClampByte(x - MulDiv(x, pc, 100))) << shift;
  }
  return r;
}

uint32_t ApplyOpacity(uint32_t C, float Factor) {
  if (std::fabs(Factor - 1.0f) <= 1e-6f) return C;
  // Written as a negated test so that NaN becomes 0 as well. With both limits applied the product
  // below stays within 0-255.
  if (!(Factor > 0)) Factor = 0;
  if (Factor > 1) Factor = 1;
  double a = static_cast<double>(C >> 24) * Factor;
  // Alpha 0xFF at a factor of 0.5 is 127.5 and becomes 0x80.
  return (C & 0x00FFFFFF) | static_cast<uint32_t>(std::nearbyint(a)) << 24;
}

THSVColor ColorToHSV(uint32_t C) {
  double R = (C >> 16) & 0xFF, G = (C >> 8) & 0xFF, B = C & 0xFF;
  double mx = std::max(R, std::max(G, B));
  double mn = std::min(R, std::min(G, B));
  double d = mx - mn;
  // Black has a maximum of 0, which must not be divided by. s and mx stay on the 0-255 scale until
  // the return.
  double s = mx == 0 ? 0 : d * 255 / mx;
  double h = 0;
  // Greys have d equal to 0, so skipping them avoids a division by zero and leaves their hue at 0.
  if (s != 0) {
    if (R == mx) h = (G - B) / d;
    else if (G == mx) h = (B - R) / d + 2;
    else h = (R - G) / d + 4;
  }
  double hue = h * 60;
  // Only the red case can be negative, when blue exceeds green: magenta gives -1, so -60 degrees,
  // which becomes 300.
  if (hue < 0) hue += 360;
  return {hue, s * 100 / 255, mx * 100 / 255};
}

namespace {
constexpr int kSysColorCount = static_cast<int>(sizeof(kClassicSysColors) / sizeof(uint32_t));
// The table GetSysColor answers from: the classic scheme until a back end
// feeds its theme's colours. Atomic words: set at start-up, read anywhere.
struct TSysColorTable {
  std::atomic<uint32_t> C[kSysColorCount];
  TSysColorTable() {
    for (int i = 0; i < kSysColorCount; ++i) C[i].store(kClassicSysColors[i], std::memory_order_relaxed);
  }
};
// Built on the first call, and the language makes that safe between threads. The colours can
// therefore be read without any start-up call, even while other globals are being built.
TSysColorTable& SysColorTable() {
  static TSysColorTable t;
  return t;
}
}  // namespace

uint32_t GetSysColor(int Index) {
  if (Index < 0 || Index >= kSysColorCount) return 0;
  return SysColorTable().C[Index].load(std::memory_order_relaxed);
}

void SetSysColor(int Index, uint32_t Color) {
  if (Index < 0 || Index >= kSysColorCount) return;
  // Keeping the top byte clear means a stored colour is never negative when SysColorToRGB returns
  // it as a signed value.
  SysColorTable().C[Index].store(Color & 0xFFFFFF, std::memory_order_relaxed);
}

// The entries are stored one by one, so a reader on another thread may see old and new colours
// mixed for a moment.
void ResetSysColors() {
  for (int i = 0; i < kSysColorCount; ++i) SysColorTable().C[i].store(kClassicSysColors[i], std::memory_order_relaxed);
}

// The alpha makes the answer nonzero for every index, so FindSystemColor never reports a listed
// name as unknown while this default is installed.
uint32_t DefaultThemeColor(int Index) { return 0xFF000000u | SwapRedBlue(GetSysColor(Index)); }

void SetThemeColorPrc(TThemeColorPrc Prc) {
  // Passing null brings back the default.
  gThemeColorPrc.store(Prc ? Prc : &DefaultThemeColor, std::memory_order_release);
}

TThemeColorPrc ThemeColorPrc() { return gThemeColorPrc.load(std::memory_order_acquire); }

const TColorPair* NamedColors() { return kNamedColors; }
int NamedColorCount() { return kNamedColorCount; }
const TColorPair* SystemColors() { return kSystemColors; }
int SystemColorCount() { return kSystemColorCount; }

void InitColorTables() {
  // A second call does nothing. The test and the store are separate steps, so this belongs in
  // single-threaded start-up.
  if (gNamedColorMap.load()) return;
  // Put receives a ready-made hash, which has to come from the same RSHash the map is built with.
  auto* map = new THtPointerDictionary(kNamedColorCount, PointerKeyField<&TColorPair::Name>(), RSHash);
  // Taken by reference because the map keeps the address of each row; the address of a loop copy
  // would dangle.
  for (const TColorPair& p : kNamedColors)
    map->Put(static_cast<int32_t>(RSHash(p.Name)), p.Name, const_cast<TColorPair*>(&p));
  // Published only after the last Put, so no lookup sees a half-filled map.
  gNamedColorMap.store(map, std::memory_order_release);
}

// The pointer is cleared before the map is deleted, so a repeated call is harmless and
// InitColorTables can build it again. No lookup may still be running, since it could hold the old
// pointer.
void FreeColorTables() { delete gNamedColorMap.exchange(nullptr); }

}  // namespace ht
