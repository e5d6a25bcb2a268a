// The script's view of a native class: its methods (script functions
// grouped by name, overloads in the order they were added), its properties
// and fields, its parent; and the class list of an engine. Classes are
// filled from the reflection registry (base/reflection.h) or by declaration.
#pragma once

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/object.h"
#include "base/reflection.h"
#include "base/ustring.h"
#include "base/variant.h"
#include "htdictionary/dictionary.h"
#include "htscriptparse/scriptfunc.h"

namespace ht {

class THtScriptParser;
class TScriptClass;

// Serves member calls by name before the normal lookup; True when served.
using THtGenericMethodHandler =
    std::function<bool(THtScriptParser* Sender, TObject* Instance, const String& MethodName,
                       TScriptStack& Params, int StackTop, int AParamCount, bool IsSetter, Variant& Res)>;

// The type checker's view of the members of a class or of one object.
class IScriptMetaClass {
 public:
  virtual ~IScriptMetaClass() = default;
  virtual bool CheckMethod(TObject* Sender, TScriptFunc* AMethod, void* AParams, int Line, void* Item,
                           void* ResType) = 0;
  virtual bool GetCompletionList(THtScriptParser* Sender, std::vector<String>& L, const String& Filter) = 0;
};

class TScriptMetaClass : public TObject, public IScriptMetaClass {
  HT_SIMPLE_CLASS(TScriptMetaClass)
 public:
  // Accepts every call.
  bool CheckMethod(TObject* Sender, TScriptFunc* AMethod, void* AParams, int Line, void* Item,
                   void* ResType) override;
  // No list of its own.
  bool GetCompletionList(THtScriptParser* Sender, std::vector<String>& L, const String& Filter) override;
};
using CScriptMetaClass = std::function<std::shared_ptr<IScriptMetaClass>()>;

class THtClassProperty : public TObject {
  HT_SIMPLE_CLASS(THtClassProperty)
 public:
  String LName;
  String Name;
  String Declaration;
  std::vector<int> IndexTypes;
  int ResultType = 0;
  TScriptClass* ResultClass = nullptr;
  TScriptFunc* Getter = nullptr;  // owned by the class's Methods
  TScriptFunc* Setter = nullptr;
  const TRttiMember* Member = nullptr;  // a registered field or property
  const TRttiMember* SetterField = nullptr;
  bool IsDefault = false;
  bool IsField = false;

  bool Indexed() const { return !IndexTypes.empty(); }
  // True when the property takes no writes.
  bool ReadOnly() const { return !Setter && !SetterField; }
};

class THtClassPropertyList : public THtObjectDictionary {
  HT_SIMPLE_CLASS(THtClassPropertyList)
 public:
  THtClassPropertyList();
  // Files P under LName; a property already filed is ignored.
  void Add(THtClassProperty* P);
  THtClassProperty* Find(StringView Name) const;
  void GetAll(std::vector<THtClassProperty*>& List) const;
};

class TScriptClass : public TObject {
  HT_SIMPLE_CLASS(TScriptClass)
 public:
  TScriptClass(const String& AName, THtScriptParser* AParser);
  ~TScriptClass() override;

  const THtGenericMethodHandler& GenericHandler() const { return fGenericHandler; }
  void SetGenericHandler(THtGenericMethodHandler H);
  // The class's own meta class, else its parent's (one level only).
  const CScriptMetaClass& ScriptMetaClass() const;
  void SetScriptMetaClass(CScriptMetaClass M) { FMetaClass = std::move(M); }

  // Overload resolution by argument kinds (0: still open).
  TScriptFunc* FindMethod(StringView AName, const std::vector<int>& AParamTypes, bool ClassOnly) const;
  TScriptFunc* FindMethod(StringView AName, bool ClassOnly, bool AllowInherited) const;
  THtClassProperty* FindProperty(StringView AName) const;
  THtClassProperty* FindDefaultProperty(int DataType) const;
  bool HasMethod(StringView AName) const;
  void GetDeclarations(std::vector<String>& L, bool ClassMethods, const String& Filter) const;

  // The methods (functions grouped by name) and the properties; a class
  // registered with its methods for later builds them on the first use.
  THtProcList* Methods() const {
    if (fPending.load(std::memory_order_acquire) != kBuilt) BuildPending();
    return fMethods;
  }
  THtClassPropertyList* Properties() const {
    if (fPending.load(std::memory_order_acquire) != kBuilt) BuildPending();
    return fProperties;
  }

  // Registration.
  void GetClassMethods();
  // GetClassMethods on the first use of Methods or Properties: the helper
  // types' tables, which most scripts never read.
  void GetClassMethodsLater() { fPending.store(kPending); }
  TScriptFunc* AddRTTIMethod(const TRttiMethod& M);
  // A method declared in script syntax ("free()") with its native code.
  TScriptFunc* RegisterMethod(const String& Declaration, TCallPascalFunc Addr, bool AutoFreeResult = false);
  void RegisterField(const String& Name, const String& FieldType, const TRttiMember* Field = nullptr);
  void RegisterProperty(const String& Name, const String& PropType, TCallPascalFunc Getter,
                        TCallPascalFunc Setter, const String& IndexType = String(), bool IsDefault = false);

  CScriptMetaClass FMetaClass;
  THtGenericMethodHandler fGenericHandler;
  THtGenericMethodHandler fInheritedGenericHandler;
  const TClass* ClassPtr = nullptr;        // the native class
  const TRttiType* HelperType = nullptr;   // a helper type's record type
  THtScriptParser* fParser;
  String Name;         // lower case: the key of the class list
  String Declaration;  // the name as registered
  const TClass* EnumeratorClass = nullptr;
  TScriptClass* Parent = nullptr;
  bool IsOrdinalHelper = false;

 private:
  // Builds the pending tables once; the library's classes serve engines on
  // any thread.
  void BuildPending() const;
  THtProcList* fMethods;
  THtClassPropertyList* fProperties;
  static constexpr uint8_t kBuilt = 0, kPending = 1, kBuilding = 2;
  mutable std::atomic<uint8_t> fPending{kBuilt};
  TScriptClass* ClassOfType(const TRttiType* T);
  void AddPropertyEntry(const TRttiMember& M);
};

// The script classes of one engine (owned), by lower-cased name, with a map
// from native class to script class beside it.
class THtClassList : public THtObjectDictionary {
  HT_SIMPLE_CLASS(THtClassList)
 public:
  THtClassList();
  // Files the class under its name; the native-class map entry of its
  // native class is replaced.
  void AddClass(TScriptClass* C);
  // Files an already listed class again under its changed Name.
  void Rename(TScriptClass* C, const String& NewName);
  TScriptClass* FindClass(StringView Name) const;
  TScriptClass* FindByClass(const TClass* AClass) const;

 private:
  std::unordered_map<const TClass*, TScriptClass*> FByClass;
};

// The value kind of a registered type: none 257, Integer 3, Char 18,
// Boolean 11 (other enumerations 3), TDateTime 7, Single 4, Double 5,
// string 258, objects 22, Variant 12, records 36, arrays 8192 plus the
// element's kind for string and integer elements, everything else 20.
int RttiTypeToVarType(const TRttiType* T);
// "const A: Integer; var B: string" and "function Add(...): Integer".
String ParamDeclarationText(const TRttiParameter& P);
String MethodDeclarationText(const TRttiMethod& M);

// Whether M is called in its direct form: an instance method of one of the
// parameterless shapes, rsIntObject or rsStringString, or a static routine
// of one of the shapes registered routines are called in.
bool UsesDirectCall(const TRttiMethod& M);
// Calls M's direct form with the N arguments ending at StackTop (each read
// through its read hook); the result goes to Res (nothing for rsProc).
void CallDirect(const TRttiMethod& M, void* Instance, TScriptStack& Stack, int StackTop, int N, Variant& Res);
// The same with the argument values given (at most two).
void CallDirect(const TRttiMethod& M, void* Instance, const Variant* const* Args, Variant& Res);

// Converts the arguments on the run stack by the method's parameter types,
// calls it on Instance (an object, a class for constructors, nil when
// static) and gives the result as a script value. Var parameters are
// written back into their argument variables.
void InvokeRttiMethod(THtScriptParser* Sender, const TRttiMethod& M, void* Instance, TScriptStack& Stack,
                      int StackTop, int AParamCount, Variant& Res);
// A value read through the registry as a script value (records in a
// THtRecordWrapper the engine does not own).
Variant RttiValueToVariant(const TValue& V);
// A set value to its bits: the array's elements, each by its low five bits;
// anything but an array raises "\"Set of\" value expected".
int SetToBits(const Variant& V);
// Stores V in a writable registered member of O, converted by the member's
// type: a script function installs the event adapter of its event type.
void AssignRttiMember(THtScriptParser* Sender, TObject* O, const TRttiMember& M, const Variant& V);
TValue VariantToRttiValue(const Variant& V, const TRttiType* Type, const TRttiMethod* M, int ParamNo);

}  // namespace ht
