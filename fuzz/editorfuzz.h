// What the editor's fuzz targets share: the input cut into a page and the
// commands that drive it, an editor on a headless form, and the check that
// stops a run at the first broken invariant.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "../tests/support/engine_startup.h"
#include "../tests/support/probe_canvas.h"
#include "../tests/support/reread.h"
#include "editor/hteditcontext/contextpanel.h"
#include "editor/htmledit/htmledit.h"
#include "fhtmlcomp/htfloatwindow.h"
#include "exitleakcheck.h"
#include "framework/framework.h"
#include "framework/headless.h"
#include "htmldraw/interaction/docselection.h"
#include "htmlpars/treebuilder.h"

namespace ht::editorfuzz {

inline void Check(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "editor invariant broken: %s\n", What);
  std::abort();
}

// Pages kept past their windows: room for every gallery of a target's
// toolbars, twice over.
inline constexpr int kPagesKept = 16;

inline bool InTree(THtDocument* D, const TElement* E) {
  for (const TElement* e = E; e; e = e->Parent())
    if (e == D) return true;
  return false;
}

// Every surrogate of S is half of a pair.
inline bool NoLoneSurrogate(const String& S) {
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= S.size() || S[i + 1] < 0xDC00 || S[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// The pinned fonts and the engine, once per process; the documents the
// editor opens by itself (its toolbars' windows) draw on the probe canvas,
// as a program's start-up gives them its screen canvas. The galleries and
// docked toolbars an input leaves unchanged serve the next inputs' (a page
// changed since it was built is built again), as they serve a program's
// later toolbars: building them was most of a run.
inline void StartOnce() {
  static const bool started = [] {
    LoadFontConfiguration(HT_FONT_CONFIG);
    test::StartEngine();
    if (!DefaultCanvasClass) DefaultCanvasClass = test::TProbeCanvas::StaticClass();
    THtFloatWindow::SetPagesKept(kPagesKept);
    THtEditContextPanel::SetDockedPagesKept(kPagesKept);
    return true;
  }();
  (void)started;
}

// The command bytes; reading past the end gives zeros. Compilers order
// the arguments of one call differently: read each byte in a statement of
// its own so that an input replays the same steps with every compiler.
struct TInput {
  const uint8_t* P;
  size_t N, I = 0;
  uint8_t Next() { return I < N ? P[I++] : 0; }
  // Two bytes, the low one first.
  uint16_t Next16() {
    const uint16_t lo = Next();
    return static_cast<uint16_t>(lo | Next() << 8);
  }
  bool More() const { return I < N; }
  template <size_t K>
  const char16_t* Pick(const char16_t* const (&List)[K]) {
    return List[Next() % K];
  }
};

// Many commands, and every undo, lay the whole page out again: a longer
// page (a large seed: the targets read every test document as a seed) only
// slows the run down, so its text is cut there. A few paragraphs, lists and
// tables reach every path of the commands; the targets cap their steps for
// the same reason, a sequence longer than that being a rare find.
inline constexpr size_t kMaxPageBytes = 1024;

// The page is the text before the input's first zero byte, at most
// kMaxPageBytes of it (a generated one when that is shorter than two
// bytes); the commands are the bytes after the zero, or the input's last 64
// bytes when it has none.
inline TInput SplitInput(const uint8_t* Data, size_t Size, String (*Generated)(uint8_t), String& Html) {
  size_t cut = 0;
  while (cut < Size && Data[cut] != 0) ++cut;
  Html = cut >= 2 ? UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), std::min(cut, kMaxPageBytes)))
                  : Generated(Size > 0 ? Data[0] : 0);
  return TInput{Data + (cut < Size ? cut + 1 : (Size > 64 ? Size - 64 : 0)),
                cut < Size ? Size - cut - 1 : (Size > 64 ? 64 : Size)};
}

using test::Reread;

// The reader closes what lies past its depth bound (a guard on its own
// recursion, not a limit of HTML), so a tree nested that deep cannot read
// back as itself: the read-back checks judge trees with room below the
// bound (some for the elements the reader itself adds, as rows in tables).
inline bool WithinReaderDepth(THtDocument* D) {
  TElement* body = D ? D->Body() : nullptr;
  if (!body) return false;
  constexpr int kRoom = MaxParseDepth - 16;
  // The elements from the body's child down to the last one met: in
  // document order an element's parent is on that chain, so each depth
  // costs a step, not a climb to the body (a deep page climbed thousands
  // of steps per element).
  std::vector<const TElement*> chain;
  for (TElement* e = body->NextElement(); e; e = e->NextElement()) {
    const TElement* parent = e->Parent();
    while (!chain.empty() && chain.back() != parent) chain.pop_back();
    if (chain.empty() && parent != body) {
      // Its parent was not met before it: the climb tells.
      std::vector<const TElement*> up;
      const TElement* p = e;
      for (; p && p != body; p = p->Parent()) up.push_back(p);
      if (!p) break;  // past the body
      chain.assign(up.rbegin(), up.rend());
    } else {
      chain.push_back(e);
    }
    if (static_cast<int>(chain.size()) > kRoom) return false;
  }
  return true;
}

// Tables hold only their parts: rows and row groups in a table, rows in a
// group, cells in a row (and blank text). The reader keeps text or a p a
// page put straight into a row only in some arrangements (text before any
// element), so what an edit adds or changes there reloads outside the
// table, whatever the edit: the read-back and undo checks judge pages whose
// tables already read as tables.
inline bool TablePartsInPlace(THtDocument* D) {
  static const std::initializer_list<std::u16string_view> kTable{u"caption", u"colgroup", u"col", u"thead",
                                                                  u"tbody",   u"tfoot",    u"tr"};
  static const std::initializer_list<std::u16string_view> kGroup{u"tr"}, kRow{u"td", u"th"};
  for (TElement* e = D ? D->NextElement() : nullptr; e; e = e->NextElement()) {
    const String& tag = e->Tag();
    const auto* allowed = tag == u"table"                                          ? &kTable
                          : tag == u"tbody" || tag == u"thead" || tag == u"tfoot" ? &kGroup
                          : tag == u"tr"                                            ? &kRow
                                                                                    : nullptr;
    if (!allowed) continue;
    for (int i = 0; i < e->Count(); ++i) {
      TElement* c = e->GetChild(i);
      if (auto* t = ObjectAs<TTextElement>(c)) {
        if (t->Text().find_first_not_of(u" \t\r\n") != String::npos) return false;
      } else if (std::find(allowed->begin(), allowed->end(), std::u16string_view(c->Tag())) == allowed->end()) {
        return false;
      }
    }
  }
  return true;
}

// A body holding a second html or body element (a page inside a page): a
// restored snapshot goes back through the reader, which merges those again
// and moves the blank text around them, so the undo checks leave such
// pages out.
inline bool HoldsSecondSkeleton(THtDocument* D) {
  TElement* body = D ? D->Body() : nullptr;
  if (!body) return false;
  for (TElement* e = body->NextElement(); e; e = e->NextElement()) {
    const TElement* p = e->Parent();
    while (p && p != body) p = p->Parent();
    if (!p) break;  // past the body
    // The reader names them xbody and xhtml (and writes them as body, html).
    const String& t = e->Tag();
    if (t == u"body" || t == u"html" || t == u"xbody" || t == u"xhtml") return true;
  }
  return false;
}

// The laid-out texts of D in document order (at most 5,000).
inline std::vector<TTextElement*> Texts(THtDocument* D) {
  std::vector<TTextElement*> r;
  for (TElement* e = D ? D->NextElement() : nullptr; e && r.size() < 5000; e = e->NextElement())
    if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && t->Container) r.push_back(t);
  return r;
}

// The caret at a random place of a random text, and half of the time a
// selection from there to a random place of another.
inline void SelectRandomly(THtmlEditor* Ed, TInput& In) {
  std::vector<TTextElement*> texts = Texts(Ed->Doc());
  TDocSelection* sel = Ed->Selection();
  if (!sel) return;
  sel->Clear();
  if (texts.empty()) return;
  TTextElement* a = texts[In.Next() % texts.size()];
  TTextElement* b = texts[In.Next() % texts.size()];
  const int pa = 1 + In.Next() % (a->Text().size() + 1);
  const int pb = 1 + In.Next() % (b->Text().size() + 1);
  Ed->CarettoElement(a, pa, true, false);
  if (In.Next() & 1) return;  // the caret alone
  sel->StartPos = pa;
  sel->SetStartElement(a);
  sel->EndPos = pb;
  sel->SetEndElement(b);
}

// Input-query answers queued for a dialog that never asked (an item that
// had nothing to act on) would answer a later input's dialog, so that a
// finding would not replay alone: each input starts with none, and without
// the record of the queries asked, which only grows.
inline void DropQueuedAnswers() {
  THeadlessPlatform& hp = HeadlessPlatform();
  const String end = u"\uFFFFend of the queue";
  hp.QueueInputQuery(std::vector<String>{end});
  std::vector<String> values(1);
  do {
    values[0].clear();
    hp.InputQuery(String(), {String()}, values);
  } while (values[0] != end);
  hp.QueriesAsked.clear();
}

// A 300x200 editor painting on the probe canvas, on a 400x300 form.
inline THtmlEditor* NewEditorOn(TCustomForm* Form) {
  Form->SetSize(400, 300);
  auto* ed = NewObject<THtmlEditor>(Form);
  ed->SetCanvasClass(test::TProbeCanvas::StaticClass());
  ed->SetBounds(0, 0, 300, 200);
  ed->SetParent(Form);
  return ed;
}

// The line elements of D a caret can stand at (at most 3,000).
inline std::vector<TElement*> LineElements(THtDocument* D) {
  std::vector<TElement*> all;
  for (TElement* e = D ? D->NextElement() : nullptr; e && all.size() < 3000; e = e->NextElement())
    if (e->IsLineElement() && e->Container && e->FStyle) all.push_back(e);
  return all;
}

// The caret at a random line element of the editor's document.
inline void CaretAtRandomLine(THtmlEditor* Ed, TInput& In) {
  const std::vector<TElement*> all = LineElements(Ed->Doc());
  if (all.empty()) return;
  TElement* e = all[In.Next() % all.size()];
  Ed->CarettoElement(e, In.Next() % 10, true, false);
}

// A selection between two random line elements, inverted as often as not.
inline void SelectLinesRandomly(THtmlEditor* Ed, TInput& In) {
  const std::vector<TElement*> all = LineElements(Ed->Doc());
  if (all.empty()) return;
  TDocSelection* sel = Ed->Doc()->Selection;
  sel->Clear();
  sel->StartPos = In.Next() % 8;
  sel->SetStartElement(all[In.Next() % all.size()]);
  sel->EndPos = In.Next() % 8;
  sel->SetEndElement(all[In.Next() % all.size()]);
}

// The caret lies in the document, within its text; the selection's ends
// lie in the document; the body holds no lone surrogate.
inline void CheckCaretAndSelection(THtmlEditor* Ed) {
  THtDocument* d = Ed->Doc();
  if (!d) return;
  if (TElement* c = Ed->Current()) {
    Check(InTree(d, c), "caret in the document");
    if (auto* t = ObjectAs<TTextElement>(c))
      Check(Ed->Caret.CurrentChar >= 0 && Ed->Caret.CurrentChar <= static_cast<int>(t->Text().size()) + 1,
            "caret within its text");
  }
  TDocSelection* sel = d->Selection;
  if (sel->StartElement) Check(InTree(d, sel->StartElement), "selection start in the document");
  if (sel->EndElement) Check(InTree(d, sel->EndElement), "selection end in the document");
  Check(NoLoneSurrogate(d->Body()->InnerHTML()), "no lone surrogate in the body");
}

}  // namespace ht::editorfuzz

#define CHECK(C) ::ht::editorfuzz::Check(C, #C)
