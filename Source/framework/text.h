// The framework's text engine: faces found through fontconfig or read from
// memory (FreeType), shaped by HarfBuzz and drawn through cairo.
//
// Faces are shared process-wide per font file (or byte array) and face
// index. HarfBuzz reads the same bytes through its OpenType functions with
// unhinted design advances at a scale of Round(height * 64), so every width
// is a multiple of 1/64 pixel and does not depend on the machine's font
// settings; cairo draws unhinted with grey anti-aliasing for the same
// reason.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "base/ustring.h"
#include "framework/graphtypes.h"

struct hb_font_t;

namespace ht {

class TCanvas;

// Makes the fontconfig configuration in FileName the process's own (the
// test suites pin their fonts this way). False when it cannot be loaded;
// the configuration in use then stays.
bool LoadFontConfiguration(const std::string& FileName);

// The families fontconfig lists, each once, in fontconfig's order.
std::vector<String> FontFamilyNames();

// The characters the family's face covers: the code points of fontconfig's
// character set for the family's best exact match (the regular upright
// face where there is one), ascending, supplementary planes included. A
// family fontconfig does not list (letter case ignored) raises EOSError
// with the system's "no such file" error and the family's name.
std::vector<uint32_t> FontFamilyCodePoints(StringView Family);

// The listed family that draws text asked for in Family: the family itself
// (letter case ignored) in the list's spelling, or for one of the three
// families with a metric-compatible face, that face when it is listed;
// empty when no listed family serves it.
String ServingFontFamily(StringView Family);

// A listed family serves it (ServingFontFamily is not empty).
bool FontFamilyPresent(StringView Family);

// OpenType width classes asked of fontconfig.
enum TFontStretch : uint8_t { fsCondensed = 3, fsNormal = 5, fsExpanded = 7 };

struct TFontRequest {
  String Family;
  int Weight = 400;  // OpenType weight
  bool Italic = false;
  TFontStretch Stretch = fsNormal;
};

// Design metrics of a face in font units.
struct TFaceMetrics {
  double UnitsPerEm = 0;
  double Ascent = 0;
  double Descent = 0;
  double LineGap = 0;
  double UnderlinePosition = 0;  // post table: negative below the baseline
  double UnderlineThickness = 0;
  double StrikeoutPosition = 0;  // above the baseline
  double StrikeoutSize = 0;
  int WeightClass = 400;
  bool Italic = false;
  // False when the numbers are absurd (no units per em, no height, or more
  // than 10 em): the face draws but its metrics are not used.
  bool Usable = false;
};

using TFontBytes = std::shared_ptr<const std::vector<uint8_t>>;

class TFontFace;
using TFontFacePtr = std::shared_ptr<TFontFace>;

// A face of a font file, kept for the life of the process; null when
// FreeType cannot open it.
TFontFacePtr OpenFontFile(const std::string& FileName, int Index);
// A face served from Bytes without a copy (the face keeps the array, and
// goes with its last user); null when FreeType cannot open them.
TFontFacePtr OpenFontBytes(const TFontBytes& Bytes, int Index);
const TFaceMetrics& FaceMetrics(const TFontFace& Face);
// The number of faces the process holds open (for tests of sharing).
int OpenFaceCount();
// The number of HarfBuzz shaping calls the process has made (for tests of
// the measuring caches).
uint64_t ShapingCount();

// One run of glyphs of one face, in visual order within the run.
struct TGlyphRun {
  int Face = 0;  // index into the font's faces
  int FirstChar = 0;  // 0-based index in the shaped text of the run's first character
  int CharCount = 0;
  bool RTL = false;
  int64_t Width = 0;  // 1/64 pixel
  std::vector<uint32_t> Glyphs;
  std::vector<int32_t> Advances;  // 1/64 pixel
  std::vector<int32_t> XOffsets, YOffsets;
  std::vector<uint32_t> Clusters;  // index in the shaped text
};

// A face (or a matched face with its fallback list) at a pixel height.
// Measuring and drawing may run on several threads at once.
class TTextFont {
 public:
  // The face fontconfig matches for the request; characters it lacks come
  // from the request's fallback list.
  TTextFont(const TFontRequest& Request, double Height);
  // A face of its own (a web font); characters it lacks come from the
  // system's fallback list for Fallback.
  TTextFont(TFontFacePtr Face, const TFontRequest& Fallback, double Height);
  ~TTextFont();
  TTextFont(const TTextFont&) = delete;
  TTextFont& operator=(const TTextFont&) = delete;

  // The height in use: 1 for one that is below 1 or not finite, at most
  // 65,536.
  static double UsableHeight(double Height);
  double Height() const { return FHeight; }
  const TFaceMetrics& Metrics() const;
  const TFontRequest& Request() const { return FRequest; }
  // The matched (or own) face's file, for tests; empty for bytes.
  const std::string& FileName() const;

  // Splits Count characters of Text from First (0-based) into runs of one
  // face and shapes each with the whole text as context: the characters
  // either side of the range are shaped with it, so kerning into them
  // counts, but only the range's own glyphs are returned. Lone surrogates
  // count as U+FFFD. RTL shapes every run right to left; otherwise each
  // run goes in the direction of its script.
  void Shape(StringView Text, int First, int Count, bool RTL, std::vector<TGlyphRun>& Runs) const;
  // The sum of the advances in 1/64 pixel.
  int64_t Measure(StringView Text, int First, int Count) const;
  // Draws shaped runs with the first run's origin at (X, Baseline); a run
  // of more than one glyph spaces its glyphs by LetterSpacing, and each run
  // moves right by its first character's position times LetterSpacing.
  // Text is the shaped text (it goes out with the glyphs).
  void Draw(TCanvas& Canvas, StringView Text, const std::vector<TGlyphRun>& Runs, double X,
            double Baseline, TAlphaColor Color, double Opacity, double LetterSpacing) const;

 private:
  struct TFaceUse;
  int FaceFor(uint32_t CodePoint) const;
  TFaceUse& Use(int Index) const;
  void LoadFallbacks() const;

  TFontRequest FRequest;
  double FHeight;
  int FSynthesis = 0;  // cairo-ft synthesis flags of the matched face
  mutable std::mutex FLock;
  mutable std::vector<std::unique_ptr<TFaceUse>> FFaces;  // [0] the primary face
  mutable std::vector<std::pair<std::string, int>> FFallbackFiles;
  mutable bool FFallbacksLoaded = false;
  // The glyph images and run masks of text drawn on image targets.
  struct TInkCache;
  std::unique_ptr<TInkCache> FInk;
};

// The glyph runs drawn so far from a kept mask (for tests).
uint64_t MaskedGlyphRunCount();
// The runs whose glyphs were composited one by one without cairo (for
// tests).
uint64_t DirectGlyphRunCount();
// Whether runs are drawn from kept masks (on by default; off, every run
// goes to cairo, for comparisons).
void KeepTextMasks(bool On);

}  // namespace ht
