// Helpers of the script engine tests: an engine over a text with its
// expression, and a one-line dump of postfix items.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/exceptions.h"
#include "base/format.h"
#include "htscriptparse/htscriptparse.h"

namespace ht::test {

// The library engine exists before any test engine, as after a first Parse.
inline THtScriptGlobal* Library() { return GetScriptGlobal(); }

// An engine over Text whose expression is read from the first token.
struct TScript {
  explicit TScript(const String& Text, bool Tolerant = false) {
    Library();
    P = std::make_unique<THtScriptParser>(Text);
    P->TolerantMode = Tolerant;
  }
  TScriptExpression& Parse() {
    P->Tokenizer->NextNonSpace();
    E = std::make_unique<TScriptExpression>(P.get());
    E->ParseExpression(P.get());
    return *E;
  }
  Variant Calc() {
    if (!E) Parse();
    return E->Calc();
  }
  TExVariable* Var(const String& Name) { return P->FindVariable(Name, true, true); }

  std::unique_ptr<THtScriptParser> P;
  std::unique_ptr<TScriptExpression> E;
};

inline String DescribeItem(const TExItem& I) {
  switch (I.ItemType) {
    case xtVar: return I.Variable ? I.Variable->Name : String(u"?");
    case xtInteger: return IntToStr(I.IntValue);
    case xtInt64: return u"int64:" + IntToStr(I.Int64Value);
    case xtFloat: return Format(u"%g", {I.FloatValue});
    case xtString: return I.StringValue ? u"'" + *I.StringValue + u"'" : String(u"null");
    case xtBoolean: return I.BoolValue ? u"true" : u"false";
    case xtOperation: return EnumName(I.Operation);
    case xtClass: return u"class";
    case xtNone: return u"none";
    case xtProcRef: return u"@" + (I.SF ? I.SF->Name() : String());
    case xtStatement: return u"stmt";
    case xtFunction:
      return (I.FuncType == ftFunction ? u"call " : u"member ") +
             (I.MethodName ? *I.MethodName : String()) + u"/" + IntToStr(I.ParamCount);
    default: return EnumName(I.ItemType);
  }
}

inline String Postfix(const TScriptExpression& E) {
  String s;
  for (const TExItem& i : E.FItems) {
    if (!s.empty()) s += u" ";
    s += DescribeItem(i);
  }
  return s;
}

inline String PostfixOf(const String& Text) {
  TScript s(Text);
  return Postfix(s.Parse());
}

// The message Text raises when parsed (strict mode), "" when none.
inline String ParseError(const String& Text) {
  try {
    TScript s(Text);
    s.Parse();
  } catch (const EHtScriptException& e) {
    return e.Message();
  }
  return String();
}

// The message evaluating Text raises, "" when none.
inline String EvalError(const String& Text) {
  try {
    TScript s(Text);
    s.Calc();
  } catch (const Exception& e) {
    return e.Message();
  }
  return String();
}

// A debugger whose front-end commands do nothing; tests override the hooks
// they watch.
struct TStubDebugger : THtScriptDebugger {
  using THtScriptDebugger::THtScriptDebugger;
  bool Paused() override { return false; }
  TBytes GetLinesAttributes(const String&) override { return {}; }
  void ToggleBreakpoint(const String&, int) override {}
  THtXMLNode* GetBreakpoints() override { return nullptr; }
  void SetBreakpoint(const String&, int, int, const String&, const String&) override {}
  String GetDebugVariable(const String&) override { return String(); }
  String GetDebugObject(int64_t, int) override { return String(); }
  void ContinueExecution() override {}
  void RuntoCursor(const String&, int) override {}
  void RunUntilReturn() override {}
  void StepOver() override {}
  void TraceInto() override {}
  String Evaluate(const String&) override { return String(); }
  void GetStack(TStrings*) override {}
};

// An engine over a whole program text, parsed and run.
struct TProgram {
  explicit TProgram(const String& Text, bool Tolerant = false) {
    Library();
    P = std::make_unique<THtScriptParser>(Text);
    P->TolerantMode = Tolerant;
  }
  TProgram& Run() {
    P->Run();
    return *this;
  }
  Variant Get(const String& Name) { return P->GetVar(Name); }
  String Text(const String& Name) { return Get(Name).AsString(); }
  int Int(const String& Name) { return Get(Name).AsInteger(); }
  // Messages of the main unit's warnings, one a line.
  String Warnings() const {
    String s;
    if (THtScriptWarnings* w = P->MainUnit->Warnings())
      for (int i = 0; i < w->Count(); ++i) s += w->GetItem(i)->Message + u"\n";
    return s;
  }
  std::unique_ptr<THtScriptParser> P;
};

// A run-time message up to its line and call stack.
inline String FirstLine(const String& Message) {
  const size_t at = Message.find(u" at line");
  return at == String::npos ? Message : Message.substr(0, at);
}

// The message running Text raises (strict mode), "" when none.
inline String RunError(const String& Text) {
  try {
    TProgram(Text).Run();
  } catch (const Exception& e) {
    return e.Message();
  }
  return String();
}

// A fresh folder under the system's temporary folder for one test, removed
// afterwards.
struct TTempDir {
  explicit TTempDir(const std::string& Tag) {
    Path = std::filesystem::temp_directory_path() / ("htscript-" + std::to_string(::getpid()) + "-" + Tag);
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  String Dir() const { return UTF8ToString(Path.string()); }
  String Name(const char* File) const { return UTF8ToString((Path / File).string()); }
  std::filesystem::path Path;
};

}  // namespace ht::test
