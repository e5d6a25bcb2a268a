#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htrtf/zipfile.h"
#include "ziptestwriter.h"

// Test entries name only the fields they break.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ht {
namespace {

using testzip::Entry;
using testzip::Member;

struct Archive {
  TMemoryStream Stream;
  TZipFile Zip;
  explicit Archive(const std::string& Bytes, bool Gzip = false) {
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Stream.SetPosition(0);
    if (Gzip)
      Zip.OpenGZIP(&Stream);
    else
      Zip.Open(&Stream, zmRead);
  }
  std::string Read(const String& Name) {
    TBytes b;
    Zip.Read(Name, b);
    return std::string(b.begin(), b.end());
  }
};

// The message of the exception that F raises; "" when it raises none.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

std::string Text(size_t N) {
  std::string s;
  for (size_t i = 0; s.size() < N; ++i) s += "line " + std::to_string(i) + " of the text\n";
  s.resize(N);
  return s;
}

TEST(ZipFile, EntriesByName) {
  const std::string big = Text(200000);
  Archive a(testzip::Zip({{"word/document.xml", big},
                          {"stored.txt", "kept as is", 0},
                          {"Word/Document.XML", "a later duplicate"},
                          {"empty", "", 8},
                          {"descriptor.bin", big, 8, 8},
                          {"stored-descriptor", "stored, sizes after", 0, 8},
                          {"last", "after the stored descriptor entry", 0}},
                         "archive comment"));
  ASSERT_EQ(a.Zip.Files.size(), 7u);
  EXPECT_EQ(std::string(a.Zip.FComment.begin(), a.Zip.FComment.end()), "archive comment");
  // Any ASCII case finds the first entry of a name.
  EXPECT_EQ(a.Zip.Indexof(u"WORD/DOCUMENT.XML"), 0);
  EXPECT_EQ(a.Read(u"WORD/DOCUMENT.XML"), big);
  EXPECT_EQ(a.Zip.Indexof(u"missing"), -1);
  EXPECT_EQ(a.Zip.GetFileName(1), u"stored.txt");
  EXPECT_EQ(a.Zip.GetFileName(7), u"");
  EXPECT_EQ(a.Read(u"stored.txt"), "kept as is");
  EXPECT_EQ(a.Read(u"empty"), "");
  // Sizes after the data: exactly the inflated or stored length.
  EXPECT_EQ(a.Read(u"descriptor.bin"), big);
  EXPECT_EQ(a.Read(u"stored-descriptor"), "stored, sizes after");
  EXPECT_EQ(a.Read(u"last"), "after the stored descriptor entry");
  EXPECT_EQ(ErrorOf([&] { a.Read(u"missing"); }), "File not found");
}

// A memory stream that counts what is asked of it: on a file stream each
// call is a system call and each byte read a copy.
class TCountingStream : public TMemoryStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t n = Counted([&] { return TMemoryStream::Read(Buffer, Count); });
    Bytes += n;
    return n;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    return Counted([&] { return TMemoryStream::Seek(Offset, Origin); });
  }
  int64_t Size() override {
    return Counted([&] { return TMemoryStream::Size(); });
  }
  int64_t Bytes = 0, Calls = 0;

 private:
  // The memory stream's calls to itself are not the reader's.
  template <class F>
  int64_t Counted(F&& Call) {
    if (Inside) return Call();
    ++Calls;
    Inside = true;
    const int64_t r = Call();
    Inside = false;
    return r;
  }
  bool Inside = false;
};

// Reading an entry reads its own header and data and no more, in a few
// calls: many small deflated parts cost about the archive's size, not a
// fixed input buffer's worth each.
TEST(ZipFile, EntriesReadOnlyTheirOwnBytes) {
  std::vector<Entry> entries;
  for (int i = 0; i < 100; ++i) entries.push_back({"part" + std::to_string(i) + ".xml", Text(5000 + i)});
  entries.push_back({"large.xml", Text(300000)});
  entries.push_back({"stored.bin", Text(3000), 0});
  const std::string bytes = testzip::Zip(entries);
  TCountingStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  TZipFile zip;
  zip.Open(&stream, zmRead);
  stream.Bytes = stream.Calls = 0;
  for (const Entry& e : entries) {
    TBytes b;
    zip.Read(UTF8ToString(e.Name), b);
    ASSERT_EQ(std::string(b.begin(), b.end()), e.Data) << e.Name;
  }
  EXPECT_LE(stream.Bytes, static_cast<int64_t>(bytes.size()));
  // Position, header, position of the data, the data (the large entry in
  // a few pieces).
  EXPECT_LE(stream.Calls, 4 * static_cast<int64_t>(entries.size()) + 20);
}

// Bytes that deflate hardly at all (stored blocks) or very well (long
// matches): inflating either fills the output a piece at a time, and a
// piece may fill in the middle of a match or a stored block.
std::string Noise(size_t N) {
  std::string s(N, '\0');
  uint32_t seed = 71;
  for (char& c : s) {
    seed = seed * 1103515245 + 12345;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

TEST(ZipFile, LargeEntriesComeOutWholeAcrossPieces) {
  std::vector<Entry> entries;
  for (const size_t n : {262143u, 262144u, 262145u, 524288u, 1048577u}) {
    entries.push_back({"text" + std::to_string(n), Text(n)});
    entries.push_back({"noise" + std::to_string(n), Noise(n)});
    entries.push_back({"zeros" + std::to_string(n), std::string(n, '\0')});
  }
  // Sizes after the data: read on past the local header's zeros.
  entries.push_back({"descriptor", Noise(600000), 8, 8});
  // A central compressed size short of the data: read on while the data
  // goes on, whether the entry was to be inflated in one call or in pieces.
  for (const size_t n : {5000u, 300000u, 1048577u}) {
    Entry e{"understated" + std::to_string(n), n > 500000 ? Noise(n) : Text(n)};
    e.CentralCompressedSize = 10;
    entries.push_back(e);
  }
  Archive a(testzip::Zip(entries));
  for (const Entry& e : entries) EXPECT_EQ(a.Read(UTF8ToString(e.Name)), e.Data) << e.Name;
  // A central size one short of the data: the entry yields more, an error.
  Entry shorter{"short", Text(300000)};
  shorter.CentralSize = 299999;
  Archive b(testzip::Zip({shorter}));
  EXPECT_NE(ErrorOf([&] { b.Read(u"short"); }), "");
}

// The folded CRC against zlib's table-driven one at every boundary of its
// steps (64-byte lanes, 16-byte folds, the tail left to zlib), at every
// alignment, from a fresh start and continued.
TEST(ZipFile, FoldedCRCIsZlibs) {
  const std::string bytes = Noise(1 << 20);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(ZipCRC32(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
  for (const size_t n : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 79u, 80u, 112u, 127u, 128u, 129u, 143u, 255u, 256u, 4109u,
                         65536u, 1u << 20})
    for (const size_t at : {0u, 1u, 7u, 15u})
      for (const uint32_t seed : {0u, 0x12345678u, 0xFFFFFFFFu}) {
        const size_t len = std::min(n, bytes.size() - at);
        const uLong zlib = crc32(seed, p + at, static_cast<uInt>(len));
        EXPECT_EQ(ZipCRC32(seed, p + at, len), zlib) << n << " at " << at << " from " << seed;
        EXPECT_EQ(ZipCRC32(seed, p + at, len, false), zlib) << n << " at " << at << " from " << seed;
      }
  // Pieces of any size add up to the whole.
  uint32_t pieces = 0;
  for (size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 % 1021 + 1)
    pieces = ZipCRC32(pieces, p + at, std::min(step, bytes.size() - at));
  EXPECT_EQ(pieces, crc32(0, p, static_cast<uInt>(bytes.size())));
  // Zeros and ones: no lane may be dropped without changing the result.
  for (const char c : {'\0', '\xFF'}) {
    const std::string same(4096, c);
    const auto* q = reinterpret_cast<const uint8_t*>(same.data());
    EXPECT_EQ(ZipCRC32(0, q, same.size()), crc32(0, q, static_cast<uInt>(same.size()))) << int(c);
  }
}

TEST(ZipFile, Zip64ArchivesAreReadWhole) {
  // More entries than the end record's 16-bit count holds: every one is
  // found through the ZIP64 end record, with sizes and offsets from each
  // entry's ZIP64 extra field.
  constexpr int kEntries = 70000;
  std::vector<testzip::Entry> entries;
  entries.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) entries.push_back({"part/" + std::to_string(i), std::to_string(i * 7), 0});
  entries[12345].Method = 8;
  Archive a(testzip::Zip(entries, "", true));
  ASSERT_EQ(a.Zip.Files.size(), size_t(kEntries));
  int found = 0;
  for (int i = 0; i < kEntries; ++i)
    if (a.Read(UTF8ToString("PART/" + std::to_string(i))) == std::to_string(i * 7)) ++found;
  EXPECT_EQ(found, kEntries);

  // A locator that points at no ZIP64 end record is an error of its own.
  std::string broken = testzip::Zip({{"a", "x"}}, "", true);
  const size_t locator = broken.size() - 22 - 20;
  ASSERT_EQ(broken.substr(locator, 4), "PK\x06\x07");
  broken[locator + 8] = 1;
  EXPECT_EQ(ErrorOf([&] { Archive b(broken); }), "Invalid ZIP64 end record");
}

TEST(ZipFile, EndRecordSearch) {
  // Nothing at all: no entries, and no entry to read.
  {
    Archive a("");
    EXPECT_TRUE(a.Zip.Files.empty());
    EXPECT_EQ(ErrorOf([&] { a.Read(u"x"); }), "File not found");
  }
  const std::string one = testzip::Zip({{"a", "A"}});
  for (const std::string& bytes : {std::string("P"), std::string("PK"), std::string("PK\x05"),
                                   one + std::string(65514, 'x'), std::string(200, 'x')})
    EXPECT_EQ(ErrorOf([&] { Archive a(bytes); }), "Error locating header end") << bytes.size();
  // The record at the edge of the search still counts.
  EXPECT_EQ(Archive(one + std::string(65513, 'x')).Zip.Files.size(), 1u);
  // The longest comment the search reaches.
  {
    const std::string comment(65513, 'c');
    Archive a(testzip::Zip({{"a", "A"}}, comment));
    EXPECT_EQ(a.Zip.FComment.size(), comment.size());
    EXPECT_EQ(a.Read(u"a"), "A");
  }
  // Of two records the one nearer the end wins: here one in the comment
  // that declares no entries.
  {
    std::string inner = "PK\x05\x06";
    inner += std::string(18, '\0');
    EXPECT_TRUE(Archive(testzip::Zip({{"a", "A"}}, "before " + inner)).Zip.Files.empty());
  }
  // A signature too near the end to hold a record is passed over, also at
  // the end of an earlier window.
  for (size_t pad : {0, 1010, 1019, 3000}) {
    Archive a(testzip::Zip({{"a", "A"}}, std::string(pad, 'p') + "PK\x05\x06" + "xyz"));
    EXPECT_EQ(a.Zip.Files.size(), 1u) << pad;
  }
  // A record that runs past the window is read from the stream.
  for (size_t tail = 0; tail < 40; ++tail) {
    Archive a(testzip::Zip({{"a", "A"}}, std::string(1010 + tail, 'p')));
    EXPECT_EQ(a.Read(u"a"), "A") << tail;
  }
}

TEST(ZipFile, BrokenEntries) {
  struct {
    const char* What;
    Entry E;
    std::string Error;
  } cases[] = {
      {"wrong CRC, deflated", {"x", "data", 8, 0, "", 1234}, "CRC error"},
      {"wrong CRC, stored", {"x", "data", 0, 0, "", 1234}, "CRC error"},
      {"wrong CRC, descriptor", {"x", "data", 8, 8, "", 1234}, "CRC error"},
      {"method 12", {"x", "bzip2 bytes", 12}, "Unsupported compression method 12"},
      {"method 14", {"x", "lzma bytes", 14, 8}, "Unsupported compression method 14"},
      {"encrypted", {"x", "secret", 8, 1}, "Encrypted entries are not supported"},
      {"encrypted, stored", {"x", "secret", 0, 9}, "Encrypted entries are not supported"},
      {"size too large", {"x", "data", 8, 0, "", {}, 5}, "Error reading ZIP archive"},
      {"size too small", {"x", "data", 8, 0, "", {}, 3}, "Error reading ZIP archive"},
      {"4 GB declared", {"x", "data", 8, 0, "", {}, 0xFFFFFFFF}, "Error reading ZIP archive"},
      {"4 GB stored", {"x", "data", 0, 0, "", {}, 0xFFFFFFFF, 0xFFFFFFFF}, "Error reading ZIP archive"},
      {"stored sizes differ", {"x", "data", 0, 0, "", {}, {}, 3}, "Error reading ZIP archive"},
      {"deflate cut off", {"x", Text(5000), 8, 0, "", {}, {}, {}, {}, {}, 6}, "Error reading ZIP archive"},
      {"deflate cut off, descriptor", {"x", Text(5000), 8, 8, "", {}, {}, {}, {}, {}, 6}, "Error reading ZIP archive"},
      {"local signature", {"x", "data", 8, 0, "", {}, {}, {}, 0x04034B51}, "Invalid local header"},
  };
  for (const auto& c : cases) {
    Archive a(testzip::Zip({c.E}));
    EXPECT_EQ(ErrorOf([&] { a.Read(u"x"); }), c.Error) << c.What;
  }
  // zlib's own message for data it cannot inflate.
  std::string corrupt = testzip::Zip({{"x", "data", 0}});
  corrupt[corrupt.find("data")] = '\xFF';
  corrupt[8] = 8;  // the local header says deflated
  EXPECT_EQ(ErrorOf([&] { Archive(corrupt).Read(u"x"); }), "data error");
  // A central entry without its signature, and a directory cut short.
  Entry bad{"x", "data"};
  bad.CentralSignature = 0x02014B51;
  EXPECT_EQ(ErrorOf([&] { Archive a(testzip::Zip({{"ok", "1"}, bad})); }), "Invalid header");
  std::string cut = testzip::Zip({{"a", "A"}});
  const size_t dir = cut.find("PK\x01\x02");
  std::string shortDir = cut.substr(0, dir + 20) + cut.substr(cut.find("PK\x05\x06"));
  EXPECT_EQ(ErrorOf([&] { Archive a(shortDir); }), "Error reading ZIP archive");
  // An entry whose local header lies outside the stream.
  std::string far = cut;
  far[dir + 42] = '\x7F';
  Archive a(far);
  EXPECT_EQ(ErrorOf([&] { a.Read(u"a"); }), "Invalid local header");
}

TEST(ZipFile, GzipMembers) {
  const std::string data = Text(100000);
  struct {
    const char* What;
    Member M;
  } good[] = {
      {"plain", {data}},
      {"all header fields", {data, "extra bytes", "name.txt", "a comment", true}},
      {"empty data", {""}},
  };
  for (const auto& c : good) EXPECT_EQ(Archive(testzip::Gzip(c.M), true).Read(u"ignored"), c.M.Data) << c.What;

  const std::string ok = testzip::Gzip({data});
  struct {
    const char* What;
    std::string Bytes;
    std::string Error;
  } bad[] = {
      {"wrong magic", "\x1F\x8C" + ok.substr(2), "Incorrect GZIP header"},
      {"one byte", "\x1F", "Incorrect GZIP header"},
      {"short header", ok.substr(0, 6), "Error reading ZIP archive"},
      {"header only", ok.substr(0, 10), "Error reading ZIP archive"},
      {"no trailer", ok.substr(0, ok.size() - 8), "Error reading ZIP archive"},
      {"trailer cut", ok.substr(0, ok.size() - 3), "Error reading ZIP archive"},
      {"data cut", ok.substr(0, 40), "Error reading ZIP archive"},
      {"corrupt data", ok.substr(0, 10) + "\xFF\xFF\xFF\xFF" + ok.substr(ok.size() - 8), "data error"},
      {"method 7", testzip::Gzip({data, {}, {}, {}, false, 7}), "Unsupported compression method 7"},
      {"wrong CRC", testzip::Gzip({data, {}, {}, {}, false, 8, 1}), "CRC error"},
      {"wrong length", testzip::Gzip({data, {}, {}, {}, false, 8, {}, 99}), "CRC error"},
      {"4 GB length", testzip::Gzip({"small", {}, {}, {}, false, 8, {}, 0xFFFFFFFF}), "CRC error"},
      {"extra past the end", std::string("\x1F\x8B\x08\x04", 4) + std::string(6, '\0') + "\xFF\x7F" + "abc",
       "Error reading ZIP archive"},
      {"name without its zero", std::string("\x1F\x8B\x08\x08", 4) + std::string(6, '\0') + "name.txt",
       "Error reading ZIP archive"},
      {"comment without its zero", std::string("\x1F\x8B\x08\x10", 4) + std::string(6, '\0') + "comment",
       "Error reading ZIP archive"},
      {"header CRC past the end", std::string("\x1F\x8B\x08\x02", 4) + std::string(6, '\0') + "\x01",
       "Error reading ZIP archive"},
  };
  for (const auto& c : bad)
    EXPECT_EQ(ErrorOf([&] { Archive(c.Bytes, true).Read(u""); }), c.Error) << c.What;
}

// Archives written by other tools from our own content.
TEST(ZipFile, ArchivesOfOtherTools) {
  auto load = [](const char* Name) {
    const auto bytes = ReadFileBytes(UTF8ToString(std::string(HT_TEST_DATA "/zip/") + Name));
    return std::string(bytes.begin(), bytes.end());
  };
  {
    Archive a(load("debian-zip.zip"));
    ASSERT_EQ(a.Zip.Files.size(), 2u);
    const std::string doc = a.Read(u"word/document.xml");
    EXPECT_EQ(doc.size(), 1088u);
    EXPECT_TRUE(doc.starts_with("<?xml")) << doc;
    EXPECT_EQ(a.Read(u"README.TXT"), "Small text kept stored.\n");
  }
  {
    // Written to a pipe: the sizes follow the data.
    Archive a(load("debian-pipe.zip"));
    ASSERT_EQ(a.Zip.Files.size(), 1u);
    EXPECT_EQ(a.Read(u"-").size(), 162u);
  }
  {
    Archive a(load("python-zipfile.zip"));
    EXPECT_EQ(a.Zip.Files.size(), 3u);
    EXPECT_EQ(std::string(a.Zip.FComment.begin(), a.Zip.FComment.end()), "made with zipfile");
    EXPECT_EQ(a.Read(u"a/stored.txt"), "stored by Python\n");
    EXPECT_EQ(a.Read(u"a/deflated.txt").size(), 19u * 30);
    EXPECT_EQ(a.Read(u"empty.txt"), "");
  }
  {
    Archive a(load("python-gzip.gz"), true);
    std::string expected;
    for (int i = 0; i < 20; ++i) expected += "a GZIP member from Python\n";
    EXPECT_EQ(a.Read(u""), expected);
  }
}

}  // namespace
}  // namespace ht
