// TCSSStyleSet: the declarations of one style attribute as plain name/value
// text pairs, sorted by name. Converters collect formatting in it, drop what
// an inherited set already says and write the rest as a style attribute.
#pragma once

#include <vector>

#include "base/ustring.h"

namespace ht {

struct TCSSStyleSetRec {
  String Name;
  String Value;
};
using TCSSStyleSetArray = std::vector<TCSSStyleSetRec>;

struct TCSSStyleSet {
  // Binary search by ordinal name order: True with the pair's index, else
  // False with the index where Name would go.
  bool Find(StringView Name, int& Index) const;
  String GetValue(StringView Name) const;
  // An absent name is inserted unless Value is empty; a present one takes
  // Value, even an empty one.
  void SetValue(StringView Name, StringView Value);
  // An index outside the set does nothing.
  void Delete(int Index);
  // "name:value" with one trailing ";" dropped; name and value untrimmed. A
  // text without ":" is a value with an empty name.
  void AddDeclaration(StringView S);
  // Replaces the set by the declarations of S, names as written and values
  // in printed form.
  void Parse(const String& S);
  // "name:value;" for every pair whose value is not blank.
  String AsString() const;
  // « style="..."» or "" when AsString is empty.
  String AsStyleAttr() const;
  // Drops every pair whose value equals Other's value for that name.
  void RemoveSame(const TCSSStyleSet& Other);
  // The value as a length in pixels; relative units (%, em, ex, vw, vh,
  // rem) give 0.
  float PixelValue(StringView Name) const;
  void Assign(const TCSSStyleSet& Other) { Items = Other.Items; }
  void Clear() { Items.clear(); }
  int Count() const { return static_cast<int>(Items.size()); }

  TCSSStyleSetArray Items;
};

}  // namespace ht
