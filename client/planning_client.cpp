#include "client/planning_client.h"

#include "client/server_call.h"

namespace client {

using platform::TClientDataSet;
using platform::TDateTime;
using platform::Variant;

void PlanningClient::GetDataAtual(TClientDataSet& target) {
  LoadDataSet(connection_, "GetDataAtual", {}, target);
}

void PlanningClient::GetDiasUteis(TDateTime date, TClientDataSet& target) {
  LoadDataSet(connection_, "GetDiasUteis", {Variant(date)}, target);
}

void PlanningClient::GetTempPlanOper(const std::string& team, TDateTime date,
                                     TClientDataSet& target) {
  LoadDataSet(connection_, "GetTempPlanOper", {Variant(team), Variant(date)}, target);
}

void PlanningClient::GetPlanEquip(const std::string& team, TDateTime date, TClientDataSet& target) {
  LoadDataSet(connection_, "GetPlanEquip", {Variant(team), Variant(date)}, target);
}

void PlanningClient::GetPlanOper(const std::string& operator_code, TDateTime date,
                                 TClientDataSet& target) {
  LoadDataSet(connection_, "GetPlanOper", {Variant(operator_code), Variant(date)}, target);
}

void PlanningClient::GetVd_PlanOper(const std::string& operator_code, TDateTime date,
                                    const std::string& tree_code, TClientDataSet& target) {
  // Both codes become Variants, so the compiler would accept them swapped in this list; only
  // position tells them apart: operator code, date, tree code.
  LoadDataSet(connection_, "GetVd_PlanOper",
              {Variant(operator_code), Variant(date), Variant(tree_code)}, target);
}

void PlanningClient::GetPlanEquipOper(const std::string& team, TDateTime date,
                                      TClientDataSet& target) {
  LoadDataSet(connection_, "GetPlanEquipOper", {Variant(team), Variant(date)}, target);
}

void PlanningClient::GetHistPlanEquip(const std::string& team, TDateTime date,
                                      const std::string& operator_filter,
                                      const std::string& process_filter, const std::string& after,
                                      TClientDataSet& target) {
  LoadDataSet(connection_, "GetHistPlanEquip",
              {Variant(team), Variant(date), Variant(operator_filter), Variant(process_filter),
               Variant(after)},
              target);
}

void PlanningClient::GetAusenciaOper(const std::string& operator_code, TDateTime date,
                                     TClientDataSet& target) {
  LoadDataSet(connection_, "GetAusenciaOper", {Variant(operator_code), Variant(date)}, target);
}

void PlanningClient::GetPlanProcOper(const std::string& team, TDateTime date,
                                     const std::string& process, TClientDataSet& target) {
  LoadDataSet(connection_, "GetPlanProcOper", {Variant(team), Variant(date), Variant(process)},
              target);
}

void PlanningClient::GetTendPlanEquip(const std::string& team, TDateTime date,
                                      const std::string& process, TClientDataSet& target) {
  LoadDataSet(connection_, "GetTendPlanEquip", {Variant(team), Variant(date), Variant(process)},
              target);
}

void PlanningClient::SetPlanOper(const Variant& delta) {
  // No dataset is to be filled, hence CallServer; the whole change log travels as one argument,
  // not one per changed row.
  CallServer(connection_, "SetPlanOper", {delta});
}

}  // namespace client
