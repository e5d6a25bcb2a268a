// The XPath subset of node queries: a path of steps ("tag", "*", "..",
// "current", "text()", "@attr"), "//" for descendant steps, and one
// predicate per step (an index, "last()", or comparisons joined left to right
// with "and", "or", "not"). TXPathProcessor parses a path once; THtNode's
// XPath and XPathValue walk it, the XML node sets values through it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/enums.h"
#include "base/object.h"
#include "base/ustring.h"
#include "htmlpars/nodelist.h"

namespace ht {

class THtNode;
class TStringParser;

// A predicate's path is evaluated by a walk of its own, so each level of
// predicates nested in predicates costs call stack; deeper nesting raises
// Exception with this message.
inline constexpr int MaxXPathNesting = 64;
inline constexpr char16_t SXPathTooDeep[] = u"XPath predicates nested deeper than %d levels";
class TXPathProcessor;

HT_ENUM(TXPathNodeKind, uint8_t, xkTag, xkAttr, xkAsterisk, xkParent, xkCurrent)
HT_ENUM(TXConditionType, uint8_t, ctEQ, ctNotEQ, ctLess, ctAbove, ctLessEQ, ctAboveEQ, ctIndex)
HT_ENUM(TXBoolOp, uint8_t, boAnd, boOr, boNot)

// One predicate term.
struct TXCondition {
  String left;
  String right;  // "" without a comparison
  bool leftstr = false;
  bool rightstr = false;
  bool leftattr = false;
  bool rightattr = false;
  TXConditionType ctype = ctEQ;
  int index = 0;  // for ctIndex; -1 is the last
  TXBoolOp Op = boAnd;
  // An operator was read (a quoted empty right operand is still one).
  bool HasRight() const { return !right.empty() || rightstr || rightattr; }
};

// One step of a path.
struct TXPathNode {
  TXPathNodeKind Kind = xkTag;
  bool All = false;  // descendant step
  String Tag;
  std::vector<TXCondition> Conditions;
  TXPathNode* Next = nullptr;
  TXPathProcessor* Processor = nullptr;
};
using PXPathNode = TXPathNode*;

class TXPathProcessor : public TObject {
  HT_SIMPLE_CLASS(TXPathProcessor)
 public:
  explicit TXPathProcessor(const String& xpath);
  TXPathProcessor(const TXPathProcessor&) = delete;
  TXPathProcessor& operator=(const TXPathProcessor&) = delete;

  // Reads one step at the cursor into PN; the cursor stops on the "/" that
  // ends it, or at the end.
  void ExtractPathPart(TStringParser& p, TXPathNode& PN);
  // Reads the predicate text s into PN's conditions.
  void ParseConditions(const String& s, TXPathNode& PN);

  // The first step; nil for an empty path.
  PXPathNode First() { return Nodes.empty() ? nullptr : &Nodes.front(); }

  // Walks: the list form adds the selected nodes to L, the value form sets
  // Value, the callback form calls Proc (False from it ends the walk).
  void Select(PXPathNode S, THtNode* N, THtNodeList* L, bool FirstOnly);
  void SelectValue(PXPathNode S, THtNode* N);
  bool SelectEach(PXPathNode S, THtNode* N, const THtNodeProcRef& Proc);
  // The predicate of S on a candidate node.
  bool Matches(PXPathNode S, THtNode* N);

  bool Root = false;
  String Value;
  std::vector<TXPathNode> Nodes;
  THtNode* Current = nullptr;

 private:
  bool TermHolds(const TXCondition& C, THtNode* N);
  String OperandValue(const String& Text, bool IsStr, bool IsAttr, THtNode* N);
};

}  // namespace ht
