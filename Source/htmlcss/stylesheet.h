// TCSSStyleSheet: a parsed style sheet with the index through which the
// cascade finds the rules that may apply to a node, and TCSSWeightList, the
// ordered list of one element's cascaded declarations.
//
// Cascade keys: a declaration's key is its selector's weight with the top
// byte set to FF for "!important"; between equal keys the higher selector
// order wins. Orders below 10000 belong to the built-in sheets and survive
// Assign, so a document rule of equal weight always beats a built-in one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/ustring.h"
#include "htdictionary/dictionary.h"
#include "htmlcss/cssrules.h"
#include "htmlcss/cssselector.h"
#include "htutils/lists.h"

namespace ht {

class TCSSKeyFrameMap;
class TCSSCustomFont;
class TStringList;
class TStyledHTMLNode;
class TCSSStyleSheet;

// Weight of every selector of an inline (style attribute) sheet.
inline constexpr uint32_t CSSInlineWeight = 0xFF000000u;
// Key bits of an "!important" declaration.
inline constexpr uint32_t CSSImportantKey = 0xFF000000u;
// SetWeight of Parse that gives each selector its specificity.
inline constexpr int64_t CSSSpecificityWeight = -1;
// SelectorCounter of a new sheet: its orders start at 10001.
inline constexpr int CSSDocumentOrderBase = 10000;

// One custom property: its name without "--", ASCII lower-cased.
class TCSSVariable : public TObject {
  HT_SIMPLE_CLASS(TCSSVariable)
 public:
  TCSSVariable() = default;
  TCSSVariable(String AName, TCSSTokens ATokens) : Name(std::move(AName)), Tokens(std::move(ATokens)) {}
  String Name;
  TCSSTokens Tokens;
};

// The cascade of one element: item id = key (compared unsigned), object =
// the declaration (PCSSValue), tag = selector order. Items stand in
// ascending (key, order); equal pairs keep their insertion order.
class TCSSWeightList : public TIDList {
  HT_CLASS(TCSSWeightList, TIDListClass)
 public:
  explicit TCSSWeightList(int ACapacity = 0);
  ~TCSSWeightList() override;

  // Inserts Value at its place; a declaration already listed under the same
  // key is not listed again.
  void AddWeighted(uint32_t Key, uint32_t Order, PCSSValue Value);

  uint32_t Key(int Index) const { return static_cast<uint32_t>(Item(Index).FID); }
  uint32_t Order(int Index) const { return Item(Index).FTag; }
  PCSSValue Value(int Index) const { return static_cast<PCSSValue>(Item(Index).FObject); }

  void Clear() override;
  void Delete(int Index) override;

 private:
  // (key, declaration) pairs already listed: an open-addressing set kept
  // across Clear. It is filled once a run of equal keys grows long, so that
  // the duplicate test stays constant-time for elements matching thousands
  // of rules, and left alone otherwise.
  struct TSeen {
    struct TEntry {
      uint32_t Key;
      const void* Value;  // nil: empty slot
    };
    std::vector<TEntry> Slots;
    int Count = 0;
    bool Active = false;
    // False when the pair was present.
    bool Insert(uint32_t Key, const void* Value);
    bool Contains(uint32_t Key, const void* Value) const;
    void Reset();
  };
  void FillSeen();
  TSeen FSeen;
};

// One pseudo-class entry of a pseudo-keyed map.
struct TPseudoMapRec {
  TCSSPseudoClass PseudoClass = pcNone;
  TCSSSelectors* List = nullptr;  // owned by the map
};

// What the selectors filed in a map read of an element's siblings, noted
// as each is filed, so that an editor asking whether a change among a
// parent's children restyles the others need not walk every selector.
struct TSiblingReads {
  // A selector counts places among the children (nth-child, of-type) or
  // names, through "+" or "~", a sibling of any tag.
  bool AnySibling = false;
  // The tags "+" and "~" name on their left, each once (ASCII case folded).
  std::vector<String> Tags;
  // Each left side of "+" or "~" by the tag it names (empty for any tag)
  // and one class it requires (empty for none), once: only an element of
  // that tag with that class may be the sibling read (the theme's
  // ".toggler:checked ~ ..." reads no paragraph).
  struct TKey {
    String Tag, Class;
  };
  std::vector<TKey> Keys;
  // The pseudo-classes read of the element a selector styles, and those
  // read of another element (an ancestor or a sibling, on the left of a
  // combinator): a pointer state no selector reads of another element
  // restyles at most the element whose state changed.
  TCSSPseudo SubjectStates;
  TCSSPseudo OuterStates;
  // The most "+" a selector chains, and whether one names a sibling
  // through "~": how far after a changed child a rule may read it.
  int Adjacent = 0;
  bool General = false;

  void Note(const TCSSSelector* S);
  void Clear() {
    AnySibling = false;
    Tags.clear();
    Keys.clear();
    SubjectStates = {};
    OuterStates = {};
    Adjacent = 0;
    General = false;
  }
  // Whether a selector noted tells a child apart by its place or reads a
  // sibling whatever its tag (through a class, an id or nothing).
  bool ReadsAnyTag() const;
  // Whether a selector noted tells a child apart by its place or by a
  // sibling before it whose tag is Tag (whatever its classes).
  bool Reads(StringView Tag) const;
  // The same for the element E, by its tag and its classes.
  bool ReadsOf(const TStyledHTMLNode* E) const;
};

// Buckets of selectors keyed by text (RSHash, so a node's tag hash finds
// its tag bucket) or, when IsPseudo, by pseudo-class. The map owns its
// buckets, not the selectors.
class TCSSStyleMap : public THtObjectDictionary {
  HT_SIMPLE_CLASS(TCSSStyleMap)
 public:
  explicit TCSSStyleMap(bool AIsPseudo = false);
  ~TCSSStyleMap() override;
  // Filed selectors looked at while dropping rules, on this thread; tests
  // compare it with the sheet's size to see that one pass drops them all.
  static inline thread_local int64_t SelectorsVisited = 0;

  void Clear();
  // Files S under Key (a keyed map) or under Pseudo (a pseudo-keyed map).
  // With Merge, a bare "*" whose rule has one selector is merged into the
  // rule of the bucket's first selector when that is a bare "*" of the same
  // weight and media set (and, given Owner, a rule Owner parsed); S is
  // then not filed. True when S was filed.
  bool Add(StringView Key, TCSSSelector* S, bool Merge, TCSSPseudoClass Pseudo,
           const TCSSStyleSheet* Owner = nullptr);
  // Takes every selector of Rule out of every bucket.
  void DeleteSection(const TCSSSection* Rule);

  // The bucket of Key (nil when absent); H is Key's RSHash.
  TCSSSelectors* Bucket(int32_t H, StringView Key) const;
  TCSSSelectors* Bucket(StringView Key) const;
  // Buckets in the order they were created.
  int BucketCount() const { return static_cast<int>(FBuckets.size()); }
  TCSSSelectors* BucketAt(int Index) const { return FBuckets[static_cast<size_t>(Index)]; }

  bool IsPseudo;
  std::vector<TPseudoMapRec> PseudoEntries;
  TCSSPseudo AllPseudo;
  // Of the selectors filed now: kept by Add, Clear and the dropping of rules.
  TSiblingReads SiblingReads;

 private:
  std::vector<TCSSSelectors*> FBuckets;  // owned
};

// One index: selectors by id, tag, first class, attribute text and first
// pseudo-class.
class TCSSStyleMaps : public TObject {
  HT_SIMPLE_CLASS(TCSSStyleMaps)
 public:
  TCSSStyleMaps();
  ~TCSSStyleMaps() override;
  TCSSStyleMaps(const TCSSStyleMaps&) = delete;
  TCSSStyleMaps& operator=(const TCSSStyleMaps&) = delete;

  void Clear();
  // Files S under its most selective key; False when S has none (it is then
  // never found by the cascade) or was merged into another rule.
  // Merging (see TCSSStyleMap::Add) is requested for a universal selector
  // when AllowMerge is set.
  bool Add(TCSSSelector* S, bool AllowMerge = true, const TCSSStyleSheet* Owner = nullptr);
  void DeleteSection(const TCSSSection* Rule);
  void GetAllClasses(TStringList* L) const;
  void GetAllIds(TStringList* L) const;

  TCSSStyleMap* IdMap = nullptr;
  TCSSStyleMap* TagMap = nullptr;
  TCSSStyleMap* ClassMap = nullptr;
  TCSSStyleMap* AttrMap = nullptr;
  TCSSStyleMap* PseudoMap = nullptr;
};

struct TCSSImport;

class TCSSStyleSheet : public TObject {
  HT_SIMPLE_CLASS(TCSSStyleSheet)
 public:
  TCSSStyleSheet();
  ~TCSSStyleSheet() override;
  TCSSStyleSheet(const TCSSStyleSheet&) = delete;
  TCSSStyleSheet& operator=(const TCSSStyleSheet&) = delete;

  // Parses CSS text and adds its rules. SetWeight -1 gives each selector its
  // specificity; any other value is every selector's weight. Never raises:
  // what the reader cannot use is skipped. S is read in place, so it must
  // not change while Parse runs (from an OnImport handler).
  void Parse(const String& S, int64_t SetWeight = CSSSpecificityWeight, bool Custom = false);
  // A bare declaration list as one rule for the universal selector.
  void ParseValues(const String& S, int64_t SetWeight = CSSSpecificityWeight);
  // Indexes Source's rules here and takes over its media sets, fonts,
  // keyframes and variables. Source must outlive this sheet.
  void Assign(TCSSStyleSheet* Source);
  void Clear();
  void ClearSection(StringView Selector);
  void DeleteProperty(StringView PropName);
  TStringList* Imports();
  // Reads the text behind an @import URL (resolved against URL). When set,
  // Parse reads each imported sheet in place, before the rules that follow
  // the @import, as the cascade orders them; sheets imported by imported
  // sheets are read too. Unset, the URLs are only listed in Imports.
  std::function<String(const String& Url)> OnImport;

  bool TestElement(TStyledHTMLNode* E, TCSSSelector* S, TCSSPseudo Pseudo) const;
  // Adds to WL the declarations of every rule filed in Map whose selector
  // matches E with the pseudo set APseudo. Media are decided by the flags
  // TestMediaSets left on the media sets; the media arguments are unused.
  void GetElementSelectors(TStyledHTMLNode* E, TCSSWeightList* WL, TCSSStyleMaps* Map, TCSSPseudo APseudo,
                           TCSSMedia AMedia = cmScreen, int AMediaWidth = 0, int AMediaDeviceWidth = 0) const;
  // The declarations of an inline sheet.
  void GetAllSelectors(TCSSWeightList* WL) const;
  void GetElementPseudoClasses(TStyledHTMLNode* E, TCSSPseudo& APseudo) const;
  void GetAnimationSelectors(StringView KeyFramesName, int FrameIndex, TCSSWeightList* WL) const;
  void GetAnimationSteps(StringView KeyFramesName, std::vector<int>& Steps) const;
  // True when some media set changed its Disabled flag.
  bool TestMediaSets(TCSSMedia M, int AMediaWidth, int AMediaDeviceWidth);
  TCSSTokens ValuebyName(StringView PropName) const;

  String AsString() const;
  String AsInlineString() const;
  void Minify();
  void GetAllClasses(TStringList* L) const;
  void GetAllIds(TStringList* L) const;
  void AddInlineValue(StringView PropName, StringView PropValue);
  void ConvertLighttoDark();
  static String LighttoDark(const String& S);

  // Whether a rule tells a child apart by its place among its parent's
  // children or by a sibling before it whose tag is one of Tags: when not,
  // a block split in two or added after another leaves the styles of the
  // parent's other children as they were.
  bool ReadsSiblings(const std::vector<StringView>& Tags) const;
  // The same for the elements Nodes, by their tags and their classes.
  bool ReadsSiblingsOf(const std::vector<TStyledHTMLNode*>& Nodes) const;
  // How many siblings after a change among a parent's children the rules
  // that ReadsSiblings finds may restyle: 0 where none reads a sibling of
  // Tags, -1 where one reads places or goes further than a chain of "+".
  int SiblingReach(const std::vector<StringView>& Tags) const;
  int SiblingReachOf(const std::vector<TStyledHTMLNode*>& Nodes) const;
  // Adds whether a rule reads the pseudo-class PC of the element it styles
  // (OfSubject) or of another element (OfOther).
  void ReadsPseudoClass(TCSSPseudoClass PC, bool& OfSubject, bool& OfOther) const;

  // Custom fonts and variables by name (nil when absent).
  TCSSCustomFont* FindCustomFont(StringView Family) const;
  TCSSVariable* FindVariable(StringView Name) const;
  int SectionCount() const { return fSections->Count(); }
  TCSSSection* Section(int Index) const { return static_cast<TCSSSection*>(fSections->Items(Index)); }

  // --- fields, in the model's order ---
  THtObjectList* fSections;     // owned rules, source order
  THtObjectList* FOwnMediaSets;  // owned
  String Key;
  TCSSStyleMaps* Main;
  TCSSStyleMaps* Before = nullptr;
  TCSSStyleMaps* After = nullptr;
  TCSSStyleMaps* Marker = nullptr;
  TCSSKeyFrameMap* KeyFrames = nullptr;
  TStringList* fImports = nullptr;
  THtObjectDictionary* CustomFonts = nullptr;  // TCSSCustomFont by family; owned
  bool HasMediaQueries = false;
  bool HasMediaSizeQueries = false;
  std::atomic<int> RefCounter{0};
  int SelectorCounter = CSSDocumentOrderBase;
  String URL;
  THtObjectList* MediaSets = nullptr;  // not owning
  THtObjectDictionary* Variables = nullptr;  // TCSSVariable by name; owned

 private:
  std::vector<String> ImportChain;  // URLs of the sheets reading an import now
  // Weight, order and index of one selector of a rule this sheet parsed
  // (Own) or was assigned.
  void IndexSelector(TCSSSelector* S, bool Own);
  // Lists the @import URLs from Imports[From] on and reads each new one
  // through OnImport; returns the count handled.
  size_t AddImports(const std::vector<TCSSImport>& Imports, size_t From, int64_t SetWeight, bool Custom);
  void AddVariable(StringView Name, const TCSSTokens& Tokens);
  void AddCustomFont(StringView Family, StringView Src, int Capacity);
  void AddMediaSet(TCSSMediaSet* MS, bool Own);
  // Files R in fSections; only such rules take merged declarations.
  void AddOwnRule(TCSSSection* R);
};

}  // namespace ht
