// The write path of PlanningService: SetPlanOper, its writers' queue and, on SQLite,
// the writers' shared commits.
//
// SQLite writes one transaction at a time, and each commit waits for the disk. Writers
// that arrive while one commits wait in a queue, holding no connection; when the
// commit ends, the first of them takes the whole queue and writes every change packet
// in it in one transaction, each packet in a savepoint of its own, with one commit and
// one sync for all (a group commit). A packet refused by a rule is rolled back to its
// savepoint alone and its writer told; the packets after it see the rows as if it had
// never been sent, exactly as if each had had a transaction of its own in the queue's
// order. Every writer is answered only after the commit that holds its packet. A writer
// that finds nobody writing writes at once, alone: nobody waits for a batch.
#include <algorithm>

#include "server/plan_applier.h"
#include "server/planning_service.h"

namespace server {

void PlanningService::SetPlanOper(const platform::ChangePacket& delta, const Caller& caller) {
  if (delta.changes.empty()) return;  // the delete path may send an empty log
  CheckChangeCount(delta.changes.size());
  if (caller.signed_in) {
    if (const auto team = RefusedTeam(caller, PlanTeamChanges(delta))) {
      throw ServiceRefusal(RefusedTeamMessage(*team));
    }
  }
  LeaveCallScope();
  if (!MayWait()) return SetPlanOperWithoutWaiting(delta, caller);
  // Every wait of a writer ends by this deadline: the writer queue, a free connection,
  // and (below) the database's own lock wait, which is bounded by the same time-out.
  const auto deadline = std::chrono::steady_clock::now() + pool_.Options().busy_timeout;
  if (pool_.Dialect() == platform::SqlDialect::SQLite) return WriteInBatch(delta, caller, deadline);
  WriterTurn turn(*this, deadline);
  WithDatabase(
      [&](DatabasePool::Lease& db) {
        for (int attempt = 1;; ++attempt) {
          try {
            platform::SqlTransaction tx(*db, platform::SqlLock::Immediate);
            ApplyChanges(*db, delta, caller);
            CommitWrite(tx);
            return 0;
          } catch (const platform::EDatabaseConflict&) {
            // PostgreSQL ended the transaction against another writer (the team's sums
            // are kept by triggers, whose row locks two writers may take in another
            // order); nothing of it was kept, so the whole delta runs again.
            if (attempt >= kConflictAttempts || std::chrono::steady_clock::now() >= deadline) {
              throw;
            }
          }
        }
      },
      deadline);
}

// On a network loop: the write runs here only when nothing stands in its way (SQLite,
// no other writer of this server writing or queued, a connection free, the write lock
// granted at once, the last commit quick); anything else is MustWait before a row is
// touched, and a worker runs it. Saves the hand-over to a worker and back and a second
// decoding of the packet.
void PlanningService::SetPlanOperWithoutWaiting(const platform::ChangePacket& delta,
                                                const Caller& caller) {
  if (pool_.Dialect() != platform::SqlDialect::SQLite || delta.changes.size() > kMaxChangesOnLoop ||
      last_commit_us_.load(std::memory_order_relaxed) > slow_commit_us_) {
    throw MustWait();
  }
  {
    // Queued writers go first: a stream of writes on the loops must not starve them.
    std::lock_guard lock(batch_mutex_);
    if (batch_writing_ || !batch_queue_.empty()) throw MustWait();
    batch_writing_ = true;
  }
  struct Done {
    PlanningService& s;
    ~Done() { s.EndBatch(); }
  } done{*this};
  WithWriter(
      [&](DatabasePool::Lease& db) {
        // Another process's writer (a second server on the file) would keep BEGIN in the
        // busy handler: ask for the lock without waiting, for this transaction only.
        platform::NoLockWait no_wait;
        std::optional<platform::SqlTransaction> tx;
        try {
          tx.emplace(*db, platform::SqlLock::Immediate);
        } catch (const platform::EDatabaseError& e) {
          if (std::string_view(e.what()).find("database is locked") != std::string_view::npos) {
            throw MustWait();
          }
          throw;
        }
        ApplyChanges(*db, delta, caller);
        CommitWrite(*tx);
        return 0;
      },
      std::chrono::steady_clock::now());
}

void PlanningService::WriteInBatch(const platform::ChangePacket& delta, const Caller& caller,
                                   std::chrono::steady_clock::time_point deadline) {
  QueuedWrite me(&delta, &caller, deadline);
  std::unique_lock lock(batch_mutex_);
  batch_queue_.push_back(&me);
  if (batch_hooks_.queued) batch_hooks_.queued(batch_queue_.size());
  bool lead = !batch_writing_;
  while (!me.done) {
    if (lead) {
      // The queue's first writers, in their order, up to one packet's bound of changes
      // in all (at least one writer): the transaction stays as short as one large packet.
      me.lead = false;
      batch_writing_ = true;
      std::vector<QueuedWrite*> batch;
      size_t changes = 0;
      while (
          !batch_queue_.empty() &&
          (batch.empty() || changes + batch_queue_.front()->delta->changes.size() <= kMaxChanges)) {
        QueuedWrite* w = batch_queue_.front();
        batch_queue_.pop_front();
        w->taken = true;
        changes += w->delta->changes.size();
        batch.push_back(w);
      }
      lock.unlock();
      if (batch_hooks_.writing) batch_hooks_.writing(batch.size());
      WriteBatch(batch);
      lock.lock();
      // Each writer of the batch is woken alone, and so is the one that writes next.
      for (QueuedWrite* w : batch) {
        w->done = true;
        if (w != &me) w->wake.notify_one();
      }
      lead = !me.done && !batch_queue_.empty();
      if (!lead) PassBatchTurn();
      continue;
    }
    if (me.taken) {
      // In a batch being written, whose waits are bounded: its outcome comes.
      me.wake.wait(lock, [&] { return me.done; });
      continue;
    }
    me.wake.wait_until(lock, deadline, [&] { return me.lead || me.taken; });
    lead = me.lead;
    if (!lead && !me.taken) {
      batch_queue_.erase(std::find(batch_queue_.begin(), batch_queue_.end(), &me));
      throw ServiceUnavailable(messages::kBusy,
                               "the writer queue did not move within the busy time-out");
    }
  }
  lock.unlock();
  if (me.error) std::rethrow_exception(me.error);
}

void PlanningService::WriteBatch(std::vector<QueuedWrite*>& batch) {
  // The connection and the write lock are waited for until the last writer's deadline:
  // every writer of the batch was still within its own when the batch began.
  std::chrono::steady_clock::time_point deadline{};
  for (const QueuedWrite* w : batch) deadline = std::max(deadline, w->deadline);
  std::vector<QueuedWrite*> left = batch;  // to be written
  while (!left.empty()) {
    QueuedWrite* running = nullptr;  // the writer whose packet is being written
    try {
      WithWriter(
          [&](DatabasePool::Lease& db) {
            platform::SqlTransaction tx(*db, platform::SqlLock::Immediate);
            for (QueuedWrite* w : left) {
              running = w;
              w->error = nullptr;
              db->Execute("SAVEPOINT writer");
              try {
                ApplyChanges(*db, *w->delta, *w->caller);
              } catch (const ServiceRefusal&) {
                w->error = std::current_exception();
              } catch (const BadArguments&) {
                w->error = std::current_exception();
              }
              if (w->error) db->Execute("ROLLBACK TO writer");
              db->Execute("RELEASE writer");
            }
            running = nullptr;
            CommitWrite(tx);
            return 0;
          },
          deadline);
      return;
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      if (!running) {
        // The transaction itself failed (its lock, the file, the commit): nothing of it
        // was stored, and every writer of it learns why.
        for (QueuedWrite* w : left) w->error = error;
        return;
      }
      // One packet failed otherwise than by a rule: its writer learns why, and the
      // others, rolled back with it, are written again without it.
      running->error = error;
      left.erase(std::find(left.begin(), left.end(), running));
    }
  }
}

void PlanningService::EndBatch() {
  std::lock_guard lock(batch_mutex_);
  PassBatchTurn();
}

void PlanningService::PassBatchTurn() {
  if (batch_queue_.empty()) {
    batch_writing_ = false;
    return;
  }
  QueuedWrite* next = batch_queue_.front();
  next->lead = true;
  next->wake.notify_one();
}

// `caller` is who writes (its login empty when nobody signs in), already allowed to.
void PlanningService::ApplyChanges(platform::Database& db, const platform::ChangePacket& delta,
                                   const Caller& caller) {
  PlanHistory history(db, caller, HistoryMoment(std::chrono::system_clock::now()));
  PlanApplier applier(db, today_(), history);
  applier.Prepare(delta);
  delta.Accept(applier);
  applier.Finish();
}

void PlanningService::CommitWrite(platform::SqlTransaction& tx) {
  // Checked here, just before the commit, and only here: a delta written into a file
  // removed or replaced before or while it ran is rolled back, never acknowledged.
  CheckStore();
  const auto start = std::chrono::steady_clock::now();
  tx.Commit();
  if (no_space_.load(std::memory_order_relaxed)) no_space_.store(false);
  last_commit_us_.store(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count(),
                        std::memory_order_relaxed);
}

PlanningService::WriterTurn::WriterTurn(PlanningService& s,
                                        std::chrono::steady_clock::time_point deadline)
    : s_(s) {
  std::unique_lock lock(s_.writers_mutex_);
  // PostgreSQL writers of different operators run in parallel, but never take the last
  // connection, which stays for readers while writers wait for row locks.
  const bool turn =
      s_.writers_free_.wait_until(lock, deadline, [this] { return s_.writers_ < s_.max_writers_; });
  if (!turn) {
    throw ServiceUnavailable(messages::kBusy,
                             "the writer queue did not move within the busy time-out");
  }
  ++s_.writers_;
}

PlanningService::WriterTurn::~WriterTurn() {
  {
    std::lock_guard lock(s_.writers_mutex_);
    --s_.writers_;
  }
  s_.writers_free_.notify_one();
}

}  // namespace server
