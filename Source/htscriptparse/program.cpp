// The top of the grammar: programs and units, uses, const, var and routine
// declarations, and the statement dispatcher.
#include <memory>

#include "htscriptparse/engine.h"

#include <cmath>

#include "htutils/stringparser.h"
#include "htutils/strutils.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/statements.h"
#include "htscriptparse/tokenizer.h"

namespace ht {

namespace {

bool IsReserved(const TScriptTokenizer* T, TReservedType R) {
  return !T->Empty && T->Token.TokenType == ttReserved && T->Token.ReservedType == R;
}

bool IsKind(const TScriptTokenizer* T, TScriptTokenType K) { return !T->Empty && T->Token.TokenType == K; }

bool InSet(TScriptTokenType K, std::initializer_list<TScriptTokenType> Allowed) {
  for (TScriptTokenType a : Allowed)
    if (a == K) return true;
  return false;
}

// The text of a comment without its delimiters.
String CommentText(const String& C) {
  String s = C;
  if (StrStartsWith(s, u"//"))
    s.erase(0, 2);
  else if (StrStartsWith(s, u"(*"))
    s = s.substr(2, s.size() >= 4 ? s.size() - 4 : 0);
  else if (StrStartsWith(s, u"{"))
    s = s.substr(1, s.size() >= 2 ? s.size() - 2 : 0);
  return Trim(s);
}

// Counts the nesting of statements being parsed.
struct TNesting {
  explicit TNesting(THtScriptParser* AP) : P(AP) { ++P->ParseNesting; }
  ~TNesting() { --P->ParseNesting; }
  THtScriptParser* P;
};

}  // namespace

bool THtScriptParser::NextTokenExpect(std::initializer_list<TScriptTokenType> Allowed, StringView Msg,
                                      bool MustExist) {
  TScriptTokenizer* t = Tokenizer;
  if (!t->NextNonSpace()) {
    if (MustExist) t->Error(Msg);
    return false;
  }
  if (!InSet(t->Token.TokenType, Allowed)) t->Error(Msg);
  return true;
}

void THtScriptParser::ExpectCurrent(std::initializer_list<TScriptTokenType> Allowed, StringView Msg) {
  TScriptTokenizer* t = Tokenizer;
  if (!t->Empty && (t->Token.TokenType == ttSpace || t->Token.TokenType == ttComment)) t->NextNonSpace();
  if (t->Empty || !InSet(t->Token.TokenType, Allowed)) t->Error(Msg);
}

// --- statements ---------------------------------------------------------------------

TScriptStatement* THtScriptParser::ParseStatement(TScriptStatement* AParent) {
  TScriptTokenizer* t = Tokenizer;
  if (t->Empty) return nullptr;
  if (ParseNesting >= kMaxParseNesting) {
    // Statements nest through the native stack.
    t->Error(SStackOverflow);
    t->NextNonSpace();
    return nullptr;
  }
  TNesting nesting(this);
  const TScriptToken& tok = t->Token;
  std::unique_ptr<TScriptStatement> st;
  switch (tok.TokenType) {
    case ttReserved:
      switch (tok.ReservedType) {
        case rtBegin: {
          t->NextNonSpace();
          auto seq = std::make_unique<TScriptStatementSequence>(this, AParent);
          seq->Parse();
          if (!IsReserved(t, rtEnd)) t->ErrorFmt(SEndExpected, {t->TokenText()});
          t->NextNonSpace();
          return seq.release();
        }
        case rtBreak:
        case rtContinue:
        case rtExit: st = std::make_unique<TFlowControlStatement>(this, AParent); break;
        case rtCase: st = std::make_unique<TCaseStatement>(this, AParent); break;
        case rtConst: ParseConstSection(); return nullptr;
        case rtEnd: return nullptr;
        case rtFor:
        case rtParallel: st = std::make_unique<TForStatement>(this, AParent); break;
        case rtFunc:
        case rtProc: st = std::make_unique<TAssignStatement>(this, AParent); break;
        case rtIf: st = std::make_unique<TIfStatement>(this, AParent); break;
        case rtTry: st = std::make_unique<TTryExceptStatement>(this, AParent); break;
        case rtRaise: st = std::make_unique<TRaiseStatement>(this, AParent); break;
        case rtWhile: st = std::make_unique<TWhileStatement>(this, AParent); break;
        case rtRepeat: st = std::make_unique<TRepeatStatement>(this, AParent); break;
        default:
          t->ErrorFmt(SUnexpectedToken, {tok.Name});
          t->NextNonSpace();
          return nullptr;
      }
      break;
    case ttDelimiter: return nullptr;
    case ttVar:
    case ttFunc: st = std::make_unique<TAssignStatement>(this, AParent); break;
    default:
      t->ErrorFmt(SUnexpectedToken, {tok.Name});
      t->NextNonSpace();
      return nullptr;
  }
  st->Parse();
  return st.release();
}

// --- program ------------------------------------------------------------------------

void THtScriptParser::Parse() {
  if (!fScriptGlobal) fScriptGlobal = GetScriptGlobal();
  TScriptTokenizer* t = Tokenizer;
  if (!t->NextNonSpace()) return;
  if (IsReserved(t, rtProgram) || IsReserved(t, rtUnit)) {
    const bool isProgram = t->Token.ReservedType == rtProgram;
    t->NextNonSpace();
    const String name = t->Empty ? String() : t->Token.Name;
    if (!t->IsTemp && !name.empty()) {
      if (isProgram) FProgramName = name;
      if (THtScriptUnit* u = t->ScriptUnit) {
        if (u == MainUnit) {
          fUnits->Extract(u->UnitNameLower());
          u->SetScriptUnitName(name);
          fUnits->AddObject(u);
        } else {
          u->SetScriptUnitName(name);
        }
      }
    }
    t->NextNonSpace();  // the ";", unchecked
    t->NextNonSpace();
    if (IsReserved(t, rtInterface)) {
      t->ParseBlock = tpbInterface;
      t->NextNonSpace();
    }
    if (IsReserved(t, rtUses)) {
      while (t->NextNonSpace() && t->Token.TokenType != ttDelimiter)
        if (t->Token.TokenType == ttVar) LoadUnit(t->Token.Name);
      t->NextNonSpace();
    }
  }
  while (!t->Empty && t->Token.TokenType == ttReserved) {
    const TReservedType rt = t->Token.ReservedType;
    if (rt == rtConst) {
      ParseConstSection();
    } else if (rt == rtVar) {
      ParseVarSection();
    } else if (rt == rtFunc || rt == rtProc) {
      ParseFunctionDeclaration(true, false, nullptr);
    } else if (rt == rtImplementation) {
      t->ParseBlock = tpbImplementation;
      t->NextNonSpace();
    } else if (rt == rtInitialization) {
      t->ParseBlock = tpbInitialization;
      t->NextNonSpace();
      break;
    } else {
      break;
    }
  }
  if (t->ParseBlock == tpbInterface) t->ErrorFmt(SUnexpectedToken, {t->Empty ? String() : t->Token.Name});
  if (!t->IsTemp) {
    delete Tree;
    Tree = nullptr;
    auto tree = std::make_unique<TScriptStatementSequence>(this, nullptr);
    tree->Parse();
    Tree = tree.release();
    fMainBreakpointsMarked = ~0u;
    if (!t->Empty && t->NextNonSpace() && t->ScriptUnit)
      t->ScriptUnit->AddWarning(STextAfterEnd, t->Token.Line, t->Token.StartPos, t->Token.EndPos,
                                swtWarning);
  }
  if (THtScriptDebugger* d = Debugger()) d->OnCreate(this);
}

void THtScriptParser::LoadUnit(const String& Name) {
  if (SameText(Name, MainUnit->ScriptUnitName())) return;
  auto* u = static_cast<THtScriptUnit*>(fUnits->Find(LowerCase(Name)));
  if (u && u->Processed) return;
  String text;
  if (u && !u->UnitText.empty()) {
    text = u->UnitText;
  } else {
    bool found = fOnGetUnit && fOnGetUnit(this, Name, text);
    THtScriptGlobal* g = ScriptGlobalInstance();
    if (!found && g && g != this && g->fOnGetUnit) found = g->fOnGetUnit(this, Name, text);
    if (!found) {
      Tokenizer->ErrorFmt(SUnitNotFound, {Name});
      text.clear();  // tolerant: an empty unit
    }
  }
  if (!u) {
    u = new THtScriptUnit;
    u->SetScriptUnitName(Name);
    AdoptUnit(u);
  }
  u->UnitText = text;
  // Errors in a used unit always raise: its tokenizer has no handler.
  auto unitTokenizer = std::make_unique<TScriptTokenizer>(text);
  unitTokenizer->IsTemp = true;
  unitTokenizer->fParser = this;
  unitTokenizer->ScriptUnit = u;
  TScriptTokenizer* saved = Tokenizer;
  Tokenizer = unitTokenizer.get();
  u->Processed = true;  // a unit that uses itself is not read again
  try {
    Parse();
  } catch (...) {
    Tokenizer = saved;
    throw;
  }
  Tokenizer = saved;
}

// --- constants and variables ------------------------------------------------------------

void THtScriptParser::ParseConstValue(const TScriptToken& Token, Variant& Value) {
  TScriptTokenizer* t = Tokenizer;
  switch (Token.TokenType) {
    case ttVar:
      if (Token.Name == u"nil") {
        Value = Variant::FromObject(nullptr);
      } else if (Token.Name == u"null") {
        Value = Variant::Null();
      } else if (!fConstList->FindConst(Token.Name, Value) &&
                 !(fScriptGlobal && fScriptGlobal != this && fScriptGlobal->fConstList->FindConst(Token.Name, Value))) {
        t->Error(SConstNameExpected);
      }
      break;
    case ttStr: Value = Variant(Token.Name); break;
    case ttNum: {
      const double d = Token.AsNumber;
      const double r = std::round(d);
      if (std::fabs(d - r) < 1e-12 && std::fabs(r) < 2147483647.0)
        Value = Variant(static_cast<int32_t>(r));
      else if (std::fabs(d - r) < 1e-12 && std::fabs(r) < 9223372032559808512.0)
        Value = Variant(static_cast<int64_t>(r));
      else
        Value = Variant(d);
      break;
    }
    case ttInt: {
      const int64_t v = Token.AsInt64;
      if (v >= -2147483647LL && v <= 2147483647LL)
        Value = Variant(static_cast<int32_t>(v));
      else if (v < 0 || v > 4294967295LL)
        Value = Variant(v);
      else
        Value = Variant::FromInt(varLongWord, v);
      break;
    }
    case ttBoolValue: Value = Variant(Token.Name == u"true"); break;
    default: t->Error(SNotAValueToken); break;
  }
}

void THtScriptParser::ParseConstSection() {
  TScriptTokenizer* t = Tokenizer;
  int count = 0;
  for (;;) {
    if (!t->NextNonSpace()) return;
    if (t->Token.TokenType != ttVar) {
      if (count > 0) return;
      t->Error(SConstNameExpected);
      return;
    }
    const String name = t->Token.Name;
    ++count;
    NextTokenExpect({ttBool, ttTypePref}, SEqOrColonExpected, true);
    if (t->Empty) return;
    if (t->Token.TokenType == ttBool) {
      if (!t->NextNonSpace()) return;
      Variant v;
      ParseConstValue(t->Token, v);
      RegisterConst(name, v);
    } else if (t->Token.TokenType == ttTypePref) {
      if (Vars->GetVariable(name, false)) t->ErrorFmt(SVariableAlreadyDeclared, {name});
      if (!t->NextNonSpace()) return;
      TExVariable* v = Vars->AddVariable(name);
      v->fDataType = TypeNameToVarType(t->Token.Name);
      NextTokenExpect({ttBool}, SEqExpected, true);
      if (!t->NextNonSpace()) return;
      ParseConstValue(t->Token, v->FValue);
    }
    NextTokenExpect({ttDelimiter}, SSemicolonExpected, true);
  }
}

void THtScriptParser::ReadTypeName(int& Code, TScriptClass*& Class, bool WarnMissingClass) {
  TScriptTokenizer* t = Tokenizer;
  Class = nullptr;
  Code = t->Empty ? varUnknown : TypeNameToVarType(t->Token.Name);
  if (Code == varArray) {
    t->NextNonSpace();
    if (!IsReserved(t, rtOf)) t->Error(SOfExpected);
    t->NextNonSpace();
    Code = varArray + (t->Empty ? 0 : TypeNameToVarType(t->Token.Name));
    return;
  }
  if (Code == varObject) {
    Class = FindScriptClass(t->Token.Name);
    if (!Class && WarnMissingClass && TolerantMode && t->ScriptUnit)
      t->ScriptUnit->AddWarning(Format(SClassNotFound, {t->Token.OriginalName}), t->Token.Line,
                                t->Token.StartPos, t->Token.EndPos, swtWarning);
  }
}

void THtScriptParser::ParseVarSection() {
  TScriptTokenizer* t = Tokenizer;
  std::vector<TExVariable*> group;
  while (t->NextNonSpace()) {
    const TScriptTokenType k = t->Token.TokenType;
    if (k == ttParamdiv) {
      if (group.empty()) t->Error(SVariableExpected);
    } else if (k == ttVar) {
      if (Vars->GetVariable(t->Token.Name, false)) t->ErrorFmt(SVariableAlreadyDeclared, {t->Token.Name});
      group.push_back(Vars->AddVariable(t->Token.Name));
    } else if (k == ttTypePref) {
      if (group.empty()) t->Error(SVariableNameExpected);
      if (!t->NextNonSpace()) return;
      int code;
      TScriptClass* cls;
      ReadTypeName(code, cls, true);
      for (TExVariable* v : group) {
        v->fDataType = code;
        v->fDataClass = cls;
        if (code == varOleStr || code == varString || code == varUString) v->FValue = Variant(String());
      }
      if (!t->NextNonSpace()) return;
      if (t->Token.TokenType == ttBool) {
        if (!t->NextNonSpace()) return;
        Variant value;
        ParseConstValue(t->Token, value);
        for (TExVariable* v : group) v->FValue = value;
        if (!t->NextNonSpace()) return;
      }
      group.clear();
      if (!IsKind(t, ttDelimiter)) t->Error(SColonExpected);
    } else {
      return;
    }
  }
}

void THtScriptParser::ParseLocalVarSection(TScriptFunc* F) {
  TScriptTokenizer* t = Tokenizer;
  std::vector<int> group;
  while (t->NextNonSpace()) {
    const TScriptTokenType k = t->Token.TokenType;
    if (k == ttParamdiv) continue;
    if (k == ttVar) {
      F->LocalVars->AddLocalVariable(t->Token.OriginalName, 0);
      group.push_back(F->LocalVars->Count() - 1);
    } else if (k == ttTypePref) {
      if (group.empty()) t->Error(SVariableNameExpected);
      if (!t->NextNonSpace()) break;
      int code;
      TScriptClass* cls;
      ReadTypeName(code, cls, true);
      for (int i : group) {
        TExVariable* v = F->LocalVars->GetVar(i);
        v->fDataType = code;
        v->fDataClass = cls;
        if (code == varOleStr || code == varString || code == varUString) v->FValue = Variant(String());
      }
      if (!t->NextNonSpace()) break;
      if (t->Token.TokenType == ttBool) {
        if (!t->NextNonSpace()) break;
        Variant value;
        ParseConstValue(t->Token, value);
        F->LocalVarsValues.resize(static_cast<size_t>(F->LocalVars->Count()));
        for (int i : group) F->LocalVarsValues[static_cast<size_t>(i)] = value;
        if (!t->NextNonSpace()) break;
      }
      group.clear();
      if (!IsKind(t, ttDelimiter)) t->Error(SColonExpected);
    } else {
      break;
    }
  }
  F->LocalVarsValues.resize(static_cast<size_t>(F->LocalVars->Count()));
}

// --- routines -----------------------------------------------------------------------

void THtScriptParser::ReadParams(TScriptFunc* F) {
  TScriptTokenizer* t = Tokenizer;
  while (!t->Empty && t->Token.TokenType != ttCloseBr) {
    // One group: names, then an optional type and default.
    while (!t->Empty && t->Token.TokenType != ttDelimiter && t->Token.TokenType != ttCloseBr &&
           t->Token.TokenType != ttTypePref) {
      ExpectCurrent({ttReserved, ttVar}, SParameterNameExpected);
      if (t->Empty) return;
      if (F->ParamCount >= kMaxFuncParams) {
        // Tolerant mode: further names are read and dropped.
        t->Error(STooManyParameters);
        t->NextNonSpace();
        continue;
      }
      bool varFlag = false;
      if (t->Token.TokenType == ttReserved) {
        varFlag = t->Token.ReservedType == rtVar;
        NextTokenExpect({ttVar}, SParameterNameExpected, true);
        if (t->Empty) return;
      }
      TFuncParam& prm = F->Params[F->ParamCount];
      prm = TFuncParam();
      prm.VarFlag = varFlag;
      prm.Name = t->Token.OriginalName;
      ++F->ParamCount;
      NextTokenExpect({ttDelimiter, ttParamdiv, ttCloseBr, ttTypePref}, SCommaExpected, true);
      if (IsKind(t, ttParamdiv)) t->NextNonSpace();
    }
    bool hasDefault = false;
    if (IsKind(t, ttTypePref)) {
      NextTokenExpect({ttVar, ttVarType}, STypeNameExpected, true);
      int code;
      TScriptClass* cls;
      ReadTypeName(code, cls, false);
      for (int i = F->ParamCount - 1; i >= 0 && F->Params[i].ParamType == 0; --i) {
        F->Params[i].ParamType = static_cast<uint16_t>(code);
        F->Params[i].ParamClass = cls;
      }
      NextTokenExpect({ttDelimiter, ttBool, ttCloseBr}, SCloseBracketExpected, true);
      if (IsKind(t, ttBool)) {
        hasDefault = true;
        NextTokenExpect({ttVar, ttStr, ttNum, ttInt, ttBoolValue}, SDefaultValueExpected, true);
        if (t->Empty) return;
        if (F->ParamCount > 0) ParseConstValue(t->Token, F->Params[F->ParamCount - 1].DefaultValue);
        NextTokenExpect({ttDelimiter, ttCloseBr}, SSemicolonOrBracketExpected, true);
      }
    }
    if (!hasDefault) F->MinParamCount = F->ParamCount;
    if (IsKind(t, ttDelimiter) && !t->NextNonSpace()) return;
  }
}

TScriptFunc* THtScriptParser::ParseFunctionDeclaration(bool Register, bool Anonymous, const void* Existing) {
  TScriptTokenizer* t = Tokenizer;
  const int startPos = t->Token.StartPos;
  const THtTokenizerParseBlock block = t->ParseBlock;
  String description, name;
  if (!Anonymous) {
    if (t->LastToken.TokenType == ttComment) description = CommentText(t->LastToken.Name);
    NextTokenExpect({ttReserved, ttVar, ttFunc, ttVarType}, SFunctionNameExpected, true);
    name = t->Empty ? String() : t->Token.OriginalName;
    t->NextNonSpace();
    if (Register && block != tpbImplementation) {
      TScriptFunc* f = ProcList->Find(name);
      if (!f && fScriptGlobal && fScriptGlobal != this) f = fScriptGlobal->ProcList->Find(name);
      if (f && f != Existing) t->ErrorFmt(SDuplicateFunction, {name});
    }
  } else {
    t->NextNonSpace();
  }
  TScriptFunc* F = nullptr;
  if (!Anonymous && block == tpbImplementation) F = ProcList->Find(name);
  std::unique_ptr<TScriptFunc> owned;
  if (!F) {
    F = new TScriptFunc(false);
    F->SetName(name);
    F->Owner = this;
    F->ScriptUnit = t->ScriptUnit;
    F->DeclarationLine = t->Line;
    if (Register)
      ProcList->Add(F->FunName, F);
    else
      owned.reset(F);
  }
  if (F->Description.empty()) F->Description = description;
  F->ImplementationLine = t->Line;
  if (block == tpbInterface) F->IsPublic = true;

  auto finish = [&]() {
    owned.release();
    return F;
  };
  // A registered declaration may end right after its name.
  if (t->Empty) return finish();
  if (!Anonymous && !(IsKind(t, ttDelimiter) || IsKind(t, ttBracket) || IsKind(t, ttTypePref)))
    t->ErrorFmt(SSemicolonExpectedFound, {t->TokenText()});
  if (IsKind(t, ttBracket)) {
    NextTokenExpect({ttReserved, ttVar, ttCloseBr}, SCloseBracketExpected, true);
    if (block == tpbImplementation && F->ParamCount > 0) {
      while (!t->Empty && t->Token.TokenType != ttCloseBr) t->NextNonSpace();
    } else {
      ReadParams(F);
    }
    if (Anonymous) {
      t->NextNonSpace();
    } else if (!NextTokenExpect({ttDelimiter, ttTypePref}, SSemicolonOrColonExpected, false)) {
      return finish();
    }
  }
  if (IsKind(t, ttTypePref)) {
    NextTokenExpect({ttVar, ttVarType}, SResultTypeExpected, true);
    int code;
    TScriptClass* cls;
    ReadTypeName(code, cls, false);
    F->ResultType = static_cast<uint16_t>(code);
    F->ResultClass = cls;
    if (!t->NextNonSpace()) return finish();
    if (!Anonymous && !IsKind(t, ttDelimiter)) t->ErrorToken(SSemicolonExpectedFound);
  }
  if (IsKind(t, ttDelimiter) && !t->NextNonSpace()) return finish();
  if (!F->Declaration.empty()) {
    const String prefix = F->ResultType ? u"function " : u"procedure ";
    if (!StrStartsWith(F->Declaration, prefix)) F->Declaration = prefix + F->Declaration;
  }
  if (block == tpbInterface && !IsReserved(t, rtExternal)) return finish();
  ExpectCurrent({ttReserved}, SBeginOrExternalExpected);
  if (IsReserved(t, rtExternal)) {
    F->IsExternal = true;
    NextTokenExpect({ttStr}, SDllNameExpected, true);
    F->DllName = t->Token.Name;
    NextTokenExpect({ttDelimiter, ttVar}, SSemicolonExpected, true);
    if (IsKind(t, ttVar)) {
      if (t->Token.Name != u"name") t->Error(SNameExpected);
      NextTokenExpect({ttStr}, SDllFunctionNameExpected, true);
      F->DllFuncName = t->Token.Name;
      NextTokenExpect({ttDelimiter}, SSemicolonExpected, true);
    }
    t->NextNonSpace();
    return finish();
  }
  // The body.
  const int bodyPos = t->Token.StartPos;
  const String& text = t->SP->Text();
  if (startPos >= 1 && bodyPos - 2 >= startPos && static_cast<size_t>(bodyPos - 2) <= text.size())
    F->Declaration += text.substr(static_cast<size_t>(startPos - 1), static_cast<size_t>(bodyPos - 1 - startPos));
  delete F->LocalVars;
  F->LocalVars = new TExVariables(this);
  for (int i = 0; i < F->ParamCount; ++i) {
    TExVariable* v = F->LocalVars->AddLocalVariable(F->Params[i].Name, F->Params[i].ParamType);
    v->fDataClass = F->Params[i].ParamClass;
  }
  if (F->ResultType) F->LocalVars->AddLocalVariable(u"result", F->ResultType)->fDataClass = F->ResultClass;
  if (IsReserved(t, rtVar)) ParseLocalVarSection(F);
  t->NextNonSpace();  // begin
  F->ReplaceBody(nullptr);
  auto body = std::make_unique<TScriptStatementSequence>(this, nullptr);
  TScriptFunc* savedLocal = LocalFunc;
  LocalFunc = F;
  try {
    body->Parse();
  } catch (...) {
    LocalFunc = savedLocal;
    throw;
  }
  LocalFunc = savedLocal;
  F->ReplaceBody(body.release());
  if (!IsReserved(t, rtEnd)) t->ErrorFmt(SEndExpected, {t->TokenText()});
  if (!Anonymous) {
    NextTokenExpect({ttDelimiter}, SSemicolonExpected, true);
    t->NextNonSpace();
  }
  FLocalProcList.push_back(F);
  return finish();
}

}  // namespace ht
