// The connection components of the host's general database: TADOConnection and
// TDatabase name a database, TTransaction groups work on one. Both connection kinds
// open the same platform database layer; the host's data module makes them share one
// open database, so queries behave alike whichever of the two they go through.
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/sql/database.h"

namespace framework {

class TSqlConnection : public platform::TComponent {
 public:
  explicit TSqlConnection(platform::TComponent* owner);

  // The database URL ("sqlite:/path/file.db", "postgresql://user@host/db"). It may
  // carry a password, so it is never shown or logged; messages use SafeUrl. Changing
  // it closes the connection.
  const std::string& ConnectionString() const { return url_; }
  void SetConnectionString(std::string url);

  // Opens the database named by ConnectionString (EDatabaseError when it cannot).
  // Opening an open connection does nothing.
  void Open();
  // Drops this component's hold on the database (others sharing it keep it open).
  void Close();
  bool Connected() const { return static_cast<bool>(db_); }
  void SetConnected(bool connected) { connected ? Open() : Close(); }

  // Uses an already open database, shared with whoever else holds it.
  void Attach(std::shared_ptr<platform::Database> db);

  // The open database; Open() first when not connected. The reference lives while
  // this component holds the database.
  platform::Database& Database();
  std::shared_ptr<platform::Database> Shared() const { return db_; }

  // The URL without password, "" when not connected.
  std::string SafeUrl() const;

 private:
  std::string url_;
  std::shared_ptr<platform::Database> db_;
};

// The ADO-style connection the screens' queries name first.
class TADOConnection : public TSqlConnection {
 public:
  using TSqlConnection::TSqlConnection;
};

// The database-style connection the screens' queries name second.
class TDatabase : public TSqlConnection {
 public:
  using TSqlConnection::TSqlConnection;
};

// A transaction on a TDatabase. Read-only queries need none: each query runs and
// finishes on its own, so a query closed and opened again sees what others committed
// in between.
class TTransaction : public platform::TComponent {
 public:
  explicit TTransaction(platform::TComponent* owner);

  TDatabase* DefaultDatabase() const { return database_; }
  void SetDefaultDatabase(TDatabase* database) { database_ = database; }

  // Begin/commit/roll back on DefaultDatabase (EDatabaseError without one).
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const;

 private:
  TDatabase& Target() const;

  TDatabase* database_ = nullptr;
};

}  // namespace framework
