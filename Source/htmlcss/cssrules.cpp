/*
 * Stores the declarations of CSS rules, prepares them for use and turns them back into text.
 * PrepareCSSValue takes a declaration as tokens, finds its property record, picks the procedure
 * that applies it and converts the value into a colour, keyword number or measure held in the
 * declaration itself. A TCSSSection owns its declarations in source order and sets replaced or
 * deleted ones aside instead of freeing them, so pointers to them stay valid. Compiled lists mix
 * pointers they own with borrowed ones, and a tag bit in the address tells the two apart.
 */
#include "htmlcss/cssrules.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "htmlcss/cssprops.h"
#include "htmlcss/cssselector.h"
#include "htutils/colors.h"
#include "htutils/lists.h"
#include "htutils/urlutils.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TCSSCalcValueObject, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSMediaSet, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TCSSSection, TObject)

const TListBuffers kRulesPoolBuffers = {
    [](std::size_t Size) { return NodePoolAllocate(Size, TPoolKind::Rules); },
    [](void* P) noexcept { NodePoolRelease(P); }};

// PrepareCSSValue copies these pointers into the declarations, so they must be set before it runs;
// a later change does not reach declarations already prepared.
TCSSApplyProcs CSSApplyProcs;
TCSSMediaSet* DefaultMediaSet = nullptr;

// The ids below are those the keep-list of PrepareCSSValue names by number.
static_assert(cspPosition == 6 && cspTransition == 11 && cspLineHeight == 19 && cspFont == 20 &&
              cspTextDecorationLine == 47 && cspTextDecoration == 48 && cspBorder == 54 &&
              cspFontSize == 94 && cspFontStyle == 95 && cspFontWeight == 96 &&
              cspBackground == 105 && cspTransitionDuration == 154);

// --- TCSSValues ----------------------------------------------------------------

PCSSValue TCSSValues::Add(TCSSValue&& V) {
  // The value has its own heap block, so the returned pointer survives growth of the list.
  FItems.push_back(std::make_unique<TCSSValue>(std::move(V)));
  return FItems.back().get();
}

// Index must be in range, as nothing is checked here. Later items move down by one.
std::unique_ptr<TCSSValue> TCSSValues::Extract(int Index) {
  auto it = FItems.begin() + Index;
  std::unique_ptr<TCSSValue> r = std::move(*it);
  FItems.erase(it);
  return r;
}

std::unique_ptr<TCSSValue> TCSSValues::ExtractLast() {
  std::unique_ptr<TCSSValue> r = std::move(FItems.back());
  FItems.pop_back();
  return r;
}

std::vector<std::unique_ptr<TCSSValue>> TCSSValues::ExtractAll() {
  std::vector<std::unique_ptr<TCSSValue>> r(std::make_move_iterator(FItems.begin()), std::make_move_iterator(FItems.end()));
  // Moving has left null pointers behind, which must not stay in the list.
  FItems.clear();
  return r;
}

// Closes the gaps left by null slots and keeps the order: a, null, b becomes a, b. The slots cut
// off at the end are null by then, so no value is destroyed.
void TCSSValues::Compact() {
  size_t w = 0;
  for (size_t r = 0; r < FItems.size(); ++r)
    if (FItems[r]) FItems[w++] = std::move(FItems[r]);
  FItems.resize(w);
}

// --- TCSSCompiledValues ---------------------------------------------------------

static_assert(alignof(TCSSValue) > 1);

// Frees the tagged entries; the others belong to someone else. The tag fits into the lowest
// address bit because a TCSSValue has an alignment above 1.
TCSSCompiledValues::~TCSSCompiledValues() {
  for (uintptr_t p : FItems)
    if (p & kOwned) delete reinterpret_cast<PCSSValue>(p & ~kOwned);
}

PCSSValue TCSSCompiledValues::Add(TCSSValue&& V) {
  auto p = std::make_unique<TCSSValue>(std::move(V));
  // The unique_ptr keeps the value until it is in the list, so nothing leaks if push_back throws.
  FItems.push_back(reinterpret_cast<uintptr_t>(p.get()) | kOwned);
  return p.release();
}

// Passes on the owned values in their order and forgets the borrowed ones. Clearing the list keeps
// the destructor from freeing them a second time.
std::vector<std::unique_ptr<TCSSValue>> TCSSCompiledValues::ExtractOwned() {
  std::vector<std::unique_ptr<TCSSValue>> r;
  for (uintptr_t p : FItems)
    if (p & kOwned) r.emplace_back(reinterpret_cast<PCSSValue>(p & ~kOwned));
  FItems.clear();
  return r;
}

// --- TCSSValue -------------------------------------------------------------------

void TCSSDeclName::OwnLower(StringView S) {
  // Frees the old buffer before S is read, so S must not be a view of this name's own text.
  Release();
  if (S.empty()) return;
  Char* p = TRulesAllocator<Char>().allocate(S.size());
  std::transform(S.begin(), S.end(), p, AsciiLower);
  FData = p;
  FSize = static_cast<uint32_t>(S.size());
  FOwned = true;
}

// A borrowed name has to point at Token, the text given for the copy, and not at the text O
// borrows from, which may go away earlier.
void TCSSDeclName::CopyFrom(const TCSSDeclName& O, const TCSSText& Token) {
  if (O.FOwned)
    OwnLower(O.View());
  else if (O.FSize == 0)
    Release();
  else
    Borrow(Token);
}

// An owned buffer changes hands. A borrowed name is pointed at Token instead, so Token must
// already hold the text when this is called.
void TCSSDeclName::MoveFrom(TCSSDeclName& O, const TCSSText& Token) noexcept {
  Release();
  if (O.FOwned) {
    FData = std::exchange(O.FData, u"");
    FSize = std::exchange(O.FSize, 0);
    FOwned = std::exchange(O.FOwned, false);
    return;
  }
  if (O.FSize != 0) Borrow(Token);
  O.Release();
}

void TCSSDeclName::Release() noexcept {
  // FSize must still be the allocated count. Owned text has no terminating zero, so it is read by
  // its size.
  if (FOwned) TRulesAllocator<Char>().deallocate(const_cast<Char*>(FData), FSize);
  FData = u"";
  FSize = 0;
  FOwned = false;
}

String TCSSValue::AsString() const {
  String r = Name + u":";
  bool quote = false;
  // One space token, or one token with a space in its name, puts quotes around the whole value: a
  // single token "a b" under the name content gives content:'a b';
  if (!Tokens.empty() && Tokens[0].CType != ctURI)
    for (const TCSSToken& t : Tokens)
      if (t.CType == ctSpace || t.Name.find(u' ') != String::npos) {
        quote = true;
        break;
      }
  String v;
  for (size_t i = 0; i < Tokens.size(); ++i) {
    const TCSSToken& t = Tokens[i];
    switch (t.CType) {
      case ctBlockStart:
      case ctBlockEnd:
      case ctColon:
      case ctSemicolon:
      case ctComma:
      case ctOpenPar:
      case ctClosePar:
      case ctOpenBr:
      case ctCloseBr:
        v += t.Name;
        break;
      case ctHash:
        v += u" #" + t.Name;
        break;
      case ctURI:
        v += u"url('" + t.Name + u"')";
        break;
      case ctSpace:
        v += u' ';
        break;
      default:
        if (i > 0) v += u' ';
        v += t.Name;
        break;
    }
  }
  if (quote) v = u"'" + v + u"'";
  if (Important) return r + v + u"!important;";
  return r + TrimRight(v) + u";";
}

uint32_t TCSSValue::ValueHash() const {
  // XOR ignores the order of the tokens, and two with the same name cancel out, so equal hashes do
  // not prove equal values.
  uint32_t h = 0;
  for (const TCSSToken& t : Tokens) h ^= StrCRC32(t.Name.c_str());
  return h;
}

// --- preparing a declaration ---------------------------------------------------------

namespace {

// Properties whose declarations keep the default procedure; all others are
// read by id only.
bool KeepsDefaultProc(int Id) {
  // The numbers are ordinals of TCSSProperty, and the static_assert above pins just some of them.
  // After a change to the order of that enumeration the whole list must be checked.
  switch (Id) {
    case 6: case 11: case 47: case 48: case 95:
    case 106: case 107: case 108: case 109: case 110: case 112: case 114:
    case 119: case 120: case 121: case 122: case 123: case 124: case 125: case 126:
    case 128: case 129: case 130: case 132:
    case 134: case 135: case 136: case 137: case 138: case 139: case 140: case 142: case 144:
    case 147: case 148: case 149: case 150: case 151: case 152: case 153: case 154:
      return true;
    default:
      return false;
  }
}

// The font-style bits of a text-decoration value: underline 4, line-through 8.
uint32_t DecorationBits(const TCSSTokens& Tokens) {
  auto bit = [](const TCSSToken& T) -> uint32_t {
    if (SameText(T.Name, u"underline")) return 4;
    if (SameText(T.Name, u"line-through")) return 8;
    return 0;
  };
  if (Tokens.size() == 1) return bit(Tokens[0]);
  // Two tokens count if both are known and differ: "underline line-through" gives 4 + 8 = 12,
  // "underline underline" gives 0.
  if (Tokens.size() == 2) {
    uint32_t a = bit(Tokens[0]), b = bit(Tokens[1]);
    if (a && b && a != b) return 12;
  }
  return 0;
}

}  // namespace

bool PrepareCSSValue(TCSSValue& V) { return PrepareCSSValue(V, nullptr); }

// False means that a colour could not be read or that font-weight has an unknown keyword. Known,
// if given, must be the record for this declaration's name. Token.Color of the first token is
// shared: depending on the property it ends up holding a colour, a keyword number or decoration
// bits.
bool PrepareCSSValue(TCSSValue& V, const TCSSPropRec* Known) {
  // Names are mostly written in lower case already: then a plain copy.
  const StringView written = V.Token.Name;
  if (std::any_of(written.begin(), written.end(), [](Char C) { return C >= u'A' && C <= u'Z'; }))
    V.Name.OwnLower(written);
  else
    V.Name.Borrow(V.Token.Name);
  V.ApplyProc = nullptr;
  // The code below relies on a first character and a first token.
  if (V.Name.empty() || V.Tokens.empty()) return true;

  // A property found by name has exactly that name, so its id tells the
  // names that need their own procedure; without a table (before
  // start-up) the name does.
  V.Prop = Known ? const_cast<TCSSPropRec*>(Known) : CSSPropertyByName(V.Name);
  auto named = [&V](TCSSProperty Id, const char16_t* Name) {
    return V.Prop ? V.Prop->ID == Id : V.Name == Name;
  };
  V.ApplyProc = CSSApplyProcs.Default;
  if (named(cspBackground, u"background"))
    V.ApplyProc = CSSApplyProcs.Background;
  else if (named(cspDisplay, u"display"))
    V.ApplyProc = CSSApplyProcs.Display;
  else if (named(cspFontWeight, u"font-weight"))
    V.ApplyProc = CSSApplyProcs.FontWeight;
  else if (named(cspWhiteSpace, u"white-space"))
    V.ApplyProc = CSSApplyProcs.WhiteSpace;

  for (TCSSToken& t : V.Tokens)
    if (t.CType == ctHash && t.Color == 0) {
      // "#" and the text, on the stack for the usual short hash.
      Char buf[16];
      uint32_t c;
      // Up to 15 characters fit, since "#" takes the first of the 16 places.
      if (t.Name.size() < std::size(buf)) {
        buf[0] = u'#';
        std::copy(t.Name.begin(), t.Name.end(), buf + 1);
        c = ParseHtmlColor(StringView(buf, t.Name.size() + 1));
      } else {
        c = ParseHtmlColor(u"#" + t.Name);
      }
      if (c != clInvalid) t.Color = c;
    }

  TCSSToken& first = V.Tokens[0];
  if (named(cspTextDecoration, u"text-decoration") || named(cspTextDecorationLine, u"text-decoration-line"))
    first.Color = DecorationBits(V.Tokens);

  V.Prefixed = V.Name[0] == u'-';
  V.Inherit = SameText(first.Name, u"inherit");

  if (!V.Prop) return true;  // no property table
  const int id = V.Prop->ID;
  // Just the default procedure is dropped: background is missing from the list and still keeps its
  // own.
  if (V.ApplyProc == CSSApplyProcs.Default && !KeepsDefaultProc(id)) V.ApplyProc = nullptr;
  // "unset" inherits what is inherited; elsewhere it reads as "initial".
  if (V.Prop->Inherited && first.CType == ctIdent && SameText(first.Name, u"unset")) V.Inherit = true;

  // Returns before the conversions, so an inherited length leaves Measure undecoded.
  if (V.Inherit) {
    first.Color = CSSInheritKeyword;
    return true;
  }
  switch (V.Prop->PropType) {
    case cptColor: {
      TCSSTokenSequence ts;
      ts.Init(&V.Tokens);
      uint32_t c = first.Color;
      if (!ts.ReadColor(c)) return false;
      // Names cache their own colour (and the system colour flag) in the
      // token; an rgb() value is stored in its function token here.
      if (first.CType == ctFunction) first.Color = c;
      return true;
    }
    case cptEnum: {
      if (!V.Prop->EnumType) {
        first.Color = 0;
        return true;
      }
      // A length or a percentage of vertical-align keeps its number (which
      // shares the keyword's field).
      if (id == cspVerticalAlign && (first.CType == ctDimension || first.CType == ctPercentage)) return true;
      int k = V.Prop->KeywordValue(first.Name);
      first.Color = static_cast<uint32_t>(k);
      // Other properties keep an unknown keyword as 999 and are accepted.
      return !(k == CSSUnknownKeyword && id == cspFontWeight);
    }
    case cptLength: {
      TCSSTokenSequence ts;
      if (first.CType == ctFunction && SameText(first.Name, u"calc") && V.Section) {
        // Measure may point at the calc() tokens, so they are copied into the section, which
        // outlives changes to V.Tokens. This needs V.Section, which AddValue sets.
        TCSSCalcValueObject* calc = V.Section->AddCalcValue(V.Tokens);
        ts.Init(&calc->Tokens);
        V.Measure.Decode(ts);
      } else {
        ts.Init(&V.Tokens);
        V.Measure.Decode(ts);
        // A calc() value without a rule to keep its tokens has no stable
        // token array to point at.
        V.Measure.Calc = nullptr;
      }
      // In "10px/20px" the slash is token 1 and the second measure starts at token 2.
      if (V.Tokens.size() > 1 && V.Tokens[1].CType == ctSlash) {
        TCSSTokenSequence ts2;
        ts2.Init(&V.Tokens);
        ts2.Next(2);
        V.Measure2.Decode(ts2);  // keeps no calc() tokens
      } else {
        V.Measure2.Flags = {mfInitial};
      }
      // A bare number such as 1.5 is kept without a unit.
      if (id == cspLineHeight && first.CType != ctPercentage && first.CType != ctDimension)
        V.Measure.FMUnit = muNone;
      if (id == cspFontSize && SameText(first.Name, u"medium")) {
        V.Measure.SetValue(18);
        V.Measure.FMUnit = muPX;
      }
      return true;
    }
    default:
      return true;
  }
}

// --- TCSSMediaSet ------------------------------------------------------------------

String TCSSMediaSet::AsString() const {
  String r = u"@media ";
  for (const TCSSToken& t : Tokens) r += t.Name;
  return r;
}

// Limits are inclusive, and a maximum of 0 means no limit: with MaxWidth 480 a width of 480 passes
// and 481 fails. A device width of 0 is taken to be Width.
bool TCSSMediaSet::Test(TCSSMedia M, int Width, int DeviceWidth) const {
  const bool medium = Media == TCSSMediaTypes{cmAll} || Media.Contains(M);
  if (!HasSizeConditions || !medium) return medium;
  if (Width < MinWidth) return false;
  if (MaxWidth > 0 && MaxWidth < Width) return false;
  if (DeviceWidth == 0) DeviceWidth = Width;
  return DeviceWidth >= MinDeviceWidth && (MaxDeviceWidth == 0 || MaxDeviceWidth >= DeviceWidth);
}

// --- TCSSSection: storage, lookups and text ---------------------------------------------

TCSSSection::TCSSSection(bool FOwnsSelectors) : Selectors(new TCSSSelectors(FOwnsSelectors)) {}

TCSSSection::~TCSSSection() {
  delete std::exchange(Selectors, nullptr);
  delete std::exchange(FCalcValues, nullptr);
}

void TCSSSection::AddSelector(TCSSSelector* S) {
  S->Section = this;
  Selectors->Add(S);
}

PCSSValue TCSSSection::AddValue(const TCSSValue& V) {
  PCSSValue p = Values.Add(V);
  p->Section = this;
  return p;
}

// Keeps the value alive in FRetired for whoever still holds a pointer to it.
void TCSSSection::Retire(std::unique_ptr<TCSSValue> V) {
  if (V) FRetired.push_back(std::move(V));
}

// Compile comes last, so that it works from the list without the removed value.
void TCSSSection::DeleteValue(int Index) {
  if (Index < 0 || Index >= Values.Count()) ListIndexError(Index);
  Retire(Values.Extract(Index));
  Compile();
}

// Gives the caller a fresh copy to change, while holders of the old pointer go on seeing the old
// value. Unlike DeleteValue it does not call Compile.
TCSSValue& TCSSSection::ReplaceValue(int Index) {
  if (Index < 0 || Index >= Values.Count()) ListIndexError(Index);
  std::unique_ptr<TCSSValue>& slot = Values.Slot(Index);
  auto copy = std::make_unique<TCSSValue>(*slot);
  Retire(std::exchange(slot, std::move(copy)));
  return *slot;
}

// The section owns the returned object, so its tokens stay in place as long as the section exists.
TCSSCalcValueObject* TCSSSection::AddCalcValue(const TCSSTokens& Tokens) {
  if (!FCalcValues) FCalcValues = new THtObjectList(true);
  auto* o = new TCSSCalcValueObject;
  o->Tokens = Tokens;
  FCalcValues->Add(o);
  return o;
}

// Compares the name as written, ignoring case, and returns the first match if there are several.
PCSSValue TCSSSection::ItembyName(StringView Name) const {
  for (int i = 0; i < Values.Count(); ++i)
    if (SameText(Values[i].Token.Name, Name)) return Values.Item(i);
  return nullptr;
}

TCSSTokens TCSSSection::ValuebyName(StringView Name) const {
  PCSSValue v = ItembyName(Name);
  return v ? v->Tokens : TCSSTokens();
}

TCSSTokens TCSSSection::CompiledValuebyName(StringView Name) const {
  for (int i = 0; i < CompiledValues.Count(); ++i)
    if (SameText(CompiledValues[i].Token.Name, Name)) return CompiledValues[i].Tokens;
  return {};
}

String TCSSSection::AsString() const {
  String r;
  for (int i = 0; i < Selectors->Count(); ++i) {
    if (i > 0) r += u", ";
    r += Selectors->Items(i)->AsString();
  }
  r += u"\r\n{";
  for (int i = 0; i < Values.Count(); ++i) r += u"  " + Values[i].AsString() + u"\r\n";
  r += u"}";
  return r;
}

// Gives the declarations without selectors or braces, as in "color:red;float:left;".
String TCSSSection::AsInlineString() const {
  String r;
  for (int i = 0; i < Values.Count(); ++i) r += Values[i].AsString();
  return Trim(r);
}

}  // namespace ht
