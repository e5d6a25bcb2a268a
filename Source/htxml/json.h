// The JSON reader: THtJSONTokenizer cuts JSON text into tokens,
// THtJSONParser reads one object member, and THtXMLNode::CreatefromJSON
// turns a whole text into an XML node tree. It accepts single-quoted
// strings, unquoted member names, bare words and "\x" escapes, and refuses
// unescaped control characters, bad "\u" escapes, trailing commas,
// nesting deeper than 1025 levels and member names whose paths would nest
// the XML tree deeper than its limit.
#pragma once

#include <cstdint>
#include <memory>

#include "base/enums.h"
#include "base/exceptions.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class TStringParser;
class THtXMLNode;

HT_EXCEPTION_CLASS(EHtJSONParserException, Exception)

inline constexpr char16_t SJSONControlChar[] = u"Unescaped control symbol";
inline constexpr char16_t SJSONUnterminated[] = u"Unterminated string";
inline constexpr char16_t SJSONBadEscape[] = u"Incorrect unicode escape at line %d";
inline constexpr char16_t SJSONNameExpected[] = u"Name expected";
inline constexpr char16_t SJSONValueExpected[] = u"Value expected";
inline constexpr char16_t SJSONEmpty[] = u"JSON is empty";
inline constexpr char16_t SJSONNotTerminated[] = u"JSON is not terminated properly";
inline constexpr char16_t SJSONTokenExpected[] = u"Incorrect JSON, token expected.";
inline constexpr char16_t SJSONTooDeep[] = u"JSON contains too many nested nodes";
inline constexpr char16_t SJSONAfterComma[] = u"Name/Value expected after comma";
// Member names that are paths can nest the XML tree deeper than its limit
// (MaxXMLDepth) even within the nesting limit of JSON.
inline constexpr char16_t SJSONTooDeepPath[] = u"JSON nesting deeper than %d levels at position %d";

// Arrays and objects nest at most this deep.
inline constexpr int MaxJSONDepth = 1025;

HT_ENUM(THtJSONTokenType, uint8_t, jtUnknown, jtIdent, jtValue, jtSpace, jtString, jtComma,
        jtObjectStart, jtObjectEnd, jtArrayStart, jtArrayEnd, jtColon, jtNumber, jtComment)

struct THtJSONToken {
  THtJSONTokenType TokenType = jtUnknown;
  String Text;  // not cleared by punctuation or a single blank
  double Number = 0;
  int StartPos = 0;  // 0-based
  int EndPos = 0;    // 0-based, just after the token
};

class THtJSONTokenizer : public TObject {
  HT_SIMPLE_CLASS(THtJSONTokenizer)
 public:
  // Skips the leading characters up to U+0020.
  explicit THtJSONTokenizer(const String& Text);
  THtJSONTokenizer(const THtJSONTokenizer&) = delete;
  THtJSONTokenizer& operator=(const THtJSONTokenizer&) = delete;
  ~THtJSONTokenizer() override;

  // One token into Token; False at the end of the text (EOF set), also when
  // a run of blanks reaches it.
  bool NextToken();
  // NextToken while it succeeds with a blank; the last result.
  bool NextNSToken();
  void ReadIdent();
  void ReadString();
  void ReadComment();

  TStringParser* FParser;
  THtJSONToken Token;
  bool Eof = false;  // set when a read finds the end of the text

 private:
  int Index() const;
  [[noreturn]] void BadEscape() const;
};

class THtJSONParser : public TObject {
  HT_SIMPLE_CLASS(THtJSONParser)
 public:
  explicit THtJSONParser(const String& Text);
  THtJSONParser(const THtJSONParser&) = delete;
  THtJSONParser& operator=(const THtJSONParser&) = delete;
  ~THtJSONParser() override;

  // Reads the member whose name is the current token; answers jtIdent for
  // an identifier, literal or string value, else the value's first token
  // type (object start, array start, number). The value stays in Token.
  THtJSONTokenType NextNameValue();

  String Name;
  THtJSONTokenizer* Tokenizer = nullptr;  // nil for an empty text
  int Depth = 0;
};

// Fills Node from the value whose first token is the parser's current one.
// Names and values are made fit for XML text (json.cpp tells how).
void ReadJSONValue(THtXMLNode* Node, THtJSONParser* Parser);

}  // namespace ht
