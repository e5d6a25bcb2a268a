// Native classes in scripts: registration from the reflection registry,
// overloads, member calls and member assignment on native objects.
#include <gtest/gtest.h>

#include <thread>

#include "htscriptparse/scriptclass.h"
#include "scripttest.h"

namespace ht {

// The ordinals matter to the tests: nfA to nfD count from 0 to 3, so a script's [0, 2] sets the
// bits worth 1 and 4, and [1, 3] equals {nfB, nfD}.
HT_ENUM(TNcFlag, uint8_t, nfA, nfB, nfC, nfD)

struct TNcPoint {
  int Left = 0;
  int Top = 0;
};

// The metaclass and TNcItem's members use pointers to these classes before their definitions, so
// the names have to be known here.
class TNcItem;
class TNcOther;
class TNcArg;
// Carries a virtual Create, so code that holds only a class reference makes the class it refers
// to. One constructor registered on TNcItem can therefore serve TNcDerived too.
class TNcItemClass : public TClass {
 public:
  using TClass::TClass;
  virtual TNcItem* Create() const = 0;
};
// Fills in Create for one concrete class. Being a template, its body is compiled only where
// HT_IMPLEMENT_CLASS names it below, when T is complete and its pointer converts to TNcItem*.
template <class T>
class TNcItemClassOf : public TNcItemClass {
 public:
  using TNcItemClass::TNcItemClass;
  TNcItem* Create() const override { return NewObject<T>(); }
};

class TNcItem : public TObject {
  HT_CLASS(TNcItem, TNcItemClass)
 public:
  String Caption;
  int Count = 0;
  TSet<TNcFlag> Flags;
  TNotifyEvent OnClick;
  // Its type is registered under a name like that of OnClick, but a script procedure cannot be
  // assigned to it; the Events test relies on that error.
  std::function<void(int)> OnFoo;
  // Three distinct texts, so a read or write through a wrong index shows up in the tests.
  std::vector<String> Items{u"zero", u"one", u"two"};
  // Starts as null, which the tests use to index a member that holds no object.
  TNcItem* Child = nullptr;
  TNcOther* Other = nullptr;

  // Gives back the new total, not the amount added. Scripts know it as Add together with AddStr,
  // so the argument's type picks between them.
  int AddInt(int A) { return Count += A; }
  String AddStr(const String& S) { return Caption += S; }
  // An index outside the list gives an empty string. The range is checked as int before the cast,
  // since a negative index cast to size_t would become a huge one.
  String GetItem(int I) const { return I >= 0 && I < static_cast<int>(Items.size()) ? Items[static_cast<size_t>(I)] : String(); }
  // A write outside the list is dropped without an error, under the same range check as GetItem.
  void SetItem(int I, const String& S) {
    if (I >= 0 && I < static_cast<int>(Items.size())) Items[static_cast<size_t>(I)] = S;
  }
  // The result is the length of the index text ('abcd' gives 4), so a test can tell from the
  // number that the string-indexed property was chosen.
  int GetValue(const String& S) const { return static_cast<int>(S.size()); }
  TNcItem* Self() { return this; }
  // Takes a reference so that a test can see the changed value written back into the script's
  // variable: 5 becomes 6.
  void Bump(int& X) const { ++X; }
  void Append(String& S) const { S += u"!"; }
  TNcPoint Origin() const { return {3, 4}; }
  // Each argument gets its own decimal digit, so a swap is visible: (1, 2) gives 12, never 21.
  int Pair(int A, int B) const { return A * 10 + B; }
  // Returns the raw bit mask, so the conversion from a script set can be checked as a plain
  // number: [0, 2] gives 5.
  int SetBits(TSet<TNcFlag> F) const { return static_cast<int>(F.Bits().to_ulong()); }
  // The parameter's class is what counts: a TNcOther passed from a script has to be refused before
  // this body runs.
  void AddAll(TNcItem* L) { Count += L ? 1 : 0; }
  Char First(Char C) const { return C; }
  // Same digit scheme as Pair: the point {3, 4} from Origin gives 34.
  int Width(TNcPoint P) const { return P.Left * 10 + P.Top; }
  int Points(const std::vector<TNcPoint>& P) const { return static_cast<int>(P.size()); }
  bool Take(TNcArg* A) const { return A != nullptr; }
};

class TNcDerived : public TNcItem {
  HT_CLASS(TNcDerived, TNcItemClass)
 public:
  // Hides the inherited Pair(A, B), both in C++ and in the script class lookup, instead of adding
  // an overload to it.
  int Pair(int A, int B, int C) const { return A + B + C; }
};

class TNcOther : public TObject {
  HT_SIMPLE_CLASS(TNcOther)
 public:
  static TNcOther* Make() { return NewObject<TNcOther>(); }
};

// Known to scripts only as a parameter type of TNcItem.Take.
class TNcArg : public TObject {
  HT_SIMPLE_CLASS(TNcArg)
};

// A second class of the name TNcItem.
namespace other {
class TNcItem : public TObject {
  HT_SIMPLE_CLASS(TNcItem)
 public:
  int Tag() const { return 42; }
};
// Stands inside the namespace so that the bare name means this class and not ht::TNcItem.
HT_IMPLEMENT_SIMPLE_CLASS(TNcItem, TObject)
}  // namespace other

HT_IMPLEMENT_CLASS(TNcItem, TNcItemClassOf<TNcItem>, TObject)
HT_IMPLEMENT_CLASS(TNcDerived, TNcItemClassOf<TNcDerived>, TNcItem)
HT_IMPLEMENT_SIMPLE_CLASS(TNcOther, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TNcArg, TObject)

namespace {

using test::TProgram;

// Describes the test types to the reflection registry. The flag lets it run its body once per
// process, however many tests call it; no script class is made here.
void RegisterFamily() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRttiEnum<TNcFlag>(u"TNcFlag");
  RegisterRttiEvent<TNotifyEvent>(u"TNotifyEvent");
  RegisterRttiEvent<std::function<void(int)>>(u"TFooEvent");
  RegisterRttiRecord<TNcPoint>(u"TNcPoint").Field(u"Left", &TNcPoint::Left).Field(u"Top", &TNcPoint::Top);
  // Two methods share the name Add and differ by parameter type. The indexed properties name their
  // accessors by text and both are default ones (the last argument), so the index kind decides: an
  // integer leads to Items, a string to Values. Values has an empty setter name and Inner only a
  // getter, so neither can be assigned. The constructor receives the class reference and calls its
  // virtual Create.
  RegisterRtti<TNcItem>()
      .Field(u"Caption", &TNcItem::Caption, mvPublished)
      .Field(u"Count", &TNcItem::Count)
      .Field(u"Flags", &TNcItem::Flags, mvPublished)
      .Field(u"OnClick", &TNcItem::OnClick, mvPublished)
      .Field(u"OnFoo", &TNcItem::OnFoo, mvPublished)
      .Field(u"Child", &TNcItem::Child)
      .Field(u"Other", &TNcItem::Other)
      .Property(u"Inner", TypeInfo<TNcItem*>(), [](const TNcItem& I) { return I.Child; })
      .Constructor(u"Create", [](const TNcItemClass* C) { return C->Create(); })
      .Method(u"Add", &TNcItem::AddInt, {u"A"})
      .Method(u"Add", &TNcItem::AddStr, {u"S"})
      .Method(u"GetItem", &TNcItem::GetItem, {u"I"})
      .Method(u"SetItem", &TNcItem::SetItem, {u"I", u"S"})
      .Method(u"GetValue", &TNcItem::GetValue, {u"S"})
      .Method(u"Self", &TNcItem::Self)
      .Method(u"Bump", &TNcItem::Bump, {u"X"})
      .Method(u"Append", &TNcItem::Append, {u"S"})
      .Method(u"Origin", &TNcItem::Origin)
      .Method(u"Pair", &TNcItem::Pair, {u"A", u"B"})
      .Method(u"SetBits", &TNcItem::SetBits, {u"F"})
      .Method(u"AddAll", &TNcItem::AddAll, {u"L"})
      .Method(u"First", &TNcItem::First, {u"C"})
      .Method(u"Width", &TNcItem::Width, {u"P"})
      .Method(u"Points", &TNcItem::Points, {u"P"})
      .Method(u"Take", &TNcItem::Take, {u"A"})
      .IndexedProperty(u"Items", TypeInfo<String>(), u"GetItem", u"SetItem", true)
      .IndexedProperty(u"Values", TypeInfo<int>(), u"GetValue", {}, true);
  // Only the new Pair is registered here; the rest of TNcDerived's members are found through its
  // parent's entry.
  RegisterRtti<TNcDerived>().Method(u"Pair", &TNcDerived::Pair, {u"A", u"B", u"C"});
  RegisterRtti<other::TNcItem>().Method(u"Tag", &other::TNcItem::Tag);
  // This constructor takes no class reference, so it makes a TNcOther whatever class it is called
  // on.
  RegisterRtti<TNcOther>().Constructor(u"Create", [] { return TNcOther::Make(); });
  RegisterRtti<TNcArg>();
}

// A script program with the test classes known to it. Text is handed to the base first and the
// classes follow, so a test can still register more before it calls Run.
struct TNative : TProgram {
  explicit TNative(const String& Text) : TProgram(Text) {
    RegisterFamily();
    // No constructor text or function is passed, so constructors come from the registry. TNcItem
    // is not registered by hand: it comes in as an ancestor of TNcDerived.
    Class = P->RegisterClass(String(), nullptr, TNcDerived::StaticClass());
    P->RegisterClass(String(), nullptr, TNcOther::StaticClass());
  }
  // The script class of TNcDerived; tests reach TNcItem's through Parent or a lookup by native
  // class.
  TScriptClass* Class;
};

// Runs a script and returns the message of the exception it raised, or an empty string if there
// was none. Construction is inside the try as well, so errors raised before the run are reported
// the same way.
String NativeError(const String& Text) {
  try {
    TNative(Text).Run();
  } catch (const Exception& e) {
    return e.Message();
  }
  return String();
}

TEST(NativeClasses, RegistrationClimbsTheAncestors) {
  // Both overloads of Add are called through the derived class: 5 goes to AddInt, 'ab' to AddStr,
  // which returns the same text it leaves in Caption.
  TNative n(u"d := TNcDerived.Create; x := d.Add(5); y := d.Add('ab'); z := d.Caption");
  TScriptClass* item = n.P->FindClassbyVanticClass(TNcItem::StaticClass());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(n.Class->Parent, item);
  EXPECT_EQ(item->Parent, n.P->FindClassbyVanticClass(TObject::StaticClass()));
  // The name is given in lower case to show that class lookup ignores case.
  EXPECT_EQ(n.P->FindScriptClass(u"tncitem"), item);
  n.Run();
  EXPECT_EQ(n.Int(u"x"), 5);
  EXPECT_EQ(n.Text(u"y"), u"ab");
  EXPECT_EQ(n.Text(u"z"), u"ab");
  // The inherited constructor made the class named in the script.
  TObject* d = VarToObject(n.Get(u"d"));
  EXPECT_EQ(d->ClassType(), TNcDerived::StaticClass());
  // A parameter of an unregistered class registers that class, and the
  // method's parameter refers to it.
  TScriptClass* arg = n.P->FindClassbyVanticClass(TNcArg::StaticClass());
  ASSERT_NE(arg, nullptr);
  EXPECT_EQ(n.P->FindScriptClass(u"TNcArg"), arg);
  TScriptFunc* take = item->FindMethod(u"Take", false, false);
  ASSERT_NE(take, nullptr);
  EXPECT_EQ(take->Params[0].ParamClass, arg);
}

// TProgram, unlike TNative, registers none of the test classes itself, so any script class found
// here was brought in by the calls below.
TEST(NativeClasses, HostRegistrationsAndClassLookups) {
  RegisterFamily();
  // A host's object variable registers its class on the way in.
  TOwned<TNcItem> host(NewObject<TNcItem>());
  host->Caption = u"host";
  TProgram p(u"c := it.Caption; it.Add(3)");
  p.P->RegisterObject(u"it", host.get());
  TScriptClass* item = p.P->FindClassbyVanticClass(TNcItem::StaticClass());
  ASSERT_NE(item, nullptr);
  // The variable also carries the class, which gives the script access to the object's members
  // without a cast.
  EXPECT_EQ(p.P->FindVariable(u"it", false, false)->fDataClass, item);
  p.Run();
  EXPECT_EQ(p.Text(u"c"), u"host");
  EXPECT_EQ(host->Count, 3);
  // A control class's constructor takes its owner.
  TScriptClass* derived = p.P->RegisterControlClass(
      [](TObject*, TScriptStack&, int, int, Variant& R) { R = ObjectToVar(NewObject<TNcDerived>()); }, TNcDerived::StaticClass());
  EXPECT_EQ(derived->Methods()->Find(u"Create")->Declaration, u"constructor Create(AOwner: TObject)");
  // Members found from the native class up through its ancestors; "[" and
  // "[__set" name the default property's read and write methods by index kind.
  struct TCase {
    const char16_t* Name;
    // The variant type of the index for the default property names; 0 for ordinary methods, where
    // it plays no part.
    int IndexKind;
    const char16_t* Found;  // declaration start, nullptr when none
  };
  // Pair has to be the derived version with three parameters. "[__set" with a string index finds
  // nothing because Values was registered without a setter.
  const TCase cases[] = {
      {u"Add", 0, u"function Add("},
      {u"Pair", 0, u"function Pair(A: Integer; B: Integer; C: Integer)"},
      {u"[", varInteger, u"function GetItem("},
      {u"[__set", varInteger, u"procedure SetItem("},
      {u"[", varUString, u"function GetValue("},
      {u"[__set", varUString, nullptr},
      {u"Nothing", 0, nullptr},
  };
  for (const TCase& c : cases) {
    TScriptFunc* f = p.P->FindClassMethod(TNcDerived::StaticClass(), c.Name, c.IndexKind);
    if (!c.Found) {
      EXPECT_EQ(f, nullptr) << StringToUTF8(c.Name);
      continue;
    }
    ASSERT_NE(f, nullptr) << StringToUTF8(c.Name);
    // rfind with position 0 can match only at the start, so this is a prefix test; the cases need
    // not spell out the whole declaration.
    EXPECT_EQ(f->Declaration.rfind(c.Found, 0), 0u) << StringToUTF8(f->Declaration);
  }
}

TEST(NativeClasses, OverloadsAndLookups) {
  // The script is empty and is not run: the test asks the class tables only.
  TNative n(u"");
  TScriptClass* item = n.P->FindClassbyVanticClass(TNcItem::StaticClass());
  TScriptFunc* s = item->FindMethod(u"add", std::vector<int>{varUString}, false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Params[0].ParamType, varUString);
  // With an argument of kind 0 the search gives the integer overload, the one registered first.
  EXPECT_EQ(item->FindMethod(u"Add", std::vector<int>{0}, false)->Params[0].ParamType, varInteger);
  // The derived Pair(A, B, C) hides the parent's Pair(A, B).
  EXPECT_EQ(n.Class->FindMethod(u"Pair", std::vector<int>{varInteger, varInteger}, false), nullptr);
  EXPECT_NE(n.Class->FindMethod(u"Pair", std::vector<int>{varInteger, varInteger, varInteger}, false), nullptr);
  EXPECT_NE(n.Class->FindMethod(u"Add", std::vector<int>{varInteger}, false), nullptr);  // the parent's
  // Default properties by index kind.
  THtClassProperty* byInt = n.Class->FindDefaultProperty(varInteger);
  ASSERT_NE(byInt, nullptr);
  EXPECT_EQ(byInt->Name, u"Items");
  // All three string kinds have to lead to the same property, whichever of them the index value
  // has.
  for (int k : {varOleStr, varString, varUString}) {
    THtClassProperty* byStr = n.Class->FindDefaultProperty(k);
    ASSERT_NE(byStr, nullptr);
    EXPECT_EQ(byStr->Name, u"Values");
  }
  EXPECT_TRUE(item->FindProperty(u"count")->IsField);
  // The double negative demands that Values is read-only, in contrast to Items on the next line,
  // which has a setter.
  EXPECT_FALSE(item->FindProperty(u"Values")->ReadOnly() == false);
  EXPECT_FALSE(item->FindProperty(u"Items")->ReadOnly());
  EXPECT_EQ(item->FindMethod(u"Add", std::vector<int>{varInteger}, false)->Declaration, u"function Add(A: Integer): Integer");
  // HasMethod on the derived class also sees the parent's methods, here under a lower-case name.
  EXPECT_TRUE(n.Class->HasMethod(u"origin"));
  EXPECT_FALSE(n.Class->HasMethod(u"nothing"));
}

TEST(NativeClasses, ADefaultedParameterMayBeLeftOut) {
  TNative n(u"o := TNcItem.Create; one := o.Scale(3); two := o.Scale(3, 4)");
  TScriptClass* item = n.P->FindClassbyVanticClass(TNcItem::StaticClass());
  // The default in the declaration lets the call through with one argument, but the handler is
  // told only the number really passed in N and applies the 2 itself.
  item->RegisterMethod(u"Scale(A: integer; B: integer = 2): integer", [](TObject*, TScriptStack& S, int Top, int N, Variant& R) {
    // The arguments lie on the stack with the last one at Top. With N = 2 and Top = 7, argument 0
    // is S[6] and argument 1 is S[7].
    const auto arg = [&](int I) { return S[static_cast<size_t>(Top - N + 1 + I)]->GetValue().AsInteger(); };
    // arg(1) may be read only when N is above 1, since with one argument it would lie beyond Top.
    // Scale(3) gives 3 * 2 = 6 and Scale(3, 4) gives 12.
    R = Variant(arg(0) * (N > 1 ? arg(1) : 2));
  });
  struct TCase {
    std::vector<int> Kinds;
    bool Found;
  };
  // With one of two parameters defaulted, one or two arguments fit; none or three do not.
  const TCase cases[] = {{{varInteger}, true}, {{varInteger, varInteger}, true}, {{}, false}, {{varInteger, varInteger, varInteger}, false}};
  for (const TCase& c : cases) EXPECT_EQ(item->FindMethod(u"Scale", c.Kinds, false) != nullptr, c.Found) << c.Kinds.size();
  n.Run();
  EXPECT_EQ(n.Int(u"one"), 6);
  EXPECT_EQ(n.Int(u"two"), 12);
}

TEST(NativeClasses, MemberCalls) {
  TNative n(
      u"o := TNcItem.Create; o.Caption := 'cap'; c := o.Caption; i := o.GetItem(1);"
      u"v := 5; o.Bump(v); s := 'x'; o.Append(s); k := o.Self.Caption;"
      u"r := o.Origin; left := r.Left; f := o.SetBits([0, 2]); p := o.Pair(1, 2);"
      u"ch := o.First(''); cnt := o.Count; o.Free; o.Free; a := [10, 20, 30]; second := a[1]");
  n.Run();
  EXPECT_EQ(n.Text(u"c"), u"cap");
  EXPECT_EQ(n.Text(u"i"), u"one");
  EXPECT_EQ(n.Int(u"v"), 6);
  EXPECT_EQ(n.Text(u"s"), u"x!");
  EXPECT_EQ(n.Text(u"k"), u"cap");
  EXPECT_EQ(n.Int(u"left"), 3);
  EXPECT_EQ(n.Int(u"f"), 5);
  EXPECT_EQ(n.Int(u"p"), 12);
  // An empty string passed for a character parameter arrives as character 0.
  EXPECT_EQ(n.Int(u"ch"), 0);
  EXPECT_EQ(n.Int(u"cnt"), 0);
  // Free sets the script's variable to null, so the second Free finds nothing to do and the
  // statements after it still run.
  EXPECT_TRUE(n.Get(u"o").IsNull());
  // An index on a script array counts from 0, so a[1] is the second element.
  EXPECT_EQ(n.Int(u"second"), 20);
}

TEST(NativeClasses, TheBindingFollowsTheClass) {
  // The one expression X.Caption inside Cap meets an item, then a derived object, then an item
  // again. A member binding kept from an earlier call must not be applied to an object of another
  // class.
  TNative n(u"function Cap(X: TObject): string; begin result := X.Caption end;"
            u"a := TNcItem.Create; a.Caption := 'item'; b := TNcDerived.Create; b.Caption := 'derived';"
            u"x := Cap(a); y := Cap(b); z := Cap(a)");
  n.Run();
  EXPECT_EQ(n.Text(u"x"), u"item");
  EXPECT_EQ(n.Text(u"y"), u"derived");
  EXPECT_EQ(n.Text(u"z"), u"item");
  // The engine itself cannot be freed while it runs.
  EXPECT_EQ(NativeError(u"scripter.Free"), u"Object THtScriptParser cannot be freed at line 0 \r\n");
}

TEST(NativeClasses, RegisteredSetterComesFirst) {
  TNative n(u"o := TNcItem.Create; o.Caption := 'x'");
  // The setter below holds a reference to this string, so it must stay alive until the run is
  // over.
  String got;
  n.P->FindClassbyVanticClass(TNcItem::StaticClass())
      ->RegisterMethod(u"Caption__set(v: string)", [&got](TObject*, TScriptStack& S, int Top, int, Variant&) {
        // The setter has one argument, so the new value lies at Top itself.
        got = S[static_cast<size_t>(Top)]->GetValue().AsString();
      });
  n.Run();
  EXPECT_EQ(got, u"x");
  // The native field is still empty, which proves that the registered setter replaced the field
  // write and did not merely run beside it.
  EXPECT_EQ(static_cast<TNcItem*>(VarToObject(n.Get(u"o")))->Caption, u"");
}

TEST(NativeClasses, IndexedPropertyByName) {
  // The properties are named here, not reached as defaults: Items[1] goes through GetItem,
  // Values['abcd'] through GetValue, which returns the length 4.
  TNative n(u"o := TNcItem.Create; x := o.Items[1]; y := o.Values['abcd']");
  n.Run();
  EXPECT_EQ(n.Text(u"x"), u"one");
  EXPECT_EQ(n.Int(u"y"), 4);
}

TEST(NativeClasses, MemberAssignment) {
  // The += has to read the field and write it back: 2 + 3 gives 5. The set literal is given by
  // ordinals, and o[0] reaches SetItem through the default property.
  TNative n(u"o := TNcItem.Create; o.Count := 2; o.Count += 3; o.Flags := [1, 3]; o[0] := 'first'");
  n.Run();
  auto* o = static_cast<TNcItem*>(VarToObject(n.Get(u"o")));
  EXPECT_EQ(o->Count, 5);
  EXPECT_EQ(o->Flags, (TSet<TNcFlag>{nfB, nfD}));
  EXPECT_EQ(o->Items[0], u"first");
}

TEST(NativeClasses, IndexOnAClassTypedMemberSetsItsDefaultProperty) {
  // The index belongs to the object held in the member, so Child[1] := 'x' writes an item of that
  // object and leaves Child itself alone. Inner cannot be assigned, but it returns the same Child,
  // so writing through it to item 2 is allowed.
  TNative n(u"o := TNcItem.Create; o.Child := TNcItem.Create; o.Child[1] := 'x'; o.Inner[2] := 'y';"
            u"a := o.Child[1]; b := o.Inner[2]");
  n.Run();
  auto* o = static_cast<TNcItem*>(VarToObject(n.Get(u"o")));
  ASSERT_NE(o->Child, nullptr);
  EXPECT_EQ(o->Child->Items[1], u"x");
  EXPECT_EQ(o->Child->Items[2], u"y");
  // The outer object's own list must be untouched.
  EXPECT_EQ(o->Items[1], u"one");
  EXPECT_EQ(n.Text(u"a"), u"x");
  EXPECT_EQ(n.Text(u"b"), u"y");
  // Child is null here, so there is no object whose default property could be set.
  EXPECT_EQ(NativeError(u"o := TNcItem.Create; o.Child[1] := 'x'"), u"Object is nul at line 0 \r\n");
  EXPECT_EQ(NativeError(u"o := TNcItem.Create; o.Other := TNcOther.Create; o.Other[1] := 'x'"),
            u"Class TNcOther has no default property at line 0 \r\n");
}

TEST(NativeClasses, Errors) {
  struct TCase {
    const char16_t* Script;
    // Null when only the fact of an error is checked and its text is left open.
    const char16_t* Message;
  };
  // Messages are compared whole, so the line suffix counts: some errors carry it, others do not.
  // The last three rows rest on string indexes running from 1 to the length: 'abc' allows 1 to 3,
  // and an empty string allows none.
  const TCase cases[] = {
      {u"o := TNcItem.Create; o.AddAll(TNcOther.Create)",
       u"Cannot cast TNcOther to TNcItem when calling procedure AddAll(L: TNcItem). Method: procedure AddAll(L: "
       u"TNcItem), parameter: 1"},
      {u"o := TNcItem.Create; x := o.Pair(1)",
       u"Parameter count mismatch for function Pair\r\nfunction Pair(A: Integer; B: Integer): Integer"},
      {u"b := true; b.Foo", u"Object instance expected. Method: Foo at line 0 \r\n"},
      {u"x := TNcItem.Add(1)", u"Object instance expected. Method: Add"},
      {u"o := TNcItem.Create; o.Nothing", u"Method Nothing not found in class TNcItem at line 0 \r\n"},
      {u"o := TNcItem.Create; o.Nothing := 1", u"Property 'Nothing' not found or is read-only at line 0 \r\n"},
      // Numbers are no objects to write to (found by the fuzzer).
      {u"o := 12345; o.Caption := 'x'", u"Object instance expected. Method: Caption at line 0 \r\n"},
      {u"o := -TNcItem.Create; o.Caption := 'x'", nullptr},
      {u"o := TNcItem(12345); x := o.Caption", u"Object instance expected"},
      {u"raise 12345", u"Object instance expected"},
      {u"o := TNcItem.Create; r := o.Origin; x := r.Right", u"Method Right not found in class TNcPoint at line 0 \r\n"},
      // A character read from outside the string.
      {u"s := 'abc'; x := s[4]", u"Range check error at line 0 \r\n"},
      {u"s := 'abc'; x := s[0]", u"Range check error at line 0 \r\n"},
      {u"s := ''; x := s[1]", u"Range check error at line 0 \r\n"},
  };
  for (const TCase& c : cases) {
    const String msg = NativeError(c.Script);
    if (c.Message)
      EXPECT_EQ(msg, c.Message) << StringToUTF8(c.Script);
    else
      EXPECT_FALSE(msg.empty()) << StringToUTF8(c.Script);
  }
}

TEST(NativeClasses, DeclarationTexts) {
  TRttiMethod m = MakeRttiRoutine(u"Add", [](const int&, String&) { return 0; }, {u"A", u"B"});
  // The kind and the static flag are set by hand because the routine comes from a lambda; the text
  // is then that of an ordinary function. A const reference is written as const, a plain reference
  // as var.
  m.Kind = mkFunction;
  m.IsStatic = false;
  EXPECT_EQ(MethodDeclarationText(m), u"function Add(const A: Integer; var B: string): Integer");
  EXPECT_EQ(RttiTypeToVarType(TypeInfo<String>()), varUString);
  // A character maps to the kind of its 16-bit code, not to a string kind.
  EXPECT_EQ(RttiTypeToVarType(TypeInfo<Char>()), varWord);
  EXPECT_EQ(RttiTypeToVarType(TypeInfo<bool>()), varBoolean);
  // Missing type information is accepted and maps to varAny.
  EXPECT_EQ(RttiTypeToVarType(nullptr), varAny);
  // An array type is the array flag added to the kind of its elements.
  EXPECT_EQ(RttiTypeToVarType(TypeInfo<std::vector<String>>()), varArray + varUString);
}

TEST(NativeClasses, RegistrationByDeclaration) {
  // The script is only needed to get a program; this test does not run it.
  TNative n(u"x := Size");
  // Makes the enum's members constants of the script, valued by ordinal, so nfC is 2.
  n.P->RegisterEnum<TNcFlag>();
  Variant v;
  ASSERT_TRUE(n.P->Consts().FindConst(u"nfC", v));
  EXPECT_EQ(v.AsInteger(), 2);
  TScriptClass* item = n.P->FindClassbyVanticClass(TNcItem::StaticClass());
  // A property declared this way is stored as two methods, the getter under the plain name and the
  // setter with "__set" added; both are looked up below.
  item->RegisterProperty(u"Size", u"integer", [](TObject*, TScriptStack&, int, int, Variant& R) { R = Variant(7); },
                         [](TObject*, TScriptStack&, int, int, Variant&) {});
  EXPECT_NE(item->Methods()->Find(u"Size"), nullptr);
  EXPECT_NE(item->Methods()->Find(u"Size__set"), nullptr);
  std::vector<String> decls;
  n.Class->GetDeclarations(decls, false, u"ca");
  ASSERT_FALSE(decls.empty());
  // The setter methods are internal and must stay out of the listing, even though Size__set now
  // exists on the parent class.
  for (const String& d : decls) EXPECT_EQ(d.find(u"__set"), String::npos);
  bool caption = false;
  // Caption belongs to the parent, so finding it shows that the listing of TNcDerived includes
  // inherited members.
  for (const String& d : decls) caption = caption || d.find(u"Caption") != String::npos;
  EXPECT_TRUE(caption);
}

TEST(NativeClasses, Events) {
  TNative n(u"procedure Clicked(Sender: TObject); begin hits := hits + 1 end;"
            u"hits := 0; o := TNcItem.Create; o.OnClick := @Clicked");
  n.Run();
  auto* o = static_cast<TNcItem*>(VarToObject(n.Get(u"o")));
  // Stops the test if the event is not set, before it is called below.
  ASSERT_TRUE(static_cast<bool>(o->OnClick));
  // The event is fired from native code after the script has finished. The handler still runs in
  // the program n, so hits goes from 0 to 2 over the two calls.
  o->OnClick(o);
  o->OnClick(o);
  EXPECT_EQ(n.Int(u"hits"), 2);
  EXPECT_EQ(NativeError(u"procedure F(Sender: TObject); begin end; o := TNcItem.Create; o.OnFoo := @F"),
            u"Event type TFooEvent is not supported at line 0 \r\n");
  // Assigning nil after a handler has to leave the native event empty again.
  TNative cleared(u"procedure F(Sender: TObject); begin end; o := TNcItem.Create; o.OnClick := @F; o.OnClick := nil");
  cleared.Run();
  EXPECT_FALSE(static_cast<bool>(static_cast<TNcItem*>(VarToObject(cleared.Get(u"o")))->OnClick));
}

TEST(NativeClasses, ExceptionClassesInHandlers) {
  TNative n(u"a := 0; try x := 1 div 0 except on E: EConvertError do a := 1 end;"
            u"try x := 1 div 0 except on E: Exception do m := E.Message end");
  // The classes are registered before the run so that the handlers can name them.
  n.P->RegisterClass(String(), nullptr, Exception::StaticClass());
  n.P->RegisterClass(String(), nullptr, EConvertError::StaticClass());
  // Run is expected to throw. Nothing catches the division error in the first try, so the second
  // one, whose handler would fit, is never reached.
  try {
    n.Run();
  } catch (const Exception&) {
    // The first handler is not entered: the division error passes on.
    EXPECT_EQ(n.Int(u"a"), 0);
    // Leaving here is the success path; the FAIL below is reached only when Run ends without an
    // exception.
    return;
  }
  FAIL() << "the EConvertError handler caught a division error";
}

TEST(NativeClasses, ExceptionMessageInHandler) {
  // The handler names the general class Exception and still gets the division error, whose text is
  // read through the registered Message member.
  TNative n(u"try x := 1 div 0 except on E: Exception do m := E.Message end");
  n.P->RegisterClass(String(), nullptr, Exception::StaticClass());
  n.Run();
  EXPECT_EQ(n.Text(u"m"), u"Division by zero");
}

TEST(NativeClasses, HandlersChosenByClass) {
  // The inner handler is for conversion errors only: the division error
  // passes it and reaches the outer one.
  TNative n(u"a := 0; b := 0; try try x := 1 div 0 except on E: EConvertError do a := 1 end"
            u" except on E: Exception do begin b := 1; m := E.Message end end;"
            u"try x := Convert('z') except on E: EConvertError do c := E.Message end");
  // The int return type has to be written out: a body that only throws would otherwise be deduced
  // as void, against the declared integer result. The exception thrown in native code must reach
  // the script handler for its class.
  n.P->RegisterFunc(u"Convert(S: string): integer", MakeRttiRoutine(u"Convert", [](const String& S) -> int {
                      throw EConvertError(u"'" + S + u"' is not a valid integer value");
                    }));
  n.P->RegisterClass(String(), nullptr, Exception::StaticClass());
  n.P->RegisterClass(String(), nullptr, EConvertError::StaticClass());
  n.Run();
  EXPECT_EQ(n.Int(u"a"), 0);
  EXPECT_EQ(n.Int(u"b"), 1);
  EXPECT_EQ(n.Text(u"m"), u"Division by zero");
  EXPECT_EQ(n.Text(u"c"), u"'z' is not a valid integer value");
}

TEST(NativeClasses, RegisteredConstructorWinsAndNamesClash) {
  RegisterFamily();
  TProgram n(u"o := TNcItem.Create; c := o.Caption");
  // Here the host passes its own constructor with the class. The 'host' caption it sets shows
  // later which constructor the script called.
  TScriptClass* item = n.P->RegisterClass(u"Create", [](TObject*, TScriptStack&, int, int, Variant& R) {
    auto* o = NewObject<TNcItem>();
    o->Caption = u"host";
    R = ObjectToVar(o);
  }, TNcItem::StaticClass());
  n.Run();
  EXPECT_EQ(n.Text(u"c"), u"host");
  // The qualified call uses the base dictionary's Find, which returns the bucket with all
  // overloads of the name; the method table's own Find gives a single function.
  THtProcBucket* creates = static_cast<THtProcBucket*>(item->Methods()->THtObjectDictionary::Find(u"create"));
  ASSERT_NE(creates, nullptr);
  EXPECT_EQ(creates->Count(), 1);  // the one of the registry was not added
  // Two classes of one name: the newer takes the plain name.
  TScriptClass* second = n.P->RegisterClass(String(), nullptr, other::TNcItem::StaticClass());
  // The older class stays reachable under its qualified name, and lookup by native class keeps the
  // two apart.
  EXPECT_EQ(n.P->FindScriptClass(u"TNcItem"), second);
  EXPECT_EQ(n.P->FindScriptClass(u"htscriptparse.TNcItem"), item);
  EXPECT_EQ(n.P->FindClassbyVanticClass(TNcItem::StaticClass()), item);
  EXPECT_EQ(n.P->FindClassbyVanticClass(other::TNcItem::StaticClass()), second);
}

// A string helper: static functions whose first parameter is the value.
struct TNcStringHelper {
  static String ToUpper(const String& S) { return UpperCase(S); }
  // Takes the value by reference, so the doubled text goes back into the script variable the
  // helper was called on.
  static void Twice(String& S) { S += S; }
  // Counts from 1, with 0 for not found: npos becomes -1 in the cast and the 1 is added. In
  // 'abcabc' the text 'ca' is at offset 2, which gives 3.
  static int Pos(const String& S, const String& Sub) { return static_cast<int>(S.find(Sub)) + 1; }
  // Its character parameter is a kind that helper calls do not take, which
  // ArgumentsThatDoNotConvert uses to get an error.
  static String Fill(const String& S, Char C) { return String(S.size(), C); }
};

// The library's helper class of that record, registered on first use.
template <class H>
TScriptClass* HelperClass(const char16_t* Name) {
  THtScriptGlobal* g = test::Library();
  // The library object is shared by the tests, so an existing class of that name is reused. H
  // matters only for the call that registers it.
  if (TScriptClass* c = g->FindTypeHelperClass(Name)) return c;
  return g->RegisterHelperClass(Name, TypeInfo<H>());
}

// Registers the record's methods once per process, then returns the library's helper class for it.
// The first parameter, named Self, receives the value the method is called on.
TScriptClass* StringHelperClass() {
  static bool done = false;
  if (!done) {
    done = true;
    RegisterRttiRecord<TNcStringHelper>(u"TNcStringHelper")
        .Method(u"ToUpper", &TNcStringHelper::ToUpper, {u"Self"})
        .Method(u"Twice", &TNcStringHelper::Twice, {u"Self"})
        .Method(u"Pos", &TNcStringHelper::Pos, {u"Self", u"Sub"})
        .Method(u"Fill", &TNcStringHelper::Fill, {u"Self", u"C"});
  }
  return HelperClass<TNcStringHelper>(u"TNcStringHelper");
}

TEST(NativeClasses, ValueHelpers) {
  THtScriptGlobal* g = test::Library();
  // The library is shared, so its previous string helper is kept and put back at the end;
  // otherwise later tests would run with this one.
  TScriptClass* saved = g->StringHelper;
  g->StringHelper = StringHelperClass();
  // Twice changes s to 'abcabc' before Pos searches it. The plain index s[2] still reads a
  // character with the helper in place.
  TProgram n(u"s := 'abc'; u := s.ToUpper; s.Twice; p := s.Pos('ca'); c := s[2]");
  n.Run();
  EXPECT_EQ(n.Text(u"u"), u"ABC");
  EXPECT_EQ(n.Text(u"s"), u"abcabc");
  EXPECT_EQ(n.Int(u"p"), 3);
  EXPECT_EQ(n.Text(u"c"), u"b");
  EXPECT_EQ(test::RunError(u"s := 'abc'; s.Nothing"), u"Method Nothing not found in class helper at line 0 \r\n");
  g->StringHelper = saved;
}

TEST(NativeClasses, HelperTablesWaitForTheirFirstUse) {
  // A helper's methods are read from the registry when first looked at, in
  // the order registration gives them: a host's overload added afterwards
  // comes after the registered one. Threads that look first at once all
  // find the whole table.
  StringHelperClass();  // the record's registration
  TProgram p(u"");
  TScriptClass* h = p.P->RegisterHelperClass(u"TNcLazy", TypeInfo<TNcStringHelper>());
  // Added before anything has looked at the table, so the record's four methods are still unread
  // at this point.
  h->RegisterMethod(u"ToUpper(S: string): string", [](TObject*, TScriptStack&, int, int, Variant&) {});
  const TScriptFunc* first = h->FindMethod(u"ToUpper", false, false);
  ASSERT_NE(first, nullptr);
  // The host's overload was registered with a plain function, so a method with registry
  // information must be the record's own, which therefore comes first.
  EXPECT_NE(first->RttiMethod, nullptr);
  std::vector<TScriptFunc*> all;
  h->Methods()->GetAll(all);
  // Four methods of the record and the host's one.
  EXPECT_EQ(all.size(), 5u);

  // A second, untouched helper class is needed here because the lookups above have already filled
  // the first one's table.
  TScriptClass* shared = p.P->RegisterHelperClass(u"TNcShared", TypeInfo<TNcStringHelper>());
  std::vector<std::thread> threads;
  // One slot per thread, so the threads never write to the same element and need no lock. A slot
  // stays 0 if its thread does not find Fill.
  std::vector<size_t> seen(4);
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      // i is captured by value, since the loop goes on changing it while the threads run.
      if (shared->FindMethod(u"Fill", false, false)) {
        std::vector<TScriptFunc*> found;
        shared->Methods()->GetAll(found);
        seen[i] = found.size();
      }
    });
  // All threads must be finished before seen is read.
  for (std::thread& t : threads) t.join();
  // Four threads that each saw four methods; the round brackets mean a count and a value, not a
  // list of two elements.
  EXPECT_EQ(seen, std::vector<size_t>(4, 4u));
}

struct TNcIntHelper {
  // Has the same name as the string helper's method, so only the kind of the value tells which one
  // a call means.
  static String ToUpper(int I) { return u"int " + IntToStr(I); }
};

TEST(NativeClasses, HelperMethodsAreBoundPerItem) {
  static bool done = false;
  if (!done) {
    done = true;
    RegisterRttiRecord<TNcIntHelper>(u"TNcIntHelper").Method(u"ToUpper", &TNcIntHelper::ToUpper, {u"Self"});
  }
  THtScriptGlobal* g = test::Library();
  TScriptClass* savedString = g->StringHelper;
  TScriptClass* savedInt = g->IntegerHelper;
  g->StringHelper = StringHelperClass();
  g->IntegerHelper = HelperClass<TNcIntHelper>(u"TNcIntHelper");
  // One expression is calculated several times while x changes, so what its items remember between
  // calculations can be examined.
  test::TScript s(u"x.ToUpper");
  s.Var(u"x")->SetValue(Variant(String(u"ab")));
  EXPECT_EQ(s.Calc().AsString(), u"AB");
  // A reference, not a copy, so the checks further down see the binding as later calculations
  // leave it.
  const TExItem& item = s.E->FItems.back();
  ASSERT_NE(item.HelperMethod, nullptr);
  const TRttiMethod* bound = item.HelperMethod;
  s.Var(u"x")->SetValue(Variant(String(u"cd")));
  // ToUpper(const String&): String is called directly, never through the
  // general invoker.
  auto& m = const_cast<TRttiMethod&>(*bound);
  TRttiInvoker saved = std::move(m.Invoker);
  // Swapped for one that throws, so any use of the general path shows up as an error text in place
  // of the result.
  m.Invoker = [](void*, TValue*, int) -> TValue { throw EHtScriptException(u"general invoker"); };
  String upper;
  try {
    upper = s.Calc().AsString();
  } catch (const Exception& e) {
    // The message goes into the result variable, so the comparison with CD fails and shows why.
    upper = e.Message();
  }
  // The method entry belongs to the shared registry, so the real invoker is put back before other
  // code can call it.
  m.Invoker = std::move(saved);
  EXPECT_EQ(upper, u"CD");
  // A second string value must reuse the method bound by the first.
  EXPECT_EQ(item.HelperMethod, bound);
  // A value of another helper's kind binds that helper's method.
  s.Var(u"x")->SetValue(Variant(5));
  // The same item now gets an integer and has to bind anew, or the string method would be called
  // with a number.
  EXPECT_EQ(s.Calc().AsString(), u"int 5");
  EXPECT_NE(item.HelperMethod, bound);
  g->StringHelper = savedString;
  g->IntegerHelper = savedInt;
}

TEST(NativeClasses, ArgumentsThatDoNotConvert) {
  struct TCase {
    const char16_t* Script;
    const char16_t* Message;
  };
  const TCase cases[] = {
      {u"o := TNcItem.Create; x := o.SetBits(5)",
       u"\"Set of\" value expected. Method: function SetBits(F: set of TNcFlag): Integer, parameter: 1"},
      {u"o := TNcItem.Create; x := o.Width(5)",
       u"Parameter type is not supported. Method: function Width(P: TNcPoint): Integer, parameter: 1"},
      {u"o := TNcItem.Create; x := o.Points([1])",
       u"Array type TNcPoint not supported. Method: function Points(const P: array of TNcPoint): Integer, parameter: 1"},
      {u"x := Sum([true])", u"Array type 11 not supported"},
      {u"x := Sum(5)", nullptr},  // the runtime's conversion error
  };
  for (const TCase& c : cases) {
    String msg;
    try {
      TNative n(c.Script);
      // The declared element kind, boolean, differs on purpose from the native vector of int. The
      // 11 in the expected message is varBoolean.
      n.P->RegisterFunc(u"Sum(A: array of boolean): integer",
                        MakeRttiRoutine(u"Sum", [](const std::vector<int>& A) { return static_cast<int>(A.size()); }));
      n.Run();
    } catch (const Exception& e) {
      msg = e.Message();
    }
    // The program is built, given Sum and run inside the try above, so an error from any of these
    // steps is the one compared here.
    if (c.Message)
      EXPECT_EQ(msg, c.Message) << StringToUTF8(c.Script);
    else
      EXPECT_FALSE(msg.empty()) << StringToUTF8(c.Script);
  }
  // A record passes as the record a wrapper holds.
  TNative n(u"o := TNcItem.Create; x := o.Width(o.Origin)");
  n.Run();
  // Origin returns {3, 4} and Width makes 3 * 10 + 4 of it.
  EXPECT_EQ(n.Int(u"x"), 34);
  // Helpers: a parameter kind they cannot take, a helper without type information.
  THtScriptGlobal* g = test::Library();
  TScriptClass* savedString = g->StringHelper;
  TScriptClass* savedDouble = g->DoubleHelper;
  g->StringHelper = StringHelperClass();
  g->DoubleHelper = g->FindTypeHelperClass(u"TNcNoInfo");
  // Registered with null type information on purpose, so that calling a method on a double has
  // nothing to look in.
  if (!g->DoubleHelper) g->DoubleHelper = g->RegisterHelperClass(u"TNcNoInfo", nullptr);
  EXPECT_EQ(test::RunError(u"s := 'ab'; x := s.Fill('x')"), u"Helper parameter type is not supported at line 0 \r\n");
  EXPECT_EQ(test::RunError(u"d := 1.5; x := d.Round"), u"No type info for helper at line 0 \r\n");
  g->StringHelper = savedString;
  g->DoubleHelper = savedDouble;
  // Free on nothing does nothing.
  TNative none(u"z := 0; z.Free; e := null; e.Free");
  none.Run();
  EXPECT_EQ(none.Int(u"z"), 0);
  EXPECT_TRUE(none.Get(u"e").IsNull());
}

TEST(NativeClasses, MetaClassFallsBackOneLevel) {
  TNative n(u"");
  TScriptClass* item = n.Class->Parent;
  TScriptClass* root = item->Parent;
  ASSERT_NE(root, nullptr);
  // Kept so that the root class can be given back its own metaclass factory at the end.
  const CScriptMetaClass savedRoot = root->FMetaClass;
  CScriptMetaClass meta = [] { return std::make_shared<TScriptMetaClass>(); };
  item->SetScriptMetaClass(meta);
  EXPECT_TRUE(static_cast<bool>(n.Class->ScriptMetaClass()));  // the parent's
  // With the parent's factory cleared, only the root has one. TNcItem is one level below the root
  // and finds it; TNcDerived is two levels below and must not.
  item->SetScriptMetaClass(nullptr);
  root->SetScriptMetaClass(meta);
  EXPECT_TRUE(static_cast<bool>(item->ScriptMetaClass()));
  EXPECT_FALSE(static_cast<bool>(n.Class->ScriptMetaClass()));  // not the grandparent's
  root->SetScriptMetaClass(savedRoot);
}

TEST(NativeRoutines, ArgumentsByDeclaredKind) {
  // Each call crosses from the kinds in a declaration text to the types of a native lambda. The
  // set [0, 5] arrives as the mask 1 + 32 = 33, Count gives 3 * 100 + 6 = 306, and CharCode takes
  // the first character of 'ab'.
  TProgram n(
      u"v := '5'; Incr(v); t := 'a'; SetText(t); bits := Bits([0, 5]); cnt := Count([4, 5, 6]);"
      u"ch := CharCode('ab'); b := ByteOf('A'); w := Words(2); w1 := w[1];"
      u"tw := Twice(4); g := Greet(); g2 := Greet('y')");
  n.P->RegisterFunc(u"Greet(S: string = 'x'): string", MakeRttiRoutine(u"Greet", [](const String& S) { return S + S; }));
  // v starts as the string '5'. The var parameter converts it to a number and writes back an
  // integer, so its kind changes as well as its value.
  n.P->RegisterFunc(u"Incr(var X: integer)", MakeRttiRoutine(u"Incr", [](int& X) { ++X; }));
  n.P->RegisterFunc(u"SetText(var S: string)", MakeRttiRoutine(u"SetText", [](String& S) { S = u"native"; }));
  n.P->RegisterFunc(u"Bits(S: set): integer", MakeRttiRoutine(u"Bits", [](int S) { return S; }));
  n.P->RegisterFunc(u"Count(A: array of integer): integer",
                    MakeRttiRoutine(u"Count", [](const std::vector<int>& A) { return static_cast<int>(A.size()) * 100 + A[2]; }));
  n.P->RegisterFunc(u"CharCode(C: char): integer", MakeRttiRoutine(u"CharCode", [](Char C) { return static_cast<int>(C); }));
  n.P->RegisterFunc(u"ByteOf(B: byte): integer", MakeRttiRoutine(u"ByteOf", [](uint8_t B) { return static_cast<int>(B); }));
  // The returned vector becomes an array with lower bound 0, so two elements give the upper bound
  // 1 and w[1] is the last.
  n.P->RegisterFunc(u"Words(N: integer): array of string", MakeRttiRoutine(u"Words", [](int N) {
                      return std::vector<String>(static_cast<size_t>(N), u"w");
                    }));
  n.P->RegisterFunc(u"Twice(a: integer): integer", MakeRttiRoutine(u"Twice", [](int A) { return A * 2; }));
  TScriptFunc* proc = n.P->RegisterFunc(u"Nothing", MakeRttiRoutine(u"Nothing", [] {}));
  n.Run();
  EXPECT_EQ(n.Get(u"v").VarType(), varInteger);
  EXPECT_EQ(n.Int(u"v"), 6);
  EXPECT_EQ(n.Text(u"t"), u"native");
  EXPECT_EQ(n.Int(u"bits"), 33);
  EXPECT_EQ(n.Int(u"cnt"), 306);
  EXPECT_EQ(n.Int(u"ch"), u'a');
  EXPECT_EQ(n.Int(u"b"), 65);
  EXPECT_EQ(n.Get(u"w").ArrayLowBound(), 0);
  EXPECT_EQ(n.Get(u"w").ArrayHighBound(), 1);
  EXPECT_EQ(n.Text(u"w1"), u"w");
  EXPECT_EQ(n.Int(u"tw"), 8);
  EXPECT_EQ(n.Text(u"g"), u"xx");
  EXPECT_EQ(n.Text(u"g2"), u"yy");
  const Variant r = n.P->RunFunction(proc);
  // A routine without a result still hands a value to RunFunction: a zero of kind varByte.
  EXPECT_EQ(r.VarType(), varByte);
  EXPECT_EQ(r.AsInteger(), 0);
}

TEST(NativeRoutines, SingleWideStringAndCardinalTakeOneValueEach) {
  // Each of these kinds takes exactly one argument, so the last one still
  // lands in the last parameter; their results come back as values.
  TProgram n(u"r := Mixed(1.5, 'w', 7, 9); s := Half(5); t := Wide('ab'); c := Card(4000000000)");
  // The result lists all four arguments in order, so one that took too many or too few stack
  // values would shift those after it. The single is scaled by 10 to print as a whole number: 1.5
  // becomes 15.
  n.P->RegisterFunc(u"Mixed(A: single; S: widestring; C: cardinal; Last: integer): string",
                    MakeRttiRoutine(u"Mixed", [](double A, const String& S, int64_t C, int Last) -> String {
                      return IntToStr(static_cast<int>(A * 10)) + u"|" + S + u"|" + IntToStr(C) + u"|" + IntToStr(Last);
                    }));
  n.P->RegisterFunc(u"Half(X: single): single", MakeRttiRoutine(u"Half", [](double X) { return X / 2; }));
  n.P->RegisterFunc(u"Wide(S: widestring): widestring", MakeRttiRoutine(u"Wide", [](const String& S) { return S + S; }));
  // 4000000000 is beyond a signed 32-bit integer, whose limit is 2147483647, so both the argument
  // and the result need int64.
  n.P->RegisterFunc(u"Card(C: cardinal): cardinal", MakeRttiRoutine(u"Card", [](int64_t C) { return C + 1; }));
  n.Run();
  EXPECT_EQ(n.Text(u"r"), u"15|w|7|9");
  EXPECT_EQ(n.Get(u"s").AsDouble(), 2.5);
  EXPECT_EQ(n.Text(u"t"), u"abab");
  EXPECT_EQ(n.Get(u"c").AsInt64(), 4000000001);
}

TEST(NativeRoutines, SimpleShapesAreCalledDirectly) {
  // The general invoker counts its calls: direct calls never reach it.
  int general = 0;
  // Takes the routine by value and returns the wrapped copy, leaving the one in the case table
  // alone. The old invoker is captured before it is replaced, so the wrapper counts the call and
  // then passes it on.
  auto counted = [&general](TRttiMethod M) {
    M.Invoker = [&general, inner = M.Invoker](void* I, TValue* A, int N) {
      ++general;
      return inner(I, A, N);
    };
    return M;
  };
  struct TCase {
    const char16_t* Declaration;
    TRttiMethod Routine;
    const char16_t* Script;  // sets r
    const char16_t* Result;
    TRttiShape Shape;
  };
  // The values also test conversions on the direct path: '21' becomes the integer 21 and is
  // doubled to 42, and null becomes an empty string, so Cmp gives 0 * 10 + 3 = 3.
  const TCase cases[] = {
      {u"Upper(S: string = 'x'): string", MakeRttiRoutine(u"Upper", [](const String& S) { return UpperCase(S); }),
       u"r := Upper('ab')", u"AB", rsStringString},
      {u"Half(X: extended): extended", MakeRttiRoutine(u"Half", [](double X) { return X / 2; }), u"r := Half(5)",
       u"2.5", rsFloatFloat},
      {u"Str(I: integer): string", MakeRttiRoutine(u"Str", [](int I) { return IntToStr(I * 2); }), u"r := Str('21')",
       u"42", rsIntString},
      {u"Cmp(A, B: string): integer",
       MakeRttiRoutine(u"Cmp", [](const String& A, const String& B) { return static_cast<int>(A.size() * 10 + B.size()); }),
       u"r := Cmp(null, 'abc')", u"3", rsStringsInt},
      {u"Trunc2(X: double): integer", MakeRttiRoutine(u"Trunc2", [](double X) { return static_cast<int>(X); }),
       u"r := Trunc2(7.9)", u"7", rsFloatInt},
      // Declared kinds that differ from the shape: the general caller.
      {u"Upper2(S: variant): string", MakeRttiRoutine(u"Upper2", [](const String& S) { return UpperCase(S); }),
       u"r := Upper2('ab')", u"AB", rsNone},
  };
  for (const TCase& c : cases) {
    TProgram n(c.Script);
    TScriptFunc* f = n.P->RegisterFunc(c.Declaration, counted(c.Routine));
    EXPECT_EQ(f->DirectShape, c.Shape) << StringToUTF8(c.Declaration);
    // Set back for each case, so that only calls made by this run are counted.
    general = 0;
    n.Run();
    EXPECT_EQ(n.Text(u"r"), c.Result) << StringToUTF8(c.Declaration);
    // A routine with a direct shape must leave the counter at 0; one without goes through the
    // general invoker exactly once.
    EXPECT_EQ(general, c.Shape == rsNone ? 1 : 0) << StringToUTF8(c.Declaration);
  }
  // Left to its default, the parameter takes the general caller.
  TProgram n(u"r := Upper()");
  // The same declaration as the first case, which has a direct shape; what differs is the call
  // without arguments. Its default 'x' gives 'X'.
  n.P->RegisterFunc(cases[0].Declaration, counted(cases[0].Routine));
  general = 0;
  n.Run();
  EXPECT_EQ(n.Text(u"r"), u"X");
  EXPECT_EQ(general, 1);
}

TEST(NativeClasses, SimpleMethodsAreCalledDirectly) {
  TNative n(u"o := TNcItem.Create; o.Caption := 'me'; s := o.Self; c := s.Caption");
  TScriptClass* item = n.P->FindClassbyVanticClass(TNcItem::StaticClass());
  TScriptFunc* self = item->FindMethod(u"Self", false, false);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->DirectShape, rsObject);
  // Two integer parameters on a method match no direct shape, so Pair keeps the general way.
  EXPECT_EQ(item->FindMethod(u"Pair", false, false)->DirectShape, rsNone);
  // The registry's general invoker is out of use while the script runs.
  auto& m = const_cast<TRttiMethod&>(*self->RttiMethod);
  TRttiInvoker saved = std::move(m.Invoker);
  m.Invoker = [](void*, TValue*, int) -> TValue { throw EHtScriptException(u"general invoker"); };
  String error;
  try {
    n.Run();
  } catch (const Exception& e) {
    error = e.Message();
  }
  // Put back before the NativeError call below, which uses the same registry entry.
  m.Invoker = std::move(saved);
  EXPECT_EQ(error, u"");
  EXPECT_EQ(n.Get(u"s").VarType(), varObject);
  // Self must return the very object held in o, not another wrapper's copy of it.
  EXPECT_EQ(VarToObject(n.Get(u"s")), VarToObject(n.Get(u"o")));
  EXPECT_EQ(n.Text(u"c"), u"me");
  // The count is checked before the direct call.
  EXPECT_EQ(NativeError(u"o := TNcItem.Create; x := o.Self(1)"),
            u"Parameter count mismatch for function self\r\nfunction Self: TNcItem");
}

}  // namespace
}  // namespace ht
