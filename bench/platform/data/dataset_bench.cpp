// Filtering, Locate and the change log, over growing datasets.
#include <benchmark/benchmark.h>

#include "bench_packets.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"

namespace platform::bench {
namespace {

void Load(TClientDataSet& ds, int n) { ds.LoadPacket(PlanRows(n)); }

void BM_Filter(benchmark::State& state) {
  // The filter below writes its number with a decimal comma and its date day first, so the
  // Brazilian settings are made the default before it is set.
  SetDefaultFormatSettings(TFormatSettings::BrazilianPortuguese());
  TClientDataSet ds(nullptr);
  Load(ds, static_cast<int>(state.range(0)));
  // The date equals the month PlanRows gives each row, so the percentage decides nearly alone:
  // 20.25 fails and 21.25 passes, which keeps i % 97 from 21 up. Of 1,000 rows 769 remain.
  ds.SetFilter(
      "CDPROCESSO <> 'VAZIO' AND VRPERCTEMPOEST > '20,5' AND DTPLAMESEQUIPE = '01/03/2024'");
  for (auto _ : state) {
    ds.SetFiltered(true);
    benchmark::DoNotOptimize(ds.RecordCount());
    // Switched off again so that the next round has a filter to apply; this cost is part of the
    // figure.
    ds.SetFiltered(false);
  }
  state.SetComplexityN(state.range(0));
}

void BM_LocateLastRow(benchmark::State& state) {
  TClientDataSet ds(nullptr);
  const int n = static_cast<int>(state.range(0));
  Load(ds, n);
  // Needs n of at least 2, since row 0 holds "VAZIO" and no "P0" exists. For n = 1000 the key is
  // "P999".
  const Variant key("P" + std::to_string(n - 1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ds.Locate("CDPROCESSO", key));
    ds.First();
  }
  state.SetComplexityN(state.range(0));
}

// Delta of 1000 changes (updates, inserts, deletes) in a dataset of n rows.
void BM_DeltaOf1kChanges(benchmark::State& state) {
  TClientDataSet ds(nullptr);
  const int n = static_cast<int>(state.range(0));
  Load(ds, n);
  TField* perc = ds.FieldByName("VRPERCTEMPOEST");
  TField* proc = ds.FieldByName("CDPROCESSO");
  for (int i = 0; i < 1000; ++i) {
    // Scatters the changes over the dataset. Record numbers start at 1, and the count is read anew
    // because appends and deletes move it: with n = 1000, i = 1 goes to record 920 and i = 2,
    // after one append, to 824 of 1001.
    ds.SetRecNo(1 + (i * 7919) % ds.RecordCount());
    switch (i % 3) {
      case 0:
        ds.Edit();
        perc->SetAsFloat(i + 0.5);
        ds.Post();
        break;
      case 1:
        ds.Append();
        proc->SetAsString("N" + std::to_string(i));
        ds.Post();
        break;
      default:
        ds.Delete();
        break;
    }
  }
  // The changes are made once, before timing starts, so each round builds the delta from the same
  // log.
  for (auto _ : state) {
    Variant delta = ds.Delta();
    benchmark::DoNotOptimize(delta);
  }
  state.SetComplexityN(state.range(0));
}

// Making 1000 edits and posts, each kept in the change log.
void BM_Post1kEdits(benchmark::State& state) {
  TClientDataSet ds(nullptr);
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Loading inside the loop gives each round fresh rows to edit; the pause keeps its cost, which
    // grows with n, out of the figure.
    Load(ds, n);
    TField* perc = ds.FieldByName("VRPERCTEMPOEST");
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      ds.Edit();
      perc->SetAsFloat(i + 0.5);
      ds.Post();
      ds.Next();
    }
    benchmark::DoNotOptimize(ds.ChangeCount());
  }
}

BENCHMARK(BM_Filter)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocateLastRow)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeltaOf1kChanges)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
// No complexity fit: the number of edits is fixed, so the two sizes show whether a post costs more
// in a larger dataset.
BENCHMARK(BM_Post1kEdits)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform::bench
