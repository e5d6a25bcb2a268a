// The items of the equation toolbars: the eleven buttons of the equation
// editor's toolbar, each opening a gallery of MathML templates (or of
// characters) that a click inserts at the equation editor's caret; the
// HTML editor's equation button, whose gallery inserts whole equations into
// the page; and the twelve gallery list items that render the galleries.
#pragma once

#include <vector>

#include "editor/hteditcontext/contextitem.h"

namespace ht {

class THtMathEditor;
class THtmlEditor;

// --- the gallery documents ---

enum THtMathGallery {
  mgCharacters,
  mgFractions,
  mgScripts,
  mgRoots,
  mgIntegrals,
  mgLargeOperators,
  mgFences,
  mgFunctions,
  mgAccents,
  mgLimits,
  mgMatrices,
  mgEquations
};
inline constexpr int MathGalleryCount = 12;

// A gallery's document: its style element, then its cells row by row with
// "<br>" between rows.
String MathGalleryHTML(THtMathGallery Gallery);
// The binomial series of the whole-equation gallery.
extern const char16_t BinomialSeriesTemplate[];

// --- the equation editor's buttons ---

// A button of the equation editor's toolbar. Its panel's editor is the
// equation editor.
class THtMathContextItem : public THtEditContextItem {
  HT_CLASS(THtMathContextItem, THtEditContextItemClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  // Opens the button's gallery below it, or closes it.
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // Inserts the clicked cell's template at the equation editor's caret.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 protected:
  // The owner panel's equation editor; nil without one.
  THtMathEditor* MathEditor() const;

  CHtEditContextItem FSubmenuClass = nullptr;
};

#define HT_MATH_CONTEXT_BUTTON(Name)                         \
  class Name : public THtMathContextItem {                   \
    HT_CLASS(Name, THtEditContextItemClass)                  \
   public:                                                   \
    using THtMathContextItem::THtMathContextItem;            \
    String Render() override;                                \
  };
HT_MATH_CONTEXT_BUTTON(THtMathContextFrac)
HT_MATH_CONTEXT_BUTTON(THtMathContextIndex)
HT_MATH_CONTEXT_BUTTON(THtMathContextRoot)
HT_MATH_CONTEXT_BUTTON(THtMathContextIntegral)
HT_MATH_CONTEXT_BUTTON(THtMathContextSum)
HT_MATH_CONTEXT_BUTTON(THtMathContextFenced)
HT_MATH_CONTEXT_BUTTON(THtMathContextFunc)
HT_MATH_CONTEXT_BUTTON(THtMathContextDiacritic)
HT_MATH_CONTEXT_BUTTON(THtMathContextLim)
HT_MATH_CONTEXT_BUTTON(THtMathContextMatrix)
#undef HT_MATH_CONTEXT_BUTTON

// The character button: its gallery inserts characters and stays open.
class THtMathContextChar : public THtMathContextItem {
  HT_CLASS(THtMathContextChar, THtEditContextItemClass)
 public:
  using THtMathContextItem::THtMathContextItem;
  String Render() override;
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
};

// The equation editor's toolbar, in order.
std::vector<CHtEditContextItem> MathToolbarItemClasses();

// --- the gallery list items ---

#define HT_MATH_GALLERY_LIST(Name)               \
  class Name : public THtEditContextItem {       \
    HT_CLASS(Name, THtEditContextItemClass)      \
   public:                                       \
    using THtEditContextItem::THtEditContextItem; \
    String Render() override;                    \
  };
HT_MATH_GALLERY_LIST(THtMathContextCharList)
HT_MATH_GALLERY_LIST(THtMathContextFracList)
HT_MATH_GALLERY_LIST(THtMathContextIndexList)
HT_MATH_GALLERY_LIST(THtMathContextRootList)
HT_MATH_GALLERY_LIST(THtMathContextIntegralList)
HT_MATH_GALLERY_LIST(THtMathContextSumList)
HT_MATH_GALLERY_LIST(THtMathContextFencedList)
HT_MATH_GALLERY_LIST(THtMathContextFuncList)
HT_MATH_GALLERY_LIST(THtMathContextDiacriticList)
HT_MATH_GALLERY_LIST(THtMathContextLimList)
HT_MATH_GALLERY_LIST(THtMathContextMatrixList)
HT_MATH_GALLERY_LIST(THtEditContextEquationList)
#undef HT_MATH_GALLERY_LIST

// --- the HTML editor's equation button ---

// Not offered while the caret stands on a replaced element (an image, an
// equation).
class THtEditContextEquationClass : public THtEditContextItemClass {
 public:
  using THtEditContextItemClass::THtEditContextItemClass;
  bool IsApplicable(const TObject* E, bool AllowCollapse) const override;
};

class THtEditContextEquation : public THtEditContextItem {
  HT_CLASS(THtEditContextEquation, THtEditContextEquationClass)
 public:
  using THtEditContextItem::THtEditContextItem;
  String Render() override;
  void OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;
  // Inserts the clicked equation at the HTML editor's caret and opens the
  // equation editor on it.
  void OnSubmenuClick(TElement* Sender, TMouseButton Button, TShiftState Shift) override;

 private:
  THtmlEditor* HtmlEditor() const;
  // Puts the equation's markup at H's caret and opens the equation editor
  // on it.
  void InsertEquation(THtmlEditor* H, const String& Markup);
};

}  // namespace ht
