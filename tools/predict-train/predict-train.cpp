// predict-train <text file> [<statistics file>]
// Reads a UTF-8 text, learns its word sequences and saves the statistics
// ("predict.dat" by default), e.g.
//   predict-train /usr/share/common-licenses/GPL-3 predict.dat
#include <cstdio>
#include <vector>

#include "base/exceptions.h"
#include "base/stream.h"
#include "editor/htpredict/htpredict.h"

int main(int argc, char** argv) {
  using namespace ht;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: predict-train <text file> [<statistics file>]\n");
    return 2;
  }
  try {
    const std::vector<uint8_t> bytes = ReadFileBytes(UTF8ToString(argv[1]));
    THtWordPredictor p;
    p.Parse(UTF8ToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    const String out = UTF8ToString(argc == 3 ? argv[2] : "predict.dat");
    p.SavetoFile(out);
    std::printf("%d words, %d bytes of block storage\n", p.WordCount(), int(p.Storage().TotalSize()));
  } catch (const Exception& e) {
    std::fprintf(stderr, "predict-train: %s\n", e.what());
    return 1;
  }
  return 0;
}
