// Peak memory of the screen's host with the 1,000-operator team loaded (plans of 50
// rows), beside the same process before the screen opens: the host, the package
// loaded, the general database open. The difference is divided by the rows the screen
// then holds (operator list, operator plan, team plan).
//
//   e2e_memory [--size 1000x50]
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

#include "bench/e2e/e2e_world.h"
#include "host/probe.h"
#include "platform/data/dataset.h"

int main(int argc, char** argv) {
  std::string wanted = "1000x50";
  if (argc == 3 && std::strcmp(argv[1], "--size") == 0) wanted = argv[2];
  const e2e::TeamSize* size = nullptr;
  for (const e2e::TeamSize& s : e2e::Sizes()) {
    if (s.Name() == wanted) size = &s;
  }
  if (!size) {
    std::cerr << "usage: e2e_memory [--size OPERATORSxROWS], one of the measured sizes\n";
    return 2;
  }
  try {
    e2e::World world;
    auto runner = e2e::MakeRunner(world);
    // The package loaded and a lookup through the general database, no screen yet.
    e2e::RunOrThrow(*runner, e2e::Commands({"load"}));
    world.Db().Query("SELECT COUNT(*) FROM PLANOPER", {}, [](const platform::SqlRow&) {});
    e2e::ResetPeak();
    const e2e::ProcessMemory empty = e2e::MemoryOf(getpid());

    std::vector<std::string> lines = {"open", "focus edtCdEquip", "type \"" + size->Typed() + "\"",
                                      "focus dbgTempPlanOper", "focus dbgPlanOper"};
    e2e::RunOrThrow(*runner, e2e::Commands(lines));
    e2e::ExpectQuiet(*runner);
    const e2e::ProcessMemory loaded = e2e::MemoryOf(getpid());

    long rows = 0;
    for (const char* name : {"cdsTempPlanOper", "cdsPlanOper", "cdsPlanEquip"}) {
      platform::TDataSet* ds = host::DataSetOf(host::FindNamed(*runner->OpenScreen(), name));
      std::printf("%-16s %6d rows\n", name, ds->RecordCount());
      rows += ds->RecordCount();
    }
    const long grown = loaded.hwm_kib - empty.hwm_kib;
    std::printf("no screen:      rss %ld KiB, peak %ld KiB\n", empty.rss_kib, empty.hwm_kib);
    std::printf("team %s: rss %ld KiB, peak %ld KiB\n", size->Name().c_str(), loaded.rss_kib,
                loaded.hwm_kib);
    std::printf("peak above the empty process: %ld KiB for %ld rows = %.2f KiB a row\n", grown,
                rows, static_cast<double>(grown) / static_cast<double>(rows));
  } catch (const std::exception& e) {
    std::cerr << "e2e_memory: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
