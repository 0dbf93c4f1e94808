// The UTF-8 conversions moved to platform/core/utf8.h; this header remains for the
// includers not yet switched.
#pragma once

#include "platform/core/utf8.h"
