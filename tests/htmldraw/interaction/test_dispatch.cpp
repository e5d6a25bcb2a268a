// Dispatch of the element event queue through the script adapter, and the
// document's queries over its tree.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "htmldraw/recording_adapter.h"
#include "support/engine.h"

namespace ht::test {
namespace {

// Tests how queued element events reach the script adapter, and what the document's lookups return
// over its tree. A dispatch test builds a page with Use, queues events with RunEvent, then calls
// ProcessEvents and compares the calls the adapter recorded, in order. The adapter belongs to the
// fixture and is shared by each document built in one test, so it is detached before a document is
// replaced and again at teardown. The query tests at the end build their own documents and need no
// adapter.
class Dispatch : public EngineTest {
 protected:
  // May be called several times in one test. Recorded calls are kept from one document to the
  // next, so a test that loops has to clear adapter.Calls itself.
  void Use(const String& Html) {
    if (doc) doc->SetScriptAdapter(nullptr);
    doc = BuildDocument(Html);
    doc->SetScriptAdapter(&adapter);
  }
  void TearDown() override {
    if (doc) doc->SetScriptAdapter(nullptr);
  }
  TElement* El(const String& Id) { return doc->GetElementbyId(Id); }
  TRecordingAdapter adapter;
  TOwned<THtDocument> doc;
  // Serve only as two distinct listener addresses; the tests compare the pointer, never the
  // content.
  TObject h1, h2;
};

// Three things are pending for the batch: the link's inline handler with its two listeners, and
// the div's click. Only go() and the first listener run; h2 and later() are dropped, not
// postponed, as the empty queue at the end shows.
TEST_F(Dispatch, ALinksClickEndsItsBatch) {
  Use(u"<a id=a onclick='go()'>x</a><div id=d onclick='later()'>y</div>");
  TElement* a = El(u"a");
  a->AddEventListener(u"click", &h1);
  a->AddEventListener(u"click", &h2);
  std::vector<TObject*> clicked;
  doc->OnClick = [&](TObject* Sender) { clicked.push_back(Sender); };
  a->RunEvent(u"click", {ssLeft});
  El(u"d")->RunEvent(u"click", {});
  doc->ProcessEvents();
  EXPECT_EQ(adapter.Calls, (std::vector<String>{u"run a click go()", u"function a 0"}));
  EXPECT_EQ(adapter.LastFunc, &h1);
  EXPECT_EQ(clicked, (std::vector<TObject*>{a}));
  EXPECT_EQ(doc->Event->Button, 1);
  EXPECT_TRUE(doc->QueuedEvents().empty());
}

// Covers both moments at which a queued element can vanish: p goes before dispatch starts, s while
// the batch is running. Of three queued clicks only the div's is run.
TEST_F(Dispatch, DestroyedElementsAreSkipped) {
  Use(u"<p id=p onclick='p()'>x</p><div id=d onclick='d()'>y</div><span id=s onclick='s()'>z</span>");
  TElement* p = El(u"p");
  TElement* d = El(u"d");
  TElement* s = El(u"s");
  // Destroyed after queueing.
  p->RunEvent(u"click", {});
  doc->DeleteChild(p);
  // Destroyed by an earlier handler of the same batch, with the target.
  doc->Event->Target = s;
  d->RunEvent(u"click", {});
  s->RunEvent(u"click", {});
  adapter.OnRun = [&](TElement* E, const String&) {
    if (E == d) s->Parent()->DeleteChild(s);
  };
  doc->ProcessEvents();
  EXPECT_EQ(adapter.Calls, (std::vector<String>{u"run div click d()"}));
  // Target was set to s by hand, so deleting s must also clear it, or the pointer event would keep
  // a dangling pointer.
  EXPECT_EQ(doc->Event->Target, nullptr);
}

TEST_F(Dispatch, AFailingHandlerEndsTheDispatch) {
  Use(u"<p id=p onclick='p()'>x</p><div id=d onclick='d()'>y</div>");
  adapter.OnRun = [](TElement*, const String&) { throw std::runtime_error("handler"); };
  El(u"p")->RunEvent(u"click", {});
  El(u"d")->RunEvent(u"click", {});
  EXPECT_THROW(doc->ProcessEvents(), std::runtime_error);
  // The adapter records a call before OnRun throws, so p's call counts, and d's handler never
  // started.
  EXPECT_EQ(adapter.Calls.size(), 1u);
  // Dispatching was cleared: the next batch runs.
  adapter.OnRun = nullptr;
  El(u"d")->RunEvent(u"click", {});
  doc->ProcessEvents();
  // Looks at the last call only, because the failed call of p is still in the list.
  EXPECT_EQ(adapter.Calls.back(), u"run div click d()");
}

TEST_F(Dispatch, AnEventQueuedDuringDispatchWaitsForTheNext) {
  Use(u"<p id=p onclick='p()'>x</p><div id=d ontransitionend='t()'>y</div>");
  TElement* d = El(u"d");
  adapter.OnRun = [&](TElement* E, const String&) {
    if (E != El(u"p")) return;
    // Queued from a second thread and joined inside the handler, so the event is sure to arrive
    // while the first dispatch is still running.
    std::thread other([&] { d->RunEvent(u"transitionend", {}); });
    other.join();
  };
  El(u"p")->RunEvent(u"click", {});
  doc->ProcessEvents();
  EXPECT_EQ(adapter.Calls, (std::vector<String>{u"run p click p()"}));
  ASSERT_EQ(doc->QueuedEvents().size(), 1u);
  doc->ProcessEvents();
  EXPECT_EQ(adapter.Calls.back(), u"run div transitionend t()");
}

// The pointer event belongs to the main thread: an event queued on another
// thread (a transition ending on the ticker) carries no pointer target,
// one queued on the main thread the element under the pointer.
TEST_F(Dispatch, OnlyMainThreadEventsTakeThePointerTarget) {
  Use(u"<p id=p>x</p><div id=d>y</div>");
  ASSERT_NE(doc->Event, nullptr);
  doc->Event->Target = El(u"p");
  std::thread other([&] { El(u"d")->RunEvent(u"transitionend", {}); });
  // Joining before the click is queued fixes the order: q[0] is the transition, q[1] the click.
  other.join();
  El(u"d")->RunEvent(u"click", {});
  THtElementEvents q = doc->QueuedEvents();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].E, El(u"d"));
  EXPECT_EQ(q[0].Target, nullptr);
  EXPECT_EQ(q[1].Target, El(u"p"));
  doc->Event->Target = nullptr;
  doc->ClearElementsEvents();
}

TEST_F(Dispatch, DisabledElementsGetNoEvents) {
  // Each attr is pasted straight after the onclick attribute, hence the leading spaces. A bare
  // "disabled" disables, while the value "False" leaves the button enabled.
  struct Case {
    const char16_t* attr;
    bool runs;
  } cases[] = {{u"", true}, {u" disabled", false}, {u" disabled=disabled", false}, {u" disabled=False", true}};
  for (const Case& c : cases) {
    Use(String(u"<button id=b onclick='b()'") + c.attr + u">x</button>");
    adapter.Calls.clear();
    El(u"b")->RunEvent(u"click", {});
    doc->ProcessEvents();
    EXPECT_EQ(adapter.Calls.size(), c.runs ? 1u : 0u) << (c.attr[0] ? "attribute" : "none");
  }
}

TEST_F(Dispatch, EnterExitAndDoubleClicks) {
  Use(u"<p id=p onmouseover='o()' onmouseout='x()' onclick='c()' ondblclick='dc()'>x</p>");
  std::vector<TElement*> entered, left;
  doc->OnElementEnter = [&](TElement* E) { entered.push_back(E); };
  doc->OnElementExit = [&](TElement* E) { left.push_back(E); };
  TElement* p = El(u"p");
  doc->DoElementEnter(p);
  doc->DoElementExit(p);
  // One double click reported through DoOnClick yields two events, click first and then dblclick.
  doc->DoOnClick(p, {ssDouble});
  doc->ProcessEvents();
  EXPECT_EQ(adapter.Calls,
            (std::vector<String>{u"run p mouseover o()", u"run p mouseout x()", u"run p click c()", u"run p dblclick dc()"}));
  EXPECT_EQ(entered, (std::vector<TElement*>{p}));
  EXPECT_EQ(left, (std::vector<TElement*>{p}));
}

class Queries : public EngineTest {};

TEST_F(Queries, IdsTagIndexesAndTheHead) {
  TOwned<THtDocument> doc = BuildDocument(u"<html><body><p id=a>x</p><p id=b class=k>y</p><p id=b>z</p></body></html>");
  // The empty id finds the first element without one.
  TElement* first = doc->GetElementbyId(u"");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetAttribute(u"id"), u"");
  EXPECT_EQ(doc->GetElementbyId(u"a")->FTag, u"p");
  EXPECT_EQ(doc->GetElementbyId(u"A"), nullptr);
  THtNodeList list(false);
  doc->GetElementsbyID(u"b", &list);
  EXPECT_EQ(list.Count(), 2);
  doc->GetElementsbyAttr(u"class", u"k", &list);
  // The lookups append to the list: two elements with id b, then one with class k, make three. The
  // second p matches both and is listed twice.
  EXPECT_EQ(list.Count(), 3);

  int tagged = 0;
  // Starts after the document itself, which answers to index 0 and below. Nodes without a tag are
  // skipped and not counted, so tagged + 1 is the first index past the end.
  for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
    if (e->FTag.empty()) continue;
    ++tagged;
    EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(e->AbsoluteTagIndex()), e);
  }
  EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(tagged + 1), nullptr);
  EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(0), doc.get());
  EXPECT_EQ(doc->ElementbyAbsoluteTagIndex(-4), doc.get());

  // Without a head one is made as the first child of "html" (the document
  // itself takes the place of a lone "html").
  TElement* html = doc->FTag == u"html" ? doc.get() : nullptr;
  for (int i = 0; i < doc->Count(); ++i)
    if (doc->GetChild(i)->FTag == u"html") html = doc->GetChild(i);
  ASSERT_NE(html, nullptr);
  // Runs backwards because deleting a child shifts the indexes of those after it.
  for (int i = html->Count() - 1; i >= 0; --i)
    if (html->GetChild(i)->FTag == u"head") html->DeleteChild(html->GetChild(i));
  TElement* head = doc->GetHead();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->FTag, u"head");
  EXPECT_EQ(html->GetChild(0), head);
  // A second call returns the head already made instead of adding another.
  EXPECT_EQ(doc->GetHead(), head);
}

TEST_F(Queries, FindTextBothWays) {
  TOwned<THtDocument> doc = BuildDocument(u"<p>xx</p><p id=t>abcAB</p><p>ab</p>");
  TElement* t = doc->GetElementbyId(u"t")->GetChild(0);
  // Positions count from 1: in "abcAB" the lower-case match is at 1 and the upper-case one at 4.
  // Searching up from 5 gives 4 when case is ignored, but 1 when it matters. A failed search, or
  // an empty pattern, sets the position to 0.
  struct Case {
    const char16_t* pattern;
    int from;
    bool down, caseSensitive;
    int pos;
    bool found;
  } cases[] = {
      {u"ab", 5, false, false, 4, true}, {u"ab", 3, false, false, 1, true}, {u"ab", 5, false, true, 1, true},
      {u"ab", 2, true, false, 4, true},  {u"AB", 1, true, true, 4, true},   {u"ab", 5, true, true, 1, true},
      {u"", 1, true, false, 0, false},   {u"ab", 99, false, false, 4, true}, {u"zz", 1, true, false, 0, false},
  };
  for (const Case& c : cases) {
    // FindText takes the start position and writes the match back through the same variable, so
    // each case works on a copy.
    int pos = c.from;
    TElement* e = doc->FindText(c.pattern, pos, t, c.down, c.caseSensitive);
    EXPECT_EQ(e != nullptr, c.found) << c.from;
    EXPECT_EQ(pos, c.pos) << c.from;
  }
  // Down past the start element: a later text node, from its first character.
  int pos = 5;
  TElement* e = doc->FindText(u"ab", pos, t, true, true);
  EXPECT_NE(e, t);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(doc->FindText(u"ab", pos, nullptr, true, true), nullptr);
}

TEST_F(Queries, ElementsFromPointTopmostFirst) {
  TOwned<THtDocument> doc =
      LayoutDocument(u"<body style='margin:0'><div id=o style='height:50px'><p id=i style='margin:0'>text</p></div>"
                     u"</body>");
  // The test makes no paint call of its own, so the drawn flag is set by hand on each node, the
  // document included.
  for (TElement* e = doc.get(); e; e = e->NextElement()) e->Flags.Include(efDrawn);
  TRef<THtNodeList> l = doc->ElementsFromPoint(2, 2);
  ASSERT_GE(l->Count(), 3);
  std::vector<TElement*> got;
  for (int i = 0; i < l->Count(); ++i) got.push_back(static_cast<TElement*>(l->GetNode(i)));
  auto at = [&](TElement* E) { return std::find(got.begin(), got.end(), E) - got.begin(); };
  TElement* p = doc->GetElementbyId(u"i");
  // A lower index means nearer the top: the text comes before its paragraph, then the div, then
  // the body.
  EXPECT_LT(at(p->GetChild(0)), at(p));
  EXPECT_LT(at(p), at(doc->GetElementbyId(u"o")));
  EXPECT_LT(at(doc->GetElementbyId(u"o")), at(doc->Body()));
  // A point outside the page gives an empty list, not a null one.
  EXPECT_EQ(doc->ElementsFromPoint(5000, 5000)->Count(), 0);
}

}  // namespace
}  // namespace ht::test
