// The statement tree. So far the base class and the two statements that
// live inside expressions: the inline if and the inline case.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "htutils/lists.h"

namespace ht {

class THtScriptParser;
class TScriptExpression;
class TExVariable;

HT_ENUM(TScriptStatementType, uint8_t, stSequence, stAssign, stIf, stFor, stWhile, stRepeat,
        stCase, stTry, stRaise)

HT_ENUM(TScriptExitResult, uint8_t, erNormal, erExit, erBreak, erContinue, erRaise)

class TScriptStatement : public TObject {
  HT_SIMPLE_CLASS(TScriptStatement)
 public:
  TScriptStatement(TScriptStatementType AStatementType, THtScriptParser* AParser,
                   TScriptStatement* AParent);
  ~TScriptStatement() override;
  TScriptStatement(const TScriptStatement&) = delete;
  TScriptStatement& operator=(const TScriptStatement&) = delete;

  // Reads the statement from the parser's current token on.
  virtual void Parse() = 0;
  // Inline statements are not run as statements: the base gives erExit.
  virtual TScriptExitResult Run();
  // The value of an inline statement, into Res.
  virtual void Calc(TExVariable* Res);
  virtual void Compile() = 0;
  // Appends the statement's own expressions and direct sub-statements that
  // are set; with Recursive each sub-statement's items follow it at once.
  virtual void GetStatementsAndExpressions(THtObjectList& L, bool Recursive);

  // The expression item whose source span holds ScriptPos; the last match
  // in depth-first source order wins.
  bool FindExpression(int ScriptPos, TScriptExpression*& Ex, int& ItemIndex);

  THtScriptParser* fParser;
  TScriptStatement* fParent;
  TScriptStatementType SType;
  int StartPos = 0;
  int EndPos = 0;
  int Line = 0;

 protected:
  // Moves to the next token that is neither blank nor comment.
  void Advance();
  // The current token is the reserved word R (and the text has not ended).
  bool CurrentIs(int R) const;
  // A new expression read from the current token on.
  std::unique_ptr<TScriptExpression> ParseExpr();
};

// "if c then a else b" inside an expression: only the chosen branch is
// evaluated.
class TTernaryStatement : public TScriptStatement {
 public:
  TTernaryStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TTernaryStatement() override;
  void Parse() override;
  void Calc(TExVariable* Res) override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;

  std::unique_ptr<TScriptExpression> Condition, StThen, StElse;
};

// "case s of v1: r1 ... else r end" inside an expression: the result of the
// first value equal to the selector; without a match and without else the
// target keeps its value.
class TExCaseStatement : public TScriptStatement {
 public:
  TExCaseStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TExCaseStatement() override;
  void Parse() override;
  void Calc(TExVariable* Res) override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;

  std::unique_ptr<TScriptExpression> Selector;
  std::vector<std::pair<std::unique_ptr<TScriptExpression>, std::unique_ptr<TScriptExpression>>> Cases;
  std::unique_ptr<TScriptExpression> ElseItem;
};

}  // namespace ht
