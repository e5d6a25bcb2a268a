// THtCanvas: the one drawing interface of the engine. Layout, painting, SVG,
// controls and the editor draw only through it. The class keeps the state
// every backend shares (current matrix and its stack, the scene, paging, a
// reusable pen and solid brush) and gives default behaviour for most
// operations, so a backend supplies the primitives (DrawPath, FillPath,
// DrawString, MeasureString) and overrides what it does natively.
//
// Class functions (BrushClass, MeasureString, HasFont ...) are virtual
// functions of the canvas metaclass THtCanvasClass; a backend declares its
// metaclass deriving from THtCanvasClass (or from its parent's metaclass) and
// names THtCanvasClassOf<Backend, ItsMetaclass> in HT_IMPLEMENT_CLASS.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "base/object.h"
#include "base/refcount.h"
#include "base/stream.h"
#include "base/ustring.h"
#include "htcanvas/attributes.h"
#include "htcanvas/canvastypes.h"
#include "htcanvas/matrix.h"
#include "htcanvas/path.h"
#include "htdictionary/dictionary.h"
#include "htutils/faststringlist.h"
#include "htutils/geometry.h"

namespace ht {

class THtCanvas;
class THtFontCollection;
class THtTextRuns;
class THtTextRunClass;
class THtTextObject;
class TElementBackground;

// The saved state of the base: the current matrix.
struct THtCanvasState {
  THtMatrixData M;
};

// The cached square shadow of large box shadows; owns its bitmap.
class THtShadowCache : public TObject {
  HT_SIMPLE_CLASS(THtShadowCache)
 public:
  THtShadowCache() = default;
  THtShadowCache(const THtShadowCache&) = delete;
  THtShadowCache& operator=(const THtShadowCache&) = delete;
  ~THtShadowCache() override;
  THtBitmap* B = nullptr;
  THtShadowProps Props;
};

// The process-wide font service a backend may register (a converter of font
// data); the base keeps it and uses none of it.
class IHtFontService : public TInterfacedObject {};

using TRenderPDFPageEvent = std::function<void(TObject* Sender, int Page)>;

// Fills a list with the names of the installed fonts.
using THtFontListProvider = std::function<void(TStringList& List)>;
// Replaces the installed-font source behind GetFonts and empties the cached
// name list, so the next HasFont asks the new provider.
void SetFontListProvider(THtFontListProvider Provider);

// Lower case of a font name (ASCII and Latin-1 letters), as installed names
// and font keys are compared.
String FontNameLowerCase(StringView S);

// Guards the process-wide dictionary of installed font names.
std::mutex& FontListLock();

// The class reference of THtCanvas with its class functions.
class THtCanvasClass : public TClass {
 public:
  using TClass::TClass;

  // Virtual constructor; the abstract base raises EAbstractError.
  virtual THtCanvas* Create() const;
  // The dictionary of lower-case installed font names, filled once by
  // HasFont; one per process.
  virtual THtStringList* FontNameList() const;
  virtual const THtBrushClass* BrushClass() const;
  virtual const THtPenClass* PenClass() const;
  virtual const THtFontClass* FontClass() const;
  virtual const THtImageClass* ImageClass() const;
  virtual const THtPathClass* PathClass() const;
  virtual const THtPageClass* PageClass() const;
  virtual const THtCanvasClass* PrintCanvasClass() const { return this; }
  virtual const THtBitmapClass* BitmapClass() const;
  virtual THtFontCollection* SharedFontCollection() const { return nullptr; }
  virtual THtFontCollection* CreateFontCollection() const;
  virtual THtCanvasFlags GetFlags() const;
  // Adds the installed font names (from the registered provider).
  virtual void GetFonts(TStringList& List) const;
  virtual bool HasFont(const String& FontName) const;
  virtual THtBytes ImageListItemtoBytes(TObject* ImageList, int Index) const;
  // Width in pixels of characters AFirstChar .. AFirstChar + ALength - 1
  // (1-based; a negative ALength runs to the end of s); abstract here.
  virtual float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle,
                              float Scale, int AFirstChar, int ALength) const;
  // Measures the runs of s (as SplitString made them): each run that is
  // no space gets its LogicalWidth as MeasureString gives it; a run of
  // blanks gets the SpaceWidth of its last blank as shaped before the text
  // after it, or -1 where the surface has none but the font's SpaceWidth.
  // Here every word is measured on its own and spaces are left at -1; a
  // surface that shapes text measures the whole text at once.
  virtual void MeasureRuns(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                           THtTextRuns* Runs) const;
  virtual void SplitString(const String& s, THtTextRuns* Runs,
                           const THtTextRunClass* RunClass) const;
  // Replaces a CSS generic family by a concrete font name.
  virtual void DecodeFontFamily(String& Family) const;
};

template <class T, class Base = THtCanvasClass>
class THtCanvasClassOf : public Base {
 public:
  using Base::Base;
  THtCanvas* Create() const override { return NewObject<T>(); }
};

class THtCanvas : public TObject {
  HT_CLASS(THtCanvas, THtCanvasClass)
 public:
  THtCanvas();
  THtCanvas(const THtCanvas&) = delete;
  THtCanvas& operator=(const THtCanvas&) = delete;
  ~THtCanvas() override;

 protected:
  virtual THtPage* GetPage(int Index) const;

 public:
  virtual void DrawTiledImage(THtImage* Image, float TileW, float TileH, const TRectF& R,
                              const TPointF& Origin, bool RepeatX, bool RepeatY, float Opacity,
                              float Radius);
  virtual void BeginScene(const THtCanvasScene& AScene);
  virtual void BeforeEndScene() {}
  virtual void EndScene() {}
  virtual void CachedDraw(TObject* Canvas, const TRectF& R, float DocOffsetX, float DocOffsetY,
                          uint32_t BackgroundColor, float ADocScale);
  virtual void SaveState();
  virtual void RestoreState();
  virtual void IntersectClip(const TRectF& R) { (void)R; }
  virtual void IntersectClip(const THtPath* ClipPath) { (void)ClipPath; }
  virtual void SetClip(const TRectF& R) { (void)R; }
  virtual void SetSmoothingMode(bool Smooth) { (void)Smooth; }
  virtual void SetCompositingMode(bool ModeOver) { (void)ModeOver; }
  virtual void DrawPath(THtPen* Pen, const THtPath* Path) = 0;
  virtual void FillPath(THtBrush* Brush, const THtPath* Path) = 0;
  virtual bool PointInPath(float X, float Y, const THtPath* Path);
  virtual bool PointOnPath(float X, float Y, const THtPath* Path, float w);
  virtual void DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2);
  virtual void DrawArc(THtPen* Pen, float X, float Y, float w, float h, float StartAngle,
                       float SweepAngle);
  virtual void FillEllipse(THtBrush* Brush, float X, float Y, float w, float h);
  virtual void DrawEllipse(THtPen* Pen, float X, float Y, float w, float h);
  virtual void FillRectangle(THtBrush* Brush, float X, float Y, float w, float h);
  virtual void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h);
  virtual void RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY);
  virtual void FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY);
  virtual void DrawCheck(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver,
                         bool Disabled);
  virtual void DrawRadio(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver,
                         bool Disabled);
  virtual void DrawButton(const TRectF& R, int DPI, bool Checked, bool Active, bool HOver,
                          bool Disabled);
  virtual void DrawWavyLine(float x1, float y1, float x2, float y2, THtPen* Pen);
  virtual void DrawString(const String& s, const TRectF& R, THtFont* Font,
                          const THtTextStyle& TextStyle, int AFirstChar, int ALength) = 0;
  virtual void DrawStringEx(const String& s, const TRectF& R, THtFont* Font,
                            const THtTextStyle& TextStyle, const TSingleArray& ASpacing,
                            THtBrush* AFill, THtPen* AStroke, int AFirstChar, int ALength);
  virtual THtTextObject* CreateTextObject(const String& s, THtFont* Font,
                                          const THtTextStyle& TextStyle, const TRectF& R,
                                          int AFirstChar, int ALength);
  virtual void DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font);
  virtual void DrawLink(const TRectF& R, const String& Href, bool IsAnchor);
  virtual void BeginLink(const String& Href, const String& Title);
  virtual void EndLink() {}
  virtual void ScaleTransform(float XScale, float YScale);
  virtual void TranslateTransform(float XOffset, float YOffset);
  virtual void RotateTransform(float Angle);
  virtual void MatrixTransform(const THtMatrixData& M, bool Add);
  virtual void DrawShadow(const THtPath* Path, const THtShadowProps& Props);
  virtual void DrawTextShadow(const String& s, const TRectF& R, const THtTextStyle& TextStyle,
                              THtFont* Font, float HOffset, float VOffset, float Blur,
                              uint32_t ShadowColor);
  virtual void BlurRect(const TRectF& R, const THtPath* BorderPath, float BlurRadius);
  virtual void DrawImage(THtImage* Image, const TRectF& R, float Opacity);
  virtual void FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX, float OriginDeltaY,
                         const TElementBackground* Background, float Opacity, float Radius);
  virtual void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity);
  virtual THtPen* GetPen(uint32_t AColor, float AWidth);
  virtual THtBrush* GetBrush(uint32_t AColor);
  virtual void SetImageColorMatrix(const THtColorMatrix& CM);
  virtual void BeginPaging(float APageWidthMM, float APageHeightMM, int ADPI);
  virtual void EndPaging() {}
  virtual void NewPage(TCSSOrientation Orientation);
  virtual bool Print(TObject* PrintDialog, const String& Title);
  virtual void SavetoPDF(const String& FileName);
  virtual void SavetoPDFStream(TStream* Stream) { (void)Stream; }
  virtual float CurrentScale() const;
  virtual PHtMatrixData CurrentMatrix() { return &FCurrentMatrix; }
  virtual void Clear(uint32_t AColor);
  virtual bool FastScale(const THtCanvasScene& AScene, const TRectF& NewRect);

  // --- Non-virtual members ---------------------------------------------------

  // Class functions reached through the instance's class reference.
  const THtCanvasClass* CanvasClass() const { return MetaClass(); }
  const THtBrushClass* BrushClass() const { return MetaClass()->BrushClass(); }
  const THtPenClass* PenClass() const { return MetaClass()->PenClass(); }
  const THtFontClass* FontClass() const { return MetaClass()->FontClass(); }
  const THtImageClass* ImageClass() const { return MetaClass()->ImageClass(); }
  const THtPathClass* PathClass() const { return MetaClass()->PathClass(); }
  const THtPageClass* PageClass() const { return MetaClass()->PageClass(); }
  const THtBitmapClass* BitmapClass() const { return MetaClass()->BitmapClass(); }
  THtCanvasFlags GetFlags() const { return MetaClass()->GetFlags(); }
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int AFirstChar, int ALength) const {
    return MetaClass()->MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  }

  // The registered process-wide font service (nothing of it is used here).
  static void RegisterFontService(TRef<IHtFontService> AFontService);
  static TRef<IHtFontService> FontService();

  int Scale(float X) const;
  THtCanvas* G() { return this; }
  bool CanvasRectInView(const TRect& R) const;
  bool DocumentRectInView(const TRectF& R);
  void DrawRectangle(THtPen* Pen, const TRectF& R) {
    DrawRectangle(Pen, R.Left, R.Top, R.Width(), R.Height());
  }
  void FillRectangle(THtBrush* Brush, const TRectF& R) {
    FillRectangle(Brush, R.Left, R.Top, R.Width(), R.Height());
  }
  int PageCount() const { return static_cast<int>(fPages.size()); }
  THtPage* Page(int Index) const { return GetPage(Index); }

  TCSSOrientation MultipageOrientation() const { return FMultipageOrientation; }
  void SetMultipageOrientation(TCSSOrientation Value) { FMultipageOrientation = Value; }
  int VPages() const { return FVPages; }
  void SetVPages(int Value) { FVPages = Value; }
  int HPages() const { return FHPages; }
  void SetHPages(int Value) { FHPages = Value; }
  THtFontCollection* FontCollection() const { return FFontCollection; }
  void SetFontCollection(THtFontCollection* Value) { FFontCollection = Value; }
  float ScreenScale() const { return FScreenScale; }
  void SetScreenScale(float Value) { FScreenScale = Value; }
  int PageHeightPixels() const { return FPageHeightPixels; }
  int PageWidthPixels() const { return FPageWidthPixels; }
  float PageWidthMM() const { return FPageWidthMM; }
  float PageHeightMM() const { return FPageHeightMM; }
  void SetPageWidthMM(float Value);
  void SetPageHeightMM(float Value);
  int DPI() const { return FDPI; }
  void SetDPI(int Value) { FDPI = Value; }
  bool Paged() const { return FPaged; }
  bool Cached() const { return FCached; }
  bool NeedCacheUpdate() const { return FNeedCacheUpdate; }
  void SetNeedCacheUpdate(bool Value) { FNeedCacheUpdate = Value; }
  const float* ImageColorMatrix() const { return FImageColorMatrix; }
  const TRenderPDFPageEvent& OnRenderPDFPage() const { return FOnRenderPDFPage; }
  void SetOnRenderPDFPage(TRenderPDFPageEvent Value) { FOnRenderPDFPage = std::move(Value); }
  float ScaleFactor() const { return Scene.Scale; }
  void SetScaleFactor(float Value) { Scene.Scale = Value; }
  const TRect& ClipRect() const { return Scene.ClipRect; }
  void SetClipRect(const TRect& Value) { Scene.ClipRect = Value; }
  int StateStackIndex() const { return FStateStackIndex; }
  THtShadowCache* ShadowCache() const { return FShadowCache; }

 protected:
  TCSSOrientation FMultipageOrientation = coDefault;
  int32_t FVPages = 1, FHPages = 1;
  THtFontCollection* FFontCollection = nullptr;  // not owned
  float FScreenScale = 1.0f;
  int32_t FPageHeightPixels = 0, FPageWidthPixels = 0;
  float FPageWidthMM = 0, FPageHeightMM = 0;
  int32_t FDPI = 96;
  bool FPaged = false;
  std::vector<THtPage*> fPages;  // owned
  bool FCached = false;
  bool FNeedCacheUpdate = false;
  float* FImageColorMatrix = nullptr;  // 25 singles, owned
  TRenderPDFPageEvent FOnRenderPDFPage;
  THtMatrixData FCurrentMatrix;
  std::vector<THtCanvasState> FStateStack;
  int32_t FStateStackIndex = -1;
  THtPen* FPen = nullptr;            // owned
  THtBrush* FSolidBrush = nullptr;   // owned
  THtStringList* FFontDictionary = nullptr;  // owned
  THtShadowCache* FShadowCache = nullptr;    // owned

  // The path one drawing helper (a line, a rectangle, an ellipse) builds
  // its shape in and hands to DrawPath or FillPath: the surface's own,
  // emptied and kept between calls, so a helper call does not make and
  // free a path; while it is lent, a helper reached from inside (a surface
  // stroking a path through the helpers) makes one of its own.
  class THelperPath {
   public:
    explicit THelperPath(THtCanvas* C);
    ~THelperPath();
    THelperPath(const THelperPath&) = delete;
    THelperPath& operator=(const THelperPath&) = delete;
    THtPath* operator->() const { return FPath; }
    THtPath* get() const { return FPath; }

   private:
    THtCanvas* FCanvas;
    THtPath* FPath;
    bool FKept;
  };

 public:
  THtMatrixData InitialMatrix;
  THtMatrixData RootMatrix;
  THtCanvasScene Scene;

 private:
  void FreePages();
  THtPath* FHelperPath = nullptr;  // owned
  bool FHelperPathLent = false;
};

// Where the tile grid of a tiled image starts before the box on one axis:
// the origin's phase within a tile (0 <= phase < Tile, 0 when not a number).
double TilePhase(float Origin, float Tile);

// The process-wide canvas class from which drawing surfaces are created;
// empty until a backend stores its class at start-up.
extern const THtCanvasClass* DefaultCanvasClass;

}  // namespace ht
