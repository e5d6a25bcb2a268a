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

// What a paste keeps of pasted HTML. The cleaner works on allow-lists:
// the elements, attributes and URL schemes named here stay, everything else
// goes. Unknown and unwanted wrappers are unwrapped (their content stays);
// only elements whose content is not document text (scripts, style sheets,
// a document's head, form fields, embedded frames' sources) go whole.
struct TPasteCleaning {
  // The folder of the source page ("http://site/dir/"); only an http or
  // https base resolves anything.
  String Base;
  // "style" and "class" attributes stay.
  bool KeepStyles = true;
  // Rules of the pasted style sheets become inline styles of the elements
  // they match (simple selectors only); otherwise they go.
  bool InlineRules = false;
  // The style sheets the payload carries around the fragment; when empty,
  // the fragment's own style elements are read.
  String Sheets;
};

// Cleans the parsed fragment below Root in place. A whole document gives
// its body's content; its head is read only for a "base" (when no http
// Base is known) and, with InlineRules, its style rules.
void CleanPastedTree(THtmlNode* Root, const TPasteCleaning& Options);
// Lower-case tag and attribute names of what a paste keeps.
bool PasteKeepsElement(StringView Tag);
bool PasteKeepsAttribute(StringView Tag, StringView Name);
// The URL as a paste keeps it (resolved against an http Base when it would
// otherwise name a local file), or "" when it goes: http, https, mailto,
// tel, relative names inside the document's folder, fragments; data: only
// for pictures in an image's source. Judged as a browser reads it: control
// characters and white space do not hide a scheme.
String PasteSafeURL(StringView Url, bool ImageSource, StringView Base);
// The plain declarations of a style attribute (known properties, values
// without functions other than colours and calc, no url, no escapes left);
// "" when none.
String PasteSafeStyle(StringView Style);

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
  // Unwraps top-level plain "b", "i", ... that E already sits inside; with
  // Stop, only those before that top-level node.
  void RemoveInheritedInline(TElement* E, THtNode* Stop = nullptr);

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
