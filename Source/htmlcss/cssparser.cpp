#include "htmlcss/cssparser.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "htmlcss/cssrules.h"
#include "htmlcss/cssselector.h"
#include "htutils/lists.h"
#include "htutils/strutils.h"

namespace ht {

// Keys view the names of the block's stored declarations, which keep
// their addresses (a replaced one is retired, not freed, and its key is
// replaced with the new declaration's name).
struct TCSSParser::TNameIndex {
  std::unordered_map<StringView, int> Map;
};

namespace {
// Blocks up to this many declarations find an earlier one of the same name
// by a scan; larger ones build a hash index once (a block is usually a few
// declarations, and a map per block was a tenth of all allocations).
constexpr int kScannedDeclarations = 16;
}  // namespace

int TCSSParser::FindDeclaration(StringView Name) {
  TCSSValues& values = Section->Values;
  if (!FNames && values.Count() > kScannedDeclarations) {
    FNames = std::make_unique<TNameIndex>();
    for (int i = 0; i < values.Count(); ++i)
      if (values.Slot(i)) FNames->Map[values[i].Token.Name] = i;
  }
  if (FNames) {
    auto it = FNames->Map.find(Name);
    return it == FNames->Map.end() ? -1 : it->second;
  }
  for (int i = values.Count() - 1; i >= 0; --i)
    if (values.Slot(i) && values[i].Token.Name == Name) return i;
  return -1;
}

TCSSParser::TCSSParser(const String* S, bool ParseNumbers) {
  if (S) Tokenizer = std::make_unique<TCSSTokenizer>(*S, ParseNumbers);
}

TCSSParser::TCSSParser(const String& S, TBorrowedText)
    : Tokenizer(std::make_unique<TCSSTokenizer>(StringView(S), true, TBorrowedText{})) {}

TCSSParser::~TCSSParser() {
  delete std::exchange(Section, nullptr);
  delete std::exchange(MediaSets, nullptr);
}

// --- helpers ----------------------------------------------------------------------

void TCSSParser::SkipBlock() {
  while (!Eof() && Tok().CType != ctBlockEnd) Next();
  Next();
}

void TCSSParser::SkipToAndPast(TCSSTokenType K) {
  while (!Eof() && Tok().CType != K) Next();
  Next();
}

void TCSSParser::ReadTokens(TCSSTokens& ATokens) {
  if (!Tokenizer) return;
  while (true) {
    bool more = Next();
    if (Eof()) break;
    ATokens.push_back(Tok());
    if (!more) break;
  }
}

// --- rules ------------------------------------------------------------------------

bool TCSSParser::NextSection() {
  if (!Tokenizer || !Next()) return false;
  Tokens.clear();
  delete std::exchange(Section, nullptr);
  Section = new TCSSSection(true);
  Section->BlockStartPos = Tok().StartPos;

  bool block = false;
  while (!Eof() && !block) {
    const TCSSToken& t = Tok();
    switch (t.CType) {
      case ctAtKeyword:
        ReadAtRule();
        break;
      case ctString:
      case ctURI:
      case ctCDO:
      case ctCDC:
      case ctSemicolon:
      case ctOpenPar:
      case ctClosePar:
      case ctCloseBr:
        SkipBlock();
        break;
      case ctBlockStart:
        block = true;
        break;
      case ctBlockEnd:
        // The end of an @media or @keyframes block.
        if (MediaSet && MediaSet->Media.Empty()) MediaSet->Media = {cmAll};
        MediaSet = nullptr;
        KeyFramesName.clear();
        Next();
        break;
      case ctComment:
      case ctComma:
      case ctSpace:
        Next();
        break;
      case ctDelimiter:
        if (t.Name == u"*" || t.Name == u".")
          ReadSelector();
        else
          Next();
        break;
      case ctIdent:
      case ctHash:
      case ctNumber:
      case ctPercentage:
      case ctDimension:
      case ctFunction:
      case ctColon:
      case ctOpenBr:
      case ctSlash:
        ReadSelector();
        break;
      default:
        throw ECSSParserError(SCSSUnknownTokenType);
    }
  }

  TCSSSelectors* sels = Section->Selectors;
  if (sels->Count() > 0) sels->EndPos = sels->Items(sels->Count() - 1)->EndPos;
  if (At(ctBlockStart)) ReadBlock();
  Section->BlockEndPos = Tok().EndPos;
  Section->MediaSet = MediaSet ? MediaSet : DefaultMediaSet;
  Section->Compile();
  return !(Eof() && sels->Count() == 0 && Section->Values.Empty());
}

void TCSSParser::ReadSelector() {
  Tokens.clear();
  if (Section->Selectors->Count() == 0) {
    Section->BlockStartPos = Tok().StartPos;
    Section->Selectors->StartPos = Tok().StartPos;
  }
  while (!Eof()) {
    const TCSSToken& t = Tok();
    bool done = false;
    switch (t.CType) {
      case ctBlockStart:
      case ctComma:
        done = true;
        break;
      case ctBlockEnd:
      case ctURI:
      case ctSemicolon:
      case ctCDO:
      case ctCDC:
        // A malformed selector loses the whole rule.
        Tokens.clear();
        Section->Selectors->Clear();
        SkipBlock();
        return;
      case ctComment:
      case ctSlash:
      case ctUnknown:
        break;
      case ctSpace:
        // Comments are left out, so blanks around one meet here: they are
        // one separator.
        if (Tokens.empty() || Tokens.back().CType != ctSpace) Tokens.push_back(t);
        break;
      default:
        Tokens.push_back(t);
        break;
    }
    if (done) break;
    Next();
  }
  while (!Tokens.empty() && Tokens.back().CType == ctSpace) Tokens.pop_back();
  if (TCSSSelector* s = CSSBuildSelector(Tokens.data(), static_cast<int>(Tokens.size())))
    Section->AddSelector(s);
  Tokens.clear();
}

void TCSSParser::ReadAtRule() {
  const String kw(Tok().Name.View());
  if (SameText(kw, u"@charset")) {
    SkipToAndPast(ctSemicolon);
  } else if (SameText(kw, u"@font-face") || SameText(kw, u"@page")) {
    if (SameText(kw, u"@font-face")) Section->FontFace = true;
    ReadSelector();
  } else if (SameText(kw, u"@import")) {
    Next();
    if (At(ctSemicolon)) {
      Next();
      return;
    }
    while (At(ctSpace)) Next();
    if (Eof()) return;
    TCSSImport imp;
    imp.Token = Tok();
    Next();
    while (!Eof() && Tok().CType != ctSemicolon) {
      imp.Tokens.push_back(Tok());
      Next();
    }
    Imports.push_back(std::move(imp));
    Next();
  } else if (SameText(kw, u"@keyframes")) {
    String name;
    Next();
    while (!Eof() && Tok().CType != ctBlockStart) {
      if (Tok().CType == ctIdent || Tok().CType == ctString) name = Tok().Name;
      Next();
    }
    KeyFramesName = std::move(name);
    Next();
  } else if (SameText(kw, u"@media")) {
    ReadMedia();
  } else {
    // Unknown at-rules: nested blocks are not counted, the first "}" ends.
    SkipBlock();
  }
}

namespace {

bool MediumByName(StringView Name, TCSSMedia& M) {
  int v;
  if (!StrToEnumValue<TCSSMedia>(u"cm", Name, v) || v == cmUnknown) return false;
  M = static_cast<TCSSMedia>(v);
  return true;
}

int RoundToInt(float V) {
  if (!(V > -2e9f && V < 2e9f)) return V > 0 ? 2000000000 : (V < 0 ? -2000000000 : 0);
  return static_cast<int>(std::nearbyint(V));
}

// A media feature's length in pixels. Ems are those of the initial font
// size, 16 px, never an element's (taken as pixels, "min-width: 60em"
// held on every window wider than 60 px).
float MediaPixels(const TCSSToken& T) {
  const float v = T.AsFloat;
  if (T.CType != ctDimension) return v;
  switch (T.MUnit) {
    case muEM: case muREM: return v * 16;
    case muIN: return v * 96;
    case muCM: return v * 96 / 2.54f;
    case muMM: return v * 96 / 25.4f;
    case muPt: return v * 96 / 72;
    case muPC: return v * 16;
    default: return v;
  }
}

}  // namespace

void TCSSParser::ReadMedia() {
  auto* ms = new TCSSMediaSet;
  MediaSet = ms;
  if (!MediaSets) MediaSets = new THtObjectList(true);
  MediaSets->Add(ms);

  // Every token is read through the set, which keeps the query's tokens.
  auto read = [&] {
    Next();
    if (!Eof() && Tok().CType != ctBlockStart && Tok().CType != ctSemicolon) ms->Tokens.push_back(Tok());
  };
  auto ends = [&] { return Eof() || Tok().CType == ctBlockStart || Tok().CType == ctSemicolon; };
  String query, word;
  auto testWord = [&] {
    TCSSMedia m;
    if (MediumByName(Trim(word), m)) ms->Media.Include(m);
    word.clear();
  };

  read();
  while (!ends()) {
    const TCSSToken& t = Tok();
    if (t.CType == ctOpenPar) {
      read();
      while (At(ctSpace)) read();
      const String feature = ends() ? String() : Tok().Name;
      int value = 0;
      while (!ends() && !At(ctColon) && !At(ctClosePar)) read();
      if (At(ctColon)) {
        read();
        while (At(ctSpace)) read();
        if (At(ctNumber) || At(ctDimension)) {
          value = RoundToInt(MediaPixels(Tok()));
          read();
        }
        while (!ends() && !At(ctClosePar)) read();
      }
      if (At(ctClosePar)) {
        if (feature == u"min-width")
          ms->MinWidth = value;
        else if (feature == u"max-width")
          ms->MaxWidth = value;
        else if (feature == u"min-device-width")
          ms->MinDeviceWidth = value;
        else if (feature == u"max-device-width")
          ms->MaxDeviceWidth = value;
      }
      continue;  // the ")" is read below like any other token
    }
    if (t.CType == ctColon) {
      testWord();
    } else {
      word += t.Name;
    }
    if (!SameText(t.Name, u"only") && !SameText(t.Name, u"and") && t.CType != ctClosePar) {
      query += t.Name + u" ";
      TCSSMedia m;
      if (t.CType == ctIdent && MediumByName(t.Name, m)) ms->Media.Include(m);
    }
    read();
  }
  testWord();
  if (ms->Media.Empty() && !Trim(query).empty()) ms->Media = {cmUnknown};
  read();
}

// --- declarations -------------------------------------------------------------------

void TCSSParser::ReadBlock() {
  if (!Tokenizer || !Section) return;
  FNames.reset();

  auto skipDeclaration = [this] {
    do {
      Next();
    } while (!Eof() && !At(ctSemicolon) && !At(ctBlockEnd));
  };
  Next();
  bool done = false;
  while (!Eof() && !done) {
    const TCSSToken& t = Tok();
    switch (t.CType) {
      case ctIdent:
        ReadDeclaration();
        break;
      case ctBlockEnd:
      case ctCDC:
        done = true;
        break;
      case ctCDO:
      case ctComment:
      case ctSemicolon:
      case ctSlash:
      case ctSpace:
        Next();
        break;
      case ctDelimiter:
        if (t.Name == u"*")
          skipDeclaration();
        else
          Next();
        break;
      case ctUnknown:
        FlushDeclarations();
        throw ECSSParserError(SCSSUnknownTokenType);
      default:
        skipDeclaration();
        break;
    }
  }
  FlushDeclarations();
}

void TCSSParser::FlushDeclarations() {
  if (Section) Section->Values.Compact();
  FNames.reset();
}

void TCSSParser::ReadDeclaration() {
  TCSSToken name = Tok();
  Next();
  while (At(ctSpace)) Next();
  if (!At(ctColon)) return;

  Tokens.clear();
  bool important = false;
  auto abandon = [this] {
    while (!Eof() && !At(ctSemicolon) && !At(ctBlockEnd)) Next();
    Tokens.clear();
  };
  auto ends = [](const TCSSToken& T) {
    return T.CType == ctSemicolon || T.CType == ctBlockEnd || T.CType == ctCDO;
  };
  auto breaks = [](const TCSSToken& T) {
    return T.CType == ctAtKeyword || T.CType == ctBlockStart || T.CType == ctCDC;
  };
  Next();
  while (!Eof()) {
    const TCSSToken& t = Tok();
    if (ends(t)) break;
    if (breaks(t)) return abandon();
    if (t.CType == ctSpace || t.CType == ctComment) {
      // dropped
    } else if (t.CType == ctDelimiter && t.Name == u"!") {
      Next();
      if (Eof()) break;
      const TCSSToken& u = Tok();
      if (ends(u)) break;
      if (breaks(u)) return abandon();
      if (u.CType == ctIdent && SameText(u.Name, u"important"))
        important = true;
      else
        Tokens.push_back(u);  // even white space: «! important» is not important
    } else {
      Tokens.push_back(t);
    }
    Next();
  }
  if (Tokens.empty()) return;

  TCSSValue v;
  v.Token = std::move(name);
  // An array of the exact size (one allocation, no spare room kept by the
  // rule); the parser's own array keeps its capacity for the next value.
  v.Tokens.reserve(Tokens.size());
  std::move(Tokens.begin(), Tokens.end(), std::back_inserter(v.Tokens));
  Tokens.clear();
  v.Important = important;
  v.Section = Section;
  // A value its property cannot use is dropped alone: an earlier
  // declaration of the same name stays.
  if (!PrepareCSSValue(v)) return;
  const int earlier = FindDeclaration(v.Token.Name);
  if (earlier >= 0) Section->Retire(std::move(Section->Values.Slot(earlier)));
  const int index = Section->Values.Count();
  // Room for a few at once: most rules have up to four declarations.
  if (index == 0) Section->Values.Reserve(4);
  PCSSValue stored = Section->Values.Add(std::move(v));
  if (FNames) {
    if (earlier >= 0) FNames->Map.erase(stored->Token.Name);
    FNames->Map.emplace(stored->Token.Name, index);
  }
}

}  // namespace ht
