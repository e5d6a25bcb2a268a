#include "htscriptparse/statements.h"

#include "base/variant.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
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
  StartPos = t->Token.StartPos;
  Line = t->Token.Line;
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
  const bool c = Condition->Calc().AsBoolean();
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
  StartPos = t->Token.StartPos;
  Line = t->Token.Line;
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

}  // namespace ht
