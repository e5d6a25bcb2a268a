#include "htscriptparse/engine.h"

#include <mutex>

#include "base/exceptions.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/tokenizer.h"
#include "htutils/lists.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtScriptParser, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtScriptGlobal, THtScriptParser)

// --- THtConstList ------------------------------------------------------------------

void THtConstList::AddConst(const String& Name, const Variant& Value) {
  const String key = LowerCase(Name);
  auto it = FMap.find(key);
  if (it == FMap.end()) {
    FMap.emplace(key, Value);
    return;
  }
  bool same = false;
  try {
    same = VarEquals(it->second, Value);
  } catch (const Exception&) {
    same = false;
  }
  if (!same) throw EHtScriptException(Format(SConstantAlreadyRegistered, {Name}));
}

bool THtConstList::FindConst(StringView Name, Variant& Value) const {
  auto it = FMap.find(LowerCase(Name));
  if (it == FMap.end()) return false;
  Value = it->second;
  return true;
}

// --- THtScriptParser -----------------------------------------------------------------

namespace {

StringView UnitKey(const TObject* O) { return static_cast<const THtScriptUnit*>(O)->UnitNameLower(); }

THtScriptGlobal* gScriptGlobal = nullptr;
std::mutex gScriptGlobalLock;

}  // namespace

THtScriptParser::THtScriptParser(const String& S) {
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
  MainUnit->SetScriptUnitName(u"Program");
  MainUnit->UnitText = S;
  Tokenizer->ScriptUnit = MainUnit;
  fUnits->AddObject(MainUnit);
  if (fScriptGlobal && fScriptGlobal != this)
    for (int i = 0; i < fScriptGlobal->Vars->Count(); ++i) {
      TExVariable* v = fScriptGlobal->Vars->GetVar(i);
      Vars->GetVariable(v->Name, true)->SetValue(v->FValue);
    }
}

THtScriptParser::~THtScriptParser() {
  delete Tokenizer;
  delete FClassList;
  delete Vars;
  delete ScriptObjects;
  delete ProcList;
  delete fConstList;
  delete fUnits;
}

void THtScriptParser::RegisterConst(const String& Name, const Variant& Value) {
  fConstList->AddConst(Name, Value);
}

TScriptFunc* THtScriptParser::RegisterMagicFunc(const String& AName, TMagicFunc Func,
                                                int AParamCount, const String& Declaration) {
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

TExVariable* THtScriptParser::FindVariable(const String& Name, bool Declare, bool Force) {
  for (TScriptFunc* f : {MainLocalFunc, LocalFunc})
    if (f && f->LocalVars)
      if (TExVariable* v = f->LocalVars->GetVariable(Name, false)) return v;
  if (TExVariable* v = Vars->GetVariable(Name, false)) return v;
  if (!Declare) return nullptr;
  if (!Force && fOptions.Contains(soRequireVarDeclaration)) {
    Tokenizer->ErrorFmt(SVariableNotDeclared, {Name});
    // Tolerant mode: declared anyway.
  }
  return Vars->AddVariable(Name);
}

TScriptFunc* THtScriptParser::FindProc(StringView Name) const {
  if (TScriptFunc* f = ProcList->Find(Name)) return f;
  if (fScriptGlobal && fScriptGlobal != this) return fScriptGlobal->ProcList->Find(Name);
  return nullptr;
}

TScriptClass* THtScriptParser::FindScriptClass(StringView Name) const {
  if (TScriptClass* c = FClassList->FindClass(Name)) return c;
  if (fScriptGlobal && fScriptGlobal != this) return fScriptGlobal->FClassList->FindClass(Name);
  return nullptr;
}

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
  if (!TolerantMode) return false;
  if (Sender->ScriptUnit)
    Sender->ScriptUnit->AddWarning(AMessage, Sender->Token.Line, Sender->Token.StartPos,
                                   Sender->Token.EndPos, swtError);
  return true;
}

// --- the library engine ------------------------------------------------------------------

THtScriptGlobal::THtScriptGlobal() : THtScriptParser(String()) {}

void THtScriptGlobal::RegisterAll() {
  // Its own library, so lookups do not search it twice.
  fScriptGlobal = this;
  RegisterCore();
  RegisterSystem();
}

void THtScriptGlobal::RegisterSystem() {
  RegisterConst(u"nil", Variant::FromObject(nullptr));
  RegisterConst(u"Null", Variant::Null());
}

THtScriptGlobal* ScriptGlobalInstance() { return gScriptGlobal; }

THtScriptGlobal* GetScriptGlobal() {
  std::lock_guard<std::mutex> lock(gScriptGlobalLock);
  if (!gScriptGlobal) {
    auto* g = new THtScriptGlobal;
    g->RegisterAll();
    gScriptGlobal = g;
  }
  return gScriptGlobal;
}

void HtScriptParseStartup() { BuildKeywordGrid(); }

void HtScriptParseShutdown() {
  std::lock_guard<std::mutex> lock(gScriptGlobalLock);
  delete gScriptGlobal;
  gScriptGlobal = nullptr;
}

}  // namespace ht
