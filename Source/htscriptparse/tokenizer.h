// The lexer of the script language. Every parser of the engine (program,
// declarations, statements, expressions) reads its tokens from one
// TScriptTokenizer; the script highlighter uses it alone, with an OnError
// handler that answers True so that reading never stops.
//
// Besides cutting tokens the tokenizer keeps a little syntactic context: a
// stack of open scopes, the block of a unit it is in and the last significant
// token. That context decides whether "<" and ">" delimit a generic argument
// list, whether a dotted name is one identifier, and which block a
// declaration belongs to.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/enums.h"
#include "base/exceptions.h"
#include "base/format.h"
#include "base/ustring.h"

namespace ht {

class TStringParser;
class THtScriptParser;
class THtScriptUnit;

// Kinds of token; the value names and their order are part of the interface.
HT_ENUM(TScriptTokenType, uint8_t, ttReserved, ttDelimiter, ttParamdiv, ttAssign, ttOperation,
        ttRange, ttBool, ttBoolOp, ttVar, ttStr, ttNum, ttInt, ttBracket, ttCloseBr, ttSquare,
        ttCloseSquare, ttFunc, ttRef, ttAddress, ttBoolValue, ttVarType, ttTypePref, ttMethod,
        ttComment, ttSpace, ttGenericLeft, ttGenericRight)

// Reserved words and scope marks. rtBracket and rtGeneric only mark scopes;
// rtUnit doubles as "no open scope"; rtArray is never given to a token.
HT_ENUM(TReservedType, uint8_t, rtNone, rtAbstract, rtArray, rtClass, rtObject, rtBegin, rtBreak,
        rtCase, rtConst, rtContinue, rtEnd, rtExcept, rtVar, rtExit, rtElse, rtFor, rtFinally,
        rtFunc, rtIf, rtThen, rtTry, rtRaise, rtProc, rtWhile, rtTo, rtDownto, rtDo, rtRepeat,
        rtUntil, rtOf, rtOn, rtProgram, rtUnit, rtUses, rtInterface, rtImplementation,
        rtInitialization, rtExternal, rtConstructor, rtDestructor, rtOverload, rtOverride,
        rtPrivate, rtProtected, rtPublic, rtPublished, rtVirtual, rtStatic, rtRecord, rtType,
        rtProperty, rtParallel, rtPacked, rtBracket, rtGeneric)

// The block of a unit the tokenizer is in (tpbFinalization is never set).
HT_ENUM(THtTokenizerParseBlock, uint8_t, tpbMain, tpbInterface, tpbImplementation,
        tpbInitialization, tpbFinalization)

struct TScriptToken {
  TScriptTokenType TokenType = ttReserved;
  // Identifiers and keywords: the word with A-Z lowered; strings: their
  // value; comments and blanks: the source text; punctuation: its text.
  String Name;
  // Identifiers and keywords: the word as written; "[" for "[".
  String OriginalName;
  // 1-based positions of the first and last character; a zero-width token
  // has EndPos = StartPos - 1.
  int StartPos = 0;
  int EndPos = 0;
  int Line = 0;  // 0-based
  TReservedType ReservedType = rtNone;
  double AsNumber = 0;
  int64_t AsInt64 = 0;
};

// One row of the keyword table.
struct TReservedRec {
  const char16_t* Name;  // lower case, at least two characters
  TReservedType RT;
  TScriptTokenType TT;
};
using PReservedRec = const TReservedRec*;
using TReservedArray = std::vector<PReservedRec>;

inline constexpr int kKeywordCount = 84;
// The keyword table, in its fixed order.
const TReservedRec* KeywordTable();
// The grid cell of a word's first two (lower-cased) characters, both in
// '0'..'z'; the rows keep table order.
const TReservedArray& KeywordGridCell(Char C1, Char C2);
// Builds the lookup grid; the engine's start-up routine calls it once. The
// grid is also built on first use, so a lone tokenizer (the highlighter's)
// needs no start-up call.
void BuildKeywordGrid();

class TScriptTokenizer;
// True: go on (tolerant mode); False or unset: raise.
using THtScriptErrorEvent = std::function<bool(TScriptTokenizer* Sender, const String& AMessage)>;

// The exception of every script error, compile-time or run-time. Its message
// is the full text including the line suffix.
class EHtScriptException : public Exception {
  using Base = Exception;
  HT_EXCEPTION_BODY(EHtScriptException)

 public:
  using Exception::Exception;
  THtScriptParser* Sender = nullptr;
  int SourcePos = 0;  // 1-based
  int Line = 0;       // 0-based
  String ScriptUnit;
  String LastLineText;
  String ExceptionStack;
};

class TScriptTokenizer {
 public:
  explicit TScriptTokenizer(const String& S);
  ~TScriptTokenizer();
  TScriptTokenizer(const TScriptTokenizer&) = delete;
  TScriptTokenizer& operator=(const TScriptTokenizer&) = delete;

  // Reads the next token into Token; False (Empty set, Token unchanged) at
  // the end of the text.
  bool NextToken();
  // NextToken until the token is neither blank nor comment.
  bool NextNonSpace();

  // Scope stack entry LevelsUp from the top (0 the top, -1 below it);
  // rtUnit below the bottom.
  TReservedType GetScope(int LevelsUp) const;
  void PushScope(TReservedType A);
  void PopScope();

  // The cursor only; line, scopes and last token are not saved.
  const void* SavePos() const;
  void RestorePos(const void* P);
  // 1-based index of the cursor in the text.
  int Position() const;

  // Compile-time error: the message gets " at line %d" (1-based) and, inside
  // a named unit, " unit " and its name. Returns only when OnError answers
  // True; raises EHtScriptException otherwise.
  void ErrorFmt(StringView Msg, std::initializer_list<TVarRec> Args, int SourcePos = -1);
  void Error(StringView Msg);
  // Msg with the current token's text as written as its one argument.
  void ErrorToken(StringView Msg);
  // The current token as written: its OriginalName for words, else its
  // Name; "" at the end of the text.
  String TokenText() const;

  const THtScriptErrorEvent& OnError() const { return fOnError; }
  void SetOnError(THtScriptErrorEvent E) { fOnError = std::move(E); }

  std::unique_ptr<TStringParser> SP;
  THtScriptParser* fParser = nullptr;
  THtScriptErrorEvent fOnError;
  TScriptToken Token;
  // The token before the last NextToken, unless that one was a blank.
  TScriptToken LastToken;
  bool Empty = false;
  int Line = 0;
  THtTokenizerParseBlock ParseBlock = tpbMain;
  bool IsTemp = false;
  // Kind and keyword of the last token that was neither blank nor comment.
  TScriptTokenType LastTokenType = ttReserved;
  TReservedType LastReservedType = rtNone;
  THtScriptUnit* ScriptUnit = nullptr;
  std::vector<TReservedType> ScopeStack;
  TReservedType Scope = rtUnit;

 private:
  void ReadSpace();
  void ReadString();
  void ReadComment();
  void ReadCharCodes();
  void ReadNumber();
  // One word at the cursor into Name/OriginalName/TokenType/ReservedType of
  // Token (the first character is always taken).
  void ReadWord();
  void ReadIdentifier();
  void ReadComparison(Char C);
  void CloseBracketScope();
  void DelimiterScope();
  void KeywordScope();
  bool IsSectionScope() const;
};

}  // namespace ht
