// A database failure as the planner reads it: the reason in Portuguese from the
// layer's texts (platform/sql/sql_texts.h), and the database's own words kept for the
// log.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The reason of a failure whose text (an EDatabaseError's, in the database's words) is
// `detail`: one of sql_texts' kReason texts.
std::string_view FailureReason(std::string_view detail);

// What a planner reads when a lookup in the general database fails with `detail`.
std::string LookupFailureText(std::string_view detail);

// Where the database's own words of a failure shown in Portuguese go. The hosts write
// them to their log; without a sink they are dropped.
void SetDatabaseFailureLog(std::function<void(const std::string&)> sink);
// Writes `what` (which failure, and the database's words) to that sink.
void LogDatabaseFailure(const std::string& what);

}  // namespace platform
