// TTextElement: the element of every text node and of every "br" (which
// holds one line feed). It has no style of its own: it points at its
// parent's and never frees it, and drops the link when it leaves the tree,
// so a detached or freed text node never reads a style freed with its
// former parent.
//
// Its text becomes runs in two steps: the surface's splitter cuts the
// display text into TextRuns (words, blanks, breaks), which live on between
// layouts; every layout turns them into line blocks in the container's
// flow under the white-space rules. Positions are 1-based indexes into the
// display text; text-transform maps each UTF-16 unit to one unit, so they
// index the content alike.
#pragma once

#include "htcanvas/canvastypes.h"
#include "htmldraw/dom/element.h"

namespace ht {

class THtFont;
class THtTextRuns;

class TTextElement : public TElement {
  HT_CLASS(TTextElement, THtNodeClass)
 public:
  TTextElement() = default;
  ~TTextElement() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;
  THtmlNode* InternalParse(THtmlParser* HP) override;

  // --- overrides, in slot order ---
  void SetParent(THtNode* Value) override;
  void SetContent(const String& Value) override;
  String GetInnerText() override;
  String GetRawInnerText() override;
  void FastInnerHTML(TFastString& FS) override;
  void CreateStyle() override {}
  const TBaseElementStyleClass* ComputedStyleClass() override { return nullptr; }
  float GetRealLeft() override;
  float GetRealTop() override;
  float GetSurfaceLeft() override;
  float GetSurfaceTop() override;
  void CalcFontSize() override {}
  TRectF Rects(int Line) override;
  TRectF InnerRect() override { return Rects(0); }
  bool Visible() override;
  bool IsText() override { return true; }
  void UpdatePositions() override;
  void DrawRun(TFlow* Flow, THtLineBlock* LB, const THtDrawInfo& DI) override;
  void ResetJointMatrix() override;
  bool HitTestRuns(float X, float Y, float CX, float CY, bool SelfOnly, bool Outside) override;
  void CalcBoxes(TFlow* Flow) override;
  bool CalcLayout() override;
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  int LastChar() override;
  bool MouseMove(float, float, TShiftState, bool, const THtDrawInfo&) override { return false; }
  TPointF CharPoint(int CharIndex, bool AfterPrevious) override;
  THtLineBlock* FirstRun() override;
  THtLineBlock* LastRun() override;
  THtLineBlock* LastVisibleRun() override;
  int AbsolutePositionDelta() override;

  // --- virtual operations added ---
  // Cuts Text into TextRuns (cleared first, or made).
  virtual void BuildTextRuns();

  // --- content ---
  // The display text; the content until the text layout prepares it.
  const String& Text() const { return TextFlags.Contains(tfTextPrepared) ? FText : FContent; }
  void SetText(const String& Value);
  const String& Template() const { return ElementExtras().Template; }
  bool HasTemplate() const { return Flags.Contains(efTextTemplate); }
  // Sets the text, keeping the spaces an HTML reader would collapse as
  // no-break spaces (unless white space is preserved).
  void SetAndPrepareContent(const String& S);
  // wsPreLine for a "br", else the computed white-space.
  TWhiteSpace WhiteSpace() const;
  // Marks a "br" as a line break holding one line feed.
  void UpdateLineBreak();

  // --- fonts and measuring ---
  // Resolves the font when the style changed (re-measuring when the font
  // or the scale changed); with ApplyColor also the colours and opacity.
  bool ApplyFont(float COpacity, bool ApplyColor);
  float LineHeight();
  // Width of Alength characters of s from AFirstChar (-1: to the end).
  float TextWidth(const String& s, int AFirstChar, int Alength);

  // --- splitting (line breaking cuts runs through these) ---
  // Cuts LB where its head is at most Offset wide; LB itself when no head
  // fits or LB is too short. The new run follows LB.
  THtLineBlock* SplitBlock(THtLineBlock* LB, float Offset);
  // Cuts LB after CharPos of its characters; LB itself when CharPos <= 0.
  THtLineBlock* SplitBlockAtChar(THtLineBlock* LB, int CharPos);

  // --- characters, points and lines ---
  int NearestSpace(float X, THtLineBlock* LB);
  int CharAtPoint(float X, float Y);
  int LineAt(float X, float Y);
  THtLineBlock* CharBlock(int CharIndex);
  // One touch handle under the caret rectangle R (the start's when Left),
  // with the magnifier first while it is dragged (Tracking).
  void DrawSelectionHandle(const TRectF& R, bool Left, bool Tracking, const THtDrawInfo& DI);
  int CharBlockIndex(int n);
  int FirstChar();
  int LastVisibleChar();
  String VisibleText();
  int VisibleLength();
  int VisibleCharIndex(int ACharIndex);
  int CharIndex(int AVisibleIndex);
  // The character at visible offset n (0-based); past the end the one
  // after the last visible character.
  int CharIndexFromVisible(int n);
  bool IsLineStart();
  bool IsLineEnd();
  bool IsNext(TElement* TE);
  TTextElement* NextTextElement();
  TTextElement* PreviousTextElement();
  // The linear position of a character: its offset among the visible
  // characters after the element's own position.
  int AbsoluteCharPosition(int CharIndex);

  // --- selection and words ---
  // Fills SelStart and SelEnd from the document's selection.
  void GetSelectionRange();
  String SelectedText();
  String SelectedHTMLText();
  // The text of the word around CharPos; empty when there is none.
  String GetWordAt(int CharPos);
  // Selects the word around CharPos through the document's selection.
  void SelectWordAt(int CharPos);
  void ReplaceWordAt(int CharPos, const String& NewWord);
  void IgnoreWordAt(int) {}
  // Selects the paragraph (or cell, list item, heading ...) around the node.
  void SelectPara();

  // --- painting ---
  void Draw(TFlow* Flow, const THtDrawInfo& DI) override;
  void DT(THtLineBlock* LB, TFlow* Flow, TRectF R, const THtDrawInfo& DI);
  // Painting steps of one run (R: the run in canvas coordinates), also
  // used by the painter of text stretches.
  void DrawHighlightText(THtLineBlock* LB, TFlow* Flow, const TRectF& R);
  void DrawSelectionBackground(THtLineBlock* LB, TFlow* Flow, const TRectF& R);
  void DrawSpellingUnderline(THtLineBlock* LB, const TRectF& R);

  // --- fields, in declaration order ---
  // Those the layout walks read for every text first, next to the
  // element's document and run list.
 public:
  String FText;
  THtTextRuns* TextRuns = nullptr;  // owned
  int32_t FirstTextRun = 0;
  int32_t LastTextRun = -1;
  THtFont* Font = nullptr;  // not owned
  THtTextFlags TextFlags;
  bool Empty = true;
  // The white-space the runs were built for (with tfRunsBuilt): the runs
  // keep its collapsing and breaking in their flags and counts.
  TWhiteSpace BuiltWhiteSpace = wsNormal;
  THtTextStyle TextStyle{};
  int32_t SelStart = 0, SelEnd = 0;

 protected:
  // Builds Text from the content (template answer, text-transform) and
  // its runs.
  void PrepareText();
  void MeasureRuns();
  void MeasureSpaces();
  void FillLineBlocks(TFlow* Flow);

 private:
  void SetTemplate(const String& Value);
  // Takes the template's current answer as content, keeping the template.
  void RefreshTemplate();
  // Sets the block-neighbour flags from the siblings around the node.
  void UpdateBlockNeighbours();
  // Whether the whole node lies in the selection.
  bool FullySelected();
  // Applies text-transform to FText.
  void TransformText();
  // The scale text is measured at.
  float MeasureScale() const;
  // Width of Count characters of Text from Start through the surface's
  // measuring (spacing included); finite.
  float MeasureRange(int Start, int Count);
  // Splits LB after Head characters; the head keeps HeadWidth.
  THtLineBlock* InsertSplit(THtLineBlock* LB, int Head, float HeadWidth);
  bool Blank() const;
  // The height of the line LB lies on (the run's own without a flow line).
  float RunLineHeight(THtLineBlock* LB, TFlow* Flow);
};

}  // namespace ht
