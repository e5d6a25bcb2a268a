// Actions that need more than one editor command: links through a small
// input form, headings from the triggering control's Tag, and symbols
// picked from a grid of every glyph of a font.
#pragma once

#include <vector>

#include "editor/fhteditactions/editactions.h"

namespace ht {

class THtPanel;
class THtCanvasClass;
class TCustomForm;

// Edits the link at the caret, or wraps the selection (else the word at the
// caret, else an image at the caret) in a new one; with nothing to wrap the
// link is inserted with its URL as text.
class THtActionAddUrl : public THtStyleAction {
  HT_SIMPLE_CLASS(THtActionAddUrl)
 public:
  using THtStyleAction::THtStyleAction;
  void ExecuteTarget(TObject* Target) override;

 private:
  void EditLink(THtmlEditor* E, TElement* A);
  void AddLink(THtmlEditor* E);
};

// The block at the caret becomes "hN" for a triggering control with Tag N,
// a paragraph for Tag 0.
class THtActionSetHeader : public THtStyleAction {
  HT_SIMPLE_CLASS(THtActionSetHeader)
 public:
  using THtStyleAction::THtStyleAction;
  void ExecuteTarget(TObject* Target) override;

 private:
  void WrapBodyLine(THtmlEditor* E, const String& Tag);
};

// Inserts the symbol chosen in the picker, in its font.
class THtActionAddChar : public THtStyleAction {
  HT_SIMPLE_CLASS(THtActionAddChar)
 public:
  using THtStyleAction::THtStyleAction;
  void ExecuteTarget(TObject* Target) override;
};

// The symbol picker: a modal window whose grid of glyphs is an HTML
// document.
class THtCharMap : public TObject {
  HT_SIMPLE_CLASS(THtCharMap)
 public:
  // The glyph grid and the preview; owned by the window, set while it shows.
  THtPanel* Map = nullptr;
  THtPanel* Sym = nullptr;
  // The chosen character; empty until a glyph is clicked.
  String Symbol;
  // The font of the grid.
  String SymbolFont;
  // The drawing surface of both panels; nil: the process's default. The
  // symbol action passes its editor's.
  const THtCanvasClass* CanvasClass = nullptr;
  // The family of the text the symbol goes into: the picker opens on it
  // when the system has no "Symbol" family.
  String TextFont;
  // TextFont := the family at E's caret (its text style's, else the caret
  // element's computed one).
  void TakeTextFont(THtmlEditor* E);

  // True when the user confirmed with OK after choosing a glyph.
  bool ShowModal();
  // The grid document of every character of the font (21 to a row); raises
  // EOSError for a family the system does not have.
  String GenerateMapHTML(const String& FontName);
  // A glyph cell of the grid was clicked (clicks elsewhere are ignored).
  void GlyphClicked(TElement* Element);

  // The window while ShowModal runs; nil otherwise.
  TCustomForm* Form() const { return FForm; }
  // The font combo box's choice: the grid shows that font (empty when the
  // system does not have it).
  void ChooseFont(const String& FontName);

  // Cells the last grid generation wrote; tests compare it with the glyph
  // count.
  int64_t CellsWritten = 0;

 private:
  TCustomForm* FForm = nullptr;
};

// The grid of GenerateMapHTML for the given characters (codes up to 32
// are skipped); Cells, when given, receives the number of cells written.
String GlyphGridHTML(const String& FontName, const std::vector<uint32_t>& Codes, int64_t* Cells = nullptr);

// A family name as a CSS string's content between single quotes, escaped
// so that neither the CSS string nor an enclosing style element ends early.
String CSSQuotedFamily(const String& Family);

}  // namespace ht
