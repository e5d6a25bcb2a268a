// Recorded drawing: one record per drawing call that reached the recording
// canvas. A record keeps copies of the pens, brushes and paths it was given
// (fonts and images by reference), replays itself onto any canvas with an
// extra opacity, converting its attribute objects when the target uses other
// classes, and reads and writes itself in the little-endian record stream.
#pragma once

#include <cstdint>

#include "base/object.h"
#include "base/stream.h"
#include "base/ustring.h"
#include "htcanvas/attributes.h"
#include "htcanvas/canvastypes.h"
#include "htcanvas/matrix.h"
#include "htcanvas/path.h"

namespace ht {

class THtCanvas;
class THtCanvasClass;
class THtFontCollection;
class THtMetaCanvasRec;
class TElementBackground;

// Tags of the record stream.
enum THtMetaTag : uint16_t {
  mtNone = 0,
  mtText = 1,
  mtPath = 2,
  mtLine = 3,
  mtImage = 4,
  mtMatrix = 5,
  mtState = 6,
  mtClip = 7,
  mtEllipse = 8,
  mtRect = 9,
};

// The class reference of the records: LoadFromStream is the virtual
// constructor that reads a record's payload (its tag has been read).
class THtMetaCanvasRecClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtMetaCanvasRec* LoadFromStream(TStream& ST, const THtCanvasClass* CanvasClass,
                                           THtFontCollection* FontCollection) const;
};
template <class T>
class THtMetaCanvasRecClassOf : public THtMetaCanvasRecClass {
 public:
  using THtMetaCanvasRecClass::THtMetaCanvasRecClass;
  THtMetaCanvasRec* LoadFromStream(TStream& ST, const THtCanvasClass* CanvasClass,
                                   THtFontCollection* FontCollection) const override {
    return T::Load(ST, CanvasClass, FontCollection);
  }
};

class THtMetaCanvasRec : public TObject {
  HT_CLASS(THtMetaCanvasRec, THtMetaCanvasRecClass)
 public:
  THtMetaCanvasRec() = default;
  THtMetaCanvasRec(const THtMetaCanvasRec&) = delete;
  THtMetaCanvasRec& operator=(const THtMetaCanvasRec&) = delete;

  virtual void Draw(THtCanvas* Canvas, float AOpacity) = 0;
  virtual void Unify() {}
  // The tag and the payload; the base writes tag 0 and nothing else.
  virtual void SavetoStream(TStream& ST);

 protected:
  // A brush of the target canvas's class; the caller frees it unless it is
  // solid (then it is the canvas's reusable brush).
  static THtBrush* ConvertBrush(const THtBrush* Brush, THtCanvas* Canvas, float Opacity);
  // The canvas's reusable pen set up like Pen; never freed by the caller.
  static THtPen* ConvertPen(const THtPen* Pen, THtCanvas* Canvas, float Opacity);
  // Draws or clips with a path of the target's class rebuilt from the
  // recorded path's device-independent copy.
  template <class F>
  static void WithTargetPath(const THtPath* Path, THtCanvas* Canvas, F Use);
};

class THtMetaTextRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaTextRec, THtMetaCanvasRecClass)
 public:
  THtMetaTextRec() = default;
  // No-break spaces, CR and LF become spaces.
  THtMetaTextRec(const String& s, const TRectF& AR, THtFont* AFont, const THtTextStyle& ATextStyle);

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  String Text;
  THtFont* Font = nullptr;  // a reference into a font collection
  THtFontStyles FontStyle;
  bool RTL = false;
  bool Ellipsis = false;
  TRectF R;
  uint32_t UnderlineColor = 0;
  float Opacity = 0;
  THtTextStyle TextStyle;

 protected:
  // Font style, opacity and scale for a replay; the font to draw with (the
  // recorded one, or the target's equivalent).
  THtFont* PrepareFont(THtCanvas* Canvas, float AOpacity, bool& SameClass);
  void ReadPayload(TStream& ST, const THtCanvasClass* CanvasClass,
                   THtFontCollection* FontCollection);
};

class THtMetaTextExRec : public THtMetaTextRec {
  HT_CLASS(THtMetaTextExRec, THtMetaCanvasRecClass)
 public:
  THtMetaTextExRec() = default;
  THtMetaTextExRec(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                   const TSingleArray& ASpacing, const THtBrush* AFill, const THtPen* AStroke);
  ~THtMetaTextExRec() override;

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  bool HasFill = false;
  bool HasStroke = false;
  THtBrush* Fill = nullptr;
  THtPen* Stroke = nullptr;
  uint32_t FillColor = 0;
  uint32_t StrokeColor = 0;
  float StrokeWidth = 0;
  TSingleArray Spacing;
};

class THtMetaPathRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaPathRec, THtMetaCanvasRecClass)
 public:
  THtMetaPathRec() = default;
  THtMetaPathRec(const THtPath* APath, const THtBrush* ABrush, const THtPen* APen, bool AFill);
  ~THtMetaPathRec() override;

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  THtPath* Path = nullptr;
  THtBrush* Brush = nullptr;
  THtPen* Pen = nullptr;
  bool Fill = false;
  TRectF Bounds;
};

class THtMetaLineRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaLineRec, THtMetaCanvasRecClass)
 public:
  THtMetaLineRec() = default;
  THtMetaLineRec(const THtPen* APen, float ax1, float ay1, float ax2, float ay2);
  ~THtMetaLineRec() override;

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  THtPen* Pen = nullptr;
};

class THtMetaImageRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaImageRec, THtMetaCanvasRecClass)
 public:
  THtMetaImageRec() = default;
  // References AImage without owning it.
  THtMetaImageRec(THtImage* AImage, const TRectF& ARSource, const TRectF& ARDest, float AOpacity);
  ~THtMetaImageRec() override;

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  // Copies the image's encoded bytes and drops the image reference.
  void Unify() override;
  void SavetoStream(TStream& ST) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  THtImage* Image = nullptr;
  TRectF RSource;
  TRectF RDest;
  THtBytes ImageData;
  float Opacity = 0;
  bool FImageSelfCreated = false;

 protected:
  // The encoded bytes to rebuild the picture from: the image's, else ImageData.
  THtBytes EncodedBytes() const;
  // A new image of the target's class from the encoded bytes; nil without bytes.
  THtImage* TargetImage(THtCanvas* Canvas) const;
};

class THtMetaFillImageRec : public THtMetaImageRec {
  HT_CLASS(THtMetaFillImageRec, THtMetaCanvasRecClass)
 public:
  THtMetaFillImageRec(const TRectF& AR, THtImage* AImage, float AOriginDeltaX,
                      float AOriginDeltaY, const TElementBackground* ABackground, float AOpacity,
                      float ARadius);
  ~THtMetaFillImageRec() override;

  void Draw(THtCanvas* Canvas, float AOpacity) override;

  float OriginDeltaX = 0, OriginDeltaY = 0, Radius = 0;
  TElementBackground* Background = nullptr;
};

class THtMetaMatrixRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaMatrixRec, THtMetaCanvasRecClass)
 public:
  THtMetaMatrixRec() = default;
  explicit THtMetaMatrixRec(const THtMatrixData& AMatrix) : M(AMatrix) {}

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  THtMatrixData M;
};

class THtMetaStateRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaStateRec, THtMetaCanvasRecClass)
 public:
  THtMetaStateRec() = default;
  explicit THtMetaStateRec(bool ASave) : Save(ASave) {}

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  bool Save = false;
};

class THtMetaClipRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaClipRec, THtMetaCanvasRecClass)
 public:
  THtMetaClipRec() = default;
  THtMetaClipRec(const TRectF& AClip, const THtPath* APath);
  ~THtMetaClipRec() override;

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  TRectF Clip;
  THtPath* Path = nullptr;
};

class THtMetaEllipseRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaEllipseRec, THtMetaCanvasRecClass)
 public:
  THtMetaEllipseRec() = default;
  THtMetaEllipseRec(float ax, float ay, float aw, float ah, const THtBrush* ABrush,
                    const THtPen* APen);
  ~THtMetaEllipseRec() override;

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  float X = 0, Y = 0, w = 0, h = 0;
  THtBrush* Brush = nullptr;
  THtPen* Pen = nullptr;
};

class THtMetaRectRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaRectRec, THtMetaCanvasRecClass)
 public:
  THtMetaRectRec() = default;
  THtMetaRectRec(float AX, float AY, float AW, float AH, const THtBrush* ABrush,
                 const THtPen* APen);
  ~THtMetaRectRec() override;

  void Draw(THtCanvas* Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;
  static THtMetaCanvasRec* Load(TStream& ST, const THtCanvasClass* CanvasClass,
                                THtFontCollection* FontCollection);

  float X = 0, Y = 0, w = 0, h = 0, Rx = 0, Ry = 0;
  bool Rounded = false;
  bool Fill = false;
  bool Stroke = false;
  THtPen* Pen = nullptr;
  THtBrush* Brush = nullptr;
  uint32_t BrushColor = 0;
  uint32_t PenColor = 0;
  float PenWidth = 0;
};

class THtMetaLinkRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaLinkRec, THtMetaCanvasRecClass)
 public:
  THtMetaLinkRec(const TRectF& AR, const String& AHRef, bool AIsAnchor)
      : R(AR), Href(AHRef), IsAnchor(AIsAnchor) {}

  void Draw(THtCanvas* Canvas, float AOpacity) override;

  TRectF R;
  String Href;
  bool IsAnchor = false;
};

class THtMetaShadowRec : public THtMetaCanvasRec {
  HT_CLASS(THtMetaShadowRec, THtMetaCanvasRecClass)
 public:
  THtMetaShadowRec(const THtPath* APath, const THtShadowProps& AProps);

  void Draw(THtCanvas* Canvas, float AOpacity) override;

  // The shadow path as SVG path data, empty for none.
  String FPathData;
  THtShadowProps FProps;
};

// Reads one record of the stream (its tag included); nil for tag 0. Raises
// EReadError for an unknown tag or a payload that runs past the end.
THtMetaCanvasRec* ReadMetaRecord(TStream& ST, const THtCanvasClass* CanvasClass,
                                 THtFontCollection* FontCollection);

}  // namespace ht
