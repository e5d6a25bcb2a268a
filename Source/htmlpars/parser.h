// THtmlParser: turns the tokens of THTMLTokenizer into items (a start tag
// with its attributes, an end tag, a text run, a comment, a processing
// instruction, a CDATA section, a declaration, or a script or style element
// with its raw body) and recognises the document's character encoding.
// XML mode keeps names case-sensitive, reads no raw bodies and rejects
// malformed markup; HTML mode never raises.
#pragma once

#include <string_view>

#include "base/object.h"
#include "base/ustring.h"
#include "htmlpars/htmltypes.h"

namespace ht {

class THTMLTokenizer;
class THtAttributes;
class THtmlNode;
class THtObjectDictionary;
class THtObjectList;

class THtmlParser : public TObject {
  HT_SIMPLE_CLASS(THtmlParser)
 public:
  // Skips a leading byte-order mark: U+FEFF, or the UTF-8 mark read as
  // Windows-1251 text (then switching to UTF-8). With ABorrowText the text
  // is read in place instead of copied (a document's text doubled the
  // parse's peak memory): S must then outlive the parser.
  THtmlParser(const String& S, bool AXMLMode, bool ABorrowText = false);
  THtmlParser(const THtmlParser&) = delete;
  THtmlParser& operator=(const THtmlParser&) = delete;
  ~THtmlParser() override;

  // Reads the next item. False once the text is exhausted; an item completed
  // by the last characters of the text is still delivered.
  bool NextItem();
  // Switches to UTF-8: when the rest of the text, turned back into the bytes
  // it was read from, is UTF-8, it is decoded again and Root re-decoded.
  void ChangeEncoding(THtmlEncoding NewEncoding, int NewCodePage);

  // Encoding of a file from its first 4096 bytes: byte-order mark, UTF-16
  // text, UTF-8 text, else heDefault with the code page of a charset
  // declaration in ACodePage.
  static THtmlEncoding GetFileEncoding(const String& AFileName, int& ACodePage);
  // Code page of a charset name; 0 when unknown.
  static int CharsettoCodepage(const String& ACharset);

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  // Whether the tree under Root was read keeping the case of names (an
  // XHTML document, whose attributes are written with their values); the
  // document layer answers. Markup put back into a tree (inner and outer
  // HTML) is read by its root's rule, as the tree itself was.
  static bool (*RootKeepsCase)(THtmlNode* Root);

  String FAttrname;
  String FAttrvalue;
  THTMLTokenizer* Tokenizer;
  bool FXMLMode;
  bool FEncodingProcessed = false;
  int FStackLevel = 0;
  bool FCaseSensitive;
  THTMLTokenType TagType = htUnknown;
  String Tag;
  String Value;
  bool TagClosed = false;
  bool IsCloseTag = false;
  bool RepeatCurrent = false;
  // Attributes of the current start tag; a node may take the object over,
  // after which this is nil.
  THtAttributes* Attributes = nullptr;
  THtmlNode* Root = nullptr;
  THtmlNode* GlobalRoot = nullptr;
  // Root only holds a fragment being read (inner HTML): an end tag met
  // inside the fragment's elements never climbs out to it, so a stray one
  // there cannot cut the rest of the fragment off.
  bool FragmentRoot = false;
  THtmlEncoding Encoding = heDefault;
  unsigned Codepage = 0;
  int StartPos = 0;
  THtObjectDictionary* TagList;
  THtObjectList* IncorrectStack;
  bool IgnoreMetaEncoding = false;

 private:
  struct TAttrIndex;
  bool ReadToken(bool AllowString);
  bool ReadAttributes();
  bool ReadAttributeList();
  // Tag as read becomes the item's tag name (folded unless names keep
  // their case).
  void NameTag();
  // FAttrname := Name, folded unless names keep their case.
  void SetAttrName(StringView Name);
  // Adds the attribute Name (folded here unless names keep their case)
  // with AValue unless the tag has it already; a bare name (HasValue
  // false) replaces an earlier one's value. ...InText: the view lies in
  // the text being parsed, not in a buffer the next token reuses.
  void AddAttribute(StringView Name, bool NameInText, bool HasValue, StringView AValue, bool ValueInText);
  void ReadRawElementEnd();
  void ApplyMetaCharset();
  int FindAttrSlot(StringView Name) const;
  // The current tag's attributes as they are read, with an index of their
  // names; they are sorted once the tag is read, so a tag with many
  // attributes costs no more than sorting them.
  TAttrIndex* FAttrIndex;
};

// The UTF-8 test: True when the bytes hold at least one well-formed
// multi-byte sequence before the first byte that ends the scan, and no
// malformed two-byte sequence or C0/C1 lead.
bool IsUTF8Text(const char* P, int Len);

// GetFileEncoding's decision over the first bytes of a file.
THtmlEncoding DetectHtmlEncoding(std::string_view Bytes, int& ACodePage);

}  // namespace ht
