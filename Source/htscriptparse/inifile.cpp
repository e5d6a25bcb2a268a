/*
 * Keeps an ini file in memory as sections in file order, each with its entries in order. The
 * constructor parses the file, the lookups walk the lists and compare names without case, and the
 * typed reads and writes all pass through ReadString and WriteString. A change edits the lists
 * first and then has UpdateFile write the whole file again from them, so the memory copy decides
 * what the file holds.
 */
#include "htscriptparse/inifile.h"

#include <algorithm>

#include "base/numconv.h"
#include "htscriptparse/scriptos.h"
#include "htutils/strings.h"
#include "htutils/textfile.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TIniFile, TObject)

TIniFile::TIniFile(const String& AFileName) : FFileName(AFileName) {
  // A file that does not exist is no error: the object starts empty and keeps the name for later
  // writes.
  if (!ScriptSystem().Stat(AFileName, false).Exists) return;
  const String text = DecodeText(ScriptSystem().ReadFile(AFileName));
  // Stays null until the first header, so entries above it belong to no section and are skipped.
  TSection* current = nullptr;
  size_t start = 0;
  // The test is <= so that the last line needs no line break. For "a", end is 1 and start becomes
  // 2, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == String::npos) end = text.size();
    const String line = Trim(StringView(text).substr(start, end - start));
    start = end + 1;
    // CR LF counts as one break; a lone CR or LF ends a line too.
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++start;
    // Comments and blank lines are not stored, so UpdateFile does not write them back.
    if (line.empty() || line[0] == u';') continue;
    if (line.front() == u'[' && line.back() == u']') {
      // A repeated header returns the section already there, and its entries join the earlier
      // ones. Adding a section can move the others in memory, but current is replaced in the same
      // step.
      current = &AddSection(Trim(StringView(line).substr(1, line.size() - 2)));
    } else if (current) {
      // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c".
      const size_t eq = line.find(u'=');
      // Lines without "=" are kept as names with no value.
      TEntry e{Trim(StringView(line).substr(0, eq)), eq == String::npos ? String() : Trim(StringView(line).substr(eq + 1))};
      current->Entries.push_back(std::move(e));
    }
  }
}

// The first match wins. The pointer holds only until FSections changes.
const TIniFile::TSection* TIniFile::FindSection(StringView Name) const {
  for (const TSection& s : FSections)
    if (SameText(s.Name, Name)) return &s;
  return nullptr;
}

// Finds or adds, so one name never gets two sections. The cast is sound because this object is not
// const here.
TIniFile::TSection& TIniFile::AddSection(const String& Name) {
  if (const TSection* s = FindSection(Name)) return const_cast<TSection&>(*s);
  FSections.push_back(TSection{Name, {}});
  return FSections.back();
}

const TIniFile::TEntry* TIniFile::FindEntry(StringView Section, StringView Ident) const {
  const TSection* s = FindSection(Section);
  if (!s) return nullptr;
  for (const TEntry& e : s->Entries)
    if (SameText(e.Name, Ident)) return &e;
  return nullptr;
}

// Default is for a missing entry only; an entry with an empty value gives the empty text.
String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
  const TEntry* e = FindEntry(Section, Ident);
  return e ? e->Value : Default;
}

// Creates the section if needed. An existing entry keeps its place and the spelling of its name.
void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
  TSection& s = AddSection(Section);
  auto it = std::find_if(s.Entries.begin(), s.Entries.end(), [&](const TEntry& e) { return SameText(e.Name, Ident); });
  if (it == s.Entries.end())
    s.Entries.push_back(TEntry{Ident, Value});
  else
    it->Value = Value;
  UpdateFile();
}

// A missing entry takes the same way as malformed text: parsing fails and Default is returned.
int64_t TIniFile::ReadInteger(const String& Section, const String& Ident, int64_t Default) const {
  int64_t v;
  return TryStrToInt64(ReadString(Section, Ident, String()), v) ? v : Default;
}

void TIniFile::WriteInteger(const String& Section, const String& Ident, int64_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

// Text such as "True" is no integer, so it gives Default.
bool TIniFile::ReadBool(const String& Section, const String& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const String& Section, const String& Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

double TIniFile::ReadFloat(const String& Section, const String& Ident, double Default) const {
  double v;
  return TryStrToFloat(ReadString(Section, Ident, String()), v) ? v : Default;
}

void TIniFile::WriteFloat(const String& Section, const String& Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

void TIniFile::ReadSection(const String& Section, TStrings* Strings) const {
  if (!Strings) return;
  // Cleared before the search, so an unknown section leaves an empty list and not the old lines.
  Strings->Clear();
  if (const TSection* s = FindSection(Section))
    for (const TEntry& e : s->Entries) Strings->Add(e.Name);
}

void TIniFile::ReadSections(TStrings* Strings) const {
  if (!Strings) return;
  Strings->Clear();
  for (const TSection& s : FSections) Strings->Add(s.Name);
}

void TIniFile::ReadSectionValues(const String& Section, TStrings* Strings) const {
  if (!Strings) return;
  Strings->Clear();
  if (const TSection* s = FindSection(Section))
    for (const TEntry& e : s->Entries) Strings->Add(e.Name + u"=" + e.Value);
}

bool TIniFile::SectionExists(const String& Section) const { return FindSection(Section) != nullptr; }

bool TIniFile::ValueExists(const String& Section, const String& Ident) const {
  return FindEntry(Section, Ident) != nullptr;
}

void TIniFile::EraseSection(const String& Section) {
  const auto before = FSections.size();
  FSections.erase(std::remove_if(FSections.begin(), FSections.end(),
                                 [&](const TSection& s) { return SameText(s.Name, Section); }),
                  FSections.end());
  // The file is written only if something was removed.
  if (FSections.size() != before) UpdateFile();
}

void TIniFile::DeleteKey(const String& Section, const String& Ident) {
  const TSection* found = FindSection(Section);
  if (!found) return;
  auto& entries = const_cast<TSection*>(found)->Entries;
  const auto before = entries.size();
  entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const TEntry& e) { return SameText(e.Name, Ident); }),
                entries.end());
  if (entries.size() != before) UpdateFile();
}

// Rebuilds the text with a blank line between sections. A name read without "=" is written with
// one.
void TIniFile::UpdateFile() {
  String text;
  for (size_t i = 0; i < FSections.size(); ++i) {
    if (i) text += u"\n";
    text += u"[" + FSections[i].Name + u"]\n";
    for (const TEntry& e : FSections[i].Entries) text += e.Name + u"=" + e.Value + u"\n";
  }
  ScriptSystem().WriteFile(FFileName, StringToUTF8(text), false);
}

}  // namespace ht
