// Compiling a rule: the engine's shorthand expander, and the two rule edits
// built on it (joining side declarations for printing, merging rules).
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"

namespace ht {

namespace {

bool IsKeyword(const TCSSPropRec* Part, const TCSSToken& T) {
  return Part->EnumType && Part->KeywordValue(T.Name) != CSSUnknownKeyword;
}

bool IsColorFunction(const TCSSToken& T) {
  return T.CType == ctFunction && T.Name.size() >= 3 && SameText(StringView(T.Name).substr(0, 3), u"rgb");
}

// Whether a part of a shorthand takes the value that starts with token T.
bool PartTakes(const TCSSPropRec* Part, const TCSSToken& T) {
  switch (T.CType) {
    case ctIdent:
      if (Part->PropType == cptColor) return IsColorKeyword(T.Name);
      return Part->PropType == cptEnum && IsKeyword(Part, T);
    case ctHash:
      return Part->PropType == cptColor;
    case ctFunction:
      return Part->PropType == cptColor && IsColorFunction(T);
    case ctNumber:
      return Part->PropType == cptNumber;
    case ctPercentage:
    case ctDimension:
      return Part->PropType == cptLength;
    default:
      return false;
  }
}

// Index of the ")" that closes the parenthesis opened at or after From
// (the "(" after a function token); the last index when it is missing.
size_t ClosingParen(const TCSSTokens& Tokens, size_t From) {
  int depth = 0;
  for (size_t i = From; i < Tokens.size(); ++i) {
    if (Tokens[i].CType == ctOpenPar) {
      ++depth;
    } else if (Tokens[i].CType == ctClosePar) {
      if (--depth <= 0) return i;
    }
  }
  return Tokens.empty() ? 0 : Tokens.size() - 1;
}

// A shorthand's values: a token each, except that a function with its
// arguments up to the matching ")" is one value («rgba(0, 0, 0, .5)»,
// «calc(1px + 2px)»).
std::vector<TCSSTokens> SplitValues(const TCSSTokens& T) {
  std::vector<TCSSTokens> r;
  for (size_t i = 0; i < T.size(); ++i) {
    const size_t e = T[i].CType == ctFunction ? std::max(ClosingParen(T, i + 1), i) : i;
    r.emplace_back(T.begin() + static_cast<ptrdiff_t>(i), T.begin() + static_cast<ptrdiff_t>(e) + 1);
    i = e;
  }
  return r;
}

TCSSToken IdentToken(StringView Text) {
  TCSSToken t;
  t.CType = ctIdent;
  t.Name = Text;
  return t;
}

TCSSToken NumberToken(float Value, StringView Text, TCSSTokenType Type = ctNumber) {
  TCSSToken t;
  t.CType = Type;
  t.Name = Text;
  t.AsFloat = Value;
  t.MUnit = Type == ctPercentage ? muPercent : muNone;
  return t;
}

bool IsWeightNumber(const TCSSToken& T) {
  if (T.CType != ctNumber) return false;
  float v = T.AsFloat;
  for (int w = 100; w <= 900; w += 100)
    if (v == static_cast<float>(w)) return true;
  return false;
}

bool DropsUnknownKeyword(const TCSSValue& V) {
  if (!V.Prop || V.Prop->PropType != cptEnum || V.Tokens.empty() || V.Prop->ID == cspFontWeight) return false;
  // vertical-align also takes a length or a percentage (its number stays
  // where a keyword's value would be).
  const TCSSTokenType t = V.Tokens[0].CType;
  if (V.Prop->ID == cspVerticalAlign && (t == ctDimension || t == ctPercentage)) return false;
  return V.Tokens[0].Color == static_cast<uint32_t>(CSSUnknownKeyword);
}

}  // namespace

void TCSSSection::MakeValue(const TCSSValue& Source, const TCSSPropRec* Part, TCSSTokens Tokens) {
  if (!Part) return;
  MakeValue(Source, StringView(Part->Name), std::move(Tokens), Part);
}

void TCSSSection::MakeValue(const TCSSValue& Source, StringView PartName, TCSSTokens Tokens,
                            const TCSSPropRec* Part) {
  TCSSValue v;
  v.Token = IdentToken(PartName);
  v.Tokens = std::move(Tokens);
  v.Important = Source.Important;
  v.Section = this;
  if (!PrepareCSSValue(v, Part)) return;
  // Keywords a longhand does not know are dropped here, as for copies.
  if (DropsUnknownKeyword(v)) return;
  CompiledValues.Add(std::move(v));
}

void TCSSSection::CopyValue(const TCSSValue& V) {
  if (DropsUnknownKeyword(V)) return;
  // The rule's own declaration is listed; a foreign one is copied.
  if (V.Section == this)
    CompiledValues.AddShared(const_cast<PCSSValue>(&V));
  else
    CompiledValues.Add(V)->Section = this;
}

void TCSSSection::Compile() {
  for (auto& v : CompiledValues.ExtractOwned()) Retire(std::move(v));
  // Most declarations give one compiled declaration: one array allocation
  // instead of a growth step per power of two.
  CompiledValues.Reserve(Values.Count());
  for (int i = 0; i < Values.Count(); ++i) {
    const TCSSValue& V = Values[i];
    if (V.Prefixed || !V.Prop || V.Prop->ID == cspUnknown || V.Tokens.empty()) continue;
    const TCSSTokens& t = V.Tokens;
    const auto& parts = V.Prop->Parts;
    switch (V.Prop->PropType) {
      case cptNumber:
        CopyValue(V);
        break;
      case cptLength:
      case cptColor:
      case cptString:
      case cptEnum:
        if (parts.size() == 4) {
          // «10px / 20px» (corner radii) stays one declaration; the slash is
          // a token kind of its own, so it is accepted beside a delimiter.
          if (t.size() == 3 && (t[1].CType == ctDelimiter || t[1].CType == ctSlash)) {
            CopyValue(V);
            break;
          }
          // The box rule: top, right, bottom, left.
          std::vector<TCSSTokens> u = SplitValues(t);
          const size_t n = u.size();
          const size_t pick[4] = {0, n == 1 ? 0u : 1u, n <= 2 ? 0u : 2u, n == 1 ? 0u : n <= 3 ? 1u : 3u};
          // A value is copied for each side but the last that takes it.
          for (size_t k = 0; k < 4; ++k) {
            TCSSTokens& v = u[pick[k]];
            if (std::find(pick + k + 1, pick + 4, pick[k]) == pick + 4)
              MakeValue(V, parts[k], std::move(v));
            else
              MakeValue(V, parts[k], v);
          }
        } else if (parts.size() == 2) {
          std::vector<TCSSTokens> u = SplitValues(t);
          MakeValue(V, parts[0], u[0]);
          MakeValue(V, parts[1], std::move(u.size() > 1 ? u[1] : u[0]));
        } else {
          CopyValue(V);
        }
        break;
      case cptComplex:
        switch (V.Prop->ID) {
          case cspFont: ExpandFont(V); break;
          case cspBorder: ExpandBorder(V); break;
          case cspBackground: ExpandBackground(V); break;
          case cspTextDecoration: ExpandTextDecoration(V); break;
          case cspFlex: ExpandFlex(V); break;
          default:
            if (parts.empty())
              CopyValue(V);
            else
              ExpandGeneric(V);
            break;
        }
        break;
    }
  }
}

void TCSSSection::ExpandGeneric(const TCSSValue& V) {
  // Each token goes to the first part, in table order, that takes it and
  // has no value yet, so the parts may be written in any order.
  const auto& parts = V.Prop->Parts;
  std::vector<bool> used(parts.size(), false);
  for (TCSSTokens& u : SplitValues(V.Tokens))
    for (size_t p = 0; p < parts.size(); ++p)
      if (!used[p] && PartTakes(parts[p], u[0])) {
        used[p] = true;
        MakeValue(V, parts[p], std::move(u));
        break;
      }
}

void TCSSSection::ExpandFont(const TCSSValue& V) {
  const TCSSTokens& t = V.Tokens;
  bool style = false, weight = false, size = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const TCSSToken& k = t[i];
    int v;
    switch (k.CType) {
      case ctIdent:
        if (!style && StrToEnumValue<TCSSFontStyle>(u"cfs", k.Name, v)) {
          style = true;
          MakeValue(V, u"font-style", {k});
        } else if (!weight && StrToEnumValue<TCSSFontWeight>(u"fw", k.Name, v)) {
          weight = true;
          MakeValue(V, u"font-weight", {k});
        } else {
          MakeValue(V, u"font-family", {k});
        }
        break;
      case ctString:
        MakeValue(V, u"font-family", {k});
        break;
      case ctNumber:
      case ctPercentage:
      case ctDimension:
        // A unitless 100 ... 900 before the size is the weight («700 12px»).
        if (!weight && !size && IsWeightNumber(k)) {
          weight = true;
          MakeValue(V, u"font-weight", {k});
          break;
        }
        size = true;
        MakeValue(V, u"font-size", {k});
        if (i + 1 < t.size() && t[i + 1].CType == ctSlash) {
          if (i + 2 < t.size()) MakeValue(V, u"line-height", {t[i + 2]});
          i += 2;
        }
        break;
      default:
        break;
    }
  }
  if (!style) MakeValue(V, u"font-style", {IdentToken(u"normal")});
  if (!weight) MakeValue(V, u"font-weight", {IdentToken(u"normal")});
}

void TCSSSection::ExpandBorder(const TCSSValue& V) {
  static const char16_t* const Styles[] = {u"border-top-style", u"border-right-style",
                                           u"border-bottom-style", u"border-left-style"};
  const TCSSTokens& t = V.Tokens;
  for (size_t i = 0; i < t.size(); ++i) {
    const TCSSToken& k = t[i];
    int v;
    switch (k.CType) {
      case ctIdent:
        if (StrToEnumValue<TLineStyle>(u"ls", k.Name, v)) {
          for (const char16_t* s : Styles) MakeValue(V, s, {k});
        } else if (SameText(k.Name, u"thin") || SameText(k.Name, u"medium") || SameText(k.Name, u"thick")) {
          MakeValue(V, u"border-width", {k});
        } else {
          MakeValue(V, u"border-color", {k});
        }
        break;
      case ctHash:
        MakeValue(V, u"border-color", {k});
        break;
      case ctNumber:
      case ctDimension:
        MakeValue(V, u"border-width", {k});
        break;
      case ctFunction: {
        // The colour is read here and kept in the function token, which
        // then stands alone for it.
        TCSSTokenSequence ts;
        ts.Init(const_cast<TCSSTokens*>(&t));
        ts.Next(static_cast<int>(i));
        uint32_t c = k.Color;
        // An rgb() that makes no colour sets none.
        if (ts.ReadColor(c)) {
          TCSSToken f = k;
          f.Color = c;
          MakeValue(V, u"border-color", {f});
        }
        // Its arguments are no border parts of their own.
        i = ClosingParen(t, i + 1);
        break;
      }
      default:
        break;
    }
  }
}

void TCSSSection::ExpandBackground(const TCSSValue& V) {
  const TCSSTokens& t = V.Tokens;
  bool image = false, hpos = false, vpos = false;
  auto upTo = [&t](size_t From, size_t End) { return TCSSTokens(t.begin() + static_cast<ptrdiff_t>(From), t.begin() + static_cast<ptrdiff_t>(End)); };
  for (size_t i = 0; i < t.size(); ++i) {
    const TCSSToken& k = t[i];
    int v;
    switch (k.CType) {
      case ctIdent:
        if (SameText(k.Name, u"none")) {
          MakeValue(V, u"background-color", {k});
          MakeValue(V, u"background-image", {k});
          image = true;
        } else if (StrToEnumValue<TBackgroundRepeat>(u"br", k.Name, v)) {
          MakeValue(V, u"background-repeat", {k});
        } else if (StrToEnumValue<TBackgroundOrigin>(u"bo", k.Name, v)) {
          MakeValue(V, u"background-origin", {k});
        } else if (StrToEnumValue<TBackgroundAttachment>(u"ba", k.Name, v)) {
          MakeValue(V, u"background-attachment", {k});
        } else if (SameText(k.Name, u"left") || SameText(k.Name, u"right")) {
          hpos = true;
          MakeValue(V, u"background-position-x", {k});
        } else if (SameText(k.Name, u"top") || SameText(k.Name, u"bottom") || SameText(k.Name, u"middle")) {
          vpos = true;
          MakeValue(V, u"background-position-y", {k});
        } else if (SameText(k.Name, u"center")) {
          if (hpos) {
            vpos = true;
            MakeValue(V, u"background-position-y", {k});
          } else {
            hpos = true;
            MakeValue(V, u"background-position-x", {k});
          }
        } else {
          MakeValue(V, u"background-color", {k});
        }
        break;
      case ctHash:
        MakeValue(V, u"background-color", {k});
        break;
      case ctNumber:
      case ctDimension:
      case ctPercentage:
        if (!hpos) {
          hpos = true;
          MakeValue(V, u"background-position-x", {k});
        } else {
          vpos = true;
          MakeValue(V, u"background-position-y", {k});
        }
        break;
      case ctURI:
        image = true;
        MakeValue(V, u"background-image", {k});
        break;
      case ctFunction: {
        if (SameText(k.Name, u"linear-gradient") || SameText(k.Name, u"radial-gradient")) {
          // A gradient takes the rest of the value (up to a "]").
          size_t e = i;
          while (e < t.size() && t[e].CType != ctCloseBr) ++e;
          image = true;
          MakeValue(V, u"background-image", upTo(i, e));
          i = e;
        } else {
          // An rgb() colour, or a function the shorthand does not read,
          // ends at its own ")": what follows it (an image, a repeat) is
          // still read.
          size_t e = ClosingParen(t, i + 1);
          if (IsColorFunction(k))
            MakeValue(V, u"background-color", upTo(i, e + 1));
          i = e;
        }
        break;
      }
      default:
        break;
    }
  }
  (void)vpos;
  if (!image) MakeValue(V, u"background-image", {IdentToken(u"none")});
}

void TCSSSection::ExpandTextDecoration(const TCSSValue& V) {
  for (TCSSTokens& u : SplitValues(V.Tokens)) {
    const TCSSToken& k = u[0];
    int v;
    switch (k.CType) {
      case ctIdent:
        if (SameText(k.Name, u"inherit")) {
          TCSSToken i = k;
          i.Color = CSSInheritKeyword;
          MakeValue(V, u"text-decoration-line", {i});
        } else if (StrToEnumValue<TCSSTextDecorationLine>(u"tl", k.Name, v)) {
          MakeValue(V, u"text-decoration-line", {k});
        } else if (StrToEnumValue<TCSSTextDecorationStyle>(u"ts", k.Name, v)) {
          MakeValue(V, u"text-decoration-style", {k});
        } else if (IsColorKeyword(k.Name)) {
          MakeValue(V, u"text-decoration-color", {k});
        }
        break;
      case ctHash:
        MakeValue(V, u"text-decoration-color", {k});
        break;
      case ctFunction:
        if (IsColorFunction(k)) MakeValue(V, u"text-decoration-color", std::move(u));
        break;
      default:
        break;
    }
  }
}

void TCSSSection::ExpandFlex(const TCSSValue& V) {
  const std::vector<TCSSTokens> u = SplitValues(V.Tokens);
  auto make = [&](TCSSToken Grow, TCSSToken Shrink, TCSSTokens Basis) {
    MakeValue(V, u"flex-grow", {std::move(Grow)});
    MakeValue(V, u"flex-shrink", {std::move(Shrink)});
    MakeValue(V, u"flex-basis", std::move(Basis));
  };
  const TCSSToken one = NumberToken(1, u"1"), zero = NumberToken(0, u"0");
  if (u.size() == 1 && u[0][0].CType == ctIdent) {
    const TCSSToken& k = u[0][0];
    if (SameText(k.Name, u"none")) make(zero, zero, {IdentToken(u"auto")});
    else if (SameText(k.Name, u"auto")) make(one, one, {IdentToken(u"auto")});
    else if (SameText(k.Name, u"initial")) make(zero, one, {IdentToken(u"auto")});
    else if (SameText(k.Name, u"content")) make(one, one, {IdentToken(u"auto")});
    else make(k, k, {k});  // inherit
    return;
  }
  // Up to two numbers are the grow and shrink factors; a length, a
  // percentage or a zero after both is the basis. Factors left out are 1,
  // a basis left out is 0% ("flex: 1" is "1 1 0%").
  std::vector<TCSSToken> factors;
  TCSSTokens basis;
  for (const TCSSTokens& v : u) {
    const TCSSToken& k = v[0];
    if (k.CType == ctNumber && factors.size() < 2 && basis.empty())
      factors.push_back(k);
    else if (basis.empty() && k.CType == ctIdent && (SameText(k.Name, u"auto") || SameText(k.Name, u"content")))
      basis = {IdentToken(u"auto")};
    else if (basis.empty() && (k.CType != ctNumber || k.AsFloat == 0))
      basis = v;
    else
      return;  // not a flex value: the declaration is dropped
  }
  if (basis.empty()) basis = {NumberToken(0, u"0%", ctPercentage)};
  make(factors.empty() ? one : factors[0], factors.size() < 2 ? one : factors[1], std::move(basis));
}

// --- Minify and Merge ----------------------------------------------------------

void TCSSSection::MinifySides(StringView Shorthand, const char16_t* const Sides[4]) {
  if (!ItembyName(Sides[0]) || ItembyName(Shorthand)) return;
  auto texts = [this](StringView Name) {
    std::vector<String> r;
    if (PCSSValue v = ItembyName(Name))
      for (const TCSSToken& t : v->Tokens) r.push_back(t.Name);
    return r;
  };
  const std::vector<String> top = texts(Sides[0]);
  for (int s = 1; s < 4; ++s)
    if (texts(Sides[s]) != top) return;
  for (int i = Values.Count() - 1; i >= 0; --i) {
    const StringView n = Values[i].Token.Name;
    if (SameText(n, Sides[1]) || SameText(n, Sides[2]) || SameText(n, Sides[3])) DeleteValue(i);
  }
  // The joined declaration is prepared again under its new name, so it
  // prints and compiles as the shorthand.
  for (int i = 0; i < Values.Count(); ++i)
    if (SameText(Values[i].Token.Name, Sides[0])) {
      TCSSValue& v = ReplaceValue(i);
      v.Token.Name = String(Shorthand);
      PrepareCSSValue(v);
      break;
    }
  Compile();
}

void TCSSSection::Minify() {
  static const char16_t* const Borders[4] = {u"border-top", u"border-right", u"border-bottom", u"border-left"};
  static const char16_t* const Paddings[4] = {u"padding-top", u"padding-right", u"padding-bottom",
                                              u"padding-left"};
  MinifySides(u"border", Borders);
  MinifySides(u"padding", Paddings);
}

void TCSSSection::Merge(TCSSSection* R) {
  if (!R || R == this) return;
  // R's declarations by name, so that the merge stays linear in the sizes
  // of both rules; R is recompiled once, not once per deleted declaration.
  std::unordered_map<String, std::vector<int>> byName;
  for (int j = 0; j < R->Values.Count(); ++j) byName[LowerCase(R->Values[j].Token.Name)].push_back(j);
  std::vector<bool> taken(static_cast<size_t>(R->Values.Count()), false);
  bool any = false;
  for (int i = Values.Count() - 1; i >= 0; --i) {
    auto it = byName.find(LowerCase(Values[i].Token.Name));
    if (it == byName.end()) continue;
    for (int j : it->second) {
      if (taken[static_cast<size_t>(j)]) continue;
      // The merged declaration is what the cascade would pick of the two:
      // the later one, unless only the earlier is important.
      const TCSSValue& theirs = R->Values[j];
      if (!Values[i].Important || theirs.Important) {
        TCSSValue& mine = ReplaceValue(i);
        mine.Tokens = theirs.Tokens;
        mine.Measure = theirs.Measure;
        mine.Measure2 = theirs.Measure2;
        mine.Inherit = theirs.Inherit;
        mine.Important = theirs.Important;
      }
      taken[static_cast<size_t>(j)] = true;
      any = true;
    }
  }
  if (any) {
    for (int j = 0; j < R->Values.Count(); ++j)
      if (taken[static_cast<size_t>(j)]) R->Retire(std::move(R->Values.Slot(j)));
    R->Values.Compact();
    R->Compile();
  }
  if (R->Values.Empty()) {
    Compile();
    return;
  }
  for (int j = 0; j < R->Values.Count(); ++j) AddValue(R->Values[j]);
  for (auto& v : R->Values.ExtractAll()) R->Retire(std::move(v));
  Compile();
}

}  // namespace ht
