// Watch views: the registry by type name and the HTML of variables, object
// tables, colours, Booleans and string lists.
#include <gtest/gtest.h>

#include <array>

#include "htscriptparse/debugview.h"
#include "htutils/colors.h"
#include "htutils/faststringlist.h"
#include "scripttest.h"

namespace ht {

// Three-level ancestry for the object tables: this class holds one field, TWvMid one field for
// each kind of value shown differently, and TWvLeaf none, so that a level without fields can be
// tested.
class TWvBase : public TObject {
  HT_SIMPLE_CLASS(TWvBase)
 public:
  int Size = 3;
};
class TWvMid : public TWvBase {
  HT_SIMPLE_CLASS(TWvMid)
 public:
  int Color = 255;
  bool Visible = true;
  // Not owned: the table test points it at a local object and later sets it back to null to see
  // both the link and the plain "nil" row.
  TWvBase* Child = nullptr;
  std::array<int, 2> Pair{};
  // The "<" is there to prove that values are escaped before they go into the HTML.
  String Name = u"a<b";
};
class TWvLeaf : public TWvMid {
  HT_SIMPLE_CLASS(TWvLeaf)
};
HT_IMPLEMENT_SIMPLE_CLASS(TWvBase, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TWvMid, TWvBase)
HT_IMPLEMENT_SIMPLE_CLASS(TWvLeaf, TWvMid)

namespace {

// Color is a plain int in C++, so this named type is passed at its registration to have the field
// treated as a TColor and not as an ordinary number.
const TRttiType* ColorType() { return NamedType(tkInteger, u"TColor"); }

// Several tests call this; the static flag keeps the fields from being registered twice in one
// process.
void RegisterViews() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRtti<TWvBase>().Field(u"Size", &TWvBase::Size);
  RegisterRtti<TWvMid>()
      .Field(u"Color", &TWvMid::Color, mvPublic, ColorType())
      .Field(u"Visible", &TWvMid::Visible)
      .Field(u"Child", &TWvMid::Child)
      .Field(u"Pair", &TWvMid::Pair)
      .Field(u"Name", &TWvMid::Name);
}

// Dereferences the lookup result unchecked, so RegisterViews must have run and Name must be a
// registered field.
const TRttiMember& Member(StringView Name) { return *FindRttiMember(TWvMid::StaticClass(), Name); }

String Swatch(const String& Hex) {
  return u"<span style=\"display: inline-block; vertical-align: top; border: solid gray 1px; width: 10px; height: "
         u"11px; background: " +
         Hex + u"\"></span> $" + Hex;
}

TEST(WatchViews, RegistryAndFieldViews) {
  RegisterViews();
  THtScriptDebuggerVisualizer* colour = THtScriptDebugger::GetTypeVisualizer(u"TCOLOR");
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(THtScriptDebugger::GetTypeVisualizer(u"tcolor"), colour);
  TWvMid o;
  // The low byte of a TColor is red: 255 is 0x0000FF, which reads ff0000 once written in red,
  // green, blue order.
  EXPECT_EQ(colour->GetFieldValue(Member(u"Color"), &o), Swatch(u"ff0000"));
  o.Color = static_cast<int>(0xFF000005u);  // system colour 5
  const uint32_t sys = GetSysColor(5);
  // GetSysColor also keeps red in the low byte, so the outer bytes are swapped before formatting:
  // 0x112233 gives 0x330000 + 0x2200 + 0x11 = 0x332211.
  EXPECT_EQ(colour->GetFieldValue(Member(u"Color"), &o),
            Swatch(ColorToHex6((sys & 0xFF) << 16 | (sys & 0xFF00) | (sys >> 16 & 0xFF))));
  THtScriptDebuggerVisualizer* boolean = THtScriptDebugger::GetTypeVisualizer(u"Boolean");
  ASSERT_NE(boolean, nullptr);
  EXPECT_EQ(boolean->GetFieldValue(Member(u"Visible"), &o), u"<input type=\"checkbox\" readonly  checked </input>");
  o.Visible = false;
  EXPECT_EQ(boolean->GetFieldValue(Member(u"Visible"), &o), u"<input type=\"checkbox\" readonly </input>");
  // The base view of a field: its name and its value's text, escaped.
  THtScriptDebuggerVisualizer base;
  EXPECT_EQ(base.GetFieldValue(Member(u"Name"), &o), u"<b>Name</b>: a&lt;b");
}

TEST(WatchViews, VariablesAndStringLists) {
  TExVariable v;
  v.Name = u"s";
  v.FValue = Variant(String(300, u'x'));
  THtScriptDebuggerVisualizer base;
  // Long text is cut: of the 300 characters only the first 200 are shown.
  EXPECT_EQ(base.GetVariableValue(&v, 0), u"<b>s</b>: " + String(200, u'x'));
  v.FValue = Variant::Null();
  EXPECT_EQ(base.GetVariableValue(&v, 0), u"<b>s</b>: ");
  THtScriptDebuggerVisualizer* lines = THtScriptDebugger::GetTypeVisualizer(u"TStringList");
  ASSERT_NE(lines, nullptr);
  TStringList list;
  // Thirty items exceed what the view lists: it ends after index 20, so 21 lines appear and item21
  // is absent.
  for (int i = 0; i < 30; ++i) list.Add(u"item" + IntToStr(i));
  v.FValue = ObjectToVar(&list);
  const String shown = lines->GetVariableValue(&v, 0);
  EXPECT_NE(shown.find(u"<span style=\"color: blue\">20 </span>item20<br>"), String::npos);
  EXPECT_EQ(shown.find(u"item21"), String::npos);
  TStringList three;
  for (int i = 0; i < 3; ++i) three.Add(u"t");
  v.FValue = ObjectToVar(&three);
  EXPECT_EQ(lines->GetVariableValue(&v, 0),
            u"<span style=\"color: blue\">0 </span>t<br><span style=\"color: blue\">1 </span>t<br>"
            u"<span style=\"color: blue\">2 </span>t<br>");
  v.FValue = ObjectToVar(nullptr);
  EXPECT_EQ(lines->GetVariableValue(&v, 0), u"nil");
  v.FValue = Variant();  // keep the list out of the variable's destruction
}

TEST(WatchViews, ObjectTablesFollowTheAncestry) {
  RegisterViews();
  TWvLeaf leaf;
  TWvBase child;
  leaf.Child = &child;
  TExVariable v;
  v.Name = u"o";
  v.FValue = ObjectToVar(&leaf);
  THtScriptDebuggerVisualizer* view = THtScriptDebugger::GetVariableVisualizer(&v);
  ASSERT_NE(view, nullptr);
  // Nothing is registered under TWvLeaf's own name, so the variable gets the view registered for
  // TObject.
  EXPECT_EQ(view, THtScriptDebugger::GetTypeVisualizer(u"TObject"));
  // Links carry the object's address as a decimal number; the cast to TObject* comes first so that
  // the number is that of the base pointer.
  const String addr = IntToStr(static_cast<int64_t>(reinterpret_cast<uintptr_t>(static_cast<TObject*>(&leaf))));
  const String childAddr = IntToStr(static_cast<int64_t>(reinterpret_cast<uintptr_t>(static_cast<TObject*>(&child))));
  // TWvLeaf declares no fields: TWvMid's table, with the link to TWvBase a level further.
  EXPECT_EQ(view->GetVariableValue(&v, 0),
            u"<table><tr><td class=\"name\"><a href=\"" + addr +
                u"\" level=\"2\"><i class=\"fa fa-plus-square-o\"></i>&nbsp;<b>TWvBase</b></td><td></td></tr>"
                u"<tr><td class=\"name\">Color</td><td>" + Swatch(u"ff0000") + u"</td></tr>"
                u"<tr><td class=\"name\">Visible</td><td><input type=\"checkbox\" readonly  checked </input></td></tr>"
                u"<tr><td class=\"name\"><a href=\"" + childAddr +
                u"\"><i class=\"fa fa-plus-square-o\"></i></a>&nbsp;Child</td><td>(TWvBase)</td></tr>"
                u"<tr><td class=\"name\">Pair</td><td>(array)</td></tr>"
                u"<tr><td class=\"name\">Name</td><td>a&lt;b</td></tr></table>");
  // Levels count up the ancestry from the object's class: 0 is TWvLeaf, 1 TWvMid, 2 TWvBase. Level
  // 3 reaches TObject, which has no table to show, hence the empty string.
  EXPECT_EQ(view->GetVariableValue(&v, 2),
            u"<table><tr><td class=\"name\">Size</td><td>3</td></tr></table>");
  EXPECT_EQ(view->GetVariableValue(&v, 3), u"");
  leaf.Child = nullptr;
  EXPECT_NE(view->GetVariableValue(&v, 0).find(u"<tr><td class=\"name\">Child</td><td>nil</td></tr>"), String::npos);
  v.FValue = ObjectToVar(nullptr);
  EXPECT_EQ(view->GetVariableValue(&v, 0), u"nil");
  v.FValue = Variant(5);
  EXPECT_EQ(THtScriptDebugger::GetVariableVisualizer(&v), nullptr);  // nothing under "integer"
  v.FValue = Variant();
}

TEST(WatchViews, RegisteringAgainFreesTheEarlierView) {
  // Static because a local class cannot use the automatic variables of the function around it.
  static int freed = 0;
  class TCounted : public THtScriptDebuggerBooleanVisualizer {
   public:
    ~TCounted() override { ++freed; }
  };
  THtScriptDebugger::RegisterVisualizer(u"boolean", NewObject<TCounted>());
  EXPECT_EQ(freed, 0);
  // The registry owns its views and ignores case in names, so "Boolean" replaces the entry made as
  // "boolean" and destroys the counted view. This also leaves an ordinary Boolean view in the
  // shared registry for tests that run later.
  THtScriptDebugger::RegisterVisualizer(u"Boolean", NewObject<THtScriptDebuggerBooleanVisualizer>());
  EXPECT_EQ(freed, 1);
  EXPECT_NE(THtScriptDebugger::GetTypeVisualizer(u"boolean"), nullptr);
}

}  // namespace
}  // namespace ht
