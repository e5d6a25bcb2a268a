// Inline tags on the selection: wrapping selected characters in an inline
// element (splitting partly selected texts into up to three), and taking
// them out of one again while the unselected rest keeps the formatting.
#include <algorithm>
#include <vector>

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/localrefresh.h"
#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmlpars/attributes.h"
#include "htmlpars/serialize.h"
#include "htmlpars/treebuilder.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

struct TTagEquivalent {
  const char16_t* Tag;
  const char16_t* CountsAs;
};
constexpr TTagEquivalent kTagEquivalents[] = {{u"em", u"i"},     {u"cite", u"i"}, {u"strong", u"b"},
                                              {u"strike", u"s"}, {u"del", u"s"},  {u"ins", u"u"}};

StringView CanonicalTag(StringView Tag) {
  for (const TTagEquivalent& e : kTagEquivalents)
    if (SameText(Tag, e.Tag)) return e.CountsAs;
  return Tag;
}

bool DisplayedInline(TElement* E) {
  return E && E->FStyle && (E->FStyle->Display() == dsInline || E->FStyle->Display() == dsInlineBlock);
}

// Row groups, rows and columns hold cells, not text: an inline element
// there would move out in front of the table when the page is read again.
// A cell holds text like any block.
bool HoldsOnlyTableParts(THtNode* N) { return !IsNotTablePart(N) && N->Tag() != u"td" && N->Tag() != u"th"; }

String AttributeTextOf(THtNode* N) {
  return N->Attributes() && N->Attributes()->Count > 0 ? AsString(*N->Attributes()) : String();
}

bool IsAsciiLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

// A name a start tag can carry.
bool ValidTagName(const String& Tag) {
  if (Tag.empty() || !IsAsciiLetter(Tag[0])) return false;
  return std::all_of(Tag.begin(), Tag.end(), [](Char c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':';
  });
}

// The first declaration of the style attribute in Attributes, split at its
// first colon (PropValue keeps any further declarations). False for text
// that holds no attribute.
bool ReadStyleDeclaration(const String& Attributes, String& PropName, String& PropValue) {
  PropName.clear();
  PropValue.clear();
  if (IsBlank(Attributes)) return true;
  TOwned<THtmlNode> scratch = MakeOwned<THtmlNode>(u"span");
  scratch->ParseAttributes(Attributes);
  if (!scratch->Attributes() || scratch->Attributes()->Count == 0) return false;
  const String style = scratch->GetAttribute(u"style");
  const size_t colon = style.find(u':');
  if (colon == String::npos) return true;
  PropName = Trim(style.substr(0, colon));
  PropValue = Trim(style.substr(colon + 1));
  return true;
}

// Moves W's content into W's parent in its place and frees W. A child
// whose formatting tag an ancestor already has is unwrapped too. Nothing
// is dropped: the children hold selected text.
void UnwrapInPlace(TElement* W) {
  TElement* parent = W->Parent();
  TElement* after = W;
  while (W->Count() > 0) {
    TElement* child = W->GetChild(0);
    parent->InsertAfter(after, child);
    after = child;
  }
  parent->DeleteChild(W);
  for (TElement* c = parent->GetChild(0); c;) {
    TElement* next = c->Next();
    if (!c->IsText() && IsFormattingTag(c->Tag()))
      for (TElement* a = parent; a; a = a->Parent())
        if (a->Tag() == c->Tag()) {
          c->MoveChildrentoParent(true);
          parent->DeleteChild(c);
          break;
        }
    c = next;
  }
}

}  // namespace

String StyleAttributeText(const String& Declarations) {
  return u"style=\"" + HtmlAttrEscape(Declarations) + u"\"";
}

String CSSQuotedName(const String& Name) {
  String r = u"'";
  for (Char c : Name) {
    if (c == u'\'' || c == u'\\')
      r += u'\\';
    else if (c == u'\n' || c == u'\r' || c == u'\f') {
      r += u"\\a ";
      continue;
    }
    r += c;
  }
  return r + u"'";
}

bool THtmlEditor::SameInlineTag(const String& A, const String& B) { return SameText(CanonicalTag(A), CanonicalTag(B)); }

bool THtmlEditor::SameTagAndAttributes(THtNode* Node, const String& Tag, const String& Attributes) {
  return Node && SameText(Node->Tag(), Tag) && AttributeTextOf(Node) == Attributes;
}

// --- wrapping ---

namespace {

// A link never goes inside another: the HTML reader closes the outer one
// where the inner begins, so the saved page would not read back.
bool LinkInLink(const TElement* Target, const String& Tag) { return SameText(Tag, u"a") && Target->UpTo(u"a"); }

// Text of the document's head (its title, a style), even where a broken
// page put the head inside the body: no inline element goes there, as the
// reader would move it out or read it as text.
bool InHeadContent(TElement* E) {
  for (TElement* p = E->Parent(); p; p = p->Parent())
    if (p->Tag() == u"head" || IsHeadTag(p->Tag())) return true;
  return false;
}

// Puts Wrapper in Target's place and Target inside it. The wrapper takes a
// place between the target and its predecessor; the target keeps its own
// index (appended to the empty wrapper it would be numbered after the
// wrapper's, past what follows), so the order stays right without
// renumbering the document for every wrapped element.
void WrapInPlace(TElement* Target, TElement* Wrapper) {
  Target->Parent()->InsertBefore(Target, Wrapper);
  const int64_t index = Target->Index;
  Wrapper->Add(Target);
  Target->Index = index;
}

// The links inside an element a link is to wrap give way to their
// content, as a pasted link that would land in a link gives way to its
// text: the reader would close the outer link where an inner one begins
// (inside an equation too), so the saved page would not read back.
void DropLinksInside(TElement* E) {
  std::vector<TElement*> links;
  THtNode* last = E->Last();
  THtNode* end = (last ? last : E)->NextNode();
  for (THtNode* n = E->NextNode(); n && n != end; n = n->NextNode())
    if (auto* a = ObjectAs<TElement>(n); a && SameText(a->Tag(), u"a")) links.push_back(a);
  for (TElement* a : links) {
    TElement* parent = a->Parent();
    a->MoveChildrentoParent(true);
    parent->DeleteChild(a);
  }
}

}  // namespace

TTextElement* THtmlEditor::WrapbyTag(TTextElement* T, const String& Tag, const String& Attributes,
                                     const String& PropName, const String& PropValue, int FromChar, int ToChar) {
  try {
    // Text a style sheet generates is made anew with its block's layout.
    if (!T || !T->Parent() || !FDoc || InHeadContent(T) || InGeneratedContent(T)) return T;
    const String full = T->Text();
    const int len = static_cast<int>(full.size());
    int first = T->FirstChar();
    int last = T->LastChar();
    // A text without runs counts from its first character to its last.
    if (first < 1 || first > len) first = 1;
    if (last < first || last > len) last = len;
    FromChar = std::max(FromChar, first);
    ToChar = std::min(ToChar, len);
    if (ToChar < FromChar) return T;
    bool whole = FromChar <= first && ToChar >= last;
    // Already wrapped.
    if (PropName.empty()) {
      for (TElement* a = T->Parent(); DisplayedInline(a); a = a->Parent())
        if (SameTagAndAttributes(a, Tag, Attributes)) return T;
    } else if (whole) {
      for (TElement* a = T->Parent(); DisplayedInline(a) && a->Count() == 1; a = a->Parent())
        if (a->Tag() == Tag && a->SelfStyleSheet && !a->SelfStyleSheet->ValuebyName(PropName).empty()) {
          a->AddCSS(PropName + u":" + PropValue, true);
          return T;
        }
    }
    TElement* target = T;
    if (T->Parent()->Tag() == u"xtemplate" && T->Parent()->Parent()) {
      target = T->Parent();
      whole = true;
    }
    TElement* parent = target->Parent();
    // Text a row holds (a broken page) stays unwrapped.
    if (!SchemaAllows(parent, Tag) || LinkInLink(target, Tag) || HoldsOnlyTableParts(parent)) return T;
    TElement* wrapper = FDoc->CreateElement(Tag);
    WrapInPlace(target, wrapper);
    if (!Attributes.empty()) wrapper->ParseAttributes(Attributes);
    if (whole) return T;
    // The pieces are laid out as single no-break spaces first, so that
    // each gets its runs before its text decides which of its spaces stay.
    const String s = full.substr(static_cast<size_t>(first - 1));
    const int from = FromChar - (first - 1), to = ToChar - (first - 1);
    T->SetAndPrepareContent(u"\u00A0");
    TTextElement* before = from > 1 ? AddTextElement(wrapper, nullptr, u"\u00A0") : nullptr;
    TTextElement* after = to < static_cast<int>(s.size()) ? AddTextElement(nullptr, wrapper, u"\u00A0") : nullptr;
    if (TElement* block = TOneBlockChange::Block(); block && InDocument(T, block)) {
      RefreshChangedBlock(*this, block, false);
    } else {
      FDoc->RecalcIndexes();
      FDoc->RecalcStyles();
      FDoc->Recalc();
    }
    T->SetAndPrepareContent(s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
    if (before) before->SetAndPrepareContent(s.substr(0, static_cast<size_t>(from - 1)));
    if (after) after->SetAndPrepareContent(s.substr(static_cast<size_t>(to)));
    return after ? after : T;
  } catch (Exception& e) {
    e.SetMessage(u"WrapbyTag: " + e.Message());
    throw;
  }
}

TElement* THtmlEditor::WrapBlock(TElement* BL, const String& Tag, const String& Attributes) {
  if (!BL || !BL->Parent() || !FDoc || !SchemaAllows(BL->Parent(), Tag) || LinkInLink(BL, Tag)) return nullptr;
  // Cells, rows and list items stand only in their table or list: a wrapper
  // around one would not read back.
  if (!IsNotTablePart(BL) || BL->Tag() == u"li" || BL->Tag() == u"dt" || BL->Tag() == u"dd") return nullptr;
  if (SameText(Tag, u"a")) DropLinksInside(BL);
  TElement* e = NewObject<TElement>();
  e->SetTag(Tag);
  WrapInPlace(BL, e);
  if (!Attributes.empty()) e->ParseAttributes(Attributes);
  return e;
}

void THtmlEditor::TagSelection(const String& Tag, const String& Attributes) {
  try {
    TDocSelection* sel = Selection();
    if (!sel || !ValidTagName(Tag)) return;
    String propName, propValue;
    if (!ReadStyleDeclaration(Attributes, propName, propValue)) return;
    if (sel->CellMode) {
      static const char16_t* const kCellTags[] = {u"span", u"font", u"b", u"i", u"u", u"s"};
      if (std::find_if(std::begin(kCellTags), std::end(kCellTags), [&](const char16_t* t) { return Tag == t; }) !=
          std::end(kCellTags)) {
        String css = propName.empty() ? String() : propName + u": " + propValue + u";";
        if (Tag == u"b") css += u"font-weight: bold;";
        if (Tag == u"u") css += u"text-decoration: underline;";
        if (Tag == u"i") css += u"font-style: italic;";
        if (Tag == u"s") css += u"text-decoration: line-through;";
        SetCellsCSS(css);
        SetModified(true);
        Refresh(false);
        Repaint();
        UpdateCaret();
        return;
      }
    }
    NoteStylesPendingAtCommand(*this);
    // The caret and the selection are kept from before the block the
    // change stays in (see LinearOrigin): wrapping frees nothing there.
    TElement* from = sel->Empty() ? nullptr : BlockHolding(sel->RealStartElement(), sel->RealEndElement());
    if (from && fCurrent && fCurrent != from && !fCurrent->HasAsParent(from)) from = nullptr;
    from = LinearOrigin(from);
    SaveCaret(from);
    sel->ShrinktoText();
    if (sel->Empty()) return;
    sel->SaveSelection(from);
    TElement* rs = sel->RealStartElement();
    TElement* re = sel->RealEndElement();
    const int sp = sel->RealStartPos();
    int ep = sel->RealEndPos();
    // An end in generated text stands at the content beside it: after its
    // host's own content (::after), before it (::before).
    while (re && InGeneratedContent(re)) {
      TElement* host = re;
      while (TElement* p = host->Parent()) {
        const bool after = p->After == host;
        if (after || p->Before == host) {
          // The host's deepest last child, or the host itself for ::before.
          auto* deep = after ? static_cast<TElement*>(p->Last()) : nullptr;
          if (!deep) deep = p;
          re = deep != p && deep->IsLineElement() ? deep : deep->PreviousLineElement();
          break;
        }
        host = p;
      }
      if (!host->Parent()) re = nullptr;
      auto* t = ObjectAs<TTextElement>(re);
      ep = t ? t->LastChar() + 1 : 2;
    }
    if (!re || re->Index < rs->Index) return;
    TElement* block = BlockHolding(rs, re);
    const TOneBlockChange scope(block);
    for (TElement* e = rs; e && e->Index <= re->Index;) {
      TElement* next = e->NextLineElement();
      auto* t = ObjectAs<TTextElement>(e);
      if (t) t->TextFlags.Exclude(tfTextPrepared);
      const int from = e == rs ? sp : 1;
      const int to = e == re ? ep - 1 : (t ? t->LastChar() : 1);
      if (to >= from) {
        if (t && !t->IsLineBreak())
          WrapbyTag(t, Tag, Attributes, propName, propValue, from, to);
        else if (!t)
          WrapBlock(e, Tag, Attributes);
      }
      if (e == re) break;
      e = next;
    }
    SetModified(true);
    if (block)
      RefreshChangedBlock(*this, block, false);
    else
      Refresh(false);
    RestoreCaret();
    sel->RestoreSelection();
    Repaint();
    UpdateCaret();
  } catch (Exception& e) {
    e.SetMessage(u"TagSelection: " + e.Message());
    throw;
  }
}

// --- unwrapping ---

void THtmlEditor::UnwrapForText(TTextElement* T, TElement* W, TElementList* Handled) {
  if (!T || !W || !W->Parent()) return;
  const String attrs = AttributeTextOf(W);
  const String tag = W->Tag();
  W->SetTag(u"-");
  std::vector<TElement*> inside;
  for (TElement* e = W->NextElement(); e && InDocument(e, W); e = e->NextElement())
    if (e != T) inside.push_back(e);
  for (TElement* e : inside) {
    if (Handled && Handled->IndexOf(e) >= 0) {
      Handled->RemoveItem(e);
      continue;
    }
    auto* t = ObjectAs<TTextElement>(e);
    if (t && !t->IsLineBreak())
      WrapbyTag(t, tag, attrs, String(), String(), 1, static_cast<int>(t->Text().size()));
  }
  UnwrapInPlace(W);
  SetModified(true);
}

void THtmlEditor::RemoveInlineTag(TTextElement* T, const String& Tag, const String& Attributes) {
  if (!T) return;
  for (TElement* w = T->Parent(); DisplayedInline(w); w = w->Parent())
    if (SameInlineTag(w->Tag(), Tag) && AttributeTextOf(w) == Attributes) {
      UnwrapForText(T, w, nullptr);
      return;
    }
}

namespace {

// The style a span carries instead of Tag, and the declaration that
// overrides Tag's formatting when it comes from a style sheet.
const char16_t* SpanStyleFor(const String& Tag) {
  if (Tag == u"u") return u"text-decoration: underline";
  if (Tag == u"b") return u"font-weight: bold";
  if (Tag == u"i") return u"font-style: italic";
  return u"";
}

bool OverrideFor(const String& Tag, String& Name, String& Value) {
  if (Tag == u"b") {
    Name = u"font-weight";
    Value = u"normal";
  } else if (Tag == u"i") {
    Name = u"font-style";
    Value = u"normal";
  } else if (Tag == u"u" || Tag == u"s") {
    Name = u"text-decoration";
    Value = u"none";
  } else {
    return false;
  }
  return true;
}

}  // namespace

void THtmlEditor::UntagSelection(const String& Tag, const String& Attributes) {
  TDocSelection* sel = Selection();
  if (!sel || sel->Empty() || !ValidTagName(Tag)) return;
  String propName, propValue;
  if (!ReadStyleDeclaration(Attributes, propName, propValue)) return;
  if (sel->CellMode && (Tag == u"span" || Tag == u"font" || Tag == u"b" || Tag == u"i" || Tag == u"u" || Tag == u"s")) {
    const String prop = Tag == u"b"                 ? String(u"font-weight")
                        : Tag == u"u" || Tag == u"s" ? String(u"text-decoration")
                        : Tag == u"i"               ? String(u"font-style")
                                                    : propName;
    ClearCellsCSS(prop);
    SetModified(true);
    Refresh(false);
    Repaint();
    UpdateCaret();
    return;
  }
  TElement* rs = sel->RealStartElement();
  TElement* re = sel->RealEndElement();
  // Within one block the change stays there: it alone is refreshed, and
  // the caret and the selection are kept from before it (see
  // LinearOrigin); unwrapping frees only wrappers inside it.
  TElement* block = BlockHolding(rs, re);
  if (block && fCurrent && fCurrent != block && !fCurrent->HasAsParent(block)) block = nullptr;
  const TOneBlockChange scope(block);
  TElement* from = LinearOrigin(block);
  SaveCaret(from);
  sel->SaveSelection(from);
  const String spanStyle = SpanStyleFor(Tag);
  bool atStart = true, atEnd = true;
  const int sp = sel->RealStartPos();
  int ep = sel->RealEndPos();
  TElementList work(false);
  for (TElement* e = rs; e; e = e->NextElement()) {
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && !t->Text().empty()) work.Add(t);
    if (e == re) break;
  }
  while (work.Count() > 0) {
    auto* t = static_cast<TTextElement*>(work.GetElement(0));
    TElement* w = nullptr;
    for (TElement* a = t->Parent(); DisplayedInline(a); a = a->Parent()) {
      if (SameInlineTag(a->Tag(), Tag) && AttributeTextOf(a) == Attributes) {
        w = a;
        break;
      }
      if (a->Tag() == u"span" && a->Attributes() && a->Attributes()->Count > 0 &&
          a->GetAttribute(u"style") == spanStyle) {
        if (!spanStyle.empty()) w = a;
        break;
      }
    }
    const int from = t == rs ? sp : 1;
    const int to = t == re ? ep - 1 : static_cast<int>(t->Text().size());
    work.RemoveItem(t);
    if (w) {
      if (to >= from) UnwrapForText(t, w, &work);
      continue;
    }
    String n, v;
    if (to >= from && OverrideFor(Tag, n, v))
      WrapbyTag(t, u"span", StyleAttributeText(n + u":" + v), n, v, from, to);
    if (t == rs) atStart = false;
    if (t == re) atEnd = false;
  }
  // The unselected ends of the first and last texts left the wrapper with
  // them: they take it again.
  auto refresh = [&] {
    if (block) {
      RefreshChangedBlock(*this, block, false);
      return;
    }
    FDoc->RecalcIndexes();
    FDoc->RecalcStyles();
    FDoc->Recalc();
  };
  refresh();
  TElement* end = re;
  auto* st = ObjectAs<TTextElement>(rs);
  if (st && sp > 1 && atStart) {
    TTextElement* rest = WrapbyTag(st, Tag, Attributes, String(), String(), 1, sp - 1);
    refresh();
    if (rs == re && rest != st) {
      end = rest;
      ep -= sp - 1;
    }
  }
  auto* et = ObjectAs<TTextElement>(end);
  if (et && atEnd && ep <= static_cast<int>(et->Text().size()))
    WrapbyTag(et, Tag, Attributes, String(), String(), ep, static_cast<int>(et->Text().size()));
  SetModified(true);
  if (block)
    RefreshChangedBlock(*this, block, true);
  else
    Refresh(true);
  sel->RestoreSelection();
  Repaint();
  RestoreCaret();
}

}  // namespace ht
