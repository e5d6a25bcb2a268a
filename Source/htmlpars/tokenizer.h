// THTMLTokenizer: cuts HTML or XML text into tokens (names, blanks, quoted
// strings, tag punctuation, text runs with their character references
// decoded, comments, CDATA sections, declarations, processing instructions
// and the raw bodies of script and style elements). The parser drives it one
// token at a time; the source highlighter drives it directly.
#pragma once

#include <array>

#include "base/object.h"
#include "base/ustring.h"
#include "htmlpars/htmltypes.h"
#include "htutils/stringparser.h"

namespace ht {

class THtObjectDictionary;

// S := the N units at P, which lie outside S. Clearing and appending skips
// the overlap checks of assign, on the path of every token.
inline void SetText(String& S, const Char* P, size_t N) {
  S.clear();
  S.append(P, N);
}

// The class of a character inside a tag: 0 other, 1 name character,
// 2 blank, 3 quote, 4 "<", 5 ">", 6 "/", 7 "=". Readers of markup bytes
// build their tables from it, so all of them split tags alike.
constexpr uint8_t TagCharClass(int C) {
  if (C == '#' || C == '%' || C == '-' || C == '.' || (C >= '0' && C <= '9') || C == ':' || C == '@' ||
      (C >= 'A' && C <= 'Z') || C == '_' || (C >= 'a' && C <= 'z'))
    return 1;
  if (C == '\t' || C == '\n' || C == '\r' || C == ' ') return 2;
  if (C == '"' || C == '\'') return 3;
  if (C == '<') return 4;
  if (C == '>') return 5;
  if (C == '/') return 6;
  if (C == '=') return 7;
  return 0;
}

// Appends the code point of a character reference: surrogates and values
// beyond U+10FFFF read as U+FFFD; zero stays U+0000 ("&#0;" reads back as
// the character the writers put it out for).
void AppendReferencedCodePoint(String& Out, int64_t V);

struct THTMLToken {
  THTMLTokenType CType = htUnknown;
  String Name;       // decoded for text and strings
  int StartPos = 0;  // 0-based index where the token starts
  int EndPos = 0;    // 0-based index just after it
};

class THTMLTokenizer : public TObject {
  HT_SIMPLE_CLASS(THTMLTokenizer)
 public:
  // Skips leading blanks. FXMLMode and TagList are set by the owner.
  THTMLTokenizer(const String& S, bool ACaseSensitive);
  // Reads S in place: S must outlive the tokenizer (a Restart takes a copy
  // of its new text).
  THTMLTokenizer(StringView S, bool ACaseSensitive, bool ABorrowed);
  THTMLTokenizer(const THTMLTokenizer&) = delete;
  THTMLTokenizer& operator=(const THTMLTokenizer&) = delete;
  ~THTMLTokenizer() override;

  // Reads the next token into Token. False at the end of the text (FEof is
  // then set) and when a run of blanks reaches the end. With AllowString
  // False a name is expected: inside a tag, quotation marks at the start of
  // the token are skipped.
  bool NextToken(bool AllowString);

  // Inside a start tag: reads the plain attribute at the cursor, after its
  // blanks: a name, "=" and a quoted value without character references.
  // Name and Value then view the text. Anything else leaves the cursor
  // where it was, for NextToken, and answers False; the tokens that
  // NextToken would have delivered instead add up to the same attribute.
  bool NextPlainAttribute(StringView& Name, StringView& Value);

  // Outside a tag, at "<" and a letter: reads both tokens, "<" and the
  // tag name, in one step; Token is then the name. Else False.
  bool NextPlainStartTag();
  // Outside a tag: reads a whole end tag "</name>" whose name is ASCII
  // letters and digits, Name then viewing the name and Token holding the
  // ">" as NextToken leaves it after such a tag. Anything else leaves the
  // cursor where it was, for NextToken, and answers False.
  bool NextPlainEndTag(StringView& Name);

  // 0-based index of the cursor.
  int Position() const;
  // Number of line feeds before the 0-based index Index.
  int LineAt(int Index) const;
  // Makes the next NextToken deliver the current token again (a "<" met
  // inside a tag starts the next item).
  void StepBack() { FRepeat = true; }
  // The text from the cursor to the end.
  String Rest() const;
  StringView RestView() const;
  // The cursor restarts at the beginning of S (the rest of the text after
  // an encoding change); positions then count from there.
  void Restart(const String& S);

  TStringParser* SP;
  String FLastTag;
  bool FInTag = false;
  bool FCaseSensitive;
  THTMLToken Token;
  bool FEof = false;
  bool FXMLMode = false;
  THtObjectDictionary* TagList = nullptr;

 private:
  void ReadText(bool AfterLt);
  void ReadReference(String& Out);
  void ReadQuoted();
  void ReadIdent();
  void ReadTagName();
  void ReadComment();
  void ReadCData();
  void ReadDeclaration();
  void ReadDirective();
  void ReadScriptBody();
  void ReadStyleBody();
  // The first end tag of the lower-case Name at or after the cursor, matched
  // case-insensitively and closed by ">" after any blanks and slashes, or
  // the end of the text.
  const Char* FindEndTag(StringView Name) const;
  // Every reader moves the cursor forward to a place inside the text.
  void MoveTo(const Char* P) { SP->Advance(P); }
  bool FRepeat = false;
  // Tag names known to be in TagList (see ReadTagName).
  std::array<String, 64> FKnownTags;
  const THtObjectDictionary* FKnownIn = nullptr;
  int FKnownCount = 0;
};

}  // namespace ht
