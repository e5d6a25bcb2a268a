// THtmlAnalyzer: an HTML fragment about to be inserted into the editor,
// parsed and normalised, with the questions the insertion asks of it
// (plain text? inline content? blocks? loose text around the blocks?).
#pragma once

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class THtNode;
class THtmlNode;
class TElement;

class THtmlAnalyzer {
 public:
  // Parses HTML; a fragment that is one single element is lifted into the
  // root (its tag and attributes), else the root has no tag.
  explicit THtmlAnalyzer(const String& HTML);
  ~THtmlAnalyzer();
  THtmlAnalyzer(const THtmlAnalyzer&) = delete;
  THtmlAnalyzer& operator=(const THtmlAnalyzer&) = delete;

  // The root itself when it carries a tag or has no children, else its
  // first child.
  THtmlNode* FirstNode();
  // The first descendant with Tag, depth first.
  THtmlNode* FindNode(const String& Tag);
  bool HasRootTag(const String& Tag);
  // A descendant of ANode (from its first tagged child on) has a block tag.
  bool NodeHasBlocks(THtNode* ANode);
  void DeleteLeadingText();
  void DeleteTrailingText();
  // Loose top-level "li" items gathered into one "ul" per run.
  void CheckListItems();
  // Changes nothing: which blocks to remove there is undecided.
  void RemoveUnallowedBlocks(TElement* TopNode);
  // One of the 36 block tags (exact case).
  static bool IsBlockTag(StringView Tag);
  bool IsBlockOrHasBlocks(THtNode* Node);
  // Whether the fragment must go between the halves of the block that
  // holds the caret element E rather than inline.
  bool NeedsBlockSplit(TElement* E);
  // Unwraps top-level plain "b", "i", ... that E already sits inside.
  void RemoveInheritedInline(TElement* E);

  bool PlainText();
  bool HasBlocks();
  bool HasInline();
  bool HasTableCells();
  bool SingleBlock();
  String LeadingText();
  String TrailingText();

  THtmlNode* Node() const { return fNode; }

 private:
  bool OwnTagIsBlock() const;
  THtmlNode* fNode = nullptr;  // owned
};

}  // namespace ht
