/*
 * Keeps declarations as name and value texts in one vector sorted by name, which the binary search
 * behind the lookups relies on. Declaration lists are read by the CSS parser and then go one by
 * one through AddDeclaration into SetValue, the one place that inserts. AsString and AsStyleAttr
 * turn the set back into text, and RemoveSame thins it against another set.
 */
#include "htmlcss/stylesets.h"

#include "htmlcss/measure.h"
#include "htmlcss/stylesheet.h"
#include "htutils/lists.h"
#include "htutils/strutils.h"

namespace ht {

bool TCSSStyleSet::Find(StringView Name, int& Index) const {
  return BinaryFind(
      Count(), [&](int I) { return StringView(Items[static_cast<size_t>(I)].Name).compare(Name); }, Index);
}

String TCSSStyleSet::GetValue(StringView Name) const {
  int i;
  return Find(Name, i) ? Items[static_cast<size_t>(i)].Value : String();
}

void TCSSStyleSet::SetValue(StringView Name, StringView Value) {
  int i;
  if (Find(Name, i)) {
    Items[static_cast<size_t>(i)].Value = String(Value);
    return;
  }
  if (Value.empty()) return;
  Items.insert(Items.begin() + i, TCSSStyleSetRec{String(Name), String(Value)});
}

void TCSSStyleSet::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  Items.erase(Items.begin() + Index);
}

void TCSSStyleSet::AddDeclaration(StringView S) {
  const size_t colon = S.find(u':');
  StringView name, value;
  if (colon == StringView::npos) {
    value = S;
  } else {
    name = S.substr(0, colon);
    value = S.substr(colon + 1);
  }
  if (!value.empty() && value.back() == u';') value.remove_suffix(1);
  SetValue(name, value);
}

void TCSSStyleSet::Parse(const String& S) {
  Items.clear();
  TCSSStyleSheet sheet;
  // A declaration list alone is no sheet, so it is wrapped as the block of one rule, and only that
  // first rule is read back.
  sheet.Parse(u"*{" + S + u"}", CSSSpecificityWeight);
  if (sheet.SectionCount() == 0) return;
  const TCSSSection* r = sheet.Section(0);
  for (int i = 0; i < r->Values.Count(); ++i) {
    const TCSSValue& v = r->Values[i];
    // The declaration as printed (which starts with its name), under the
    // name as it was written.
    AddDeclaration(String(v.Token.Name) + v.AsString().substr(v.Name.size()));
  }
}

String TCSSStyleSet::AsString() const {
  String r;
  for (const TCSSStyleSetRec& p : Items)
    if (!IsBlank(p.Value)) r += p.Name + u":" + p.Value + u";";
  return r;
}

String TCSSStyleSet::AsStyleAttr() const {
  const String s = AsString();
  return s.empty() ? String() : u" style=\"" + s + u"\"";
}

void TCSSStyleSet::RemoveSame(const TCSSStyleSet& Other) {
  // Runs from the end, as Delete moves the later pairs down. GetValue gives an empty text for a
  // name Other lacks, so a pair with an empty value goes too.
  for (int i = Count() - 1; i >= 0; --i) {
    const TCSSStyleSetRec& p = Items[static_cast<size_t>(i)];
    if (p.Value == Other.GetValue(p.Name)) Delete(i);
  }
}

float TCSSStyleSet::PixelValue(StringView Name) const {
  TMeasure m;
  m.Init(nullptr);
  m.Parse(GetValue(Name));
  switch (m.FMUnit) {
    case muPercent:
    case muEM:
    case muEX:
    case muVW:
    case muVH:
    case muREM:
      return 0;
    default:
      return m.ToPixels();
  }
}

}  // namespace ht
