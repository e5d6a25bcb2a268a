// The document: parsing with the skeleton normalisation, the layout entry
// points and its state.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "base/exceptions.h"
#include "htcanvas/fontcollection.h"
#include "htcanvas/metacanvas.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/scriptadapter.h"
#include "htxml/xmlnode.h"
#include "support/engine.h"

namespace ht::test {
namespace {

using DocumentParse = EngineTest;

String ChildTags(THtNode* E) {
  String s;
  for (int i = 0; i < E->Count(); ++i) {
    if (i) s += u",";
    s += E->GetNode(i)->FTag.empty() ? u"#text" : E->GetNode(i)->FTag;
  }
  return s;
}

TEST_F(DocumentParse, OnlyOnce) {
  for (const char16_t* html : {u"<p>x</p>", u""}) {
    TOwned<THtDocument> doc = BuildDocument(html);
    try {
      doc->Parse(u"<p>again</p>", heUTF16, 0);
      ADD_FAILURE() << "no exception";
    } catch (const EHtmlParserException& e) {
      EXPECT_EQ(e.Message(), u"THtDOcument.Parse should be called only once");
    }
  }
}

TEST_F(DocumentParse, DocTypeDecidesQuirksAndCase) {
  TOwned<THtDocument> doc = NewDocument();
  doc->SetQuirksModeSelector(qmQuirks);
  EXPECT_TRUE(doc->QuirksMode());
  doc->Parse(u"<!-- c --><!DOCTYPE html>\n<P>x</P>", heUTF16, 0);
  EXPECT_FALSE(doc->QuirksMode());
  ASSERT_NE(doc->ProcessingInstructins(), nullptr);
  EXPECT_EQ(doc->ProcessingInstructins()->Get(0), u"<!DOCTYPE html>");
  EXPECT_TRUE(doc->NodebyName(u"p"));  // names folded

  doc = BuildDocument(u"<!DOCTYPE xhtml PUBLIC \"x\"><!ELEMENT e><P>x</P>");
  EXPECT_FALSE(doc->QuirksMode());
  EXPECT_EQ(doc->ProcessingInstructins()->Count(), 2);
  EXPECT_EQ(doc->ProcessingInstructins()->Get(1), u"<!ELEMENT e>");
  EXPECT_TRUE(doc->NodebyName(u"P"));  // case kept

  doc = BuildDocument(u"<p>x</p>");
  EXPECT_TRUE(doc->QuirksMode());
  EXPECT_EQ(doc->ProcessingInstructins(), nullptr);

  // An XML prolog, comments and blanks before the DOCTYPE leave the choice
  // to it; the prolog stays in the document. The keyword's case is free.
  struct {
    const char16_t* Html;
    bool Quirks;
  } cases[] = {
      {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html><table><tr><td>x</table>", false},
      {u"<?xml version=\"1.0\"?>\n<!-- c -->\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\">\n<p>x", false},
      {u"<!doctype html><p>x", false},
      {u"<?xml version=\"1.0\"?><p>x", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    doc = BuildDocument(c.Html);
    EXPECT_EQ(doc->QuirksMode(), c.Quirks);
  }
  EXPECT_EQ(ChildTags(doc.get()), u"?,p");
}

// Markup put back into a document's tree (inner and outer HTML, as undo
// restores a snapshot) reads by the document's own rule: an XHTML document
// keeps the case of names and writes each attribute with its value, so its
// markup comes back as it was written.
TEST_F(DocumentParse, MarkupPutBackReadsByTheDocumentsRule) {
  struct {
    const char16_t* Html;
    const char16_t* Body;  // the body's inner HTML, before and after
  } cases[] = {
      {u"<!DOCTYPE xhtml><p><input checked>one</p>", u"<p><input checked=\"checked\"/>one</p>"},
      {u"<!DOCTYPE xhtml><P><B>x</B><input Type=\"checkbox\" disabled></P>",
       u"<P><B>x</B><input Type=\"checkbox\" disabled=\"disabled\"/></P>"},
      // An HTML document folds names and writes a bare attribute bare.
      {u"<!DOCTYPE html><P><input checked>one</P>", u"<p><input checked/>one</p>"},
      {u"<P><input checked>one</P>", u"<p><input checked/>one</p>"},
      // The last DOCTYPE decides, as the reader takes them.
      {u"<!DOCTYPE xhtml><!DOCTYPE html><P><input checked></P>", u"<p><input checked/></p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    TOwned<THtDocument> doc = BuildDocument(c.Html);
    TElement* body = doc->Body();
    ASSERT_EQ(body->InnerHTML(), c.Body);
    auto* first = ObjectAs<THtmlNode>(body->GetNode(0));
    ASSERT_NE(first, nullptr);
    first->SetOuterHTML(first->OuterHTML());
    EXPECT_EQ(body->InnerHTML(), c.Body);
    body->SetInnerHTML(body->InnerHTML());
    EXPECT_EQ(body->InnerHTML(), c.Body);
  }
}

TEST_F(DocumentParse, TitleIsTheFirstTitleElement) {
  TOwned<THtDocument> doc =
      BuildDocument(u"<html><head><title>First</title></head><body><title>Second</title></body></html>");
  EXPECT_EQ(doc->Title(), u"First");
}

TEST_F(DocumentParse, Skeleton) {
  struct {
    const char16_t* Html;
    const char16_t* DocTag;
    const char16_t* Children;
    bool BodyIsDocument;
    const char16_t* BodyChildren;
  } cases[] = {
      // The document takes the html element's place.
      {u"<html lang=\"en\"><head><style>p{}</style></head><body><p>a</p></body></html>", u"html", u"head,body",
       false, u"p"},
      // Loose content: the document is the body.
      {u"<p>a</p><p>b</p>", u"body", u"p,p", true, u"p,p"},
      // An html element without body: a new body gathers the content.
      {u"<html><p>a</p><p>b</p></html>", u"html", u"body", false, u"p,p"},
      // A processing instruction or a comment beside the html element
      // (XHTML pages) stays a child of the document, which still takes the
      // html element's place.
      {u"<?xml version=\"1.0\"?>\n<!DOCTYPE html><html><head></head><body><p>a</p></body></html>", u"html",
       u"?,head,body", false, u"p"},
      {u"<!DOCTYPE html><!-- saved --><html><body><p>a</p></body></html>", u"html", u"!,body", false, u"p"},
      // Nothing at all. (The steps give a body here.)
      {u"", u"body", u"", true, u""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    TOwned<THtDocument> doc = BuildDocument(c.Html);
    EXPECT_EQ(doc->FTag, c.DocTag);
    EXPECT_EQ(ChildTags(doc.get()), c.Children);
    EXPECT_EQ(doc->Body() == doc.get(), c.BodyIsDocument);
    ASSERT_TRUE(doc->Body());
    EXPECT_EQ(doc->Body()->FTag, u"body");
    EXPECT_EQ(ChildTags(doc->Body()), c.BodyChildren);
  }
  TOwned<THtDocument> doc = BuildDocument(u"<html lang=\"en\"><body><p>a</p><p>b</p></body></html>");
  EXPECT_EQ(doc->GetAttribute(u"lang"), u"en");
  auto* body = static_cast<TElement*>(doc->Body());
  EXPECT_EQ(body->GetChild(0)->TextContent(), u"a");
  EXPECT_EQ(body->GetChild(1)->TextContent(), u"b");
  // The numbering is in document order after the moves.
  doc = BuildDocument(u"<html><p>a</p><p>b</p></html>");
  int64_t prev = -1;
  for (THtNode* n = doc.get(); n; n = n->NextNode()) {
    EXPECT_GT(static_cast<TElement*>(n)->Index, prev);
    prev = static_cast<TElement*>(n)->Index;
  }
}

// Malformed skeletons: text before the head, a second html start tag after
// content, a body start tag inside other elements. The document's markup
// must read back as the same document (the editor's whole-document undo
// writes it and reads it again, into a new document or into the same one),
// and the stray content must end up in the body, where it shows.
TEST_F(DocumentParse, MalformedSkeletonReadsBackAsTheSameTree) {
  struct {
    const char16_t* Html;
    const char16_t* Body;  // the body's inner HTML
  } cases[] = {
      {u"<!DOCTYPE h<l\nmt>html><head><title>t</title></head><!DOCTYPE x><html lang=\"en\"><body><p>a</p></body>",
       u"html&gt;<p>a</p>"},
      {u"x<head><title>t</title></head><html><body><p>a</p></body></html>", u"x<p>a</p>"},
      {u"<html><head></head> x<body><p>a</p></body></html>", u" x<p>a</p>"},
      {u"<head></head><html lang=\"en\"><body>b</body></html>", u"b"},
      {u"x<head><title>t</title></head><p>a</p>", u"x<p>a</p>"},
      {u"<p>a<body class=\"c\">b", u"<p>a</p>b"},
      {u"<p>a<html lang=\"en\"><p>b", u"<p>a</p><p>b</p>"},
      {u"<table><tr><td>a<body>b", u"<table><tbody><tr><td>a</td></tr></tbody></table>b"},
      {u"<html><body><p>a</p></body></html><html lang=\"en\">b", u"<p>a</p>b"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Html));
    TOwned<THtDocument> doc = BuildDocument(c.Html);
    ASSERT_TRUE(doc->Body());
    EXPECT_EQ(doc->Body()->InnerHTML(), c.Body);
    const String outer = doc->OuterHTML();
    TOwned<THtDocument> again = BuildDocument(outer);
    EXPECT_EQ(again->OuterHTML(), outer);
    const String inner = doc->InnerHTML();
    doc->SetInnerHTML(inner);
    EXPECT_EQ(doc->InnerHTML(), inner);
    EXPECT_EQ(doc->OuterHTML(), outer);
  }
}

// A page nested past the parser's depth cap is cut at the same depth
// whether it writes its html and body or leaves them implied, so its own
// HTML reads back as the same tree.
TEST_F(DocumentParse, DeepPageReadsBackTheSameWithOrWithoutItsSkeleton) {
  String divs;
  for (int i = 0; i < 300; ++i) divs += u"<div>";
  divs += u"x";
  String first;
  for (const String& html : {divs, u"<body>" + divs, u"<html><body>" + divs, u"<html><head></head><body>" + divs}) {
    SCOPED_TRACE(StringToUTF8(html.substr(0, 30)));
    TOwned<THtDocument> doc = BuildDocument(html);
    ASSERT_TRUE(doc->Body());
    const String inner = doc->Body()->InnerHTML();
    if (first.empty()) first = inner;
    EXPECT_EQ(inner, first);
    TOwned<THtDocument> again = BuildDocument(u"<html><body>" + inner + u"</body></html>");
    EXPECT_EQ(again->Body()->InnerHTML(), inner);
  }
}

TEST_F(DocumentParse, ElementsMadeByTheDocument) {
  TOwned<THtDocument> doc = BuildDocument(u"<html><head></head><body></body></html>");
  TElement* br = doc->CreateElement(u"br");
  EXPECT_TRUE(br->Is<TTextElement>());
  EXPECT_TRUE(br->Flags.Contains(efLineBreak));
  EXPECT_EQ(br->FContent, u"\n");
  FreeObject(br);
  TElement* td = doc->CreateElement(u"TD");
  EXPECT_TRUE(td->Is<TTableCell>());
  EXPECT_EQ(td->Parent(), nullptr);
  FreeObject(td);
  TElement* t = doc->CreateTextNode(u"hello");
  EXPECT_TRUE(t->IsText());
  EXPECT_EQ(static_cast<TTextElement*>(t)->Text(), u"hello");
  FreeObject(t);

  TElement* s = doc->AddStyleElement(u"p { color: red }");
  EXPECT_EQ(s->Parent()->FTag, u"head");
  EXPECT_EQ(s->FContent, u"p { color: red }");
  TElement* js = doc->AddScriptElement(u"x := 1;");
  EXPECT_EQ(js->FTag, u"script");
  EXPECT_EQ(js->Parent(), s->Parent());
  // Without a head the document holds them.
  doc = BuildDocument(u"<p>x</p>");
  EXPECT_EQ(doc->AddStyleElement(u"")->Parent(), doc.get());
}

// Broken and extreme markup builds a tree that can be renumbered, laid out
// and freed.
TEST_F(DocumentParse, BadInputBuildsATree) {
  String manyAttrs = u"<div";
  for (int i = 0; i < 5000; ++i) manyAttrs += u" a" + IntToStr(i) + u"=\"" + IntToStr(i) + u"\"";
  manyAttrs += u">x</div>";
  String deep;
  for (int i = 0; i < 2000; ++i) deep += u"<div><span>";
  String nul = u"<p>a";
  nul += Char(0);
  nul += u"b</p><";
  nul += Char(0);
  nul += u">";
  String surrogates = u"<p title=\"";
  surrogates += Char(0xD800);
  surrogates += u"\">";
  surrogates += Char(0xDC00);
  surrogates += Char(0xD83D);
  surrogates += u"</p>";
  const String inputs[] = {manyAttrs, deep, nul, surrogates, u"<table><td><tr><html><body><html>",
                           u"</p></html><body></body><body>x", u"<!DOCTYPE", u"<html><html><body>"};
  for (const String& html : inputs) {
    TOwned<THtDocument> doc = BuildDocument(html);
    doc->RecalcIndexes();
    doc->CalcSize(640, 480);
    EXPECT_TRUE(doc->Body());
  }
}

// --- layout entry points -------------------------------------------------------------------

// Records the layout passes with whether StyleLock was held by the caller,
// and gives the content a height chosen by the test.
class TRecordingDocument : public THtDocument {
  HT_CLASS(TRecordingDocument, THtNodeClass)
 public:
  TRecordingDocument() : THtDocument(TMeasureCanvas::StaticClass(), false) {}
  void CalcRects() override {
    Note(u"CalcRects");
    THtDocument::CalcRects();
  }
  void CalcBoxes(TFlow* Flow) override {
    Note(u"CalcBoxes");
    THtDocument::CalcBoxes(Flow);
  }
  void BeforeCalcLayout() override { Note(u"BeforeCalcLayout"); }
  bool CalcLayout() override {
    Note(u"CalcLayout");
    ContentHeight = NextHeight;
    return true;
  }
  void PlacePositioned() override { Note(u"PlacePositioned"); }

  void Note(const String& Pass) {
    // The lock is re-entrant, so only another thread can tell it is held.
    TCriticalSection* lock = StyleLock;
    bool held = std::async(std::launch::async, [lock] {
                  if (!lock->TryEnter()) return true;
                  lock->Leave();
                  return false;
                }).get();
    Passes.push_back(Pass + (held ? u"+" : u"-"));
  }

  std::vector<String> Passes;
  float NextHeight = 0;
};
HT_IMPLEMENT_CLASS(TRecordingDocument, THtNodeClassOf<TRecordingDocument>, THtDocument)

class TCountingAdapter : public THtScriptAdapter {
 public:
  void OnLoad(THtDocument*) override { ++Loads; }
  int Loads = 0;
};

class DocumentLayout : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    doc.reset(NewObject<TRecordingDocument>());
    doc->Parse(u"<p>x</p>", heUTF16, 0);
  }
  TOwned<TRecordingDocument> doc;
};

TEST_F(DocumentLayout, PassesRunInOrderUnderTheStyleLock) {
  doc->CalcSize(800, 600);
  ASSERT_GE(doc->Passes.size(), 5u);
  std::vector<String> first(doc->Passes.begin(), doc->Passes.begin() + 5);
  EXPECT_EQ(first, (std::vector<String>{u"CalcRects+", u"CalcBoxes+", u"BeforeCalcLayout+", u"CalcLayout+",
                                         u"PlacePositioned+"}));
  EXPECT_FALSE(doc->Calculating);
  EXPECT_FALSE(doc->NeedRecalc);
  EXPECT_TRUE(doc->NeedRepaint);
}

TEST_F(DocumentLayout, ViewportInLayoutPixels) {
  doc->SetDPI(192);
  doc->CalcSize(800, 600);
  EXPECT_EQ(doc->ClientWidth, 400);
  EXPECT_EQ(doc->ClientHeight, 300);
  EXPECT_EQ(doc->PageWidthPixels, 400);
  // A DPI of 0 or less is ignored.
  doc->SetDPI(0);
  doc->SetDPI(-5);
  EXPECT_EQ(doc->DPI(), 192);
  EXPECT_EQ(doc->Surface->DPI(), 192);
}

TEST_F(DocumentLayout, SizeChangesAndReentry) {
  int reports = 0;
  doc->OnSizeChanged = [&](TObject*) {
    ++reports;
    const size_t before = doc->Passes.size();
    doc->CalcSize(100, 100);  // returns at once
    EXPECT_EQ(doc->Passes.size(), before);
  };
  struct {
    float Height;
    int Reports;
  } steps[] = {{100, 1}, {100.5f, 1}, {101.5f, 1}, {103, 2}, {100, 3}};
  for (auto& s : steps) {
    doc->NextHeight = s.Height;
    doc->CalcSize(800, 600);
    EXPECT_EQ(reports, s.Reports) << s.Height;
  }
}

TEST_F(DocumentLayout, ScriptOnLoadAfterTheFirstLayoutOnly) {
  TCountingAdapter adapter;
  doc->SetScriptAdapter(&adapter);
  EXPECT_EQ(adapter.Loads, 0);
  doc->CalcSize(800, 600);
  doc->Recalc();
  doc->Refresh();
  EXPECT_EQ(adapter.Loads, 1);
  doc->SetScriptAdapter(nullptr);
}

// --- state ------------------------------------------------------------------------------------

using DocumentState = EngineTest;

TEST_F(DocumentState, ACanvasClassIsNeeded) {
  ASSERT_EQ(DefaultCanvasClass, nullptr);
  try {
    TOwned<THtDocument> doc(NewObject<THtDocument>(nullptr, false));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"No canvas class provided to HTML document");
  }
}

// A recording surface class whose reference class is the measuring surface.
class TRecordingClass : public THtCanvasClassOf<THtMetaCanvas, THtMetaCanvasClass> {
 public:
  using THtCanvasClassOf::THtCanvasClassOf;
  const THtCanvasClass* RefCanvas() const override { return TMeasureCanvas::StaticClass(); }
};

TEST_F(DocumentState, CanvasClassChange) {
  static const TRecordingClass recording(u"TRecordingClass", THtMetaCanvas::StaticClass());
  TOwned<THtDocument> doc = BuildDocument(u"<p>x</p>");
  doc->Images = new THtImages();
  THtFontCollection* fonts = doc->FontCollection;
  THtImages* images = doc->Images;
  doc->Surface->SetScaleFactor(1.5f);
  doc->SetCanvasClass(&recording);
  EXPECT_EQ(doc->CanvasClass(), &recording);
  EXPECT_TRUE(doc->Surface->Is<THtMetaCanvas>());
  EXPECT_EQ(doc->Surface->ScaleFactor(), 1.5f);
  EXPECT_EQ(doc->FontCollection, fonts);
  EXPECT_EQ(doc->Images, images);
  EXPECT_EQ(doc->Surface->FontCollection(), fonts);
  // Back again keeps them too: the recording class refers to it.
  doc->SetCanvasClass(TMeasureCanvas::StaticClass());
  EXPECT_EQ(doc->FontCollection, fonts);
  EXPECT_EQ(doc->Images, images);
}

TEST_F(DocumentState, SupportedCSSProperties) {
  TOwned<THtDocument> doc = NewDocument();
  const String xml = doc->SupportedCSSProperties();
  ASSERT_FALSE(xml.empty());
  THtXMLNode x(xml);
  THtNode* body = x.NodebyName(u"tbody");
  if (!body) body = x.NodebyName(u"table/tbody");
  ASSERT_TRUE(body);
  ASSERT_GT(body->Count(), 50);
  String prev;
  THtNode* display = nullptr;
  THtNode* width = nullptr;
  for (int i = 0; i < body->Count(); ++i) {
    THtNode* row = body->GetNode(i);
    const String name = row->GetAttribute(u"name");
    EXPECT_LT(prev, name);
    prev = name;
    if (name == u"display") display = row;
    if (name == u"width") width = row;
  }
  ASSERT_TRUE(display && width);
  EXPECT_EQ(width->GetNode(1)->TextContent(), u"length");
  EXPECT_EQ(width->GetNode(2)->TextContent(), u"no");
  const String values = display->GetNode(3)->TextContent();
  EXPECT_EQ(values.substr(0, 26), u"Inline Block InlineBlock N");
  EXPECT_EQ(values.find(u"ds"), String::npos);
  EXPECT_EQ(display->GetNode(0)->GetNode(0)->FTag, u"a");
}

}  // namespace
}  // namespace ht::test

namespace ht::test {
namespace {

// Records the font files it is given and refuses the family "bad".
class TRecordingFonts : public THtFontCollection {
 public:
  TRecordingFonts() : THtFontCollection(TMeasureCanvas::StaticClass(), false) {}
  void AddFontFile(const String& AFamily, const String& AFileName) override {
    if (AFamily == u"bad") throw Exception(u"cannot load");
    Files.push_back(AFamily + u"=" + AFileName);
  }
  std::vector<String> Files;
};

TEST_F(DocumentState, CustomFontsLoadPastOneThatFails) {
  TOwned<THtDocument> doc = NewDocument();
  THtFontCollection* shared = doc->FontCollection;
  TOwned<TRecordingFonts> fonts(NewObject<TRecordingFonts>());
  doc->FontCollection = fonts.get();
  doc->CurrentFile = u"/docs/site/page.html";
  doc->Styles->Parse(u"@font-face { font-family: Good; src: url(fonts/good.ttf) }"
                     u"@font-face { font-family: Bad; src: url(bad.ttf) }"
                     u"@font-face { font-family: Other; src: url(../other.ttf) }"
                     u"@font-face { font-family: Third; src: url(/abs/third.otf) }"
                     u"p {font-family: Good, monospace}");
  doc->Parse(u"<p id=p>x</p>", heUTF16, 0);
  std::sort(fonts->Files.begin(), fonts->Files.end());
  EXPECT_EQ(fonts->Files,
            (std::vector<String>{u"good=/docs/site/fonts/good.ttf", u"other=/docs/other.ttf",
                                 u"third=/abs/third.otf"}));
  EXPECT_EQ(doc->ResolveFontFamily(u"Good"), u"good");
  EXPECT_EQ(doc->ResolveFontFamily(u"Unknown"), u"Unknown");
  // A family the page loads is taken from a family list though the system
  // lacks it.
  EXPECT_EQ(doc->GetElementbyId(u"p")->FStyle->FontFamily(), u"Good");
  doc->FontCollection = shared;
}

// A script adapter whose destroy step raises.
class TRaisingAdapter : public THtScriptAdapter {
  HT_CLASS(TRaisingAdapter, THtScriptAdapterClass)
 public:
  void BeforeDestruction() override {
    THtScriptAdapter::BeforeDestruction();
    throw Exception(u"adapter");
  }
};
HT_IMPLEMENT_CLASS(TRaisingAdapter, THtScriptAdapterClassOf<TRaisingAdapter>, THtScriptAdapter)

// A document step that raises still frees the tree in the document's own
// step, while the document is whole (the elements read it; the sanitizer
// build catches a read of a partly destroyed document), runs the steps
// after it, and the failure reaches the caller.
TEST_F(DocumentState, ARaisingDestroyStepStillFreesTheTreeWhileTheDocumentIsWhole) {
  TRef<IHtGlobal> g = GetHtGlobal();
  const CHtScriptAdapter saved = g->GetScriptAdapterClass();
  g->SetScriptAdapterClass(TRaisingAdapter::StaticClass());
  TOwned<THtDocument> owned = NewDocument();
  ASSERT_NE(owned->GetScriptAdapter(), nullptr);
  g->SetScriptAdapterClass(saved);
  owned->Parse(u"<div><p id=a>x<b>y</b></p><table><tr><td>z</td></tr></table></div>", heUTF16, 0);
  owned->CalcSize(200, 100);
  auto* p = static_cast<TElement*>(owned->FindNodebyAttr(u"", u"id", u"a"));
  ASSERT_NE(p, nullptr);
  TElementWatch watch(p);
  THtDocument* doc = owned.release();
  try {
    FreeObject(doc);
    ADD_FAILURE() << "the adapter's failure was lost";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"adapter");
  }
  EXPECT_TRUE(watch.Gone());
}

}  // namespace
}  // namespace ht::test
