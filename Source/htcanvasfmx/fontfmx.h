// The screen canvas's fonts: THtFontFMX on the framework text engine, and
// the font collection that keeps a document's web fonts in memory.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "framework/text.h"
#include "htcanvas/attributes.h"
#include "htcanvas/fontcollection.h"

namespace ht {

class TDXCustomFontCollection;

// One added web font. Fonts with identical bytes share one array.
class TDXCustomFont : public TObject {
  HT_SIMPLE_CLASS(TDXCustomFont)
 public:
  String FontName;
  TFontBytes FontData;
  TDXCustomFontCollection* Collection = nullptr;  // the batch it joined; nil until then
};

// The fonts added between two lookups, with their faces made from the
// shared bytes when the batch is built. A font FreeType cannot open has no
// face and stays out of the batch's choices.
class TDXCustomFontCollection : public TObject {
  HT_SIMPLE_CLASS(TDXCustomFontCollection)
 public:
  std::vector<TDXCustomFont*> FontList;  // not owned
  std::vector<TFontFacePtr> Faces;        // parallel to FontList

  // The face for a family of this batch: the nearest weight class with a
  // matching italic flag, ties to the last registered; null when none of
  // its fonts under the name opened.
  TFontFacePtr FaceFor(StringView FontName, int Weight, bool Italic) const;
};

// The in-memory store of one font collection; may be used from several
// threads.
class TDXCustomFonts : public TObject {
  HT_SIMPLE_CLASS(TDXCustomFonts)
 public:
  TDXCustomFonts() = default;
  ~TDXCustomFonts() override;
  TDXCustomFonts(const TDXCustomFonts&) = delete;
  TDXCustomFonts& operator=(const TDXCustomFonts&) = delete;

  void AddFontStream(const String& AFontName, TStream* AStream);
  // Builds a batch of the fonts added since the last lookup, then looks the
  // name up (letter case ignored, the last registration wins).
  bool HasFont(StringView FontName, TDXCustomFontCollection*& Collection);

  int FontCount();
  int CollectionCount();
  TDXCustomFont* Font(int Index);

 private:
  std::mutex FSection;
  bool FUpdated = false;
  std::vector<std::unique_ptr<TDXCustomFont>> FontList;
  std::vector<std::unique_ptr<TDXCustomFontCollection>> CollectionList;
};

class THtFMXFontCollection : public THtFontCollection {
  HT_CLASS(THtFMXFontCollection, THtFontCollectionClass)
 public:
  using THtFontCollection::THtFontCollection;
  void AddFontStream(const String& AFamily, TStream* AStream) override;
  // Nil before the first added font.
  TDXCustomFonts* CustomFonts() const { return FCustomFonts.get(); }

 private:
  std::mutex FCreateLock;
  std::unique_ptr<TDXCustomFonts> FCustomFonts;
};

class THtFontFMX : public THtFont {
  HT_CLASS(THtFontFMX, THtFontClass)
 public:
  THtFontFMX(THtFontCollection* AOwner, const String& AFamily, float AHeight,
             THtFontStyles AStyle);
  ~THtFontFMX() override;

  // Only the style flags change: face, metrics and widths stay; underline
  // and strike-out are read from the flags when drawing.
  void SetStyle(THtFontStyles Value) override;

  const TTextFont& Text() const { return *FText; }
  // The glyph runs of Count characters from Start (0-based) of Text, as
  // TTextFont::Shape gives them, shaped once: a repaint draws the same
  // texts again. Text is the range with its context, which shaping reads.
  std::shared_ptr<const std::vector<TGlyphRun>> ShapeForDrawing(const String& Text, int Start, int Count,
                                                                bool RTL) const;
  // The family was missing and one of the substitution table was used.
  bool Substituted() const { return FSubstituted; }

  float Underline = 0;        // baseline down to the underline, pixels
  float Strike = 0;           // strike-out thickness, pixels
  float LineSpacing = 0;
  int UnderlineHeight = 1;    // whole pixels, at least 1

 private:
  void CalcMetrics();
  std::unique_ptr<TTextFont> FText;
  bool FSubstituted = false;
  mutable std::mutex FShapedLock;
  mutable std::unordered_map<String, std::shared_ptr<const std::vector<TGlyphRun>>> FShaped;
};

// The family and width asked of the system for a family it does not have.
TFontRequest SubstituteFamily(StringView Family);
// Whether the substitution table names a stand-in for Family (Arial for
// any family it does not name).
bool HasSubstitute(StringView Family);

}  // namespace ht
