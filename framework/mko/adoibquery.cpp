/*
 * Runs a parameterised SQL query in one go and keeps its rows in a read-only client dataset that a
 * data source can show. SetSQL derives the parameter list from the text, so a parameter exists
 * only once the text names it. Open then picks the connection, passes the values and field types,
 * fetches the rows and loads them last, so a failed fetch leaves the dataset closed. Because Open
 * returns at once when already open, new parameter values take effect only after a Close.
 */
#include "framework/mko/adoibquery.h"

#include <utility>

#include "platform/core/exceptions.h"
#include "platform/sql/sql_failure.h"
#include "platform/sql/sql_text.h"

namespace framework {

TADOIBQuery::TADOIBQuery(platform::TComponent* owner) : platform::TComponent(owner) {
  query_ = new platform::TClientDataSet(this);
  query_->SetName("Query");
  query_->SetReadOnly(true);
}

TADOIBQuery::~TADOIBQuery() = default;

void TADOIBQuery::SetSQL(std::vector<std::string> lines) {
  Close();
  sql_ = std::move(lines);
  // Only the marker names are taken from the conversion; Open sends the text as written.
  params_.Rebuild(platform::ToPositional(SQLText(), false).names);
}

std::string TADOIBQuery::SQLText() const {
  std::string text;
  for (size_t i = 0; i < sql_.size(); ++i) {
    if (i > 0) text += '\n';
    text += sql_[i];
  }
  return text;
}

void TADOIBQuery::SetDataSource(platform::TDataSource* source) {
  data_source_ = source;
  if (source != nullptr) source->SetDataSet(query_);
}

// The ADO connection wins when both are set.
TSqlConnection& TADOIBQuery::Connection() const {
  if (ado_connection_ != nullptr) return *ado_connection_;
  if (database_ != nullptr) return *database_;
  throw platform::EDatabaseError("Consulta " + Name() + " sem conexão com o banco de dados");
}

void TADOIBQuery::Open() {
  if (query_->Active()) return;
  platform::Database& db = Connection().Database();

  platform::SqlParams params;
  for (int i = 0; i < params_.Count(); ++i) {
    const TParam& p = params_.Items(i);
    params.Set(p.Name(), p.Value());
  }

  // The persistent fields say how their columns are read.
  platform::PacketOptions options;
  for (int i = 0; i < query_->FieldCount(); ++i) {
    const platform::TField* f = query_->Field(i);
    options.types.push_back({f->FieldName(), f->DataType()});
    if (f->DataType() == platform::FieldType::String) {
      options.sizes.emplace_back(f->FieldName(), f->Size());
    }
  }

  platform::DataPacket packet;
  try {
    packet = db.QueryPacket(SQLText(), params, options);
  } catch (const platform::EDatabaseError& e) {
    // The planner reads why in Portuguese; the database's words go to the log.
    platform::LogDatabaseFailure("consulta " + Name() + ": " + e.what());
    throw platform::EDatabaseError(platform::LookupFailureText(e.what()));
  }
  // The cut follows the full fetch: with a limit of 100 and 250 rows, all 250 are read and the
  // first 100 kept. Zero or less keeps everything.
  const int max = settings_.ADOMaxRecords;
  if (max > 0 && packet.rows.size() > static_cast<size_t>(max)) {
    packet.rows.resize(static_cast<size_t>(max));
  }
  query_->LoadPacket(std::move(packet));
}

void TADOIBQuery::Close() { query_->Close(); }

}  // namespace framework
