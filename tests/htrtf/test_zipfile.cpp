#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
  Entry none{"no compressed size", Text(5000)};
  none.CentralCompressedSize = 0;
  entries.push_back(none);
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

namespace ht {
namespace {

using testzip::Entry;

// Raw deflate as other writers make it: any level, window, block size and
// strategy, with a flush of the given kind every FlushEvery bytes.
std::string DeflateWith(const std::string& Data, int Level, int WindowBits, int MemLevel, int Strategy,
                        size_t FlushEvery = 0, int Flush = Z_SYNC_FLUSH) {
  z_stream z{};
  deflateInit2(&z, Level, Z_DEFLATED, -WindowBits, MemLevel, Strategy);
  std::string out(deflateBound(&z, static_cast<uLong>(Data.size())) + Data.size() / 64 + 1024, '\0');
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const size_t step = FlushEvery ? FlushEvery : Data.size() + 1;
  for (size_t at = 0;; at += step) {
    const size_t n = std::min(step, Data.size() - std::min(at, Data.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data() + std::min(at, Data.size())));
    z.avail_in = static_cast<uInt>(n);
    const bool last = at + n >= Data.size();
    deflate(&z, last ? Z_FINISH : Flush);
    if (last) break;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// An archive of one entry "x" whose data is the raw deflate stream Raw,
// declared to inflate to Size bytes with Plain's CRC.
std::string RawEntryZip(const std::string& Raw, const std::string& Plain, size_t Size) {
  Entry e{"x", Raw, 0};
  e.CentralCRC = testzip::Crc(Plain);
  e.CentralSize = static_cast<uint32_t>(Size);
  std::string zip = testzip::Zip({e});
  zip[8] = 8;  // the local header's method: deflated
  zip[zip.rfind("PK\x01\x02") + 10] = 8;
  return zip;
}

struct Outcome {
  std::string Bytes, Error;
  int64_t ReadAgain = 0;
};

Outcome ReadEntry(const std::string& Zip, bool Own) {
  Outcome o;
  try {
    Archive a(Zip);
    a.Zip.OwnInflater = Own;
    o.Error = ErrorOf([&] { o.Bytes = a.Read(u"x"); });
    o.ReadAgain = a.Zip.ReadAgain;
  } catch (const Exception& e) {
    o.Error = e.what();
  }
  return o;
}

std::string Period(size_t N, size_t P) {
  std::string s(N, '\0');
  for (size_t i = 0; i < N; ++i) s[i] = static_cast<char>('a' + (i % P) * 7 % 26);
  return s;
}

// Every kind of block other writers make (stored, fixed, dynamic; many
// small blocks, flush points, small windows) and matches at every
// distance class: the own inflater reads each whole, without zlib.
TEST(ZipFile, OwnInflaterReadsEveryKindOfStream) {
  struct {
    int Level, Window, MemLevel, Strategy;
    size_t FlushEvery;
    int Flush;
  } settings[] = {
      {6, 15, 8, Z_DEFAULT_STRATEGY, 0, 0},
      {9, 15, 9, Z_DEFAULT_STRATEGY, 0, 0},
      {1, 9, 1, Z_DEFAULT_STRATEGY, 0, 0},
      {0, 15, 8, Z_DEFAULT_STRATEGY, 0, 0},
      {6, 15, 8, Z_FIXED, 0, 0},
      {6, 15, 8, Z_HUFFMAN_ONLY, 0, 0},
      {6, 15, 8, Z_RLE, 0, 0},
      {6, 12, 8, Z_FILTERED, 0, 0},
      {6, 15, 8, Z_DEFAULT_STRATEGY, 777, Z_SYNC_FLUSH},
      {3, 15, 8, Z_DEFAULT_STRATEGY, 4096, Z_FULL_FLUSH},
  };
  std::vector<std::string> data = {"x", Text(300), Text(70000), Noise(5000), std::string(100000, '\0'), Text(1100000)};
  for (size_t p = 2; p <= 20; p += 3) data.push_back(Period(3000 + p, p));
  int n = 0;
  for (const auto& s : settings)
    for (const std::string& plain : data) {
      const std::string raw = DeflateWith(plain, s.Level, s.Window, s.MemLevel, s.Strategy, s.FlushEvery, s.Flush);
      const Outcome own = ReadEntry(RawEntryZip(raw, plain, plain.size()), true);
      const std::string what = "setting " + std::to_string(&s - settings) + ", " + std::to_string(plain.size()) +
                               " bytes, " + std::to_string(raw.size()) + " deflated";
      EXPECT_EQ(own.Error, "") << what;
      EXPECT_TRUE(own.Bytes == plain) << what;
      EXPECT_EQ(own.ReadAgain, 0) << what;
      ++n;
    }
  // Stored blocks across the large input pieces.
  const std::string noise = Noise(700000);
  const Outcome own =
      ReadEntry(RawEntryZip(DeflateWith(noise, 0, 15, 8, Z_DEFAULT_STRATEGY), noise, noise.size()), true);
  EXPECT_TRUE(own.Bytes == noise);
  EXPECT_EQ(own.ReadAgain, 0);
  EXPECT_EQ(n, 10 * 13);
}

// Bits written as deflate packs them: values from their low bit, Huffman
// codes from their high bit.
struct TBitWriter {
  std::string Out;
  uint32_t Acc = 0;
  int N = 0;
  TBitWriter& Put(uint32_t V, int Count) {
    for (int i = 0; i < Count; ++i) {
      Acc |= ((V >> i) & 1) << N;
      if (++N == 8) {
        Out += static_cast<char>(Acc);
        Acc = 0;
        N = 0;
      }
    }
    return *this;
  }
  TBitWriter& Code(uint32_t C, int Len) {
    for (int i = Len - 1; i >= 0; --i) Put((C >> i) & 1, 1);
    return *this;
  }
  std::string Done() {
    if (N) Put(0, 8 - N);
    return Out;
  }
};

// The canonical codes of code lengths (unused symbols get none).
std::vector<uint32_t> Canonical(const std::vector<int>& Lens) {
  int count[16] = {};
  for (int l : Lens) ++count[l];
  count[0] = 0;
  uint32_t next[16] = {}, code = 0;
  for (int b = 1; b < 16; ++b) next[b] = code = (code + count[b - 1]) << 1;
  std::vector<uint32_t> codes(Lens.size());
  for (size_t i = 0; i < Lens.size(); ++i)
    if (Lens[i]) codes[i] = next[Lens[i]]++;
  return codes;
}

// A dynamic block's header: literal/length and distance code lengths sent
// one code-length symbol each (a complete code of 19), or CL symbols as
// given (symbol, extra value, extra bits).
struct TDynamic {
  std::vector<int> Lit, Dist;
  std::vector<uint32_t> LitCodes, DistCodes;
  TDynamic(TBitWriter& W, bool Final, std::vector<int> L, std::vector<int> D,
           const std::vector<std::array<int, 3>>& Symbols = {}, int Hlit = -1, int Hdist = -1)
      : Lit(std::move(L)), Dist(std::move(D)), LitCodes(Canonical(Lit)), DistCodes(Canonical(Dist)) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<int> cl(19);
    for (int i = 0; i < 19; ++i) cl[i] = i < 13 ? 4 : 5;
    const std::vector<uint32_t> clCodes = Canonical(cl);
    W.Put(Final, 1).Put(2, 2);
    W.Put(Hlit >= 0 ? Hlit : static_cast<int>(Lit.size()) - 257, 5)
        .Put(Hdist >= 0 ? Hdist : static_cast<int>(Dist.size()) - 1, 5);
    W.Put(15, 4);
    for (int i = 0; i < 19; ++i) W.Put(cl[order[i]], 3);
    if (!Symbols.empty()) {
      for (const auto& s : Symbols) W.Code(clCodes[s[0]], cl[s[0]]).Put(s[1], s[2]);
      return;
    }
    for (int l : Lit) W.Code(clCodes[l], cl[l]);
    for (int l : Dist) W.Code(clCodes[l], cl[l]);
  }
  void Literal(TBitWriter& W, int S) const { W.Code(LitCodes[S], Lit[S]); }
  void Distance(TBitWriter& W, int S) const { W.Code(DistCodes[S], Dist[S]); }
};

std::vector<int> Lengths(size_t N, std::initializer_list<std::pair<int, int>> Set) {
  std::vector<int> v(N);
  for (const auto& [symbol, len] : Set) v[symbol] = len;
  return v;
}

// The fixed code's literal/length and distance codes.
void Fixed(TBitWriter& W, int S) {
  if (S < 144)
    W.Code(0x30 + S, 8);
  else if (S < 256)
    W.Code(0x190 + S - 144, 9);
  else if (S < 280)
    W.Code(S - 256, 7);
  else
    W.Code(0xC0 + S - 280, 8);
}

// Streams at the edges of what zlib accepts (incomplete and over-full
// codes, repeats, symbols only the fixed code has, distances before the
// start, stored lengths, sizes): the own inflater gives what zlib gives,
// bytes or error, and reads the valid ones itself.
TEST(ZipFile, OwnInflaterAcceptsWhatZlibAccepts) {
  using L = std::vector<int>;
  struct Case {
    const char* What;
    std::string Raw, Plain;
    std::string Error;
    int SizeOff = 0;  // the declared size's difference from Plain's
  };
  std::vector<Case> cases;
  auto dynamicAs = [&](const char* What, L Lit, L Dist, const std::string& Plain, const std::string& Error,
                       int Match = -1) {
    TBitWriter w;
    TDynamic d(w, true, std::move(Lit), std::move(Dist));
    for (char c : Plain.substr(0, Match < 0 ? Plain.size() : 1)) d.Literal(w, static_cast<unsigned char>(c));
    if (Match >= 0) {
      d.Literal(w, 257);  // length 3
      if (d.Dist[Match])
        d.Distance(w, Match);
      else
        w.Put(1, 1);  // the one-bit code that is not there
    }
    d.Literal(w, 256);
    cases.push_back({What, w.Done(), Plain, Error});
  };
  const L a1 = Lengths(257, {{'A', 1}, {256, 1}});
  dynamicAs("one-bit distance code alone", a1, {1}, "AAAAA", "");
  dynamicAs("no distance code", a1, {0}, "AAAAA", "");
  dynamicAs("two-bit codes, one missing", Lengths(257, {{'A', 2}, {'B', 2}, {256, 2}}), {1}, "AB", "data error");
  dynamicAs("over-full code", Lengths(257, {{'A', 1}, {'B', 1}, {256, 1}}), {1}, "AB", "data error");
  dynamicAs("no end-of-block code", Lengths(257, {{'A', 1}, {'B', 1}}), {1}, "AB", "data error");
  const L am = Lengths(258, {{'A', 1}, {256, 2}, {257, 2}});
  dynamicAs("match at distance 1", am, Lengths(2, {{0, 1}}), "AAAA", "", 0);
  dynamicAs("the missing distance code", am, Lengths(2, {{0, 1}}), "AAAA", "data error", 1);
  dynamicAs("match before the start", am, Lengths(2, {{0, 1}, {1, 1}}), "AAAA", "data error", 1);
  {
    TBitWriter w;
    TDynamic(w, true, a1, {1}, {{16, 0, 2}});
    cases.push_back({"repeat of no length", w.Done(), "A", "data error"});
  }
  {
    TBitWriter w;
    TDynamic(w, true, a1, {1}, {{18, 127, 7}, {18, 127, 7}, {18, 0, 7}});
    cases.push_back({"repeat past the lengths", w.Done(), "A", "data error"});
  }
  for (const auto& [hlit, hdist] : {std::pair{30, 0}, std::pair{0, 30}}) {
    TBitWriter w;
    TDynamic(w, true, a1, {1}, {{0, 0, 0}}, hlit, hdist);
    cases.push_back({"too many symbols", w.Done(), "A", "data error"});
  }
  auto fixedAs = [&](const char* What, std::vector<std::array<int, 3>> Symbols, const std::string& Plain,
                     const std::string& Error, int SizeOff = 0) {
    // Symbols: {literal/length symbol, distance symbol or -1, extra bits}.
    TBitWriter w;
    w.Put(1, 1).Put(1, 2);
    for (const auto& s : Symbols) {
      Fixed(w, s[0]);
      if (s[1] >= 0) w.Code(s[1], 5).Put(0, s[2]);
    }
    Fixed(w, 256);
    cases.push_back({What, w.Done(), Plain, Error, SizeOff});
  };
  fixedAs("fixed code, a match", {{'a', -1, 0}, {'b', -1, 0}, {'c', -1, 0}, {258, 2, 0}}, "abcabca", "");
  fixedAs("fixed code, length 286", {{'a', -1, 0}, {286, 0, 0}}, "aaaa", "data error");
  fixedAs("fixed code, distance 30", {{'a', -1, 0}, {257, 30, 0}}, "aaaa", "data error");
  fixedAs("fixed code, distance to the start", {{'a', -1, 0}, {'b', -1, 0}, {257, 1, 0}}, "ababa", "");
  fixedAs("declared one short", {{'a', -1, 0}, {'b', -1, 0}, {257, 1, 0}}, "ababa", "Error reading ZIP archive", -1);
  fixedAs("declared one long", {{'a', -1, 0}, {'b', -1, 0}, {257, 1, 0}}, "ababa", "Error reading ZIP archive", 1);
  {
    TBitWriter w;
    w.Put(1, 1).Put(1, 2);
    Fixed(w, 'z');
    Fixed(w, 256);
    cases.push_back({"data after the last block", w.Done() + "trailing bytes", "z", ""});
    TBitWriter v;
    v.Put(0, 1).Put(1, 2);
    Fixed(v, 'z');
    Fixed(v, 256);
    // zlib reads on past the entry, into the central directory.
    cases.push_back({"no last block", v.Done(), "z", "data error"});
    TBitWriter t;
    t.Put(1, 1).Put(3, 2);
    cases.push_back({"block type 3", t.Done() + "zzzz", "z", "data error"});
  }
  for (const bool good : {true, false}) {
    std::string stored("\x01\x05\x00", 3);
    stored += good ? "\xFA\xFF" : "\xFB\xFF";
    cases.push_back(
        {good ? "stored" : "stored, length unchecked", stored + "hello", "hello", good ? "" : "data error"});
  }
  for (const Case& c : cases) {
    const std::string zip = RawEntryZip(c.Raw, c.Plain, c.Plain.size() + c.SizeOff);
    const Outcome own = ReadEntry(zip, true), zlib = ReadEntry(zip, false);
    EXPECT_EQ(zlib.Error, c.Error) << c.What;
    EXPECT_EQ(own.Error, zlib.Error) << c.What;
    EXPECT_EQ(own.Bytes, zlib.Bytes) << c.What;
    if (c.Error.empty()) {
      EXPECT_EQ(own.Bytes, c.Plain) << c.What;
      EXPECT_EQ(own.ReadAgain, 0) << c.What;
    }
  }
}

// Damaged streams (a bit changed at spread places, cut short, declared
// larger or smaller): whatever the damage, the same bytes or error as zlib.
TEST(ZipFile, OwnInflaterFailsAsZlibOnDamage) {
  const std::string text = Text(40000), noise = Noise(3000);
  const std::string streams[][2] = {
      {DeflateWith(text, 6, 15, 8, Z_DEFAULT_STRATEGY), text},
      {DeflateWith(text, 6, 15, 8, Z_FIXED), text},
      {DeflateWith(noise, 0, 15, 8, Z_DEFAULT_STRATEGY), noise},
      {DeflateWith(Period(5000, 3), 9, 15, 8, Z_DEFAULT_STRATEGY, 1000), Period(5000, 3)},
  };
  int compared = 0, differed = 0;
  for (const auto& s : streams) {
    const std::string& raw = s[0];
    auto compare = [&](const std::string& Raw, size_t Size) {
      const std::string zip = RawEntryZip(Raw, s[1], Size);
      const Outcome own = ReadEntry(zip, true), zlib = ReadEntry(zip, false);
      EXPECT_EQ(own.Error, zlib.Error) << compared;
      EXPECT_TRUE(own.Bytes == zlib.Bytes) << compared;
      differed += own.Error != "" || own.Bytes != s[1];
      ++compared;
    };
    for (size_t at = 0; at < raw.size(); at += raw.size() / 97 + 1)
      for (const int bit : {0, 3, 6}) {
        std::string bad = raw;
        bad[at] = static_cast<char>(bad[at] ^ (1 << bit));
        compare(bad, s[1].size());
      }
    for (const size_t cut : {size_t{1}, size_t{2}, raw.size() / 2, raw.size() - 1})
      compare(raw.substr(0, cut), s[1].size());
    for (const size_t size : {size_t{1}, s[1].size() - 1, s[1].size() + 1, s[1].size() * 2}) compare(raw, size);
  }
  EXPECT_GT(differed, compared / 2);  // the damage shows
}

}  // namespace
}  // namespace ht
