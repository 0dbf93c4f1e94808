// Small packets and a dataset event recorder shared by the data tests.
#pragma once

#include <string>
#include <vector>

#include "platform/core/format.h"
#include "platform/core/packet.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"

namespace platform::testing_data {

// Midnight of the given day, as no time is added; tests that need a time add the fraction
// themselves.
inline TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }

// An operator plan: the placeholder row first, then real rows.
inline DataPacket PlanPacket() {
  // Tests use these columns by position as well as by name, for example 2 for the process code and
  // 4 for the percentage. Adding, moving or removing one changes their expected counts and
  // indexes.
  DataPacket p;
  p.fields = {{"CDARVPROCESS", FieldType::String, 20},   {"CDOPERADOR", FieldType::String, 12},
              {"CDPROCESSO", FieldType::String, 10},     {"NMPROCESSO", FieldType::String, 100},
              {"VRPERCTEMPOEST", FieldType::Float, 0},   {"CDEQUIPETRAB", FieldType::String, 10},
              {"DTPLAMESEQUIPE", FieldType::DateTime, 0}};
  // Fills the columns that are the same in the real rows, so that the calls below show just what
  // differs between them.
  auto row = [&](const char* arv, const char* proc, const char* name, double perc) {
    return Row{Variant(arv),  Variant("OP1"), Variant(proc),           Variant(name),
               Variant(perc), Variant("EQ1"), Variant(Day(2024, 3, 1))};
  };
  // Unlike the rows after it, this one has null in the tree code and the team, which the null
  // tests and Locate depend on.
  p.rows.push_back({Variant(), Variant("OP1"), Variant("VAZIO"),
                    Variant("Tempo disponível para planejamento"), Variant(40.0), Variant(),
                    Variant(Day(2024, 3, 1))});
  p.rows.push_back(row("010101", "P1", "Montagem", 30.0));
  p.rows.push_back(row("010102", "P2", "Pintura", 20.4));
  p.rows.push_back(row("010103", "P3", "Inspeção", 9.5));
  return p;
}

// Records the dataset's events, in order, as short names.
class EventTrace {
 public:
  explicit EventTrace(TDataSet& ds) {
    // The handler holds a pointer to this recorder, so the object must stay at the same address
    // while the dataset can still fire events.
    auto bind = [&](Event<TDataSet&>& e, const char* name) {
      e.Bind([this, name](TDataSet&) { events.push_back(name); });
    };
    bind(ds.BeforeOpen, "BeforeOpen");
    bind(ds.AfterOpen, "AfterOpen");
    bind(ds.BeforeClose, "BeforeClose");
    bind(ds.AfterClose, "AfterClose");
    bind(ds.BeforeInsert, "BeforeInsert");
    bind(ds.AfterInsert, "AfterInsert");
    bind(ds.BeforeEdit, "BeforeEdit");
    bind(ds.AfterEdit, "AfterEdit");
    bind(ds.BeforePost, "BeforePost");
    bind(ds.AfterPost, "AfterPost");
    bind(ds.BeforeCancel, "BeforeCancel");
    bind(ds.AfterCancel, "AfterCancel");
    bind(ds.BeforeDelete, "BeforeDelete");
    bind(ds.AfterDelete, "AfterDelete");
    bind(ds.BeforeScroll, "BeforeScroll");
    bind(ds.AfterScroll, "AfterScroll");
    bind(ds.OnNewRecord, "OnNewRecord");
  }

  // The events since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    // Swapping with an empty vector hands over the events and clears the recorder in one step, so
    // a second call returns just what came later.
    out.swap(events);
    return out;
  }

  std::vector<std::string> events;
};

// Sets the process format settings for one test and restores them after.
class ScopedFormat {
 public:
  explicit ScopedFormat(const TFormatSettings& fs) : saved_(DefaultFormatSettings()) {
    SetDefaultFormatSettings(fs);
  }
  // Also runs when a test leaves the scope early, and nested scopes unwind from the inside out,
  // each bringing back the settings it found.
  ~ScopedFormat() { SetDefaultFormatSettings(saved_); }

 private:
  // Held by value, because the process settings are replaced as soon as the constructor body runs.
  TFormatSettings saved_;
};

}  // namespace platform::testing_data
