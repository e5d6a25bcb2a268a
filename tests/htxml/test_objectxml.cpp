// Object and record serialisation through the reflection registry.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <vector>

#include "htxml/htxml.h"
#include "xmltest.h"

namespace ht {

HT_ENUM(TTestAlign, uint8_t, taLeft, taCenter, taRight)

struct TTestPoint {
  int X = 1;
  int Y = 2;
  String Hidden = u"h";
};

class TTestBase : public TObject {
  HT_SIMPLE_CLASS(TTestBase)
 public:
  String Caption = u"base";
  int Secret = 7;
};

class TTestWidget : public TTestBase {
  HT_SIMPLE_CLASS(TTestWidget)
 public:
  int Width = 10;
  bool Visible = true;
  double Ratio = 2.5;
  std::vector<int> Items{3, 4};
  // A plain pointer that the widget does not delete; the test that sets it keeps the object in a
  // unique_ptr.
  TTestWidget* Child = nullptr;
  TTestPoint Pos;
  TTestAlign Align = taCenter;
  TDateTime Stamp = 45322.378472222222;  // 2024-01-31 09:05:00
  String Empty;
};

HT_IMPLEMENT_SIMPLE_CLASS(TTestBase, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TTestWidget, TTestBase)

namespace {

// Describes the test types to the registry. The flag lets this happen once, because registering a
// class again adds to the members it has. A Field is read through a member pointer and a Property
// through a getter; Stamp names DateTimeType explicitly and is written as date and time.
void RegisterTestTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRttiEnum<TTestAlign>(u"TTestAlign");
  RegisterRttiRecord<TTestPoint>(u"TTestPoint")
      .Field(u"X", &TTestPoint::X)
      .Field(u"Y", &TTestPoint::Y)
      .Field(u"Hidden", &TTestPoint::Hidden, mvPrivate);
  RegisterRtti<TTestBase>()
      .Field(u"Secret", &TTestBase::Secret, mvPrivate)
      .Property(u"Caption", TypeInfo<String>(), [](const TTestBase& B) { return B.Caption; });
  RegisterRtti<TTestWidget>()
      .Field(u"Empty", &TTestWidget::Empty)
      .Property(u"Width", TypeInfo<int>(), [](const TTestWidget& W) { return W.Width; })
      .Property(u"Visible", TypeInfo<bool>(), [](const TTestWidget& W) { return W.Visible; });
  // A second registration adds members after the ones before.
  RegisterRtti<TTestWidget>()
      .Field(u"Ratio", &TTestWidget::Ratio)
      .Field(u"Items", &TTestWidget::Items)
      .Field(u"Pos", &TTestWidget::Pos)
      .Field(u"Align", &TTestWidget::Align)
      .Field(u"Stamp", &TTestWidget::Stamp, mvPublic, DateTimeType())
      .Field(u"Child", &TTestWidget::Child);
}

// A widget with only the two properties of the simplest case registered.
class TSimpleWidget : public TObject {
  HT_SIMPLE_CLASS(TSimpleWidget)
 public:
  int Width = 10;
  bool Visible = true;
};

}  // namespace

HT_IMPLEMENT_SIMPLE_CLASS(TSimpleWidget, TObject)

namespace {

class ObjectXmlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterTestTypes();
    // GoogleTest calls SetUpTestSuite again when tests are repeated in one process; the flag keeps
    // the members from being added twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterRtti<TSimpleWidget>()
        .Property(u"Width", TypeInfo<int>(), [](const TSimpleWidget& W) { return W.Width; })
        .Property(u"Visible", TypeInfo<bool>(), [](const TSimpleWidget& W) { return W.Visible; });
  }
};

TEST_F(ObjectXmlTest, NamesAndCases) {
  TSimpleWidget w;
  // Without a node to fill, a new one is returned and the caller owns it. Names and values are
  // upper-cased by default; the last argument of the next call turns that off.
  std::unique_ptr<THtXMLNode> n(ObjecttoXML(&w));
  EXPECT_EQ(n->Code(), u"<Object VISIBLE=\"TRUE\" WIDTH=\"10\"/>");
  std::unique_ptr<THtXMLNode> m(ObjecttoXML(&w, false, nullptr, false));
  EXPECT_EQ(m->Code(), u"<Object Visible=\"True\" Width=\"10\"/>");
  // Into a given node: its tag stays.
  THtXMLNode given;
  given.SetTag(u"w");
  EXPECT_EQ(ObjecttoXML(&w, false, &given), &given);
  EXPECT_EQ(given.Code(), u"<w VISIBLE=\"TRUE\" WIDTH=\"10\"/>");
  // As a child named by the caller.
  THtXMLNode root;
  root.SetTag(u"r");
  // The first flag asks for a new child, which belongs to root, so c is not deleted here. The
  // empty name gives the tag Object.
  THtXMLNode* c = root.AddObject(&w, u"", true, false, true);
  EXPECT_EQ(c->Parent(), &root);
  EXPECT_EQ(root.Code(), u"<r><Object VISIBLE=\"TRUE\" WIDTH=\"10\"/></r>");
}

TEST_F(ObjectXmlTest, FieldsThenPropertiesThenAncestors) {
  TTestWidget w;
  w.Child = new TTestWidget();
  std::unique_ptr<TTestWidget> child(w.Child);
  child->Width = 5;
  child->Child = &w;  // a cycle: nested objects are never followed further
  THtXMLNode n;
  // With the first flag false, n itself becomes W; with the second false, Child is left out.
  // Simple values become attributes sorted by name, while the list and the record become elements.
  n.AddObject(&w, u"W", false, false, false);
  EXPECT_EQ(n.Code(),
            u"<W Align=\"taCenter\" Caption=\"base\" Empty=\"\" Ratio=\"2.5\" "
            u"Stamp=\"2024-01-31T09:05:00\" Visible=\"True\" Width=\"10\">"
            u"<Items><INTEGER V=\"3\"/><INTEGER V=\"4\"/></Items><Pos X=\"1\" Y=\"2\"/></W>");
  // The class's own members come first, the ancestor's after them; fields
  // before properties; private members never.
  EXPECT_EQ(n.GetAttribute(u"Secret"), u"");

  THtXMLNode withClass;
  // The second flag now admits class-typed members, one level deep: w writes its Child, but the
  // child's pointer back to w is not followed, which ends the cycle.
  withClass.AddObject(&w, u"W", false, true, false);
  THtXMLNode* c = withClass.NodebyName(u"Child");
  ASSERT_NE(c, nullptr);
  // Names below are upper-cased whatever the caller asked; class-typed
  // members of the child are not followed.
  EXPECT_EQ(c->GetAttribute(u"WIDTH"), u"5");
  EXPECT_EQ(c->GetAttribute(u"ALIGN"), u"TACENTER");
  EXPECT_EQ(c->NodebyName(u"CHILD"), nullptr);
  EXPECT_NE(c->NodebyName(u"ITEMS"), nullptr);
}

TEST_F(ObjectXmlTest, FloatsUseADotUnderAnyLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string the pointer refers to.
  std::string saved = old ? old : "C";
  // The second locale is tried only if the first cannot be set. With neither, the test still runs,
  // under the locale already in force.
  bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
  TTestWidget w;
  w.Ratio = 2.5;
  THtXMLNode n;
  n.AddObject(&w, u"", false, false, true);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(n.GetAttribute(u"RATIO"), u"2.5") << (comma ? "under a comma locale" : "");
}

TEST_F(ObjectXmlTest, RecordsDirectly) {
  TTestPoint p;
  p.X = -3;
  THtXMLNode r;
  r.SetTag(u"r");
  // The record's type is passed along with the pointer, since TTestPoint has no base class to tell
  // it. Hidden is absent from the result because it was registered as private.
  THtXMLNode* e = r.AddRecord(&p, TypeInfo<TTestPoint>(), u"pt", true, false);
  EXPECT_EQ(e->Tag(), u"pt");
  EXPECT_EQ(r.Code(), u"<r><pt X=\"-3\" Y=\"2\"/></r>");
}

// Its List member is registered as a dynamic array, but the getter returns an integer, which the
// writer refuses.
class TBadArray : public TObject {
  HT_SIMPLE_CLASS(TBadArray)
};

}  // namespace

HT_IMPLEMENT_SIMPLE_CLASS(TBadArray, TObject)

namespace {

TEST_F(ObjectXmlTest, AnArrayTypeWithoutArrayValueIsRefused) {
  static bool registered = false;
  if (!registered)
    RegisterRtti<TBadArray>()
      .Property(u"A", TypeInfo<int>(), [](const TBadArray&) { return 1; })
      .Property(u"List", NamedType(tkDynArray, u"TOddList"),
                [](const TBadArray&) { return TValue::Integer(1); });
  registered = true;
  TBadArray b;
  THtXMLNode n;
  // A is registered ahead of List and is already in the node when List raises; the exception does
  // not undo it.
  EXPECT_EQ(RaisedMessage<EHtXML>([&] { n.AddObject(&b, u"", false, false, true); }),
            u"Unknown array type");
  // What was written before stays.
  EXPECT_EQ(n.GetAttribute(u"A"), u"1");
}

TEST_F(ObjectXmlTest, UnregisteredAndNilObjects) {
  // No members are registered for TObject itself, so only the empty element remains; a null
  // pointer gives the same.
  TObject plain;
  std::unique_ptr<THtXMLNode> n(ObjecttoXML(&plain));
  EXPECT_EQ(n->Code(), u"<Object/>");
  std::unique_ptr<THtXMLNode> z(ObjecttoXML(nullptr));
  EXPECT_EQ(z->Code(), u"<Object/>");
}

}  // namespace
}  // namespace ht
