/*
 * Places images, creates and edits links, toggles superscript and subscript, and inserts symbols
 * at the caret. The four image buttons share one click and refresh routine and differ by a small
 * placement record and a matching test on the element's style. A link click either edits the link
 * around the caret or wraps the selection, the word at the caret or an image in a new one. Code
 * that changes the document directly calls DocChanged beforehand, so that the undo history gets
 * its state first. Text that goes into markup is escaped on the way.
 */
#include "editor/hteditcontextitems/insertitems.h"

#include "base/format.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/hteditcontextitems/actionitems.h"
#include "editor/hteditcontextitems/emojiitems.h"
#include "editor/fhteditactions/linkactions.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/localrefresh.h"
#include "framework/forms.h"
#include "htmlcss/floatmap.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmlpars/serialize.h"
#include "htresource/translation.h"

namespace ht {

// These aliases take a single parameter, so their use inside HT_IMPLEMENT_CLASS holds no comma
// that the macro would split on.
template <class T>
using THtEditContextHTMLItemClassOf = THtEditContextItemClassOf<T, THtEditContextHTMLItemClass>;
template <class T>
using THtEditContextImageItemClassOf = THtEditContextItemClassOf<T, THtEditContextImageItemClass>;

HT_IMPLEMENT_CLASS(THtEditContextImageItem, THtEditContextImageItemClass, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextImageAlignLeft, THtEditContextImageItemClassOf<THtEditContextImageAlignLeft>,
                   THtEditContextImageItem)
HT_IMPLEMENT_CLASS(THtEditContextImageAlignRight, THtEditContextImageItemClassOf<THtEditContextImageAlignRight>,
                   THtEditContextImageItem)
HT_IMPLEMENT_CLASS(THtEditContextImageAlignInline, THtEditContextImageItemClassOf<THtEditContextImageAlignInline>,
                   THtEditContextImageItem)
HT_IMPLEMENT_CLASS(THtEditContextImageAlignClear, THtEditContextImageItemClassOf<THtEditContextImageAlignClear>,
                   THtEditContextImageItem)
using THtEditContextLinkClassImpl = THtEditContextItemClassOf<THtEditContextLink, THtEditContextLinkClass>;
// The link's class function goes through a named alias for the same reason: its template has two
// arguments.
HT_IMPLEMENT_CLASS(THtEditContextLink, THtEditContextLinkClassImpl, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexSup, THtEditContextHTMLItemClassOf<THtEditContexSup>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContexSub, THtEditContextHTMLItemClassOf<THtEditContexSub>, THtEditContextHTMLItem)
HT_IMPLEMENT_CLASS(THtEditContextSymbol, THtEditContextHTMLItemClassOf<THtEditContextSymbol>, THtEditContextHTMLItem)

String CSSUrl(const String& Url) {
  // Characters that would end or break a quoted CSS url are percent-encoded, so a'b becomes
  // url('a%27b'). A percent sign passes unchanged, which keeps a URL that is already encoded as it
  // was.
  String r = u"url('";
  // Seven is the five characters of the opening url(' plus the two of the closing ').
  r.reserve(Url.size() + 7);
  for (Char c : Url) {
    switch (c) {
      case u'\'': case u'"': case u'(': case u')': case u'\\': case u'\n': case u'\r': case u'\f': case 0: {
        static constexpr char kHex[] = "0123456789ABCDEF";
        r += u'%';
        // The listed characters are all below 0x80, so the shifted value stays inside the table: a
        // backslash, 0x5C, gives 5 and C. A character above 0xFF added to the cases would index
        // past the end.
        r += static_cast<Char>(kHex[c >> 4]);
        r += static_cast<Char>(kHex[c & 15]);
        break;
      }
      default: r += c;
    }
  }
  return r + u"')";
}

// A surrogate pair is joined into one value: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. An unpaired surrogate is returned as it stands, and an empty string gives 0.
uint32_t FirstCodePoint(const String& S) {
  if (S.empty()) return 0;
  const Char hi = S[0];
  if (hi >= 0xD800 && hi <= 0xDBFF && S.size() > 1 && S[1] >= 0xDC00 && S[1] <= 0xDFFF)
    return 0x10000 + ((static_cast<uint32_t>(hi) - 0xD800) << 10) + (static_cast<uint32_t>(S[1]) - 0xDC00);
  return hi;
}

namespace {

const THtmlEditor* EditorOf(const TObject* E) { return ObjectAs<THtmlEditor>(E); }

bool ReplacedAt(TElement* E) { return E && E->IsReplacedElement(); }

// The picture of the image icons (a blue square, a white mountain, a
// yellow sun) at horizontal offset X, and grey text lines.
String IconPicture(int X) {
  return Format(u"<g transform=\"translate(%d,0)\"><rect width=\"200\" height=\"200\" rx=\"24\" fill=\"#2196F3\"/>"
                u"<path fill=\"#FAFAFA\" d=\"M20,180 l60,-80 l40,50 l30,-30 l50,60 z\"/>"
                u"<circle fill=\"#FFC107\" cx=\"150\" cy=\"55\" r=\"22\"/></g>",
                {X});
}
String IconLine(int X1, int X2, int Y) {
  return Format(u"<path stroke=\"#808D8B\" stroke-width=\"28\" d=\"M%d,%d H%d\"/>", {X1, Y, X2});
}
String IconFullLines() { return IconLine(0, 512, 260) + IconLine(0, 512, 320) + IconLine(0, 512, 380); }
String IconShortLines(int X1, int X2) {
  return IconLine(X1, X2, 20) + IconLine(X1, X2, 75) + IconLine(X1, X2, 130) + IconLine(X1, X2, 185);
}

// The string is a function-local static, built on first use and alive until the program ends. The
// Placement records take its c_str(), which would dangle if this returned a temporary.
const String& LeftIcon() {
  static const String s = IconPicture(0) + IconShortLines(240, 512) + IconFullLines();
  return s;
}
const String& RightIcon() {
  // 312 + 200 = 512 puts the picture flush with the right edge; the lines end at 272 and leave a
  // gap of 40, as in the left icon.
  static const String s = IconPicture(312) + IconShortLines(0, 272) + IconFullLines();
  return s;
}
const String& InlineIcon() {
  // The picture spans 156 to 356 and is centred in 512, with text on both sides at a gap of 28.
  static const String s = IconPicture(156) + IconShortLines(0, 128) + IconShortLines(384, 512) + IconFullLines();
  return s;
}
const String& ClearIcon() {
  static const String s = IconPicture(0) + IconFullLines();
  return s;
}

TFloat FloatOf(TElement* E) { return StyleFloat(E->BaseStyle()); }
// An element without a base style is taken as inline, and by ClearNone as having no clear.
TDisplayStyle DisplayOf(TElement* E) { return E->BaseStyle() ? E->BaseStyle()->Display() : dsInline; }
bool ClearNone(TElement* E) { return !E->BaseStyle() || E->BaseStyle()->Clear == 0; }

}  // namespace

// --- image items -------------------------------------------------------------------

bool THtEditContextImageItemClass::IsApplicable(const TObject* E, bool) const {
  // Applies to img and svg elements only, which is narrower than the replaced-element test used on
  // click. The collapse argument is ignored.
  const THtmlEditor* ed = EditorOf(E);
  if (!ed || !ed->Current()) return false;
  const String& tag = ed->Current()->Tag();
  if (tag != u"img" && tag != u"svg") return false;
  const TDocSelection* sel = ed->Selection();
  // A missing selection object counts as an empty selection; a real selection hides the image
  // buttons.
  return !sel || sel->Empty();
}

TElement* THtEditContextImageItem::ReplacedCurrent() const {
  THtmlEditor* ed = Editor();
  TElement* cur = ed ? ed->Current() : nullptr;
  return ReplacedAt(cur) ? cur : nullptr;
}

String THtEditContextImageItem::Render() {
  const TPlacement& p = Placement();
  Id = p.Id;
  return u"<div id=\"" + Id +
         u"\" class=\"ecbutton fade\" style=\"width:20px\"><svg viewBox=\"0 -60 512 452\" "
         u"shape-rendering=\"crispEdges\" width=\"18\" height=\"18\" style=\"position: absolute; atop: 1px\">" +
         p.Icon + u"</svg></div>";
}

void THtEditContextImageItem::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  // Without a replaced element at the caret the state left by the base refresh stands.
  if (TElement* e = ReplacedCurrent()) SetActive(Matches(e));
}

void THtEditContextImageItem::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  TElement* e = ReplacedCurrent();
  if (!e) return;
  const TPlacement& p = Placement();
  // The inline and block placements set only display, so an earlier float has to go first, or the
  // element would stay floated and Matches would not hold. Left and right write float themselves
  // and need no removal.
  if (p.RemovesFloat) e->ClearCSS(u"float", true);
  e->AddCSS(p.AddCSS, true);
  // The old align attribute can float an image by itself in HTML, so it is blanked to leave the
  // placement to the CSS.
  e->SetAttribute(u"align", String());
  // Editor() needs no test here, because ReplacedCurrent returns an element only when there is an
  // editor.
  Editor()->Refresh(true);
}

const THtEditContextImageItem::TPlacement& THtEditContextImageAlignLeft::Placement() const {
  static const TPlacement p{u"imageleft", LeftIcon().c_str(), u"float:left", false};
  return p;
}
// An image that also has a clear is not shown as plainly floated, so the left button stays unlit
// for it. The right button applies the same rule.
bool THtEditContextImageAlignLeft::Matches(TElement* E) const { return FloatOf(E) == fLeft && ClearNone(E); }

const THtEditContextImageItem::TPlacement& THtEditContextImageAlignRight::Placement() const {
  static const TPlacement p{u"imageright", RightIcon().c_str(), u"float:right", false};
  return p;
}
bool THtEditContextImageAlignRight::Matches(TElement* E) const { return FloatOf(E) == fRight && ClearNone(E); }

const THtEditContextImageItem::TPlacement& THtEditContextImageAlignInline::Placement() const {
  static const TPlacement p{u"imageinline", InlineIcon().c_str(), u"display: inline", true};
  return p;
}
bool THtEditContextImageAlignInline::Matches(TElement* E) const {
  // Inline-block counts as inline too, since such an image also sits in the text line.
  const TDisplayStyle d = DisplayOf(E);
  return FloatOf(E) == fNone && (d == dsInline || d == dsInlineBlock);
}

const THtEditContextImageItem::TPlacement& THtEditContextImageAlignClear::Placement() const {
  static const TPlacement p{u"imageclear", ClearIcon().c_str(), u"display: block", true};
  return p;
}
bool THtEditContextImageAlignClear::Matches(TElement* E) const {
  return FloatOf(E) == fNone && DisplayOf(E) == dsBlock;
}

// --- link ------------------------------------------------------------------------------

bool THtEditContextLinkClass::IsApplicable(const TObject* E, bool) const {
  const THtmlEditor* ed = EditorOf(E);
  if (!ed || !ed->Doc()) return false;
  const TDocSelection* sel = ed->Selection();
  // Either a non-empty selection or a replaced element at the caret is enough; a bare caret in
  // text does not offer the button.
  if (sel && !sel->Empty()) return true;
  return ReplacedAt(ed->Current());
}

String THtEditContextLink::Render() {
  Id = u"link";
  return u"<div id=\"link\" class=\"ecbutton fade\" title=\"" + HtmlAttrEscape(Translate(u"Add or edit link")) +
         u"\"><svg viewBox=\"0 -70 469 400\" width=\"13\" height=\"13\"><g fill=\"windowtext\">"
         u"<path d=\"M200,90 l-90,0 a80,80 0 0 0 0,160 l90,0 l0,-40 l-90,0 a40,40 0 0 1 0,-80 l90,0 z\"/>"
         u"<path d=\"M269,90 l90,0 a80,80 0 0 1 0,160 l-90,0 l0,-40 l90,0 a40,40 0 0 0 0,-80 l-90,0 z\"/>"
         u"<path d=\"M150,150 h169 v40 h-169 z\"/></g></svg></div>";
}

void THtEditContextLink::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  if (!ed || !ed->Current()) return;
  // A link already around the caret is edited in place, so a new link is not nested inside it.
  if (auto* a = static_cast<TElement*>(ed->Current()->UpTo(u"a"))) {
    EditLink(a);
    return;
  }
  std::vector<String> values(3);
  if (!InputQuery(GetTranslation(u"Edit link"), {GetTranslation(u"URL:"), GetTranslation(u"Title:"),
                                                  GetTranslation(u"Target:")},
                  values))
    return;
  // The size is forced back to three so that the indexing below stays in range whatever the dialog
  // left in the vector.
  values.resize(3);
  NewLink(values[0], values[1], values[2]);
}

// Replaces what cannot survive as text, a null character or an unpaired surrogate, with U+FFFD. A
// valid pair is stepped over whole, so D83D DE00 stays and a lone D83D is replaced. One unit
// replaces one unit, so the length does not change.
String AsReadBack(String V) {
  for (size_t i = 0; i < V.size(); ++i) {
    const Char c = V[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < V.size() && V[i + 1] >= 0xDC00 && V[i + 1] <= 0xDFFF)
      ++i;
    else if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
      V[i] = 0xFFFD;
  }
  return V;
}

// Expects an editor, which OnClick has checked. The fields start with the link's present values,
// and cancelling leaves the link untouched.
void THtEditContextLink::EditLink(TElement* A) {
  THtmlEditor* ed = Editor();
  static const char16_t* const kNames[] = {u"href", u"title", u"target"};
  std::vector<String> values;
  for (const char16_t* n : kNames) values.push_back(A->GetAttribute(n));
  if (!InputQuery(GetTranslation(u"Edit link"), {GetTranslation(u"URL:"), GetTranslation(u"Title:"),
                                                  GetTranslation(u"Target:")},
                  values))
    return;
  values.resize(3);
  // New attributes change the link alone (a rule may read them): its block
  // is styled and laid out again, not the page.
  NoteStylesPendingAtCommand(*ed);
  // Must precede the SetAttribute calls, so that the undo state is taken with the old values.
  ed->DocChanged(A, eopOther, true);
  // Emptied fields are written as well, so clearing the title in the dialog clears it on the link.
  // NewLink differs and leaves out an empty title or target.
  for (int i = 0; i < 3; ++i) A->SetAttribute(kNames[i], AsReadBack(values[i]));
  RefreshChangedBlock(*ed, static_cast<TElement*>(A->NearestBlockParent()), true);
  if (ed->fOnAfterAction) ed->fOnAfterAction(ed, this);
}

void THtEditContextLink::NewLink(const String& Url, const String& Title, const String& Target) {
  THtmlEditor* ed = Editor();
  TDocSelection* sel = ed->Selection();
  if (!sel) return;
  // Attribute values go through the attribute escaper whatever the way in:
  // a double quote in a value must not end the attribute.
  String attrs = u"href=\"" + HtmlAttrEscape(Url) + u"\"";
  if (!Title.empty()) attrs += u" title=\"" + HtmlAttrEscape(Title) + u"\"";
  if (!Target.empty()) attrs += u" target=\"" + HtmlAttrEscape(Target) + u"\"";
  // From here on each way out has to enable the caret again, which is why the exits below go
  // through finish or repeat its calls.
  ed->DisableCaret();
  // Remembered before a word is selected, because the selection is then no longer empty. It tells
  // finish whether the selection was made here and should be cleared, or belongs to the user and
  // should stay.
  const bool wasEmpty = sel->Empty();
  TElement* cur = ed->Current();
  if (wasEmpty && ObjectAs<TImageElement>(cur)) {
    ed->DocChanged(cur->Parent(), eopOther, true);
    // When nothing was wrapped, the state DocChanged has just added is dropped, so the user gets
    // no undo step that changes nothing.
    if (!ed->WrapBlock(cur, u"a", attrs)) ed->History->DeleteLastState();
    ed->Refresh(true);
    ed->EnableCaret();
    ed->UpdateCaret();
    return;
  }
  auto finish = [&] {
    if (wasEmpty) sel->Clear();
    ed->EnableCaret();
    ed->UpdateCaret();
  };
  try {
    // With the caret inside a word and nothing selected, that word becomes the link text.
    if (wasEmpty) ed->SelectWordAtCursor();
    if (sel->Empty() && Url.empty()) {
      // A link whose text is its empty URL would be an invisible element no
      // one could click, select or edit again: nothing is inserted.
      finish();
      return;
    }
    // No word was found at the caret, so the URL itself becomes the visible text, escaped as text
    // here and as an attribute value in attrs.
    if (sel->Empty()) {
      ed->AddHTMLAtCursor(u"<a " + attrs + u">" + HtmlEscape(Url) + u"</a>");
    } else {
      ed->DocChanged(sel->TopElement(), eopOther, true);
      ed->TagSelection(u"a", attrs);
    }
    if (ed->fOnAfterAction) ed->fOnAfterAction(ed, this);
  } catch (...) {
    // The caret and the selection are restored before the exception travels on; otherwise the
    // editor would be left with its caret disabled.
    finish();
    throw;
  }
  finish();
}

// --- superscript and subscript ----------------------------------------------------

namespace {

// A script button shows whether the caret sits inside its tag.
void ShowInsideTag(THtEditContextHTMLItem* Item, StringView Tag) {
  // The state comes from the tags around the caret, while a click toggles by the text style's own
  // flags. Without an editor or a current element the state is left alone.
  THtmlEditor* ed = Item->Editor();
  if (ed && ed->Current()) Item->SetActive(ed->Current()->HasParentTag(Tag));
}

// The two scripts exclude each other: the other one goes off, then this
// one toggles.
void ToggleScript(THtmlEditor* Ed, bool Super) {
  if (!Ed) return;
  THtEditorTextStyle& ts = Ed->TextStyle;
  if (Super) {
    ts.SetSubscript(false);
    // The flag is read after the other script was switched off. From subscript, a click on
    // superscript ends with superscript alone; a second click leaves neither.
    ts.SetSuperScript(!ts.fSuperscript);
  } else {
    ts.SetSuperScript(false);
    ts.SetSubscript(!ts.fSubscript);
  }
}

}  // namespace

String THtEditContexSup::Render() {
  Id = u"sup";
  return u"<div id=\"sup\" class=\"ecbutton fade\">x<sup><b>2</b></sup></div>";
}

void THtEditContexSup::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  ShowInsideTag(this, u"sup");
}

void THtEditContexSup::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  // The editor may be null here; ToggleScript tests it.
  ToggleScript(Editor(), true);
}

String THtEditContexSub::Render() {
  Id = u"sub";
  return u"<div id=\"sub\" class=\"ecbutton fade\">x<sub><b>2</b></sub></div>";
}

void THtEditContexSub::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  ShowInsideTag(this, u"sub");
}

void THtEditContexSub::OnClick(TElement* Sender, TMouseButton Button, TShiftState Shift) {
  THtEditContextHTMLItem::OnClick(Sender, Button, Shift);
  ToggleScript(Editor(), false);
}

// --- symbols --------------------------------------------------------------------------

String THtEditContextSymbol::Render() {
  Id = u"symbol";
  return u"<div class=\"ecbutton fade\" id=\"symbol\" style=\"text-align: center; position: relative;\">"
         u"<div style=\"font-size: 18px; position: absolute; top: 1.5px; color: steelblue;\">&#8486;</div></div>";
}

void THtEditContextSymbol::OnClick(TElement*, TMouseButton, TShiftState) {
  THtmlEditor* ed = Editor();
  if (!ed) return;
  TOwned<THtCharMap> map(NewObject<THtCharMap>());
  // The dialog takes the editor's text font before it opens, so this has to come ahead of
  // ShowModal.
  map->TakeTextFont(ed);
  // Cancelling, or confirming without a symbol, inserts nothing.
  if (!map->ShowModal() || map->Symbol.empty()) return;
  // The symbol goes in as a decimal character reference, so U+03A9 is written as 937. Only the
  // first code point is used, and a surrogate pair becomes one reference instead of two invalid
  // ones. The family name sits in single quotes inside a double-quoted attribute, hence the
  // quoting helper.
  ed->AddHTMLAtCursor(u"<span style=\"font-family: '" + CSSQuotedFamily(map->SymbolFont) + u"';\">&#" +
                      IntToStr(static_cast<int64_t>(FirstCodePoint(map->Symbol))) + u";</span>");
}

void InsertItemsStartup() {
  // Registers two list classes that are not among the items implemented above, then the emoji
  // resources. A further class needs only another entry in this list.
  for (CHtEditContextItem c : std::initializer_list<CHtEditContextItem>{
           THtEditContextSmileList::StaticClass(), THtEditContextAlignList::StaticClass()})
    RegisterEditContextItemClass(c);
  RegisterEmojiResources();
}

}  // namespace ht
