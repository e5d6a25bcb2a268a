// Track changes: with TrackChanges on, inserted text is wrapped in "_added"
// marks and deleted content stays in the document inside "_deleted" marks,
// each mark's title naming the author and the time. Accepting applies them
// all at once; the report lists them as HTML a host shows.
#include <algorithm>

#include "base/datetime.h"
#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/history.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/boxrules.h"
#include "htmldraw/layout/inline/textelement.h"
#include "htmldraw/table/tableelements.h"
#include "htmlpars/attributes.h"
#include "htmlpars/serialize.h"

namespace ht {

namespace {

THtmlEditor::TClock& ClockHook() {
  static THtmlEditor::TClock clock;
  return clock;
}

bool InsideClass(THtNode* N, const String& Class) {
  for (auto* e = ObjectAs<TElement>(N); e; e = e->Parent())
    if (e->HasClass(Class)) return true;
  return false;
}

// The node after E once E's subtree is passed, within Root.
TElement* NodeAfter(TElement* E, TElement* Root) {
  for (TElement* p = E; p && p != Root; p = p->Parent())
    if (TElement* n = p->Next()) return n;
  return nullptr;
}

// The next element in document order within Root.
TElement* NextWithin(TElement* E, TElement* Root) {
  if (E->Count() > 0) return E->GetChild(0);
  return NodeAfter(E, Root);
}

bool IsHighHalf(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowHalf(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

constexpr size_t kReportChars = 200;

// Up to kReportChars characters of E's text (one more when it holds more),
// read from its texts in document order; hidden content is left out.
String ReportText(TElement* E, int64_t& Steps) {
  String s;
  for (TElement* e = E; e && s.size() <= kReportChars;) {
    ++Steps;
    const bool hidden = e->TagType == htScript || e->TagType == htStyle || e->TagType == htComment ||
                        boxrules::DisplayOf(e) == dsNone;
    if (hidden && e != E) {
      e = NodeAfter(e, E);
      continue;
    }
    if (e->IsText()) s += e->InnerText();
    e = hidden ? nullptr : NextWithin(e, E);
  }
  if (s.size() > kReportChars) {
    // Never half of a surrogate pair.
    size_t n = kReportChars;
    if (IsHighHalf(s[n - 1]) && IsLowHalf(s[n])) --n;
    s.resize(n);
  }
  return s;
}

// The title as "<b>" + author + "</b> " + date, each piece escaped: the
// author is whatever the document says, never markup of the report.
String ReportTitle(const String& Title) {
  const size_t close = Title.rfind(u"</b> ");
  if (!Title.starts_with(u"<b>") || close == String::npos || close < 3) return HtmlEscape(Title);
  return u"<b>" + HtmlEscape(Title.substr(3, close - 3)) + u"</b> " + HtmlEscape(Title.substr(close + 5));
}

}  // namespace

THtmlEditor::TClock THtmlEditor::SetClock(TClock Clock) {
  TClock previous = std::move(ClockHook());
  ClockHook() = std::move(Clock);
  return previous;
}

String THtmlEditor::ChangeTitle() {
  const TDateTime t = ClockHook() ? ClockHook()() : Now();
  const TFormatSettings& fs = FormatSettings();
  return u"<b>" + fAuthor + u"</b> " + FormatDateTime(fs.ShortDateFormat, t) + u" " +
         FormatDateTime(fs.LongTimeFormat, t);
}

bool THtmlEditor::IsAdded(THtNode* N) { return InsideClass(N, u"_added"); }
bool THtmlEditor::IsDeleted(THtNode* N) { return InsideClass(N, u"_deleted"); }

void THtmlEditor::SetChangeMark(TElement* E, const String& Class) {
  // Attribute operations, not parsed attribute text: the author's name is
  // data, whatever quotes it holds.
  if (E->GetAttribute(u"class").empty())
    E->SetAttribute(u"class", Class);
  else
    E->AddClass(Class);
  E->SetAttribute(u"title", ChangeTitle());
}

void THtmlEditor::MarkAsAdded(TElement* E) {
  if (!fTrackChanges || !E || IsAdded(E)) return;
  if (TElement* span = WrapBlock(E, u"span", String())) SetChangeMark(span, u"_added");
}

void THtmlEditor::MarkAsDeleted(THtNode* N) {
  auto* e = ObjectAs<TElement>(N);
  if (!fTrackChanges || !e || IsDeleted(e)) return;
  // A list item carries the mark itself, as a deleted row does: written
  // inside a span, it would close the span when read again and leave the
  // mark empty beside it.
  if (e->Tag() == u"li" || e->Tag() == u"dd" || e->Tag() == u"dt") {
    SetChangeMark(e, u"_deleted");
    return;
  }
  if (e->Tag() != u"td" && e->Tag() != u"th") {
    if (TElement* span = WrapBlock(e, u"span", String())) SetChangeMark(span, u"_deleted");
    return;
  }
  // A cell keeps its place; its content moves into the mark.
  TElement* span = NewObject<TElement>();
  span->SetTag(u"span");
  e->Add(span);
  SetChangeMark(span, u"_deleted");
  while (e->GetChild(0) != span) span->Add(e->GetChild(0));
}

void THtmlEditor::MarkRangeDeleted(TTextElement* T, int A, int B) {
  if (!fTrackChanges || !T || !T->Parent() || IsDeleted(T)) return;
  TTextElement *before = nullptr, *after = nullptr;
  const int first = std::max(1, T->FirstChar());
  const int last = static_cast<int>(T->Text().size());
  if (A <= first) {
    SplitTextElement(T, B, before, after);
    if (before) MarkAsDeleted(before);
    if (before && before != fCurrent) return;
    if (after) {
      SetCurrent(after);
      Caret.CurrentChar = 1;
    }
  } else if (B > last) {
    SplitTextElement(T, A, before, after);
    if (after) MarkAsDeleted(after);
    if (before && before == fCurrent) Caret.CurrentChar = before->LastVisibleChar() + 1;
  } else {
    SplitTextElement(T, B, before, after);
    TTextElement* tail = after;
    TTextElement *head = nullptr, *middle = nullptr;
    if (before) SplitTextElement(before, A, head, middle);
    if (middle) MarkAsDeleted(middle);
    if (tail) {
      SetCurrent(tail);
      Caret.CurrentChar = 1;
    }
  }
}

void THtmlEditor::ApplyAllChanges() {
  if (!FDoc || !CanEdit()) return;
  TElement* body = FDoc->Body();
  if (!body) return;
  // Accepting drops every deleted passage: one Undo brings them back, and
  // the document counts as modified. Every mark lies in the body, so the
  // state is the body's: its Undo puts back the blocks that changed, where
  // one of the document read and styled the whole page again.
  const int states = History->Count();
  DocChanged(body, eopOther, true);
  bool changed = false;
  for (TElement* e = body->Count() > 0 ? body->GetChild(0) : nullptr; e;) {
    if (e->HasClass(u"_deleted")) {
      e = DropDeleted(e, body);
      changed = true;
      continue;
    }
    if (e->HasClass(u"_added")) {
      e->RemoveClass(u"_added");
      if (e->GetAttribute(u"class").empty())
        if (THtAttributes* a = e->Attributes()) a->ClearAttr(u"class");
      changed = true;
    }
    e = NextWithin(e, body);
  }
  if (!changed) {
    while (History->Count() > states) History->DeleteLastState();
    return;
  }
  FinishDeletion(true);
}

// Removes a "_deleted" element with its subtree (a row through its table);
// the node the walk goes on with.
TElement* THtmlEditor::DropDeleted(TElement* E, TElement* Root) {
  auto* row = ObjectAs<TTableRow>(E);
  TTableElement* table = row ? row->Table : nullptr;
  const bool viaTable = table && row->Row >= 0 && row->Row < table->RowCount && table->Row(row->Row) == row;
  // The last row takes its table along.
  TElement* gone = viaTable && table->RowCount == 1 ? table : E;
  TElement* next = NodeAfter(gone, Root);
  UnlinkElement(gone);
  if (fCurrent && InDocument(fCurrent, gone)) fCurrent = nullptr;
  if (viaTable)
    table->DeleteRow(row->Row);
  else if (E->Parent())
    E->Parent()->DeleteChild(E);
  return next;
}

String THtmlEditor::ChangesReport() {
  String r = u"<body>";
  if (FDoc) {
    int pos = 0;  // the linear position of each element, counted on the way
    for (TElement* e = FDoc; e; e = e->NextElement()) {
      ++ChangesReportSteps;
      const bool added = e->HasClass(u"_added");
      if (added || e->HasClass(u"_deleted")) {
        r += added ? u"<a href=\"#\" class=\"added\" pos=\"" : u"<a href=\"#\" class=\"deleted\" pos=\"";
        r += IntToStr(pos);
        r += u"\"><span class=\"author\">";
        r += ReportTitle(e->GetAttribute(u"title"));
        r += added ? u"</span><br><i class=\"fa fa-pencil-square-o\"></i> <span class=\"content\">"
                   : u"</span><br><i class=\"fa fa-scissors\"></i> <span class=\"content\">";
        r += HtmlEscape(ReportText(e, ChangesReportSteps));
        r += u"</span></a>";
      }
      pos += e->AbsolutePositionDelta();
    }
  }
  return r + u"</body>";
}

}  // namespace ht
