// TElement: the class of every rendered node of a document. It extends the
// styled node with what layout, painting and events need: its own line flow
// and runs, transforms, stacking layers, event listeners and the link to its
// document. Elements are created through the tag-to-class registry (the
// parser, THtDocument.CreateElement) or a class reference, always through
// NewObject, and freed with FreeObject or by the owning child list.
//
// Order in a document: Index is a fixed-point number with four decimals
// stored as a count of ten-thousandths (1.0 is 10000). Renumbering gives
// whole values in pre-order (the document 0); an insertion takes the
// midpoint of its neighbours' values, so editing does not renumber at once.
//
// The virtual operations below keep their slot order; the bodies that belong
// to layout, painting, hit testing and pointer input are neutral here (they
// do nothing or give the base answer) until those parts override them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/variant.h"
#include "framework/controltypes.h"
#include "htcanvas/matrix.h"
#include "htmlcss/stylednode.h"
#include "htmldraw/layout/inline/linetypes.h"

namespace ht {

class TElement;
class THtDocument;
class TTextElement;
class THtPath;
struct TElementShadow;
class TStringList;
class TElementClasses;
class TCSSWeightList;
struct TTransform;

// Where a point lies against an element's inner rectangle.
HT_ENUM(THitTestArea, uint8_t, htOutside, htBefore, htInside, htAfter)

// How selection and resize handles look (shPlatform paints as shWindows).
HT_ENUM(THtSelectHandleStyle, uint8_t, shPlatform, shiOS, shWindows)

// Index values: ten-thousandths of a whole step.
inline constexpr int64_t kIndexStep = 10000;

// Child list of an element: owning, so deleting a child frees it.
class TElementList : public THtNodeList {
  HT_CLASS(TElementList, THtObjectListClass)
 public:
  explicit TElementList(bool AOwnsObjects = true) : THtNodeList(AOwnsObjects, false) {}
  // Child Index with a range test.
  TElement* GetElement(int Index) const;
  // Child Index without a range test.
  TElement* GetChild(int Index) const;
};

// Tells whether the element's destruction began while the watch lived:
// code that runs scripts or handlers, which may free the element (or its
// whole document), asks Gone before it touches the element again. Watches
// live on the stack; main thread only.
class TElementWatch {
 public:
  explicit TElementWatch(const TElement* E);
  TElementWatch(const TElementWatch&) = delete;
  TElementWatch& operator=(const TElementWatch&) = delete;
  ~TElementWatch();
  bool Gone() const { return FGone; }
  // Marks the watches of E (from the element's destroy steps).
  static void ElementGone(const TElement* E);

 private:
  const TElement* FElement;
  bool FGone = false;
  TElementWatch* FPrevious;
};

// What few elements ever set, kept beside the element and made on first
// write: the walks over a large tree then read fewer bytes for each
// element and text.
struct TElementExtras {
  TElementExtras() = default;
  TElementExtras(const TElementExtras&) = delete;
  TElementExtras& operator=(const TElementExtras&) = delete;
  ~TElementExtras();
  TStringList* EventListeners = nullptr;  // owned; event name with its handler object
  std::vector<int> ZLayers;               // sorted, distinct
  intptr_t SubclassData = 0;
  // An absolutely positioned box that was inline-level before it became a
  // block: with auto offsets it stands where it would in its line.
  bool InlineStatic = false;
  // On paper, a box with a declared height taller than what is left of the
  // page goes on over the next pages: the part of its content height that
  // earlier pages printed, and the part the page being laid out (PageCutOn)
  // takes, added to the former when that page paints the box (PageCutOn
  // stays until the next layout: the box is not finished on that page).
  float PageHeightUsed = 0;
  float PageHeightCut = 0;
  int PageCutOn = -1;
  // A text element's template, set only through its SetTemplate, which
  // keeps HasTemplate() with it.
  String Template;
};
// What an element without extras answers.
inline const TElementExtras kNoElementExtras{};

class TElement : public TStyledHTMLNode {
  HT_CLASS(TElement, THtNodeClass)
 public:
  TElement() { FMarks |= nmElement; }
  explicit TElement(StringView ATag) : TStyledHTMLNode(ATag) { FMarks |= nmElement; }
  ~TElement() override;

  // The style object from ComputedStyleClass (the styled node), the
  // identity transform and the empty run list.
  void AfterConstruction() override;
  // The element's destroy steps: marks itself destroying, tells the
  // document (unless the document is being destroyed), frees its runs,
  // flow, pseudo-elements, scroll state, listeners and joint matrix, drops
  // its container flow's run chain, then the children.
  void BeforeDestruction() override;

  // --- overrides of the node layers ---
  THtNodeList* GetNodes() override;
  void SetParent(THtNode* Value) override;
  void CallScriptFunction(TObject* Func) override;
  int CallScriptFunctionEx(TObject* Func, THtNode* Other) override;
  const THtNodeClass* GetElementClass(StringView ATag, THtNode* ARoot = nullptr) override;
  THtNode* CreateChild(const THtNodeClass* NodeClass) override;
  THtNode* AddChild(const THtNodeClass* NodeClass) override;
  void SetInnerHTML(const String& Value) override;
  void SetOuterHTML(const String& Value) override;
  // The whole element, or only its selected part while the document's
  // SerializingSelection is set.
  void FastInnerHTML(TFastString& FS) override;
  void SetSelfStyle(const String& Value) override;
  void SetInnerText(const String& Value) override;
  bool QuirksMode() override;
  THtmlNode* AddHTML(const String& HTML) override;
  const TRectF* ViewportRect() override;
  const float* PageWidthRef() override;
  const float* PageHeightRef() override;
  const float* ViewportSizeRef(bool Height) override;
  int GetUserWidth() override;
  int GetUserHeight() override;
  void SetUserWidth(int Value) override;
  void SetUserHeight(int Value) override;
  void ParseAttributes(THtmlParser* HP) override;
  void AfterParse() override;
  void ParseAttribute(StringView Param, StringView Value) override;
  const TBaseElementStyleClass* ComputedStyleClass() override;
  void CalcFontSize() override;
  void ResetStyle() override;
  void CalcPseudoElements() override;
  String ExpandContent(const String& Text) override;
  String DefaultFontName() override;
  THAlign DefaultTextAlign() override;
  uint32_t DefaultTextColor() override;
  float ZoomFactor() override;
  void StyleChanged(bool ForceRecalc) override;
  int StartLine() override;
  float GetRealLeft() override;
  float GetRealTop() override;
  float GetSurfaceLeft() override;
  float GetSurfaceTop() override;
  // The box of one line of an inline element (its border box otherwise).
  TRectF Rects(int Line) override;
  // Rects(0) to Rects(Count - 1) in one walk over the runs: what a loop over
  // the lines asks, without walking the runs once per line.
  std::vector<TRectF> LineRects(int Count);
  // Runs stepped over by Rects and LineRects on this thread; tests compare
  // it with an element's runs to see that one walk serves all its lines.
  static inline thread_local int64_t RunsWalked = 0;
  // Elements CalcStyle computed a style of their own for, on this thread;
  // tests read it to see how much of a document a change styled again.
  static inline thread_local int64_t StylesComputed = 0;
  // Children a style pass gave their structural pseudo-classes or looked
  // at for styling, on this thread; tests read it to see that a pass over
  // a few children of a wide parent leaves the others alone.
  static inline thread_local int64_t ChildrenVisited = 0;
  int EndLine() override;

  // --- virtual operations added, in slot order ---
  virtual void CalcSizes();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual int GetScrollLeft();
  virtual int GetScrollTop();
  virtual void SetScrollLeft(int Value);
  virtual void SetScrollTop(int Value);
  // Pushes the element's transform on the surface; False when it has none.
  virtual bool ApplyTransform(float CX, float CY);
  virtual void CalcChildBoxes(TFlow* Flow);
  virtual void GetTransformOrigin(float& OX, float& OY, float CX, float CY, const TTransform& T);
  virtual void TransformPoint(TPointF& P);
  // Sets the origins of a positioned box (CX, CY) and of its positioned
  // descendants (ACX, ACY) on a copy of the paint record; the new ACY.
  virtual float CalcContainingRect(THtDrawInfo& DI);
  virtual void AddOffsets(float& X, float& Y);
  virtual bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio);
  // A replaced element whose content has a baseline of its own (an
  // equation) gives its distance below the content box's top; others sit
  // on their bottom edge.
  virtual bool IntrinsicBaseline(float& Baseline);
  virtual void DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI);
  virtual void DrawInline(TFlow* Flow, const THtDrawInfo& DI);
  virtual void DrawTable(TFlow* Flow, const THtDrawInfo& DI);
  virtual void FillBackground(const THtDrawInfo& DI);
  virtual void UpdatePositions();
  virtual void CalcMinMaxWidth(float& MinW, float& MaxW);
  virtual void DrawRun(TFlow* Flow, THtLineBlock* LB, const THtDrawInfo& DI);
  // Forwards the three arguments to the parent.
  virtual void NotifyParent(TElement* Sender, int Code, int Value);
  virtual void ResetJointMatrix();
  virtual bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside);
  virtual void HideControls();
  virtual void NormalizeStyle();
  virtual bool BoxInView(float X, float Y);
  virtual void CalcDocumentStyle();
  virtual void UpdateStyleFlags();
  virtual bool CalcChildStyles(TCSSStyleSheet* Styles);
  virtual void ParseStyles(const String& StyleText);
  // Queues the event on the document; nothing runs at once.
  virtual void RunEvent(const String& Event, TShiftState Shift = {});
  // Runs the "on"+Event attribute and the first listener of Event now.
  virtual void RunImmediateEvent(const String& Event);
  virtual int AbsolutePositionDelta();
  virtual void DrawBlock(TFlow* Flow, const THtDrawInfo& DI);
  virtual void CalcBoxes(TFlow* Flow);
  virtual void CalcTableColumns();
  virtual void BeforeCalcLayout();
  virtual bool CalcLayout();
  virtual bool CalcStyle(TCSSStyleSheet* Styles);
  virtual void DrawBorder(const THtDrawInfo& DI);
  virtual void DrawOutline(const THtDrawInfo& DI);
  virtual void Draw(TFlow* Flow, const THtDrawInfo& DI);
  virtual int LastChar();
  virtual bool HitTest(float X, float Y, bool SelfOnly, bool Outside);
  virtual void CalcElementHeight();
  virtual void UpdateVAlign();
  virtual void DoMouseDown(int X, int Y, bool Down, bool& Ignore, TShiftState Shift);
  virtual bool MouseMove(float X, float Y, TShiftState State, bool Outside, const THtDrawInfo& DI);
  virtual void MouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos);
  virtual void EndDrag(float X, float Y);
  virtual void BeginSizing(bool Horizontal, bool Vertical, float X, float Y);
  virtual void ApplyUserSize();
  virtual THtLineBlock* GetNearestLineBlockAt(float X, float Y);
  virtual TPointF CharPoint(int CharIndex, bool AfterPrevious);
  virtual THtLineBlock* FirstRun();
  virtual THtLineBlock* LastRun();
  virtual THtLineBlock* LastVisibleRun();
  virtual void Focus();
  // The first word of the element's own flow, letters only (words.cpp).
  virtual bool GetFirstWord(THtWord& W);
  // Places the absolute, fixed and running boxes of the subtree (after
  // layout, and again from page layout and editing).
  virtual void PlacePositioned();

  // --- properties ---
  TElementList* Elements() { return static_cast<TElementList*>(GetNodes()); }
  TElement* Parent() const { return static_cast<TElement*>(FParent); }
  bool StyleCalculated() const { return Flags.Contains(efStyleCalculated); }
  void SetStyleCalculated(bool Value);
  int ScrollLeft() { return GetScrollLeft(); }
  int ScrollTop() { return GetScrollTop(); }
  TElement* GetChild(int AIndex) const;
  // The element's own flow, made on first use.
  TFlow* CreateSelfFlow();

  // --- boxes and sizes (boxes.cpp) ---
  float MinContentWidth() override;
  float MaxContentWidth() override;
  void CalcBlockBoxes(TFlow* Flow);
  void CalcInlineBoxes(TFlow* Flow);
  // Sizes the content box; the new OuterRect.Bottom.
  float CalcBoxSize(float dX, float dY, float MinW, float MaxW);
  // True when a definite width decided InnerWidth.
  bool CalcBoxWidth(float dX, float MinW, float MaxW);
  // True when a definite height decided InnerHeight.
  bool CalcBoxHeight();
  bool IsFlexItem();

  // --- layout pass (layoutpass.cpp) ---
  bool CalcContentLayout(bool DoFloats, bool UpdateHeight);
  // The own flow back to one empty line, ready for line breaking.
  void ResetFlowLines();
  // BeforeCalcLayout of ::before, the displayed children and ::after.
  void ChildrenBeforeCalcLayout();
  // How far a block line starting with this element moves up in Flow for
  // its top margin Value.
  float CollapseTopMargin(TFlow* Flow, float Value);
  // How much of this last block's bottom margin passes to its container.
  float CollapseBottomMargin(TFlow* Flow);

  // --- positioning (positioning.cpp) ---
  // Moves the box to its placed run (Flow), or alone (nil, from
  // PlacePositioned), and gives it its final place.
  void CalcPosition(TFlow* Flow);
  void CalcAbsolutePosition();
  // Reports the area the placed box covers to the document's content size
  // and to its container's content rectangle (overflow.cpp).
  void UpdateContentArea();
  // Lists R once among the document's repaint areas.
  void AddRepaintArea(bool InViewport, const TRectF& R, bool Anchored = false);
  void CalcFloatPosition(TFlow* Flow);
  // The rectangle an absolute, fixed or running box is placed against.
  TRectF AbsoluteContainingRect();
  void RunningBlockOffset(THtDrawInfo& DI);

  // --- paging (paging.cpp) ---
  // False when the document is paged and the element began on an earlier
  // page.
  bool OnCurrentPage() const;
  // The line parts an inline box paints, Rects(0) to Rects(Count - 1), and
  // whether the first opens the box and the last closes it: all of them on
  // the screen; on paper those on the page being printed (textmapping.cpp).
  struct TLineParts {
    int Count = 1;
    bool Opens = true, Closes = true;
  };
  TLineParts PaintedLineParts();
  THtLineBlock* PartFirstRun();
  // The boxes of lines First to First + Count - 1 (Count at least 1) into Out.
  void PartRects(int First, int Count, TRectF* Out);
  // Whether the element's page property admits the current page; APage is
  // the first page of the section asked about (0 outside sections).
  bool MatchesPage(int APage) const;
  // An element starting a page sets the page's orientation from its
  // "orientation" attribute.
  void ApplyOrientationAttribute();
  // A block with a declared height on paper: leaves out what earlier pages
  // printed of its height, and when the rest passes the page bottom ends
  // the page inside it, to go on with the next one.
  void TakePrintedHeight();
  void CutHeightAtPageBottom();
  // Painted on the current page: the height the page took counts as printed.
  void CountPrintedHeight();
  // Painted on the current page and going on over the next: the room the
  // page gave its content counts as printed above the next page's part.
  void CountPrintedPart();
  // An absolutely positioned box on paper stays inside the page.
  void KeepOnPage();
  // Adds the outer left and top of the ancestors between the element and
  // its container (both excluded).
  void AddAncestorOffsets(float& X, float& Y);

  // --- tree changes (each returns E; E may come from elsewhere in a tree) ---
  // E after the child EAfter; a nil EAfter makes E the first child.
  TElement* InsertAfter(TElement* EAfter, TElement* E);
  // InsertAfter(nil, E): E becomes the FIRST child.
  TElement* AppendChild(TElement* E);
  TElement* InsertBefore(TElement* EBefore, TElement* E);
  // E becomes the last child (moved there when it is a child already).
  TElement* Add(TElement* E);
  // Parses HTML into new first children; returns the first (nil when none).
  THtmlNode* InsertHTML(const String& HTML);
  // Renumbers the subtree in pre-order from the document's counter.
  void GenIndexes();

  // --- walks (document order; ::before and ::after are not visited) ---
  TElement* Next() const { return static_cast<TElement*>(FNextSibling); }
  TElement* Previous() const;
  TElement* NextElement() const;
  TElement* PreviousElement() const;
  TElement* NextVisibleElement();
  TElement* NextNonEmptySibling();
  TElement* PreviousNonEmptySibling();
  TElement* CommonParentWith(const TElement* AElement) const;
  // An element that lines hold directly: visible text, or a visible,
  // in-flow, unfloated replaced element of inline-level display.
  bool IsLineElement();
  // The next / previous element the caret can stand in: non-empty text or
  // an empty inline box with a run.
  TElement* NextLineElement() const;
  TElement* PreviousLineElement() const;
  // (AbsoluteTagIndex is the markup node's: tagged nodes after the root.)
  // The linear position of the element: the AbsolutePositionDelta of every
  // element before it in document order from the root.
  int AbsoluteLinePosition();

  // --- hit testing (hittest.cpp) ---
  // The mapping of TransformPoint, not virtual.
  void ApplyMatrixToPoint(TPointF& P);
  // P through the joint matrix of the nearest ancestor that has one.
  TPointF ParentJointTransformPoint(const TPointF& P);
  // A document point in the coordinates this element's box and runs stand
  // in: through TransformPoint of every ancestor, outermost first, as hit
  // searches map it on their way down.
  TPointF AncestorsTransformPoint(const TPointF& P);
  THitTestArea HitTestEx(int X, int Y);
  // A point of the element's box on the drawing surface (device pixels).
  TPoint ClientToDestCanvas(const TPoint& p);
  // A point of the element's box in document coordinates.
  TPoint ClienttoDocument(const TPoint& p);
  // The border box on the surface, through the element's transforms.
  TRectF GetBoundingClientRect();
  // The first line's box on the surface, in device pixels.
  TPoint AbsolutePosition();
  // Scrolls the element's content vertically so that E is in view.
  void ScrollIntoView(TElement* E);

  // --- overflow (overflow.cpp) ---
  // The bar widths, part of the inner deltas: 0 without scroll bars or
  // while the bar takes no room.
  float VScrollBarWidth() override;
  float HScrollBarHeight() override;
  // Makes the scroll bars of an element whose overflow scrolls and sizes
  // them from the laid-out content.
  void UpdateScrollArea();

  // --- pointer input (pointer.cpp) ---
  // The run under the point whose element matches ATag ("*": any tagged
  // element) and AStyleClass when given; Res is left as it is when none.
  // Virtual for elements whose content is hit on its own geometry.
  virtual void GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res,
                              bool Outside);
  // Offers Run, found under the point, to a hit search: the run, or that of
  // the nearest ancestor matching ATag and AStyleClass, replaces Res unless
  // Res is painted over it.
  void OfferRun(THtLineBlock* Run, const String& ATag, const String& AStyleClass, THtLineBlock*& Res);
  // Adds the elements on layer Z under the point, the topmost first; true
  // when the element or one inside it lies under the point (on any layer).
  bool CollectElementsAt(float X, float Y, int Z, bool Outside, THtNodeList* List);
  // True for an element without geometry of its own (an SVG group), which
  // lies under a point exactly where one of its children does: the search
  // above takes its children's answer instead of asking HitTestRuns, which
  // would search them once more for every such element around them.
  virtual bool HitWhereChildrenAre() { return false; }
  TCursor CursorFromCSS();

  // --- dragging and interactive resizing (dragdrop.cpp, resize.cpp);
  // points are document points ---
  // Arms a drag of the element from the press at (X, Y).
  void BeginDrag(float X, float Y);
  // One move of an armed drag: nothing within 10 px of the press, then
  // "dragstart" once and the drag offset on every move.
  void DragMove(float X, float Y, TShiftState Shift);
  // Drops the element into the "sortable" container under the point.
  void SortableDrop(float X, float Y);
  // One move of an interactive resize: the pending user size.
  void TrackSizing(float X, float Y);

  // --- flags and small queries ---
  void SetTextFlag(THtTextFlag TextFlag, bool Value, bool RecursiveUp, bool RecursiveDown,
                   const TElement* StopElement = nullptr);
  void SetPseudoClass(TCSSPseudoClass PClass, bool AddIt, bool Recursive);
  void AddZLayer(int Z);

  // --- fields kept beside the element (TElementExtras) ---
  const TElementExtras& ElementExtras() const { return FElementExtras ? *FElementExtras : kNoElementExtras; }
  // Made on first use.
  TElementExtras& EditElementExtras();
  // The z-indexes of the stacking context's layers, sorted and distinct.
  const std::vector<int>& ZLayers() const { return ElementExtras().ZLayers; }
  TStringList* EventListeners() const { return ElementExtras().EventListeners; }
  intptr_t SubclassData() const { return ElementExtras().SubclassData; }
  bool InlineStatic() const { return ElementExtras().InlineStatic; }
  float PageHeightUsed() const { return ElementExtras().PageHeightUsed; }
  int PageCutOn() const { return ElementExtras().PageCutOn; }
  bool IsFixed();
  bool InView();

  // --- painting (paint.cpp, transform.cpp) ---
  // Whether R, in canvas coordinates, reaches the surface's visible area.
  bool RectInView(const TRectF& R);
  bool RectInView(const TRect& R);
  void ApplyBlurFilter(const THtDrawInfo& DI);
  // Builds M from the transform list; False for a transform that leaves
  // nothing to draw (a zero scale).
  bool CalcTransformMatrix(float CX, float CY);
  // MJoint := a copy of the nearest ancestor's, or the identity.
  void InheritJointMatrix();
  void RestoreTransform();
  // Painters of the box decorations, list markers, links, the designer
  // frame and spell marks, called at their fixed points of the paint order;
  // the box shadow is painted in borders.cpp, markers, links and the
  // designer frame in markers.cpp.
  void DrawBoxShadow(const THtDrawInfo& DI, const TElementShadow& Shadow);
  void DrawListMarker(const THtDrawInfo& DI);
  void DrawLinkAreas(const THtDrawInfo& DI);
  void DrawAnchors();
  void DrawDesignerSelection(const THtDrawInfo& DI);
  void DrawDesignerCellGrid(const THtDrawInfo& DI);
  // One handle centred at (X, Y): round for shiOS (diameter 2 x Size),
  // square otherwise (side 2 x Size); designer and touch handles.
  void DrawHandle(float X, float Y, int Size, uint32_t Color, THtSelectHandleStyle Style);
  // The line of the dragged selection end enlarged 1.5 times above the
  // caret rectangle R, in a white rounded box (touch.cpp).
  void DrawMagnifier(const TRectF& R, TFlow* Flow, const THtDrawInfo& DI);
  // Looks the words of the element's flow up through the document's
  // OnSpellCheck and marks the runs of misspelled ones (words.cpp).
  void ProcessSpellcheck();
  // The word after W in the element's own flow; False when none.
  bool GetNextSiblingWord(THtWord& W, bool LettersOnly);
  // The border-radius clip path of R (owned by the caller; borders.cpp).
  THtPath* GetClipPath(const TRectF& R);
  // The rounded rectangle of R for fills and shadows (owned by the caller).
  THtPath* GetRadiusPath(const TRectF& R, bool ForClip);
  void DeleteAllAnimations();
  // The rectangle the designer frame surrounds, with a resize in progress
  // (imageelement.cpp, as the image's sizing preview and crop use it).
  TRectF DesignerRect();
  // Ends the size tracking of an interactive resize.
  void EndSizing();
  // Resolves, loads and paints the background image into R (backgrounds.cpp).
  void DrawBackgroundImage(TRectF& R, TBaseElementStyle* Style, bool PreviousPass, float Opacity);

  // Applies attributes written as inside a tag ("width=10 class='a b'").
  void ParseAttributesString(const String& s);
  using THtmlNode::ParseAttributes;

  // --- events and scripts ---
  void AddEventListener(const String& Event, TObject* AHandler);

  // --- fields, in declaration order ---
  // Those no layout walk reads first; the three the walks read last, next
  // to a text's own fields.
  TOverflowData* OverflowData = nullptr;  // owned
  std::unique_ptr<TElementExtras> FElementExtras;  // nil until something is set in it
  TCSSPseudo PseudoClasses;
  THtMatrixData M;
  THtCustomMatrix* MJoint = nullptr;      // owned
  // Index among the siblings with the same tag, as of the last cascade.
  int SiblingTagIndex = 0;
  // A list item's number as of the last cascade: its own "value", else one
  // past the item before it, the list's "start" for the first.
  int ListNumber = 1;
  // Whether a child held counters when the cascade last linked all the
  // children: their links then lead to it.
  bool ChildCounters = false;
  // On paper, the content height of a box going on over pages that earlier
  // pages took (the offsets of its positioned boxes count from its first
  // page), and the last page counted.
  float PrintedAbove = 0;
  int PrintedAboveOn = -1;
  THtDocument* Document = nullptr;        // not owned; the document points to itself
  TFlow* SelfFlow = nullptr;              // owned
  THtLineBlocks* LineBlocks = nullptr;    // owned

 protected:
  // Steps of CalcStyle.
  // The structural pseudo-classes and sibling tag indexes of the children.
  void CalcStructuralPseudoClasses();
  // CalcChildStylesOf's pass over the children Only names and those next
  // to them, when no other child's place or link can change; false
  // (nothing done) where the pass must take all the children.
  bool CalcNamedChildStyles(TCSSStyleSheet* Styles, const std::vector<TElement*>& Only, bool& Changed);
  // The inline sheet: shared through the process-wide cache when the
  // element has only a style attribute, else its own.
  void BuildSelfStyleSheet();
  void AssembleCascade(TCSSStyleSheet* Styles);
  // The declarations of the running keyframe step, over the cascade.
  void ApplyKeyframes(TCSSStyleSheet* Styles);
  // ::before, ::after and the list marker text.
  void CalcGeneratedElements(TCSSStyleSheet* Styles);
  void CalcPseudoElement(TStyledHTMLNode*& Slot, TCSSPseudoClass Kind, TCSSWeightList* WL, TCSSStyleSheet* Styles);
  void FreePseudoElement(TStyledHTMLNode*& Pseudo);
  // The text of a content value; attr() reads Owner's attributes and
  // counters are looked up from Owner.
  String EvaluateContent(const TCSSTokens& Tokens, TElement* Owner);
  // During the cascade: the nearest counter of Name (see elementcontent);
  // Holder receives the element of the level where it was found.
  const TCSSCounter* LookupCounter(StringView Name, TElement** Holder);
  void ApplyStyleTransitions();
  // The style, script and link elements' contributions to the document.
  void ParseStyleElement();
  void ParseScriptElement();
  void ParseLinkElement();

  // The style link of a new child: a child without a style shares this
  // element's; one with its own inherits once this element is styled.
  void LinkChildStyle(TElement* Child);

 private:
  // Takes E from its parent's child list (not freed) and sets its parent to
  // nil; E's style link as InsertAfter gives it.
  void DetachForInsert(TElement* E);
  void CheckInsertable(TElement* E) const;
  // The midpoint of two stored values; renumbers the document when it
  // would equal either neighbour.
  int64_t MidIndex(int64_t A, int64_t B);
  void PlaceAt(int Position, TElement* E);
};

// N as a TElement, or nil (also for nil): ObjectAs by the node's mark.
inline TElement* NodeAsElement(THtNode* N) {
  return N && N->Marked(THtNode::nmElement) ? static_cast<TElement*>(N) : nullptr;
}

// The resize handle of R under (x, y): 0 none, 1 top-left, 2 top,
// 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom, 8 bottom-right.
int SizingHandleAt(const TRectF& R, float x, float y);
// Children and lines the hit walks (a point to its run or element)
// stepped over on this thread; tests compare it with a document's size to
// see that a hit stays local.
inline thread_local int64_t HitSearchSteps = 0;
// The cursor of a resize handle code.
TCursor SizingCursor(int Code);

// The registry of element classes. Created (and filled with the built-in
// classes) on first use: the first registration, HtmlDrawStartup or the
// first document.
TElementClasses* ElementClasses();
// Creates the registry when missing, then adds or replaces the entry of the
// lower-cased tag ("*" is the default class, "" the text-node class).
void RegisterElementClass(StringView Tag, const THtNodeClass* ElementClass);
// The built-in classes, registered once at the registry's creation.
void RegisterDefaultElementClasses(TElementClasses* Classes);
// Frees the registry (shutdown); the next use creates it again.
void FreeElementClasses();
bool ElementClassesExist();

}  // namespace ht
