// The control class registry, published properties as text, notification
// methods and the component text reader; see components.h.
#include "framework/components.h"

#include <memory>
#include <mutex>
#include <vector>

#include "base/format.h"
#include "base/numconv.h"
#include "base/reflection.h"
#include "framework/actions.h"
#include "framework/stdctrls.h"
#include "framework/toolctrls.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TFont, TObject)

namespace {

// One control class that can be created by name. The key is the class name, compared ignoring
// case; Factory builds an instance and passes on the owner it is given.
struct TControlClassEntry {
  const TClass* Class;
  TControlFactory Factory;
};

void RegisterStandardRtti();

template <class T>
TControlClassEntry EntryOf() {
  return {T::StaticClass(), [](TComponent* O) -> TControl* { return NewObject<T>(O); }};
}

// The controls of tool bars and dialogs, and the published events and
// lists of the standard controls that stored windows bind.
void AddToolControls(std::vector<TControlClassEntry>& Entries) {
  RegisterToolControlsRtti();
  for (const TControlClassEntry& e : {EntryOf<TSpeedButton>(), EntryOf<TToolBar>(), EntryOf<TColorComboBox>(),
                                      EntryOf<TGroupBox>(), EntryOf<TSpinBox>(), EntryOf<TComboBox>()})
    Entries.push_back(e);
  RegisterRtti<TEdit>()
      .Property(u"OnChange", TypeInfo<TNotifyEvent>(), [](const TEdit& E) { return E.OnChange; },
                [](TEdit& E, TNotifyEvent V) { E.OnChange = std::move(V); })
      .Property(u"OnChangeTracking", TypeInfo<TNotifyEvent>(), [](const TEdit& E) { return E.OnChangeTracking; },
                [](TEdit& E, TNotifyEvent V) { E.OnChangeTracking = std::move(V); });
  RegisterRtti<TComboBox>()
      .Property(u"ItemIndex", TypeInfo<int>(), [](const TComboBox& C) { return C.ItemIndex(); },
                [](TComboBox& C, int V) { C.SetItemIndex(V); })
      .Property(u"DropDownCount", TypeInfo<int>(), [](const TComboBox& C) { return C.DropDownCount; },
                [](TComboBox& C, int V) { C.DropDownCount = V; })
      .Property(u"OnChange", TypeInfo<TNotifyEvent>(), [](const TComboBox& C) { return C.OnChange; },
                [](TComboBox& C, TNotifyEvent V) { C.OnChange = std::move(V); });
}

// The list is filled on first use, so no start-up call is needed, and whichever function comes
// first finds the standard classes and their published properties in place.
std::vector<TControlClassEntry>& Registry() {
  static std::vector<TControlClassEntry> entries;
  static std::once_flag once;
  // Nothing called in here may use Registry() itself: a nested call_once on the same flag
  // deadlocks. The list is therefore passed to AddToolControls as an argument.
  std::call_once(once, [] {
    RegisterStandardRtti();
    entries.push_back({TButton::StaticClass(), [](TComponent* O) -> TControl* { return NewObject<TButton>(O); }});
    entries.push_back({TEdit::StaticClass(), [](TComponent* O) -> TControl* { return NewObject<TEdit>(O); }});
    AddToolControls(entries);
  });
  return entries;
}

// The published properties of the standard controls.
void RegisterStandardRtti() {
  RegisterRttiEnum<TAlignLayout>(u"TAlignLayout");
  RegisterRtti<TFont>()
      .Property(u"Family", TypeInfo<String>(), [](const TFont& F) { return F.Family; },
                [](TFont& F, String V) { F.Family = std::move(V); })
      .Property(u"Size", TypeInfo<float>(), [](const TFont& F) { return F.Size; },
                [](TFont& F, float V) { F.Size = V; });
  RegisterRtti<TComponent>()
      .Property(u"Name", TypeInfo<String>(), [](const TComponent& C) { return C.Name(); },
                [](TComponent& C, String V) { C.SetName(V); })
      .Property(u"Tag", TypeInfo<int64_t>(), [](const TComponent& C) { return C.Tag; },
                [](TComponent& C, int64_t V) { C.Tag = V; });
  RegisterRtti<TControl>()
      .Property(u"Left", TypeInfo<float>(), [](const TControl& C) { return C.X(); },
                [](TControl& C, float V) { C.SetPosition(V, C.Y()); })
      .Property(u"Top", TypeInfo<float>(), [](const TControl& C) { return C.Y(); },
                [](TControl& C, float V) { C.SetPosition(C.X(), V); })
      .Property(u"Width", TypeInfo<float>(), [](const TControl& C) { return C.Width(); },
                [](TControl& C, float V) { C.SetWidth(V); })
      .Property(u"Height", TypeInfo<float>(), [](const TControl& C) { return C.Height(); },
                [](TControl& C, float V) { C.SetHeight(V); })
      .Property(u"Visible", TypeInfo<bool>(), [](const TControl& C) { return C.Visible(); },
                [](TControl& C, bool V) { C.SetVisible(V); })
      .Property(u"Opacity", TypeInfo<float>(), [](const TControl& C) { return C.Opacity(); },
                [](TControl& C, float V) { C.SetOpacity(V); })
      .Property(u"Align", TypeInfo<TAlignLayout>(), [](const TControl& C) { return C.Align(); },
                [](TControl& C, TAlignLayout V) { C.SetAlign(V); });
  RegisterRtti<TAction>()
      .Property(u"Text", TypeInfo<String>(), [](const TAction& A) { return A.Text(); },
                [](TAction& A, String V) { A.SetText(V); })
      .Property(u"Hint", TypeInfo<String>(), [](const TAction& A) { return A.Hint(); },
                [](TAction& A, String V) { A.SetHint(V); })
      .Property(u"Category", TypeInfo<String>(), [](const TAction& A) { return A.Category; },
                [](TAction& A, String V) { A.Category = std::move(V); })
      .Property(u"ShortCut", TypeInfo<int64_t>(), [](const TAction& A) { return int64_t(A.ShortCut()); },
                [](TAction& A, int64_t V) {
                  // A number outside 16 bits is dropped without an exception: the old shortcut
                  // stays and SetMemberText still answers true.
                  if (V >= 0 && V <= 0xFFFF) A.SetShortCut(TShortCut(V));
                })
      .Property(u"Enabled", TypeInfo<bool>(), [](const TAction& A) { return A.Enabled(); },
                [](TAction& A, bool V) { A.SetEnabled(V); })
      .Property(u"Checked", TypeInfo<bool>(), [](const TAction& A) { return A.Checked(); },
                [](TAction& A, bool V) { A.SetChecked(V); })
      .Property(u"Visible", TypeInfo<bool>(), [](const TAction& A) { return A.Visible(); },
                [](TAction& A, bool V) { A.SetVisible(V); })
      .Property(u"ImageIndex", TypeInfo<int64_t>(), [](const TAction& A) { return int64_t(A.ImageIndex()); },
                [](TAction& A, int64_t V) { A.SetImageIndex(int(V)); })
      .Property(u"DisableIfNoHandler", TypeInfo<bool>(), [](const TAction& A) { return A.DisableIfNoHandler; },
                [](TAction& A, bool V) { A.DisableIfNoHandler = V; });
  // Font has no setter: the object itself cannot be replaced, but its members can be written
  // through a dotted name such as Font.Size. The const_cast is there because the getter sees a
  // const button while that write needs a mutable font.
  RegisterRtti<TButton>()
      .Property(u"Text", TypeInfo<String>(), [](const TButton& B) { return B.Text(); },
                [](TButton& B, String V) { B.SetText(V); })
      .Property(u"Font", TypeInfo<TFont*>(), [](const TButton& B) { return const_cast<TFont*>(&B.Font); });
  RegisterRtti<TEdit>()
      .Property(u"Text", TypeInfo<String>(), [](const TEdit& E) { return E.Text(); },
                [](TEdit& E, String V) { E.SetText(V); })
      .Property(u"Font", TypeInfo<TFont*>(), [](const TEdit& E) { return const_cast<TFont*>(&E.Font); });
}

const TRttiMember* OwnProperty(const TObject* Instance, StringView Name) {
  if (!Instance) return nullptr;
  // Called for its side effect: it registers the published properties before they are looked up.
  Registry();
  const TRttiMember* m = FindRttiMember(Instance->ClassType(), Name);
  return m && m->Visibility == mvPublished ? m : nullptr;
}

// The published property Name of Instance; a dotted name ("Font.Size")
// goes through the object properties before its last part, and Instance
// becomes the object that has it.
const TRttiMember* PublishedProperty(TObject*& Instance, StringView Name) {
  // For "Font.Size" on a button, the first round finds Font, moves Instance to the font and cuts
  // Name to "Size", which the last line looks up there. A null object on the way ends the loop,
  // and OwnProperty answers nullptr for it. Instance may already have moved when the search fails,
  // so callers pass a copy of their pointer.
  for (size_t dot; Instance && (dot = Name.find(u'.')) != StringView::npos;) {
    const TRttiMember* m = OwnProperty(Instance, Name.substr(0, dot));
    if (!m || !m->Type || m->Type->Kind != tkClass || !m->Getter) return nullptr;
    Instance = m->Getter(Instance).AsObject();
    Name = Name.substr(dot + 1);
  }
  return OwnProperty(Instance, Name);
}

// The ordinal of Text among the names, compared ignoring case and hyphens.
int EnumOrdinal(const TEnumNames* Names, const String& Text) {
  // A hyphenated spelling is accepted: "top-left" is looked up as "topleft". No names or no match
  // gives -1.
  String key;
  for (Char c : Text)
    if (c != u'-') key += c;
  return Names ? Names->IndexOf(key) : -1;
}

}  // namespace

// --- the registry ----------------------------------------------------------------------------------

void RegisterControlClass(const TClass* AClass, TControlFactory Factory) {
  // Registry() has put the standard classes in first, so registering another class named TEdit
  // takes over that entry, and text naming TEdit then creates the new class. AClass must not be
  // null.
  auto& r = Registry();
  for (TControlClassEntry& e : r)
    if (SameText(e.Class->ClassName(), AClass->ClassName())) {
      e = {AClass, Factory};
      return;
    }
  r.push_back({AClass, Factory});
}

const TClass* FindControlClass(StringView ClassName) {
  for (const TControlClassEntry& e : Registry())
    if (SameText(e.Class->ClassName(), ClassName)) return e.Class;
  return nullptr;
}

TControl* CreateRegisteredControl(StringView ClassName, TComponent* AOwner) {
  for (const TControlClassEntry& e : Registry())
    if (SameText(e.Class->ClassName(), ClassName)) return e.Factory(AOwner);
  return nullptr;
}

// --- the registry of non-visual components --------------------------------------------------------

namespace {

struct TComponentClassEntry {
  const TClass* Class;
  TComponentFactory Factory;
};

// Reached only with ComponentRegistryLock held. The reference must not be used once the lock is
// released, as an added class can move the entries.
std::vector<TComponentClassEntry>& ComponentRegistry() {
  static std::vector<TComponentClassEntry> entries;
  static std::once_flag once;
  std::call_once(once, [] {
    Registry();
    entries.push_back({TActionList::StaticClass(), [](TComponent* O) -> TComponent* { return NewObject<TActionList>(O); }});
    entries.push_back({TAction::StaticClass(), [](TComponent* O) -> TComponent* { return NewObject<TAction>(O); }});
  });
  return entries;
}

std::mutex& ComponentRegistryLock() {
  static std::mutex m;
  return m;
}

}  // namespace

void RegisterComponentClass(const TClass* AClass, TComponentFactory Factory) {
  std::lock_guard<std::mutex> lock(ComponentRegistryLock());
  auto& r = ComponentRegistry();
  for (TComponentClassEntry& e : r)
    if (SameText(e.Class->ClassName(), AClass->ClassName())) {
      e = {AClass, Factory};
      return;
    }
  r.push_back({AClass, Factory});
}

// Hands out the class pointer, not the entry, so the answer stays usable after the lock is
// released and the list grows.
const TClass* FindComponentClass(StringView ClassName) {
  std::lock_guard<std::mutex> lock(ComponentRegistryLock());
  for (const TComponentClassEntry& e : ComponentRegistry())
    if (SameText(e.Class->ClassName(), ClassName)) return e.Class;
  return nullptr;
}

TComponent* CreateRegisteredComponent(StringView ClassName, TComponent* AOwner) {
  // The factory is copied under the lock and run after its release: a constructor that registers
  // or creates components would otherwise block on this non-recursive mutex. The loop needs no
  // break, as RegisterComponentClass keeps the names unique.
  TComponentFactory factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(ComponentRegistryLock());
    for (const TComponentClassEntry& e : ComponentRegistry())
      if (SameText(e.Class->ClassName(), ClassName)) factory = e.Factory;
  }
  return factory ? factory(AOwner) : nullptr;
}

// --- published properties ---------------------------------------------------------------------------

static bool SetMemberText(TObject* Instance, const TRttiMember* m, const String& Value);

bool HasPublishedProperty(const TObject* Instance, StringView Name) {
  TObject* o = const_cast<TObject*>(Instance);
  return PublishedProperty(o, Name) != nullptr;
}

bool SetPropertyText(TObject* Instance, StringView Name, const String& Value) {
  // Instance is passed by reference and afterwards points to the object that has the property, for
  // "Font.Size" the font, which SetMemberText then writes to.
  const TRttiMember* m = PublishedProperty(Instance, Name);
  return m && SetMemberText(Instance, m, Value);
}

// Converts the text by the property's kind, then runs the setter. Text that does not convert
// answers false before the setter is reached, so the object is untouched.
static bool SetMemberText(TObject* Instance, const TRttiMember* m, const String& Value) {
  if (!m->Setter || !m->Type) return false;
  TValue v;
  switch (m->Type->Kind) {
    case tkInteger:
    case tkInt64: {
      int64_t n = 0;
      if (!TryStrToInt64(Trim(Value), n)) return false;
      // 2147483648 parses as 64 bits but is refused for a tkInteger property; a tkInt64 one takes
      // it.
      if (m->Type->Kind == tkInteger && (n < INT32_MIN || n > INT32_MAX)) return false;
      v = TValue::Integer(n);
      break;
    }
    case tkEnumeration: {
      // Ordinals are not accepted as such: digits are looked up as a name like any other text.
      const int o = EnumOrdinal(m->Type->EnumNames, Trim(Value));
      if (o < 0) return false;
      v = TValue::Enumeration(o, m->Type->EnumNames);
      break;
    }
    case tkFloat: {
      double d = 0;
      if (!TryStrToFloat(Value, d)) return false;
      v = TValue::Float(d);
      break;
    }
    case tkString:
    case tkChar:
    case tkVariant:
      // Exactly one UTF-16 unit: the empty string and a character outside the basic plane, which
      // takes two, are refused.
      if (m->Type->Kind == tkChar && Value.size() != 1) return false;
      v = TValue::Str(Value);
      break;
    default:
      return false;
  }
  try {
    m->Setter(Instance, v);
  } catch (const Exception&) {
    // A setter that refuses the value (a duplicate name) leaves it as it was.
    return false;
  }
  return true;
}

bool GetPropertyText(TObject* Instance, StringView Name, String& Value) {
  const TRttiMember* m = PublishedProperty(Instance, Name);
  if (!m || !m->Getter || !m->Type) return false;
  switch (m->Type->Kind) {
    case tkInteger:
    case tkInt64:
    case tkEnumeration:
    case tkString:
    case tkChar:
      Value = m->Getter(Instance).ToString();
      return true;
    case tkFloat: {
      Value = FloatToStr(m->Getter(Instance).AsFloat());
      // The text form uses a point whatever separator FloatToStr wrote: "1,5" becomes "1.5".
      for (Char& c : Value)
        if (c == u',') c = u'.';
      return true;
    }
    default:
      return false;
  }
}

bool CallNotificationMethod(TObject* Instance, StringView Name, TObject* Sender) {
  if (!Instance) return false;
  Registry();
  const TRttiMethod* m = FindRttiMethod(Instance->ClassType(), Name);
  // Sender can be of any class, so the one parameter has to be declared as TObject or something
  // TObject inherits from. A method declared with a TButton parameter could be handed a different
  // object and is refused.
  if (!m || m->Visibility != mvPublished || m->IsStatic || m->ReturnType || m->ParamCount() != 1 ||
      !m->Params[0].Type || m->Params[0].Type->Kind != tkClass || !m->Params[0].Type->ClassRef ||
      !TObject::StaticClass()->InheritsFrom(m->Params[0].Type->ClassRef))
    return false;
  TValue arg = TValue::Object(Sender);
  // An exception raised by the method goes on to the caller; false only means that no fitting
  // method was found.
  m->Invoke(Instance, &arg, 1);
  return true;
}

// --- the component text form ---------------------------------------------------------------------

namespace {

// The deepest nesting of objects: the 64th level is created, the 65th fails.
constexpr int kMaxDepth = 64;

// A token reader over the text; every error raises EReadError with the line.
class TTextReader {
 public:
  // Keeps a reference, so the text must outlive the reader.
  explicit TTextReader(const String& AText) : FText(AText) {}

  [[noreturn]] void Fail(const String& Message) const {
    // FLine is where reading has got to. Blanks are skipped before a token is tested, so a missing
    // token is reported on the line of whatever follows it.
    throw EReadError(Format(u"%s at line %d", {Message, FLine}));
  }
  bool AtEnd() {
    SkipBlanks();
    return FPos >= FText.size();
  }
  // An identifier, dotted names allowed ("Font.Size"); "" when none.
  String Identifier() {
    SkipBlanks();
    // A dot counts only after the first character. When nothing fits, only blanks are consumed,
    // and the callers treat the empty result as an error.
    const size_t b = FPos;
    while (FPos < FText.size() && (IsIdentChar(FText[FPos]) || (FPos > b && FText[FPos] == u'.'))) ++FPos;
    return FText.substr(b, FPos - b);
  }
  bool Accept(Char C) {
    SkipBlanks();
    if (FPos < FText.size() && FText[FPos] == C) {
      ++FPos;
      return true;
    }
    return false;
  }
  void Expect(Char C) {
    if (!Accept(C)) Fail(Format(u"'%s' expected", {String(1, C)}));
  }
  // A value: Kind 's' string, 'n' number, 'i' identifier.
  String Value(char& Kind) {
    SkipBlanks();
    if (FPos >= FText.size()) Fail(u"Value expected");
    const Char c = FText[FPos];
    if (c == u'\'' || c == u'#') {
      Kind = 's';
      String s = StringPiece();
      while (Accept(u'+')) s += StringPiece();
      return s;
    }
    if (c == u'-' || c == u'+' || (c >= u'0' && c <= u'9')) {
      Kind = 'n';
      // The first character, sign or digit, is taken at once, so looking one back below stays in
      // range. A later sign counts only right after e or E: 1.5e-3 is one token, 1-2 stops after
      // 1. Whether the token really is a number is decided in SetMemberText.
      const size_t b = FPos++;
      while (FPos < FText.size() && (IsIdentChar(FText[FPos]) || FText[FPos] == u'.' ||
                                     ((FText[FPos] == u'-' || FText[FPos] == u'+') &&
                                      (FText[FPos - 1] == u'e' || FText[FPos - 1] == u'E'))))
        ++FPos;
      return FText.substr(b, FPos - b);
    }
    Kind = 'i';
    String id = Identifier();
    if (id.empty()) Fail(u"Invalid property value");
    return id;
  }

 private:
  static bool IsIdentChar(Char C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_';
  }
  void SkipBlanks() {
    // Every character up to the space counts as blank. Quoted strings cannot hold a line feed, so
    // this is the only place where lines need counting.
    while (FPos < FText.size() && FText[FPos] <= u' ') {
      if (FText[FPos] == u'\n') ++FLine;
      ++FPos;
    }
  }
  // 'quoted' with '' for a quote, or #nn character codes, in any order.
  String StringPiece() {
    SkipBlanks();
    String s;
    // Tells the empty string '' from no string at all, which is an error.
    bool any = false;
    while (FPos < FText.size()) {
      if (FText[FPos] == u'\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == u'\n') Fail(u"Unterminated string");
          if (FText[FPos] == u'\'') {
            // 'It''s'#33 is read as It, one quote for the doubled pair, s, then character 33,
            // giving It's!
            if (FPos + 1 < FText.size() && FText[FPos + 1] == u'\'') {
              s += u'\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          s += FText[FPos++];
        }
        any = true;
      } else if (FText[FPos] == u'#') {
        ++FPos;
        uint32_t code = 0;
        size_t digits = 0;
        while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9') {
          code = code * 10 + (FText[FPos++] - u'0');
          // Tested after each digit, so code cannot overflow: #65535 passes, #65536 fails, and a
          // sixth digit fails even after leading zeros.
          if (++digits > 5 || code > 0xFFFF) Fail(u"Invalid character code");
        }
        if (digits == 0) Fail(u"Invalid character code");
        s += static_cast<Char>(code);
        any = true;
      } else {
        break;
      }
    }
    if (!any) Fail(u"String expected");
    return s;
  }

  const String& FText;
  size_t FPos = 0;
  int FLine = 1;
};

// Writes one property; the value's kind must fit the property's type.
void ApplyProperty(TTextReader& R, TObject* Target, const String& Name, char Kind, const String& Value) {
  TObject* o = Target;
  const TRttiMember* m = PublishedProperty(o, Name);
  if (!m || !m->Setter) R.Fail(Format(u"Property %s does not exist", {Name}));
  const TTypeKind k = m->Type ? m->Type->Kind : tkUnknown;
  // SetMemberText alone would convert the quoted text '12' for an integer property. Here the
  // spelling has to match as well: quoted text for strings, a bare number for numbers, an
  // identifier for enumerations.
  const bool fits = Kind == 's'   ? (k == tkString || k == tkChar || k == tkVariant)
                    : Kind == 'n' ? (k == tkInteger || k == tkInt64 || k == tkFloat)
                                  : k == tkEnumeration;
  if (!fits || !SetMemberText(o, m, Value)) R.Fail(Format(u"Invalid property value for %s", {Name}));
}

bool IsObjectWord(const String& W) {
  return SameText(W, u"object") || SameText(W, u"inherited") || SameText(W, u"inline");
}

}  // namespace

// Builds a control tree from text in which each object has a header, properties and an end. For
// "object OkButton: TButton Width = 80 end" the header creates a TButton named OkButton, Width is
// read as the number 80 and set through its float setter, and end empties the stack, which
// finishes the loop. Properties are set in text order. The caller gets the root; on an error the
// controls made so far are freed and the exception goes on.
TControl* ReadComponentText(const String& Text, TComponent* AOwner) {
  TTextReader r(Text);
  TControl* root = nullptr;
  std::vector<TControl*> stack;
  // After "object": "Name: TClass" (or only "TClass"); creates the control
  // and makes it the current object.
  auto header = [&] {
    if (static_cast<int>(stack.size()) >= kMaxDepth) r.Fail(u"Objects nested too deeply");
    String name = r.Identifier(), cls;
    // Without a colon the word just read was the class, so it moves to cls and the object stays
    // unnamed.
    if (r.Accept(u':'))
      cls = r.Identifier();
    else
      std::swap(name, cls);
    if (cls.empty()) r.Fail(u"Class name expected");
    // The root belongs to AOwner and every nested control to the root, whatever its depth; the
    // visual parent is set separately below. That makes freeing the root enough to undo
    // everything.
    TControl* c = CreateRegisteredControl(cls, root ? static_cast<TComponent*>(root) : AOwner);
    if (!c) r.Fail(Format(u"Class %s not found", {cls}));
    // Noted before the next step can fail, so the handler at the end can free it.
    if (!root) root = c;
    if (!stack.empty()) c->SetParent(stack.back());
    stack.push_back(c);
    if (!name.empty()) {
      try {
        c->SetName(name);
      } catch (const Exception& e) {
        r.Fail(e.Message());
      }
    }
  };
  try {
    if (!IsObjectWord(r.Identifier())) r.Fail(u"'object' expected");
    header();
    while (!stack.empty()) {
      // Tested first so that text cut short is reported as a missing end, not as a missing
      // property name.
      if (r.AtEnd()) r.Fail(u"'end' expected");
      const String id = r.Identifier();
      if (id.empty()) r.Fail(u"Property name expected");
      if (SameText(id, u"end")) {
        stack.pop_back();
      } else if (IsObjectWord(id)) {
        header();
      } else {
        r.Expect(u'=');
        char kind = 0;
        const String v = r.Value(kind);
        ApplyProperty(r, stack.back(), id, kind, v);
      }
    }
    // A text holds one root object; anything after it is an error, and the finished tree is freed
    // as well.
    if (!r.AtEnd()) r.Fail(u"Text after the last 'end'");
  } catch (...) {
    // The root frees the nested components it owns.
    if (root) FreeObject(root);
    throw;
  }
  return root;
}

}  // namespace ht
