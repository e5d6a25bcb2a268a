// Every callable thing of the engine is one TScriptFunc: built-in magic
// routines, script functions, native routines and routines of shared
// libraries. Expressions call them all through Run, with the arguments on
// the expression's run stack; the event adapters let a script function
// serve a native object's handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/inputtypes.h"
#include "base/object.h"
#include "base/reflection.h"
#include "base/ustring.h"
#include "base/variant.h"
#include "htdictionary/dictionary.h"
#include "htutils/geometry.h"
#include "htutils/lists.h"

namespace ht {

class THtScriptParser;
class THtScriptUnit;
class TScriptClass;
class TScriptStatement;
class TExVariable;
class TExVariables;
class TScriptExpression;
class EHtScriptException;
class TFrameForm;

// The run stack: variable slots, the arguments of a call ending at StackTop.
using TScriptStack = std::vector<TExVariable*>;

// A built-in routine that reads its arguments from the run stack itself:
// argument i (from 0) is Stack[StackTop - ParamCount + 1 + i].
using TMagicFunc = void (*)(THtScriptParser* Sender, TScriptStack& Stack, int StackTop,
                            int ParamCount, Variant& Res);

// Calls a native routine with the arguments on the run stack.
using TCallPascalFunc = std::function<void(TObject* AObject, TScriptStack& Params, int StackTop,
                                           int AParamCount, Variant& Res)>;

inline constexpr int kMaxFuncParams = 30;

// Loads shared libraries for routines declared external. Tests and the
// fuzz target replace it (one that refuses every library, for instance).
struct TLibraryLoader {
  std::function<void*(const String& Name)> LoadLibrary;
  std::function<void*(void* Handle, const String& Name)> GetProcAddress;
  std::function<void(void* Handle)> FreeLibrary;
};
// The loader in use: dlopen, dlsym and dlclose unless replaced.
TLibraryLoader& LibraryLoader();
void SetLibraryLoader(const TLibraryLoader& L);

struct TFuncParam {
  uint16_t ParamType = 0;
  TScriptClass* ParamClass = nullptr;
  String Name;
  bool VarFlag = false;
  Variant DefaultValue;
  TExVariable* Value = nullptr;
};

// The parameters of a function, as many as were declared: a parameter
// comes into being when it is first written. Reading past them gives an
// empty parameter; most routines have few, and there are hundreds of them.
class TFuncParams {
 public:
  TFuncParam& operator[](int I) {
    if (static_cast<size_t>(I) >= fItems.size()) fItems.resize(static_cast<size_t>(I) + 1);
    return fItems[static_cast<size_t>(I)];
  }
  const TFuncParam& operator[](int I) const {
    static const TFuncParam kNone;
    return static_cast<size_t>(I) < fItems.size() ? fItems[static_cast<size_t>(I)] : kNone;
  }

 private:
  std::vector<TFuncParam> fItems;
};

class TScriptFunc : public TObject {
  HT_SIMPLE_CLASS(TScriptFunc)
 public:
  explicit TScriptFunc(bool AIsExternal);
  ~TScriptFunc() override;

  const String& Name() const { return fName; }
  // Also sets FunName, the lower-cased lookup key.
  void SetName(const String& AName);

  // Calls the function with the AParamCount arguments ending at StackTop.
  // ArgsExpire: the caller reads no temporary argument entry after the call
  // (except the first of a procedure, whose value the call leaves), so a
  // script function's by-value parameters take those values over instead
  // of copying them.
  void Run(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, int StackTop,
           int AParamCount, Variant& Res, bool ArgsExpire = false);
  // A script function called with N scalar arguments (codes and payloads)
  // already evaluated, as Run would bind them: false, before anything has
  // happened, where that binding would convert one, a parameter is var,
  // the count is not the declared one or this is no script function.
  bool RunScalars(THtScriptParser* Sender, const uint16_t* Types, const uint64_t* Bits, int N, Variant& Res);
  void Compile();
  bool FindExpression(int ScriptPos, TScriptExpression*& Ex, int& ItemIndex);
  // The function as JavaScript; with BodyOnly its locals and body only.
  String AsJScript(bool BodyOnly) const;
  TScriptStatement* Body() const { return fBody; }
  // Frees the body and takes B in its place.
  void ReplaceBody(TScriptStatement* B);

  // Event adapters: a script function as a native event handler.
  void AsNotifyEvent(TObject* Sender);
  void AsCloseQueryEvent(TObject* Sender, bool& CanClose);
  void AsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void AsMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void AsMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, const TPoint& MousePos,
                    bool& Handled);

  bool IsExternal;
  TMagicFunc MagicFunc = nullptr;
  void* DllInstance = nullptr;
  void* FuncPtr = nullptr;
  TObject* ObjectPtr = nullptr;
  String FunName;
  String fName;
  String DllName;
  TScriptStatement* fBody = nullptr;
  int RecursionDepth = 0;
  // A breakpoint lies within the body's lines, so its quick forms give way;
  // worked out by THtScriptParser::BreakpointInRoutine for the engine's
  // fBreakpointChanges in BreakpointsMarked (~0: not yet, or a new body).
  // Atomic: a library engine runs on several threads at once.
  std::atomic<bool> HoldsBreakpoint{false};
  std::atomic<uint32_t> BreakpointsMarked{~0u};
  TCallPascalFunc PascalCaller;
  TExVariables* LocalVars = nullptr;
  std::vector<Variant> LocalVarsValues;
  const TClass* ClassPtr = nullptr;
  THtScriptParser* Owner = nullptr;
  bool AutoFreeResult = false;
  String Declaration;
  String Description;
  THtScriptUnit* ScriptUnit = nullptr;
  int DeclarationLine = 0;
  int ImplementationLine = 0;
  bool IsPublic = false;
  bool IsConstructor = false;
  bool IsDestructor = false;
  bool IsMethod = false;
  // -1 admits any number of arguments.
  int ParamCount = 0;
  int MinParamCount = 0;
  uint16_t ResultType = 0;
  TScriptClass* ResultClass = nullptr;
  TFuncParams Params;
  // The name a library routine is looked up under (fName unless
  // "name 'f'" gave another).
  String DllFuncName;
  // The registry entry a native method was made from (not owned), or the
  // entry of a registered C++ routine (owned).
  const TRttiMethod* RttiMethod = nullptr;
  std::unique_ptr<TRttiMethod> NativeRoutine;
  // The simple shape the native code is called in directly, without
  // converting the arguments to values; rsNone for the general caller.
  TRttiShape DirectShape = rsNone;
  // The general caller of a C++ routine: converts each argument by its
  // declared kind, calls the routine and converts its result back.
  void CallNative(TObject* AObject, TScriptStack& Params, int StackTop, int AParamCount, Variant& Res);

 private:
  // Where a call's arguments are: AParamCount entries of the run stack
  // ending at StackTop, or (Types set) scalars bound as they are.
  struct TArgs {
    TScriptStack* Stack = nullptr;
    int First = 0;
    int Count = 0;
    bool Expire = false;
    const uint16_t* Types = nullptr;
    const uint64_t* Bits = nullptr;
  };
  void RunScript(THtScriptParser* Sender, const TArgs& A, Variant& Res);
  void RunBody(THtScriptParser* Sender, const TArgs& A, Variant& Res);
  // RunBody for scalars bound as they are (A.Types set).
  void RunScalarBody(THtScriptParser* Sender, const TArgs& A, Variant& Res);
  // RunScalarBody's activation in a frame of its own (fFrame).
  void RunFrame(THtScriptParser* Sender, const TArgs& A, Variant& Res);
  // The locals from Params up to N take their starting values.
  void SetInitial(int Params, int N);
  // Fills in the line, position and call stack of an error leaving Run.
  static void ErrorLeavesCall(THtScriptParser* Sender, EHtScriptException& E);
  // Runs the body: a block of one statement (the usual "begin if ... end")
  // as that statement, once the block has run.
  void RunStatements(THtScriptParser* Sender);
  TScriptStatement* fLone = nullptr;
  uint8_t fBodyWay = 0;  // 0 not yet known (or no body), 1 fLone, 2 the block
  // The starting values of the result and the locals, worked out on the
  // first call: the declared initial value, else the zero of the kind.
  std::vector<Variant> fInitial;
  int fInitialCount = -1;  // fInitial's size, once worked out
  // The number of arguments RunScalars binds: -2 not yet known, -1 none
  // (a var parameter, no script function). fScalarKinds: per parameter the
  // kind the general binding converts to, 0 where it keeps any value.
  int fScalarArgs = -2;
  std::vector<uint16_t> fScalarKinds;
  // The body's frame form (RunFrame), looked for by recursive calls once
  // the lone statement is known: fFrameWay 0 not yet, 1 fFrame, 2 none.
  std::unique_ptr<TFrameForm> fFrame;
  uint8_t fFrameWay = 0;
  uint8_t fFrameTries = 0;
  bool FindFrameForm();
  bool FindScalarKinds(THtScriptParser* Sender);
  // The argument values being bound, and the locals' values of the running
  // activations while a recursive call runs (LocalVars is one set per
  // function): a stack that every activation leaves as it found it.
  std::vector<Variant> fSaved;
  void RunLibrary(THtScriptParser* Sender, TScriptStack& Stack, int StackTop, int AParamCount,
                  Variant& Res);
  // The call interface of a library routine, built on its first call.
  std::unique_ptr<struct TLibraryCall> fCall;
};

// The overloads of one name, in the order they were added; owns them.
class THtProcBucket : public THtObjectList {
  HT_SIMPLE_CLASS(THtProcBucket)
 public:
  explicit THtProcBucket(const String& AName) : THtObjectList(true), Name(AName) {}
  TScriptFunc* Func(int Index) const { return static_cast<TScriptFunc*>(Items(Index)); }
  String Name;  // lower case
};

// Routines by name (case ignored); freeing the list frees every routine.
class THtProcList : public THtObjectDictionary {
  HT_SIMPLE_CLASS(THtProcList)
 public:
  THtProcList();
  // Files Func under its own FunName; a function already filed is ignored.
  void Add(const String& Name, TScriptFunc* Func);
  // The first function of the name (with ClassOnly the first that can be
  // called without an object), or nil.
  TScriptFunc* Find(StringView Name, bool ClassOnly = false) const;
  void GetAll(std::vector<TScriptFunc*>& List) const;
  // Removes and frees every function of the name; True when there was one.
  bool RemoveName(StringView Name);
};

}  // namespace ht
