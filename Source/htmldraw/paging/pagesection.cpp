/*
 * Links page sections in the order painting reaches them and picks the running header and footer
 * from those links. Draw makes a section the document's current one and remembers the section it
 * replaced; DrawRunningElements then asks the current section, which walks back until one has a
 * child matching the page. That child only names its element by "ref", looked up in the document's
 * RunningElements.
 */
#include "htmldraw/paging/pagesection.h"

#include <algorithm>
#include <vector>

#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"

namespace ht {

HT_IMPLEMENT_CLASS(TPageBreakElement, THtNodeClassOf<TPageBreakElement>, TElement)

TPageBreakElement::~TPageBreakElement() = default;

TPageBreakElement* TPageBreakElement::Previous() const {
  // The watch is asked first because FPrevious still holds the old address once that section is
  // destroyed.
  return FPreviousWatch && !FPreviousWatch->Gone() ? FPrevious : nullptr;
}

void TPageBreakElement::SetPrevious(TPageBreakElement* Value) {
  FPrevious = Value;
  FPreviousWatch.reset(Value ? new TElementWatch(Value) : nullptr);
}

void TPageBreakElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  (void)Flow;
  (void)DI;
  Flags.Include(efDrawn);
  THtDocument* d = Document;
  if (!d) return;
  if (!Previous() && d->CurrentSection != this)
    if (auto* current = ObjectAs<TPageBreakElement>(d->CurrentSection)) SetPrevious(current);
  // The section paging started with governs from the first page already.
  if (d->CurrentSection != this) {
    d->CurrentSection = this;
    // Pages count from 0: a section reached while page 2 is painted starts at page 3.
    FirstPage = d->Page + 1;
  }
  const String size = GetAttribute(u"size");
  // NextPage hands the new size and orientation to the surface when it starts the following page.
  if (!size.empty()) {
    d->ApplyPageSize(size);
    d->PageOrientation = d->Orientation();
  }
}

TElement* TPageBreakElement::RunningElement(const String& Id) const {
  const THtDocument* d = Document;
  if (!d || !d->RunningElements) return nullptr;
  for (int i = 0; i < d->RunningElements->Count(); ++i) {
    auto* e = static_cast<TElement*>(d->RunningElements->Get(i));
    if (e->GetAttribute(u"id") == Id) return e;
  }
  return nullptr;
}

TElement* TPageBreakElement::OwnRunning(StringView Tag, int APage, bool& Found) const {
  // Found stays True even when "ref" names no running element, so the walk ends there with nil.
  Found = true;
  std::vector<TElement*> refs;
  for (int i = 0; i < Count(); ++i)
    if (auto* c = ObjectAs<TElement>(GetNode(i)); c && SameText(c->Tag(), Tag)) refs.push_back(c);
  // On the section's first page a child with page value 1 wins over an earlier child that matches
  // every page.
  if (Document && Document->Page == APage)
    for (TElement* c : refs)
      if (c->FStyle && c->FStyle->Page() == 1) return RunningElement(c->GetAttribute(u"ref"));
  for (TElement* c : refs)
    if (c->MatchesPage(APage)) return RunningElement(c->GetAttribute(u"ref"));
  Found = false;
  return nullptr;
}

TElement* TPageBreakElement::Running(StringView Tag, bool HeaderWalk) {
  // Sections painted out of document order can link into a loop: each is
  // asked at most once, and a loop ends without an element.
  std::vector<const TPageBreakElement*> asked;
  TPageBreakElement* s = this;
  while (s && std::find(asked.begin(), asked.end(), s) == asked.end()) {
    asked.push_back(s);
    bool found = false;
    TElement* r = s->OwnRunning(Tag, s->FirstPage, found);
    if (found) return r;
    TPageBreakElement* p = s->Previous();
    // A header asks the previous section about this section's pages.
    if (p && HeaderWalk) p->FirstPage = s->FirstPage;
    s = p;
  }
  return nullptr;
}

TElement* TPageBreakElement::Header() { return Running(u"header", true); }
// Writes no FirstPage, but reads what an earlier Header call left in the sections it passed.
TElement* TPageBreakElement::Footer() { return Running(u"footer", false); }

}  // namespace ht
