// Attributes of parsed elements: style and link elements feeding the
// document's sheet, scripts reaching the adapter, presentational
// attributes, attribute strings and attributes written into style.
#include <gtest/gtest.h>

#include <map>

#include "htmlcss/elementstyle.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/scriptadapter.h"
#include "support/engine.h"

namespace ht::test {
namespace {

// Keeps each script as one "type:text" string in arrival order, so a test can check type, text and
// order with a single vector comparison.
class TScriptRecorder : public THtScriptAdapter {
 public:
  void AddScript(const String& Script, const String& ScriptType) override {
    Scripts.push_back(ScriptType + u":" + Script);
  }
  std::vector<String> Scripts;
};

// Each test gets its own fixture object, so Urls, Fetched and Recorder start empty. Within one
// test they carry over from one Load to the next, so a check of the whole Fetched or
// Recorder.Scripts list counts every document loaded before it.
class ElementAttrs : public EngineTest {
 protected:
  // Parses Html with the linked texts of Urls and records script texts.
  TOwned<THtDocument> Load(const String& Html, TCSSMedia Media = cmScreen) {
    TOwned<THtDocument> d = NewDocument();
    d->Media = Media;
    d->SharedStyles = false;
    // Set before Parse, because linked scripts are fetched while parsing. The lambda holds the
    // fixture's this pointer, so the returned document must not outlive the test.
    d->OnGetUrl = [this](THtDocument*, const String& Url, TElement*) {
      // Logged before the look-up, so a URL that Urls lacks is listed in Fetched too.
      Fetched.push_back(Url);
      auto it = Urls.find(Url);
      // An unknown URL yields an empty text, which is how the tests stand in for a missing sheet
      // or script.
      return it == Urls.end() ? String() : it->second;
    };
    d->SetScriptAdapter(&Recorder);
    d->Parse(Html, heUTF16, 0);
    // Scripts arrive during Parse, so the recorder can be detached here; the document handed back
    // no longer refers to a member of the fixture.
    d->SetScriptAdapter(nullptr);
    return d;
  }
  // The Id has to exist in the parsed HTML: the cast is unchecked, and Color and the tests use the
  // result without a null test.
  static TElement* ById(THtDocument* D, const String& Id) {
    return static_cast<TElement*>(D->FindNodebyAttr(u"", u"id", Id));
  }
  // Colours are compared as 0xAARRGGBB, so opaque red is 0xFFFF0000 and navy is 0xFF000080.
  static uint32_t Color(THtDocument* D, const String& Id) { return ById(D, Id)->FStyle->TextColor(); }
  std::map<String, String> Urls;
  std::vector<String> Fetched;
  TScriptRecorder Recorder;
};

TEST_F(ElementAttrs, StyleElements) {
  struct Case {
    const char16_t* Style;
    uint32_t Expected;
  };
  // Black is the text colour left when no rule applies, so it marks a style element that was
  // ignored.
  const uint32_t black = 0xFF000000, red = 0xFFFF0000;
  const Case cases[] = {
      {u"<style>p {color: red}</style>", red},
      {u"<style type='TEXT/CSS'>p {color: red}</style>", red},
      {u"<style type='text/less'>p {color: red}</style>", black},
      {u"<style><!-- p {color: red} --></style>", red},
      {u"<style><![CDATA[ p {color: red} ]]></style>", red},
      // An unclosed wrapper keeps all of the CSS.
      {u"<style><!-- p {color: red}</style>", red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Style));
    TOwned<THtDocument> d = Load(String(u"<html><head>") + c.Style + u"</head><body><p id=t>a</p></body></html>");
    EXPECT_EQ(Color(d.get(), u"t"), c.Expected);
  }
}

// Parses without Load, which would turn SharedStyles off. Both documents hold the same style text.
TEST_F(ElementAttrs, SharedDocumentStyleTexts) {
  TOwned<THtDocument> a = NewDocument();
  a->Parse(u"<style>p {color: red}</style><p id=t>a</p>", heUTF16, 0);
  TOwned<THtDocument> b = NewDocument();
  b->Parse(u"<style>p {color: red}</style><p id=t>b</p>", heUTF16, 0);
  // The first document goes before the second one's colour is read, so the second must not depend
  // on anything that died with it.
  a.reset();
  EXPECT_EQ(Color(b.get(), u"t"), 0xFFFF0000u);
}

TEST_F(ElementAttrs, LinkedSheets) {
  Urls[u"s.css"] = u"p {color: red}";
  struct Case {
    const char16_t* Link;
    TCSSMedia Media;
    bool Loads;
  };
  // Either rel=stylesheet or type=text/css is enough to load a sheet, while alternate and disabled
  // prevent it. A medium must match the document's, but an unknown one such as hologram counts as
  // a match.
  const Case cases[] = {
      {u"<link rel=stylesheet href=s.css>", cmScreen, true},
      {u"<link type=text/css href=s.css>", cmScreen, true},
      {u"<link rel='alternate stylesheet' type=text/css href=s.css>", cmScreen, false},
      {u"<link rel=stylesheet media=print href=s.css>", cmScreen, false},
      {u"<link rel=stylesheet media=print href=s.css>", cmPrint, true},
      {u"<link rel=stylesheet media=ALL href=s.css>", cmScreen, true},
      {u"<link rel=stylesheet media=hologram href=s.css>", cmScreen, true},
      {u"<link rel=icon href=s.css>", cmScreen, false},
      {u"<link rel=stylesheet disabled href=s.css>", cmScreen, false},
      {u"<link rel=stylesheet disabled=disabled type=text/css href=s.css>", cmScreen, false},
      {u"<link rel=stylesheet href=missing.css>", cmScreen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Link));
    TOwned<THtDocument> d = Load(String(u"<html><head>") + c.Link + u"</head><body><p id=t>a</p></body></html>",
                                 c.Media);
    // The paragraph turns red only through s.css, so its colour tells whether the sheet was
    // applied, not whether it was requested.
    EXPECT_EQ(Color(d.get(), u"t") == 0xFFFF0000u, c.Loads);
  }
}

TEST_F(ElementAttrs, ImportedSheetsComeBeforeTheImporterAndChain) {
  // A documentation theme: the linked sheet imports a theme, which imports
  // a base sheet, which (wrongly) imports the linked sheet again.
  Urls[u"css/main.css"] = u"@import url(\"theme.css\"); p {color: red}";
  // The rules end up in the order base, theme, main. Import names are resolved against the
  // importing sheet's folder, so theme.css is asked for as css/theme.css.
  Urls[u"css/theme.css"] = u"@import url(base.css); p {color: green} p.b {color: blue}";
  Urls[u"css/base.css"] = u"@import url(main.css); p.c {color: green} p.b {color: red}";
  TOwned<THtDocument> d = Load(u"<html><head><link rel=stylesheet href=css/main.css></head>"
                               u"<body><p id=a>a</p><p id=b class=b>b</p><p id=c class=c>c</p></body></html>");
  // The linking sheet's own rule follows the imported ones and wins.
  EXPECT_EQ(Color(d.get(), u"a"), 0xFFFF0000u);
  // Both p.b rules outweigh the plain p rules; between the two, blue from the theme comes after
  // red from the base sheet and wins.
  EXPECT_EQ(Color(d.get(), u"b"), 0xFF0000FFu);
  // p.c is read first of all but is more specific than p, so the later red does not replace its
  // green.
  EXPECT_EQ(Color(d.get(), u"c"), 0xFF008000u);
  // Each sheet is requested once: the import of main.css from the base sheet ends the chain
  // instead of starting it again.
  EXPECT_EQ(Fetched, (std::vector<String>{u"css/main.css", u"css/theme.css", u"css/base.css"}));
}

TEST_F(ElementAttrs, BodyLinkColour) {
  TOwned<THtDocument> d =
      Load(u"<style>a.k {color: green}</style><body link=red><a id=a href=x>a</a><a id=b class=k href=y>b</a></body>");
  EXPECT_EQ(Color(d.get(), u"a"), 0xFFFF0000u);
  EXPECT_EQ(Color(d.get(), u"b"), 0xFF008000u);
  // The attribute is a hint: any rule of the page for links beats it, also
  // one of the same weight read before the body (generated manuals have
  // "a {color}" in their sheet and link="#0000FF" on the body).
  d = Load(u"<style>a, a:visited {color: green}</style><body link=red><a id=a href=x>a</a></body>");
  EXPECT_EQ(Color(d.get(), u"a"), 0xFF008000u);
  // Here the rule is read after the body and its link attribute, and the result must be the same.
  d = Load(u"<body link=red><a id=a href=x>a</a><style>a {color: green}</style></body>");
  EXPECT_EQ(Color(d.get(), u"a"), 0xFF008000u);
}

TEST_F(ElementAttrs, ScriptsReachTheAdapter) {
  Urls[u"lib.pas"] = u"y := 2;";
  TOwned<THtDocument> d = Load(u"<script type=text/pascal>x := 1;</script><script src=lib.pas type=t2></script>"
                               u"<script src=none.pas></script><p>a</p>");
  // The inline text and the fetched one arrive in document order, with the type passed on as
  // written, even t2. The script whose URL gives no text is not reported.
  EXPECT_EQ(Recorder.Scripts, (std::vector<String>{u"text/pascal:x := 1;", u"t2:y := 2;"}));
}

TEST_F(ElementAttrs, AttributesFromAString) {
  TOwned<THtDocument> d = Load(u"<div id=t>a</div>");
  TElement* t = ById(d.get(), u"t");
  // The string holds attributes only, without a tag, so the element stays a div. The quotes keep
  // the blank inside the class value, and its two names set efMultiClass.
  t->ParseAttributesString(u"width=10 class='a b'");
  EXPECT_EQ(t->FTag, u"div");
  EXPECT_EQ(t->GetAttribute(u"width"), u"10");
  EXPECT_EQ(t->GetAttribute(u"class"), u"a b");
  EXPECT_TRUE(t->Flags.Contains(efMultiClass));
  EXPECT_FALSE(t->VirtualSelfStyle().empty());
}

TEST_F(ElementAttrs, DocumentClasses) {
  // A class list is registered name by name, so 'a b' has to answer for a and for b separately.
  TOwned<THtDocument> d = Load(u"<p class='a b'>x</p><p class=b>y</p>");
  EXPECT_TRUE(d->DocumentClasses()->Contains(u"a"));
  EXPECT_TRUE(d->DocumentClasses()->Contains(u"b"));
  EXPECT_FALSE(d->DocumentClasses()->Contains(u"c"));
}

TEST_F(ElementAttrs, ConvertAttributesToStyle) {
  TOwned<THtDocument> d =
      Load(u"<table><tr><td id=t bgcolor=red style='color: blue'>a</td><td id=u width=20>b</td></tr></table>");
  d->ConvertAttributesToStyle();
  TElement* t = ById(d.get(), u"t");
  const String style = t->GetAttribute(u"style");
  // The declaration already there stays in front and gains the semicolon it lacked, so the
  // converted attributes can follow it.
  EXPECT_TRUE(style.starts_with(u"color: blue;")) << StringToUTF8(style);
  EXPECT_NE(style.find(u"background-color"), String::npos);
  EXPECT_NE(style.find(u"red"), String::npos);
  EXPECT_FALSE(t->HasAttribute(u"bgcolor"));
  TElement* u = ById(d.get(), u"u");
  EXPECT_FALSE(u->HasAttribute(u"width"));
  // This cell had no style attribute, so the conversion has to create one to hold the width.
  EXPECT_NE(u->GetAttribute(u"style").find(u"width"), String::npos);
}

// Combines a linked sheet, a style element, inline style and presentational attributes in one
// page, to show that they work together.
TEST_F(ElementAttrs, WholeRoad) {
  Urls[u"site.css"] = u".box {padding-left: 4px; color: green} h1 {font-size: 20px}";
  TOwned<THtDocument> d = Load(
      u"<html><head><link rel=stylesheet href=site.css><style>p {color: red} #n {margin-left: 7px}</style></head>"
      u"<body><h1 id=h>T</h1><p id=p>a</p><p id=n class=box style='color: navy'>b</p>"
      u"<table><tr><td id=c bgcolor=#00FF00>c</td></tr></table><font id=f color=#123456>f</font></body></html>");
  EXPECT_EQ(Color(d.get(), u"p"), 0xFFFF0000u);
  // Three sources colour this paragraph: red from p, green from .box and navy from its own style
  // attribute, which wins. The margin from #n and the padding from .box still apply beside it.
  EXPECT_EQ(Color(d.get(), u"n"), 0xFF000080u);
  EXPECT_EQ(ById(d.get(), u"n")->MarginLeft, 7.0f);
  EXPECT_EQ(ById(d.get(), u"n")->PaddingLeft(), 4.0f);
  EXPECT_EQ(ById(d.get(), u"h")->FStyle->IntFontSize, 20.0f);
  EXPECT_EQ(ById(d.get(), u"c")->FStyle->BackgroundColor(), 0xFF00FF00u);
  EXPECT_EQ(Color(d.get(), u"f"), 0xFF123456u);
  EXPECT_EQ(Fetched, (std::vector<String>{u"site.css"}));
}

}  // namespace
}  // namespace ht::test
