// TMathElement: the node of an equation tree. Each node measures itself
// from a layout context handed down by its parent, places its children in
// its own content coordinates, paints through the abstract drawing surface,
// answers hit tests and caret geometry, and takes part in caret movement
// and editing (mathediting.cpp). Geometry is in single-precision pixels; a
// node's OuterRect is in its parent's content coordinates, y downwards.
#pragma once

#include <cstdint>

#include "htmlcss/cssenums.h"
#include "htmlcss/fontstyles.h"
#include "htutils/geometry.h"
#include "htxml/xmlnode.h"

namespace ht {

class THtCanvas;
class THtCanvasClass;
class THtFont;
class THtPen;
class TMathDocument;

// Handed down by Calc and Measure; copied, never stored.
struct TMathLayoutContext {
  const THtCanvasClass* CanvasClass = nullptr;
  THtFont* Font = nullptr;  // the font of this level (scripts get a smaller one)
  uint32_t Color = 0xFF505050;
  float X = 0;  // running x of the row being laid out
  float Y = 0;
};

// The surface and the origin, in surface coordinates, of the parent's
// content box.
struct TMathPaintContext {
  THtCanvas* Canvas = nullptr;
  float CX = 0, CY = 0;
};

// Smallest font of a script slot, in pixels.
inline constexpr float MinScriptFontSize = 8;

class TMathElement : public THtXMLNode {
  HT_CLASS(TMathElement, THtXMLNodeClass)
 public:
  TMathElement();

  // --- overrides ---
  // Every node the reader creates below a MathML node comes from the
  // MathML registry.
  const THtNodeClass* GetElementClass(StringView ATag, THtNode* ARoot = nullptr) override;
  // The reader's text children are plain XML nodes: they become MathML
  // nodes too, so every child answers the node's operations.
  THtXMLNode* InternalParse(THtmlParser* Parser) override;

  // --- virtual operations added, in slot order ---
  // Size 0 takes the context font's height.
  virtual THtFont* SelectFont(const TMathLayoutContext& Context, THtFontStyles Style, String Family,
                              float Size);
  virtual void Calc(TMathLayoutContext& Context);
  virtual bool IsText() { return false; }
  virtual void Measure(TMathLayoutContext& Context);
  // Content coordinates of this node to the root's content coordinates.
  virtual void ToDocumentRect(TRectF& R);
  virtual bool HasStopBefore() { return false; }
  virtual bool HasStopAfter() { return false; }
  virtual void DeleteForward(int CharPos);
  virtual void DeleteBackward(int CharPos);
  virtual int AbsoluteCaretIndex(int CharPos);
  virtual float ScriptScale();
  virtual void Draw(const TMathPaintContext& Context);
  virtual void HitTest(float X, float Y, TMathElement*& Target, int& CharPos);
  virtual int CharCount() { return 0; }
  virtual TRectF CharRect(int Index);
  virtual void InsertString(const String& s, int CharPos);
  virtual void InsertMath(const String& s, int CharPos);
  virtual String Text() { return String(); }
  virtual bool IsSequence() { return false; }
  virtual void GetNextCaretPos(TMathElement*& E, int& CharPos);
  virtual void GetPreviousCaretPos(TMathElement*& E, int& CharPos);

  // --- public operations ---
  // Child Index as a MathML node; nil outside the list.
  TMathElement* GetElement(int Index) const;
  TMathElement* Parent() const;
  TMathDocument* Document();
  bool CanFocus();
  bool Focused();
  TMathElement* NextTextElement();
  TMathElement* PreviousTextElement();
  // The last caret position inside this node.
  void LastCaretPos(TMathElement*& E, int& CharPos);

  // --- helpers of the element classes ---
  float OuterWidth() const { return InnerWidth + MarginLeft + MarginRight; }
  float SizeUnit() const;
  static float SnapLine(float X);
  // Measures children First..Last as a row (sizes, baseline and centre).
  void MeasureRow(const TMathLayoutContext& Context, int First, int Last);
  // Places children First..Last left to right from Context.X.
  void ArrangeRow(TMathLayoutContext& Context, int First, int Last);
  // Called on a child: aligns it on the targets, centred in Width.
  void ChildOffset(float AscentTarget, float CenterTarget, float Width);
  // Moves the children down so none starts above 0 (at least MinShift)
  // and grows the box to hold them.
  void FitChildren(int MinShift);
  void FillCaretMark(const TMathPaintContext& Context);
  void ApplyStyleAttribute(String& Family, float& Size, THtFontStyles& Style);
  // The root's colour (black outside a document).
  uint32_t RootColor();
  // A pen of the root's colour (width 1 unless given), freed by its owner.
  TOwned<THtPen> NewPen(const TMathPaintContext& Context, float Width = 1.0f);
  // The context of the children: this node's content origin.
  TMathPaintContext ChildContext(const TMathPaintContext& Context) const;
  // The layout steps of MeasureRow after the children were measured.
  void AccumulateRow(int First, int Last);
  // Lays the equation out again after an edit of this node or of what it
  // holds (nothing outside an equation): only the nodes on the way from
  // the root down to this one measure again, the others keep their sizes.
  void RecalcDocument();
  // Notes that this node, or something inside it, changed since it was
  // last measured: it and every node around it measure again.
  void LayoutChanged();
  // Every node of this subtree measures again.
  void LayoutChangedAll();

  // stroke helpers (mathscripts.cpp, mathfences.cpp)
  void DrawHLine(const TMathPaintContext& Ctx, float X0, float Y, float X1);
  void DrawLeftArrow(const TMathPaintContext& Ctx, float X0, float Y, float X1, bool Harpoon);
  void DrawRightArrow(const TMathPaintContext& Ctx, float X0, float Y, float X1, bool Harpoon);
  void DrawUnderBrace(const TMathPaintContext& Ctx, float X, float W);
  void DrawOverBrace(const TMathPaintContext& Ctx, float X, float W);
  void DrawOpenFence(const TMathPaintContext& Ctx, float XOffset, const String& Ch);
  void DrawCloseFence(const TMathPaintContext& Ctx, float XOffset, const String& Ch);

  // --- fields, in declaration order ---
  THtFont* FFont = nullptr;  // not owned: the shared font collection's
  const THtCanvasClass* FCanvasClass = nullptr;
  float InnerWidth = 0;
  float InnerHeight = 0;
  float Ascent = 0;
  float Center = 0;
  float MarginLeft = 1, MarginRight = 1;
  float MArginTop = 0, MarginBottom = 0;
  TRectF OuterRect;
  TVAlign VAlign = vaBaseLine;
  bool Separate = false;

 private:
  // What the last Calc that measured gave, with the context it measured
  // in: Calc in the same context on a node where nothing changed since
  // (LayoutDirty clear) puts these back instead of measuring the subtree.
  // The parent moves and aligns the node after Calc, so its sizes are kept
  // as Calc left them, before that.
  struct TMeasured {
    const THtCanvasClass* CanvasClass = nullptr;
    THtFont* ContextFont = nullptr;
    float ContextHeight = 0, X = 0, Y = 0;
    THtFont* Font = nullptr;
    float InnerWidth = 0, InnerHeight = 0, Ascent = 0, Center = 0;
    float MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
    TRectF OuterRect;
    TVAlign VAlign = vaBaseLine;
  };
  TMeasured FMeasured;
  bool LayoutDirty = true;
  bool SameContext(const TMathLayoutContext& Context) const;
  void KeepMeasured(const TMathLayoutContext& Context);
  void RestoreMeasured();
  void DrawBrace(const TMathPaintContext& Ctx, float X, float W, bool Over);
};

// N as a MathML node; nil for another node or none.
inline TMathElement* AsMath(THtNode* N) {
  return N && N->Is<TMathElement>() ? static_cast<TMathElement*>(N) : nullptr;
}

// Pixel sizes from attributes reach fonts and pens within these bounds.
float ClampFontSize(float Size);

// Nodes Calc measured (not restored) on this thread; tests compare an
// edit's count with a whole layout's.
inline thread_local int64_t MathNodesMeasured = 0;

}  // namespace ht
