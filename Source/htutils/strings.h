// TStrings: an ordered list of lines with the whole text as one string, a
// change notification and an optional encoding. TStringList (faststringlist.h)
// is the list that stores them.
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
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  virtual int Count() const = 0;
  virtual const String& Get(int Index) const = 0;
  virtual void Put(int Index, const String& S) = 0;
  virtual int AddObject(const String& S, TObject* AObject) = 0;
  virtual void InsertObject(int Index, const String& S, TObject* AObject) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  int Add(const String& S) { return AddObject(S, nullptr); }
  void Insert(int Index, const String& S) { InsertObject(Index, S, nullptr); }
  const String& operator[](int Index) const { return Get(Index); }

  // Every line followed by a line feed.
  String Text() const;
  // Replaces the lines by those of Value, split at CR LF, CR or LF; a
  // final line break adds no empty line.
  void SetText(const String& Value);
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

 protected:
  // Called after each change; fires OnChange unless inside an update.
  void Changed();

 private:
  int FUpdateCount = 0;
  bool FPendingChange = false;
  String FEncoding;
};

}  // namespace ht
