// TStrings: an ordered list of lines with attached objects, the whole text
// as one string, the delimited and name=value forms, a change notification
// and an optional encoding. TStringList (faststringlist.h) is the list that
// stores them; on its own every storage operation raises EAbstractError
// ("Abstract Error"), as the runtime's abstract list does.
//
// OnChange fires once per change: once per Add, Put, Insert, Delete, Clear
// or Exchange, and once for a whole SetText, SetDelimitedText or Assign.
// Inside BeginUpdate / EndUpdate it fires once at the end when anything
// changed.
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
  virtual void Put(int Index, const String& S);
  // Without stored objects: nil, and setting one does nothing.
  virtual TObject* GetObject(int Index) const;
  virtual void PutObject(int Index, TObject* AObject);
  virtual int AddObject(const String& S, TObject* AObject);
  virtual void InsertObject(int Index, const String& S, TObject* AObject);
  virtual void Delete(int Index);
  virtual void Clear();
  // Through Get, Put and the objects.
  virtual void Exchange(int Index1, int Index2);
  virtual int IndexOf(StringView S) const;

  int Add(const String& S) { return AddObject(S, nullptr); }
  void Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }
  const String& operator[](int Index) const { return Get(Index); }

  // "name=value" lines (NameValueSeparator).
  int IndexOfName(StringView Name) const;
  String Names(int Index) const;
  String Values(StringView Name) const;
  // An empty value removes the line.
  void SetValue(StringView Name, const String& Value);

  // Every line followed by a line feed.
  String Text() const;
  // Replaces the lines by those of Value, split at CR LF, CR or LF; a
  // final line break adds no empty line.
  void SetText(const String& Value);
  // Delimited forms: a string is quoted with QuoteChar when it holds the
  // delimiter or a quote (or, without StrictDelimiter, a blank); reading
  // without StrictDelimiter, blanks separate too.
  String DelimitedText() const;
  void SetDelimitedText(StringView Value);
  // The same with "," and '"', blanks separating.
  String CommaText() const;
  void SetCommaText(StringView Value);
  // The lines and the encoding of Source.
  void Assign(const TStrings& Source);

  Char Delimiter = u',';
  Char QuoteChar = u'"';
  Char NameValueSeparator = u'=';
  bool StrictDelimiter = false;

  // The encoding the lines were read in or are to be written in; empty
  // when unset.
  const String& Encoding() const { return FEncoding; }
  void SetEncoding(const String& Value) { FEncoding = Value; }

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  std::function<void(TObject* Sender)> OnChange;

 protected:
  // Called after each change; fires OnChange unless inside an update.
  void Changed();
  // ASCII case-insensitive; string lists choose their own.
  virtual int CompareStrings(StringView S1, StringView S2) const;

 private:
  [[noreturn]] void AbstractError() const;
  String DelimitedWith(Char Delim, Char Quote, bool Strict) const;
  void SetDelimitedWith(StringView Value, Char Delim, Char Quote, bool Strict);
  void ReadDelimited(StringView Value, Char Delim, Char Quote, bool Strict);

  int FUpdateCount = 0;
  bool FPendingChange = false;
  String FEncoding;
};

}  // namespace ht
