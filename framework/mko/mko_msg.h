// TMessages: a screen's message table. Every text a screen shows comes from here by
// key, so the wording lives in one place per screen.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"

namespace framework {

class TMessages : public platform::TComponent {
 public:
  // `owner` as for any component (it destroys the table).
  explicit TMessages(platform::TComponent* owner);

  // The entries, each the key, "|" and the text ("PROC_INF|Processo deve ser informado").
  // The text may itself hold "|"; only the first one separates. An entry without "|" is
  // a key whose text is empty.
  const std::vector<std::string>& Messages() const { return entries_; }

  // Replaces every entry.
  void SetMessages(std::vector<std::string> entries);

  // Appends one entry.
  void Add(std::string entry);

  int Count() const { return static_cast<int>(entries_.size()); }

  // Whether an entry has exactly this key (case-sensitive).
  bool HasKey(const std::string& key) const;

  // The text of the entry whose key equals `key` exactly (case-sensitive), as stored:
  // nothing trimmed, nothing translated. When a key repeats, the first entry wins.
  // A key without an entry is a fault of the screen's design, not of the user: it
  // throws platform::Exception naming the key and the table, so the operation in
  // progress stops with a visible error instead of showing an empty or wrong text.
  std::string Msg(const std::string& key) const;

 private:
  // Key → index of its first entry; rebuilt on the next lookup after a change.
  void Reindex() const;

  std::vector<std::string> entries_;
  mutable std::unordered_map<std::string, size_t> index_;
  mutable bool indexed_ = false;
};

}  // namespace framework
