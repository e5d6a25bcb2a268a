// The MathML element classes: tokens, rows and placeholders
// (mathtokens.cpp), scripts, limits and accents (mathscripts.cpp),
// fractions and roots (mathfractions.cpp), fences and enclosures
// (mathfences.cpp) and tables (mathtable.cpp). Children are addressed by
// position; child 0 is the base.
#pragma once

#include <vector>

#include "editor/htmathml/mathnode.h"

namespace ht {

// "mi", "mn", "mo", "mtext", "mspace", "ms": one line of text.
class TMathTextElement : public TMathElement {
  HT_CLASS(TMathTextElement, THtXMLNodeClass)
 public:
  bool IsText() override { return true; }
  void Measure(TMathLayoutContext& Context) override;
  void DeleteForward(int CharPos) override;
  void DeleteBackward(int CharPos) override;
  void Draw(const TMathPaintContext& Context) override;
  void HitTest(float X, float Y, TMathElement*& Target, int& CharPos) override;
  int CharCount() override;
  TRectF CharRect(int Index) override;
  void InsertString(const String& s, int CharPos) override;
  // The value with line breaks as spaces and no trailing white space.
  String Text() override;

 private:
  float PrefixWidth(const String& T, int Chars);
};

// "mrow", "mtd" and the rows built on it: a sequence without margins; an
// empty row is a slot to type into.
class TMathMrowElement : public TMathElement {
  HT_CLASS(TMathMrowElement, THtXMLNodeClass)
 public:
  TMathMrowElement();
  bool IsText() override { return Count() == 0; }
  void Measure(TMathLayoutContext& Context) override;
  bool HasStopBefore() override;
  bool HasStopAfter() override;
  void DeleteForward(int CharPos) override;
  void DeleteBackward(int CharPos) override;
  void Draw(const TMathPaintContext& Context) override;
  TRectF CharRect(int Index) override;
  void InsertString(const String& s, int CharPos) override;
  bool IsSequence() override { return true; }
};

// "ph": a slot of one caret step.
class TMathPlaceholderElement : public TMathElement {
  HT_CLASS(TMathPlaceholderElement, THtXMLNodeClass)
 public:
  bool IsText() override { return true; }
  void Measure(TMathLayoutContext& Context) override;
  void Draw(const TMathPaintContext& Context) override;
  int CharCount() override { return 1; }
  TRectF CharRect(int Index) override;
};

// "msup" (child 1 the superscript).
class TMathSupElement : public TMathElement {
  HT_CLASS(TMathSupElement, THtXMLNodeClass)
 public:
  void Measure(TMathLayoutContext& Context) override;
  bool HasStopBefore() override { return true; }
};

// "msub" (child 1 the subscript).
class TMathSubElement : public TMathSupElement {
  HT_CLASS(TMathSubElement, THtXMLNodeClass)
};

// "msubsup" and "munderover" (child 1 below, child 2 above).
class TMathSubSupElement : public TMathElement {
  HT_CLASS(TMathSubSupElement, THtXMLNodeClass)
 public:
  void Measure(TMathLayoutContext& Context) override;

 private:
  void PlaceLimits(TMathLayoutContext& P);
};

// "mover" and "munder": a script above or below, or a stroke drawn in its
// place for a few known characters.
class TMathOverElement : public TMathElement {
  HT_CLASS(TMathOverElement, THtXMLNodeClass)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Draw(const TMathPaintContext& Context) override;

 protected:
  virtual bool Over() const { return true; }
  // True when a stroke stands for the script.
  bool DrawStroke(const TMathPaintContext& Ctx, const TMathPaintContext& Child);
};

class TMathUnderElement : public TMathOverElement {
  HT_CLASS(TMathUnderElement, THtXMLNodeClass)

 protected:
  bool Over() const override { return false; }
};

// "mmultiscripts": post-scripts, "mprescripts", pre-scripts.
class TMathMultiScriptsElement : public TMathElement {
  HT_CLASS(TMathMultiScriptsElement, THtXMLNodeClass)
 public:
  void Measure(TMathLayoutContext& Context) override;
  bool HasStopBefore() override;
  void InsertString(const String& s, int CharPos) override;
};

// "mfrac": numerator and denominator, straight or bevelled.
class TMathFracElement : public TMathElement {
  HT_CLASS(TMathFracElement, THtXMLNodeClass)
 public:
  void Measure(TMathLayoutContext& Context) override;
  bool HasStopBefore() override;
  void Draw(const TMathPaintContext& Context) override;
  bool IsBevelled() const;
};

// "msqrt": every child is the radicand.
class TMathSqrtElement : public TMathElement {
  HT_CLASS(TMathSqrtElement, THtXMLNodeClass)
 public:
  void Measure(TMathLayoutContext& Context) override;
  bool HasStopBefore() override { return true; }
  void Draw(const TMathPaintContext& Context) override;
  bool IsSequence() override { return true; }
  void DrawRadical(const TMathPaintContext& Context, float XOffset);
};

// "mroot": child 0 the radicand, child 1 the index.
class TMathRootElement : public TMathSqrtElement {
  HT_CLASS(TMathRootElement, THtXMLNodeClass)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Draw(const TMathPaintContext& Context) override;
};

// "mfenced": the fence texts' widths are its margins.
class TMathFencedElement : public TMathElement {
  HT_CLASS(TMathFencedElement, THtXMLNodeClass)
 public:
  void Measure(TMathLayoutContext& Context) override;
  void Draw(const TMathPaintContext& Context) override;
  bool IsSequence() override { return true; }
  String OpenText() const;
  String CloseText() const;
};

// "menclose": a row with strokes around or across it.
class TMathMEncloseElement : public TMathMrowElement {
  HT_CLASS(TMathMEncloseElement, THtXMLNodeClass)
 public:
  void Draw(const TMathPaintContext& Context) override;
};

// "mtable": rows of cells in columns; aligns on its middle.
class TMathTableElement : public TMathElement {
  HT_CLASS(TMathTableElement, THtXMLNodeClass)
 public:
  TMathTableElement();
  void Measure(TMathLayoutContext& Context) override;

  int ColumnCount() const { return static_cast<int>(ColWidths.size()); }
  float ColumnLeft(int J) const;
  void WidenColumn(int J, float W);

  std::vector<float> ColWidths;
  float CellSpacing = 2;
};

}  // namespace ht
