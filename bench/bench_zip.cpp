// ZIP reading side by side: our reader (every entry read whole and checked)
// and minizip (unzOpen, unzReadCurrentFile, which also checks CRCs) on the
// same archives in files: 200 small deflated entries, one 20 MB deflated
// entry, and stored entries. Throughput counts the entries' inflated bytes;
// faults: page faults per iteration (our reader takes a new buffer for each
// entry where minizip's loop keeps one: in a loop the heap hands the same
// pages back, and both sides show none). BM_ZipRead also gives the two
// sides' medians over alternated reads and their ratio (minizip/ours: above
// 1, ours faster).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>
#include <unzip.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../tests/htrtf/ziptestwriter.h"
#include "enginebench.h"
#include "base/stream.h"
#include "htrtf/zipfile.h"
#include "htutils/startup.h"

namespace {

using namespace ht;

enum TArchiveKind { akSmallDeflated, akLargeDeflated, akStored };

// Self-made text: words with some variety, so that deflate has work to do.
std::string Text(size_t Size, uint32_t Seed) {
  static const char* const words[] = {"archive", "entry", "central", "directory", "local", "header", "deflate",
                                      "stored", "name", "comment", "size", "check", "word", "document"};
  std::string s;
  s.reserve(Size + 16);
  while (s.size() < Size) {
    Seed = Seed * 1103515245 + 12345;
    s += words[(Seed >> 16) % 14];
    s += (Seed >> 8) % 9 == 0 ? "\n" : " ";
    if ((Seed >> 4) % 7 == 0) s += std::to_string(Seed % 100000);
  }
  s.resize(Size);
  return s;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

struct TArchive {
  std::string Path;
  std::vector<std::string> Names;
  int64_t Bytes = 0;
};

const TArchive& Archive(TArchiveKind Kind) {
  static std::map<TArchiveKind, TArchive> archives;
  auto it = archives.find(Kind);
  if (it != archives.end()) return it->second;
  std::vector<testzip::Entry> entries;
  auto add = [&](std::string Name, std::string Data, uint16_t Method) {
    testzip::Entry e;
    e.Name = std::move(Name);
    e.Data = std::move(Data);
    e.Method = Method;
    entries.push_back(std::move(e));
  };
  if (Kind == akSmallDeflated)
    for (int i = 0; i < 200; ++i) add("word/part" + std::to_string(i) + ".xml", Text(5000, i), 8);
  else if (Kind == akLargeDeflated)
    add("word/document.xml", Text(20 << 20, 7), 8);
  else
    for (int i = 0; i < 40; ++i) add("media/image" + std::to_string(i) + ".bin", Text(250000, i), 0);
  TArchive a;
  a.Path = "/tmp/ht_bench_" + std::to_string(getpid()) + "_" + std::to_string(Kind) + ".zip";
  std::ofstream(a.Path, std::ios::binary) << testzip::Zip(entries);
  for (const auto& e : entries) {
    a.Names.push_back(e.Name);
    a.Bytes += static_cast<int64_t>(e.Data.size());
  }
  return archives.emplace(Kind, std::move(a)).first->second;
}

// Every entry read whole by our reader.
void ReadOurs(const TArchive& A) {
  TFileStream stream(UTF8ToString(A.Path), fmOpenRead);
  TZipFile zip;
  zip.Open(&stream, zmRead);
  for (const std::string& name : A.Names) {
    TBytes bytes;
    zip.Read(UTF8ToString(name), bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}

// Every entry read whole by minizip into Buffer (kept from read to read);
// what went wrong, or nullptr.
const char* ReadMinizip(const TArchive& A, std::vector<char>& Buffer) {
  unzFile zip = unzOpen(A.Path.c_str());
  if (!zip) return "minizip cannot open the archive";
  const char* error = nullptr;
  // Entries in archive order (minizip's own walk; finding each by name
  // rescans the directory), each read whole as our reader delivers it.
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && !error; rc = unzGoToNextFile(zip)) {
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      error = "minizip cannot read an entry";
      break;
    }
    Buffer.resize(info.uncompressed_size);
    const int n = unzReadCurrentFile(zip, Buffer.data(), static_cast<unsigned>(Buffer.size()));
    benchmark::DoNotOptimize(n);
    if (unzCloseCurrentFile(zip) != UNZ_OK) error = "minizip: CRC error";
  }
  unzClose(zip);
  return error;
}

void BM_ZipRead(benchmark::State& State) {
  HtUtilsStartup();
  const TArchive& a = Archive(static_cast<TArchiveKind>(State.range(0)));
  const long faults = MinorFaults();
  for (auto _ : State) ReadOurs(a);
  State.counters["faults"] =
      benchmark::Counter(static_cast<double>(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
  State.SetBytesProcessed(State.iterations() * a.Bytes);
  // The peer on the same archive, reads of the two sides alternated.
  std::vector<char> buffer;
  std::vector<double> ours, peer;
  for (int run = 0; run < 5; ++run) {
    ours.push_back(bench::Seconds([&] { ReadOurs(a); }));
    peer.push_back(bench::Seconds([&] { ReadMinizip(a, buffer); }));
  }
  State.counters["ours_ms"] = bench::MedianOf(ours) * 1e3;
  State.counters["minizip_ms"] = bench::MedianOf(peer) * 1e3;
  State.counters["minizip/ours"] = bench::MedianOf(peer) / bench::MedianOf(ours);
}
BENCHMARK(BM_ZipRead)->Arg(akSmallDeflated)->Arg(akLargeDeflated)->Arg(akStored)->Unit(benchmark::kMillisecond);

void BM_MinizipRead(benchmark::State& State) {
  const TArchive& a = Archive(static_cast<TArchiveKind>(State.range(0)));
  std::vector<char> buffer;
  const long faults = MinorFaults();
  for (auto _ : State) {
    if (const char* error = ReadMinizip(a, buffer)) {
      State.SkipWithError(error);
      return;
    }
  }
  State.counters["faults"] =
      benchmark::Counter(static_cast<double>(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
  State.SetBytesProcessed(State.iterations() * a.Bytes);
}
BENCHMARK(BM_MinizipRead)->Arg(akSmallDeflated)->Arg(akLargeDeflated)->Arg(akStored)->Unit(benchmark::kMillisecond);

}  // namespace
