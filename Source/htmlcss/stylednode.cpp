/*
 * Turns an HTML node's attributes and inline CSS into style declarations, and answers questions
 * about the styled tree. Presentational attributes pass through ParseAttribute into a text of
 * virtual declarations, which BuildSelfSheet parses together with the style attribute into the
 * node's own sheet. A sheet can be shared: a zero RefCounter means that one node holds it alone,
 * and writers make it private first. Changes clear efStyleCalculated and the applied properties,
 * leaving the new values to a later cascade. Class records, counters, selector queries and a debug
 * listing work on the same tree with explicit stacks or parent walks.
 */
#include "htmlcss/stylednode.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/format.h"
#include "base/numconv.h"
#include "htdictionary/hashtable.h"
#include "htmlcss/cssparser.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/stylesheet.h"
#include "htmlpars/attributes.h"
#include "htutils/faststringlist.h"
#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(TStyledHTMLNode, THtNodeClassOf<TStyledHTMLNode>, THtmlNode)

namespace {

// Gives null both for a null node and for a node of another class, so tree walks can pass in
// parents and children untested.
inline TStyledHTMLNode* AsStyled(THtNode* N) {
  return N && N->Is<TStyledHTMLNode>() ? static_cast<TStyledHTMLNode*>(N) : nullptr;
}

// A signed decimal integer ("+" or "-" allowed, nothing else); False on any
// other text or a value beyond 32 bits.
bool ReadInteger(StringView S, int& Value) { return TryDecimalToInt(S, Value); }

// The sheet parser reads whole rules, so bare declarations get a universal selector: "color:red"
// becomes "*{color:red}".
String InlineRule(StringView Text) { return u"*{" + String(Text) + u"}"; }

// Text put into HTML markup: the characters that would open a tag or an
// entity, or close an attribute value, are written as references.
String HtmlEscape(StringView S) {
  String r;
  r.reserve(S.size());
  for (Char c : S) switch (c) {
      case u'&': r += u"&amp;"; break;
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      case u'"': r += u"&quot;"; break;
      default: r += c;
    }
  return r;
}

// Nearest integer, halves to even, clamped to the 32-bit range.
int WholePixels(float V) {
  // NaN has to be caught first: both range tests below are false for it, and converting it to int
  // is undefined.
  if (std::isnan(V)) return 0;
  // The range is tested in double because a float cannot hold 2147483647 exactly. In the default
  // rounding mode 2.5 gives 2 and 3.5 gives 4.
  double d = std::nearbyint(static_cast<double>(V));
  if (d > 2147483647.0) return 2147483647;
  if (d < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}

}  // namespace

// --- free helpers ---------------------------------------------------------------

int ParseHtmlFontSize(StringView Value) {
  // A size with a unit is a size in pixels (points converted), outside the
  // HTML scale.
  if (Value.size() >= 2) {
    StringView unit = Value.substr(Value.size() - 2);
    if (SameText(unit, u"pt") || SameText(unit, u"px")) {
      int n;
      if (!ReadInteger(Value.substr(0, Value.size() - 2), n) || n < 1) return 10;
      // Points are taken at 96 pixels to 72 points, so "12pt" gives 16. The upper bound is applied
      // before the cast because a large point count grows by a third and may leave the int range.
      return SameText(unit, u"pt") ? static_cast<int>(std::min(std::nearbyint(n * 96.0 / 72.0), 2147483647.0)) : n;
    }
  }
  int n;
  if (!ReadInteger(Value, n)) return 10;
  // A plus sign counts from the middle size 3: "+2" is read as 2, becomes 5 and gives 24 pixels.
  // Indexing Value[0] is valid here because an empty text has already failed to read as a number.
  if (Value[0] == u'+') n += 3;
  if (n < 1) return 10;
  static const int Sizes[] = {10, 13, 16, 18, 24, 32, 48};
  // Sizes 1 to 7 index the table, so "3" gives 16. A larger number is taken as pixels itself: "20"
  // stays 20.
  return n <= 7 ? Sizes[n - 1] : n;
}

// Only the first letter decides, in either case, so "Center" and "c" are the same. Empty or
// unknown text falls back to left.
THAlign ParseHtmlAlign(StringView Value) {
  if (Value.empty()) return thLeft;
  switch (AsciiLower(Value[0])) {
    case u'c': return thCenter;
    case u'j': return thJustify;
    case u'r': return thRight;
    case u'x': return thXCenter;
    default: return thLeft;
  }
}

// --- lifetime -------------------------------------------------------------------

TStyledNodeExtras& TStyledHTMLNode::EditNodeExtras() {
  // The extras are created on the first write, so code that merely reads should test FExtras
  // rather than call this and allocate.
  if (!FExtras) FExtras = std::make_unique<TStyledNodeExtras>();
  return *FExtras;
}

TStyledHTMLNode::~TStyledHTMLNode() {
  // Children may share this node's style: they go before it. (Nothing is
  // left to free when FreeObject freed the node.)
  try {
    // An exception must not leave a destructor, hence the catch that swallows it.
    FreeChildren();
  } catch (...) {
  }
  if (TCSSStyleSheet* s = std::exchange(SelfStyleSheet, nullptr)) {
    // RefCounter counts the users beyond the first. At zero this node is the last one and deletes
    // the sheet; otherwise it just takes its own count off.
    if (s->RefCounter.load(std::memory_order_acquire) == 0)
      delete s;
    else
      s->RefCounter.fetch_sub(1, std::memory_order_acq_rel);
  }
  delete std::exchange(FFloatMap, nullptr);
  // Ownership has to be asked before FStyle is emptied, since OwnsStyle answers false for a null
  // style and the style would then leak.
  const bool own = OwnsStyle();
  TBaseElementStyle* style = std::exchange(FStyle, nullptr);
  if (own) FreeObject(style);
  FMarks &= ~nmStyled;
}

void TStyledHTMLNode::AfterConstruction() {
  THtmlNode::AfterConstruction();
  // The style is made after construction because its class comes from a virtual call, which inside
  // a constructor would not reach a derived class's override.
  CreateStyle();
}

// A style belongs to the node recorded in its FElement. A node that borrows another's style gets
// false here, and must neither free nor clear it.
bool TStyledHTMLNode::OwnsStyle() const { return FStyle && FStyle->FElement == this; }

TBlockFloats* TStyledHTMLNode::FloatMap() {
  // Created on first use and owned by this node; the destructor deletes it.
  if (!FFloatMap) FFloatMap = new TBlockFloats(this);
  return FFloatMap;
}

// --- overrides ------------------------------------------------------------------

bool TStyledHTMLNode::SetAttribute(StringView Name, StringView Value) {
  bool changed = THtmlNode::SetAttribute(Name, Value);
  // Writing an equal value again ends here when the base reports no change, so it adds no
  // declarations and causes no restyle.
  if (changed) {
    ParseAttribute(Name, Value);
    CalcPseudoElements();
    StyleChanged(false);
  }
  return changed;
}

THtmlNode* TStyledHTMLNode::InternalParse(THtmlParser* HP) {
  THtmlNode* r = THtmlNode::InternalParse(HP);
  // The parse hands the node its attribute list as a whole, past
  // SetAttribute: the class records follow it here.
  if (FAttributes && FAttributes->Indexof(u"class") >= 0) {
    if (GetAttribute(u"class").find(u' ') != String::npos)
      Flags.Include(efMultiClass);
    else
      Flags.Exclude(efMultiClass);
    // The efMultiClass flag must be set before this call, which relies on it to decide whether the
    // text is split.
    UpdateClassHashes();
  }
  if (FParent) {
    // A body inside another body, or an html inside html or body, is renamed so that code testing
    // for the real tag does not match it. A body directly under foreignobject keeps its name.
    if (FTag == u"body" && FParent->FTag != u"foreignobject") {
      if (Root()->FTag == u"body" || HasParentTag(u"body")) SetTag(u"xbody");
    } else if (FTag == u"html") {
      if (HasParentTag(u"html") || HasParentTag(u"body")) SetTag(u"xhtml");
    }
  }
  if (FTag.size() >= 2 && FTag[0] == u'c' && FTag[1] == u':') {
    // A tag such as "c:red" becomes a span with the colour red. The value is a view into FTag, so
    // it must be used before SetTag replaces that string.
    ParseAttribute(u"color", StringView(FTag).substr(2));
    SetTag(u"span");
  }
  return r;
}

void TStyledHTMLNode::SetOuterHTML(const String& Value) {
  // The sheet was built from the attributes of the old markup, so it goes before the new markup is
  // read.
  FreeSelfStyle();
  THtmlNode::SetOuterHTML(Value);
}

void TStyledHTMLNode::SetStyleClass(const String& Value) {
  THtmlNode::SetStyleClass(Value);
  if (Value.find(u' ') != String::npos)
    Flags.Include(efMultiClass);
  else
    Flags.Exclude(efMultiClass);
  UpdateClassHashes();
  StyleChanged(true);
}

String TStyledHTMLNode::GetInnerText() {
  // An undisplayed node yields no text, whatever its content; scripts, styles, comments and
  // directives are silent in the same way below.
  if (FStyle && FStyle->fDisplay == dsNone) return String();
  switch (TagType) {
    case htScript:
    case htStyle:
    case htComment:
    case htDirective:
      return String();
    default:
      break;
  }
  String s = THtmlNode::GetInnerText();
  if (!FStyle || FStyle->fDisplay != dsListItem) return s;
  TStyledHTMLNode* c = Container ? Container : AsStyled(FParent);
  TListStyleType lst = lstDisk;
  if (c && c->FStyle)
    if (PCSSValue v = c->FStyle->FindProp(cspListStyleType, true))
      if (!v->Tokens.empty() && v->Tokens[0].Color < static_cast<uint32_t>(EnumCount<TListStyleType>()))
        lst = static_cast<TListStyleType>(v->Tokens[0].Color);
  String rest = Copy(s, 3);
  switch (lst) {
    case lstCircle:
    case lstDisk:
    case lstSquare:
      return u"\r\n* " + rest;
    case lstNone:
      return s;
    default: {
      int start = 1;
      if (c) ReadInteger(c->GetAttribute(u"start"), start);
      // Added in 64 bits because a start near the int limit plus the index would overflow; the sum
      // is then capped. With TagIndex 2 and a start of 5 the item is numbered 7.
      int64_t n = static_cast<int64_t>(TagIndex()) + start;
      if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
      return u"\r\n" + FormatCounter(lst, static_cast<int>(n)) + u". " + rest;
    }
  }
}

void TStyledHTMLNode::CSS(const String& Value) { AddVirtualCSS(Value); }

void TStyledHTMLNode::AddClass(const String& CSSClass) {
  String v = GetAttribute(u"class");
  // Both texts are padded with spaces so that whole words are compared: "but" is not found in
  // "button", and a class at either end still matches.
  if ((u" " + v + u" ").find(u" " + CSSClass + u" ") != String::npos) return;
  SetStyleClass(v + u" " + CSSClass);
  StyleChanged(true);
}

void TStyledHTMLNode::RemoveClass(const String& CSSClass) {
  if (!HasAttribute(u"class")) return;
  String v = GetAttribute(u"class");
  std::vector<String> words;
  size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && v[i] <= u' ') ++i;
    size_t b = i;
    while (i < v.size() && v[i] > u' ') ++i;
    if (i > b) words.emplace_back(v.substr(b, i - b));
  }
  bool found = false;
  for (size_t k = 0; k < words.size(); ++k)
    if (SameText(words[k], CSSClass)) {
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(k));
      found = true;
      break;
    }
  // When no word matches, the attribute keeps its exact spacing and no restyle is asked for.
  if (!found) return;
  String joined;
  for (const String& w : words) AddWithSeparator(joined, w, u" ");
  SetStyleClass(Trim(joined));
  StyleChanged(true);
  CalcPseudoElements();
}

bool TStyledHTMLNode::HasClass(const String& CSSClass) {
  // The stored names are lower-cased, so the argument is compared the same
  // way: a name written with capitals still finds its class.
  for (const TCSSClassRec& c : FClassHashes)
    if (SameText(c.s, CSSClass)) return true;
  return false;
}

// --- new virtual operations -----------------------------------------------------

const TRectF* TStyledHTMLNode::ViewportRect() { return &OuterRect; }
const float* TStyledHTMLNode::PageWidthRef() { return nullptr; }
const float* TStyledHTMLNode::PageHeightRef() { return nullptr; }
const float* TStyledHTMLNode::ViewportSizeRef(bool) { return nullptr; }
int TStyledHTMLNode::GetUserWidth() { return 0; }
int TStyledHTMLNode::GetUserHeight() { return 0; }
void TStyledHTMLNode::SetUserWidth(int) {}
void TStyledHTMLNode::SetUserHeight(int) {}

void TStyledHTMLNode::CreateStyle() {
  const TBaseElementStyleClass* c = ComputedStyleClass();
  // A null class means that this node makes no style of its own; whatever FStyle holds stays in
  // place.
  if (!c) return;
  const bool own = OwnsStyle();
  TBaseElementStyle* old = std::exchange(FStyle, nullptr);
  if (own) FreeObject(old);
  FStyle = c->Create();
  // This mark is what makes OwnsStyle true, and with it the right to free and clear the style.
  FStyle->FElement = this;
}

const TBaseElementStyleClass* TStyledHTMLNode::ComputedStyleClass() { return TBaseElementStyle::StaticClass(); }

float TStyledHTMLNode::GetRealLeft() { return OuterRect.Left; }
float TStyledHTMLNode::GetRealTop() { return OuterRect.Top; }
float TStyledHTMLNode::GetSurfaceLeft() { return OuterRect.Left; }
float TStyledHTMLNode::GetSurfaceTop() { return OuterRect.Top; }

void TStyledHTMLNode::CalcFontSize() {}

void TStyledHTMLNode::ResetStyle() {
  if (FStyle) FStyle->Reset();
}

String TStyledHTMLNode::ExpandContent(const String& Text) { return Text; }

void TStyledHTMLNode::FreeSelfStyle() {
  if (TCSSStyleSheet* s = std::exchange(SelfStyleSheet, nullptr)) {
    if (s->RefCounter.load(std::memory_order_acquire) == 0) {
      // The applied declarations may point into the sheet: they go with it,
      // and the next cascade applies the rebuilt sheet.
      ClearStyleProps();
      delete s;
    } else {
      // A shared sheet is left to its owner; this node no longer counts.
      s->RefCounter.fetch_sub(1, std::memory_order_acq_rel);
    }
  }
  // Cleared with or without a sheet, so that the inline text counts as unread again.
  Flags.Exclude(efSelfStyleProcessed);
}

TStyledHTMLNode* TStyledHTMLNode::DocumentElement() {
  // Finds the nearest html ancestor, or else the topmost node, which is this node itself when it
  // has no parent. The result is null if the node found is not a styled one.
  THtNode* n = this;
  for (THtNode* p = FParent; p; p = p->FParent) {
    n = p;
    if (SameText(p->FTag, u"html")) break;
  }
  return AsStyled(n);
}

String TStyledHTMLNode::DefaultFontName() { return u"Arial"; }
THAlign TStyledHTMLNode::DefaultTextAlign() { return thStart; }
// A border or outline without a colour takes the text's, as in browsers.
uint32_t TStyledHTMLNode::DefaultBorderColor() { return FStyle ? FStyle->TextColor() : 0xFF808080u; }
uint32_t TStyledHTMLNode::DefaultTextColor() { return 0xFF000000u; }
void TStyledHTMLNode::CalcPseudoElements() {}
float TStyledHTMLNode::ZoomFactor() { return 1.0f; }
float TStyledHTMLNode::VScrollBarWidth() { return 0; }
float TStyledHTMLNode::HScrollBarHeight() { return 0; }
float TStyledHTMLNode::MinContentWidth() { return 0; }
float TStyledHTMLNode::MaxContentWidth() { return 0; }

void TStyledHTMLNode::ParseAttribute(StringView Param, StringView Value) {
  // Names are compared exactly with lower-case words, so Param has to arrive in lower case. Names
  // not listed have no effect on style. The page margin and text attributes count on body alone.
  auto body = [this] { return FTag == u"body"; };
  if (Param == u"align") {
    // Values starting with "c" are passed on as "xcenter", a keyword distinct from the CSS
    // "center"; others go through as written. The align of a table makes no declaration here.
    if (FTag != u"table" && !Value.empty())
      AddVirtualCSS2(u"text-align", ParseHtmlAlign(Value) == thCenter ? StringView(u"xcenter") : Value);
  } else if (Param == u"background") {
    if (!Value.empty()) AddVirtualCSS2(u"background-image", u"url(\"" + String(Value) + u"\")");
  } else if (Param == u"bgcolor") {
    if (!Value.empty()) AddVirtualCSS2(u"background-color", Value);
  } else if (Param == u"bottommargin") {
    if (body()) AddVirtualCSS2(u"margin-bottom", String(Value) + u"px");
  } else if (Param == u"class") {
    if (Value.find(u' ') != StringView::npos)
      Flags.Include(efMultiClass);
    else
      Flags.Exclude(efMultiClass);
    UpdateClassHashes();
    StyleChanged(true);
  } else if (Param == u"clear" && FTag == u"br") {
    // "all" is the attribute's word for both sides.
    const String v = LowerCase(Value);
    if (v == u"all" || v == u"both" || v == u"left" || v == u"right")
      AddVirtualCSS2(u"clear", v == u"all" ? StringView(u"both") : StringView(v));
  } else if (Param == u"color") {
    if (!Value.empty()) AddVirtualCSS2(u"color", Value);
  } else if (Param == u"contenteditable") {
    AddVirtualCSS2(u"contenteditable", Value);
  } else if (Param == u"dir") {
    if (!Value.empty()) AddVirtualCSS2(u"direction", LowerCase(Value));
  } else if (Param == u"face" || Param == u"family") {
    AddVirtualCSS2(u"font-family", u"'" + String(Value) + u"'");
  } else if (Param == u"height") {
    AddVirtualCSS2(u"height", Value);
  } else if (Param == u"id") {
    SetId(String(Value));
  } else if (Param == u"leftmargin") {
    if (body()) AddVirtualCSS2(u"margin-left", String(Value) + u"px");
  } else if (Param == u"marginheight") {
    if (body()) {
      AddVirtualCSS2(u"margin-top", String(Value) + u"px");
      AddVirtualCSS2(u"margin-bottom", String(Value) + u"px");
    }
  } else if (Param == u"marginwidth") {
    if (body()) {
      AddVirtualCSS2(u"margin-left", String(Value) + u"px");
      AddVirtualCSS2(u"margin-right", String(Value) + u"px");
    }
  } else if (Param == u"nowrap") {
    AddVirtualCSS2(u"white-space", u"nowrap");
  } else if (Param == u"rightmargin") {
    if (body()) AddVirtualCSS2(u"margin-right", String(Value) + u"px");
  } else if (Param == u"size" && FTag == u"font") {
    int n = ParseHtmlFontSize(Value);
    // A font size of "3" becomes 16px, and unreadable text becomes 10px. A literal "1px" comes
    // back as 1 and declares nothing.
    if (n > 1) AddVirtualCSS2(u"font-size", IntToStr(n) + u"px");
  } else if (Param == u"style") {
    // The text itself stays in the attribute and is parsed when BuildSelfSheet next runs; here the
    // node is just marked for it.
    StyleChanged(true);
    Flags.Exclude(efSelfStyleProcessed);
  } else if (Param == u"text") {
    if (body()) AddVirtualCSS2(u"color", Value);
  } else if (Param == u"topmargin") {
    if (body()) AddVirtualCSS2(u"margin-top", String(Value) + u"px");
  } else if (Param == u"valign") {
    int v;
    // The enumeration lookup serves as a check of the word, so an unknown value declares nothing.
    // The number it yields is not needed, as the declaration is written from the text.
    if (StrToEnumValue<TVAlign>(u"va", Value, v)) AddVirtualCSS2(u"vertical-align", LowerCase(Value));
  } else if (Param == u"width") {
    AddVirtualCSS2(u"width", Value);
  } else if (Param == u"wrap") {
    if (Value == u"soft") AddVirtualCSS2(u"white-space", u"pre-wrap");
  }
}

// Takes the mark off this node and computes nothing, so it may be called repeatedly within one
// change, as several callers do.
void TStyledHTMLNode::StyleChanged(bool) { Flags.Exclude(efStyleCalculated); }

int TStyledHTMLNode::StartLine() { return 0; }
int TStyledHTMLNode::EndLine() { return 0; }
bool TStyledHTMLNode::Visible() { return Flags.Contains(efVisible); }
bool TStyledHTMLNode::IsText() { return false; }
bool TStyledHTMLNode::IsReplacedElement() { return false; }

int TStyledHTMLNode::StyleHeight() {
  if (!FStyle) return 0;
  TMeasure m;
  FStyle->GetMeasure(cspHeight, m, Container ? &Container->InnerHeight : nullptr, false, true);
  return m.ToIntPixels();
}

TObject* TStyledHTMLNode::InternalObject() { return nullptr; }

// --- classes --------------------------------------------------------------------

void TStyledHTMLNode::UpdateClassHashes() {
  // The list is emptied before the early returns, so a node whose class attribute is gone or blank
  // keeps no stale records.
  FClassHashes.clear();
  if (!FAttributes) return;
  String v = Trim(GetAttribute(u"class"));
  if (v.empty()) return;
  // Only ASCII capitals are folded. The hash is taken from the folded text, so "Big" and "big"
  // give the same record.
  for (Char& c : v)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  // Without efMultiClass the trimmed text is stored as one name. A stale flag would turn "a b"
  // into a single class, so each caller refreshes it first.
  if (!Flags.Contains(efMultiClass)) {
    FClassHashes.push_back({v, RSHash(v)});
    return;
  }
  size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && v[i] == u' ') ++i;
    size_t b = i;
    while (i < v.size() && v[i] != u' ') ++i;
    if (i > b) {
      String w = v.substr(b, i - b);
      // Hashed before the record is built, because the move inside the braces would leave the
      // string emptied before it could be hashed.
      uint32_t h = RSHash(w);
      FClassHashes.push_back({std::move(w), h});
    }
  }
}

// --- inline style ---------------------------------------------------------------

TCSSStyleSheet* TStyledHTMLNode::BuildSelfSheet() {
  // Gives a new sheet that the caller must own; it is empty, not null, when the node has no inline
  // text. The attribute is parsed before the virtual text, both at the same weight.
  auto* s = new TCSSStyleSheet;
  String style = GetAttribute(u"style");
  if (!style.empty()) s->Parse(InlineRule(style), CSSInlineWeight);
  if (!VirtualSelfStyle().empty()) s->Parse(InlineRule(VirtualSelfStyle()), CSSInlineWeight);
  return s;
}

// A node that shares its parent's style (a text) computes none of its own:
// its inline CSS styles nothing, and the parent's style is the parent's to
// snapshot and clear. Emptied here, it stayed empty, for the parent is not
// restyled, and laid out as an unstyled box.
void TStyledHTMLNode::SaveStyleProps() {
  // An existing snapshot is kept. After one AddCSS the properties are already cleared, so saving
  // again on a second call before the cascade would replace the real old values with nothing.
  if (OwnsStyle() && FStyle->FLastProps.empty()) FStyle->SaveLastProps();
}

void TStyledHTMLNode::ClearStyleProps() {
  if (!OwnsStyle()) return;
  FStyle->PropertySet.Clear();
  FStyle->FProps.clear();
  FStyle->DeclarationsChanged();
}

void TStyledHTMLNode::AddCSS(const String& css, bool UpdateStyleAttr, int64_t AWeight) {
  // The snapshot must come first, because the last step clears the very properties it records.
  SaveStyleProps();
  if (SelfStyleSheet) {
    // Other nodes may use the same sheet, so it is made private before the new rule goes in.
    UniqueSelfStyle();
  } else {
    SelfStyleSheet = BuildSelfSheet();
    // The sheet just built already holds the attribute and the virtual text, so it is marked as
    // processed to avoid a second build.
    Flags.Include(efSelfStyleProcessed);
  }
  // A weight of zero stands for the usual inline weight.
  SelfStyleSheet->Parse(InlineRule(css), AWeight != 0 ? AWeight : static_cast<int64_t>(CSSInlineWeight));
  // Written past SetAttribute: the sheet already holds the text, so the
  // attribute change must not mark it for a rebuild.
  if (UpdateStyleAttr) SetAttr(u"style", SelfStyleSheet->AsInlineString());
  StyleChanged(true);
  ClearStyleProps();
}

void TStyledHTMLNode::AddVirtualCSS(const String& css) {
  // Besides skipping useless work, this guarantees that the text is not empty when its last
  // character is read below.
  if (IsBlank(css)) return;
  if (!VirtualSelfStyle().empty()) {
    TCSSStyleSheet old, added;
    added.Parse(InlineRule(css));
    if (added.SectionCount() == 0) return;
    old.Parse(InlineRule(VirtualSelfStyle()));
    const TCSSSection* r = added.Section(0);
    // Properties named in the new text are dropped from the old, so they are replaced rather than
    // repeated. Adding "color:blue" to "color:red;width:5px;" leaves the width and one colour.
    for (int i = 0; i < r->Values.Count(); ++i) old.DeleteProperty(r->Values[i].Token.Name);
    String& v = EditNodeExtras().VirtualSelfStyle;
    v = old.AsInlineString();
    if (!v.empty() && v.back() != u';') v += u';';
  }
  String& v = EditNodeExtras().VirtualSelfStyle;
  v += css;
  // The stored text ends in a semicolon so that the next declaration can be appended directly.
  if (v.back() != u';') v += u';';
  if (SelfStyleSheet) {
    // A built sheet has to receive the declaration too. The stored text is updated beforehand
    // because AddCSS may rebuild a shared sheet from it. The style attribute is left alone, so
    // virtual CSS does not show up in the markup.
    AddCSS(css, false, 0);
  } else {
    Flags.Exclude(efSelfStyleProcessed);
    StyleChanged(true);
  }
}

void TStyledHTMLNode::AddVirtualCSS2(StringView CSSName, StringView CSSValue) {
  // A blank value declares nothing, and an earlier declaration of the same property stays.
  if (IsBlank(CSSValue)) return;
  String& v = EditNodeExtras().VirtualSelfStyle;
  // The substring search is just a cheap filter that avoids parsing. "color" is also found inside
  // "background-color", but the deletion then goes by property name and leaves that one in place.
  if (!CSSName.empty() && v.find(CSSName) != String::npos) {
    TCSSStyleSheet s;
    s.Parse(InlineRule(v));
    s.DeleteProperty(CSSName);
    v = s.AsInlineString();
    if (!v.empty() && v.back() != u';') v += u';';
  }
  String decl = String(CSSName) + u":" + String(CSSValue) + u";";
  v += decl;
  if (SelfStyleSheet) {
    AddCSS(decl, false, CSSInlineWeight);
  } else {
    Flags.Exclude(efSelfStyleProcessed);
    StyleChanged(true);
  }
}

void TStyledHTMLNode::UniqueSelfStyle() {
  if (!SelfStyleSheet || SelfStyleSheet->RefCounter.load(std::memory_order_acquire) == 0) return;
  // The private sheet is rebuilt from the node's texts before the shared one is released, so an
  // exception during parsing leaves the node with its old sheet and a correct count.
  TCSSStyleSheet* own = BuildSelfSheet();
  SelfStyleSheet->RefCounter.fetch_sub(1, std::memory_order_acq_rel);
  SelfStyleSheet = own;
}

void TStyledHTMLNode::ClearCSS(StringView PropName, bool UpdateStyleAttr) {
  // Without a sheet, or when it has no value for the property, nothing happens: a shared sheet
  // stays shared and no restyle is asked for.
  if (!SelfStyleSheet || SelfStyleSheet->ValuebyName(PropName).empty()) return;
  SaveStyleProps();
  UniqueSelfStyle();
  SelfStyleSheet->DeleteProperty(PropName);
  if (UpdateStyleAttr) SetAttr(u"style", SelfStyleSheet->AsInlineString());
  StyleChanged(true);
  ClearStyleProps();
}

void TStyledHTMLNode::ClearCSSRecursive(StringView PropName, bool UpdateStyleAttr) {
  // Depth first without recursion: trees built by code may be deep.
  std::vector<THtNode*> stack{this};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    // Nodes of other classes have no CSS to clear, but their children are still visited.
    if (TStyledHTMLNode* s = AsStyled(n)) s->ClearCSS(PropName, UpdateStyleAttr);
    if (n->FNodes)
      for (int i = n->FNodes->Count() - 1; i >= 0; --i) stack.push_back(n->FNodes->GetNode(i));
  }
}

// --- tree and text --------------------------------------------------------------

String TStyledHTMLNode::Lang() {
  for (THtNode* n = this; n; n = n->FParent) {
    // An empty lang attribute does not end the search; the walk goes on to the parent, and "en" is
    // the answer when no ancestor has one.
    String l = n->GetAttribute(u"lang");
    if (!l.empty()) return l;
  }
  return u"en";
}

uint32_t TStyledHTMLNode::BackgroundColor() {
  for (THtNode* n = this; n; n = n->FParent) {
    TStyledHTMLNode* e = AsStyled(n);
    TBaseElementStyle* s = e ? e->FStyle : nullptr;
    if (!s) continue;
    // The nearest node with a background settles the answer, even if farther ancestors have one as
    // well.
    if (s->GeneralProps.Contains(cgBackground)) {
      uint32_t c = 0;
      s->GetColorProp(cspBackgroundColor, c, false, true);
      return c;
    }
    // Only inline nodes are looked through. A span in a yellow paragraph finds yellow, but if the
    // paragraph has no background the result is 0, even when the block around it is coloured.
    if (s->fDisplay != dsInline) return 0;
  }
  return 0;
}

TStyledHTMLNode* TStyledHTMLNode::FirstNonEmptyChild() {
  if (!FNodes) return nullptr;
  for (THtNode* n : *FNodes) {
    TStyledHTMLNode* e = AsStyled(n);
    if (!e) continue;
    // An element counts even when it is empty or hidden; a text counts only if it is visible and
    // holds more than white space.
    if (!e->IsText() || (e->Visible() && !IsBlank(e->FContent))) return e;
  }
  return nullptr;
}

TStyledHTMLNode* TStyledHTMLNode::LastNonEmptyChild() {
  if (!FNodes) return nullptr;
  for (int i = FNodes->Count() - 1; i >= 0; --i) {
    TStyledHTMLNode* e = AsStyled(FNodes->GetNode(i));
    if (!e) continue;
    if (!e->IsText() || (e->Visible() && !Trim(e->FContent).empty())) return e;
  }
  return nullptr;
}

// --- flags ----------------------------------------------------------------------

void TStyledHTMLNode::SetFlag(TElementFlag Flag, bool Value, bool RecursiveUp, bool RecursiveDown,
                              const TStyledHTMLNode* StopElement) {
  // A node already marked as completely drawn is taken to have a marked subtree, so the downward
  // walk is skipped. The same shortcut prunes branches further down.
  if (Flag == efCompletelyDrawn && Value && RecursiveDown && !RecursiveUp && Flags.Contains(efCompletelyDrawn))
    return;
  auto put = [Flag, Value](TStyledHTMLNode* N) {
    if (Value)
      N->Flags.Include(Flag);
    else
      N->Flags.Exclude(Flag);
  };
  put(this);
  // The stop element takes the flag itself, but passes it neither up nor down.
  if (this == StopElement) return;
  if (RecursiveUp)
    for (TStyledHTMLNode* p = AsStyled(FParent); p; p = AsStyled(p->FParent)) put(p);
  if (!RecursiveDown) return;
  // The subtree, without recursion; each node below takes the downward
  // call, pseudo-elements included.
  std::vector<TStyledHTMLNode*> stack;
  auto pushChildren = [&stack](TStyledHTMLNode* N) {
    if (N->FNodes)
      for (int i = N->FNodes->Count() - 1; i >= 0; --i)
        if (TStyledHTMLNode* c = AsStyled(N->FNodes->GetNode(i))) stack.push_back(c);
  };
  pushChildren(this);
  while (!stack.empty()) {
    TStyledHTMLNode* n = stack.back();
    stack.pop_back();
    if (Flag == efCompletelyDrawn && Value && n->Flags.Contains(efCompletelyDrawn)) continue;
    put(n);
    if (n->After) stack.push_back(n->After);
    if (n->Before) stack.push_back(n->Before);
    pushChildren(n);
  }
  // The loop covers the pseudo-elements of the descendants; this node's own two are handled here,
  // with a full call each.
  if (Before) Before->SetFlag(Flag, Value, RecursiveUp, RecursiveDown, StopElement);
  if (After) After->SetFlag(Flag, Value, RecursiveUp, RecursiveDown, StopElement);
}

// --- counters -------------------------------------------------------------------

void TStyledHTMLNode::SetCounter(StringView Name, int Value) {
  TCSSCounters& counters = EditNodeExtras().Counters;
  for (TCSSCounter& c : counters)
    if (c.Name == Name) {
      // A counter that exists is overwritten, so a name occurs once per node. The flag is set when
      // a counter is first added.
      c.Value = Value;
      return;
    }
  counters.push_back({String(Name), Value});
  Flags.Include(efHasCounters);
}

// Looks for the counter on this node, then on its preceding siblings from nearest to farthest,
// then repeats this for each ancestor. The first one found is raised; if there is none, nothing is
// created.
void TStyledHTMLNode::IncrementCounter(StringView Name) {
  auto find = [Name](TStyledHTMLNode* N) -> TCSSCounter* {
    if (!N || !N->FExtras) return nullptr;
    for (TCSSCounter& c : N->FExtras->Counters)
      if (c.Name == Name) return &c;
    return nullptr;
  };
  for (THtNode* n = this; n; n = n->FParent) {
    if (TCSSCounter* c = find(AsStyled(n))) {
      // The count stays at the largest int instead of overflowing.
      if (c->Value < 0x7FFFFFFF) ++c->Value;
      return;
    }
    // A linked node has its preceding siblings chained through PrevCounterSibling, so the chain
    // replaces the scan of the parent's child list.
    if (TStyledHTMLNode* s = AsStyled(n); s && s->CounterLinked) {
      for (TStyledHTMLNode* e = s->PrevCounterSibling; e; e = e->PrevCounterSibling)
        if (TCSSCounter* c = find(e)) {
          if (c->Value < 0x7FFFFFFF) ++c->Value;
          return;
        }
      continue;
    }
    THtNode* p = n->FParent;
    if (!p || !p->FNodes) continue;
    for (int i = p->FNodes->IndexOf(n) - 1; i >= 0; --i)
      if (TCSSCounter* c = find(AsStyled(p->FNodes->GetNode(i)))) {
        if (c->Value < 0x7FFFFFFF) ++c->Value;
        return;
      }
  }
}

String TStyledHTMLNode::FormatCounter(TListStyleType ListStyleType, int N) {
  switch (ListStyleType) {
    case lstLowerAlpha:
    case lstLowerLatin:
    case lstUpperAlpha:
    case lstUpperLatin: {
      // Past "z" the letters go on as "aa", "ab" ... (bijective base 26);
      // numbers below 1 have no letter form and stay decimal.
      if (N < 1) return IntToStr(N);
      const Char a = ListStyleType == lstLowerAlpha || ListStyleType == lstLowerLatin ? u'a' : u'A';
      String r;
      // Taking one off before each division makes the digits run from 1 to 26 without a zero. For
      // 28, 27 % 26 gives "b", then 27 / 26 leaves 1, which gives "a" in front: "ab".
      for (int64_t n = N; n > 0; n = (n - 1) / 26) r.insert(r.begin(), static_cast<Char>(a + (n - 1) % 26));
      return r;
    }
    case lstLowerRoman:
    case lstUpperRoman: {
      // Roman numerals have no zero or negative form, so the result is empty.
      if (N <= 0) return String();
      // Roman numerals past 3999 would run to millions of "M"; such numbers
      // are written in decimal.
      if (N > 3999) return IntToStr(N);
      // The order from largest to smallest matters, and the subtractive pairs stand among the
      // single letters so that plain repeated subtraction works: 1994 gives M, CM, XC, IV.
      static const struct {
        int Value;
        const char16_t* Text;
      } Pairs[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
                   {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
      String r;
      for (const auto& p : Pairs)
        while (N >= p.Value) {
          r += p.Text;
          N -= p.Value;
        }
      return ListStyleType == lstLowerRoman ? LowerCase(r) : r;
    }
    default:
      return IntToStr(N);
  }
}

// --- queries --------------------------------------------------------------------

void TStyledHTMLNode::WalkQuery(StringView Query, const std::function<bool(TStyledHTMLNode*)>& Visit) {
  // The query is read as the selector of a rule with an empty block.
  String text = String(Query) + u"{}";
  TCSSParser parser(text);
  TCSSSection* rule = nullptr;
  try {
    if (parser.NextSection()) rule = std::exchange(parser.Section, nullptr);
  } catch (const Exception&) {
    // A syntax error does not discard the query at once: a section begun before the error is taken
    // over, and its selectors are still used.
    rule = std::exchange(parser.Section, nullptr);
  }
  std::unique_ptr<TCSSSection> keep(rule);
  if (!rule || !rule->Selectors || rule->Selectors->Count() == 0) return;
  const TCSSSelectors* sel = rule->Selectors;
  std::vector<THtNode*> stack;
  auto pushChildren = [&stack](THtNode* N) {
    if (N->FNodes)
      for (int i = N->FNodes->Count() - 1; i >= 0; --i) stack.push_back(N->FNodes->GetNode(i));
  };
  // The search covers the descendants in document order; the starting node itself is not tested.
  pushChildren(this);
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (TStyledHTMLNode* e = AsStyled(n)) {
      for (int i = 0; i < sel->Count(); ++i)
        if (CSSTestElement(e, sel->Items(i), TCSSPseudo())) {
          // A false answer from Visit ends the whole walk, not just this branch. The node's
          // children are read after the call and waiting nodes are held as plain pointers, so
          // Visit must not free any of them.
          if (!Visit(e)) return;
          // One matching selector is enough: an element that fits both parts of "p, .x" is visited
          // once.
          break;
        }
    }
    pushChildren(n);
  }
}

THtNodeList* TStyledHTMLNode::GetJQueryList(StringView Query, bool FirstOnly) {
  // The list is returned as a plain pointer, so the caller has to free it; the JQuery form returns
  // a counted interface instead.
  auto* list = new THtNodeList(false, false);
  WalkQuery(Query, [&](TStyledHTMLNode* E) {
    list->Add(E);
    // With FirstOnly the walk stops at the first match, so the list holds at most one node.
    return !FirstOnly;
  });
  return list;
}

IHtNodeList TStyledHTMLNode::JQuery(StringView Query, bool FirstOnly) {
  IHtNodeList r(new THtNodeList(false, true));
  WalkQuery(Query, [&](TStyledHTMLNode* E) {
    r->Add(E);
    return !FirstOnly;
  });
  return r;
}

void TStyledHTMLNode::JQuery(StringView Query, const THtNodeProcRef& Proc) {
  if (!Proc) return;
  WalkQuery(Query, [&](TStyledHTMLNode* E) {
    // The walk goes on unless Proc sets this to false.
    bool cont = true;
    Proc(E, cont);
    return cont;
  });
}

// --- debug listing --------------------------------------------------------------

void TStyledHTMLNode::DebugPrint(const String& Offset, TStringList* L) {
  if (!L) return;
  // Each node gives one line in document order. Every level adds two spaces to the offset, which
  // are written as non-breaking spaces because HTML would collapse them.
  std::vector<std::pair<THtNode*, String>> stack{{this, Offset}};
  while (!stack.empty()) {
    // The entry is moved out before pop_back destroys it.
    auto [n, off] = std::move(stack.back());
    stack.pop_back();
    TStyledHTMLNode* e = AsStyled(n);
    String line = FastReplace(off, u" ", u"&nbsp;");
    line += u"<b>" + HtmlEscape(n->FTag) + u"</b>";
    String cls = n->GetAttribute(u"class");
    if (!cls.empty()) line += u"." + HtmlEscape(cls);
    String id = n->GetAttribute(u"id");
    if (!id.empty()) line += u"#" + HtmlEscape(id);
    line += u"<span color=\"green\">" + HtmlEscape(n->FContent) + u"</span>";
    // Position and box exist only on styled nodes; other nodes are listed without numbers.
    if (e) {
      line += u" " + Format(u"[%d, %d]", {WholePixels(e->RealLeft()), WholePixels(e->RealTop())});
      line += u" " + Format(u"(%d, %d, %d, %d)", {WholePixels(e->OuterRect.Left), WholePixels(e->OuterRect.Top),
                                                  WholePixels(e->OuterRect.Right), WholePixels(e->OuterRect.Bottom)});
    }
    line += u"<br>";
    L->Add(line);
    // Children are pushed last to first, so the first child is the next one taken off the stack.
    if (n->FNodes)
      for (int i = n->FNodes->Count() - 1; i >= 0; --i) stack.emplace_back(n->FNodes->GetNode(i), off + u"  ");
  }
}

}  // namespace ht
