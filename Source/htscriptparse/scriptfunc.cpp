#include "htscriptparse/scriptfunc.h"

#include "base/exceptions.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/statements.h"
#include "htscriptparse/tokenizer.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TScriptFunc, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtProcBucket, THtObjectList)
HT_IMPLEMENT_SIMPLE_CLASS(THtProcList, THtObjectDictionary)

TScriptFunc::TScriptFunc(bool AIsExternal) : IsExternal(AIsExternal) {}

TScriptFunc::~TScriptFunc() {
  delete LocalVars;
  delete fBody;
}

void TScriptFunc::SetName(const String& AName) {
  fName = AName;
  FunName = LowerCase(AName);
}

void TScriptFunc::Run(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, int StackTop,
                      int AParamCount, Variant& Res) {
  (void)AObject;
  // The two debug stacks are the script call stack of error reports.
  struct TCallFrame {
    THtScriptParser* P;
    TCallFrame(THtScriptParser* AP, TScriptFunc* F) : P(AP) {
      if (P) {
        P->DebugStack.push_back(F);
        P->DebugLineStack.push_back(P->CurrentLine());
      }
    }
    ~TCallFrame() {
      if (P) {
        P->DebugStack.pop_back();
        P->DebugLineStack.pop_back();
      }
    }
  } frame(Sender, this);
  try {
    // Script functions, native and library routines run once their parts
    // of the engine exist; only magic routines are created so far.
    HT_ASSERT(MagicFunc, "htscriptparse");
    MagicFunc(Sender, Stack, StackTop, AParamCount, Res);
  } catch (EHtScriptException& e) {
    if (Sender) {
      if (e.Line == 0) {
        e.Line = Sender->CurrentLine();
        e.SourcePos = Sender->CurrentPos();
        e.Sender = Sender;
        if (THtScriptUnit* u = Sender->CurrentUnit()) e.ScriptUnit = u->ScriptUnitName();
      }
      TScriptExpression::RecordExceptionStack(Sender);
      if (e.LastLineText.empty()) e.LastLineText = Sender->ExceptionLineText;
      if (e.ExceptionStack.empty()) e.ExceptionStack = Sender->ExceptionStack;
    }
    throw;
  } catch (const Exception&) {
    if (Sender) TScriptExpression::RecordExceptionStack(Sender);
    throw;
  }
}

// --- THtProcList -----------------------------------------------------------------

THtProcList::THtProcList() : THtObjectDictionary(255, true, KeyFieldOffset<&THtProcBucket::Name>()) {}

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
