/*
 * Turns files and streams into HTML or text by picking a registered converter for their format.
 * The format comes from the file extension, from the caller or from the qualifier that inspects
 * the content, and GetConverter then maps it to a converter. One process-wide registry holds the
 * converters and the qualifier; registering creates it on demand, while lookups work without it
 * and report nothing found. An unknown format or a missing converter gives an empty string, not an
 * exception.
 */
#include "htcanvas/converters.h"

#include <initializer_list>

#include "base/exceptions.h"
#include "base/stream.h"

namespace ht {

namespace {

THtDocumentConverter* GRegistry = nullptr;
// Kept apart from the registry, so setting or reading it never creates one.
std::shared_ptr<IHtImageConverter> GImageConverter;

// The extension with its dot ("" when the last path segment has none).
String FileExtension(const String& FileName) {
  size_t slash = FileName.find_last_of(u"/\\");
  size_t dot = FileName.find_last_of(u'.');
  // A dot before the last separator belongs to a folder: in "a.b/readme" the dot is at 1 and the
  // slash at 3, so there is no extension.
  if (dot == String::npos || (slash != String::npos && dot < slash)) return String();
  return FileName.substr(dot);
}

// The format a file name stands for: a listed extension names it, ".HTM"
// is HTML, any other extension leaves it to the content.
String FormatByName(const String& FileName, std::initializer_list<const char16_t*> Listed) {
  // Upper case makes the match independent of the name's case, and substr(1) drops the dot:
  // "page.html" gives "HTML" without opening the file.
  String ext = UpperCase(FileExtension(FileName));
  for (const char16_t* e : Listed)
    if (ext == e) return ext.substr(1);
  if (ext != u".HTM") return THtDocumentConverter::GetFileFormat(FileName);
  return u"HTML";
}

}  // namespace

HT_IMPLEMENT_SIMPLE_CLASS(THtDocumentConverterRec, TObject)

THtDocumentConverter* THtDocumentConverter::Registry(bool Create) {
  if (!GRegistry && Create) GRegistry = new THtDocumentConverter();
  return GRegistry;
}

// A file type already present only gets its converter replaced; the record keeps its position,
// FileExt and Name. The comparison here is exact, while GetConverter ignores case and returns the
// first match.
void THtDocumentConverter::RegisterConverter(const String& AFileType, const String& AFileExt,
                                             const String& AName,
                                             std::shared_ptr<IHtDocumentConverter> AConverter) {
  THtDocumentConverter* reg = Registry(true);
  for (int i = 0; i < reg->Count(); ++i) {
    auto* rec = static_cast<THtDocumentConverterRec*>(reg->Items(i));
    if (rec->FileType == AFileType) {
      rec->Converter = std::move(AConverter);
      return;
    }
  }
  auto* rec = new THtDocumentConverterRec();
  rec->FileType = AFileType;
  rec->FileExt = AFileExt;
  rec->Name = AName;
  rec->Converter = std::move(AConverter);
  reg->Add(rec);
}

void THtDocumentConverter::UnRegisterConverter(const TClass* ADocumentClass) {
  THtDocumentConverter* reg = Registry(false);
  if (!reg) return;
  for (int i = 0; i < reg->Count(); ++i) {
    auto* rec = static_cast<THtDocumentConverterRec*>(reg->Items(i));
    if (rec->Converter && rec->Converter->DocumentClass() == ADocumentClass) {
      // Only the first record with this document class is removed; the loop ends here because
      // later indexes have shifted.
      reg->Delete(i);
      return;
    }
  }
}

// There is a single qualifier, and a later registration replaces the earlier one.
void THtDocumentConverter::RegisterFormatQualifier(std::shared_ptr<IHtDocumentFormatQualifier> AQualifier) {
  Registry(true)->FQualifier = std::move(AQualifier);
}

void THtDocumentConverter::RegisterImageConverter(std::shared_ptr<IHtImageConverter> AConverter) {
  GImageConverter = std::move(AConverter);
}

std::shared_ptr<IHtImageConverter> THtDocumentConverter::ImageConverter() { return GImageConverter; }

std::shared_ptr<IHtDocumentConverter> THtDocumentConverter::GetConverter(const String& AFileFormat) {
  THtDocumentConverter* reg = Registry(false);
  if (!reg) return nullptr;
  for (int i = 0; i < reg->Count(); ++i) {
    auto* rec = static_cast<THtDocumentConverterRec*>(reg->Items(i));
    if (SameText(rec->FileType, AFileFormat)) return rec->Converter;
  }
  return nullptr;
}

int THtDocumentConverter::ConverterCount() {
  THtDocumentConverter* reg = Registry(false);
  return reg ? reg->Count() : 0;
}

THtDocumentConverterRec* THtDocumentConverter::Converters(int Index) {
  THtDocumentConverter* reg = Registry(false);
  // Without a registry no index is valid, and the call must not return, since the next line uses
  // reg.
  if (!reg) ListIndexError(Index);
  return static_cast<THtDocumentConverterRec*>(reg->Items(Index));
}

String THtDocumentConverter::GetStreamFormat(TStream& ADocument) {
  THtDocumentConverter* reg = Registry(false);
  if (!reg || !reg->FQualifier) return String();
  return reg->FQualifier->GetFormat(ADocument);
}

// A file that cannot be opened or read counts as having no known format, so callers see an empty
// string instead of an exception.
String THtDocumentConverter::GetFileFormat(const String& AFileName) {
  try {
    TFileStream st(AFileName, fmOpenRead);
    return GetStreamFormat(st);
  } catch (...) {
    return String();
  }
}

String THtDocumentConverter::FiletoHTML(const String& AFileName) {
  String format = FormatByName(AFileName, {u".EMF", u".WMF", u".HTML", u".TXT"});
  // When neither name nor content settles the format, the bare extension is tried as a file type:
  // "notes.abc" looks up "abc". FiletoText has no such fallback.
  if (format.empty()) {
    String ext = FileExtension(AFileName);
    format = ext.empty() ? ext : ext.substr(1);
  }
  if (format.empty()) return String();
  auto conv = GetConverter(format);
  return conv ? conv->FiletoHTML(AFileName, THtConverterOptions{}) : String();
}

String THtDocumentConverter::StreamtoHTML(TStream& AStream, const String& AFormat) {
  // A format given by the caller skips detection. Otherwise the qualifier and the converter get
  // the same stream, with no repositioning in between.
  String format = AFormat.empty() ? GetStreamFormat(AStream) : AFormat;
  if (format.empty()) return String();
  auto conv = GetConverter(format);
  return conv ? conv->StreamtoHTML(AStream, THtConverterOptions{}) : String();
}

String THtDocumentConverter::FiletoText(const String& AFileName, const THtTextCallback& AOnText) {
  String format =
      FormatByName(AFileName, {u".EMF", u".WMF", u".HTML", u".TXT", u".EPUB", u".PDF", u".FB2"});
  if (format.empty()) return String();
  auto conv = GetConverter(format);
  if (!conv) return String();
  // Opened only once a converter is found; unlike in GetFileFormat, a failure to open reaches the
  // caller.
  TFileStream st(AFileName, fmOpenRead);
  return conv->StreamtoText(st, THtConverterOptions{}, AOnText);
}

String THtDocumentConverter::StreamtoText(TStream& AStream, const THtTextCallback& AOnText) {
  String format = GetStreamFormat(AStream);
  if (format.empty()) return String();
  auto conv = GetConverter(format);
  return conv ? conv->StreamtoText(AStream, THtConverterOptions{}, AOnText) : String();
}

void THtDocumentConverter::FreeRegistry() {
  delete GRegistry;
  // Cleared so that later lookups find no registry and a later registration builds a new one.
  GRegistry = nullptr;
  GImageConverter.reset();
}

}  // namespace ht
