// The library's collection, list, component and ini-file classes with the
// members a script uses, the shift-state constants, and the object list,
// stack and queue classes.
#include "base/classes.h"
#include "base/contnrs.h"
#include "base/list.h"
#include "htscriptparse/enumerators.h"
#include "htscriptparse/inifile.h"
#include "htscriptparse/messages.h"
#include "htscriptparse/scriptclass.h"
#include "htscriptparse/scriptlib.h"
#include "htscriptparse/scriptlibgroups.h"
#include "htscriptparse/scriptos.h"
#include "htscriptparse/scriptvalues.h"
#include "htutils/faststringlist.h"
#include "htutils/strings.h"
#include "htutils/textfile.h"

namespace ht::scriptlib {

namespace {

// A script class's constructor without arguments.
template <class T>
TCallPascalFunc PlainConstructor() {
  // The call hands over neither the engine nor any use of its arguments here; whatever the script
  // passed is ignored and Res carries the new object. A constructor that needs its arguments or
  // the engine has to be written out, as for the collection, the ini file and the component.
  return [](TObject*, TScriptStack&, int, int, Variant& Res) { Res = ObjectToVar(NewObject<T>()); };
}

int IntArg(const TArgs& A, int I) { return A[I].AsInteger(); }

// The file is read and decoded in full before SetText runs, so an exception from either step
// leaves the list with the lines it had.
void LoadStrings(TStrings& L, const String& FileName) { L.SetText(DecodeText(ScriptSystem().ReadFile(FileName))); }

// UTF-8 with its byte-order mark, as the runtime writes string lists.
void SaveStrings(const TStrings& L, const String& FileName) {
  // The three bytes of the mark go in front of the encoded text whatever that text is, so a list
  // with empty text still gives a file of three bytes.
  ScriptSystem().WriteFile(FileName, "\xEF\xBB\xBF" + StringToUTF8(L.Text()), false);
}

// Method and Property test the object before they call any of these lambdas and throw when it is
// no TStrings, which is why the lambdas take a reference and make no null test. Counts and indexes
// are cast to int32_t so that the Variant holds the 32-bit integer the declarations promise.
void RegisterStringsMembers(TScriptClass* C) {
  Method<TStrings>(C, u"Add(S: string): integer", [](TStrings& L, const TArgs& A, Variant& R) { R = Variant(int32_t(L.Add(A[0].AsString()))); });
  Method<TStrings>(C, u"AddObject(S: string; AObject: TObject): integer", [](TStrings& L, const TArgs& A, Variant& R) {
    R = Variant(int32_t(L.AddObject(A[0].AsString(), VarToObjectOrNil(A[1]))));
  });
  Method<TStrings>(C, u"Insert(Index: integer; S: string)", [](TStrings& L, const TArgs& A, Variant&) { L.Insert(IntArg(A, 0), A[1].AsString()); });
  Method<TStrings>(C, u"Delete(Index: integer)", [](TStrings& L, const TArgs& A, Variant&) { L.Delete(IntArg(A, 0)); });
  Method<TStrings>(C, u"Clear()", [](TStrings& L, const TArgs&, Variant&) { L.Clear(); });
  Method<TStrings>(C, u"IndexOf(S: string): integer", [](TStrings& L, const TArgs& A, Variant& R) { R = Variant(int32_t(L.IndexOf(A[0].AsString()))); });
  Method<TStrings>(C, u"IndexOfName(Name: string): integer",
                   [](TStrings& L, const TArgs& A, Variant& R) { R = Variant(int32_t(L.IndexOfName(A[0].AsString()))); });
  Method<TStrings>(C, u"Exchange(Index1, Index2: integer)", [](TStrings& L, const TArgs& A, Variant&) { L.Exchange(IntArg(A, 0), IntArg(A, 1)); });
  Method<TStrings>(C, u"LoadFromFile(FileName: string)", [](TStrings& L, const TArgs& A, Variant&) { LoadStrings(L, A[0].AsString()); });
  Method<TStrings>(C, u"SaveToFile(FileName: string)", [](TStrings& L, const TArgs& A, Variant&) { SaveStrings(L, A[0].AsString()); });
  Property<TStrings>(C, u"Count", u"integer", [](TStrings& L, const TArgs&, Variant& R) { R = Variant(int32_t(L.Count())); });
  // The final true makes this the default property, so L[2] := 'x' in a script reaches the setter
  // with A[0] = 2 and A[1] = 'x' and ends in Put(2, 'x'). A getter sees the index alone.
  Property<TStrings>(
      C, u"Strings", u"string", [](TStrings& L, const TArgs& A, Variant& R) { R = Variant(L.Get(IntArg(A, 0))); },
      [](TStrings& L, const TArgs& A, Variant&) { L.Put(IntArg(A, 0), A[1].AsString()); }, u"integer", true);
  Property<TStrings>(
      C, u"Objects", u"TObject", [](TStrings& L, const TArgs& A, Variant& R) { R = ObjectToVar(L.GetObject(IntArg(A, 0))); },
      [](TStrings& L, const TArgs& A, Variant&) { L.PutObject(IntArg(A, 0), VarToObjectOrNil(A[1])); }, u"integer");
  // The null setter leaves the property's set caller empty, so a script can read a name but not
  // assign one.
  Property<TStrings>(C, u"Names", u"string", [](TStrings& L, const TArgs& A, Variant& R) { R = Variant(L.Names(IntArg(A, 0))); },
                     nullptr, u"integer");
  // The index type is string here: the name arrives as argument 0 and, for the setter, the new
  // value as argument 1. It is not the default property, so scripts must write Values out.
  Property<TStrings>(
      C, u"Values", u"string", [](TStrings& L, const TArgs& A, Variant& R) { R = Variant(L.Values(A[0].AsString())); },
      [](TStrings& L, const TArgs& A, Variant&) { L.SetValue(A[0].AsString(), A[1].AsString()); }, u"string");
  Property<TStrings>(
      C, u"Text", u"string", [](TStrings& L, const TArgs&, Variant& R) { R = Variant(L.Text()); },
      [](TStrings& L, const TArgs& A, Variant&) { L.SetText(A[0].AsString()); });
  Property<TStrings>(
      C, u"CommaText", u"string", [](TStrings& L, const TArgs&, Variant& R) { R = Variant(L.CommaText()); },
      [](TStrings& L, const TArgs& A, Variant&) { L.SetCommaText(A[0].AsString()); });
  // The native delimiter is a single character, while scripts see a string; the getter wraps it in
  // a string of length one.
  Property<TStrings>(
      C, u"Delimiter", u"string", [](TStrings& L, const TArgs&, Variant& R) { R = Variant(String(1, L.Delimiter)); },
      [](TStrings& L, const TArgs& A, Variant&) {
        const String s = A[0].AsString();
        // Only the first character counts, so assigning ';,' sets ';'. An empty string has no
        // first character to read and leaves the delimiter as it was.
        if (!s.empty()) L.Delimiter = s[0];
      });
  Property<TStrings>(
      C, u"DelimitedText", u"string", [](TStrings& L, const TArgs&, Variant& R) { R = Variant(L.DelimitedText()); },
      [](TStrings& L, const TArgs& A, Variant&) { L.SetDelimitedText(A[0].AsString()); });
}

void RegisterStringListMembers(TScriptClass* C) {
  Property<TStringList>(
      C, u"Sorted", u"boolean", [](TStringList& L, const TArgs&, Variant& R) { R = Variant(L.Sorted()); },
      [](TStringList& L, const TArgs& A, Variant&) { L.SetSorted(A[0].AsBoolean()); });
  // dupIgnore 0, dupAccept 1, dupError 2.
  Property<TStringList>(
      C, u"Duplicates", u"integer", [](TStringList& L, const TArgs&, Variant& R) { R = Variant(int32_t(L.Duplicates())); },
      [](TStringList& L, const TArgs& A, Variant&) {
        const int d = A[0].AsInteger();
        // The number is mapped by comparison instead of being cast, so the list can only get one
        // of the three named values: 1 gives dupAccept, 2 gives dupError, and 0, 7 or -1 give
        // dupIgnore.
        L.SetDuplicates(d == dupAccept ? dupAccept : d == dupError ? dupError : dupIgnore);
      });
  Property<TStringList>(
      C, u"CaseSensitive", u"boolean", [](TStringList& L, const TArgs&, Variant& R) { R = Variant(L.CaseSensitive()); },
      [](TStringList& L, const TArgs& A, Variant&) { L.SetCaseSensitive(A[0].AsBoolean()); });
  Method<TStringList>(C, u"Sort()", [](TStringList& L, const TArgs&, Variant&) { L.Sort(); });
}

void RegisterListMembers(TScriptClass* C) {
  // TList stores untyped pointers. What goes in is a TObject pointer turned into void*, and obj
  // casts it straight back, which is only valid while every entry started out as a TObject
  // pointer. A list shared with native code has to keep to that too.
  auto item = [](const TArgs& A, int I) -> void* { return VarToObjectOrNil(A[I]); };
  auto obj = [](void* P) { return ObjectToVar(static_cast<TObject*>(P)); };
  Method<TList>(C, u"Add(Item: TObject): integer", [item](TList& L, const TArgs& A, Variant& R) { R = Variant(int32_t(L.Add(item(A, 0)))); });
  Method<TList>(C, u"Insert(Index: integer; Item: TObject)", [item](TList& L, const TArgs& A, Variant&) { L.Insert(IntArg(A, 0), item(A, 1)); });
  Method<TList>(C, u"Delete(Index: integer)", [](TList& L, const TArgs& A, Variant&) { L.Delete(IntArg(A, 0)); });
  Method<TList>(C, u"Remove(Item: TObject): integer", [item](TList& L, const TArgs& A, Variant& R) { R = Variant(int32_t(L.Remove(item(A, 0)))); });
  // Unlike the TObjectList version, no ownership moves here: none of the TList members calls
  // TakeFromEngine or GiveToEngine, so an object belongs to the same owner before it is added,
  // while it is listed and after it is extracted.
  Method<TList>(C, u"Extract(Item: TObject): TObject", [item, obj](TList& L, const TArgs& A, Variant& R) { R = obj(L.Extract(item(A, 0))); });
  Method<TList>(C, u"Clear()", [](TList& L, const TArgs&, Variant&) { L.Clear(); });
  Method<TList>(C, u"IndexOf(Item: TObject): integer", [item](TList& L, const TArgs& A, Variant& R) { R = Variant(int32_t(L.IndexOf(item(A, 0)))); });
  Method<TList>(C, u"Exchange(Index1, Index2: integer)", [](TList& L, const TArgs& A, Variant&) { L.Exchange(IntArg(A, 0), IntArg(A, 1)); });
  Method<TList>(C, u"Move(CurIndex, NewIndex: integer)", [](TList& L, const TArgs& A, Variant&) { L.Move(IntArg(A, 0), IntArg(A, 1)); });
  Method<TList>(C, u"First(): TObject", [obj](TList& L, const TArgs&, Variant& R) { R = obj(L.First()); });
  Method<TList>(C, u"Last(): TObject", [obj](TList& L, const TArgs&, Variant& R) { R = obj(L.Last()); });
  Method<TList>(C, u"Pack()", [](TList& L, const TArgs&, Variant&) { L.Pack(); });
  Property<TList>(C, u"Count", u"integer", [](TList& L, const TArgs&, Variant& R) { R = Variant(int32_t(L.Count())); });
  Property<TList>(
      C, u"Items", u"TObject", [obj](TList& L, const TArgs& A, Variant& R) { R = obj(L.Get(IntArg(A, 0))); },
      [item](TList& L, const TArgs& A, Variant&) { L.Put(IntArg(A, 0), item(A, 1)); }, u"integer", true);
}

void RegisterComponentMembers(TScriptClass* C) {
  Property<TComponent>(
      C, u"Name", u"string", [](TComponent& O, const TArgs&, Variant& R) { R = Variant(O.Name()); },
      [](TComponent& O, const TArgs& A, Variant&) { O.SetName(A[0].AsString()); });
  // Read-only for scripts: the owner is settled when the component is created, and CreateComponent
  // relies on that choice to decide who frees it.
  Property<TComponent>(C, u"Owner", u"TComponent", [](TComponent& O, const TArgs&, Variant& R) { R = ObjectToVar(O.Owner()); });
  Property<TComponent>(
      C, u"Tag", u"int64", [](TComponent& O, const TArgs&, Variant& R) { R = Variant(O.Tag); },
      [](TComponent& O, const TArgs& A, Variant&) { O.Tag = A[0].AsInt64(); });
  Property<TComponent>(C, u"ComponentCount", u"integer",
                       [](TComponent& O, const TArgs&, Variant& R) { R = Variant(int32_t(O.ComponentCount())); });
  Property<TComponent>(C, u"Components", u"TComponent",
                       [](TComponent& O, const TArgs& A, Variant& R) { R = ObjectToVar(O.Components(IntArg(A, 0))); }, nullptr,
                       u"integer");
  Method<TComponent>(C, u"FindComponent(AName: string): TComponent",
                     [](TComponent& O, const TArgs& A, Variant& R) { R = ObjectToVar(O.FindComponent(A[0].AsString())); });
}

// A component with an owner belongs to the owner, which frees it; one
// without belongs to the engine that made it. The constructor runs as a
// built-in routine so it knows that engine.
void CreateComponent(THtScriptParser* Sender, TScriptStack& S, int Top, int N, Variant& Res) {
  const TArgs a{S, Top, N};
  // Both a missing argument and nil give a null owner, but so does an object that is not a
  // TComponent; the next line tells these cases apart.
  auto* owner = N > 0 ? ObjectAs<TComponent>(VarToObjectOrNil(a[0])) : nullptr;
  // A null owner with a non-nil argument means the script passed an object of the wrong class.
  // This is refused before anything is created, so the throw leaves no component behind.
  if (N > 0 && !owner && VarToObjectOrNil(a[0])) throw EInvalidCast(SInvalidCast);
  TComponent* c = NewObject<TComponent>(owner);
  // Only an ownerless component is filed with the engine. Filing an owned one as well would give
  // it two owners, and both would free it.
  if (!owner && Sender) Sender->CreateObject(c);
  Res = ObjectToVar(c);
}

void RegisterBitsMembers(TScriptClass* C) {
  Property<TBits>(
      C, u"Size", u"integer", [](TBits& B, const TArgs&, Variant& R) { R = Variant(int32_t(B.Size())); },
      [](TBits& B, const TArgs& A, Variant&) { B.SetSize(IntArg(A, 0)); });
  // As the default property it lets a script write B[3] := True, which calls Put(3, true); the
  // index is argument 0 and the boolean argument 1.
  Property<TBits>(
      C, u"Bits", u"boolean", [](TBits& B, const TArgs& A, Variant& R) { R = Variant(B.Get(IntArg(A, 0))); },
      [](TBits& B, const TArgs& A, Variant&) { B.Put(IntArg(A, 0), A[1].AsBoolean()); }, u"integer", true);
  Method<TBits>(C, u"OpenBit(): integer", [](TBits& B, const TArgs&, Variant& R) { R = Variant(int32_t(B.OpenBit())); });
}

void RegisterCollectionMembers(TScriptClass* C) {
  // The collection makes the item itself, from the item class given to its constructor, and the
  // script only receives a reference. Nothing here files the item with the engine.
  Method<TCollection>(C, u"Add(): TCollectionItem", [](TCollection& L, const TArgs&, Variant& R) { R = ObjectToVar(L.Add()); });
  Method<TCollection>(C, u"Insert(Index: integer): TCollectionItem",
                      [](TCollection& L, const TArgs& A, Variant& R) { R = ObjectToVar(L.Insert(IntArg(A, 0))); });
  Method<TCollection>(C, u"Delete(Index: integer)", [](TCollection& L, const TArgs& A, Variant&) { L.Delete(IntArg(A, 0)); });
  Method<TCollection>(C, u"Clear()", [](TCollection& L, const TArgs&, Variant&) { L.Clear(); });
  Property<TCollection>(C, u"Count", u"integer", [](TCollection& L, const TArgs&, Variant& R) { R = Variant(int32_t(L.Count())); });
  // There is no setter, so through these members a script gets items into a collection only by Add
  // and Insert, not by assigning to a slot.
  Property<TCollection>(C, u"Items", u"TCollectionItem",
                        [](TCollection& L, const TArgs& A, Variant& R) { R = ObjectToVar(L.Items(IntArg(A, 0))); }, nullptr,
                        u"integer", true);
}

void RegisterIniFileMembers(TScriptClass* C) {
  using A = const TArgs&;
  // Inside this function A is the argument type and not a parameter name, so the lambdas call
  // their arguments a, and a bare A in a parameter list is an unnamed argument.
  auto str = [](A a, int i) { return a[i].AsString(); };
  Method<TIniFile>(C, u"ReadString(const Section, Ident, Default: string): string",
                   [str](TIniFile& F, A a, Variant& R) { R = Variant(F.ReadString(str(a, 0), str(a, 1), str(a, 2))); });
  Method<TIniFile>(C, u"WriteString(const Section, Ident, Value: string)",
                   [str](TIniFile& F, A a, Variant&) { F.WriteString(str(a, 0), str(a, 1), str(a, 2)); });
  // The default is read as 64 bits although the declaration says integer, so this lambda does not
  // narrow it; WriteInteger treats its value the same way.
  Method<TIniFile>(C, u"ReadInteger(const Section, Ident: string; Default: integer): integer",
                   [str](TIniFile& F, A a, Variant& R) { R = Variant(F.ReadInteger(str(a, 0), str(a, 1), a[2].AsInt64())); });
  Method<TIniFile>(C, u"WriteInteger(const Section, Ident: string; Value: integer)",
                   [str](TIniFile& F, A a, Variant&) { F.WriteInteger(str(a, 0), str(a, 1), a[2].AsInt64()); });
  Method<TIniFile>(C, u"ReadBool(const Section, Ident: string; Default: boolean): boolean",
                   [str](TIniFile& F, A a, Variant& R) { R = Variant(F.ReadBool(str(a, 0), str(a, 1), a[2].AsBoolean())); });
  Method<TIniFile>(C, u"WriteBool(const Section, Ident: string; Value: boolean)",
                   [str](TIniFile& F, A a, Variant&) { F.WriteBool(str(a, 0), str(a, 1), a[2].AsBoolean()); });
  Method<TIniFile>(C, u"ReadFloat(const Section, Ident: string; Default: double): double",
                   [str](TIniFile& F, A a, Variant& R) { R = Variant(F.ReadFloat(str(a, 0), str(a, 1), a[2].AsDouble())); });
  Method<TIniFile>(C, u"WriteFloat(const Section, Ident: string; Value: double)",
                   [str](TIniFile& F, A a, Variant&) { F.WriteFloat(str(a, 0), str(a, 1), a[2].AsDouble()); });
  auto strings = [](A a, int i) { return ObjectAs<TStrings>(VarToObjectOrNil(a[i])); };
  Method<TIniFile>(C, u"ReadSection(const Section: string; Strings: TStrings)",
                   [str, strings](TIniFile& F, A a, Variant&) { F.ReadSection(str(a, 0), strings(a, 1)); });
  Method<TIniFile>(C, u"ReadSections(Strings: TStrings)", [strings](TIniFile& F, A a, Variant&) { F.ReadSections(strings(a, 0)); });
  Method<TIniFile>(C, u"ReadSectionValues(const Section: string; Strings: TStrings)",
                   [str, strings](TIniFile& F, A a, Variant&) { F.ReadSectionValues(str(a, 0), strings(a, 1)); });
  Method<TIniFile>(C, u"SectionExists(const Section: string): boolean",
                   [str](TIniFile& F, A a, Variant& R) { R = Variant(F.SectionExists(str(a, 0))); });
  Method<TIniFile>(C, u"ValueExists(const Section, Ident: string): boolean",
                   [str](TIniFile& F, A a, Variant& R) { R = Variant(F.ValueExists(str(a, 0), str(a, 1))); });
  Method<TIniFile>(C, u"EraseSection(const Section: string)", [str](TIniFile& F, A a, Variant&) { F.EraseSection(str(a, 0)); });
  Method<TIniFile>(C, u"DeleteKey(const Section, Ident: string)",
                   [str](TIniFile& F, A a, Variant&) { F.DeleteKey(str(a, 0), str(a, 1)); });
  Method<TIniFile>(C, u"UpdateFile()", [](TIniFile& F, A, Variant&) { F.UpdateFile(); });
  Property<TIniFile>(C, u"FileName", u"string", [](TIniFile& F, A, Variant& R) { R = Variant(F.FileName()); });
}

// An owning object list frees its objects, so an object a script hands to
// one leaves the engine's care, and one that comes back out (Extract, or
// OwnsObjects turned off) returns to it. An object the running engine does
// not own cannot go into an owning list: it would be freed twice.
bool EngineOwns(TObject* O) {
  // Being listed in the running engine's ScriptObjects is the whole test. With no engine running,
  // or for nil, the answer is false, and TakeFromEngine depends on that.
  THtScriptParser* p = RunningScriptParser();
  return p && O && p->ScriptObjects->IndexOf(O) >= 0;
}

void TakeFromEngine(TObject* O) {
  // This check also covers the case of no running engine, so the next line can use
  // RunningScriptParser without testing it for null.
  if (!EngineOwns(O)) throw EInvalidPointer(SInvalidPointer);
  // Extract drops the entry while the object lives on, since the list that asked for it is about
  // to hold it.
  RunningScriptParser()->ScriptObjects->Extract(O);
}

void GiveToEngine(TObject* O) {
  THtScriptParser* p = RunningScriptParser();
  // The index test keeps an object from being filed twice, so calling this for one the engine
  // already has changes nothing. Nil and the absence of a running engine are passed over silently,
  // which lets callers hand in empty slots unchecked.
  if (p && O && p->ScriptObjects->IndexOf(O) < 0) p->CreateObject(O);
}

void RegisterObjectListMembers(TScriptClass* C) {
  auto obj = [](const TArgs& A, int I) { return VarToObjectOrNil(A[I]); };
  // The object, taken over when the list owns its objects.
  auto incoming = [obj](TObjectList& L, const TArgs& A, int I) {
    TObject* o = obj(A, I);
    // A list that does not own its objects accepts any object, repeats included, and the engine's
    // hold on it is untouched. Nil also passes straight through, as there is nothing to own.
    if (L.OwnsObjects() && o) {
      // An owning list would free an object once per slot, so a second entry of the same object is
      // refused.
      if (L.IndexOf(o) >= 0) throw EInvalidPointer(SInvalidPointer);
      // From here until the caller stores the pointer, neither the engine nor the list holds the
      // object. Callers therefore have to check whatever could fail, above all the index, before
      // they call incoming.
      TakeFromEngine(o);
    }
    return o;
  };
  Method<TObjectList>(C, u"Add(AObject: TObject): integer",
                      [incoming](TObjectList& L, const TArgs& A, Variant& R) { R = Variant(int32_t(L.Add(incoming(L, A, 0)))); });
  Method<TObjectList>(C, u"Insert(Index: integer; AObject: TObject)", [incoming](TObjectList& L, const TArgs& A, Variant&) {
    const int index = IntArg(A, 0);
    // The index is tested before incoming takes the object from the engine, so a bad one cannot
    // leave the object without an owner. Count itself is allowed and appends: with three entries,
    // 0 to 3 pass and 4 is an error.
    if (index < 0 || index > L.Count()) ListIndexError(index);
    L.Insert(index, incoming(L, A, 1));
  });
  // Remove, like Delete and Clear below, does not return anything to the engine, so with an owning
  // list the object's life ends there. Extract is the member that gets it out alive.
  Method<TObjectList>(C, u"Remove(AObject: TObject): integer",
                      [obj](TObjectList& L, const TArgs& A, Variant& R) { R = Variant(int32_t(L.Remove(obj(A, 0)))); });
  Method<TObjectList>(C, u"Extract(Item: TObject): TObject", [obj](TObjectList& L, const TArgs& A, Variant& R) {
    auto* o = static_cast<TObject*>(L.Extract(obj(A, 0)));
    // Only an owning list took the object from the engine, so only then is it given back;
    // otherwise the engine's claim on it was never touched. A null result is ignored by
    // GiveToEngine.
    if (L.OwnsObjects()) GiveToEngine(o);
    R = ObjectToVar(o);
  });
  Method<TObjectList>(C, u"Delete(Index: integer)", [](TObjectList& L, const TArgs& A, Variant&) { L.Delete(IntArg(A, 0)); });
  Method<TObjectList>(C, u"Clear()", [](TObjectList& L, const TArgs&, Variant&) { L.Clear(); });
  Method<TObjectList>(C, u"IndexOf(AObject: TObject): integer",
                      [obj](TObjectList& L, const TArgs& A, Variant& R) { R = Variant(int32_t(L.IndexOf(obj(A, 0)))); });
  Method<TObjectList>(C, u"First(): TObject", [](TObjectList& L, const TArgs&, Variant& R) { R = ObjectToVar(static_cast<TObject*>(L.First())); });
  Method<TObjectList>(C, u"Last(): TObject", [](TObjectList& L, const TArgs&, Variant& R) { R = ObjectToVar(static_cast<TObject*>(L.Last())); });
  Property<TObjectList>(C, u"Count", u"integer", [](TObjectList& L, const TArgs&, Variant& R) { R = Variant(int32_t(L.Count())); });
  Property<TObjectList>(
      C, u"Items", u"TObject", [](TObjectList& L, const TArgs& A, Variant& R) { R = ObjectToVar(L.Items(IntArg(A, 0))); },
      [incoming](TObjectList& L, const TArgs& A, Variant&) {
        const int index = IntArg(A, 0);
        // Unlike Insert, the slot must exist already, so Count is out of range here. As there, the
        // test has to come before the object changes hands.
        if (index < 0 || index >= L.Count()) ListIndexError(index);
        // Storing the object a slot already holds, as in L[1] := L[1], must do nothing: on an
        // owning list incoming would find it in the list and throw.
        if (L.Items(index) == VarToObjectOrNil(A[1])) return;
        L.Put(index, incoming(L, A, 1));
      },
      u"integer", true);
  Property<TObjectList>(
      C, u"OwnsObjects", u"boolean", [](TObjectList& L, const TArgs&, Variant& R) { R = Variant(L.OwnsObjects()); },
      [](TObjectList& L, const TArgs& A, Variant&) {
        const bool owns = A[0].AsBoolean();
        // Setting the current value again has to stop here. The objects of an owning list are no
        // longer the engine's, so repeating True would fail the check below.
        if (owns == L.OwnsObjects()) return;
        if (owns) {
          // Every object must be the engine's, and once only.
          for (int i = 0; i < L.Count(); ++i) {
            TObject* o = L.Items(i);
            // IndexOf gives the first position of an object, so a later repeat shows up as a
            // mismatch: in a list of a, b, a, the entry at 2 is found at 0 and refused. Nil slots
            // are skipped and may repeat.
            if (o && (!EngineOwns(o) || L.IndexOf(o) != i)) throw EInvalidPointer(SInvalidPointer);
          }
          // Objects move only after the whole list has passed the check, so a refusal at the last
          // entry does not leave some of them taken from the engine and others not.
          for (int i = 0; i < L.Count(); ++i)
            if (TObject* o = L.Items(i)) TakeFromEngine(o);
        } else {
          // Turning ownership off returns every object to the running engine before the list gives
          // up its claim; nil slots are ignored by GiveToEngine.
          for (int i = 0; i < L.Count(); ++i) GiveToEngine(L.Items(i));
        }
        // The flag changes last. If the check above throws, the list still reports its old setting
        // and the ownership of its objects matches it.
        L.SetOwnsObjects(owns);
      });
}

// These members serve both the stack and the queue, which differ in their native classes. They
// move no ownership: a pushed object stays with whoever had it, and popping it gives back just the
// reference.
void RegisterOrderedMembers(TScriptClass* C) {
  Method<TOrderedList>(C, u"Push(AObject: TObject): TObject",
                       [](TOrderedList& L, const TArgs& A, Variant& R) { R = ObjectToVar(L.Push(VarToObjectOrNil(A[0]))); });
  Method<TOrderedList>(C, u"Pop(): TObject", [](TOrderedList& L, const TArgs&, Variant& R) { R = ObjectToVar(L.Pop()); });
  Method<TOrderedList>(C, u"Peek(): TObject", [](TOrderedList& L, const TArgs&, Variant& R) { R = ObjectToVar(L.Peek()); });
  Method<TOrderedList>(C, u"AtLeast(ACount: integer): boolean",
                       [](TOrderedList& L, const TArgs& A, Variant& R) { R = Variant(L.AtLeast(IntArg(A, 0))); });
  Property<TOrderedList>(C, u"Count", u"integer", [](TOrderedList& L, const TArgs&, Variant& R) { R = Variant(int32_t(L.Count())); });
}

}  // namespace

void RegisterClasses(THtScriptGlobal& G) {
  RegisterBitsMembers(G.RegisterClass(u"Create()", PlainConstructor<TBits>(), TBits::StaticClass()));
  // The item class arrives as a script class (or nil for plain items).
  TScriptClass* item = G.RegisterClass(String(), nullptr, TCollectionItem::StaticClass());
  (void)item;
  // The constructor takes its item class as an object value, because a script names a class by its
  // TScriptClass, and turns that into the native class the collection needs.
  RegisterCollectionMembers(G.RegisterClass(
      u"Create(ItemClass: TObject)",
      [](TObject*, TScriptStack& S, int Top, int N, Variant& Res) {
        const TArgs a{S, Top, N};
        const TCollectionItemClass* cls = nullptr;
        if (N > 0) {
          TObject* o = VarToObjectOrNil(a[0]);
          auto* sc = ObjectAs<TScriptClass>(o);
          // Three things are refused: an object that is no script class, a script class without a
          // native class, and one whose native class does not descend from TCollectionItem. Nil is
          // let through and leaves cls null.
          if (o && (!sc || !sc->ClassPtr || !sc->ClassPtr->InheritsFrom(TCollectionItem::StaticClass())))
            throw EInvalidCast(SInvalidCast);
          // The downcast relies on the inheritance test just made; without it, ClassPtr could
          // describe a class that is no collection item.
          if (sc) cls = static_cast<const TCollectionItemClass*>(sc->ClassPtr);
        }
        Res = ObjectToVar(NewObject<TCollection>(cls));
      },
      TCollection::StaticClass()));
  TScriptClass* strings = G.RegisterClass(u"Create()", PlainConstructor<TStrings>(), TStrings::StaticClass());
  // The enumerator is set on the TStrings class only; the TStringList class registered below is
  // given none of its own here.
  strings->EnumeratorClass = TStringListEnumerator::StaticClass();
  RegisterStringsMembers(strings);
  RegisterStringListMembers(G.RegisterClass(u"Create()", PlainConstructor<TStringList>(), TStringList::StaticClass()));
  TScriptClass* list = G.RegisterClass(u"Create()", PlainConstructor<TList>(), TList::StaticClass());
  list->EnumeratorClass = TListEnumerator::StaticClass();
  RegisterListMembers(list);
  TScriptClass* component = G.RegisterClass(u"Create(AOwner: TObject)", PlainConstructor<TComponent>(), TComponent::StaticClass());
  // The caller registered above ignores the owner and is not told the engine, so the routine is
  // switched to CreateComponent, which receives both. Find returns the first function of that
  // name, here the constructor just declared.
  if (TScriptFunc* ctor = component->Methods()->Find(u"Create")) ctor->MagicFunc = CreateComponent;
  RegisterComponentMembers(component);
  static const char16_t* const kShiftStates[] = {u"ssShift", u"ssAlt",   u"ssCtrl",  u"ssLeft", u"ssRight",
                                                 u"ssMiddle", u"ssDouble", u"ssTouch", u"ssPen",  u"ssCommand"};
  // Each constant's value is its position in the array, from ssShift = 0 through ssLeft = 3 to
  // ssCommand = 9. Reordering the names would change the values scripts see, and the bound of 10
  // must follow the array's length.
  for (int i = 0; i < 10; ++i) G.RegisterConst(kShiftStates[i], Variant::FromInt(varByte, i));
  RegisterIniFileMembers(G.RegisterClass(
      u"Create(const FileName: string)",
      [](TObject*, TScriptStack& S, int Top, int N, Variant& Res) {
        // A call without arguments still makes an ini-file object, with an empty file name.
        Res = ObjectToVar(NewObject<TIniFile>(N > 0 ? TArgs{S, Top, N}[0].AsString() : String()));
      },
      TIniFile::StaticClass()));
}

void RegisterContnrs(THtScriptGlobal& G) {
  RegisterObjectListMembers(G.RegisterClass(u"Create()", PlainConstructor<TObjectList>(), TObjectList::StaticClass()));
  // Registered with a null constructor caller, as this class only carries the members common to
  // the stack and the queue. Those two are registered below with constructors but no members of
  // their own.
  TScriptClass* ordered = G.RegisterClass(String(), nullptr, TOrderedList::StaticClass());
  RegisterOrderedMembers(ordered);
  G.RegisterClass(u"Create()", PlainConstructor<TObjectStack>(), TObjectStack::StaticClass());
  G.RegisterClass(u"Create()", PlainConstructor<TObjectQueue>(), TObjectQueue::StaticClass());
  RegisterZipFile(G);
}

}  // namespace ht::scriptlib
