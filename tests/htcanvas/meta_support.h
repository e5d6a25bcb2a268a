// Test surfaces for recorded drawing: an image class that keeps its encoded
// bytes, a probe canvas that uses it, and a probe canvas whose brush, pen
// and path classes differ from the probe's, so replay has to convert.
#pragma once

#include <memory>
#include <string>

#include "htcanvas/htcanvas.h"
#include "support/probe_canvas.h"

namespace ht::test {

// An image that keeps its encoded bytes in a memory stream and "decodes"
// when it has any.
class TBytesImage : public THtImage {
  HT_CLASS(TBytesImage, THtImageClass)
 public:
  TStream* GetStream() override { return &FStream; }
  bool EnsureDecoded() override { return Loaded = FStream.Size() > 0; }
  void LoadFromBytes(const THtBytes& ABytes, bool Deferred) override {
    THtImage::LoadFromBytes(ABytes, Deferred);
    FStream.Clear();
    if (!ABytes.empty()) FStream.WriteBuffer(ABytes.data(), static_cast<int64_t>(ABytes.size()));
    Width = 4;
    Height = 3;
  }

 private:
  TMemoryStream FStream;
};
inline auto TBytesImage::StaticClass() noexcept -> const THtImageClass* {
  static const THtImageClassOf<TBytesImage> meta(u"TBytesImage", THtImage::StaticClass());
  return &meta;
}
inline const TClass* TBytesImage::ClassType() const noexcept { return StaticClass(); }

class TImageCanvasClass : public TMeasureCanvasClass {
 public:
  using TMeasureCanvasClass::TMeasureCanvasClass;
  const THtImageClass* ImageClass() const override { return TBytesImage::StaticClass(); }
};

// The probe surface with TBytesImage as its image class; DrawImage logs the
// image's class and byte count too.
class TImageCanvas : public TProbeCanvas {
  HT_CLASS(TImageCanvas, TImageCanvasClass)
 public:
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override {
    TProbeCanvas::DrawImage(Image, R, Opacity);
    Log.back() += " image=" + (Image ? StringToUTF8(String(Image->ClassName())) + "/" +
                                           std::to_string(Image->GetImageBytes().size())
                                     : std::string("nil"));
  }
};
inline auto TImageCanvas::StaticClass() noexcept -> const TImageCanvasClass* {
  static const THtCanvasClassOf<TImageCanvas, TImageCanvasClass> meta(u"TImageCanvas",
                                                                      TProbeCanvas::StaticClass());
  return &meta;
}
inline const TClass* TImageCanvas::ClassType() const noexcept { return StaticClass(); }

class TOtherBrush : public THtBrush {
  HT_CLASS(TOtherBrush, THtBrushClass)
 public:
  using THtBrush::THtBrush;
};
inline auto TOtherBrush::StaticClass() noexcept -> const THtBrushClass* {
  static const THtBrushClassOf<TOtherBrush> meta(u"TOtherBrush", THtBrush::StaticClass());
  return &meta;
}
inline const TClass* TOtherBrush::ClassType() const noexcept { return StaticClass(); }

class TOtherPen : public THtPen {
  HT_CLASS(TOtherPen, THtPenClass)
 public:
  using THtPen::THtPen;
};
inline auto TOtherPen::StaticClass() noexcept -> const THtPenClass* {
  static const THtPenClassOf<TOtherPen> meta(u"TOtherPen", THtPen::StaticClass());
  return &meta;
}
inline const TClass* TOtherPen::ClassType() const noexcept { return StaticClass(); }

class TOtherPath : public THtCustomPath {
  HT_CLASS(TOtherPath, THtPathClass)
 public:
  explicit TOtherPath(bool AForClip) : THtCustomPath(AForClip) {}
};
inline auto TOtherPath::StaticClass() noexcept -> const THtPathClass* {
  static const THtPathClassOf<TOtherPath> meta(u"TOtherPath", THtCustomPath::StaticClass());
  return &meta;
}
inline const TClass* TOtherPath::ClassType() const noexcept { return StaticClass(); }

class TOtherCanvasClass : public TMeasureCanvasClass {
 public:
  using TMeasureCanvasClass::TMeasureCanvasClass;
  const THtBrushClass* BrushClass() const override { return TOtherBrush::StaticClass(); }
  const THtPenClass* PenClass() const override { return TOtherPen::StaticClass(); }
  const THtPathClass* PathClass() const override { return TOtherPath::StaticClass(); }
};

// The probe surface with other attribute classes; path operations log the
// classes they were handed.
class TOtherCanvas : public TProbeCanvas {
  HT_CLASS(TOtherCanvas, TOtherCanvasClass)
 public:
  void DrawPath(THtPen* Pen, const THtPath* Path) override {
    TProbeCanvas::DrawPath(Pen, Path);
    Log.back() += Classes(Pen, Path);
  }
  void FillPath(THtBrush* Brush, const THtPath* Path) override {
    TProbeCanvas::FillPath(Brush, Path);
    Log.back() += Classes(Brush, Path);
  }

 private:
  static std::string Classes(const TObject* A, const THtPath* Path) {
    return " [" + (A ? StringToUTF8(String(A->ClassName())) : std::string("nil")) + " " +
           (Path ? StringToUTF8(String(Path->ClassName())) : std::string("nil")) + "]";
  }
};
inline auto TOtherCanvas::StaticClass() noexcept -> const TOtherCanvasClass* {
  static const THtCanvasClassOf<TOtherCanvas, TOtherCanvasClass> meta(u"TOtherCanvas",
                                                                      TProbeCanvas::StaticClass());
  return &meta;
}
inline const TClass* TOtherCanvas::ClassType() const noexcept { return StaticClass(); }

// Sets the process-wide default canvas class for one test.
class TDefaultCanvasScope {
 public:
  explicit TDefaultCanvasScope(const THtCanvasClass* C) : FSaved(DefaultCanvasClass) {
    DefaultCanvasClass = C;
  }
  ~TDefaultCanvasScope() { DefaultCanvasClass = FSaved; }

 private:
  const THtCanvasClass* FSaved;
};

// A scene over a large viewport, so every visibility test passes.
inline THtCanvasScene WideScene() {
  THtCanvasScene s;
  s.ViewPort = TRect{0, 0, 10000, 10000};
  s.ClipRect = s.ViewPort;
  return s;
}

}  // namespace ht::test
