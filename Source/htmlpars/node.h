// The document tree: THtNode (tags, content, attributes, child list and the
// links between nodes) and THtmlNode (HTML behaviour). Styled nodes and
// every rendered element derive from THtmlNode, the XML node from THtNode;
// the virtual operations keep their slot order so derived classes line up.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "base/object.h"
#include "base/refcount.h"
#include "base/ustring.h"
#include "htmlpars/htmltypes.h"
#include "htmlpars/nodepool.h"

namespace ht {

class THtNode;
class THtmlNode;
class THtNodeList;
class THtAttributes;
class THtmlParser;
class TFastString;

using TDateTime = double;  // days since 30 December 1899, time as fraction

// Class reference of THtNode ("class of THtNode"); Create is the virtual
// constructor through which the tree builder makes every node.
class THtNodeClass : public TClass {
 public:
  using TClass::TClass;
  virtual THtNode* Create() const = 0;
};
template <class T>
class THtNodeClassOf : public THtNodeClass {
 public:
  using THtNodeClass::THtNodeClass;
  THtNode* Create() const override { return NewObject<T>(); }
};

// Lifetime (see base/object.h). Nodes are made through their class
// reference or NewObject and freed with FreeObject or by the owning child
// list that holds them. Freeing a node runs, in this order:
//   1. its destroy steps (BeforeDestruction of each class, most derived
//      first) while the node, its parent chain and its subtree are whole;
//   2. its children, last child first, each the same way (THtNode's step);
//   3. its members (the C++ destructors).
// The subtree is walked without recursion, so a tree of any depth is freed
// in time linear in its size. A node freed while it is being freed, or while
// an owning child list still holds it, raises the assertion failure.
class THtNode : public TObject {
  HT_CLASS(THtNode, THtNodeClass)
 public:
  HT_POOLED_ALLOCATION
  THtNode() = default;
  THtNode(const THtNode&) = delete;
  THtNode& operator=(const THtNode&) = delete;
  // Frees the child list and the attributes. A node deleted without
  // FreeObject (on the stack, in a unique_ptr) still frees its children
  // first, but its derived parts are gone by then.
  ~THtNode() override;

  void BeginFree() override;
  // THtNode's destroy step: frees the children (FreeChildren).
  void BeforeDestruction() override;

  // --- virtual operations, in slot order ---
  // The child list, created (owning) on first use.
  virtual THtNodeList* GetNodes();
  virtual void SetParent(THtNode* Value);
  virtual void SetContent(const String& Value);
  // Script hooks of node sets; empty here.
  virtual void CallScriptFunction(TObject* Func);
  virtual int CallScriptFunctionEx(TObject* Func, THtNode* Other);
  // Class for a tag: asked of ARoot when given, else of the tree's root;
  // a node without parent answers with its own class.
  virtual const THtNodeClass* GetElementClass(StringView ATag, THtNode* ARoot = nullptr);
  // Creates a node of the class, sets its FParent directly and appends it.
  virtual THtNode* CreateChild(const THtNodeClass* NodeClass);
  // (slot of the virtual constructor Create: THtNodeClass::Create)
  virtual void CreateAttributes();
  // As CreateChild, but the parent is set through SetParent.
  virtual THtNode* AddChild(const THtNodeClass* NodeClass);
  // Removes and frees a child; raises "Child node not found" otherwise.
  virtual void DeleteChild(THtNode* E);
  // Node set for a query (the caller frees it); nil here.
  virtual THtNodeList* GetJQueryList(StringView Query, bool FirstOnly);
  virtual String TextContent();
  // Sets or adds; True when the value changed or the attribute was added.
  virtual bool SetAttribute(StringView Name, StringView Value);

  // --- properties ---
  THtAttributes* Attributes() const { return FAttributes; }
  THtNodeList* ChildNodeList() const { return FNodes; }
  THtNode* Parent() const { return FParent; }
  THtNodeList* Nodes() { return GetNodes(); }
  int Count() const;
  const String& Content() const { return FContent; }
  const String& Tag() const { return FTag; }
  void SetTag(StringView Value);

  // --- links and positions ---
  THtNode* NextSibling() const { return FNextSibling; }
  THtNode* PreviousSibling() const;
  THtNode* NextNode() const;
  THtNode* PreviousNode() const;
  THtNode* Last();
  THtNode* LastChild() const;
  THtNode* LastChildTag() const;
  THtNode* FirstChildTag() const;
  // Child at Index; nil without a child list.
  THtNode* GetNode(int Index) const;
  THtNode* Root();
  String Path() const;
  // True when E is an ancestor; nil counts as an ancestor of every node.
  bool HasAsParent(const THtNode* E) const;
  bool HasParentTag(StringView ATag) const;
  THtNode* UpTo(StringView ATag) const;
  THtNode* UpTo(std::initializer_list<StringView> ATags) const;
  int TagIndex() const;
  int ChildIndex() const;
  int NodeIndex() const;
  int Countof(StringView ATag) const;
  // Ancestor searches of the tree builder, from this node upwards; both end
  // with nil on reaching Stop (not tested) or after the root.
  // FindOpenChild: the node visited just before one whose tag is in Tags
  // (nil when this node matches). FindOpenTag: the first node whose tag is
  // in Tags; unless NoBarrier, a table barrier tag ends the search first.
  THtNode* FindOpenChild(std::initializer_list<StringView> Tags, THtNode* Stop);
  THtNode* FindOpenTag(std::initializer_list<StringView> Tags, THtNode* Stop, bool NoBarrier);

  // --- edits ---
  // Frees every child, deepest first, each after its own destroy steps and
  // before its members (see Lifetime above); the child list stays, empty.
  void FreeChildren();
  // Appends an existing node (taken out of a former parent's list first).
  THtNode* AddNode(THtNode* Node);
  void Exchange(THtNode* Node1, THtNode* Node2);

  // --- attributes ---
  String GetAttribute(StringView Name) const;
  void SetAttr(StringView Name, StringView Value);
  bool HasAttribute(StringView Name) const;
  bool HasAttributeValue(StringView Name, StringView Value) const;
  void CopyAttributesFrom(const THtNode* Source);
  // Raises EConvertError when the value is no integer (absent included).
  int GetAttrI(StringView Name) const;
  void SetAttrI(StringView Name, int Value);
  double GetAttrF(StringView Name) const;
  double GetFloat(StringView Name) const { return GetAttrF(Name); }
  // At most two decimals.
  void SetAttrF(StringView Name, double Value);
  // Shortest round text.
  void SetFloat(StringView Name, double Value);
  bool GetAttrB(StringView Name) const;
  void SetAttrB(StringView Name, bool Value);
  TDateTime GetDate(StringView Name) const;
  void SetDate(StringView Name, TDateTime Value);
  TDateTime GetDateTime(StringView Name) const;
  void SetDateTime(StringView Name, TDateTime Value);
  TDateTime GetTime(StringView Name) const;
  void SetTime(StringView Name, TDateTime Value);

  // --- queries (xpath.cpp); tag and value comparisons are exact ---
  THtNode* FindNode(StringView NodeName);
  THtNode* FindNodebyAttr(StringView NodeName, StringView AttrName, StringView AttrValue);
  THtNode* NodebyAttr(StringView AttrName, StringView AttrValue) const;
  THtNode* NodebyNameAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const;
  // "head/title": a "/" path descends child by child.
  THtNode* NodebyName(StringView NodeName) const;
  THtNode* NodebyNameIndex(StringView AName, int Index) const;
  // A new reference-counted, non-owning node set; Current defaults to this.
  // (A lambda without captures also converts to bool: pass it to the
  // callback form as a THtNodeProcRef.)
  TRef<THtNodeList> XPath(const String& path, bool FirstOnly = false, THtNode* Current = nullptr);
  void XPath(const String& path, const std::function<void(THtNode* Node, bool& ContinueFlag)>& Proc);
  String XPathValue(const String& path, THtNode* Current = nullptr);

  // Kinds of node that hot paths ask about (a style's parent node, a style's
  // element) without the virtual ClassType and the walk through the class
  // parents: the kind's constructor sets its mark and its destructor clears
  // it, so a node being torn down past that kind no longer answers to it.
  enum TNodeMark : uint8_t { nmStyled = 1, nmElement = 2 };
  bool Marked(TNodeMark M) const { return (FMarks & M) != 0; }

  // --- fields ---
  // In this order for the writers, which read a large tree's nodes from
  // memory one after another: an element's tag, kind, children and
  // attributes lie in the node's first 64 bytes; the content ends the node,
  // so that a text's content and the first field a derived class adds (the
  // styled node's flags) fall on one cache line more often.
  String FTag;
  int32_t FTagHash = 0;  // RSHash of the tag in ASCII lower case
  THTMLTokenType TagType = htUnknown;

 private:
  friend class THtNodeList;
  uint8_t FHeldBy = 0;   // owning child lists that hold the node (THtNodeList)
  bool FFreeing = false;  // FreeObject or a freeing parent has begun

 protected:
  uint8_t FMarks = 0;  // TNodeMark bits

 public:
  THtNodeList* FNodes = nullptr;
  THtAttributes* FAttributes = nullptr;
  THtNode* FNextSibling = nullptr;  // kept by the owning child list
  THtNode* FParent = nullptr;
  String FContent;
};

class THtmlNode : public THtNode {
  HT_CLASS(THtmlNode, THtNodeClass)
 public:
  THtmlNode() = default;
  // A non-empty tag makes TagType htIdent.
  explicit THtmlNode(StringView ATag);

  // --- virtual operations added, in slot order ---
  // Tree building: parses items of HP into the node; nil or the open node
  // that must be closed.
  virtual THtmlNode* InternalParse(THtmlParser* HP);
  virtual void AfterParse();
  virtual String GetInnerHTML();
  virtual void SetInnerHTML(const String& Value);
  virtual String GetOuterHTML();
  virtual void SetOuterHTML(const String& Value);
  // Sets "class"; an empty value removes it.
  virtual void SetStyleClass(const String& Value);
  virtual THtNode* FindImpliedEnd(StringView NewTag, THtNode* Stop);
  virtual void SetSelfStyle(const String& Value);
  virtual String GetInnerText();
  virtual void SetInnerText(const String& Value);
  virtual String GetRawInnerText();
  virtual bool QuirksMode();
  virtual void Parse(const String& HTML);
  virtual void FastInnerHTML(TFastString& FS);
  virtual void FastInnerText(TFastString& FS);
  virtual void FastFormattedHTML(TFastString& FS, int Level, int Spaces, bool& AfterBlock);
  // Takes the attribute list of the parser's current item (the parser's
  // field becomes nil).
  virtual void ParseAttributes(THtmlParser* HP);
  // Inserts all children into the parent's list just before (ABefore) or
  // after this node, in order; they leave this node without being freed.
  virtual void MoveChildrentoParent(bool ABefore);
  virtual THtmlNode* AddHTML(const String& HTML);
  virtual void CSS(const String& Value);
  virtual void AddClass(const String& CSSClass);
  virtual void RemoveClass(const String& CSSClass);
  virtual bool HasClass(const String& CSSClass);

  // Replaces all attributes by those of the attribute text s; a text
  // without attributes leaves them unchanged.
  void ParseAttributes(const String& s);

  // --- properties ---
  THtmlNode* Parent() const { return static_cast<THtmlNode*>(FParent); }
  // Typed child; Index must be valid.
  THtmlNode* GetNode(int Index) const;
  THtmlNode* FindNode(StringView NodeName) {
    return static_cast<THtmlNode*>(THtNode::FindNode(NodeName));
  }
  String InnerHTML() { return GetInnerHTML(); }
  String OuterHTML() { return GetOuterHTML(); }
  String InnerText() { return GetInnerText(); }
  String RawInnerText() { return GetRawInnerText(); }
  String Id() const;
  void SetId(const String& Value);
  String StyleClass() const;
  String SelfStyle() const;

  void ToggleClass(const String& CSSClass);
  int AbsoluteTagIndex();
  void MoveNode(THtNode* OldNode, THtNode* NewNode);
  // Moves every child but E into E's list from Index on (-1: append).
  void MoveChildrento(THtNode* E, int Index);
  // Numbers every element from here to the end of the tree in "_id".
  void EnumerateElements();
  // Re-decodes content and attribute values of the subtree: the text is
  // turned back into the bytes it was read from (the default ANSI code
  // page) and decoded as UTF-8 (heUTF8) or in CodePage (heANSI).
  void ChangeEncoding(THtmlEncoding Encoding, int CodePage);

  // The theme colour procedure of the colour reader.
  static void SetThemeColorPrc(uint32_t (*Proc)(int Index));
  // The inner text of HTML parsed into a fresh parentless node.
  static String HTMLtoText(const String& HTML);
};

}  // namespace ht
