/*
 * Streams rows through libpng into a ".part" file that takes the final name only at the end. Open
 * writes the header, WriteRows may then run repeatedly, and Finish needs the count of remaining
 * rows to be exactly zero. Failures inside libpng end in Discard, which closes and deletes the
 * partial file.
 */
#include "pngrows.h"

#include <png.h>

#include <csetjmp>

namespace ht {

// libpng reports errors by longjmp to the setjmp of the method that called
// it; those methods hold no objects with destructors past their setjmp.

TPngRowWriter::~TPngRowWriter() { Discard(); }

void TPngRowWriter::Discard() {
  if (FPng) png_destroy_write_struct(&FPng, &FInfo);
  FPng = nullptr;
  FInfo = nullptr;
  if (FFile) {
    std::fclose(FFile);
    FFile = nullptr;
    std::remove(FPartPath.c_str());
  }
}

bool TPngRowWriter::Open(const std::string& Path, int Width, int Height) {
  Discard();
  if (Width < 1 || Height < 1) return false;
  FPath = Path;
  FPartPath = Path + ".part";
  FRowsLeft = Height;
  FFile = std::fopen(FPartPath.c_str(), "wb");
  if (!FFile) return false;
  FPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (FPng) FInfo = png_create_info_struct(FPng);
  // Discard cleared FInfo earlier, so null here covers failure of either create call.
  if (!FInfo) {
    Discard();
    return false;
  }
  if (setjmp(png_jmpbuf(FPng))) {
    Discard();
    return false;
  }
  png_init_io(FPng, FFile);
  png_set_IHDR(FPng, FInfo, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(FPng, FInfo);
  // The surface's B, G, R, A bytes go out as R, G, B.
  png_set_bgr(FPng);
  png_set_filler(FPng, 0, PNG_FILLER_AFTER);
  return true;
}

bool TPngRowWriter::WriteRows(const uint8_t* Pixels, int Stride, int Rows) {
  // With 40 rows left, a band of 50 is refused whole and the writer stays open.
  if (!FPng || Rows > FRowsLeft) return false;
  if (setjmp(png_jmpbuf(FPng))) {
    Discard();
    return false;
  }
  for (int y = 0; y < Rows; ++y) png_write_row(FPng, Pixels + static_cast<ptrdiff_t>(Stride) * y);
  FRowsLeft -= Rows;
  return true;
}

bool TPngRowWriter::Finish() {
  if (!FPng || FRowsLeft != 0) {
    Discard();
    return false;
  }
  // The jump target must be set anew, as the one from an earlier call died with its stack frame.
  if (setjmp(png_jmpbuf(FPng))) {
    Discard();
    return false;
  }
  png_write_end(FPng, FInfo);
  png_destroy_write_struct(&FPng, &FInfo);
  FPng = nullptr;
  FInfo = nullptr;
  // Closing flushes buffered data, so a full disk may show only here, before the rename.
  const bool closed = std::fclose(FFile) == 0;
  FFile = nullptr;
  if (!closed || std::rename(FPartPath.c_str(), FPath.c_str()) != 0) {
    std::remove(FPartPath.c_str());
    return false;
  }
  return true;
}

}  // namespace ht
