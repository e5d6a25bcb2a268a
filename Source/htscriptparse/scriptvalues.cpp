/*
 * Converts between script variants and object references, and holds the variables a script works
 * with. References are checked with WatchedObjectAlive before they are handed out as live objects,
 * so a freed object raises a script error and is not dereferenced. TExVariable coerces what is
 * stored to its declared type, may own a record wrapper, and tells the script's handlers about
 * reads and writes. TExVariables owns its variables and finds them by a hash of the lower-cased
 * name.
 */
#include "htscriptparse/scriptvalues.h"

#include "base/exceptions.h"
#include "base/format.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/tokenizer.h"
#include "htutils/urlutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtRecordWrapper, TObject)

int TypeNameToVarType(StringView Name) {
  // The comparison is exact, so Name must arrive in lower case.
  static const struct {
    const char16_t* Name;
    int Code;
  } kTypes[] = {
      {u"array", varArray},        {u"ansistring", varString}, {u"rawbytestring", varString},
      {u"boolean", varBoolean},    {u"byte", varByte},         {u"cardinal", varLongWord},
      {u"char", varWord},          {u"currency", varCurrency}, {u"double", varDouble},
      {u"extended", varExtended},  {u"hstring", varUString},   {u"string", varUString},
      {u"integer", varInteger},    {u"longint", varInteger},   {u"set", varInteger},
      {u"int64", varInt64},        {u"pointer", varInt64},     {u"pchar", varOleStr},
      {u"widestring", varOleStr},  {u"single", varSingle},     {u"smallint", varSmallint},
      {u"tdatetime", varDate},     {u"tbytes", varArray | varByte},
      {u"variant", varVariant},    {u"word", varSmallint},
  };
  if (Name.empty()) return varUnknown;
  for (const auto& t : kTypes)
    if (Name == t.Name) return t.Code;
  // A name outside the table is taken for a class.
  return varObject;
}

namespace {

// Codes 3 and 20 stand for references, but a number other than 0 (nil)
// is no address a script may hand out: it would be dereferenced.
bool IsObjectCode(const Variant& Value) {
  // An integer 0 passes as nil; an integer 5 does not.
  const uint16_t t = Value.VarType();
  return t == varObject || ((t == varInteger || t == varInt64) && Value.Bits() == 0);
}

}  // namespace

// Gives null both for nil and for a value that is no object reference; only a freed object raises.
TObject* LiveObject(const Variant& Value) {
  if (Value.VarType() != varObject) return nullptr;
  TObject* o = Value.VObject();
  if (o && !WatchedObjectAlive(o)) throw EHtScriptException(SObjectFreed);
  return o;
}

// As LiveObject, but a freed object gives null instead of an error.
TObject* LiveObjectOrNil(const Variant& Value) {
  if (Value.VarType() != varObject) return nullptr;
  TObject* o = Value.VObject();
  return o && WatchedObjectAlive(o) ? o : nullptr;
}

// Tells apart a value that is no reference and one that is nil, with a message for each.
TObject* VarToObject(const Variant& Value) {
  if (!IsObjectCode(Value)) throw EHtScriptException(SObjectInstanceExpected);
  TObject* o = LiveObject(Value);
  if (!o) throw EHtScriptException(SObjectIsNul);
  return o;
}

TObject* VarToObjectOrNil(const Variant& Value) {
  const uint16_t t = Value.VarType();
  // Unset and Null values count as nil here, whereas VarToObject raises for them.
  if (t == varEmpty || t == varNull) return nullptr;
  if (!IsObjectCode(Value)) throw EHtScriptException(SObjectInstanceExpected);
  return LiveObject(Value);
}

Variant ObjectToVar(const TObject* Obj) { return Variant::FromObject(Obj); }

// Tests only whether the reference is nil, not whether its object still lives. Any other value
// gives false when it equals Empty and raises when it does not.
bool VarIsAssignedObject(const Variant& Value) {
  if (Value.VarType() == varObject) return Value.VObject() != nullptr;
  bool empty = false;
  try {
    empty = VarEquals(Value, Variant());
  } catch (const Exception&) {
    // a value that cannot even be compared with Empty is no object either
  }
  if (empty) return false;
  throw EHtScriptException(SNotObjectType);
}

// --- TExVariable ---------------------------------------------------------------

TExVariable::~TExVariable() { FreeOwnedRecord(); }

void TExVariable::NotifySet() {
  // The pointer leads to the script's own handler field, so a handler assigned after the variable
  // was made is still found.
  if (fOnSetVar && *fOnSetVar) (*fOnSetVar)(this);
}

Variant TExVariable::GetValue() {
  // Comes before the read, so a value the handler stores is the one returned.
  NotifyGet();
  return FValue;
}

void TExVariable::GetValue(Variant& Out) {
  NotifyGet();
  Out = FValue;
}

namespace {

// The value coerced to a declared type.
Variant Coerce(Variant&& V, int DataType) {
  switch (DataType) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord: return Variant::FromInt(static_cast<uint16_t>(DataType), V.AsInteger());
    case varInt64: return Variant::FromInt(varInt64, V.AsInt64());
    case varUInt64: return Variant::FromInt(varUInt64, static_cast<int64_t>(V.AsUInt64()));
    case varSingle: return Variant(RoundToSingle(V.AsDouble()));
    case varDouble: return Variant(V.AsDouble());
    case varCurrency: return Variant::FromCurrency(V.AsCurrency());
    case varDate: return Variant::FromFloat(varDate, V.AsDouble());
    case varBoolean: return Variant(V.AsBoolean());
    case varOleStr:
    case varUString:
      // Unset and Null become an empty string rather than going through a text conversion.
      if (V.IsEmpty() || V.IsNull()) return Variant(String());
      return V.VarType() == varUString ? std::move(V) : Variant(V.AsString());
    case varString:
      if (V.IsEmpty() || V.IsNull()) return Variant(String());
      return Variant::FromRawString(V.AsRawByteString());
    // Objects, arrays and other types are stored unconverted.
    default: return std::move(V);
  }
}

}  // namespace

// Copies and passes on, so that both forms share one path.
void TExVariable::SetValue(const Variant& V) { SetValue(Variant(V)); }

// The new value is coerced before anything old is released, so a failing conversion leaves the
// variable unchanged. The owned record is freed before FValue is overwritten, because FValue is
// the only way to reach it.
void TExVariable::SetValue(Variant&& V) {
  // A value of the declared kind itself (or any value of an untyped slot)
  // is stored as it is, without the conversion's round trip.
  const int t = V.VarType();
  const bool asIs = fDataType == varEmpty || fDataType == varVariant ||
                    (fDataType == t && (t == varInteger || t == varInt64 || t == varDouble || t == varUString));
  Variant coerced = asIs ? std::move(V) : Coerce(std::move(V), fDataType);
  FMetaObject.reset();
  // Storing the owned record itself again keeps it.
  if (!(IsRecord && coerced.VarType() == varObject && FValue.VarType() == varObject &&
        coerced.Bits() == FValue.Bits()))
    FreeOwnedRecord();
  FValue = std::move(coerced);
  // Temporaries change without telling the handler.
  if (!fIsTemp) NotifySet();
}

TObject* TExVariable::GetAsObject() {
  NotifyGet();
  if (!IsObjectCode(FValue)) throw EHtScriptException(SObjectInstanceExpected);
  // Covers nil references and integer 0 alike, and names the variable in the message.
  if (FValue.Bits() == 0) throw EHtScriptException(Format(SObjectIsNull, {Name}));
  return LiveObject(FValue);
}

void TExVariable::SetAsObject(TObject* Obj) {
  SetValue(ObjectToVar(Obj));
  // Set after SetValue, which still needs the old flag to decide about the previous record. From
  // here the variable owns the wrapper and will delete it.
  IsRecord = Obj && Obj->ClassType() == THtRecordWrapper::StaticClass();
}

void TExVariable::SetNull() { FValue = Variant::Null(); }

String TExVariable::DataTypeAsString() const {
  // Reports the declared type, not that of the present value.
  if (fDataType == varObject && fDataClass) return fDataClass->Declaration;
  return VarTypeName(fDataType);
}

void TExVariable::FreeOwnedRecordSlow() {
  FMetaObject.reset();
  if (IsRecord && FValue.VarType() == varObject && FValue.Bits() != 0) {
    delete FValue.VObject();
    // The value no longer counts as an object, so the deleted record cannot be reached or freed
    // again through it.
    FValue.SetVarType(varInteger);
  }
  IsRecord = false;
}

// --- TExVariables ----------------------------------------------------------------

TExVariables::~TExVariables() {
  // Slots from fCount on are spare and hold null.
  for (int i = 0; i < fCount; ++i) delete FList[static_cast<size_t>(i)];
}

// Does not look for an existing variable of that name. Growing moves only the pointers, so
// variables already handed out stay where they are.
TExVariable* TExVariables::Append(const String& Name) {
  if (fCount == fSize) {
    // Grows by half, but at least by 4: 0, 4, 8, 12, 18, 27.
    fSize += fSize / 2 > 4 ? fSize / 2 : 4;
    FList.resize(static_cast<size_t>(fSize), nullptr);
  }
  auto* v = new TExVariable;
  v->Name = Name;
  v->NameHash = StrCRC32(LowerCase(Name).c_str());
  FList[static_cast<size_t>(fCount++)] = v;
  return v;
}

TExVariable* TExVariables::GetVariable(const String& Name, bool Add) {
  const uint32_t h = StrCRC32(LowerCase(Name).c_str());
  for (int i = 0; i < fCount; ++i) {
    TExVariable* v = FList[static_cast<size_t>(i)];
    // The hash rules out most names cheaply; SameText settles collisions. With duplicates the
    // first one added wins.
    if (v->NameHash == h && SameText(v->Name, Name)) return v;
  }
  if (!Add) return nullptr;
  return AddVariable(Name);
}

TExVariable* TExVariables::AddVariable(const String& Name) {
  TExVariable* v = AddLocalVariable(Name, 0);
  if (fScript) {
    // Stores the addresses of the script's handlers, so the script must outlive the variable's
    // use. AddLocalVariable alone leaves them unset.
    v->fOnGetVar = &fScript->fOnGetVar;
    v->fOnSetVar = &fScript->fOnSetVar;
  }
  return v;
}

TExVariable* TExVariables::AddLocalVariable(const String& Name, int DataType) {
  TExVariable* v = Append(Name);
  v->fDataType = DataType;
  // String variables start as an empty string, so their first read already has the declared kind.
  if (DataType == varString || DataType == varUString) v->FValue = Variant(String());
  return v;
}

TExVariable* TExVariables::GetVar(int Index) const {
  if (Index < 0 || Index >= fCount) throw ERangeError(SVariableIndexOutOfBound);
  return FList[static_cast<size_t>(Index)];
}

}  // namespace ht
