#include <gtest/gtest.h>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

namespace {

// A script engine with the routines the exception tests use: MakeError
// makes an exception object (the engine keeps it until a raise takes it
// over), Seen reports the engine's current exception.
struct TRaising : TProgram {
  explicit TRaising(const String& Text) : TProgram(Text) {
    P->RegisterFunc(
        u"MakeError(Msg: string): TObject",
        [](TObject*, TScriptStack& S, int Top, int, Variant& Res) {
          Res = ObjectToVar(new EConvertError(S[static_cast<size_t>(Top)]->GetValue().AsString()));
        },
        nullptr, nullptr, true, true);
    P->RegisterFunc(u"Seen: string", [this](TObject*, TScriptStack&, int, int, Variant& Res) {
      Res = Variant(P->ExceptionObject ? String(P->ExceptionObject->Message()) : String(u"-"));
    });
  }
  // Registers a script class for a native exception class.
  void AddClass(const String& Name, const TClass* C) {
    auto* sc = new TScriptClass(LowerCase(Name), P.get());
    sc->ClassPtr = C;
    sc->Declaration = Name;
    P->Classes().AddClass(sc);
  }
};

}  // namespace

TEST(ScriptExceptions, ExceptionsAreObjectsOfTheirOwnClass) {
  EConvertError e(u"bad");
  const Exception& base = e;
  EXPECT_EQ(base.ClassName(), u"EConvertError");
  EXPECT_TRUE(base.InheritsFrom(Exception::StaticClass()));
  EXPECT_FALSE(base.InheritsFrom(EListError::StaticClass()));
  EXPECT_EQ(EParserError::StaticClass()->ClassParent(), Exception::StaticClass());
  // Throw raises a copy with the object's own class.
  try {
    base.Throw();
  } catch (const EConvertError& c) {
    EXPECT_EQ(c.Message(), u"bad");
    EXPECT_NE(&c, &e);
  }
  EHtScriptException s(u"script");
  s.Line = 4;
  try {
    static_cast<const Exception&>(s).Throw();
  } catch (const EHtScriptException& c) {
    EXPECT_EQ(c.Line, 4);
    EXPECT_EQ(c.ClassName(), u"EHtScriptException");
  }
  EXPECT_EQ(ObjectAs<Exception>(static_cast<TObject*>(&s)), &s);
}

TEST(ScriptExceptions, HandlersSeeTheExceptionWhileTheyRun) {
  TRaising q(
      u"before := Seen();\n"
      u"try raise MakeError('one') except on E: Exception do inner := Seen() end;\n"
      u"after := Seen();\n"
      u"e2 := E");
  q.Run();
  EXPECT_EQ(q.Text(u"before"), u"-");
  EXPECT_EQ(q.Text(u"inner"), u"one");
  EXPECT_EQ(q.Text(u"after"), u"-");
  // The handler's variable does not outlive the handler.
  EXPECT_TRUE(q.Get(u"e2").IsNull());
  // Nested handlers: the outer exception is current again after the inner one.
  TRaising n(
      u"try raise MakeError('outer') except begin\n"
      u"  try raise MakeError('inner') except a := Seen() end;\n"
      u"  b := Seen() end end");
  n.Run();
  EXPECT_EQ(n.Text(u"a"), u"inner");
  EXPECT_EQ(n.Text(u"b"), u"outer");
}

TEST(ScriptExceptions, RaiseWithoutAnObjectRethrows) {
  struct Case {
    const char16_t* Text;
  } cases[] = {
      {u"try raise MakeError('x') except raise end"},
      {u"try raise MakeError('x') except raise; end"},
      {u"try raise MakeError('x') except while true do raise end"},
      {u"try raise MakeError('x') except for i := 1 to 3 do begin if i = 2 then raise end end"},
      {u"try raise MakeError('x') except try y := 1 finally raise end end"},
      {u"try raise MakeError('x') except repeat raise until true end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Text));
    TRaising p(c.Text);
    try {
      p.Run();
      FAIL();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"x");
    }
    EXPECT_EQ(p.P->ExceptionObject, nullptr);
  }
}

TEST(ScriptExceptions, OnClausesCatchTheirClassAndItsDescendants) {
  // EConvertError is caught by its own class and by Exception, not by
  // EListError; a name that is no registered class catches everything.
  struct Case {
    const char16_t* Class;
    bool Caught;
  } cases[] = {{u"EConvertError", true}, {u"Exception", true}, {u"EListError", false}, {u"Unknown", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Class));
    TRaising p(String(u"x := 0; try raise MakeError('m') except on E: ") + c.Class + u" do x := 1 end");
    p.AddClass(u"EConvertError", EConvertError::StaticClass());
    p.AddClass(u"Exception", Exception::StaticClass());
    p.AddClass(u"EListError", EListError::StaticClass());
    if (c.Caught) {
      p.Run();
      EXPECT_EQ(p.Int(u"x"), 1);
    } else {
      EXPECT_THROW(p.Run(), EConvertError);
    }
  }
}

TEST(ScriptExceptions, EngineErrorsAreCaughtAndFinallyAlwaysRuns) {
  TProgram p(
      u"try x := nosuch() except on E: Exception do caught := 1 end;\n"
      u"try try y := nosuch() finally f := 1 end except g := 1 end");
  p.Run();
  EXPECT_EQ(p.Int(u"caught"), 1);
  EXPECT_EQ(p.Int(u"f"), 1);
  EXPECT_EQ(p.Int(u"g"), 1);
  // The exception position is that of the failing expression.
  try {
    TProgram(u"x := 1;\ntry\n  y := nosuch()\nfinally z := 1 end").Run();
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_EQ(e.Line, 2);
  }
}

TEST(ScriptExceptions, RaisedObjectsNeverLeak) {
  // Made and never raised, raised and caught, raised and escaping, and a
  // host-owned exception raised as a copy: the sanitizer build shows any leak.
  TRaising made(u"e := MakeError('kept')");
  made.Run();
  TRaising caught(u"try raise MakeError('a') except x := 1 end");
  caught.Run();
  TRaising escaping(u"raise MakeError('b')");
  EXPECT_THROW(escaping.Run(), EConvertError);
  TRaising host(u"raise HostError");
  EListError hostError(u"host");
  host.P->SetObj(u"HostError", &hostError);
  try {
    host.Run();
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"host");
    EXPECT_NE(&e, &hostError);
  }
  EXPECT_EQ(RunError(u"raise 5"), u"Object instance expected");
  EXPECT_EQ(RunError(u"raise nil"), u"Object instance expected");
}
