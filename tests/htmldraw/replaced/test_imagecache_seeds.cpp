// The image-lookup fuzz target built into the tests and run over its seeds,
// so the target keeps compiling and its seeds keep passing without the
// fuzzing build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../../fuzz/imagecache.cpp"

namespace ht::test {
namespace {

TEST(ImageCacheFuzz, SeedsPass) {
  // The target sets the default canvas class it needs; others expect none.
  struct TRestore {
    const THtCanvasClass* Saved = DefaultCanvasClass;
    ~TRestore() { DefaultCanvasClass = Saved; }
  } restore;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(HT_TEST_DATA) + "/fuzz/imagecache")) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    ++seeds;
  }
  EXPECT_GE(seeds, 8);
  // An empty input and each mode with nothing after it.
  for (const std::string& b : {std::string(), std::string("\x00", 1), std::string("\x01"), std::string("\x02"),
                               std::string("\x03")})
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(b.data()), b.size()), 0);
}

}  // namespace
}  // namespace ht::test
