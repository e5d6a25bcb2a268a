// TElementStyle: the computed style of a document element. Beyond the CSS
// engine's style it resolves custom properties against the document's
// sheet, makes the font and the background brush on the document's
// surface, picks the first installed font family, and turns changed values
// into transitions on the document's animation list.
#pragma once

#include "htmlcss/elementstyle.h"

namespace ht {

class TElement;
class THtBrush;
class THtFont;
class TCSSPropRec;
class THtDocument;

// Font sizes and families PassFont resolved on this thread (hits not
// counted); tests compare it with a document's size to see that each style
// resolves them once per pass, however many texts it has.
inline thread_local int64_t PassFontResolutions = 0;

class TElementStyle : public TBaseElementStyle {
  HT_CLASS(TElementStyle, TBaseElementStyleClass)
 public:
  TElementStyle() { FDocumentStyle = true; }
  ~TElementStyle() override;

  // --- overrides ---
  // Replaces a var() reference by the variable's tokens (resolved again
  // while they start with var()), or by the fallback when the variable is
  // missing. A reference that repeats a variable, or one more than 32
  // levels deep, counts as missing.
  void ResolveVariable(TCSSTokenSequence& TS) override;
  // The first family of the font-family list that the document's surface
  // has; the last one tried when none is installed.
  String FontFamily() override;

  // --- virtual operations added, in slot order ---
  // Starts the transitions of the values that changed in this pass.
  virtual int ApplyTransitions();

  // The font of the style on the document's font collection (nil without
  // a document).
  THtFont* GetFont();
  // The declared font size (in pixels, before any zoom, and its unit) and
  // the family of this style. During a layout pass they are resolved once:
  // an inline element and each of its texts ask in turn, and every answer
  // is an inherited lookup.
  struct TPassFont {
    uint64_t Pass = 0;  // the document's LayoutPass it was resolved in; 0: none
    float SizePx = 0;
    TMeasureUnit SizeUnit = muNone;
    String Family;
    // The document's font for Family asked last in the pass (PassLayoutFont)
    // and the size and style it was asked at.
    THtFont* Font = nullptr;
    const THtDocument* FontDocument = nullptr;
    float FontSize = 0;
    THtFontStyles FontStyle;
  };
  const TPassFont& PassFont();
  // D's LayoutFont for the family PassFont resolved (the caller asks
  // PassFont first) at Size and Style. An inline element and its texts ask
  // for the same font in turn: within a pass a repeated request is answered
  // by the style, without the document's look-up.
  THtFont* PassLayoutFont(THtDocument* D, float Size, THtFontStyles Style);
  // Keywords layout asks of one style several times in a pass (an inline
  // element, then its text; a paragraph for each blank between its
  // children). While D calculates, each is resolved once per style and
  // pass, and an inherited one that the style does not declare is the
  // answer its parent gave in the pass. Outside a pass, or for a style of
  // another class, they are the plain look-ups; S is not nil.
  static TVAlign VerticalAlignIn(TBaseElementStyle* S, const THtDocument* D);
  static TCSSWordBreak WordBreakIn(TBaseElementStyle* S, const THtDocument* D);
  static TCSSDirection DirectionIn(TBaseElementStyle* S, const THtDocument* D);
  static TCSSTextTransform TextTransformIn(TBaseElementStyle* S, const THtDocument* D);
  void Reset() override;
  // The surface brush of BGColor with its alpha scaled by COpacity.
  THtBrush* CreateBGColorBrush(uint32_t BGColor, float COpacity);
  // BGColor with its alpha scaled by COpacity (halves to even, clamped).
  static uint32_t ScaleAlpha(uint32_t BGColor, float COpacity);

  // The owning element.
  TElement* Element() const;
  // Keeps the transform components of this pass: the next pass compares
  // against them (the declarations of a pass may be gone by the next).
  void SaveTransformState();

 private:
  // The family FontFamily picks from the tokens of a family list; empty
  // when the list names none.
  String ResolveFamilyList(const TCSSTokens& Tokens);
  void TransitionProperty(TCSSPropRec* Prop, TCSSTransition* Entry);
  // The entry of Name bound to Prop; a copy of Entry when missing.
  TCSSTransition* BoundEntry(const String& Name, TCSSTransition* Entry, TCSSPropRec* Prop);
  void StartFloat(const String& Name, float Start, float End, TCSSTransition* Entry, TCSSPropRec* Prop);
  void StartColor(uint32_t Start, uint32_t End, TCSSTransition* Entry);
  // Under the animation lock: the running animation of Entry is removed
  // and True is returned when one ran.
  bool StopRunning(TCSSTransition* Entry);
  void TransformComponents(float (&C)[6]);
  // A keyframe animation of the element is running: transitions started
  // now are linked to it and take the time of its current step.
  bool KeyframesRunning() const;

  float FLastTransform[6] = {0, 0, 1, 1, 0, 0};
  bool FHasLastTransform = false;
  TPassFont FPassFont;
  struct TPassKeywords {
    uint64_t Pass = 0;  // as TPassFont's
    uint8_t Known = 0;  // one bit per field below
    TVAlign VAlign = vaBaseLine;
    TCSSWordBreak WordBreak = wbNormal;
    TCSSDirection Direction = cdLTR;
    TCSSTextTransform TextTransform = cttNone;
  };
  TPassKeywords FPassKeywords;
  template <class E>
  static E PassKeyword(TBaseElementStyle* S, const THtDocument* D, uint8_t Bit, E TPassKeywords::*Field,
                       TCSSProperty Inherited, E (TBaseElementStyle::*Get)());
};

// S as a TElementStyle, or nil (also for nil): ObjectAs by the style's mark.
inline TElementStyle* AsElementStyle(TBaseElementStyle* S) {
  return S && S->FDocumentStyle ? static_cast<TElementStyle*>(S) : nullptr;
}

}  // namespace ht
