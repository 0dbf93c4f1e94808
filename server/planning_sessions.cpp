// The sign-in, the sign-out and each call's session check of PlanningService.
#include <mutex>

#include "server/call_log.h"
#include "server/password_hash.h"
#include "server/planning_service.h"

namespace server {
namespace {

// A hash to verify against when the login is unknown, so a wrong login takes as long
// as a wrong password.
const std::string& DecoyHash() {
  static const std::string hash = HashPassword(NewSessionToken());
  return hash;
}

}  // namespace

PlanningService::HashingTurn::HashingTurn(PlanningService& s) : s_(s) {
  std::unique_lock lock(s_.hashing_mutex_);
  s_.hashing_free_.wait(lock, [this] { return s_.hashing_ < kMaxHashing; });
  ++s_.hashing_;
}

PlanningService::HashingTurn::~HashingTurn() {
  std::lock_guard lock(s_.hashing_mutex_);
  --s_.hashing_;
  s_.hashing_free_.notify_one();
}

bool PlanningService::AccountsPresent() {
  if (accounts_seen_.load(std::memory_order_relaxed)) return true;
  const bool any = WithDatabase([](DatabasePool::Lease& db) { return AccountStore(*db).Any(); });
  if (any) accounts_seen_.store(true, std::memory_order_relaxed);
  return any;
}

Caller PlanningService::Authenticate(std::string_view token) {
  if (token.empty()) {
    if (!AccountsPresent()) return {};
    throw SessionRequired(protocol::kSessionMissingMessage);
  }
  const std::string hash = SessionTokenHash(token);
  const int64_t now = now_s_();
  std::optional<SessionAccount> found = WithDatabase([&](DatabasePool::Lease& db) {
    SessionStore store(*db);
    auto session = store.Find(hash);
    if (session && session->active &&
        SessionLive(session->created, session->used, now, session_limits_) &&
        SessionNeedsTouch(session->used, now, session_limits_)) {
      if (!MayWait()) throw MustWait();
      // Written outside the call's read transaction, which could not become a write on
      // SQLite once another connection has committed since it began.
      db->Rollback();
      store.Touch(hash, now);
    }
    return session;
  });
  if (!found || !found->active || !SessionLive(found->created, found->used, now, session_limits_)) {
    // A client that sends a token to a database without accounts is served as any.
    if (!found && !AccountsPresent()) return {};
    throw SessionRequired(protocol::kSessionExpiredMessage);
  }
  return Caller{true, std::move(found->login), found->role, std::move(found->teams), {}};
}

void PlanningService::AuthenticateReader(std::string_view token) {
  CallScope* scope = ScopeHere();
  if (!scope || pool_.Dialect() == platform::SqlDialect::SQLite ||
      (!token.empty() && !accounts_seen_.load(std::memory_order_relaxed))) {
    // SQLite answers within the call's own read transaction, without a round trip; a
    // token met before any account was seen is first checked as ever.
    Caller caller = Authenticate(token);
    if (caller.signed_in) accounts_seen_.store(true, std::memory_order_relaxed);
    if (scope) {
      scope->reader_ = std::move(caller);
      scope->check_ = CallScope::Check::kPassed;
    }
    return;
  }
  if (token.empty() && accounts_seen_.load(std::memory_order_relaxed)) {
    throw SessionRequired(protocol::kSessionMissingMessage);
  }
  scope->token_ = std::string(token);
  if (token.empty()) {
    QueueAccountsProbe(*scope);
  } else {
    QueueSessionCheck(*scope, token);
  }
  scope->check_ = CallScope::Check::kQueued;
}

void PlanningService::RefuseReader(CallScope& scope, const char* message) {
  scope.check_ = CallScope::Check::kRefused;
  scope.refusal_ = message;
  throw SessionRequired(message);
}

void PlanningService::QueueAccountsProbe(CallScope& scope) {
  // Without accounts: one probe of one row, carried with the call's statement.
  WithDatabase([&](DatabasePool::Lease& db) {
    AccountStore(*db).QueueAny([this, &scope](bool any) {
      if (any) {
        accounts_seen_.store(true, std::memory_order_relaxed);
        RefuseReader(scope, protocol::kSessionMissingMessage);
      }
      scope.check_ = CallScope::Check::kPassed;
    });
    return 0;
  });
}

void PlanningService::QueueSessionCheck(CallScope& scope, std::string_view token) {
  const std::string hash = SessionTokenHash(token);
  const int64_t now = now_s_();
  WithDatabase([&](DatabasePool::Lease& db) {
    SessionStore(*db).QueueFind(
        hash, [this, &scope, hash, now](std::optional<SessionAccount> found) {
          if (!found || !found->active ||
              !SessionLive(found->created, found->used, now, session_limits_)) {
            RefuseReader(scope, protocol::kSessionExpiredMessage);
          }
          if (SessionNeedsTouch(found->used, now, session_limits_)) {
            scope.touch_hash_ = hash;
            scope.touch_at_ = now;
          }
          scope.reader_ =
              Caller{true, std::move(found->login), found->role, std::move(found->teams), {}};
          scope.check_ = CallScope::Check::kPassed;
        });
    return 0;
  });
}

Caller PlanningService::FinishAuthentication(bool succeeded) {
  CallScope* scope = ScopeHere();
  if (!scope) return {};
  if (scope->check_ == CallScope::Check::kQueued) {
    WithDatabase([](DatabasePool::Lease& db) {
      db->RunQueued();
      return 0;
    });
  }
  if (scope->check_ == CallScope::Check::kQueued) {
    // The statement it went with failed before its answer was read: checked alone.
    scope->reader_ = Authenticate(scope->token_);
    scope->check_ = CallScope::Check::kPassed;
  }
  if (scope->check_ == CallScope::Check::kRefused) throw SessionRequired(scope->refusal_);
  if (succeeded && !scope->touch_hash_.empty()) {
    if (!MayWait()) throw MustWait();
    const std::string hash = std::move(scope->touch_hash_);
    scope->touch_hash_.clear();
    WithDatabase([&](DatabasePool::Lease& db) {
      SessionStore(*db).Touch(hash, scope->touch_at_);
      return 0;
    });
  }
  return scope->reader_;
}

PlanningService::SignedIn PlanningService::SignIn(std::string_view login_text,
                                                  std::string_view password,
                                                  const std::string& address) {
  if (!MayWait()) throw MustWait();
  std::string login;
  try {
    login = NormalLogin(login_text);
  } catch (const AccountError&) {
    login.clear();  // no account has it: refused below as a wrong login
  }
  const std::string key = login.empty() ? std::string(login_text.substr(0, 64)) : login;
  const int64_t now = now_s_();
  if (const int64_t wait = throttle_.WaitFor(key, address, now); wait > 0) {
    throw ServiceRefusal(std::string(messages::kTooManyAttempts) + std::to_string(wait) +
                         messages::kWaitSeconds);
  }
  const std::optional<Credentials> credentials =
      login.empty() ? std::nullopt : WithDatabase([&](DatabasePool::Lease& db) {
        return SessionStore(*db).CredentialsOf(login);
      });
  std::optional<Role> directory_role;
  const bool matches = credentials && credentials->hash == kDirectoryMarker
                           ? DirectoryPasswordMatches(login, password, directory_role)
                           : LocalPasswordMatches(credentials, password);
  if (!matches) {
    throttle_.Failed(key, address, now);
    throw ServiceRefusal(messages::kBadCredentials);
  }
  if (!credentials->active) throw ServiceRefusal(messages::kAccountInactive);
  throttle_.Succeeded(key);
  SignedIn out = OpenSession(login, directory_role, now);
  accounts_seen_.store(true, std::memory_order_relaxed);
  return out;
}

bool PlanningService::LocalPasswordMatches(const std::optional<Credentials>& credentials,
                                           std::string_view password) {
  HashingTurn turn(*this);
  const bool known = credentials && !credentials->hash.empty();
  const bool right = VerifyPassword(known ? credentials->hash : DecoyHash(), password);
  return known && right;
}

bool PlanningService::DirectoryPasswordMatches(const std::string& login, std::string_view password,
                                               std::optional<Role>& role) {
  {
    // The hash a local account's check costs, so that a directory account's sign-in
    // does not tell, by answering sooner, that its login exists.
    HashingTurn turn(*this);
    VerifyPassword(DecoyHash(), password);
  }
  const DirectoryAnswer answer =
      directory_ ? directory_->Check(login, password)
                 : DirectoryAnswer{DirectoryVerdict::kUnreachable, std::nullopt,
                                   "no directory is configured (--directory-uri)"};
  if (answer.verdict == DirectoryVerdict::kUnreachable) {
    // Not the person's failure: not counted against the login or the address.
    if (directory_log_) {
      directory_log_->Write("planner-server: directory sign-in of " + CallLog::Safe(login) +
                            " not checked: " + CallLog::Safe(answer.detail, 400, true));
    }
    throw ServiceRefusal(messages::kDirectoryUnavailable);
  }
  role = answer.role;
  return answer.verdict == DirectoryVerdict::kAccepted;
}

PlanningService::SignedIn PlanningService::OpenSession(const std::string& login,
                                                       const std::optional<Role>& directory_role,
                                                       int64_t now) {
  SignedIn out;
  WithDatabase([&](DatabasePool::Lease& db) {
    AccountStore accounts(*db);
    // The directory's groups are the role's source: what they say now is stored, so
    // every call of the session finds it as for a local account.
    if (directory_role) {
      AccountChange change;
      change.role = directory_role;
      accounts.Change(login, change);
    }
    out.token = SessionStore(*db).Create(login, now, session_limits_);
    out.account = accounts.Find(login).value_or(Account{});
    return 0;
  });
  return out;
}

void PlanningService::SignOut(std::string_view token) {
  if (token.empty()) return;
  const std::string hash = SessionTokenHash(token);
  WithDatabase([&](DatabasePool::Lease& db) {
    SessionStore(*db).Remove(hash);
    return 0;
  });
}

}  // namespace server
