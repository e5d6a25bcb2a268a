#include "htscriptparse/statements.h"

#include <algorithm>

#include "base/variant.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/enumerators.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/quickops.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/scriptvalues.h"
#include "htscriptparse/tokenizer.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TScriptStatement, TObject)

TScriptStatement::TScriptStatement(TScriptStatementType AStatementType, THtScriptParser* AParser,
                                   TScriptStatement* AParent)
    : fParser(AParser), fParent(AParent), SType(AStatementType) {}

TScriptStatement::~TScriptStatement() = default;

TScriptExitResult TScriptStatement::Run() { return erExit; }

void TScriptStatement::Calc(TExVariable*) {}

void TScriptStatement::GetStatementsAndExpressions(THtObjectList&, bool) {}

bool TScriptStatement::FindExpression(int ScriptPos, TScriptExpression*& Ex, int& ItemIndex) {
  // Depth first without recursion: a statement's items are walked before
  // the items that follow it.
  bool found = false;
  THtObjectList items(false);
  GetStatementsAndExpressions(items, true);
  for (int i = 0; i < items.Count(); ++i) {
    auto* e = ObjectAs<TScriptExpression>(items[i]);
    if (!e) continue;
    for (int k = 0; k < e->ItemsCount(); ++k) {
      const TPoint& p = e->GetItem(k)->ScriptPos;
      if (p.X <= ScriptPos && ScriptPos <= p.Y) {
        Ex = e;
        ItemIndex = k;
        found = true;
        break;
      }
    }
  }
  return found;
}

void TScriptStatement::Advance() { fParser->Tokenizer->NextNonSpace(); }

void TScriptStatement::TakePosition() {
  const TScriptTokenizer* t = fParser->Tokenizer;
  StartPos = t->Token.StartPos;
  Line = t->Token.Line;
}

bool TScriptStatement::CurrentIsDelimiter() const {
  const TScriptTokenizer* t = fParser->Tokenizer;
  return !t->Empty && t->Token.TokenType == ttDelimiter;
}

std::unique_ptr<TScriptStatement> TScriptStatement::ParseSub() {
  return std::unique_ptr<TScriptStatement>(fParser->ParseStatement(this));
}

namespace {

void AddItem(THtObjectList& L, bool Recursive, TObject* O) {
  if (!O) return;
  L.Add(O);
  if (Recursive)
    if (auto* st = ObjectAs<TScriptStatement>(O)) st->GetStatementsAndExpressions(L, true);
}

void CompileItem(TScriptExpression* E) {
  if (E) E->Compile();
}
void CompileItem(TScriptStatement* S) {
  if (S) S->Compile();
}

TScriptExitResult RunItem(TScriptStatement* S) {
  if (!S) return erNormal;
  TStatementNestingGuard nesting(S->fParser);
  return S->Run();
}

// The truth of a condition by Calc: apart, so that the quick way inlined
// into the loops holds no Variant.
[[gnu::noinline]] bool CalcCondition(TScriptExpression* E) { return VarTruth(E->Calc()); }

// The truth of a condition, by its quick form where it has one and no
// debugger has to stop (Calc's own steps before it have no effect then).
[[gnu::always_inline]] inline bool ConditionHolds(THtScriptParser* P, TScriptExpression* E) {
  uint16_t t;
  uint64_t b;
  if (!E->fQuick.empty() && !P->QuickOff() &&
      TScriptExpression::QuickValue(E->fQuick, t, b) && t == varBoolean) {
    P->CurrentExpression = E;
    P->fDebugLastExecutedPos = E->ScriptPos;
    return b != 0;
  }
  return CalcCondition(E);
}

// A loop goes on after erNormal and erContinue.
bool LoopGoesOn(TScriptExitResult R) { return R == erNormal || R == erContinue; }
// What a loop returns: break and continue end with it.
TScriptExitResult LoopResult(TScriptExitResult R) { return R == erBreak || R == erContinue ? erNormal : R; }

}  // namespace

bool TScriptStatement::CurrentIs(int R) const {
  const TScriptTokenizer* t = fParser->Tokenizer;
  return !t->Empty && t->Token.TokenType == ttReserved && t->Token.ReservedType == R;
}

std::unique_ptr<TScriptExpression> TScriptStatement::ParseExpr() {
  auto e = std::make_unique<TScriptExpression>(fParser);
  e->ParseExpression(fParser);
  return e;
}

// --- inline if -----------------------------------------------------------------

TTernaryStatement::TTernaryStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stIf, AParser, AParent) {}

TTernaryStatement::~TTernaryStatement() = default;

void TTernaryStatement::Parse() {
  TScriptTokenizer* t = fParser->Tokenizer;
  TakePosition();
  Advance();
  Condition = ParseExpr();
  if (!CurrentIs(rtThen)) t->Error(SThenExpected);
  Advance();
  StThen = ParseExpr();
  if (!CurrentIs(rtElse)) t->Error(SElseExpected);
  Advance();
  StElse = ParseExpr();
}

void TTernaryStatement::Calc(TExVariable* Res) {
  const bool c = VarTruth(Condition->Calc());
  Res->SetValue(c ? StThen->Calc() : StElse->Calc());
}

void TTernaryStatement::GetStatementsAndExpressions(THtObjectList& L, bool) {
  for (auto* e : {Condition.get(), StThen.get(), StElse.get()})
    if (e) L.Add(e);
}

void TTernaryStatement::Compile() {
  Condition->Compile();
  StThen->Compile();
  StElse->Compile();
}

// --- inline case -----------------------------------------------------------------

TExCaseStatement::TExCaseStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stCase, AParser, AParent) {}

TExCaseStatement::~TExCaseStatement() = default;

void TExCaseStatement::Parse() {
  TScriptTokenizer* t = fParser->Tokenizer;
  TakePosition();
  Advance();
  Selector = ParseExpr();
  if (!CurrentIs(rtOf)) t->Error(SOfExpected);
  Advance();
  // Every pass reads at least one token, so broken input cannot hold the
  // loop on one place.
  while (!t->Empty && !CurrentIs(rtEnd)) {
    if (CurrentIs(rtElse)) {
      Advance();
      ElseItem = ParseExpr();
      continue;
    }
    auto value = ParseExpr();
    if (value->Empty()) t->Error(SExpressionExpected);
    if (t->Empty || t->Token.TokenType != ttTypePref) t->Error(SColonExpected);
    Advance();
    auto result = ParseExpr();
    if (result->Empty()) t->Error(SExpressionExpected);
    Cases.emplace_back(std::move(value), std::move(result));
  }
  Advance();
}

void TExCaseStatement::Calc(TExVariable* Res) {
  const Variant sel = Selector->Calc();
  for (auto& c : Cases)
    if (VarEquals(c.first->Calc(), sel)) {
      Res->SetValue(c.second->Calc());
      return;
    }
  if (ElseItem) Res->SetValue(ElseItem->Calc());
}

void TExCaseStatement::GetStatementsAndExpressions(THtObjectList& L, bool) {
  if (Selector) L.Add(Selector.get());
  for (auto& c : Cases) {
    L.Add(c.first.get());
    L.Add(c.second.get());
  }
  if (ElseItem) L.Add(ElseItem.get());
}

void TExCaseStatement::Compile() {
  Selector->Compile();
  for (auto& c : Cases) {
    c.first->Compile();
    c.second->Compile();
  }
  if (ElseItem) ElseItem->Compile();
}

// --- sequence -------------------------------------------------------------------

TScriptStatementSequence::TScriptStatementSequence(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stSequence, AParser, AParent) {}

TScriptStatementSequence::~TScriptStatementSequence() = default;

void TScriptStatementSequence::Parse() {
  TScriptTokenizer* t = fParser->Tokenizer;
  TakePosition();
  while (!t->Empty) {
    if (CurrentIs(rtEnd) || CurrentIs(rtExcept) || CurrentIs(rtFinally) || CurrentIs(rtUntil)) break;
    const int before = t->SP ? t->Position() : 0;
    if (auto st = ParseSub()) List.push_back(std::move(st));
    if (t->Empty) break;
    if (CurrentIsDelimiter() || t->Token.TokenType == ttComment || t->Token.TokenType == ttSpace) {
      Advance();
    } else if (t->Position() == before && !(CurrentIs(rtEnd) || CurrentIs(rtExcept) ||
                                           CurrentIs(rtFinally) || CurrentIs(rtUntil))) {
      // A statement that read nothing (tolerant mode after an error):
      // step over the token so that parsing cannot stall.
      Advance();
    }
  }
  EndPos = (t->Empty ? t->Position() : t->Token.StartPos) - 1;
}

TScriptExitResult TScriptStatementSequence::Run() {
  // Holds only looks the first time: after that the state says it all.
  if (fQuickBody.State == 1 || (fQuickBody.State == 0 && fQuickBody.Holds(this))) {
    fQuickBody.Run(fParser);
    return erNormal;
  }
  TStatementNestingGuard nesting(fParser);
  for (auto& st : List) {
    const TScriptExitResult r = st->Run();
    if (r != erNormal) return r;
    if (fParser->Halted()) return erNormal;
  }
  return erNormal;
}

void TScriptStatementSequence::Compile() {
  for (auto& st : List) st->Compile();
}

void TScriptStatementSequence::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  for (auto& st : List) AddItem(L, Recursive, st.get());
}

// --- assignment and call ----------------------------------------------------------

TAssignStatement::TAssignStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stAssign, AParser, AParent) {}

TAssignStatement::~TAssignStatement() = default;

void TAssignStatement::Parse() {
  TScriptTokenizer* t = fParser->Tokenizer;
  TakePosition();
  Left = ParseExpr();
  if (t->Empty || t->Token.TokenType != ttAssign) return;
  // The tokenizer names "+=" "+", and so on; ":=" has no sign.
  const Char op = t->Token.Name.empty() ? u':' : t->Token.Name[0];
  Operation = op == u'+' ? eoPlus : op == u'-' ? eoMinus : op == u'*' ? eoMul : eoNone;
  Advance();
  Right = ParseExpr();
  if (!t->Empty && t->Token.TokenType != ttReserved && t->Token.TokenType != ttDelimiter &&
      t->Token.TokenType != ttComment && t->Token.TokenType != ttSpace)
    t->ErrorToken(SSemicolonExpectedFound);
}

TScriptExitResult TAssignStatement::Run() {
  if (fQuickState != 2) {
    if (fQuickState == 0) FindQuickForm();
    if (fQuickState == 1 ? RunQuick() : fQuickState == 3 && RunCallQuick()) return erNormal;
  }
  return RunGeneral();
}

TScriptExitResult TAssignStatement::RunGeneral() {
  if (!Right) {
    Left->fValueUnused = true;
    Variant unused;
    if (!Left->SingleCallValue(unused)) Left->Calc();
    return erNormal;
  }
  if (fAppendState == 0 && Left->fCompiled && Right->fCompiled) FindAppendTarget();
  if (fAppendText) {
    // What Calc does before its items when no debugger has to stop, then
    // the append it would make.
    THtScriptParser* p = fParser;
    if (!p->QuickOff()) {
      p->CurrentExpression = Right.get();
      CheckScriptStack(p);
      p->fDebugLastExecutedPos = Right->ScriptPos;
      if (TScriptExpression::AppendInPlace(Left->FItems[0].Variable, StringView(*fAppendText))) return erNormal;
    }
  }
  Variant value = Right->Calc();
  if (Right->fAppended) return erNormal;
  if (fAppendState == 1 && Operation == eoPlus &&
      TScriptExpression::AppendInPlace(Left->FItems[0].Variable, value))
    return erNormal;
  return StoreGeneral(value);
}

TScriptExitResult TAssignStatement::StoreGeneral(Variant& Value) {
  Left->fIsAssign = true;
  Left->fAssignOperation = static_cast<TExOperation>(Operation);
  if (Left->AssignToVariable(Value)) return erNormal;
  Left->AssignVar = std::move(Value);
  const int lastPos = fParser->fDebugLastExecutedPos;
  Left->Calc();
  fParser->fDebugLastExecutedPos = lastPos;
  return erNormal;
}

namespace {

// The change of the run-stack depth an item makes; false for items whose
// effect is not plain (member calls and the like).
bool ItemDepthChange(const TExItem& It, int& Change) {
  switch (It.ItemType) {
    case xtString: case xtInteger: case xtInt64: case xtFloat: case xtBoolean: case xtVar: case xtClass:
    case xtProcRef: case xtStatement:
      Change = 1;
      return true;
    case xtOperation:
      Change = It.Operation == eoNot || It.Operation == eoUnarMinus || It.Operation == eoRef ||
                       It.Operation == eoAddress
                   ? 0
                   : -1;
      return true;
    case xtFunction:
      if (It.FuncType != ftFunction) return false;
      Change = 1 - std::max(It.ParamCount, 0);
      return true;
    default: return false;
  }
}

}  // namespace

void TAssignStatement::FindAppendTarget() {
  // "s += x" on a plain variable, or "s := s + <one value>" where the last
  // "+" takes s itself as its left side: both may append to s in place.
  fAppendState = 2;
  if (Left->FItems.size() != 1 || Left->FItems[0].ItemType != xtVar || !Left->FItems[0].Variable) return;
  TExVariable* target = Left->FItems[0].Variable;
  const std::vector<TExItem>& r = Right->FItems;
  auto text = [](const TExItem& It) { return It.ItemType == xtString ? It.StringValue.get() : nullptr; };
  if (Operation == eoPlus) {
    fAppendState = 1;
    if (r.size() == 1) fAppendText = text(r[0]);
    return;
  }
  if (Operation != eoNone) return;
  if (r.size() < 3 || r.front().ItemType != xtVar || r.front().Variable != target) return;
  if (r.back().ItemType != xtOperation || r.back().Operation != eoPlus) return;
  int depth = 1;
  for (size_t i = 1; i + 1 < r.size(); ++i) {
    int change = 0;
    if (!ItemDepthChange(r[i], change)) return;
    depth += change;
    // Below 2 the target's entry itself was taken by an operation.
    if (depth < 2) return;
  }
  if (depth != 2) return;
  Right->fAppendTarget = target;
  fAppendState = 1;
  if (r.size() == 3) fAppendText = text(r[1]);
}

bool TAssignStatement::RunCallQuick() {
  THtScriptParser* p = fParser;
  if (p->QuickOff()) return false;
  Variant value;
  if (!Right->SingleCallValue(value, true)) value = Right->Calc();
  StoreCallValue(value);
  return true;
}

void TAssignStatement::StoreCalled(Variant& Value) { StoreCallValue(Value); }

[[gnu::always_inline]] inline void TAssignStatement::StoreCallValue(Variant& Value) {
  const uint16_t t = Value.VarType();
  // A halted engine stores nothing: the general store sees to that.
  if ((t == varInteger || t == varDouble || t == varBoolean) && !fParser->Halted() && StoresAsIs(fQuickTarget, t)) {
    fParser->CurrentExpression = Left.get();
    fQuickTarget->FValue.SetScalar(t, Value.Bits());
  } else {
    StoreGeneral(Value);
  }
}

// The runs of quick statements, one per shape, chosen once when the form
// is found: the statements numeric loops and sorts are made of ("v := x op
// y", "a[i] := x", "v := a[i]", "a[i] := b[j]") decide nothing about their
// shape per run. A shape's run hands values of other kinds to Any, the run
// of every shape. Each shape has a run without Hooks for a clear pass of a
// quick body (TQuickBody::Clear): no debugger stop, no halt and no host
// hooks on the body's variables, checked once for the pass.
struct TQuickStore {
  using TRun = bool (*)(TAssignStatement&);

  // A debugger that may stop does so at the right side, and a halted
  // engine evaluates nothing: both take the general way.
  template <bool Hooks = true>
  [[gnu::always_inline]] static bool Free(THtScriptParser* P) {
    if constexpr (!Hooks) return true;
    return !P->QuickOff();
  }
  [[gnu::always_inline]] static void Store(TAssignStatement& S, Variant& Slot, uint16_t T, uint64_t B) {
    S.fParser->CurrentExpression = S.Right.get();
    S.fParser->fDebugLastExecutedPos = S.Right->ScriptPos;
    Slot.SetScalar(T, B);
  }
  // Store into Slot, an element of the array A (QuickElementSlot's).
  [[gnu::always_inline]] static void StoreElement(TAssignStatement& S, const Variant& A, Variant& Slot, uint16_t T,
                                                  uint64_t B) {
    S.fParser->CurrentExpression = S.Right.get();
    S.fParser->fDebugLastExecutedPos = S.Right->ScriptPos;
    // An array of the value's own kind holds no payload to release.
    if ((A.VarType() & varTypeMask) == T)
      Slot.OverwriteScalar(T, B);
    else
      Slot.SetScalar(T, B);
  }

  // Out of line: inlined into the shapes' runs it would cost them the
  // registers it needs.
  [[gnu::noinline]] static bool Any(TAssignStatement& S);

  // "v := x op y", x and y a variable or a constant as the shape says.
  template <bool LVar, bool RVar, TExOperation Op, bool Hooks>
  static bool Binary(TAssignStatement& S) {
    if (!Free<Hooks>(S.fParser)) return false;
    const TQuickItem* q = S.Right->fQuick.data();
    TQuickEntry a, b;
    if (!LeafOf<LVar, Hooks>(q[0], a) || !LeafOf<RVar, Hooks>(q[1], b) || a.Type != varInteger ||
        b.Type != varInteger ||
        a.Array || b.Array)
      return Any(S);
    uint16_t t;
    uint64_t bits;
    if (!IntegerOp<Op>(static_cast<int32_t>(a.Bits), static_cast<int32_t>(b.Bits), t, bits)) return false;
    TExVariable* v = S.fQuickTarget;
    if (!StoresAsIs<Hooks>(v, t)) return false;
    Store(S, v->FValue, t, bits);
    return true;
  }

  // "v := x", x a variable or a constant as the shape says: a function's
  // "result := n" among them.
  template <bool RVar, bool Hooks>
  static bool Copy(TAssignStatement& S) {
    if (!Free<Hooks>(S.fParser)) return false;
    TQuickEntry a;
    if (!LeafOf<RVar, Hooks>(S.Right->fQuick[0], a) || a.Array) return false;
    TExVariable* v = S.fQuickTarget;
    if (!StoresAsIs<Hooks>(v, a.Type)) return false;
    Store(S, v->FValue, a.Type, a.Bits);
    return true;
  }

  // "a[i] := x", or with FromElement "a[i] := b[j]" (a swap's middle step);
  // i, and x or j, a variable or a constant as the shape says.
  template <bool IVar, bool RVar, bool FromElement, bool Hooks>
  static bool Element(TAssignStatement& S) {
    if (!Free<Hooks>(S.fParser)) return false;
    const TQuickItem* q = S.Right->fQuick.data();
    TQuickEntry x, i;
    if constexpr (FromElement) {
      TQuickEntry j;
      if (!QuickLeaf<Hooks>(q[0], x) || !LeafOf<RVar, Hooks>(q[1], j) || !QuickIndex(x, j)) return false;
    } else {
      if (!LeafOf<RVar, Hooks>(q[0], x) || x.Array) return false;
    }
    if (!LeafOf<IVar, Hooks>(S.fQuickIndex[0], i) || i.Type != varInteger) return false;
    TExVariable* v = S.fQuickTarget;
    if (Hooks && v->HasGetHook()) return false;
    // The variable owns its array, so its element may be written in place.
    Variant* item = QuickElementSlot(v->FValue, static_cast<int32_t>(i.Bits), x.Type);
    if (!item) return false;
    StoreElement(S, v->FValue, *item, x.Type, x.Bits);
    return true;
  }

  // "v := a[i]", i a variable or a constant as the shape says.
  template <bool IVar, bool Hooks>
  static bool Load(TAssignStatement& S) {
    if (!Free<Hooks>(S.fParser)) return false;
    const TQuickItem* q = S.Right->fQuick.data();
    TQuickEntry a, i;
    if (!QuickLeaf<Hooks>(q[0], a) || !LeafOf<IVar, Hooks>(q[1], i) || !QuickIndex(a, i)) return false;
    TExVariable* v = S.fQuickTarget;
    if (!StoresAsIs<Hooks>(v, a.Type)) return false;
    Store(S, v->FValue, a.Type, a.Bits);
    return true;
  }

  template <bool LVar, bool RVar, bool Hooks>
  static TRun BinaryOf(TExOperation Op) {
    switch (Op) {
#define HT_QUICK_OP(O) \
  case O: return &Binary<LVar, RVar, O, Hooks>;
      HT_QUICK_OPS(HT_QUICK_OP)
#undef HT_QUICK_OP
      default: return &Any;
    }
  }

  // The run for the statement's shape.
  template <bool Hooks>
  static TRun Of(const TAssignStatement& S) {
    const std::vector<TQuickItem>& r = S.Right->fQuick;
    auto isVar = [](const TQuickItem& x) { return x.Kind == TQuickItem::qkVar; };
    auto leaf = [](const TQuickItem& x) { return x.Kind == TQuickItem::qkVar || x.Kind == TQuickItem::qkConst; };
    // "a[i]" on the right: the array a variable, the index a leaf.
    const bool element = r.size() == 3 && isVar(r[0]) && leaf(r[1]) && r[2].Kind == TQuickItem::qkIndex;
    if (S.fQuickIndex.empty()) {
      if (S.Operation == eoNone && element) return isVar(r[1]) ? &Load<true, Hooks> : &Load<false, Hooks>;
      if (S.Operation == eoNone && r.size() == 1 && leaf(r[0]))
        return isVar(r[0]) ? &Copy<true, Hooks> : &Copy<false, Hooks>;
      if (S.Operation != eoNone || r.size() != 3 || !leaf(r[0]) || !leaf(r[1]) || r[2].Kind != TQuickItem::qkBinary)
        return &Any;
      const TExOperation op = r[2].Operation;
      return isVar(r[0]) ? (isVar(r[1]) ? BinaryOf<true, true, Hooks>(op) : BinaryOf<true, false, Hooks>(op))
                         : (isVar(r[1]) ? BinaryOf<false, true, Hooks>(op) : BinaryOf<false, false, Hooks>(op));
    }
    if (S.fQuickIndex.size() != 1 || !leaf(S.fQuickIndex[0])) return &Any;
    const bool i = isVar(S.fQuickIndex[0]);
    if (element)
      return isVar(r[1]) ? (i ? &Element<true, true, true, Hooks> : &Element<false, true, true, Hooks>)
                         : (i ? &Element<true, false, true, Hooks> : &Element<false, false, true, Hooks>);
    if (r.size() != 1 || !leaf(r[0])) return &Any;
    return isVar(r[0]) ? (i ? &Element<true, true, false, Hooks> : &Element<false, true, false, Hooks>)
                       : (i ? &Element<true, false, false, Hooks> : &Element<false, false, false, Hooks>);
  }
};

bool TAssignStatement::HasQuickForm() {
  if (fQuickState == 0) FindQuickForm();
  return fQuickState == 1;
}

void TAssignStatement::FindQuickForm() {
  fQuickState = 2;
  if (!Right) return;
  // Compiled here as the first run would: the right side before anything
  // else, the target only where the right side has no effect of its own.
  if (!Right->fCompiled) Right->Compile();
  const bool calls = Right->fQuick.empty() && !Right->fCallForm.empty();
  if (Right->fQuick.empty() && !calls) return;
  if (!Left->fCompiled) {
    Left->fIsAssign = true;
    Left->fAssignOperation = static_cast<TExOperation>(Operation);
    Left->Compile();
  }
  const std::vector<TExItem>& l = Left->FItems;
  if (l.empty() || l.front().ItemType != xtVar || !l.front().Variable) return;
  if (calls) {
    // A plain "v := e" whose last "+" does not append to v.
    if (l.size() != 1 || Operation != eoNone) return;
    if (fAppendState == 0) FindAppendTarget();
    if (fAppendState == 1 || Right->fAppendTarget) return;
    fQuickTarget = l.front().Variable;
    fQuickState = 3;
    return;
  }
  if (l.size() == 1) {
    if (Operation != eoNone && Operation != eoPlus && Operation != eoMinus) return;
  } else {
    // "a[i] := e": the array's variable, the index, the element store.
    const TExItem& last = l.back();
    if (Operation != eoNone || last.ItemType != xtFunction || last.ParamCount != 1 || !last.MethodName ||
        *last.MethodName != u"[" ||
        !TScriptExpression::QuickFormOf(l.data() + 1, l.size() - 2, fQuickIndex))
      return;
  }
  fQuickTarget = l.front().Variable;
  fQuickRun = TQuickStore::Of<true>(*this);
  fQuickRunClear = TQuickStore::Of<false>(*this);
  fQuickState = 1;
}

bool TQuickStore::Any(TAssignStatement& S) {
  THtScriptParser* p = S.fParser;
  if (!Free(p)) return false;
  uint16_t t;
  uint64_t b;
  if (!TScriptExpression::QuickValue(S.Right->fQuick, t, b)) return false;
  TExVariable* v = S.fQuickTarget;
  Variant* slot;
  const uint8_t Operation = S.Operation;
  if (S.fQuickIndex.empty()) {
    if (Operation != eoNone) {
      // "v += e" and "v -= e" on two Integers (within Integer) or two Doubles.
      if (v->HasGetHook() || v->FValue.VarType() != t) return false;
      const bool plus = Operation == eoPlus;
      if (t == varInteger) {
        const int64_t x = static_cast<int32_t>(v->FValue.Bits()), y = static_cast<int32_t>(b);
        const int64_t r = plus ? x + y : x - y;
        if (r < INT32_MIN || r > INT32_MAX) return false;
        b = static_cast<uint64_t>(r);
      } else if (t == varDouble) {
        const double x = v->FValue.VDouble(), y = __builtin_bit_cast(double, b);
        b = __builtin_bit_cast(uint64_t, plus ? x + y : x - y);
      } else {
        return false;
      }
    }
    if (!StoresAsIs(v, t)) return false;
    slot = &v->FValue;
  } else {
    // The element of the variable's own array, as the general store does
    // (no coercion, no write hook); an array that converts what it stores
    // takes the general way.
    if (v->HasGetHook() || !v->FValue.IsArray()) return false;
    uint16_t it;
    uint64_t ib;
    if (!TScriptExpression::QuickValue(S.fQuickIndex, it, ib) || it != varInteger) return false;
    // The variable owns its array, so its element may be written in place.
    slot = QuickElementSlot(v->FValue, static_cast<int32_t>(ib), t);
    if (!slot) return false;
    StoreElement(S, v->FValue, *slot, t, b);
    return true;
  }
  Store(S, *slot, t, b);
  return true;
}

void TQuickBody::AddHook(const THtGetSetVarEvent* H) {
  const int n = std::min(fHookCount, kHooks);
  if (!H || std::find(fHooks, fHooks + n, H) != fHooks + n) return;
  if (fHookCount < kHooks) fHooks[fHookCount] = H;
  ++fHookCount;
}

void TQuickBody::AddHooks(const TExVariable* V) {
  if (!V || V->fIsTemp) return;
  AddHook(V->fOnGetVar);
  AddHook(V->fOnSetVar);
}

void TQuickBody::AddHooks(const std::vector<TQuickItem>& Form) {
  for (const TQuickItem& q : Form)
    if (q.Kind == TQuickItem::qkVar) AddHooks(q.Variable);
}

void TQuickBody::AddHooks(const TQuickBody& Inner) {
  if (Inner.fHookCount > kHooks) fHookCount = kHooks + 1;
  for (int k = 0; k < std::min(Inner.fHookCount, kHooks); ++k) AddHook(Inner.fHooks[k]);
}

bool TQuickBody::Holds(TScriptStatement* Body, TScriptExpression* Condition) {
  if (State == 0) {
    State = 2;
    if (!Body) return false;
    // A condition is compiled as its first evaluation would, now that its
    // variables are looked at: a while's before the body, an if's before
    // its branches.
    auto condition = [this](TScriptExpression* C) {
      if (!C->fCompiled) C->Compile();
      AddHooks(C->fQuick);
    };
    if (Condition) condition(Condition);
    auto quick = [this, &condition](TScriptStatement* S) {
      bool ok = false;
      if (auto* a = dynamic_cast<TAssignStatement*>(S)) {
        ok = a->HasQuickForm();
        if (ok) {
          AddHooks(a->Right->fQuick);
          AddHooks(a->fQuickIndex);
          AddHooks(a->fQuickTarget);
        }
      } else if (auto* f = dynamic_cast<TIfStatement*>(S)) {
        if (f->StThen || f->StElse) condition(f->Condition.get());
        ok = (f->StThen || f->StElse) && (!f->StThen || f->fQuickThen.Holds(f->StThen.get())) &&
             (!f->StElse || f->fQuickElse.Holds(f->StElse.get()));
        if (ok) {
          AddHooks(f->fQuickThen);
          AddHooks(f->fQuickElse);
        }
      } else if (auto* w = dynamic_cast<TWhileStatement*>(S)) {
        // Its passes look for themselves.
        ok = w->fQuickBody.Holds(w->Loop.get(), w->Condition.get());
      }
      if (ok) List.push_back(S);
      return ok;
    };
    if (auto* seq = dynamic_cast<TScriptStatementSequence*>(Body)) {
      for (auto& st : seq->List)
        if (!quick(st.get())) {
          List.clear();
          return false;
        }
    } else if (!quick(Body)) {
      return false;
    }
    State = List.empty() ? 2 : 1;
    if (List.size() == 1 && List[0]->SType == stAssign) Single = static_cast<TAssignStatement*>(List[0]);
    if (std::all_of(List.begin(), List.end(), [](TScriptStatement* S) { return S->SType == stAssign; }))
      for (TScriptStatement* st : List) fStores.push_back(static_cast<TAssignStatement*>(st));
  }
  return State == 1;
}

[[gnu::always_inline]] inline bool TQuickBody::Clear(THtScriptParser* P) const {
  if (P->QuickOff() || fHookCount > kHooks) return false;
  for (int k = 0; k < fHookCount; ++k)
    if (*fHooks[k]) return false;
  return true;
}

[[gnu::always_inline]] inline int TQuickBody::RunClear(THtScriptParser* P) {
  if (Single) return Single->RunQuickClear() ? 1 : RunList(P) ? 2 : 0;
  if (fStores.empty()) return RunClearList(P);
  // Stores only (a fill's "a[j] := x; j := j + k"): one after the other.
  const size_t n = fStores.size();
  for (size_t k = 0; k < n; ++k)
    if (!fStores[k]->RunQuickClear()) return RunList(P, k) ? 2 : 0;
  return 1;
}

[[gnu::always_inline]] inline bool TQuickBody::Run(THtScriptParser* P) {
  if (Clear(P)) return RunClear(P) != 0;
  if (Single && Single->RunQuick()) return !P->Halted();
  return RunList(P);
}

int TQuickBody::RunClearList(THtScriptParser* P) {
  // Until something may have called out: then the rest of the pass looks
  // for itself again.
  auto rest = [this, P](size_t From) { return RunList(P, From) ? 2 : 0; };
  const size_t n = List.size();
  for (size_t k = 0; k < n; ++k) {
    TScriptStatement* s = List[k];
    if (s->SType == stAssign) {
      if (static_cast<TAssignStatement*>(s)->RunQuickClear()) continue;
      return rest(k);
    }
    if (s->SType != stIf) return rest(k);  // a loop: its passes look for themselves
    auto* f = static_cast<TIfStatement*>(s);
    TScriptExpression* c = f->Condition.get();
    uint16_t t;
    uint64_t b;
    if (!TScriptExpression::QuickValueClear(c->fQuick, t, b) || t != varBoolean) return rest(k);
    P->CurrentExpression = c;
    P->fDebugLastExecutedPos = c->ScriptPos;
    TQuickBody& branch = b ? f->fQuickThen : f->fQuickElse;
    if (branch.State != 1) continue;
    const int r = branch.RunClear(P);
    if (r == 0) return 0;
    if (r == 2) return rest(k + 1);
  }
  return 1;
}

bool TQuickBody::RunList(THtScriptParser* P, size_t From) {
  // What the statements' own Run and the body's sequence do, less the
  // guards that statements which cannot call out or nest deeper need not.
  // A quick store calls out to nothing that could halt the engine: the look
  // for a halt follows only what may have called out.
  for (size_t k = From; k < List.size(); ++k) {
    TScriptStatement* s = List[k];
    switch (s->SType) {
      case stAssign: {
        auto* a = static_cast<TAssignStatement*>(s);
        if (a->RunQuick()) continue;
        TStatementNestingGuard nesting(P);
        a->RunGeneral();
        break;
      }
      case stIf: {
        // The condition may call out: it takes its own guards.
        auto* f = static_cast<TIfStatement*>(s);
        if (P->Halted()) return false;
        TQuickBody& branch = ConditionHolds(P, f->Condition.get()) ? f->fQuickThen : f->fQuickElse;
        if (branch.State == 1 && !branch.Run(P)) return false;
        break;
      }
      default: {
        // A while loop with such a body ends normally.
        TStatementNestingGuard nesting(P);
        s->Run();
        break;
      }
    }
    if (P->Halted()) return false;
  }
  return true;
}

void TAssignStatement::Compile() {
  THtTypeStackItem right, left;
  if (Right) Right->Compile(&right);
  // A call standing alone: its value is not read (the call form may then
  // take a procedure).
  if (!Right) Left->fValueUnused = true;
  if (Right) {
    Left->fIsAssign = true;
    Left->fAssignOperation = static_cast<TExOperation>(Operation);
  }
  Left->Compile(&left);
  if (!Right) return;
  // Classes the type check knows on both sides must fit.
  if (right.ClassType && left.ClassType && right.ClassType->ClassPtr && left.ClassType->ClassPtr &&
      !right.ClassType->ClassPtr->InheritsFrom(left.ClassType->ClassPtr)) {
    THtScriptUnit* unit = Left->ScriptUnit ? Left->ScriptUnit : fParser->MainUnit;
    if (unit)
      unit->AddWarning(Format(SIncompatibleTypes, {right.ClassType->Declaration, left.ClassType->Declaration}),
                       Left->Line, Left->ScriptPos, Left->ScriptEnd, swtWarning);
  }
  if (!Left->FItems.empty() && Left->FItems.back().ItemType == xtVar && Left->FItems.back().Variable && right.MetaObject)
    Left->FItems.back().Variable->FMetaObject = right.MetaObject;
}

void TAssignStatement::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  AddItem(L, Recursive, Left.get());
  AddItem(L, Recursive, Right.get());
}

// --- if --------------------------------------------------------------------------

TIfStatement::TIfStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stIf, AParser, AParent) {}

TIfStatement::~TIfStatement() = default;

void TIfStatement::Parse() {
  TScriptTokenizer* t = fParser->Tokenizer;
  TakePosition();
  Advance();
  Condition = ParseExpr();
  if (!CurrentIs(rtThen)) t->Error(SThenExpected);
  Advance();
  StThen = ParseSub();
  // A ";" ends the statement: an else after it is not part of it.
  if (CurrentIsDelimiter()) {
    Advance();
  } else if (CurrentIs(rtElse)) {
    Advance();
    StElse = ParseSub();
    if (CurrentIsDelimiter()) Advance();
  }
}

TScriptExitResult TIfStatement::Run() {
  if (fParser->Halted()) return erNormal;
  return ConditionHolds(fParser, Condition.get()) ? RunItem(StThen.get()) : RunItem(StElse.get());
}

void TIfStatement::Compile() {
  CompileItem(Condition.get());
  CompileItem(StThen.get());
  CompileItem(StElse.get());
}

void TIfStatement::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  AddItem(L, Recursive, Condition.get());
  AddItem(L, Recursive, StThen.get());
  AddItem(L, Recursive, StElse.get());
}

// --- case ------------------------------------------------------------------------

TCaseStatement::TCaseStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stCase, AParser, AParent) {}

TCaseStatement::~TCaseStatement() = default;

void TCaseStatement::Parse() {
  TScriptTokenizer* t = fParser->Tokenizer;
  TakePosition();
  Advance();
  Selector = ParseExpr();
  if (!CurrentIs(rtOf)) t->Error(SOfExpected);
  Advance();
  while (!t->Empty) {
    if (CurrentIs(rtElse)) {
      Advance();
      ElseItem = ParseSub();
      if (CurrentIsDelimiter()) Advance();
    } else if (t->Token.TokenType != ttReserved || t->Token.ReservedType == rtNone) {
      TCaseItem item;
      for (;;) {
        auto value = ParseExpr();
        if (value->Empty()) t->Error(SExpressionExpected);
        item.Values.push_back(std::move(value));
        if (t->Empty) break;
        if (t->Token.TokenType == ttParamdiv) {
          Advance();
          continue;
        }
        if (t->Token.TokenType == ttTypePref) {
          Advance();
          break;
        }
        t->Error(SColonExpected);
        Advance();
        if (t->Empty) break;
      }
      item.Statement = ParseSub();
      Cases.push_back(std::move(item));
      if (CurrentIsDelimiter()) Advance();
    } else if (!CurrentIs(rtEnd)) {
      // Another reserved word where a label should stand: reported and
      // stepped over, so that parsing cannot wait on it forever.
      t->ErrorFmt(SUnexpectedToken, {t->Token.Name});
      Advance();
    }
    if (CurrentIs(rtEnd)) break;
  }
  Advance();
}

TScriptExitResult TCaseStatement::Run() {
  const Variant sel = Selector->Calc();
  for (auto& c : Cases)
    for (auto& v : c.Values)
      if (VarEquals(v->Calc(), sel)) return RunItem(c.Statement.get());
  return RunItem(ElseItem.get());
}

void TCaseStatement::Compile() {
  CompileItem(Selector.get());
  for (auto& c : Cases) {
    for (auto& v : c.Values) v->Compile();
    CompileItem(c.Statement.get());
  }
  CompileItem(ElseItem.get());
}

void TCaseStatement::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  AddItem(L, Recursive, Selector.get());
  for (auto& c : Cases) {
    for (auto& v : c.Values) AddItem(L, Recursive, v.get());
    AddItem(L, Recursive, c.Statement.get());
  }
  AddItem(L, Recursive, ElseItem.get());
}

// --- for -------------------------------------------------------------------------

TForStatement::TForStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stFor, AParser, AParent) {}

TForStatement::~TForStatement() = default;

void TForStatement::Parse() {
  THtScriptParser* p = fParser;
  TScriptTokenizer* t = p->Tokenizer;
  TakePosition();
  if (CurrentIs(rtParallel)) {
    IsParallel = true;
    Advance();
  }
  Advance();  // for
  bool declare = false;
  if (CurrentIs(rtVar)) {
    declare = true;
    Advance();
  }
  if (t->Empty || t->Token.TokenType != ttVar) t->Error(SVariableExpected);
  const TScriptToken nameToken = t->Token;
  const String name = nameToken.Name;
  const bool required = p->fOptions.Contains(soRequireVarDeclaration);
  TScriptFunc* f = p->LocalFunc;
  if (f && f->LocalVars) {
    LoopVar = f->LocalVars->GetVariable(name, false);
    if (!LoopVar && declare) LoopVar = f->LocalVars->AddLocalVariable(name, 0);
    if (!LoopVar) LoopVar = p->FindVariable(name, false, false);
    if (!LoopVar && (declare || !required)) LoopVar = f->LocalVars->AddLocalVariable(name, 0);
  } else if (!name.empty()) {
    LoopVar = p->FindVariable(name, false, false);
    if (!LoopVar && (declare || !required)) LoopVar = p->Vars->AddVariable(name);
  }
  Advance();
  if (!LoopVar && !t->Empty && SameText(t->Token.Name, u"in") && !name.empty()) {
    LoopVar = p->FindVariable(name, false, false);
    if (!LoopVar && (declare || !required)) LoopVar = p->Vars->AddVariable(name);
  }
  if (!LoopVar) {
    // Reported with the loop variable as the current token.
    const TScriptToken current = t->Token;
    t->Token = nameToken;
    try {
      t->ErrorFmt(SVariableNotDeclared, {nameToken.OriginalName});
    } catch (...) {
      t->Token = current;
      throw;
    }
    t->Token = current;
    // Tolerant mode: the loop still needs a variable to write.
    LoopVar = p->Vars->GetVariable(name.empty() ? String(u"_") : name, true);
  }
  if (declare && !t->Empty && t->Token.TokenType == ttTypePref) {
    Advance();
    if (!t->Empty) LoopVar->fDataType = TypeNameToVarType(t->Token.Name);
    Advance();
  }
  if (!t->Empty && t->Token.TokenType == ttAssign) {
    if (declare) LoopVar->fDataType = varInteger;
    Advance();
    FromValue = ParseExpr();
    if (FromValue->IsConstant()) {
      ConstFromValue = VarInt32(FromValue->Calc());
      FromValue.reset();
    }
    if (CurrentIs(rtDownto))
      IsDownto = true;
    else if (!CurrentIs(rtTo))
      t->Error(SToExpected);
    Advance();
    ToValue = ParseExpr();
  } else {
    if (t->Empty || !SameText(t->Token.Name, u"in")) t->Error(SAssignExpected);
    Advance();
    FromValue = ParseExpr();
    IsIn = true;
    if (!t->Empty && SameText(t->Token.Name, u"index")) {
      Advance();
      if (t->Empty || t->Token.TokenType != ttVar) t->Error(SVariableExpected);
      const String iname = t->Empty ? String(u"_") : t->Token.Name;
      if (f && f->LocalVars) {
        IndexVar = f->LocalVars->GetVariable(iname, false);
        if (!IndexVar) IndexVar = f->LocalVars->AddLocalVariable(iname, 0);
      } else {
        IndexVar = p->FindVariable(iname, false, false);
        if (!IndexVar) IndexVar = p->Vars->AddVariable(iname);
      }
      IndexVar->fDataType = varInteger;
      Advance();
    }
  }
  if (!CurrentIs(rtDo)) t->Error(SDoExpected);
  Advance();
  Loop = ParseSub();
}

// Inlined into the loops of Run: one call less per turn.
[[gnu::always_inline]] inline bool TForStatement::Step(TScriptExitResult& R) {
  R = RunItem(Loop.get());
  return LoopGoesOn(R) && !fParser->Halted();
}

TScriptExitResult TForStatement::Run() {
  if (IsIn) return RunIn();
  const int from = FromValue ? VarInt32(FromValue->Calc()) : ConstFromValue;
  const int to = VarInt32(ToValue->Calc());
  TScriptExitResult r = erNormal;
  if (IsParallel) {
    // The engine's variables and expressions cannot be shared between
    // threads: the values run in order on the calling thread.
    const int64_t lo = std::min(from, to), hi = std::max(from, to);
    for (int64_t i = lo; i <= hi; ++i) {
      LoopVar->FValue = Variant(static_cast<int32_t>(i));
      if (!Step(r)) break;
    }
  } else if (!IsDownto) {
    if (to < from) return erNormal;
    LoopVar->FValue = Variant(from);
    const int64_t count = static_cast<int64_t>(to) - from + 1;
    const bool quick = fQuickBody.Holds(Loop.get());
    // Passes that stay clear leave the next one clear: only a call out
    // could set a hook, and a halt or a debugger's stop (which may come
    // from another thread) is looked for after every pass.
    bool clear = quick && fQuickBody.Clear(fParser);
    for (int64_t i = 0; i < count; ++i) {
      if (clear) {
        const int c = fQuickBody.RunClear(fParser);
        if (c == 0) break;
        clear = c == 1;
        if (fParser->QuickOff()) {
          if (fParser->Halted()) break;
          clear = false;
        }
      } else if (quick ? !fQuickBody.Run(fParser) : !Step(r)) {
        break;
      }
      // The body may have stored anything into the loop variable.
      Variant& lv = LoopVar->FValue;
      if (lv.VarType() == varInteger)
        lv.SetScalar(varInteger, static_cast<uint64_t>(static_cast<int64_t>(
                                     Wrap32(static_cast<int64_t>(static_cast<int32_t>(lv.Bits())) + 1))));
      else
        lv = Variant(static_cast<int32_t>(static_cast<int64_t>(VarInt32(lv)) + 1));
    }
  } else {
    if (to > from) return erNormal;
    const bool quick = fQuickBody.Holds(Loop.get());
    for (int64_t i = from; i >= to; --i) {
      LoopVar->FValue = Variant(static_cast<int32_t>(i));
      if (quick ? !fQuickBody.Run(fParser) : !Step(r)) break;
    }
  }
  return LoopResult(r);
}

TScriptExitResult TForStatement::RunIn() {
  const Variant v = FromValue->Calc();
  TScriptExitResult r = erNormal;
  const uint16_t vt = v.VarType();
  if (v.IsArray()) {
    const int lo = v.ArrayLowBound(), hi = v.ArrayHighBound();
    for (int i = lo; i <= hi; ++i) {
      // v is the value evaluated once: the body's changes to the
      // array's variable do not reach the loop.
      LoopVar->FValue = v.ArrayItem(i);
      if (IndexVar) IndexVar->FValue = Variant(i);
      if (!Step(r)) break;
    }
  } else if (vt == varObject) {
    TObject* o = LiveObject(v);
    const TClass* ec = o ? fParser->FindEnumeratorClass(o) : nullptr;
    if (!ec) fParser->RaiseRuntimeErrorFmt(SNoEnumerator, {o ? String(o->ClassName()) : String(u"nil")});
    // Freed however the loop ends.
    TOwned<THtScriptEnumerator> en(static_cast<CHtScriptEnumerator>(ec)->Create(o));
    if (!en) fParser->RaiseRuntimeErrorFmt(SNoEnumerator, {String(o->ClassName())});
    for (int32_t i = 0; en->Next(); ++i) {
      en->GetCurrent(LoopVar->FValue);
      if (IndexVar) IndexVar->FValue = Variant(i);
      if (!Step(r)) break;
    }
  } else if (vt == varString || vt == varUString) {
    const String s = v.AsString();
    for (size_t i = 0; i < s.size(); ++i) {
      LoopVar->FValue = Variant(String(1, s[i]));
      if (IndexVar) IndexVar->FValue = Variant(static_cast<int32_t>(i + 1));
      if (!Step(r)) break;
    }
  } else {
    fParser->RaiseRuntimeErrorFmt(SNoEnumeratorSimple, {IntToStr(vt)});
  }
  return LoopResult(r);
}

void TForStatement::Compile() {
  CompileItem(FromValue.get());
  CompileItem(ToValue.get());
  CompileItem(Loop.get());
}

void TForStatement::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  AddItem(L, Recursive, FromValue.get());
  AddItem(L, Recursive, ToValue.get());
  AddItem(L, Recursive, Loop.get());
}

// --- while -----------------------------------------------------------------------

TWhileStatement::TWhileStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stWhile, AParser, AParent) {}

TWhileStatement::~TWhileStatement() = default;

void TWhileStatement::Parse() {
  TakePosition();
  Advance();
  Condition = ParseExpr();
  if (!CurrentIs(rtDo)) fParser->Tokenizer->Error(SDoExpected);
  Advance();
  Loop = ParseSub();
}

TScriptExitResult TWhileStatement::Run() {
  TScriptExitResult r = erNormal;
  if (fQuickBody.Holds(Loop.get(), Condition.get())) {
    THtScriptParser* p = fParser;
    TScriptExpression* c = Condition.get();
    // A clear pass takes the condition with the body, and leaves the next
    // one clear when nothing called out.
    bool clear = fQuickBody.Clear(p);
    for (;;) {
      uint16_t t;
      uint64_t b;
      if (clear && TScriptExpression::QuickValueClear(c->fQuick, t, b) && t == varBoolean) {
        p->CurrentExpression = c;
        p->fDebugLastExecutedPos = c->ScriptPos;
        if (!b) break;
        const int k = fQuickBody.RunClear(p);
        if (k == 0) break;
        clear = k == 1;
        if (p->QuickOff()) {
          if (p->Halted()) break;
          clear = false;
        }
        continue;
      }
      if (p->Halted() || !ConditionHolds(p, c) || !fQuickBody.Run(p)) break;
      clear = fQuickBody.Clear(p);
    }
    return erNormal;
  }
  while (!fParser->Halted() && ConditionHolds(fParser, Condition.get())) {
    r = RunItem(Loop.get());
    if (!LoopGoesOn(r)) break;
  }
  return LoopResult(r);
}

void TWhileStatement::Compile() {
  CompileItem(Condition.get());
  CompileItem(Loop.get());
}

void TWhileStatement::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  AddItem(L, Recursive, Condition.get());
  AddItem(L, Recursive, Loop.get());
}

// --- repeat ----------------------------------------------------------------------

TRepeatStatement::TRepeatStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stRepeat, AParser, AParent) {}

TRepeatStatement::~TRepeatStatement() = default;

void TRepeatStatement::Parse() {
  TakePosition();
  Advance();
  Loop = std::make_unique<TScriptStatementSequence>(fParser, this);
  Loop->Parse();
  if (!CurrentIs(rtUntil)) fParser->Tokenizer->Error(SUntilExpected);
  Advance();
  Condition = ParseExpr();
}

TScriptExitResult TRepeatStatement::Run() {
  TScriptExitResult r;
  do {
    r = RunItem(Loop.get());
    if (!LoopGoesOn(r) || fParser->Halted()) break;
  } while (!VarTruth(Condition->Calc()) && !fParser->Halted());
  return LoopResult(r);
}

void TRepeatStatement::Compile() {
  CompileItem(Loop.get());
  CompileItem(Condition.get());
}

void TRepeatStatement::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  AddItem(L, Recursive, Condition.get());
  AddItem(L, Recursive, Loop.get());
}

// --- break, continue, exit --------------------------------------------------------

TFlowControlStatement::TFlowControlStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stSequence, AParser, AParent) {}

TFlowControlStatement::~TFlowControlStatement() = default;

void TFlowControlStatement::Parse() {
  TScriptTokenizer* t = fParser->Tokenizer;
  TakePosition();
  if (CurrentIs(rtBreak))
    Kind = erBreak;
  else if (CurrentIs(rtContinue))
    Kind = erContinue;
  else if (CurrentIs(rtExit))
    Kind = erExit;
  else
    t->Error(SFlowControlExpected);
  if (t->ScriptUnit) t->ScriptUnit->AddCodeFlags(Line, static_cast<uint8_t>(4 << static_cast<int>(Kind)));
  Advance();
  if (Kind == erExit && !t->Empty && t->Token.TokenType == ttBracket) ExitExp = ParseExpr();
  EndPos = t->Token.EndPos;
}

TScriptExitResult TFlowControlStatement::Run() {
  if (ExitExp) {
    TExVariable* res = fParser->FindVariable(u"result", false, false);
    if (!res) throw EHtScriptException(SNoResultVariable);
    res->SetValue(ExitExp->Calc());
  }
  return Kind;
}

void TFlowControlStatement::Compile() {
  CompileItem(ExitExp.get());
  if (Kind != erBreak && Kind != erContinue) return;
  for (TScriptStatement* s = fParent; s; s = s->fParent)
    if (dynamic_cast<TForStatement*>(s) || dynamic_cast<TWhileStatement*>(s) ||
        dynamic_cast<TRepeatStatement*>(s))
      return;
  if (!fParser->TolerantMode) throw EParserError(SBreakOutsideLoop);
  if (THtScriptUnit* u = fParser->CurrentUnit()) u->AddWarning(SBreakOutsideLoop, Line, StartPos, EndPos, swtError);
}

void TFlowControlStatement::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  AddItem(L, Recursive, ExitExp.get());
}

// --- raise -----------------------------------------------------------------------

TRaiseStatement::TRaiseStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stRaise, AParser, AParent) {}

TRaiseStatement::~TRaiseStatement() = default;

void TRaiseStatement::Parse() {
  TakePosition();
  Advance();
  Ex = ParseExpr();
}

TScriptExitResult TRaiseStatement::Run() {
  if (Ex->Empty()) return erRaise;
  const Variant v = Ex->Calc();
  // An integer is no object here: a raise must not follow a made-up address.
  if (v.VarType() != varObject) throw EHtScriptException(SObjectInstanceExpected);
  TObject* o = VarToObject(v);
  auto* e = ObjectAs<Exception>(o);
  if (!e) throw EInvalidCast(SInvalidCast);
  // The copy travels; an object the script made is freed here.
  auto& own = fParser->ScriptExceptions;
  auto it = std::find(own.begin(), own.end(), e);
  if (it == own.end()) e->Throw();
  own.erase(it);
  std::unique_ptr<Exception> made(e);
  made->Throw();
  return erRaise;  // not reached: Throw raises
}

void TRaiseStatement::Compile() { CompileItem(Ex.get()); }

void TRaiseStatement::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  AddItem(L, Recursive, Ex.get());
}

// --- try -------------------------------------------------------------------------

TTryExceptStatement::TTryExceptStatement(THtScriptParser* AParser, TScriptStatement* AParent)
    : TScriptStatement(stTry, AParser, AParent) {}

TTryExceptStatement::~TTryExceptStatement() = default;

void TTryExceptStatement::Parse() {
  THtScriptParser* p = fParser;
  TScriptTokenizer* t = p->Tokenizer;
  TakePosition();
  Advance();
  StTry = std::make_unique<TScriptStatementSequence>(p, this);
  StTry->Parse();
  if (CurrentIs(rtFinally))
    IsFinally = true;
  else if (!CurrentIs(rtExcept))
    t->Error(SExceptOrFinallyExpected);
  Advance();
  if (!IsFinally && CurrentIs(rtOn)) {
    Advance();
    if (!t->Empty) ExceptVar = p->FindVariable(t->Token.OriginalName, true, true);
    Advance();
    if (t->Empty || t->Token.TokenType != ttTypePref) t->Error(SColonExpected);
    Advance();
    if (ExceptVar) {
      ExceptVar->fDataType = varObject;
      ExceptClass = t->Empty ? nullptr : p->FindScriptClass(t->Token.Name);
      ExceptVar->fDataClass = ExceptClass;
    }
    Advance();
    if (!CurrentIs(rtDo)) t->Error(SDoExpected);
    Advance();
  }
  StExcept = std::make_unique<TScriptStatementSequence>(p, this);
  StExcept->Parse();
  if (!CurrentIs(rtEnd)) t->ErrorFmt(SEndExpected, {t->TokenText()});
  Advance();
}

namespace {

void RecordException(THtScriptParser* P) {
  if (P->ExceptionLine == 0) P->ExceptionLine = P->CurrentLine();
  TScriptExpression::RecordExceptionStack(P);
}

}  // namespace

TScriptExitResult TTryExceptStatement::Run() {
  THtScriptParser* p = fParser;
  if (IsFinally) {
    TScriptExitResult r;
    try {
      r = RunItem(StTry.get());
    } catch (...) {
      RecordException(p);
      RunItem(StExcept.get());
      throw;
    }
    const TScriptExitResult f = RunItem(StExcept.get());
    if (r == erNormal && (f == erExit || f == erBreak || f == erRaise)) r = f;
    return r;
  }
  try {
    return RunItem(StTry.get());
  } catch (Exception& e) {
    // Only a C or a class derived from it enters "on E: C do"; a name that
    // is no registered class catches everything.
    if (ExceptClass && ExceptClass->ClassPtr && !e.InheritsFrom(ExceptClass->ClassPtr)) throw;
    RecordException(p);
    Exception* previous = p->ExceptionObject;
    p->ExceptionObject = &e;
    if (ExceptVar) ExceptVar->FValue = ObjectToVar(&e);
    TScriptExitResult r;
    try {
      r = RunItem(StExcept.get());
    } catch (...) {
      p->ExceptionObject = previous;
      if (ExceptVar) ExceptVar->FValue = Variant::Null();
      throw;
    }
    p->ExceptionObject = previous;
    if (ExceptVar) ExceptVar->FValue = Variant::Null();
    if (r == erRaise) throw;
    return r == erExit || r == erBreak ? r : erNormal;
  }
}

void TTryExceptStatement::Compile() {
  CompileItem(StTry.get());
  CompileItem(StExcept.get());
}

void TTryExceptStatement::GetStatementsAndExpressions(THtObjectList& L, bool Recursive) {
  AddItem(L, Recursive, StTry.get());
  AddItem(L, Recursive, StExcept.get());
}

}  // namespace ht
