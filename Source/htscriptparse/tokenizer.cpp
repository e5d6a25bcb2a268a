/*
 * Splits script source into tokens, one for each call of NextToken, over the text reader SP.
 * NextToken looks at the current character and hands longer tokens to the Read methods, which fill
 * Token and move SP past what they took. Meaning depends on context kept between calls:
 * LastTokenType and LastReservedType describe the previous token that was neither blank nor
 * comment, ScopeStack holds the open constructs with its top copied in Scope, and ParseBlock tells
 * the unit's section. Words found in the keyword grid go on to KeywordScope, which opens and
 * closes scopes, as brackets and semicolons do too. Errors go to a handler or are thrown.
 */
#include "htscriptparse/tokenizer.h"

#include <array>

#include "htscriptparse/messages.h"
#include "htscriptparse/scriptunit.h"
#include "htutils/stringparser.h"

namespace ht {

namespace {

// Names are in lower case because ReadWord lowers a word before comparing. Entries with rtNone
// have no reserved type of their own, so KeywordScope does nothing for "inline", while "operator"
// carries rtFunc and opens a routine scope just as "function" does.
constexpr TReservedRec kKeywords[kKeywordCount] = {
    {u"break", rtBreak, ttReserved},
    {u"class", rtClass, ttReserved},
    {u"else", rtElse, ttReserved},
    {u"function", rtFunc, ttReserved},
    {u"object", rtObject, ttReserved},
    {u"if", rtIf, ttReserved},
    {u"then", rtThen, ttReserved},
    {u"do", rtDo, ttReserved},
    {u"for", rtFor, ttReserved},
    {u"to", rtTo, ttReserved},
    {u"downto", rtDownto, ttReserved},
    {u"case", rtCase, ttReserved},
    {u"of", rtOf, ttReserved},
    {u"begin", rtBegin, ttReserved},
    {u"end", rtEnd, ttReserved},
    {u"var", rtVar, ttReserved},
    {u"external", rtExternal, ttReserved},
    {u"procedure", rtProc, ttReserved},
    {u"continue", rtContinue, ttReserved},
    {u"exit", rtExit, ttReserved},
    {u"try", rtTry, ttReserved},
    {u"except", rtExcept, ttReserved},
    {u"on", rtOn, ttReserved},
    {u"constructor", rtConstructor, ttReserved},
    {u"destructor", rtDestructor, ttReserved},
    {u"finally", rtFinally, ttReserved},
    {u"uses", rtUses, ttReserved},
    {u"const", rtConst, ttReserved},
    {u"unit", rtUnit, ttReserved},
    {u"program", rtProgram, ttReserved},
    {u"interface", rtInterface, ttReserved},
    {u"implementation", rtImplementation, ttReserved},
    {u"initialization", rtInitialization, ttReserved},
    {u"raise", rtRaise, ttReserved},
    {u"abstract", rtAbstract, ttReserved},
    {u"overload", rtOverload, ttReserved},
    {u"override", rtOverride, ttReserved},
    {u"private", rtPrivate, ttReserved},
    {u"protected", rtProtected, ttReserved},
    {u"public", rtPublic, ttReserved},
    {u"published", rtPublished, ttReserved},
    {u"packed", rtPacked, ttReserved},
    {u"static", rtStatic, ttReserved},
    {u"record", rtRecord, ttReserved},
    {u"type", rtType, ttReserved},
    {u"property", rtProperty, ttReserved},
    {u"parallel", rtParallel, ttReserved},
    {u"repeat", rtRepeat, ttReserved},
    {u"until", rtUntil, ttReserved},
    {u"virtual", rtVirtual, ttReserved},
    {u"while", rtWhile, ttReserved},
    {u"operator", rtFunc, ttReserved},
    {u"inline", rtNone, ttReserved},
    {u"array", rtNone, ttVarType},
    {u"integer", rtNone, ttVarType},
    {u"int64", rtNone, ttVarType},
    {u"cardinal", rtNone, ttVarType},
    {u"string", rtNone, ttVarType},
    {u"widestring", rtNone, ttVarType},
    {u"ansistring", rtNone, ttVarType},
    {u"rawbytestring", rtNone, ttVarType},
    {u"tbytes", rtNone, ttVarType},
    {u"word", rtNone, ttVarType},
    {u"char", rtNone, ttVarType},
    {u"pchar", rtNone, ttVarType},
    {u"boolean", rtNone, ttVarType},
    {u"byte", rtNone, ttVarType},
    {u"tdatetime", rtNone, ttVarType},
    {u"double", rtNone, ttVarType},
    {u"extended", rtNone, ttVarType},
    {u"set", rtNone, ttVarType},
    {u"longint", rtNone, ttVarType},
    {u"true", rtNone, ttBoolValue},
    {u"false", rtNone, ttBoolValue},
    {u"and", rtNone, ttBoolOp},
    {u"or", rtNone, ttBoolOp},
    {u"not", rtNone, ttBoolOp},
    {u"div", rtNone, ttOperation},
    {u"mod", rtNone, ttOperation},
    {u"shl", rtNone, ttOperation},
    {u"shr", rtNone, ttOperation},
    {u"xor", rtNone, ttOperation},
    {u"is", rtNone, ttOperation},
    {u"in", rtNone, ttOperation},
};

constexpr int kGridSide = 'z' - '0' + 1;  // 75

// 75 x 75 cells indexed by the first two characters; constant after it is
// built (once, thread-safely, on first use).
struct TKeywordGrid {
  std::array<TReservedArray, kGridSide * kGridSide> Cells;
  TKeywordGrid() {
    // The cell is row times 75 plus column: "if" gives 57 * 75 + 54 = 4329. Words with the same
    // first two letters, such as "const", "continue" and "constructor", share a cell, so a lookup
    // must still compare the whole name. The cells hold pointers into kKeywords.
    for (const TReservedRec& r : kKeywords)
      Cells[static_cast<size_t>((r.Name[0] - u'0') * kGridSide + (r.Name[1] - u'0'))].push_back(&r);
  }
};

const TKeywordGrid& Grid() {
  static const TKeywordGrid grid;
  return grid;
}

inline bool IsHexDigit(Char C) {
  return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}
inline bool IsLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
// Every character from 0x80 up counts as part of a word, so identifiers may use letters of any
// script.
inline bool IsIdentChar(Char C) { return IsLetter(C) || IsDigit(C) || C == u'_' || C >= 0x80; }
// The scopes that a semicolon may close in DelimiterScope. rtRecord is not among them: a record
// stays open across its fields until "end".
inline bool IsSeven(TReservedType R) {
  return R == rtClass || R == rtObject || R == rtFunc || R == rtProc || R == rtInterface ||
         R == rtConstructor || R == rtDestructor;
}
inline bool IsRoutine(TReservedType R) {
  return R == rtFunc || R == rtProc || R == rtConstructor || R == rtDestructor;
}

}  // namespace

const TReservedRec* KeywordTable() { return kKeywords; }

// Does no range check: both characters must lie between "0" and "z", or the index leaves the grid
// or lands in another pair's cell. ReadWord tests this before it calls.
const TReservedArray& KeywordGridCell(Char C1, Char C2) {
  return Grid().Cells[static_cast<size_t>((C1 - u'0') * kGridSide + (C2 - u'0'))];
}

// Forces the grid to be built ahead of the first lookup; calling it again has no further effect.
void BuildKeywordGrid() { (void)Grid(); }

// --- TScriptTokenizer --------------------------------------------------------

TScriptTokenizer::TScriptTokenizer(const String& S) : SP(std::make_unique<TStringParser>(S)) {
  // Positions still count the byte-order mark, so the first token is at 2.
  if (SP->Current() == 0xFEFF && !SP->Empty()) SP->Skip(1);
}

// Defined here, where TStringParser is a complete type, as deleting it through the unique_ptr
// requires.
TScriptTokenizer::~TScriptTokenizer() = default;

int TScriptTokenizer::Position() const { return SP->Pos(); }

// Saves the reading position only. Token, Line, the scope stack and the Last fields are not part
// of it, so a caller that rewinds has to put back whatever it needs of them. The pointer is into
// this tokenizer's text and means nothing to another one.
const void* TScriptTokenizer::SavePos() const { return SP->PTail(); }

// Leaves Empty as it is: once NextToken has reached the end and set that flag, it goes on
// returning false even after a rewind, unless the caller clears the flag.
void TScriptTokenizer::RestorePos(const void* P) { SP->SetPTail(static_cast<const Char*>(P)); }

// LevelsUp is 0 for the innermost scope and negative for those around it: with three scopes open,
// -1 gives index 3 - 1 - 1 = 1, the middle one. Outside the stack the answer is rtUnit.
TReservedType TScriptTokenizer::GetScope(int LevelsUp) const {
  const long i = static_cast<long>(ScopeStack.size()) + LevelsUp - 1;
  return i < 0 || i >= static_cast<long>(ScopeStack.size()) ? rtUnit
                                                            : ScopeStack[static_cast<size_t>(i)];
}

void TScriptTokenizer::PushScope(TReservedType A) {
  ScopeStack.push_back(A);
  Scope = A;
}

// Does nothing on an empty stack, so a surplus "end" or closing bracket is harmless here. Scope
// must follow the top of the stack, and is rtUnit when none is left.
void TScriptTokenizer::PopScope() {
  if (ScopeStack.empty()) return;
  ScopeStack.pop_back();
  Scope = ScopeStack.empty() ? rtUnit : ScopeStack.back();
}

bool TScriptTokenizer::IsSectionScope() const {
  return Scope == rtConst || Scope == rtVar || Scope == rtType;
}

// Returns only if fOnError is set and gives true; the scan then goes on, so callers must leave the
// token and the reader in a usable state. Otherwise it throws.
void TScriptTokenizer::ErrorFmt(StringView Msg, std::initializer_list<TVarRec> Args,
                                int SourcePos) {
  String text = Format(Msg, Args) + Format(u" at line %d", {Line + 1});
  if (ScriptUnit && ScriptUnit->ScriptUnitName() != u"Program")
    text += u" unit " + ScriptUnit->ScriptUnitName();
  if (fOnError && fOnError(this, text)) return;
  EHtScriptException e(text);
  e.Sender = fParser;
  // A negative SourcePos stands for the reader's current position, which may already be past the
  // start of the faulty token.
  e.SourcePos = SourcePos >= 0 ? SourcePos : SP->Pos();
  e.Line = Line;
  if (ScriptUnit) {
    e.ScriptUnit = ScriptUnit->ScriptUnitName();
    e.LastLineText = ScriptUnit->GetLine(Line);
  }
  throw e;
}

void TScriptTokenizer::Error(StringView Msg) {
  // No arguments: a "%" in the text is not a format directive here.
  String text(Msg);
  ErrorFmt(u"%s", {StringView(text)});
}

String TScriptTokenizer::TokenText() const {
  // With Name "begin" and OriginalName "Begin" the source spelling is returned. After a following
  // ";" Name is empty and no longer matches, so the result is empty rather than the old word.
  if (Empty) return String();
  // Only words set OriginalName; after punctuation it still holds the
  // last word.
  return SameText(Token.OriginalName, Token.Name) ? Token.OriginalName : Token.Name;
}

// Here Msg is a format string that receives the token's text, unlike in Error, where a percent
// sign is plain text.
void TScriptTokenizer::ErrorToken(StringView Msg) { ErrorFmt(Msg, {TokenText()}); }

// On false Token is still the last one read, possibly a trailing blank or comment, so the result
// has to be checked before Token is used.
bool TScriptTokenizer::NextNonSpace() {
  bool r;
  do {
    r = NextToken();
  } while (r && (Token.TokenType == ttSpace || Token.TokenType == ttComment));
  return r;
}

bool TScriptTokenizer::NextToken() {
  // Only the real end of the text ends reading: an embedded U+0000 is an
  // unexpected symbol like the other control characters.
  if (Empty || SP->Empty()) {
    Empty = true;
    return false;
  }
  // Comments do get into LastToken; only blanks are left out. LastTokenType, set at the end of
  // this method, skips both, so the two can describe different tokens.
  if (Token.TokenType != ttSpace) LastToken = Token;
  Token.StartPos = SP->Pos();
  // Taken before reading, so a string or comment that spans several lines carries the line it
  // starts on.
  Token.Line = Line;
  Token.ReservedType = rtNone;
  Token.Name.clear();

  const Char c = SP->Current();
  const Char* p = SP->PTail();
  // Zero when the current character is the last one, which lets the cases below compare it without
  // testing for the end.
  const Char next = SP->PEnd() - p > 1 ? p[1] : Char(0);
  switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    // The no-break space has to be caught here: being above 0x80, it would otherwise be read by
    // the default branch as the start of a word.
    case 0xA0:
      ReadSpace();
      break;
    case u'#':
      ReadCharCodes();
      break;
    case u'$':
      SP->Skip(1);
      // "$(" is a call of the function "jquery". Only the "$" is consumed, so the bracket becomes
      // the next token and opens its own scope. Otherwise "$" starts a hexadecimal number: "$FF"
      // is 255, and a "$" with no hex digit after it gives 0.
      if (SP->Current() == u'(' && !SP->Empty()) {
        Token.TokenType = ttFunc;
        Token.Name = u"jquery";
      } else {
        Token.TokenType = ttInt;
        Token.AsInt64 = IsHexDigit(SP->Current()) ? SP->ReadHex() : 0;
      }
      break;
    case u'%':
      SP->Skip(1);
      Token.TokenType = ttInt;
      // Binary digits: "%101" is 5, and without a 0 or 1 after the sign the value is 0.
      Token.AsInt64 = (SP->Current() == u'0' || SP->Current() == u'1') ? SP->ReadBin() : 0;
      break;
    case u'&':
      // "&" directly before a word escapes it, so that a keyword can serve as a name; ReadWord
      // removes the sign.
      if (IsIdentChar(next)) {
        ReadIdentifier();
      } else {
        Token.TokenType = ttOperation;
        Token.Name = u"&";
        SP->Skip(1);
      }
      break;
    case u'\'':
      ReadString();
      break;
    case u'(':
      if (next == u'*') {
        ReadComment();
      } else {
        Token.TokenType = ttBracket;
        Token.Name = u"(";
        SP->Skip(1);
        PushScope(rtBracket);
      }
      break;
    case u')':
      Token.TokenType = ttCloseBr;
      Token.Name = u")";
      SP->Skip(1);
      CloseBracketScope();
      break;
    case u'*':
    case u'+':
    case u'-':
      if (next == u'=') {
        // The compound assignments share ttAssign with ":=" and are told apart by Name, which
        // holds the operator, whereas ":=" leaves it empty.
        Token.TokenType = ttAssign;
        Token.Name = String(1, c);
        SP->Skip(2);
      } else if (c != u'*' && (IsDigit(next) || next == u'.') &&
                 (LastTokenType == ttParamdiv || LastTokenType == ttAssign ||
                  LastTokenType == ttOperation || LastTokenType == ttBool ||
                  LastTokenType == ttBoolOp || LastTokenType == ttBracket ||
                  LastTokenType == ttSquare)) {
        // The sign belongs to the number only where an operand is expected. In "x := -5" the
        // previous token is an assignment, so one ttInt of -5 results; in "x-5" it is a word, so
        // "-" is an operator and 5 comes next.
        ReadNumber();
      } else {
        Token.TokenType = ttOperation;
        Token.Name = String(1, c);
        SP->Skip(1);
      }
      break;
    case u',':
      Token.TokenType = ttParamdiv;
      SP->Skip(1);
      break;
    case u'.':
      // A dot starts a fraction (".5"), a range ("..") or a member access. The last gives
      // ttMethod, after which ReadWord looks up no keywords.
      if (IsDigit(next)) {
        Token.TokenType = ttNum;
        Token.AsNumber = SP->ReadNumEx();
      } else if (next == u'.') {
        Token.TokenType = ttRange;
        SP->Skip(2);
      } else {
        Token.TokenType = ttMethod;
        SP->Skip(1);
      }
      break;
    case u'/':
      if (next == u'/') {
        ReadComment();
      } else {
        Token.TokenType = ttOperation;
        Token.Name = u"/";
        SP->Skip(1);
      }
      break;
    case u':':
      if (next == u'=') {
        Token.TokenType = ttAssign;
        SP->Skip(2);
      } else {
        Token.TokenType = ttTypePref;
        SP->Skip(1);
      }
      break;
    case u';':
      Token.TokenType = ttDelimiter;
      SP->Skip(1);
      // LastTokenType and LastReservedType still describe the token before the semicolon here, and
      // DelimiterScope relies on that. They are updated only after the switch.
      DelimiterScope();
      break;
    case u'<':
    case u'=':
    case u'>':
      ReadComparison(c);
      break;
    case u'@':
      Token.TokenType = ttAddress;
      SP->Skip(1);
      break;
    case u'[':
      Token.TokenType = ttSquare;
      Token.Name = u"[";
      Token.OriginalName = u"[";
      // Round and square brackets push the same scope, so CloseBracketScope doesn't tell them
      // apart.
      PushScope(rtBracket);
      SP->Skip(1);
      break;
    case u']':
      Token.TokenType = ttCloseSquare;
      Token.Name = u"]";
      CloseBracketScope();
      SP->Skip(1);
      break;
    case u'^':
      Token.TokenType = ttRef;
      Token.Name = u"^";
      SP->Skip(1);
      break;
    case u'{':
      ReadComment();
      break;
    case u'0': case u'1': case u'2': case u'3': case u'4':
    case u'5': case u'6': case u'7': case u'8': case u'9':
      ReadNumber();
      break;
    default:
      if (IsLetter(c) || c == u'_' || c >= 0x80) {
        ReadIdentifier();
      } else {
        ErrorFmt(SUnexpectedSymbol, {StringView(&c, 1)});
        // Tolerant: the character is skipped; the token keeps the kind of
        // the one before it.
        SP->Skip(1);
      }
      break;
  }

  // EndPos is the token's last character, not the one after it: "begin" at position 1 ends at 5.
  Token.EndPos = SP->Pos() - 1;
  // Blanks and comments must not replace the previous token's kind, or "x := {c} -5" would no
  // longer be seen as a signed number.
  if (Token.TokenType != ttSpace && Token.TokenType != ttComment) {
    LastTokenType = Token.TokenType;
    LastReservedType = Token.ReservedType;
  }
  return true;
}

void TScriptTokenizer::ReadSpace() {
  const Char* b = SP->PTail();
  const Char* e = SP->PEnd();
  const Char* q = b;
  // Once a run has begun, every character from 1 to 0x20 belongs to it. Zero does not, so it ends
  // the run and is met by NextToken as a symbol.
  while (q < e && ((*q >= 1 && *q <= 0x20) || *q == 0xA0)) {
    if (*q == u'\r') {
      ++Line;
      // Steps onto the line feed of a CR LF pair so that the pair counts as one line; a lone CR or
      // LF counts as one too.
      if (q + 1 < e && q[1] == u'\n') ++q;
    } else if (*q == u'\n') {
      ++Line;
    }
    ++q;
  }
  Token.Name.assign(b, q);
  Token.TokenType = ttSpace;
  SP->SetPTail(q);
}

// Adjacent codes join into one string token: "#13#10" gives two characters and "#$41" gives "A". A
// "#" without a value adds character 0.
void TScriptTokenizer::ReadCharCodes() {
  Token.TokenType = ttStr;
  while (!SP->Empty() && SP->Current() == u'#') {
    SP->Skip(1);
    int64_t v = 0;
    // Digits only: the number readers would also skip blanks (and the line
    // breaks among them) before a value.
    if (SP->Current() == u'$' && !SP->Empty()) {
      SP->Skip(1);
      if (IsHexDigit(SP->Current())) v = SP->ReadHex();
    } else if (IsDigit(SP->Current()) ||
               ((SP->Current() == u'-' || SP->Current() == u'+') && SP->PEnd() - SP->PTail() > 1 &&
                IsDigit(SP->PTail()[1]))) {
      v = SP->ReadInt();
    }
    if (v > 65535) ErrorFmt(SCharIndexOutOfRange, {v});  // then the low 16 bits
    // The mask also brings negative codes into range: "#-1" becomes 65535.
    Token.Name.push_back(static_cast<Char>(v & 0xFFFF));
  }
}

void TScriptTokenizer::ReadNumber() {
  int64_t i = 0;
  double f = 0;
  if (SP->ReadIntOrFloat(i, f)) {
    Token.TokenType = ttInt;
    Token.AsInt64 = i;
  } else {
    Token.TokenType = ttNum;
    Token.AsNumber = f;
  }
}

void TScriptTokenizer::ReadString() {
  SP->Skip(1);
  const Char* e = SP->PEnd();
  const Char* q = SP->PTail();
  // Marks the start of the text not yet copied to Name, so characters are appended in stretches
  // rather than singly.
  const Char* run = q;
  for (;;) {
    if (q >= e) {
      // The scan may have moved Line to the end of the text; the error should name the line where
      // the string opened. The token is completed before Error is called because a handler may let
      // the scan go on.
      Line = Token.Line;
      Token.Name.append(run, q);
      SP->SetPTail(q);
      Token.TokenType = ttStr;
      Error(SUnterminatedString);
      return;
    }
    if (*q == u'\'') {
      if (q + 1 < e && q[1] == u'\'') {
        // The first quote of a doubled pair is copied with the stretch and the second is skipped:
        // for 'it''s' this appends "it'", and the end of the string adds "s".
        Token.Name.append(run, q + 1);
        q += 2;
        run = q;
        continue;
      }
      break;
    }
    // A string may run over line breaks, so they have to be counted here; ReadSpace never sees
    // them.
    if (*q == u'\n') ++Line;
    ++q;
  }
  Token.Name.append(run, q);
  SP->SetPTail(q + 1);
  Token.TokenType = ttStr;
}

// Name receives the whole comment with its delimiters. A "{" or "(*" comment that is never closed
// runs to the end of the text without an error. A "//" comment stops before the line break,
// leaving it for ReadSpace to count.
void TScriptTokenizer::ReadComment() {
  const Char* b = SP->PTail();
  const Char* e = SP->PEnd();
  const Char* q = b;
  if (*q == u'{') {
    while (q < e && *q != u'}') {
      if (*q == u'\n') ++Line;
      ++q;
    }
    if (q < e) ++q;
  } else if (*q == u'(') {
    // The scan for "*)" starts at the opener's "*": "(*)" is a whole comment.
    ++q;
    while (q < e && !(*q == u'*' && q + 1 < e && q[1] == u')')) {
      if (*q == u'\n') ++Line;
      ++q;
    }
    q = q < e ? q + 2 : e;
  } else if (*q == u'/') {
    while (q < e && *q != u'\r' && *q != u'\n') ++q;
  } else {
    Error(SWrongCommentStart);
    q = b + 1;
  }
  Token.Name.assign(b, q);
  Token.TokenType = ttComment;
  SP->SetPTail(q);
}

void TScriptTokenizer::ReadWord() {
  const Char* b = SP->PTail();
  const Char* e = SP->PEnd();
  // The first character is taken untested because it may be the "&" of an escaped word; callers
  // make sure there is one.
  const Char* q = b + 1;
  while (q < e && IsIdentChar(*q)) ++q;
  Token.Name.assign(b, q);
  Token.OriginalName = Token.Name;
  // Only A to Z are lowered, so names that differ in the case of other letters stay distinct.
  for (Char& ch : Token.Name)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<Char>(ch + 32);
  Token.TokenType = ttVar;
  Token.ReservedType = rtNone;
  // After a dot a word is a member name even if it spells a keyword, so "x.end" closes no scope.
  // Keywords have at least two letters, which lets single letters skip the lookup.
  if (LastTokenType != ttMethod && Token.Name.size() >= 2) {
    const Char c1 = Token.Name[0], c2 = Token.Name[1];
    // Keeps the index inside the grid. It also makes the escape work: "&" lies below "0", so
    // "&begin" is never looked up and stays a plain name.
    if (c1 >= u'0' && c1 <= u'z' && c2 >= u'0' && c2 <= u'z')
      for (PReservedRec r : KeywordGridCell(c1, c2))
        if (Token.Name == r->Name) {
          Token.ReservedType = r->RT;
          Token.TokenType = r->TT;
          break;
        }
  }
  // Only a bracket directly after the word makes it a call: "Foo(" is ttFunc but "Foo (" is ttVar.
  // Keywords keep their kind, so "if(" is unaffected.
  if (Token.TokenType == ttVar && q < e && *q == u'(') Token.TokenType = ttFunc;
  if (Token.Name[0] == u'&') {
    Token.Name.erase(0, 1);
    Token.OriginalName.erase(0, 1);
  }
  SP->SetPTail(q);
}

void TScriptTokenizer::ReadIdentifier() {
  ReadWord();
  // In a uses clause and right after a routine keyword a dotted name is one token: "procedure
  // TFoo.Bar" gives the Name "tfoo.bar" and the OriginalName "TFoo.Bar". Elsewhere the dot is a
  // token of its own.
  if ((Scope == rtUses || IsRoutine(LastReservedType)) && SP->Current() == u'.' &&
      !SP->Empty()) {
    String name = Token.Name;
    String original = Token.OriginalName;
    while (!SP->Empty() && SP->Current() == u'.') {
      SP->Skip(1);
      // A line break after the dot ends the name: it must still count as a
      // line.
      if (SP->Empty() || SP->Current() == u'\r' || SP->Current() == u'\n') {
        name += u".";
        original += u".";
        Token.Name.clear();
        Token.OriginalName.clear();
        break;
      }
      ReadWord();
      name += u"." + Token.Name;
      original += u"." + Token.OriginalName;
    }
    Token.Name = std::move(name);
    Token.OriginalName = std::move(original);
  }
  if (Token.TokenType == ttReserved) KeywordScope();
}

void TScriptTokenizer::KeywordScope() {
  const TReservedType rt = Token.ReservedType;
  switch (rt) {
    // "try" opens no scope: the one "end" of the statement closes the scope that "except" or
    // "finally" opened, so opening another at "try" would leave the stack one too deep.
    case rtBegin:
    case rtExcept:
    case rtFinally:
      PushScope(rt);
      break;
    case rtCase:
      // A variant part of a record opens no scope.
      if (Scope != rtRecord) PushScope(rt);
      break;
    case rtClass:
    case rtObject:
    case rtRecord:
      // A type body starts after "=" or "packed". In "class procedure" inside a class the word
      // follows something else, so no second body is opened that would lack its "end".
      if ((LastTokenType == ttBool || LastReservedType == rtPacked) && Scope != rt) PushScope(rt);
      break;
    case rtEnd:
      PopScope();
      break;
    case rtConst:
    case rtVar:
      // Inside brackets the word is a parameter modifier.
      if (Scope == rtBracket) break;
      // A new section replaces the one before it instead of nesting, since sections have no
      // closing word.
      if (IsSectionScope()) PopScope();
      PushScope(rt);
      break;
    case rtType:
      if (IsSectionScope()) PopScope();
      PushScope(rtType);
      break;
    case rtFunc:
    case rtProc:
    case rtConstructor:
    case rtDestructor:
      // A procedural type after "=" or "reference to" stays in its section.
      if (IsSectionScope() && LastTokenType != ttBool && LastReservedType != rtTo) PopScope();
      // All four routine keywords push rtProc, so Scope doesn't tell a function from a procedure.
      PushScope(rtProc);
      break;
    case rtOf:
      if (LastReservedType == rtClass) PopScope();  // "class of" opens no body
      break;
    case rtUses:
      PushScope(rtUses);
      break;
    case rtInterface:
      // With nothing open and no section begun, the word starts the unit's interface section;
      // after "=" it starts an interface type, which has a body and needs a scope.
      if (ScopeStack.empty() && ParseBlock == tpbMain)
        ParseBlock = tpbInterface;
      else if (LastTokenType == ttBool && Scope != rtInterface)
        PushScope(rtInterface);
      break;
    case rtImplementation:
      // From here on DelimiterScope no longer ends every routine heading at its semicolon, because
      // a body may follow.
      ParseBlock = tpbImplementation;
      break;
    default:
      break;
  }
}

void TScriptTokenizer::ReadComparison(Char C) {
  if (C == u'<' && (Scope == rtType || (Scope == rtBracket && GetScope(-1) == rtClass))) {
    Token.TokenType = ttGenericLeft;
    PushScope(rtGeneric);
    return;
  }
  if (C == u'>' && Scope == rtGeneric) {
    Token.TokenType = ttGenericRight;
    PopScope();
    return;
  }
  Token.TokenType = ttBool;
  Token.Name = String(1, C);
  SP->Skip(1);
  // Joins the two-character comparisons "<=", ">=" and "<>" into one token.
  if (!SP->Empty() && (SP->Current() == u'=' || SP->Current() == u'>')) {
    Token.Name.push_back(SP->Current());
    SP->Skip(1);
  }
}

void TScriptTokenizer::CloseBracketScope() {
  while (Scope != rtBracket && !ScopeStack.empty()) PopScope();
  // The loop stops at the nearest bracket, dropping scopes left open inside it, and this call
  // removes the bracket itself. If no bracket was open the loop has already emptied the stack and
  // this does nothing.
  PopScope();
}

void TScriptTokenizer::DelimiterScope() {
  if (ParseBlock == tpbInterface && (Scope == rtFunc || Scope == rtProc)) {
    PopScope();  // a routine heading in an interface section has no body
  } else if (IsSeven(Scope)) {
    // Covers a declaration without a body: "TFoo = class;" ends in a reserved word of this group
    // and "TFoo = class(TBar);" in a closing bracket, and neither has an "end" to close it.
    if (LastTokenType == ttCloseBr || IsSeven(LastReservedType)) {
      PopScope();
    } else if (IsRoutine(Scope)) {
      const TReservedType below = GetScope(-1);
      if (below == rtClass || below == rtObject || below == rtInterface || below == rtRecord)
        PopScope();  // a method heading inside a type body
    }
  } else if (Scope == rtUses) {
    // Ends the clause, so that dotted names are no longer joined by ReadIdentifier.
    PopScope();
  }
}

}  // namespace ht
