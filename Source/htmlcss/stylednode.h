// TStyledHTMLNode: the HTML node that carries style. It extends THtmlNode
// with the computed style, the float map, the class names with their
// hashes, the node's inline style sheet, the box metrics that layout fills,
// the element flags and the CSS counters; it turns presentational
// attributes into CSS and answers selector queries below itself. The layout
// element of the document engine derives from it and overrides most of its
// virtual operations, so the base answers are neutral.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "htmlcss/cssenums.h"
#include "htmlcss/cssselector.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htutils/geometry.h"

namespace ht {

class TBaseElementStyle;
class TBaseElementStyleClass;
class TBlockFloats;
class TCSSStyleSheet;
class TStringList;

// Element flags; bit n of Flags is the value with ordinal n.
HT_ENUM(TElementFlag, uint8_t, efDrag, efDragMoved, efHasFloatElements, efHasAnimatedImages,
        efHSizeTracking, efVSizeTracking, efPBBeforeProcessed, efPBAfterProcessed,
        efPBInsideProcessed, efDrawn, efCompletelyDrawn, efSelfStyleProcessed,
        efDesignerSelected, efChecked, efMultiClass, efLineBreak, efNeedRecalc,
        efHasBlockElements, efHasBackground, efHasBorder, efVisible, efStyleCalculated,
        efHasCounters, efHasOutOfFlowElements, efText, efSpellChecked, efDestroying,
        efStackingContext, efTableCell, efVertical, efVMProcessed, efHasOverflow,
        efTextTemplate)
// efTextTemplate: a text element with a template, kept by the text element
// with its template so the writer tests it here instead of reading the
// template several cache lines further on.
using TElementFlags = TSet<TElementFlag>;

// Size flags: which widths and heights of a box are fixed (known from
// absolute lengths) or definite (known once the container is sized).
HT_ENUM(TCSSSizeFlag, uint8_t, sfFixedWidth, sfDefiniteWidth, sfFixedOuterDelta, sfDefiniteOuterDelta,
        sfFixedMinWidth, sfDefiniteMinWidth, sfFixedMaxWidth, sfDefiniteMaxWidth, sfFixedHeight,
        sfDefiniteHeight, sfFixedOuterVDelta, sfDefiniteOuterVDelta, sfFixedMinHeight,
        sfDefiniteMinHeight, sfFixedMaxHeight, sfDefiniteMaxHeight, sfGrowToContainer)
using TCSSSizeFlags = TSet<TCSSSizeFlag>;

// One CSS counter created on a node.
struct TCSSCounter {
  String Name;
  int Value = 0;
};
using TCSSCounters = std::vector<TCSSCounter>;

// What few nodes ever set, kept beside the node and made on first write:
// the walks over a large tree then read fewer bytes for each node.
struct TStyledNodeExtras {
  // Declarations applied but not written to the style attribute
  // ("name:value;" each).
  String VirtualSelfStyle;
  TCSSCounters Counters;
  // ColumnBoxWidth as last asked by a child's style: the percentage base of
  // the boxes standing in the columns.
  float ColumnWidthBase = 0;
  // The padding-box size as last asked by an absolutely positioned child's
  // style: its percentage base.
  float PaddingWidthBase = 0, PaddingHeightBase = 0;
};
// What a node without extras answers.
inline const TStyledNodeExtras kNoStyledNodeExtras{};

// Called for each node a query matches; setting Continue to false ends the
// walk.
using THtNodeProcRef = std::function<void(THtNode* Node, bool& Continue)>;

// The value of the HTML font size attribute in pixels (1 to 7 on the HTML
// scale, "+n" relative to 3); 10 for text that is no size.
int ParseHtmlFontSize(StringView Value);
// The alignment an HTML align value names by its first letter.
THAlign ParseHtmlAlign(StringView Value);

class TStyledHTMLNode : public THtmlNode {
  HT_CLASS(TStyledHTMLNode, THtNodeClass)
 public:
  TStyledHTMLNode() { FMarks |= nmStyled; }
  explicit TStyledHTMLNode(StringView ATag) : THtmlNode(ATag) { FMarks |= nmStyled; }
  // Frees the inline sheet unless shared, the float map and the style when
  // it is the node's own.
  ~TStyledHTMLNode() override;

  // Creates the style (CreateStyle), so a node made through its class
  // reference has the style class its most derived class answers.
  void AfterConstruction() override;

  // --- overrides, in slot order ---
  // The matching descendants in a list that neither owns its nodes nor is
  // reference-counted (the caller frees it).
  THtNodeList* GetJQueryList(StringView Query, bool FirstOnly) override;
  bool SetAttribute(StringView Name, StringView Value) override;
  THtmlNode* InternalParse(THtmlParser* HP) override;
  void SetOuterHTML(const String& Value) override;
  void SetStyleClass(const String& Value) override;
  String GetInnerText() override;
  void CSS(const String& Value) override;
  void AddClass(const String& CSSClass) override;
  void RemoveClass(const String& CSSClass) override;
  bool HasClass(const String& CSSClass) override;

  // --- virtual operations added, in slot order ---
  // The rectangle vw and vh refer to: here the node's own OuterRect.
  virtual const TRectF* ViewportRect();
  // The page size in pixels; nil here.
  virtual const float* PageWidthRef();
  virtual const float* PageHeightRef();
  // The viewport's width (or height), which percentages of a fixed box
  // refer to; nil here, and the container's size serves.
  virtual const float* ViewportSizeRef(bool Height);
  virtual int GetUserWidth();
  virtual int GetUserHeight();
  virtual void SetUserWidth(int Value);
  virtual void SetUserHeight(int Value);
  // Makes FStyle as an instance of ComputedStyleClass bound to this node
  // (a previous style is freed when it is the node's own).
  virtual void CreateStyle();
  // The class of the computed style; the base style class here.
  virtual const TBaseElementStyleClass* ComputedStyleClass();
  // Positions on the document and the drawing surface; without a document
  // the node's own margin box corner.
  virtual float GetRealLeft();
  virtual float GetRealTop();
  virtual float GetSurfaceLeft();
  virtual float GetSurfaceTop();
  // Sets Container: the nearest ancestor that is not an inline box (a
  // floated inline counts), else the root of the tree; a new container
  // recomputes the font size.
  virtual void FindContainer();
  // Stores the font size in pixels in the style; nothing here.
  virtual void CalcFontSize();
  virtual void ResetStyle();
  // Expands attr() and counter() in a content value; unchanged here.
  virtual String ExpandContent(const String& Text);
  // Drops the inline sheet (freed unless shared) and clears
  // efSelfStyleProcessed.
  virtual void FreeSelfStyle();
  // Nearest ancestor tagged "html"; without one, the top of the tree (the
  // root, for rem units). Nil when that node carries no style.
  virtual TStyledHTMLNode* DocumentElement();
  virtual String DefaultFontName();
  virtual THAlign DefaultTextAlign();
  virtual uint32_t DefaultBorderColor();
  virtual uint32_t DefaultTextColor();
  // Records which pseudo-elements the sheets define for the node.
  virtual void CalcPseudoElements();
  // Scale of CSS pixels to device pixels.
  virtual float ZoomFactor();
  // InnerWidth and InnerHeight from OuterRect less scroll bars, margins
  // (not for a table cell), paddings and borders.
  virtual void CalcRects();
  virtual float VScrollBarWidth();
  virtual float HScrollBarHeight();
  virtual float MinContentWidth();
  virtual float MaxContentWidth();
  // Maps a presentational attribute onto the virtual style.
  virtual void ParseAttribute(StringView Param, StringView Value);
  // Clears efStyleCalculated.
  virtual void StyleChanged(bool ForceRecalc);
  // The box of one line of the node: BorderRect here, whatever the line.
  virtual TRectF Rects(int Line);
  // The content box.
  virtual TRectF InnerRect();
  // Whether the width depends on content or on a container whose width is
  // not fixed.
  virtual bool RelativeWidth();
  virtual int StartLine();
  virtual int EndLine();
  virtual bool Visible();
  virtual bool IsText();
  virtual bool IsReplacedElement();
  // The declared height in whole pixels.
  virtual int StyleHeight();
  virtual TObject* InternalObject();

  // --- properties ---
  TBaseElementStyle* BaseStyle() const { return FStyle; }
  // Replaces the reference without freeing the previous style.
  void SetBaseStyle(TBaseElementStyle* Value) { FStyle = Value; }
  // Whether the node frees FStyle: one rule for a style of its own and a
  // style shared with its parent (a child without a style of its own points
  // at its parent's): a node owns the style whose element it is.
  bool OwnsStyle() const;
  int UserWidth() { return GetUserWidth(); }
  int UserHeight() { return GetUserHeight(); }
  TBlockFloats* FloatMap();
  float RealLeft() { return GetRealLeft(); }
  float RealTop() { return GetRealTop(); }
  float SurfaceLeft() { return GetSurfaceLeft(); }
  float SurfaceTop() { return GetSurfaceTop(); }

  // --- inline style ---
  // Adds css to the inline sheet with weight AWeight ($FF000000 when 0);
  // with UpdateStyleAttr the style attribute is rewritten from the sheet.
  void AddCSS(const String& css, bool UpdateStyleAttr, int64_t AWeight = 0);
  // Adds declarations that are applied but not written to the style
  // attribute; a property already there is replaced.
  void AddVirtualCSS(const String& css);
  void AddVirtualCSS2(StringView CSSName, StringView CSSValue);
  void ClearCSS(StringView PropName, bool UpdateStyleAttr);
  void ClearCSSRecursive(StringView PropName, bool UpdateStyleAttr);
  // Replaces a shared inline sheet by a private copy.
  void UniqueSelfStyle();
  // Rebuilds the class records from the class attribute.
  void UpdateClassHashes();

  // --- tree and text ---
  String Lang();
  uint32_t BackgroundColor();
  TStyledHTMLNode* FirstNonEmptyChild();
  TStyledHTMLNode* LastNonEmptyChild();

  // --- flags ---
  void SetFlag(TElementFlag Flag, bool Value, bool RecursiveUp, bool RecursiveDown,
               const TStyledHTMLNode* StopElement = nullptr);

  // --- counters ---
  void SetCounter(StringView Name, int Value);
  void IncrementCounter(StringView Name);
  static String FormatCounter(TListStyleType ListStyleType, int N);

  // --- queries ---
  IHtNodeList JQuery(StringView Query, bool FirstOnly = false);
  void JQuery(StringView Query, const THtNodeProcRef& Proc);

  // --- box metrics (boxmetrics.cpp) ---
  // Margins (left and right), paddings and borders from the style; sides
  // exchanged for vertical writing.
  void CalcBoxDeltas();
  // Percentage paddings and borders once the container is sized.
  void CalcRelativeBoxDeltas();
  // Which widths and heights are fixed or definite before layout; the
  // container's flags must be final.
  void CalcSizeFlags(bool Reset);
  float CalcWidth() const { return OuterRect.Width(); }
  float CalcHeight() const { return OuterRect.Height(); }
  void OffsetRects(float dx, float dy);
  TRectF BorderRect() const;
  TRectF PaddingRect() const;
  // The horizontal paddings, exchanged for right-to-left text.
  float PaddingLeft() const;
  float PaddingRight() const;
  float LeftDelta() const;
  float TopDelta() const;
  float RightDelta();
  float BottomDelta();
  float InnerDeltaX();
  float InnerDeltaY();
  float OuterDeltaX();
  float OuterDeltaY();
  int PageX();
  int PageY();
  void RTLInc(float& X, float Value) const;
  void GrowtoContainer();

  // --- sizes (whole pixels) ---
  int MinWidth();
  int MaxWidth();
  int MinHeight();
  int MaxHeight();
  bool RelativeHeight();
  // Columns of a multi-column box: at least 1, at most kMaxColumnCount.
  int ColumnCount();
  // The gap between the columns, in whole pixels; 1em when auto.
  float ColumnGapPx();
  // The width of one of Count columns sharing Width, Gap apart.
  static float ColumnSpan(float Width, int Count, float Gap);
  // The width one column gives a box standing in it (InnerWidth with one
  // column).
  float ColumnBoxWidth();
  // The container when this box stands in one of its columns: the container
  // has more than one column and this box is in its flow or floats in it
  // (not the root, a box positioned out of flow, a flex item or the child
  // of a vertical box); else nil.
  TStyledHTMLNode* ColumnsContainer();
  static constexpr int kMaxColumnCount = 1000;
  static constexpr int kNoSizeLimit = 1073741824;

  // --- float map queries ---
  float GetLeft(float y1, float y2);
  float GetRight(float y1, float y2);
  float GetLeftClearTop(TStyledHTMLNode* LastElement);
  float GetRightClearTop(TStyledHTMLNode* LastElement);

  // --- flow and structure tests ---
  bool OutofFlow() const;
  bool InFlow() const;
  bool IsBlock();
  bool IsBlockOrInlineBlock();
  bool IsBlockContainer();
  bool IsAbsoluteContainer();
  bool InFixedBox() const;
  bool InOutOfFlowBox() const;
  // Side: 0 top, 2 bottom; other sides answer True.
  bool CollapsibleMargin(int Side);
  // Side: 0 top, 1 right, 2 bottom, 3 left; other values answer True.
  bool MarginSet(int Side);
  bool IsLineBreak() const { return Flags.Contains(efLineBreak); }
  bool SameLine(TStyledHTMLNode* E);
  TStyledHTMLNode* BlockContainer();
  TStyledHTMLNode* NearestBlockParent() const;
  TStyledHTMLNode* PositionedParent() const;

  // One HTML line per node of the subtree, indented by Offset.
  void DebugPrint(const String& Offset, TStringList* L);

  // --- fields kept beside the node (TStyledNodeExtras) ---
  const TStyledNodeExtras& NodeExtras() const { return FExtras ? *FExtras : kNoStyledNodeExtras; }
  // Made on first use.
  TStyledNodeExtras& EditNodeExtras();
  const String& VirtualSelfStyle() const { return NodeExtras().VirtualSelfStyle; }
  const TCSSCounters& Counters() const { return NodeExtras().Counters; }

  // --- fields, in declaration order ---
  // First, next to the node's text and links: the HTML writer reads it for
  // every text element (a line break), and each line it touches is a cache
  // miss in a large document.
  TElementFlags Flags;
  TBaseElementStyle* FStyle = nullptr;  // owned when its FElement is this node
  // The box geometry next: every layout walk reads or writes it for each
  // element and text, so it shares as few cache lines as it can with the
  // flags and the style. Fields no layout walk reads follow it.
  float MarginTop = 0, MarginRight = 0, MarginBottom = 0, MarginLeft = 0;
  float BorderTop = 0, BorderRight = 0, BorderBottom = 0, BorderLeft = 0;
  float FPaddingRight = 0;
  float FPaddingLeft = 0;
  float PaddingTop = 0, PaddingBottom = 0;
  TRectF OuterRect{};  // margin box
  float ContentWidth = 0, ContentHeight = 0;
  float VDelta = 0;
  float InnerWidth = 0, InnerHeight = 0;
  TStyledHTMLNode* Container = nullptr;
  TCSSSizeFlags SizeFlags;
  TStyledHTMLNode* Before = nullptr;  // pseudo-elements, owned by the layout element
  TStyledHTMLNode* After = nullptr;
  int StartPage = 0;
  int64_t Index = 0;  // document order, fixed point with four decimals
  TBlockFloats* FFloatMap = nullptr;    // owned; made by FloatMap
  // The inline sheet; shared (never freed here) while its RefCounter > 0.
  TCSSStyleSheet* SelfStyleSheet = nullptr;
  std::unique_ptr<TStyledNodeExtras> FExtras;  // nil until something is set in it
  // The class names, lower-cased, with their hashes: one entry holding the
  // whole value unless efMultiClass is set.
  TClassesArray FClassHashes;
  // The nearest earlier sibling with counters, when a cascade that walks
  // the children in order has linked them (CounterLinked) for the pass in
  // progress: counter lookups then skip siblings without counters at once.
  TStyledHTMLNode* PrevCounterSibling = nullptr;
  bool CounterLinked = false;

 private:
  // Parses the style attribute and the virtual style into a new sheet.
  TCSSStyleSheet* BuildSelfSheet();
  // Saves the style's previous values when it has none.
  void SaveStyleProps();
  // Empties the style's declarations so the next cascade recomputes all.
  void ClearStyleProps();
  // Pre-order walk of the descendants against a query; Visit returns
  // False to end the walk.
  void WalkQuery(StringView Query, const std::function<bool(TStyledHTMLNode*)>& Visit);
};

}  // namespace ht
