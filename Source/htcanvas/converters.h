// The process-wide registry of plug-in converters: document converters that
// turn files or streams of some format into HTML or plain text, one format
// qualifier that names the format of a stream from its content, and one
// image converter that decodes and encodes raster images. The registry only
// stores and dispatches; the engine registers no converter itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/object.h"
#include "base/ustring.h"
#include "htcanvas/canvastypes.h"
#include "htutils/lists.h"

namespace ht {

class TStream;
class TFastString;
class THtBitmapData;

// The 16-byte options value handed to converters; the registry always passes
// it zeroed, its meaning is the converter's.
struct THtConverterOptions {
  uint8_t Bytes[16] = {};
};

// Receives text while a converter works; the result is the converter's.
using THtTextCallback = std::function<bool(TObject* Sender, TFastString& AText)>;

class IHtDocumentConverter {
 public:
  virtual ~IHtDocumentConverter() = default;
  virtual String FiletoHTML(const String& AFileName, const THtConverterOptions& Options) = 0;
  virtual String StreamtoHTML(TStream& AStream, const THtConverterOptions& Options) = 0;
  virtual String StreamtoText(TStream& AStream, const THtConverterOptions& Options,
                              const THtTextCallback& AOnText) = 0;
  // Identifies the converter for UnRegisterConverter.
  virtual const TClass* DocumentClass() = 0;
};

class IHtDocumentFormatQualifier {
 public:
  virtual ~IHtDocumentFormatQualifier() = default;
  // The FileType of a registered converter for the stream's content, or ""
  // when the content is not recognised.
  virtual String GetFormat(TStream& AStream) = 0;
};

// The operations of an image converter that the engine calls; a converter
// may offer more of its own.
class IHtImageConverter {
 public:
  virtual ~IHtImageConverter() = default;
  // Enhanced-metafile bytes as HTML. The editor pastes with (nil, the bytes,
  // 0, 0, 0, false); the other arguments' meaning is the converter's.
  virtual String MetafiletoHTML(TObject* AOwner, const THtBytes& AData, int AWidth, int AHeight,
                                uint64_t AExtra, bool AFlag) = 0;
  // Decoders: a new buffer that the caller owns.
  virtual void JPEGtoBitmap(const THtBytes& Data, std::unique_ptr<THtBitmapData>& Bitmap) = 0;
  virtual void PNGtoBitmap(const THtBytes& Data, std::unique_ptr<THtBitmapData>& Bitmap) = 0;
  virtual void GIFtoBitmap(const THtBytes& Data, std::unique_ptr<THtBitmapData>& Bitmap) = 0;
  virtual void BitmaptoPNG(THtBitmapData& Bitmap, THtBytes& Data) = 0;
};

// One registered document converter.
class THtDocumentConverterRec : public TObject {
  HT_SIMPLE_CLASS(THtDocumentConverterRec)
 public:
  String FileType;  // format name, the lookup key
  String FileExt;   // extension the converter reads
  String Name;      // display name
  std::shared_ptr<IHtDocumentConverter> Converter;
};

// The registry (one instance per process, created by the first registration
// and freed by FreeRegistry at unit shutdown); every operation is a class
// operation. Registration compares FileType exactly, lookup ignores case.
class THtDocumentConverter : public THtObjectList {
 public:
  THtDocumentConverter() : THtObjectList(true) {}

  static void RegisterConverter(const String& AFileType, const String& AFileExt, const String& AName,
                                std::shared_ptr<IHtDocumentConverter> AConverter);
  static void UnRegisterConverter(const TClass* ADocumentClass);
  static void RegisterFormatQualifier(std::shared_ptr<IHtDocumentFormatQualifier> AQualifier);
  static void RegisterImageConverter(std::shared_ptr<IHtImageConverter> AConverter);
  static std::shared_ptr<IHtImageConverter> ImageConverter();

  static std::shared_ptr<IHtDocumentConverter> GetConverter(const String& AFileFormat);
  static int ConverterCount();
  static THtDocumentConverterRec* Converters(int Index);

  // The qualifier's answer; "" without one. Its errors propagate.
  static String GetStreamFormat(TStream& ADocument);
  // The qualifier's answer for the file's content; "" on any failure.
  static String GetFileFormat(const String& AFileName);

  // Each answers "" when no converter applies.
  static String FiletoHTML(const String& AFileName);
  static String StreamtoHTML(TStream& AStream, const String& AFormat);
  static String FiletoText(const String& AFileName, const THtTextCallback& AOnText);
  static String StreamtoText(TStream& AStream, const THtTextCallback& AOnText);

  // Unit shutdown: frees the registry with its entries and clears the
  // qualifier and the image converter.
  static void FreeRegistry();

 private:
  static THtDocumentConverter* Registry(bool Create);
  std::shared_ptr<IHtDocumentFormatQualifier> FQualifier;
};

}  // namespace ht
