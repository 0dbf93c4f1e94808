#include "server/plan_history.h"

#include <ctime>
#include <string_view>

#include "platform/core/exceptions.h"

namespace server {

std::string HistoryMoment(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&secs, &local);
  char text[40];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S%z", &local);
  std::string out(text, n);
  // "+0000" as "+00:00", the ISO 8601 spelling both back ends read.
  if (out.size() >= 5) out.insert(out.size() - 2, ":");
  return out;
}

const char* PlanChangeName(PlanChange c) {
  switch (c) {
    case PlanChange::Insert:
      return "insert";
    case PlanChange::Change:
      return "change";
    case PlanChange::Delete:
      return "delete";
  }
  return "";
}

PlanHistory::PlanHistory(platform::Database& db, Caller caller, std::string moment)
    : db_(db), caller_(std::move(caller)), moment_(std::move(moment)) {}

namespace {

constexpr const char* kColumns =
    "INSERT INTO PLANHIST (CDEQUIPETRAB, DTPLAMESEQUIPE, CDOPERADOR, CDPROCESSO, TPALTERACAO, "
    "VRPERCANTES, VRPERCDEPOIS, CDLOGIN, DSORIGEM, DSMOMENTO, NMOPERADOR, NMPROCESSO, "
    "CDARVPROCESS) VALUES (:T, :M, :OP, :P, :K, :B, :A, :W, :F, :S, ";

// The row with the names looked up, and without them (see Record).
const std::string& WithNames() {
  static const std::string sql = std::string(kColumns) +
                                 "(SELECT NMOPERADOR FROM OPERADOR WHERE CDOPERADOR = :OPN), "
                                 "(SELECT NMPROCESSO FROM PROCESSO WHERE CDPROCESSO = :PN), "
                                 "(SELECT CDARVPROCESS FROM PROCESSO WHERE CDPROCESSO = :PA))";
  return sql;
}
const std::string& WithoutNames() {
  static const std::string sql = std::string(kColumns) + "NULL, NULL, NULL)";
  return sql;
}

bool LookupMissing(std::string_view error) {
  return error.find("no such column") != std::string_view::npos ||
         error.find("no such table") != std::string_view::npos;
}

}  // namespace

void PlanHistory::Record(PlanChange what, const Line& line, std::optional<double> before,
                         std::optional<double> after) {
  using platform::Variant;
  platform::SqlParams params{{"T", line.team},
                             {"M", line.month},
                             {"OP", line.op},
                             {"P", line.process},
                             {"K", std::string(PlanChangeName(what))},
                             {"B", before ? Variant(*before) : Variant()},
                             {"A", after ? Variant(*after) : Variant()},
                             {"W", caller_.login.empty() ? std::string("local") : caller_.login},
                             {"F", caller_.address},
                             {"S", moment_},
                             {"OPN", line.op},
                             {"PN", line.process},
                             {"PA", line.process}};
  try {
    db_.Execute(WithNames(), params);
  } catch (const platform::EDatabaseError& e) {
    // The names are the lookup tables', which other systems own: on SQLite a statement
    // that cannot be prepared leaves the transaction as it was, so a lookup table without
    // its name column costs the row its names, not the planner the save. (PostgreSQL
    // ends the transaction at any failed statement; there the save fails as the reads
    // do.)
    if (db_.Dialect() != platform::SqlDialect::SQLite || !LookupMissing(e.what())) throw;
    db_.Execute(WithoutNames(), params);
  }
}

}  // namespace server
