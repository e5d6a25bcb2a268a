// TBaseElementStyle: the computed style of one styled node. The cascade
// hands it the node's weight list; it keeps the winning declaration of each
// property (strongest first), a bit set of the declared property ids, the
// values needed so often that they are cached in fields, and a snapshot of
// the last values from which a restyle learns whether anything changed and
// whether the change needs a new layout or only a repaint.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/fontstyles.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/measure.h"
#include "htutils/geometry.h"

namespace ht {

class TStyledHTMLNode;
class TBaseElementStyle;
class TElementBackground;
struct TElementShadow;
struct TTransform;
class TFastStringList;
class TCSSAnimation;
class TCSSTransition;
class TCSSPropRec;
class TCSSWeightList;
struct TCSSValue;
using PCSSValue = TCSSValue*;

// The property ids a computed style declares (168 bits).
using TCSSproperties = TSet<TCSSProperty, 168>;
static_assert(EnumCount<TCSSProperty>() <= 168);

HT_ENUM(TCSSGeneralProperty, uint8_t, cgBorder, cgMargin, cgPadding, cgBackground)
using TCSSGeneralProperties = TSet<TCSSGeneralProperty>;


// The column rule of a multi-column box.
struct TCSSColumnRule {
  TMeasure Width;
  uint32_t Color = 0;
  TLineStyle Style = lsNone;
};

// One snapshot entry.
struct TCSSLastValue {
  PCSSValue Value = nullptr;
  // Lengths: pixels (a Single); numbers: the number (a Single); colours and
  // keywords: the first token's 32-bit value; complex values: the
  // declaration's ValueHash.
  uint32_t Data = 0;
  float Raw = 0;  // lengths only: the number as written
  TCSSPropRec* Prop = nullptr;

  float DataAsSingle() const;
  void SetDataSingle(float V);
};
using TCSSLastValues = std::vector<TCSSLastValue>;

// Class reference of TBaseElementStyle; Create is the virtual constructor
// through which a styled node makes its style.
class TBaseElementStyleClass : public TClass {
 public:
  using TClass::TClass;
  virtual TBaseElementStyle* Create() const = 0;
};
template <class T>
class TBaseElementStyleClassOf : public TBaseElementStyleClass {
 public:
  using TBaseElementStyleClass::TBaseElementStyleClass;
  TBaseElementStyle* Create() const override { return NewObject<T>(); }
};

class TBaseElementStyle : public TObject {
  HT_CLASS(TBaseElementStyle, TBaseElementStyleClass)
 public:
  TBaseElementStyle() = default;
  TBaseElementStyle(const TBaseElementStyle&) = delete;
  TBaseElementStyle& operator=(const TBaseElementStyle&) = delete;
  // Frees the transitions, their list, the background and the animation.
  ~TBaseElementStyle() override;

  // --- virtual operations, in slot order ---
  // Applies one declaration to the cached fields (the default procedure).
  virtual void ApplyProp(TCSSValue* Value, TCSSTokenSequence& TS);
  virtual bool SameAs(TBaseElementStyle* Other, bool Force);
  // Replaces a var() reference at the cursor; nothing here.
  virtual void ResolveVariable(TCSSTokenSequence& TS);
  // (slot of the virtual constructor: TBaseElementStyleClass::Create)
  // Copies the inherited cached fields from the tree parent's style S.
  virtual void Inherit(TBaseElementStyle* S);
  // Clears the cached state; declarations, snapshot, pseudo-classes and
  // transitions stay.
  virtual void Reset();
  // The first family of the font-family list (inherited); the node's
  // default font when none is declared or the value is "inherit".
  virtual String FontFamily();

  // --- the cascade ---
  // Builds FProps and PropertySet from WL (ascending keys, the last entry
  // strongest) and runs the apply procedures. With Append (keyframe steps)
  // every entry is put in front of the declarations already applied.
  void ApplyWeightList(TCSSWeightList* WL, bool Append = false);
  void UpdateGeneralProps();

  // --- declarations ---
  PCSSValue PropByID(TCSSProperty ID) const;
  // PropByID when the id is declared; with AInherited the tree parents'
  // styles are asked until one declares it.
  PCSSValue FindProp(TCSSProperty PropID, bool AInherited) const;
  // The nearest style, this one or a tree ancestor's, that declares PropID
  // or holds a transition of it; nil when none does. The styles between
  // are remembered, so asking again from any of them costs no walk: an
  // inherited lookup goes from stop to stop instead of style to style.
  const TBaseElementStyle* ChainStop(TCSSProperty PropID) const;
  // The next stop above this style: the tree parent's ChainStop.
  const TBaseElementStyle* ChainStopAbove(TCSSProperty PropID) const;
  // The nearest style, this one or an ancestor's, that declares PropID.
  const TBaseElementStyle* DeclaringStyle(TCSSProperty PropID) const;
  // The nearest style, this one or an ancestor's, whose declarations hold
  // one of PropID (as PropByID finds it, usable or not).
  const TBaseElementStyle* StyleWithDeclaration(TCSSProperty PropID) const;
  // Of A, the ChainStop of IdA from some style, and B, its ChainStop of
  // another id: the nearer to that style (either when one is nil).
  static const TBaseElementStyle* NearerStop(const TBaseElementStyle* A, TCSSProperty IdA,
                                             const TBaseElementStyle* B);
  // Forgets the remembered stops after this style's declarations or
  // transitions changed; when a descendant's lookup went through this
  // style, every style forgets (TreeEpoch).
  void DeclarationsChanged();
  // The common body of the length getters.
  void GetMeasure(TCSSProperty PropID, TMeasure& M, const float* Parent, bool AInherited,
                  bool UseTransitions);
  bool GetNumberProp(TCSSProperty PropID, float& Res, bool AInherit, bool ATransitions);
  bool GetColorProp(TCSSProperty PropID, uint32_t& Res, bool AInherit, bool ATransitions);
  // The percentage base of a property (nil when it has none).
  const float* GetPropParent(const TCSSPropRec* Prop) const;
  // Adds or removes a pseudo-class; False when nothing changed.
  bool ApplyPseudoClass(TCSSPseudoClass PClass, bool Add);
  void DeleteProps(const TCSSproperties& Props);

  // --- change detection ---
  bool StyleChanged(bool& NeedRecalc, bool& NeedRepaint);
  void SaveLastProps();
  // Overwrites (or adds) the snapshot value of one property; AValue is a
  // number for lengths and numbers, a 32-bit value otherwise.
  void SetLastPropValue(StringView PropName, double AValue);
  uint32_t GetLastColorProp(TCSSProperty PropID, bool AInherit);
  bool GetLastNumberProp(TCSSProperty PropID, float& Res, bool AInherit);

  // --- running transitions ---
  bool TransitionColor(TCSSProperty ID, uint32_t& C) const;
  bool TransitionNumber(TCSSProperty ID, float& V) const;
  bool TransitionMeasure(TCSSProperty ID, TMeasure& M) const;

  // The background object, made on first use.
  TElementBackground* Background();
  TCSSAnimation* AnimationObject() const { return Animation; }
  TDisplayStyle Display() const { return fDisplay; }
  TElementPosition Position() const { return fPosition; }

  // --- getters: keywords ---
  // Each answers the first token's keyword value of the winning declaration,
  // or the property's default when nothing usable is declared. Getters
  // never raise.
  TCSSJustifyContent JustifyContent();
  TCSSAppearance Appearance();
  TElementResize Resize();
  TCSSTableLayout TableLayout();
  TCSSTextOverflow TextOverflow();
  TCSSTextDecorationStyle TextDecorationStyle();
  TBackgroundAttachment BackgroundAttachment();
  TBackgroundOrigin BackgroundOrigin();
  TBackgroundRepeat BackgroundRepeat();
  TCSSFlexDirection FlexDirection();
  TCSSFlexWrap FlexWrap();
  TCSSAlignItems AlignItems();
  TCSSAlignItems AlignSelf();
  TCSSPageBreak PageBreakBefore();
  TCSSPageBreak PageBreakAfter();
  TCSSDraggable Draggable();
  TCSSBreakAfter BreakAfter();
  TCSSPointerEvents PointerEvents();
  TCSSTextDecorationLine TextDecorationLine();
  TBoxSizing BoxSizing();
  TCSSWordBreak WordBreak();
  TCSSWordWrap WordWrap();
  TCSSWritingMode WritingMode();
  TCSSHyphens Hyphens();
  TBorderCollapse BorderCollapse();
  TCSSDirection Direction();
  TCSSCursor Cursor();
  TListStyleType ListStyleType();
  TCSSListStylePosition ListStylePosition();
  TCSSTextTransform TextTransform();
  TCSSPageBreak PageBreakInside();
  TElementOverflow OverflowX();
  TElementOverflow OverflowY();
  THAlign TextAlign();
  TVAlign VerticalAlign();
  THtFontStyles TextStyle() const { return CalculatedTextStyle; }
  // The text style without underline and strike-out.
  THtFontStyles FontStyle() const;

  // --- getters: numbers and colours ---
  int ColumnCount();
  float FlexGrow();
  float FlexShrink();
  float Opacity();
  int TransitionDelay();  // milliseconds
  uint32_t TextColor();
  uint32_t TextDecorationColor();
  uint32_t BackgroundColor();
  bool BackgroundPresent();
  bool ContentEditable();

  // --- getters: declarations and texts ---
  PCSSValue Filter() const;
  PCSSValue BoxReflect() const;
  PCSSValue TabStops() const;
  String PageSize() const;
  // The name in position: running(name), else "".
  String RunningBlock() const;
  // 0 none; 1 first; -9991 last; -9994 "last-"; -9992 odd; -9993 even; a
  // number; minus the number when a side follows it ("5 right" is -5).
  int Page() const;
  TCSSColumnRule ColumnRule();

  // --- getters: lengths ---
  TMeasure Width();
  TMeasure Height();
  TMeasure MinWidth();
  TMeasure MaxWidth();
  TMeasure MinHeight();
  TMeasure MaxHeight();
  TMeasure Left();
  TMeasure Right();
  TMeasure Top();
  TMeasure Bottom();
  TMeasure FlexBasis();
  TMeasure TextIndent();
  TMeasure LetterSpacing();
  TMeasure WordSpacing();
  TMeasure TabInterval();
  TMeasure ColumnWidth();
  TMeasure ColumnGap();
  TMeasure BackgroundPositionX();
  TMeasure BackgroundPositionY();
  TMeasure BorderSpacingX();
  TMeasure BorderSpacingY();
  TMeasure MarginLeft();
  TMeasure MarginTop();
  TMeasure MarginRight();
  TMeasure MarginBottom();
  TMeasure PaddingLeft();
  TMeasure PaddingTop();
  TMeasure PaddingRight();
  TMeasure PaddingBottom();
  // The font size as a length whose em and percent refer to the tree
  // parent's font. Without a declaration: the parent style's IntFontSize in
  // px (this style's own on the root).
  TMeasure FontSize();
  // Whether the font is the generic monospace alone (declared here or
  // inherited), and whether the font size comes from a length of absolute
  // units (here or on an ancestor) rather than from a keyword or the
  // default; both as IntFontSize is computed.
  bool MonospaceOnly();
  bool FontSizeIsAbsolute();
  // An auto result holds the unitless 1.2 ("normal").
  TMeasure LineHeight();

  // --- getters: pixels (unzoomed) ---
  float MarginLeftPx();
  float MarginTopPx();
  float MarginRightPx();
  float MarginBottomPx();
  float PaddingLeftPx();
  float PaddingTopPx();
  float PaddingRightPx();
  float PaddingBottomPx();
  // The fast pixel value of a declared length (a running transition first);
  // absolute units are not zoomed.
  float PropPixels(TCSSProperty ID);

  // The four coordinates times the node's zoom factor, halves away from 0.
  TRect ScaleRect(const TRect& R);
  bool HasTransform() const;

  // --- borders, outline and corners ---
  uint32_t BorderSideColor(TCSSProperty Side, TCSSProperty ColorLonghand, TCSSProperty StyleLonghand);
  TLineStyle BorderSideStyle(TCSSProperty Side, TCSSProperty StyleLonghand, int Index);
  // The declared width of one side; auto when none is declared.
  void BorderSideWidth(TCSSProperty Side, TCSSProperty WidthLonghand, TMeasure& M);
  uint32_t BorderTopColor();
  uint32_t BorderRightColor();
  uint32_t BorderBottomColor();
  uint32_t BorderLeftColor();
  TLineStyle BorderTopStyle();
  TLineStyle BorderRightStyle();
  TLineStyle BorderBottomStyle();
  TLineStyle BorderLeftStyle();
  // 0 px for a side without line, 3 px for a styled side without width.
  TMeasure BorderTopWidth();
  TMeasure BorderRightWidth();
  TMeasure BorderBottomWidth();
  TMeasure BorderLeftWidth();
  float BorderTopWidthPx();
  float BorderRightWidthPx();
  float BorderBottomWidthPx();
  float BorderLeftWidthPx();
  bool BorderPresent();
  // The first side that draws a line (top, right, bottom, left), else the
  // left: the side whose look stands for the whole border where one colour
  // and one line style are shown for it.
  int LeadBorderSide();
  uint32_t LeadBorderColor();
  TLineStyle LeadBorderStyle();
  // The four sides look the same.
  bool BorderOneStyle();
  // The one radius drawn for the whole box (relative values stay relative).
  void BorderRadius(TMeasure& RX, TMeasure& RY);
  // The corners in pixels.
  void BorderTopLeftRadius(TMeasure& RX, TMeasure& RY);
  void BorderTopRightRadius(TMeasure& RX, TMeasure& RY);
  void BorderBottomLeftRadius(TMeasure& RX, TMeasure& RY);
  void BorderBottomRightRadius(TMeasure& RX, TMeasure& RY);
  void MaxBorderRadiusXY(float& RX, float& RY);
  int MaxBorderRadius();
  // Every corner equals (RX, RY) within a pixel, corners capped at MaxRadius.
  bool BorderOneRadius(float RX, float RY, float MaxRadius);
  uint32_t OutlineColor();
  TLineStyle OutlineStyle();
  float OutlineWidthPx();

  // --- shadows and transforms ---
  TElementShadow BoxShadow();
  TElementShadow TextShadow();
  bool NoShadow();
  bool NoTextShadow();
  // Fills T from the transform declarations (and, with UseTransitions, the
  // running transform transitions).
  void GetTransform(TTransform& T, bool UseTransitions);

  // The parent node's style, or nil.
  TBaseElementStyle* ParentStyle() const;
  // ParentStyle calls on this thread: the steps of every walk up the
  // ancestors. Tests compare it with a document's size to see that looking
  // up inherited values does not climb the whole tree for each element.
  static inline thread_local int64_t ParentSteps = 0;

  // --- fields, in declaration order ---
  TStyledHTMLNode* FElement = nullptr;  // the node this style belongs to
  // The node's font size in pixels: the base of em and of font-size
  // percentages.
  float IntFontSize = 0;
  // MonospaceOnly() and FontSizeIsAbsolute() as computed with IntFontSize:
  // the children's font sizes read them.
  bool MonospaceFont = false;
  bool AbsoluteFontSize = false;
  // Set by the document element style's constructor, cleared by its
  // destructor: hot paths tell that kind of style by it, without the
  // virtual ClassType and the walk through the class parents.
  bool FDocumentStyle = false;
  TElementBackground* FBackground = nullptr;  // owned
  std::vector<PCSSValue> FProps;  // applied declarations, strongest first
  TCSSLastValues FLastProps;
  TCSSGeneralProperties GeneralProps;
  TCSSGeneralProperties RelativeProps;  // cgMargin, cgPadding with percentages
  TDisplayStyle fDisplay = dsInline;
  TElementPosition fPosition = epStatic;
  int ZIndex = 0;
  uint8_t Clear = 0;  // 0 none, 1 left, 2 right, 3 both
  THtFontStyles CalculatedTextStyle;
  float Zoom = 1.0f;  // CSS zoom
  TWhiteSpace WhiteSpace = wsNormal;
  TCSSWordBreak CalculatedWordBreak = wbNormal;
  TCSSDirection CalculatedDirection = cdLTR;
  float CalculatedOpacity = 0;
  TCSSVisibility Visibility = cvVisible;
  // The dynamic and structural pseudo-classes now in force.
  TCSSPseudo CurrentPC;
  // Sorted: property name to TCSSTransition (owned); made by the first
  // transition declaration.
  TFastStringList* Transitions = nullptr;
  TCSSAnimation* Animation = nullptr;  // owned
  // Whether this cascade applied an animation declaration. The ticker reads
  // the animation's Active flag while the cascade runs, so the cascade
  // collects its answer here and stores Active once, at its end.
  bool AnimationDeclared = false;
  TCSSproperties PropertySet;

 private:
  // Whether this style ends an inherited lookup of ID by itself.
  bool IsChainStop(TCSSProperty ID) const {
    return PropertySet.Contains(ID) || FListedIds.Contains(ID) || (Transitions && HasTransitionOf(ID));
  }
  bool HasTransitionOf(TCSSProperty ID) const;
  // The ids of the declarations in FProps, usable or not (PropertySet
  // holds only the usable ones).
  TCSSproperties FListedIds;
  // Drops the remembered stops of an older epoch.
  void SyncChain(uint64_t Epoch) const;
  // The memo of ChainStop: the ids asked since its epoch, each with the
  // stop found above this style. The stops are kept in id order, so an
  // id's slot is the number of known ids below it: a lookup costs the same
  // however many ids are known. The first few live inline (most styles
  // never ask for more), after that all of them on the heap.
  class TChainMemo {
   public:
    uint64_t Epoch = 0;
    bool Used = false;  // a descendant's answer was built on this style's
    bool Knows(TCSSProperty ID) const { return Known[unsigned(ID) >> 6] >> (unsigned(ID) & 63) & 1; }
    const TBaseElementStyle* StopOf(TCSSProperty ID) const { return Slots()[Rank(ID)]; }
    void Add(TCSSProperty ID, const TBaseElementStyle* Stop);
    void Clear();

   private:
    static constexpr int kInline = 4;
    uint64_t Known[3] = {};
    uint8_t Below[3] = {};  // known ids in the words before each word
    uint8_t Count = 0;
    const TBaseElementStyle* Inline[kInline] = {};
    std::vector<const TBaseElementStyle*> More;  // all stops once past kInline
    const TBaseElementStyle* const* Slots() const { return Count <= kInline ? Inline : More.data(); }
    int Rank(TCSSProperty ID) const;
  };
  static_assert(EnumCount<TCSSProperty>() <= 192 && EnumCount<TCSSProperty>() < 256);
  mutable TChainMemo FChain;
  // Stores the animation's Active from this cascade's declarations.
  void SettleAnimation();
  // The running transition of a property id, or nil.
  TCSSTransition* RunningTransition(TCSSProperty ID) const;
  // Any side's border width (BorderTopWidth ...) with a number other than 0.
  bool AnyBorderWidth();
  // The container's inner width / height, nil without a container.
  const float* ContainerWidthRef() const;
  const float* ContainerHeightRef() const;
  // Margin and padding results when nothing is declared: 0 px, present.
  void ZeroBoxMeasure(TMeasure& M, bool ZeroFlag) const;
  TMeasure MarginSide(TCSSProperty ID, bool ZeroFlag);
  TMeasure PaddingSide(TCSSProperty ID, int Side, bool ZeroFlag);
  float BoxSidePx(TCSSGeneralProperty Group, TCSSProperty ID);
  TMeasure SideWidth(TCSSProperty Side, TCSSProperty WidthLonghand, TCSSProperty StyleLonghand, int Index);
  float SideWidthPx(TCSSProperty Side, TCSSProperty WidthLonghand, TCSSProperty StyleLonghand, int Index);
  // A side's width in pixels once its line style is known.
  float LinedWidthPx(TCSSProperty Side, TCSSProperty WidthLonghand, TLineStyle Style);
  void CornerRadius(TCSSProperty Corner, TMeasure& RX, TMeasure& RY);
  uint32_t DefaultBorderColorOf() const;

};

}  // namespace ht
