// The editing schema: a small subset of XSD that limits which elements
// the editor may create under which parent. Global "element" declarations
// whose complex type holds a choice, a sequence or a group reference list
// the children they accept by "ref", bounded by "maxOccurs".
#pragma once

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class THtNode;
class THtXMLNode;

class THtEditorSchema : public TObject {
  HT_SIMPLE_CLASS(THtEditorSchema)
 public:
  // Parses the XSD text; the XML reader's errors pass through, and so does
  // the integer conversion error of a "maxOccurs" that is neither a number
  // nor "unbounded", so a broken limit is reported when the schema is set
  // rather than in the middle of an edit.
  explicit THtEditorSchema(const String& ASchema);
  ~THtEditorSchema() override;

  // --- virtual operations, in slot order ---
  virtual bool CanAddTag(THtNode* ParentNode, const String& ATag);

  THtXMLNode* fSchema = nullptr;  // owned
  String fNS;

 private:
  THtXMLNode* GlobalDeclaration(const String& Kind, const String& Name) const;
  bool ChoiceAllows(THtXMLNode* K, THtNode* ParentNode, const String& ATag, std::vector<THtXMLNode*>& Groups);
  bool SequenceAllows(THtXMLNode* S, THtNode* ParentNode, const String& ATag);
  bool GroupAllows(THtXMLNode* G, THtNode* ParentNode, const String& ATag, std::vector<THtXMLNode*>& Groups);
};

}  // namespace ht
