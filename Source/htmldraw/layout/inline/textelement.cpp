// TTextElement: content and templates, the cascade step, white space, runs,
// fonts, measuring and the splitting of runs for line breaking.
#include "htmldraw/layout/inline/textelement.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "htcanvas/canvas.h"
#include "htcanvas/fontcollection.h"
#include "htcanvas/textruns.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/style/elementstyle.h"
#include "htmlpars/nodepool.h"
#include "htutils/strutils.h"
#include "htutils/textcase.h"

namespace ht {

HT_IMPLEMENT_CLASS(TTextElement, THtNodeClassOf<TTextElement>, TElement)

namespace {

using namespace boxrules;

constexpr Char kNbsp = 0xA0;
// Widths beyond this are no layout any more; it keeps sums finite.
constexpr float kMaxWidth = 1e9f;
// Font sizes are kept below this so that fonts and their widths stay finite.
constexpr float kMaxFontSize = 1e6f;
// Width of one tab character while tab stops are in force; the tab stops
// place the run later.
constexpr float kTabCharWidth = 24;

float FiniteWidth(float W) { return std::isnan(W) ? 0 : std::clamp(W, -kMaxWidth, kMaxWidth); }

bool IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The character Pos (1-based) of S; 0 outside.
Char CharAt(const String& S, int Pos) {
  return Pos >= 1 && static_cast<size_t>(Pos) <= S.size() ? S[static_cast<size_t>(Pos - 1)] : 0;
}


bool IsCJKIdeograph(Char C) { return (C >= 0x4E00 && C <= 0x9FFF) || (C >= 0x3400 && C <= 0x4DBF) || (C >= 0xF900 && C <= 0xFAFF); }

bool InlineLevel(TDisplayStyle D) {
  return D == dsInline || D == dsInlineBlock || D == dsInlineFlex || D == dsInlineTable;
}

// Floated, looked up only for a style that declares float (which no
// other style floats by).
bool DeclaresFloat(const TElement* E) {
  return E->FStyle && E->FStyle->PropertySet.Contains(cspFloat) && Floated(E);
}

// What a sibling says about whether text beside it touches a block.
enum class TNeighbour { Ignored, Inline, Block };

// Empty text, undisplayed or out-of-flow elements play no part; text is
// inline; an element is a block unless it is inline-level.
TNeighbour NeighbourKind(TElement* E) {
  if (E->IsText()) return E->FContent.empty() ? TNeighbour::Ignored : TNeighbour::Inline;
  const TBaseElementStyle* s = E->FStyle;
  if (!s) return TNeighbour::Inline;
  if (s->fDisplay == dsNone || PositionedOut(s->fPosition) || DeclaresFloat(E)) return TNeighbour::Ignored;
  return InlineLevel(s->fDisplay) ? TNeighbour::Inline : TNeighbour::Block;
}

// Whether the node starts (Forward false) or ends (Forward true) at a
// block boundary: the nearest sibling that counts, looking out through
// inline parents, is a block, or there is none before the container. The
// siblings before a node are read from its parent's child list, where the
// node's place is looked up once.
template <bool Forward>
bool AtBlockBoundary(TElement* Node) {
  for (TElement* n = Node;;) {
    if constexpr (Forward) {
      for (TElement* s = n->Next(); s; s = s->Next())
        if (const TNeighbour k = NeighbourKind(s); k != TNeighbour::Ignored) return k == TNeighbour::Block;
    } else if (const THtNodeList* list = n->FParent ? n->FParent->ChildNodeList() : nullptr) {
      void* const* items = list->List();
      // A first child (a word alone in its inline element) has none.
      if (list->Count() > 0 && items[0] != static_cast<const TObject*>(n))
        for (int i = list->IndexOf(n) - 1; i >= 0; --i) {
          auto* s = static_cast<TElement*>(static_cast<THtNode*>(static_cast<TObject*>(items[i])));
          if (!s) break;
          if (const TNeighbour k = NeighbourKind(s); k != TNeighbour::Ignored) return k == TNeighbour::Block;
        }
    }
    TElement* p = n->Parent();
    if (!p || !p->FStyle || p->FStyle->fDisplay != dsInline || DeclaresFloat(p)) return true;
    n = p;
  }
}

bool SkippedAtBoundary(const THtLineBlock* R) {
  const THtTextRunFlags& f = R->Flags;
  return f.Contains(trfBlank) || f.Contains(trfHidden) || f.Contains(trfInlineStart) || f.Contains(trfInlineEnd);
}

// The white-space boundary on one side of the node's runs: no run, or a
// block, before the next significant run.
bool RunBoundary(THtLineBlock* From, bool Forward) {
  if (!From) return true;
  THtLineBlock* r = Forward ? From->NextBlock() : From->PreviousBlock();
  while (r && SkippedAtBoundary(r)) r = Forward ? r->NextBlock() : r->PreviousBlock();
  return !r || r->Flags.Contains(trfBlock);
}

// Replaces every occurrence of two spaces by a no-break space and a space
// until none is left.
void BreakDoubleSpaces(String& S) {
  for (;;) {
    bool changed = false;
    for (size_t i = 0; i + 1 < S.size(); ++i)
      if (S[i] == u' ' && S[i + 1] == u' ') {
        S[i] = kNbsp;
        ++i;
        changed = true;
      }
    if (!changed) return;
  }
}

}  // namespace

// --- construction ----------------------------------------------------------------------

TTextElement::~TTextElement() {
  FStyle = nullptr;  // never its own
  delete TextRuns;
}

void TTextElement::AfterConstruction() {
  TElement::AfterConstruction();
  Empty = true;
}

void TTextElement::BeforeDestruction() {
  // The parent's style may be gone already when the node was detached
  // before being freed; the node only ever borrowed it.
  FStyle = nullptr;
  TElement::BeforeDestruction();
}

THtmlNode* TTextElement::InternalParse(THtmlParser* HP) {
  THtmlNode* r = TElement::InternalParse(HP);
  UpdateLineBreak();
  return r;
}

void TTextElement::UpdateLineBreak() {
  if (FTag != u"br") return;
  Flags.Include(efLineBreak);
  FContent = u"\n";
}

// --- content and templates ------------------------------------------------------------

namespace {
bool InTemplate(const THtNode* Parent) { return Parent && SameText(Parent->FTag, u"xtemplate"); }
}  // namespace

void TTextElement::SetParent(THtNode* Value) {
  auto* p = ObjectAs<TStyledHTMLNode>(Value);
  FStyle = p ? p->FStyle : nullptr;
  TElement::SetParent(Value);
  if (!HasTemplate() && InTemplate(Value)) SetTemplate(FContent);
}

void TTextElement::SetContent(const String& Value) {
  FContent = Value;
  TextFlags.Exclude(tfTextPrepared);
  if (InTemplate(FParent)) SetTemplate(Value);
}

void TTextElement::SetText(const String& Value) {
  FText = Value;
  TextFlags.Include(tfTextPrepared);
}

void TTextElement::SetTemplate(const String& Value) {
  if (!Value.empty() || FElementExtras) EditElementExtras().Template = Value;
  if (Value.empty())
    Flags.Exclude(efTextTemplate);
  else
    Flags.Include(efTextTemplate);
}

void TTextElement::RefreshTemplate() {
  if (!HasTemplate() || !Document || !Document->OnGetParam) return;
  const String answer = Document->OnGetParam(this, Template());
  if (answer == FContent) return;
  // The answer is content, not a new template.
  const String tmpl = Template();
  SetContent(answer);
  SetTemplate(tmpl);
}

TWhiteSpace TTextElement::WhiteSpace() const {
  if (Flags.Contains(efLineBreak)) return wsPreLine;
  return FStyle ? FStyle->WhiteSpace : wsNormal;
}

bool TTextElement::Blank() const { return IsBlank(Text()); }

void TTextElement::SetAndPrepareContent(const String& S) {
  const TWhiteSpace ws = WhiteSpace();
  if (ws == wsPre || ws == wsPreWrap) {
    SetContent(S);
  } else {
    const bool left = RunBoundary(FirstRun(), false);
    const bool right = RunBoundary(LastRun(), true);
    String t = S;
    if (!t.empty()) {
      if ((left || IsLineStart()) && t.front() == u' ') t.front() = kNbsp;
      if (right && t.back() == u' ') t.back() = kNbsp;
      // A no-break space between two other characters is an ordinary one.
      for (size_t i = 1; i + 1 < t.size(); ++i)
        if (t[i] == kNbsp && t[i - 1] != u' ' && t[i + 1] != u' ') t[i] = u' ';
    }
    BreakDoubleSpaces(t);
    SetContent(t);
  }
  FText = FContent;
  if (Container) Container->Flags.Exclude(efSpellChecked);
  NotifyParent(this, 0, 0);
}

// --- the cascade step -------------------------------------------------------------------

bool TTextElement::CalcStyle(TCSSStyleSheet*) {
  TStyledHTMLNode* c = FParent ? static_cast<TStyledHTMLNode*>(FParent) : nullptr;
  while (c && c->FStyle && c->FStyle->fDisplay == dsInline && !Floated(c) && c->FParent)
    c = static_cast<TStyledHTMLNode*>(c->FParent);
  Container = c;
  if (!FTag.empty() && !Flags.Contains(efLineBreak)) {
    Flags.Include(efLineBreak);
    FContent = u"\n";
    Empty = false;
  }
  TextFlags.Include(tfFontChanged);
  // Runs built for another white-space collapse and break as that one did:
  // a layout that keeps the runs would keep them so, the boxes are built
  // again.
  if (Document && TextFlags.Contains(tfRunsBuilt) && WhiteSpace() != BuiltWhiteSpace) Document->NeedRebuild = true;
  TextStyle.Reset();
  if (TBaseElementStyle* s = FStyle) {
    const TMeasure ws = s->WordSpacing(), ls = s->LetterSpacing();
    TextStyle.WordSpacing = ws.Auto() ? 0 : FiniteWidth(ws.ToPixels());
    TextStyle.LetterSpacing = ls.Auto() ? 0 : FiniteWidth(ls.ToPixels());
    if (Document && Document->DefaultColorOnly) {
      TextStyle.Color = TextStyle.DecorationColor = Document->FDefaultTextColor;
    } else {
      TextStyle.Color = s->TextColor();
      TextStyle.DecorationColor = s->TextDecorationColor();
    }
    TextStyle.Overflow = s->TextOverflow();
    TextStyle.RTL = s->Direction() == cdRTL;
    TextStyle.WritingMode = s->WritingMode();
  }
  Flags.Include(efStyleCalculated);
  return false;
}

// --- display text and runs ---------------------------------------------------------------

void TTextElement::TransformText() {
  if (!FStyle) return;
  // Only letters change case: a text of other ASCII characters (most often
  // the blank between two elements) is spared the inherited look-up.
  const auto caseless = [](Char c) { return c < 0x80 && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')); };
  if (std::all_of(FText.begin(), FText.end(), caseless)) return;
  const TCSSTextTransform tt = InheritedTextTransform(FStyle, Document);
  if (tt == cttUpperCase)
    for (Char& c : FText) c = UnicodeUpperChar(c);
  else if (tt == cttLowerCase)
    for (Char& c : FText) c = UnicodeLowerChar(c);
}

void TTextElement::PrepareText() {
  if (HasTemplate() && Document && Document->OnGetParam) FContent = Document->OnGetParam(this, Template());
  FText = FContent;
  TransformText();
  TextFlags.Include(tfTextPrepared);
  BuildTextRuns();
  if (Font) MeasureRuns();
}

namespace {
// A text's runs and their list, pooled as the runs made for elements are
// (THtLineBlocks::CreateBlock); plain text runs in every other respect.
class TLayoutTextRun final : public THtTextRun {
 public:
  HT_POOLED_ALLOCATION
};
class TLayoutTextRunClass final : public THtTextRunClass {
 public:
  using THtTextRunClass::THtTextRunClass;
  THtTextRun* Create() const override { return NewObject<TLayoutTextRun>(); }
};
const THtTextRunClass* LayoutTextRunClass() {
  static const TLayoutTextRunClass meta(u"TLayoutTextRun", THtTextRun::StaticClass());
  return &meta;
}
class TLayoutTextRuns final : public THtTextRuns {
 public:
  using THtTextRuns::THtTextRuns;
  HT_POOLED_ALLOCATION
};
}  // namespace

void TTextElement::BuildTextRuns() {
  if (!TextRuns)
    TextRuns = new TLayoutTextRuns(true, &kNodePoolBuffers);
  else
    TextRuns->Clear();
  if (Document)
    Document->CanvasClass()->SplitString(FText, TextRuns, LayoutTextRunClass());
  else
    SplitTextRuns(FText, TextRuns, LayoutTextRunClass());
}

float TTextElement::MeasureScale() const {
  if (!Document) return 1;
  if (Document->Paged) return static_cast<float>(Document->PrintDPI) / 96.0f;
  return Document->Surface ? Document->Surface->ScaleFactor() : 1.0f;
}

void TTextElement::MeasureRuns() {
  if (!TextRuns || !Document) return;
  const int n = TextRuns->Count();
  if (!Font || Font->Height() == 0) {
    for (int i = 0; i < n; ++i) {
      THtTextRun* r = TextRuns->GetRun(i);
      r->SpaceWidth = -1;
      if (!r->Flags.Contains(trfSpace)) r->LogicalWidth = 0;
    }
  } else {
    // The runs are measured together, so kerning into the next run (a
    // space or punctuation after a word) counts where the text shows it.
    Document->CanvasClass()->MeasureRuns(FText, Font, TextStyle, MeasureScale(), TextRuns);
    for (int i = 0; i < n; ++i) {
      THtTextRun* r = TextRuns->GetRun(i);
      if (r->Flags.Contains(trfSpace))
        r->SpaceWidth = r->SpaceWidth < 0 ? -1 : FiniteWidth(r->SpaceWidth);
      else
        r->LogicalWidth = FiniteWidth(r->LogicalWidth);
    }
  }
  TextRuns->FontScale = Document->Surface ? Document->Surface->ScaleFactor() : 1.0f;
}

namespace {
bool TabStopsInForce(TStyledHTMLNode* Container) {
  return Container && Container->FStyle && Container->FStyle->TabStops();
}
// Whether tab stops are in force, asked only when a run holds a tab (few
// texts have one) and then once; the text's container is not even read
// before (its field sits on a line the text's preparation does not touch).
class TTabStopsOnce {
 public:
  explicit TTabStopsOnce(const TTextElement* Text) : FText(Text) {}
  bool operator()() {
    if (!FKnown) FInForce = TabStopsInForce(FText->Container), FKnown = true;
    return FInForce;
  }

 private:
  const TTextElement* FText;
  bool FKnown = false, FInForce = false;
};
}  // namespace

void TTextElement::MeasureSpaces() {
  const int n = TextRuns ? TextRuns->Count() : 0;
  FirstTextRun = 0;
  LastTextRun = n - 1;
  if (n == 0) return;
  const bool zero = !Font || Font->Height() == 0;
  const float space =
      zero ? 0 : FiniteWidth(Font->SpaceWidth + TextStyle.LetterSpacing + TextStyle.WordSpacing);
  // The width of a run's last space, as shaped before what follows it.
  auto lastSpace = [&](const THtTextRun* R) {
    return R->SpaceWidth < 0 ? space
                             : FiniteWidth(R->SpaceWidth + TextStyle.LetterSpacing + TextStyle.WordSpacing);
  };
  TTabStopsOnce tabStops(this);
  const TWhiteSpace ws = WhiteSpace();
  const bool preserved = ws == wsPre || ws == wsPreWrap;
  for (int i = 0; i < n; ++i) TextRuns->GetRun(i)->Flags.Exclude(trfHidden);
  auto blank = [this](int i) { return TextRuns->GetRun(i)->Flags.Contains(trfBlank); };
  if (ws == wsNormal || ws == wsNowrap || ws == wsPreLine) {
    if (TextFlags.Contains(tfLeftIsBlock))
      while (FirstTextRun <= LastTextRun && blank(FirstTextRun)) ++FirstTextRun;
    if (TextFlags.Contains(tfRightIsBlock))
      while (LastTextRun >= FirstTextRun && blank(LastTextRun)) --LastTextRun;
  }
  for (int i = FirstTextRun; i <= LastTextRun; ++i) {
    THtTextRun* r = TextRuns->GetRun(i);
    if (!r->Flags.Contains(trfSpace)) continue;
    const bool tab = r->Flags.Contains(trfTab) && tabStops();
    const float count = static_cast<float>(r->Count);
    if (zero) {
      r->LogicalWidth = 0;
    } else if (!r->Flags.Contains(trfBlank) || preserved) {
      r->LogicalWidth = FiniteWidth(tab ? count * kTabCharWidth : space * (count - 1) + lastSpace(r));
      continue;
    } else {
      r->LogicalWidth = tab ? FiniteWidth(count * kTabCharWidth) : space;
    }
    if (!r->Flags.Contains(trfBlank) || preserved || tab) continue;
    // A collapsible blank takes the blanks right after it, and shows as
    // the last of them does, before the text that follows.
    int j = i + 1;
    for (; j <= LastTextRun; ++j) {
      THtTextRun* b = TextRuns->GetRun(j);
      if (!b->Flags.Contains(trfBlank) || (b->Flags.Contains(trfTab) && tabStops())) break;
      b->LogicalWidth = 0;
      b->Flags.Include(trfHidden);
    }
    if (!zero) r->LogicalWidth = lastSpace(TextRuns->GetRun(j - 1));
    i = j - 1;
  }
}

void TTextElement::FillLineBlocks(TFlow* Flow) {
  const bool br = Flags.Contains(efLineBreak);
  const TWhiteSpace ws = br ? wsPreLine : WhiteSpace();
  TTabStopsOnce tabStops(this);
  const TVAlign valign = FStyle && FStyle->fDisplay == dsInline ? VerticalAlignOf(FStyle, Document) : vaBaseLine;
  const float height = Font ? Font->LineHeight : 0, ascent = Font ? Font->Ascent : 0;
  int used = 0;
  std::optional<TCSSWordBreak> wordBreak;  // the same for all the runs
  // A first fill takes room for every text run at once (a hidden one may
  // leave a slot unused) instead of growing the list run by run.
  if (LineBlocks->Capacity() < LastTextRun - FirstTextRun + 1) LineBlocks->SetCapacity(LastTextRun - FirstTextRun + 1);
  for (int i = FirstTextRun; i <= LastTextRun; ++i) {
    THtTextRun* r = TextRuns->GetRun(i);
    const THtTextRunFlags& rf = r->Flags;
    if (rf.Contains(trfHidden) && !(rf.Contains(trfLineBreak) && (ws == wsPre || ws == wsPreWrap))) continue;
    THtLineBlock* b = used < LineBlocks->Count() ? LineBlocks->GetBlock(used) : LineBlocks->CreateBlock(this);
    b->LogicalWidth = r->LogicalWidth;
    b->Start = r->Start;
    b->Count = r->Count;
    b->Bidi = r->Bidi;
    b->LogicalHeight = height;
    b->Ascent = ascent;
    b->VAlign = valign;
    THtTextRunFlags f = rf;
    f.Include(trfText);
    bool collapseCount = false;
    if (br) {
      f.Include(trfLineBreak);
      b->LogicalWidth = 1.0f;
      collapseCount = true;
    } else {
      switch (ws) {
        case wsNormal:
          f.Exclude(trfLineBreak);
          collapseCount = true;
          break;
        case wsPreLine:
          collapseCount = true;
          break;
        case wsPreWrap:
          if (f.Contains(trfLineBreak)) b->LogicalWidth = 1.0f;
          break;
        case wsNowrap:
          f -= THtTextRunFlags{trfBreakBefore, trfBreakAfter, trfLineBreak};
          if (f.Contains(trfBlank)) {
            b->Count = 1;
            f.Include(trfCollapsible);
          }
          break;
        case wsPre:
          f -= THtTextRunFlags{trfBreakBefore, trfBreakAfter};
          if (f.Contains(trfLineBreak)) b->LogicalWidth = 0;
          break;
        default:
          break;
      }
    }
    if (collapseCount && f.Contains(trfBlank)) {
      if (f.Contains(trfTab) && tabStops()) {
        f.Include(trfCollapsible);
      } else {
        b->Count = 1;
        f.Exclude(trfTab);
        if (!br) f.Include(trfCollapsible);
      }
    }
    b->Flags = f;
    // A run the flow drops as collapsed white space is used for the next.
    const bool added = !Flow || Flow->AddBlock(b, &wordBreak);
    b->NaturalWidth = b->LogicalWidth;  // after the flow collapsed it or not
    if (added) ++used;
  }
  while (LineBlocks->Count() > used) LineBlocks->Delete(LineBlocks->Count() - 1);
}

// --- layout --------------------------------------------------------------------------------

void TTextElement::UpdateBlockNeighbours() {
  const bool br = Flags.Contains(efLineBreak);
  const bool left = AtBlockBoundary<false>(this), right = AtBlockBoundary<true>(this);
  auto set = [this](THtTextFlag F, bool V) {
    if (V)
      TextFlags.Include(F);
    else
      TextFlags.Exclude(F);
  };
  // A line break is no white space that a block boundary could take away.
  set(tfLeftIsBlock, left && !br);
  set(tfRightIsBlock, right && !br);
  set(tfNearBlock, left || right);
}

void TTextElement::CalcBoxes(TFlow* Flow) {
  if (Flags.Contains(efDestroying)) return;
  UpdateBlockNeighbours();
  RefreshTemplate();
  Empty = FContent.empty();
  if (Empty) {
    LineBlocks->Clear();
    return;
  }
  if (!Flow) return;
  // A text prepared now is transformed already; one kept from an earlier
  // pass takes the transform in force now.
  const bool preparedNow = !TextFlags.Contains(tfTextPrepared);
  if (preparedNow) PrepareText();
  Empty = FText.empty();
  const TWhiteSpace ws = WhiteSpace();
  BuiltWhiteSpace = ws;
  TextFlags.Include(tfRunsBuilt);
  const bool blank = IsBlank(FText);
  if (TextFlags.Contains(tfNearBlock)) {
    if (ws == wsNormal && blank)
      TextFlags.Include(tfSpaceElement);
    else
      TextFlags.Exclude(tfSpaceElement);
  }
  if (!preparedNow) TransformText();
  if ((ws == wsNormal || ws == wsNowrap) && TextFlags.Contains(tfNearBlock) && blank) {
    // White space beside a block is no content.
    LineBlocks->Clear();
    FirstTextRun = 0;
    LastTextRun = -1;
    Empty = !Flags.Contains(efLineBreak);
    return;
  }
  ApplyFont(1, false);
  MeasureSpaces();
  FillLineBlocks(Flow);
  Empty = LineBlocks->Count() == 0;
}

bool TTextElement::CalcLayout() { return FirstRun() != nullptr; }

// --- fonts -----------------------------------------------------------------------------------

bool TTextElement::ApplyFont(float COpacity, bool ApplyColor) {
  if (!FStyle || !Document || !Document->FontCollection) return false;
  THtCanvas* surface = Document->Surface;
  const float sceneScale = surface ? surface->ScaleFactor() : 1.0f;
  // Runs measured at another scale are measured again (asked only when the
  // font stays: a new font measures them anyway).
  const auto remeasure = [&] {
    return TextRuns && TextRuns->Count() > 0 && TextRuns->FontScale != sceneScale &&
           !Document->CanvasClass()->GetFlags().Contains(hcfCacheTextWidth);
  };
  THtFont* old = Font;
  if (TextFlags.Contains(tfFontChanged) || !Font || TextFlags.Contains(tfRelativeFont)) {
    TextFlags.Exclude(tfFontChanged);
    // The text shares its element's style, which keeps what this pass
    // resolved for the element.
    TElementStyle::TPassFont own;
    const TElementStyle::TPassFont* pf = &own;
    TElementStyle* es = AsElementStyle(FStyle);
    if (es) {
      pf = &es->PassFont();
    } else {
      const TMeasure fs = FStyle->FontSize();
      own.SizePx = fs.ToPixels();
      own.SizeUnit = fs.FMUnit;
      own.Family = FStyle->FontFamily();
    }
    float size = pf->SizePx * Document->FitZoom;
    size = std::isnan(size) ? 0 : std::clamp(size, 0.0f, kMaxFontSize);
    const String& family = pf->Family;
    const bool same = Font && Font->Height() == size && Font->Family() == family &&
                      (Font->Style() - THtFontStyles{hfsUnderline, hfsStrikeOut}) == FStyle->FontStyle();
    if (!same) {
      const TMeasureUnit unit = pf->SizeUnit;
      Font = es ? es->PassLayoutFont(Document, size, FStyle->TextStyle())
                : Document->LayoutFont(family, size, FStyle->TextStyle());
      if (Font) Font->SetScale(sceneScale * static_cast<float>(surface ? surface->DPI() : 96) / 96.0f);
      if (unit == muPercent || unit == muVW || unit == muVH)
        TextFlags.Include(tfRelativeFont);
      else
        TextFlags.Exclude(tfRelativeFont);
    }
  }
  if (Font != old || remeasure()) MeasureRuns();
  if (ApplyColor) {
    TextStyle.Opacity = COpacity;
    if (Document->SubscribedtoAnimation && !Document->DefaultColorOnly) {
      TextStyle.Color = FStyle->TextColor();
      TextStyle.DecorationColor = FStyle->TextDecorationColor();
    }
    if (Font) Font->SetStyle(FStyle->TextStyle());
    TextStyle.DecorationStyle = FStyle->TextDecorationStyle();
  }
  return Font != nullptr;
}

float TTextElement::LineHeight() {
  if (!FStyle) return Font ? Font->LineHeight : 0;
  const float fontLine = Font ? Font->LineHeight : FStyle->FontSize().ToPixels();
  const TMeasure m = FStyle->LineHeight();
  PCSSValue v = FStyle->FindProp(cspLineHeight, true);
  const bool normal = m.Auto() || (v && !v->Tokens.empty() && SameText(v->Tokens[0].Name, u"normal"));
  float h;
  if (normal)
    h = fontLine;
  else if (m.FMUnit == muNone)
    h = fontLine * m.FValue;
  else
    h = static_cast<float>(m.ToIntPixels());
  return FiniteWidth(std::max(h, fontLine));
}

float TTextElement::MeasureRange(int Start, int Count) {
  if (Count <= 0 || !Font || Font->Height() == 0 || !Document) return 0;
  const String& t = Text();
  if (Start < 1 || static_cast<size_t>(Start) > t.size()) return 0;
  Count = std::min(Count, static_cast<int>(t.size()) - Start + 1);
  return FiniteWidth(Document->CanvasClass()->MeasureString(t, Font, TextStyle, MeasureScale(), Start, Count));
}

float TTextElement::TextWidth(const String& s, int AFirstChar, int Alength) {
  const int len = static_cast<int>(s.size());
  if (AFirstChar < 1 || AFirstChar > len) return 0;
  if (Alength == -1 || AFirstChar - 1 + Alength > len) Alength = len - AFirstChar + 1;
  if (Alength <= 0 || !Font || Font->Height() == 0 || !Document) return 0;
  if (Font->Fixed) {
    // Only the measured range is looked at, so splitting a long word
    // stays linear.
    bool cjk = false;
    for (int i = AFirstChar - 1; i < AFirstChar - 1 + Alength && !cjk; ++i) cjk = IsCJKIdeograph(s[static_cast<size_t>(i)]);
    if (!cjk) return FiniteWidth(Font->FixedCharWidth * static_cast<float>(Alength));
  }
  const float scale = Document->Surface ? Document->Surface->ScaleFactor() : 1.0f;
  return FiniteWidth(Document->CanvasClass()->MeasureString(s, Font, TextStyle, scale, AFirstChar, Alength));
}

// --- splitting -------------------------------------------------------------------------------

namespace {
// Where the last split put its tail, in which list. Line breaking cuts the
// runs of a text in their order: the next run to cut is that tail (a long
// word of one run cut again and again) or one a line's worth of runs past
// it (a word of many pieces, "name.name.name", cut wherever a line ends).
// Only compared, never followed: a stale entry only costs a longer search.
thread_local const THtLineBlocks* gSplitList = nullptr;
thread_local int gSplitTail = -1;

// The index of LB in Blocks (the last when it is not there), searched from
// the last tail both ways, or from the end in another list. Searched from
// the end alone, a word of many pieces cost as many steps a line as the
// text has runs: work quadratic in the word's length.
int SplitIndex(const THtLineBlocks* Blocks, const THtLineBlock* LB) {
  const int n = Blocks->Count();
  const int from = gSplitList == Blocks && gSplitTail >= 0 && gSplitTail < n ? gSplitTail : n - 1;
  for (int d = 0; from + d < n || from - d >= 0; ++d) {
    if (from + d < n && Blocks->GetBlock(from + d) == LB) return from + d;
    if (d > 0 && from - d >= 0 && Blocks->GetBlock(from - d) == LB) return from - d;
    ++LineRunSteps;
  }
  return n - 1;
}
}  // namespace

THtLineBlock* TTextElement::InsertSplit(THtLineBlock* LB, int Head, float HeadWidth) {
  auto* nb = NewObject<THtLineBlock>(this);
  nb->Flags = LB->Flags;
  nb->LogicalHeight = LB->LogicalHeight;
  nb->Ascent = LB->Ascent;
  nb->VAlign = LB->VAlign;
  nb->Bidi = LB->Bidi;
  nb->Line = LB->Line;
  nb->Top = LB->Top;
  nb->Start = LB->Start + Head;
  nb->Count = LB->Count - Head;
  nb->LogicalWidth = LB->LogicalWidth - HeadWidth;
  LB->Count = Head;
  LB->LogicalWidth = HeadWidth;
  nb->NaturalWidth = nb->LogicalWidth;
  LB->NaturalWidth = HeadWidth;
  const int at = SplitIndex(LineBlocks, LB) + 1;
  LineBlocks->Insert(at, nb);
  gSplitList = LineBlocks;
  gSplitTail = at;
  if (TFlow* f = LB->Flow()) {
    f->InsertAfter(LB, nb);
  } else {
    THtLineBlock* next = LB->NextBlock();
    LB->SetNextBlock(nb);
    nb->SetNextBlock(next);
  }
  return nb;
}

THtLineBlock* TTextElement::SplitBlockAtChar(THtLineBlock* LB, int CharPos) {
  if (!LB || CharPos <= 0 || CharPos >= LB->Count) return LB;
  const String& t = Text();
  // Never between the halves of a surrogate pair.
  const int last = LB->Start + CharPos - 1;
  if (IsHighSurrogate(CharAt(t, last)) && IsLowSurrogate(CharAt(t, last + 1))) --CharPos;
  if (CharPos <= 0) return LB;
  return InsertSplit(LB, CharPos, TextWidth(t, LB->Start, CharPos));
}

THtLineBlock* TTextElement::SplitBlock(THtLineBlock* LB, float Offset) {
  if (!LB || LB->Count < 2 || LB->LogicalWidth < 8) return LB;
  const String& t = Text();
  const int count = LB->Count;
  auto width = [&](int k) { return TextWidth(t, LB->Start, k); };
  const float est = Offset / (LB->LogicalWidth / static_cast<float>(count));
  int n = std::isfinite(est) ? static_cast<int>(std::clamp<double>(std::nearbyint(est), 1, count - 1)) : 1;
  // The widest head in [Lo, Hi] not above Offset, searched by halving
  // (widths grow with the number of characters); Lo - 1 when none.
  auto widest = [&](int Lo, int Hi) {
    int lo = Lo - 1, hi = Hi;
    while (lo < hi) {
      const int mid = lo + (hi - lo + 1) / 2;
      if (width(mid) <= Offset)
        lo = mid;
      else
        hi = mid - 1;
    }
    return lo;
  };
  if (width(n) > Offset) {
    n = widest(1, n - 1);
    if (n <= 0) return LB;
  } else if (n + 1 < count - 1 && width(n + 1) <= Offset) {
    n = widest(n + 1, count - 2);
  }
  const int last = LB->Start + n - 1;
  if (IsHighSurrogate(CharAt(t, last)) && IsLowSurrogate(CharAt(t, last + 1))) --n;
  if (n <= 0) return LB;
  return InsertSplit(LB, n, width(n));
}

void TTextElement::ResetJointMatrix() {
  TElement::ResetJointMatrix();
  Font = nullptr;
}

}  // namespace ht
