// An expression of the script language in postfix form, and its evaluation
// on a stack of variable slots.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/reflection.h"
#include "base/ustring.h"
#include "base/variant.h"
#include "htscriptparse/scriptfunc.h"
#include "htscriptparse/tokenizer.h"
#include "htutils/geometry.h"

namespace ht {

class Exception;
class THtScriptParser;
class THtScriptUnit;
class TScriptClass;
class THtClassProperty;
class IScriptMetaClass;
class TScriptExpression;
class TScriptStatement;
class TExVariable;

HT_ENUM(TExItemType, uint8_t, xtNone, xtOperation, xtString, xtInteger, xtInt64, xtFloat,
        xtBoolean, xtVar, xtClass, xtFunction, xtBracket, xtProcRef, xtStatement)

HT_ENUM(TExOperation, uint8_t, eoNone, eoPlus, eoMinus, eoMul, eoDiv, eoDivInt, eoMod, eoAnd,
        eoOr, eoXor, eoShl, eoShr, eoEq, eoNotEQ, eoAbove, eoAboveEq, eoLess, eoLessEq, eoIndex,
        eoIs, eoIn, eoNotIn, eoRange, eoNot, eoRef, eoAddress, eoUnarMinus)

// How a call item is bound.
HT_ENUM(TFuncType, uint8_t, ftFunction, ftPropertyInfo, ftMethodInfo, ftMethod, ftRttiProperty,
        ftRTTIField, ftRTTIMethod, ftHtMethod)

using TOpProc = void (TScriptExpression::*)(TExOperation Op);

// One entry of the type check's stack: a value kind (16384: a class named
// in the text, 13: not known), its class, its value when it is a literal
// (Null otherwise), the element types of an array literal, and the member
// information of a class-typed entry.
struct THtTypeStackItem {
  int32_t VarType = 13;
  TScriptClass* ClassType = nullptr;
  Variant ConstValue = Variant::Null();
  std::vector<THtTypeStackItem> ArrayTypes;
  std::shared_ptr<IScriptMetaClass> MetaObject;
};
using PHtTypeStackItem = THtTypeStackItem*;
inline constexpr int32_t varClassRef = 16384;
// Called per variable and member the type check meets.
using THtExpressionCompileEvent =
    std::function<void(THtScriptParser* Sender, TScriptExpression* Ex, int ItemIndex, PHtTypeStackItem ResultType)>;
// Whether a value of type Given (of class GivenClass) may go where Expected
// (of class ExpectedClass) is declared.
bool TypeAccepts(int Expected, const TScriptClass* ExpectedClass, int Given, const TScriptClass* GivenClass);

// One postfix item. Items move between the operator stack and the output;
// the strings and the inline statement they own move with them.
struct TExItem {
  TExItem();
  ~TExItem();
  TExItem(TExItem&&) noexcept;
  TExItem& operator=(TExItem&&) noexcept;

  TExItemType ItemType = xtNone;
  TOpProc Proc = nullptr;
  TPoint ScriptPos;  // X: start, Y: end of the item's token
  TExVariable* Variable = nullptr;
  TScriptClass* ScriptClass = nullptr;
  TScriptClass* GenericHandlerClass = nullptr;
  const TClass* LastClass = nullptr;
  TScriptFunc* Func = nullptr;  // the bound callable of a call item
  const TRttiMember* Member = nullptr;  // a bound native property or field
  bool Bound = false;                   // a native member call is bound
  // A value helper's method bound on the first call on a value of its kind.
  const TRttiType* HelperType = nullptr;
  const TRttiMethod* HelperMethod = nullptr;
  TScriptFunc* SF = nullptr;    // the function of a function reference
  bool IsAnonymous = false;     // SF is owned
  // ttBracket or ttSquare for a bracket; ttSpace for items that went
  // through the operator stack; ttReserved otherwise.
  TScriptTokenType TokenType = ttReserved;
  std::unique_ptr<TScriptStatement> Statement;  // inline if or case
  bool Nullable = false;
  std::unique_ptr<String> MethodName;   // "[" for indexing
  std::unique_ptr<String> StringValue;  // nil: a Null constant
  TExOperation Operation = eoNone;
  int32_t IntValue = 0;
  int64_t Int64Value = 0;
  double FloatValue = 0;
  bool BoolValue = false;
  TFuncType FuncType = ftFunction;
  int32_t ParamCount = 0;
  int32_t ContextType = 0;
  TScriptClass* ContextClass = nullptr;
};
using PExItem = TExItem*;

// An item of an expression's quick form: plain variables, numeric and
// Boolean constants, arithmetic, comparisons and reads of array elements,
// resolved once so that evaluating them needs no run-stack slots.
struct TQuickItem {
  enum TKind : uint8_t { qkVar, qkConst, qkBinary, qkNot, qkNegate, qkIndex, qkCall };
  TKind Kind = qkConst;
  TExOperation Operation = eoNone;
  uint16_t Type = 0;   // a constant's kind
  uint64_t Bits = 0;   // and payload
  TExVariable* Variable = nullptr;
  TScriptFunc* Func = nullptr;  // a call's script function
  int Count = 0;                // and its number of arguments
  // On a form's first item: its evaluation, chosen for the form's shape,
  // and the same without the look at read hooks (EvalClear), for callers
  // that have made sure no variable of the form has one.
  bool (*Eval)(const TQuickItem* Form, size_t Count, uint16_t& Type, uint64_t& Bits) = nullptr;
  bool (*EvalClear)(const TQuickItem* Form, size_t Count, uint16_t& Type, uint64_t& Bits) = nullptr;
};

class TScriptExpression : public TObject {
  HT_SIMPLE_CLASS(TScriptExpression)
 public:
  // An empty expression bound to a parser, filled by ParseExpression.
  explicit TScriptExpression(THtScriptParser* AParser = nullptr);
  ~TScriptExpression() override;
  TScriptExpression(const TScriptExpression&) = delete;
  TScriptExpression& operator=(const TScriptExpression&) = delete;

  // Parses a stand-alone text with a parser of its own; a parse error
  // frees the half-built expression and passes on.
  static std::unique_ptr<TScriptExpression> CreateAndParse(const String& Text);
  void Parse(const String& Text);
  // Converts the tokens from the parser's current token on; leaves the
  // tokenizer on the token that ended the expression.
  void ParseExpression(THtScriptParser* AParser);

  bool Empty() const { return FItems.empty(); }
  bool IsConstant() const;
  int ItemsCount() const { return static_cast<int>(FItems.size()); }
  // Raises ERangeError "Item index out of range" past the end.
  TExItem* GetItem(int AIndex);
  String GetStringAt(int& AScriptPos);
  TPoint StringPostoScriptPos(const TPoint& P, int FirstItemIndex);
  // The expression as JavaScript. AssignExp, when set, is the text of a
  // value the last call item receives as its last argument; Offset is
  // handed to inline statements.
  String AsJScript(const String& Offset, const String& AssignExp = String()) const;
  // The postfix items, each followed by a blank.
  String AsString() const;

  // Binds calls that name a script function; in tolerant mode also checks
  // the types, reporting problems as warnings of the unit, and gives the
  // type of the value in ResultType.
  void Compile(PHtTypeStackItem ResultType = nullptr);
  Variant Calc();
  static Variant Evaluate(const String& AExpression);
  Variant GetVar(const String& VarName);
  void SetVar(const String& VarName, const Variant& Value);
  // Writes the call stack and the line of a run-time error into the
  // parser, once.
  static void RecordExceptionStack(THtScriptParser* AParser);
  // Script equality (=): objects and integers as references, Null equal
  // only to Null, else variant equality.
  static bool ValuesEqual(const Variant& L, const Variant& R);
  // Appends the string X to the variable V's own string when that gives
  // what "V := V + X" would; false (nothing done) otherwise.
  static bool AppendInPlace(TExVariable* V, const Variant& X);
  static bool AppendInPlace(TExVariable* V, StringView X);
  // The quick form of Count postfix items, when they all have one and leave
  // one value; false (Out empty) otherwise.
  // With Calls, calls of script functions may be among them; with
  // UnusedLast also, as the last item, a call of a script procedure (its
  // value is not read).
  static bool QuickFormOf(const TExItem* Items, size_t Count, std::vector<TQuickItem>& Out,
                          bool Calls = false, bool UnusedLast = false);
  // The value of a quick form as a scalar's code and payload; false
  // (nothing changed) where the general way is needed.
  static bool QuickValue(const std::vector<TQuickItem>& Form, uint16_t& Type, uint64_t& Bits) {
    return !Form.empty() && Form[0].Eval(Form.data(), Form.size(), Type, Bits);
  }
  // The same where no variable of the form has a read hook.
  static bool QuickValueClear(const std::vector<TQuickItem>& Form, uint16_t& Type, uint64_t& Bits) {
    return !Form.empty() && Form[0].EvalClear(Form.data(), Form.size(), Type, Bits);
  }
  // "v := value" where this is the target: a plain variable takes the
  // value straight away, without a run of the target's items. False (the
  // value untouched) for other targets, which Calc stores into.
  bool AssignToVariable(Variant& Value);

  // The value of an expression that is one call of a script function with
  // scalar arguments, or two such calls and an operation on their values,
  // as Calc gives it; false, nothing done, where Calc is needed. Checked:
  // the caller has made sure no debugger has to stop and the engine has
  // not halted (QuickOff), and this is an assignment's right side that appends nothing.
  bool SingleCallValue(Variant& Result, bool Checked = false) {
    return fCallShape == csSingle ? RunSingleCall(Result, Checked)
                                  : fCallShape == csPair && RunCallPair(Result, Checked);
  }

  // Raises "Parser not created or assigned to expression" without one.
  THtScriptParser* Parser() const;

  // Operation handlers.
  void OpGeneral(TExOperation Op);
  void OpAdd(TExOperation Op);
  void OpSub(TExOperation Op);
  void OpMul(TExOperation Op);
  void OpDiv(TExOperation Op);

  std::vector<TExItem> FItems;
  std::vector<TExItem> Stack;  // the operator stack of the conversion
  std::vector<int> FuncStack;  // open calls: indexes into Stack
  THtScriptParser* fParser = nullptr;
  std::unique_ptr<THtScriptParser> fInternalParser;
  TScriptTokenizer* Tokenizer = nullptr;
  bool fCompiled = false;
  // Empty when the expression has no quick form.
  std::vector<TQuickItem> fQuick;
  // The quick form of an expression that also calls script functions;
  // empty when it has none.
  std::vector<TQuickItem> fCallForm;
  // The calls the call form begins with whose arguments have no call in
  // them: each call's item, and its arguments' first items in order (an
  // argument ends where the next one, or its call, begins). Each such
  // first item carries the argument's evaluation.
  std::vector<uint16_t> fPlanCalls;
  std::vector<uint16_t> fPlanArgs;
  // The form is one planned call, or two and an operation on their values.
  enum : uint8_t { csNone, csSingle, csPair } fCallShape = csNone;
  TScriptStack RunStack;
  std::vector<std::unique_ptr<TExVariable>> TempStack;
  int RunStackCount = 0;
  Variant AssignVar;
  // Set by "s := s + x" on its right side: the last "+" appends to s itself
  // when it can (fAppended tells), and Calc then gives nothing.
  TExVariable* fAppendTarget = nullptr;
  bool fAppended = false;
  // A statement of its own ("SetLength(a, n);"): nobody reads Calc's value,
  // so a named variable left on the stack is not copied out.
  bool fValueUnused = false;
  bool fIsAssign = false;
  TExOperation fAssignOperation = eoNone;
  int Line = 0;
  int ScriptPos = 0;
  int ScriptEnd = 0;
  THtScriptUnit* ScriptUnit = nullptr;

 private:
  friend class TFrameForm;
  // Conversion.
  TExItem& NewItem(std::vector<TExItem>& To);
  void PushOperator(TExOperation Op);
  // Moves the top of the operator stack to the output (brackets dropped),
  // keeping the open-call stack in step.
  void MoveTopToOutput(bool Drop);
  void MoveDownToBracket();
  void AddConstItem(const Variant& V);
  void OpenCall(TExItem& Item);
  String TokenText() const;
  // The steps of ParseExpression, one token at a time.
  struct TParseState;
  // Binds the expression to the parser's tokenizer and position; false for
  // an empty text.
  bool BeginParse(THtScriptParser* AParser);
  // The order checks of the current token against the previous one; true
  // where the token starts what follows the expression.
  bool EndsBefore(TParseState& S);
  void ParseToken(TParseState& S);
  // Inline if and case, function literals; other words end the expression.
  void ParseReserved(TParseState& S);
  void NextArgument(TParseState& S);
  void ParseOperator(TParseState& S);
  // A constant, class, routine address or variable by name.
  void AddName(TParseState& S);
  void AddLiteral(const TScriptToken& Tok);
  void CloseBracket(TParseState& S);
  // An index, or an array literal.
  void OpenSquare(TParseState& S);
  // A call by name or a cast; a type name alone is its kind.
  void OpenNamedCall(TParseState& S);
  void AddReference();
  void OpenMember(TParseState& S);
  // Empties the operator stack into the output and records the end.
  void FinishParse();

  // Evaluation.
  void Step(TExItem& Item);
  // The quick form of the items, when they all have one.
  void BuildQuickForm();
  void BuildCallPlan();
  bool RunSingleCall(Variant& Result, bool Checked);
  bool RunCallPair(Variant& Result, bool Checked);
  // Calc's general way from the item From on, the values Done (of calls
  // that have run) first on the run stack.
  Variant CalcFrom(THtScriptParser* p, int From, Variant* Done, int DoneCount);
  Variant GoOnFrom(THtScriptParser* P, int From, Variant* Done, int DoneCount);
  // The value by the quick form; false (nothing changed) where a value is
  // not of a kind it computes with, a host hook watches a variable, or an
  // operation needs the general way, which then runs from the start.
  bool QuickCalc(Variant& Result) const;
  // The value by the call form. Where an item needs the general way, the
  // values pending so far go on the run stack (variables as themselves)
  // and From tells the item the general way goes on with: false.
  bool CallFormValue(THtScriptParser* P, int& From, Variant& Result);
  bool AppendToTarget(int Base);
  TExVariable* TempSlot(int I);
  TExVariable* WritableSlot(int I);
  // Room for N more entries on the run stack.
  void EnsureRoom(int N) {
    if (static_cast<size_t>(RunStackCount) + static_cast<size_t>(N) > RunStack.size()) GrowStack(N);
  }
  void GrowStack(int N);
  // An exception leaves an evaluation: the line it happened on, and an
  // attached debugger hears of it (the script may pause there).
  void ExceptionRaised(THtScriptParser* P, const Exception& E);
  TExVariable* PushTemp();
  void Need(int N);
  // The two operands of a binary operation after their read hooks: the
  // left one made writable (the result goes there), the right one.
  Variant& BinaryOperands(TExVariable*& Right);
  // Arithmetic, comparison, div and mod of two Integers, and + - * of two
  // Doubles, on operands without host hooks; false (nothing done) for
  // other operands.
  bool IntegerFastPath(TExOperation Op);
  void Pop() { --RunStackCount; }
  void CallScriptFunction(TScriptFunc* F, int N);
  void CallByName(TExItem& Item);
  void CallMember(TExItem& Item);
  // An element of a named array variable read by an Integer index; false
  // (nothing done) where the general way is needed.
  bool ArrayItemFastPath(int N);
  void AssignTarget();
  void AssignMember(TExItem& Item);
  void CallClassMember(TExItem& Item, int N);
  TScriptClass* HelperOf(uint16_t Kind) const;
  Variant CallHelper(TExItem& Item, TScriptClass* Helper, TExVariable* Holder, int ObjPos, int N);
  Variant CallNativeMember(TExItem& Item, TObject* O, int ObjPos, int N, TExVariable* Holder);
  TScriptClass* ClassOfObject(const TClass* C);
  // The default indexed property of Obj's class for an index of that kind;
  // raises for a nil object or a class without one.
  THtClassProperty* DefaultPropertyOf(TObject* Obj, int IndexKind);
  bool SetContains(const Variant& X, const Variant& S);
  void TypeCheck(PHtTypeStackItem ResultType);

  int fBase = 0;  // the run-stack base of the evaluation in progress
};

// A text for a single- or double-quoted JavaScript literal: backslashes,
// quotes, line breaks and other control characters escaped.
String JsEscape(const String& S);

}  // namespace ht
