// The CSS parser: turns CSS text into rules, one TCSSSection per call of
// NextSection. It reads the top-level structure (rules, blocks, at-rules),
// builds selectors from their tokens, reads and prepares every declaration
// of a block, and keeps what the at-rules declare (media queries, imports,
// the name of an open @keyframes block). It never fails on bad CSS: what it
// does not understand is skipped.
#pragma once

#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/ustring.h"
#include "htmlcss/csstokenizer.h"

namespace ht {

class TCSSSection;
class TCSSMediaSet;
class THtObjectList;

HT_EXCEPTION_CLASS(ECSSParserError, Exception)

inline constexpr char16_t SCSSUnknownTokenType[] = u"Unknown token type";

// One @import: the URL token (ctURI or ctString) and the tokens after it.
struct TCSSImport {
  TCSSToken Token;
  TCSSTokens Tokens;
};
using TCSSImports = std::vector<TCSSImport>;

class TCSSParser {
 public:
  // Reads S (nothing at all when S is null).
  TCSSParser(const String* S, bool ParseNumbers = true);
  explicit TCSSParser(const String& S, bool ParseNumbers = true) : TCSSParser(&S, ParseNumbers) {}
  // Reads S in place: S must outlive the parser.
  TCSSParser(const String& S, TBorrowedText);
  TCSSParser(const TCSSParser&) = delete;
  TCSSParser& operator=(const TCSSParser&) = delete;
  ~TCSSParser();

  // Reads the next rule into Section; the caller takes Section and sets the
  // field to nil. False when nothing more was read.
  bool NextSection();
  // Reads the declarations of a block (after "{", or a bare declaration
  // list) into Section, which must exist.
  void ReadBlock();
  // Appends every remaining token, white space included.
  void ReadTokens(TCSSTokens& ATokens);

  std::unique_ptr<TCSSTokenizer> Tokenizer;
  TCSSTokens Tokens;  // the tokens of the current selector or value
  TCSSMediaSet* MediaSet = nullptr;  // the @media block being read
  TCSSSection* Section = nullptr;    // owned until the caller takes it
  TCSSImports Imports;
  String KeyFramesName;  // the open @keyframes block, empty outside one
  THtObjectList* MediaSets = nullptr;  // owning; created on the first @media

 private:
  const TCSSToken& Tok() const { return Tokenizer->Token; }
  bool Eof() const { return Tokenizer->Eof; }
  bool Next() { return Tokenizer->NextToken(); }
  bool At(TCSSTokenType K) const { return !Eof() && Tok().CType == K; }

  // Reads up to and including the next "}" (the current token counts), then
  // one more token.
  void SkipBlock();
  void SkipToAndPast(TCSSTokenType K);
  // Reads a selector starting at the current token; leaves "{" or "," (or
  // the token after an abandoned rule) current.
  void ReadSelector();
  void ReadAtRule();
  void ReadMedia();
  void ReadDeclaration();
  // Removes the declarations of the block that a later one replaced.
  void FlushDeclarations();

  // The index in Section's Values of the stored declaration whose name
  // token reads Name, or -1.
  int FindDeclaration(StringView Name);

  // Within one ReadBlock of many declarations: the index of each name
  // token text in Values.
  struct TNameIndex;
  std::unique_ptr<TNameIndex> FNames;
};

}  // namespace ht
