/*
 * Renders script variables and object fields as HTML for a debugger's watch view. A process-wide
 * registry maps lower-case type names to view objects: a variable is matched by the kind of its
 * value, a record by its type name and an object by walking up its ancestry until a class has a
 * view. The object view draws one class level as a table and asks the registry again for its plain
 * fields, so other views fill single cells of that table. Deeper levels and child objects are not
 * rendered in place; they become links carrying an object address, which a later request resolves.
 */
#include "htscriptparse/debugview.h"

#include <cstdint>
#include <memory>

#include "base/exceptions.h"
#include "base/format.h"
#include "htdictionary/dictionary.h"
#include "htmlpars/serialize.h"
#include "htscriptparse/engine.h"
#include "htscriptparse/scriptclass.h"
#include "htutils/colors.h"
#include "htutils/faststringlist.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(THtScriptDebuggerVisualizer, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtScriptDebuggerObjectVisualizer, THtScriptDebuggerVisualizer)
HT_IMPLEMENT_SIMPLE_CLASS(THtScriptDebuggerStringListVisualizer, THtScriptDebuggerVisualizer)
HT_IMPLEMENT_SIMPLE_CLASS(THtScriptDebuggerColorVisualizer, THtScriptDebuggerVisualizer)
HT_IMPLEMENT_SIMPLE_CLASS(THtScriptDebuggerBooleanVisualizer, THtScriptDebuggerVisualizer)

namespace {

class THtVisualizerRec : public TObject {
  HT_SIMPLE_CLASS(THtVisualizerRec)
 public:
  THtVisualizerRec(String AName, THtScriptDebuggerVisualizer* AVisualizer)
      : Name(std::move(AName)), Visualizer(AVisualizer) {}
  String Name;  // lower case
  TOwned<THtScriptDebuggerVisualizer> Visualizer;
};
HT_IMPLEMENT_SIMPLE_CLASS(THtVisualizerRec, TObject)

// Made with its four views on first use; lives as long as the process.
THtObjectDictionary& Registry() {
  // The initializer of a local static runs once, on the first call, even when several threads
  // arrive together.
  static const std::unique_ptr<THtObjectDictionary> registry = [] {
    auto r = std::make_unique<THtObjectDictionary>(8, true, KeyFieldOffset<&THtVisualizerRec::Name>());
    auto add = [&](const char16_t* Name, THtScriptDebuggerVisualizer* V) {
      // Keys are stored in lower case because lookups lower-case their argument: "TColor" is filed
      // as "tcolor" and found under any spelling.
      const String n = LowerCase(Name);
      r->Add(n, new THtVisualizerRec(n, V));
    };
    // This entry is the fallback for objects: the walk up the ancestry ends at the root class, so
    // an object without a nearer view gets the field table.
    add(u"TObject", NewObject<THtScriptDebuggerObjectVisualizer>());
    add(u"TColor", NewObject<THtScriptDebuggerColorVisualizer>());
    add(u"boolean", NewObject<THtScriptDebuggerBooleanVisualizer>());
    add(u"TStringList", NewObject<THtScriptDebuggerStringListVisualizer>());
    return r;
  }();
  return *registry;
}

// Pieces of the object table, joined in sequence. kF2 leaves an attribute open, so an address must
// follow and then either kF3, a level and kF4, or kF9. kF5 closes its row itself; a row ending in
// kF7, kF8, kF10 or kF12 still needs kF14.
const char16_t kF1[] = u"<table>";
const char16_t kF2[] = u"<tr><td class=\"name\"><a href=\"";
const char16_t kF3[] = u"\" level=\"";
const char16_t kF4[] = u"\"><i class=\"fa fa-plus-square-o\"></i>&nbsp;<b>";
const char16_t kF5[] = u"</b></td><td></td></tr>";
const char16_t kF6[] = u"<tr><td class=\"name\">";
const char16_t kF7[] = u"</td><td>(array)</td>";
const char16_t kF8[] = u"</td><td>nil</td>";
const char16_t kF9[] = u"\"><i class=\"fa fa-plus-square-o\"></i></a>&nbsp;";
const char16_t kF10[] = u"</td>";
const char16_t kF11[] = u"<td>(";
const char16_t kF12[] = u")</td>";
const char16_t kF13[] = u"<td>";
const char16_t kF14[] = u"</tr>";
const char16_t kF15[] = u"</table>";

String Address(const TObject* O) { return IntToStr(static_cast<int64_t>(reinterpret_cast<uintptr_t>(O))); }

// Whether the class registers fields of its own.
bool DeclaresFields(const TClass* C) {
  // Applies the same test as the row loop of the object view, so a class accepted here has
  // registered information and yields at least one row.
  const TRttiClass* info = C ? FindRttiClass(C) : nullptr;
  if (!info) return false;
  for (const TRttiMember& m : info->Members)
    if (m.Kind == mkField && m.Type) return true;
  return false;
}

String StringListLines(TObject* O) {
  // A nil object fails the cast too and gives "nil", while an empty list gives an empty string.
  auto* list = dynamic_cast<TStringList*>(O);
  if (!list) return u"nil";
  String s;
  for (int i = 0; i < list->Count() && i <= 20; ++i)
    s += u"<span style=\"color: blue\">" + IntToStr(i) + u" </span>" + HtmlEscape((*list)[i]) + u"<br>";
  return s;
}

}  // namespace

// --- the registry -------------------------------------------------------------------

void THtScriptDebugger::RegisterVisualizer(const String& TypeName, THtScriptDebuggerVisualizer* Value) {
  const String n = LowerCase(TypeName);
  Registry().Add(n, new THtVisualizerRec(n, Value));  // frees a record replaced
}

// Returns nil for an unregistered name. The record keeps the view, so the pointer must not be held
// across a RegisterVisualizer call for the same name.
THtScriptDebuggerVisualizer* THtScriptDebugger::GetTypeVisualizer(const String& TypeName) {
  auto* r = static_cast<THtVisualizerRec*>(Registry().Find(LowerCase(TypeName)));
  return r ? r->Visualizer.get() : nullptr;
}

THtScriptDebuggerVisualizer* THtScriptDebugger::GetVariableVisualizer(TExVariable* EV) {
  if (!EV) return nullptr;
  const Variant& v = EV->FValue;
  if (v.VarType() == varObject) {
    if (EV->IsRecord) {
      // A record is matched by its own type name only; there is no ancestry to fall back on.
      auto* w = ObjectAs<THtRecordWrapper>(LiveObjectOrNil(v));
      return w && w->TypeInfo() ? GetTypeVisualizer(w->TypeInfo()->Name) : nullptr;
    }
    TObject* o = LiveObjectOrNil(v);
    // The nearest class wins: a descendant of TStringList reaches the string list view before the
    // one for TObject.
    for (const TClass* c = o ? o->ClassType() : nullptr; c; c = c->ClassParent())
      if (THtScriptDebuggerVisualizer* vis = GetTypeVisualizer(String(c->ClassName()))) return vis;
    return nullptr;
  }
  // Several kinds share one name, so a view registered for "integer" also serves words and small
  // integers. None of the names below is registered at start-up; they give nil until
  // RegisterVisualizer adds them.
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varWord:
    case varLongWord: return GetTypeVisualizer(u"integer");
    case varSingle:
    case varDouble:
    case varCurrency: return GetTypeVisualizer(u"single");
    case varDate: return GetTypeVisualizer(u"tdatetime");
    case varUString: return GetTypeVisualizer(u"string");
    default: return nullptr;
  }
}

// --- the views -----------------------------------------------------------------------

String THtScriptDebuggerVisualizer::GetVariableValue(TExVariable* EV, int) {
  EV->NotifyGet();
  String text;
  if (!EV->FValue.IsEmpty() && !EV->FValue.IsNull()) {
    try {
      // Cut before escaping, so the cut cannot fall inside an escaped character; the escaped text
      // may be longer than 200. If the conversion throws, the text stays empty and only the name
      // is shown.
      text = EV->FValue.AsString().substr(0, 200);
    } catch (const Exception&) {
      // Objects and arrays have no text of their own.
    }
  }
  return u"<b>" + HtmlEscape(EV->Name) + u"</b>: " + HtmlEscape(text);
}

String THtScriptDebuggerVisualizer::GetFieldValue(const TRttiMember& F, TObject* Value) {
  return u"<b>" + HtmlEscape(F.Name) + u"</b>: " + HtmlEscape(F.Getter(Value).ToString());
}

String THtScriptDebuggerObjectVisualizer::GetVariableValue(TExVariable* EV, int Level) {
  EV->NotifyGet();
  TObject* o = EV->FValue.VarType() == varObject ? EV->FValue.VObject() : nullptr;
  if (!o) return u"nil";
  const TClass* t = o->ClassType();
  // Level counts steps up from the object's own class. A level beyond the root leaves t nil, and
  // the result is then an empty string.
  for (int i = 0; i < Level && t; ++i) t = t->ClassParent();
  // Classes without fields are skipped, and Level moves along with t so that it still gives t's
  // distance from the object's class.
  while (t && !DeclaresFields(t)) {
    t = t->ClassParent();
    ++Level;
  }
  if (!t) return String();
  String s = kF1;
  const TClass* b = t->ClassParent();
  // Looks for the next ancestor worth a link. With C derived from B and B from A, where B has no
  // fields, level 0 shows C; the loop steps from B to A and raises Level to 1, so the link carries
  // level 2, which is A's distance from C.
  while (b && !DeclaresFields(b)) {
    b = b->ClassParent();
    ++Level;
  }
  if (b) s += kF2 + Address(o) + kF3 + IntToStr(Level + 1) + kF4 + HtmlEscape(String(b->ClassName())) + kF5;
  for (const TRttiMember& f : FindRttiClass(t)->Members) {
    if (f.Kind != mkField || !f.Type) continue;
    const TTypeKind kind = f.Type->Kind;
    // Arrays get a name and a marker only; the getter is not called for them.
    if (kind == tkArray) {
      s += kF6 + HtmlEscape(f.Name) + kF7 + kF14;
      continue;
    }
    const TValue v = f.Getter(o);
    // A child object is linked by its own address and without a level, unlike the ancestor link,
    // which repeats the address of o.
    if (kind == tkClass) {
      if (TObject* child = v.AsObject())
        s += kF2 + Address(child) + kF9 + HtmlEscape(f.Name) + kF10 + kF11 + String(child->ClassName()) + kF12;
      else
        s += kF6 + HtmlEscape(f.Name) + kF8;
      s += kF14;
      continue;
    }
    s += kF6 + HtmlEscape(f.Name) + kF10;
    if (THtScriptDebuggerVisualizer* vis = THtScriptDebugger::GetTypeVisualizer(f.Type->Name)) {
      // The view gets the owning object, not v, and reads the field through the getter itself.
      s += kF13 + vis->GetFieldValue(f, o) + kF10;
    } else if (kind == tkEnumeration) {
      s += kF13 + HtmlEscape(v.ToString()) + kF10;
    } else if (kind != tkUnknown && kind != tkSet && kind != tkMethod && kind != tkRecord && kind != tkInterface &&
               kind != tkDynArray && kind != tkClassRef && kind != tkPointer && kind != tkProcedure) {
      // A failed conversion puts its message into the cell, so the remaining fields are still
      // listed. The kinds excluded above get a name cell and no value cell.
      try {
        s += kF13 + HtmlEscape(RttiValueToVariant(v).AsString().substr(0, 100)) + kF10;
      } catch (const Exception& e) {
        s += kF13 + HtmlEscape(e.Message()) + kF10;
      }
    }
    s += kF14;
  }
  return s + kF15;
}

String THtScriptDebuggerStringListVisualizer::GetVariableValue(TExVariable* EV, int) {
  EV->NotifyGet();
  return StringListLines(EV->FValue.VarType() == varObject ? EV->FValue.VObject() : nullptr);
}

String THtScriptDebuggerStringListVisualizer::GetFieldValue(const TRttiMember& F, TObject* Value) {
  return StringListLines(F.Getter(Value).AsObject());
}

String THtScriptDebuggerColorVisualizer::GetFieldValue(const TRttiMember& F, TObject* Value) {
  int64_t c = F.Getter(Value).AsInteger();
  // For a negative value the low byte is the index of the system colour: -16777211 is 0xFF000005
  // in 32 bits and asks for index 5.
  if (c < 0) c = GetSysColor(static_cast<int>(c & 0xFF));
  const uint32_t bgr = static_cast<uint32_t>(c);
  // Swaps red and blue and sets full opacity: 0x00102030 has red 0x30, green 0x20 and blue 0x10,
  // and becomes 0xFF302010.
  const uint32_t argb = 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
  const String h = ColorToHex6(argb);
  return u"<span style=\"display: inline-block; vertical-align: top; border: solid gray 1px; width: 10px; "
         u"height: 11px; background: " +
         h + u"\"></span> $" + h;
}

String THtScriptDebuggerBooleanVisualizer::GetFieldValue(const TRttiMember& F, TObject* Value) {
  // The state shows only in the presence of the "checked" attribute. The field's name is left out,
  // as the object table has already put it in the cell before.
  return String(u"<input type=\"checkbox\" readonly ") + (F.Getter(Value).AsBoolean() ? u" checked " : u"") +
         u"</input>";
}

}  // namespace ht
