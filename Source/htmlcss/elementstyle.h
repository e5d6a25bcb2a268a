// TBaseElementStyle: the computed style of one styled node. The cascade
// hands it the node's weight list; it keeps the winning declaration of each
// property (strongest first), a bit set of the declared property ids, the
// values needed so often that they are cached in fields, and a snapshot of
// the last values from which a restyle learns whether anything changed and
// whether the change needs a new layout or only a repaint.
#pragma once

#include <cstdint>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/cssselector.h"
#include "htmlcss/measure.h"

namespace ht {

class TStyledHTMLNode;
class TBaseElementStyle;
class TElementBackground;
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

// The font style bits a computed style builds from font-weight, font-style
// and text-decoration. The ordinals are those of the drawing surface's font
// styles, so bit n of one set is bit n of the other (underline is bit 2 and
// line-through bit 3, the bits the parser stores for text-decoration).
HT_ENUM(TCSSFontStyleBit, uint8_t, cfbBold, cfbItalic, cfbUnderline, cfbStrikeOut, cfbLight,
        cfbUltraLight)
using TCSSFontStyles = TSet<TCSSFontStyleBit>;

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
  TBaseElementStyle* Create() const override { return new T(); }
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
  // The font size as a length bound to this style. Without a font-size
  // declaration: the tree parent style's IntFontSize in px (this style's own
  // on the root).
  TMeasure FontSize();

  // The parent node's style, or nil.
  TBaseElementStyle* ParentStyle() const;

  // --- fields, in declaration order ---
  TStyledHTMLNode* FElement = nullptr;  // the node this style belongs to
  // The node's font size in pixels: the base of em and of font-size
  // percentages.
  float IntFontSize = 0;
  TElementBackground* FBackground = nullptr;  // owned
  std::vector<PCSSValue> FProps;  // applied declarations, strongest first
  TCSSLastValues FLastProps;
  TCSSGeneralProperties GeneralProps;
  TCSSGeneralProperties RelativeProps;  // cgMargin, cgPadding with percentages
  TDisplayStyle fDisplay = dsInline;
  TElementPosition fPosition = epStatic;
  int ZIndex = 0;
  uint8_t Clear = 0;  // 0 none, 1 left, 2 right, 3 both
  TCSSFontStyles CalculatedTextStyle;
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
  TCSSproperties PropertySet;

 private:
  // The running transition of a property id, or nil.
  TCSSTransition* RunningTransition(TCSSProperty ID) const;
  // Any border side width (longhands or the border-width shorthand) with a
  // number other than 0.
  bool AnyBorderWidth() const;
};

}  // namespace ht
