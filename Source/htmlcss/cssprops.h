// The property table: one TCSSPropRec per known CSS property, in one
// process-wide dictionary keyed by the lower-case property name. Preparing a
// declaration looks its name up here for the id, the value kind, the keyword
// enumeration and the longhands of a shorthand.
#pragma once

#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htmlcss/cssenums.h"

namespace ht {

class THtObjectDictionary;

HT_ENUM(TCSSPropertyType, uint8_t, cptLength, cptNumber, cptColor, cptString, cptEnum, cptComplex)

// Keyword value stored for a keyword that the property's enumeration lacks.
inline constexpr int CSSUnknownKeyword = 999;
// Keyword value stored for "inherit".
inline constexpr int CSSInheritKeyword = 888;

class TCSSPropRec : public TObject {
  HT_SIMPLE_CLASS(TCSSPropRec)
 public:
  TCSSPropRec() = default;
  TCSSPropRec(String AName, TCSSProperty AID, TCSSPropertyType APropType, uint8_t APercentBase = 0,
              bool AInherited = false, float ADefault = 0, bool ARelayout = false);

  // Sets the keyword enumeration of a cptEnum property.
  TCSSPropRec* SetKeywords(StringView Prefix, const TEnumNames* AEnumType);
  // Appends the registered record of Name to Parts; a name not (yet) in the
  // table adds nothing. Returns this record, so calls chain.
  TCSSPropRec* AddPart(StringView Name);

  // The value of keyword K: the ordinal of EnumPrefix + K (hyphens removed,
  // case ignored) in EnumType, CSSUnknownKeyword when it names no value, and
  // 0 for an enumerated property without keywords.
  int KeywordValue(StringView K) const;

  String Name;
  TCSSProperty ID = cspUnknown;
  TCSSPropertyType PropType = cptNumber;
  uint8_t PercentBase = 0;
  bool Inherited = false;
  float Default = 0;
  bool Relayout = false;
  std::vector<TCSSPropRec*> Parts;  // not owned
  const TEnumNames* EnumType = nullptr;
  String EnumPrefix;
};

// The process-wide property table (owning its records); nil before
// RegisterCSSProperties and after FreeCSSProperties.
extern THtObjectDictionary* CSSPropertyTable;

// Builds the table. Calling it again replaces the previous table.
void RegisterCSSProperties();
void FreeCSSProperties();

// Adds Rec to the table under its name, replacing (and freeing) a record of
// the same name. Returns Rec. The table must exist.
TCSSPropRec* AddCSSProperty(TCSSPropRec* Rec);
// The record of a lower-case name, or nil when the name is not registered.
TCSSPropRec* FindCSSProperty(StringView Name);
// The record of a name; an unregistered name gets the "unknown" record (id 0).
// Nil only when no table exists.
TCSSPropRec* CSSPropertyByName(StringView Name);

}  // namespace ht
