// TTextElement: the element of every text node and of every "br" (which
// holds one line feed). It has no style of its own: it points at its
// parent's and never frees it, and drops the link when it leaves the tree,
// so a detached or freed text node never reads a style freed with its
// former parent. Its runs, cascade and layout are the text layout's.
#pragma once

#include "htcanvas/canvastypes.h"
#include "htmldraw/element.h"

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

  void SetParent(THtNode* Value) override;
  THtmlNode* InternalParse(THtmlParser* HP) override;
  void CreateStyle() override {}
  const TBaseElementStyleClass* ComputedStyleClass() override { return nullptr; }
  bool IsText() override { return true; }

  // The display text; the content until the text layout prepares it.
  const String& Text() const { return TextFlags.Contains(tfTextPrepared) ? FText : FContent; }
  void SetText(const String& Value);
  const String& Template() const { return FTemplate; }
  // Marks a "br" as a line break holding one line feed.
  void UpdateLineBreak();

  // --- fields, in declaration order ---
  String FTemplate;
  String FText;
  THtTextRuns* TextRuns = nullptr;  // owned
  int32_t FirstTextRun = 0;
  int32_t LastTextRun = -1;
  THtFont* Font = nullptr;  // not owned
  THtTextFlags TextFlags;
  bool Empty = true;
  int32_t SelStart = 0, SelEnd = 0;
  THtTextStyle TextStyle{};
};

}  // namespace ht
