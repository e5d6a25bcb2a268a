/*
 * Builds a script engine, runs its code and holds what scripts can name: variables, routines,
 * classes, constants and units. Run and RunVarFunction, on which the other RunFunction forms and
 * Evaluate rest, take the engine's lock and a depth guard, then hand control to the parsed tree or
 * to a routine. Registration parses declarations with a short-lived tokenizer put in place of the
 * engine's own. A process-wide library engine is filled once by GetScriptGlobal; engines made
 * after that copy its variables and fall back to it for routines and classes. Thread-local
 * counters and a stack limit turn runaway recursion into a script error.
 */
#include "htscriptparse/engine.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <pthread.h>

#include "base/contnrs.h"
#include "base/exceptions.h"
#include "htscriptparse/console.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptlibgroups.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/statements.h"
#include "htscriptparse/tokenizer.h"
#include "htutils/strutils.h"
#include "htutils/lists.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtScriptParser, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtScriptGlobal, THtScriptParser)
HT_IMPLEMENT_CLASS(THtScriptDebugger, THtScriptDebuggerClass, TObject)

THtScriptDebugger* THtScriptDebuggerClass::Create(TRef<IHtDebuggerWindow>) const { return nullptr; }

THtScriptDebugger* GlobalScriptDebugger = nullptr;

// The hooks have empty bodies, so a front end overrides just the ones it wants to hear.
void THtScriptDebugger::OnCreate(THtScriptParser*) {}
void THtScriptDebugger::OnDestroy(THtScriptParser*) {}
void THtScriptDebugger::OnRun(THtScriptParser*) {}
void THtScriptDebugger::OnRunFunction(THtScriptParser*, TScriptFunc*, const TVariantArray&) {}
void THtScriptDebugger::OnStop(THtScriptParser*) {}
void THtScriptDebugger::OnPause(THtScriptParser*) {}
void THtScriptDebugger::OnResume(THtScriptParser*) {}
void THtScriptDebugger::OnException(THtScriptParser*, Exception*) {}
// A front end that does not run its messages while paused has no way to let
// the script go on: the script continues.
void THtScriptDebugger::ProcessMessages(THtScriptParser* Sender) { Sender->Continue(); }
void THtScriptDebugger::OnConsoleLog(THtScriptParser*, THtConsoleMessageType, const String&) {}

// --- depth of script code per thread -------------------------------------------------

namespace {

// Zero means not looked up yet; StackLow keeps the answer here so that the thread's attributes are
// read once.
thread_local uintptr_t tStackLow = 0;

// The lowest address of the calling thread's stack (stacks grow down).
uintptr_t StackLow() {
  if (!tStackLow) {
    pthread_attr_t attr;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstack(&attr, &addr, &size);
      pthread_attr_destroy(&attr);
    }
    // If the lookup fails, 1 is stored instead of 0, so it is not tried again. The limit then
    // becomes 1 + 262144, an address below real stack frames, and in practice the native stack
    // check no longer raises on that thread; the depth counters still do.
    tStackLow = addr ? reinterpret_cast<uintptr_t>(addr) : 1;
  }
  return tStackLow;
}

}  // namespace

// Constant initialization lets other units read these on every evaluation without a check for a
// dynamic initializer.
thread_local constinit uintptr_t tScriptStackLimit = 0;
thread_local constinit int tStatementNesting = 0;

void CheckScriptStackSlow(THtScriptParser* P) {
  // With kScriptStackReserve at 256 * 1024, a stack whose lowest address is 0x10000000 gets the
  // limit 0x10040000. Frames below that address have less than the reserve left.
  tScriptStackLimit = StackLow() + kScriptStackReserve;
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  // The thread's first check arrives here only because its limit was still 0, so having enough
  // room is the normal outcome and not an error.
  if (here >= tScriptStackLimit) return;
  ScriptStackOverflow(P);
}

thread_local constinit int tScriptDepth = 0;
thread_local constinit THtScriptParser* tRunningParser = nullptr;

void ScriptStackOverflow(THtScriptParser* P) {
  // With an engine the error carries the line and the script's call stack, and this call does not
  // return. The plain exception below serves callers that have no engine.
  if (P) P->RaiseRuntimeError(SStackOverflow);
  throw EHtScriptException(SStackOverflow);
}

THtScriptParser* RunningScriptParser() { return tRunningParser; }

// --- THtConstList ------------------------------------------------------------------

void THtConstList::AddConst(const String& Name, const Variant& Value) {
  // Names are folded to lower case here and in FindConst, so "Pi" and "PI" share one entry.
  const String key = LowerCase(Name);
  auto it = FMap.find(key);
  if (it == FMap.end()) {
    FMap.emplace(key, Value);
    return;
  }
  bool same = false;
  // A comparison that raises counts as a difference, so the caller gets the error about the
  // constant and not one about incompatible values. The stored value is kept in either case.
  try {
    same = VarEquals(it->second, Value);
  } catch (const Exception&) {
    same = false;
  }
  if (!same) throw EHtScriptException(Format(SConstantAlreadyRegistered, {Name}));
}

// Value is written only when the name is found; on False the caller's variable keeps what it held.
bool THtConstList::FindConst(StringView Name, Variant& Value) const {
  auto it = FMap.find(LowerCase(Name));
  if (it == FMap.end()) return false;
  Value = it->second;
  return true;
}

// --- THtScriptParser -----------------------------------------------------------------

namespace {

// The cast is unchecked, so only THtScriptUnit objects may go into a dictionary that uses this
// key.
StringView UnitKey(const TObject* O) { return static_cast<const THtScriptUnit*>(O)->UnitNameLower(); }

// Set once the library is registered; cleared at shutdown.
std::atomic<THtScriptGlobal*> gScriptGlobal{nullptr};

}  // namespace

THtScriptParser::THtScriptParser(const String& S) {
  // Null while the library engine itself is being constructed, because GetScriptGlobal publishes
  // it only after registration. The tests of fScriptGlobal further down rely on this.
  fScriptGlobal = gScriptGlobal;
  Vars = new TExVariables(this);
  Script = S;
  Tokenizer = new TScriptTokenizer(S);
  Tokenizer->fParser = this;
  Tokenizer->SetOnError(
      [this](TScriptTokenizer* Sender, const String& M) { return TolerantErrorHandler(Sender, M); });
  ProcList = new THtProcList;
  FClassList = new THtClassList;
  fConstList = new THtConstList;
  ScriptObjects = new THtObjectList(true);
  fUnits = new THtObjectDictionary(16, true, UnitKey);
  MainUnit = new THtScriptUnit;
  // The name is set before AdoptUnit, since the dictionary finds its units by their lower-cased
  // name.
  MainUnit->SetScriptUnitName(u"Program");
  MainUnit->UnitText = S;
  Tokenizer->ScriptUnit = MainUnit;
  AdoptUnit(MainUnit);
  fConsole = new THtConsole;
  // Its class is the library's; the library itself registers it only with
  // its core group, so the variable alone is made here.
  TExVariable* console = Vars->GetVariable(u"console", true);
  console->FValue = ObjectToVar(fConsole);
  console->fDataType = varObject;
  console->fDataClass = FindClassbyVanticClass(THtConsole::StaticClass());
  // The library's console stays its own: its timers are not shared with
  // every engine of the process.
  if (fScriptGlobal && fScriptGlobal != this)
    for (int i = 0; i < fScriptGlobal->Vars->Count(); ++i) {
      // Variables have to be copied because FindVariable looks in Vars and, unlike FindProc and
      // FindScriptClass, does not go on to the library.
      TExVariable* v = fScriptGlobal->Vars->GetVar(i);
      if (!SameText(v->Name, u"console")) Vars->GetVariable(v->Name, true)->SetValue(v->FValue);
    }
  // Scripts reach their own engine.
  if (fScriptGlobal) SetObj(u"scripter", this);
}

THtScriptParser::~THtScriptParser() {
  HT_ASSERT(!Paused(), "htscriptparse");
  // The debugger hears first, while the units, variables and tree it may look at still exist.
  // Threads are detached next, before the members they could use are deleted.
  if (THtScriptDebugger* d = Debugger()) d->OnDestroy(this);
  DetachThreads(this);
  delete Tree;
  delete Tokenizer;
  delete FClassList;
  delete Vars;
  delete ScriptObjects;
  for (Exception* e : ScriptExceptions) delete e;
  delete ProcList;
  delete fConstList;
  delete fConsole;
  delete fUnits;
}

// Accepts nil. For a paused engine it raises and leaves the engine alive, so the caller can resume
// it and free it later.
void THtScriptParser::Free(THtScriptParser* P) {
  if (!P) return;
  if (P->Paused()) throw EHtScriptException(SScriptPaused);
  delete P;
}

THtScriptDebugger* THtScriptParser::Debugger() const {
  return FInstanceDebugger ? FInstanceDebugger : GlobalScriptDebugger;
}

// --- running ---------------------------------------------------------------------------

void THtScriptParser::Compile() {
  for (TScriptFunc* f : FLocalProcList) f->Compile();
  if (Tree) Tree->Compile();
}

void THtScriptParser::Run() {
  std::lock_guard<THtEngineLock> lock(EngineLock);
  TScriptDepthGuard depth(this);
  // The text is parsed on the first run only; later runs reuse Tree. Parsing happens under the
  // lock and the depth guard as well.
  if (!Tree) Parse();
  // Drops a halt left from earlier, which would otherwise stop the first statements. A Halt that
  // arrives before this point, even during parsing, therefore has no effect on the run.
  ClearHalt();
  fDebugLastExecutedLine = -1;
  fDebugLastExecutedPos = -1;
  ExceptionLine = 0;
  ExceptionStack.clear();
  ExceptionLineText.clear();
  if (THtScriptDebugger* d = Debugger()) d->OnRun(this);
  if (Tree) Tree->Run();
  // A halt that ended this run must not linger: RunVarFunction does not clear it, so later calls
  // into the engine would stop at once.
  ClearHalt();
  if (THtScriptDebugger* d = Debugger()) d->OnStop(this);
}

// FindFunction asks only this engine's own ProcList, so library routines are not found by name
// here, unlike with FindProc. An unknown name raises, so the routine is never nil in the call
// below.
Variant THtScriptParser::RunFunction(const String& FuncName, const TVariantArray& Params) {
  TScriptFunc* f = FindFunction(FuncName);
  if (!f) RaiseRuntimeErrorFmt(SFunctionNotFound, {FuncName});
  return RunFunction(f, Params);
}

Variant THtScriptParser::RunFunctionIfExists(const String& FuncName, const TVariantArray& Params) {
  // Raises for an unparsed script, so that a Null result is not mistaken for a missing routine
  // when nothing has been read yet.
  if (!Tree) RaiseRuntimeError(SScriptNotParsed);
  TScriptFunc* f = FindFunction(FuncName);
  if (!f) return Variant::Null();
  return RunFunction(f, Params);
}

Variant THtScriptParser::RunFunction(TScriptFunc* Func, const TVariantArray& Params) {
  // The routine works on a copy, so changes to its var parameters stay hidden from the caller. Use
  // RunVarFunction to get them back.
  TVariantArray copy = Params;
  return RunVarFunction(Func, copy);
}

Variant THtScriptParser::RunVarFunction(const String& FuncName, TVariantArray& Params) {
  TScriptFunc* f = FindFunction(FuncName);
  if (!f) RaiseRuntimeErrorFmt(SFunctionNotFound, {FuncName});
  return RunVarFunction(f, Params);
}

Variant THtScriptParser::RunVarFunction(TScriptFunc* Func, TVariantArray& Params) {
  // The lock is recursive, so a native routine called from a script may come back here on the same
  // thread. Each such entry adds one to the thread's depth, which is limited to 256.
  std::lock_guard<THtEngineLock> lock(EngineLock);
  TScriptDepthGuard depth(this);
  ExceptionLine = 0;
  ExceptionStack.clear();
  ExceptionLineText.clear();
  if (THtScriptDebugger* d = Debugger()) d->OnRunFunction(this, Func, Params);
  // slots owns the argument variables and stack holds bare pointers to them. Both must last until
  // the routine has returned and writeBack has read the final values.
  std::vector<std::unique_ptr<TExVariable>> slots;
  TScriptStack stack;
  for (size_t i = 0; i < Params.size(); ++i) {
    auto v = std::make_unique<TExVariable>();
    v->fIsTemp = true;
    v->FValue = Params[i];
    // An argument for an object parameter that arrives as another kind is read as the object's
    // address, so it must be the address of a live TObject or 0, which becomes nil. Empty and null
    // values pass unchanged.
    if (static_cast<int>(i) < Func->ParamCount && Func->Params[i].ParamType == varObject &&
        v->FValue.VarType() != varObject && !v->FValue.IsEmpty() && !v->FValue.IsNull())
      v->FValue = Variant::FromObject(reinterpret_cast<TObject*>(static_cast<uintptr_t>(v->FValue.AsInt64())));
    stack.push_back(v.get());
    slots.push_back(std::move(v));
  }
  // The caller's expression is current again afterwards: the routine may
  // be freed once it returns.
  TScriptExpression* savedExpression = CurrentExpression;
  auto writeBack = [&]() {
    CurrentExpression = savedExpression;
    for (size_t i = 0; i < Params.size(); ++i) {
      // Surplus arguments have no declared parameter, and value parameters must not change for the
      // caller; both are skipped. With two declared parameters and three arguments, the third is
      // never written back.
      if (static_cast<int>(i) >= Func->ParamCount || !Func->Params[i].VarFlag) continue;
      const Variant& v = slots[i]->FValue;
      // Objects go back as their address in an unsigned 64-bit number, the reverse of the
      // conversion made on the way in.
      Params[i] = v.VarType() == varObject ? Variant::FromInt(varUInt64, static_cast<int64_t>(v.Bits())) : v;
    }
  };
  Variant result;
  const int n = static_cast<int>(Params.size());
  try {
    // The routine gets the index of the last argument and the count: 2 and 3 for three arguments,
    // -1 and 0 for none.
    Func->Run(this, nullptr, stack, n - 1, n, result);
  } catch (...) {
    // Var parameters are written back on an exception too, so the caller sees what the routine
    // changed before it raised.
    writeBack();
    throw;
  }
  writeBack();
  return result;
}

Variant THtScriptParser::Evaluate(const String& Expression) {
  std::lock_guard<THtEngineLock> lock(EngineLock);
  // A plain variable name is answered straight from Vars, with nothing parsed or run.
  if (TExVariable* v = Vars->GetVariable(Trim(Expression), false)) return v->GetValue();
  // Lets FindVariable see the locals of the routine now current while the expression is parsed,
  // when LocalFunc stands for the evaluation's own function. It is reset right after parsing, also
  // on failure, so that later parsing does not bind to those locals.
  MainLocalFunc = LocalFunc;
  std::unique_ptr<TScriptFunc> f;
  try {
    // For "a + 1" the text parsed is "function(): variant;begin result := a + 1 end;". AutoFree is
    // False because f owns the function and frees it on return.
    f.reset(CreateAnonymousFunction(u"result := " + Expression, false, u"variant"));
  } catch (...) {
    MainLocalFunc = nullptr;
    throw;
  }
  MainLocalFunc = nullptr;
  TScriptExpression* expression = CurrentExpression;
  // Disabled so that breakpoints and steps do not stop inside the evaluation. StoreDebuggerMode
  // calls no hooks, so a front end showing a paused script hears neither a resume nor a second
  // pause.
  const THtScriptDebuggerMode mode = StoreDebuggerMode(sdmDisabled);
  Variant r;
  try {
    r = RunFunction(f.get(), {});
  } catch (...) {
    // CurrentExpression must not be left pointing into the function, which is freed when f goes
    // out of scope.
    CurrentExpression = expression;
    StoreDebuggerMode(mode);
    throw;
  }
  CurrentExpression = expression;
  StoreDebuggerMode(mode);
  return r;
}

// --- registration ------------------------------------------------------------------

namespace {

// Reads a routine from a text of its own with a temporary tokenizer that
// has no error handler: every error raises.
template <class F>
auto WithTokenizer(THtScriptParser* P, const String& Text, F Body) {
  TScriptTokenizer tk(Text);
  tk.IsTemp = true;
  tk.fParser = P;
  // Body's parsing methods read through P->Tokenizer, not through an argument. The old pointer
  // must be back on both ways out, because tk lives on this stack frame.
  TScriptTokenizer* saved = P->Tokenizer;
  P->Tokenizer = &tk;
  try {
    auto r = Body(tk);
    P->Tokenizer = saved;
    return r;
  } catch (...) {
    P->Tokenizer = saved;
    throw;
  }
}

}  // namespace

TScriptFunc* THtScriptParser::RegisterFunc(const String& Declaration, TCallPascalFunc Addr, TObject* AObject,
                                           const TClass* AClass, bool IsGlobal, bool Autofree, bool AIsMethod) {
  TScriptFunc* f;
  try {
    f = WithTokenizer(this, u"function " + Declaration, [&](TScriptTokenizer& tk) {
      // Steps onto the leading "function", since ParseFunctionDeclaration expects the keyword to
      // have been read already.
      tk.NextNonSpace();
      return ParseFunctionDeclaration(IsGlobal, false, &Addr);
    });
  } catch (const Exception& e) {
    throw EHtScriptException(Format(SErrorRegisteringFunction, {Declaration, e.Message()}));
  }
  // Only parsing shows whether there is a result. "Max(a, b: integer): integer" is stored with
  // "function " in front, while "Beep(n: integer)" gets "procedure ".
  f->Declaration = (f->ResultType ? u"function " : u"procedure ") + Declaration;
  f->IsExternal = true;
  // Moved only now, because the parser was given the address of Addr above.
  f->PascalCaller = std::move(Addr);
  f->ObjectPtr = AObject;
  f->ClassPtr = AClass;
  f->IsMethod = AIsMethod;
  f->AutoFreeResult = Autofree;
  return f;
}

bool THtScriptParser::UnregisterFunc(const String& FuncName) {
  // Matching routines leave FLocalProcList before ProcList drops the name, while their FunName can
  // still be read. Compile walks FLocalProcList and must not meet a removed routine.
  std::vector<TScriptFunc*> all;
  ProcList->GetAll(all);
  for (TScriptFunc* f : all)
    if (SameText(f->FunName, FuncName))
      FLocalProcList.erase(std::remove(FLocalProcList.begin(), FLocalProcList.end(), f), FLocalProcList.end());
  return ProcList->RemoveName(FuncName);
}

void THtScriptParser::RegisterObject(const String& VarName, TObject* AValue, const TClass* AClassType) {
  TExVariable* v = Vars->GetVariable(VarName, true);
  v->FValue = ObjectToVar(AValue);
  // An explicit class wins over the object's own, which lets an object be shown to scripts as one
  // of its ancestors. With neither, as for a nil value without a class, the variable's declared
  // type stays as it was.
  const TClass* c = AClassType ? AClassType : (AValue ? AValue->ClassType() : nullptr);
  if (c) {
    v->fDataType = varObject;
    v->fDataClass = FindClassbyVanticClass(c);
    // A class not known yet is registered on the spot, without a constructor.
    if (!v->fDataClass) v->fDataClass = RegisterClass(String(), nullptr, c);
  }
}

void THtScriptParser::SetObj(const String& ObjName, TObject* Value) { RegisterObject(ObjName, Value, nullptr); }

void THtScriptParser::SetVar(const String& VarName, const Variant& Value) {
  Vars->GetVariable(VarName, true)->SetValue(Value);
}

Variant THtScriptParser::GetVar(const String& VarName) {
  TExVariable* v = Vars->GetVariable(VarName, false);
  // An unknown name and a variable holding Null give the same answer.
  return v ? v->GetValue() : Variant::Null();
}

TObject* THtScriptParser::GetObj(const String& ObjName) { return VarToObjectOrNil(GetVar(ObjName)); }

TScriptFunc* THtScriptParser::FindFunction(const String& FuncName) const { return ProcList->Find(FuncName); }

TScriptFunc* THtScriptParser::CreateAnonymousFunction(const String& Text, bool AutoFree, const String& AResultType) {
  const String lower = LowerCase(Trim(Text));
  String text = Text;
  // A bare body gets a heading: "x := 1" with no result type becomes "function();begin x := 1
  // end;". Text that already starts with a heading is parsed as it stands.
  if (!StrStartsWith(lower, u"function") && !StrStartsWith(lower, u"procedure"))
    text = AResultType.empty() ? u"function();begin " + Text + u" end;"
                               : u"function(): " + AResultType + u";begin " + Text + u" end;";
  TScriptFunc* f = WithTokenizer(this, text, [&](TScriptTokenizer& tk) -> TScriptFunc* {
    tk.NextToken();
    if (tk.Empty || tk.Token.TokenType != ttReserved ||
        (tk.Token.ReservedType != rtFunc && tk.Token.ReservedType != rtProc))
      tk.ErrorFmt(SUnexpectedToken, {tk.Empty ? String() : tk.Token.Name});
    return ParseFunctionDeclaration(false, true, nullptr);
  });
  // With AutoFree the engine keeps the function until it is destroyed; otherwise the caller must
  // free it.
  if (AutoFree) CreateObject(f);
  return f;
}


// --- units and threads -------------------------------------------------------------

THtScriptUnit* THtScriptParser::UnitbyName(const String& AUnitName) const {
  return static_cast<THtScriptUnit*>(fUnits->Find(LowerCase(AUnitName)));
}

THtScriptUnit* THtScriptParser::GetUnit(int Index) const {
  // Walks the dictionary from the start on each call, so the index follows the dictionary's own
  // order and a loop over all units takes quadratic time. An index out of range gives nil.
  int pos = 0, i = 0;
  while (TObject* o = fUnits->Next(pos)) {
    if (i == Index) return static_cast<THtScriptUnit*>(o);
    ++i;
  }
  return nullptr;
}

int THtScriptParser::UnitCount() const {
  int pos = 0, n = 0;
  while (fUnits->Next(pos)) ++n;
  return n;
}

THtScriptUnit* THtScriptParser::GetOrCreateUnit(const String& Name) {
  if (THtScriptUnit* u = UnitbyName(Name)) return u;
  auto* u = new THtScriptUnit;
  u->SetScriptUnitName(Name);
  AdoptUnit(u);
  return u;
}

void THtScriptParser::AdoptUnit(THtScriptUnit* U) {
  // All units share one boundary word, to which each breakpoint adds 4 and a halt 1. Two
  // breakpoints and a halt thus read 9, and a single load tells QuickOff whether anything needs
  // attention.
  U->SetBoundary(&fBoundary, kBoundaryBreakpoint, &fBreakpointChanges);
  fUnits->AddObject(U);
}

void THtScriptParser::AddThread(THtAsync* Async) {
  std::lock_guard<std::mutex> g(AsyncLock());
  // A new entry replaces pending ones with the same After: they are marked Cleared and their event
  // is signalled. They stay in the list until RemoveThread takes them out.
  for (THtAsync* a : fThreads)
    if (a->After == Async->After && !a->Cleared) {
      a->Cleared = true;
      a->Event.SetEvent();
    }
  fThreads.push_back(Async);
}

void THtScriptParser::RemoveThread(THtAsync* Async) {
  std::lock_guard<std::mutex> g(AsyncLock());
  fThreads.erase(std::remove(fThreads.begin(), fThreads.end(), Async), fThreads.end());
}

void THtScriptParser::RegisterConst(const String& Name, const Variant& Value) {
  fConstList->AddConst(Name, Value);
}

TScriptFunc* THtScriptParser::RegisterMagicFunc(const String& AName, TMagicFunc Func,
                                                int AParamCount, const String& Declaration) {
  // Declaration is only stored as text here and not parsed, which is why the parameter count is
  // passed separately.
  auto* f = new TScriptFunc(false);
  f->Declaration = Declaration;
  f->MagicFunc = Func;
  f->SetName(AName);
  f->ParamCount = AParamCount;
  ProcList->Add(AName, f);
  return f;
}

TObject* THtScriptParser::CreateObject(TObject* A) {
  ScriptObjects->Add(A);
  return A;
}

void THtScriptParser::CheckFreeable(TObject* O) {
  // The lock covers only the search of the list; the error is raised after it has been released.
  bool running;
  {
    // A timer or call still listed frees itself when it is done.
    std::lock_guard<std::mutex> g(AsyncLock());
    running = std::find(fThreads.begin(), fThreads.end(), O) != fThreads.end();
  }
  // An object an owning list holds would be freed twice.
  if (running || ObjectAs<THtScriptParser>(O) || ObjectAs<THtConsole>(O) || TObjectList::Holds(O))
    RaiseRuntimeErrorFmt(SObjectCannotBeFreed, {String(O->ClassName())});
}

TExVariable* THtScriptParser::FindVariable(const String& Name, bool Declare, bool Force) {
  // The routine being read first: while Evaluate reads its expression that
  // is the evaluation's own function, whose result must not bind to the
  // result of a paused routine (MainLocalFunc).
  for (TScriptFunc* f : {LocalFunc, MainLocalFunc})
    if (f && f->LocalVars)
      if (TExVariable* v = f->LocalVars->GetVariable(Name, false)) return v;
  if (TExVariable* v = Vars->GetVariable(Name, false)) return v;
  if (!Declare) return nullptr;
  if (!Force && fOptions.Contains(soRequireVarDeclaration)) {
    Tokenizer->ErrorFmt(SVariableNotDeclared, {Name});
    // Tolerant mode: declared anyway.
  }
  // An undeclared name becomes a variable of the whole engine, even when it is first met inside a
  // routine.
  return Vars->AddVariable(Name);
}

TScriptFunc* THtScriptParser::FindProc(StringView Name) const {
  // The engine's own routine comes first, so a script can replace a library routine of the same
  // name for itself. The test against this keeps the library from searching its own list twice.
  if (TScriptFunc* f = ProcList->Find(Name)) return f;
  if (fScriptGlobal && fScriptGlobal != this) return fScriptGlobal->ProcList->Find(Name);
  return nullptr;
}

TScriptClass* THtScriptParser::FindScriptClass(StringView Name) const {
  if (TScriptClass* c = FClassList->FindClass(Name)) return c;
  if (fScriptGlobal && fScriptGlobal != this) return fScriptGlobal->FClassList->FindClass(Name);
  return nullptr;
}

// Lines count from 0, so -1 can stand for no current expression.
int THtScriptParser::CurrentLine() const { return CurrentExpression ? CurrentExpression->Line : -1; }

int THtScriptParser::CurrentPos() const { return CurrentExpression ? CurrentExpression->ScriptPos : -1; }

THtScriptUnit* THtScriptParser::CurrentUnit() const {
  return CurrentExpression && CurrentExpression->ScriptUnit ? CurrentExpression->ScriptUnit : MainUnit;
}

void THtScriptParser::RaiseRuntimeError(const String& Msg) {
  const int line = CurrentLine();
  const int pos = CurrentPos();
  TScriptExpression::RecordExceptionStack(this);
  EHtScriptException e(Msg + Format(u" at line %d %s", {line, u"\r\n" + ExceptionStack}));
  e.Sender = this;
  e.Line = line;
  e.SourcePos = pos;
  e.LastLineText = ExceptionLineText;
  e.ExceptionStack = ExceptionStack;
  throw e;
}

void THtScriptParser::RaiseRuntimeErrorFmt(StringView Msg, std::initializer_list<TVarRec> Args) {
  RaiseRuntimeError(Format(Msg, Args));
}

bool THtScriptParser::TolerantErrorHandler(TScriptTokenizer* Sender, const String& AMessage) {
  // False lets the tokenizer raise the error; True makes parsing go on. A tokenizer without a unit
  // has nowhere to put the warning, so in tolerant mode its error is dropped.
  if (!TolerantMode) return false;
  if (Sender->ScriptUnit)
    Sender->ScriptUnit->AddWarning(AMessage, Sender->Token.Line, Sender->Token.StartPos,
                                   Sender->Token.EndPos, swtError);
  return true;
}

// --- the library engine ------------------------------------------------------------------

THtScriptGlobal::THtScriptGlobal() : THtScriptParser(String()) {}

void THtScriptGlobal::RegisterAll() {
  // The tables are resized before the groups below start filling them.
  ProcList->Rehash(1023);
  FClassList->Rehash(63);
  // Its own library, so lookups do not search it twice.
  fScriptGlobal = this;
  RegisterCore();
  RegisterHelpers();
  RegisterMagicFunctions();
  RegisterSystem();
  RegisterSysUtils();
  RegisterClasses();
  RegisterMath();
  RegisterDateUtils();
  RegisterContnrs();
  RegisterIOUtils();
  RegisterHtLibrary();
}

void THtScriptGlobal::RegisterHelpers() { scriptlib::RegisterHelpers(*this); }
void THtScriptGlobal::RegisterSystem() { scriptlib::RegisterSystem(*this); }
void THtScriptGlobal::RegisterSysUtils() { scriptlib::RegisterSysUtils(*this); }
void THtScriptGlobal::RegisterClasses() { scriptlib::RegisterClasses(*this); }
void THtScriptGlobal::RegisterMath() { scriptlib::RegisterMath(*this); }
void THtScriptGlobal::RegisterDateUtils() { scriptlib::RegisterDateUtils(*this); }
void THtScriptGlobal::RegisterContnrs() { scriptlib::RegisterContnrs(*this); }
void THtScriptGlobal::RegisterIOUtils() { scriptlib::RegisterIOUtils(*this); }

// Nil before the library's registration has finished and again after shutdown, so callers must
// check the result.
THtScriptGlobal* ScriptGlobalInstance() { return gScriptGlobal; }

THtScriptGlobal* GetScriptGlobal() {
  // Made once, also when the first calls come from several threads at once.
  static const bool created = [] {
    // Other threads wait in the static's initialization until this block returns, and the pointer
    // is published only after RegisterAll, so nobody sees a half-filled library. Registration code
    // must not call GetScriptGlobal itself, as re-entering the initialization is undefined. The
    // block runs once per process: after shutdown the function returns nil and makes no new
    // library.
    auto* g = new THtScriptGlobal;
    g->RegisterAll();
    gScriptGlobal = g;
    return true;
  }();
  (void)created;
  return gScriptGlobal;
}

void HtScriptParseStartup() { BuildKeywordGrid(); }

// Engines keep a bare pointer to the library, so the host must be done with them before calling
// this. The exchange clears the shared pointer before the destructor runs, and a second call finds
// nil and does nothing.
void HtScriptParseShutdown() {
  // The library first: its destruction still calls the debugger.
  delete gScriptGlobal.exchange(nullptr);
  FreeAndNil(GlobalScriptDebugger);
}

}  // namespace ht
