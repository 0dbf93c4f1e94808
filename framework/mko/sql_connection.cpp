/*
 * Keeps a shared platform database behind the connection components and runs transactions on it.
 * Connections open late: Database() opens on first use, and starting a transaction goes through
 * it, so that can open the connection too.
 */
#include "framework/mko/sql_connection.h"

#include "platform/core/exceptions.h"

namespace framework {

TSqlConnection::TSqlConnection(platform::TComponent* owner) : platform::TComponent(owner) {}

void TSqlConnection::SetConnectionString(std::string url) {
  if (url == url_) return;
  Close();
  url_ = std::move(url);
}

void TSqlConnection::Open() {
  if (db_) return;
  if (url_.empty()) {
    throw platform::EDatabaseError("Conexão " + Name() + " sem banco de dados configurado");
  }
  db_ = platform::Database::Open(url_);
}

void TSqlConnection::Close() { db_.reset(); }

// Leaves url_ alone, so the attached database need not be the one ConnectionString names.
void TSqlConnection::Attach(std::shared_ptr<platform::Database> db) { db_ = std::move(db); }

platform::Database& TSqlConnection::Database() {
  Open();
  return *db_;
}

std::string TSqlConnection::SafeUrl() const { return db_ ? db_->SafeUrl() : std::string(); }

TTransaction::TTransaction(platform::TComponent* owner) : platform::TComponent(owner) {}

TDatabase& TTransaction::Target() const {
  if (database_ == nullptr) {
    throw platform::EDatabaseError("Transação " + Name() + " sem banco de dados");
  }
  return *database_;
}

void TTransaction::StartTransaction() { Target().Database().Begin(); }

void TTransaction::Commit() { Target().Database().Commit(); }

void TTransaction::Rollback() {
  TDatabase& db = Target();
  // Database() would open a closed connection just to roll back, so a closed one is left alone.
  if (db.Connected()) db.Database().Rollback();
}

bool TTransaction::InTransaction() const {
  // Shared() is used because Database() would open the connection; the tests before it keep both
  // pointers from being null.
  return database_ != nullptr && database_->Connected() && database_->Shared()->InTransaction();
}

}  // namespace framework
