#include "framework/text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ot.h>
#include <hb.h>
#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>

#include "base/exceptions.h"
#include "framework/canvas.h"

namespace ht {

namespace {

// FreeType's library object is not thread-safe: faces are made and freed
// (and tables read) under this lock.
std::mutex& FreeTypeLock() {
  static std::mutex lock;
  return lock;
}

FT_Library FreeTypeLibrary() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Fontconfig calls go through one lock as well: the configuration can be
// replaced while other threads match.
std::mutex& FontconfigLock() {
  static std::mutex lock;
  return lock;
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

struct TFamilyList {
  bool Loaded = false;
  std::vector<String> Names;
  std::vector<std::string> Lower;  // UTF-8, ASCII letters lowered
};

TFamilyList& Families() {
  static TFamilyList list;
  return list;
}

// With the fontconfig lock held.
void LoadFamilies() {
  TFamilyList& f = Families();
  if (f.Loaded) return;
  f.Loaded = true;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* fam = nullptr;
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &fam) == FcResultMatch; ++n) {
        std::string lower = LowerAscii(reinterpret_cast<const char*>(fam));
        if (std::find(f.Lower.begin(), f.Lower.end(), lower) != f.Lower.end()) continue;
        f.Lower.push_back(lower);
        f.Names.push_back(UTF8ToString(reinterpret_cast<const char*>(fam)));
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
}

// With the fontconfig lock held: the family's place in the list, or -1.
int ListedIndex(const std::string& Lower) {
  const TFamilyList& f = Families();
  const auto it = std::find(f.Lower.begin(), f.Lower.end(), Lower);
  return it == f.Lower.end() ? -1 : static_cast<int>(it - f.Lower.begin());
}

// A lone surrogate would make HarfBuzz and the UTF-8 text disagree about
// the characters: each becomes U+FFFD.
String FixSurrogates(StringView S) {
  String r(S);
  for (size_t i = 0; i < r.size(); ++i) {
    const Char c = r[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < r.size() && r[i + 1] >= 0xDC00 && r[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      r[i] = 0xFFFD;
    }
  }
  return r;
}

bool IsSfnt(const std::vector<uint8_t>& B) {
  if (B.size() < 4) return false;
  const uint32_t tag = uint32_t(B[0]) << 24 | uint32_t(B[1]) << 16 | uint32_t(B[2]) << 8 | B[3];
  return tag == 0x00010000 || tag == 0x4F54544F /* OTTO */ || tag == 0x74727565 /* true */ ||
         tag == 0x74746366 /* ttcf */;
}

}  // namespace

// --- Faces ----------------------------------------------------------------------

// The FreeType face with the bytes it reads; freed under the FreeType lock
// once neither the face object nor cairo holds it.
struct TFaceData {
  FT_Face Face = nullptr;
  TFontBytes Bytes;
  ~TFaceData() {
    std::lock_guard<std::mutex> guard(FreeTypeLock());
    if (Face) FT_Done_Face(Face);
  }
};

class TFontFace {
 public:
  ~TFontFace() {
    for (cairo_font_face_t* f : FCairo)
      if (f) cairo_font_face_destroy(f);
    if (HbFace) hb_face_destroy(HbFace);
  }
  // The cairo face with the synthesis flags (made on first use).
  cairo_font_face_t* Cairo(int Synthesis);

  std::shared_ptr<TFaceData> Data;
  hb_face_t* HbFace = nullptr;
  TFaceMetrics Metrics;
  std::string FileName;

 private:
  std::mutex FLock;
  cairo_font_face_t* FCairo[4] = {};
};

namespace {

const cairo_user_data_key_t kFaceDataKey = {};

void ReleaseFaceData(void* P) { delete static_cast<std::shared_ptr<TFaceData>*>(P); }

// Tables of a face HarfBuzz cannot read in place (WOFF, WOFF2): FreeType
// has them unpacked.
hb_blob_t* ReferenceTable(hb_face_t*, hb_tag_t Tag, void* UserData) {
  auto* data = static_cast<TFaceData*>(UserData);
  std::lock_guard<std::mutex> guard(FreeTypeLock());
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(data->Face, Tag, 0, nullptr, &length) != 0 || length == 0) return nullptr;
  auto* buf = static_cast<FT_Byte*>(malloc(length));
  if (!buf) return nullptr;
  if (FT_Load_Sfnt_Table(data->Face, Tag, 0, buf, &length) != 0) {
    free(buf);
    return nullptr;
  }
  return hb_blob_create(reinterpret_cast<const char*>(buf), static_cast<unsigned>(length),
                        HB_MEMORY_MODE_WRITABLE, buf, free);
}

TFaceMetrics ReadMetrics(FT_Face F) {
  TFaceMetrics m;
  m.UnitsPerEm = F->units_per_EM;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(F, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(F, FT_SFNT_HHEA));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(F, FT_SFNT_POST));
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;
  if (os2) {
    if (os2->fsSelection & 0x80) {
      m.Ascent = os2->sTypoAscender;
      m.Descent = -os2->sTypoDescender;
      m.LineGap = os2->sTypoLineGap;
    } else {
      m.Ascent = os2->usWinAscent;
      m.Descent = os2->usWinDescent;
      if (hhea) {
        const double extra =
            (m.Ascent + m.Descent) - (double(hhea->Ascender) - double(hhea->Descender));
        m.LineGap = std::max(0.0, hhea->Line_Gap - extra);
      }
    }
    m.StrikeoutPosition = os2->yStrikeoutPosition;
    m.StrikeoutSize = os2->yStrikeoutSize;
    m.WeightClass = os2->usWeightClass;
    m.Italic = (os2->fsSelection & 1) != 0;
  } else if (hhea) {
    m.Ascent = hhea->Ascender;
    m.Descent = -hhea->Descender;
    m.LineGap = hhea->Line_Gap;
  } else {
    m.Ascent = F->ascender;
    m.Descent = -F->descender;
    m.LineGap = std::max(0, F->height - (F->ascender - F->descender));
  }
  if (!os2) {
    m.StrikeoutPosition = m.UnitsPerEm * 0.25;
    m.Italic = (F->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    if (F->style_flags & FT_STYLE_FLAG_BOLD) m.WeightClass = 700;
  }
  if (post) {
    m.UnderlinePosition = post->underlinePosition;
    m.UnderlineThickness = post->underlineThickness;
  } else {
    m.UnderlineThickness = F->underline_thickness;
    m.UnderlinePosition = F->underline_position + F->underline_thickness / 2.0;
  }
  if (m.StrikeoutSize <= 0) m.StrikeoutSize = m.UnderlineThickness;
  const double u = m.UnitsPerEm;
  m.Usable = u > 0 && m.Ascent + m.Descent > 0 && std::fabs(m.Ascent) <= 10 * u &&
             std::fabs(m.Descent) <= 10 * u && std::fabs(m.LineGap) <= 10 * u;
  return m;
}

std::mutex& FaceTableLock() {
  static std::mutex lock;
  return lock;
}
// Faces of system font files stay for the life of the process (a process
// uses a handful, and fallback would otherwise reopen them for every new
// font); faces of web-font bytes go with their last user.
struct TFaceEntry {
  std::weak_ptr<TFontFace> Face;
  TFontFacePtr Kept;
};
std::map<std::string, TFaceEntry>& FaceTable() {
  static std::map<std::string, TFaceEntry> table;
  return table;
}

TFontFacePtr MakeFace(const TFontBytes& Bytes, int Index, const std::string& FileName) {
  if (!Bytes || Bytes->empty() || Index < 0) return nullptr;
  auto data = std::make_shared<TFaceData>();
  data->Bytes = Bytes;
  {
    std::lock_guard<std::mutex> guard(FreeTypeLock());
    FT_Library lib = FreeTypeLibrary();
    if (!lib) return nullptr;
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(lib, Bytes->data(), static_cast<FT_Long>(Bytes->size()), Index, &f) != 0)
      return nullptr;
    data->Face = f;
    if (!(f->face_flags & FT_FACE_FLAG_SCALABLE)) return nullptr;
  }
  auto face = std::make_shared<TFontFace>();
  face->Data = data;
  face->FileName = FileName;
  {
    std::lock_guard<std::mutex> guard(FreeTypeLock());
    face->Metrics = ReadMetrics(data->Face);
  }
  if (IsSfnt(*Bytes)) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(Bytes->data()),
                                     static_cast<unsigned>(Bytes->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face->HbFace = hb_face_create(blob, static_cast<unsigned>(Index));
    hb_blob_destroy(blob);
  } else {
    face->HbFace = hb_face_create_for_tables(ReferenceTable, data.get(), nullptr);
  }
  hb_face_set_upem(face->HbFace, static_cast<unsigned>(std::max<FT_UShort>(1, data->Face->units_per_EM)));
  hb_face_make_immutable(face->HbFace);
  return face;
}

TFontFacePtr SharedFace(const std::string& Key, bool Keep,
                        const std::function<TFontFacePtr()>& Make) {
  std::lock_guard<std::mutex> guard(FaceTableLock());
  auto& table = FaceTable();
  auto it = table.find(Key);
  if (it != table.end())
    if (TFontFacePtr f = it->second.Face.lock()) return f;
  TFontFacePtr f = Make();
  if (f) table[Key] = TFaceEntry{f, Keep ? f : nullptr};
  return f;
}

}  // namespace

cairo_font_face_t* TFontFace::Cairo(int Synthesis) {
  std::lock_guard<std::mutex> guard(FLock);
  cairo_font_face_t*& f = FCairo[Synthesis & 3];
  if (!f) {
    f = cairo_ft_font_face_create_for_ft_face(Data->Face, FT_LOAD_NO_HINTING);
    // cairo may keep the face past this object: it holds the FreeType face
    // until it lets the font face go.
    auto* hold = new std::shared_ptr<TFaceData>(Data);
    if (cairo_font_face_set_user_data(f, &kFaceDataKey, hold, ReleaseFaceData) !=
        CAIRO_STATUS_SUCCESS)
      delete hold;
    unsigned flags = 0;
    if (Synthesis & 1) flags |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (Synthesis & 2) flags |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    cairo_ft_font_face_set_synthesize(f, flags);
  }
  return f;
}

TFontFacePtr OpenFontFile(const std::string& FileName, int Index) {
  return SharedFace("f:" + std::to_string(Index) + ":" + FileName, true, [&]() -> TFontFacePtr {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    return MakeFace(bytes, Index, FileName);
  });
}

TFontFacePtr OpenFontBytes(const TFontBytes& Bytes, int Index) {
  if (!Bytes) return nullptr;
  return SharedFace("b:" + std::to_string(Index) + ":" +
                        std::to_string(reinterpret_cast<uintptr_t>(Bytes.get())),
                    false, [&] { return MakeFace(Bytes, Index, std::string()); });
}

const TFaceMetrics& FaceMetrics(const TFontFace& Face) { return Face.Metrics; }

int OpenFaceCount() {
  std::lock_guard<std::mutex> guard(FaceTableLock());
  int n = 0;
  for (auto& [key, entry] : FaceTable())
    if (!entry.Face.expired()) ++n;
  return n;
}

namespace {
std::atomic<uint64_t> gShapings{0};
}  // namespace

uint64_t ShapingCount() { return gShapings.load(std::memory_order_relaxed); }

// --- Fontconfig -------------------------------------------------------------------

bool LoadFontConfiguration(const std::string& FileName) {
  std::lock_guard<std::mutex> guard(FontconfigLock());
  FcConfig* config = FcConfigCreate();
  if (!config) return false;
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(FileName.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
    FcConfigDestroy(config);
    return false;
  }
  FcConfigDestroy(config);  // the current configuration keeps its own reference
  Families() = TFamilyList();
  return true;
}

std::vector<String> FontFamilyNames() {
  std::lock_guard<std::mutex> guard(FontconfigLock());
  LoadFamilies();
  return Families().Names;
}

String ServingFontFamily(StringView Family) {
  const std::string lower = LowerAscii(StringToUTF8(Family));
  std::lock_guard<std::mutex> guard(FontconfigLock());
  LoadFamilies();
  int i = ListedIndex(lower);
  static const char* const kCompatible[][2] = {{"arial", "liberation sans"},
                                               {"times new roman", "liberation serif"},
                                               {"courier new", "liberation mono"}};
  for (const auto& c : kCompatible)
    if (i < 0 && lower == c[0]) i = ListedIndex(c[1]);
  return i < 0 ? String() : Families().Names[static_cast<size_t>(i)];
}

bool FontFamilyPresent(StringView Family) { return !ServingFontFamily(Family).empty(); }

namespace {

// How far a face is from the regular upright one.
int RegularDistance(FcPattern* P) {
  int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
  FcPatternGetInteger(P, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(P, FC_SLANT, 0, &slant);
  FcPatternGetInteger(P, FC_WIDTH, 0, &width);
  return std::abs(weight - FC_WEIGHT_REGULAR) * 4 + std::abs(slant - FC_SLANT_ROMAN) * 8 +
         std::abs(width - FC_WIDTH_NORMAL);
}

void AppendCharSet(const FcCharSet* Set, std::vector<uint32_t>& Out) {
  Out.reserve(FcCharSetCount(Set));
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  FcChar32 next = 0;
  for (FcChar32 base = FcCharSetFirstPage(Set, map, &next); base != FC_CHARSET_DONE;
       base = FcCharSetNextPage(Set, map, &next))
    for (int i = 0; i < FC_CHARSET_MAP_SIZE; ++i)
      for (FcChar32 bits = map[i]; bits; bits &= bits - 1)
        Out.push_back(base + static_cast<uint32_t>(i) * 32 + static_cast<uint32_t>(__builtin_ctz(bits)));
}

}  // namespace

std::vector<uint32_t> FontFamilyCodePoints(StringView Family) {
  std::vector<uint32_t> r;
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(FontconfigLock());
    const std::string family = StringToUTF8(String(Family));
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* set = family.empty() ? nullptr : FcFontList(nullptr, pat, os);
    FcPattern* best = nullptr;
    if (set)
      for (int i = 0; i < set->nfont; ++i) {
        FcCharSet* cs = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch) continue;
        if (!best || RegularDistance(set->fonts[i]) < RegularDistance(best)) best = set->fonts[i];
      }
    if (best) {
      FcCharSet* cs = nullptr;
      FcPatternGetCharSet(best, FC_CHARSET, 0, &cs);
      AppendCharSet(cs, r);
      found = true;
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
  }
  if (!found) RaiseOSError(ENOENT, UTF8ToString(std::strerror(ENOENT)) + u": " + String(Family));
  return r;
}

namespace {

FcPattern* RequestPattern(const TFontRequest& R) {
  FcPattern* p = FcPatternCreate();
  const std::string family = StringToUTF8(R.Family);
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddDouble(p, FC_WEIGHT, FcWeightFromOpenTypeDouble(R.Weight));
  FcPatternAddInteger(p, FC_SLANT, R.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(p, FC_WIDTH,
                      R.Stretch == fsCondensed   ? FC_WIDTH_CONDENSED
                      : R.Stretch == fsExpanded ? FC_WIDTH_EXPANDED
                                                : FC_WIDTH_NORMAL);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  return p;
}

bool FileOf(FcPattern* P, std::string& File, int& Index) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(P, FC_FILE, 0, &file) != FcResultMatch) return false;
  File = reinterpret_cast<const char*>(file);
  Index = 0;
  FcPatternGetInteger(P, FC_INDEX, 0, &Index);
  return true;
}

}  // namespace

// --- Fonts ----------------------------------------------------------------------

struct TTextFont::TFaceUse {
  TFontFacePtr Face;
  hb_font_t* Font = nullptr;
  ~TFaceUse() {
    if (Font) hb_font_destroy(Font);
  }
  bool Has(uint32_t CodePoint) const {
    hb_codepoint_t g = 0;
    return Font && hb_font_get_nominal_glyph(Font, CodePoint, &g);
  }
};

double TTextFont::UsableHeight(double Height) {
  if (!std::isfinite(Height) || Height < 1) return 1;
  return std::min(Height, 65536.0);
}

TTextFont::TTextFont(const TFontRequest& Request, double Height)
    : FRequest(Request), FHeight(UsableHeight(Height)) {
  std::string file;
  int index = 0;
  {
    std::lock_guard<std::mutex> guard(FontconfigLock());
    FcPattern* p = RequestPattern(Request);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    if (match) {
      FileOf(match, file, index);
      FcBool embolden = FcFalse;
      if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden)
        FSynthesis |= 1;
      FcMatrix* m = nullptr;
      if (FcPatternGetMatrix(match, FC_MATRIX, 0, &m) == FcResultMatch && m && m->xy != 0)
        FSynthesis |= 2;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(p);
  }
  auto use = std::make_unique<TFaceUse>();
  use->Face = file.empty() ? nullptr : OpenFontFile(file, index);
  FFaces.push_back(std::move(use));
  FInk = std::make_unique<TInkCache>();
}

TTextFont::TTextFont(TFontFacePtr Face, const TFontRequest& Fallback, double Height)
    : FRequest(Fallback), FHeight(UsableHeight(Height)) {
  auto use = std::make_unique<TFaceUse>();
  use->Face = std::move(Face);
  FFaces.push_back(std::move(use));
  FInk = std::make_unique<TInkCache>();
}

TTextFont::~TTextFont() = default;

const TFaceMetrics& TTextFont::Metrics() const {
  static const TFaceMetrics kNone;
  return FFaces[0]->Face ? FFaces[0]->Face->Metrics : kNone;
}

const std::string& TTextFont::FileName() const {
  static const std::string kNone;
  return FFaces[0]->Face ? FFaces[0]->Face->FileName : kNone;
}

TTextFont::TFaceUse& TTextFont::Use(int Index) const {
  TFaceUse& u = *FFaces[static_cast<size_t>(Index)];
  if (!u.Font && u.Face) {
    u.Font = hb_font_create(u.Face->HbFace);
    const int scale = static_cast<int>(std::nearbyint(FHeight * 64));
    hb_font_set_scale(u.Font, scale, scale);
    hb_font_make_immutable(u.Font);
  }
  return u;
}

void TTextFont::LoadFallbacks() const {
  if (FFallbacksLoaded) return;
  FFallbacksLoaded = true;
  std::lock_guard<std::mutex> guard(FontconfigLock());
  FcPattern* p = RequestPattern(FRequest);
  FcResult result;
  FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &result);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      std::string file;
      int index = 0;
      if (FileOf(set->fonts[i], file, index)) FFallbackFiles.emplace_back(file, index);
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(p);
}

// With FLock held.
int TTextFont::FaceFor(uint32_t CodePoint) const {
  if (Use(0).Has(CodePoint)) return 0;
  for (size_t i = 1; i < FFaces.size(); ++i)
    if (Use(static_cast<int>(i)).Has(CodePoint)) return static_cast<int>(i);
  LoadFallbacks();
  // Faces of the fallback list are opened as they are first needed.
  const std::string& own = FileName();
  while (FFaces.size() - 1 < FFallbackFiles.size()) {
    const auto& [file, index] = FFallbackFiles[FFaces.size() - 1];
    auto use = std::make_unique<TFaceUse>();
    if (file != own) use->Face = OpenFontFile(file, index);
    FFaces.push_back(std::move(use));
    const int i = static_cast<int>(FFaces.size() - 1);
    if (Use(i).Has(CodePoint)) return i;
  }
  return 0;
}

void TTextFont::Shape(StringView Text, int First, int Count, bool RTL,
                      std::vector<TGlyphRun>& Runs) const {
  Runs.clear();
  const int len = static_cast<int>(Text.size());
  if (First < 0) {
    Count += First;
    First = 0;
  }
  Count = std::min(Count, len - First);
  if (Count <= 0) return;
  // HarfBuzz looks at a few characters around the item: a window of the
  // text is enough, whatever the length of the paragraph.
  constexpr int kContext = 8;
  const int from = std::max(0, First - kContext);
  const String text = FixSurrogates(Text.substr(
      static_cast<size_t>(from), static_cast<size_t>(std::min(len, First + Count + kContext) - from)));
  First -= from;
  const int end = First + Count;
  const int windowLen = static_cast<int>(text.size());

  // Runs of one face, in logical order.
  std::vector<std::pair<int, int>> pieces;  // (start, face)
  int edges[2] = {0, 0};  // code units of context shaped before and after
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (!FFaces[0]->Face) return;
    int prevFace = -1;
    for (int i = First; i < end;) {
      uint32_t cp = text[static_cast<size_t>(i)];
      int n = 1;
      // A pair cut by the end of the range is a lone surrogate to HarfBuzz,
      // which shapes it as U+FFFD.
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < end &&
          (text[static_cast<size_t>(i) + 1] & 0xFC00) == 0xDC00) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[static_cast<size_t>(i) + 1] - 0xDC00);
        n = 2;
      } else if (cp >= 0xD800 && cp <= 0xDFFF) {
        cp = 0xFFFD;
      }
      // Marks and joiners stay with the character before them.
      int face;
      if (prevFace >= 0 && (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp) ==
                                HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                            cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F)))
        face = prevFace;
      else
        face = FaceFor(cp);
      if (face != prevFace) pieces.emplace_back(i, face);
      prevFace = face;
      i += n;
    }
    for (auto& [start, face] : pieces) Use(face);
    // The characters just outside the range that the face at that end
    // would draw too (a neighbour in another face has no kerning with it).
    auto neighbour = [&](int At, bool After, int Face) {
      int n = 1;
      uint32_t cp;
      if (After) {
        if (At >= windowLen) return 0;
        cp = text[static_cast<size_t>(At)];
        if (cp >= 0xD800 && cp <= 0xDBFF && At + 1 < windowLen &&
            (text[static_cast<size_t>(At) + 1] & 0xFC00) == 0xDC00) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (text[static_cast<size_t>(At) + 1] - 0xDC00);
          n = 2;
        }
      } else {
        if (At <= 0) return 0;
        cp = text[static_cast<size_t>(At) - 1];
        if ((cp & 0xFC00) == 0xDC00 && At >= 2 &&
            (text[static_cast<size_t>(At) - 2] & 0xFC00) == 0xD800) {
          cp = 0x10000 + ((text[static_cast<size_t>(At) - 2] - 0xD800) << 10) + (cp - 0xDC00);
          n = 2;
        }
      }
      if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
      if (!Use(Face).Has(cp) || (Face != 0 && Use(0).Has(cp))) return 0;
      return n;
    };
    edges[0] = neighbour(First, false, pieces.front().second);
    edges[1] = neighbour(end, true, pieces.back().second);
  }

  for (size_t k = 0; k < pieces.size(); ++k) {
    const int start = pieces[k].first;
    const int stop = k + 1 < pieces.size() ? pieces[k + 1].first : end;
    const TFaceUse& use = *FFaces[static_cast<size_t>(pieces[k].second)];
    // Kerning between the piece and the character on either side of it
    // changes the piece's own advances ("P" before "." is narrower), and
    // the context HarfBuzz is given takes no part in it: the neighbours of
    // the same face are shaped with the piece, and only the piece's glyphs
    // are kept, so the parts of a text add up to the width of the whole.
    const int before = k == 0 ? edges[0] : 0;
    const int after = k + 1 == pieces.size() ? edges[1] : 0;
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.data()), windowLen,
                        static_cast<unsigned>(start - before), stop - start + before + after);
    hb_buffer_guess_segment_properties(buf);
    if (RTL) hb_buffer_set_direction(buf, HB_DIRECTION_RTL);
    hb_shape(use.Font, buf, nullptr, 0);
    gShapings.fetch_add(1, std::memory_order_relaxed);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    TGlyphRun run;
    run.Face = pieces[k].second;
    run.FirstChar = start + from;
    run.CharCount = stop - start;
    run.RTL = hb_buffer_get_direction(buf) == HB_DIRECTION_RTL;
    run.Glyphs.reserve(n);
    run.Advances.reserve(n);
    run.XOffsets.reserve(n);
    run.YOffsets.reserve(n);
    run.Clusters.reserve(n);
    for (unsigned g = 0; g < n; ++g) {
      // A glyph belongs to the character its cluster starts at.
      const int at = static_cast<int>(info[g].cluster);
      if (at < start || at >= stop) continue;
      run.Glyphs.push_back(info[g].codepoint);
      run.Clusters.push_back(info[g].cluster + static_cast<uint32_t>(from));
      run.Advances.push_back(pos[g].x_advance);
      run.XOffsets.push_back(pos[g].x_offset);
      run.YOffsets.push_back(pos[g].y_offset);
      run.Width += pos[g].x_advance;
    }
    hb_buffer_destroy(buf);
    Runs.push_back(std::move(run));
  }
  // Right-to-left text is laid out with its first run rightmost.
  if (RTL) std::reverse(Runs.begin(), Runs.end());
}

int64_t TTextFont::Measure(StringView Text, int First, int Count) const {
  std::vector<TGlyphRun> runs;
  Shape(Text, First, Count, false, runs);
  int64_t w = 0;
  for (const TGlyphRun& r : runs) w += r.Width;
  return w;
}

namespace {

int Utf8Length(Char C, Char Next) {
  if (C < 0x80) return 1;
  if (C < 0x800) return 2;
  if (C >= 0xD800 && C <= 0xDBFF && Next >= 0xDC00 && Next <= 0xDFFF) return 4;
  if (C >= 0xDC00 && C <= 0xDFFF) return 0;  // counted with its high half
  return 3;
}

// A glyph's image as cairo composites it on an image target at an integer
// origin (its alpha), with its box from cairo's metrics.
struct TGlyphImage {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;  // the box; empty when Left == Right
  int X = 0, Y = 0, W = 0, H = 0;                   // the inked rectangle; W == 0: no ink
  std::vector<uint8_t> Alpha;                       // W x H
  bool Known = true;                                // false: not measured whole
};

// The sum of a run's glyph images, which cairo composites in one step when
// the run's glyphs overlap.
struct TRunMask {
  cairo_surface_t* Surface = nullptr;  // A8; null: the run is left to cairo
  pixman_image_t* Image = nullptr;     // the same pixels, for drawing without cairo
  int X = 0, Y = 0;                    // its top left from the first glyph's rounded origin
};

// The run masks one font keeps, at most.
constexpr size_t kRunMaskBudget = 4u << 20;

struct TMaskTable {
  using TRuns = std::unordered_map<std::u32string, TRunMask>;  // by face, glyphs and rounded offsets
  std::mutex Lock;
  std::unordered_map<uint64_t, TGlyphImage> Glyphs;  // by face index and glyph
  // Two generations: a full one becomes the older, whose runs drawn again
  // come back; the older is dropped when the next one fills.
  TRuns Runs, Older;
  size_t RunBytes = 0;
  // The glyph images again, as pixman composites them one by one (keyed by
  // face index + 1 and glyph), for runs drawn without cairo.
  pixman_glyph_cache_t* GlyphCache = nullptr;
  ~TMaskTable() {
    Drop(Runs);
    Drop(Older);
    if (GlyphCache) pixman_glyph_cache_destroy(GlyphCache);
  }
  static void Drop(TRuns& R) {
    for (auto& [key, m] : R) {
      if (m.Image) pixman_image_unref(m.Image);
      if (m.Surface) cairo_surface_destroy(m.Surface);
    }
    R.clear();
  }
  // The kept run for Key, or null.
  TRunMask* Find(const std::u32string& Key) {
    auto it = Runs.find(Key);
    if (it != Runs.end()) return &it->second;
    auto old = Older.find(Key);
    if (old == Older.end()) return nullptr;
    TRunMask m = old->second;
    Older.erase(old);
    return Add(Key, m);
  }
  TRunMask* Add(const std::u32string& Key, const TRunMask& M) {
    const size_t bytes = Key.size() * sizeof(char32_t) +
                         (M.Surface ? static_cast<size_t>(cairo_image_surface_get_stride(M.Surface)) *
                                          static_cast<size_t>(cairo_image_surface_get_height(M.Surface))
                                    : 0);
    if (RunBytes + bytes > kRunMaskBudget / 2) {
      Drop(Older);
      Older.swap(Runs);
      RunBytes = 0;
    }
    RunBytes += bytes;
    return &Runs.emplace(Key, M).first->second;
  }
};

std::atomic<uint64_t> gMaskedRuns{0};
std::atomic<uint64_t> gDirectRuns{0};
std::atomic<bool> gKeepMasks{true};

void UseDrawingOptions(cairo_t* Cr) {
  // Made once: cairo copies the options it is given.
  static cairo_font_options_t* const options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    return o;
  }();
  cairo_set_font_options(Cr, options);
}

// Draws Glyph alone on an image surface with the options of drawn text and
// keeps the alpha it leaves.
TGlyphImage MeasureGlyph(cairo_font_face_t* Face, double Size, uint32_t Glyph) {
  TGlyphImage img;
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(probe);
  cairo_set_font_face(cr, Face);
  cairo_set_font_size(cr, Size);
  UseDrawingOptions(cr);
  cairo_glyph_t g{Glyph, 0, 0};
  cairo_text_extents_t e{};
  cairo_glyph_extents(cr, &g, 1, &e);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(probe);
  if (!ok || !std::isfinite(e.x_bearing) || !std::isfinite(e.y_bearing) || !(e.width >= 0 && e.width < 1024) ||
      !(e.height >= 0 && e.height < 1024) || std::fabs(e.x_bearing) > 4096 || std::fabs(e.y_bearing) > 4096) {
    img.Known = false;
    return img;
  }
  if (e.width == 0 || e.height == 0) return img;
  img.Left = e.x_bearing;
  img.Right = e.x_bearing + e.width;
  img.Top = e.y_bearing;
  img.Bottom = e.y_bearing + e.height;
  // A margin of 3 pixels round the box; ink reaching the border means the
  // image was not seen whole.
  const int ox = 3 - static_cast<int>(std::floor(img.Left)), oy = 3 - static_cast<int>(std::floor(img.Top));
  const int w = static_cast<int>(std::ceil(img.Right)) + ox + 3, h = static_cast<int>(std::ceil(img.Bottom)) + oy + 3;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cr = cairo_create(image);
  cairo_set_font_face(cr, Face);
  cairo_set_font_size(cr, Size);
  UseDrawingOptions(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  g.x = ox;
  g.y = oy;
  cairo_show_glyphs(cr, &g, 1);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int y = 0; data && y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (data[y * stride + x]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (!data || (x1 >= 0 && (x0 == 0 || y0 == 0 || x1 == w - 1 || y1 == h - 1))) {
    img.Known = false;
  } else if (x1 >= 0) {
    img.X = x0 - ox;
    img.Y = y0 - oy;
    img.W = x1 - x0 + 1;
    img.H = y1 - y0 + 1;
    img.Alpha.resize(static_cast<size_t>(img.W) * static_cast<size_t>(img.H));
    for (int y = 0; y < img.H; ++y)
      std::memcpy(&img.Alpha[static_cast<size_t>(y) * static_cast<size_t>(img.W)], data + (y0 + y) * stride + x0,
                  static_cast<size_t>(img.W));
  }
  cairo_surface_destroy(image);
  return img;
}

// Draws a run (device position = glyph position + (DX, DY), both whole
// pixels, on an image target with a pixel-aligned clip and a solid source)
// from a kept mask when cairo would composite it through a mask: when two
// neighbouring glyphs' boxes surely overlap. The mask holds what cairo's
// would (the glyph images added, at their rounded positions), so the
// pixels are the same; building it for every paint is what costs. False
// when the run is left to cairo.
// The mask of a run drawn at rounded device positions X, Y; null when the
// run is left to cairo.
cairo_surface_t* MakeRunMask(TMaskTable& Table, int FaceIndex, cairo_font_face_t* Face, double Size,
                             const cairo_glyph_t* Glyphs, int Count, const std::vector<int>& X,
                             const std::vector<int>& Y, int& Left, int& Top) {
  thread_local std::vector<const TGlyphImage*> images;
  images.resize(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    const uint64_t k = (static_cast<uint64_t>(FaceIndex) << 32) | static_cast<uint32_t>(Glyphs[i].index);
    auto it = Table.Glyphs.find(k);
    if (it == Table.Glyphs.end())
      it = Table.Glyphs.emplace(k, MeasureGlyph(Face, Size, static_cast<uint32_t>(Glyphs[i].index))).first;
    if (!it->second.Known) return nullptr;
    images[static_cast<size_t>(i)] = &it->second;
  }
  // cairo composites through a mask when a glyph's box meets those before
  // it; here two neighbours' boxes overlap by more than its fixed-point
  // steps.
  constexpr double kSure = 2.0 / 256;
  bool masked = false;
  for (int i = 1; i < Count && !masked; ++i) {
    const TGlyphImage& a = *images[static_cast<size_t>(i - 1)];
    const TGlyphImage& b = *images[static_cast<size_t>(i)];
    if (a.Left == a.Right || b.Left == b.Right) continue;
    const double xa = X[static_cast<size_t>(i - 1)], xb = X[static_cast<size_t>(i)];
    const double ya = Y[static_cast<size_t>(i - 1)], yb = Y[static_cast<size_t>(i)];
    masked = std::min(xa + a.Right, xb + b.Right) - std::max(xa + a.Left, xb + b.Left) > kSure &&
             std::min(ya + a.Bottom, yb + b.Bottom) - std::max(ya + a.Top, yb + b.Top) > kSure;
  }
  if (!masked) return nullptr;
  int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
  for (int i = 0; i < Count; ++i) {
    const TGlyphImage& g = *images[static_cast<size_t>(i)];
    if (g.W == 0) continue;
    const int x = X[static_cast<size_t>(i)] - X[0] + g.X, y = Y[static_cast<size_t>(i)] - Y[0] + g.Y;
    l = std::min(l, x);
    t = std::min(t, y);
    r = std::max(r, x + g.W);
    b = std::max(b, y + g.H);
  }
  if (l >= r || r - l > 32767 || b - t > 32767) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, r - l, b - t);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // The images added, saturating, as cairo adds them into its mask.
  for (int i = 0; i < Count; ++i) {
    const TGlyphImage& g = *images[static_cast<size_t>(i)];
    const int x = X[static_cast<size_t>(i)] - X[0] + g.X - l, y = Y[static_cast<size_t>(i)] - Y[0] + g.Y - t;
    for (int row = 0; row < g.H; ++row) {
      unsigned char* d = data + (y + row) * stride + x;
      const uint8_t* a = &g.Alpha[static_cast<size_t>(row) * static_cast<size_t>(g.W)];
      for (int c = 0; c < g.W; ++c) d[c] = static_cast<unsigned char>(std::min(255, d[c] + a[c]));
    }
  }
  cairo_surface_mark_dirty(surface);
  Left = l;
  Top = t;
  return surface;
}

// True when Cr's clip is whole device pixels (its matrix a translation by
// whole pixels).
bool WholePixelClip(cairo_t* Cr) {
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(Cr);
  bool whole = clip && clip->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; whole && i < clip->num_rectangles; ++i) {
    const cairo_rectangle_t& r = clip->rectangles[i];
    auto integral = [](double V) { return std::isfinite(V) && V == std::floor(V); };
    whole = integral(r.x) && integral(r.y) && integral(r.x + r.width) && integral(r.y + r.height);
  }
  cairo_rectangle_list_destroy(clip);
  return whole;
}

// Rounded device positions of the run being drawn.
thread_local std::vector<int> gx, gy;

// pixman's views of the last target text was drawn on on this thread,
// with the clip it was set up with, and of the colours drawn lately: most
// text of a paint goes to one bitmap under one clip in a few colours.
struct TPixmanViews {
  uint8_t* Data = nullptr;
  int Width = 0, Height = 0, Stride = 0;
  pixman_image_t* Dest = nullptr;
  // The clip Dest holds: read from ClipCr drawing on ClipTarget (at that
  // device offset) while the canvases' clip serial was ClipSerial; null
  // ClipCr when Dest holds none. ClipWhole: the clip was whole device
  // pixels (else Dest's clip is not set).
  cairo_t* ClipCr = nullptr;
  cairo_surface_t* ClipTarget = nullptr;
  uint64_t ClipSerial = 0;
  double ClipOX = 0, ClipOY = 0;
  bool ClipWhole = false;
  static constexpr int kColors = 8;
  TAlphaColor Colors[kColors] = {};
  pixman_image_t* Solids[kColors] = {};
  int NextColor = 0;
  TPixmanViews() = default;
  TPixmanViews(const TPixmanViews&) = delete;
  TPixmanViews& operator=(const TPixmanViews&) = delete;
  ~TPixmanViews() {
    if (Dest) pixman_image_unref(Dest);
    for (pixman_image_t* s : Solids)
      if (s) pixman_image_unref(s);
  }
  // A solid image of the opaque Color; null when pixman has no memory.
  pixman_image_t* Solid(TAlphaColor Color) {
    for (int i = 0; i < kColors; ++i)
      if (Solids[i] && Colors[i] == Color) return Solids[i];
    pixman_image_t*& s = Solids[NextColor];
    if (s) pixman_image_unref(s);
    // An opaque colour's channels scale to 16 bits exactly as cairo's do.
    const pixman_color_t c{static_cast<uint16_t>(((Color >> 16) & 0xFF) * 257),
                           static_cast<uint16_t>(((Color >> 8) & 0xFF) * 257),
                           static_cast<uint16_t>((Color & 0xFF) * 257), 0xFFFF};
    s = pixman_image_create_solid_fill(&c);
    Colors[NextColor] = Color;
    NextColor = (NextColor + 1) % kColors;
    return s;
  }
};
thread_local TPixmanViews gViews;

// An opaque colour drawn straight onto an ARGB32 image through pixman, the
// way cairo's image backend composites it: the target's pixels with the
// context's clip (whole device pixels) and a solid source.
struct TDirectText {
  cairo_surface_t* Target = nullptr;
  pixman_image_t* Dest = nullptr;
  pixman_image_t* Solid = nullptr;
  int State = -1;  // -1 not set up yet, 0 not usable, 1 usable
  TAlphaColor Color = 0;
  explicit TDirectText(TAlphaColor AColor) : Color(AColor) {}
  TDirectText(const TDirectText&) = delete;
  TDirectText& operator=(const TDirectText&) = delete;
  ~TDirectText() {
    // cairo learns that the pixels changed under it.
    if (Target) cairo_surface_mark_dirty(Target);
  }
  bool Usable(cairo_t* Cr) {
    if (State < 0) State = SetUp(Cr) ? 1 : 0;
    return State == 1;
  }

 private:
  bool SetUp(cairo_t* Cr) {
    cairo_surface_t* target = cairo_get_group_target(Cr);
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 || (Color >> 24) != 0xFF)
      return false;
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_flush(target);
    uint8_t* data = cairo_image_surface_get_data(target);
    if (!data) return false;
    TPixmanViews& v = gViews;
    const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    if (!v.Dest || v.Data != data || v.Width != w || v.Height != h || v.Stride != stride) {
      if (v.Dest) pixman_image_unref(v.Dest);
      v.Dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, reinterpret_cast<uint32_t*>(data), stride);
      v.Data = v.Dest ? data : nullptr;
      v.Width = w, v.Height = h, v.Stride = stride;
      v.ClipCr = nullptr;
    }
    if (!v.Dest) return false;
    // The clip is read again only when some canvas may have changed one
    // since it was last read (or the context or target is another).
    const uint64_t serial = CanvasClipSerial();
    if (v.ClipCr != Cr || v.ClipTarget != target || v.ClipSerial != serial || v.ClipOX != ox || v.ClipOY != oy) {
      v.ClipCr = nullptr;
      cairo_matrix_t m;
      cairo_get_matrix(Cr, &m);
      // The clip in device pixels (the matrix is a whole-pixel translation).
      cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(Cr);
      bool ok = clip && clip->status == CAIRO_STATUS_SUCCESS;
      thread_local std::vector<pixman_box32_t> boxes;
      boxes.clear();
      for (int i = 0; ok && i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        const double l = r.x + m.x0 + ox, t = r.y + m.y0 + oy;
        const double rr = l + r.width, b = t + r.height;
        auto whole = [](double V) { return std::isfinite(V) && V == std::floor(V) && std::fabs(V) < 1e9; };
        ok = whole(l) && whole(t) && whole(rr) && whole(b);
        if (ok && l < rr && t < b)
          boxes.push_back(pixman_box32_t{static_cast<int32_t>(l), static_cast<int32_t>(t),
                                         static_cast<int32_t>(rr), static_cast<int32_t>(b)});
      }
      cairo_rectangle_list_destroy(clip);
      if (ok) {
        pixman_region32_t region;
        pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
        ok = pixman_image_set_clip_region32(v.Dest, &region);
        pixman_region32_fini(&region);
      }
      v.ClipWhole = ok;
      v.ClipCr = Cr;
      v.ClipTarget = target;
      v.ClipSerial = serial;
      v.ClipOX = ox;
      v.ClipOY = oy;
    }
    if (!v.ClipWhole) return false;
    pixman_image_t* solid = v.Solid(Color);
    if (!solid) return false;
    Dest = v.Dest;
    Solid = solid;
    Target = target;
    return true;
  }
};

// Draws a run whose glyphs cairo would composite one by one (no glyph's
// box meets the box of those before it) with pixman, as cairo does, at the
// rounded positions gx, gy; false (nothing drawn) when the run may overlap
// as cairo sees it or a glyph's image is not known whole.
bool DrawGlyphsDirect(TDirectText& Direct, TMaskTable& Table, int FaceIndex, const cairo_glyph_t* Glyphs,
                      int Count) {
  constexpr double kSure = 2.0 / 256;
  thread_local std::vector<const TGlyphImage*> images;
  images.resize(static_cast<size_t>(Count));
  double l = 0, t = 0, r = 0, b = 0;
  bool any = false;
  for (int i = 0; i < Count; ++i) {
    const uint64_t k = (static_cast<uint64_t>(FaceIndex) << 32) | static_cast<uint32_t>(Glyphs[i].index);
    auto it = Table.Glyphs.find(k);
    if (it == Table.Glyphs.end() || !it->second.Known) return false;
    const TGlyphImage& g = it->second;
    images[static_cast<size_t>(i)] = &g;
    const double x = gx[static_cast<size_t>(i)], y = gy[static_cast<size_t>(i)];
    // An empty box counts as its origin, which can only widen what is
    // tested.
    const double gl = x + g.Left, gt = y + g.Top, gr = x + g.Right, gb = y + g.Bottom;
    if (any && g.Left != g.Right && gr > l - kSure && gl < r + kSure && gb > t - kSure && gt < b + kSure) return false;
    if (!any) {
      l = gl, t = gt, r = gr, b = gb;
      any = true;
    } else {
      l = std::min(l, gl), t = std::min(t, gt), r = std::max(r, gr), b = std::max(b, gb);
    }
  }
  if (!Table.GlyphCache) Table.GlyphCache = pixman_glyph_cache_create();
  if (!Table.GlyphCache) return false;
  thread_local std::vector<pixman_glyph_t> placed;
  placed.clear();
  pixman_glyph_cache_freeze(Table.GlyphCache);
  bool ok = true;
  for (int i = 0; ok && i < Count; ++i) {
    const TGlyphImage& g = *images[static_cast<size_t>(i)];
    if (g.W == 0) continue;
    void* fontKey = reinterpret_cast<void*>(static_cast<uintptr_t>(FaceIndex) + 1);
    void* glyphKey = reinterpret_cast<void*>(static_cast<uintptr_t>(Glyphs[i].index));
    const void* glyph = pixman_glyph_cache_lookup(Table.GlyphCache, fontKey, glyphKey);
    if (!glyph) {
      pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8, g.W, g.H, nullptr, 0);
      ok = image != nullptr;
      if (ok) {
        auto* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(image));
        const int stride = pixman_image_get_stride(image);
        for (int row = 0; row < g.H; ++row)
          std::memcpy(bits + static_cast<ptrdiff_t>(row) * stride, &g.Alpha[static_cast<size_t>(row * g.W)],
                      static_cast<size_t>(g.W));
        glyph = pixman_glyph_cache_insert(Table.GlyphCache, fontKey, glyphKey, -g.X, -g.Y, image);
        pixman_image_unref(image);
        ok = glyph != nullptr;
      }
    }
    if (ok) placed.push_back(pixman_glyph_t{gx[static_cast<size_t>(i)], gy[static_cast<size_t>(i)], glyph});
  }
  if (ok && !placed.empty())
    pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, Direct.Solid, Direct.Dest, 0, 0, 0, 0, Table.GlyphCache,
                                    static_cast<int>(placed.size()), placed.data());
  pixman_glyph_cache_thaw(Table.GlyphCache);
  if (ok) ++gDirectRuns;
  return ok;
}

// The cairo state of one text draw: saved, with the text's source, font
// options, face and size, only once a run goes through cairo (most runs
// of a screen paint are composited without it); restored at the end.
struct TCairoText {
  cairo_t* Cr;
  double R, G, B, A;
  bool Ready = false;
  TCairoText(cairo_t* ACr, TAlphaColor Color, double Alpha)
      : Cr(ACr),
        R(((Color >> 16) & 0xFF) / 255.0),
        G(((Color >> 8) & 0xFF) / 255.0),
        B((Color & 0xFF) / 255.0),
        A(std::min(1.0, Alpha)) {}
  TCairoText(const TCairoText&) = delete;
  TCairoText& operator=(const TCairoText&) = delete;
  ~TCairoText() {
    if (Ready) cairo_restore(Cr);
  }
  void Prepare(cairo_font_face_t* Face, double Size) {
    if (!Ready) {
      Ready = true;
      cairo_save(Cr);
      cairo_set_source_rgba(Cr, R, G, B, A);
      UseDrawingOptions(Cr);
    }
    cairo_set_font_face(Cr, Face);
    cairo_set_font_size(Cr, Size);
  }
};

// Draws a run (device position = glyph position + (DX, DY), whole pixels,
// on an image target with a solid source) from a kept mask when cairo
// would composite it through a mask: when two neighbouring glyphs' boxes
// surely overlap. The mask holds what cairo's would (the glyph images
// added at their rounded positions), so the pixels are the same; building
// it for every paint is what costs. False when the run is left to cairo.
// ClipState: -1 not yet known, 0 the clip is not whole pixels, 1 it is.
// With Direct (an opaque colour on an ARGB32 image), pixman composites the
// kept mask, or the glyphs one by one where cairo would, without cairo.
bool ShowGlyphsFromMask(TCairoText& Cairo, TMaskTable& Table, int FaceIndex, cairo_font_face_t* Face, double Size,
                        const cairo_glyph_t* Glyphs, int Count, double DX, double DY, int& ClipState,
                        TDirectText* Direct) {
  cairo_t* Cr = Cairo.Cr;
  // A lone glyph has nothing to overlap: only the direct way takes it.
  if (Count < 1 || (Count < 2 && !Direct)) return false;
  thread_local std::u32string key;
  gx.resize(static_cast<size_t>(Count));
  gy.resize(static_cast<size_t>(Count));
  // Rounded device positions: cairo rounds halves up, and away from zero
  // alike where they are positive; a negative half is left to cairo.
  auto round = [](double V, int& R) {
    if (!(std::fabs(V) < 1e6)) return false;
    auto f = static_cast<int>(V);
    if (f > V) --f;
    const double frac = V - f;
    if (V < 0 && frac == 0.5) return false;
    R = frac >= 0.5 ? f + 1 : f;
    return true;
  };
  for (int i = 0; i < Count; ++i)
    if (!round(Glyphs[i].x + DX, gx[static_cast<size_t>(i)]) || !round(Glyphs[i].y + DY, gy[static_cast<size_t>(i)]))
      return false;
  // The key: the face, then each glyph with its offset from the first.
  key.resize(1 + 3 * static_cast<size_t>(Count));
  char32_t* k = key.data();
  *k++ = static_cast<char32_t>(FaceIndex);
  for (int i = 0; i < Count; ++i) {
    *k++ = static_cast<char32_t>(Glyphs[i].index);
    *k++ = static_cast<char32_t>(gx[static_cast<size_t>(i)] - gx[0]);
    *k++ = static_cast<char32_t>(gy[static_cast<size_t>(i)] - gy[0]);
  }
  std::lock_guard<std::mutex> guard(Table.Lock);
  TRunMask* kept = Table.Find(key);
  if (!kept) {
    TRunMask m;
    m.Surface = MakeRunMask(Table, FaceIndex, Face, Size, Glyphs, Count, gx, gy, m.X, m.Y);
    if (m.Surface)
      m.Image = pixman_image_create_bits(PIXMAN_a8, cairo_image_surface_get_width(m.Surface),
                                         cairo_image_surface_get_height(m.Surface),
                                         reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(m.Surface)),
                                         cairo_image_surface_get_stride(m.Surface));
    kept = Table.Add(key, m);
  }
  // The direct way's set-up reads the clip as well.
  if (ClipState < 0) ClipState = (Direct && Direct->Usable(Cr)) || WholePixelClip(Cr) ? 1 : 0;
  if (ClipState == 0) return false;
  if (!kept->Surface) return Direct && Direct->Usable(Cr) && DrawGlyphsDirect(*Direct, Table, FaceIndex, Glyphs, Count);
  ++gMaskedRuns;
  if (kept->Image && Direct && Direct->Usable(Cr)) {
    const int w = cairo_image_surface_get_width(kept->Surface), h = cairo_image_surface_get_height(kept->Surface);
    pixman_image_composite32(PIXMAN_OP_OVER, Direct->Solid, kept->Image, Direct->Dest, 0, 0, 0, 0,
                             gx[0] + kept->X, gy[0] + kept->Y, w, h);
    return true;
  }
  Cairo.Prepare(Face, Size);
  cairo_mask_surface(Cr, kept->Surface, gx[0] + kept->X - DX, gy[0] + kept->Y - DY);
  return true;
}

// The device offset of Cr's glyphs when its target is an image, its
// operator OVER (text's source is always solid) and its matrix a
// translation by whole pixels; false otherwise.
bool MaskTarget(cairo_t* Cr, double& DX, double& DY) {
  cairo_surface_t* target = cairo_get_group_target(Cr);
  if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_get_operator(Cr) != CAIRO_OPERATOR_OVER)
    return false;
  cairo_matrix_t m;
  cairo_get_matrix(Cr, &m);
  double sx = 0, sy = 0, ox = 0, oy = 0;
  cairo_surface_get_device_scale(target, &sx, &sy);
  cairo_surface_get_device_offset(target, &ox, &oy);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || sx != 1 || sy != 1) return false;
  DX = 0.0 + m.x0 + ox;
  DY = 0.0 + m.y0 + oy;
  auto integral = [](double V) { return std::isfinite(V) && V == std::floor(V) && std::fabs(V) < 1e9; };
  return integral(DX) && integral(DY);
}

}  // namespace

uint64_t MaskedGlyphRunCount() { return gMaskedRuns.load(); }

uint64_t DirectGlyphRunCount() { return gDirectRuns.load(); }

void KeepTextMasks(bool On) { gKeepMasks = On; }

struct TTextFont::TInkCache : TMaskTable {};

void TTextFont::Draw(TCanvas& Canvas, StringView Text, const std::vector<TGlyphRun>& Runs,
                     double X, double Baseline, TAlphaColor Color, double Opacity,
                     double LetterSpacing) const {
  cairo_t* cr = Canvas.Context();
  if (!cr || Runs.empty() || Canvas.BeginSceneCount() == 0 || !Canvas.MatrixUsable() ||
      cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    return;
  const double alpha = ((Color >> 24) & 0xFF) / 255.0 * Opacity;
  if (!(alpha > 0)) return;
  int rangeFirst = Runs[0].FirstChar;
  for (const TGlyphRun& r : Runs) rangeFirst = std::min(rangeFirst, r.FirstChar);

  TCairoText cairo(cr, Color, alpha);
  const bool keepsText = cairo_surface_has_show_text_glyphs(cairo_get_target(cr)) ||
                         cairo_surface_has_show_text_glyphs(cairo_get_group_target(cr));
  double x = X;
  int maskTarget = -1, clipState = -1;
  double maskDX = 0, maskDY = 0;
  // Opaque text is composited without cairo where it would go through
  // pixman's glyph path anyway.
  std::optional<TDirectText> direct;
  if (alpha >= 1) direct.emplace(Color | 0xFF000000u);
  // Kept from draw to draw: a paint draws hundreds of runs.
  thread_local std::vector<cairo_glyph_t> glyphs;
  thread_local std::vector<cairo_text_cluster_t> clusters;
  for (const TGlyphRun& run : Runs) {
    const TFaceUse& use = *FFaces[static_cast<size_t>(run.Face)];
    if (!use.Face) continue;
    const bool spaced = LetterSpacing != 0 && run.Glyphs.size() > 1;
    double gx = x + (run.FirstChar - rangeFirst) * LetterSpacing;
    glyphs.resize(run.Glyphs.size());
    for (size_t g = 0; g < run.Glyphs.size(); ++g) {
      glyphs[g].index = run.Glyphs[g];
      glyphs[g].x = gx + run.XOffsets[g] / 64.0;
      glyphs[g].y = Baseline - run.YOffsets[g] / 64.0;
      gx += run.Advances[g] / 64.0 + (spaced ? LetterSpacing : 0);
    }
    cairo_font_face_t* face = use.Face->Cairo(run.Face == 0 ? FSynthesis : 0);

    // The characters go out with their glyphs where the target keeps text
    // (PDF output): clusters of equal HarfBuzz cluster values, in glyph
    // order. A bitmap takes the glyphs alone.
    const int start = run.FirstChar, stop = run.FirstChar + run.CharCount;
    if (start < 0 || stop > static_cast<int>(Text.size())) continue;
    if (!keepsText) {
      if (maskTarget < 0) maskTarget = gKeepMasks && MaskTarget(cr, maskDX, maskDY) ? 1 : 0;
      if (!(maskTarget == 1 && FInk && !FT_HAS_COLOR(use.Face->Data->Face) &&
            ShowGlyphsFromMask(cairo, *FInk, run.Face, face, FHeight, glyphs.data(),
                               static_cast<int>(glyphs.size()), maskDX, maskDY, clipState,
                               direct ? &*direct : nullptr))) {
        cairo.Prepare(face, FHeight);
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      }
      x += run.Width / 64.0;
      continue;
    }
    cairo.Prepare(face, FHeight);
    // A pair cut by the run's ends was shaped as U+FFFD, and is written so.
    const String piece =
        FixSurrogates(Text.substr(static_cast<size_t>(start), static_cast<size_t>(run.CharCount)));
    std::vector<int> offset(static_cast<size_t>(run.CharCount + 1), 0);
    for (int i = 0; i < run.CharCount; ++i) {
      const Char next = i + 1 < run.CharCount ? piece[static_cast<size_t>(i) + 1] : 0;
      offset[static_cast<size_t>(i + 1)] =
          offset[static_cast<size_t>(i)] + Utf8Length(piece[static_cast<size_t>(i)], next);
    }
    const std::string utf8 = StringToUTF8(piece);
    clusters.clear();
    bool ok = static_cast<int>(utf8.size()) == offset.back();
    int prevBound = run.RTL ? stop : start;
    for (size_t g = 0; ok && g < run.Glyphs.size();) {
      const uint32_t c = run.Clusters[g];
      size_t h = g;
      while (h < run.Glyphs.size() && run.Clusters[h] == c) ++h;
      int lo, hi;
      if (run.RTL) {
        lo = static_cast<int>(c);
        hi = prevBound;
        prevBound = lo;
      } else {
        lo = prevBound;
        hi = h < run.Glyphs.size() ? static_cast<int>(run.Clusters[h]) : stop;
        prevBound = hi;
      }
      ok = lo >= start && hi <= stop && lo <= hi;
      if (ok)
        clusters.push_back(cairo_text_cluster_t{
            offset[static_cast<size_t>(hi - start)] - offset[static_cast<size_t>(lo - start)],
            static_cast<int>(h - g)});
      g = h;
    }
    // cairo takes the clusters in text order; right-to-left glyphs run
    // backward through them. Characters before the first cluster join it.
    if (run.RTL) std::reverse(clusters.begin(), clusters.end());
    if (ok && !clusters.empty()) {
      int total = 0;
      for (auto& c : clusters) total += c.num_bytes;
      const int missing = offset.back() - total;
      if (missing < 0)
        ok = false;
      else
        clusters.front().num_bytes += missing;
    }
    if (ok && !clusters.empty())
      cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), clusters.data(),
                             static_cast<int>(clusters.size()),
                             run.RTL ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD
                                     : static_cast<cairo_text_cluster_flags_t>(0));
    else
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    x += run.Width / 64.0;
  }
}

}  // namespace ht
