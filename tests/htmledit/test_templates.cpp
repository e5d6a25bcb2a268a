// Template fields: what a field shows in each mode, the variable lookup,
// and the variables and functions menus.
#include "editor_test_util.h"
#include "framework/menus.h"
#include "httemplates/templatefunctions.h"
#include "htxml/xmlnode.h"

namespace ht::test {
namespace {

class TemplateTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    HtTemplatesStartup();
    // customer (caption, no sample) > name (caption, sample); an order
    // without caption.
    editor->Templates->RegisterVariable(
        new THtXMLNode(u"<customer caption=\"Customer\"><name caption=\"Name\" sample=\"John\"/></customer>"));
    editor->Templates->RegisterVariable(new THtXMLNode(u"<order-no sample=\"42\"/>"));
  }
  void TearDown() override {
    EditorTest::TearDown();
    HtTemplatesShutdown();
  }
  // The display text of the field markup in the current mode.
  String Shown(const String& Field) { return editor->DoGetParam(nullptr, Field); }
  TElement* Field(int N = 0) { return ByTag(u"xtemplate", N); }
  String FieldContent(int N = 0) {
    auto* t = ObjectAs<TTextElement>(Field(N)->GetNode(0));
    return t ? t->Content() : u"<no text>";
  }
};

TEST_F(TemplateTest, FieldsShowNameCaptionOrSampleAndFollowTheMode) {
  Load(String(kFlat) + u"<p>Dear <xtemplate>{{customer.name}}</xtemplate>, order "
                       u"<xtemplate>{{#upper}}{{order-no}}{{/upper}}</xtemplate></p></body></html>");
  struct TCase {
    THtTemplateMode Mode;
    const char16_t* First;
    const char16_t* Second;
  };
  // The same mode twice: setting it again changes nothing.
  const TCase cases[] = {{htmCaption, u"Customer.Name", u"upper()"},
                         {htmValue, u"John", u"upper(42)"},
                         {htmName, u"customer.name", u"upper(order-no)"},
                         {htmName, u"customer.name", u"upper(order-no)"}};
  for (const TCase& c : cases) {
    editor->SetTemplateMode(c.Mode);
    EXPECT_EQ(FieldContent(0), c.First) << StringToUTF8(EnumName(c.Mode));
    EXPECT_EQ(FieldContent(1), c.Second) << StringToUTF8(EnumName(c.Mode));
  }
  // The document keeps the markup, not what the field shows.
  EXPECT_NE(BodyHTML().find(u"<xtemplate>{{customer.name}}</xtemplate>"), String::npos) << StringToUTF8(BodyHTML());
}

TEST_F(TemplateTest, FieldMarkupInEachMode) {
  struct TCase {
    const char16_t* Markup;
    const char16_t* Name;
    const char16_t* Caption;
    const char16_t* Value;
  };
  const TCase cases[] = {
      {u"{{customer.name}}", u"customer.name", u"Customer.Name", u"John"},
      {u"{{#upper}}{{customer.name}}{{/upper}}", u"upper(customer.name)", u"upper(Customer.Name)", u"upper(John)"},
      {u"{{#Upper}}{{#lower}}{{customer.name}}{{/lower}}{{/Upper}}", u"Upper(lower(customer.name))",
       u"Upper(lower(Customer.Name))", u"Upper(lower(John))"},
      // An unregistered function is dropped, a registered one kept.
      {u"{{#nosuch}}{{#upper}}{{customer.name}}{{/upper}}{{/nosuch}}", u"upper(customer.name)",
       u"upper(Customer.Name)", u"upper(John)"},
      // Arguments do not take part in the lookup.
      {u"{{customer.name(1)}}", u"customer.name", u"Customer.Name", u"John"},
      {u"{{customer}}", u"customer", u"Customer", u"{{customer}}"},
      // No such variable: the markup, functions and all.
      {u"{{customer.email}}", u"{{customer.email}}", u"{{customer.email}}", u"{{customer.email}}"},
      {u"{{#upper}}{{nobody}}{{/upper}}", u"{{#upper}}{{nobody}}{{/upper}}", u"{{#upper}}{{nobody}}{{/upper}}",
       u"{{#upper}}{{nobody}}{{/upper}}"},
      // Names are case-sensitive, as in the variables' XML.
      {u"{{Customer.Name}}", u"{{Customer.Name}}", u"{{Customer.Name}}", u"{{Customer.Name}}"},
  };
  for (const TCase& c : cases) {
    const String expected[] = {c.Name, c.Caption, c.Value};
    for (THtTemplateMode m : {htmName, htmCaption, htmValue}) {
      editor->fTemplateMode = m;
      EXPECT_EQ(Shown(c.Markup), expected[m]) << StringToUTF8(c.Markup) << " " << StringToUTF8(EnumName(m));
    }
  }
}

// Document text never acts as a query: anything but dotted names of
// letters, digits, "_" and "-" finds nothing and the field shows its markup.
TEST_F(TemplateTest, FieldTextIsNeverAQuery) {
  const char16_t* bad[] = {
      u"{{customer/name}}", u"{{customer..name}}", u"{{//name}}",          u"{{.customer}}",
      u"{{customer.}}",     u"{{*}}",              u"{{customer[1]}}",     u"{{customer[@caption='Customer']}}",
      u"{{customer.*}}",    u"{{../customer}}",    u"{{ customer.name }}", u"{{@caption}}",
      u"{{customer|name}}", u"{{}}",               u"{{customer.name",     u"{{#upper}}{{customer.name",
      u"{{#upper",          u"{{#upper}}",         u"}}customer.name}}",   u"{{\"customer\"}}",
  };
  for (const char16_t* b : bad) EXPECT_EQ(Shown(b), b) << StringToUTF8(b);
  EXPECT_EQ(editor->Templates->FindVariable(u"customer[1]"), nullptr);
  EXPECT_EQ(editor->Templates->FindVariable(u"name"), nullptr);  // only from the top
  // A path of 100,000 names is refused by its first mismatch.
  String longPath = u"customer";
  for (int i = 0; i < 100000; ++i) longPath += u".name";
  EXPECT_EQ(editor->Templates->FindVariable(longPath), nullptr);
}

TEST_F(TemplateTest, LookupTakesTheFirstMatchInDocumentOrder) {
  THtTemplateStorage& t = *editor->Templates;
  t.Clear();
  EXPECT_EQ(t.Vars->Count(), 0);
  EXPECT_EQ(t.FindVariable(u"customer.name"), nullptr);
  // The first "a" has no "b": the second one's is found.
  t.RegisterVariable(new THtXMLNode(u"<a caption=\"A1\"><c/></a>"));
  t.RegisterVariable(new THtXMLNode(u"<a caption=\"A2\"><b caption=\"B\"/></a>"));
  THtXMLNode* b = t.FindVariable(u"a.b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Parent()->GetAttribute(u"caption"), u"A2");
  EXPECT_EQ(t.FindVariable(u"a")->GetAttribute(u"caption"), u"A1");
  editor->fTemplateMode = htmCaption;
  EXPECT_EQ(Shown(u"{{a.b}}"), u"A2.B");
  // A node of another tree stays there.
  THtXMLNode other(u"<x><y/></x>");
  EXPECT_THROW(t.RegisterVariable(other.GetNode(0)), Exception);
  EXPECT_EQ(other.Count(), 1);
}

TEST_F(TemplateTest, ThePanelsEventWinsInEveryMode) {
  editor->OnGetParam = [](TElement*, const String& P) { return P == u"{{customer}}" ? String(u"ACME") : String(); };
  for (THtTemplateMode m : {htmName, htmCaption, htmValue}) {
    editor->fTemplateMode = m;
    EXPECT_EQ(Shown(u"{{customer}}"), u"ACME");
  }
  // An empty answer leaves the field to the editor.
  editor->fTemplateMode = htmName;
  EXPECT_EQ(Shown(u"{{customer.name}}"), u"customer.name");
}

TEST_F(TemplateTest, VariablesMenuListsTheTopLevel) {
  TMenuItem menu;
  menu.Add()->Text = u"stale";
  editor->Templates->CreateMenu(&menu);
  ASSERT_EQ(menu.Count(), 2);
  EXPECT_EQ(menu.Items(0)->Text, u"Customer");
  EXPECT_EQ(menu.Items(0)->TagObject, editor->Templates->FindVariable(u"customer"));
  EXPECT_EQ(menu.Items(0)->Count(), 0);
  EXPECT_EQ(menu.Items(1)->Text, u"");
  EXPECT_EQ(menu.Items(1)->TagObject, editor->Templates->FindVariable(u"order-no"));
  EXPECT_FALSE(menu.Items(0)->OnClick);
}

TEST_F(TemplateTest, FunctionsMenuWrapsTheFieldAtTheCaretInOneUndoStep) {
  Load(String(kFlat) + u"<p>Dear <xtemplate>{{customer.name}}</xtemplate></p><p>plain</p></body></html>");
  TMenuItem menu;
  editor->Templates->CreateFunctionMenu(&menu);
  // One item per registered function, by caption.
  ASSERT_EQ(menu.Count(), TemplateFunctions()->Count());
  TMenuItem* upper = nullptr;
  for (int i = 0; i < menu.Count(); ++i)
    if (menu.Items(i)->Text == u"upper") upper = menu.Items(i);
  ASSERT_NE(upper, nullptr);

  // Outside any field: nothing changes.
  const String before = BodyHTML();
  ASSERT_TRUE(editor->CarettoElement(TextOf(u"plain"), 2, true, false));
  upper->Click();
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_FALSE(editor->Modified());
  EXPECT_FALSE(editor->CanUndo());

  ASSERT_TRUE(editor->CarettoElement(Text(1), 2, true, false));
  ASSERT_EQ(ObjectAs<TTextElement>(editor->Current())->Parent(), Field());
  upper->Click();
  EXPECT_EQ(Field()->InnerHTML(), u"{{#upper}}{{customer.name}}{{/upper}}");
  EXPECT_EQ(FieldContent(), u"upper(customer.name)");
  EXPECT_TRUE(editor->Modified());
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(FieldContent(), u"customer.name");
  // The host may keep the menu after the editor is gone.
  form.reset();
  upper->Click();
}

TEST_F(TemplateTest, FunctionsMenuRespectsReadOnlyAndEscapesTheName) {
  Load(String(kFlat) + u"<p><xtemplate>{{customer.name}}</xtemplate></p></body></html>");
  RegisterTemplateFunction(u"<b>", [](const String& S) { return S; });
  ASSERT_TRUE(editor->CarettoElement(Text(0), 2, true, false));
  editor->SetReadOnly(true);
  editor->Templates->ApplyFunction(u"upper");
  EXPECT_EQ(Field()->InnerHTML(), u"{{customer.name}}");
  editor->SetReadOnly(false);
  editor->Templates->ApplyFunction(u"<b>");
  // Text, not an element.
  EXPECT_EQ(ByTag(u"b"), nullptr);
  EXPECT_EQ(Field()->InnerHTML(), u"{{#&lt;b&gt;}}{{customer.name}}{{/&lt;b&gt;}}");
  EXPECT_EQ(FieldContent(), u"<b>(customer.name)");
}

TEST_F(TemplateTest, NoRegistryMeansNoFunctions) {
  HtTemplatesShutdown();
  TMenuItem menu;
  editor->Templates->CreateFunctionMenu(&menu);
  EXPECT_EQ(menu.Count(), 0);
  EXPECT_EQ(Shown(u"{{#upper}}{{customer.name}}{{/upper}}"), u"customer.name");
}

}  // namespace
}  // namespace ht::test
