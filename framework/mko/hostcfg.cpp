/*
 * Forwards to the current configuration on each call, so nothing is cached here and a replaced
 * configuration shows at once.
 */
#include "framework/mko/hostcfg.h"

#include "framework/mko/host_config.h"

namespace framework {

std::string WebURL() { return CurrentHostConfig().ServerHost(); }

int WebPort() { return CurrentHostConfig().ServerPort(); }

std::string DBPict(TPictType kind) { return CurrentHostConfig().Picture(static_cast<int>(kind)); }

}  // namespace framework
