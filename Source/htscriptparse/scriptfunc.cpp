#include "htscriptparse/scriptfunc.h"

#include <dlfcn.h>
#include <ffi.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/exceptions.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/frameform.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/statements.h"
#include "htscriptparse/tokenizer.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TScriptFunc, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtProcBucket, THtObjectList)
HT_IMPLEMENT_SIMPLE_CLASS(THtProcList, THtObjectDictionary)

// --- the library loader ------------------------------------------------------------

namespace {

TLibraryLoader DefaultLoader() {
  TLibraryLoader l;
  l.LoadLibrary = [](const String& Name) -> void* {
    return dlopen(StringToUTF8(Name).c_str(), RTLD_NOW | RTLD_LOCAL);
  };
  l.GetProcAddress = [](void* Handle, const String& Name) -> void* {
    return dlsym(Handle, StringToUTF8(Name).c_str());
  };
  l.FreeLibrary = [](void* Handle) { dlclose(Handle); };
  return l;
}

}  // namespace

TLibraryLoader& LibraryLoader() {
  static TLibraryLoader loader = DefaultLoader();
  return loader;
}

void SetLibraryLoader(const TLibraryLoader& L) { LibraryLoader() = L; }

// One call interface per library routine: the argument kinds never change
// after the declaration, so it is built once.
struct TLibraryCall {
  ffi_cif Cif;
  std::vector<ffi_type*> ArgTypes;
};

// --- TScriptFunc -----------------------------------------------------------------------

TScriptFunc::TScriptFunc(bool AIsExternal) : IsExternal(AIsExternal) {}

TScriptFunc::~TScriptFunc() {
  delete LocalVars;
  delete fBody;
  if (DllInstance && LibraryLoader().FreeLibrary) LibraryLoader().FreeLibrary(DllInstance);
}

void TScriptFunc::Compile() {
  if (fBody) fBody->Compile();
}

bool TScriptFunc::FindExpression(int ScriptPos, TScriptExpression*& Ex, int& ItemIndex) {
  auto* seq = dynamic_cast<TScriptStatementSequence*>(fBody);
  if (!seq || seq->List.empty()) return false;
  return fBody->FindExpression(ScriptPos, Ex, ItemIndex);
}

void TScriptFunc::SetName(const String& AName) {
  fName = AName;
  FunName = LowerCase(AName);
}

namespace {

// The call's frame in the engine's call stack, the one error reports show.
struct TCallFrame {
  THtScriptParser* P;
  TScriptCallFrame Frame;
  TCallFrame(THtScriptParser* AP, TScriptFunc* F) : P(AP) {
    if (P) {
      Frame.Func = F;
      const TScriptExpression* e = P->CurrentExpression;
      Frame.Line = e ? e->Line : -1;
      P->DebugStack.Push(Frame);
    }
  }
  ~TCallFrame() {
    if (P) P->DebugStack.Pop();
  }
  TCallFrame(const TCallFrame&) = delete;
  TCallFrame& operator=(const TCallFrame&) = delete;
};

// The parameter kinds a bound argument is converted to.
bool ConvertsTo(uint16_t Kind) {
  return Kind == varInteger || Kind == varSingle || Kind == varDouble || Kind == varDate || Kind == varOleStr ||
         Kind == varString || Kind == varUString;
}

}  // namespace

void TScriptFunc::ErrorLeavesCall(THtScriptParser* Sender, EHtScriptException& E) {
  if (!Sender) return;
  if (E.Line == 0) {
    E.Line = Sender->CurrentLine();
    E.SourcePos = Sender->CurrentPos();
    E.Sender = Sender;
    if (THtScriptUnit* u = Sender->CurrentUnit()) E.ScriptUnit = u->ScriptUnitName();
  }
  TScriptExpression::RecordExceptionStack(Sender);
  if (E.LastLineText.empty()) E.LastLineText = Sender->ExceptionLineText;
  if (E.ExceptionStack.empty()) E.ExceptionStack = Sender->ExceptionStack;
}

[[gnu::always_inline]] inline void TScriptFunc::SetInitial(int Params, int N) {
  if (fInitialCount != N - Params) {
    fInitial.clear();
    for (int i = Params; i < N; ++i) {
      if (static_cast<size_t>(i) < LocalVarsValues.size() && !LocalVarsValues[static_cast<size_t>(i)].IsEmpty() &&
          !LocalVarsValues[static_cast<size_t>(i)].IsNull()) {
        fInitial.push_back(LocalVarsValues[static_cast<size_t>(i)]);
        continue;
      }
      const int kind = LocalVars->Slot(i)->fDataType;
      if (VarTypeIsInteger(kind))
        fInitial.push_back(Variant(0));
      else if (kind == varSingle || kind == varDouble || kind == varExtended)
        fInitial.push_back(Variant::FromCurrency(0));
      else if (kind == varOleStr || kind == varString || kind == varUString)
        fInitial.push_back(Variant(String()).AsType(static_cast<uint16_t>(kind)));
      else
        fInitial.push_back(Variant::Null());
    }
    fInitialCount = N - Params;
  }
  const Variant* init = fInitial.data();
  // Most functions have the result as their one local.
  if (N - Params == 1) {
    LocalVars->Slot(Params)->FValue = init[0];
    return;
  }
  for (int i = Params; i < N; ++i) LocalVars->Slot(i)->FValue = init[i - Params];
}

void TScriptFunc::ReplaceBody(TScriptStatement* B) {
  delete fBody;
  fBody = B;
  fLone = nullptr;
  fBodyWay = 0;
  // A new body comes with newly read parameters and locals: what the first
  // call worked out from the old ones no longer holds.
  fInitialCount = -1;
  fInitial.clear();
  fScalarArgs = -2;
  fScalarKinds.clear();
  fFrame.reset();
  fFrameWay = 0;
  fFrameTries = 0;
  BreakpointsMarked = ~0u;
}

bool TScriptFunc::FindFrameForm() {
  // Looked for once the body has run: its lone statement and the locals'
  // starting values are known then.
  if (fBodyWay != 1) {
    if (fBodyWay == 2) fFrameWay = 2;
    return false;
  }
  // The locals start as scalars the frame holds as code and payload.
  const int n = LocalVars->Count();
  bool scalars = fInitialCount >= 0 && n - ParamCount == fInitialCount && ParamCount >= 0;
  for (int i = 0; scalars && i < fInitialCount; ++i) {
    const uint16_t t = fInitial[static_cast<size_t>(i)].VarType();
    scalars = t == varEmpty || t == varNull || t == varInteger || t == varDouble || t == varBoolean;
  }
  bool later = false;
  if (scalars) fFrame = TFrameForm::Of(this, fLone, later);
  // A branch that has not run yet has no quick form to look at.
  fFrameWay = fFrame ? 1 : later && ++fFrameTries < 16 ? 0 : 2;
  return fFrame != nullptr;
}

TFrameActivation::~TFrameActivation() {
  if (!Spilled) return;
  TExVariable* const* slots = Func->LocalVars->Slots();
  auto* saved = reinterpret_cast<Variant*>(fSaved);
  for (int i = 0; i < Count; ++i) {
    slots[i]->FValue = std::move(saved[i]);
    saved[i].~Variant();
  }
}

void TFrameActivation::Spill() {
  if (Spilled) return;
  TExVariable* const* slots = Func->LocalVars->Slots();
  auto* saved = reinterpret_cast<Variant*>(fSaved);
  for (int i = 0; i < Count; ++i) {
    new (saved + i) Variant(std::move(slots[i]->FValue));
    slots[i]->FValue.SetScalar(Types[i], Bits[i]);
  }
  Spilled = true;
}

[[gnu::always_inline]] inline void TScriptFunc::RunStatements(THtScriptParser* Sender) {
  const uint8_t way = fBodyWay;
  if (way == 2) {
    fBody->Run();
    return;
  }
  if (way == 1) {
    // What the block does around its statement, less its own call.
    TStatementNestingGuard nesting(Sender);
    fLone->Run();
    return;
  }
  if (!fBody) return;
  fBody->Run();
  // The block knows after its first run whether it runs as a quick body.
  auto* block = dynamic_cast<TScriptStatementSequence*>(fBody);
  fLone = block ? block->LoneStatement() : nullptr;
  fBodyWay = fLone ? 1 : 2;
}

// A recursive activation keeps its locals in its own frame: nothing of the
// running ones to save and restore, and the result read from the frame.
// (The first activation has nothing to save: the slots' own statement
// forms serve it better.)
[[gnu::always_inline]] inline void TScriptFunc::RunFrame(THtScriptParser* Sender, const TArgs& A, Variant& Res) {
  const int n = LocalVars->Count();
  const int params = std::min(A.Count, n);
  struct TDepth {
    int& D;
    ~TDepth() { --D; }
  } depth{++RecursionDepth};
  TFrameActivation act(this, n);
  if (params == 1) {
    // One parameter, the common case, without the loop.
    act.Types[0] = A.Types[0];
    act.Bits[0] = A.Bits[0];
  } else {
    for (int i = 0; i < params; ++i) {
      act.Types[i] = A.Types[i];
      act.Bits[i] = A.Bits[i];
    }
  }
  const Variant* init = fInitial.data() - params;
  if (n - params == 1) {
    // The result alone, the common case.
    act.Types[params] = init[params].VarType();
    act.Bits[params] = init[params].Bits();
  } else {
    for (int i = params; i < n; ++i) {
      act.Types[i] = init[i].VarType();
      act.Bits[i] = init[i].Bits();
    }
  }
  fFrame->Run(Sender, act);
  if (ResultType != 0 && ParamCount < n) {
    if (act.Spilled)
      Res = std::move(LocalVars->Slot(ParamCount)->FValue);
    else
      Res.SetScalar(act.Types[ParamCount], act.Bits[ParamCount]);
  }
}

[[gnu::always_inline]] inline void TScriptFunc::RunScalarBody(THtScriptParser* Sender, const TArgs& A, Variant& Res) {
  if (!LocalVars) LocalVars = new TExVariables(Sender);
  const int n = LocalVars->Count();
  const int params = std::min(A.Count, n);
  if (RecursionDepth > 0 && fFrameWay != 2 && (fFrameWay == 1 || FindFrameForm()) && !Sender->QuickOff()) {
    RunFrame(Sender, A, Res);
    return;
  }
  // A recursive call keeps the caller's locals on the native stack while
  // it runs (the slots are one set per function); few locals, the common
  // case, need no buffer of their own.
  constexpr int kNativeLocals = 8;
  alignas(Variant) unsigned char native[kNativeLocals * sizeof(Variant)];
  struct TRestore {
    TScriptFunc* F;
    int Saved = 0;
    Variant* Locals = nullptr;  // nil: the scalars of Types and Bits
    std::unique_ptr<Variant[]> Heap;
    uint16_t Types[kNativeLocals];
    uint64_t Bits[kNativeLocals];
    explicit TRestore(TScriptFunc* AF) : F(AF) {}
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;
    ~TRestore() {
      --F->RecursionDepth;
      if (!Locals) {
        for (int i = 0; i < Saved; ++i) F->LocalVars->Slot(i)->FValue.SetScalar(Types[i], Bits[i]);
        return;
      }
      for (int i = 0; i < Saved; ++i) {
        F->LocalVars->Slot(i)->FValue = std::move(Locals[i]);
        if (!Heap) Locals[i].~Variant();
      }
    }
  } restore(this);
  if (++RecursionDepth > 1 && n > 0) {
    // Locals that hold no string or array are kept as their code and
    // payload: every slot is written before the body runs.
    int scalars = 0;
    if (n <= kNativeLocals)
      for (; scalars < n; ++scalars) {
        const Variant& v = LocalVars->Slot(scalars)->FValue;
        const uint16_t t = v.VarType();
        if (t != varInteger && t != varDouble && t != varBoolean && t != varEmpty && t != varNull) break;
        restore.Types[scalars] = t;
        restore.Bits[scalars] = v.Bits();
      }
    if (scalars < n && n <= kNativeLocals) {
      restore.Locals = reinterpret_cast<Variant*>(native);
      for (int i = 0; i < n; ++i) new (restore.Locals + i) Variant(std::move(LocalVars->Slot(i)->FValue));
    } else if (scalars < n) {
      restore.Heap = std::make_unique<Variant[]>(static_cast<size_t>(n));
      restore.Locals = restore.Heap.get();
      for (int i = 0; i < n; ++i) restore.Locals[i] = std::move(LocalVars->Slot(i)->FValue);
    }
    restore.Saved = n;
  }
  for (int i = 0; i < params; ++i) LocalVars->Slot(i)->FValue.SetScalar(A.Types[i], A.Bits[i]);
  SetInitial(params, n);
  RunStatements(Sender);
  // The locals are not read again: the result moves out.
  if (ResultType != 0 && ParamCount < n) Res = std::move(LocalVars->Slot(ParamCount)->FValue);
}

// Inlined into both callers: one call layer less on every routine call.
[[gnu::always_inline]] inline void TScriptFunc::RunScript(THtScriptParser* Sender, const TArgs& A, Variant& Res) {
  TScriptDepthGuard depth(Sender);
  TScriptFunc* savedLocal = Sender ? Sender->LocalFunc : nullptr;
  if (Sender) Sender->LocalFunc = this;
  try {
    if (A.Types)
      RunScalarBody(Sender, A, Res);
    else
      RunBody(Sender, A, Res);
  } catch (...) {
    if (Sender) Sender->LocalFunc = savedLocal;
    throw;
  }
  if (Sender) Sender->LocalFunc = savedLocal;
}

void TScriptFunc::Run(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, int StackTop,
                      int AParamCount, Variant& Res, bool ArgsExpire) {
  TCallFrame frame(Sender, this);
  try {
    if (MagicFunc) {
      MagicFunc(Sender, Stack, StackTop, AParamCount, Res);
    } else if (!IsExternal) {
      TArgs args;
      args.Stack = &Stack;
      args.First = StackTop - AParamCount + 1;
      args.Count = AParamCount;
      args.Expire = ArgsExpire;
      RunScript(Sender, args, Res);
    } else if (!DllName.empty()) {
      RunLibrary(Sender, Stack, StackTop, AParamCount, Res);
    } else {
      if (ParamCount >= 0 && AParamCount > ParamCount)
        throw EHtScriptException(Format(SParamCountMismatch, {FunName}) + u"\r\n" + Declaration);
      if (IsDestructor && Sender && AParamCount > 0) {
        TExVariable* self = Stack[static_cast<size_t>(StackTop)];
        if (TObject* o = VarToObjectOrNil(self->GetValue())) Sender->ScriptObjects->Extract(o);
      }
      if (!PascalCaller) throw EHtScriptException(Format(SFunctionNotFound, {fName}));
      PascalCaller(AObject, Stack, StackTop, AParamCount, Res);
      if ((IsConstructor || AutoFreeResult) && Sender && Res.VarType() == varObject && Res.VObject()) {
        // Exceptions are taken over by a raise; until then the engine
        // keeps them apart from its other objects.
        if (auto* e = ObjectAs<Exception>(Res.VObject()))
          Sender->ScriptExceptions.push_back(e);
        else if (IsConstructor || Sender->ScriptObjects->IndexOf(Res.VObject()) < 0)
          // A routine may hand back an object the engine owns already.
          Sender->CreateObject(Res.VObject());
      }
    }
  } catch (EHtScriptException& e) {
    ErrorLeavesCall(Sender, e);
    throw;
  } catch (const Exception&) {
    if (Sender) TScriptExpression::RecordExceptionStack(Sender);
    throw;
  }
}

bool TScriptFunc::FindScalarKinds(THtScriptParser* Sender) {
  fScalarArgs = -1;
  if (MagicFunc || IsExternal || !Sender || ParamCount < 0) return false;
  fScalarKinds.assign(static_cast<size_t>(ParamCount), 0);
  const TFuncParams& params = Params;
  for (int i = 0; i < ParamCount; ++i) {
    if (params[i].VarFlag) return false;
    const uint16_t kind = params[i].ParamType;
    if (ConvertsTo(kind)) fScalarKinds[static_cast<size_t>(i)] = kind;
  }
  fScalarArgs = ParamCount;
  return true;
}

bool TScriptFunc::RunScalars(THtScriptParser* Sender, const uint16_t* Types, const uint64_t* Bits, int N,
                             Variant& Res) {
  if (!Sender || (N != fScalarArgs && (fScalarArgs != -2 || !FindScalarKinds(Sender) || N != fScalarArgs)))
    return false;
  // What the general binding keeps as it is: a value of the declared kind,
  // or any value where the declared kind converts nothing (kind 0 here).
  const uint16_t* kinds = fScalarKinds.data();
  for (int i = 0; i < N; ++i)
    if (kinds[i] && Types[i] != kinds[i]) return false;
  TCallFrame frame(Sender, this);
  try {
    TArgs args;
    args.Count = N;
    args.Types = Types;
    args.Bits = Bits;
    RunScript(Sender, args, Res);
  } catch (EHtScriptException& e) {
    ErrorLeavesCall(Sender, e);
    throw;
  } catch (const Exception&) {
    TScriptExpression::RecordExceptionStack(Sender);
    throw;
  }
  return true;
}

void TScriptFunc::RunBody(THtScriptParser* Sender, const TArgs& A, Variant& Res) {
  if (!LocalVars) LocalVars = new TExVariables(Sender);
  const int n = LocalVars->Count();
  const int params = std::min(ParamCount, n);
  const int AParamCount = A.Count;
  // fSaved from Mark on: the argument values, then (in a recursive call)
  // the caller's locals, put back when this activation ends however it
  // ends. The arguments are read first: one may be a local of this very
  // function. A recursive call
  // keeps the caller's locals in this native frame instead when they are
  // few (no growth or bounds checks of fSaved on every call).
  constexpr int kNativeLocals = 8;
  alignas(Variant) unsigned char native[kNativeLocals * sizeof(Variant)];
  struct TRestore {
    TScriptFunc* F;
    size_t Mark;
    int Saved = -1;  // the locals saved, from Mark + Params on or in Native
    int Params = 0;
    Variant* Native = nullptr;
    ~TRestore() {
      --F->RecursionDepth;
      if (Native) {
        for (int i = 0; i < Saved; ++i) {
          F->LocalVars->Slot(i)->FValue = std::move(Native[i]);
          Native[i].~Variant();
        }
      } else if (Saved > 0) {
        for (int i = 0; i < Saved; ++i)
          F->LocalVars->Slot(i)->FValue = std::move(F->fSaved[Mark + static_cast<size_t>(Params + i)]);
      }
      if (F->fSaved.size() != Mark) F->fSaved.resize(Mark);
    }
  } restore{this, fSaved.size()};
  ++RecursionDepth;
  for (int i = 0; i < params; ++i) {
    if (i >= AParamCount) {
      fSaved.push_back(Params[i].DefaultValue);
    } else {
      TExVariable* a = (*A.Stack)[static_cast<size_t>(A.First + i)];
      a->NotifyGet();
      if (A.Expire && a->fIsTemp && !a->IsRecord && (i > 0 || ResultType != 0))
        fSaved.push_back(std::move(a->FValue));
      else
        fSaved.push_back(a->FValue);
    }
    Variant& v = fSaved.back();
    const uint16_t kind = Params[i].ParamType;
    if (v.IsEmpty() || v.IsNull()) {
      switch (kind) {
        case varInteger: v = Variant(0); break;
        case varSingle:
        case varDouble: v = Variant::FromFloat(kind, 0); break;
        case varDate: v = Variant::FromFloat(varDate, 0); break;
        case varOleStr:
        case varString:
        case varUString: v = Variant(String()).AsType(kind); break;
        default: break;
      }
    } else if (v.VarType() != kind && ConvertsTo(kind)) {
      v = v.AsType(kind);
    }
  }
  restore.Params = params;
  if (RecursionDepth > 1) {
    if (n <= kNativeLocals) {
      auto* saved = reinterpret_cast<Variant*>(native);
      for (int i = 0; i < n; ++i) new (saved + i) Variant(std::move(LocalVars->Slot(i)->FValue));
      restore.Native = saved;
    } else {
      for (int i = 0; i < n; ++i) fSaved.push_back(std::move(LocalVars->Slot(i)->FValue));
    }
    restore.Saved = n;
  }
  for (int i = 0; i < params; ++i) LocalVars->Slot(i)->FValue = std::move(fSaved[restore.Mark + static_cast<size_t>(i)]);
  SetInitial(params, n);
  if (fBody) fBody->Run();
  // The locals are not read again: the result and the var parameters'
  // values move out.
  if (ResultType != 0 && ParamCount < n) Res = std::move(LocalVars->Slot(ParamCount)->FValue);
  for (int i = 0; i < params && i < AParamCount; ++i)
    if (Params[i].VarFlag)
      (*A.Stack)[static_cast<size_t>(A.First + i)]->FValue = std::move(LocalVars->Slot(i)->FValue);
}

void TScriptFunc::RunLibrary(THtScriptParser* Sender, TScriptStack& Stack, int StackTop, int AParamCount,
                             Variant& Res) {
  auto fail = [&](const String& Msg) {
    if (Sender) Sender->RaiseRuntimeError(Msg);
    throw EHtScriptException(Msg);
  };
  TLibraryLoader& loader = LibraryLoader();
  if (!DllInstance) {
    DllInstance = loader.LoadLibrary ? loader.LoadLibrary(DllName) : nullptr;
    if (!DllInstance) fail(Format(SCantLoadLibrary, {DllName}));
  }
  const String entry = DllFuncName.empty() ? fName : DllFuncName;
  if (!FuncPtr) {
    FuncPtr = loader.GetProcAddress ? loader.GetProcAddress(DllInstance, entry) : nullptr;
    if (!FuncPtr) fail(Format(SFunctionNotInModule, {entry, DllName}));
  }
  const int count = std::max(ParamCount, 0);
  for (int i = 0; i < count; ++i) {
    const uint16_t k = Params[i].ParamType;
    if (k != varSmallint && k != varInteger && k != varOleStr && k != varBoolean && k != varByte)
      throw EHtScriptException(SIncorrectExternalParam);
  }
  if (!fCall) {
    auto call = std::make_unique<TLibraryCall>();
    for (int i = 0; i < count; ++i) {
      const uint16_t k = Params[i].ParamType;
      call->ArgTypes.push_back(k == varSmallint ? &ffi_type_uint16 : k == varOleStr ? &ffi_type_pointer : &ffi_type_sint32);
    }
    ffi_type* rtype = ResultType == 0 ? &ffi_type_void : ResultType == varObject ? &ffi_type_pointer : &ffi_type_sint32;
    if (ffi_prep_cif(&call->Cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), rtype, call->ArgTypes.data()) != FFI_OK)
      throw EHtScriptException(SIncorrectExternalParam);
    fCall = std::move(call);
  }
  // Every slot is 64 bits wide; the texts stay alive until the call returns.
  std::vector<uint64_t> slots(static_cast<size_t>(count));
  std::vector<String> texts(static_cast<size_t>(count));
  std::vector<const char16_t*> pointers(static_cast<size_t>(count));
  std::vector<void*> args(static_cast<size_t>(count));
  const int first = StackTop - AParamCount + 1;
  for (int i = 0; i < count; ++i) {
    const Variant v = i < AParamCount ? Stack[static_cast<size_t>(first + i)]->GetValue() : Params[i].DefaultValue;
    const size_t si = static_cast<size_t>(i);
    switch (Params[i].ParamType) {
      case varSmallint: {
        const auto w = static_cast<uint16_t>(v.AsInteger() & 0xFFFF);
        std::memcpy(&slots[si], &w, sizeof w);
        args[si] = &slots[si];
        break;
      }
      case varOleStr:
        texts[si] = v.IsEmpty() || v.IsNull() ? String() : v.AsString();
        pointers[si] = texts[si].c_str();
        args[si] = &pointers[si];
        break;
      default: {
        const int32_t x = v.AsInteger();
        std::memcpy(&slots[si], &x, sizeof x);
        args[si] = &slots[si];
        break;
      }
    }
  }
  // ffi wants a full register for small integer results.
  ffi_arg ret = 0;
  void* retPtr = nullptr;
  void* target = ResultType == varObject ? static_cast<void*>(&retPtr) : static_cast<void*>(&ret);
  ffi_call(&fCall->Cif, reinterpret_cast<void (*)()>(FuncPtr), target, args.data());
  if (ResultType == 0)
    Res = Variant(0);
  else if (ResultType == varObject)
    Res = Variant::FromObject(static_cast<TObject*>(retPtr));
  else
    Res = Variant(static_cast<int32_t>(ret));
}

// --- event adapters ----------------------------------------------------------------

namespace {

Variant ShiftToVar(TShiftState Shift) {
  return Variant::FromInt(varWord, static_cast<int64_t>(Shift.Bits().to_ulong()));
}

}  // namespace

void TScriptFunc::AsNotifyEvent(TObject* Sender) {
  if (Owner) Owner->RunFunction(this, {ObjectToVar(Sender)});
}

void TScriptFunc::AsCloseQueryEvent(TObject* Sender, bool& CanClose) {
  if (!Owner) return;
  TVariantArray p{ObjectToVar(Sender), Variant(CanClose)};
  Owner->RunVarFunction(this, p);
  CanClose = p[1].AsBoolean();
}

void TScriptFunc::AsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Owner)
    Owner->RunFunction(this, {ObjectToVar(Sender), Variant::FromInt(varByte, static_cast<int>(Button)),
                              ShiftToVar(Shift), Variant(X), Variant(Y)});
}

void TScriptFunc::AsMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (Owner) Owner->RunFunction(this, {ObjectToVar(Sender), ShiftToVar(Shift), Variant(X), Variant(Y)});
}

void TScriptFunc::AsMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, const TPoint& MousePos,
                               bool& Handled) {
  if (!Owner) return;
  TVariantArray p{ObjectToVar(Sender), ShiftToVar(Shift), Variant(WheelDelta), Variant(MousePos.X),
                  Variant(MousePos.Y), Variant(Handled)};
  Owner->RunVarFunction(this, p);
  Handled = p[5].AsBoolean();
}

// --- THtProcList -----------------------------------------------------------------

THtProcList::THtProcList() : THtObjectDictionary(15, true, KeyFieldOffset<&THtProcBucket::Name>()) {}

void THtProcList::Add(const String&, TScriptFunc* Func) {
  auto* bucket = static_cast<THtProcBucket*>(THtObjectDictionary::Find(Func->FunName));
  if (!bucket) {
    bucket = new THtProcBucket(Func->FunName);
    THtObjectDictionary::Add(bucket->Name, bucket);
  } else if (bucket->IndexOf(Func) >= 0) {
    return;
  }
  bucket->Add(Func);
}

TScriptFunc* THtProcList::Find(StringView Name, bool ClassOnly) const {
  auto* bucket = static_cast<THtProcBucket*>(THtObjectDictionary::Find(LowerCase(Name)));
  if (!bucket) return nullptr;
  for (int i = 0; i < bucket->Count(); ++i) {
    TScriptFunc* f = bucket->Func(i);
    if (!ClassOnly || f->IsConstructor || f->ClassPtr || !f->ObjectPtr) return f;
  }
  return nullptr;
}

void THtProcList::GetAll(std::vector<TScriptFunc*>& List) const {
  int pos = 0;
  while (TObject* o = Next(pos)) {
    auto* bucket = static_cast<THtProcBucket*>(o);
    for (int i = 0; i < bucket->Count(); ++i) List.push_back(bucket->Func(i));
  }
}

bool THtProcList::RemoveName(StringView Name) {
  const String key = LowerCase(Name);
  if (!THtObjectDictionary::Find(key)) return false;
  Remove(key);
  return true;
}

}  // namespace ht
