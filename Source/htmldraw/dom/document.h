// THtDocument: the root element of a rendered document and the object hosts
// talk to. It owns the style sheet, the drawing surface, the selection, the
// font collection, the image list, the event queue, the animation list and
// the script adapter, and drives parse -> cascade -> layout -> paint.
//
// Locks: StyleLock is held around the cascade and the layout passes of
// CalcSize; EventLock around every access to the event queue; AnimationLock
// around the animation list, the stepping of animated images and the
// animators' state the main thread reads (a keyframe animation's step, a
// transition's animator). Where two nest, StyleLock comes before
// AnimationLock (the cascade starts and stops transitions) and
// AnimationLock before EventLock (an animation's end queues its event). The
// ticker's RegisterDoc and UnregisterDoc are never called while
// AnimationLock is held (the ticker holds its own lock while it steps a
// document).
//
// Threads: everything runs on the main thread except Animate, which the
// animation ticker runs on its own. The flags the ticker writes (Changed,
// NeedRecalc, NeedRepaint) are atomic; elements whose style an animation
// changed are recorded under AnimationLock and marked for restyling by the
// main thread before its next cascade.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "base/threads.h"
#include "htcanvas/canvas.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/cssrules.h"
#include "htmlpars/htmltypes.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/dom/element.h"
#include "htmldraw/dom/htglobal.h"
#include "htutils/faststring.h"

namespace ht {

class TAbstractAnimation;
class TCSSWeightList;
class THtFontCollection;
class THtImages;
class THtBitmap;
class THtImage;
class THtScriptAdapter;
class TList;
class THtStringList;
class THtMetaTextRec;
class TStream;

HT_ENUM(THtQuirksMode, uint8_t, qmAuto, qmQuirks, qmDocType)
// Which touch selection handle is being dragged: tmLeft the start's,
// tmRight the end's.
HT_ENUM(TTouchMarkerTracking, uint8_t, tmNone, tmLeft, tmRight)
HT_ENUM(THtDocumentOption, uint8_t, hoAddColMarks, hoAddRowMarks)
using THtDocumentOptions = TSet<THtDocumentOption>;
HT_ENUM(THtScrollingDirection, uint8_t, hsdHorizontal, hsdVertical)
using THtScrollingDirections = TSet<THtScrollingDirection>;

// One queued element event.
// An area repainted on scrolling: in viewport coordinates (a fixed box) or
// in document coordinates.
struct THtRepaintArea {
  bool InViewport = false;
  TRectF Rect{};
  // A fixed box whose top or bottom places it against the viewport: a
  // change in the flow does not move it.
  bool Anchored = false;
};

struct THtElementEvent {
  TElement* E = nullptr;       // the element the event belongs to
  TElement* Target = nullptr;  // the element under the pointer when queued (main thread)
  String Event;                // without "on"
  TShiftState Shift;
};
using THtElementEvents = std::vector<THtElementEvent>;

// Callback types shared with the host controls.
using TGetImageEvent = std::function<THtBytes(THtDocument* Sender, const String& Url, TElement* Element)>;
using TGetImageObject = std::function<THtImage*(THtDocument* Sender, const String& Url, TElement* Element)>;
using THtGetParamEvent = std::function<String(TElement* Element, const String& Param)>;
using TElementNotifyEvent = std::function<void(TElement* Sender)>;
using THtDragEndEvent = std::function<void(TElement* Element, const TPoint& Point)>;
using THtTableColumnMoveEvent = std::function<void(TElement* Table, int OldIndex, int NewIndex)>;
using TSpellCheckEvent = std::function<bool(TElement* Element, const String& Word)>;
using THtCreateControlEvent = std::function<void(THtDocument* Sender, TElement* Element, TControl*& Control)>;
using TAfterControlCreated = std::function<void(TElement* AElement, TObject* AControl)>;
using TAniNotifyEvent = std::function<void(THtDocument* Sender, TObject* AAnimation)>;
using TNewPageEvent = std::function<bool(THtDocument* Sender, int Page)>;
using TAfterImageLoadedEvent = std::function<void(THtImage* Sender)>;
using THtSceneNotifyEvent = std::function<void(THtDocument* Sender, THtCanvasScene& Scene)>;

// Elements stepped over by the walks that go by document order from an
// element (a renumbering, a linear position found or placed): counted work
// for tests.
extern int64_t DocumentOrderSteps;

class THtDocument : public TElement {
  HT_CLASS(THtDocument, THtNodeClass)
 public:
  // The virtual constructor of the node class makes a document on the
  // default canvas class.
  THtDocument() : THtDocument(nullptr, false) {}
  // ACanvasClass nil: DefaultCanvasClass; raises when both are nil.
  // AThreaded: a collection of its own instead of the class's shared one.
  THtDocument(const THtCanvasClass* ACanvasClass, bool AThreaded);
  ~THtDocument() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  // --- overrides ---
  const THtNodeClass* GetElementClass(StringView ATag, THtNode* ARoot = nullptr) override;
  void SetInnerHTML(const String& Value) override;
  void SetOuterHTML(const String& Value) override;
  bool QuirksMode() override { return QuirksModeFlag; }
  float GetRealTop() override { return 0; }
  void FindContainer() override;
  void ResetStyle() override;
  int GetScrollLeft() override;
  int GetScrollTop() override;
  void SetScrollLeft(int Value) override;
  void SetScrollTop(int Value) override;
  void ParseStyles(const String& StyleText) override;
  bool CalcStyle(TCSSStyleSheet* AStyles) override;
  // The first word of the document, whatever its first character.
  bool GetFirstWord(THtWord& W) override;

  // --- words (words.cpp) ---
  // The word after W in document order, across flows.
  bool GetNextWord(THtWord& W, bool LettersOnly);
  // Replaces the word's text (inside one text node only) and finds the
  // word at its place again; False when no word is there any more.
  bool ReplaceWord(THtWord& W, const String& NewText);

  // --- virtual operations added, in slot order ---
  // Builds the tree from HTML; allowed once.
  virtual void Parse(const String& HTML, THtmlEncoding AEncoding, int ACodePage);
  void Parse(const String& HTML) override { Parse(HTML, heUTF16, 0); }
  // Advances the animations by Step ms (ticker thread).
  virtual void Animate(int Step);
  virtual void Repaint();
  // A new unlinked element of the registry's class for the tag.
  virtual TElement* CreateElement(const String& ATag);
  virtual TElement* CreateTextNode(const String& AContent);
  // Places the positioned elements after layout (the last layout pass).
  // Virtual so a host or test can observe the pass order.
  void PlacePositioned() override;
  // Takes a footnote met on a page's lines: listed once, and the page's
  // bottom margin grows by its height.
  void AddFootNote(TElement* E);

  // --- building ---
  TElement* AddStyleElement(const String& StyleContent);
  TElement* AddScriptElement(const String& ScriptContent);
  String ResolveFontFamily(const String& Family);
  // Writes every element's presentational CSS into its style attribute
  // and drops the presentational attributes; no restyle follows.
  void ConvertAttributesToStyle();

  // --- layout and styling entry points ---
  void CalcSize(const TRect& AViewPort);
  void CalcSize(int AWidth, int AHeight) { CalcSize(TRect{0, 0, AWidth, AHeight}); }
  void RecalcLayout();
  void Recalc();
  // After Block was laid out again in place and its margin box changed
  // height from OldHeight: moves what follows it and grows or shrinks its
  // ancestors and the page by the difference, without laying them out.
  // False, with the layout partly moved, where that would not give what a
  // whole layout gives (floats, positioned boxes, table cells, flex,
  // columns, pages, set heights, overflow): the caller then lays out the
  // document. Block may be a table.
  bool MoveBoxesBelow(TElement* Block, float OldHeight);
  // Whether a change of the height of Item, an item of the flex container
  // Flex, is one MoveBoxesBelow follows through Flex's line instead of
  // laying Flex out: Flex puts its items on one row and takes its height
  // from the tallest, Item sizes itself from its content, and nothing
  // placed out of the flow inside Flex is placed by Flex's height.
  bool FlexRowFollowsItem(TElement* Flex, TElement* Item);
  // Whether New, put by a split right after Old in Old's parent and not
  // laid out yet, can be placed by PlaceNewBlockAfter: not where the
  // parent's layout could place things otherwise (negative margins, a
  // bottom margin of New's other than Old's where it would change the
  // margin the parent passes out through its edge or meet a margin passed
  // up from the next block's child, floats). Builds New's boxes, nothing
  // else.
  bool NewBlockFitsAfter(TElement* Old, TElement* New);
  // After Old was laid out again in place: lays New out on a line of its
  // own after Old's and moves what follows, as MoveBoxesBelow does. False,
  // with the layout partly moved, where that would not give what a whole
  // layout gives: the caller then lays out the document.
  bool PlaceNewBlockAfter(TElement* Old, TElement* New);
  // After Table, a block-level table, was laid out again in place at
  // another width (its content width before: OldContentWidth): its line
  // in the parent's flow takes the new width, and the content widths of
  // the flows above it grow with it. False, with the layout partly
  // changed, where a width change moves more than the table (floats
  // beside it, a parent sized by its content or that scrolls, a table
  // placed from the right or centred, one that was the widest line of its
  // flow narrowing): the caller then lays out the document.
  bool PlaceResizedTable(TElement* Table, float OldContentWidth);
  // After Root, laid out again in place in the width it had, reaches
  // further or less far sideways than before (a word that does not wrap
  // overflows it): the content widths of the flows above it, the reach of
  // each box up to the page, the bars of the scrollers on the way and the
  // page's extent follow, as a layout of the page sets them. Nothing above
  // is laid out in another width: no box on the way is sized by its
  // content, and no bar comes or goes. OldContentWidth and OldReach (the
  // right edge of its flow's content) are Root's before. False where that
  // does not hold or a reach narrowed that may have been the widest: the
  // caller then lays out the document.
  bool SpreadSidewaysReach(TElement* Root, float OldContentWidth, float OldReach);
  // Before Gone, the block right after Old in their parent, goes (its
  // content joined into Old): takes Gone's line out of the parent's flow
  // and moves what follows up by it, as MoveBoxesBelow does, so that Old
  // alone is laid out after the join. brRefused, with nothing changed,
  // where the parent's layout could place things otherwise (Gone last,
  // margins not Old's, negative margins, floats, blocks inside either);
  // brPartly where that showed after the layout was partly moved: the
  // caller then lays out the document.
  enum TBlockRemoval { brRefused, brDone, brPartly };
  TBlockRemoval TakeOutBlockAfter(TElement* Old, TElement* Gone);
  // Before Gone, an empty block of no height on the last line of its
  // parent's flow (a block that only clears the floats above it), goes:
  // takes its line out, which moves nothing and changes no other line.
  // False, with nothing changed, where its going could change a margin, a
  // float's clearance or the parent's height: the caller lays out more.
  bool TakeOutEmptyLastBlock(TElement* Gone);
  // First to Last, a run of blocks of one parent between two blocks that
  // keep their lines, were changed, added or put in the place of others
  // (whose lines may still stand, their boxes freed): lays the run out on
  // lines of its own there, its margins collapsed with the neighbours' as
  // the parent's layout does, and moves what follows. brRefused, with
  // nothing changed, or brPartly, with the layout partly changed, where
  // that would not give what a whole layout gives: the caller then lays
  // out the document.
  // KeptMargins: the run's blocks that keep a line have the margins their
  // last layout gave them (no style pass or layout in place since), which
  // tell how the lines after the run met them.
  // Within, when given, tells of brPartly that only the parent's flow and
  // the margins of the parent and its ancestors changed: a layout of the
  // parent redoes them.
  // How a block's end stood in its last layout: its bottom margin, the
  // margin the next block's collapse met after it, and the height its
  // line in its parent's flow had before it gave any margin back.
  struct TKeptEnd {
    TElement* Block = nullptr;
    float Bottom = 0, Met = -1, LineHeight = 0;
  };
  // LastEnd, when it names Last, tells how Last's end stood where Last's
  // margins may have changed since (a layout given up within it).
  TBlockRemoval RelayoutBlockRun(TElement* First, TElement* Last, bool KeptMargins = false, bool* Within = nullptr,
                                 const TKeptEnd* LastEnd = nullptr);
  // RelayoutBlockRun of First to Last; where that refuses (the run starts
  // or ends its parent, whose margins then meet its own), of their parent
  // on its line in its own parent's flow, and so up to the body's
  // children. First and Last name the run laid out on return. KeptMargins
  // as for RelayoutBlockRun, for the run; AncestorsKeptMargins for the
  // parents it climbs to (false where a layout in place may have set them).
  // KeptAt, where those may have been set, tells of a parent the climb
  // reaches whether its margins are still the ones its last layout gave it.
  TBlockRemoval RelayoutEnclosingRun(TElement*& First, TElement*& Last, bool KeptMargins = false,
                                     bool AncestorsKeptMargins = true,
                                     const std::function<bool(TElement*)>& KeptAt = nullptr);
  void RecalcStyles();
  void RecalcIndexes();
  int GenIndex() { return IndexCounter++; }
  void Refresh();
  void ResetCache();
  void ResetImageCache();
  bool NeedFullRepaint() const { return HasFixedAttachment || ForceFullRepaint; }
  String GetURL(const String& Url, TElement* Element);

  // --- images (documentimages.cpp) ---
  // The image of Url from the document's cache, resolved and cached on the
  // first request (a miss is cached as nil). SetURLOnly: a bare image that
  // only records the URL, for surfaces that refer to images by address.
  THtImage* GetImage(const String& Url, TElement* Element, bool SetURLOnly = false);
  // The whole regular file; empty for anything else or on failure.
  static THtBytes ImageFiletoBytes(const String& FileName);
  // The picture of an image file re-encoded as PNG, its bytes packed two to
  // a character; empty for a blank name, a missing file or no picture.
  static String ImageFiletoString(const String& FileName);
  THtBytes ImageListItemtoBytes(TObject* ImageList, int Index);
  // No cached image is still queued or loading.
  bool AllImagesLoaded();
  // Frees every cached image (under AnimationLock when there is one).
  void ClearSharedImages();

  // --- state ---
  THtScriptAdapter* GetScriptAdapter();
  void SetScriptAdapter(THtScriptAdapter* Value);
  const THtCanvasClass* CanvasClass() const { return FCanvasClass; }
  void SetCanvasClass(const THtCanvasClass* Value);
  int DPI() const { return FDPI; }
  void SetDPI(int Value);
  THtQuirksMode QuirksModeSelector() const { return FQuirksModeSelector; }
  void SetQuirksModeSelector(THtQuirksMode Value);
  const String& HighlightText() const { return FHighlightText; }
  void SetHighlightText(const String& Value);
  const String& Title() const { return FTitle; }
  TElement* Body() const { return BodyElement; }
  bool Destroying() const { return FDestroying; }
  TStringList* ProcessingInstructins() const { return FProcessingInstructins; }
  THtStringList* DocumentClasses() const { return FDocumentClasses; }
  int DocOffsetX() const;
  int DocOffsetY() const;

  // --- animations ---
  void AddAnimation(TAbstractAnimation* Item);
  void RemoveAnimation(TAbstractAnimation* Item);
  void SubscribetoAnimation();
  void DeleteElementAnimations(const TElement* E, const TAbstractAnimation* AExcept);
  void DeleteAllAnimations();
  // A snapshot of the running animations (for diagnostics and tests).
  std::vector<TAbstractAnimation*> AnimationList();
  // Main thread: reports the animations that ended since the last call to
  // OnAnimationEnd, with no lock held (the host may call back into the
  // document), then frees them. The ticker's repaint pass calls it.
  void DeliverAnimationEnds();

  // --- events ---
  void QueueEvent(TElement* E, const String& AEvent, TShiftState Shift);
  void ClearElementsEvents();
  THtElementEvents QueuedEvents();
  // Drops every reference the document holds to E (called by E's destroy).
  void ElementDestroyed(TElement* E);

  // --- painting (docpaint.cpp) ---
  using TElement::Draw;
  // Paints the part AClipRect of the viewport AViewPort onto Canvas (the
  // host's target object), the document scrolled by the offsets.
  void Draw(TObject* Canvas, const TRect& AViewPort, const TRect& AClipRect, float ADocOffsetX, float ADocOffsetY,
            uintptr_t AWindowHandle);
  // DrawRect as the viewport, clipped to its part right and below 0.
  void Draw(TObject* Canvas, const TRect& DrawRect);
  // The paint loop into the last scene.
  void PaintScene();
  // Paints the tree into ASurface, on which the caller has begun a scene;
  // no selection, handles or hint.
  void RawPaint(THtCanvas* ASurface, const THtCanvasScene& AScene);
  void DrawBlendedSelection();
  void DrawResizeHint();
  // The touch handles of a non-empty selection (TouchEnabled), once per
  // paint after the root and the blended selection.
  void DrawSelectionMarkers();
  // Adds a selection rectangle (document coordinates) to be blended over
  // the page after this paint, keeping rows by top and left to right.
  void AddSelectionRect(const TRectF& R);

  // --- the band paint (bandpaint.cpp) ---
  // After an edit that laid a block out in place (and perhaps moved what
  // follows it), the next paint repaints only the bands of the view the
  // layout noted into the kept picture B, instead of the whole view. The
  // picture is kept only while nothing else could have changed it: every
  // other change (Repaint, a whole layout or restyle, a resize, another
  // selection or hover) makes the next paint whole. A vertical scroll by
  // whole pixels moves the picture (bandpaint.h); other scrolls do not.
  //
  // Root was laid out again in place; Below: what follows it moved too.
  // FromBottom: Root itself stayed and only what follows it changed, from
  // its margin box's bottom down.
  void NotePaintBand(TElement* Root, bool Below, bool FromBottom = false);
  // Only the pixels within Local (Within's box frame, document units)
  // changed: the next paint repaints that rectangle, not the rows across
  // the view. An empty Local notes a change that leaves the picture as it
  // is (the paint then repaints nothing).
  void NotePaintRect(TElement* Within, const TRectF& Local);
  // The lines of a block's own flow as the picture shows them, taken
  // before an edit changes the text in the block (a typed character, its
  // Undo): E or the block that holds its lines. NotePaintLines then notes
  // only the rows of the lines that look different.
  struct TLinesSeen {
    struct TLine {
      float Top = 0, Bottom = 0;  // the line's and its runs' rows
      float Reach = 0;            // how far its glyphs may reach past them
      uint64_t Key = 0;           // its runs: elements, places, flags, text
    };
    TElement* Root = nullptr;
    uint64_t Shape = 0;  // the block's elements, attributes and empty texts
    std::vector<TLine> Lines;
  };
  TLinesSeen LinesBefore;
  void NoteLinesBefore(TElement* E);
  // Root was laid out again in place and nothing around it moved: notes
  // the rows of the lines that differ from Before (LinesBefore as the
  // layout found it), or Root's band where they cannot be told.
  void NotePaintLines(TElement* Root, const TLinesSeen& Before);
  // Block has just taken the current-block tint (the designer's flag) and
  // nothing else about it changed: the next paint lays the tint over the
  // kept picture where that gives a whole repaint's pixels, else repaints
  // the block's frame.
  void NotePaintTint(TElement* Block);
  // Where what follows Block stands before the layout moves it (the boxes
  // below a block that grew, a block placed after it or taken out after
  // it); OldBottom is Block's margin-box bottom before, in its parent's
  // flow. After the move, NotePaintMove tells the next band paint to move
  // those rows of the kept picture instead of repainting them, where all
  // of it moved by one amount and nothing that stays reaches among it.
  struct TFollowingLevel {
    TElement* Owner = nullptr;      // the flow's owner; nil for the page's
    THtLineBlock* Next = nullptr;   // the first run after the chain, or nil
    float NextTop = 0, OwnerTop = 0, OwnerBottom = 0;
  };
  struct TFollowing {
    std::vector<TFollowingLevel> Levels;  // Block's parent's flow first
    TElement* Block = nullptr;
    float From = 0;  // document units: what moves lies below
    uint64_t LayoutPass = 0;
    bool Valid = false;
  };
  TFollowing FollowingOf(TElement* Block, float OldBottom);
  // Above: the block right above what moved, as the move left it.
  void NotePaintMove(const TFollowing& Before, TElement* Above);
  // Something outside the noted bands may look different: the next paint
  // is whole. RepaintLater also asks for that paint (NeedRepaint).
  void PictureChanged() { PictureChanges.fetch_add(1, std::memory_order_relaxed); }
  void RepaintLater() {
    NeedRepaint = true;
    PictureChanged();
  }
  // Other changes than the noted bands (an image loader thread may count).
  std::atomic<uint64_t> PictureChanges{0};
  // The next paint would repaint only these rectangles of the viewport
  // (viewport coordinates); empty when it would be whole. A scroll since
  // the kept picture makes it whole, unless the host's window moved its
  // picture of the view with it (MovedWithScroll): a vertical scroll by
  // whole pixels then counts as for the paint, the rectangles lie where
  // the scroll put the page and hold the strip it uncovered.
  std::vector<TRect> PendingBandRects(bool MovedWithScroll = false);
  // The rectangles (bitmap coordinates, the clip's corner the origin) a
  // paint of ViewPort and Clip into a Width x Height picture repaints when
  // it may be a band paint; empty for a whole paint.
  std::vector<TRect> BandRectsFor(const TRect& ViewPort, const TRect& Clip, int Width, int Height, bool Scrolled);
  // After a paint: the bands are spent; the picture is kept when Usable
  // (it holds the whole view as the document is now).
  void KeepPicture(bool Usable, const TRect& ViewPort, const TRect& Clip, int Width, int Height);
  // The area (viewport pixels) the last paint repainted, and whether it
  // was a band paint: counted work for tests.
  int64_t LastPaintArea = 0;
  bool LastPaintBanded = false;
  // The area (viewport pixels) over which the last paint laid a block's
  // tint on the kept picture, outside LastPaintArea.
  int64_t LastPaintTintArea = 0;
  // The rows the last paint moved inside the kept picture below an edited
  // block (0: none).
  int LastPaintMovedRows = 0;
  // The pixels the last paint copied from B to the window (inside the
  // window's clip: the damage being repainted), and those it
  // moved inside B (the picture's rows below an edited block, or the whole
  // picture where a scroll left B's slack).
  int64_t LastPaintCopiedArea = 0;
  int64_t LastPaintShiftedArea = 0;

  // --- element events and queries (events.cpp) ---
  // Dispatches the queued events to attribute scripts, listeners and
  // OnClick; a handler's exception ends the dispatch and propagates.
  void ProcessEvents();
  void DoOnClick(TElement* Sender, TShiftState Shift);
  void DoElementEnter(TElement* Sender);
  void DoElementExit(TElement* Sender);
  // The first element whose "id" is AID; "" finds the first without one.
  TElement* GetElementbyId(const String& AID);
  void GetElementsbyID(const String& ID, THtNodeList* List);
  void GetElementsbyAttr(const String& AttrName, const String& AttrValue, THtNodeList* List);
  // The head, made as the first child of "html" when there is none.
  TElement* GetHead();
  TElement* Head() { return GetHead(); }
  TRef<THtNodeList> GetStyleSheets();
  // The elements under a viewport point, the topmost first.
  TRef<THtNodeList> ElementsFromPoint(float x, float y);
  // The node AIndex tagged nodes after the document; nil past the last.
  TElement* ElementbyAbsoluteTagIndex(int AIndex);
  // Searches text nodes from StartElement for Text; TextPos is 1-based.
  TElement* FindText(const String& Text, int& TextPos, TElement* StartElement, bool Down, bool CaseSensitive);
  bool FormValid();
  // Name=value lines of the named inputs; storing a line in the list sets
  // the inputs of that name.
  TStringList* GetFormValues();
  void SetFormValues(TStringList* Value);

  // --- pointer input (pointer.cpp) ---
  void OnMouseDown(int X, int Y, bool Down, TShiftState Shift);
  void OnMouseMove(int X, int Y, TShiftState State);
  // Virtual so a host's tests can see what the host hands the document.
  virtual void OnMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos);
  TPointF ViewporttoDocument(const TPointF& P) const;
  TPointF DocumenttoViewport(const TPointF& P) const;
  // The element of the run under a viewport point.
  TElement* GetElementAt(int X, int Y, const String& ATag, const String& AStyleClass);
  // The element and character nearest to a document point.
  void GetNearestElement(int x, int y, TElement*& E, int& CharPos);
  // The element's search (with Outside) stays callable on a document.
  using TElement::GetLineBlockAt;
  void GetLineBlockAt(float X, float Y, const String& ATag, const String& AStyleClass, THtLineBlock*& Res);
  // A move of the dragged element at the document point; with a script
  // adapter, "dragenter" and "dragleave" for the elements under it.
  void TrackDragOver(float X, float Y, TShiftState Shift);

  // --- linear positions (hittest.cpp) ---
  // The element holding a linear position; a boundary between two text
  // nodes belongs to the earlier one unless SelectRight.
  // From: where the walk starts, Value counted from its start (see
  // LinearOrigin); the document when nil.
  TElement* GetElementbyAbsolutePosition(int Value, bool SelectRight, TElement* From = nullptr);
  // The run holding the character at CharPos, which becomes that
  // character's index in its text node; nil when no text holds it.
  THtLineBlock* GetLineBlockbyAbsoluteCharPosition(int& CharPos);

  // --- the selection's text (selection.cpp) ---
  // The selected text: blocks joined by CR LF, cells of a row by a space.
  String GetSelectedText();
  String SelectedText() { return GetSelectedText(); }
  // The body's inner HTML restricted to the selection; "" when empty.
  String GetSelectedHTML();

  // --- serialisation and saving ---
  // The document as HTML; only the selection while SerializingSelection.
  String GetOuterHTML() override;
  // The same, indented by Spaces per level.
  String FormattedHTML(int Spaces);
  // Saves replace the file only once it is completely written.
  void SavetoFile(const String& FileName, THtmlEncoding AEncoding);
  void SaveToFileUTF8(const String& FileName);
  void SavetoFileUnicode(const String& FileName);
  // ACodePage 0: the system ANSI code page.
  void SaveToFileANSI(const String& FileName, unsigned ACodePage);
  // ASCII with numeric character references.
  void SaveToFileANSIEncoded(const String& FileName);
  void SaveToStreamANSIEncoded(TStream& AStream);
  void SavetoStream(TStream& AStream, THtmlEncoding AEncoding);
  // Also writes the linked style sheets and images into FileName + ".files"
  // and points the links at them.
  void SavetoLocalFile(const String& FileName, THtmlEncoding AEncoding);
  void LoadfromFile(const String& FileName);
  void LoadfromStream(TStream& AStream, THtmlEncoding AEncoding, int ACodePage);
  // Writes every decoded picture of an "img" that is not embedded yet into
  // its "src" as a "data:image/...;base64," URL.
  void EmbedAllImages();
  // Generated fragments: the headings h1-h5, and the hits of the words of S.
  String CreateTableofContents();
  String CreateSearchResult(const String& S, bool AllWords);

  // --- paging (paging.cpp) ---
  // Print media, the page geometry (the caller's size, else the page rule or
  // the first section's, else A4) and the first layout; Page is -1 after it.
  // ATopOffset is not used.
  void BeginPaging(float APageWidthMM, float APageHeightMM, bool AFitInOnePage, int ATopOffset);
  // Lays out and records the next page; False when nothing is left to page
  // (or the host's OnNewPage refused the page, or the page made no progress).
  bool NextPage(int TopOffset);
  void EndPaging();
  // BeginPaging, NextPage until it answers False, EndPaging.
  void GeneratePagesForPrint(float APageWidthMM, float APageHeightMM, bool AFitInOnePage, int ATopOffset);
  // Reads the page rule (and CustomPageSize when given) into the page size,
  // orientation and FitInOnePage, and lets running headers and footers raise
  // the margins. DefaultMarginMM is not used.
  void GetPageBounds(TCSSOrientation CustomOrientation, const String& CustomPageSize, float DefaultMarginMM = 0);
  // The margins of the page about to be laid out.
  void ApplyPageMargins();
  // The bottom of the current page's content area in document coordinates,
  // computed from the page geometry (the field PageBottom keeps it for the
  // layout and painting passes of the page).
  float CalcPageBottom();
  float LastPageHeight();
  // The page rule's orientation; the first read evaluates the rule.
  TCSSOrientation Orientation();
  void SetOrientation(TCSSOrientation Value) { FOrientation = Value; }
  // Registers a running header or footer (not a footnote) once.
  void AddRunningElement(TElement* E);
  void DrawFootNotes();
  void DrawRunningElements();
  void DrawRunningElement(TElement* E);
  // Reads a section's size text (a size name or two lengths, whole
  // millimetres, then the orientation).
  void ApplyPageSize(const String& S);
  // The recorded text under (X, Y) on a recorded page; nil when there is none.
  THtMetaTextRec* GetMetaTextRecAt(int APage, float X, float Y);
  // Pages the document when it is not paged yet, then prints the pages.
  void Print(TObject* PrintDialog);
  // The PDF of a document made from AHTML (and AStyles) on the default
  // canvas class.
  static THtBytes HTMLtoPDF(const String& AHTML, const String& AStyles);
  // The same written to FileName, which is replaced only on success.
  static void HTMLtoPDFFile(const String& AHTML, const String& FileName);

  // A table of the CSS properties as formatted XML text.
  String SupportedCSSProperties();

  // --- properties and public fields ---
  THtCanvas* Surface = nullptr;           // owned
  TCSSStyleSheet* Styles = nullptr;       // owned
  TDocSelection* Selection = nullptr;     // owned
  THtFontCollection* FontCollection = nullptr;  // owned unless the canvas class's shared one
  THtMouseEvent* Event = nullptr;         // owned
  TObject* TagObject = nullptr;
  std::atomic<bool> Changed{false};
  std::atomic<bool> NeedRecalc{true};
  // A float went with its element: its bands stand, naming it, in the
  // maps of the blocks around (and their copies in the blocks after), which
  // only a whole layout rebuilds. No layout in place reads them till then.
  bool FloatBandsStale = false;
  std::atomic<bool> NeedRepaint{false};
  TCSSMedia Media = cmScreen;
  bool ShowImages = true;
  TStringList* FormValues = nullptr;
  bool EnableAnimations = true, EnableResize = true;
  bool HideSelection = false, EditorMode = false, TouchEnabled = false, Transparent = false,
       ProportionalImageResize = false;
  THtSelectHandleStyle SelectHandleStyle = shPlatform;
  String CurrentFile;
  uint32_t DesignerSelectionColor = 0;
  THtDocumentOptions Options;
  bool Active = true;
  bool SharedStyles = true;
  int PrintDPI = 96;
  TObject* DestCanvas = nullptr;

  // Events (nil = not set).
  TNotifyEvent BeforePaint, OnRepaint, OnClick, OnSizeChanged;
  TGetUrlEvent OnGetUrl;
  TGetImageEvent OnGetImage;
  TGetImageObject OnGetImageObject;
  THtGetParamEvent OnGetParam;
  TElementNotifyEvent OnURLEnter, OnURLExit, OnElementEnter, OnElementExit, OnElementResizeEnd,
      OnElementDeleted, OnShowResizeHint, BeforeElementDraw;
  THtDragEndEvent OnElementDragEnd, OnElementDragMoved;
  THtTableColumnMoveEvent AfterTableColumnMoved;
  TSpellCheckEvent OnSpellCheck;
  THtCreateControlEvent OnCreateControl;
  TAfterControlCreated AfterControlCreated;
  TAniNotifyEvent OnAnimationEnd;
  TNewPageEvent OnNewPage;
  TAfterImageLoadedEvent AfterImageLoaded, OnImageLoadedFailed;
  THtSceneNotifyEvent BeforeBeginScene, BeforeEndScene;

  THtBitmap* B = nullptr;  // owned
  // Every pixel of B is opaque (painted over the document's opaque
  // background): its copy to the target replaces what is there.
  bool BOpaque = false;
  // B is taller than the picture by BSlack rows and holds it from row
  // BOrigin down: a scroll by whole pixels moves the origin instead of the
  // pixels while the picture stays inside B.
  int BSlack = 0, BOrigin = 0;
  bool EnableSelection = true;
  std::atomic<bool> SubscribedtoAnimation{false};
  // Painting found an animated image: set by the main thread's paint, read
  // by the ticker while the main thread rewrites the element flags.
  std::atomic<bool> HasAnimatedImages{false};
  TPoint DragPoint{};
  TCursor Cursor = crDefault;
  TControl* Control = nullptr;  // the host control
  bool DesignerGrid = false;
  int DocumentWidth = 0, DocumentHeight = 0;
  bool Painting = false, Calculating = false;
  // The farthest any box's shadow reaches past its box, noted as boxes are
  // placed and painted and never lowered: painting skips a subtree only
  // when its content grown by this much lies outside the view, so a
  // shadow reaching in from a box whose parent lies outside is painted.
  float InkReach = 0;
  void NoteInkReach(float Reach) {
    if (Reach > InkReach) InkReach = Reach;
  }
  // What the layout pass resolved last, so that the many elements that
  // inherit one font declaration resolve it once: the family that one
  // family list gave, and the font of one family, size and style. Emptied
  // as each pass begins (fonts and @font-face rules may change between
  // passes) and read only while Calculating.
  struct TLayoutFontMemo {
    std::vector<std::pair<bool, String>> FamilyList;  // comma?, name: the tokens of the list
    bool HasFamily = false;
    String Family;  // resolved from FamilyList; empty when no family was found
    bool HasFont = false;
    String FontFamily;  // as asked, before the page's own fonts replace it
    float FontSize = 0;
    THtFontStyles FontStyle;
    THtFont* Font = nullptr;  // the font collection's
  } LayoutFonts;
  // The number of the layout pass running or last run, unique in the
  // process (never 0), so what a style keeps for one pass is not taken for
  // another's or another document's.
  uint64_t LayoutPass = 0;
  // The font collection's font for Family (before the page's own fonts
  // replace it), Size and Style, through the memo during a layout pass.
  THtFont* LayoutFont(const String& Family, float Size, THtFontStyles Style);
  // LayoutFont calls on this thread: tests compare them with a document's
  // size to see that a pass asks each style's font once, not once per text.
  static inline thread_local int64_t LayoutFontRequests = 0;
  TElement* DragElement = nullptr;
  TElement* SizingElement = nullptr;
  bool BackgroundImageLoading = false, LazyImageLoading = false;
  float FDocOffsetX = 0, FDocOffsetY = 0;
  bool fCacheReady = false;
  float DragX = 0, DragY = 0;
  float Opacity = 1.0f;
  bool DoubleBuffered = false;
  THtDocument* ParentDocument = nullptr;
  bool AdaptiveZoom = false;
  // Set once a style's font size follows the viewport (vw, vh, calc): em and
  // percent sizes below it are worked out when styles are, so a layout at
  // another viewport size computes the styles again. StyledViewport is the
  // size the styles were last computed at.
  bool DependOnViewport = false;
  float StyledViewportW = 0, StyledViewportH = 0;
  // The document's Visible (the name is the styled node's test); the ticker
  // reads it to skip hidden documents.
  std::atomic<bool> FVisible{true};
  int Page = 0, HPage = 0, ForcedPage = -1;
  float PageWidthMM = 0, PageHeightMM = 0;
  THtCanvasScene Scene;
  int ClientWidth = 0, ClientHeight = 0;
  int ScaledClientWidth = 0, ScaledClientHeight = 0;
  int DeviceWidth = 0;
  float NextRealTop = 0;
  uint32_t DefaultBackgroundColor = 0x00FFFFFF;
  uint32_t FDefaultTextColor = 0xFF000000;  // DefaultTextColor
  THAlign FDefaultTextAlign = thStart;      // DefaultTextAlign
  bool DefaultColorOnly = false;
  float DefaultFontSize = 16;
  String FDefaultFontName = u"Times New Roman";  // DefaultFontName
  int MaxNonBreakPart = 10;
  bool SpellChecking = false;
  TElement* BodyElement = nullptr;
  bool ShowPageBreaks = false, FitInOnePage = false;
  TTouchMarkerTracking TouchMarkerTracking = tmNone;
  float PageWidthPixels = 0, PageHeightPixels = 0;
  bool Paged = false, RepeatPage = false;
  TCursor DefaultCursor = crDefault;
  uint32_t HighlightTextColor = 0xFFFFEF80;
  TElement* ActiveTable = nullptr;
  THtmlEncoding Encoding = heUTF16;
  int Codepage = 0;
  TRectF PageMargins{};
  int PaintCount = 0;
  bool HighlightCurrentBlock = false, BlendedSelection = false;
  bool HasFixedAttachment = false, ForceFullRepaint = false;
  // A background fixed to the view has been painted: it shows through
  // wherever the page moves over it (HasFixedAttachment counts fixed boxes
  // too).
  bool HasFixedBackground = false;
  // The band paint's state (bandpaint.cpp): the bands noted since the last
  // paint, the count of other picture changes, and what the kept picture
  // was painted with.
  struct TKeptPicture {
    bool Valid = false;
    uint64_t Changes = 0, LayoutPass = 0;
    TRect ViewPort, ClipRect;
    float OffsetX = 0, OffsetY = 0, Scale = 0, ScreenScale = 0;
    int Width = 0, Height = 0;
    uint32_t Background = 0;
    const TElement *SelStart = nullptr, *SelEnd = nullptr, *Hover = nullptr, *Sizing = nullptr;
    int StartPos = 0, EndPos = 0;
    bool CellMode = false, EnableSelection = false, TouchEnabled = false, EditorMode = false;
    bool operator==(const TKeptPicture&) const = default;
  };
  TKeptPicture KeptPicture;
  std::vector<std::pair<float, float>> PaintBands;
  // NotePaintRect's rectangles, in document units, with the count of
  // moves noted before each (PaintMove.Moves): a rectangle noted before the
  // move stands where the move takes its rows.
  struct TPaintRect {
    TRectF Rect;
    int Moves = 0;
  };
  std::vector<TPaintRect> PaintRects;
  // The block the current-block tint came to since the kept picture, which
  // holds the block untinted: where nothing paints over the block after
  // its tint, the paint lays the tint over the kept pixels, else it
  // repaints the block's frame (NotePaintTint).
  TElement* PaintTint = nullptr;
  bool PaintBandsWhole = false;
  // The moves noted since the kept picture (NotePaintMove), as one: what
  // stood from From (document units, as the picture shows it) down moved
  // by DY. Used while each band below a block (BelowBands) came with its
  // move and the moves compose; else those bands reach the view's bottom.
  struct TPaintMove {
    float From = 0, DY = 0;
    int Moves = 0;
    bool Lost = false;
  };
  TPaintMove PaintMove;
  int BelowBands = 0;
  // The host was told only the bands changed (PendingBandRects).
  bool BandsPromised = false;
  // The element under the pointer and the pressed one (pointer input).
  TElement* HoverElement = nullptr;
  TElement* PressedElement = nullptr;
  // The sizing handle code of the element being resized (drag and resize).
  int SizingHandle = 0;
  // Shift was held when the resize of an image began: the image is then
  // cropped rather than scaled, keeps no aspect ratio, and its handles show it.
  bool CropMode = false;
  // Set once some element paints outside layer 0 (a z-index, a positioned
  // or floated box): hit searches then go on past the first hit to find the
  // topmost one. It stays set; it only saves work while nothing is stacked.
  bool ZOrdered = false;
  // The dragged element's computed position at the start of the drag.
  TElementPosition DragPosition = epStatic;
  // The elements that received "dragenter" and no "dragleave" yet.
  std::vector<TElement*> DragOverList;

  // --- private state, by the names the engine uses ---
  TFlow* RootFlow = nullptr;  // owned
  bool OwnsScriptAdapter = false;
  THtObjectList* Animations = nullptr;  // owning; made on first use
  TCriticalSection* StyleLock = nullptr;
  TCriticalSection* EventLock = nullptr;
  TCriticalSection* AnimationLock = nullptr;  // made with Animations
  int IndexCounter = 0;
  THtImages* Images = nullptr;
  TList* RunningElements = nullptr;
  TList* FootNotes = nullptr;
  bool NeedReindex = false;
  bool NeedRebuild = false;
  bool StyleInProgress = false;
  bool SerializingSelection = false;  // element serialisation writes only the selection
  bool ScriptLoaded = false;
  bool QuirksModeFlag = true;
  float FitZoom = 1.0f;
  TRectF FViewportRect{};  // ViewportRect
  int FUserWidth = 0, FUserHeight = 0;
  TCSSWeightList* WeightList = nullptr;
  TCSSWeightList* BeforeWeightList = nullptr;
  TCSSWeightList* AfterWeightList = nullptr;
  // Areas repainted when the view scrolls; emptied by CalcSize, filled by
  // positioning.
  std::vector<THtRepaintArea> RepaintAreas;
  // The height of the current page's footnotes; 0 outside page painting.
  float FooterOffset = 0;
  // Selection rectangles of one paint, blended over the page at its end.
  std::vector<TRectF> SelectionRects;
  // The document offsets at which the surface cache was last filled, and
  // whether it holds the whole document rather than a viewport's worth.
  TPoint CachedOffset{};
  bool WholeDocumentCached = false;
  // Paged layout: the bottom of the current page's content area in document
  // coordinates, whether something was placed on the page, and the forced
  // page breaks met.
  float PageBottom = 0;
  bool PageHasContent = false;
  int PageBreakCount = 0;
  // Paging state: content is left for a later page; ForcedPage when the
  // page began; the orientation of the page rule and of the page being
  // made; the section governing the page; the flow the root's runs go into.
  bool PageOverflow = false;
  int SavedForcedPage = 0;
  TCSSOrientation FOrientation = coDefault;
  TCSSOrientation PageOrientation = coDefault;
  bool OrientationEvaluated = false;
  TElement* CurrentSection = nullptr;
  TFlow* PageFlow = nullptr;     // owned
  TFlow* RunningFlow = nullptr;  // owned; where a header or footer is laid out alone

 private:
  // The steps of PaintScene (docpaint.cpp); the pass holds what one paint
  // decides about its target, bands and moved picture.
  struct TScenePass;
  void PlanSceneBands(TScenePass& Pass);
  void PrepareSceneTarget(TScenePass& Pass);
  void PlaceSceneClip(TScenePass& Pass);
  void PaintSceneRoot(TScenePass& Pass);
  void LayTintOver(TScenePass& Pass);
  void ShowBufferedScene(const TScenePass& Pass);
  // Caches Image (nil for a miss) under Key as loaded; Image.
  THtImage* CacheImage(const String& Key, THtImage* Image);
  void NormalizeSkeleton();
  // GetOuterHTML within "<html>" and "</html>" unless the document is or
  // holds the html element.
  String WrappedOuterHTML();
  // The layout's starting box: the root width (its CSS width when set, else
  // the client width) and the surface scale.
  float SurfaceScale() const;
  float RootWidth();
  TRectF InitialOuterRect(float W) const;
  // After a layout pass: the page's reported size and the root's box from
  // the laid-out content, the root's own spacing included.
  void FitRootToContent();
  // The root fitted again to a reported content height (before the root's
  // own spacing); whether the last layout's fit is what that gives.
  void FitToFlow(float Content);
  bool PageFitsItsFlow();
  // Keeps the page's extent as a layout of the page (or a move of what
  // follows a block) left it, and tells the host (OnSizeChanged, outside a
  // paint) where it moved by more than a pixel from the one kept before. A
  // block laid out in place reports its overflow into the page's extent
  // before the layout that follows: the change is measured from the kept
  // one, not from what the page's extent is when that layout begins.
  void NoteSizeLaidOut(bool Tell = true);
  float FLaidOutContentWidth = 0, FLaidOutContentHeight = 0;
  // Moves what follows C, whose margin box changed from OldHeight by DY,
  // and resizes its ancestors and the page; Block is the box laid out,
  // which may keep its height.
  bool MoveBoxesFrom(TElement* Block, TElement* C, float OldHeight, float DY);
  // After Item, an item of the flex row Flex, changed its margin box
  // from OldHeight: sizes the row and its stretched items again and
  // resizes Flex, OldHeight and DY becoming Flex's.
  bool GrowFlexRow(TElement* Flex, TElement* Item, float& OldHeight, float& DY);
  void LoadCustomFonts();
  // Runs the main-thread part of what Animate recorded: the elements whose
  // style an animation changed lose efStyleCalculated.
  void ApplyAnimatedRestyles();
  // Animate's end-of-animation step (AnimationLock held): takes A out of
  // the list and keeps it for DeliverAnimationEnds.
  void AnimationEnded(TAbstractAnimation* A);
  void EnsureAnimationList();

  const THtCanvasClass* FCanvasClass = nullptr;
  THtScriptAdapter* FScriptAdapter = nullptr;
  String FTitle;
  String FHighlightText;
  int FDPI = 96;
  THtQuirksMode FQuirksModeSelector = qmAuto;
  bool FDestroying = false;
  bool FParsed = false;
  TStringList* FProcessingInstructins = nullptr;  // owned
  THtStringList* FDocumentClasses = nullptr;       // owned
  THtElementEvents FEvents;                        // EventLock
  // Dispatch runs; the batch being dispatched (main thread).
  bool Dispatching = false;
  THtElementEvents* FDispatchBatch = nullptr;
  TPoint FPressOffset{};
  std::vector<TElement*> FAnimatedRestyles;        // AnimationLock
  // Ended on the ticker, not yet reported to OnAnimationEnd (owned).
  std::vector<TAbstractAnimation*> FEndedAnimations;  // AnimationLock
};

// Whether an element of D written into FS writes only D's selection. Read
// from D by the first element of the write (when the saver has not set it)
// and kept in FS for the others. An element without a document writes whole.
inline bool WritesSelectionOnly(TFastString& FS, const THtDocument* D) {
  if (!FS.SelectionOnly) {
    if (!D) return false;
    FS.SelectionOnly = D->SerializingSelection;
  }
  return *FS.SelectionOnly;
}

// Writes Head and Body to a new file beside FileName and renames it over
// FileName when both are written; on any failure the temporary file is
// removed and FileName is untouched.
void ReplaceFileAtomically(const String& FileName, std::string_view Head, std::string_view Body);

}  // namespace ht
