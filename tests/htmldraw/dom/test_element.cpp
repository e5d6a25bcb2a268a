// Elements: the class registry, numbering of inserted elements, tree
// changes, walks and flags.
#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "htmlcss/elementstyle.h"
#include "htmlpars/elementclasses.h"
#include "support/engine.h"
#include "support/engine_restart.h"

namespace ht::test {
namespace {

class TOtherTable : public TElement {
  HT_CLASS(TOtherTable, THtNodeClass)
};
HT_IMPLEMENT_CLASS(TOtherTable, THtNodeClassOf<TOtherTable>, TElement)

using ElementRegistry = EngineTest;

TEST_F(ElementRegistry, BuiltInClassesByTag) {
  struct {
    const char16_t* Tag;
    const TClass* Expected;
  } cases[] = {
      {u"", TTextElement::StaticClass()},     {u"br", TTextElement::StaticClass()},
      {u"BR", TTextElement::StaticClass()},   {u"p", TElement::StaticClass()},
      {u"no-such-tag", TElement::StaticClass()}, {u"td", TTableCell::StaticClass()},
      {u"th", TTableCell::StaticClass()},     {u"tr", TTableRow::StaticClass()},
      {u"table", TTableElement::StaticClass()},
  };
  for (auto& c : cases)
    EXPECT_EQ(ElementClasses()->GetElementClass(c.Tag), c.Expected) << StringToUTF8(c.Tag);
  // The document and any element answer from the registry.
  TOwned<THtDocument> doc = NewDocument();
  EXPECT_EQ(doc->GetElementClass(u"TD"), TTableCell::StaticClass());
  TOwned<TElement> e(NewObject<TElement>());
  EXPECT_EQ(e->GetElementClass(u""), TTextElement::StaticClass());
}

TEST_F(ElementRegistry, RegisteringAgainReplacesTheClass) {
  RegisterElementClass(u"table", TOtherTable::StaticClass());
  EXPECT_EQ(ElementClasses()->GetElementClass(u"TABLE"), TOtherTable::StaticClass());
  // A parsed table now has the new class.
  TOwned<THtDocument> doc = BuildDocument(u"<table><tr><td>x</td></tr></table>");
  EXPECT_TRUE(doc->NodebyName(u"table")->Is<TOtherTable>());
  RegisterElementClass(u"Table", TTableElement::StaticClass());
  EXPECT_EQ(ElementClasses()->GetElementClass(u"table"), TTableElement::StaticClass());
}

TEST_F(ElementRegistry, CreatedByWhicheverComesFirst) {
  FreeElementClasses();
  EXPECT_FALSE(ElementClassesExist());
  // A unit registering its class first finds the built-in ones there.
  RegisterElementClass(u"x-widget", TOtherTable::StaticClass());
  EXPECT_EQ(ElementClasses()->GetElementClass(u"td"), TTableCell::StaticClass());
  EXPECT_EQ(ElementClasses()->GetElementClass(u"x-widget"), TOtherTable::StaticClass());

  FreeElementClasses();
  TOwned<THtDocument> doc = NewDocument();
  EXPECT_TRUE(ElementClassesExist());
  EXPECT_EQ(ElementClasses()->GetElementClass(u"x-widget"), TElement::StaticClass());

  FreeElementClasses();
  HtmlDrawShutdown();
  HtmlDrawStartup();
  EXPECT_TRUE(ElementClassesExist());
  RestartElementUnits();
}

// --- numbering ------------------------------------------------------------------------

class ElementIndex : public EngineTest {
 protected:
  // A document body holding children tagged by the letters of Tags,
  // renumbered: the document 0, the children 1, 2, ...
  void Make(const char16_t* Tags) {
    doc = BuildDocument(u"");
    for (const char16_t* p = Tags; *p; ++p) doc->Add(doc->CreateElement(String(1, *p)));
    doc->RecalcIndexes();
  }
  TElement* Child(int i) { return doc->GetChild(i); }
  String Order(TElement* E) {
    String s;
    for (int i = 0; i < E->Count(); ++i) s += E->GetChild(i)->FTag;
    return s;
  }
  TOwned<THtDocument> doc;
};

TEST_F(ElementIndex, AppendChildGoesFirstAndAddGoesLast) {
  Make(u"ab");
  doc->AppendChild(doc->CreateElement(u"x"));
  doc->Add(doc->CreateElement(u"y"));
  EXPECT_EQ(Order(doc.get()), u"xaby");
}

TEST_F(ElementIndex, MidpointsOfInsertions) {
  Make(u"abcd");  // a 1, b 2, c 3, d 4
  // Without a reference: between the element and its first child.
  TElement* x = doc->InsertAfter(nullptr, doc->CreateElement(u"x"));
  EXPECT_EQ(x->Index, 5000);
  // Two insertions between 3 and 4.
  TElement* e1 = doc->InsertAfter(Child(3), doc->CreateElement(u"e"));
  EXPECT_EQ(e1->Index, 35000);
  TElement* e2 = doc->InsertAfter(e1, doc->CreateElement(u"f"));
  EXPECT_EQ(e2->Index, 37500);
  // Before the first child: between it and its parent.
  TElement* a = Child(1);  // index 1 (x is first now)
  // a's first child: between a and b.
  TElement* k = a->InsertAfter(nullptr, doc->CreateElement(u"k"));
  EXPECT_EQ(k->Index, 15000);
  // Before the first child: between it and its parent.
  TElement* z = a->InsertBefore(k, doc->CreateElement(u"z"));
  EXPECT_EQ(z->Index, 12500);
  EXPECT_EQ(Order(a), u"zk");
}

TEST_F(ElementIndex, InsertAfterNilWithoutChildrenOrNextNode) {
  Make(u"ab");
  TElement* last = Child(1);  // index 2, nothing after it
  TElement* e = last->InsertAfter(nullptr, doc->CreateElement(u"e"));
  EXPECT_EQ(e->Index, 30000);
}

TEST_F(ElementIndex, RecalcIndexesNumbersInPreOrder) {
  doc = BuildDocument(u"<div><p>a<b>b</b></p>c</div><span>d</span>");
  doc->InsertAfter(nullptr, doc->CreateElement(u"x"));
  doc->RecalcIndexes();
  int64_t expected = 0;
  for (THtNode* n = doc.get(); n; n = n->NextNode()) {
    EXPECT_EQ(static_cast<TElement*>(n)->Index, expected) << StringToUTF8(n->FTag);
    expected += 10000;
  }
  EXPECT_GT(expected, 60000);
}

// Ten-thousandths give out after about fourteen halvings: the document is
// renumbered instead of handing out a value twice.
TEST_F(ElementIndex, RepeatedInsertionsAtOnePlaceKeepOrder) {
  Make(u"ab");
  TElement* a = Child(0);
  for (int i = 0; i < 40; ++i) doc->InsertAfter(a, doc->CreateElement(u"n"));
  int64_t prev = -1;
  for (THtNode* n = doc.get(); n; n = n->NextNode()) {
    EXPECT_GT(static_cast<TElement*>(n)->Index, prev);
    prev = static_cast<TElement*>(n)->Index;
  }
  // The same before an element.
  TElement* b = Child(doc->Count() - 1);
  for (int i = 0; i < 40; ++i) doc->InsertBefore(b, doc->CreateElement(u"m"));
  prev = -1;
  for (THtNode* n = doc.get(); n; n = n->NextNode()) {
    EXPECT_GT(static_cast<TElement*>(n)->Index, prev);
    prev = static_cast<TElement*>(n)->Index;
  }
}

// An element placed after one that has children follows all of them: a
// selection's ends are ordered by these numbers.
TEST_F(ElementIndex, PlacedAfterASubtreeIsNumberedAfterItsDescendants) {
  struct Case {
    const char* Name;
    void (*Place)(TElement* P, TElement* E);
  };
  const Case cases[] = {
      {"Add to a parent with children", [](TElement* P, TElement* E) { P->Add(E); }},
      {"InsertAfter a child with children", [](TElement* P, TElement* E) { P->InsertAfter(P->GetChild(0), E); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    doc = BuildDocument(u"");
    TElement* p = doc->Add(doc->CreateElement(u"p"));
    p->Add(doc->CreateElement(u"a"))->Add(doc->CreateElement(u"b"));
    doc->Add(doc->CreateElement(u"d"));
    doc->RecalcIndexes();
    c.Place(p, doc->CreateElement(u"e"));
    String order;
    int64_t prev = -1;
    for (THtNode* n = doc->NextNode(); n; n = n->NextNode()) {
      order += n->FTag;
      EXPECT_GT(static_cast<TElement*>(n)->Index, prev) << StringToUTF8(n->FTag);
      prev = static_cast<TElement*>(n)->Index;
    }
    EXPECT_EQ(order, u"pabed");
  }
}

// --- tree changes ------------------------------------------------------------------------

TEST_F(ElementIndex, ReferenceNotAChildLeavesEverythingInPlace) {
  Make(u"abc");
  TElement* a = Child(0);
  TElement* e = a->InsertAfter(nullptr, doc->CreateElement(u"e"));  // e is a's child
  const int64_t idx = e->Index;
  TElement* stranger = Child(2);  // not a child of b
  for (int mode = 0; mode < 2; ++mode) {
    try {
      if (mode == 0)
        Child(1)->InsertAfter(stranger, e);
      else
        Child(1)->InsertBefore(stranger, e);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.Message(), u"Element not found");
    }
    EXPECT_EQ(e->Parent(), a);
    EXPECT_EQ(a->Count(), 1);
    EXPECT_EQ(e->Index, idx);
    EXPECT_EQ(Order(doc.get()), u"abc");
  }
}

TEST_F(ElementIndex, AddOfAChildMovesItLast) {
  Make(u"abc");
  TElement* a = Child(0);
  doc->Add(a);
  EXPECT_EQ(Order(doc.get()), u"bca");
  EXPECT_EQ(doc->Count(), 3);
  // Freeing the document frees a once (an owning list holding it twice
  // would free it again).
  doc.reset();
}

TEST_F(ElementIndex, InsertIntoOwnSubtreeIsRefused) {
  Make(u"ab");
  TElement* a = Child(0);
  TElement* inner = a->Add(doc->CreateElement(u"i"));
  std::function<void()> ops[] = {
      [&] { a->Add(a); },
      [&] { inner->Add(a); },
      [&] { inner->AppendChild(a); },
      [&] { inner->InsertAfter(nullptr, doc.get()); },
  };
  for (auto& op : ops) {
    try {
      op();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.Message(), u"Cannot insert an element into its own subtree");
    }
    EXPECT_EQ(Order(doc.get()), u"ab");
    EXPECT_EQ(inner->Parent(), a);
  }
}

TEST_F(ElementIndex, MovedTextNodeFollowsItsNewParentsStyle) {
  doc = BuildDocument(u"<div>text</div><p></p>");
  auto* div = static_cast<TElement*>(doc->NodebyName(u"div"));
  auto* p = static_cast<TElement*>(doc->NodebyName(u"p"));
  TElement* t = div->GetChild(0);
  ASSERT_TRUE(t->IsText());
  EXPECT_EQ(t->FStyle, div->FStyle);
  p->Add(t);
  EXPECT_EQ(t->FStyle, p->FStyle);
  // Taken out and freed after its former parent: it reads no freed style.
  p->FNodes->RemoveItem(t);
  t->SetParent(nullptr);
  doc->DeleteChild(p);
  FreeObject(t);
}

TEST_F(ElementIndex, ContentPutInADocumentBelongsToItWhole) {
  // A subtree built detached or in another document, then added here:
  // every element of it answers this document.
  const std::function<TElement*(TOwned<THtDocument>&)> builds[] = {
      [](TOwned<THtDocument>&) {
        auto* e = NewObject<TElement>();
        e->SetInnerHTML(u"<p><b>x</b><i>y</i></p>");
        return e;
      },
      [](TOwned<THtDocument>& Other) {
        Other = BuildDocument(u"<div><p><b>x</b></p>z</div>");
        auto* div = static_cast<TElement*>(Other->NodebyName(u"div"));
        div->Parent()->FNodes->RemoveItem(div);
        div->SetParent(nullptr);
        return div;
      },
  };
  for (const auto& build : builds) {
    Make(u"a");
    TOwned<THtDocument> other;
    TElement* e = build(other);
    Child(0)->Add(e);
    std::vector<TElement*> subtree{e};
    for (size_t i = 0; i < subtree.size(); ++i)
      for (int k = 0; k < subtree[i]->Count(); ++k) subtree.push_back(subtree[i]->GetChild(k));
    EXPECT_GE(subtree.size(), 4u);
    for (TElement* n : subtree) EXPECT_EQ(n->Document, doc.get()) << StringToUTF8(n->FTag);
    other.reset();
    doc.reset();
  }
}

// --- walks and flags ---------------------------------------------------------------------

TEST_F(ElementIndex, WalksAndTagCounting) {
  doc = BuildDocument(u"<div><p>one<b>two</b></p></div><span>three</span>");
  auto* div = static_cast<TElement*>(doc->NodebyName(u"div"));
  auto* b = static_cast<TElement*>(doc->NodebyName(u"div/p/b"));
  auto* span = static_cast<TElement*>(doc->NodebyName(u"span"));
  // The nearest ancestor of the element, never the element itself.
  EXPECT_EQ(div->CommonParentWith(b), doc.get());
  EXPECT_EQ(b->CommonParentWith(span), doc.get());
  EXPECT_EQ(doc->AbsoluteTagIndex(), 0);
  EXPECT_EQ(div->AbsoluteTagIndex(), 1);
  // "two": div, p and b are tagged; "one" is not counted.
  EXPECT_EQ(b->GetChild(0)->AbsoluteTagIndex(), 3);
  EXPECT_EQ(span->AbsoluteTagIndex(), 4);
  EXPECT_EQ(b->GetChild(0)->NextElement(), span);
  EXPECT_EQ(span->PreviousElement(), b->GetChild(0));
  EXPECT_EQ(span->Previous(), div);
}

TEST_F(ElementIndex, ZLayersStaySortedAndDistinct) {
  TOwned<TElement> e(NewObject<TElement>());
  for (int z : {5, -1, 3, 5, 0, -1, 10, 3}) e->AddZLayer(z);
  EXPECT_EQ(e->ZLayers(), (std::vector<int>{-1, 0, 3, 5, 10}));
}

TEST_F(ElementIndex, StyleChangedClearsTheNextSibling) {
  Make(u"abc");
  for (int i = 0; i < 3; ++i) Child(i)->SetStyleCalculated(true);
  doc->Changed = false;
  Child(0)->StyleChanged(false);
  EXPECT_FALSE(Child(0)->StyleCalculated());
  EXPECT_FALSE(Child(1)->StyleCalculated());
  EXPECT_TRUE(Child(2)->StyleCalculated());
  EXPECT_TRUE(doc->Changed);
  // An inactive document is not marked unless forced.
  doc->Active = false;
  doc->Changed = false;
  Child(2)->StyleChanged(false);
  EXPECT_FALSE(doc->Changed);
  Child(2)->StyleChanged(true);
  EXPECT_TRUE(doc->Changed);
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

using ElementMarkup = EngineTest;

TEST_F(ElementMarkup, FragmentsGoWhereTheirOperationSays) {
  TOwned<THtDocument> doc = BuildDocument(u"<div><p>old</p></div>");
  auto* div = static_cast<TElement*>(doc->NodebyName(u"div"));
  // InsertHTML: before every existing child; the first new node returned.
  THtmlNode* first = div->InsertHTML(u"<i>a</i><b>b</b>");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->FTag, u"i");
  EXPECT_EQ(div->InnerHTML(), u"<i>a</i><b>b</b><p>old</p>");
  EXPECT_EQ(div->InsertHTML(u""), nullptr);
  // AddHTML: after them.
  EXPECT_EQ(div->AddHTML(u"<u>c</u>")->FTag, u"u");
  EXPECT_EQ(div->InnerHTML(), u"<i>a</i><b>b</b><p>old</p><u>c</u>");
  for (int i = 0; i < div->Count(); ++i) EXPECT_EQ(div->GetChild(i)->Document, doc.get());

  doc->NeedRecalc = doc->NeedRepaint = false;
  div->SetInnerText(u"plain");
  EXPECT_EQ(div->Count(), 1);
  EXPECT_TRUE(div->GetChild(0)->IsText());
  EXPECT_TRUE(doc->NeedRecalc);
  EXPECT_TRUE(doc->NeedRepaint);

  doc->NeedReindex = false;
  div->SetInnerHTML(u"<span>s</span>t");
  EXPECT_EQ(div->InnerHTML(), u"<span>s</span>t");
  EXPECT_TRUE(doc->NeedReindex);
  EXPECT_EQ(div->GetChild(1)->FStyle, div->FStyle);

  div->SetSelfStyle(u"color: red");
  EXPECT_EQ(div->GetAttribute(u"style"), u"color: red");
  EXPECT_FALSE(div->Flags.Contains(efSelfStyleProcessed));

  div->SetOuterHTML(u"<section id=\"s\"><em>e</em></section>");
  EXPECT_EQ(div->FTag, u"section");
  EXPECT_EQ(div->GetAttribute(u"id"), u"s");
  EXPECT_EQ(div->InnerHTML(), u"<em>e</em>");

  // The document's own markup is normalised again.
  doc->SetInnerHTML(u"<p>1</p><p>2</p>");
  ASSERT_TRUE(doc->Body());
  EXPECT_EQ(doc->Body()->FTag, u"body");
  ASSERT_EQ(doc->Body()->Count(), 2);
  EXPECT_EQ(doc->Body()->GetChild(1)->TextContent(), u"2");
}

}  // namespace
}  // namespace ht::test
