// Translation of parsed scripts to JavaScript text: expressions rebuild
// infix text from their postfix items, statements and functions render
// themselves around them. Nothing is evaluated.
#include <charconv>
#include <cmath>
#include <vector>

#include "base/exceptions.h"
#include "base/format.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptvalues.h"
#include "htscriptparse/statements.h"

namespace ht {

namespace {

const String kCrLf = u"\r\n";

// Operator priorities of the expression parser; operands rank 3.
int Priority(TExOperation Op) {
  // The ranks decide where brackets go when infix text is rebuilt; a higher rank binds tighter.
  switch (Op) {
    case eoPlus:
    case eoMinus:
    case eoOr:
    case eoXor: return 1;
    case eoMul:
    case eoDiv:
    case eoDivInt:
    case eoMod:
    case eoAnd:
    case eoShl:
    case eoShr: return 2;
    case eoNot:
    case eoAddress:
    case eoUnarMinus: return 3;
    // Comparisons, "in", "is" and ranges rank lowest, so they get brackets as operands of plus,
    // times and the like.
    default: return 0;
  }
}

// Words JavaScript reserves; a script variable of such a name gets an "x"
// in front, as "new" does.
bool IsJsReserved(const String& LowerName) {
  static const char16_t* const kWords[] = {
      u"await",  u"break",   u"case",       u"catch",   u"class",    u"const",     u"continue", u"debugger",
      u"default", u"delete", u"do",         u"else",    u"enum",     u"export",    u"extends",  u"false",
      u"finally", u"for",    u"function",   u"if",      u"implements", u"import",  u"in",       u"instanceof",
      u"interface", u"let",  u"new",        u"null",    u"package",  u"private",   u"protected", u"public",
      u"return", u"static",  u"super",      u"switch",  u"this",     u"throw",     u"true",     u"try",
      u"typeof", u"var",     u"void",       u"while",   u"with",     u"yield"};
  for (const char16_t* w : kWords)
    if (LowerName == w) return true;
  return false;
}

// Lower case makes every spelling of a variable one JavaScript name: "Count" and "COUNT" both
// become "count", and "New" becomes "xnew".
String JsVarName(const String& Name) {
  String n = LowerCase(Name);
  return IsJsReserved(n) ? u"x" + n : n;
}

// The shortest text that reads back to the same double, with ".".
String JsFloat(double V) {
  if (std::isnan(V)) return u"NaN";
  if (std::isinf(V)) return V < 0 ? u"-Infinity" : u"Infinity";
  // The shortest form of a double needs at most 24 characters, so the buffer cannot be too small
  // and the error code is not looked at. 0.1 gives "0.1" and 1.0 gives "1".
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, V);
  return String(buf, r.ptr);
}

// A finished piece of text with its outermost operation, from which the next operator decides
// whether the piece needs brackets. Plain operands and calls carry eoNot, only because it has the
// highest rank.
struct TInfixItem {
  TExOperation Op;
  String Expression;
};

// An operator with too few operands ends in this exception instead of reading an empty vector. Op,
// when given, receives the outermost operation of the popped text.
String PopInfix(std::vector<TInfixItem>& Stack, TExOperation* Op = nullptr) {
  if (Stack.empty()) throw Exception(u"Infix stack is empty");
  TInfixItem it = std::move(Stack.back());
  Stack.pop_back();
  if (Op) *Op = it.Op;
  return std::move(it.Expression);
}

String Wrap(const String& S) { return u"(" + S + u")"; }

String TrimRight(String S) {
  while (!S.empty() && S.back() <= u' ') S.pop_back();
  return S;
}

// Every nested statement is translated through here: deep nesting stops
// with "Stack overflow" before the stack runs out.
String Indented(const TScriptStatement* S, const String& Offset, const String& ReturnVar) {
  // An absent part, such as an empty branch or loop body, becomes empty text.
  if (!S) return String();
  CheckScriptStack(nullptr);
  return S->AsJScript(Offset, ReturnVar);
}

String Js(const std::unique_ptr<TScriptExpression>& E, const String& Offset) {
  return E ? E->AsJScript(Offset) : String();
}

// The routines being translated on this thread: a routine that refers to
// itself is written as its name there.
thread_local std::vector<const TScriptFunc*> tTranslating;

// A routine used as a value is written out in place as a whole function. If it is already being
// translated, only its name is written; otherwise two routines that refer to each other would be
// expanded without end.
String ProcRefJs(const TScriptFunc* F) {
  if (!F) return String();
  for (const TScriptFunc* f : tTranslating)
    if (f == F) return F->Name();
  return F->AsJScript(false);
}

}  // namespace

// Escapes both kinds of quote, so the result fits between either. The callers add the quotes
// themselves.
String JsEscape(const String& S) {
  String r;
  r.reserve(S.size());
  for (Char c : S) {
    switch (c) {
      case u'\\': r += u"\\\\"; break;
      case u'"': r += u"\\\""; break;
      case u'\'': r += u"\\'"; break;
      case u'\t': r += u"\\t"; break;
      case u'\b': r += u"\\b"; break;
      case u'\r': r += u"\\r"; break;
      case u'\n': r += u"\\n"; break;
      // Older JavaScript engines take these two separators as line ends, which would break a
      // string literal in the middle.
      case 0x2028: r += u"\\u2028"; break;
      case 0x2029: r += u"\\u2029"; break;
      default:
        if (c < 0x20) {
          static const char16_t kHex[] = u"0123456789abcdef";
          r += u"\\u00";
          r += kHex[c >> 4];
          r += kHex[c & 15];
        } else
          r += c;
    }
  }
  return r;
}

// --- expressions ----------------------------------------------------------------------

String TScriptExpression::AsJScript(const String& Offset, const String& AssignExp) const {
  // Walks the postfix items with a stack of texts: operands are pushed, and an operator or call
  // pops what it needs and pushes the joined text. "a b c * +" first makes "b * c", then "a + b *
  // c". "a b + c *" makes "(a + b) * c", because plus ranks below times.
  std::vector<TInfixItem> stack;
  for (size_t k = 0; k < FItems.size(); ++k) {
    const TExItem& it = FItems[k];
    switch (it.ItemType) {
      case xtString:
        stack.push_back({eoNot, it.StringValue ? u"'" + JsEscape(*it.StringValue) + u"'" : String(u"''")});
        break;
      case xtInteger: stack.push_back({eoNot, IntToStr(it.IntValue)}); break;
      case xtInt64: stack.push_back({eoNot, IntToStr(it.Int64Value)}); break;
      case xtFloat: stack.push_back({eoNot, JsFloat(it.FloatValue)}); break;
      case xtBoolean: stack.push_back({eoNot, it.BoolValue ? u"true" : u"false"}); break;
      case xtVar: stack.push_back({eoNot, it.Variable ? JsVarName(it.Variable->Name) : String()}); break;
      case xtClass: stack.push_back({eoNot, it.ScriptClass ? it.ScriptClass->Declaration : String()}); break;
      case xtProcRef: stack.push_back({eoNot, ProcRefJs(it.SF)}); break;
      case xtStatement: stack.push_back({eoNot, Indented(it.Statement.get(), Offset, String())}); break;
      case xtFunction: {
        const int n = it.ParamCount < 0 ? 0 : it.ParamCount;
        std::vector<String> args(static_cast<size_t>(n));
        // The last argument is on top of the stack, so the array is filled from its end. For f(a,
        // b), b is popped first and goes to index 1.
        for (int i = n - 1; i >= 0; --i) args[static_cast<size_t>(i)] = PopInfix(stack);
        String joined;
        for (int i = 0; i < n; ++i) joined += (i ? u", " : u"") + args[static_cast<size_t>(i)];
        // Only the last item is the target of an assignment. Calls before it, such as the one that
        // fetches the object, are reads and must not receive the value.
        const bool last = k + 1 == FItems.size();
        const String name = it.MethodName ? *it.MethodName : it.Func ? it.Func->Name() : String();
        String text;
        if (it.FuncType == ftFunction) {
          if (last && !AssignExp.empty()) joined += (joined.empty() ? u"" : u", ") + AssignExp;
          // The engine's array-building function is written as an array literal, as in "[1, 2]".
          if (name == u"_createarray")
            text = u"[" + joined + u"]";
          else
            text = (it.Func ? it.Func->Name() : name) + u"(" + joined + u")";
        } else if (name == u"[") {
          // Indexing: a[i], and a[i] = v as an assignment target.
          text = PopInfix(stack) + u"[" + joined + u"]";
          if (last && !AssignExp.empty()) text += u" = " + AssignExp;
        } else {
          // A method that takes a value to store gets it as one more argument after the others.
          if (last && !AssignExp.empty()) joined += (joined.empty() ? u"" : u", ") + AssignExp;
          // A call on a class name has no object on the stack.
          const String object = it.ScriptClass ? it.ScriptClass->Declaration : PopInfix(stack);
          text = object + u"." + name + u"(" + joined + u")";
        }
        // A call is complete in itself, so it is ranked as an operand and gets no brackets later.
        stack.push_back({eoNot, std::move(text)});
        break;
      }
      case xtOperation: {
        const TExOperation op = it.Operation;
        if (op == eoNone) break;
        if (op == eoRef) throw Exception(u"Pointer reference is not supported in JS");
        if (op == eoAddress) throw Exception(u"Object is not supported in JS");
        if (op == eoNot || op == eoUnarMinus) {
          TExOperation inner;
          String s = PopInfix(stack, &inner);
          // An operand with an operator of its own needs brackets: "not (a or b)" becomes "!(a ||
          // b)", since "!a || b" would negate only a.
          if (Priority(inner) < 3) s = Wrap(s);
          // The space before the minus keeps two of them apart: a double negation of x gives " -
          // -x", where "--x" would be a decrement.
          stack.push_back({op, (op == eoNot ? u"!" : u" -") + s});
          break;
        }
        TExOperation lop, rop;
        // The right operand was pushed last and comes off first; swapping these two lines would
        // turn a - b into b - a.
        String right = PopInfix(stack, &rop);
        String left = PopInfix(stack, &lop);
        if (op == eoIs) {
          stack.push_back({op, left + u" instanceof " + right});
          break;
        }
        const int p = Priority(op);
        // Equal rank on the left needs no brackets, because a - b - c is already read from the
        // left.
        if (Priority(lop) < p) left = Wrap(left);
        // Equal rank on the right does need them: 10 - (5 - 2) is 7, while 10 - 5 - 2 is 3. Hence
        // <= here and < above.
        if (Priority(rop) <= p) right = Wrap(right);
        String text;
        switch (op) {
          case eoPlus: text = left + u" + " + right; break;
          case eoMinus: text = left + u" - " + right; break;
          case eoMul: text = left + u" * " + right; break;
          case eoDiv: text = left + u" / " + right; break;
          // "|0" drops the fraction towards zero: 7 div 2 gives "(7 / 2|0)", which is 3. The outer
          // brackets are part of the text because "|" binds more loosely than the arithmetic
          // around it.
          case eoDivInt: text = u"(" + left + u" / " + right + u"|0)"; break;
          case eoMod: text = left + u"%" + right; break;
          case eoAnd: text = left + u" && " + right; break;
          case eoOr: text = left + u" || " + right; break;
          case eoXor: text = left + u" ^ " + right; break;
          case eoShl: text = left + u" << " + right; break;
          case eoShr: text = left + u" >> " + right; break;
          case eoEq: text = left + u" == " + right; break;
          // "!=" is the opposite of "==", whatever the operands' types.
          case eoNotEQ: text = left + u" != " + right; break;
          case eoAbove: text = left + u" > " + right; break;
          case eoAboveEq: text = left + u" >= " + right; break;
          case eoLess: text = left + u" < " + right; break;
          case eoLessEq: text = left + u" <= " + right; break;
          case eoIn: text = left + u" in " + right; break;
          // JavaScript has no "not in" operator, so the whole test is put in brackets and negated.
          case eoNotIn: text = u"!(" + left + u" in " + right + u")"; break;
          case eoRange: text = u"[" + left + u"-" + right + u"]"; break;
          default: text = left + u"[" + right + u"]"; break;  // eoIndex
        }
        stack.push_back({op, std::move(text)});
        break;
      }
      default: break;  // xtNone, xtBracket
    }
  }
  // The finished text is on top of the stack. An expression without operands has left nothing
  // there and ends in the exception of PopInfix.
  return PopInfix(stack);
}

// Lists the items in postfix order, each followed by a space; 2 + 3 gives "2 3" and then the name
// of the operation. Variables and calls are left out, so the text cannot stand for the full
// expression.
String TScriptExpression::AsString() const {
  String s;
  for (const TExItem& it : FItems) {
    switch (it.ItemType) {
      case xtOperation: s += EnumName(it.Operation) + u" "; break;
      case xtString:
        if (it.StringValue) s += *it.StringValue + u" ";
        break;
      case xtInteger: s += IntToStr(it.IntValue) + u" "; break;
      case xtInt64: s += IntToStr(it.Int64Value) + u" "; break;
      case xtFloat: s += Variant(it.FloatValue).AsString() + u" "; break;
      case xtBoolean: s += it.BoolValue ? u"-1 " : u"0 "; break;
      default: break;
    }
  }
  return s;
}

// --- statements -----------------------------------------------------------------------

String TScriptStatement::AsJScript(const String&, const String&) const { return String(); }

String TScriptStatementSequence::AsJScript(const String& Offset, const String& ReturnVar) const {
  String s;
  for (size_t i = 0; i < List.size(); ++i) {
    // The caller has already indented the place where the first statement goes; only the later
    // ones need the offset.
    if (i) s += Offset;
    s += Indented(List[i].get(), Offset, ReturnVar) + kCrLf;
  }
  return s;
}

String TAssignStatement::AsJScript(const String& Offset, const String&) const {
  // Without a right side the statement is an expression run for its effect, such as a call.
  if (!Right) return Js(Left, Offset) + u";";
  // In postfix order the last item is what gets assigned; the items before it only lead there.
  const TExItem* target = Left && !Left->FItems.empty() ? &Left->FItems.back() : nullptr;
  const auto op = static_cast<TExOperation>(Operation);
  const bool member = target && target->ItemType == xtFunction;
  const bool indexed = member && target->ParamCount > 0;
  // The value has to go inside the target's own text, as in "a[i] = v", so it is handed over as
  // AssignExp. A compound assignment to an indexed target goes on below and puts its operator
  // after the target.
  if (indexed && op == eoNone) return Left->AsJScript(Offset, Right->AsJScript(String())) + u";";
  String left = Js(Left, Offset);
  if (member && !indexed) {
    // "x.P()" read as a property: "x.P = ...".
    left = TrimRight(left);
    // Cuts the "()" that a call without arguments ends with: "x.Width()" has 9 characters and
    // keeps 7, "x.Width". Text shorter than 2 becomes empty, since the unsigned subtraction would
    // wrap around.
    left.resize(left.size() >= 2 ? left.size() - 2 : 0);
  }
  const char16_t* assign = op == eoPlus ? u" += " : op == eoMinus ? u" -= " : op == eoMul ? u" *= " : u" = ";
  return left + assign + Js(Right, Offset) + u";";
}

String TIfStatement::AsJScript(const String& Offset, const String& ReturnVar) const {
  const String o2 = Offset + u"  ";
  // Both branches always get braces, so the else of a nested if cannot attach to the wrong one.
  String s = u"if (" + Js(Condition, Offset) + u") { " + kCrLf + Offset + u"  " +
             Indented(StThen.get(), o2, ReturnVar) + kCrLf + Offset + u"}";
  if (StElse) s += u" else {" + kCrLf + Offset + u"  " + Indented(StElse.get(), o2, ReturnVar) + kCrLf + Offset + u"}";
  return s + u";";
}

String TTernaryStatement::AsJScript(const String& Offset, const String&) const {
  // The outer brackets are needed because the surrounding expression treats this text as a plain
  // operand; without them, adding 1 to it would add 1 to the else value only.
  return u"( " + Js(Condition, Offset) + u" ? " + Js(StThen, Offset) + u" : " + Js(StElse, Offset) + u")";
}

String TExCaseStatement::AsJScript(const String&, const String&) const {
  throw Exception(u"Inline case statement cannot be translated into JavaScript");
}

String TForStatement::AsJScript(const String& Offset, const String& ReturnVar) const {
  const String name = LoopVar ? LoopVar->Name : String();
  const String body = u"{" + kCrLf + Offset + u"  " + Indented(Loop.get(), Offset + u"  ", ReturnVar) + kCrLf + u"};";
  if (IsIn) return u"for (var " + name + u" in " + Js(FromValue, Offset) + u") " + body;
  // The start in JavaScript, or the constant it was folded to.
  const String start = FromValue ? FromValue->AsJScript(Offset) : IntToStr(ConstFromValue);
  // "for i := 3 downto 1" gives "for (var i=3; i >= 1;i--)"; counting up differs only in the
  // comparison and the step.
  if (IsDownto)
    return u"for (var " + name + u"=" + start + u"; " + name + u" >= " + Js(ToValue, Offset) + u";" + name + u"--)" +
           body;
  return u"for (var " + name + u"=" + start + u"; " + name + u" <= " + Js(ToValue, Offset) + u";" + name + u"++)" +
         body;
}

String TWhileStatement::AsJScript(const String& Offset, const String& ReturnVar) const {
  String s = u"while(" + Js(Condition, Offset) + u"){" + kCrLf + Offset;
  if (Loop) s += Indented(Loop.get(), Offset + u"  ", ReturnVar) + kCrLf + Offset;
  return s + u"};";
}

String TRepeatStatement::AsJScript(const String& Offset, const String& ReturnVar) const {
  // Like repeat, "do" runs the body before the first test. The brackets after "!" make the
  // negation cover the whole condition: "until x > 5" gives "while(!(x > 5))".
  String s = u"do {\r\n" + Offset;
  if (Loop) s += Indented(Loop.get(), Offset + u"  ", ReturnVar) + kCrLf + Offset;
  // Repeats while the until condition is false.
  return s + u"} while(!(" + Js(Condition, Offset) + u"));";
}

String TCaseStatement::AsJScript(const String& Offset, const String& ReturnVar) const {
  String s = u"switch (" + Js(Selector, Offset) + u"){" + kCrLf + Offset;
  for (const TCaseItem& c : Cases) {
    // Each value gets its own label, and stacked labels share the statement below them: the values
    // 1 and 2 give "case 1:" and "case 2:" in front of one body.
    for (const auto& v : c.Values) s += u"  case " + Js(v, Offset) + u":" + kCrLf;
    if (c.Statement) s += u"    " + Indented(c.Statement.get(), Offset, ReturnVar);
    // Only one branch of a script's case runs, whereas JavaScript would go on into the next one
    // without this break.
    s += kCrLf + Offset + u"    break;";
  }
  if (ElseItem) s += u"  default: " + Indented(ElseItem.get(), Offset, ReturnVar);
  return s + u"};";
}

String TFlowControlStatement::AsJScript(const String& Offset, const String& ReturnVar) const {
  switch (Kind) {
    case erBreak: return u"break;";
    case erContinue: return u"continue;";
    // Leaving a routine without a value returns ReturnVar, which is "result" in a function and
    // empty in a procedure.
    default: return u"return " + (ExitExp && !ExitExp->Empty() ? ExitExp->AsJScript(Offset) : ReturnVar) + u";";
  }
}

// Without an expression, climbs through the parents to the nearest try statement whose except part
// holds this one. A raise inside the try part itself, or in a finally part, passes that statement
// by and looks further out.
String TRaiseStatement::AsJScript(const String& Offset, const String&) const {
  if (Ex && !Ex->Empty()) return u"throw " + Ex->AsJScript(Offset) + u";";
  // "raise;" in a handler raises the handled exception again.
  for (const TScriptStatement* s = this; s->fParent; s = s->fParent)
    if (auto* t = dynamic_cast<const TTryExceptStatement*>(s->fParent); t && !t->IsFinally && t->StExcept.get() == s)
      return u"throw " + (t->ExceptVar ? t->ExceptVar->Name : String(u"_e")) + u";";
  return u"throw;";
}

String TTryExceptStatement::AsJScript(const String& Offset, const String& ReturnVar) const {
  String s = u"try {\r\n" + Offset + Indented(StTry.get(), Offset, ReturnVar) + u"}";
  // StExcept holds the finally part or the except part; IsFinally tells which.
  if (IsFinally) return s + u"finally {" + kCrLf + Offset + u"  " + Indented(StExcept.get(), Offset, ReturnVar) + u"}";
  // The name "_e" for an unnamed exception has to match the one TRaiseStatement writes, or a bare
  // raise would throw an unknown variable.
  return s + u"catch(" + (ExceptVar ? ExceptVar->Name : String(u"_e")) + u"){ " + kCrLf + Offset + u"  " +
         Indented(StExcept.get(), Offset + u"  ", ReturnVar) + u"}";
}

// --- functions and programs -------------------------------------------------------------

String TScriptFunc::AsJScript(bool BodyOnly) const {
  // Entered before the body is translated, so that ProcRefJs finds this routine when the body
  // refers to it.
  tTranslating.push_back(this);
  // The destructor takes the entry off even when a part that cannot be translated throws. An entry
  // left behind would make later references to the routine on this thread come out as a bare name.
  struct TPop {
    ~TPop() { tTranslating.pop_back(); }
  } pop;
  String s;
  const int params = ParamCount < 0 ? 0 : ParamCount;
  if (!BodyOnly) {
    s = u"function " + fName + u"(";
    for (int i = 0; i < params; ++i) s += (i ? u", " : u"") + Params[i].Name;
    s += u"){" + kCrLf + u"  ";
  }
  if (LocalVars) {
    // Slots hold the parameters first, then the result if there is one, then the locals. With two
    // parameters and a result the locals start at 3.
    for (int i = params + (ResultType ? 1 : 0); i < LocalVars->Count(); ++i) {
      s += u"var " + LowerCase(LocalVars->GetVar(i)->Name);
      // The list of values may be shorter than the list of variables; a variable beyond its end is
      // declared without a value.
      const Variant* v = static_cast<size_t>(i) < LocalVarsValues.size() ? &LocalVarsValues[static_cast<size_t>(i)] : nullptr;
      if (v && !v->IsEmpty() && !v->IsNull()) {
        const uint16_t k = v->VarType();
        if (k == varSmallint || k == varInteger || (k >= varShortInt && k <= varInt64))
          s += u" = " + IntToStr(v->AsInt64());
        else if (k == varSingle || k == varDouble || k == varCurrency)
          s += u" = " + JsFloat(v->AsDouble());
        else if (k == varUString)
          s += u" = '" + JsEscape(v->UString()) + u"'";
      }
      s += u";" + kCrLf + u"  ";
    }
  }
  // This name, the ReturnVar handed to the body and the final return have to agree, so that an
  // early exit and the normal end give back the same variable.
  if (ResultType) s += u"var result;" + kCrLf + u"  ";
  s += Indented(fBody, u"  ", ResultType ? u"result" : u"");
  if (ResultType) s += u"  return result;" + kCrLf;
  if (!BodyOnly) s += u"}";
  return s;
}

String THtScriptParser::AsJScript() const {
  String s;
  std::vector<TScriptFunc*> funcs;
  ProcList->GetAll(funcs);
  // External and magic functions are skipped. The others come first, in the order GetAll gives,
  // and the main program follows them.
  for (TScriptFunc* f : funcs)
    if (!f->IsExternal && !f->MagicFunc) s += f->AsJScript(false) + kCrLf + kCrLf;
  // The main program starts at the left margin and has no result variable, so both texts are
  // empty.
  s += Indented(Tree, String(), String());
  return s;
}

}  // namespace ht
