// Object and record serialisation through the reflection registry: simple
// values become attributes; arrays, records and (on request) objects and
// interfaces become child elements.
#include "htxml/objectxml.h"

#include <memory>

#include "htmlpars/attributes.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

// Turns reflected values into XML under one pair of settings. WriteMembers reads a live instance
// through its getters, WriteRecord reads a value whose members were already fetched, and both hand
// each member to WriteValue, which picks attribute or child element by the type's kind and calls
// back into WriteRecord or itself for nested data.
struct TObjectWriter {
  bool ClassProp;
  bool UpperNames;  // member names and enumeration value names

  String NameOf(const String& N) const { return UpperNames ? UpperCase(N) : N; }

  // An attribute that keeps an empty value too (SetAttr would drop it on a
  // node without attributes).
  static void SetAttribute(THtXMLNode* E, const String& N, const String& V) {
    if (!E->FAttributes) E->CreateAttributes();
    E->FAttributes->SetAttribute(N, V);
  }

  void WriteValue(THtXMLNode* E, const String& N, const TValue& V, const TRttiType* T) const {
    switch (T->Kind) {
      case tkInteger:
      case tkInt64:
        SetAttribute(E, N, IntToStr(V.AsInteger()));
        break;
      case tkEnumeration: {
        String s = V.ToString();
        SetAttribute(E, N, UpperNames ? UpperCase(s) : s);
        break;
      }
      // Dates share this kind with plain floats, so only the exact type name tells them apart; a
      // float type of another name is written as a number.
      case tkFloat:
        if (T->Name == u"TDateTime")
          E->SetDateTime(N, V.AsFloat());
        else if (T->Name == u"TDate")
          E->SetDate(N, V.AsFloat());
        else
          SetAttribute(E, N, FormatFloatDot(u"", V.AsFloat()));
        break;
      // The nested call turns ClassProp off, so two objects that refer to each other cannot
      // recurse without end. A nil reference writes nothing.
      case tkClass:
        // Nested objects go one level deep, their names upper-cased.
        if (ClassProp && V.AsObject()) E->AddObject(V.AsObject(), N, true, false, true);
        break;
      case tkArray:
      case tkDynArray: {
        // Checked before the element is added, so a failure leaves no empty element behind.
        if (V.Kind() != vkArray) throw EHtXML(SXMLUnknownArray);
        THtXMLNode* a = E->Add(N);
        // The element type carried by the value wins over the declared one; with neither, the
        // array element stays empty.
        const TRttiType* et = V.Type() ? V.Type() : T->ElementType;
        for (const TValue& item : V.Items()) {
          if (!et) break;
          // Items 3 and 5 of a type named Integer become two INTEGER children with V="3" and
          // V="5"; a record item gets a child element V instead.
          WriteValue(a->Add(UpperCase(et->Name)), u"V", item, et);
        }
        break;
      }
      case tkRecord:
        WriteRecord(E->Add(N), V, T);
        break;
      case tkInterface:
        if (ClassProp) WriteRecord(E->Add(N), V, T);
        break;
      case tkChar:
      case tkString:
      case tkVariant:
        SetAttribute(E, N, V.ToString());
        break;
      default:
        break;
    }
  }

  // Fields, then properties, of a record (or interface) value, each with
  // its value as the record read it.
  void WriteRecord(THtXMLNode* E, const TValue& R, const TRttiType* T) const {
    const TRttiType* rt = R.Type() ? R.Type() : T;
    // Values pair with Members by position, so hidden members are skipped in the loop without
    // shifting the index.
    const std::vector<TValue>& values = R.Items();
    for (TMemberKind kind : {mkField, mkProperty})
      for (size_t i = 0; i < rt->Members.size() && i < values.size(); ++i) {
        const TRttiMember& m = rt->Members[i];
        if (m.Kind == kind && m.IsVisible() && m.Type) WriteValue(E, NameOf(m.Name), values[i], m.Type);
      }
  }

  void WriteMembers(THtXMLNode* E, const TRttiMembers& Members, const void* I) const {
    for (TMemberKind kind : {mkField, mkProperty})
      for (const TRttiMember& m : Members)
        if (m.Kind == kind && m.IsVisible() && m.Type && m.Getter)
          WriteValue(E, NameOf(m.Name), m.Getter(I), m.Type);
  }
};

// Picks the element to fill: a new child, or Self, which keeps its own tag when TagName is empty.
THtXMLNode* TargetOf(THtXMLNode* Self, const String& TagName, bool AsChild) {
  if (AsChild) return Self->Add(TagName.empty() ? String(u"Object") : TagName);
  if (!TagName.empty())
    Self->SetTag(TagName);
  else if (Self->FTag.empty())
    Self->SetTag(u"Object");
  if (Self->TagType == htUnknown) Self->TagType = htIdent;
  return Self;
}

}  // namespace

// A nil object still yields its element, without members. Classes the registry does not know are
// passed over and the walk goes on to their ancestors.
THtXMLNode* THtXMLNode::AddObject(const TObject* O, const String& TagName, bool AsChild,
                                  bool ClassProp, bool UpperCaseName) {
  THtXMLNode* e = TargetOf(this, TagName, AsChild);
  if (!O) return e;
  TObjectWriter w{ClassProp, UpperCaseName};
  // The class's own members first, then each ancestor's.
  for (const TClass* c = O->ClassType(); c; c = c->ClassParent())
    if (const TRttiClass* info = FindRttiClass(c)) w.WriteMembers(e, info->Members, O);
  return e;
}

// R must point to a record laid out as RecTypeInfo describes, since the getters read straight from
// it. Names are upper-cased here.
THtXMLNode* THtXMLNode::AddRecord(const void* R, const TRttiType* RecTypeInfo, const String& TagName,
                                  bool AsChild, bool ClassProp) {
  THtXMLNode* e = TargetOf(this, TagName, AsChild);
  if (!R || !RecTypeInfo) return e;
  TObjectWriter w{ClassProp, true};
  w.WriteMembers(e, RecTypeInfo->Members, R);
  return e;
}

THtXMLNode* ObjecttoXML(const TObject* O, bool ClassProp, THtXMLNode* Node, bool UpperCaseName) {
  // Owns a node made here until writing succeeds, so an exception frees it; a node passed in stays
  // the caller's.
  std::unique_ptr<THtXMLNode> made;
  if (!Node) {
    made = std::make_unique<THtXMLNode>();
    Node = made.get();
  }
  Node->AddObject(O, Node->FTag, false, ClassProp, UpperCaseName);
  // Hands the new node to the caller, who must free it; does nothing when Node was given.
  made.release();
  return Node;
}

}  // namespace ht
