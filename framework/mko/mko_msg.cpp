/*
 * Keeps entries as raw "key|text" strings and finds them through a hash index from key to
 * position. Changes only mark the index stale; the next HasKey or Msg rebuilds it, so filling a
 * table with many Add calls costs one rebuild.
 */
#include "framework/mko/mko_msg.h"

#include <string_view>

#include "platform/core/exceptions.h"

namespace framework {
namespace {

std::string_view KeyOf(std::string_view entry) {
  const size_t bar = entry.find('|');
  return bar == std::string_view::npos ? entry : entry.substr(0, bar);
}

}  // namespace

TMessages::TMessages(platform::TComponent* owner) : platform::TComponent(owner) {}

void TMessages::SetMessages(std::vector<std::string> entries) {
  entries_ = std::move(entries);
  indexed_ = false;
}

void TMessages::Add(std::string entry) {
  entries_.push_back(std::move(entry));
  indexed_ = false;
}

// Const because lookups call it; it writes only the mutable members. The flag is set last, so a
// rebuild cut short by an exception is repeated at the next lookup.
void TMessages::Reindex() const {
  index_.clear();
  index_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    index_.emplace(std::string(KeyOf(entries_[i])), i);  // emplace keeps the first
  }
  indexed_ = true;
}

bool TMessages::HasKey(const std::string& key) const {
  if (!indexed_) Reindex();
  return index_.count(key) != 0;
}

std::string TMessages::Msg(const std::string& key) const {
  if (!indexed_) Reindex();
  const auto it = index_.find(key);
  if (it == index_.end()) {
    std::string table = Name().empty() ? std::string("mensagens") : Name();
    throw platform::Exception("Mensagem \"" + key + "\" não cadastrada em " + table);
  }
  const std::string& entry = entries_[it->second];
  const size_t bar = entry.find('|');
  // "K|a|b" has its first bar at 1 and returns "a|b".
  return bar == std::string::npos ? std::string() : entry.substr(bar + 1);
}

}  // namespace framework
