// The runtime's ini file for scripts: "[section]" and "name=value" lines,
// names compared without case. The file is read when the object is made
// and written after every change, through the script system's operations.
#pragma once

#include <vector>

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class TStrings;

class TIniFile : public TObject {
  HT_SIMPLE_CLASS(TIniFile)
 public:
  explicit TIniFile(const String& AFileName);

  const String& FileName() const { return FFileName; }
  String ReadString(const String& Section, const String& Ident, const String& Default) const;
  void WriteString(const String& Section, const String& Ident, const String& Value);
  // Decimal or "$" hexadecimal text; anything else gives Default.
  int64_t ReadInteger(const String& Section, const String& Ident, int64_t Default) const;
  void WriteInteger(const String& Section, const String& Ident, int64_t Value);
  // An integer: non-zero is True; written as "1" or "0".
  bool ReadBool(const String& Section, const String& Ident, bool Default) const;
  void WriteBool(const String& Section, const String& Ident, bool Value);
  double ReadFloat(const String& Section, const String& Ident, double Default) const;
  void WriteFloat(const String& Section, const String& Ident, double Value);
  // The names of a section, the sections, a section's "name=value" lines.
  void ReadSection(const String& Section, TStrings* Strings) const;
  void ReadSections(TStrings* Strings) const;
  void ReadSectionValues(const String& Section, TStrings* Strings) const;
  bool SectionExists(const String& Section) const;
  bool ValueExists(const String& Section, const String& Ident) const;
  void EraseSection(const String& Section);
  void DeleteKey(const String& Section, const String& Ident);
  // Writes the file now.
  void UpdateFile();

 private:
  struct TEntry {
    String Name, Value;
  };
  struct TSection {
    String Name;
    std::vector<TEntry> Entries;
  };
  const TSection* FindSection(StringView Name) const;
  TSection& AddSection(const String& Name);
  const TEntry* FindEntry(StringView Section, StringView Ident) const;

  String FFileName;
  std::vector<TSection> FSections;
};

}  // namespace ht
