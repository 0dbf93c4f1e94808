// Decoding cost against nlohmann's own parse of the same text, in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <nlohmann/json.hpp>

#include "bench_packets.h"
#include "platform/data/dataset.h"
#include "platform/data/packet_codec.h"

namespace platform::bench {
namespace {

// Encodes the packet of n rows on first use and returns the kept text afterwards, so the
// benchmarks that read text of one size read the same bytes. The reference stays valid when other
// sizes are added, because a std::map does not move its elements.
const std::string& Text(int n) {
  static std::map<int, std::string> cache;
  auto& s = cache[n];
  if (s.empty()) s = EncodeDataPacket(PlanRows(n));
  return s;
}

void BM_NlohmannParseOnly(benchmark::State& state) {
  // Fetched before the loop, so a first call's encoding is not timed.
  const std::string& text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The tree is built and destroyed within each round, so freeing it counts too.
    nlohmann::json j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  // Total bytes over all rounds, from which the library derives bytes per second; the decoding
  // benchmarks below do the same and can be compared by throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

void BM_DecodeDataPacket(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DataPacket p = DecodeDataPacket(text);
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

void BM_DecodeIntoDataset(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  // One dataset serves all rounds, so from the second round on each load meets the rows of the
  // round before.
  TClientDataSet ds(nullptr);
  for (auto _ : state) {
    ds.LoadPacket(DecodeDataPacket(text));
    benchmark::DoNotOptimize(ds.RecordCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

void BM_TreeToDataPacket(benchmark::State& state) {
  // Parsed outside the loop, leaving only the step from tree to packet in the figure. Added to
  // BM_NlohmannParseOnly's time, it gives the cost of decoding in two steps, to set beside
  // BM_DecodeDataPacket.
  const nlohmann::json tree = nlohmann::json::parse(Text(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    DataPacket p = DataPacketFromJson(tree);
    benchmark::DoNotOptimize(p);
  }
  state.SetComplexityN(state.range(0));
}

void BM_EncodeDataPacket(benchmark::State& state) {
  // Starts from the packet and not from Text(), whose cache would encode only once.
  const DataPacket p = PlanRows(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string text = EncodeDataPacket(p);
    benchmark::DoNotOptimize(text);
  }
  state.SetComplexityN(state.range(0));
}

// Runs 1,000, 10,000 and 100,000 rows, as do the four below, so times can be compared size by
// size.
BENCHMARK(BM_NlohmannParseOnly)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeDataPacket)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeIntoDataset)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeToDataPacket)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeDataPacket)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform::bench
