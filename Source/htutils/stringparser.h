// TStringParser: the character cursor under every hand-written reader of the
// engine (HTML, XPath, colours, JSON, CSS, SVG path data, scripts ...). It
// owns a copy of the text (or, for a reader that keeps the text alive
// itself, borrows it) and walks it with skip, read-to and number readers.
#pragma once

#include <cstdint>

#include "base/refcount.h"
#include "base/ustring.h"

namespace ht {

// A "set of AnsiChar": membership of the characters U+0000..U+00FF.
class TAnsiCharSet {
 public:
  constexpr TAnsiCharSet() = default;
  constexpr TAnsiCharSet(const char* Chars) {
    for (; *Chars; ++Chars) Include(static_cast<unsigned char>(*Chars));
  }
  constexpr TAnsiCharSet& Include(unsigned C) {
    FBits[(C >> 6) & 3] |= uint64_t(1) << (C & 63);
    return *this;
  }
  constexpr bool Contains(Char C) const {
    return C <= 0xFF && (FBits[C >> 6] >> (C & 63)) & 1;
  }

 private:
  uint64_t FBits[4] = {0, 0, 0, 0};
};

// The reference-counted interface of the cursor; hold it as TRef<IStringParser>.
class IStringParser : public TInterfacedObject {
 public:
  virtual Char GetCurrent() const = 0;
  virtual void Init(const String& A) = 0;
  virtual void ReadWord(String& S, bool DoSkipBlanks = true) = 0;
  virtual bool ReadParam(String& S) = 0;
  virtual void ReadtoChar(Char C, String& S, bool DoSkipBlanks = true) = 0;
  virtual void ReadtoWordBreak(String& S) = 0;
  virtual void ReadtoChars(const TAnsiCharSet& SC, String& S) = 0;
  virtual bool Empty() const = 0;
  virtual void Skip(int N) = 0;
  virtual void Skipto(Char C) = 0;
  virtual void ReadLn(String& S) = 0;
  virtual int ReadInt() = 0;
  virtual int ReadInt1() = 0;
  virtual int64_t ReadHex() = 0;
  virtual double ReadNum() = 0;
  virtual double ReadNumEx() = 0;
  virtual int Pos() const = 0;
  virtual void SkipBlanks() = 0;
  virtual void SkipEndBlanks() = 0;
  virtual String Tail() const = 0;
  virtual const Char* PTail() const = 0;
  virtual int CharPos(Char C) const = 0;
  virtual Char Next() = 0;
};

class TStringParser final : public IStringParser {
 public:
  TStringParser() : TStringParser(String()) {}
  explicit TStringParser(const String& A);
  TStringParser(const TStringParser&) = delete;
  TStringParser& operator=(const TStringParser&) = delete;

  Char GetCurrent() const override { return *p; }
  Char Current() const { return *p; }
  void Init(const String& A) override;
  // Walks A without copying it: A must outlive the cursor or the next Init.
  // Text() is then empty; View() is the text either way.
  void InitBorrowed(StringView A);
  void ReadWord(String& S, bool DoSkipBlanks = true) override;
  bool ReadParam(String& S) override;
  void ReadtoChar(Char C, String& S, bool DoSkipBlanks = true) override;
  void ReadtoWordBreak(String& S) override;
  void ReadtoChars(const TAnsiCharSet& SC, String& S) override;
  bool Empty() const override { return p >= pend; }
  bool First() const { return p == Start(); }
  void Skip(int N) override;
  void Skipto(Char C) override;
  void ReadLn(String& S) override;
  bool StartsWith(StringView Lower) const;

  // Number readers: blanks, then (except ReadBin and ReadIntOrFloat) one ","
  // with the blanks after it, then an optional sign. In strict mode
  // (RaiseException) malformed numbers raise EConvertError "Incorrect number".
  int ReadInt() override;
  int ReadInt1() override;
  int64_t ReadHex() override;
  int64_t ReadBin();
  double ReadNum() override;
  double ReadNumEx() override;
  // The script language's number: True when IntValue holds an integral
  // number, False when ExtValue holds a fractional or too large one.
  bool ReadIntOrFloat(int64_t& IntValue, double& ExtValue);

  int Pos() const override { return static_cast<int>(p - Start()) + 1; }
  int Line() const;
  void SkipBlanks() override;
  void SkipEndBlanks() override;
  String Tail() const override;
  const Char* PTail() const override { return p; }
  const Char* PEnd() const { return pend; }
  // Moves the cursor to P, a place inside the text (clamped to its ends);
  // readers that look ahead use it to come back.
  // Moves the cursor forward to P, a place at or after it (clamped to the
  // end): the step of readers that scan ahead by pointer.
  void Advance(const Char* P) { p = P < pend ? P : pend; }
  void SetPTail(const Char* P) {
    const Char* b = Start();
    p = P < b ? b : (P > pend ? pend : P);
  }
  int CharPos(Char C) const override;
  Char Next() override;

  const String& Text() const { return s; }
  StringView View() const { return StringView(Start(), static_cast<size_t>(pend - Start())); }

  bool RaiseException = false;

 private:
  const Char* Start() const { return fStart; }
  // Blanks, the optional "," and the blanks after it.
  void SkipNumberPrefix(bool AllowComma);
  // Consumes a sign; True for "-".
  bool ReadSign();
  [[noreturn]] static void IncorrectNumber();
  // Reads a decimal number with fraction (and exponent when Exponent is
  // set) after the sign; shared by ReadNum and ReadNumEx.
  double ReadUnsignedNumber(bool Extended);

  String s;
  Char fNull = 0;
  const Char* fStart = &fNull;  // s, or the borrowed text
  const Char* p = &fNull;
  const Char* pend = &fNull;
};

// True when S holds a CJK ideograph (U+4E00..U+9FFF, U+F900..U+FAFF).
bool HasCJK(StringView S);

}  // namespace ht
