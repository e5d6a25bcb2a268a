// The conversion of the token stream into postfix items.
#include "htscriptparse/expression.h"

#include <cstdlib>

#include "base/exceptions.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptunit.h"
#include "htscriptparse/statements.h"
#include "htscriptparse/tokenizer.h"
#include "htutils/stringparser.h"

namespace ht {

// Turns the tokens of a script expression into a list of items in postfix order. Values go
// straight to FItems, while operators, brackets, calls and inline statements wait on Stack until a
// later token or the end moves them out, so that operands stand before what uses them. FuncStack
// holds the Stack indexes of the open calls, whose arguments are being counted. ParseExpression
// drives this token by token and starts with a token already read. Compile comes afterwards and
// looks up the calls still without a function. The last methods map between positions in joined
// string literals and positions in the script.
TExItem::TExItem() = default;
TExItem::~TExItem() {
  if (IsAnonymous) delete SF;
}
// The assignment tests IsAnonymous of the object under construction, so the field needs its false
// initial value from the class; otherwise a stray SF would be deleted here.
TExItem::TExItem(TExItem&& O) noexcept { *this = std::move(O); }
TExItem& TExItem::operator=(TExItem&& O) noexcept {
  if (this == &O) return *this;
  // The function owned so far has to go before SF is overwritten below, or nothing would point at
  // it any more.
  if (IsAnonymous) delete SF;
  ItemType = O.ItemType;
  Proc = O.Proc;
  ScriptPos = O.ScriptPos;
  Variable = O.Variable;
  ScriptClass = O.ScriptClass;
  GenericHandlerClass = O.GenericHandlerClass;
  LastClass = O.LastClass;
  Func = O.Func;
  Member = O.Member;
  Bound = O.Bound;
  HelperType = O.HelperType;
  HelperMethod = O.HelperMethod;
  SF = O.SF;
  IsAnonymous = O.IsAnonymous;
  O.IsAnonymous = false;  // the copy left behind gives up what it owned
  TokenType = O.TokenType;
  Statement = std::move(O.Statement);
  Nullable = O.Nullable;
  MethodName = std::move(O.MethodName);
  StringValue = std::move(O.StringValue);
  Operation = O.Operation;
  IntValue = O.IntValue;
  Int64Value = O.Int64Value;
  FloatValue = O.FloatValue;
  BoolValue = O.BoolValue;
  FuncType = O.FuncType;
  ParamCount = O.ParamCount;
  ContextType = O.ContextType;
  ContextClass = O.ContextClass;
  return *this;
}

namespace {

// Priorities in TExOperation order.
constexpr int kPriority[] = {0, 1, 1, 2, 2, 2, 2, 2, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 3, 0, 3, 3};
// The table is indexed by the enum value, and a higher number binds tighter. This check covers the
// number of entries but not their order, so an operation inserted in the enum needs its priority
// inserted at the same place.
static_assert(sizeof kPriority / sizeof kPriority[0] == 27);

inline bool IsValueToken(TScriptTokenType T) {
  return T == ttVar || T == ttStr || T == ttNum || T == ttInt || T == ttBoolValue;
}

TOpProc HandlerOf(TExOperation Op) {
  switch (Op) {
    case eoPlus: return &TScriptExpression::OpAdd;
    case eoMinus: return &TScriptExpression::OpSub;
    case eoMul: return &TScriptExpression::OpMul;
    case eoDiv: return &TScriptExpression::OpDiv;
    default: return &TScriptExpression::OpGeneral;
  }
}

// The operation of an operator token, eoNone when the text names none.
TExOperation Classify(const TScriptToken& T) {
  // Words are told apart by as few letters as possible: any ttOperation starting with "d" gives
  // eoDivInt, and "shl" differs from "shr" at the third letter. This relies on the tokenizer
  // giving these token types to real operators and on Name being in lower case.
  const String& n = T.Name;
  if (T.TokenType == ttRange) return eoRange;
  if (n.empty()) return eoNone;
  const Char c = n[0], c2 = n.size() > 1 ? n[1] : Char(0), c3 = n.size() > 2 ? n[2] : Char(0);
  switch (T.TokenType) {
    case ttOperation:
      switch (c) {
        case u'*': return eoMul;
        case u'+': return eoPlus;
        case u'-': return eoMinus;
        case u'/': return eoDiv;
        case u'd': return eoDivInt;
        case u'm': return eoMod;
        case u'x': return eoXor;
        case u'i': return c2 == u's' ? eoIs : eoIn;
        case u's': return c3 == u'l' ? eoShl : eoShr;
        default: return eoNone;
      }
    case ttBool:
      switch (c) {
        case u'=': return eoEq;
        case u'<': return c2 == u'>' ? eoNotEQ : (c2 == u'=' ? eoLessEq : eoLess);
        case u'>': return c2 == u'=' ? eoAboveEq : eoAbove;
        default: return eoNone;
      }
    case ttBoolOp:
      switch (c) {
        case u'a': return eoAnd;
        case u'n': return eoNot;
        case u'o': return eoOr;
        default: return eoNone;
      }
    default: return eoNone;
  }
}

}  // namespace

HT_IMPLEMENT_SIMPLE_CLASS(TScriptExpression, TObject)

TScriptExpression::TScriptExpression(THtScriptParser* AParser) : fParser(AParser) {
  if (AParser) Tokenizer = AParser->Tokenizer;
}

TScriptExpression::~TScriptExpression() {
  // Nothing may go on reading the line of a freed expression.
  if (fParser && fParser->CurrentExpression == this) fParser->CurrentExpression = nullptr;
  // Items (and the inline statements they own) go before the internal
  // parser whose variables they point at.
  FItems.clear();
  Stack.clear();
}

THtScriptParser* TScriptExpression::Parser() const {
  if (!fParser) throw EHtScriptException(SParserNotAssigned);
  return fParser;
}

// The caller owns the expression, which in turn keeps the parser made for the text alive in
// fInternalParser.
std::unique_ptr<TScriptExpression> TScriptExpression::CreateAndParse(const String& Text) {
  auto e = std::make_unique<TScriptExpression>();
  e->Parse(Text);
  return e;
}

void TScriptExpression::Parse(const String& Text) {
  fInternalParser = std::make_unique<THtScriptParser>(Text);
  // ParseExpression looks at the current token before it reads another, so the first one has to be
  // fetched here.
  fInternalParser->Tokenizer->NextNonSpace();
  ParseExpression(fInternalParser.get());
}

bool TScriptExpression::IsConstant() const {
  // A single literal is one item. With an operator applied to it there are two, so a minus that
  // arrives as a token of its own makes the expression not constant.
  if (FItems.size() != 1) return false;
  const TExItemType t = FItems[0].ItemType;
  return t == xtString || t == xtInteger || t == xtInt64 || t == xtFloat || t == xtBoolean;
}

TExItem* TScriptExpression::GetItem(int AIndex) {
  if (AIndex < 0 || AIndex >= ItemsCount()) throw ERangeError(SItemIndexOutOfRange);
  // The pointer goes into the vector and is invalid once FItems grows.
  return &FItems[static_cast<size_t>(AIndex)];
}

String TScriptExpression::TokenText() const {
  const TScriptToken& t = Tokenizer->Token;
  // EndPos is the last character of the token, not the one after it: a token from 5 to 7 has 7 - 5
  // + 1 = 3 characters.
  return Copy(Tokenizer->SP->Text(), t.StartPos, t.EndPos - t.StartPos + 1);
}

// Appends an empty item that carries the position of the current token. The reference holds until
// the same vector grows again, so callers fill the item before they add another one to that
// vector.
TExItem& TScriptExpression::NewItem(std::vector<TExItem>& To) {
  // Capacity grows by half of itself, at least by 4.
  if (To.size() == To.capacity()) To.reserve(To.capacity() + std::max<size_t>(To.capacity() / 2, 4));
  To.emplace_back();
  TExItem& it = To.back();
  if (Tokenizer) it.ScriptPos = {Tokenizer->Token.StartPos, Tokenizer->Token.EndPos};
  return it;
}

// Takes the top item off Stack, to the end of the output or, with Drop, to nowhere. Stack must not
// be empty. Indexes in FuncStack that point at the leaving item go first, so that commas are
// counted for the enclosing call from then on.
void TScriptExpression::MoveTopToOutput(bool Drop) {
  const int top = static_cast<int>(Stack.size()) - 1;
  while (!FuncStack.empty() && FuncStack.back() >= top) FuncStack.pop_back();
  if (!Drop) {
    if (FItems.size() == FItems.capacity())
      FItems.reserve(FItems.capacity() + std::max<size_t>(FItems.capacity() / 2, 4));
    FItems.push_back(std::move(Stack.back()));
  }
  Stack.pop_back();
}

// Stops with the bracket still on top, for the caller to inspect or drop. Without an open bracket
// the whole Stack goes to the output.
void TScriptExpression::MoveDownToBracket() {
  while (!Stack.empty() && Stack.back().ItemType != xtBracket) MoveTopToOutput(false);
}

void TScriptExpression::PushOperator(TExOperation Op) {
  TExItem& it = NewItem(Stack);
  it.ItemType = xtOperation;
  it.Operation = Op;
  it.Proc = HandlerOf(Op);
  it.TokenType = ttSpace;
}

void TScriptExpression::OpenCall(TExItem& Item) {
  Item.TokenType = ttSpace;
  // The index is taken from the size of Stack, so Item has to be its top: this runs after the call
  // is pushed and before its bracket is.
  FuncStack.push_back(static_cast<int>(Stack.size()) - 1);
}

void TScriptExpression::AddConstItem(const Variant& V) {
  const uint16_t t = V.VarType();
  if (t == varEmpty || t == varNull) {
    // The item has no StringValue. Readers of string items have to take a null pointer as the
    // empty string, as GetStringAt does.
    NewItem(FItems).ItemType = xtString;
  } else if (t == varInteger || (t >= varShortInt && t <= varLongWord)) {
    TExItem& it = NewItem(FItems);
    it.ItemType = xtInteger;
    it.IntValue = V.AsInteger();
  } else if (t >= varSingle && t <= varDate) {
    TExItem& it = NewItem(FItems);
    it.ItemType = xtFloat;
    it.FloatValue = V.AsDouble();
  } else if (t == varOleStr || t == varString || t == varUString) {
    TExItem& it = NewItem(FItems);
    it.ItemType = xtString;
    it.StringValue = std::make_unique<String>(V.AsString());
  } else if (t == varBoolean) {
    TExItem& it = NewItem(FItems);
    it.ItemType = xtBoolean;
    it.BoolValue = V.AsBoolean();
  } else if (t == varInt64 || t == varUInt64) {
    TExItem& it = NewItem(FItems);
    it.ItemType = xtInt64;
    it.Int64Value = static_cast<int64_t>(V.Bits());
  } else if (t == varObject && V.Bits() == 0) {
    NewItem(FItems).ItemType = xtInteger;  // nil
  } else {
    Tokenizer->Error(SIncorrectConstType);
  }
}

// What the conversion knows of the tokens read so far.
struct TScriptExpression::TParseState {
  THtScriptParser* P;
  TScriptTokenizer* Tk;
  // The kind of the previous token as the order checks see it (ttSpace at
  // the start), and what the current one becomes.
  TScriptTokenType Prev = ttSpace;
  // ParseToken presets this to the type of the token. A step changes it when the following token
  // should be judged otherwise: a function literal leaves ttVar and so counts as a value, a cast
  // leaves ttFunc.
  TScriptTokenType Next = ttSpace;
  bool ArgList = false;   // an argument list has just been opened
  bool StackUsed = false; // something went onto the operator stack
  bool Ended = false;     // the token does not belong to the expression
  bool ReadNext = true;   // false: a nested statement left the next token current
};

void TScriptExpression::ParseExpression(THtScriptParser* AParser) {
  TParseState s{AParser, AParser->Tokenizer};
  // With no token left there is nothing to finish, as BeginParse has already set ScriptEnd.
  if (!BeginParse(AParser)) return;
  do {
    s.ReadNext = true;
    if (EndsBefore(s)) break;
    ParseToken(s);
    // Leaving before the next read keeps the foreign token, such as a ";", current for the caller.
    if (s.Ended) break;
    s.Prev = s.Next;
  } while (s.ReadNext ? s.Tk->NextNonSpace() : !s.Tk->Empty);
  FinishParse();
}

bool TScriptExpression::BeginParse(THtScriptParser* AParser) {
  fParser = AParser;
  Tokenizer = AParser->Tokenizer;
  TScriptTokenizer* tk = Tokenizer;
  Line = tk->Token.Line;
  ScriptPos = tk->Position();
  ScriptUnit = tk->ScriptUnit;
  if (ScriptUnit) ScriptUnit->SetCodeLine(Line);
  if (!tk->Empty) return true;
  // An empty expression ends just before its own start.
  ScriptEnd = tk->Position() - 1;
  return false;
}

// Checks the current token against the previous one and returns true when the expression is over
// before it. It also does two things that need this one token of lookahead: it outputs a member
// read without arguments, and it counts the first argument of a call.
bool TScriptExpression::EndsBefore(TParseState& S) {
  TScriptTokenizer* tk = S.Tk;
  const TScriptToken& tok = tk->Token;
  const TScriptTokenType tt = tok.TokenType, prev = S.Prev;
  const bool isValue = IsValueToken(tt);
  // "for x in ... index k": the word index ends the collection.
  if (tt == ttVar && tok.Name == u"index" && (IsValueToken(prev) || prev == ttCloseBr || prev == ttCloseSquare))
    return true;
  if (prev == ttCloseBr &&
      !(tt == ttReserved || tt == ttDelimiter || tt == ttParamdiv || tt == ttOperation || tt == ttBool ||
        tt == ttBoolOp || tt == ttCloseBr || tt == ttSquare || tt == ttCloseSquare || tt == ttRef ||
        tt == ttMethod || tt == ttComment || tt == ttSpace))
    tk->Error(SSemicolonExpected);
  if (IsValueToken(prev) && (isValue || tt == ttFunc) && !SameText(tok.Name, u"index"))
    tk->ErrorFmt(SOperationExpected, {TokenText()});
  if (prev == ttBool && tt == ttBool) tk->Error(SExpressionExpected);
  // Two values in a row end the expression here if the error above came back instead of throwing.
  if ((IsValueToken(prev) || prev == ttVarType || prev == ttTypePref || prev == ttMethod) &&
      (isValue || tt == ttVarType))
    return true;
  // In "a.Name + b" the call of Name is moved out when "+" arrives. ParseOperator stops at a call
  // on Stack, so a call left there would come out after the operator that needs its result. Before
  // "(" or "[" it stays, because arguments follow.
  if (prev == ttMethod && tt != ttBracket && tt != ttSquare && !Stack.empty() && Stack.back().ItemType == xtFunction)
    MoveTopToOutput(false);  // a member read without arguments
  // The first token inside the brackets proves that there is an argument; NextArgument adds one
  // for each comma. So f() keeps its initial count, and f(1, 2) gets 1 at the "1" and 2 at the
  // comma. In f((1)) the inner bracket puts this off until the "1".
  if (S.ArgList && (prev == ttBracket || prev == ttSquare) && tt != ttBracket && tt != ttCloseBr &&
      tt != ttCloseSquare && !FuncStack.empty())
    Stack[static_cast<size_t>(FuncStack.back())].ParamCount = 1;
  S.ArgList = S.ArgList && (tt == ttBracket || tt == ttSquare);
  return false;
}

void TScriptExpression::ParseToken(TParseState& S) {
  const TScriptToken& tok = S.Tk->Token;
  const TScriptTokenType tt = tok.TokenType;
  S.Next = tt;
  switch (tt) {
    case ttReserved: ParseReserved(S); break;
    case ttParamdiv: NextArgument(S); break;
    case ttOperation:
    case ttRange:
    case ttBool:
    case ttBoolOp: ParseOperator(S); break;
    case ttVar: AddName(S); break;
    case ttStr:
    case ttNum:
    case ttInt:
    case ttBoolValue: AddLiteral(tok); break;
    case ttCloseBr:
    case ttCloseSquare: CloseBracket(S); break;
    case ttSquare: OpenSquare(S); break;
    case ttBracket: {
      S.StackUsed = true;
      // Brackets of calls come here too. CloseBracket recognises them by the call that lies
      // directly below on Stack.
      TExItem& br = NewItem(Stack);
      br.ItemType = xtBracket;
      br.TokenType = ttBracket;
      break;
    }
    case ttFunc:
    case ttVarType: OpenNamedCall(S); break;
    case ttRef: AddReference(); break;
    case ttAddress:
      S.StackUsed = true;
      PushOperator(eoAddress);
      break;
    case ttMethod: OpenMember(S); break;
    case ttComment:
    case ttSpace:
    case ttGenericLeft:
    // Keeping the previous kind makes these tokens invisible to the order checks.
    case ttGenericRight: S.Next = S.Prev; break;
    default: S.Ended = true; break;  // ";", ":=" and the like, ":"
  }
}

void TScriptExpression::ParseReserved(TParseState& S) {
  TScriptTokenizer* tk = S.Tk;
  THtScriptParser* p = S.P;
  const TReservedType rt = tk->Token.ReservedType;
  // A function or procedure keyword after a name or ")" is not a literal and ends the expression
  // instead.
  const bool nests = rt == rtIf || rt == rtCase ||
                     ((rt == rtFunc || rt == rtProc) && S.Prev != ttVar && S.Prev != ttCloseBr);
  if (rt == rtFor || rt == rtTry || rt == rtWhile || rt == rtRepeat) tk->Error(SSemicolonExpected);
  if (!nests) {
    S.Ended = true;
    return;
  }
  // Inline if and case and function literals nest through the native
  // stack: beyond a fixed depth the parse stops with an error.
  if (p->ParseNesting >= kMaxParseNesting) {
    tk->Error(SStackOverflow);
    S.Ended = true;
    return;
  }
  // The destructor lowers the depth on each way out, also when the nested parse throws. Otherwise
  // failed parses would use up the depth allowed to later ones.
  struct TNesting {
    int& Depth;
    ~TNesting() { --Depth; }
  } nesting{++p->ParseNesting};
  if (rt == rtIf || rt == rtCase) {
    S.StackUsed = true;
    // The statement waits on Stack like an operator and comes out at a comma, a closing bracket or
    // the end. An operator token that finds it on top is reported as SInvalidStackItem.
    TExItem& it = NewItem(Stack);
    it.ItemType = xtStatement;
    it.TokenType = ttSpace;
    if (rt == rtIf)
      it.Statement = std::make_unique<TTernaryStatement>(p, nullptr);
    else
      it.Statement = std::make_unique<TExCaseStatement>(p, nullptr);
    it.Statement->Parse();
    S.Next = ttReserved;
    // The statement stops at a token it did not use. Reading on would lose that token, so the loop
    // takes it as it is.
    S.ReadNext = false;
    return;
  }
  // A function literal: the declaration parser reads it up to its "end",
  // which the next read steps over.
  std::unique_ptr<TScriptFunc> f(p->ParseFunctionDeclaration(false, true, nullptr));
  // The unique_ptr keeps the function until its item exists, so a failing NewItem does not leak
  // it. From then on IsAnonymous makes the item the owner.
  TExItem& it = NewItem(FItems);
  it.ItemType = xtProcRef;
  it.SF = f.release();
  it.IsAnonymous = true;
  S.Next = ttVar;
}

void TScriptExpression::NextArgument(TParseState& S) {
  // Finishes the operators of the argument before the comma; the bracket of the call stays, as
  // more arguments follow.
  if (S.StackUsed) MoveDownToBracket();
  // With no call open the comma belongs to the text around the expression.
  if (FuncStack.empty()) {
    S.Ended = true;
    return;
  }
  TExItem& call = Stack[static_cast<size_t>(FuncStack.back())];
  // An index call opened by OpenSquare takes one index. A member with a name of its own, as in
  // "a.Items[1, 2]", is not stopped here.
  if (call.MethodName && *call.MethodName == u"[") S.Tk->Error(SMultidimensionArrays);
  ++call.ParamCount;
}

void TScriptExpression::ParseOperator(TParseState& S) {
  TScriptTokenizer* tk = S.Tk;
  const TScriptTokenType prev = S.Prev;
  TExOperation op = Classify(tk->Token);
  if (op == eoNone) {
    tk->ErrorFmt(SUnknownOperation, {tk->Token.Name});
    return;
  }
  S.StackUsed = true;
  // In "x not in y" the "not" has just been pushed when "in" arrives. It is dropped and both words
  // become one operator, giving x, y, eoNotIn.
  if (op == eoIn && prev == ttBoolOp && !Stack.empty() && Stack.back().ItemType == xtOperation &&
      Stack.back().Operation == eoNot) {
    MoveTopToOutput(true);
    op = eoNotIn;
  }
  // These are the places where no operand stands before the sign, so in "a - -b" the second minus
  // is unary.
  const bool prefixPlace = prev == ttSpace || prev == ttParamdiv || prev == ttOperation || prev == ttBracket ||
                           prev == ttSquare || prev == ttBool || prev == ttBoolOp;
  if (prefixPlace && op == eoMinus) op = eoUnarMinus;
  if (prefixPlace && op == eoPlus) {
    // The order checks go on as if the plus were not there, so a minus after it is still seen as a
    // prefix.
    S.Next = prev;  // a sign without effect
    return;
  }
  // Prefix operators move nothing: their operand has not come yet.
  if (op != eoNot && op != eoUnarMinus) {
    while (!Stack.empty()) {
      const TExItem& top = Stack.back();
      if (top.ItemType == xtBracket || top.ItemType == xtFunction) break;
      if (top.ItemType != xtOperation) {
        tk->Error(SInvalidStackItem);
        break;
      }
      // Equal priorities move out as well, which groups from the left: "a - b - c" becomes a, b,
      // -, c, -. Brackets and open calls end the loop above, since operators before them must wait
      // for the closing bracket.
      if (kPriority[top.Operation] < kPriority[op]) break;
      MoveTopToOutput(false);
    }
  }
  PushOperator(op);
}

void TScriptExpression::AddName(TParseState& S) {
  THtScriptParser* p = S.P;
  const String& name = S.Tk->Token.Name;
  Variant cv;
  THtScriptGlobal* lib = p->ScriptGlobal();
  // The order of the lookups decides between equal names: constants of the parser, then of the
  // library, then classes, then variables. A constant is replaced by its value at this point, so
  // later stages see a plain literal.
  if (p->Consts().FindConst(name, cv) || (lib && lib != p && lib->Consts().FindConst(name, cv))) {
    AddConstItem(cv);
  } else if (TScriptClass* c = p->FindScriptClass(name)) {
    TExItem& it = NewItem(FItems);
    it.ItemType = xtClass;
    it.ScriptClass = c;
  } else if (TScriptFunc* f = (!Stack.empty() && Stack.back().ItemType == xtOperation &&
                               Stack.back().Operation == eoAddress)
                                  ? p->FindProc(name)
                                  : nullptr) {
    // The item stands for the function itself, so the address operator is dropped. For a variable
    // the operator stays on Stack. IsAnonymous is not set, as the item only borrows this function.
    MoveTopToOutput(true);
    TExItem& it = NewItem(FItems);
    it.ItemType = xtProcRef;
    it.SF = f;
  } else if (TExVariable* v = p->FindVariable(name, true, false)) {
    TExItem& it = NewItem(FItems);
    it.ItemType = xtVar;
    it.Variable = v;
  }
}

void TScriptExpression::AddLiteral(const TScriptToken& Tok) {
  TExItem& it = NewItem(FItems);
  switch (Tok.TokenType) {
    case ttStr:
      it.ItemType = xtString;
      it.StringValue = std::make_unique<String>(Tok.Name);
      break;
    case ttNum:
      it.ItemType = xtFloat;
      it.FloatValue = Tok.AsNumber;
      break;
    case ttInt:
      // The border lies one inside the 32-bit limit: 2147483646 gives an xtInteger item,
      // 2147483647 an xtInt64 one.
      if (Tok.AsInt64 > 2147483646 || Tok.AsInt64 < -2147483646) {
        it.ItemType = xtInt64;
        it.Int64Value = Tok.AsInt64;
      } else {
        it.ItemType = xtInteger;
        it.IntValue = static_cast<int32_t>(Tok.AsInt64);
      }
      break;
    default:  // ttBoolValue
      it.ItemType = xtBoolean;
      it.BoolValue = SameText(Tok.Name, u"true");
      break;
  }
}

void TScriptExpression::CloseBracket(TParseState& S) {
  TScriptTokenizer* tk = S.Tk;
  MoveDownToBracket();
  // No bracket was opened within this expression, so the closing one belongs to the caller and
  // stays current.
  if (Stack.empty()) {
    S.Ended = true;
    return;
  }
  const bool opensSquare = Stack.back().TokenType == ttSquare;
  const TScriptTokenType tt = tk->Token.TokenType;
  if (tt == ttCloseBr && opensSquare) tk->Error(SCloseSquareExpected);
  if (tt == ttCloseSquare && !opensSquare) tk->Error(SCloseBracketExpected);
  // Brackets never reach the output; the order of the items already expresses the grouping.
  MoveTopToOutput(true);
  if (Stack.empty() || Stack.back().ItemType != xtFunction) return;
  TExItem& call = Stack.back();
  TScriptFunc* f = call.Func;
  // A negative ParamCount of the function switches the check off, and so does a name not found
  // yet. With a minimum of 1 and a ParamCount of 2, three arguments are an error.
  if (f && f->ParamCount >= 0 && (call.ParamCount < f->MinParamCount || call.ParamCount > f->ParamCount))
    tk->Error(Format(SParamCountMismatchFound, {f->Name(), f->ParamCount, call.ParamCount}) + u"\r\n" +
              f->Declaration);
  // The arguments are out by now, so f(1, 2) ends up as 1, 2, f.
  MoveTopToOutput(false);
}

void TScriptExpression::OpenSquare(TParseState& S) {
  const TScriptTokenType prev = S.Prev;
  S.StackUsed = true;
  // After a value the square is an index, treated as a method named "[": a[1] becomes a, 1 and
  // that call with one argument.
  if (prev == ttVar || prev == ttCloseBr || prev == ttCloseSquare) {
    TExItem& it = NewItem(Stack);
    it.ItemType = xtFunction;
    it.FuncType = ftMethod;
    it.MethodName = std::make_unique<String>(u"[");
    OpenCall(it);
    S.ArgList = true;
  } else if (prev != ttTypePref && prev != ttMethod) {
    TExItem& it = NewItem(Stack);
    it.ItemType = xtFunction;
    it.FuncType = ftFunction;
    it.Func = S.P->FindProc(u"_createarray");
    it.MethodName = std::make_unique<String>(u"_createarray");
    OpenCall(it);
    S.ArgList = true;
  }
  TExItem& br = NewItem(Stack);
  br.ItemType = xtBracket;
  br.TokenType = ttSquare;
}

void TScriptExpression::OpenNamedCall(TParseState& S) {
  TScriptTokenizer* tk = S.Tk;
  const TScriptToken& tok = tk->Token;
  const String& text = tk->SP->Text();
  // EndPos counts from 1 and the text from 0, so text[EndPos] is the character after the token: in
  // "Integer(" at the start of a text EndPos is 7 and text[7] is "(". Without that bracket the
  // type name is a value, the number of its type.
  if (tok.TokenType == ttVarType &&
      !(tok.EndPos >= 0 && static_cast<size_t>(tok.EndPos) < text.size() &&
        text[static_cast<size_t>(tok.EndPos)] == u'(')) {
    TExItem& it = NewItem(FItems);
    it.ItemType = xtInteger;
    it.IntValue = TypeNameToVarType(tok.Name);
    return;
  }
  // A name directly before "(" is a call (a type name: a cast).
  S.StackUsed = true;
  const String name = TokenText()[0] == u'$' ? tok.Name : tok.OriginalName;
  TExItem& it = NewItem(Stack);
  it.ItemType = xtFunction;
  it.FuncType = ftFunction;
  // This may find nothing; Compile then tries again with MethodName.
  it.Func = S.P->FindProc(tok.Name);
  it.MethodName = std::make_unique<String>(name);
  OpenCall(it);
  S.ArgList = true;
  S.Next = ttFunc;
}

void TScriptExpression::AddReference() {
  if (FItems.empty()) {
    Tokenizer->Error(SItemIndexOutOfRange);
    return;
  }
  if (FItems.back().ItemType != xtVar && FItems.back().ItemType != xtFunction) {
    Tokenizer->Error(SVariableExpected);
    return;
  }
  // The operator follows its operand in the script, so it can go to the output at once. A member
  // read before it is already there, moved by EndsBefore.
  TExItem& it = NewItem(FItems);
  it.ItemType = xtOperation;
  it.Operation = eoRef;
  it.Proc = HandlerOf(eoRef);
}

void TScriptExpression::OpenMember(TParseState& S) {
  TScriptTokenizer* tk = S.Tk;
  const TScriptToken& tok = tk->Token;
  // tok refers to the token held by the tokenizer, which the read below replaces, so the place of
  // the dot is saved first.
  const int dotPos = tok.StartPos;
  if (!tk->NextNonSpace() || (tok.TokenType != ttVar && tok.TokenType != ttFunc)) {
    tk->Error(SMethodNameExpected);
    S.Ended = true;
    return;
  }
  S.StackUsed = true;
  TScriptClass* onClass = nullptr;
  if (!FItems.empty() && FItems.back().ItemType == xtClass) {
    onClass = FItems.back().ScriptClass;
    // The class moves into ScriptClass of the call. Its item stays in the list as an empty one, so
    // the other items keep their indexes.
    FItems.back().ItemType = xtNone;  // a call on the class itself
  }
  TExItem& it = NewItem(Stack);
  it.ItemType = xtFunction;
  it.FuncType = ftMethod;
  it.MethodName = std::make_unique<String>(tok.OriginalName);
  it.ScriptPos.X = dotPos;
  it.ScriptClass = onClass;
  OpenCall(it);
  S.ArgList = true;
  // A name without "(" is left as ttMethod, the mark by which EndsBefore finds a member read
  // without arguments.
  S.Next = tok.TokenType == ttFunc ? ttBracket : ttMethod;
}

void TScriptExpression::FinishParse() {
  TScriptTokenizer* tk = Tokenizer;
  while (!Stack.empty()) {
    const bool bracket = Stack.back().ItemType == xtBracket;
    if (bracket) tk->Error(SCloseBracketExpected);
    // Brackets still open are reported and dropped, everything else goes to the output from the
    // top down.
    MoveTopToOutput(bracket);
  }
  FuncStack.clear();
  // The expression reaches up to the character before the token that ended it, or to the end of
  // the text.
  ScriptEnd = (tk->Empty ? tk->Position() : tk->Token.StartPos) - 1;
}

void TScriptExpression::Compile(PHtTypeStackItem ResultType) {
  if (FItems.empty()) return;
  const THtScriptGlobal* lib = ScriptGlobalInstance();
  // Calls may name functions that were unknown while parsing, so the lookup is repeated here,
  // ahead of the type check and BuildQuickForm. Methods other than "free" keep Func null.
  for (TExItem& it : FItems) {
    if (it.ItemType != xtFunction || it.Func || !it.MethodName) continue;
    if (it.FuncType == ftFunction)
      it.Func = fParser ? fParser->FindProc(*it.MethodName) : nullptr;
    else if (it.FuncType == ftMethod && lib && SameText(*it.MethodName, u"free"))
      it.Func = lib->fFreeMethod;  // the library's free()
  }
  if (fParser && fParser->TolerantMode) TypeCheck(ResultType);
  BuildQuickForm();
  fCompiled = true;
}

// --- editor support ----------------------------------------------------------------

namespace {

bool IsStringItem(const TExItem& I) { return I.ItemType == xtString; }
bool IsPlusItem(const TExItem& I) { return I.ItemType == xtOperation && I.Operation == eoPlus; }

int QuoteCount(const String& S) {
  int n = 0;
  for (Char c : S)
    if (c == u'\'') ++n;
  return n;
}

}  // namespace

// Returns the joined text of the string literals around a script position and changes AScriptPos
// to the offset within that text. With 'ab' + 'cd' and the position one after the start of 'cd',
// the result is "abcd" and the offset 2 + 1 = 3. If no item covers the position, the result is
// empty and AScriptPos keeps its value.
String TScriptExpression::GetStringAt(int& AScriptPos) {
  const int n = ItemsCount();
  int hit = -1;
  for (int i = 0; i < n && hit < 0; ++i)
    if (FItems[static_cast<size_t>(i)].ScriptPos.X <= AScriptPos &&
        AScriptPos <= FItems[static_cast<size_t>(i)].ScriptPos.Y)
      hit = i;
  if (hit < 0) return String();
  auto item = [&](int i) -> const TExItem& { return FItems[static_cast<size_t>(i)]; };
  // In postfix order the plus comes after both strings, so the run is first stretched to the right
  // over strings and operators, and its start is then searched backwards from there.
  int last = hit;
  while (last + 1 < n && (IsStringItem(item(last + 1)) || item(last + 1).ItemType == xtOperation)) ++last;
  int first = last;
  while (first - 1 >= 0 && (IsStringItem(item(first - 1)) || IsPlusItem(item(first - 1)))) --first;
  while (last + 1 < n && (IsStringItem(item(last + 1)) || IsPlusItem(item(last + 1)))) ++last;
  // An operator at either end is cut off. If nothing else was in the run, first passes last and
  // the loop below does not run.
  if (first <= last && item(first).ItemType == xtOperation) ++first;
  if (first <= last && item(last).ItemType == xtOperation) --last;
  String r;
  int offset = 0;
  bool found = false;
  for (int i = first; i <= last; ++i) {
    const TExItem& it = item(i);
    if (!IsStringItem(it)) continue;
    if (i == hit) {
      offset = Length(r) + (AScriptPos - it.ScriptPos.X);
      found = true;
    }
    if (it.StringValue) r += *it.StringValue;
  }
  AScriptPos = found ? offset : 0;
  return r;
}

// Maps a start and an end within the joined text back to the script, walking the string items from
// FirstItemIndex on. passed is the offset at which the current item begins.
TPoint TScriptExpression::StringPostoScriptPos(const TPoint& P, int FirstItemIndex) {
  TPoint r;
  bool startFound = false, endFound = false;
  int passed = 0;
  for (int i = FirstItemIndex; i < ItemsCount() && !(startFound && endFound); ++i) {
    const TExItem& it = FItems[static_cast<size_t>(i)];
    if (!IsStringItem(it)) continue;
    const String s = it.StringValue ? *it.StringValue : String();
    const int len = Length(s);
    auto map = [&](int Pos, int& Out) {
      const int k = Pos - passed;  // characters before Pos within this item
      // Starts at 1 for the opening quote; a quote inside the literal is written twice and counts
      // 2. For 'it''s' at position 1 and k = 3 this gives 1 + 1 + 1 + 2 = 5, so Out is 6, the
      // place of the "s".
      int src = 1;
      for (int j = 0; j < k && j < len; ++j) src += s[static_cast<size_t>(j)] == u'\'' ? 2 : 1;
      Out = it.ScriptPos.X + src;
    };
    // Both ends are included, so an offset on the border of two literals goes to the earlier one.
    if (!startFound && P.X >= passed && P.X <= passed + len) {
      map(P.X, r.X);
      startFound = true;
    }
    if (!endFound && P.Y >= passed && P.Y <= passed + len) {
      map(P.Y, r.Y);
      endFound = true;
    }
    passed += len - QuoteCount(s);
  }
  // When the start lies in none of the strings, the whole range of the first item is returned
  // instead.
  if (!startFound && FirstItemIndex >= 0 && FirstItemIndex < ItemsCount())
    return FItems[static_cast<size_t>(FirstItemIndex)].ScriptPos;
  return r;
}

}  // namespace ht
