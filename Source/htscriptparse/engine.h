// The script engine object a host holds, and the shared library engine every
// engine falls back to for routines, classes and constants.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "base/enums.h"
#include "base/exceptions.h"
#include "base/format.h"
#include "base/object.h"
#include "base/refcount.h"
#include "base/ustring.h"
#include "base/variant.h"
#include "htdictionary/dictionary.h"
#include "htscriptparse/scriptfunc.h"
#include "htscriptparse/scriptvalues.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/tokenizer.h"

namespace ht {

class TScriptExpression;
class TScriptStatement;
class THtScriptUnit;
class THtClassList;
class TScriptClass;
class THtScriptGlobal;
class THtXMLNode;
class TStrings;

HT_ENUM(THtScriptOption, uint8_t, soRequireVarDeclaration, soAutoFreeComponents)
using THtScriptOptions = TSet<THtScriptOption>;

HT_ENUM(THtScriptDebuggerMode, uint8_t, sdmNone, sdmPaused, sdmStepOver, sdmTraceInto, sdmGotoLine,
        sdmGotoFirstLine, sdmUntilReturn, sdmDisabled)

class TScriptTokenizer;
class THtBreakpoint;
class THtScriptDebuggerVisualizer;
using TVariantArray = std::vector<Variant>;
// Supplies the text of a unit named in uses; False when it has none.
using THtGetUnitEvent =
    std::function<bool(THtScriptParser* Sender, const String& ScriptUnitName, String& UnitText)>;

HT_ENUM(THtConsoleMessageType, uint8_t, cmtNone, cmtLog, cmtInfo, cmtWarn, cmtError)

// The window of a debugger front end. The front end defines what it offers;
// the debugger keeps it for its user interface and the engine calls none of
// it.
class IHtDebuggerWindow : public TInterfacedObject {};

class THtScriptDebugger;

// Class reference of THtScriptDebugger; Create is its virtual constructor.
class THtScriptDebuggerClass : public TClass {
 public:
  using TClass::TClass;
  // The base class is abstract: nil.
  virtual THtScriptDebugger* Create(TRef<IHtDebuggerWindow> AWindow) const;
};
template <class T>
class THtScriptDebuggerClassOf : public THtScriptDebuggerClass {
 public:
  using THtScriptDebuggerClass::THtScriptDebuggerClass;
  THtScriptDebugger* Create(TRef<IHtDebuggerWindow> AWindow) const override {
    return NewObject<T>(std::move(AWindow));
  }
};
using CHtScriptDebugger = const THtScriptDebuggerClass*;

// A debugger front end. The engine calls the hooks (empty here) as scripts
// are parsed, run, paused and resumed; stepping and breakpoints are driven
// from the front end's side through the engine's operations. The abstract
// operations are the front end's own commands, which the engine never calls.
class THtScriptDebugger : public TObject {
  HT_CLASS(THtScriptDebugger, THtScriptDebuggerClass)
 public:
  explicit THtScriptDebugger(TRef<IHtDebuggerWindow> AWindow = nullptr) : FWindow(std::move(AWindow)) {}
  const TRef<IHtDebuggerWindow>& Window() const { return FWindow; }

  // The process-wide watch views by type name (case ignored): "TObject",
  // "TColor", "boolean" and "TStringList" from the start. Registering a
  // name again frees the view it had.
  static void RegisterVisualizer(const String& TypeName, THtScriptDebuggerVisualizer* Value);
  static THtScriptDebuggerVisualizer* GetTypeVisualizer(const String& TypeName);
  // By the variable's value: an object's class or its nearest registered
  // ancestor, a record's type, else the value's kind.
  static THtScriptDebuggerVisualizer* GetVariableVisualizer(TExVariable* EV);

  virtual void OnCreate(THtScriptParser* Sender);
  virtual void OnDestroy(THtScriptParser* Sender);
  virtual void OnRun(THtScriptParser* Sender);
  virtual void OnRunFunction(THtScriptParser* Sender, TScriptFunc* ScriptFunc,
                             const TVariantArray& Params);
  virtual void OnStop(THtScriptParser* Sender);
  virtual void OnPause(THtScriptParser* Sender);
  virtual void OnResume(THtScriptParser* Sender);
  virtual void OnException(THtScriptParser* Sender, Exception* E);
  virtual void ProcessMessages(THtScriptParser* Sender);
  // Output of the script's console.
  virtual void OnConsoleLog(THtScriptParser* Sender, THtConsoleMessageType MessageType, const String& S);

  virtual bool Paused() = 0;
  virtual TBytes GetLinesAttributes(const String& ScriptUnitName) = 0;
  virtual void ToggleBreakpoint(const String& ScriptUnitName, int Line) = 0;
  virtual THtXMLNode* GetBreakpoints() = 0;
  virtual void SetBreakpoint(const String& ScrioptUnitName, int Line, int PassCount, const String& Condition,
                             const String& ScriptID) = 0;
  virtual String GetDebugVariable(const String& s) = 0;
  virtual String GetDebugObject(int64_t ObjectAddr, int Level) = 0;
  virtual void ContinueExecution() = 0;
  virtual void RuntoCursor(const String& ScriptUnitName, int Line) = 0;
  virtual void RunUntilReturn() = 0;
  virtual void StepOver() = 0;
  virtual void TraceInto() = 0;
  virtual String Evaluate(const String& AExpresstion) = 0;
  virtual void GetStack(TStrings* L) = 0;

  Exception* CurrentException = nullptr;

 protected:
  TRef<IHtDebuggerWindow> FWindow;
};

// Process-wide debugger of every engine without one of its own; the host
// sets it, HtScriptParseShutdown frees it.
extern THtScriptDebugger* GlobalScriptDebugger;

class THtAsync;
class THtConsole;

// The exception class scripts create and raise with a message of their own.
HT_EXCEPTION_CLASS(ECustomException, Exception)

// A running script routine and the line it was called from. Each call
// keeps its frame on the native stack, linked to its caller's: entering a
// routine costs a few stores, and the error report's call stack is read
// from the chain only when an error is raised.
struct TScriptCallFrame {
  TScriptFunc* Func = nullptr;
  int Line = 0;
  TScriptCallFrame* Caller = nullptr;
};

// The chain of running routines, innermost first.
class TScriptCallStack {
 public:
  bool empty() const { return !fTop; }
  size_t size() const { return fCount; }
  const TScriptCallFrame* Top() const { return fTop; }
  void Push(TScriptCallFrame& F) {
    F.Caller = fTop;
    fTop = &F;
    ++fCount;
  }
  void Pop() {
    fTop = fTop->Caller;
    --fCount;
  }

 private:
  TScriptCallFrame* fTop = nullptr;
  size_t fCount = 0;
};

// The lock of one engine's script code. Whichever thread runs the engine's
// code (Run, RunFunction, Evaluate, a continuation, an asynchronous
// function) holds it; it is re-entrant, and a paused script releases it
// for as long as it waits (LeaveAll, then EnterAgain with the depth).
class THtEngineLock {
 public:
  void Enter() {
    FMutex.lock();
    if (++FDepth == 1) FOwner.store(std::this_thread::get_id());
  }
  void Leave() {
    if (--FDepth == 0) FOwner.store(std::thread::id());
    FMutex.unlock();
  }
  // Releases every level the calling thread holds and answers their
  // number; 0 when it holds none.
  int LeaveAll() {
    if (FOwner.load() != std::this_thread::get_id()) return 0;
    const int depth = FDepth;
    for (int i = 0; i < depth; ++i) Leave();
    return depth;
  }
  void EnterAgain(int Depth) {
    for (int i = 0; i < Depth; ++i) Enter();
  }
  // For std::lock_guard.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex FMutex;
  int FDepth = 0;  // changed only by the holder
  std::atomic<std::thread::id> FOwner{};
};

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
  // A destructor cannot refuse: free engines through Free, which raises
  // "Script is paused and cannot be destroyed" for a paused one.
  ~THtScriptParser() override;
  static void Free(THtScriptParser* P);

  // --- program text ---
  void Parse();
  void Compile();
  void Run();
  Variant RunFunction(const String& FuncName, const TVariantArray& Params = {});
  Variant RunFunction(TScriptFunc* Func, const TVariantArray& Params = {});
  Variant RunFunctionIfExists(const String& FuncName, const TVariantArray& Params = {});
  Variant RunVarFunction(const String& FuncName, TVariantArray& Params);
  Variant RunVarFunction(TScriptFunc* Func, TVariantArray& Params);
  Variant Evaluate(const String& Expression);

  // --- registration ---
  // A native routine from its declaration ("Max(a, b: integer): integer").
  TScriptFunc* RegisterFunc(const String& Declaration, TCallPascalFunc Addr, TObject* AObject = nullptr,
                            const TClass* AClass = nullptr, bool IsGlobal = true, bool Autofree = false,
                            bool AIsMethod = false);
  // A C++ routine (MakeRttiRoutine) with its script declaration; its
  // arguments are converted by the declared kinds.
  TScriptFunc* RegisterFunc(const String& Declaration, TRttiMethod Native, TObject* AObject = nullptr,
                            const TClass* AClass = nullptr, bool IsGlobal = true, bool Autofree = false,
                            bool AIsMethod = false);
  bool UnregisterFunc(const String& FuncName);
  // Finds or registers the class of the variable (AClassType, else the
  // object's own class).
  void RegisterObject(const String& VarName, TObject* AValue, const TClass* AClassType = nullptr);
  // Registers AClass, its unregistered ancestors and the members the
  // reflection registry has for it. AConstructor, when Ctor is set, is the
  // declaration of a constructor ("Create(AOwner: TObject)").
  TScriptClass* RegisterClass(const String& AConstructor, TCallPascalFunc Ctor, const TClass* AClass);
  TScriptClass* RegisterControlClass(TCallPascalFunc Ctor, const TClass* AClass);
  // A helper type for values, registered under AName.
  TScriptClass* RegisterHelperClass(const String& AName, const TRttiType* AHelperType);
  // The value names of an enumeration as the integer constants 0, 1, ...
  void RegisterEnum(const TEnumNames& Names);
  template <class E>
  void RegisterEnum() {
    RegisterEnum(EnumNames<E>());
  }
  // Class lookups: this engine's registration, else the library's.
  TScriptClass* FindClassbyVanticClass(const TClass* AClass) const;
  // The nearest class from AClass up (TObject excluded) with a generic
  // handler, else the library's TObject.
  TScriptClass* FindGenericHandlerClass(const TClass* AClass) const;
  // A registered member: at each registered class from AClass up to
  // TObject (excluded), the default property's getter for "[" (index of
  // kind IndexKind), its setter for "[__set", else a method of the name.
  TScriptFunc* FindClassMethod(const TClass* AClass, StringView AName, int IndexKind = 0) const;
  TScriptClass* FindTypeHelperClass(StringView AName) const;
  void SetObj(const String& ObjName, TObject* Value);
  void SetVar(const String& VarName, const Variant& Value);
  Variant GetVar(const String& VarName);
  TObject* GetObj(const String& ObjName);
  TScriptFunc* FindFunction(const String& FuncName) const;
  TScriptFunc* CreateAnonymousFunction(const String& Text, bool AutoFree, const String& AResultType);
  // The parsed script as JavaScript: its routines, then its main body.
  String AsJScript() const;

  // --- editor support: what lies at a 1-based position of a unit's text ---
  bool GetExpressionAt(THtScriptUnit* AScriptUnit, int ScriptPos, TScriptExpression*& Ex, int& ItemIndex);
  // The routine whose body holds the position.
  bool GetFunctionAt(THtScriptUnit* AScriptUnit, int ScriptPos, TScriptFunc*& Res);
  // Appends members of the class at the position, or the variables,
  // routines and classes in scope there.
  void GetCompletionAt(THtScriptUnit* AScriptUnit, int ScriptPos, std::vector<String>& L, const String& Filter);
  void GetVariableCompletionAt(THtScriptUnit* AUnit, int ScriptPos, std::vector<String>& L, const String& Filter);
  // The declaration of the routine whose arguments hold the position.
  String GetFunctionHintAt(THtScriptUnit* AUnit, int ScriptPos);
  // Declared for hosts; fills nothing (a host tokenizes the text itself).
  void GetTokenAt(THtScriptUnit* AUnit, int AScriptPos, TScriptToken& Result) const;
  // Called by the tolerant type check per variable and member.
  THtExpressionCompileEvent FOnExpressionCompile;

  // --- debugging: modes, stepping and breakpoints (0-based lines) ---
  // Stores the mode; entering sdmPaused fires OnPause, leaving it OnResume.
  void SetDebuggerMode(THtScriptDebuggerMode AMode);
  // Stores the mode without hooks and keeps fBoundary's mode bit in step;
  // the previous mode.
  THtScriptDebuggerMode StoreDebuggerMode(THtScriptDebuggerMode AMode);
  void Continue() { SetDebuggerMode(sdmNone); }
  void StepOver();
  void TraceInto();
  void RunUntilReturn();
  void RuntoCursor(const String& AUnitName, int ALine);
  // Pauses at the first expression evaluated from now on.
  void RuntoFirstLine();
  // By unit name; a unit not known yet is created empty.
  THtBreakpoint* AddBreakPoint(const String& AUnitName, int ALine, int APassCount, const String& ACondition);
  void RemoveBreakpoint(const String& AUnitName, int ALine);
  void ToggleBreakpoint(const String& AUnitName, int ALine);
  bool HasCodeAt(const String& AUnitName, int ALine);
  // The variable a watch shows: the running routines' locals from the
  // innermost out, then the engine's variables.
  TExVariable* GetDebugVariable(const String& Name);
  // Run at the start of every evaluation while a debugger is attached:
  // pauses by the mode and the breakpoints, and waits while paused.
  void DebugHook();
  bool BreakpointHit(THtBreakpoint* B);
  THtScriptUnit* fDebugLastExecutedUnit = nullptr;
  int fDebugLastStackCount = -1;
  int fDebugRuntoLine = -1;
  THtScriptUnit* fDebugRuntoUnit = nullptr;

  // --- parsing (the declaration and statement parsers) ---
  TScriptStatement* ParseStatement(TScriptStatement* AParent);
  TScriptFunc* ParseFunctionDeclaration(bool Register, bool Anonymous, const void* Existing);
  void ParseConstSection();
  void ParseVarSection();
  void ParseLocalVarSection(TScriptFunc* F);
  void ParseConstValue(const TScriptToken& Token, Variant& Value);
  void LoadUnit(const String& Name);
  bool NextTokenExpect(std::initializer_list<TScriptTokenType> Allowed, StringView Msg, bool MustExist);
  void ExpectCurrent(std::initializer_list<TScriptTokenType> Allowed, StringView Msg);
  // The enumerator class of a for ... in over Obj: that of the nearest
  // registered class that has one.
  const TClass* FindEnumeratorClass(TObject* Obj) const;

  // --- units ---
  THtScriptUnit* UnitbyName(const String& AUnitName) const;
  THtScriptUnit* GetUnit(int Index) const;
  int UnitCount() const;
  THtScriptUnit* GetOrCreateUnit(const String& Name);
  // Takes a new unit into fUnits; its breakpoints count in fBoundary.
  void AdoptUnit(THtScriptUnit* U);

  // --- threads of asynchronous calls ---
  void AddThread(THtAsync* Async);
  void RemoveThread(THtAsync* Async);

  THtScriptDebugger* InstanceDebugger() const { return FInstanceDebugger; }
  void SetInstanceDebugger(THtScriptDebugger* D) { FInstanceDebugger = D; }
  // The debugger that hears the hooks: the engine's own, else the global one.
  THtScriptDebugger* Debugger() const;
  THtScriptDebuggerMode DebuggerMode() const { return fDebuggerMode; }
  bool Paused() const { return fDebuggerMode == sdmPaused; }
  const String& ProgramName() const { return FProgramName; }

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
  void Halt() {
    fHalt.store(true);
    fBoundary.fetch_or(kBoundaryHalt);
  }
  bool Halted() const { return fHalt.load(); }
  void ClearHalt() {
    fHalt.store(false);
    fBoundary.fetch_and(~kBoundaryHalt);
  }

  // The quick forms of statements, expressions and calls skip the debug
  // hook and the look for a halt. They give way to the general path at the
  // next statement while fBoundary is not zero and the reason concerns the
  // code running: the engine has halted, the debugger mode stops somewhere
  // (a step, a pause request, run to a line), or a breakpoint lies in the
  // running routine (kBoundaryBreakpoint per breakpoint of any unit; only
  // then is the routine asked). An attached debugger that only listens
  // (console output, run and stop) leaves them on, and so does a breakpoint
  // in another routine. The hot loops read the word once per statement; it
  // is written from any thread.
  static constexpr uint32_t kBoundaryHalt = 1, kBoundaryMode = 2, kBoundaryBreakpoint = 4;
  bool QuickOff() const {
    const uint32_t w = fBoundary.load(std::memory_order_relaxed);
    return w != 0 && ((w & (kBoundaryHalt | kBoundaryMode)) != 0 || BreakpointInRoutine());
  }
  // As QuickOff, less a halt: where only the debugger has to be heard.
  bool DebugStops() const {
    const uint32_t w = fBoundary.load(std::memory_order_relaxed) & ~kBoundaryHalt;
    return w != 0 && ((w & kBoundaryMode) != 0 || BreakpointInRoutine());
  }
  // Whether a breakpoint lies in the running routine (LocalFunc, else the
  // main body); asked only while some unit has one.
  bool BreakpointInRoutine() const;
  // Bumped by a breakpoint added or removed: the marks of the routines
  // (TScriptFunc::HoldsBreakpoint) and of the main body are worked out
  // again when next asked.
  std::atomic<uint32_t> fBreakpointChanges{0};
  // Expressions evaluated by the general path (Calc) since the engine was
  // made; tests count it to see which way statements ran. The library's
  // engine runs on several threads at once: a count may be lost there.
  std::atomic<uint64_t> GeneralEvaluations{0};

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
  // Raises "Object %s cannot be freed" for the objects the engine goes on
  // using itself: engines, consoles and its running timers and calls.
  void CheckFreeable(TObject* O);

  // Fields, in the documented order where they exist so far.
  THtScriptDebugger* FInstanceDebugger = nullptr;
  TScriptTokenizer* Tokenizer = nullptr;
  THtProcList* ProcList = nullptr;
  THtClassList* FClassList = nullptr;
  THtConstList* fConstList = nullptr;
  THtGetSetVarEvent fOnGetVar;
  THtGetSetVarEvent fOnSetVar;
  THtScriptGlobal* fScriptGlobal = nullptr;
  String fName;
  THtScriptOptions fOptions;
  THtGetUnitEvent fOnGetUnit;
  // The routines that have a body, in declaration order.
  std::vector<TScriptFunc*> FLocalProcList;
  TScriptFunc* LocalFunc = nullptr;
  TScriptFunc* MainLocalFunc = nullptr;
  THtObjectList* ScriptObjects = nullptr;
  int fDebugLastExecutedLine = -1;
  int fDebugLastExecutedPos = -1;
  Exception* CurrentException = nullptr;
  std::atomic<bool> fHalt{false};
  std::atomic<uint32_t> fBoundary{0};
  // The main body's mark and the fBreakpointChanges it was worked out for
  // (~0: not yet, or the body was read again).
  mutable std::atomic<uint32_t> fMainBreakpointsMarked{~0u};
  mutable std::atomic<bool> fMainHoldsBreakpoint{false};
  // Guarded by the process-wide lock of asynchronous calls (console.cpp),
  // as is the count of workers inside this engine's script code.
  std::vector<THtAsync*> fThreads;
  int fActiveWorkers = 0;
  THtConsole* fConsole = nullptr;
  THtEngineLock EngineLock;
  // Units by lower-cased name, owned.
  THtObjectDictionary* fUnits = nullptr;
  String FProgramName;
  TScriptStatement* Tree = nullptr;
  String Script;
  TExVariables* Vars = nullptr;
  int ExceptionLine = 0;
  String ExceptionLineText;
  String ExceptionStack;
  // The running script routines and the line each was called from.
  TScriptCallStack DebugStack;
  // The exception a handler of try ... except is running for, else nil.
  Exception* ExceptionObject = nullptr;
  // Other threads change it while a paused worker waits for it.
  std::atomic<THtScriptDebuggerMode> fDebuggerMode{sdmNone};
  // How often a paused worker looked at the mode: it sleeps until the mode
  // changes, so once per resume (tests count it).
  std::atomic<int> fPauseChecks{0};
  TScriptExpression* CurrentExpression = nullptr;
  THtScriptUnit* MainUnit = nullptr;
  bool TolerantMode = false;
  // Depth of statements, inline if/case and function literals being parsed;
  // deeper nesting than kMaxParseNesting reports "Stack overflow".
  int ParseNesting = 0;
  // Exception objects a script made and has not raised yet; owned.
  std::vector<Exception*> ScriptExceptions;

 private:
  void DeclareConstructor(TScriptClass* SC, const String& AConstructor, TCallPascalFunc Ctor);
  String ExpandDeclarationHeading(TScriptFunc* F, int StartPos, int BodyPos) const;
  void ReadParams(TScriptFunc* F);
  void ReadTypeName(int& Code, TScriptClass*& Class, bool WarnMissingClass);
};

inline constexpr int kMaxParseNesting = 200;

// Every entry into script code (a routine call, Run, RunFunction,
// Evaluate) counts toward one depth per thread; past kMaxScriptDepth the
// entry raises the run-time error "Stack overflow". So do entries and
// evaluations that find less than kScriptStackReserve bytes of the
// thread's native stack left, whatever the thread's stack size.
inline constexpr int kMaxScriptDepth = 256;
inline constexpr size_t kScriptStackReserve = 256 * 1024;
// The address below which this thread's native stack has less than
// kScriptStackReserve left; 0 until the thread's first check finds it.
extern thread_local constinit uintptr_t tScriptStackLimit;
// Finds the limit, then raises as CheckScriptStack does.
void CheckScriptStackSlow(THtScriptParser* P);
// Raises "Stack overflow" (a run-time error of P when given) when the
// native stack is nearly used up. Runs on every evaluation, so the common
// case is one comparison.
inline void CheckScriptStack(THtScriptParser* P) {
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here < tScriptStackLimit || tScriptStackLimit == 0) CheckScriptStackSlow(P);
}
// The depth of script code on this thread, and its innermost engine.
extern thread_local constinit int tScriptDepth;
extern thread_local constinit THtScriptParser* tRunningParser;
// Raises "Stack overflow": an entry past kMaxScriptDepth, a nesting past
// kMaxStatementNesting.
[[noreturn]] void ScriptStackOverflow(THtScriptParser* P);
// Inline: every routine call passes it.
class TScriptDepthGuard {
 public:
  explicit TScriptDepthGuard(THtScriptParser* P) {
    CheckScriptStack(P);
    if (tScriptDepth >= kMaxScriptDepth) ScriptStackOverflow(P);
    ++tScriptDepth;
    FPrevious = tRunningParser;
    if (P) tRunningParser = P;
  }
  ~TScriptDepthGuard() {
    --tScriptDepth;
    tRunningParser = FPrevious;
  }
  TScriptDepthGuard(const TScriptDepthGuard&) = delete;
  TScriptDepthGuard& operator=(const TScriptDepthGuard&) = delete;

 private:
  THtScriptParser* FPrevious;
};

// Statements run inside statements on the native stack. Their nesting,
// summed over the routines running on the thread, is bounded as routine
// calls are: some builds limit a thread's frames more tightly than its
// stack (the thread sanitizer keeps 64K frames a thread), and deep nesting
// in deep recursion must end with "Stack overflow" there too.
inline constexpr int kMaxStatementNesting = 8192;
extern thread_local constinit int tStatementNesting;
class TStatementNestingGuard {
 public:
  explicit TStatementNestingGuard(THtScriptParser* P) {
    if (tStatementNesting >= kMaxStatementNesting) ScriptStackOverflow(P);
    ++tStatementNesting;
  }
  ~TStatementNestingGuard() { --tStatementNesting; }
  TStatementNestingGuard(const TStatementNestingGuard&) = delete;
  TStatementNestingGuard& operator=(const TStatementNestingGuard&) = delete;
};

// The engine whose script code runs on this thread (the innermost entry),
// nil outside script code. Native routines use it to hand objects between
// the engine's ownership and a native owner.
THtScriptParser* RunningScriptParser();

// The shared library engine.
class THtScriptGlobal : public THtScriptParser {
  HT_SIMPLE_CLASS(THtScriptGlobal)
 public:
  THtScriptGlobal();
  // The script class of TObject and its registered free().
  TScriptClass* fTObject = nullptr;
  TScriptFunc* fFreeMethod = nullptr;
  // Helper types for values; nil when none is registered.
  TScriptClass* StringHelper = nullptr;
  TScriptClass* IntegerHelper = nullptr;
  TScriptClass* SingleHelper = nullptr;
  TScriptClass* DoubleHelper = nullptr;
  // Kept for hosts; nothing in the engine sets or reads it.
  bool GUIRegistered = false;
  // Re-sizes the lists and runs the groups below once, in the library's
  // order; a subclass can replace any group.
  virtual void RegisterAll();

  virtual void RegisterCore();
  virtual void RegisterHelpers();
  virtual void RegisterMagicFunctions();
  virtual void RegisterHtLibrary();
  virtual void RegisterMath();
  virtual void RegisterSystem();
  virtual void RegisterSysUtils();
  virtual void RegisterClasses();
  virtual void RegisterIOUtils();
  virtual void RegisterContnrs();
  virtual void RegisterDateUtils();
};

// The process-wide library engine, created and registered on first use.
THtScriptGlobal* GetScriptGlobal();
// The library engine when it exists, else nil (never creates it).
THtScriptGlobal* ScriptGlobalInstance();

// Start-up: builds the keyword grid. Shutdown: frees the library engine and
// GlobalScriptDebugger.
void HtScriptParseStartup();
void HtScriptParseShutdown();

}  // namespace ht
