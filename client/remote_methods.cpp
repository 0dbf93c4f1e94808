/*
 * Matches a call to the planning service against the remote method table: the name is looked up
 * first, then the argument count is compared, then each argument's kind in order. The first
 * mismatch throws with a message in Portuguese, otherwise the caller gets a reference to the entry
 * the lookup found.
 */
#include "client/remote_methods.h"

#include <string>

#include "platform/core/exceptions.h"

namespace client {

namespace {

const char* KindText(protocol::ArgKind kind) {
  switch (kind) {
    case protocol::ArgKind::Text:
      return "um texto";
    case protocol::ArgKind::PlanningDate:
      return "uma data";
    case protocol::ArgKind::ChangePacket:
      return "um pacote de alterações";
  }
  return "?";
}

}  // namespace

const protocol::RemoteMethod& CheckCall(std::string_view method,
                                        std::span<const platform::Variant> args) {
  const protocol::RemoteMethod* remote = protocol::FindRemoteMethod(method);
  if (!remote) {
    throw platform::Exception("O serviço de planejamento não tem o método \"" +
                              std::string(method) + "\"");
  }
  // The loop below indexes the table's arguments with positions taken from args, so the counts
  // must agree before it starts.
  if (args.size() != remote->args.size()) {
    throw platform::Exception("O método " + std::string(method) + " recebe " +
                              std::to_string(remote->args.size()) + " argumento(s), não " +
                              std::to_string(args.size()));
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const protocol::RemoteArg& arg = remote->args[i];
    if (!protocol::ArgFits(arg.kind, args[i])) {
      // The message counts positions from one: a misfit at i = 0 is reported as argument 1.
      throw platform::Exception("O argumento " + std::to_string(i + 1) + " (" +
                                std::string(arg.name) + ") do método " + std::string(method) +
                                " deve ser " + KindText(arg.kind) + ", não " + args[i].DebugText());
    }
  }
  return *remote;
}

}  // namespace client
