// A PNG file written a band of rows at a time, so that a picture taller
// than one drawing surface can be made without holding it whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct png_struct_def;
struct png_info_def;

namespace ht {

class TPngRowWriter {
 public:
  TPngRowWriter() = default;
  TPngRowWriter(const TPngRowWriter&) = delete;
  TPngRowWriter& operator=(const TPngRowWriter&) = delete;
  // An unfinished file is removed.
  ~TPngRowWriter();

  // Starts Path as a Width x Height RGB picture; false when it cannot be
  // created. The rows go to a file beside Path, which replaces Path only
  // when Finish succeeds: a failed run leaves an earlier picture alone.
  bool Open(const std::string& Path, int Width, int Height);
  // Rows of opaque pixels in a cairo image surface's memory order (B, G, R
  // and an alpha byte, which is dropped), Stride bytes apart; false on a
  // write error.
  bool WriteRows(const uint8_t* Pixels, int Stride, int Rows);
  // Ends the file once every row was written; false on any error.
  bool Finish();

 private:
  void Discard();

  std::string FPath, FPartPath;
  FILE* FFile = nullptr;
  png_struct_def* FPng = nullptr;
  png_info_def* FInfo = nullptr;
  int FRowsLeft = 0;
};

}  // namespace ht
