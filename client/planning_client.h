// Typed calls of the planning service, one per remote method, each made through the one
// call pattern (server_call.h) on the screen's connection. The argument order of each
// method is fixed here, so callers cannot swap an operator code and a tree code.
// Planning dates are sent as they are given; the wire carries no value back, so the
// by-reference date of the remote interface is a plain value here.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/datetime.h"
#include "platform/core/variant.h"
#include "protocol/remote_methods.h"

namespace platform {
class TClientDataSet;
}  // namespace platform

namespace framework {
class TNetConnection;
}  // namespace framework

namespace client {

// The name the planning service is registered under on the application server: the
// screen's connection asks for it.
inline constexpr std::string_view kServerName = protocol::kServerName;

class PlanningClient {
 public:
  // `connection` (the screen's netPlanejEquip) must outlive the client.
  explicit PlanningClient(framework::TNetConnection& connection) : connection_(connection) {}

  // Each Get method replaces the rows of `target` with the returned packet; on any
  // error `target` keeps its rows and the error propagates.
  void GetDataAtual(platform::TClientDataSet& target);
  void GetDiasUteis(platform::TDateTime date, platform::TClientDataSet& target);
  void GetTempPlanOper(const std::string& team, platform::TDateTime date,
                       platform::TClientDataSet& target);
  void GetPlanEquip(const std::string& team, platform::TDateTime date,
                    platform::TClientDataSet& target);
  void GetPlanOper(const std::string& operator_code, platform::TDateTime date,
                   platform::TClientDataSet& target);
  void GetVd_PlanOper(const std::string& operator_code, platform::TDateTime date,
                      const std::string& tree_code, platform::TClientDataSet& target);

  // The team's operators with their hours and plan lines of the month, one row a line
  // (an operator without lines has one row with null process columns), for the team
  // matrix of the export and the month copy.
  void GetPlanEquipOper(const std::string& team, platform::TDateTime date,
                        platform::TClientDataSet& target);

  // One page of the plan history of the team's month (kHistPlanEquipColumns), newest
  // first: at most protocol::kHistoryPageRows rows, only those of `operator_filter` and
  // `process_filter` (a process code) unless empty, and older than the history number
  // `after` unless empty (the NRPLANHIST of the previous page's last row).
  void GetHistPlanEquip(const std::string& team, platform::TDateTime date,
                        const std::string& operator_filter, const std::string& process_filter,
                        const std::string& after, platform::TClientDataSet& target);
  // The operator's absences that share a day with the month (GetAusenciaOper).
  void GetAusenciaOper(const std::string& operator_code, platform::TDateTime date,
                       platform::TClientDataSet& target);

  // The team's operators who planned or worked process `process` in the month, each
  // with its percentage and its hours estimated and worked.
  void GetPlanProcOper(const std::string& team, platform::TDateTime date,
                       const std::string& process, platform::TClientDataSet& target);

  // Process `process` of the team over the six months ending with the month of `date`,
  // oldest first, with hours estimated and worked and the partial current month.
  void GetTendPlanEquip(const std::string& team, platform::TDateTime date,
                        const std::string& process, platform::TClientDataSet& target);

  // Sends the whole change log (`delta`: the Delta of the operator plan). Returns once
  // the service has applied it; a refusal raises and nothing was applied.
  void SetPlanOper(const platform::Variant& delta);

 private:
  framework::TNetConnection& connection_;
};

}  // namespace client
