/*
 * Imports an absences file as a whole or not at all. ImportAbsences parses the bytes, opens a
 * transaction and reads each operator's absences once, when a line first names it. CheckLine
 * compares every parsed line with those and with the lines accepted before it, queuing writes
 * without touching the database. WriteAbsences runs the queue only if no line was refused, and the
 * counts it gathers feed ImportReportText.
 */
#include "server/absence_import.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace server {

using platform::TDateTime;

namespace {

struct Stored {
  TDateTime first, last;
  planning::AbsenceKind kind;
  std::optional<double> hours_a_day;
  int line = 0;  // the file's line that brings it; 0 for one already stored
};

// The hours are not part of the key: a line that differs only in them is a change to the stored
// absence, and the UPDATE below finds its row by these same values and the operator.
bool SameKey(const Stored& s, const AbsenceLine& a) {
  return s.first == a.first && s.last == a.last && s.kind == a.kind;
}

std::string Period(planning::AbsenceKind kind, TDateTime first, TDateTime last) {
  return std::string(planning::KindInfo(kind).label) + " de " + BrazilianDate(first) + " a " +
         BrazilianDate(last);
}

// The operator's stored absences; empty when there is no such operator.
std::optional<std::vector<Stored>> ReadOperator(platform::Database& db, const std::string& op) {
  std::optional<std::vector<Stored>> out;
  db.Query(
      "SELECT O.CDOPERADOR, A.DTINICIO, A.DTFIM, A.TPAUSENCIA, A.VRHORASDIA FROM OPERADOR O "
      "LEFT JOIN AUSENCIA A ON A.CDOPERADOR = O.CDOPERADOR WHERE O.CDOPERADOR = :OP",
      {{"OP", op}},
      [&](const platform::SqlRow& r) {
        // The LEFT JOIN gives an operator without absences one row with null dates: it makes the
        // list exist but adds nothing to it. An unknown operator gives no row, and the result
        // stays without a list.
        if (!out) out.emplace();
        if (r[1].IsNull()) return;
        const planning::AbsenceKindInfo* kind = planning::FindAbsenceKind(r.Text(3));
        Stored s{r.Date(1), r.Date(2), kind ? kind->kind : planning::AbsenceKind::Other,
                 std::nullopt, 0};
        if (!r[4].IsNull()) s.hours_a_day = r.Float(4);
        out->push_back(s);
      },
      {{"DTINICIO", platform::FieldType::DateTime},
       {"DTFIM", platform::FieldType::DateTime},
       {"VRHORASDIA", platform::FieldType::Float}});
  return out;
}

// What an accepted line does to the stored absences.
enum class Write { Add, Change, None };
using Writes = std::vector<std::pair<const AbsenceLine*, Write>>;

// The stored absence with the same dates and kind, and the first that may not overlap it.
struct Neighbours {
  const Stored* same = nullptr;
  const Stored* clash = nullptr;
};

// Both ends belong to a period: 04/03 to 15/03 overlaps one starting on 15/03 but not one starting
// on 16/03.
Neighbours NeighboursOf(const std::vector<Stored>& known, const AbsenceLine& a) {
  Neighbours n;
  for (const Stored& s : known) {
    if (SameKey(s, a)) {
      // The search goes on after a match: a line that repeats a stored absence is appended after
      // it, and the last match, which carries the line number, must win.
      n.same = &s;
    } else if (!n.clash && !(s.last < a.first || a.last < s.first) &&
               !planning::MayOverlap(s.kind, a.kind)) {
      n.clash = &s;
    }
  }
  return n;
}

// The kind named last is the one that forbids the overlap: the line's own if its `overlaps` flag
// is off, otherwise the other absence's.
std::string ClashReason(const AbsenceLine& a, const Stored& clash) {
  return Period(a.kind, a.first, a.last) + " se sobrepõe a " +
         Period(clash.kind, clash.first, clash.last) +
         (clash.line ? " (linha " + std::to_string(clash.line) + ")" : " (já gravada)") + ", e " +
         (planning::KindInfo(a.kind).overlaps ? planning::KindInfo(clash.kind).label
                                              : planning::KindInfo(a.kind).label) +
         " não pode se sobrepor a outra ausência";
}

// Why line `a` is refused, or nothing. An accepted line joins `writes` and, unless it
// repeats an earlier line, the operator's `known` absences.
std::optional<std::string> CheckLine(const AbsenceLine& a,
                                     std::optional<std::vector<Stored>>& known, Writes& writes) {
  if (!known) return "o operador \"" + a.op + "\" não está cadastrado";
  const Neighbours n = NeighboursOf(*known, a);
  // Comes before the test for a repeat, so a line whose absence is already stored is still refused
  // when it clashes with another.
  if (n.clash) return ClashReason(a, *n.clash);
  if (n.same && n.same->line) {
    // The same line twice: written once.
    if (n.same->hours_a_day == a.hours_a_day) return std::nullopt;
    return "repete a linha " + std::to_string(n.same->line) + " com outras horas por dia";
  }
  // Uses n.same before the push_back below, which may move the list and leave that pointer
  // dangling.
  if (n.same) {
    writes.emplace_back(&a, n.same->hours_a_day == a.hours_a_day ? Write::None : Write::Change);
  } else {
    writes.emplace_back(&a, Write::Add);
  }
  // Even an unchanged absence is added, now with its line number, so that a later repeat is
  // compared with this line's hours.
  known->push_back({a.first, a.last, a.kind, a.hours_a_day, a.line});
  return std::nullopt;
}

void WriteAbsences(platform::Database& db, const Writes& writes, AbsenceImport& report) {
  for (const auto& [a, write] : writes) {
    const platform::Variant hours =
        a->hours_a_day ? platform::Variant(*a->hours_a_day) : platform::Variant();
    platform::SqlParams params{{"OP", a->op},
                               {"I", a->first},
                               {"F", a->last},
                               {"K", std::string(planning::KindInfo(a->kind).code)},
                               {"H", hours}};
    if (write == Write::Add) {
      db.Execute(
          "INSERT INTO AUSENCIA (CDOPERADOR, DTINICIO, DTFIM, TPAUSENCIA, VRHORASDIA) VALUES "
          "(:OP, :I, :F, :K, :H)",
          params);
      ++report.added;
    } else if (write == Write::Change) {
      db.Execute(
          "UPDATE AUSENCIA SET VRHORASDIA = :H WHERE CDOPERADOR = :OP AND DTINICIO = :I AND "
          "DTFIM = :F AND TPAUSENCIA = :K",
          params);
      ++report.changed;
    } else {
      ++report.unchanged;
    }
  }
}

}  // namespace

AbsenceImport ImportAbsences(platform::Database& db, std::string_view bytes) {
  AbsenceFile file = ReadAbsenceFile(bytes);
  AbsenceImport report;
  report.refused = std::move(file.refused);
  // Covers the reads as well as the writes, so the checks and the changes that rest on them belong
  // to one transaction.
  platform::SqlTransaction tx(db, platform::SqlLock::Immediate);
  std::map<std::string, std::optional<std::vector<Stored>>> operators;
  // Holds pointers into file.lines, which must stay unchanged until WriteAbsences has run.
  Writes writes;
  for (const AbsenceLine& a : file.lines) {
    auto it = operators.find(a.op);
    if (it == operators.end()) it = operators.emplace(a.op, ReadOperator(db, a.op)).first;
    if (const auto reason = CheckLine(a, it->second, writes)) {
      report.refused.push_back({a.line, "linha " + std::to_string(a.line) + ": " + *reason});
    }
  }
  if (!report.refused.empty()) {
    // Lines refused while parsing stand before those refused here; sorting by number puts the
    // reasons back in file order.
    std::stable_sort(report.refused.begin(), report.refused.end(),
                     [](const RefusedLine& x, const RefusedLine& y) { return x.line < y.line; });
    return report;  // rolls back: nothing was written
  }
  WriteAbsences(db, writes, report);
  tx.Commit();
  return report;
}

std::string ImportReportText(const AbsenceImport& report) {
  std::string text;
  if (!report.refused.empty()) {
    for (const RefusedLine& r : report.refused) text += r.reason + "\n";
    return text + "Nada foi gravado: corrija as linhas recusadas e importe o arquivo de novo.\n";
  }
  return "Ausências gravadas: " + std::to_string(report.added) + " novas, " +
         std::to_string(report.changed) + " alteradas, " + std::to_string(report.unchanged) +
         " já gravadas como estavam.\n";
}

}  // namespace server
