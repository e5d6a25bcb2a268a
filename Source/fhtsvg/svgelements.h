// The elements of inline SVG. An "svg" element (TSVGElement) is a replaced
// box of the document that maps its own user space onto its content box
// with one matrix and draws its children in that space; every element
// below it derives from TSVGBaseElement, which turns presentation
// attributes into a virtual style, makes the fill brush and stroke pen,
// clips to "clippath" elements and answers hit tests on exact geometry.
// The children of an "svg" are styled and boxed on its first paint only.
//
// References between elements ("use", clip paths, fill url()) are looked up
// by id when needed and never kept as pointers, so editing the tree can
// never leave a shape holding an element that is gone.
#pragma once

#include <cstdint>
#include <memory>

#include "fhtsvg/svgstyle.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/layout/inline/textelement.h"

namespace ht {

class THtPath;
class THtBrush;
class THtPen;
class THtImage;
class THtCustomMatrix;
class THtCanvas;

struct TSVGStats {
  int32_t Primitives = 0;
  int32_t Polygons = 0;
  int32_t Paths = 0;
  int32_t Texts = 0;
  int32_t Points = 0;
};

HT_ENUM(TPreserveAspectRatio, uint8_t, paMeet, paSlice, paNone)

class TSVGBaseElement : public TElement {
  HT_CLASS(TSVGBaseElement, THtNodeClass)
 public:
  TSVGBaseElement() = default;
  explicit TSVGBaseElement(StringView ATag) : TElement(ATag) {}
  ~TSVGBaseElement() override;

  // --- overrides, in slot order ---
  const THtNodeClass* GetElementClass(StringView ATag, THtNode* ARoot = nullptr) override;
  const TBaseElementStyleClass* ComputedStyleClass() override;
  void FindContainer() override;
  void ParseAttribute(StringView Param, StringView Value) override;
  bool IsReplacedElement() override { return true; }
  bool ApplyTransform(float CX, float CY) override;
  void GetTransformOrigin(float& OX, float& OY, float CX, float CY, const TTransform& T) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void NormalizeStyle() override;
  void CalcDocumentStyle() override;
  void UpdateStyleFlags() override;
  void CalcBoxes(TFlow* Flow) override;
  bool CalcLayout() override;
  bool HitTest(float X, float Y, bool SelfOnly, bool Outside) override;
  bool MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  // Outside any "svg" an SVG element has no user space: it draws nothing.
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;

  // --- virtual operations added, in slot order ---
  // Adds the element's geometry (in the root's user space) to a clip path.
  virtual void AddToPath(THtPath* Path);
  virtual void GetStats(TSVGStats& Stats);

  TSVGElementStyle* SVGStyle() const;
  // The fill colour weakened by Factor (the painting opacity) and
  // fill-opacity; 0 for no fill.
  uint32_t GetFillColor(float Factor);
  // The brush of a fill url() (made on first use, kept) or the surface's
  // shared solid brush of the fill colour; nil when nothing fills.
  void GetFillBrush(THtBrush*& Brush, float Factor, const TRectF& R);
  // The surface's shared pen set up from the stroke values; nil for none.
  void GetStrokePen(THtPen*& Pen, float Factor);
  bool HasFill(float Factor);
  bool HasStroke();
  // Whether hit tests may find the element at all (shown, drawn, in a
  // drawing); its geometry decides the rest.
  bool MayBeHit();
  // The "clippath" with ClipPathId inside the root; nil when none.
  TElement* FindClipPath();
  // Saves the surface and clips to the clip path's geometry; True when it
  // did (the caller restores).
  bool ApplyClipPath();
  // The nearest "svg" ancestor, or nil.
  TElement* SVGRoot() const;

  // --- fields, in declaration order ---
  String ClipPathId;
  std::unique_ptr<THtBrush> FillBrush;

 protected:
  // Draws the children that are elements and displayed.
  void DrawChildren(TFlow* Flow, const THtDrawInfo& DI);
  // The point in this element's own coordinates: through the inverse of M.
  TPointF ToLocal(float X, float Y);
  // The drawing surface, or nil.
  THtCanvas* Surface() const;
};

class TSVGAElement : public TSVGBaseElement {
  HT_CLASS(TSVGAElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGAElement() = default;
};

class TSVGGElement : public TSVGBaseElement {
  HT_CLASS(TSVGGElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGGElement() = default;
  bool IsReplacedElement() override { return false; }
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override;
  bool MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  bool HitWhereChildrenAre() override { return true; }

 private:
  bool FChildrenAsked = false;  // in its pointer walk, after its children
};

class TSVGElement : public TElement {
  HT_CLASS(TSVGElement, THtNodeClass)
 public:
  TSVGElement() = default;
  explicit TSVGElement(StringView ATag) : TElement(ATag) {}
  ~TSVGElement() override;

  // --- overrides, in slot order ---
  const THtNodeClass* GetElementClass(StringView ATag, THtNode* ARoot = nullptr) override;
  const TBaseElementStyleClass* ComputedStyleClass() override;
  float GetSurfaceLeft() override;
  float GetSurfaceTop() override;
  void ParseAttribute(StringView Param, StringView Value) override;
  bool IsReplacedElement() override { return true; }
  void CalcSizes() override;
  void CalcChildBoxes(TFlow* Flow) override;
  void TransformPoint(TPointF& P) override;
  void AddOffsets(float& X, float& Y) override;
  bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void UpdatePositions() override;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override;
  // The topmost drawn element under the point, tested on its exact
  // geometry; the drawing itself where no element is hit.
  void GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res,
                      bool Outside) override;
  bool BoxInView(float X, float Y) override;
  bool CalcChildStyles(TCSSStyleSheet* Styles) override;
  int AbsolutePositionDelta() override { return 1; }
  // A block-level root without a size keeps its viewBox's own width.
  void CalcBoxes(TFlow* Flow) override;
  bool CalcLayout() override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  bool MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI) override;
  void MouseWheel(TShiftState, int, const TPoint&) override {}
  void ApplyUserSize() override;

  void GetStats(TSVGStats& Stats);
  // The user-space matrix of the last paint offsets (identity before).
  const THtMatrixData& UserMatrix() const { return FUserMatrix; }

  // --- fields, in declaration order ---
  THtCustomMatrix* PointMatrix = nullptr;  // owned
  bool Nested = false;
  bool HasViewBox = false;
  bool ChildrenPrepared = false;
  TRectF ViewBox;
  double VXRatio = 1, VYRatio = 1;
  TPreserveAspectRatio PreserveAspect = paMeet;

 private:
  // The centring offsets of the viewBox in the content box.
  void CentringOffsets(float& DX, float& DY);
  // Where the box's coordinates start for points of hit tests: the
  // document position of its container, or the outer user space's origin
  // for a nested viewport.
  float OriginX() { return Nested ? 0 : RealLeft(); }
  float OriginY() { return Nested ? 0 : RealTop(); }
  void PrepareChildren(TFlow* Flow);
  // Lays out the foreign objects boxed into the own flow.
  void LayoutForeignObjects();
  THtMatrixData FUserMatrix;
};

// --- shapes ---

class TSVGRectElement : public TSVGBaseElement {
  HT_CLASS(TSVGRectElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGRectElement() = default;
  void ParseAttribute(StringView Param, StringView Value) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow*) override {}
  void AddToPath(THtPath* Path) override;

  float Rx = 0, Ry = 0;

 private:
  TRectF UserRect();
};

class TSVGEllipseElement : public TSVGBaseElement {
  HT_CLASS(TSVGEllipseElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGEllipseElement() = default;
  void ParseAttribute(StringView Param, StringView Value) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* Flow) override;
  void AddToPath(THtPath* Path) override;

  float Rx = 0, Ry = 0;
};

class TSVGCircleElement : public TSVGEllipseElement {
  HT_CLASS(TSVGCircleElement, THtNodeClass)
 public:
  using TSVGEllipseElement::TSVGEllipseElement;
  TSVGCircleElement() = default;
  void ParseAttribute(StringView Param, StringView Value) override;
};

class TSVGLineElement : public TSVGBaseElement {
  HT_CLASS(TSVGLineElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGLineElement() = default;
  void ParseAttribute(StringView Param, StringView Value) override;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow*) override {}
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  void AddToPath(THtPath*) override {}

 private:
  void EndPoint(float& X2, float& Y2);
};

class TSVGPathElement : public TSVGBaseElement {
  HT_CLASS(TSVGPathElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGPathElement() = default;
  ~TSVGPathElement() override;

  void ParseAttributes(THtmlParser* HP) override;
  void ParseAttribute(StringView Param, StringView Value) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void ResetJointMatrix() override;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow*) override {}
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  void AddToPath(THtPath* Path) override;
  void GetStats(TSVGStats& Stats) override;
  virtual void LoadPathData();

  void ParsePath(const String& APath);
  void EnsurePath();
  // Forgets the cached hit answer (new geometry, style or matrix).
  void ClearHitCache() { HasLastHit = false; }

  float LastHitX = 0, LastHitY = 0;
  bool LastHitResult = false;
  bool HasLastHit = false;
  THtFillRule ParsedFillRule = frNonZero;
  bool PathIsRect = false;
  THtPath* BasePath = nullptr;  // owned

 protected:
  // The path data this element draws ("d", or "M" + points).
  virtual String PathData();
};

class TSVGPolyLineElement : public TSVGPathElement {
  HT_CLASS(TSVGPolyLineElement, THtNodeClass)
 public:
  using TSVGPathElement::TSVGPathElement;
  TSVGPolyLineElement() = default;
  void ParseAttribute(StringView Param, StringView Value) override;
  void CalcBoxes(TFlow*) override {}
  void LoadPathData() override;

 protected:
  String PathData() override;
};

// --- text and images ---

// A text node inside SVG text: one run over its whole text, placed by its
// text element (Box, in user space), never broken into words or lines.
class TSVGText : public TTextElement {
  HT_CLASS(TSVGText, THtNodeClass)
 public:
  TSVGText() = default;
  void BuildTextRuns() override;

  TRectF Box;
  bool Placed = false;
};

// "text" and "tspan": text placed at a baseline point.
class TSVGTextElement : public TSVGBaseElement {
  HT_CLASS(TSVGTextElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGTextElement() = default;
  const THtNodeClass* GetElementClass(StringView ATag, THtNode* ARoot = nullptr) override;
  void SetInnerText(const String& Value) override;
  void ParseAttribute(StringView Param, StringView Value) override;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* Flow) override;
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  void GetStats(TSVGStats& Stats) override;

  bool BoxesDone = false;
  std::vector<float> DXList;

 private:
  // Places the text nodes of this element and its tspans from (PenX,
  // Baseline) on; Width adds up their advances.
  void PlaceChildren(float& PenX, float& Baseline, float& Width, std::vector<TSVGText*>& Placed);
};

class TSVGImageElement : public TSVGBaseElement {
  HT_CLASS(TSVGImageElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGImageElement() = default;
  void ParseAttribute(StringView Param, StringView Value) override;
  bool IsReplacedElement() override { return true; }
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void ResetJointMatrix() override;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* Flow) override;
  virtual void DrawImage(const TRectF& R);

  void LoadImage();
  void UpdateImageSize();

  String Url;
  THtImage* HI = nullptr;  // the document cache's

 private:
  TRectF UserRect();
};

// "foreignobject": HTML content laid out as an absolute box at its x and y
// in the user space of the nearest "svg", which lays it out after itself.
class TSVGForeignObject : public TElement {
  HT_CLASS(TSVGForeignObject, THtNodeClass)
 public:
  TSVGForeignObject() = default;
  explicit TSVGForeignObject(StringView ATag) : TElement(ATag) {}
  void FindContainer() override;
  void ParseAttribute(StringView Param, StringView Value) override;
  void GetTransformOrigin(float& OX, float& OY, float CX, float CY, const TTransform& T) override;
  void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  // Drawn by its "svg" in that drawing's layer, never in a layer of its own.
  void NormalizeStyle() override;
  // Its box stands in user space, where the drawing's points are: the
  // content is placed and hit there.
  float GetRealLeft() override { return 0; }
  float GetRealTop() override { return 0; }
};

// --- references and definitions ---

class TSVGUseElement : public TSVGBaseElement {
  HT_CLASS(TSVGUseElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGUseElement() = default;
  void DrawInline(TFlow* Flow, const THtDrawInfo& DI) override;
  void AddToPath(THtPath* Path) override;
  // The element named by the first attribute ending in ":href", looked up
  // by id in the root; nil when none, when it is no SVG element or when it
  // is an ancestor of this element.
  TSVGBaseElement* ResolveReference();

 private:
  bool FBusy = false;  // drawing or adding geometry: a cycle stops here
};

class TSVGDefsElement : public TSVGBaseElement {
  HT_CLASS(TSVGDefsElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGDefsElement() = default;
  void DrawInline(TFlow*, const THtDrawInfo&) override {}
  bool CalcStyle(TCSSStyleSheet* Styles) override;
};

class TSVGClipPathElement : public TSVGBaseElement {
  HT_CLASS(TSVGClipPathElement, THtNodeClass)
 public:
  using TSVGBaseElement::TSVGBaseElement;
  TSVGClipPathElement() = default;
  void DrawInline(TFlow*, const THtDrawInfo&) override {}
  void CalcBoxes(TFlow*) override {}
  void AddToPath(THtPath* Path) override;

 private:
  friend class TSVGBaseElement;
  bool FBusy = false;  // adding its geometry: a clip path met again adds nothing
};

// Whether (PX, PY) lies within Tolerance of the segment (X1, Y1)-(X2, Y2).
bool PointNearSegment(float X1, float Y1, float X2, float Y2, float PX, float PY, float Tolerance);

// --- brushes ---

// The brush a fill url() of E names (a gradient or an element with an
// "image" child), filling R; nil when nothing applies. The caller owns it.
THtBrush* CreateSVGPaintBrush(TElement* E, const TRectF& R);
// M from an SVG transform list; the identity for none.
void ParseSVGTransform(TElement* E, THtMatrixData& M, const String& Text);

// Start-up and shut-down of the SVG unit, counted like the other units'.
void FhtSvgStartup();
void FhtSvgShutdown();

}  // namespace ht
