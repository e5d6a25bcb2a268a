/*
 * Caches fonts so that equal requests share one object, and finds a document's images by URL.
 * GetFont turns a request into a text key and looks it up; on a miss the canvas class's font class
 * builds the font. The key leaves out underline and strike-out, so GetFont writes the full style
 * into the shared font on each call, and a caller still holding that font sees the style of the
 * latest request.
 */
#include "htcanvas/fontcollection.h"

#include <memory>

#include "htcanvas/canvas.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtFontCollection, THtFontCollectionClassOf<THtFontCollection>,
                   THtObjectDictionary)

String FontCollectionKey(const String& Family, float Size, THtFontStyles Style,
                         const std::vector<String>& Features) {
  // Underline and strike-out are drawing attributes: fonts that differ only
  // in them share one object.
  Style.Exclude(hfsUnderline).Exclude(hfsStrikeOut);
  String key = FontNameLowerCase(Family);
  key += u'|';
  key += FloatToText(Size, 2);
  key += u'|';
  key += static_cast<Char>(Style.Bits().to_ulong());
  for (const String& f : Features) {
    key += u'|';
    key += f;
  }
  return key;
}

THtFontCollection::THtFontCollection(const THtCanvasClass* ACanvasClass, bool AShared)
    : THtObjectDictionary(1024, true, KeyFieldOffset<&THtFont::FFontKey>()),
      FCanvasClass(ACanvasClass),
      FShared(AShared),
      FExtra(new THtObjectDictionary(16, true, KeyFieldOffset<&THtFont::FFontKey>())) {}

THtFontCollection::~THtFontCollection() { delete FExtra; }

THtFont* THtFontCollection::GetFont(const String& Family, float Size, THtFontStyles Style,
                                    const std::vector<String>& Features) {
  const String key = FontCollectionKey(Family, Size, Style, Features);
  TObject* found = nullptr;
  THtFont* font;
  if (Find(key, found) && found) {
    font = static_cast<THtFont*>(found);
  } else {
    const THtCanvasClass* cc = FCanvasClass ? FCanvasClass : THtCanvas::StaticClass();
    THtFontStyles base = Style;
    base.Exclude(hfsUnderline).Exclude(hfsStrikeOut);
    // The font gets at most 31 characters of the name, but the key holds the whole name, so longer
    // names that differ further on still get separate fonts.
    std::unique_ptr<THtFont> f(cc->FontClass()->Create(this, Family.substr(0, 31), Size, base));
    // The dictionary reads the key from the font's own field, so it must be set before AddObject.
    f->SetFontKey(key);
    font = f.get();
    AddObject(f.release());
  }
  font->SetStyle(Style);
  return font;
}

void THtFontCollection::AddFontFile(const String& AFamily, const String& AFileName) {
  if (!FileExists(AFileName)) return;
  // The stream lives only until this method returns; an AddFontStream override must read what it
  // needs during the call.
  TFileStream stream(AFileName, fmOpenRead);
  AddFontStream(AFamily, &stream);
}

void THtFontCollection::AddFontStream(const String& AFamily, TStream* AStream) {
  (void)AFamily;
  (void)AStream;
}

void THtFontCollection::GetFamilies(TStringList& List) const {
  int pos = 0;
  while (TObject* o = Next(pos)) {
    const String& family = static_cast<THtFont*>(o)->Family();
    if (List.IndexOf(family) < 0) List.Add(family);
  }
}

THtImages::THtImages() {
  SetCaseSensitive(false);
  SetSorted(true);
}

THtImages::~THtImages() {
  for (int i = 0; i < Count(); ++i) {
    auto* img = static_cast<THtImage*>(GetObject(i));
    // An entry may hold no image, and a borrowed one has another owner.
    if (img && !img->Borrowed) delete img;
  }
}

THtImage* THtImages::FindImage(const String& Url) const {
  int index;
  if (!Find(Url, index)) return nullptr;
  return static_cast<THtImage*>(GetObject(index));
}

}  // namespace ht
