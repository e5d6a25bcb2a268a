// The RTF tokenizer: group braces, control words with their parameters,
// control symbols, semicolons and runs of text, with hexadecimal escapes
// decoded through the code page of the current font; and the code-page
// tables and the twips-to-pixels rounding of the RTF importer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

enum TRTFTokenType {
  rtGroupStart,
  rtGroupEnd,
  rtString,   // plain text
  rtUString,  // text that held at least one hexadecimal escape
  rtControlword,
  rtControlSymbol,
  rtCRLF,  // never produced
  rtSemicolon,
};

struct TRTFToken {
  TRTFTokenType CType = rtString;
  // The word's letters, the symbol's character, the text, or "{", "}", ";".
  String Name;
  // -1 for a word written without digits.
  int32_t Param = -1;
  int32_t StartPos = 0;  // 1-based first character
  int32_t EndPos = 0;    // 1-based last character
  // The data of a "bin" word: the characters after it, as they are.
  String Binary;
};

// One entry of a document's font table.
class TRTFFont : public TObject {
 public:
  TRTFFont() = default;
  TRTFFont(String AFontName, int32_t ACodepage) : FontName(std::move(AFontName)), Codepage(ACodepage) {}
  String FontName;
  int32_t Codepage = 0;  // 0: none
};

// The code page of the Symbol font mapping (charset 2): no platform code page.
inline constexpr int32_t kSymbolCodePage = 2;

class TRTFTokenizer : public TObject {
 public:
  // Skips the characters up to U+0020 at the start; reads nothing yet.
  explicit TRTFTokenizer(const String& S);
  // The same over S without a copy of it: S must outlive the tokenizer.
  struct TBorrowed {};
  TRTFTokenizer(StringView S, TBorrowed);
  // The same over bytes, each read as the character of its value (what a
  // file's text is to RTF), without a copy: Bytes must outlive the
  // tokenizer.
  TRTFTokenizer(std::string_view Bytes, TBorrowed);
  TRTFTokenizer(const TRTFTokenizer&) = delete;
  TRTFTokenizer& operator=(const TRTFTokenizer&) = delete;

  // The next token into Token; False (with Empty set) at the end of the text.
  // Everything between an "htmlrtf" that switches on and the "htmlrtf0" that
  // switches off is dropped; the switching-off word is returned.
  bool NextToken();
  // Skips the fallback characters after a "u" word (an escape counts as one).
  void SkipUnicodeFallback();
  // The text at the cursor (after line breaks) is the control word Name
  // followed by a parameter; nothing is read.
  bool NextIsControlWord(StringView Name) const;
  // Up to Count characters of the text right after the current token, taken
  // as they are (the data of a "bin" word); a negative Count takes nothing.
  String TakeRaw(int32_t Count);
  // The text after the cursor holds Ascii.
  bool RestHolds(std::string_view Ascii) const;
  // Characters read so far, and of the whole text.
  size_t Offset() const { return FAt; }
  size_t Size() const { return FSize; }

  int32_t OpenCount = 0;  // informative group depth
  // Code page of the current group (0: the system ANSI code page).
  int32_t CodePage = 0;
  // Font of the last font word of the current group; not owned.
  TRTFFont* Font = nullptr;
  // Fallback characters after a Unicode escape: the last "uc" value.
  int32_t UnicodeSymbolTail = 1;
  bool Empty = false;
  TRTFToken Token;

 private:
  // The text is read through pointers of one of two widths: UTF-16 units,
  // or bytes that stand for the characters U+0000 to U+00FF. Each reader
  // is written once for both.
  template <class U>
  const U* Text() const {
    return static_cast<const U*>(FText);
  }
  template <class U>
  bool ReadToken();
  template <class U>
  void ReadControlWord();
  template <class U>
  void ReadText();
  template <class U>
  void SkipLeadingBlanks();
  // Decodes a run of consecutive hexadecimal escapes into Token.Name.
  template <class U>
  void DecodeHexEscapes();
  template <class U>
  void SkipFallback();
  template <class U>
  bool NextIsWord(StringView Name) const;
  bool ReadNext() { return FBytes ? ReadToken<unsigned char>() : ReadToken<Char>(); }

  String FOwn;  // the text, when the tokenizer holds its own copy
  const void* FText = nullptr;
  size_t FSize = 0;
  size_t FAt = 0;  // characters read
  bool FBytes = false;
};

// Twips to pixels: 0 stays 0, 1 to 15 give 1, anything else Value / 15
// rounded to the nearest integer, halves to even.
int32_t TwipsToPixels(int32_t Value);

// Font charset to code page (0 for a charset not in the table).
int32_t RTFCharsetCodePage(int32_t Charset);
// Language identifier to code page; False when the table lacks it.
bool RTFLanguageCodePage(int32_t Lang, int32_t& CodePage);

// The two tables as stored, for inspection.
struct TRTFCodePagePair {
  int32_t Key;
  int32_t CodePage;
};
std::span<const TRTFCodePagePair> RTFCharsetCodePages();
std::span<const TRTFCodePagePair> RTFLanguageCodePages();

// Text whose characters up to U+00FF are bytes, decoded in CodePage: 0 is
// the system ANSI code page, kSymbolCodePage the Symbol font mapping.
// Characters above U+00FF are already decoded and pass through. A code page
// the platform does not know raises EEncodingError "Invalid code page".
String RTFDecodeBytes(StringView Bytes, int32_t CodePage);

}  // namespace ht
