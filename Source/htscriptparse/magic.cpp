// The built-in magic routines of the library: they read their arguments
// from the run stack themselves, so they can take any number of them and
// change argument variables in place. Each checks its own count first: the
// parser only rejects more arguments than a fixed count allows.
#include <vector>

#include "base/exceptions.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htscriptparse/console.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/expression.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

namespace {

// Argument K (1-based) of the call.
inline TExVariable* Arg(TScriptStack& Stack, int StackTop, int ParamCount, int K) {
  // StackTop is the index of the last argument, so K == ParamCount lands on it. With StackTop 9
  // and ParamCount 3, arguments 1, 2 and 3 sit at 7, 8 and 9. K is not range checked, so callers
  // must have verified the count first.
  return Stack[static_cast<size_t>(StackTop - ParamCount + K)];
}

// Callers go straight on to index the stack after this, so they rely on the raise leaving the
// routine by exception. Name is what the script author sees in the message.
void NeedArgs(THtScriptParser* P, int ParamCount, int Min, StringView Name) {
  if (ParamCount < Min) P->RaiseRuntimeErrorFmt(SParamCountMismatch, {Name});
}

// For routines that write back through an argument: a temporary is refused before anything is read
// or changed. Msg is passed on as it stands, without placeholders.
void NeedVariable(THtScriptParser* P, TExVariable* V, StringView Msg) {
  if (V->IsTemp()) P->RaiseRuntimeError(String(Msg));
}

// Beyond this many characters or elements SetLength raises a range error
// rather than asking for gigabytes.
constexpr int kMaxSetLength = 1 << 24;

// Builds a zero-based variant array with one element per argument. Three arguments give bounds
// 0..2, and a call with none gives 0..-1, which is empty rather than an error.
void MakeArray(THtScriptParser*, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  Variant a = Variant::CreateArray(0, ParamCount - 1, varVariant);
  for (int i = 0; i < ParamCount; ++i) {
    TExVariable* v = Arg(Stack, StackTop, ParamCount, i + 1);
    // FValue is read directly below, so the get notification has to be sent by hand first.
    v->NotifyGet();
    const Variant& x = v->FValue;
    if (x.VarType() == varObject) {
      // An object goes in as its bits in an Int64, so the element no longer carries the varObject
      // type and a test for that type on it fails.
      a.PutArrayItem(i, Variant::FromInt(varInt64, static_cast<int64_t>(x.Bits())));
    } else if (x.VarType() == varRange) {
      // A range packs two 32-bit halves into its bits, the first bound in the upper one. Bits
      // 0x0000000300000007 become the inner array [3, 7]. The lower half is masked, so it comes
      // out non-negative.
      Variant pair = Variant::CreateArray(0, 1, varVariant);
      pair.PutArrayItem(0, Variant::FromInt(varInt64, static_cast<int64_t>(x.Bits() >> 32)));
      pair.PutArrayItem(1, Variant::FromInt(varInt64, static_cast<int64_t>(x.Bits() & 0xFFFFFFFFu)));
      a.PutArrayItem(i, pair);
    } else {
      a.PutArrayItem(i, x);
    }
  }
  Res = std::move(a);
}

// Takes the object out of the parser's ScriptObjects list without freeing it and returns it, so
// from here on the list no longer accounts for it. FreeAndNilFunc makes the same Extract call but
// frees the object afterwards.
void ReleaseObject(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"ReleaseObject");
  // This slot holds the last argument, which in a one-argument call is also the first.
  const Variant& v = Stack[static_cast<size_t>(StackTop)]->FValue;
  Res = v;
  if (v.VarType() != varObject) P->RaiseRuntimeError(SObjectInstanceExpected);
  P->ScriptObjects->Extract(v.VObject());
}

// The query is the first argument on the stack and the context node the last. With a single
// argument the context comes from the script variable named document instead. The result is a new
// node list on both paths.
void JQuery(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"$");
  TObject* context;
  if (ParamCount == 1) {
    TExVariable* doc = P->FindVariable(u"document", false, false);
    if (!doc) P->RaiseRuntimeError(SJQueryOutsideDocument);
    context = VarToObject(doc->GetValue());
  } else {
    context = VarToObject(Stack[static_cast<size_t>(StackTop)]->GetValue());
  }
  // The context must be an HTML node, since GetJQueryList is called on it below. Any other class
  // of object ends in a cast error before a list is created.
  auto* node = ObjectAs<THtmlNode>(context);
  if (!node) throw EInvalidCast(SInvalidCast);
  const Variant q = Arg(Stack, StackTop, ParamCount, 1)->GetValue();
  THtNodeList* list = nullptr;
  // A query that is itself a node is wrapped in a one-element list instead of being read as a
  // selector. The class test here is what makes the static_cast below valid.
  if (ObjectAs<THtNode>(LiveObject(q))) {
    list = new THtNodeList(false, false);
    list->Add(static_cast<THtNode*>(q.VObject()));
  } else {
    list = node->GetJQueryList(q.AsString(), false);
    // A node without a selector engine answers nothing.
    if (!list) list = new THtNodeList(false, false);
  }
  // Both branches arrive with a non-null list, which is handed to the parser before it is wrapped
  // as the result.
  P->CreateObject(list);
  Res = ObjectToVar(list);
}

// Answers for three kinds of value: an array gives its upper bound, an integer is looked up as a
// variant type code, and a string gives its length. Anything else gives -1.
void High(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"High");
  const Variant& v = Stack[static_cast<size_t>(StackTop)]->ReadValue();
  if (v.IsArray()) {
    Res = Variant(v.ArrayHighBound());
  } else if (v.VarType() == varInteger) {
    // The number is matched against type codes, not treated as a quantity: varByte is 17, so
    // High(17) is 255. Only values of type varInteger get here; an Int64 falls through to -1.
    switch (v.AsInteger()) {
      case varSmallint: Res = Variant::FromInt(varSmallint, 32767); break;
      case varInteger: Res = Variant(2147483647); break;
      case varByte: Res = Variant::FromInt(varByte, 255); break;
      case varWord: Res = Variant::FromInt(varWord, 65535); break;
      case varLongWord: Res = Variant::FromInt(varLongWord, 4294967295LL); break;
      case varInt64: Res = Variant(static_cast<int64_t>(INT64_MAX)); break;
      // All 64 bits set, which reads as 18446744073709551615 once the type is varUInt64. The value
      // is passed as -1 because it does not fit a signed 64-bit parameter.
      case varUInt64: Res = Variant::FromInt(varUInt64, -1); break;
      default: break;  // not a type code: the result stays as it was
    }
  } else if (v.VarType() == varUString) {
    // The same number Length gives, as for a string whose characters count from one: 'abc' gives
    // 3.
    Res = Variant(static_cast<int32_t>(v.UString().size()));
  } else {
    Res = Variant(-1);
  }
}

// Unlike High, an integer is not looked up as a type code here and gives -1 like other unsupported
// values. An empty string gives 0, so -1 cannot be confused with it.
void Length(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"Length");
  const Variant& v = Stack[static_cast<size_t>(StackTop)]->ReadValue();
  // Bounds 0..2 give 3, and the empty array 0..-1 gives 0.
  if (v.IsArray())
    Res = Variant(v.ArrayHighBound() + 1);
  else if (v.VarType() == varUString)
    Res = Variant(static_cast<int32_t>(v.UString().size()));
  else
    Res = Variant(-1);
}

// Both alternatives are already on the stack when this runs, so the condition selects a value but
// does not stop the other expression from being evaluated.
void Iif(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 3, u"Iif");
  const bool c = Arg(Stack, StackTop, ParamCount, 1)->GetValue().AsBoolean();
  Res = Arg(Stack, StackTop, ParamCount, c ? 2 : 3)->GetValue();
}

// Checks the count itself although Iif does so too, so that the error names IfThen and not Iif.
void IfThen(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 3, u"IfThen");
  Iif(P, Stack, StackTop, ParamCount, Res);
}

// Compares the first argument with the first of each following pair and returns the second of the
// first pair that matches. Later duplicates of a matched value are never reached.
void Decode(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"Decode");
  const Variant value = Arg(Stack, StackTop, ParamCount, 1)->GetValue();
  // Counts whole pairs only. Six arguments are a value, two pairs and a default: (6 - 1) / 2 is 2,
  // so the loop reads arguments 2 to 5 and leaves the sixth alone.
  for (int i = 1; i <= (ParamCount - 1) / 2; ++i)
    if (TScriptExpression::ValuesEqual(Arg(Stack, StackTop, ParamCount, 2 * i)->GetValue(), value)) {
      Res = Arg(Stack, StackTop, ParamCount, 2 * i + 1)->GetValue();
      return;
    }
  // An even count means one argument is left over after the pairs, and that is the default. With
  // an odd count nothing is left and the result is Null.
  Res = ParamCount % 2 == 0 ? Arg(Stack, StackTop, ParamCount, ParamCount)->GetValue() : Variant::Null();
}

// Works on a copy of the text and stores it back through SetValue, so the variable is untouched if
// converting one of the arguments throws.
void DeleteStr(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant&) {
  NeedArgs(P, ParamCount, 3, u"Delete");
  TExVariable* s = Arg(Stack, StackTop, ParamCount, 1);
  NeedVariable(P, s, SVariableRequiredDelete);
  String text = s->GetValue().AsString();
  Delete(text, Arg(Stack, StackTop, ParamCount, 2)->GetValue().AsInteger(),
         Arg(Stack, StackTop, ParamCount, 3)->GetValue().AsInteger());
  s->SetValue(Variant(std::move(text)));
}

// The variable to change is the second argument here, not the first as in DeleteStr.
void InsertStr(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant&) {
  NeedArgs(P, ParamCount, 3, u"Insert");
  TExVariable* dest = Arg(Stack, StackTop, ParamCount, 2);
  NeedVariable(P, dest, SVariableRequiredInsert);
  String text = dest->GetValue().AsString();
  // Source and target are both read before the store below, so inserting a variable into itself
  // uses its old text.
  Insert(Arg(Stack, StackTop, ParamCount, 1)->GetValue().AsString(), text,
         Arg(Stack, StackTop, ParamCount, 3)->GetValue().AsInteger());
  dest->SetValue(Variant(std::move(text)));
}

// 32-bit integer arithmetic that wraps like the runtime's.
int32_t Wrap32(int64_t V) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(V))); }

// Changes the variable in place and returns its new value as an integer. The step defaults to 1;
// with a given step, the arithmetic depends on the type the variable holds at that moment.
void Inc(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"Inc");
  // Inc is registered without a fixed count, so the upper limit has to be enforced here.
  if (ParamCount > 2) P->RaiseRuntimeErrorFmt(SParamCountMismatch, {u"Inc"});
  TExVariable* x = Arg(Stack, StackTop, ParamCount, 1);
  NeedVariable(P, x, SVariableRequiredInc);
  x->NotifyGet();
  // A reference into the variable, so the assignments below already change it. That is why the get
  // and set notifications are sent by hand around them.
  Variant& v = x->FValue;
  if (ParamCount == 1) {
    // The sum is formed in 64 bits and then cut to 32, so 2147483647 becomes -2147483648 without
    // signed overflow.
    v = Variant(Wrap32((v.VarType() == varInteger ? v.AsInteger() : static_cast<int64_t>(v.AsInteger())) + 1));
  } else {
    TExVariable* by = Arg(Stack, StackTop, ParamCount, 2);
    by->NotifyGet();
    const int32_t amount = by->FValue.AsInteger();
    // A 32-bit value wraps in 32 bits. An Int64 is added as unsigned, because signed overflow is
    // undefined in C++. Other types use variant addition with the unconverted step, so 1.5 plus
    // 0.25 gives 1.75 and the fraction is not lost through amount.
    if (v.VarType() == varInteger)
      v = Variant(Wrap32(static_cast<int64_t>(v.AsInteger()) + amount));
    else if (v.VarType() == varInt64)
      v = Variant(static_cast<int64_t>(static_cast<uint64_t>(v.AsInt64()) + static_cast<uint64_t>(int64_t{amount})));
    else
      v = VarAdd(v, by->FValue);
  }
  // Sent after the new value is in place; the result is then read from the variable and not from a
  // saved sum.
  x->NotifySet();
  Res = Variant(x->FValue.AsInteger());
}

// Takes a single path for all types: variant subtraction, with the difference both stored and
// returned. The result therefore keeps the type VarSub gives it, where Inc returns an integer.
void Dec(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"Dec");
  if (ParamCount > 2) P->RaiseRuntimeErrorFmt(SParamCountMismatch, {u"Dec"});
  TExVariable* x = Arg(Stack, StackTop, ParamCount, 1);
  NeedVariable(P, x, SVariableRequiredDec);
  const Variant by = ParamCount == 2 ? Arg(Stack, StackTop, ParamCount, 2)->GetValue() : Variant(1);
  Res = VarSub(x->GetValue(), by);
  x->SetValue(Res);
}

// For integers, objects and varAny the bits decide, so 0 and a null object count as unassigned.
// For other types only Empty and Null do: an empty string or a floating-point 0.0 is assigned.
void Assigned(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"Assigned");
  const Variant& v = Stack[static_cast<size_t>(StackTop)]->ReadValue();
  const uint16_t t = v.VarType();
  if (t == varInteger || t == varObject || t == varAny)
    Res = Variant(v.Bits() != 0);
  else
    Res = Variant(!v.IsEmpty() && !v.IsNull());
}

// Both bounds are inclusive, so 1 and 10 are both in the range 1 to 10.
void InRange(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 3, u"InRange");
  const Variant v = Arg(Stack, StackTop, ParamCount, 1)->GetValue();
  const int lo = VarCompare(v, Arg(Stack, StackTop, ParamCount, 2)->GetValue());
  // The accepted results are listed one by one because VarCompare can also answer 2 for unordered
  // values, which must give false. The lambda delays reading the upper bound until the lower one
  // holds.
  Res = Variant((lo == 0 || lo == 1) && [&] {
    const int hi = VarCompare(v, Arg(Stack, StackTop, ParamCount, 3)->GetValue());
    return hi == 0 || hi == -1;
  }());
}

// These types all fit into a signed 64-bit integer, which is what allows an exact comparison.
// Types outside the list, such as varByte and the 64-bit ones, are left to VarCompare.
bool IsSmallInteger(uint16_t T) { return T == varSmallint || T == varInteger || T == varWord || T == varLongWord; }

// -1, 0, 1 (2 unordered). Small integers compare by value, a LongWord
// unsigned, so 4000000000 is above 1.
int CompareForMaxMin(const Variant& A, const Variant& B) {
  // Widening both sides first keeps sign and size apart: a Smallint -1 stays below a LongWord
  // 4000000000.
  if (IsSmallInteger(A.VarType()) && IsSmallInteger(B.VarType())) {
    const int64_t a = A.AsInt64(), b = B.AsInt64();
    return a < b ? -1 : a > b ? 1 : 0;
  }
  return VarCompare(A, B);
}

// The first value wins only if it is strictly greater. Equal or unordered values return the
// second, which matters when the two differ in type. The winner keeps its own type.
void Max(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 2, u"Max");
  Variant a = Arg(Stack, StackTop, ParamCount, 1)->GetValue();
  Variant b = Arg(Stack, StackTop, ParamCount, 2)->GetValue();
  Res = CompareForMaxMin(a, b) == 1 ? std::move(a) : std::move(b);
}

// Mirrors Max: only a strictly smaller first value is returned, so ties and unordered pairs give
// the second.
void Min(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 2, u"Min");
  Variant a = Arg(Stack, StackTop, ParamCount, 1)->GetValue();
  Variant b = Arg(Stack, StackTop, ParamCount, 2)->GetValue();
  Res = CompareForMaxMin(a, b) == -1 ? std::move(a) : std::move(b);
}

// Compares the first argument with the others until one equals it. The test is ValuesEqual, so the
// values need not be strings. With a single argument there is nothing to match and the result is
// false.
void StrIn(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"StrIn");
  const Variant s = Arg(Stack, StackTop, ParamCount, 1)->GetValue();
  for (int k = 2; k <= ParamCount; ++k)
    if (TScriptExpression::ValuesEqual(Arg(Stack, StackTop, ParamCount, k)->GetValue(), s)) {
      Res = Variant(true);
      return;
    }
  Res = Variant(false);
}

// Turns the elements of the array argument into the records the Format helper takes.
// Floating-point and currency elements go in as doubles, integer types as integers, and whatever
// is left as its text.
void FormatFunc(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 2, u"Format");
  const Variant values = Arg(Stack, StackTop, ParamCount, 2)->GetValue();
  if (!values.IsArray()) VarCastError(values.VarType(), varArray | varVariant);
  const String fmt = Arg(Stack, StackTop, ParamCount, 1)->GetValue().AsString();
  // The texts live here while the argument records point into them.
  std::vector<String> texts;
  // Must cover every element: if texts grew later, its strings would move and the views already
  // stored in args could dangle. An empty array 0..-1 reserves 0.
  texts.reserve(static_cast<size_t>(values.ArrayHighBound() - values.ArrayLowBound() + 1));
  std::vector<TVarRec> args;
  for (int i = values.ArrayLowBound(); i <= values.ArrayHighBound(); ++i) {
    const Variant& e = values.ArrayItem(i);
    const uint16_t t = e.VarType();
    if (t == varInteger || t == varInt64)
      args.emplace_back(static_cast<int>(e.AsInteger()));
    else if (t == varSingle || t == varDouble || t == varCurrency)
      args.emplace_back(e.AsDouble());
    else if (VarTypeIsInteger(t))
      args.emplace_back(static_cast<long long>(e.AsInt64()));
    else
      args.emplace_back(StringView(texts.emplace_back(e.AsString())));
  }
  Res = Variant(Format(fmt, args.data(), args.size()));
}

// Gives an empty string when the parser holds no exception object, so a script can call it
// anywhere.
void ExceptionMessage(THtScriptParser* P, TScriptStack&, int, int, Variant& Res) {
  Res = Variant(P->ExceptionObject ? P->ExceptionObject->Message() : String());
}

// The text is evaluated by the same parser that is running the call, not by a fresh one.
void Eval(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant& Res) {
  NeedArgs(P, ParamCount, 1, u"Eval");
  Res = P->Evaluate(Stack[static_cast<size_t>(StackTop)]->GetValue().AsString());
}

// Tries three cases in order: the variable holds an array, it is declared as an array but holds
// none yet, or it holds a string. Anything else is an error.
void SetLength(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant&) {
  NeedArgs(P, ParamCount, 2, u"SetLength");
  TExVariable* x = Arg(Stack, StackTop, ParamCount, 1);
  const int n = Arg(Stack, StackTop, ParamCount, 2)->GetValue().AsInteger();
  if (n > kMaxSetLength) throw ERangeError(SRangeError);
  // A negative length is treated as 0 and so empties the variable instead of raising an error.
  const int len = n < 0 ? 0 : n;
  x->NotifyGet();
  Variant& v = x->FValue;
  if (v.IsArray()) {
    // The lower bound stays and the upper one moves: with lower bound 0, length 3 gives 0..2 and
    // length 0 gives 0..-1.
    v.ArrayRedim(v.ArrayLowBound() + len - 1);
    return;
  }
  // The declared type decides here because the value is not an array yet. Without this branch, the
  // first SetLength on such a variable would end up in the string cases.
  if (x->DataType() & varArray) {
    uint16_t elem = static_cast<uint16_t>(x->DataType() & ~varArray);
    // String elements are created as variants, so the new array does not have a string type as its
    // element type.
    if (elem == varOleStr || elem == varString || elem == varUString) elem = varVariant;
    x->SetValue(Variant::CreateArray(0, len - 1, elem));
    return;
  }
  // Converted first so that the UString branch below can do the resizing.
  if (v.VarType() == varOleStr) v = Variant(v.AsString());
  // Both string branches cut or pad with NUL characters: 'abc' set to 2 becomes 'ab', and set to 5
  // it gets two NULs at the end.
  if (v.VarType() == varUString)
    v.UStringRef().resize(static_cast<size_t>(len), u'\0');
  else if (v.VarType() == varString)
    v = Variant::FromRawString(v.RawString().substr(0, static_cast<size_t>(len)) +
                               RawByteString(static_cast<size_t>(len) > v.RawString().size()
                                                 ? static_cast<size_t>(len) - v.RawString().size()
                                                 : 0,
                                             '\0'));
  else
    P->RaiseRuntimeError(SSetLengthStringOrArray);
}

// An Empty or Null variable is left alone, so calling this twice on the same variable does nothing
// the second time.
void FreeAndNilFunc(THtScriptParser* P, TScriptStack& Stack, int StackTop, int ParamCount, Variant&) {
  NeedArgs(P, ParamCount, 1, u"FreeAndNil");
  TExVariable* x = Arg(Stack, StackTop, ParamCount, 1);
  NeedVariable(P, x, SVariableRequiredFreeAndNil);
  const Variant v = x->GetValue();
  if (v.IsEmpty() || v.IsNull()) return;
  if (v.VarType() != varObject) P->RaiseRuntimeError(SObjectInstanceExpected);
  TObject* o = LiveObject(v);
  // Has to come before the next two steps, while the list and the object are still untouched and a
  // refusal changes nothing.
  P->CheckFreeable(o);
  // Taken off the list before it is freed, so the list does not keep a pointer to a dead object.
  P->ScriptObjects->Extract(o);
  FreeObject(o);
  // Only this variable is cleared. Other script variables holding the same object are not changed
  // here.
  x->SetValue(Variant::Null());
}

}  // namespace

// Registers what scripts need before any library class: array literals, two conversions, TObject
// with its constructor and free, the console, and an exception class scripts can create.
void THtScriptGlobal::RegisterCore() {
  // Array literals compile into calls of this name.
  RegisterMagicFunc(u"_createarray", MakeArray, -1, String())->ResultType = varArray;
  // Empty and Null convert to 0.0 instead of reaching AsDouble; the double conversion below
  // follows the same rule.
  RegisterFunc(u"TDateTime(v: variant): TDateTime", MakeRttiRoutine(u"TDateTime", [](const Variant& V) {
                 return V.IsEmpty() || V.IsNull() ? 0.0 : V.AsDouble();
               }));
  RegisterFunc(u"double(v: variant): double", MakeRttiRoutine(u"double", [](const Variant& V) {
                 return V.IsEmpty() || V.IsNull() ? 0.0 : V.AsDouble();
               }));
  // The initializer of a function-local static runs once per process, so creating further
  // THtScriptGlobal objects does not register the constructor again.
  static const bool registered = [] {
    RegisterRtti<TObject>().Constructor(u"Create", [] { return NewObject<TObject>(); });
    return true;
  }();
  (void)registered;
  // The class entry is kept in a field because the free method is attached to it next.
  fTObject = RegisterClass(String(), nullptr, TObject::StaticClass());
  // The engine takes the object out of its own list before this runs.
  fFreeMethod = fTObject->RegisterMethod(u"free()", [](TObject* O, TScriptStack&, int, int, Variant&) {
    if (O) FreeObject(O);
  });
  // The flag sits on the method entry itself, so it is set on the object RegisterMethod returned.
  fFreeMethod->IsDestructor = true;
  RegisterConsoleClass(*this);
  RegisterClass(u"Create(Message: string)",
                [](TObject*, TScriptStack& S, int Top, int N, Variant& R) {
                  // The message is optional: without arguments the exception gets an empty text,
                  // and the stack is not read. Top is the last argument, which is also the first
                  // when there is one.
                  const String msg = N > 0 ? S[static_cast<size_t>(Top)]->GetValue().AsString() : String();
                  R = ObjectToVar(new ECustomException(msg));
                },
                ECustomException::StaticClass());
}

// Keeps the functions in one table so that a new one needs only a new row. Count is the most
// arguments the parser lets through, with -1 for no fixed limit; the minimum is checked at run
// time.
void THtScriptGlobal::RegisterMagicFunctions() {
  struct TEntry {
    const char16_t* Name;
    TMagicFunc Func;
    int Count;
    uint16_t Result;
    const char16_t* Declaration;
  };
  static const TEntry kMagic[] = {
      {u"makearray", MakeArray, -1, varArray, u"function MakeArray(item1, ..itemN): array"},
      {u"releaseobject", ReleaseObject, -1, 0, u"function ReleaseObject(Object: TObject)"},
      {u"jquery", JQuery, 2, varObject, u"function JQuery([Node: THtmlNode,] Query: string): THtNodeList"},
      {u"high", High, 1, varInteger, u"function High(Value): integer"},
      {u"length", Length, 1, varInteger, u"function Length(Variable: array or string): integer"},
      {u"Iif", Iif, 3, varVariant, u"function Iif(Condition: boolean; ValueYes, ValueNo): variant"},
      {u"IfThen", IfThen, 3, varVariant, u"function IfThen(Condition: boolean; ValueYes, ValueNo): variant"},
      {u"Decode", Decode, -1, varVariant, u"function Decode(Value1, Result1, [ValueN, ResultN,] [Result]): variant"},
      {u"Delete", DeleteStr, 3, 0, u"procedure Delete(var s: string; Start, Count: integer)"},
      {u"Insert", InsertStr, 3, 0, u"procedure Insert(Source: string; var Dest: sttring; Index: integer)"},
      {u"Inc", Inc, -1, varInteger, u"function Inc(var X): integer"},
      {u"Dec", Dec, -1, varInteger, u"function Dec(var X): integer"},
      {u"Assigned", Assigned, 1, varBoolean, u"function Assigned(X): boolean"},
      {u"InRange", InRange, 3, varBoolean, u"function InRange(Value, MinMax: integer): boolean"},
      {u"Max", Max, 2, varVariant, u"function Max(A, B: variant): variant"},
      {u"Min", Min, 2, varVariant, u"function Min(A, B: variant): variant"},
      {u"StrIn", StrIn, -1, varBoolean, u"function StrIn(s: string; a1, .. aN: string): boolean"},
      {u"Format", FormatFunc, 2, varUString, u"function Format(AFormat: string; Values: array of variant]): string"},
      {u"Async", AsyncFunc, -1, 0,
       u"function Async(AsyncFunction, AfterFunction: procedure; [Params: array of variant])"},
      {u"SetTimeout", SetTimeoutFunc, -1, varObject,
       u"function SetTimeout(AFunction: procedure; TimeOut: integer): THtAsync"},
      {u"ClearInterval", ClearIntervalFunc, -1, 0, u"procedure ClearInterval(Async: THtAsync)"},
      {u"ExceptionMessage", ExceptionMessage, 0, varUString, u"function ExceptionMessage: string"},
      {u"Eval", Eval, 1, varVariant, u"function Eval(Expression: string): variant"},
      {u"SetLength", SetLength, 2, 0, u"procedure SetLength(a: array or string; NewLength: integer)"},
      {u"FreeAndNil", FreeAndNilFunc, 1, 0, u"procedure FreeAndNil(var X: TObject)"},
  };
  // The result type is not a parameter of RegisterMagicFunc, so it is set on the entry the call
  // returns.
  for (const TEntry& e : kMagic) RegisterMagicFunc(e.Name, e.Func, e.Count, e.Declaration)->ResultType = e.Result;
}

}  // namespace ht
