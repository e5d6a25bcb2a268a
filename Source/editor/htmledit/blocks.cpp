// Block splitting and element insertion at the caret: text splits, rules,
// footnotes and images. Every insertion asks the editing schema first and
// leaves the document untouched when it refuses.
#include <algorithm>
#include <vector>

#include "editor/htmledit/blocktree.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/localrefresh.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmldraw/table/tableelements.h"
#include "htmlpars/serialize.h"
#include "htutils/textfile.h"

namespace ht {

namespace {

// The image type of a data URL, read from the bytes; "bitmap" for bytes of
// no known format.
String DetectImageFormat(const THtBytes& B) {
  auto starts = [&](std::initializer_list<uint8_t> sig) {
    if (B.size() < sig.size()) return false;
    size_t i = 0;
    for (uint8_t c : sig)
      if (static_cast<uint8_t>(B[i++]) != c) return false;
    return true;
  };
  if (starts({0x89, 'P', 'N', 'G'})) return u"png";
  if (starts({0xFF, 0xD8, 0xFF})) return u"jpeg";
  if (starts({'G', 'I', 'F', '8'})) return u"gif";
  if (starts({'B', 'M'})) return u"bmp";
  const std::string head(reinterpret_cast<const char*>(B.data()), std::min<size_t>(B.size(), 256));
  if (head.find("<svg") != std::string::npos) return u"svg+xml";
  return u"bitmap";
}

}  // namespace

void THtmlEditor::SplitTextElement(TTextElement* T, int CharPos, TTextElement*& Before, TTextElement*& After) {
  Before = nullptr;
  After = nullptr;
  if (!T || !FDoc) return;
  String s = T->Text();
  const int first = std::max(1, T->FirstChar());
  if (first > 1) {
    // Characters no run shows before the first are dropped.
    s.erase(0, static_cast<size_t>(std::min<int>(first - 1, static_cast<int>(s.size()))));
    CharPos -= first - 1;
  }
  if (CharPos <= 1) {
    After = T;
    return;
  }
  if (CharPos > static_cast<int>(s.size())) {
    Before = T;
    if (first > 1) {
      T->SetAndPrepareContent(s);
      // A caret in the text stays after the same characters.
      if (fCurrent == T) Caret.CurrentChar = std::max(1, Caret.CurrentChar - (first - 1));
    }
    return;
  }
  String tail = s.substr(static_cast<size_t>(CharPos - 1));
  if (!tail.empty() && tail.front() == u' ') tail.front() = kPlaceholderChar;
  T->SetAndPrepareContent(s.substr(0, static_cast<size_t>(CharPos - 1)));
  auto* n = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
  T->Parent()->InsertAfter(T, n);
  n->SetContent(tail);
  Before = T;
  After = n;
  SetModified(true);
}

bool THtmlEditor::InsertElementTo(TElement* Element, TElement* InsertTo, int CharPos, bool& MoveCaret) {
  MoveCaret = false;
  if (!Element || !InsertTo || !InsertTo->Parent() || !FDoc) return false;
  if (!Element->Tag().empty() && !SchemaAllows(InsertTo->Parent(), Element->Tag())) return false;
  TElement* top = Element->Parent() ? InsertTo->CommonParentWith(Element) : InsertTo->Parent();
  DocChanged(top ? top : InsertTo->Parent(), eopOther, true);
  auto* t = ObjectAs<TTextElement>(InsertTo);
  if (t && !t->IsLineBreak() && CharPos < 2) {
    InsertTo->Parent()->InsertBefore(InsertTo, Element);
  } else if (t && !t->IsLineBreak() && CharPos <= t->LastChar()) {
    TTextElement *before = nullptr, *after = nullptr;
    SplitTextElement(t, CharPos, before, after);
    if (before)
      InsertTo->Parent()->InsertAfter(before, Element);
    else
      InsertTo->Parent()->InsertBefore(InsertTo, Element);
    MoveCaret = true;
  } else {
    InsertTo->Parent()->InsertAfter(InsertTo, Element);
    MoveCaret = true;
  }
  FDoc->NeedRecalc = true;
  return true;
}

TElement* THtmlEditor::InsertFootnote(const String& Footnote) {
  if (!FDoc || !CanEdit()) return nullptr;
  if (DropStaleCaret()) return nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !CanEditElement(fCurrent)) return nullptr;
  TElement* span = FDoc->CreateElement(u"span");
  TOwned<TElement> guard(span);
  span->SetAttribute(u"style", u"float:footnote");
  // With a selection the note goes at its end.
  TElement* at = fCurrent;
  int pos = Caret.CurrentChar;
  if (TDocSelection* sel = FDoc->Selection; sel && !sel->Empty() && sel->RealEndElement() &&
                                            CanEditElement(sel->RealEndElement())) {
    at = sel->RealEndElement();
    pos = sel->RealEndPos();
  }
  bool move = false;
  if (!InsertElementTo(span, at, pos, move)) return nullptr;
  guard.release();
  span->InsertHTML(HtmlEscape(Footnote));
  Refresh(true);
  return span;
}

void THtmlEditor::SplitBlocktoRoot(TTextElement* T, int CharPos) {
  if (!T || !FDoc || !CanEdit() || !T->Parent()) return;
  TElement* body = FDoc->Body();
  std::vector<TElement*> ancestors;  // innermost first
  TElement* root = nullptr;
  for (TElement* e = T->Parent(); e && !root; e = e->Parent()) {
    const String& tag = e->Tag();
    if (e == body || tag == u"td" || tag == u"th" || tag == u"tr" || tag == u"table")
      root = e;
    else
      ancestors.push_back(e);
  }
  // A row or a table holds no paragraph of its own.
  if (!root || root->Tag() == u"tr" || root->Tag() == u"table" || !SchemaAllows(root, u"p") ||
      InParagraph(root))
    return;
  DocChanged(root, eopOther, true);
  TTextElement *first = nullptr, *second = nullptr;
  SplitTextElement(T, CharPos, first, second);
  // Copies of the ancestors, outermost first, each the first child of the
  // one before; what followed an ancestor follows its copy.
  TElement* copy = nullptr;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    TElement* a = *it;
    TElement* c = FDoc->CreateElement(a->Tag());
    c->CopyAttributesFrom(a);
    if (!copy) {
      a->Parent()->InsertAfter(a, c);
    } else {
      copy->InsertAfter(nullptr, c);
      TElement* after = c;
      for (TElement* n = a->Next(); n;) {
        TElement* next = n->Next();
        copy->InsertAfter(after, n);
        after = n;
        n = next;
      }
    }
    copy = c;
  }
  if (copy)
    for (TElement* n = first ? first->Next() : second; n;) {
      TElement* next = n->Next();
      copy->Add(n);
      n = next;
    }
  TElement* top = first ? first : second;
  while (top->Parent() != root) top = top->Parent();
  TElement* p = FDoc->CreateElement(u"p");
  if (first)
    root->InsertAfter(top, p);
  else
    root->InsertBefore(top, p);
  auto* ph = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
  p->Add(ph);
  ph->SetContent(u"\u00A0");
  SetModified(true);
  fCurrent = ph;
  Caret.CurrentChar = 1;
  Refresh(true);
  CarettoElement(ph, 1, true, false);
}

TElement* THtmlEditor::AddHR() {
  if (!FDoc || !CanEdit()) return nullptr;
  if (DropStaleCaret()) return nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent) {
    TElement* body = FDoc->Body();
    if (!SchemaAllows(body, u"hr")) return nullptr;
    DocChanged(body, eopOther, true);
    TElement* hr = body->Add(FDoc->CreateElement(u"hr"));
    SetModified(true);
    Refresh(true);
    return hr;
  }
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (t && !t->IsLineBreak() && Caret.CurrentChar > t->FirstChar() && Caret.CurrentChar <= t->LastChar()) {
    // A paragraph cannot hold a rule: it is split and the rule goes
    // between its halves.
    if (auto* p = static_cast<TElement*>(t->UpTo(u"p")); p && p != t) {
      if (!p->Parent() || p == FDoc->Body() || !SchemaAllows(p->Parent(), u"hr")) return nullptr;
      DocChanged(p->Parent(), eopOther, true);
      TTextElement *before = nullptr, *after = nullptr;
      SplitTextElement(t, Caret.CurrentChar, before, after);
      TElement *first = nullptr, *second = nullptr;
      if (!after || !SplitInlineAncestors(u"p", after, first, second, false) || !second) return nullptr;
      TElement* hr = p->Parent()->InsertBefore(second, FDoc->CreateElement(u"hr"));
      fCurrent = after;
      Caret.CurrentChar = 1;
      SetModified(true);
      // Styled and laid out at once: the next key (Enter) asks the new
      // paragraph half whether it is a block.
      Refresh(true);
      return hr;
    }
    if (!SchemaAllows(t->Parent(), u"hr")) return nullptr;
    // Called on its own, the rule must be undoable too.
    DocChanged(t->Parent(), eopOther, true);
    TTextElement *before = nullptr, *after = nullptr;
    SplitTextElement(t, Caret.CurrentChar, before, after);
    TElement* hr = t->Parent()->InsertAfter(t, FDoc->CreateElement(u"hr"));
    if (after) {
      fCurrent = after;
      Caret.CurrentChar = 1;
    }
    SetModified(true);
    Refresh(true);
    return hr;
  }
  // Climb to the outermost inline ancestor the caret element starts.
  TElement* climbed = fCurrent;
  while (climbed->Parent() && climbed->Parent()->GetChild(0) == climbed &&
         !boxrules::CollapsingBlock(boxrules::DisplayOf(climbed->Parent())) &&
         boxrules::DisplayOf(climbed->Parent()) != dsTableCell)
    climbed = climbed->Parent();
  TElement* block = static_cast<TElement*>(fCurrent->NearestBlockParent());
  TElement* anchor = climbed;
  if (!block || block->Tag() != u"p") {
    if (!climbed->Parent() || !SchemaAllows(climbed->Parent(), u"hr")) return nullptr;
    DocChanged(climbed->Parent(), eopOther, true);
  } else {
    if (!block->Parent() || !SchemaAllows(block->Parent(), u"hr")) return nullptr;
    DocChanged(block->Parent(), eopOther, true);
    if (!fCurrent->IsText() || climbed == block->GetChild(0) || climbed == block) {
      anchor = block;
    } else {
      TElement *first = nullptr, *second = nullptr;
      if (!SplitInlineAncestors(u"p", climbed, first, second, false) || !second) return nullptr;
      anchor = second;
    }
  }
  TElement* hr = FDoc->CreateElement(u"hr");
  if (fCurrent->IsText())
    anchor->Parent()->InsertBefore(anchor, hr);
  else
    anchor->Parent()->InsertAfter(anchor, hr);
  SetModified(true);
  Refresh(true);
  return hr;
}

namespace {

// Whether Style, a picture's own declarations, only sizes it: its width
// and height, from the font or its block, change the lines of that block
// alone, and a resize rule none. Any other (a float, a position, a
// display) may place it elsewhere.
bool OnlySizes(const String& Style) {
  TCSSStyleSheet sheet;
  sheet.ParseValues(Style);
  for (int i = 0; i < sheet.SectionCount(); ++i) {
    const TCSSValues& values = sheet.Section(i)->Values;
    for (int j = 0; j < values.Count(); ++j)
      if (const StringView n = values[j].Name.View(); n != u"width" && n != u"height" && n != u"resize") return false;
  }
  return true;
}

// A picture in a line changes the lines of its block alone: that block is
// laid out again in place. One aligned or placed by its style may reach
// past its block: the page is laid out.
void RefreshImageBlock(THtmlEditor& Ed, TElement* Img, bool Placed) {
  TElement* block = blocktree::BlockOf(Img);
  if (Placed || !block || block->Tag().empty())
    Ed.Refresh(true);
  else
    RefreshChangedBlock(Ed, block, true);
}

}  // namespace

TElement* THtmlEditor::AddImageAtCursor(const THtBytes& ImageData, const String& Url, const String& AFormat,
                                        const String& AStyle) {
  if (!FDoc || !CanEdit()) return nullptr;
  if (DropStaleCaret()) return nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !CanEditElement(fCurrent)) return nullptr;
  auto* img = ObjectAs<TImageElement>(FDoc->CreateElement(u"img"));
  if (!img) return nullptr;
  TOwned<TElement> guard(img);
  String url = Url;
  if (!ImageData.empty()) {
    const String format = AFormat.empty() ? DetectImageFormat(ImageData) : AFormat;
    url = u"data:image/" + format + u";base64," +
          BytesToBase64(std::string_view(reinterpret_cast<const char*>(ImageData.data()), ImageData.size()));
  }
  img->SetAttribute(u"src", url);
  if (!AStyle.empty()) img->SetAttribute(u"style", AStyle);
  bool move = false;
  NoteStylesPendingAtCommand(*this);
  if (!InsertElementTo(img, fCurrent, Caret.CurrentChar, move)) return nullptr;
  guard.release();
  img->SetUrl(url);
  SetModified(true);
  RefreshImageBlock(*this, img, !OnlySizes(AStyle));
  if (fAfterChange) fAfterChange(this);
  if (move) CaretNext();
  return img;
}

TElement* THtmlEditor::AddImageAtCursor(const String& Url, int AWidth, int AHeight, const String& Align) {
  if (!FDoc || !CanEdit()) return nullptr;
  if (DropStaleCaret()) return nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !CanEditElement(fCurrent) || !SchemaAllows(fCurrent->Parent(), u"img")) return nullptr;
  auto* img = ObjectAs<TImageElement>(FDoc->CreateElement(u"img"));
  if (!img) return nullptr;
  img->SetAttribute(u"src", Url);
  if (!Align.empty()) img->SetAttribute(u"align", Align);
  if (AWidth > 0) img->SetAttribute(u"width", IntToStr(AWidth));
  if (AHeight > 0) img->SetAttribute(u"height", IntToStr(AHeight));
  NoteStylesPendingAtCommand(*this);
  DocChanged(fCurrent->Parent(), eopOther, true);
  auto* t = ObjectAs<TTextElement>(fCurrent);
  bool before = false;
  if (t && !t->IsLineBreak()) {
    if (Caret.CurrentChar < 2) {
      before = true;
      t->Parent()->InsertBefore(t, img);
    } else if (Caret.CurrentChar > t->LastChar()) {
      t->Parent()->InsertAfter(t, img);
    } else {
      TTextElement *b = nullptr, *a = nullptr;
      SplitTextElement(t, Caret.CurrentChar, b, a);
      t->Parent()->InsertAfter(t, img);
    }
  } else if (Caret.CurrentChar <= 1) {
    before = true;
    fCurrent->Parent()->InsertBefore(fCurrent, img);
  } else {
    fCurrent->Parent()->InsertAfter(fCurrent, img);
  }
  img->SetUrl(Url);
  SetModified(true);
  RefreshImageBlock(*this, img, !Align.empty());
  // The caret after the image: on the image itself at its far side.
  if (before)
    UpdateCaret();
  else
    CarettoElement(img, 2, true, false);
  return img;
}

}  // namespace ht

namespace ht {

// The new block of a split is a sibling of Block named Tag, or a paragraph
// in Block when Block is the body.
bool THtmlEditor::SplitSchemaAllows(TElement* Block, const String& Tag) {
  if (Block->Parent() && Block != FDoc->Body()) return SchemaAllows(Block->Parent(), Tag);
  return SchemaAllows(Block, DefaultParaTag());
}

namespace {

bool ShownAsBlock(TElement* E) {
  if (E->IsText()) return false;
  const TDisplayStyle d = boxrules::DisplayOf(E);
  return d != dsInline && d != dsInlineBlock;
}

// Whether E, inline, holds a block: a paragraph around E would be ended
// by it when read again.
bool HoldsBlock(TElement* E) {
  for (TElement *e = E->NextElement(), *end = blocktree::AfterSubtree(E); e && e != end; e = e->NextElement())
    if (ShownAsBlock(e)) return true;
  return false;
}

}  // namespace

bool THtmlEditor::SplitInlineAncestors(const String& Tag, TElement* E, TElement*& Block, TElement*& NewBlock,
                                       bool SkipE) {
  NewBlock = nullptr;
  bool bare = false;
  Block = E ? static_cast<TElement*>(E->UpTo(Tag)) : nullptr;
  if (Block == E) Block = nullptr;
  if (!Block) throw EHtmlEditorException(u"Cannot split block - p element not found");
  if (!SplitSchemaAllows(Block, Tag)) return false;
  if (Block->Parent() && Block != FDoc->Body()) {
    NewBlock = Block->Parent()->InsertAfter(Block, FDoc->CreateElement(Tag));
    if (Block->Attributes()) NewBlock->CopyAttributesFrom(Block);
  } else {
    bare = true;
    TElement* run = E;
    while (run->Parent() && run->Parent() != Block) run = run->Parent();
    const TDisplayStyle d = run->IsText() ? dsInline : boxrules::DisplayOf(run);
    if (d != dsInline && d != dsInlineBlock) {
      // The split falls right before a block: the new line stands there.
      NewBlock = Block->InsertBefore(run, FDoc->CreateElement(DefaultParaTag()));
      return true;
    }
    while (run->Next() && IsFormattingTag(run->Next()->Tag()) && run->Next()->Tag() != u"span") run = run->Next();
    NewBlock = Block->InsertAfter(run, FDoc->CreateElement(DefaultParaTag()));
  }
  TElement* start = E;
  if (SkipE) {
    start = E->Last() ? static_cast<TElement*>(E->Last())->NextElement() : E->NextElement();
    if (start && !InDocument(start, Block)) start = nullptr;
  }
  if (start)
    while (start->Parent() && start->Parent() != Block && start->Parent()->GetChild(0) == start) start = start->Parent();
  // Move each node with its own chain of copies of the wrappers between
  // it and Block.
  for (TElement* n = start; n && n != NewBlock && InDocument(n, Block);) {
    // Lines straight in a container end at its next block, or at inline
    // content that holds one: the new paragraph takes the inline run only
    // (a table or a paragraph in it could not be read back).
    if (bare && !n->IsText() && (ShownAsBlock(n) || HoldsBlock(n))) break;
    TElement* next = n->Last() ? static_cast<TElement*>(n->Last())->NextElement() : n->NextElement();
    if (n->Parent() == Block) {
      NewBlock->Add(n);
    } else {
      std::vector<TElement*> chain;
      for (TElement* p = n->Parent(); p && p != Block; p = p->Parent()) chain.push_back(p);
      TElement* into = NewBlock;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TElement* copy = FDoc->CreateElement((*it)->Tag());
        copy->CopyAttributesFrom(*it);
        into = into->Add(copy);
      }
      into->Add(n);
    }
    n = next;
  }
  return true;
}

}  // namespace ht

namespace ht {

namespace {

bool WhiteOnly(StringView S) {
  for (Char c : S)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != kPlaceholderChar) return false;
  return true;
}

// Where the document's lines are laid out anew: the layout roots.
bool IsLayoutRoot(TElement* E) {
  if (!E->Parent() || E->Tag() == u"body") return true;
  const TDisplayStyle d = boxrules::DisplayOf(E);
  return d == dsInlineBlock || d == dsTable || d == dsTableRow || d == dsTableCell || d == dsFlex ||
         d == dsInlineFlex || d == dsInlineTable || boxrules::OutOfFlowStyle(E->FStyle) || boxrules::AvoidsFloats(E);
}

// Looked for from the end: Enter asks it of the body of a long document.
TElement* LastChildElement(TElement* P) {
  for (int i = P->Count() - 1; i >= 0; --i) {
    ++blocktree::ChildSteps;
    if (TElement* c = P->GetChild(i); !c->IsText()) return c;
  }
  return nullptr;
}


// The block AddPara puts a new paragraph after (or into, a layout root):
// the nearest ancestor of Current that is not inline.
TElement* ParaContainer(TElement* Current, TElement* Body) {
  TElement* q = Current->Parent();
  while (q && q->Parent() && (boxrules::DisplayOf(q) == dsInline || boxrules::DisplayOf(q) == dsInlineBlock) &&
         q != Body)
    q = q->Parent();
  if (Current->FStyle && !Current->IsText() && boxrules::DisplayOf(Current) != dsInline &&
      boxrules::DisplayOf(Current) != dsInlineBlock)
    q = Current->Parent();
  return q;
}

bool IsHeadingTag(const String& Tag) {
  return Tag.size() == 2 && Tag[0] == u'h' && Tag[1] >= u'1' && Tag[1] <= u'6';
}

// A heading an item holds last, nothing but blanks after it: Enter at its
// end starts the next item, as at the end of the item's own text, rather
// than a paragraph inside the item under the heading.
bool EndsItem(TElement* Heading) {
  TElement* item = Heading->Parent();
  if (!IsHeadingTag(Heading->Tag()) || !item || item->Tag() != u"li" || !item->Parent()) return false;
  for (TElement* n = Heading->Next(); n; n = n->Next()) {
    auto* t = ObjectAs<TTextElement>(n);
    if (!t || t->IsLineBreak() || !WhiteOnly(t->Text())) return false;
  }
  return true;
}

// Whether Enter with the caret at Current in Block changes Block and adds
// blocks right after it or inside it, and nothing else: an undo snapshot
// of Block then covers it. Ending or leaving an item or a quote, and the
// paragraph an empty last block adds after its parent, reach further.
bool SplitStaysAt(TElement* Block, TElement* Current, TElement* Body, const String& ParaTag) {
  const String& tag = Block->Tag();
  if (tag == u"li" || tag == u"dt" || tag == u"dd" || tag == u"blockquote") return false;
  if (tag != u"p" && tag != ParaTag && !IsHeadingTag(tag)) return false;
  if (EndsItem(Block)) return false;
  return Block != Body && Block->Parent() && !IsEmptyElement(Block) && ParaContainer(Current, Body) == Block;
}

TElement* NextTaggedSibling(TElement* E) {
  THtNode* n = E->NextSibling();
  while (n && n->Tag().empty()) n = n->NextSibling();
  return static_cast<TElement*>(n);
}

}  // namespace

TElement* THtmlEditor::NewParaAnchor(String& Tag) {
  if (!fCurrent || !FDoc) return nullptr;
  TElement* q = ParaContainer(fCurrent, FDoc->Body());
  if (!q) return nullptr;
  Tag = DefaultParaTag();
  const String& qt = q->Tag();
  if (qt == u"dt") Tag = u"dd";
  else if (qt == u"dd") Tag = u"dt";
  else if (qt == u"li") Tag = u"li";
  else if (qt == u"blockquote") Tag = u"blockquote";
  // After a heading that ends an item comes the next item (after an empty
  // one too, by the rule below).
  TElement* anchor = EndsItem(q) && !IsEmptyElement(q) ? q->Parent() : q;
  if (IsLayoutRoot(q)) {
    anchor = fCurrent;
    while (anchor->Parent() && anchor->Parent() != q) anchor = anchor->Parent();
  }
  if (Tag == DefaultParaTag() && anchor->Parent() && LastChildElement(anchor->Parent()) == anchor &&
      IsEmptyElement(anchor) && anchor->Parent() != FDoc->Body() && anchor->Parent()->Parent() &&
      anchor->Parent()->Tag() != u"td" && anchor->Parent()->Tag() != u"th")
    anchor = anchor->Parent();
  // Only cells stand in a row.
  if (anchor->Tag() == u"td" || anchor->Tag() == u"th") return nullptr;
  // Only items stand in a list: the new block after an item (left from
  // its empty last paragraph) is the next item.
  if (anchor->Parent() && (anchor->Parent()->Tag() == u"ul" || anchor->Parent()->Tag() == u"ol")) Tag = u"li";
  return anchor->Parent() ? anchor : nullptr;
}

TElement* THtmlEditor::AddPara() {
  String tag;
  TElement* anchor = NewParaAnchor(tag);
  // A paragraph closes a paragraph: none goes into one.
  if (!anchor || anchor->Parent()->Tag() == u"p" || !SchemaAllows(anchor->Parent(), tag)) return nullptr;
  TElement* p = anchor->Parent()->InsertAfter(anchor, FDoc->CreateElement(tag));
  SetModified(true);
  return p;
}

TElement* THtmlEditor::SplitBlockAtCursor(bool AddHistory) {
  if (!FDoc || !CanEdit()) return nullptr;
  if (DropStaleCaret()) return nullptr;
  if (!fCurrent || !CanEditElement(fCurrent)) return nullptr;
  auto* block = static_cast<TElement*>(fCurrent->NearestBlockParent());
  if (!block || block == FDoc) return nullptr;
  NoteStylesPendingAtCommand(*this);
  const THtEditorState* prior = History->Last();
  // A split within the block records the block alone; undo takes out the
  // blocks added after it. Otherwise a new paragraph may land after the
  // block's container (an ended list, a quote left): the snapshot covers
  // the container's parent.
  const bool narrow = AddHistory && SplitStaysAt(block, fCurrent, FDoc->Body(), DefaultParaTag());
  TElement* next = narrow ? NextTaggedSibling(block) : nullptr;
  TElement* top = block->Parent() ? block->Parent() : block;
  if (top->Parent() && top != FDoc->Body()) top = top->Parent();
  if (AddHistory) DocChanged(narrow ? block : top, eopOther, true);
  // Compared by identity: at the history's limit the count stays.
  THtEditorState* state = History->Last() != prior ? History->Last() : nullptr;
  TElement* result = SplitBlockSteps(block, AddHistory);
  // An Enter the schema refused leaves no undo state.
  if (state && History->Last() == state) {
    if (!fChangedBySplit) {
      History->DeleteLastState();
    } else if (narrow) {
      int32_t added = 0;
      for (TElement* e = NextTaggedSibling(block); e && e != next; e = NextTaggedSibling(e)) ++added;
      state->ReplacesFollowing = added;
    }
  }
  return result;
}

namespace {

// T is Block's first child, or all Block holds is T inside inline
// formatting: the placeholder a kept style wraps (<li><i>&nbsp;</i></li>)
// leaves the item as empty as a bare one.
bool IsSoleContent(TElement* Block, TElement* T) {
  if (Block->GetChild(0) == T) return true;
  for (TElement* e = T; e != Block; e = e->Parent()) {
    TElement* p = e->Parent();
    if (!p || p->Count() != 1) return false;
    if (p != Block && boxrules::DisplayOf(p) != dsInline) return false;
  }
  return true;
}

// The children of Scope a split changed: the one holding Old (the block
// split, or its container a new block follows) and New; none when Old is
// no longer in Scope, so that the whole of Scope is styled again. Without
// a Scope, Old may be freed (an emptied list went): it is not read then.
std::vector<TElement*> SplitChildren(TElement* Scope, TElement* Old, TElement* New) {
  if (!Scope || !New || New->Parent() != Scope) return {};
  TElement* holder = Old;
  while (holder && holder->Parent() != Scope) holder = holder->Parent();
  if (!holder) return {};
  return {holder, New};
}

// Whether Enter at CharPos of T splits Block at T's tail or at what
// follows T in Block, rather than adding a new block after it: what
// SplitBlockSteps does once the text is split.
bool SplitsInlineAncestors(TTextElement* T, int CharPos, TElement* Block) {
  if (!T->IsLineBreak()) {
    const String& s = T->Text();
    const int first = std::max(1, T->FirstChar());
    const int at = CharPos - (first - 1);
    if (at <= 1 && !WhiteOnly(s)) return true;
    if (at > 1 && at <= static_cast<int>(s.size()) - (first - 1) &&
        !WhiteOnly(StringView(s).substr(static_cast<size_t>(first - 1 + at - 1))))
      return true;
  }
  TElement* next = (T->Last() ? static_cast<TElement*>(T->Last()) : T)->NextElement();
  return next && InDocument(next, Block);
}

}  // namespace

TElement* THtmlEditor::SplitBlockSteps(TElement* Block, bool AddHistory) {
  fChangedBySplit = false;
  const String tag = Block->Tag();
  const bool paraLike = tag == u"p" || tag == u"li" || tag == DefaultParaTag();
  auto* t = ObjectAs<TTextElement>(fCurrent);
  TElement *first = nullptr, *second = nullptr;
  if (!t) {
    if (!SplitInlineAncestors(tag, fCurrent, first, second, Caret.CurrentChar > 1)) return nullptr;
    return FinishSplit(first, second);
  }
  TElement* container = Block->Parent();
  const bool emptyItem = (tag == u"li" || tag == u"dt" || tag == u"dd" || tag == u"blockquote") &&
                         (t->IsLineBreak() || WhiteOnly(t->Text())) && IsSoleContent(Block, t) && container &&
                         LastChildElement(container) == Block;
  if (emptyItem) return EndEmptyItem(Block, AddHistory);
  TTextElement *before = nullptr, *after = nullptr;
  // A caret after the last character of a text that shows all of its own
  // leaves the text (and so the block, when a new one follows) as it was.
  const bool textKept = t->IsLineBreak() || (t->FirstChar() <= 1 && Caret.CurrentChar > static_cast<int>(t->Text().size()));
  // The schema is asked before the text is split: splitting drops the
  // characters no run shows and marks a leading blank of the tail, changes
  // a refused Enter must not leave behind.
  if (SplitsInlineAncestors(t, Caret.CurrentChar, Block) && !SplitSchemaAllows(Block, tag)) return nullptr;
  if (!t->IsLineBreak()) SplitTextElement(t, Caret.CurrentChar, before, after);
  if (after && !WhiteOnly(after->Text())) {
    if (!SplitInlineAncestors(tag, after, first, second, false)) return nullptr;
    return FinishSplit(first, second);
  }
  TElement* last = before ? before : t;
  TElement* next = (last->Last() ? static_cast<TElement*>(last->Last()) : last)->NextElement();
  if (after) next = after->NextElement();
  if (!next || !InDocument(next, Block)) return NewParagraph(Block, paraLike, textKept && !after);
  if (!SplitInlineAncestors(tag, next, first, second, false)) return nullptr;
  return FinishSplit(first, second);
}

TElement* THtmlEditor::EndEmptyItem(TElement* Block, bool AddHistory) {
  TElement* list = Block->Parent();
  TElement* outerItem = list ? list->Parent() : nullptr;
  if (!outerItem || outerItem->Tag() != u"li") {
    fCurrent = Block;
    // The paragraph may land past the snapshot Enter took (after a list
    // that stands straight in another): the snapshot then holds its place.
    String tag;
    TElement* anchor = AddHistory ? NewParaAnchor(tag) : nullptr;
    const THtEditorState* last = anchor ? History->Last() : nullptr;
    if (TElement* target = last ? last->Target() : nullptr;
        target && target != FDoc && anchor->Parent() && !InDocument(anchor->Parent(), target)) {
      History->DeleteLastState();
      DocChanged(anchor->Parent(), eopOther, true);
    }
    TElement* p = AddPara();
    if (!p) return nullptr;
    fChangedBySplit = true;
    TTextElement* ph = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
    p->AppendChild(ph);
    ph->SetContent(u"\u00A0");
    fCurrent = ph;
    Caret.CurrentChar = 1;
    CleanupLists(Block);
    fCurrent = ph;
    Refresh(true);
    CarettoElement(ph, 1, true, false);
    return nullptr;
  }
  if (!outerItem->Parent() || !SchemaAllows(outerItem->Parent(), Block->Tag())) return nullptr;
  if (AddHistory) {
    History->DeleteLastState();
    DocChanged(outerItem->Parent(), eopOther, true);
  }
  fChangedBySplit = true;
  outerItem->Parent()->InsertAfter(outerItem, Block);
  if (list->Count() == 0) outerItem->DeleteChild(list);
  Refresh(true);
  return Block;
}

namespace {

// The declaration that keeps a paragraph alignment on a new block.
const char16_t* KeptAlignment(THAlign A) {
  switch (A) {
    case thStart: return u"text-align: start";
    case thEnd: return u"text-align: end;";
    case thRight: return u"text-align: right";
    // The centring of an align attribute is kept as a centring too.
    case thCenter:
    case thXCenter: return u"text-align: center";
    case thJustify: return u"text-align: justify";
    default: return nullptr;
  }
}

}  // namespace

TElement* THtmlEditor::NewParagraph(TElement* Block, bool ParaLike, bool BlockKept) {
  TElement* caretElement = fCurrent;
  const THtEditorTextStyle kept = TextStyle;
  TElement* p = AddPara();
  if (!p) return nullptr;
  fChangedBySplit = true;
  TElement* into = p;
  if (fPreserveStyleOnNewBlock) {
    if (TElement* c = static_cast<TElement*>(caretElement->Container); c && c->HasAttribute(u"style"))
      p->SetAttribute(u"style", c->GetAttribute(u"style"));
    // Copies of the caret's formatting, innermost first around the
    // placeholder.
    std::vector<TElement*> wrappers;
    for (TElement* a = caretElement->Parent(); a && a != Block; a = a->Parent())
      if (a->Tag() == u"span" || a->Tag() == u"font" || a->Tag() == u"b" || a->Tag() == u"i" || a->Tag() == u"u" ||
          a->Tag() == u"s")
        wrappers.push_back(a);
    for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) {
      TElement* copy = FDoc->CreateElement((*it)->Tag());
      copy->CopyAttributesFrom(*it);
      into = into->Add(copy);
    }
  }
  auto* ph = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
  into->Add(ph);
  ph->SetContent(u"\u00A0");
  // An emptied item may take its list with it: then the whole page is
  // styled and laid out again, else only the new block's parent.
  TElement* scope = p->Parent();
  if (Block->Tag() == u"li" && IsEmptyElement(Block)) {
    CleanupLists(Block);
    scope = nullptr;
  }
  fCurrent = ph;
  Caret.CurrentChar = 1;
  const std::vector<TElement*> changed = SplitChildren(scope, Block, p);
  // Block itself, split at its end, is styled and laid out as it was.
  const bool blockKept = BlockKept && !changed.empty() && changed.front() == Block;
  RefreshWithin(*this, scope, true, changed, blockKept);
  CarettoElement(ph, 1, true, false);
  if (fPreserveStyleOnNewBlock && ParaLike) {
    if (const char16_t* decl = KeptAlignment(kept.fParaAlign)) {
      p->AddCSS(decl, true);
      RefreshWithin(*this, scope, true, changed, blockKept);
    }
    TextStyle.Assign(kept);
    DoCaretMoved();
  }
  return nullptr;
}

TElement* THtmlEditor::FinishSplit(TElement* Block, TElement* NewBlock) {
  if (!NewBlock) return nullptr;
  fChangedBySplit = true;
  for (TElement* b : {Block, NewBlock})
    if (b && b->Count() == 0) {
      auto* ph = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
      b->Add(ph);
      ph->SetContent(u"\u00A0");
    }
  const THtEditorTextStyle kept = TextStyle;
  RefreshWithin(*this, NewBlock->Parent(), true, SplitChildren(NewBlock->Parent(), Block, NewBlock));
  SetModified(true);
  CarettoStartof(NewBlock);
  // The refresh placed the caret at the old line: show it in the new block.
  if (fCurrent) CarettoElement(fCurrent, Caret.CurrentChar, true, false);
  const String& tag = NewBlock->Tag();
  if (fPreserveStyleOnNewBlock && (tag == u"p" || tag == u"li" || tag == DefaultParaTag())) {
    TextStyle.Assign(kept);
    DoCaretMoved();
  }
  return NewBlock;
}

namespace {

// The list item the caret's line belongs to: none when a table cell lies
// between them (the cell's content is split, never the item around the
// table), nor when a list does (a line standing straight in a nested list
// is no line of the outer item: splitting that item would carry the nested
// list's following items into the new one, an item in an item).
TElement* CaretItem(TElement* E) {
  auto* item = E ? static_cast<TElement*>(E->UpTo({u"li", u"td", u"th", u"ul", u"ol"})) : nullptr;
  return item && item->Tag() == u"li" ? item : nullptr;
}

}  // namespace

TElement* THtmlEditor::SplitListItem() {
  TElement* item = CaretItem(fCurrent);
  if (!item || !item->Parent()) return nullptr;
  TElement* list = item->Parent();
  if (fCurrent->IsLineBreak() && item->GetChild(0) == fCurrent && LastChildElement(list) == item) {
    TElement* br = AddLineBreak(list, false, false);
    CleanupLists(item);
    if (br) CarettoElement(br, 1, true, false);
    return nullptr;
  }
  // Asked before the text is split: a refused Enter changes nothing.
  if (!SchemaAllows(list, u"li")) return nullptr;
  TElement* start = fCurrent;
  if (auto* t = ObjectAs<TTextElement>(fCurrent); t && !t->IsLineBreak()) {
    TTextElement *before = nullptr, *after = nullptr;
    SplitTextElement(t, Caret.CurrentChar, before, after);
    start = after ? after : static_cast<TElement*>(t->Last() ? t->Last() : t)->NextElement();
  }
  TElement* newItem = list->InsertAfter(item, FDoc->CreateElement(u"li"));
  if (start && InDocument(start, item)) {
    while (start->Parent() && start->Parent() != item && start->Parent()->GetChild(0) == start) start = start->Parent();
    // Subtree by subtree: the start's following siblings, then those of
    // each ancestor up to the item.
    TElement* n = start;
    while (n && n != item) {
      TElement* parent = n->Parent();
      while (n) {
        TElement* next = n->Next();
        newItem->Add(n);
        n = next;
      }
      for (n = nullptr; parent && parent != item && !n; parent = parent->Parent()) n = parent->Next();
    }
  }
  // The list is styled and laid out again where it stands: the split
  // changed nothing outside it.
  RefreshWithin(*this, list, true, {item, newItem});
  bool filled = false;
  for (TElement* li : {item, newItem})
    if (li->Count() == 0 || li->ContentHeight <= 0) {
      auto* br = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
      li->Add(br);
      br->SetTag(u"br");
      filled = true;
    }
  if (filled) RefreshWithin(*this, list, true, {item, newItem});
  CarettoStartof(newItem);
  SetModified(true);
  return newItem;
}

namespace {

// Caret on the first line of a table's first cell, at its start: the
// table; nil otherwise.
TElement* FirstCellTableAt(TElement* Current, int CharPos) {
  auto* t = ObjectAs<TTextElement>(Current);
  if (!t || t->IsLineBreak() || CharPos > t->FirstChar() || !t->IsLineStart()) return nullptr;
  TTableCell* cell = nullptr;
  for (TElement* e = t->Parent(); e && !cell; e = e->Parent()) {
    if (e->Tag() == u"table") return nullptr;
    cell = ObjectAs<TTableCell>(e);
  }
  if (!cell || cell->Row != 0 || cell->Col != 0) return nullptr;
  if (TElement* prev = t->PreviousLineElement(); prev && InDocument(prev, cell)) return nullptr;
  TElement* table = cell->Table();
  return table && table->Parent() ? table : nullptr;
}

}  // namespace

TElement* THtmlEditor::TableStartedAtCaret() { return FirstCellTableAt(fCurrent, Caret.CurrentChar); }

TElement* THtmlEditor::ParaBeforeTable(TElement* Table, bool AddHistory) {
  TElement* parent = Table->Parent();
  if (!SchemaAllows(parent, u"p") || InParagraph(parent)) return nullptr;
  if (AddHistory) DocChanged(parent, eopOther, true);
  TElement* p = parent->InsertBefore(Table, FDoc->CreateElement(u"p"));
  auto* ph = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
  p->Add(ph);
  ph->SetContent(u"\u00A0");
  SetModified(true);
  Refresh(true);
  CarettoElement(ph, 1, true, false);
  return ph;
}

TElement* THtmlEditor::BreakAtBlockEnd(TElement* Block, TElement* Br, bool InCell) {
  TOwned<TElement> guard(Br);
  const THtEditorTextStyle kept = TextStyle;
  auto* ph = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
  TOwned<TElement> phGuard(ph);
  ph->SetContent(u"\u00A0");
  TElement* result = ph;
  TElement* p = nullptr;
  if (InCell) {
    fCurrent->Parent()->InsertAfter(fCurrent, guard.release());
    Br->Parent()->InsertAfter(Br, phGuard.release());
    result = Br;
  } else {
    p = AddPara();
    if (!p) return nullptr;
    p->Add(phGuard.release());
  }
  SetModified(true);
  if (p) {
    // Block (or the holder the paragraph follows) keeps its content: the
    // new paragraph alone is styled and placed after it.
    const std::vector<TElement*> changed = SplitChildren(p->Parent(), Block, p);
    RefreshWithin(*this, p->Parent(), true, changed, !changed.empty());
  } else {
    Refresh(true);
  }
  CarettoElement(ph, 1, true, false);
  // The pending style goes along within the cell, or where the new block
  // is to keep it; a paragraph after a "pre" does not type in its font.
  if (InCell || fPreserveStyleOnNewBlock) TextStyle.Assign(kept);
  if (fPreserveStyleOnNewBlock && (Block->Tag() == u"p" || Block->Tag() == DefaultParaTag())) DoCaretMoved();
  return result;
}

TElement* THtmlEditor::AddLineBreak(TElement* AddAfter, bool AddHistory, bool Soft) {
  if (!FDoc || !CanEdit()) return nullptr;
  if (DropStaleCaret()) return nullptr;
  // The break at a block's end is refreshed as a split: it must see the
  // layout this key finds pending, not what the command before found.
  NoteStylesPendingAtCommand(*this);
  auto* br = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
  TOwned<TElement> guard(br);
  br->SetTag(u"br");
  if (AddAfter) {
    if (!AddAfter->Parent()) return nullptr;
    if (AddHistory) DocChanged(AddAfter->Parent(), eopOther, true);
    AddAfter->Parent()->InsertAfter(AddAfter, guard.release());
    SetModified(true);
    Refresh(true);
    return br;
  }
  if (!fCurrent || !CanEditElement(fCurrent)) return nullptr;
  auto* block = static_cast<TElement*>(fCurrent->NearestBlockParent());
  if (!block) return nullptr;
  // What waited for a pass before the key: the refresh of a part alone
  // must not leave it waiting.
  NoteStylesPendingAtCommand(*this);
  if (TElement* table = TableStartedAtCaret()) return ParaBeforeTable(table, AddHistory);
  const String& bt = block->Tag();
  const bool inCell = bt == u"td" || bt == u"th";
  // A hard break in a list item adds an item after it: the snapshot holds
  // the item's parent, so that Undo takes the new item out too.
  TElement* item = Soft ? nullptr : CaretItem(fCurrent);
  // A hard break at the block's end: a new line in a cell, a new paragraph
  // after any other block.
  bool atEnd = !Soft && !item && CaretAtEndOf(block);
  String paraTag;
  TElement* paraAnchor = atEnd && !inCell ? NewParaAnchor(paraTag) : nullptr;
  // A block shown inside a paragraph takes a line break: a paragraph in
  // a paragraph is no HTML.
  if (paraAnchor && InParagraph(paraAnchor->Parent())) atEnd = false;
  // Refused before anything is recorded: the key changes nothing.
  if (atEnd && !inCell && (!paraAnchor || !SchemaAllows(paraAnchor->Parent(), paraTag))) return nullptr;
  if (AddHistory) {
    TElement* scope = inCell || bt == u"tr" || bt == u"table" || bt == u"body" || !block->Parent()
                          ? block
                          : block->Parent();
    if (item && item->Parent()) scope = item->Parent();
    // An empty last block gets its paragraph after its parent.
    if (paraAnchor && !InDocument(paraAnchor->Parent(), scope)) scope = paraAnchor->Parent();
    DocChanged(scope, eopOther, true);
  }
  if (item) {
    SplitListItem();
    SetModified(true);
    return nullptr;
  }
  if (atEnd) return BreakAtBlockEnd(block, guard.release(), inCell);
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (t && !t->IsLineBreak() && Caret.CurrentChar > 1 &&
      (t->WhiteSpace() == wsPre || t->WhiteSpace() == wsPreWrap)) {
    // Auto-indent: the new line repeats the current line's leading blanks.
    String s = t->Text();
    const size_t at = static_cast<size_t>(std::clamp(Caret.CurrentChar - 1, 0, static_cast<int>(s.size())));
    size_t lineStart = s.rfind(u'\n', at == 0 ? 0 : at - 1);
    lineStart = lineStart == String::npos ? 0 : lineStart + 1;
    size_t indentEnd = lineStart;
    while (indentEnd < at && (s[indentEnd] == u' ' || s[indentEnd] == kPlaceholderChar)) ++indentEnd;
    const String ins = u"\r\n" + s.substr(lineStart, indentEnd - lineStart);
    s.insert(at, ins);
    Caret.CurrentChar = static_cast<int>(at + 1 + ins.size());
    if (Caret.CurrentChar > static_cast<int>(s.size())) s += kPlaceholderChar;
    t->SetContent(s);
    SetModified(true);
    Refresh(true);
    return nullptr;
  }
  if (t && !t->IsLineBreak() && Caret.CurrentChar > 1) {
    TTextElement *before = nullptr, *after = nullptr;
    SplitTextElement(t, Caret.CurrentChar, before, after);
    TElement* parent = t->Parent();
    if (after)
      parent->InsertAfter(t, guard.release());
    else if (parent->Tag() != u"a" && parent != block && parent->Last() == t && parent->Parent())
      parent->Parent()->InsertAfter(parent, guard.release());
    else
      parent->InsertAfter(t, guard.release());
    TElement* caretText = after;
    if (!after) {
      TElement* nextVisible = br->NextLineElement();
      if (!nextVisible || !InDocument(nextVisible, block)) {
        // Nothing follows in the block: a second break makes the new line
        // show, and the caret stands on it.
        TElement* second = AddLineBreak(br, false, false);
        SetModified(true);
        Refresh(true);
        CarettoElement(second, 1, true, false);
        return br;
      }
      if (!nextVisible->IsText() || nextVisible->IsLineBreak()) {
        auto* ph = ObjectAs<TTextElement>(FDoc->CreateTextNode(String()));
        br->Parent()->InsertAfter(br, ph);
        ph->SetContent(u"\u00A0");
        caretText = ph;
      } else {
        caretText = nextVisible;
      }
    }
    // The break changed the lines of its block alone.
    RefreshChangedContent(*this, block, true);
    CarettoStartof(caretText);
  } else {
    if (fCurrent->IsLineBreak())
      fCurrent->Parent()->InsertAfter(fCurrent, guard.release());
    else
      fCurrent->Parent()->InsertBefore(fCurrent, guard.release());
  }
  SetModified(true);
  RefreshChangedContent(*this, block, true);
  return br;
}

}  // namespace ht
