// Printing a style sheet, the class and id lists of its selectors, inline
// additions and the conversion of its colours for a dark theme.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "htmlcss/cssprops.h"
#include "htmlcss/stylesheet.h"
#include "htutils/colors.h"
#include "htutils/faststring.h"
#include "htutils/faststringlist.h"

namespace ht {

// Consecutive sections that hold the same MediaSet pointer share one media block, and the sheet's
// order is kept. Sections with media A, A, none, A therefore print as a block with two rules, a
// bare rule, then a second block for A. Sets are compared by address, so two equal sets in
// separate objects get a block each.
String TCSSStyleSheet::AsString() const {
  TFastString fs;
  const TCSSMediaSet* prev = nullptr;
  bool open = false;
  for (int i = 0; i < fSections->Count(); ++i) {
    const TCSSSection* r = Section(i);
    if (i == 0 || r->MediaSet != prev) {
      if (open) {
        fs.Add(u"}\r\n");
        open = false;
      }
      // A media set without tokens prints no wrapper, so its sections stand at the top level like
      // those that have none.
      if (r->MediaSet && !r->MediaSet->Tokens.empty()) {
        fs.Add(r->MediaSet->AsString());
        fs.Add(u"{\r\n");
        open = true;
      }
      prev = r->MediaSet;
    }
    fs.Add(r->AsString());
    fs.Add(u"\r\n");
  }
  // The loop closes a block only when a later section has another set, so the last one is closed
  // here.
  if (open) fs.Add(u"}\r\n");
  return fs.AsString();
}

// Joins the inline text of the sections reachable through the maps of Main; those of Before and
// After are left out. The order is that of the maps and their buckets, not that of the sheet.
String TCSSStyleSheet::AsInlineString() const {
  std::unordered_set<const TCSSSection*> seen;
  String r;
  auto visit = [&](const TCSSStyleMap* m) {
    if (!m) return;
    for (int i = 0; i < m->BucketCount(); ++i) {
      const TCSSSelectors* b = m->BucketAt(i);
      for (int j = 0; j < b->Count(); ++j) {
        const TCSSSection* s = b->Items(j)->Section;
        // A section can be reached through several selectors. One found in both TagMap and
        // ClassMap is written once, at its TagMap place.
        if (s && seen.insert(s).second) r += s->AsInlineString();
      }
    }
  };
  visit(Main->TagMap);
  visit(Main->IdMap);
  visit(Main->PseudoMap);
  visit(Main->ClassMap);
  visit(Main->AttrMap);
  return Trim(r);
}

void TCSSStyleSheet::Minify() {
  for (int i = 0; i < fSections->Count(); ++i) Section(i)->Minify();
}

void TCSSStyleSheet::GetAllClasses(TStringList* L) const {
  for (const TCSSStyleMaps* m : {Main, Before, After})
    if (m) m->GetAllClasses(L);
}

void TCSSStyleSheet::GetAllIds(TStringList* L) const {
  for (const TCSSStyleMaps* m : {Main, Before, After})
    if (m) m->GetAllIds(L);
}

// Adds one declaration to the first section. Nothing happens when the sheet has no section, the
// property is unknown, the value holds only spaces and comments, or PrepareCSSValue refuses it.
// Only the first significant token is stored: "1px solid" adds just 1px.
void TCSSStyleSheet::AddInlineValue(StringView PropName, StringView PropValue) {
  if (fSections->Count() == 0) return;
  const String name = LowerCase(PropName);
  if (!FindCSSProperty(name)) return;
  TCSSTokenizer tz{String(PropValue), true};
  TCSSToken first;
  bool found = false;
  while (true) {
    // The token is looked at before the result is tested, so one delivered by the call that
    // returns false still counts.
    bool more = tz.NextToken();
    if (tz.Eof) break;
    if (tz.Token.CType != ctSpace && tz.Token.CType != ctComment) {
      first = tz.Token;
      found = true;
      break;
    }
    if (!more) break;
  }
  if (!found) return;
  TCSSSection* r = Section(0);
  TCSSValue v;
  v.Token.CType = ctIdent;
  // The declaration keeps the caller's spelling; the lower-case copy serves the lookup only.
  v.Token.Name = String(PropName);
  v.Tokens.push_back(first);
  v.Section = r;
  if (!PrepareCSSValue(v)) return;
  r->AddValue(v);
  r->Compile();
}

// --- dark conversion -------------------------------------------------------------------------

namespace {

// Hue is a fraction of the colour circle: 0 is red, 1/3 green, 2/3 blue. A grey has H and S 0.
struct THSL {
  double H, S, L;  // 0..1
};

// Red is read from bits 16 to 23, green and blue below it, and the alpha byte is ignored. For
// 0x336699 the channels are 0.2, 0.4 and 0.6, which gives L 0.4, S 0.4 / 0.8 = 0.5 and H 3.5 / 6 =
// 0.583.
THSL ToHSL(uint32_t C) {
  const double r = ((C >> 16) & 0xFF) / 255.0, g = ((C >> 8) & 0xFF) / 255.0, b = (C & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  THSL o{0, 0, (mx + mn) / 2};
  const double d = mx - mn;
  // Greys leave here, black and white included; the divisions below would otherwise be by zero.
  if (d == 0) return o;
  o.S = o.L > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  if (mx == r)
    o.H = (g - b) / d + (g < b ? 6 : 0);
  else if (mx == g)
    o.H = (b - r) / d + 2;
  else
    o.H = (r - g) / d + 4;
  o.H /= 6;
  return o;
}

// Gives one channel for the hue t, which the caller shifts by a third for red and blue and which
// is wrapped back into 0..1 first. The channel climbs from p to q in the first sixth, stays at q
// up to one half, falls back to p by two thirds and remains there.
double HueToRGB(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// Inverse of ToHSL; only the top byte of Alpha is used, so callers can pass the whole original
// colour. H 0.583, S 0.5, L 0.4 gives q 0.6 and p 0.2, hence channels 0.2, 0.4 and 0.6, which is
// 0x336699 again.
uint32_t FromHSL(const THSL& X, uint32_t Alpha) {
  double r, g, b;
  if (X.S == 0) {
    r = g = b = X.L;
  } else {
    const double q = X.L < 0.5 ? X.L * (1 + X.S) : X.L + X.S - X.L * X.S;
    const double p = 2 * X.L - q;
    r = HueToRGB(p, q, X.H + 1.0 / 3);
    g = HueToRGB(p, q, X.H);
    b = HueToRGB(p, q, X.H - 1.0 / 3);
  }
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return (Alpha & 0xFF000000u) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// Mirrors the lightness around 0.55 and holds it in 0.6..0.95. Black goes to 0.95, a lightness of
// 0.3 to 0.8, and white to 0.6. Saturation is capped at 0.7 and alpha is kept.
uint32_t DarkText(uint32_t C) {
  THSL x = ToHSL(C);
  x.L = std::min(0.95, std::max(0.6, std::min(1.0, 1.1 - x.L)));
  x.S = std::min(x.S, 0.7);
  return FromHSL(x, C);
}

// The colour of the token at Index, False when it names none.
bool TokenColor(TCSSTokens& Tokens, size_t Index, uint32_t& C) {
  TCSSToken& t = Tokens[Index];
  switch (t.CType) {
    case ctHash: {
      uint32_t c = ParseHtmlColor(u"#" + t.Name);
      if (c == clInvalid) return false;
      C = c;
      return true;
    }
    case ctIdent: {
      if (SameText(t.Name, u"inherit") || SameText(t.Name, u"none")) return false;
      uint32_t c = ParseHtmlColor(t.Name);
      if (c == clInvalid || c == clNone) return false;
      C = c;
      return true;
    }
    case ctFunction: {
      if (!(t.Name.size() >= 3 && SameText(StringView(t.Name).substr(0, 3), u"rgb"))) return false;
      // Read from a copy: the reader caches values in the tokens it walks.
      TCSSTokens copy(Tokens.begin() + static_cast<std::ptrdiff_t>(Index), Tokens.end());
      TCSSTokenSequence ts;
      ts.Init(&copy);
      uint32_t c = clInvalid;
      if (!ts.ReadColor(c) || c == clInvalid) return false;
      C = c;
      return true;
    }
    default:
      return false;
  }
}

// Replaces the tokens from Index on that made up the colour by one hash.
void SetHashToken(TCSSTokens& Tokens, size_t Index, uint32_t C) {
  // The token at Index itself is never erased, only those after it, so a function with its
  // arguments shrinks to one element and later tokens move down.
  TCSSToken& t = Tokens[Index];
  if (t.CType == ctFunction) {
    // rgb( ... ): the arguments and the closing parenthesis go with it.
    size_t e = Index + 1;
    while (e < Tokens.size() && Tokens[e].CType != ctClosePar) ++e;
    // Takes in the closing parenthesis. If the value ends without one, everything up to the end is
    // erased.
    if (e < Tokens.size()) ++e;
    Tokens.erase(Tokens.begin() + static_cast<std::ptrdiff_t>(Index) + 1,
                 Tokens.begin() + static_cast<std::ptrdiff_t>(e));
  }
  TCSSToken& h = Tokens[Index];
  h.CType = ctHash;
  h.Name = ColorToHex6(C);
  h.Color = C;
  h.Flags = 0;
}

// background-color: near-white becomes transparent, the rest is inverted
// in lightness.
void DarkBackground(TCSSTokens& Tokens, size_t Index) {
  uint32_t c;
  if (!TokenColor(Tokens, Index, c)) return;
  // A lightness of 0.8 becomes 0.2 and black becomes white; 0.9 would become 0.1 and is raised to
  // 0.15.
  THSL x = ToHSL(c);
  if (x.L > 0.9) {
    // Called just to drop the arguments, which would otherwise remain behind the word
    // "transparent". The hash it writes is overwritten below.
    if (Tokens[Index].CType == ctFunction) SetHashToken(Tokens, Index, 0);
    TCSSToken& t = Tokens[Index];
    t.CType = ctIdent;
    t.Name = u"transparent";
    t.Color = 0;
    t.Flags = 0;
    return;
  }
  x.L = std::max(1 - x.L, 0.15);
  SetHashToken(Tokens, Index, FromHSL(x, c));
}

bool IsTextColorProperty(StringView N) {
  return N == u"color" || N == u"border-color" || N == u"border-top-color" || N == u"border-right-color" ||
         N == u"border-bottom-color" || N == u"border-left-color";
}

}  // namespace

void TCSSStyleSheet::ConvertLighttoDark() {
  for (int i = 0; i < fSections->Count(); ++i) {
    TCSSSection* r = Section(i);
    bool changed = false;
    // A declaration is changed in a copy (ReplaceValue): cascades may hold
    // the original.
    for (int j = 0; j < r->Values.Count(); ++j) {
      // The branches below read the token at index 0 without a further check.
      if (r->Values[j].Tokens.empty()) continue;
      const String name = LowerCase(r->Values[j].Token.Name);
      if (IsTextColorProperty(name)) {
        uint32_t c;
        // The colour is tested on the original, so a declaration without one is not copied.
        if (TokenColor(r->Values[j].Tokens, 0, c)) {
          SetHashToken(r->ReplaceValue(j).Tokens, 0, DarkText(c));
          changed = true;
        }
      } else if (name == u"background-color") {
        DarkBackground(r->ReplaceValue(j).Tokens, 0);
        changed = true;
      } else if (name == u"background") {
        TCSSTokens& tokens = r->ReplaceValue(j).Tokens;
        if (tokens.size() > 1) {
          for (size_t k = 0; k < tokens.size(); ++k) {
            const TCSSToken& t = tokens[k];
            if (t.CType == ctHash) {
              DarkBackground(tokens, k);
            } else if (t.CType == ctIdent) {
              // A result of 0 counts as no colour, which leaves words such as no-repeat alone.
              uint32_t named = FindNamedColor(t.Name);
              if (named != 0) DarkBackground(tokens, k);
            }
          }
        } else if (!SameText(tokens[0].Name, u"none") && !SameText(tokens[0].Name, u"transparent")) {
          DarkBackground(tokens, 0);
        }
        changed = true;
      }
    }
    // The cascade reads the compiled declarations: they follow the change.
    if (changed) r->Compile();
  }
}

// The text is parsed into a sheet local to this call, so no other sheet is changed.
String TCSSStyleSheet::LighttoDark(const String& S) {
  TCSSStyleSheet sheet;
  sheet.Parse(S, CSSSpecificityWeight);
  sheet.ConvertLighttoDark();
  return sheet.AsString();
}

}  // namespace ht
