// The benchmark binary's entry point. Its own CSV output: the library's CSV
// writer takes its header from the first benchmark that runs and stops the
// program at the first later one with a counter not in it, and the
// benchmarks here each report their own counters. This writer keeps the
// rows and writes them at the end under the union of all counter names, a
// counter a row lacks left empty. Every other format is the library's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

class TCsvReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const Run& r : Reports) {
      Rows.push_back(r);
      for (const auto& c : r.counters) Names.insert(c.first);
    }
  }
  void Finalize() override {
    std::ostream& out = GetOutputStream();
    out << "name,iterations,real_time,cpu_time,time_unit,label,error_occurred,error_message";
    for (const std::string& n : Names) out << ',' << Quoted(n);
    out << '\n';
    for (const Run& r : Rows) {
      out << Quoted(r.benchmark_name()) << ',' << r.iterations << ',' << r.GetAdjustedRealTime() << ','
          << r.GetAdjustedCPUTime() << ',' << benchmark::GetTimeUnitString(r.time_unit) << ','
          << Quoted(r.report_label) << ',' << (r.error_occurred ? "true" : "") << ',' << Quoted(r.error_message);
      for (const std::string& n : Names) {
        out << ',';
        const auto c = r.counters.find(n);
        if (c != r.counters.end()) out << c->second.value;
      }
      out << '\n';
    }
  }

 private:
  static std::string Quoted(const std::string& S) {
    std::string q = "\"";
    for (char c : S) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + '"';
  }
  std::vector<Run> Rows;
  std::set<std::string> Names;
};

}  // namespace

int main(int argc, char** argv) {
  bool csv = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--benchmark_format=csv") == 0) csv = true;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (csv) {
    TCsvReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
