// Watch views of a script debugger: renderers of variables and object
// fields as HTML fragments, registered by type name. Object tables link to
// their members by object address and level; the debugger answers such
// links (GetDebugObject).
#pragma once

#include "base/object.h"
#include "base/reflection.h"
#include "base/ustring.h"
#include "htscriptparse/scriptvalues.h"

namespace ht {

class THtScriptDebuggerVisualizer : public TObject {
  HT_SIMPLE_CLASS(THtScriptDebuggerVisualizer)
 public:
  // "<b>name</b>: value", the value's text cut to 200 characters.
  virtual String GetVariableValue(TExVariable* EV, int Level);
  // "<b>name</b>: value" of field F of the object Value.
  virtual String GetFieldValue(const TRttiMember& F, TObject* Value);
};

// A table of the fields one class of the object's ancestry declares (Level
// 0: its own class), with a link to the next ancestor that has fields.
class THtScriptDebuggerObjectVisualizer : public THtScriptDebuggerVisualizer {
  HT_SIMPLE_CLASS(THtScriptDebuggerObjectVisualizer)
 public:
  String GetVariableValue(TExVariable* EV, int Level) override;
};

// The first 21 lines of a string list.
class THtScriptDebuggerStringListVisualizer : public THtScriptDebuggerVisualizer {
  HT_SIMPLE_CLASS(THtScriptDebuggerStringListVisualizer)
 public:
  String GetVariableValue(TExVariable* EV, int Level) override;
  String GetFieldValue(const TRttiMember& F, TObject* Value) override;
};

// A swatch and the hexadecimal value of a 0x00BBGGRR colour (negative:
// a system colour).
class THtScriptDebuggerColorVisualizer : public THtScriptDebuggerVisualizer {
  HT_SIMPLE_CLASS(THtScriptDebuggerColorVisualizer)
 public:
  String GetFieldValue(const TRttiMember& F, TObject* Value) override;
};

// A read-only check box.
class THtScriptDebuggerBooleanVisualizer : public THtScriptDebuggerVisualizer {
  HT_SIMPLE_CLASS(THtScriptDebuggerBooleanVisualizer)
 public:
  String GetFieldValue(const TRttiMember& F, TObject* Value) override;
};

}  // namespace ht
