// The editing schema: which tags the XSD subset lets the editor create
// under which parent, and the insertions it refuses.
#include "edit_test_util.h"
#include "editor/htmledit/schema.h"
#include "htmlpars/node.h"

namespace ht::test {

namespace {

// Gives the declarations a root that binds the xs prefix, so each test spells out only the
// elements it needs.
String Xsd(const String& Declarations) {
  return u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">" + Declarations + u"</xs:schema>";
}

// The parents differ in where the limit stands: ul has an unbounded choice, head limits title but
// not meta, and tr limits the choice itself to 2. div, ol and nav reach their content through a
// named group: a sequence, a group that names itself (looking it up must still come to an end),
// and a plain choice. li, td, p and a are only referred to, never declared.
const String kSchema = Xsd(
    u"<xs:element name=\"ul\"><xs:complexType><xs:choice maxOccurs=\"unbounded\"><xs:element ref=\"li\"/>"
    u"</xs:choice></xs:complexType></xs:element>"
    u"<xs:element name=\"head\"><xs:complexType><xs:sequence><xs:element ref=\"title\" maxOccurs=\"1\"/>"
    u"<xs:element ref=\"meta\"/></xs:sequence></xs:complexType></xs:element>"
    u"<xs:element name=\"tr\"><xs:complexType><xs:choice maxOccurs=\"2\"><xs:element ref=\"td\"/>"
    u"</xs:choice></xs:complexType></xs:element>"
    u"<xs:element name=\"div\"><xs:complexType><xs:group ref=\"seq\"/></xs:complexType></xs:element>"
    u"<xs:group name=\"seq\"><xs:sequence><xs:element ref=\"p\"/></xs:sequence></xs:group>"
    u"<xs:element name=\"ol\"><xs:complexType><xs:group ref=\"loop\"/></xs:complexType></xs:element>"
    u"<xs:group name=\"loop\"><xs:choice><xs:group ref=\"loop\"/></xs:choice></xs:group>"
    u"<xs:element name=\"nav\"><xs:complexType><xs:group ref=\"items\"/></xs:complexType></xs:element>"
    u"<xs:group name=\"items\"><xs:choice><xs:element ref=\"a\"/></xs:choice></xs:group>");

}  // namespace

class SchemaTest : public EditTest {};

// One schema object answers for all the cases. A limit is weighed against the children the parent
// already has: with maxOccurs 2, a tr holding one td takes another, and a tr holding two refuses
// it.
TEST_F(SchemaTest, CanAddTag) {
  TOwned<THtEditorSchema> schema = MakeOwned<THtEditorSchema>(kSchema);
  struct Case {
    const char16_t* Parent;  // HTML of the parent, children included
    const char16_t* Tag;
    bool Allowed;
  } cases[] = {
      {u"<ul></ul>", u"li", true},
      {u"<ul><li></li><li></li><li></li></ul>", u"li", true},  // unbounded
      {u"<ul></ul>", u"p", false},
      {u"<head></head>", u"title", true},
      {u"<head><title></title></head>", u"title", false},
      {u"<head><meta><meta><meta></head>", u"meta", true},  // no maxOccurs: no limit
      {u"<tr><td></td></tr>", u"td", true},
      {u"<tr><td></td><td></td></tr>", u"td", false},  // the choice is full
      {u"<div></div>", u"p", false},                   // a group holding a sequence
      {u"<ol></ol>", u"li", false},                    // a group that refers to itself
      {u"<nav></nav>", u"a", true},
      {u"<nav></nav>", u"b", false},
      {u"<section></section>", u"anything", true},  // no declaration
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(String(c.Parent) + u" " + c.Tag));
    // The root owns the parsed nodes, so the parent taken from it is good only until the end of
    // this round.
    TOwned<THtmlNode> root = MakeOwned<THtmlNode>();
    root->Parse(c.Parent);
    THtNode* parent = root->GetNode(0);
    // Ends the whole test if the fixture gave no node, so that no null parent reaches CanAddTag.
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(schema->CanAddTag(parent, c.Tag), c.Allowed);
  }
}

// The steps build on each other: the schema set first has to outlive both failed calls, which only
// the last check can show.
TEST_F(SchemaTest, SchemaAllowsWithoutSchemaAndBadSchemas) {
  LoadBody(u"<p>a</p>");
  EXPECT_TRUE(editor->SchemaAllows(ByTag(u"p"), u"div"));
  editor->SetEditSchema(kSchema);
  TElement* ul = nullptr;
  // Even with a schema set, a null parent allows the tag.
  EXPECT_TRUE(editor->SchemaAllows(ul, u"p"));
  // Malformed XML raises the reader's error and keeps the schema.
  try {
    // The inner element is still open when the end tag of the schema comes. The catch is written
    // out because the start of the message is checked too.
    editor->SetEditSchema(u"<xs:schema><xs:element></xs:schema>");
    ADD_FAILURE() << "no error";
  } catch (Exception& e) {
    EXPECT_TRUE(e.Message().starts_with(u"Tag order error: "));
  }
  // A limit that is no number fails when the schema is set.
  EXPECT_THROW(editor->SetEditSchema(Xsd(u"<xs:element name=\"p\"><xs:complexType><xs:choice maxOccurs=\"x\"/>"
                                         u"</xs:complexType></xs:element>")),
               Exception);
  LoadBody(u"<ul><li>a</li></ul>");
  // Under kSchema a ul takes only li. Had a failed call dropped the schema, the answer would be
  // true, as it was before one was set.
  EXPECT_FALSE(editor->SchemaAllows(ByTag(u"ul"), u"p"));
}

TEST_F(SchemaTest, RefusedInsertionsChangeNothing) {
  // Here p takes only x and body takes only p, so a rule, an image or a footnote fits in neither.
  // body has to be declared as well, since a parent without a declaration takes any tag.
  const String refuseAll = Xsd(
      u"<xs:element name=\"p\"><xs:complexType><xs:choice><xs:element ref=\"x\"/></xs:choice></xs:complexType>"
      u"</xs:element><xs:element name=\"body\"><xs:complexType><xs:choice><xs:element ref=\"p\"/></xs:choice>"
      u"</xs:complexType></xs:element>");
  const EditCase cases[] = {
      {u"rule", u"<p>abc</p>", 0, 2, [](THtmlEditor* E) { E->AddHR(); }, u"<p>abc</p>", -1, nullptr, 0},
      {u"image", u"<p>abc</p>", 0, 2, [](THtmlEditor* E) { E->AddImageAtCursor(u"x.png", 0, 0, u""); }, u"<p>abc</p>",
       -1, nullptr, 0},
      {u"footnote", u"<p>abc</p>", 0, 2, [](THtmlEditor* E) { E->InsertFootnote(u"n"); }, u"<p>abc</p>", -1, nullptr,
       0},
  };
  for (const EditCase& c : cases) {
    // Set ahead of Run, so the schema is in force when the case's action is called. The closing 0
    // of each case expects no undo step from a refused insertion.
    editor->SetEditSchema(refuseAll);
    Run(c);
  }
}

}  // namespace ht::test
