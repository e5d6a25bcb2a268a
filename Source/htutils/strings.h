// The runtime's abstract list of strings with attached objects: the text
// forms (Text, CommaText, DelimitedText), name=value pairs and files are
// built on a few storage operations that descendants provide. On its own
// every storage operation raises EAbstractError.
//
// OnChange fires once per change: once per Add, Put, Insert, Delete, Clear
// or Exchange, and once for a whole SetText or Assign. Inside BeginUpdate /
// EndUpdate it fires once at the end when anything changed.
#pragma once

#include <functional>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class TStrings : public TObject {
  HT_SIMPLE_CLASS(TStrings)
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // Storage.
  virtual int Count() const;
  virtual const String& Get(int Index) const;
  // Replaces the string, keeping its object.
  virtual void Put(int Index, const String& S);
  virtual TObject* GetObject(int Index) const;
  virtual void PutObject(int Index, TObject* AObject);
  virtual void InsertObject(int Index, const String& S, TObject* AObject);
  virtual void Delete(int Index);
  virtual void Clear();

  virtual int AddObject(const String& S, TObject* AObject);
  int Add(const String& S) { return AddObject(S, nullptr); }
  void Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }
  virtual void Exchange(int Index1, int Index2);
  virtual int IndexOf(StringView S) const;

  // "name=value" lines.
  int IndexOfName(StringView Name) const;
  String Names(int Index) const;
  String Values(StringView Name) const;
  // An empty value removes the line.
  void SetValue(StringView Name, const String& Value);

  // Every line followed by a line feed; setting splits at CR, LF or CR LF
  // (a final line break adds no empty line).
  String Text() const;
  void SetText(StringView Value);
  // The lines and the encoding of Source.
  void Assign(const TStrings& Source);

  // The encoding the lines were read in or are to be written in; empty
  // when unset.
  const String& Encoding() const { return FEncoding; }
  void SetEncoding(const String& Value) { FEncoding = Value; }

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  std::function<void(TObject* Sender)> OnChange;
  // Delimited forms: a string is quoted with QuoteChar when it holds a
  // blank, the delimiter or a quote (or is empty); without StrictDelimiter,
  // blanks separate too when reading.
  String DelimitedText() const;
  void SetDelimitedText(StringView Value);
  String CommaText() const;
  void SetCommaText(StringView Value);

  Char Delimiter = u',';
  Char QuoteChar = u'"';
  Char NameValueSeparator = u'=';
  bool StrictDelimiter = false;

 protected:
  [[noreturn]] void AbstractError() const;
  String DelimitedWith(Char Delim, Char Quote, bool Strict) const;
  void SetDelimitedWith(StringView Value, Char Delim, Char Quote, bool Strict);
  // ASCII case-insensitive; string lists choose their own.
  virtual int CompareStrings(StringView S1, StringView S2) const;
  // Called after each change; fires OnChange unless inside an update.
  void Changed();

 private:
  int FUpdateCount = 0;
  bool FPendingChange = false;
  String FEncoding;
};

}  // namespace ht
