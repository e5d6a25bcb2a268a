// What documents need of the framework's component model to host controls:
// a control font, the registry of control classes by name (only controls
// can be created from a name), reading and writing published properties as
// text, calling published notification methods, and the reader of the
// component text form:
//
//   object Button1: TButton
//     Text = 'Go'
//     Width = 80
//     Align = alClient
//     object Inner: TEdit
//     end
//   end
//
// Values are integers, floats, quoted strings ('it''s', with #nn codes and
// + joining pieces), identifiers (enumeration values) and True/False.
#pragma once

#include "base/classes.h"
#include "base/exceptions.h"
#include "base/ustring.h"
#include "framework/controls.h"

namespace ht {


// The font of a control that has text.
class TFont : public TObject {
  HT_SIMPLE_CLASS(TFont)
 public:
  String Family = u"Segoe UI";
  // In points.
  float Size = 9;
};

using TControlFactory = TControl* (*)(TComponent* AOwner);

// Adds or replaces the class under its class name. The registry starts
// with TButton and TEdit.
void RegisterControlClass(const TClass* AClass, TControlFactory Factory);
template <class T>
void RegisterControlClass() {
  static_assert(std::is_base_of_v<TControl, T>, "only controls are created by name");
  RegisterControlClass(T::StaticClass(), [](TComponent* AOwner) -> TControl* { return NewObject<T>(AOwner); });
}
// The registered class of that name (case-insensitive); nil when none.
const TClass* FindControlClass(StringView ClassName);
// A new control of the registered class, owned by AOwner; nil when the name
// names no registered class.
TControl* CreateRegisteredControl(StringView ClassName, TComponent* AOwner);

// --- non-visual components ------------------------------------------------------------------------

// The registry of non-visual component classes (action lists, actions,
// dialogs), kept apart from the control registry so that a stored
// definition can tell what it creates: a control is parented, a component
// is only owned.
using TComponentFactory = TComponent* (*)(TComponent* AOwner);
// Adds or replaces the class under its class name.
void RegisterComponentClass(const TClass* AClass, TComponentFactory Factory);
template <class T>
void RegisterComponentClass() {
  static_assert(std::is_base_of_v<TComponent, T>, "only components are created by name");
  static_assert(!std::is_base_of_v<TControl, T>, "controls register with RegisterControlClass");
  RegisterComponentClass(T::StaticClass(), [](TComponent* AOwner) -> TComponent* { return NewObject<T>(AOwner); });
}
// The registered component class of that name (case-insensitive); nil when none.
const TClass* FindComponentClass(StringView ClassName);
// A new component of the registered class, owned by AOwner; nil when the
// name names no registered component class.
TComponent* CreateRegisteredComponent(StringView ClassName, TComponent* AOwner);

// --- published properties ---------------------------------------------------------------------------

// Whether the object's class publishes a property of that name.
bool HasPublishedProperty(const TObject* Instance, StringView Name);
// Writes the text into the published property: integers take a decimal
// integer, enumerations (Booleans too) a value name ignoring case and
// hyphens, floats a number; strings the text. False, with the property
// left as it was, when the text does not convert or the property cannot
// take text.
bool SetPropertyText(TObject* Instance, StringView Name, const String& Value);
// The property's value as text: integers in decimal, enumerations by value
// name, floats with "." as the separator, strings as they are. False for a
// property that is not published or has no text form.
bool GetPropertyText(TObject* Instance, StringView Name, String& Value);
// Calls the published method Name when it is a notification method (one
// object parameter, no result) with Sender; False when there is none.
bool CallNotificationMethod(TObject* Instance, StringView Name, TObject* Sender);

// --- the component text form ---------------------------------------------------------------------

// Reads one definition: the component is created with AOwner as owner,
// nested objects are owned by it and parented to their enclosing control.
// Raises EReadError (nothing is left behind) on text that is not a
// definition, unknown classes or properties, values of the wrong kind,
// unbalanced object/end and nesting deeper than 64 levels.
TControl* ReadComponentText(const String& Text, TComponent* AOwner);

}  // namespace ht
