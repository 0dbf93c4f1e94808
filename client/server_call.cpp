#include "client/server_call.h"

#include <utility>

#include "client/remote_methods.h"
#include "framework/mko/netconnection.h"
#include "framework/mko/result_check.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"

namespace client {

using platform::Variant;

Variant CallServer(framework::TNetConnection& connection, const std::string& method,
                   const std::vector<Variant>& args) {
  CheckCall(method, args);
  // Read anew for each call: the dispatch object is never kept.
  const Variant result = connection.AppServer().Call(method, args);
  return framework::CheckResultServ(result, true, 0);
}

void LoadDataSet(framework::TNetConnection& connection, const std::string& method,
                 const std::vector<Variant>& args, platform::TClientDataSet& target) {
  Variant data = CallServer(connection, method, args);
  // A Get method that answers without a packet is a broken service; the dataset keeps
  // its rows rather than being emptied by a call that failed.
  if (data.type() != Variant::Type::Data) {
    throw platform::Exception(
        "O serviço de planejamento deu uma resposta sem os dados esperados. Atualize o "
        "planejamento; se persistir, avise o suporte do sistema.");
  }
  target.SetData(std::move(data));
}

}  // namespace client
