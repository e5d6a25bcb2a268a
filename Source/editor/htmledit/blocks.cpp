// Block splitting and element insertion at the caret: text splits, rules,
// footnotes and images. Every insertion asks the editing schema first and
// leaves the document untouched when it refuses.
#include <algorithm>

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/replaced/imageelement.h"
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
    if (first > 1) T->SetAndPrepareContent(s);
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
  if (fCurrent && !InDocument(fCurrent, FDoc)) fCurrent = nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !CanEditElement(fCurrent)) return nullptr;
  TElement* span = FDoc->CreateElement(u"span");
  TOwned<TElement> guard(span);
  span->SetAttribute(u"style", u"float:footnote");
  bool move = false;
  const int before = History->Count();
  if (!InsertElementTo(span, fCurrent, Caret.CurrentChar, move)) return nullptr;
  guard.release();
  (void)before;
  span->InsertHTML(HtmlEscape(Footnote));
  Refresh(true);
  return span;
}

TElement* THtmlEditor::AddHR() {
  if (!FDoc || !CanEdit()) return nullptr;
  if (fCurrent && !InDocument(fCurrent, FDoc)) fCurrent = nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent) {
    TElement* body = FDoc->Body();
    if (!SchemaAllows(body, u"hr")) return nullptr;
    DocChanged(body, eopOther, true);
    TElement* hr = body->Add(FDoc->CreateElement(u"hr"));
    SetModified(true);
    return hr;
  }
  auto* t = ObjectAs<TTextElement>(fCurrent);
  if (t && !t->IsLineBreak() && Caret.CurrentChar > t->FirstChar() && Caret.CurrentChar <= t->LastChar()) {
    if (!SchemaAllows(t->Parent(), u"hr")) return nullptr;
    TTextElement *before = nullptr, *after = nullptr;
    SplitTextElement(t, Caret.CurrentChar, before, after);
    TElement* hr = t->Parent()->InsertAfter(t, FDoc->CreateElement(u"hr"));
    if (after) {
      fCurrent = after;
      Caret.CurrentChar = 1;
    }
    SetModified(true);
    return hr;
  }
  // Climb to the outermost inline ancestor the caret element starts.
  TElement* climbed = fCurrent;
  while (climbed->Parent() && climbed->Parent()->GetChild(0) == climbed &&
         !boxrules::CollapsingBlock(boxrules::DisplayOf(climbed->Parent())))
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
  return hr;
}

TElement* THtmlEditor::AddImageAtCursor(const THtBytes& ImageData, const String& Url, const String& AFormat,
                                        const String& AStyle) {
  if (!FDoc || !CanEdit()) return nullptr;
  if (fCurrent && !InDocument(fCurrent, FDoc)) fCurrent = nullptr;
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
  if (!InsertElementTo(img, fCurrent, Caret.CurrentChar, move)) return nullptr;
  guard.release();
  img->SetUrl(url);
  SetModified(true);
  Refresh(true);
  if (fAfterChange) fAfterChange(this);
  if (move) CaretNext();
  return img;
}

TElement* THtmlEditor::AddImageAtCursor(const String& Url, int AWidth, int AHeight, const String& Align) {
  if (!FDoc || !CanEdit()) return nullptr;
  if (fCurrent && !InDocument(fCurrent, FDoc)) fCurrent = nullptr;
  if (!fCurrent) CaretEnd();
  if (!fCurrent || !CanEditElement(fCurrent) || !SchemaAllows(fCurrent->Parent(), u"img")) return nullptr;
  auto* img = ObjectAs<TImageElement>(FDoc->CreateElement(u"img"));
  if (!img) return nullptr;
  img->SetAttribute(u"src", Url);
  if (!Align.empty()) img->SetAttribute(u"align", Align);
  if (AWidth > 0) img->SetAttribute(u"width", IntToStr(AWidth));
  if (AHeight > 0) img->SetAttribute(u"height", IntToStr(AHeight));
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
  Refresh(true);
  // The caret after the image: on the image itself at its far side.
  if (before)
    UpdateCaret();
  else
    CarettoElement(img, 2, true, false);
  return img;
}

}  // namespace ht

namespace ht {

bool THtmlEditor::SplitInlineAncestors(const String& Tag, TElement* E, TElement*& Block, TElement*& NewBlock,
                                       bool SkipE) {
  NewBlock = nullptr;
  Block = E ? static_cast<TElement*>(E->UpTo(Tag)) : nullptr;
  if (Block == E) Block = nullptr;
  if (!Block) throw EHtmlEditorException(u"Cannot split block - p element not found");
  TElement* body = FDoc->Body();
  if (Block->Parent() && Block != body) {
    if (!SchemaAllows(Block->Parent(), Tag)) return false;
    NewBlock = Block->Parent()->InsertAfter(Block, FDoc->CreateElement(Tag));
    if (Block->Attributes()) NewBlock->CopyAttributesFrom(Block);
  } else {
    TElement* run = E;
    while (run->Parent() && run->Parent() != Block) run = run->Parent();
    while (run->Next() && IsFormattingTag(run->Next()->Tag()) && run->Next()->Tag() != u"span") run = run->Next();
    if (!SchemaAllows(Block, DefaultParaTag())) return false;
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
