/*
 * Checks the shared script library and the engines that build on it: its creation, the order in
 * which its groups register, and the variables, enumerators and HT functions that scripts get from
 * it. An enumerator class is attached to a registered class, and a for-in loop finds it in the
 * library by the object's class or an ancestor of it. Tests hand their own objects to an engine by
 * name with SetObj before Run, and read the results back from script variables afterwards.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/list.h"
#include "htmlcss/stylednode.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htscriptparse/console.h"
#include "htscriptparse/enumerators.h"
#include "htscriptparse/htlibrary.h"
#include "htutils/colors.h"
#include "htutils/faststringlist.h"
#include "htxml/xmlnode.h"
#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// A node class the library does not know: it inherits THtNode's enumerator.
class TLibNode : public THtNode {
  HT_SIMPLE_CLASS(TLibNode)
};
HT_IMPLEMENT_SIMPLE_CLASS(TLibNode, THtNode)

// A class with an enumerator registered only in one engine's own list.
class TLocalList : public TList {
  HT_SIMPLE_CLASS(TLocalList)
};
HT_IMPLEMENT_SIMPLE_CLASS(TLocalList, TList)

// String lists and pointer lists come with the runtime library group;
// until then the tests register them here.
void RegisterLists() {
  THtScriptGlobal* g = Library();
  // RegisterClass returns the entry for the class, and the enumerator is set on that entry, where
  // a for-in loop looks for it.
  g->RegisterClass(String(), nullptr, TStringList::StaticClass())->EnumeratorClass =
      TStringListEnumerator::StaticClass();
  g->RegisterClass(String(), nullptr, TList::StaticClass())->EnumeratorClass = TListEnumerator::StaticClass();
}

// The new node goes into the parent's list and is returned so that a test can hang further nodes
// below it. The tests do not free it themselves.
THtNode* AddChild(THtNode* Parent, const char16_t* Tag) {
  auto* n = NewObject<THtNode>();
  n->SetTag(Tag);
  Parent->GetNodes()->Add(n);
  return n;
}

}  // namespace

TEST(ScriptLibraryEngine, CreatedOnceAcrossThreads) {
  // Sized in advance, so each thread writes to a slot of its own and the vector never reallocates;
  // no lock is needed.
  std::vector<THtScriptGlobal*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it while the threads run.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = GetScriptGlobal(); });
  // All threads must have ended before the slots are read, or the comparison would race with the
  // writes.
  for (std::thread& t : threads) t.join();
  for (THtScriptGlobal* g : seen) EXPECT_EQ(g, seen[0]);
  EXPECT_EQ(ScriptGlobalInstance(), seen[0]);
}

TEST(ScriptLibraryEngine, GroupsRunInOrder) {
  // Every group is replaced by one that only notes its name, so the recorded text is exactly the
  // order in which RegisterAll calls them.
  struct TRecording : THtScriptGlobal {
    String Order;
    void RegisterCore() override { Order += u"Core "; }
    void RegisterHelpers() override { Order += u"Helpers "; }
    void RegisterMagicFunctions() override { Order += u"Magic "; }
    void RegisterHtLibrary() override { Order += u"HtLibrary"; }
    void RegisterMath() override { Order += u"Math "; }
    void RegisterSystem() override { Order += u"System "; }
    void RegisterSysUtils() override { Order += u"SysUtils "; }
    void RegisterClasses() override { Order += u"Classes "; }
    void RegisterIOUtils() override { Order += u"IOUtils "; }
    void RegisterContnrs() override { Order += u"Contnrs "; }
    void RegisterDateUtils() override { Order += u"DateUtils "; }
  };
  // A separate object, so running all groups again does not touch the library that the other tests
  // use.
  TRecording r;
  r.RegisterAll();
  EXPECT_EQ(r.Order, u"Core Helpers Magic System SysUtils Classes Math DateUtils Contnrs IOUtils HtLibrary");
  // A library engine is its own global engine.
  EXPECT_EQ(r.ScriptGlobal(), &r);
  EXPECT_GE(r.ProcList->SlotCount(), 1024);
  // The recorder registered nothing, so what the groups really fill in is checked on the real
  // library.
  THtScriptGlobal* g = Library();
  ASSERT_NE(g->fTObject, nullptr);
  EXPECT_EQ(g->fTObject->ClassPtr, TObject::StaticClass());
  ASSERT_NE(g->fFreeMethod, nullptr);
  EXPECT_TRUE(g->fFreeMethod->IsDestructor);
  EXPECT_NE(g->StringHelper, nullptr);  // filled by the helper group
}

TEST(ScriptLibraryEngine, EnginesCopyTheLibrarysVariables) {
  THtScriptGlobal* g = Library();
  // Set before the engine is made, so that the engine's copy can include it.
  g->SetVar(u"LibraryGreeting", Variant(u"hello"));
  TProgram p(u"x := LibraryGreeting; c := console");
  p.Run();
  EXPECT_EQ(p.Text(u"x"), u"hello");
  // The name "scripter" leads a script to the engine that is running it.
  EXPECT_EQ(p.P->GetObj(u"scripter"), p.P.get());
  // Each engine keeps its own console.
  EXPECT_EQ(p.P->GetObj(u"c"), p.P->fConsole);
  EXPECT_NE(p.P->fConsole, g->fConsole);
}

TEST(ScriptLibraryEngine, CoreConversionsAndExceptions) {
  // Null and the never assigned x both convert to 0 instead of raising, and a string converts by
  // its numeric content.
  TProgram p(u"a := TDateTime(null); b := double('2.5'); c := double(x); "
             u"try raise ECustomException.Create('mine') except m := ExceptionMessage() end");
  p.Run();
  EXPECT_EQ(p.Get(u"a").AsDouble(), 0);
  EXPECT_EQ(p.Get(u"b").AsDouble(), 2.5);
  EXPECT_EQ(p.Get(u"c").AsDouble(), 0);
  EXPECT_EQ(p.Text(u"m"), u"mine");
}

TEST(ScriptForIn, NodesAndNodeLists) {
  // The class of the root is not registered, so the loop has to go up to THtNode to find an
  // enumerator.
  TOwned<TLibNode> root(NewObject<TLibNode>());
  THtNode* a = AddChild(root.get(), u"a");
  AddChild(a, u"deep");
  AddChild(root.get(), u"b");
  TOwned<THtNodeList> empty(new THtNodeList(false, false));
  // The comma is added only at index 0, so two children give "a,b"; the node below the first child
  // would show up if the walk went deeper. The other loops cover nothing to visit: an empty list
  // from the host, one made by the script, and a node without children.
  TProgram p(u"t := ''; for n in Root index i do t := t + n.Tag + IfThen(i = 0, ',', '');"
             u"e := 0; for n in Empty do e := e + 1;"
             u"l := THtNodeList.Create; u := 0; for n in l do u := u + 1;"
             u"h := THtNode.Create; h.Tag := 'x'; k := 0; for n in h do k := k + 1");
  // The engine only gets the pointer under a name. The owners are declared before the program, so
  // they are destroyed after it.
  p.P->SetObj(u"Root", root.get());
  p.P->SetObj(u"Empty", empty.get());
  p.Run();
  EXPECT_EQ(p.Text(u"t"), u"a,b");  // the direct children only, by the ancestor's enumerator
  EXPECT_EQ(p.Int(u"e"), 0);
  EXPECT_EQ(p.Int(u"u"), 0);
  EXPECT_EQ(p.Int(u"k"), 0);
}

TEST(ScriptForIn, StringListsAndLists) {
  RegisterLists();
  TOwned<TStringList> strings(NewObject<TStringList>());
  strings->Add(u"x");
  strings->Add(u"y");
  strings->Add(u"z");
  // The objects live on the stack and are declared before the list that points to them, so they
  // outlive it.
  TObject one, two;
  TOwned<TList> list(NewObject<TList>());
  list->Add(&one);
  list->Add(&two);
  // The first object adds 1 and the second, recognized as Two, adds 10, so 11 shows that both were
  // visited and compared by identity. The last loop leaves at its first step, so b stays 1.
  TProgram p(u"s := ''; for x in L index i do s := s + x + IfThen(i = 2, '.', '');"
             u"n := 0; for o in P do if o = Two then n := n + 10 else n := n + 1;"
             u"b := 0; for x in L do begin b := b + 1; break end");
  p.P->SetObj(u"L", strings.get());
  p.P->SetObj(u"P", list.get());
  p.P->SetObj(u"Two", &two);
  p.Run();
  EXPECT_EQ(p.Text(u"s"), u"xyz.");
  EXPECT_EQ(p.Int(u"n"), 11);
  EXPECT_EQ(p.Int(u"b"), 1);
}

TEST(ScriptForIn, NextSeesTheCurrentCount) {
  TOwned<TStringList> strings(NewObject<TStringList>());
  strings->Add(u"a");
  CHtScriptEnumerator ec = TStringListEnumerator::StaticClass();
  // Drives an enumerator by hand, as a for-in loop would: Next has to succeed before GetCurrent
  // may be asked.
  TOwned<THtScriptEnumerator> en(ec->Create(strings.get()));
  Variant v;
  ASSERT_TRUE(en->Next());
  en->GetCurrent(v);
  EXPECT_EQ(v.AsString(), u"a");
  strings->Add(u"b");  // added during the walk: seen from the next step on
  ASSERT_TRUE(en->Next());
  en->GetCurrent(v);
  EXPECT_EQ(v.AsString(), u"b");
  strings->Clear();
  // The list is empty while the walk stands at its second item; Next compares with the count of
  // now and stops instead of reading past the end.
  EXPECT_FALSE(en->Next());
  // Another class is refused when the enumerator is made.
  TOwned<TList> list(NewObject<TList>());
  EXPECT_THROW(TOwned<THtScriptEnumerator>(ec->Create(list.get())), EInvalidCast);
  // The base class makes no enumerator and answers null, where the string list's enumerator raises
  // on a wrong class.
  EXPECT_EQ(THtScriptEnumerator::StaticClass()->Create(list.get()), nullptr);
}

TEST(ScriptForIn, OnlyTheLibrarysEnumeratorsCount) {
  // TList must be known to the library before the first program runs, as its enumerator is the one
  // expected to be found.
  RegisterLists();
  TOwned<TLocalList> local(NewObject<TLocalList>());
  TProgram p(u"for x in O do y := 1");
  // Registered in the engine's own list with an enumerator: not used.
  p.P->RegisterClass(String(), nullptr, TLocalList::StaticClass())->EnumeratorClass = TListEnumerator::StaticClass();
  p.P->SetObj(u"O", local.get());
  // TLocalList derives from TList, which the library knows: found through it.
  EXPECT_NO_THROW(p.Run());
  TProgram q(u"for x in O do y := 1");
  THtScriptWarning plain;
  // Same setup, but no ancestor of this class has an enumerator in the library, so the entry in
  // the engine's own list does not help and the loop fails.
  q.P->RegisterClass(String(), nullptr, THtScriptWarning::StaticClass())->EnumeratorClass =
      TListEnumerator::StaticClass();
  q.P->SetObj(u"O", &plain);
  try {
    q.Run();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(FirstLine(e.Message()), u"No enumerator found for class THtScriptWarning");
  }
}

// Names outside the range give an empty string and no error, and Monday is day 1. FindChar starts
// at the given position, counted from 1: from 3 on, the next b in 'abcb' is at 4.
TEST(ScriptHtLibrary, TextAndDateFunctions) {
  struct TCase {
    const char16_t* Expression;
    const char16_t* Expected;  // the value as text
  };
  const TCase cases[] = {
      {u"MonthNameEn(13)", u""},          {u"MonthNameEn(12)", u"December"},
      {u"DayNameEn(1)", u"Mon"},          {u"DayNameEn(0)", u""},
      {u"DayNameEn(7)", u"Sun"},          {u"StartsWith('abc', 'ab')", u"True"},
      {u"AnsiEndsWith('abc', 'bc')", u"True"}, {u"FindChar('b', 'abcb', 3)", u"4"},
      {u"BlankString('  ')", u"True"},    {u"HTMLEncode('<a>')", u"&lt;a&gt;"},
      {u"HTMLColortoHex(255)", u"0000ff"}, {u"iStrToFloat('1.5') * 2", u"3"},
      {u"StrToDateFmt('02.01.2000 00:00:00')", u"36527"},  // 2 January 2000
      {u"Length(StringtoBytes('AB'))", u"2"},
  };
  for (const TCase& c : cases) {
    TProgram p(u"x := " + String(c.Expression));
    p.Run();
    const Variant x = p.Get(u"x");
    // A date would turn into date text, so its day number is compared instead. Days count from 30
    // December 1899, which makes 2 January 2000 day 36527.
    EXPECT_EQ(x.VarType() == varDate ? FloatToFixed(x.AsDouble(), 0) : x.AsString(), c.Expected)
        << StringToUTF8(c.Expression);
  }
  // A character above 255 keeps its low byte.
  EXPECT_EQ(StringtoBytes(String(u"A\u0141")), (TBytes{0x41, 0x41}));
}

TEST(ScriptHtLibrary, ObjecttoXMLBelongsToTheEngine) {
  // Without a target node the function makes a new one; given n, it fills n and returns that same
  // node.
  TProgram p(u"o := TObject.Create; x := ObjecttoXML(o); n := THtXMLNode.Create('<a/>'); y := ObjecttoXML(o, false, n);"
             u"same := y = n");
  p.Run();
  EXPECT_TRUE(p.Get(u"same").AsBoolean());
  TObject* x = p.P->GetObj(u"x");
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->Is<THtXMLNode>());
  // The script does not free the new node, so the engine has to hold it in its list of objects.
  EXPECT_GE(p.P->ScriptObjects->IndexOf(x), 0);
  // n was the engine's already: listed once, freed once.
  int listed = 0;
  // Each match adds 1, so a node entered twice would give 2 and be freed twice.
  for (int i = 0; i < p.P->ScriptObjects->Count(); ++i) listed += p.P->ScriptObjects->Items(i) == p.P->GetObj(u"n");
  EXPECT_EQ(listed, 1);
}

TEST(ScriptHtLibrary, ScriptsRunEnginesOfTheirOwn) {
  // The inner engine keeps its own variables: the outer script sees x only through GetVar, and y
  // exists only after SetVar. Evaluate then works on that state, 5 * 2.
  TProgram p(u"e := THtScriptParser.Create('x := 1 + 2'); e.Run; r := e.GetVar('x'); e.SetVar('y', 5);"
             u"v := e.Evaluate('y * 2')");
  p.Run();
  EXPECT_EQ(p.Int(u"r"), 3);
  EXPECT_EQ(p.Int(u"v"), 10);
}

TEST(ScriptHtLibrary, NodeMembers) {
  // The assigned markup becomes two child nodes, b and i, and GetNode counts from 0, so index 1 is
  // i. JQuery given a node returns a list holding that node.
  TProgram p(u"h := THtmlNode.Create; h.Tag := 'div'; h.InnerHTML := '<b>x</b><i class=\"k\">y</i>';"
             u"n := h.Count; t := h.GetNode(1).Tag; h.SetAttribute('class', 'c'); a := h.GetAttribute('class'); o := h.OuterHTML;"
             u"l := JQuery(h.GetNode(0), h); first := l.GetNode(0).Tag; q := JQuery('i', h)");
  p.Run();
  EXPECT_EQ(p.Int(u"n"), 2);
  EXPECT_EQ(p.Text(u"t"), u"i");
  EXPECT_EQ(p.Text(u"o"), u"<div class=\"c\"><b>x</b><i class=\"k\">y</i></div>");
  EXPECT_EQ(p.Text(u"a"), u"c");
  EXPECT_EQ(p.Text(u"first"), u"b");
  // A new node has no children, so even index 0 is out of bounds, and this is reported as an error
  // instead of a null result.
  EXPECT_EQ(FirstLine(RunError(u"h := THtNode.Create; x := h.GetNode(0)")), u"List index out of bounds (0)");
  // A plain node has no selector engine: an empty list.
  TObject* q = p.P->GetObj(u"q");
  // The type is confirmed first because the cast in the next check does not test it.
  ASSERT_TRUE(q && q->Is<THtNodeList>());
  EXPECT_EQ(static_cast<THtNodeList*>(q)->Count(), 0);
}

TEST(ScriptHtLibrary, InetClientThroughItsBinding) {
  // The library's default binding registers the web client.
  EXPECT_NE(Library()->FindScriptClass(u"THtInetClient"), nullptr);
}
