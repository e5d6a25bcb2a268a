// GIF decoding beside giflib and optimised writing beside gifsicle, on the
// same generated files: photo-like images (dithered to 256 colours), flat
// art at two sizes and an animation. BM_GifCheck_Giflib verifies that every
// frame's decoded indices equal giflib's, including on gifsicle's output.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "htgif/htgif.h"

namespace ht {
namespace {

using Bytes = std::vector<uint8_t>;

// The directory is created on the first call only; later calls return the same string, so
// references to it stay valid until the program ends.
const std::string& BenchDir() {
  static const std::string Dir = [] {
    std::string D = std::filesystem::temp_directory_path().string() + "/ht_bench_gif";
    std::filesystem::create_directories(D);
    return D;
  }();
  return Dir;
}

Bytes SaveImage(THtGifImage& G) {
  TMemoryStream S;
  G.SaveToStream(S);
  return S.Bytes();
}

void WriteFile(const std::string& Path, const Bytes& B) {
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) return;
  std::fwrite(B.data(), 1, B.size(), F);
  std::fclose(F);
}

Bytes ReadFile(const std::string& Path) {
  Bytes B;
  FILE* F = std::fopen(Path.c_str(), "rb");
  if (!F) return B;
  uint8_t Buf[65536];
  size_t N;
  while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0) B.insert(B.end(), Buf, Buf + N);
  std::fclose(F);
  return B;
}

// The generator is seeded with the width, so a given size yields the same pixels on each run and
// results stay comparable between runs.
Bytes MakePhoto(int W, int H) {
  std::mt19937 Rng(static_cast<unsigned>(W));
  TGifBitmap B;
  B.SetPixelFormat(gpf24bit);
  B.SetWidth(W);
  B.SetHeight(H);
  for (int Y = 0; Y < H; ++Y) {
    uint8_t* P = B.GetScanLine(Y);
    for (int X = 0; X < W; ++X) {
      double U = double(X) / W, V = double(Y) / H;
      // One noise value from -8 to 8 is drawn per pixel and shared by its three channels. C clamps
      // the sum before the cast, since a value outside 0 to 255 would not fit the byte.
      int N = static_cast<int>(Rng() % 17) - 8;
      auto C = [&](double Val) { return static_cast<uint8_t>(std::clamp(Val + N, 0.0, 255.0)); };
      P[3 * X + 2] = C(128 + 100 * std::sin(6 * U + 2 * V));
      P[3 * X + 1] = C(90 + 80 * std::cos(5 * V - 3 * U * V));
      P[3 * X] = C(60 + 120 * U * V + 40 * std::sin(20 * U));
    }
  }
  THtGifImage G;
  G.Add(&B);
  return SaveImage(G);
}

// Writes palette indices, not colours. Later shapes overwrite earlier ones: tiles use 0 to 4, the
// disc 7 to 9 and the vertical bar 12, all inside the 16 entries of FlatTable. The frame needs its
// bounds set first, because rows are fetched from it here.
void DrawFlat(THtGIFFrame* F, int W, int H, int Shift) {
  for (int Y = 0; Y < H; ++Y) {
    uint8_t* Row = F->GetScanline(Y);
    for (int X = 0; X < W; ++X) {
      // Tiles are 37 by 53 pixels: at X 40, Y 60 the sum is 1 + 1, giving index 2.
      int C = ((X / 37) + (Y / 53)) % 5;
      int DX = X - W / 2 - Shift, DY = Y - H / 2;
      if (DX * DX + DY * DY < (W / 5) * (W / 5)) C = 7 + (Y / 9) % 3;
      // The multiplication and remainder bind before the subtraction. With W 200 and Shift 87 the
      // bar is centred at column 174 and covers 169 to 179; with Shift 0 only columns 0 to 5
      // remain.
      if (std::abs(X - Shift * 2 % W) < 6) C = 12;
      Row[X] = static_cast<uint8_t>(C);
    }
  }
}

void FlatTable(THtGifImage& G) {
  // Each component stays within a byte: entry 15 gets 240 in the low byte, 255 - 225 = 30 in the
  // middle one and 1455 & 255 = 175 in the high one.
  for (int I = 0; I < 16; ++I)
    G.GlobalColorTable().Add(uint32_t(I * 16) | uint32_t(255 - I * 15) << 8 | uint32_t((I * 97) & 255) << 16);
}

Bytes MakeFlat(int W, int H) {
  THtGifImage G;
  FlatTable(G);
  // No later call adds the frame to G, so passing the image to the constructor is what ties the
  // two together. The frame is not deleted here.
  auto* F = new THtGIFFrame(&G);
  F->SetBounds(0, 0, W, H);
  DrawFlat(F, W, H, 0);
  return SaveImage(G);
}

Bytes MakeAnimation(int W, int H, int N) {
  THtGifImage G;
  FlatTable(G);
  for (int K = 0; K < N; ++K) {
    auto* F = new THtGIFFrame(&G);
    F->SetBounds(0, 0, W, H);
    DrawFlat(F, W, H, K * 3);
    F->SetDelay(4);
    if (K == 0) new TGIFAppExtNSLoop(F);
    // Frames 1, 4, 7 and so on are interlaced, 10 of the 30 in the sample, so the decoders have to
    // restore row order as well as unpack indices.
    if (K % 3 == 1) F->SetInterlaced(true);
  }
  return SaveImage(G);
}

// The same bytes are kept twice: Data feeds the decoders that run in this process, Path is for
// gifsicle, which needs a file.
struct TSample {
  std::string Name;
  std::string Path;
  Bytes Data;
};

// Built once, on first use. A sample's position in this list is the benchmark argument, so
// SampleArgs has to cover the same range when entries are added or removed.
const std::vector<TSample>& Samples() {
  static const std::vector<TSample> List = [] {
    std::vector<TSample> L;
    auto Add = [&](const std::string& Name, Bytes B) {
      std::string Path = BenchDir() + "/" + Name + ".gif";
      // The file must be written before the next line, which moves the bytes out of B.
      WriteFile(Path, B);
      L.push_back({Name, Path, std::move(B)});
    };
    Add("photo256", MakePhoto(256, 256));
    Add("photo1024", MakePhoto(1024, 768));
    Add("flat256", MakeFlat(256, 256));
    Add("flat1024", MakeFlat(1024, 1024));
    Add("anim200x30", MakeAnimation(200, 200, 30));
    return L;
  }();
  return List;
}

// ---- giflib -----------------------------------------------------------------

struct TMemReader {
  // Borrowed: the buffer has to outlive the giflib handle that reads through it.
  const Bytes* Data;
  size_t Pos;
};

// The read callback for giflib. Near the end it returns fewer bytes than asked for, and 0 once Pos
// reaches the size, which giflib takes as the end of the input.
int ReadMem(GifFileType* Gif, GifByteType* Buf, int Len) {
  auto* R = static_cast<TMemReader*>(Gif->UserData);
  size_t N = std::min<size_t>(static_cast<size_t>(Len), R->Data->size() - R->Pos);
  std::memcpy(Buf, R->Data->data() + R->Pos, N);
  R->Pos += N;
  return static_cast<int>(N);
}

// Each image's indices, rows from the top, as giflib decodes them.
bool GiflibDecode(const Bytes& Data, std::vector<Bytes>& Frames) {
  TMemReader R{&Data, 0};
  int Err = 0;
  GifFileType* Gif = DGifOpen(&R, ReadMem, &Err);
  if (!Gif) return false;
  bool Ok = DGifSlurp(Gif) == GIF_OK;
  for (int I = 0; Ok && I < Gif->ImageCount; ++I) {
    const SavedImage& S = Gif->SavedImages[I];
    size_t N = static_cast<size_t>(S.ImageDesc.Width) * static_cast<size_t>(S.ImageDesc.Height);
    // The indices are copied because closing the file below frees giflib's rasters.
    Frames.emplace_back(S.RasterBits, S.RasterBits + N);
  }
  DGifCloseFile(Gif, &Err);
  return Ok;
}

std::vector<Bytes> HtDecode(const Bytes& Data) {
  THtGifImage G;
  TMemoryStream S;
  S.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  // Writing leaves the position at the end, so the stream is rewound before loading.
  S.SetPosition(0);
  G.LoadFromStream(S);
  std::vector<Bytes> Frames;
  for (int I = 0; I < G.Frames().Count(); ++I) {
    THtGIFFrame* F = G.Frames()[I];
    // Frames without image data are left out, so the result can be shorter than the image's frame
    // list.
    if (!F->Empty()) Frames.emplace_back(F->Data(), F->Data() + F->DataSize());
  }
  return Frames;
}

void BM_GifDecode_Ht(benchmark::State& State) {
  // Fetching the sample before the loop keeps the generation of all samples, done on the first
  // call, out of the timing.
  const TSample& S = Samples()[static_cast<size_t>(State.range(0))];
  State.SetLabel(S.Name);
  for (auto _ : State) {
    THtGifImage G;
    TMemoryStream M;
    // Filling the stream is part of the timed work, whereas the giflib case reads straight from
    // the sample's bytes.
    M.WriteBuffer(S.Data.data(), static_cast<int64_t>(S.Data.size()));
    M.SetPosition(0);
    G.LoadFromStream(M);
    benchmark::DoNotOptimize(G.Frames().Count());
  }
  // The rate counts compressed input bytes, not decoded pixels.
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(S.Data.size()));
}

void BM_GifDecode_Giflib(benchmark::State& State) {
  const TSample& S = Samples()[static_cast<size_t>(State.range(0))];
  State.SetLabel(S.Name);
  for (auto _ : State) {
    TMemReader R{&S.Data, 0};
    int Err = 0;
    GifFileType* Gif = DGifOpen(&R, ReadMem, &Err);
    DGifSlurp(Gif);
    benchmark::DoNotOptimize(Gif->ImageCount);
    DGifCloseFile(Gif, &Err);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(S.Data.size()));
}

const TGIFOptimizeOptions kAllOptimizations = {ooCrop, ooMerge, ooCleanup, ooColorTable};

// Covers loading, optimising and saving, which matches the work gifsicle does from file to file.
Bytes HtOptimize(const Bytes& In) {
  THtGifImage G;
  TMemoryStream S;
  S.WriteBuffer(In.data(), static_cast<int64_t>(In.size()));
  S.SetPosition(0);
  G.LoadFromStream(S);
  G.Optimize(kAllOptimizations);
  return SaveImage(G);
}

void BM_GifOptimizeWrite_Ht(benchmark::State& State) {
  const TSample& S = Samples()[static_cast<size_t>(State.range(0))];
  State.SetLabel(S.Name);
  size_t OutSize = 0;
  for (auto _ : State) OutSize = HtOptimize(S.Data).size();
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(S.Data.size()));
  State.counters["out_ratio"] = double(OutSize) / double(S.Data.size());
}

// gifsicle runs as a program on the same file; its time includes starting
// the process.
void BM_GifOptimizeWrite_Gifsicle(benchmark::State& State) {
  const TSample& S = Samples()[static_cast<size_t>(State.range(0))];
  State.SetLabel(S.Name);
  // A separate output name leaves the sample file unchanged for the following iterations.
  std::string Out = S.Path + ".gifsicle.gif";
  std::string Cmd = "gifsicle -O2 '" + S.Path + "' -o '" + Out + "'";
  for (auto _ : State) {
    if (std::system(Cmd.c_str()) != 0) {
      State.SkipWithError("gifsicle failed");
      return;
    }
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(S.Data.size()));
  // The output is read back after the loop, so this is not timed.
  State.counters["out_ratio"] = double(ReadFile(Out).size()) / double(S.Data.size());
}

// Not a timing: decodes every sample, our optimised output and gifsicle's
// output with both decoders and counts frames whose indices differ.
void BM_GifCheck_Giflib(benchmark::State& State) {
  int Files = 0, Frames = 0, Mismatches = 0;
  for (auto _ : State) {
    // Restarting the counts makes the reported figures those of a single pass.
    Files = Frames = Mismatches = 0;
    for (const TSample& S : Samples()) {
      std::string Sicle = S.Path + ".check.gif";
      std::string Cmd = "gifsicle -O2 '" + S.Path + "' -o '" + Sicle + "'";
      std::vector<Bytes> Inputs = {S.Data, HtOptimize(S.Data)};
      // Without a working gifsicle the check still runs on the other two inputs, 10 files instead
      // of 15.
      if (std::system(Cmd.c_str()) == 0) Inputs.push_back(ReadFile(Sicle));
      for (const Bytes& In : Inputs) {
        std::vector<Bytes> Theirs;
        if (!GiflibDecode(In, Theirs)) {
          // A file giflib rejects counts as a mismatch and is not included in the file count.
          ++Mismatches;
          continue;
        }
        std::vector<Bytes> Ours = HtDecode(In);
        ++Files;
        // A differing frame count adds one mismatch; the frames both decoders have are then still
        // compared pair by pair.
        if (Ours.size() != Theirs.size()) ++Mismatches;
        for (size_t I = 0; I < std::min(Ours.size(), Theirs.size()); ++I, ++Frames)
          if (Ours[I] != Theirs[I]) ++Mismatches;
      }
    }
  }
  State.counters["files"] = Files;
  State.counters["frames"] = Frames;
  State.counters["mismatches"] = Mismatches;
  if (Mismatches) State.SkipWithError("decoded indices differ from giflib");
}

void SampleArgs(benchmark::internal::Benchmark* B) {
  // The arguments index Samples() directly, so the bound must not exceed its five entries.
  for (int I = 0; I < 5; ++I) B->Arg(I);
}

BENCHMARK(BM_GifCheck_Giflib)->Iterations(1);
BENCHMARK(BM_GifDecode_Ht)->Apply(SampleArgs);
BENCHMARK(BM_GifDecode_Giflib)->Apply(SampleArgs);
BENCHMARK(BM_GifOptimizeWrite_Ht)->Apply(SampleArgs);
// gifsicle works in a child process whose CPU time is not charged to this one, so wall-clock time
// is needed for a meaningful rate.
BENCHMARK(BM_GifOptimizeWrite_Gifsicle)->Apply(SampleArgs)->UseRealTime();

}  // namespace
}  // namespace ht
