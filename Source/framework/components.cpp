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
#include "framework/forms.h"
#include "framework/imagelist.h"
#include "framework/printer.h"
#include "framework/stdctrls.h"
#include "framework/toolctrls.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TFont, TObject)

namespace {

struct TControlClassEntry {
  const TClass* Class;
  TControlFactory Factory;
};

// Both registries: one entry per class name, compared ignoring case.
template <class TEntry>
void PutEntry(std::vector<TEntry>& Entries, const TEntry& Entry) {
  for (TEntry& e : Entries)
    if (SameText(e.Class->ClassName(), Entry.Class->ClassName())) {
      e = Entry;
      return;
    }
  Entries.push_back(Entry);
}

template <class TEntry>
const TEntry* FindEntry(const std::vector<TEntry>& Entries, StringView ClassName) {
  for (const TEntry& e : Entries)
    if (SameText(e.Class->ClassName(), ClassName)) return &e;
  return nullptr;
}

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
  RegisterRttiEnum<TFormPosition>(u"TFormPosition");
  RegisterRtti<TCustomForm>()
      .Property(u"Caption", TypeInfo<String>(), [](const TCustomForm& F) { return F.Caption(); },
                [](TCustomForm& F, String V) { F.SetCaption(V); })
      .Property(u"ClientWidth", TypeInfo<float>(), [](const TCustomForm& F) { return F.Width(); },
                [](TCustomForm& F, float V) { F.SetClientSize(V, F.Height()); })
      .Property(u"ClientHeight", TypeInfo<float>(), [](const TCustomForm& F) { return F.Height(); },
                [](TCustomForm& F, float V) { F.SetClientSize(F.Width(), V); })
      .Property(u"Position", TypeInfo<TFormPosition>(), [](const TCustomForm& F) { return F.FormPosition; },
                [](TCustomForm& F, TFormPosition V) { F.FormPosition = V; })
      .Property(u"ActiveControl", TypeInfo<TControl*>(), [](const TCustomForm& F) { return F.ActiveControl(); },
                [](TCustomForm& F, TControl* V) { F.SetActiveControl(V); })
      .Property(u"OnCreate", TypeInfo<TNotifyEvent>(), [](const TCustomForm& F) { return F.OnCreate; },
                [](TCustomForm& F, TNotifyEvent V) { F.OnCreate = std::move(V); })
      .Property(u"OnDestroy", TypeInfo<TNotifyEvent>(), [](const TCustomForm& F) { return F.OnDestroy; },
                [](TCustomForm& F, TNotifyEvent V) { F.OnDestroy = std::move(V); });
  RegisterRttiEnum<TCursor>(u"TCursor");
  RegisterRtti<TControl>().Property(u"Cursor", TypeInfo<TCursor>(), [](const TControl& C) { return C.Cursor(); },
                                    [](TControl& C, TCursor V) { C.SetCursor(V); });
  RegisterRtti<TComboBox>()
      .Property(u"Items", TypeInfo<std::vector<String>>(),
                [](const TComboBox& C) {
                  std::vector<String> texts;
                  for (const TComboItem& it : C.Items()) texts.push_back(it.Text);
                  return texts;
                },
                [](TComboBox& C, std::vector<String> V) {
                  C.ClearItems();
                  for (const String& t : V) C.AddItem(t);
                  C.ItemsChanged();
                })
      .Property(u"ItemIndex", TypeInfo<int>(), [](const TComboBox& C) { return C.ItemIndex(); },
                [](TComboBox& C, int V) { C.SetItemIndex(V); })
      .Property(u"DropDownCount", TypeInfo<int>(), [](const TComboBox& C) { return C.DropDownCount; },
                [](TComboBox& C, int V) { C.DropDownCount = V; })
      .Property(u"OnChange", TypeInfo<TNotifyEvent>(), [](const TComboBox& C) { return C.OnChange; },
                [](TComboBox& C, TNotifyEvent V) { C.OnChange = std::move(V); });
}

std::vector<TControlClassEntry>& Registry() {
  static std::vector<TControlClassEntry> entries;
  static std::once_flag once;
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
  Registry();
  const TRttiMember* m = FindRttiMember(Instance->ClassType(), Name);
  return m && m->Visibility == mvPublished ? m : nullptr;
}

// The published property Name of Instance; a dotted name ("Font.Size")
// goes through the object properties before its last part, and Instance
// becomes the object that has it.
const TRttiMember* PublishedProperty(TObject*& Instance, StringView Name) {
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
  String key;
  for (Char c : Text)
    if (c != u'-') key += c;
  return Names ? Names->IndexOf(key) : -1;
}

}  // namespace

// --- the registry ----------------------------------------------------------------------------------

void RegisterControlClass(const TClass* AClass, TControlFactory Factory) {
  PutEntry(Registry(), TControlClassEntry{AClass, Factory});
}

const TClass* FindControlClass(StringView ClassName) {
  const TControlClassEntry* e = FindEntry(Registry(), ClassName);
  return e ? e->Class : nullptr;
}

TControl* CreateRegisteredControl(StringView ClassName, TComponent* AOwner) {
  const TControlClassEntry* e = FindEntry(Registry(), ClassName);
  return e ? e->Factory(AOwner) : nullptr;
}

// --- the registry of non-visual components --------------------------------------------------------

namespace {

struct TComponentClassEntry {
  const TClass* Class;
  TComponentFactory Factory;
};

std::vector<TComponentClassEntry>& ComponentRegistry() {
  static std::vector<TComponentClassEntry> entries;
  static std::once_flag once;
  std::call_once(once, [] {
    Registry();
    entries.push_back({TActionList::StaticClass(), [](TComponent* O) -> TComponent* { return NewObject<TActionList>(O); }});
    entries.push_back({TAction::StaticClass(), [](TComponent* O) -> TComponent* { return NewObject<TAction>(O); }});
    entries.push_back({TImageList::StaticClass(), [](TComponent* O) -> TComponent* { return NewObject<TImageList>(O); }});
    entries.push_back({TPrintDialog::StaticClass(), [](TComponent* O) -> TComponent* { return NewObject<TPrintDialog>(O); }});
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
  PutEntry(ComponentRegistry(), TComponentClassEntry{AClass, Factory});
}

const TClass* FindComponentClass(StringView ClassName) {
  std::lock_guard<std::mutex> lock(ComponentRegistryLock());
  const TComponentClassEntry* e = FindEntry(ComponentRegistry(), ClassName);
  return e ? e->Class : nullptr;
}

TComponent* CreateRegisteredComponent(StringView ClassName, TComponent* AOwner) {
  TComponentFactory factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(ComponentRegistryLock());
    if (const TComponentClassEntry* e = FindEntry(ComponentRegistry(), ClassName)) factory = e->Factory;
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
  const TRttiMember* m = PublishedProperty(Instance, Name);
  return m && SetMemberText(Instance, m, Value);
}

static bool SetMemberText(TObject* Instance, const TRttiMember* m, const String& Value) {
  if (!m->Setter || !m->Type) return false;
  TValue v;
  switch (m->Type->Kind) {
    case tkInteger:
    case tkInt64: {
      int64_t n = 0;
      if (!TryStrToInt64(Trim(Value), n)) return false;
      if (m->Type->Kind == tkInteger && (n < INT32_MIN || n > INT32_MAX)) return false;
      v = TValue::Integer(n);
      break;
    }
    case tkEnumeration: {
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
    case tkSet:  // the members' bits as an integer
      Value = m->Getter(Instance).ToString();
      return true;
    case tkFloat: {
      Value = FloatToStr(m->Getter(Instance).AsFloat());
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
  if (!m || m->Visibility != mvPublished || m->IsStatic || m->ReturnType || m->ParamCount() != 1 ||
      !m->Params[0].Type || m->Params[0].Type->Kind != tkClass || !m->Params[0].Type->ClassRef ||
      !TObject::StaticClass()->InheritsFrom(m->Params[0].Type->ClassRef))
    return false;
  TValue arg = TValue::Object(Sender);
  m->Invoke(Instance, &arg, 1);
  return true;
}

// --- the component text form ---------------------------------------------------------------------

namespace {

constexpr int kMaxDepth = 64;

// One value as written: its kind and text ('s' string, 'n' number, 'i'
// identifier, 'h' hexadecimal number, '[' set of identifiers, '(' list of
// strings, whose items are in Items).
struct TRawValue {
  char Kind = 0;
  String Text;
  std::vector<String> Items;
};

// A token reader over the text; every error raises EReadError with the line.
class TTextReader {
 public:
  explicit TTextReader(const String& AText) : FText(AText) {}

  [[noreturn]] void Fail(const String& Message) const { FailAt(Message, FLine); }
  [[noreturn]] static void FailAt(const String& Message, int Line) {
    throw EReadError(Format(u"%s at line %d", {Message, Line}));
  }
  int Line() const { return FLine; }
  bool AtEnd() {
    SkipBlanks();
    return FPos >= FText.size();
  }
  // An identifier, dotted names allowed ("Font.Size"); "" when none.
  String Identifier() {
    SkipBlanks();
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
  TRawValue Value() {
    SkipBlanks();
    if (FPos >= FText.size()) Fail(u"Value expected");
    TRawValue v;
    const Char c = FText[FPos];
    if (c == u'\'' || c == u'#') {
      v.Kind = 's';
      v.Text = StringValue();
    } else if (c == u'$') {
      ++FPos;
      v.Kind = 'h';
      const size_t b = FPos;
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
      v.Text = FText.substr(b, FPos - b);
    } else if (c == u'-' || c == u'+' || (c >= u'0' && c <= u'9')) {
      v.Kind = 'n';
      const size_t b = FPos++;
      while (FPos < FText.size() && (IsIdentChar(FText[FPos]) || FText[FPos] == u'.' ||
                                     ((FText[FPos] == u'-' || FText[FPos] == u'+') &&
                                      (FText[FPos - 1] == u'e' || FText[FPos - 1] == u'E'))))
        ++FPos;
      v.Text = FText.substr(b, FPos - b);
    } else if (Accept(u'[')) {
      v.Kind = '[';
      if (!Accept(u']')) {
        do {
          String id = Identifier();
          if (id.empty()) Fail(u"Set element expected");
          v.Items.push_back(std::move(id));
        } while (Accept(u','));
        Expect(u']');
      }
    } else if (Accept(u'(')) {
      v.Kind = '(';
      while (!Accept(u')')) {
        if (AtEnd()) Fail(u"')' expected");
        v.Items.push_back(StringValue());
      }
    } else {
      v.Kind = 'i';
      v.Text = Identifier();
      if (v.Text.empty()) Fail(u"Invalid property value");
    }
    return v;
  }

 private:
  static bool IsIdentChar(Char C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_';
  }
  void SkipBlanks() {
    while (FPos < FText.size() && FText[FPos] <= u' ') {
      if (FText[FPos] == u'\n') ++FLine;
      ++FPos;
    }
  }
  // Pieces joined by "+".
  String StringValue() {
    String s = StringPiece();
    while (Accept(u'+')) s += StringPiece();
    return s;
  }
  // 'quoted' with '' for a quote, or #nn character codes, in any order.
  String StringPiece() {
    SkipBlanks();
    String s;
    bool any = false;
    while (FPos < FText.size()) {
      if (FText[FPos] == u'\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == u'\n') Fail(u"Unterminated string");
          if (FText[FPos] == u'\'') {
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

bool IsObjectWord(const String& W) {
  return SameText(W, u"object") || SameText(W, u"inherited") || SameText(W, u"inline");
}

std::vector<TComponentNestHandler>& NestHandlers() {
  static std::vector<TComponentNestHandler> handlers;
  return handlers;
}

void NestComponent(TComponent* Parent, TComponent* Child) {
  for (TComponentNestHandler h : NestHandlers())
    if (h(Parent, Child)) return;
}

// A property that names a component, set once the whole text is read.
struct TPendingReference {
  TObject* Instance;
  const TRttiMember* Member;
  String Name;
  int Line;
};

// Reads one definition. The root is either given (its class must be the
// text's, its properties come from the top object) or created from the
// top object. Every component made is owned by the root and is loading
// until the text is read; then references are resolved and the loading
// bracket ends (Loaded, owned components first).
class TComponentReader {
 public:
  TComponentReader(const String& Text, TComponent* AOwner, TComponent* ARoot)
      : R(Text), FOwner(AOwner), FRoot(ARoot), FGivenRoot(ARoot != nullptr) {}

  TComponent* Read() {
    Registry();
    try {
      if (!IsObjectWord(R.Identifier())) R.Fail(u"'object' expected");
      Header();
      Body();
      if (!R.AtEnd()) R.Fail(u"Text after the last 'end'");
      ResolveReferences();
    } catch (...) {
      Abandon();
      throw;
    }
    FRoot->EndLoading();
    return FRoot;
  }

 private:
  void Body() {
    while (!FStack.empty()) {
      if (R.AtEnd()) R.Fail(u"'end' expected");
      const String id = R.Identifier();
      if (id.empty()) R.Fail(u"Property name expected");
      if (SameText(id, u"end")) {
        FStack.pop_back();
      } else if (IsObjectWord(id)) {
        Header();
      } else {
        R.Expect(u'=');
        const int line = R.Line();
        const TRawValue v = R.Value();
        Apply(FStack.back(), id, v, line);
      }
    }
  }

  // After "object": "Name: TClass" (or only "TClass").
  void Header() {
    if (static_cast<int>(FStack.size()) >= kMaxDepth) R.Fail(u"Objects nested too deeply");
    String name = R.Identifier(), cls;
    if (R.Accept(u':'))
      cls = R.Identifier();
    else
      std::swap(name, cls);
    if (cls.empty()) R.Fail(u"Class name expected");
    TComponent* c = FStack.empty() ? TopObject(cls) : Nested(cls);
    FStack.push_back(c);
    if (!name.empty() && name != c->Name()) {
      try {
        c->SetName(name);
      } catch (const Exception& e) {
        R.Fail(e.Message());
      }
    }
  }

  TComponent* TopObject(const String& Class) {
    if (FGivenRoot) {
      if (!SameText(Class, FRoot->ClassName()))
        R.Fail(Format(u"Class %s does not match %s", {Class, String(FRoot->ClassName())}));
      FRoot->BeginLoading();
      return FRoot;
    }
    TControl* c = CreateRegisteredControl(Class, FOwner);
    if (!c) R.Fail(Format(u"Class %s not found", {Class}));
    FRoot = c;
    FRoot->BeginLoading();
    return c;
  }

  // A control is parented to the nearest enclosing control; a non-visual
  // component nested in another joins it where the pair knows how (an
  // action in an action list).
  TComponent* Nested(const String& Class) {
    TComponent* c = CreateRegisteredControl(Class, FRoot);
    if (!c) c = CreateRegisteredComponent(Class, FRoot);
    if (!c) R.Fail(Format(u"Class %s not found", {Class}));
    FCreated.push_back(c);
    c->BeginLoading();
    if (auto* control = ObjectAs<TControl>(c)) {
      for (auto it = FStack.rbegin(); it != FStack.rend(); ++it)
        if (auto* parent = ObjectAs<TControl>(*it)) {
          control->SetParent(parent);
          break;
        }
    } else {
      NestComponent(FStack.back(), c);
    }
    return c;
  }

  void Apply(TObject* Target, const String& Name, const TRawValue& V, int Line) {
    TObject* o = Target;
    const TRttiMember* m = PublishedProperty(o, Name);
    // A list of lines is written to the list's "Strings".
    if (!m && V.Kind == '(' && Name.size() > 8 && SameText(StringView(Name).substr(Name.size() - 8), u".Strings")) {
      o = Target;
      m = PublishedProperty(o, StringView(Name).substr(0, Name.size() - 8));
    }
    if (!m || !m->Setter) TTextReader::FailAt(Format(u"Property %s does not exist", {Name}), Line);
    const TTypeKind k = m->Type ? m->Type->Kind : tkUnknown;
    auto bad = [&] { TTextReader::FailAt(Format(u"Invalid property value for %s", {Name}), Line); };
    switch (V.Kind) {
      case 's':
        if (!(k == tkString || k == tkChar || k == tkVariant) || !SetMemberText(o, m, V.Text)) bad();
        return;
      case 'n':
        if (!(k == tkInteger || k == tkInt64 || k == tkFloat) || !SetMemberText(o, m, V.Text)) bad();
        return;
      case 'h':
        if (!SetHex(o, m, V.Text)) bad();
        return;
      case '[':
        if (!SetSet(o, m, V.Items)) bad();
        return;
      case '(':
        if (!SetLines(o, m, V.Items)) bad();
        return;
      default:
        ApplyIdentifier(o, m, Name, V.Text, Line);
    }
  }

  // An enumeration value, an event bound to a notification method of the
  // root, or a component named later.
  void ApplyIdentifier(TObject* O, const TRttiMember* M, const String& Name, const String& Id, int Line) {
    const TTypeKind k = M->Type ? M->Type->Kind : tkUnknown;
    if (k == tkEnumeration) {
      if (!SetMemberText(O, M, Id)) TTextReader::FailAt(Format(u"Invalid property value for %s", {Name}), Line);
    } else if (k == tkMethod) {
      BindEvent(O, M, Name, Id, Line);
    } else if (k == tkClass && M->Type->ClassRef && M->Type->ClassRef->InheritsFrom(TComponent::StaticClass())) {
      FReferences.push_back({O, M, Id, Line});
    } else {
      TTextReader::FailAt(Format(u"Invalid property value for %s", {Name}), Line);
    }
  }

  void BindEvent(TObject* O, const TRttiMember* M, const String& Name, const String& Method, int Line) {
    if (M->Type != TypeInfo<TNotifyEvent>())
      TTextReader::FailAt(Format(u"Invalid property value for %s", {Name}), Line);
    const TRttiMethod* method = FindRttiMethod(FRoot->ClassType(), Method);
    if (!method || method->Visibility != mvPublished || method->IsStatic || method->ReturnType ||
        method->ParamCount() != 1 || !method->Params[0].Type || method->Params[0].Type->Kind != tkClass)
      TTextReader::FailAt(Format(u"Method %s not found", {Method}), Line);
    // The root owns every component read, so it outlives the binding.
    TComponent* root = FRoot;
    TNotifyEvent handler = [root, method](TObject* Sender) {
      TValue arg = TValue::Object(Sender);
      method->Invoke(root, &arg, 1);
    };
    M->Setter(O, TValue::Pointer(&handler));
  }

  static bool SetHex(TObject* O, const TRttiMember* M, const String& Digits) {
    const TTypeKind k = M->Type ? M->Type->Kind : tkUnknown;
    if (!(k == tkInteger || k == tkInt64) || Digits.empty() || Digits.size() > 16) return false;
    uint64_t v = 0;
    for (Char c : Digits) {
      const int d = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                             : -1;
      if (d < 0) return false;
      v = v << 4 | static_cast<uint64_t>(d);
    }
    // Eight digits are a 32-bit pattern ($FFFFFFFF is -1 in an Integer).
    int64_t n = static_cast<int64_t>(v);
    if (k == tkInteger) {
      if (v > 0xFFFFFFFFu) return false;
      n = static_cast<int32_t>(static_cast<uint32_t>(v));
    }
    M->Setter(O, TValue::Integer(n));
    return true;
  }

  static bool SetSet(TObject* O, const TRttiMember* M, const std::vector<String>& Items) {
    if (!M->Type || M->Type->Kind != tkSet || !M->Type->ElementType || !M->Type->ElementType->EnumNames) return false;
    uint64_t bits = 0;
    for (const String& item : Items) {
      const int o = EnumOrdinal(M->Type->ElementType->EnumNames, item);
      if (o < 0 || o >= 64) return false;
      bits |= uint64_t{1} << o;
    }
    M->Setter(O, TValue::Integer(static_cast<int64_t>(bits)));
    return true;
  }

  static bool SetLines(TObject* O, const TRttiMember* M, const std::vector<String>& Lines) {
    if (!M->Type || M->Type->Kind != tkDynArray || !M->Type->ElementType || M->Type->ElementType->Kind != tkString)
      return false;
    std::vector<TValue> items;
    items.reserve(Lines.size());
    for (const String& l : Lines) items.push_back(TValue::Str(l));
    M->Setter(O, TValue::Array(M->Type->ElementType, std::move(items)));
    return true;
  }

  void ResolveReferences() {
    for (const TPendingReference& p : FReferences) {
      TComponent* c = SameText(p.Name, FRoot->Name()) ? FRoot : FRoot->FindComponent(p.Name);
      if (!c) TTextReader::FailAt(Format(u"Component %s not found", {p.Name}), p.Line);
      if (!c->InheritsFrom(p.Member->Type->ClassRef))
        TTextReader::FailAt(Format(u"Invalid property value for %s", {p.Member->Name}), p.Line);
      p.Member->Setter(p.Instance, TValue::Object(c));
    }
  }

  // Frees what this read made; a given root leaves the loading state.
  void Abandon() {
    if (!FGivenRoot) {
      if (FRoot) FreeObject(FRoot);
      return;
    }
    while (!FCreated.empty()) {
      TComponent* c = FCreated.back();
      FCreated.pop_back();
      // A component freed with its owner earlier in this loop is gone.
      bool owned = false;
      for (int i = 0; i < FRoot->ComponentCount() && !owned; ++i) owned = FRoot->Components(i) == c;
      if (owned) FreeObject(c);
    }
    if (FRoot->Loading()) FRoot->EndLoading();
  }

  TTextReader R;
  TComponent* FOwner;
  TComponent* FRoot;
  const bool FGivenRoot;
  std::vector<TComponent*> FStack;
  std::vector<TComponent*> FCreated;
  std::vector<TPendingReference> FReferences;
};

}  // namespace

void RegisterComponentNesting(TComponentNestHandler Handler) { NestHandlers().push_back(Handler); }

TControl* ReadComponentText(const String& Text, TComponent* AOwner) {
  return static_cast<TControl*>(TComponentReader(Text, AOwner, nullptr).Read());
}

void ReadComponentRoot(const String& Text, TComponent* Root) {
  if (!Root) throw EReadError(u"No root to read into");
  TComponentReader(Text, nullptr, Root).Read();
}

}  // namespace ht
