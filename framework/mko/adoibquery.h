// TADOIBQuery: a read-only SQL query against the host's general database, whose rows a
// screen shows through its inner client dataset Query. TADOIBStringField: the text
// field class of its persistent fields.
//
// Parameters are written in the SQL as ":NAME" and always bound, never pasted into the
// text. Open runs the SQL with the current parameter values and loads every row into
// Query at once; the database statement is finished before Open returns, so a Close
// and Open pair reads the database afresh and no reader is left holding a snapshot.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/mko/query_params.h"
#include "framework/mko/sql_connection.h"
#include "platform/core/component.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"

namespace framework {

class TADOIBStringField : public platform::TStringField {
 public:
  explicit TADOIBStringField(platform::TComponent* owner) : platform::TStringField(owner) {}
};

// Design settings kept for the screens' designs. On this platform every query reads
// all its rows into memory on the client and never writes, so these do not change
// what a query does, except ADOMaxRecords.
enum class TCursorLocation { clUseServer, clUseClient };
enum class TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum class TADOLockType {
  ltUnspecified,
  ltReadOnly,
  ltPessimistic,
  ltOptimistic,
  ltBatchOptimistic
};
enum class TMarshalOption { moMarshalAll, moMarshalModifiedOnly };

struct TADOIBQuerySettings {
  TCursorLocation ADOCursorLocation = TCursorLocation::clUseClient;
  TCursorType ADOCursorType = TCursorType::ctKeyset;
  TADOLockType ADOLockType = TADOLockType::ltReadOnly;
  int ADOCacheSize = 1;
  // 0: every row; N > 0: only the first N rows are kept.
  int ADOMaxRecords = 0;
  bool ParamCheck = true;
  bool AutoCalcFields = true;
  bool CachedUpdates = false;
  bool ADOPrepared = false;
  bool ADOFiltered = false;
  bool ADOEnableBCD = false;
  TMarshalOption ADOMarshalOptions = TMarshalOption::moMarshalAll;
  bool ObjectView = false;
};

class TADOIBQuery : public platform::TComponent {
 public:
  // Creates the inner dataset Query, owned by the query.
  explicit TADOIBQuery(platform::TComponent* owner);
  ~TADOIBQuery() override;

  // --- SQL ---
  // The SQL text as lines; it is sent as written, lines joined with "\n". Setting it
  // closes the query and rebuilds the parameter list from the ":NAME" markers
  // (outside quotes and comments; "::" casts are no markers); a parameter whose name
  // stays keeps its value.
  const std::vector<std::string>& SQL() const { return sql_; }
  void SetSQL(std::vector<std::string> lines);
  std::string SQLText() const;

  TParams& Params() { return params_; }
  // The parameter named `name`; EDatabaseError when the SQL has none of that name.
  TParam& ParamByName(std::string_view name) { return params_.ParamByName(name); }

  // --- where it runs ---
  // The query runs on ADOConnection when one is set, otherwise on DataBase; without
  // either Open raises EDatabaseError. A connection not yet open is opened. Transaction
  // is kept for the design: read-only queries need none (sql_connection.h). The
  // components named here are not owned and must outlive the query's last Open.
  TADOConnection* ADOConnection() const { return ado_connection_; }
  void SetADOConnection(TADOConnection* connection) { ado_connection_ = connection; }
  TDatabase* DataBase() const { return database_; }
  void SetDataBase(TDatabase* database) { database_ = database; }
  TTransaction* Transaction() const { return transaction_; }
  void SetTransaction(TTransaction* transaction) { transaction_ = transaction; }

  // The data source that presents the query's rows: setting one points it at Query,
  // so a design that names the source needs nothing else. The query does not own it.
  platform::TDataSource* DataSource() const { return data_source_; }
  void SetDataSource(platform::TDataSource* source);

  TADOIBQuerySettings& Settings() { return settings_; }

  // --- rows ---
  // The inner dataset: read-only, holding the rows of the last Open. Persistent fields
  // (TADOIBStringField and others) are attached to it while the query is closed; they
  // bind by name, case-insensitively, to the result's columns, which are read as the
  // fields' types and sizes. Without persistent fields Query takes the result's own
  // columns, named in upper case.
  platform::TClientDataSet* Query() const { return query_; }

  // Attaches a persistent field to Query (query closed).
  void AddField(platform::TField* field) { query_->AddField(field); }

  // Runs the SQL with the current parameter values and opens Query on the rows, first
  // row current. Nothing when already open. Throws EDatabaseError for a failure of the
  // database or a persistent field without a column; Query then stays closed.
  void Open();
  // Closes Query (its rows are dropped). Nothing when closed.
  void Close();
  void SetActive(bool active) { active ? Open() : Close(); }
  bool Active() const { return query_->Active(); }

  // No rows (also when closed).
  bool IsEmpty() const { return query_->IsEmpty(); }
  int RecordCount() const { return query_->RecordCount(); }
  platform::TField* FieldByName(std::string_view name) const { return query_->FieldByName(name); }

 private:
  TSqlConnection& Connection() const;

  std::vector<std::string> sql_;
  TParams params_;
  TADOConnection* ado_connection_ = nullptr;
  TDatabase* database_ = nullptr;
  TTransaction* transaction_ = nullptr;
  platform::TDataSource* data_source_ = nullptr;
  TADOIBQuerySettings settings_;
  platform::TClientDataSet* query_ = nullptr;
};

}  // namespace framework
