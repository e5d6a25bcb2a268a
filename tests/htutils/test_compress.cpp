/*
 * Checks deflate packing and unpacking through the static THtZIP calls and through the reading
 * stream TFixedZDecompressionStream. Most tests pack repeatable sample bytes, unpack them and
 * compare the result with the source. Decompress fills a buffer whose length the caller has set,
 * while ZDecompress sizes its output itself. The THtZIP calls go to a registered implementation
 * that startup provides, so the fixture has to run first and the test that swaps it must restore
 * the former one.
 */
#include <gtest/gtest.h>

#include <random>

#include "htutils/compress.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

class Compress : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtUtilsStartup(); }
  static void TearDownTestSuite() { HtUtilsShutdown(); }

  // Text-like data that compresses, with some noise so it is not trivial.
  static TBytes Sample(size_t N, unsigned Seed = 1) {
    std::mt19937 rng(Seed);
    TBytes b(N);
    // Every 13th byte, starting with the first, comes from the generator, and the rest cycle
    // through 'a' to 'g'. The fixed seed gives the same bytes on each run.
    for (size_t i = 0; i < N; ++i) b[i] = static_cast<uint8_t>((i % 13 == 0) ? rng() : 'a' + i % 7);
    return b;
  }
};

// Copies the range without checking it, so From + Count must not pass the end of B.
TBytes Slice(const TBytes& B, size_t From, size_t Count) {
  return TBytes(B.begin() + static_cast<long>(From), B.begin() + static_cast<long>(From + Count));
}

}  // namespace

TEST_F(Compress, RoundTrips) {
  // Covers no data, a single byte, a small block and 3 MiB, which is several times the size used
  // in ExactlyOneStepOfOutput.
  for (size_t n : {size_t(0), size_t(1), size_t(1000), size_t(3) << 20}) {
    TBytes src = Sample(n);
    TBytes z, back(n);
    THtZIP::Compress(src, z, false);
    THtZIP::Decompress(z, back);
    EXPECT_EQ(back, src) << n;

    for (bool fast : {true, false}) {
      TBytes zz, out;
      THtZIP::ZCompress(src, zz, fast);
      // Even an empty source produces a header. The assertion also guards the read of zz[0] below.
      ASSERT_GE(zz.size(), 2u);
      EXPECT_EQ(zz[0], 0x78);  // zlib header
      THtZIP::ZDecompress(zz, out);
      EXPECT_EQ(out, src) << n;
    }
  }
}

TEST_F(Compress, ExactlyOneStepOfOutput) {
  // 1048576 is 2 to the power of 20. If output grows in steps of that size, the data ends just as
  // a step is full, and nothing may be lost or added there.
  TBytes src = Sample(1048576), zz, out;
  THtZIP::ZCompress(src, zz, true);
  THtZIP::ZDecompress(zz, out);
  EXPECT_EQ(out, src);
}

TEST_F(Compress, CorruptOrTruncatedDataRaises) {
  TBytes src = Sample(200000), z;
  THtZIP::ZCompress(src, z, false);

  TBytes out;
  EXPECT_THROW(THtZIP::ZDecompress(Slice(z, 0, z.size() / 2), out), EZDecompressionError);
  // A zlib stream ends in a four-byte checksum, so this cut leaves the packed data whole and must
  // still be refused.
  EXPECT_THROW(THtZIP::ZDecompress(Slice(z, 0, z.size() - 2), out), EZDecompressionError);
  TBytes bad = z;
  // Changing two bytes in the middle either breaks the decoding or makes the checksum at the end
  // disagree.
  bad[bad.size() / 2] ^= 0x55;
  bad[bad.size() / 2 + 1] ^= 0xAA;
  EXPECT_THROW(THtZIP::ZDecompress(bad, out), EZDecompressionError);
  EXPECT_THROW(THtZIP::ZDecompress(TBytes{1, 2, 3, 4}, out), EZDecompressionError);
  EXPECT_THROW(THtZIP::ZDecompress(TBytes{}, out), EZDecompressionError);

  // Has the full length, so the errors below come from the input and not from a short destination.
  TBytes sized(src.size());
  EXPECT_THROW(THtZIP::Decompress(Slice(z, 0, z.size() / 2), sized), EZDecompressionError);
  try {
    THtZIP::Decompress(TBytes{1, 2, 3, 4}, sized);
    FAIL();
  } catch (const EZDecompressionError& e) {
    EXPECT_FALSE(e.Message().empty());
  }
  // A destination sized short by the caller keeps its length and the
  // leading bytes.
  TBytes shortDest(100);
  THtZIP::Decompress(z, shortDest);
  EXPECT_EQ(shortDest, Slice(src, 0, 100));
}

TEST_F(Compress, StreamLeavesSourceAfterCompressedData) {
  TBytes src = Sample(150000), z;
  THtZIP::ZCompress(src, z, false);
  TMemoryStream ms;
  ms.WriteBuffer("HEAD", 4);
  ms.WriteBuffer(z.data(), static_cast<int64_t>(z.size()));
  ms.WriteBuffer("TAIL", 4);
  // Unpacking begins at the source's current position, here just after HEAD.
  ms.SetPosition(4);

  TFixedZDecompressionStream zs(&ms);
  // Ten bytes more than the data holds, so the read has to stop at the end and return the shorter
  // count.
  TBytes out(src.size() + 10);
  EXPECT_EQ(zs.Read(out.data(), static_cast<int64_t>(out.size())), static_cast<int64_t>(src.size()));
  out.resize(src.size());
  EXPECT_EQ(out, src);
  // Input taken in blocks may run past the packed data, so any surplus has to be given back for
  // the caller to find TAIL next.
  EXPECT_EQ(ms.Position(), static_cast<int64_t>(4 + z.size()));
  char tail[4];
  ms.ReadBuffer(tail, 4);
  EXPECT_EQ(std::string(tail, 4), "TAIL");
  EXPECT_EQ(zs.Read(out.data(), 10), 0);
}

TEST_F(Compress, StreamSeekAndSize) {
  TBytes src = Sample(100000), z;
  THtZIP::ZCompress(src, z, false);
  TMemoryStream ms;
  ms.WriteBuffer(z.data(), static_cast<int64_t>(z.size()));
  ms.SetPosition(0);
  TFixedZDecompressionStream zs(&ms);

  uint8_t b[16];
  // Deflate data cannot be entered midway; reaching 50000 means unpacking everything before it.
  EXPECT_EQ(zs.Seek(50000, soBeginning), 50000);
  zs.ReadBuffer(b, 16);
  EXPECT_EQ(TBytes(b, b + 16), Slice(src, 50000, 16));
  // Backwards restarts from the start of the compressed data.
  EXPECT_EQ(zs.Seek(10, soBeginning), 10);
  zs.ReadBuffer(b, 16);
  EXPECT_EQ(TBytes(b, b + 16), Slice(src, 10, 16));
  // The position was 10 + 16 = 26, and 100 more makes 126. Asking for Size afterwards must leave
  // it there.
  EXPECT_EQ(zs.Seek(100, soCurrent), 126);
  EXPECT_EQ(zs.Size(), 100000);
  EXPECT_EQ(zs.Position(), 126);
  EXPECT_EQ(zs.Seek(0, soEnd), 100000);

  // The position is 100000, so both calls aim at 99999, which lies inside the data. They are
  // refused all the same: going back takes a position counted from the beginning.
  EXPECT_THROW(zs.Seek(-1, soEnd), EZDecompressionError);
  EXPECT_THROW(zs.Seek(-1, soCurrent), EZDecompressionError);
  EXPECT_THROW(zs.Seek(200000, soBeginning), EReadError);
  try {
    zs.Write(b, 1);
    FAIL();
  } catch (const EZDecompressionError& e) {
    EXPECT_EQ(e.Message(), u"Invalid ZStream operation!");
  }
  TBytes arr(8);
  EXPECT_EQ(zs.Seek(0, soBeginning), 0);
  EXPECT_EQ(zs.Read(arr, 4, 4), 4);
  EXPECT_EQ(Slice(arr, 4, 4), Slice(src, 0, 4));
  // 6 + 4 passes the eight bytes of the array, so the call must fail before writing beyond it.
  EXPECT_THROW(zs.Read(arr, 6, 4), EZDecompressionError);
}

TEST_F(Compress, OwnedSourceAndRawDeflate) {
  TBytes src = Sample(5000);
  // Raw deflate through window bits -15.
  z_stream d{};
  // Negative window bits make zlib write bare deflate data without header and checksum. The reader
  // has to be given the same -15.
  ASSERT_EQ(deflateInit2(&d, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the worst-case size, which lets a single call with Z_FINISH complete. The
  // buffer is cut to the bytes really written afterwards.
  TBytes raw(deflateBound(&d, src.size()));
  d.next_in = src.data();
  d.avail_in = static_cast<uInt>(src.size());
  d.next_out = raw.data();
  d.avail_out = static_cast<uInt>(raw.size());
  ASSERT_EQ(deflate(&d, Z_FINISH), Z_STREAM_END);
  raw.resize(d.total_out);
  deflateEnd(&d);

  auto* ms = new TMemoryStream();
  ms->WriteBuffer(raw.data(), static_cast<int64_t>(raw.size()));
  ms->SetPosition(0);
  // The last argument hands ms over to the stream, which is why it is not deleted here.
  TFixedZDecompressionStream zs(ms, -15, true);
  TBytes out(src.size());
  zs.ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
  EXPECT_EQ(out, src);
}

TEST_F(Compress, ReplaceableImplementation) {
  // Copies the source through unpacked and counts calls, so the test can tell that THtZIP passed
  // the work on. The counter belongs to the test and must outlive the object.
  struct TCounting : IHtZipImplementation {
    int* calls;
    explicit TCounting(int* c) : calls(c) {}
    void Compress(const TBytes& S, TBytes& D, bool) override { ++*calls; D = S; }
    void Decompress(const TBytes& S, TBytes& D) override { ++*calls; D = S; }
    void ZCompress(const TBytes& S, TBytes& D, bool) override { ++*calls; D = S; }
    void ZDecompress(const TBytes& S, TBytes& D) override { ++*calls; D = S; }
  };
  int calls = 0;
  // Holding a reference keeps the former implementation alive while another one is registered.
  TRef<IHtZipImplementation> previous = THtZIP::Implementation();
  THtZIP::RegisterImplementation(TRef<IHtZipImplementation>(new TCounting(&calls)));
  TBytes d;
  THtZIP::ZCompress(TBytes{1, 2}, d);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(d, (TBytes{1, 2}));
  // Without this, later tests would get plain copies in place of packed data, and the counter
  // pointer would outlive the local it points to.
  THtZIP::RegisterImplementation(previous);
}
