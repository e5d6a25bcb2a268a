/*
 * Chooses the font face for a text and derives the pixel metrics that layout reads. Added web font
 * bytes go into a store, which opens them in batches on the next lookup rather than on arrival. A
 * font under construction asks that store for a face first, then the system, then the substitution
 * table, and measures whichever it got. The face stays for the font's lifetime, so shaped glyph
 * runs can be cached per font. Store and cache each have their own mutex.
 */
#include "htcanvasfmx/fontfmx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/stream.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TDXCustomFont, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TDXCustomFontCollection, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TDXCustomFonts, TObject)
HT_IMPLEMENT_CLASS(THtFMXFontCollection, THtFontCollectionClassOf<THtFMXFontCollection>,
                   THtFontCollection)
HT_IMPLEMENT_CLASS(THtFontFMX, THtFontClassOf<THtFontFMX>, THtFont)

// --- Web fonts -------------------------------------------------------------------

TFontFacePtr TDXCustomFontCollection::FaceFor(StringView FontName, int Weight, bool Italic) const {
  TFontFacePtr best;
  int bestItalic = 0, bestDistance = 0;
  // FontList runs from the last registered font to the first: a later
  // font must be strictly worse to lose.
  for (size_t i = 0; i < FontList.size(); ++i) {
    // A null face marks bytes that did not open. Skipping it lets another font of the same name in
    // the batch be chosen instead.
    if (!Faces[i] || !SameText(FontList[i]->FontName, FontName)) continue;
    const TFaceMetrics& m = FaceMetrics(*Faces[i]);
    const int italic = m.Italic == Italic ? 0 : 1;
    const int distance = std::abs(m.WeightClass - Weight);
    // The italic flag outranks weight: for an upright 700, an upright 400 face (0, 300) beats an
    // italic 700 face (1, 0). Equal pairs keep the face already held, which is the later
    // registration.
    if (!best || italic < bestItalic || (italic == bestItalic && distance < bestDistance)) {
      best = Faces[i];
      bestItalic = italic;
      bestDistance = distance;
    }
  }
  return best;
}

TDXCustomFonts::~TDXCustomFonts() {
  std::lock_guard<std::mutex> guard(FSection);
  FontList.clear();
  CollectionList.clear();
}

void TDXCustomFonts::AddFontStream(const String& AFontName, TStream* AStream) {
  // The stream is read before the lock is taken, so a slow stream does not hold up lookups. A null
  // stream still registers the name, with an empty array.
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  if (AStream) {
    AStream->SetPosition(0);
    const int64_t size = std::max<int64_t>(0, AStream->Size());
    bytes->resize(static_cast<size_t>(size));
    int64_t got = 0;
    // Read may return fewer bytes than asked, so it is repeated until the size is reached or it
    // gives nothing more. The array is then cut to what arrived.
    while (got < size) {
      const int64_t n = AStream->Read(bytes->data() + got, size - got);
      if (n <= 0) break;
      got += n;
    }
    bytes->resize(static_cast<size_t>(got));
  }
  std::lock_guard<std::mutex> guard(FSection);
  TFontBytes data = bytes;
  for (auto it = FontList.rbegin(); it != FontList.rend(); ++it)
    if (*(*it)->FontData == *bytes) {
      data = (*it)->FontData;
      break;
    }
  auto font = std::make_unique<TDXCustomFont>();
  font->FontName = AFontName;
  font->FontData = std::move(data);
  FontList.push_back(std::move(font));
  // Set inside the lock: a lookup never meets a font without a batch.
  FUpdated = true;
}

bool TDXCustomFonts::HasFont(StringView FontName, TDXCustomFontCollection*& Collection) {
  Collection = nullptr;
  std::lock_guard<std::mutex> guard(FSection);
  // The new batch holds raw pointers to the fonts. They stay valid as FontList grows, because the
  // vector moves its unique_ptrs and not the fonts themselves.
  if (FUpdated) {
    auto batch = std::make_unique<TDXCustomFontCollection>();
    for (auto it = FontList.rbegin(); it != FontList.rend(); ++it) {
      TDXCustomFont* f = it->get();
      if (f->Collection) continue;
      f->Collection = batch.get();
      batch->FontList.push_back(f);
      batch->Faces.push_back(OpenFontBytes(f->FontData, 0));
    }
    CollectionList.push_back(std::move(batch));
    FUpdated = false;
  }
  // True means the name is registered, not that its face opened. The caller still has to check
  // what FaceFor returns.
  for (auto it = FontList.rbegin(); it != FontList.rend(); ++it)
    if (SameText((*it)->FontName, FontName)) {
      Collection = (*it)->Collection;
      return true;
    }
  return false;
}

int TDXCustomFonts::FontCount() {
  std::lock_guard<std::mutex> guard(FSection);
  return static_cast<int>(FontList.size());
}

int TDXCustomFonts::CollectionCount() {
  std::lock_guard<std::mutex> guard(FSection);
  return static_cast<int>(CollectionList.size());
}

TDXCustomFont* TDXCustomFonts::Font(int Index) {
  std::lock_guard<std::mutex> guard(FSection);
  return Index >= 0 && Index < static_cast<int>(FontList.size()) ? FontList[size_t(Index)].get()
                                                                  : nullptr;
}

void THtFMXFontCollection::AddFontStream(const String& AFamily, TStream* AStream) {
  TDXCustomFonts* store;
  {
    // This lock covers only the creation of the store, so two threads cannot each make one.
    // Reading the stream and adding the font run under the store's own rules.
    std::lock_guard<std::mutex> guard(FCreateLock);
    if (!FCustomFonts) FCustomFonts = std::make_unique<TDXCustomFonts>();
    store = FCustomFonts.get();
  }
  store->AddFontStream(AFamily, AStream);
}

// --- Fonts -----------------------------------------------------------------------

namespace {

struct TSubstitute {
  const char16_t* Asked;
  const char16_t* Used;
  TFontStretch Stretch;
};

const TSubstitute* FindSubstitute(StringView Family) {
  static const TSubstitute kTable[] = {{u"Helvetica", u"Arial", fsNormal},
                                       {u"serif", u"Times New Roman", fsNormal},
                                       {u"monospace", u"Courier New", fsNormal},
                                       {u"Arial Narrow", u"Arial", fsCondensed},
                                       {u"Arial Black", u"Arial", fsExpanded}};
  for (const auto& row : kTable)
    if (SameText(Family, row.Asked)) return &row;
  return nullptr;
}

}  // namespace

// The 400 and the upright flag are placeholders: the font constructor overwrites both with the
// requested style and keeps the family and stretch.
TFontRequest SubstituteFamily(StringView Family) {
  if (const TSubstitute* row = FindSubstitute(Family)) return TFontRequest{row->Used, 400, false, row->Stretch};
  return TFontRequest{u"Arial", 400, false, fsNormal};
}

bool HasSubstitute(StringView Family) { return FindSubstitute(Family) != nullptr; }

THtFontFMX::THtFontFMX(THtFontCollection* AOwner, const String& AFamily, float AHeight,
                       THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  const double h = TTextFont::UsableHeight(FHeight);
  TFontRequest request{RealName};
  // When several weight flags are set, bold wins over ultra light, and ultra light over light.
  request.Weight = FStyle.Contains(hfsBold)         ? 700
                   : FStyle.Contains(hfsUltraLight) ? 200
                   : FStyle.Contains(hfsLight)      ? 300
                                                    : 400;
  request.Italic = FStyle.Contains(hfsItalic);
  auto* owner = ObjectAs<THtFMXFontCollection>(AOwner);
  TDXCustomFontCollection* batch = nullptr;
  if (owner && owner->CustomFonts() && owner->CustomFonts()->HasFont(RealName, batch) && batch) {
    if (TFontFacePtr face = batch->FaceFor(RealName, request.Weight, request.Italic))
      FText = std::make_unique<TTextFont>(std::move(face), request, h);
    Custom = FText != nullptr;
  }
  // Reached without a web font under the name, or when none of its faces opened. FText must be set
  // before CalcMetrics, which dereferences it.
  if (!FText) {
    if (!FontFamilyPresent(RealName)) {
      TFontRequest used = SubstituteFamily(RealName);
      used.Weight = request.Weight;
      used.Italic = request.Italic;
      request = used;
      FSubstituted = true;
    }
    FText = std::make_unique<TTextFont>(request, h);
  }
  CalcMetrics();
}

THtFontFMX::~THtFontFMX() = default;

std::shared_ptr<const std::vector<TGlyphRun>> THtFontFMX::ShapeForDrawing(const String& Text, int Start, int Count,
                                                                          bool RTL) const {
  // Past this many the runs of texts no longer shown are dropped at once.
  constexpr size_t kMaxShaped = 4096;
  // The key is the text plus a tail of five characters: Start and Count as two 16-bit halves each,
  // then the direction. A Count of 70000 becomes 1 and 4464. The fixed tail length keeps different
  // requests from sharing a key.
  String key = Text;
  for (const int v : {Start, Count})
    key.append({static_cast<Char>(static_cast<uint32_t>(v) >> 16), static_cast<Char>(v & 0xFFFF)});
  key.push_back(RTL ? u'r' : u'l');
  {
    std::lock_guard<std::mutex> guard(FShapedLock);
    if (auto it = FShaped.find(key); it != FShaped.end()) return it->second;
  }
  auto runs = std::make_shared<std::vector<TGlyphRun>>();
  // Shaping runs outside the lock. Two threads may shape the same text at once; emplace keeps the
  // first entry and the other thread returns its own runs.
  FText->Shape(Text, Start, Count, RTL, *runs);
  std::lock_guard<std::mutex> guard(FShapedLock);
  // Callers hold the runs through shared_ptr, so clearing the map does not take them away from a
  // drawing in progress.
  if (FShaped.size() >= kMaxShaped) FShaped.clear();
  FShaped.emplace(std::move(key), runs);
  return runs;
}

void THtFontFMX::SetStyle(THtFontStyles Value) {
  if (Value == FStyle) return;
  THtFont::SetStyle(Value);
}

void THtFontFMX::CalcMetrics() {
  const double h = FText->Height();
  // Provisional values, kept only if the face has no usable metrics: a height of 16 gives a line
  // of 20, split 16 and 4.
  LineHeight = static_cast<float>(h * 1.25);
  Ascent = LineHeight * 0.8f;
  Descent = LineHeight * 0.2f;
  const TFaceMetrics& m = FText->Metrics();
  if (m.Usable) {
    const double u = m.UnitsPerEm;
    const double pt = h * 96 / 72;
    // Font units count upwards from the baseline, so the position is negated to give a distance
    // downwards.
    Underline = static_cast<float>(((-m.UnderlinePosition) - m.UnderlineThickness / 4) / u * pt);
    UnderlineHeight = static_cast<int>(
        std::clamp(std::trunc(m.UnderlineThickness / u * pt), 1.0, 1e6));
    // Ascent, descent and line gap each on whole pixels, as browsers lay
    // lines out: unrounded, a normal line of 16 px text is 18.4 px instead
    // of 18, and boxes drift apart line by line.
    Ascent = static_cast<float>(std::round(m.Ascent / u * h));
    Descent = static_cast<float>(std::round(m.Descent / u * h));
    // With 14.48, 3.39 and 0.52 px the parts round to 14, 3 and 1, a line of 18. A negative line
    // gap counts as 0.
    LineHeight = Ascent + Descent + static_cast<float>(std::round(std::max(0.0, m.LineGap / u * h)));
    StrikeoutPosition = static_cast<float>(m.StrikeoutPosition / u * h);
    Strike = static_cast<float>(std::max(1.0, m.StrikeoutSize / u * h));
    // A substitute keeps its own ascent and takes the rest of the line.
    if (FSubstituted) Descent = LineHeight - Ascent;
  } else {
    Underline = static_cast<float>(h / 10);
    // Heights below 16 would truncate to 0, hence the minimum of 1.
    UnderlineHeight = std::max(1, static_cast<int>(h / 16));
    StrikeoutPosition = static_cast<float>(h * 0.3);
    Strike = static_cast<float>(UnderlineHeight);
  }
  UnderlinePosition = Underline;
  UnderlineThikness = static_cast<float>(UnderlineHeight);
  auto width = [&](StringView s) {
    // Measure's result is in 64ths of a pixel, so 640 is a width of 10.
    return static_cast<float>(FText->Measure(s, 0, static_cast<int>(s.size())) / 64.0);
  };
  MinCharWidth = width(u"i");
  // Spaces are measured between letters and the letters subtracted: 31 for the spaced text and 23
  // for the plain one give (31 - 23) / 2 = 4.
  SpaceWidth = (width(u"H  H") - width(u"HH")) / 2;
  FixedCharWidth = width(u"W");
}

}  // namespace ht
