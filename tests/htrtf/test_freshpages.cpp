#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "htrtf/docxconverter.h"
#include "htrtf/freshpages.h"

namespace ht {
namespace {

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// A private anonymous mapping of Pages pages, unmapped at the end.
struct TMapping {
  explicit TMapping(size_t Pages, int Prot = PROT_READ | PROT_WRITE) : Size(Pages * kPage) {
    void* p = mmap(nullptr, Size, Prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    At = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  ~TMapping() {
    if (At) munmap(At, Size);
  }
  // Whether each page is in memory (mapped), read without touching it.
  std::vector<bool> Resident() const {
    std::vector<unsigned char> v(Size / kPage);
    if (mincore(At, Size, v.data()) != 0) return {};
    std::vector<bool> r(v.size());
    for (size_t i = 0; i < v.size(); ++i) r[i] = v[i] & 1;
    return r;
  }
  size_t Size;
  char* At = nullptr;
};

bool KernelMaps() {
  TMapping m(1);
  return m.At && MapPagesForWrite(m.At, 1);
}

// The call maps what it is given and nothing is changed by it; a refusal
// (memory that may not be written, no memory at all) is reported and the
// next call still maps.
TEST(FreshPages, MappedWithoutChangingABit) {
  const bool maps = KernelMaps();
  struct Case {
    const char* Name;
    int Prot;
    size_t Offset, Bytes;  // the range given, in the mapping of 8 pages
    bool Unmapped;         // the mapping is gone before the call
    bool Mapped;           // expected with a kernel that maps
  } cases[] = {
      {"whole mapping", PROT_READ | PROT_WRITE, 0, 8 * kPage, false, true},
      {"a byte in each end page", PROT_READ | PROT_WRITE, 2 * kPage - 1, 4 * kPage + 2, false, true},
      {"one byte", PROT_READ | PROT_WRITE, 3 * kPage + 5, 1, false, true},
      {"nothing", PROT_READ | PROT_WRITE, kPage, 0, false, false},
      {"read-only memory", PROT_READ, 0, 8 * kPage, false, false},
      {"no access", PROT_NONE, 0, 8 * kPage, false, false},
      {"unmapped memory", PROT_READ | PROT_WRITE, 0, 8 * kPage, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMapping m(8, PROT_READ | PROT_WRITE);
    ASSERT_TRUE(m.At);
    for (size_t i = 0; i < m.Size; ++i) m.At[i] = static_cast<char>(i * 7 + 1);
    const std::string before(m.At, m.Size);
    if (c.Unmapped) munmap(m.At, m.Size);
    if (c.Prot != (PROT_READ | PROT_WRITE)) mprotect(m.At, m.Size, c.Prot);
    EXPECT_EQ(MapPagesForWrite(m.At + c.Offset, c.Bytes), maps && c.Mapped);
    if (c.Unmapped) {
      m.At = nullptr;
      continue;
    }
    mprotect(m.At, m.Size, PROT_READ | PROT_WRITE);
    EXPECT_EQ(std::string(m.At, m.Size), before);
    // Refused or not, the next call is made and maps.
    TMapping fresh(1);
    EXPECT_EQ(MapPagesForWrite(fresh.At, kPage), maps);
  }
  EXPECT_FALSE(MapPagesForWrite(nullptr, kPage));
}

// The pages given are mapped before anything is written to them; the pages
// around them, and those of memory never given, are not. (Asked of the
// kernel's page tables, not counted as faults: a count of faults takes in
// whatever else the process touches meanwhile.)
TEST(FreshPages, GivenPagesMappedAndNoOthers) {
  if (!KernelMaps()) GTEST_SKIP() << "the kernel does not map pages ahead";
  constexpr size_t kPages = 64;
  TMapping mapped(kPages), plain(kPages);
  ASSERT_TRUE(mapped.At && plain.At);
  // The middle half, given from inside its first and last pages.
  ASSERT_TRUE(MapPagesForWrite(mapped.At + kPages / 4 * kPage + 100, kPages / 2 * kPage - 200));
  const std::vector<bool> pages = mapped.Resident(), none = plain.Resident();
  ASSERT_EQ(pages.size(), kPages);
  for (size_t i = 0; i < kPages; ++i) {
    EXPECT_EQ(pages[i], i >= kPages / 4 && i < kPages * 3 / 4) << "page " << i;
    EXPECT_FALSE(none[i]) << "page " << i;
  }
}

// The reach maps a step ahead of the writes, never past the buffer's
// capacity, and a moved buffer from its own start.
TEST(FreshPages, ReachStaysInsideTheBuffer) {
  std::vector<char> a(300000), b(300000);
  const size_t step = TPageReach::kStep;
  struct Write {
    const char* Buffer;
    size_t Capacity, End, Mapped;
  } writes[] = {
      {a.data(), 300000, 10, 10 + step},
      {a.data(), 300000, 10 + step, 10 + step},          // inside what is mapped
      {a.data(), 300000, 11 + step, 11 + 2 * step},      // one past it
      {a.data(), 300000, 290000, 300000},                // the capacity bounds the step
      {a.data(), 300000, 300001, 300000},                // past the capacity: the buffer will move
      {b.data(), 300000, 200, 200 + step},               // moved: from the new start
      {b.data(), 300000, 300000, 300000},
  };
  TPageReach r;
  for (const Write& w : writes) {
    SCOPED_TRACE(w.End);
    r.Reach(w.Buffer, w.Capacity, w.End);
    EXPECT_EQ(r.Mapped(), w.Mapped);
  }
}

// The converter's output reads as the same text whatever its reserve: the
// reach follows the text through growths and deletions.
TEST(FreshPages, OutputTextIsWhatWasAdded) {
  for (size_t reserve : {size_t(0), size_t(1000), size_t(70000), size_t(400000)}) {
    SCOPED_TRACE(reserve);
    TDOCXOutput out;
    out.Reserve(reserve);
    String expected;
    for (int i = 0; i < 9000; ++i) {
      const String piece = u"<p class=\"x" + IntToStr(i) + u"\">text</p>";
      out.Add(piece).Add(i).AddChar(u'\u00e9').AddSpaces(i % 5);
      expected += piece + IntToStr(i) + u'\u00e9' + String(static_cast<size_t>(i % 5), u' ');
      if (i % 7 == 0) {
        out.DeletefromEnd(3);
        expected.resize(expected.size() - 3);
      }
    }
    EXPECT_EQ(out.TotalLength(), static_cast<int32_t>(expected.size()));
    EXPECT_TRUE(out.Text() == expected);
  }
}

// The UTF-8 form holds the bytes StringToUTF8 gives for the whole text and
// counts its length in them, whatever the pieces: a pair split between two
// pieces, lone halves (a high one at the end waits for what follows), runs
// longer than the encoder's block, a tag taken back as a span merge does.
TEST(DOCXOutput, UTF8FormIsTheTextsBytes) {
  const String run(5000, u'a');
  const std::vector<std::vector<String>> cases = {
      {u"<p>", u"caf\u00e9 \u4e2d", u"</span>", u"</p>"},
      {u"a\xD83D", u"\xDE00" u"b", u"</span>"},
      {u"\xD83D", u"</span>", u"x"},
      {u"\xDE00", u"\xD83D"},
      {run, u"\u00e9" + run + u"\xD83D", u"\xDE00" + run, u"</span>"},
      {},
  };
  for (const std::vector<String>& pieces : cases) {
    TDOCXOutput bytes(true), text, taken(true);
    String expected;
    for (const String& piece : pieces) {
      SCOPED_TRACE(StringToUTF8(expected + piece).substr(0, 40));
      for (TDOCXOutput* out : {&bytes, &text, &taken}) out->Add(piece);
      expected += piece;
      EXPECT_EQ(bytes.TotalLength(), static_cast<int32_t>(StringToUTF8(expected).size()));
      EXPECT_EQ(text.TotalLength(), static_cast<int32_t>(expected.size()));
      if (piece == u"</span>") {
        for (TDOCXOutput* out : {&bytes, &text, &taken}) out->DeletefromEnd(7);
        expected.resize(expected.size() - 7);
        EXPECT_EQ(bytes.TotalLength(), static_cast<int32_t>(StringToUTF8(expected).size()));
      }
    }
    const UTF8String utf8 = StringToUTF8(expected);
    EXPECT_TRUE(text.Text() == expected);
    EXPECT_EQ(bytes.TextUTF8(), utf8);
    EXPECT_EQ(text.TextUTF8(), utf8);
    EXPECT_TRUE(bytes.Take() == UTF8ToString(utf8));
    EXPECT_EQ(taken.TakeUTF8(), utf8);
    EXPECT_EQ(text.TakeUTF8(), utf8);
  }
}

}  // namespace
}  // namespace ht
