// Selectors: one TCSSSelector per compound (tag, id, classes, attribute
// tests, pseudo-classes, :not() parts), chained to the compound on its left
// by a combinator; the rightmost compound stands for the whole selector.
// Each compound chooses its node test once, when it is compiled, so matching
// during a cascade never looks at selector text again.
#pragma once

#include <cstdint>
#include <vector>

#include "base/enums.h"
#include "base/ustring.h"
#include "htmlcss/csstokenizer.h"
#include "htmlpars/nodepool.h"
#include "htutils/lists.h"

namespace ht {

class THtNode;
class TStyledHTMLNode;
class TCSSSection;
class TCSSSelector;

// The value names (without "pc", hyphens ignored, any case) are the keywords
// accepted after ":" or "::".
HT_ENUM(TCSSPseudoClass, uint8_t, pcNone, pcLink, pcHover, pcActive, pcVisited, pcFocus, pcBefore,
        pcAfter, pcFirstLetter, pcFirstChild, pcLastChild, pcOnlyChild, pcNthChild, pcNthOfType,
        pcFirstOfType, pcChecked, pcEmpty, pcTarget, pcValid, pcInvalid, pcSelection,
        pcOnlyOfType, pcMarker, pcFocusWithin, pcUnknown)

// The pseudo-classes a selector requires, or a node has (a 32-bit set).
using TCSSPseudo = TSet<TCSSPseudoClass, 32>;

// The pseudo-elements: never in a node's CurrentPC, passed as the pseudo
// argument of a test instead.
TCSSPseudo CSSPseudoElements();

// One class name, lower-cased, with its RSHash.
struct TCSSClassRec {
  String s;
  uint32_t hash = 0;
};
using TClassesArray = std::vector<TCSSClassRec>;
// The same for a selector's class (its text pooled with the sheet's rules).
struct TCSSSelectorClass {
  TCSSText s;
  uint32_t hash = 0;
};

// One attribute test. Operators: 0 exists / equals, 1 "^=", 2 "$=", 3 "*=",
// 4 "~=", 5 "|=", 6 "!=".
struct TCSSCondition {
  String Name;
  String Value;
  uint8_t Operator = 0;
};

// The list type of selectors: a rule's list owns its selectors; the index
// buckets of a style sheet are non-owning lists of the same type.
class TCSSSelectors : public THtObjectList {
  HT_CLASS(TCSSSelectors, THtObjectListClass)
 public:
  HT_POOLED_ALLOCATION_OF(TPoolKind::Rules)
  explicit TCSSSelectors(bool AOwnsObjects = true) : THtObjectList(AOwnsObjects, &kRulesPoolBuffers) {}
  TCSSSelector* Items(int Index) const;
  TCSSSelector* operator[](int Index) const { return Items(Index); }

  String Key;        // the bucket key of an index bucket
  int StartPos = 0;  // source span of a rule's selector text
  int EndPos = 0;
};

class TCSSSelector : public TObject {
  HT_SIMPLE_CLASS(TCSSSelector)
 public:
  HT_POOLED_ALLOCATION_OF(TPoolKind::Rules)
  using TMatcher = bool (TCSSSelector::*)(TStyledHTMLNode* E, TCSSPseudo P) const;
  // The compound tests, by the number a compound keeps of its own (a byte
  // instead of a 16-byte member pointer in every compound).
  enum TMatcherKind : uint8_t {
    mkGeneral, mkAlwaysTrue, mkTag, mkId, mkClass, mkTagClass, mkAttr, mkPseudoAttr, mkClassPseudo
  };

  // A compound with ALeft on its left (owned) and the general test.
  explicit TCSSSelector(TCSSSelector* ALeft = nullptr);
  TCSSSelector(const TCSSSelector&) = delete;
  TCSSSelector& operator=(const TCSSSelector&) = delete;
  ~TCSSSelector() override;

  // Appends Trim(S), lower-cased, with its hash.
  void AddClass(StringView S);
  // Names a pseudo-class; ArgToken is the first token inside its
  // parentheses (nth-child), or nil.
  void AddPseudo(StringView Name, const TCSSToken* ArgToken);
  // Parses AttrText into Conditions and chooses Matcher, for this compound,
  // its :not() parts and every compound to its left.
  void Compile();
  // Specificity of the whole selector.
  int Specificity() const;
  // The whole selector as text (pseudo-classes by their value names).
  String AsString() const;

  // The compound test alone (no left part, no :not() parts), P being the
  // node's pseudo-classes plus the pseudo argument of the test.
  bool Match(TStyledHTMLNode* E, TCSSPseudo P) const { return (this->*kMatchers[Matcher])(E, P); }
  // The general test, the definition every specialised matcher follows.
  bool GeneralTest(TStyledHTMLNode* E, TCSSPseudo P) const;

  // The byte-sized fields stand together: a sheet keeps a record per
  // compound, and padding between them took 16 bytes of each.
  TCSSPseudoClass FirstPseudo = pcNone;
  uint8_t Combinator = 0;  // 0 descendant, 1 child, 2 adjacent, 3 general sibling
  bool IsUniversal = false;
  TMatcherKind Matcher = mkGeneral;
  int PseudoCount = 0;
  TCSSText Tag;
  TCSSText Id;
  TCSSText AttrText;  // attribute tests, separated by U+0001
  TRulesArray<TCSSCondition> Conditions;
  TRulesArray<TCSSSelectorClass> Classes;
  TCSSPseudo PseudoClasses;
  int NthArg = 0;  // -1 "odd", -2 "even"
  uint32_t Weight = 0;
  TCSSSelector* Left = nullptr;
  TRulesArray<TCSSSelector*> NotList;  // owned
  TCSSSection* Section = nullptr;
  uint32_t Order = 0;
  int StartPos = 0;
  int EndPos = 0;

 private:
  static const TMatcher kMatchers[];

  void CompileSelf();
  bool AlwaysTrue(TStyledHTMLNode* E, TCSSPseudo P) const;
  bool TagTest(TStyledHTMLNode* E, TCSSPseudo P) const;
  bool IdTest(TStyledHTMLNode* E, TCSSPseudo P) const;
  bool ClassTest(TStyledHTMLNode* E, TCSSPseudo P) const;
  bool TagClassTest(TStyledHTMLNode* E, TCSSPseudo P) const;
  bool AttrTest(TStyledHTMLNode* E, TCSSPseudo P) const;
  bool PseudoAttrTest(TStyledHTMLNode* E, TCSSPseudo P) const;
  bool ClassPseudoTest(TStyledHTMLNode* E, TCSSPseudo P) const;

  bool ClassesMatch(const TStyledHTMLNode* E) const;
  bool PseudoMatch(const TStyledHTMLNode* E, TCSSPseudo P) const;
  bool ConditionsMatch(const TStyledHTMLNode* E) const;
  // The text of this compound alone.
  String CompoundText() const;
};

// Builds a selector from the tokens a parser collected for it (comments and
// "/" left out, no trailing white space). Returns the rightmost compound,
// compiled and with its source span, or nil when the tokens hold none.
TCSSSelector* CSSBuildSelector(const TCSSToken* Tokens, int Count);

// The pseudo-classes of a node now in force (its computed style's
// CurrentPC; empty without a style).
TCSSPseudo NodePseudoClasses(const TStyledHTMLNode* E);

// The whole-selector test of a style sheet: S (the rightmost compound) and
// its :not() parts against E, then its left part by the combinators. Pseudo
// must be a subset of S's pseudo-classes. Never recurses per compound, so a
// selector of any length and a tree of any depth are safe.
bool CSSTestElement(TStyledHTMLNode* E, const TCSSSelector* S, TCSSPseudo Pseudo);

}  // namespace ht
