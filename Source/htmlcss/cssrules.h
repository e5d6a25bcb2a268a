// Rules: TCSSSection holds one rule's selectors, its declarations as written
// (Values) and the declarations the cascade uses (CompiledValues, every
// shorthand expanded into its longhands). TCSSValue is one prepared
// declaration; TCSSMediaSet the media query a rule inside @media refers to.
//
// The cascade and the computed style keep pointers to declarations, so a
// declaration never moves while its rule lives: the arrays hold their
// declarations by pointer, and declarations that a change or a recompile
// takes out are kept by the rule until it is freed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htmlcss/csstokenizer.h"
#include "htmlcss/measure.h"
#include "htmlpars/nodepool.h"

namespace ht {

class TCSSPropRec;
class TCSSSection;
class TCSSSelector;
class TCSSSelectors;
class TCSSStyleSheet;
class THtObjectList;
class TBaseElementStyle;
struct TCSSValue;

using PCSSValue = TCSSValue*;

HT_ENUM(TCSSMedia, uint8_t, cmAll, cmAural, cmBraille, cmHandheld, cmPrint, cmProjection, cmScreen,
        cmTV, cmUnknown)
using TCSSMediaTypes = TSet<TCSSMedia, 16>;

// How the computed style applies a declaration.
using TCSSApplyProc = void (*)(TBaseElementStyle* Style, TCSSValue* Value, TCSSTokenSequence& TS);

// The procedures preparing gives declarations; the computed style fills
// them at start-up (all nil until then).
struct TCSSApplyProcs {
  TCSSApplyProc Default = nullptr;
  TCSSApplyProc Background = nullptr;
  TCSSApplyProc Display = nullptr;
  TCSSApplyProc FontWeight = nullptr;
  TCSSApplyProc WhiteSpace = nullptr;
};
extern TCSSApplyProcs CSSApplyProcs;

// A declaration's property name, ASCII lower-cased. The name token is
// mostly written in lower case already: the name then reads the token's
// text instead of keeping a copy (such copies were a tenth of a sheet's
// memory). Only its declaration sets it (PrepareCSSValue); it reads as a
// StringView, or as a String where one is expected (a copy).
class TCSSDeclName {
 public:
  TCSSDeclName() = default;
  TCSSDeclName(const TCSSDeclName&) = delete;
  TCSSDeclName& operator=(const TCSSDeclName&) = delete;
  ~TCSSDeclName() { Release(); }

  StringView View() const noexcept { return StringView(FData, FSize); }
  operator StringView() const noexcept { return View(); }
  operator String() const { return String(View()); }
  operator TCSSText() const { return TCSSText(View()); }
  bool empty() const noexcept { return FSize == 0; }
  std::size_t size() const noexcept { return FSize; }
  const Char* data() const noexcept { return FData; }
  const Char* begin() const noexcept { return FData; }
  const Char* end() const noexcept { return FData + FSize; }
  Char operator[](std::size_t I) const noexcept { return FData[I]; }

  friend bool operator==(const TCSSDeclName& A, StringView B) noexcept { return A.View() == B; }
  friend bool operator==(const TCSSDeclName& A, const String& B) noexcept { return A.View() == StringView(B); }
  friend bool operator==(const TCSSDeclName& A, const TCSSText& B) noexcept { return A.View() == B.View(); }
  friend bool operator==(const TCSSDeclName& A, const Char* B) noexcept { return A.View() == StringView(B); }
  friend String operator+(const TCSSDeclName& A, const String& B) { return String(A.View()) + B; }
  friend String operator+(const String& A, const TCSSDeclName& B) { return A + String(B.View()); }
  friend String operator+(const TCSSDeclName& A, const Char* B) { return String(A.View()) + B; }
  friend String operator+(const Char* A, const TCSSDeclName& B) { return A + String(B.View()); }

 private:
  friend struct TCSSValue;
  friend bool PrepareCSSValue(TCSSValue& V, const TCSSPropRec* Known);
  // Reads T's text (which must stay unchanged while this name reads it).
  void Borrow(const TCSSText& T) noexcept {
    Release();
    FData = T.data();
    FSize = static_cast<uint32_t>(T.size());
  }
  // Keeps a copy of S, lower-cased.
  void OwnLower(StringView S);
  // Takes O's text: a copy of O's own, or (Token being the holder's name
  // token, already copied or moved from O's holder) that token's text.
  void CopyFrom(const TCSSDeclName& O, const TCSSText& Token);
  // The same, taking O's own text over; O is left empty.
  void MoveFrom(TCSSDeclName& O, const TCSSText& Token) noexcept;
  void Release() noexcept;

  const Char* FData = u"";
  uint32_t FSize = 0;
  bool FOwned = false;
};

// The fields of a declaration but its name (copied and moved as they are).
struct TCSSValueFields {
  TCSSPropRec* Prop = nullptr;   // table entry; the "unknown" entry for unknown names
  TCSSToken Token;               // the property-name token as written
  TCSSTokens Tokens;             // value tokens without white space and comments
  bool Important = false;
  bool Prefixed = false;         // Name starts with "-"
  bool Inherit = false;          // the first value token is "inherit"
  TCSSApplyProc ApplyProc = nullptr;
  TCSSMeasure Measure;           // first value as a length
  TCSSPlainMeasure Measure2;     // the value after "/"
  TCSSSection* Section = nullptr;
};

// One prepared declaration.
struct TCSSValue : TCSSValueFields {
  HT_POOLED_ALLOCATION_OF(TPoolKind::Rules)
  TCSSValue() = default;
  // A name that reads the name token reads the new declaration's own token.
  TCSSValue(const TCSSValue& O) : TCSSValueFields(O) { Name.CopyFrom(O.Name, Token.Name); }
  TCSSValue(TCSSValue&& O) noexcept : TCSSValueFields(std::move(O)) { Name.MoveFrom(O.Name, Token.Name); }
  TCSSValue& operator=(const TCSSValue& O) {
    if (this == &O) return *this;
    TCSSValueFields::operator=(O);
    Name.CopyFrom(O.Name, Token.Name);
    return *this;
  }
  TCSSValue& operator=(TCSSValue&& O) noexcept {
    if (this == &O) return *this;
    TCSSValueFields::operator=(std::move(O));
    Name.MoveFrom(O.Name, Token.Name);
    return *this;
  }

  TCSSDeclName Name;  // property name, ASCII lower-cased

  // "name:value;" (or "name:value!important;").
  String AsString() const;
  // XOR of the CRC32 of every token's text.
  uint32_t ValueHash() const;
};

// Prepares V for the cascade (name, procedure, colours, keyword values,
// lengths). False when the value is unusable for its property; V must then
// be dropped.
bool PrepareCSSValue(TCSSValue& V);
// The same for a declaration named as Known, a record of the property
// table (nil: looked up by name).
bool PrepareCSSValue(TCSSValue& V, const TCSSPropRec* Known);

// An array of declarations whose elements keep their addresses.
class TCSSValues {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  TCSSValue& operator[](int Index) { return *FItems[static_cast<size_t>(Index)]; }
  const TCSSValue& operator[](int Index) const { return *FItems[static_cast<size_t>(Index)]; }
  PCSSValue Item(int Index) const { return FItems[static_cast<size_t>(Index)].get(); }
  // Appends V and returns the stored declaration.
  PCSSValue Add(TCSSValue&& V);
  PCSSValue Add(const TCSSValue& V) { return Add(TCSSValue(V)); }
  void Reserve(int N) { FItems.reserve(static_cast<size_t>(N)); }
  // Takes the declaration at Index out (later ones move up).
  std::unique_ptr<TCSSValue> Extract(int Index);
  std::unique_ptr<TCSSValue> ExtractLast();
  // Takes every declaration out, in order.
  std::vector<std::unique_ptr<TCSSValue>> ExtractAll();

  // Parser side: a slot emptied in place (Compact closes the gaps).
  std::unique_ptr<TCSSValue>& Slot(int Index) { return FItems[static_cast<size_t>(Index)]; }
  void Compact();

 private:
  TRulesVector<std::unique_ptr<TCSSValue>> FItems;
};

// The declarations the cascade uses. A declaration that compiles to itself
// (a longhand as written) is listed, not copied: the rule's own declaration
// stands here too, so a rule keeps one copy of it. The longhands expanded
// from shorthands belong to this list.
class TCSSCompiledValues {
 public:
  TCSSCompiledValues() = default;
  TCSSCompiledValues(const TCSSCompiledValues&) = delete;
  TCSSCompiledValues& operator=(const TCSSCompiledValues&) = delete;
  ~TCSSCompiledValues();

  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  TCSSValue& operator[](int Index) { return *Item(Index); }
  const TCSSValue& operator[](int Index) const { return *Item(Index); }
  PCSSValue Item(int Index) const {
    return reinterpret_cast<PCSSValue>(FItems[static_cast<size_t>(Index)] & ~kOwned);
  }
  void Reserve(int N) { FItems.reserve(static_cast<size_t>(N)); }
  // Appends V, owned by the list, and returns the stored declaration.
  PCSSValue Add(TCSSValue&& V);
  PCSSValue Add(const TCSSValue& V) { return Add(TCSSValue(V)); }
  // Lists V, which its rule's Values keep.
  void AddShared(PCSSValue V) { FItems.push_back(reinterpret_cast<uintptr_t>(V)); }
  // Empties the list and returns the declarations it owned, in order.
  std::vector<std::unique_ptr<TCSSValue>> ExtractOwned();

 private:
  // Each item is a declaration's address; the low bit marks one the list
  // owns (declarations are pointer-aligned).
  static constexpr uintptr_t kOwned = 1;
  TRulesVector<uintptr_t> FItems;
};

// One calc() value's tokens ("calc", "(", the expression ...), kept by the
// rule so that the measures pointing at them stay valid.
class TCSSCalcValueObject : public TObject {
  HT_SIMPLE_CLASS(TCSSCalcValueObject)
 public:
  TCSSTokens Tokens;
};

class TCSSMediaSet : public TObject {
  HT_SIMPLE_CLASS(TCSSMediaSet)
 public:
  // "@media " + the query's token texts.
  String AsString() const;
  // Whether the rules of the set apply to medium M at a viewport width
  // (DeviceWidth 0: the same as Width).
  bool Test(TCSSMedia M, int Width, int DeviceWidth) const;

  TCSSMediaTypes Media;
  int MinWidth = 0;
  int MaxWidth = 0;
  int MinDeviceWidth = 0;
  int MaxDeviceWidth = 0;
  bool HasSizeConditions = false;
  bool Disabled = false;
  TCSSTokens Tokens;
};

// The media set of rules outside @media; made at the unit's start-up.
extern TCSSMediaSet* DefaultMediaSet;

class TCSSSection : public TObject {
  HT_SIMPLE_CLASS(TCSSSection)
 public:
  HT_POOLED_ALLOCATION_OF(TPoolKind::Rules)
  explicit TCSSSection(bool FOwnsSelectors = true);
  TCSSSection(const TCSSSection&) = delete;
  TCSSSection& operator=(const TCSSSection&) = delete;
  ~TCSSSection() override;

  void AddSelector(TCSSSelector* S);
  // Appends a copy of V (Section := this); nothing is prepared or compiled.
  PCSSValue AddValue(const TCSSValue& V);
  // Removes Values[Index] and recompiles.
  void DeleteValue(int Index);
  // Replaces Values[Index] with a copy of it to edit: the compiled list and
  // cascades may hold the original, which is retired unchanged. Recompile
  // after the edit.
  TCSSValue& ReplaceValue(int Index);
  // The tokens of the first declaration named Name (ASCII case ignored).
  TCSSTokens ValuebyName(StringView Name) const;
  PCSSValue ItembyName(StringView Name) const;
  TCSSTokens CompiledValuebyName(StringView Name) const;

  // Rebuilds CompiledValues: prefixed and unknown declarations left out,
  // shorthands expanded.
  void Compile();
  // Joins equal side declarations of borders and paddings (printing aid).
  void Minify();
  String AsString() const;
  String AsInlineString() const;
  // Takes R's declarations into this rule: equal names give their tokens
  // and measures to this rule's declarations, the others are appended.
  void Merge(TCSSSection* R);

  // Keeps a declaration taken out of Values or CompiledValues until the
  // rule is freed, as cascades may still point at it.
  void Retire(std::unique_ptr<TCSSValue> V);
  // A new owned calc() token copy.
  TCSSCalcValueObject* AddCalcValue(const TCSSTokens& Tokens);

  THtObjectList* FCalcValues = nullptr;  // owned, created on demand
  TCSSSelectors* Selectors = nullptr;
  TCSSValues Values;
  TCSSCompiledValues CompiledValues;
  int BlockStartPos = 0;
  int BlockEndPos = 0;
  bool Custom = false;
  bool FontFace = false;
  TCSSMediaSet* MediaSet = nullptr;  // not owned
  // The sheet whose rule list holds this rule (nil for the others).
  const TCSSStyleSheet* Sheet = nullptr;
  String URL;

 private:
  // Appends a new declaration of the longhand named PartName with the
  // given tokens, prepared; dropped when unusable.
  void MakeValue(const TCSSValue& Source, const TCSSPropRec* Part, TCSSTokens Tokens);
  void MakeValue(const TCSSValue& Source, StringView PartName, TCSSTokens Tokens,
                 const TCSSPropRec* Part = nullptr);
  void CopyValue(const TCSSValue& V);
  void ExpandFont(const TCSSValue& V);
  void ExpandBorder(const TCSSValue& V);
  void ExpandBackground(const TCSSValue& V);
  void ExpandTextDecoration(const TCSSValue& V);
  void ExpandFlex(const TCSSValue& V);
  void ExpandGeneric(const TCSSValue& V);
  void MinifySides(StringView Shorthand, const char16_t* const Sides[4]);

  std::vector<std::unique_ptr<TCSSValue>> FRetired;
};

}  // namespace ht
