// The statement tree: sequences, assignments and calls, if and case, the
// loops, flow control, raise and try, and the inline if and case that live
// inside expressions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htutils/lists.h"

namespace ht {

class THtScriptParser;
class TScriptExpression;
class TExVariable;
class Variant;
class TScriptClass;
struct TQuickItem;
struct TQuickStore;
class TAssignStatement;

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
  // The statement as JavaScript: Offset is the indentation of its block,
  // ReturnVar the variable a bare exit returns.
  virtual String AsJScript(const String& Offset, const String& ReturnVar) const;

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
  // A nested statement through the engine's dispatcher (nil for none).
  std::unique_ptr<TScriptStatement> ParseSub();
  // Copies the current token's StartPos and Line.
  void TakePosition();
  bool CurrentIsDelimiter() const;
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
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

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
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  std::unique_ptr<TScriptExpression> Selector;
  std::vector<std::pair<std::unique_ptr<TScriptExpression>, std::unique_ptr<TScriptExpression>>> Cases;
  std::unique_ptr<TScriptExpression> ElseItem;
};

// The body of begin ... end, of try, except, finally and repeat.
// The statements of a loop's body or a block when every one runs without
// the statement machinery: an assignment with a quick form, an if whose
// branches are such bodies, or a while loop whose body is one. Found on the
// first run.
struct TQuickBody {
  std::vector<TScriptStatement*> List;
  // The body's one statement when it is an assignment (the commonest
  // inner loop): run without the walk over List.
  TAssignStatement* Single = nullptr;
  // The statements when every one is an assignment.
  std::vector<TAssignStatement*> fStores;
  uint8_t State = 0;  // 0 not looked yet, 1 quick, 2 not
  // Whether Body is such a body (filling List the first time); Condition is
  // a while loop's, read in every pass.
  bool Holds(TScriptStatement* Body, TScriptExpression* Condition = nullptr);
  // Whether a pass may start clear: no debugger stop, not halted, and none of
  // the host hooks of the variables the body (and Condition) reads or
  // writes set. Only a call out could change that, and quick forms call
  // nothing: the look is made once for the pass instead of per read.
  bool Clear(THtScriptParser* P) const;
  // One pass of the body; false when the engine was halted on the way.
  bool Run(THtScriptParser* P);
  // One pass that starts clear (Clear held): 0 halted on the way, 1 the
  // pass stayed clear, 2 something called out (the rest ran as Run does).
  int RunClear(THtScriptParser* P);

 private:
  // The statements from From on, each looking for itself.
  bool RunList(THtScriptParser* P, size_t From = 0);
  int RunClearList(THtScriptParser* P);
  void AddHook(const std::function<void(TExVariable*)>* H);
  void AddHooks(const TExVariable* V);
  void AddHooks(const std::vector<TQuickItem>& Form);
  void AddHooks(const TQuickBody& Inner);
  // The hook events of the scripts the body's variables belong to; more
  // than kHooks (variables of three scripts) and no pass is clear.
  static constexpr int kHooks = 4;
  const std::function<void(TExVariable*)>* fHooks[kHooks] = {};
  int fHookCount = 0;
};

class TScriptStatementSequence : public TScriptStatement {
 public:
  TScriptStatementSequence(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TScriptStatementSequence() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  std::vector<std::unique_ptr<TScriptStatement>> List;
  // The one statement of a block known not to run as a quick body: a
  // routine may run it in the block's place. Nil otherwise.
  TScriptStatement* LoneStatement() const {
    return fQuickBody.State == 2 && List.size() == 1 ? List[0].get() : nullptr;
  }

 private:
  // A routine's body or a block made of quick statements only (as
  // "result := a + 1") runs as a loop's body does.
  TQuickBody fQuickBody;
};

// "a := b", "a += b" ..., or a call standing alone (Right nil).
class TAssignStatement : public TScriptStatement {
 public:
  TAssignStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TAssignStatement() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  std::unique_ptr<TScriptExpression> Left, Right;
  uint8_t Operation = 0;  // TExOperation

  // Whether the statement has a quick form: a number or Boolean computed by
  // the right side's quick form and stored into a plain variable ("v := e",
  // "v += e", "v -= e") or into an element of a variable's array
  // ("a[i] := e"). Looked for once both sides are compiled.
  bool HasQuickForm();
  // Runs the statement by its quick form; false, with nothing done, where
  // the general way is needed (a debugger stop, a host hook, a halted engine,
  // values or slots of other kinds, an index out of bounds).
  bool RunQuick() { return fQuickRun(*this); }
  // The same in a clear pass of a quick body: no debugger stop, no halt, no
  // host hooks on the statement's variables.
  bool RunQuickClear() { return fQuickRunClear(*this); }
  // The statement the general way.
  TScriptExitResult RunGeneral();

 private:
  void FindAppendTarget();
  void FindQuickForm();
  // "v := e" where e calls script functions (its call form): the value is
  // computed as the general way does and a number or Boolean is stored
  // straight into v; false, with nothing done, where the general way is
  // needed before anything runs (a debugger stop, a halted engine).
  bool RunCallQuick();
  // The store of the general way, after the value.
  TScriptExitResult StoreGeneral(Variant& Value);
  // The store of RunCallQuick once the value is computed (StoreCallValue,
  // inlined into RunCallQuick).
  void StoreCalled(Variant& Value);
  void StoreCallValue(Variant& Value);
  uint8_t fAppendState = 0;  // 0 not looked yet, 1 may append in place, 2 never
  // "s := s + 'text'" or "s += 'text'": the text appended without the run
  // stack; null for other appends.
  const String* fAppendText = nullptr;
  // 0 not looked yet, 1 has a quick form, 2 none, 3 "v := e" by e's call form
  uint8_t fQuickState = 0;
  TExVariable* fQuickTarget = nullptr;  // the variable, or the array's variable
  std::vector<TQuickItem> fQuickIndex;  // the element's index; empty for a variable
  // The quick form's run, chosen for its shape when the form is found.
  friend struct TQuickStore;
  friend struct TQuickBody;
  friend class TFrameForm;
  bool (*fQuickRun)(TAssignStatement&) = nullptr;
  bool (*fQuickRunClear)(TAssignStatement&) = nullptr;
};

class TIfStatement : public TScriptStatement {
 public:
  TIfStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TIfStatement() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  std::unique_ptr<TScriptExpression> Condition;
  std::unique_ptr<TScriptStatement> StThen, StElse;

 private:
  friend struct TQuickBody;
  TQuickBody fQuickThen, fQuickElse;
};

struct TCaseItem {
  std::vector<std::unique_ptr<TScriptExpression>> Values;
  std::unique_ptr<TScriptStatement> Statement;
};

class TCaseStatement : public TScriptStatement {
 public:
  TCaseStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TCaseStatement() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  std::unique_ptr<TScriptExpression> Selector;
  std::vector<TCaseItem> Cases;
  std::unique_ptr<TScriptStatement> ElseItem;
};

// Counting loops (to, downto, parallel) and for ... in.
class TForStatement : public TScriptStatement {
 public:
  TForStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TForStatement() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  TExVariable* LoopVar = nullptr;
  TExVariable* IndexVar = nullptr;
  int ConstFromValue = 0;
  std::unique_ptr<TScriptExpression> FromValue, ToValue;
  bool IsIn = false;
  std::unique_ptr<TScriptStatement> Loop;
  bool IsDownto = false;
  bool IsParallel = false;

 private:
  TScriptExitResult RunIn();
  // Runs the body once; False when the loop must stop with R.
  bool Step(TScriptExitResult& R);
  TQuickBody fQuickBody;
};

class TWhileStatement : public TScriptStatement {
 public:
  TWhileStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TWhileStatement() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  std::unique_ptr<TScriptExpression> Condition;
  std::unique_ptr<TScriptStatement> Loop;

 private:
  friend struct TQuickBody;
  TQuickBody fQuickBody;
};

class TRepeatStatement : public TScriptStatement {
 public:
  TRepeatStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TRepeatStatement() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  std::unique_ptr<TScriptExpression> Condition;
  std::unique_ptr<TScriptStatement> Loop;
};

// break, continue and exit (with an optional result).
class TFlowControlStatement : public TScriptStatement {
 public:
  TFlowControlStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TFlowControlStatement() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  TScriptExitResult Kind = erExit;
  std::unique_ptr<TScriptExpression> ExitExp;
};

class TRaiseStatement : public TScriptStatement {
 public:
  TRaiseStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TRaiseStatement() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  std::unique_ptr<TScriptExpression> Ex;
};

class TTryExceptStatement : public TScriptStatement {
 public:
  TTryExceptStatement(THtScriptParser* AParser, TScriptStatement* AParent);
  ~TTryExceptStatement() override;
  void Parse() override;
  TScriptExitResult Run() override;
  void Compile() override;
  void GetStatementsAndExpressions(THtObjectList& L, bool Recursive) override;
  String AsJScript(const String& Offset, const String& ReturnVar) const override;

  bool IsFinally = false;
  std::unique_ptr<TScriptStatement> StTry, StExcept;
  TExVariable* ExceptVar = nullptr;
  // The class an "on E: C" clause names; nil catches every exception.
  TScriptClass* ExceptClass = nullptr;
};

}  // namespace ht
