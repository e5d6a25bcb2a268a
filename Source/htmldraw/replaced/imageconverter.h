// The image converter the engine registers at start-up (see
// imageconverter.cpp): decoders into 32-bit straight-alpha pixel buffers
// and the PNG encoder. A decoder that cannot read its bytes gives nil.
#pragma once

#include <memory>

#include "htcanvas/converters.h"

namespace ht {

class THtImageConverterAdapter : public IHtImageConverter {
 public:
  String MetafiletoHTML(TObject* AOwner, const THtBytes& AData, int AWidth, int AHeight, uint64_t AExtra,
                        bool AFlag) override;
  void JPEGtoBitmap(const THtBytes& Data, std::unique_ptr<THtBitmapData>& Bitmap) override;
  void PNGtoBitmap(const THtBytes& Data, std::unique_ptr<THtBitmapData>& Bitmap) override;
  void GIFtoBitmap(const THtBytes& Data, std::unique_ptr<THtBitmapData>& Bitmap) override;
  // Empty Data for a buffer that is not 32-bit or exceeds the bitmap limit.
  void BitmaptoPNG(THtBitmapData& Bitmap, THtBytes& Data) override;
};

// Registers a THtImageConverterAdapter (HtmlDrawStartup does).
void RegisterEngineImageConverter();

}  // namespace ht
