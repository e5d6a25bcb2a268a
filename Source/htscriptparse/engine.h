// The script engine object a host holds, and the shared library engine every
// engine falls back to for routines, classes and constants.
#pragma once

#include <atomic>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "base/enums.h"
#include "base/format.h"
#include "base/object.h"
#include "base/ustring.h"
#include "base/variant.h"
#include "htdictionary/dictionary.h"
#include "htscriptparse/scriptfunc.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

class TScriptTokenizer;
class TScriptExpression;
class TScriptStatement;
class THtScriptUnit;
class THtClassList;
class TScriptClass;
class THtScriptGlobal;

HT_ENUM(THtScriptOption, uint8_t, soRequireVarDeclaration, soAutoFreeComponents)
using THtScriptOptions = TSet<THtScriptOption>;

// The constants of one engine, by lower-cased name.
class THtConstList {
 public:
  // Adds the constant; the same name again with an equal value is accepted,
  // with another value it raises "Constant %s already registered".
  void AddConst(const String& Name, const Variant& Value);
  bool FindConst(StringView Name, Variant& Value) const;

 private:
  std::unordered_map<String, Variant> FMap;
};

class THtScriptParser : public TObject {
  HT_SIMPLE_CLASS(THtScriptParser)
 public:
  explicit THtScriptParser(const String& S);
  ~THtScriptParser() override;

  void RegisterConst(const String& Name, const Variant& Value);
  // A built-in routine; AParamCount -1 admits any number of arguments.
  TScriptFunc* RegisterMagicFunc(const String& AName, TMagicFunc Func, int AParamCount,
                                 const String& Declaration);

  // Name resolution: the locals of MainLocalFunc and LocalFunc, then Vars
  // (declaring when Declare is set and Force is set or declarations are not
  // required), then nothing.
  TExVariable* FindVariable(const String& Name, bool Declare, bool Force);
  TScriptFunc* FindProc(StringView Name) const;
  TScriptClass* FindScriptClass(StringView Name) const;

  // Stops every statement sequence after its statement and every evaluation
  // that starts; safe to call from another thread.
  void Halt() { fHalt.store(true); }
  bool Halted() const { return fHalt.load(); }

  // Run-time error: Msg + " at line %d %s" with the 0-based current line,
  // a line break and the script call stack.
  [[noreturn]] void RaiseRuntimeError(const String& Msg);
  [[noreturn]] void RaiseRuntimeErrorFmt(StringView Msg, std::initializer_list<TVarRec> Args);

  int CurrentLine() const;
  int CurrentPos() const;
  THtScriptUnit* CurrentUnit() const;

  // The OnError handler of the engine's own tokenizer: in tolerant mode a
  // compile error becomes a warning of the tokenizer's unit and parsing
  // goes on.
  bool TolerantErrorHandler(TScriptTokenizer* Sender, const String& AMessage);

  THtScriptGlobal* ScriptGlobal() const { return fScriptGlobal; }
  THtConstList& Consts() { return *fConstList; }
  THtClassList& Classes() { return *FClassList; }
  // Hands A to the engine, which frees it when it is destroyed.
  TObject* CreateObject(TObject* A);

  // Fields, in the documented order where they exist so far.
  TScriptTokenizer* Tokenizer = nullptr;
  THtProcList* ProcList = nullptr;
  THtClassList* FClassList = nullptr;
  THtConstList* fConstList = nullptr;
  THtGetSetVarEvent fOnGetVar;
  THtGetSetVarEvent fOnSetVar;
  THtScriptGlobal* fScriptGlobal = nullptr;
  String fName;
  THtScriptOptions fOptions;
  TScriptFunc* LocalFunc = nullptr;
  TScriptFunc* MainLocalFunc = nullptr;
  THtObjectList* ScriptObjects = nullptr;
  int fDebugLastExecutedLine = -1;
  int fDebugLastExecutedPos = -1;
  std::atomic<bool> fHalt{false};
  // Units by lower-cased name, owned.
  THtObjectDictionary* fUnits = nullptr;
  String Script;
  TExVariables* Vars = nullptr;
  int ExceptionLine = 0;
  String ExceptionLineText;
  String ExceptionStack;
  // The running script routines and the line each was called from.
  std::vector<TScriptFunc*> DebugStack;
  std::vector<int> DebugLineStack;
  TScriptExpression* CurrentExpression = nullptr;
  THtScriptUnit* MainUnit = nullptr;
  bool TolerantMode = false;
  // Depth of inline if/case and function literals being parsed; deeper
  // nesting than kMaxParseNesting reports "Stack overflow".
  int ParseNesting = 0;
};

inline constexpr int kMaxParseNesting = 200;

// The shared library engine.
class THtScriptGlobal : public THtScriptParser {
  HT_SIMPLE_CLASS(THtScriptGlobal)
 public:
  THtScriptGlobal();
  // Registers the library groups once.
  virtual void RegisterAll();

 protected:
  virtual void RegisterCore();
  virtual void RegisterSystem();
};

// The process-wide library engine, created and registered on first use.
THtScriptGlobal* GetScriptGlobal();
// The library engine when it exists, else nil (never creates it).
THtScriptGlobal* ScriptGlobalInstance();

// Start-up: builds the keyword grid. Shutdown: frees the library engine.
void HtScriptParseStartup();
void HtScriptParseShutdown();

}  // namespace ht
