// What screens read of the host configuration (framework/mko/host_config.h): where the
// application server is and the pictures of codes.
#pragma once

#include <string>

#include "framework/mko/picture.h"

namespace framework {

// Host name or address of the application server ([server] host, default 127.0.0.1).
std::string WebURL();

// Port of the application server ([server] port, default 8211).
int WebPort();

// The configured picture of a kind of code, in edit-mask notation ("99.99.99;0;_" for
// the process tree code unless configured otherwise); "" for a kind without one.
std::string DBPict(TPictType kind);

}  // namespace framework
