/*
 * Draws a border button and its panel of choices, and writes what is picked into the edited
 * document. The button finds the target element and reads that element's style into its Current
 * fields. The panel has no values of its own: it reaches the button through BorderItem, changes
 * those fields on a click, moves its check marks to match and turns the fields into CSS. The
 * target is a kept pointer, so it goes through Target again before each write. The free functions
 * at the top serve the panels: they test whether an element still belongs to the document, read
 * number attributes and move check marks.
 */
#include "editor/hteditcontextitems/borderitems.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "base/numconv.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/editor.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htutils/colors.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtEditContextBorder, THtEditContextItemClassOf<THtEditContextBorder>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextBorderPanel, THtEditContextItemClassOf<THtEditContextBorderPanel>,
                   THtEditContextHTMLItem)

uint8_t BorderSidesToByte(const THtBorderSides& Sides) { return static_cast<uint8_t>(Sides.Bits().to_ulong()); }

// Bit i stands for the side with enum value i. For example 9 is bits 0 and 3, which gives top and
// left, and 16 gives an empty set.
THtBorderSides BorderSidesFromByte(unsigned Value) {
  THtBorderSides s;
  for (int i = 0; i < 4; ++i)
    if (Value & (1u << i)) s.Include(static_cast<THtBorderSide>(i));
  return s;
}

// The alive test has to come first, because InEditorDocument follows the element's parents. It
// relies on the element having been handed to WatchObject when it was stored, as SetEditorElement
// does.
TElement* LiveEditorElement(THtmlEditor* Editor, TElement* E) {
  return E && WatchedObjectAlive(E) ? InEditorDocument(Editor, E) : nullptr;
}

TElement* InEditorDocument(THtmlEditor* Editor, TElement* E) {
  if (!Editor || !E || !Editor->Doc()) return nullptr;
  // Climbs to the topmost parent and compares that with the current document. The document itself
  // passes this test too, which is why CaretBlock rules it out separately.
  TElement* root = E;
  while (root->Parent()) root = root->Parent();
  return root == Editor->Doc() ? E : nullptr;
}

TElement* CaretBlock(THtmlEditor* Editor) {
  TElement* c = Editor ? InEditorDocument(Editor, Editor->Current()) : nullptr;
  TElement* b = c ? static_cast<TElement*>(c->NearestBlockParent()) : nullptr;
  return b && b != Editor->Doc() ? b : nullptr;
}

// Value is written only on success, so a caller can use one variable for several attributes in
// turn. Blanks around the number are trimmed first.
bool IntAttribute(TElement* E, StringView Name, int& Value) {
  if (!E || !E->HasAttribute(Name)) return false;
  int v = 0;
  if (!TryStrToInt(Trim(E->GetAttribute(Name)), v)) return false;
  Value = v;
  return true;
}

bool IsChecked(TElement* E) { return E && E->FStyle && E->FStyle->CurrentPC.Contains(pcChecked); }

// Only marks the element's style as out of date. The caller collects the results of several calls
// and runs RelayOutMarks once, instead of laying out the page for each mark.
bool SetChecked(TElement* E, bool Checked) {
  if (!E || !E->FStyle) return false;
  if (!E->FStyle->ApplyPseudoClass(pcChecked, Checked)) return false;
  E->SetStyleCalculated(false);
  return true;
}

void RelayOutMarks(THtDocument* D) {
  // Only the controls whose mark changed are styled again: a whole restyle
  // of a gallery after each click cost more than the click.
  D->CalcStyle(D->Styles);
  D->Recalc();
  // The first pass can leave NeedRecalc set. One more pass is made then, and no loop, so the work
  // stays bounded.
  if (D->NeedRecalc) D->Recalc();
  D->Repaint();
}

bool HasBlockDisplay(TElement* E) {
  return E && !E->IsText() && E->FStyle && boxrules::CollapsingBlock(E->FStyle->Display());
}

namespace {

// NaN and infinity become 0, and the clamp keeps the rounded value inside the range of int. For
// example 1.5 becomes 2.
int WholePixels(float V) { return std::isfinite(V) ? static_cast<int>(std::lround(std::clamp(V, -1e9f, 1e9f))) : 0; }

// Indexed by the value of THtBorderSide, so the order must stay top, right, bottom, left.
const char16_t* const kSideNames[4] = {u"border-top", u"border-right", u"border-bottom", u"border-left"};

}  // namespace

// --- the button ---

void THtEditContextBorder::SetEditorElement(TElement* E) {
  // Registers the element so that LiveEditorElement can later ask whether it still exists.
  if (E) WatchObject(E);
  EditorElement = E;
}

// Also forgets a pointer that has gone stale, so BorderCSS cannot read the tag of a dead element
// after a failed check.
TElement* THtEditContextBorder::Target() {
  THtmlEditor* ed = Editor();
  TElement* e = LiveEditorElement(ed, EditorElement);
  if (!e) EditorElement = nullptr;
  return e;
}

// Picks the target in order: the caret's image, then the enclosing table cell, then the nearest
// block. The caller must have checked that the editor has a document and a caret element.
TElement* THtEditContextBorder::FindTarget(THtmlEditor* Ed) {
  TElement* current = Ed->Current();
  TElement* e = current;
  if (Ed->Selected()) {
    e = Ed->Selection()->TopElement();
    // A selection whose top element is the body or the document is too wide to be a target, so the
    // caret's element is used instead.
    if (!e || e == Ed->Doc() || e == Ed->Doc()->Body()) e = current;
  }
  TElement* target = nullptr;
  // The image is tested before the cell, so an image inside a table cell gets the border itself.
  if (current->Tag() == u"img")
    target = current;
  else
    target = static_cast<TElement*>(e->UpTo({u"td", u"th"}));
  if (!target) {
    // An element that is not a block, such as a text inside a paragraph, hands over to the block
    // around it. That may be nil, and then there is no target.
    if (!HasBlockDisplay(e)) e = static_cast<TElement*>(e->NearestBlockParent());
    target = e;
  }
  // Neither the body nor the document itself takes a border from here.
  if (target == Ed->Doc()->Body() || target == Ed->Doc()) target = nullptr;
  return target;
}

// Starts from defaults that stand when the element has no style. For padding and radius -1 means
// no single value is known, and BorderCSS then leaves the property out.
void THtEditContextBorder::ReadValues(TElement* E) {
  TBaseElementStyle* s = E->FStyle;
  CurrentLineWidth = 1;
  CurrentLinerStyle = lsSolid;
  CurrentPadding = -1;
  CurrentRadius = -1;
  CurrentColor = 0xFF000000;
  if (!s) return;
  const int p[4] = {WholePixels(s->PaddingTopPx()), WholePixels(s->PaddingRightPx()),
                    WholePixels(s->PaddingBottomPx()), WholePixels(s->PaddingLeftPx())};
  int lo = 1000, hi = 0;
  for (int v : p) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Four equal paddings give one value: 5, 5, 5, 5 reads as 5, while 5, 10, 5, 10 has lo 5 and hi
  // 10 and stays at -1.
  if (lo == hi) CurrentPadding = lo;
  CurrentRadius = std::max(-1, s->MaxBorderRadius());
  // Without a border the sides are cleared, but width, style and colour keep the defaults above,
  // so the first side picked is a solid black line of 1px.
  if (!s->BorderPresent()) {
    CurrentBorder.Clear();
    return;
  }
  // One width stands for all four sides: the widest one, and at least 1. Widths of 0, 3, 1 and 0
  // read as 3.
  CurrentLineWidth = std::max({1, WholePixels(s->BorderTopWidthPx()), WholePixels(s->BorderRightWidthPx()),
                               WholePixels(s->BorderBottomWidthPx()), WholePixels(s->BorderLeftWidthPx())});
  CurrentLinerStyle = s->LeadBorderStyle();
  CurrentColor = s->LeadBorderColor();
}

void THtEditContextBorder::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  // Cleared before the early returns, so that without a caret or a suitable element no earlier
  // target remains to be written to.
  EditorElement = nullptr;
  THtmlEditor* ed = Editor();
  if (!ed || !ed->Doc() || !ed->Current()) return;
  TElement* target = FindTarget(ed);
  if (!target) return;
  SetEditorElement(target);
  ReadValues(target);
}

// Begins with the colon, so a caller puts only the property name in front. A dotted line of width
// 2 on top becomes border-top, this colon, the word dotted, the colour and 2px.
String THtEditContextBorder::SideTail() const {
  const char16_t* word = CurrentLinerStyle == lsSolid    ? u" solid "
                         : CurrentLinerStyle == lsDotted ? u" dotted "
                                                         : u" dashed ";
  return u": " + String(word) + ColorToHtml(CurrentColor) + u" " + IntToStr(CurrentLineWidth) + u"px;";
}

// Leaves out the sides that are not chosen and returns an empty string when none is. Render uses
// that to tell when a placeholder is needed.
String THtEditContextBorder::BorderSideCSS() const {
  String s;
  const String tail = SideTail();
  for (int i = 0; i < 4; ++i)
    if (CurrentBorder.Contains(static_cast<THtBorderSide>(i))) s += kSideNames[i] + tail;
  return s;
}

String THtEditContextBorder::Render() {
  Id = u"border";
  // Must come before the markup is built, since the little box is drawn from the fields this call
  // fills.
  UpdateState();
  const String sides = BorderSideCSS();
  String s = u"<style>.box {display: inline-block; box-sizing:border-box;height:15px;width:15px;position: "
             u"absolute;top:5px;";
  // With no side chosen the box would be invisible, so it gets a dotted outline.
  if (sides.empty()) s += u"border:dotted silver 1px;";
  s += sides;
  s += Format(u"}</style><div id=\"border\" title=\"%s\" class=\"ecbutton fade down\" "
              u"style=\"padding-right:14px; \"><div class=\"box\"></div>&nbsp;</div>",
              {Translate(u"Border style")});
  return s;
}

void THtEditContextBorder::OnClick(TElement* Sender, TMouseButton, TShiftState) {
  ShowSubmenu(Sender, THtEditContextBorderPanel::StaticClass(), 600);
}

// --- the panel ---

namespace {

// These rules display the marks that SetChecked sets. The text also closes the style element that
// Render opens, so it has to follow the other rules and come before the choices.
const char16_t kPanelRules[] =
    u"#all {border: solid silver 2px;}\r\n"
    u"#none {border: dotted silver 1px;}\r\n"
    u"#left {border-left: solid silver 2px;}\r\n"
    u"#top {border-top: solid silver 2px;}\r\n"
    u"#right {border-right: solid silver 2px;}\r\n"
    u"#bottom {border-bottom: solid silver 2px;}\r\n"
    u"#all:checked {border: solid darkorange 2px}\r\n"
    u"#none:checked {border: dotted darkorange 1px}\r\n"
    u"#left:checked {border-left: solid darkorange 2px;}\r\n"
    u"#top:checked {border-top: solid darkorange 2px;}\r\n"
    u"#right:checked {border-right: solid darkorange 2px;}\r\n"
    u"#bottom:checked {border-bottom: solid darkorange 2px;}\r\n"
    u".lt:checked {border-color: darkorange}\r\n"
    u".ma:checked {border-color: darkorange; color: darkorange} </style>";

// The attributes are what TakeChoice and RefreshChecks read. With set="true" the number in bs is a
// whole byte of sides, otherwise it is a single side's index: bs 0 means no sides on "none" but
// the top side on "top". A line sample carries both ls and w.
const char16_t kPanelChoices[] =
    u"<div id=\"all\" bs=\"15\" set=\"true\" class=\"x s\" style=\"left: 20px; top: 5px; \"></div>\r\n"
    u"<div id=\"none\" bs=\"0\" set=\"true\" class=\"x s\" style=\"left: 54px; top: 6px; \"></div>\r\n"
    u"<div id=\"left\" bs=\"3\" class=\"x\" style=\"left: 10px; top: 70px;\" ></div>\r\n"
    u"<div id=\"top\" bs=\"0\" class=\"x\" style=\"left: 39px; top: 52px;\" ></div>\r\n"
    u"<div id=\"right\" bs=\"1\" class=\"x\" style=\"left: 68px; top: 70px;\" ></div>\r\n"
    u"<div id=\"bottom\" bs=\"2\" class=\"x\" style=\"left: 39px; top: 88px;\" ></div>\r\n"
    u"<div id=\"s1\" ls=\"2\" w=\"1\" class=\"lt\" style=\"border-bottom-style: solid; left: 119px; top: 5px;\" "
    u"></div>\r\n"
    u"<div id=\"s2\" ls=\"2\" w=\"2\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 2px; left: "
    u"119px; top: 20px;\" ></div>\r\n"
    u"<div id=\"s3\" ls=\"2\" w=\"3\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 3px; left: "
    u"119px; top: 35px;\" ></div>\r\n"
    u"<div id=\"s4\" ls=\"2\" w=\"4\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 4px; left: "
    u"119px; top: 50px;\" ></div>\r\n"
    u"<div id=\"s4\" ls=\"2\" w=\"5\" class=\"lt\" style=\"border-bottom-style: solid; border-width: 5px; left: "
    u"119px; top: 65px;\" ></div>\r\n"
    u"<div id=\"d1\" ls=\"3\" w=\"1\" class=\"lt\" style=\"border-bottom-style: dotted; left: 119px; top: 80px;\" "
    u"></div>\r\n"
    u"<div id=\"a1\" ls=\"4\" w=\"1\" class=\"lt\" style=\"border-bottom-style: dashed; left: 119px; top: 95px;\" "
    u"></div>\r\n"
    u"<div id=\"m1\" p=0 class=\"ma\" style=\"padding: -2px 2px; left: 11px; top: 141px;\" >A</div>\r\n"
    u"<div id=\"m2\" p=2 class=\"ma\" style=\"padding: -1px 3px; left: 34px; top: 139px;\" >A</div>\r\n"
    u"<div id=\"m3\" p=5 class=\"ma\" style=\"padding: 1px 5px; left: 60px; top: 135px;\" >A</div>\r\n"
    u"<div id=\"m4\" p=8 class=\"ma\" style=\"padding: 3px 6px; left: 90px; top: 131px;\" >A</div>\r\n"
    u"<div id=\"m5\" p=12 class=\"ma\" style=\"padding: 6px 8px; left: 122px; top: 125px;\" >A</div>\r\n"
    u"\r\n"
    u"<div id=\"mp\" class=\"ma s\" style=\"color: gray; padding: 0px 6px; left: 159px; top: 127px;border: none; "
    u"border-radius: 9px;font-size: 18px\" >+</div>\r\n"
    u"<div id=\"r1\" r=0 class=\"ma\" style=\"padding: 0 3; left: 11px; top: 165px;\" >R</div>\r\n"
    u"<div id=\"r2\" r=3 class=\"ma\" style=\"padding: 0 3; left: 39px; top: 165px; border-radius: 3px;\" "
    u">R</div>\r\n"
    u"<div id=\"r3\" r=5 class=\"ma\" style=\"padding: 0 3; left: 67px; top: 165px; border-radius: 5px;\" "
    u">R</div>\r\n"
    u"<div id=\"r4\" r=7 class=\"ma\" style=\"padding: -1 4 1 4; left: 94px; top: 165px; border-radius: 7px;\" "
    u">R</div>\r\n"
    u"<div id=\"r5\" r=9 class=\"ma\" style=\"padding: -1 5 1 5; left: 124px; top: 165px; border-radius: 9px;\" "
    u">R</div>\r\n"
    u"<div id=\"rp\" class=\"ma s\" style=\"color: btntext; padding: 0px 6px; left: 159px; top: 161px;border: "
    u"none; border-radius: 9px;font-size: 18px\" >+</div>";

}  // namespace

// Binds the panel to its button before anything else. With no owner or owner's parent BorderItem
// stays nil, and the update and click handlers then do nothing. A parent of another class is an
// error and raises.
String THtEditContextBorderPanel::Render() {
  BorderItem = nullptr;
  if (FOwner && FOwner->Parent()) {
    // The panel lives only in the border button's submenu.
    BorderItem = ObjectAs<THtEditContextBorder>(FOwner->Parent());
    if (!BorderItem) throw EInvalidCast(SInvalidCast);
  }
  const uint32_t face = ParseHtmlColor(u"btnface");
  String s =
      u"<style>body {min-height: 192px; font-size: 13px; } .x {border: dotted silver 1px; width:20px; height: 20px; "
      u"position: absolute;}\r\n"
      u".x:hover, .lt:hover, .ma:hover {background: #ffea70; border-color: darkorange}\r\n"
      u".x:active, .lt:active, .ma:active {background: #ffef90; padding: 1px 1px}\r\n"
      u".ma {position: absolute; border: solid menu 1px; color: btntext}\r\n"
      u".lt {width: 60px; height: 10px; position: absolute; border-left: none; border-top: none; border-right: "
      u"none; border-color: silver; border-width: 1px;}\r\n"
      u".s  {box-shadow: 0 0 1 #ccc}\r\n"
      u".x, .ma {background: linear-gradient(to bottom, ";
  // The shading is derived from the system's button colour: 10 lighter at the top, the colour
  // itself halfway, 10 darker at the bottom.
  s += ColorToHtml(LightenColor(face, 10)) + u"," + ColorToHtml(face) + u" 50%," + ColorToHtml(DarkenColor(face, 10)) +
       u" 100%); }";
  s += u"\r\n";
  s += kPanelRules;
  s += u"\r\n";
  s += kPanelChoices;
  s += u"\r\n";
  s += u"<div style=\"border-left: solid menubar 1px; padding-left: 10px; position: absolute; left: 190px; top:0; "
       u"width: 200px; height: 190px;\">";
  s += ColorPaletteHTML();
  s += u"</div>";
  return s;
}

void THtEditContextBorderPanel::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  RefreshChecks();
}

// Sets the marks from the button's fields and never the other way round, so a click must change
// the fields first.
void THtEditContextBorderPanel::RefreshChecks() {
  THtDocument* d = Document();
  if (!d || !BorderItem) return;
  const THtEditContextBorder& b = *BorderItem;
  struct TSideBox {
    const char16_t* Id;
    bool Checked;
  };
  // "All" needs the byte 15, which is 1 + 2 + 4 + 8, and "none" needs an empty set. With one to
  // three sides chosen neither is marked.
  const TSideBox boxes[] = {{u"top", b.CurrentBorder.Contains(bsTop)},
                            {u"left", b.CurrentBorder.Contains(bsLeft)},
                            {u"right", b.CurrentBorder.Contains(bsRight)},
                            {u"bottom", b.CurrentBorder.Contains(bsBottom)},
                            {u"all", BorderSidesToByte(b.CurrentBorder) == 15},
                            {u"none", b.CurrentBorder.Empty()}};
  bool changed = false;
  // The |= operator does not short-circuit, so each mark is still set after the first one has
  // changed.
  for (const TSideBox& box : boxes) changed |= SetChecked(FirstElementById(d, box.Id), box.Checked);
  // Walks only the direct children of the body, where the choices are. The colour palette sits
  // inside a div of its own and is passed over.
  if (TElement* body = d->Body())
    for (THtNode* n = body->GetNode(0); n; n = n->NextSibling()) {
      auto* c = ObjectAs<TElement>(n);
      if (!c) continue;
      if (c->HasAttribute(u"w"))
        changed |= SetChecked(c, c->GetAttribute(u"w") == IntToStr(b.CurrentLineWidth) &&
                                     c->GetAttribute(u"ls") == IntToStr(static_cast<int>(b.CurrentLinerStyle)));
      else if (c->HasAttribute(u"p"))
        changed |= SetChecked(c, c->GetAttribute(u"p") == IntToStr(b.CurrentPadding));
      else if (c->HasAttribute(u"r"))
        changed |= SetChecked(c, c->GetAttribute(u"r") == IntToStr(b.CurrentRadius));
    }
  // Every update of the toolbar comes here: one that moved no mark (a caret
  // move, a hover) leaves the page as it is.
  if (changed) RelayOutMarks(d);
}

// A palette cell, with id "c", gives its own background colour. Another sender opens the colour
// dialog, which starts from the last picked colour. Cancelling leaves SelectedColor unchanged.
bool THtEditContextBorderPanel::PickColor(TElement* Sender) {
  if (!BorderItem) return false;
  if (Sender->GetAttribute(u"id") == u"c") {
    BorderItem->SelectedColor = Sender->BackgroundColor();
    return true;
  }
  uint32_t c = BorderItem->SelectedColor;
  if (!ShowColorDialog(c)) return false;
  BorderItem->SelectedColor = c;
  return true;
}

// Turns one click into changes of the button's fields and writes nothing to the document.
// BorderItem must be set, which OnAnyClick checks.
bool THtEditContextBorderPanel::TakeChoice(TElement* Sender) {
  THtEditContextBorder& b = *BorderItem;
  const String id = Sender->GetAttribute(u"id");
  int v = 0;
  const bool hasSide = IntAttribute(Sender, u"bs", v);
  const bool isSet = Sender->GetAttribute(u"set") == u"true";
  // The mark shown decides what a click means. A checked "left" has bs 3 and takes the left side
  // out, while an unchecked one falls through and adds it.
  if (IsChecked(Sender)) {
    // A checked "all" or "none" stays as it is; a checked side goes.
    if (isSet) return false;
    if (hasSide && v >= 0 && v <= 3) b.CurrentBorder.Exclude(static_cast<THtBorderSide>(v));
    return true;
  }
  if (hasSide) {
    if (isSet) {
      // A set choice replaces all sides at once: 15 turns on four, 0 turns them all off. The range
      // checks here and below keep the casts within the enum.
      if (v >= 0 && v <= 15) b.CurrentBorder = BorderSidesFromByte(static_cast<unsigned>(v));
    } else if (v >= 0 && v <= 3) {
      b.CurrentBorder.Include(static_cast<THtBorderSide>(v));
    }
  }
  // These tests are not exclusive, because one element may carry several attributes. A click on d1
  // sets the width to 1 and the style to the one numbered 3.
  if (IntAttribute(Sender, u"w", v)) b.CurrentLineWidth = v;
  if (IntAttribute(Sender, u"ls", v) && v >= 0 && v <= static_cast<int>(lsOutset))
    b.CurrentLinerStyle = static_cast<TLineStyle>(v);
  if (IntAttribute(Sender, u"p", v)) b.CurrentPadding = v;
  if (IntAttribute(Sender, u"r", v)) b.CurrentRadius = v;
  // The plus buttons step from the present value, so a padding of 5 becomes 7 and then 9.
  // BorderCSS turns a radius of 9 or more into 50%.
  if (id == u"mp") b.CurrentPadding += 2;
  if (id == u"rp") b.CurrentRadius += 2;
  if (id == u"c" || id == u"other") {
    // Leaves before CurrentColor is touched, so a cancelled dialog writes nothing to the document.
    if (!PickColor(Sender)) return false;
    b.CurrentColor = b.SelectedColor;
  }
  if (id == u"auto") b.CurrentColor = 0xFF000000;
  return true;
}

// Elements without an id are not choices and are ignored. The steps run in order: the fields
// change, the marks follow them, then the CSS is built from the same fields and written.
void THtEditContextBorderPanel::OnAnyClick(TElement* Sender, TMouseButton, TShiftState) {
  if (!Sender || !BorderItem || Sender->GetAttribute(u"id").empty()) return;
  if (!TakeChoice(Sender)) return;
  if (Document()) RefreshChecks();
  ApplyBorder();
}

// Names all four sides, unlike BorderSideCSS. A side that is not chosen is written as none, which
// removes a border it had before.
String THtEditContextBorderPanel::BorderCSS() {
  const THtEditContextBorder& b = *BorderItem;
  const String tail = b.SideTail();
  String s;
  for (int i = 0; i < 4; ++i)
    s += String(kSideNames[i]) + (b.CurrentBorder.Contains(static_cast<THtBorderSide>(i)) ? tail : u": none;");
  if (b.CurrentPadding != -1) {
    const String tag = b.EditorElement ? b.EditorElement->Tag() : String();
    const String p = IntToStr(b.CurrentPadding);
    // A list keeps its left padding: its items' indentation.
    if (tag == u"ul" || tag == u"ol" || tag == u"dd")
      s += u"padding-top:" + p + u"px;padding-right:" + p + u"px;padding-bottom:" + p + u"px;";
    else
      s += u"padding: " + p + u"px " + p + u"px;";
  }
  // A radius of 7 is written as 7px, while 9 and above become 50%. At -1 the property is left out
  // and the element keeps its own radius.
  if (b.CurrentRadius != -1)
    s += b.CurrentRadius < 9 ? u"border-radius: " + IntToStr(b.CurrentRadius) + u"px;" : String(u"border-radius: 50%;");
  return s;
}

void THtEditContextBorderPanel::ApplyBorder() {
  THtmlEditor* ed = Editor();
  // Asked for again at each write, since the element may have been deleted or replaced since the
  // button was updated.
  TElement* target = BorderItem ? BorderItem->Target() : nullptr;
  if (!ed || !target) return;
  TDocSelection* sel = ed->Selection();
  const String css = BorderCSS();
  // With cells selected the CSS goes to the selection, otherwise to the single target. Both
  // branches call DocChanged before they write, and that order must be kept.
  if (!sel || sel->Empty() || !sel->CellMode) {
    ed->DocChanged(target, eopOther, true);
    target->AddCSS(css, true, 0);
  } else {
    ed->DocChanged(sel->TopElement(), eopOther, true);
    ed->SetSelectionCSS(css);
  }
  ed->Refresh(true);
}

}  // namespace ht
