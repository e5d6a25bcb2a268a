// THtEditorTextStyle: the character and paragraph style at the caret. The
// editor keeps two: TextStyle, which toolbars and shortcuts change through
// the setters below, and LastStyle, the style last read from the caret
// element. A setter applies its one property to the selection, else to
// the word at the caret, else only to the record: the value then waits
// for the next typed characters, which typing wraps in the difference.
#pragma once

#include <cstdint>

#include "base/enums.h"
#include "base/ustring.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/measure.h"

namespace ht {

class THtmlEditor;
class TElement;

// Letter-case changes of the selection.
HT_ENUM(TTextCaseAction, uint8_t, tcaSentense, tcaLower, tcaUpper, tcaFirstUpper, tcaChangeCase)

// The font size at the caret in any unit (GetFontSizeValue,
// SetFontSizeValue of the record that holds it).
struct THtFontSize {
  THtmlEditor* fEditor = nullptr;
};

// The attribute text that sets the style attribute to Declarations, as
// markup writes it (quotes and ampersands escaped), so any declaration
// arrives whole.
String StyleAttributeText(const String& Declarations);
// A family name as a CSS string: between apostrophes, with apostrophes,
// backslashes and line ends escaped.
String CSSQuotedName(const String& Name);

class THtEditorTextStyle {
 public:
  // Reads the style at the caret element E.
  void Assign(TElement* E);
  // Copies another record's values; the editor binding and the pending
  // flag stay as they are.
  void Assign(const THtEditorTextStyle& TS);
  // Whether E's computed style equals the record (font names compared
  // without regard to case).
  bool Same(TElement* E);
  // The caret element's font size in AUnit; raises EHtmlEditorException
  // without a caret element. Never divides by zero: a missing or zero base
  // gives 0.
  float GetFontSizeValue(TMeasureUnit AUnit);
  void SetFontSizeValue(float Value, TMeasureUnit AUnit);
  // Drops PropName from the inline styles inside the caret element (its
  // own excepted), after an undo snapshot of it.
  void ClearCSS(const String& PropName);
  // The bracket around every applied change: False when there is nothing
  // to apply the value to (it then waits in the record).
  bool StartUpdate(bool SelectWord);
  void EndUpdate();
  void SetEditor(THtmlEditor* Editor);
  // The record's font size in pixels.
  float GetFontSize() const;
  // Every text of the selection has the first one's pixel size.
  bool SameFontSize();
  // The caret-moved notification that refreshes the toolbars.
  void UpdateToolbar();

  // --- properties: reads return the fields, writes go through the setters ---
  bool Bold() const { return fBold; }
  bool Italic() const { return fItalic; }
  bool Underline() const { return fUnderline; }
  bool StrikeOut() const { return fStrikeout; }
  bool Subscript() const { return fSubscript; }
  bool SuperScript() const { return fSuperscript; }
  const String& FontName() const { return fFontName; }
  float FontSize() const { return GetFontSize(); }
  uint32_t Color() const { return fColor; }
  uint32_t BGColor() const { return fBgColor; }
  TCSSTextTransform TextTransform() const { return fTextTransform; }
  THAlign Alignment() const { return fParaAlign; }
  TVAlign VAlign() const { return fVAlign; }
  void SetBold(bool Value);
  void SetItalic(bool Value);
  void SetUnderline(bool Value);
  void SetStrikeOut(bool Value);
  void SetSubscript(bool Value);
  void SetSuperScript(bool Value);
  void SetFontName(const String& Value);
  void SetFontSize(float Value);
  void SetColor(uint32_t Value);
  void SetBGColor(uint32_t Value);
  void SetTextTransform(TCSSTextTransform Value);
  void SetAlignment(THAlign Value);
  void SetVAlign(TVAlign Value);

  // --- fields, in declared order ---
  String fFontName;
  TMeasure fFontSize;
  bool fBold = false;
  bool fItalic = false;
  bool fUnderline = false;
  bool fStrikeout = false;
  bool fSubscript = false;
  bool fSuperscript = false;
  uint32_t fColor = 0;
  uint32_t fBgColor = 0;
  uint32_t fBorderColor = 0;
  THtmlEditor* fEditor = nullptr;  // not owned
  bool selempty = false;
  bool fStyleChanged = false;
  TCSSTextTransform fTextTransform = cttNone;
  THAlign fParaAlign = thInherit;
  String fLeftMargin;
  bool fOrderedList = false;
  bool fUnorderedList = false;
  TVAlign fVAlign = vaTop;
  THtFontSize FontSizeValue;

 private:
  // One of the four tag-or-declaration styles (bold, italic, underline,
  // strike-out): the tag on line elements, the declaration on a block.
  // False when the value only waits in the record.
  bool ApplyCharStyle(bool& Field, bool Value, const String& Tag, const String& Decl, const String& Prop);
  // Sub and super: on wraps in Tag after removing Other; off unwraps Tag.
  void ApplyVerticalStyle(bool& Field, bool Value, const String& Tag, const String& Other);
  // A span with the declaration Decl on the selection (a declaration on
  // the caret element when it is a block), inside the update bracket.
  void ApplySpanStyle(const String& Decl);
};

}  // namespace ht
