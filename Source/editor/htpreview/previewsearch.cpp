// Search in the recorded pages: text runs that contain the search text are
// listed by page in the search panel, pages without hits are dimmed, and
// the paint hook highlights the hits on the page pictures.
#include <algorithm>
#include <cmath>

#include "base/numconv.h"
#include "editor/htpreview/previewcontroller.h"
#include "fhtmlcomp/htpanel.h"
#include "htcanvas/matrix.h"
#include "htcanvas/metacanvas.h"
#include "htcanvas/pages.h"
#include "htmldraw/dom/document.h"
#include "htmlpars/serialize.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"
#include "htutils/textcase.h"

namespace ht {

namespace {

// A text record met on a page, with its rectangle after the recorded
// transformations and its place in the joined text of its line.
struct TRunPart {
  THtMetaTextRec* Rec;
  TRectF Mapped;
  size_t Start, Length;
};

bool Near(float A, float B) { return std::fabs(A - B) <= std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-4f, 1e-4f); }

// Whether the record mapped to R continues the line whose last record is
// Prev: the same top and bottom, starting within one space of its end.
bool Continues(const TRunPart& Prev, const THtMetaTextRec* T, const TRectF& R) {
  if (std::fabs(R.Top - Prev.Mapped.Top) > 0.01f || std::fabs(R.Bottom - Prev.Mapped.Bottom) > 0.01f) return false;
  const float xScale = T->R.Width() > 0 ? R.Width() / T->R.Width() : 1.0f;
  const float space = (T->Font && T->Font->SpaceWidth > 0 ? T->Font->SpaceWidth : T->R.Height() / 2) * xScale;
  const float gap = R.Left - Prev.Mapped.Right;
  return gap >= -0.5f && gap <= space + 0.5f;
}

TRectF Union(const TRectF& A, const TRectF& B) {
  return TRectF{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                std::max(A.Bottom, B.Bottom)};
}

}  // namespace

void THtPreviewController::SetSearchText(const String& Value) {
  FSearchText = Trim(UnicodeLowerCase(Value));
  FRunHits.clear();
  if (!FSearchText.empty()) {
    Search();
    return;
  }
  std::fill(FSearchPagesBlend.begin(), FSearchPagesBlend.end(), false);
  if (THtDocument* d = PreviewDoc()) {
    for (TElement* e = d->NextElement(); e; e = e->NextElement())
      if (e->HasClass(u"blended")) e->RemoveClass(u"blended");
    d->Refresh();
  }
}

bool THtPreviewController::SearchPage(THtMetaList* Meta, int APage, TMetaSearch& Hits) {
  // A search text with a blank meets the words of a line, which are
  // recorded one run each: such a search looks at the joined line.
  const bool joined = FSearchText.find(u' ') != String::npos;
  bool hit = false;
  String previous;
  std::vector<TRunPart> run;
  String runText;

  auto addHit = [&](const String& Text, const String& Lower, const std::vector<TRunPart>& Parts) {
    const size_t at = Lower.find(FSearchText);
    if (at == String::npos) return;
    if (Text != previous) {
      TRectF r{};
      const TRunPart* first = nullptr;
      for (const TRunPart& p : Parts) {
        if (p.Start + p.Length <= at || p.Start >= at + FSearchText.size()) continue;
        r = first ? Union(r, p.Mapped) : p.Mapped;
        if (!first) first = &p;
        if (Parts.size() > 1) FRunHits.insert(p.Rec);
      }
      if (first) Hits.Add(Text, r, APage, nullptr)->RecordPos = TPointF{first->Rec->R.Left, first->Rec->R.Top};
    }
    previous = Text;
    hit = true;
  };
  auto flush = [&] {
    if (!run.empty()) addHit(runText, UnicodeLowerCase(runText), run);
    run.clear();
    runText.clear();
  };

  Meta->ForEachPlacedText([&](THtMetaTextRec* t, const TRectF& mapped) {
    if (!joined) {
      addHit(t->Text, UnicodeLowerCase(t->Text), {TRunPart{t, mapped, 0, t->Text.size()}});
      return true;
    }
    if (!run.empty() && !Continues(run.back(), t, mapped)) flush();
    if (!runText.empty() && runText.back() != u' ' && (t->Text.empty() || t->Text.front() != u' ')) runText += u' ';
    run.push_back(TRunPart{t, mapped, runText.size(), t->Text.size()});
    runText += t->Text;
    return true;
  });
  flush();
  return hit;
}

String THtPreviewController::HitListHTML(const TMetaSearch& Hits) const {
  String r;
  r.reserve(static_cast<size_t>(Hits.Count()) * 160 + 32);
  int page = -1;
  for (int i = 0; i < Hits.Count(); ++i) {
    const TMetaSearchRec* h = Hits.Item(i);
    if (h->Page != page) {
      if (page >= 0) r += u"</div>";
      r += u"<h3>" + IntToStr(h->Page + 1) + u"</h3><div class=\"page\">";
      page = h->Page;
    }
    r += u"<a href=\"" + IntToStr(i) + u"\" page=\"" + IntToStr(h->Page) + u"\" x1=\"" + FloatToText(h->R.Left, 2) +
         u"\" y1=\"" + FloatToText(h->R.Top, 2) + u"\" x2=\"" + FloatToText(h->R.Right, 2) + u"\" y2=\"" +
         FloatToText(h->R.Bottom, 2) + u"\" rx=\"" + FloatToText(h->RecordPos.X, 2) + u"\" ry=\"" +
         FloatToText(h->RecordPos.Y, 2) + u"\" >";
    // The record's text is text, not markup: each piece is escaped.
    const String lower = UnicodeLowerCase(h->Meta);
    const size_t at = std::min(lower.find(FSearchText), h->Meta.size());
    const size_t len = std::min(FSearchText.size(), h->Meta.size() - at);
    r += HtmlEscape(h->Meta.substr(0, at)) + u"<span>" + HtmlEscape(h->Meta.substr(at, len)) + u"</span>" +
         HtmlEscape(h->Meta.substr(at + len)) + u"</a>";
  }
  if (Hits.Count() == 0) r += u"<h3>-</h3>";
  return r + u"</div>";
}

void THtPreviewController::Search() {
  TMetaSearch hits;
  THtCanvas* c = FPrintDoc ? FPrintDoc->Surface : nullptr;
  const int n = c ? c->PageCount() : 0;
  for (int i = 0; i < n; ++i) {
    auto* page = ObjectAs<THtPageMeta>(c->Page(i));
    if (!page || !page->Meta) continue;
    const bool hit = SearchPage(page->Meta, i, hits);
    if (i < static_cast<int>(FSearchPagesBlend.size())) FSearchPagesBlend[static_cast<size_t>(i)] = !hit;
  }
  if (SearchPanel) SearchPanel->HTML()->SetText(HitListHTML(hits));
  BlendPagesforSearch();
}

void THtPreviewController::NavigateSearch(TElement* E) {
  if (!E) return;
  auto num = [E](const char16_t* Name) { return static_cast<float>(ParseFloat(E->GetAttribute(Name))); };
  HighlightRect = TRectF{num(u"x1"), num(u"y1"), num(u"x2"), num(u"y2")};
  // Links without the record's own place compare the listed rectangle.
  FHighlightRecPos = E->HasAttribute(u"rx") ? TPointF{num(u"rx"), num(u"ry")}
                                            : TPointF{HighlightRect.Left, HighlightRect.Top};
  HighlightPage = StrToInt(E->GetAttribute(u"page"));
  if (THtDocument* d = PreviewDoc()) d->Repaint();
  SetPage(HighlightPage >= 0 ? HighlightPage / PagesPerSheet() : HighlightPage);
}

void THtPreviewController::SearchUrlClick(TObject* Sender) { NavigateSearch(ObjectAs<TElement>(Sender)); }

void THtPreviewController::DrawMetaRecord(THtMetaCanvasRec* Sender, THtCanvas* Canvas, float AOpacity, int APage) {
  (void)AOpacity;
  if (FSearchText.empty() || !Canvas || FExporting) return;
  auto* t = ObjectAs<THtMetaTextRec>(Sender);
  if (!t) return;
  uint32_t color;
  if (APage == HighlightPage && Near(t->R.Left, FHighlightRecPos.X) && Near(t->R.Top, FHighlightRecPos.Y))
    color = FindSystemColor(u"highlight") & 0x50FFFFFFu;
  else if (FRunHits.count(t) || UnicodeLowerCase(t->Text).find(FSearchText) != String::npos)
    color = 0x80FFC030u;
  else
    return;
  Canvas->FillRectangle(Canvas->GetBrush(color), t->R);
}

}  // namespace ht
