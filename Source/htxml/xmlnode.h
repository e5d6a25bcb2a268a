// THtXMLNode: the node of XML trees. Names and attributes keep their case;
// XML text is read with the markup parser in XML mode, files in UTF-8,
// UTF-16 or the ANSI code page; trees are navigated by names, paths and
// attribute values, changed through a small XPath subset that creates
// missing elements, and written back as UTF-16 text or UTF-8 bytes, compact
// or indented. JSON import (json.cpp) and object serialisation
// (objectxml.cpp) build trees of these nodes too.
#pragma once

#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/ustring.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"

namespace ht {

class THtXMLNode;
class THtmlParser;
class TFastString;
class TRttiType;

HT_EXCEPTION_CLASS(EHtXML, Exception)

inline constexpr char16_t SXMLNodeIndex[] = u"Node index %d out of range";
inline constexpr char16_t SXMLTagOrder[] = u"Tag order error: /%s expected, /%s found at position %d";
inline constexpr char16_t SXMLIncorrectFile[] = u"Incorrect XML file %s";
inline constexpr char16_t SXMLUnknownArray[] = u"Unknown array type";
// Elements nest at most this deep, whatever builds the tree (XML text, JSON,
// paths, object serialisation, nodes added by hand): a root element is
// level 1, and text below an element of the last level is allowed. The
// reader and the queries recurse once per level; the writers, Clone and
// the destructor walk without recursion.
inline constexpr int MaxXMLDepth = 2048;
inline constexpr char16_t SXMLTooDeep[] = u"XML nesting deeper than %d levels at position %d";
// The same limit met by an edit of the tree.
inline constexpr char16_t SXMLTooDeepEdit[] = u"XML nesting deeper than %d levels";
inline constexpr char16_t SXPathSetTooDeep[] = u"XPath steps nested deeper than %d levels";

// Class reference of the XML node: CreateXML is the virtual constructor
// Create(XML) that the loaders, Assign and subclasses use.
class THtXMLNodeClass : public THtNodeClass {
 public:
  using THtNodeClass::THtNodeClass;
  virtual THtXMLNode* CreateXML(const String& XML) const = 0;
};
template <class T>
class THtXMLNodeClassOf : public THtXMLNodeClass {
 public:
  using THtXMLNodeClass::THtXMLNodeClass;
  THtNode* Create() const override { return NewObject<T>(); }
  THtXMLNode* CreateXML(const String& XML) const override;
};

class THtXMLNode : public THtNode {
  HT_CLASS(THtXMLNode, THtXMLNodeClass)
 public:
  THtXMLNode() = default;
  // Create(XML): parses XML into the node. Without any tag the node stays
  // empty.
  explicit THtXMLNode(const String& XML);
  // Frees the subtree without recursion.
  ~THtXMLNode() override;

  // --- other constructors (the caller owns the result) ---
  static std::unique_ptr<THtXMLNode> CreateWithTag(const String& XML, TObject* ATagObject);
  // Tag AName, content AValue, FParent AParent (its child list untouched).
  static std::unique_ptr<THtXMLNode> CreateFromName(StringView AName, const String& AValue,
                                                    THtXMLNode* AParent);
  // Reads the file, choosing the decoding by its first bytes and Encoding.
  static std::unique_ptr<THtXMLNode> CreateFromFile(const String& FileName, THtmlEncoding Encoding);
  // The JSON text as a tree: objects are elements whose scalar members are
  // attributes, arrays elements of "object", "array" and "value" children.
  static std::unique_ptr<THtXMLNode> CreatefromJSON(const String& JSON);

  // --- virtual operations overridden ---
  // Always the XML node's own class: every child of an XML tree is plain.
  const THtNodeClass* GetElementClass(StringView ATag, THtNode* ARoot = nullptr) override;
  // Case-sensitive attributes.
  void CreateAttributes() override;
  // Both refuse (EHtXML) a child that could not even be text below the
  // last element level: the new child may still become text.
  THtNode* CreateChild(const THtNodeClass* NodeClass) override;
  THtNode* AddChild(const THtNodeClass* NodeClass) override;
  // --- virtual operations added, in slot order ---
  // XML tree building from the parser's current tag item; raises on an end
  // tag that does not close this element. Always nil.
  virtual THtXMLNode* InternalParse(THtmlParser* Parser);

  // Parses XML into this (empty) node: the body of Create(XML).
  void LoadXML(const String& XML);

  // --- properties ---
  bool HasChildNodes() const { return Count() > 0; }
  bool IsTextElement() const { return TagType != htComment && !FContent.empty(); }
  String Value() const;
  void SetValue(const String& AValue);
  THtXMLNode* Parent() const { return static_cast<THtXMLNode*>(FParent); }
  void SetParentLink(THtXMLNode* AParent) { FParent = AParent; }
  String LocalName() const;
  String Prefix() const;
  String XML() const { return Code(); }
  String GetNodeValue(const String& Name) { return XPathValue(Name); }
  void SetNodeValue(const String& Name, const String& AValue) { XPathSet(Name, AValue); }
  TObject* TagObject() const { return FTagObject; }
  void SetTagObject(TObject* Value) { FTagObject = Value; }
  // Processing instructions met before the root element (text between
  // "<?" and "?>").
  const std::vector<String>& ProcessingInstructins() const { return FProcessingInstructions; }

  // --- tree editing and navigation ---
  // Appends a new element; "a/b" appends a new a with a new b inside and
  // returns b. A path that would end below the nesting limit raises
  // EHtXML before anything is added.
  THtXMLNode* Add(StringView AName);
  // Appends or inserts a node that sits in no child list. Raises EHtXML
  // when its subtree would reach below the nesting limit.
  THtXMLNode* AddNode(THtXMLNode* Node);
  THtXMLNode* InsertNode(int Index, THtXMLNode* Node);
  // Deletes and frees the child at Index.
  void Delete(int Index);
  // Takes Node out of the child list without freeing it.
  void Extract(THtXMLNode* Node);
  THtXMLNode* NodebyName(StringView NodeName) const {
    return static_cast<THtXMLNode*>(THtNode::NodebyName(NodeName));
  }
  THtXMLNode* NodebyAttr(StringView AttrName, StringView AttrValue) const {
    return static_cast<THtXMLNode*>(THtNode::NodebyAttr(AttrName, AttrValue));
  }
  // NodebyName creating each missing element of the path (within the
  // nesting limit, else EHtXML before anything is created).
  THtXMLNode* GetCreateNode(StringView NodeName);
  // Child at Index; raises EHtXML "Node index %d out of range".
  THtXMLNode* GetNode(int Index) const;
  String SafeNodeValue(StringView NodeName) const;
  void SortbyAttr(StringView AttrName, bool Asc);
  // Descendants drop the prefix of their tags ("w:p" -> "p").
  void RemoveNamespaces();
  // Attribute names in lower case; the list is sorted again afterwards.
  void LowerAttributes();
  // Replaces the attributes by those of XN (nothing when XN has none).
  void CopyAttributesFrom(const THtXMLNode* XN);
  void Assign(const THtXMLNode* Source);
  std::unique_ptr<THtXMLNode> Clone() const;
  // Sets a value by path, creating the missing elements of plain tag steps.
  void XPathSet(const String& APath, const String& AValue);
  // Raises EHtXML "XML nesting deeper than %d levels" unless Levels more
  // levels (of elements; text counts 0) fit below N.
  static void CheckRoom(const THtNode* N, int Levels);

  // --- processing instructions ---
  void AddProcessingInstruction(const String& PI);
  String GetPIAttribute(StringView PIName, StringView AttrName) const;

  // --- writing ---
  // Processing instructions (each with CR LF), then the compact form.
  String Code() const;
  String InnerCode() const;
  String FormattedCode() const;
  UTF8String UTF8Code(bool AddHeader) const;
  UTF8String UTF8FormattedCode(bool AddHeader) const;
  void SaveToFileANSI(const String& FileName) const;
  void SaveToFileUTF8(const String& FileName) const;
  void SaveToFileUTF8Format(const String& FileName) const;

  // --- object serialisation (objectxml.cpp) ---
  // Writes the public and published members of O, found through the
  // reflection registry, into this node (or a new child TagName with
  // AsChild); answers the element written into.
  THtXMLNode* AddObject(const TObject* O, const String& TagName, bool AsChild, bool ClassProp,
                        bool UpperCaseName);
  // The record at R, of the registered record type RecTypeInfo, likewise;
  // names upper-cased.
  THtXMLNode* AddRecord(const void* R, const TRttiType* RecTypeInfo, const String& TagName,
                        bool AsChild, bool ClassProp);

  // --- fields ---
  bool FIsArray = false;
  bool FPreserveSpace = false;

 private:
  friend class TJSONReader;
  void ParseFromParser(THtmlParser& Parser);
  // Add without the depth check, for callers that know the level.
  THtXMLNode* AddPath(StringView AName);
  // The level of N in its tree: 1 for a node without parent.
  static int LevelOf(const THtNode* N);
  // Levels the subtree of N adds below its parent: 1 for an element
  // without children, 0 for text.
  static int SubtreeDepth(const THtNode* N);
  void WritePIs(TFastString& FS) const;

  TObject* FTagObject = nullptr;
  std::vector<String> FProcessingInstructions;
};

// XML text escaping: "&", "<", ">" as named references, U+00A0 as "&#160;",
// U+0000 to U+0008 as decimal ones, a surrogate pair as "&#x" and six
// upper-case hexadecimal digits; everything else unchanged.
String XMLEscape(const String& S);

// The public and published state of O as a new tree (or written into Node).
THtXMLNode* ObjecttoXML(const TObject* O, bool ClassProp = false, THtXMLNode* Node = nullptr,
                        bool UpperCaseName = true);

template <class T>
THtXMLNode* THtXMLNodeClassOf<T>::CreateXML(const String& XML) const {
  TOwned<T> n = MakeOwned<T>();
  n->LoadXML(XML);
  return n.release();
}

}  // namespace ht
