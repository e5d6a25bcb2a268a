// The CSS tokenizer: the only reader of CSS characters in the engine. It cuts
// style sheets, inline styles, selector queries and single values into
// TCSSToken records that keep their text, kind, source position and, for
// numbers, the value and unit already decoded. TCSSTokenSequence is the
// cursor with which every value reader walks a token array.
#pragma once

#include <cstdint>
#include <vector>

#include "base/enums.h"
#include "base/ustring.h"
#include "htmlcss/cssenums.h"
#include "htmlcss/rulespool.h"
#include "htutils/stringparser.h"

namespace ht {

HT_ENUM(TCSSTokenType, uint8_t, ctUnknown, ctIdent, ctAtKeyword, ctString, ctBlockStart,
        ctBlockEnd, ctHash, ctNumber, ctPercentage, ctDimension, ctURI, ctCDO, ctCDC, ctComment,
        ctFunction, ctColon, ctSemicolon, ctComma, ctOpenPar, ctClosePar, ctDelimiter, ctOpenBr,
        ctCloseBr, ctSlash, ctSpace)

// The small fields stand after the text, packed into one 8-byte word, so a
// token takes 48 bytes instead of 64 (sheets keep every value token).
struct TCSSToken {
  // The token's text: identifiers without escapes, strings without quotes,
  // hashes without "#", at-keywords with "@", numbers with sign and unit.
  TCSSText Name;
  int StartPos = 0;  // 1-based index of the first character in the source
  int EndPos = 0;    // 1-based index of the last character
  // The number of a number, percentage or dimension; once a declaration is
  // prepared the same storage holds a cached ARGB colour or a keyword value.
  union {
    float AsFloat = 0;
    uint32_t Color;
  };
  TCSSTokenType CType = ctUnknown;
  TMeasureUnit MUnit = muNone;
  // 0 from the tokenizer; ReadColor sets 1 for a system colour name.
  uint8_t Flags = 0;
};

using PCSSToken = TCSSToken*;
using TCSSTokens = TRulesVector<TCSSToken>;
using PCSSTokens = TCSSTokens*;

// Tag of the readers that read their text in place: the text must then
// outlive the reader.
struct TBorrowedText {};

class TCSSTokenizer {
 public:
  // The cursor starts past every leading character at or below U+0020. With
  // AParseNumbers number tokens carry their value in AsFloat.
  TCSSTokenizer(const String& S, bool AParseNumbers);
  // Reads S in place (a large sheet is not copied first).
  TCSSTokenizer(StringView S, bool AParseNumbers, TBorrowedText);
  TCSSTokenizer(const TCSSTokenizer&) = delete;
  TCSSTokenizer& operator=(const TCSSTokenizer&) = delete;

  // Reads the next token into Token. False with Eof set (Token unchanged) at
  // the end of the text or at a U+0000; False also when the token delivered
  // is white space that runs to the end.
  bool NextToken();

  TStringParser Parser;
  bool ParseNumbers;
  TCSSToken Token;
  bool Eof = false;

 private:
  // Finds the end of the text and skips the leading blanks.
  void Start();
  void SingleChar(TCSSTokenType AType);
  void ReadSpace();
  void ReadIdentifier();
  void ReadURL();
  void ReadString();
  void ReadNumber();
  void ReadComment();
  // Handles what follows a backslash in an identifier or string (P stands
  // after it, before FEnd): a line continuation, a literal character or an
  // escape appended to S. Returns the position after it.
  const Char* ReadBackslash(const Char* P, TCSSText& S);
  // Moves the cursor to P, which lies between the cursor and FEnd.
  void MoveTo(const Char* P) { Parser.Advance(P); }

  // The end of the text for every reader: the first U+0000 or the real end.
  const Char* FEnd = nullptr;
};

// Appends a code point as UTF-16: values above U+10FFFF or inside the
// surrogate range are cut to their low 16 bits first.
void AppendCodePoint(String& S, uint32_t CodePoint);
void AppendCodePoint(TCSSText& S, uint32_t CodePoint);

struct TCSSTokenSequence {
  TCSSTokenSequence() = default;
  TCSSTokenSequence(const TCSSTokenSequence& O) { *this = O; }
  TCSSTokenSequence& operator=(const TCSSTokenSequence& O);

  // Walks the array PTokens points to (not owned).
  void Init(PCSSTokens PTokens);
  // Keeps ATokens alive in the sequence itself and walks that copy.
  void InitStore(TCSSTokens ATokens);
  // Moves Steps tokens on; False with T nil and Eof set past the end.
  bool Next(int Steps = 1);
  // The index of T, or Count - 1 when T is nil.
  int Position() const;
  // Reads the colour at T into Color (written only when valid). True when a
  // colour was produced or the token is accepted as one (a var() reference);
  // an rgb() whose arguments make no colour gives False. A function is read
  // up to its closing ")", where T then stands.
  bool ReadColor(uint32_t& Color);

  int Index = 0;
  PCSSTokens FPTokens = nullptr;
  TCSSTokens FOwnTokens;
  int Count = 0;
  PCSSToken T = nullptr;
  bool Eof = true;
};

}  // namespace ht
