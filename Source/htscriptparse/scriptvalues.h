// Script values and variable slots. Every value a script computes is a
// Variant; code 22 holds a reference to a native object (never owned by the
// value) and code 23 a range a..b. A TExVariable coerces what it is given to
// its declared type and reports reads and writes to the host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/object.h"
#include "base/reflection.h"
#include "base/ustring.h"
#include "base/variant.h"

namespace ht {

class THtScriptParser;
class TScriptClass;
class IScriptMetaClass;
class TExVariable;

// A native record returned by a call, owned by the slot that holds it: a
// copy of the record's value, its members read by name.
class THtRecordWrapper : public TObject {
  HT_SIMPLE_CLASS(THtRecordWrapper)
 public:
  THtRecordWrapper() = default;
  explicit THtRecordWrapper(TValue V) : Data(std::move(V)) {}
  const TRttiType* TypeInfo() const { return Data.Type(); }
  TValue Data;
};

using THtGetSetVarEvent = std::function<void(TExVariable* V)>;

// A value's truth and Integer value (as AsBoolean and AsInteger give them),
// without a call for the kinds a script computes with most.
inline bool VarTruth(const Variant& V) { return V.VarType() == varBoolean ? V.Bits() != 0 : V.AsBoolean(); }
inline int32_t VarInt32(const Variant& V) {
  return V.VarType() == varInteger ? static_cast<int32_t>(V.Bits()) : V.AsInteger();
}

// The type code of a lower-cased declared type name: "integer" 3, "string"
// 258, "word" 2, "tbytes" 8209 ..., no name 13, any other name 22 (a class).
int TypeNameToVarType(StringView Name);

// The object of a code 22, 3 or 20 value; other codes raise "Object
// instance expected", a nil reference "Object is nul".
TObject* VarToObject(const Variant& Value);
// Empty and Null give nil; codes 22, 3 and 20 the reference (nil allowed).
TObject* VarToObjectOrNil(const Variant& Value);
Variant ObjectToVar(const TObject* Obj);
// The object of an object value (nil for nil). A script may keep a pointer
// to an object freed since it was handed out: following one raises "Object
// has been freed" (LiveObject), or reads as nil where the value is only
// looked at or copied (LiveObjectOrNil).
TObject* LiveObject(const Variant& Value);
TObject* LiveObjectOrNil(const Variant& Value);
// Code 22: whether the reference is set; Empty (and what equals it): False;
// anything else raises "Variant is not of object type".
bool VarIsAssignedObject(const Variant& Value);

class TExVariable {
 public:
  TExVariable() = default;
  ~TExVariable();
  TExVariable(const TExVariable&) = delete;
  TExVariable& operator=(const TExVariable&) = delete;

  // Runs the read hook (not for temporaries), so the host can supply or
  // refresh the value just before it is read.
  void NotifyGet() {
    if (!fIsTemp && fOnGetVar && *fOnGetVar) (*fOnGetVar)(this);
  }
  // Whether reading the slot runs a host hook.
  bool HasGetHook() const { return !fIsTemp && fOnGetVar && *fOnGetVar; }
  void NotifySet();
  // Whether writing the slot runs a host hook.
  bool HasSetHook() const { return !fIsTemp && fOnSetVar && *fOnSetVar; }
  Variant GetValue();
  void GetValue(Variant& Out);
  // The value after the read hook, without a copy: for a look at it that
  // ends before anything else runs.
  const Variant& ReadValue() {
    NotifyGet();
    return FValue;
  }
  // Stores the value coerced to the declared type, then runs the write hook
  // (not for temporaries). A value that does not convert raises and
  // changes nothing.
  void SetValue(const Variant& V);
  void SetValue(Variant&& V);  // the value moves in
  TObject* GetAsObject();
  void SetAsObject(TObject* Obj);
  // Null stored directly: no coercion, no hooks.
  void SetNull();
  bool IsObject() const { return FValue.VarType() == varObject; }
  String DataTypeAsString() const;
  void FreeOwnedRecord() {
    if (FMetaObject || IsRecord) FreeOwnedRecordSlow();
  }

  bool IsTemp() const { return fIsTemp; }
  int DataType() const { return fDataType; }

  uint32_t NameHash = 0;
  const THtGetSetVarEvent* fOnGetVar = nullptr;  // the owning parser's events
  const THtGetSetVarEvent* fOnSetVar = nullptr;
  bool fIsTemp = false;
  bool IsRecord = false;
  int32_t fDataType = 0;
  TScriptClass* fDataClass = nullptr;
  std::shared_ptr<IScriptMetaClass> FMetaObject;
  String Name;
  Variant FValue;

 private:
  void FreeOwnedRecordSlow();
};

// The variable list of a parser or of a script function; owns its slots.
// Names are not unique: AddLocalVariable appends without looking.
class TExVariables {
 public:
  explicit TExVariables(THtScriptParser* AScript) : fScript(AScript) {}
  ~TExVariables();
  TExVariables(const TExVariables&) = delete;
  TExVariables& operator=(const TExVariables&) = delete;

  // The first slot of that name (case ignored); with Add an untyped slot
  // with hooks is appended when there is none.
  TExVariable* GetVariable(const String& Name, bool Add);
  TExVariable* AddVariable(const String& Name);
  TExVariable* AddLocalVariable(const String& Name, int DataType);
  // Raises ERangeError "Variable index out of bound" past the end.
  TExVariable* GetVar(int Index) const;
  // The slot at an index known to be below Count, without the check.
  TExVariable* Slot(int Index) const { return FList[static_cast<size_t>(Index)]; }
  // The slots from index 0, valid until a slot is added.
  TExVariable* const* Slots() const { return FList.data(); }
  int Count() const { return fCount; }

 private:
  TExVariable* Append(const String& Name);

  std::vector<TExVariable*> FList;
  int fSize = 0;
  int fCount = 0;
  THtScriptParser* fScript;
};

}  // namespace ht
