// PlanningService: the seven remote methods of "KDM05800.rdmPlanejEquip" over the
// general database. Stateless between calls: every call borrows a connection from the
// pool, so several servers can share one PostgreSQL database.
//
// Planning dates: only the year and month of a date argument count; day and time are
// ignored. Packets carry the columns, types and sizes the screen's datasets define.
// Failures: ServiceRefusal for a broken rule or a conflict, BadArguments for a packet
// of the wrong shape, EDatabaseError for a database failure.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/core/datetime.h"
#include "platform/core/packet.h"
#include "server/database_pool.h"

namespace server {

class PlanningService {
 public:
  // `today` gives the service's current date each time it is asked (a fixed date
  // under --today). The pool must outlive the service.
  using Clock = std::function<platform::TDateTime()>;
  PlanningService(DatabasePool& pool, Clock today);

  // MES string 2 ("01".."12"), ANO string 4, DATA datetime: today, one row.
  platform::DataPacket GetDataAtual();
  // DTDATA datetime: the working days of the month, ascending.
  platform::DataPacket GetDiasUteis(platform::TDateTime date);
  // CDOPERADOR string 12, NMOPERADOR string 40, HORAS float: the team's operators by
  // name with their hours in the month (working days × VRHORASDIA).
  platform::DataPacket GetTempPlanOper(const std::string& team, platform::TDateTime date);
  // CDPROCESSO string 10, NMPROCESSO string 100, ESTIMADO float, REALIZADO float: one
  // row per process planned or worked by the team's operators in the month, by tree
  // code.
  platform::DataPacket GetPlanEquip(const std::string& team, platform::TDateTime date);
  // CDARVPROCESS string 20, CDOPERADOR string 12, CDPROCESSO string 10, NMPROCESSO
  // string 100, VRPERCTEMPOEST float, CDEQUIPETRAB string 10, DTPLAMESEQUIPE datetime:
  // the operator's rows of the month by tree code, then the placeholder row "VAZIO"
  // with the free percentage when it is above 0. An unknown operator has no rows and
  // no placeholder.
  platform::DataPacket GetPlanOper(const std::string& op, platform::TDateTime date);
  // The columns of GetPlanOper: the operator's rows of the month whose process has the
  // tree code `tree_code` (no placeholder). Empty when there is none.
  platform::DataPacket GetVd_PlanOper(const std::string& op, platform::TDateTime date,
                                      const std::string& tree_code);
  // Applies the whole change packet in one transaction, or nothing: refuses it with
  // ServiceRefusal when any change breaks a rule. Concurrent writers of one operator
  // are serialised.
  void SetPlanOper(const platform::ChangePacket& delta);

 private:
  DatabasePool& pool_;
  Clock today_;
  // SQLite allows one writer at a time anyway; queueing them here spares the busy
  // handler's sleeps. Other processes are kept out by BEGIN IMMEDIATE.
  std::mutex sqlite_writer_;
};

}  // namespace server
