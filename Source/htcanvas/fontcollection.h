// The font cache of a canvas class (equal requests share one font object and
// its cache of measured widths) and the sorted list of a document's images
// by URL.
#pragma once

#include <vector>

#include "base/object.h"
#include "base/stream.h"
#include "base/ustring.h"
#include "htcanvas/attributes.h"
#include "htdictionary/dictionary.h"
#include "htutils/faststringlist.h"

namespace ht {

class THtCanvasClass;
class THtFontCollection;

class THtFontCollectionClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtFontCollection* Create(const THtCanvasClass* ACanvasClass, bool AShared) const = 0;
};
template <class T>
class THtFontCollectionClassOf : public THtFontCollectionClass {
 public:
  using THtFontCollectionClass::THtFontCollectionClass;
  THtFontCollection* Create(const THtCanvasClass* ACanvasClass, bool AShared) const override {
    return NewObject<T>(ACanvasClass, AShared);
  }
};

// The cache key of a font request: lower-case family, size with at most two
// decimals, the style without underline and strike-out as one character,
// then each feature, all separated by "|".
String FontCollectionKey(const String& Family, float Size, THtFontStyles Style,
                         const std::vector<String>& Features);

// Owns its fonts, keyed by each font's FFontKey.
class THtFontCollection : public THtObjectDictionary {
  HT_CLASS(THtFontCollection, THtFontCollectionClass)
 public:
  THtFontCollection(const THtCanvasClass* ACanvasClass, bool AShared);
  ~THtFontCollection() override;

  // The shared font for the request; its Style is set to the full style
  // asked for. The font belongs to the collection.
  virtual THtFont* GetFont(const String& Family, float Size, THtFontStyles Style,
                           const std::vector<String>& Features = {});
  // Passes an existing file to AddFontStream; a missing file does nothing.
  virtual void AddFontFile(const String& AFamily, const String& AFileName);
  // Font data for a family; kept by backends that render web fonts.
  virtual void AddFontStream(const String& AFamily, TStream* AStream);
  virtual void ResetFontData() {}
  virtual THtBytes FontDataBytes() { return THtBytes(); }

  // Adds the family of every cached font unless List already holds it.
  void GetFamilies(TStringList& List) const;

  const THtCanvasClass* CanvasClass() const { return FCanvasClass; }
  bool Shared() const { return FShared; }

 protected:
  const THtCanvasClass* FCanvasClass;
  bool FShared;
  THtObjectDictionary* FExtra;
  TObject* FFontData = nullptr;  // a backend's store of added font data
};

// The images a document has loaded, sorted by URL (case-insensitive); frees
// every image that is not Borrowed.
class THtImages : public TStringList {
 public:
  THtImages();
  ~THtImages() override;
  THtImage* FindImage(const String& Url) const;
};

}  // namespace ht
