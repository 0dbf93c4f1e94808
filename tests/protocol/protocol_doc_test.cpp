// docs/protocol.md against the remote method table: the page's method headings name
// every method of the table, in its order, with its arguments, every example call under
// them sends arguments of the kinds the table gives, and every example answer shows the
// columns of its method's answer as the table gives them, and the placeholder row is
// the table's. A method, an argument or a column renamed, added or reordered on one side
// only fails here.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "protocol/remote_methods.h"
#include "protocol/result_columns.h"

namespace protocol {
namespace {

using nlohmann::json;

struct DocMethod {
  std::string name;
  std::vector<std::string> args;
};

struct Doc {
  std::string text;
  std::vector<DocMethod> methods;  // the "### Name(arg, ...)" headings of "## Methods"
  std::vector<json> examples;      // the calls ("→ {...}") under those headings
  std::vector<json> answers;       // the answers ("← {...}") under those headings
};

std::vector<std::string> SplitArgs(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    const size_t b = item.find_first_not_of(' ');
    const size_t e = item.find_last_not_of(' ');
    out.push_back(b == std::string::npos ? "" : item.substr(b, e - b + 1));
  }
  return out;
}

Doc ReadDoc() {
  std::ifstream in(PLANNER_SOURCE_DIR "/docs/protocol.md");
  EXPECT_TRUE(in) << "docs/protocol.md not found";
  Doc doc;
  const std::regex heading(R"(^### ([A-Za-z_]\w*)(?:\(([^)]*)\))? — .*)");
  const std::string arrow = "→ ";
  const std::string back = "← ";
  bool in_methods = false;
  for (std::string line; std::getline(in, line);) {
    doc.text += line + "\n";
    if (line.starts_with("## ")) in_methods = line == "## Methods";
    if (!in_methods) continue;
    std::smatch m;
    if (std::regex_match(line, m, heading)) {
      doc.methods.push_back({m[1], m[2].matched ? SplitArgs(m[2]) : std::vector<std::string>{}});
    } else if (line.starts_with(arrow)) {
      // Calls abridged with "..." are not JSON; the complete ones are checked.
      json call = json::parse(line.substr(arrow.size()), nullptr, false);
      if (!call.is_discarded()) doc.examples.push_back(std::move(call));
    } else if (line.starts_with(back)) {
      json answer = json::parse(line.substr(back.size()), nullptr, false);
      if (!answer.is_discarded()) doc.answers.push_back(std::move(answer));
    }
  }
  return doc;
}

TEST(ProtocolDoc, NamesTheServerAndEveryMethodWithItsArguments) {
  const Doc doc = ReadDoc();
  EXPECT_NE(doc.text.find("`POST /rpc/" + std::string(kServerName) + "`"), std::string::npos);
  std::vector<std::string> table_names, doc_names;
  for (const RemoteMethod& m : RemoteMethods()) table_names.emplace_back(m.name);
  for (const DocMethod& m : doc.methods) doc_names.push_back(m.name);
  ASSERT_EQ(doc_names, table_names);
  for (const DocMethod& dm : doc.methods) {
    const RemoteMethod* m = FindRemoteMethod(dm.name);
    ASSERT_NE(m, nullptr);
    std::vector<std::string> table_args;
    for (const RemoteArg& a : m->args) table_args.emplace_back(a.name);
    EXPECT_EQ(dm.args, table_args) << dm.name;
  }
}

TEST(ProtocolDoc, ExampleCallsSendTheTablesArgumentKinds) {
  const Doc doc = ReadDoc();
  std::set<std::string> shown;
  for (const json& call : doc.examples) {
    SCOPED_TRACE(call.dump());
    const RemoteMethod* m = FindRemoteMethod(call.at("method").get<std::string>());
    ASSERT_NE(m, nullptr);
    const json& params = call.at("params");
    ASSERT_EQ(params.size(), m->args.size());
    for (size_t i = 0; i < params.size(); ++i) {
      switch (m->args[i].kind) {
        case ArgKind::Text:
          EXPECT_TRUE(params[i].is_string()) << i;
          break;
        case ArgKind::PlanningDate:
          ASSERT_TRUE(params[i].is_string()) << i;
          EXPECT_NO_THROW(platform::FromIsoText(params[i].get<std::string>())) << i;
          break;
        case ArgKind::ChangePacket:
          EXPECT_TRUE(params[i].is_object() && params[i].contains("changes")) << i;
          break;
      }
    }
    shown.insert(std::string(m->name));
  }
  for (const RemoteMethod& m : RemoteMethods()) {
    EXPECT_TRUE(shown.contains(std::string(m.name))) << m.name << " has no example call";
  }
}

// The columns of an answer as the page shows them: {"name","type"[,"size"]} objects.
json ColumnsOf(std::span<const ResultColumn> columns) {
  json out = json::array();
  for (const ResultColumn& c : columns) {
    json f = {{"name", c.name}, {"type", platform::FieldTypeName(c.type)}};
    if (c.type == platform::FieldType::String) f["size"] = c.size;
    out.push_back(std::move(f));
  }
  return out;
}

TEST(ProtocolDoc, ExampleAnswersShowTheTablesResultColumns) {
  const Doc doc = ReadDoc();
  std::map<int, std::string> method_of;  // the example calls by id
  for (const json& call : doc.examples) {
    method_of[call.at("id").get<int>()] = call.at("method").get<std::string>();
  }
  std::set<std::string> shown;
  for (const json& answer : doc.answers) {
    SCOPED_TRACE(answer.dump());
    if (!answer.contains("result") || !answer.at("id").is_number()) continue;
    const json& result = answer.at("result");
    if (!result.contains("data") || !result.at("data").is_object()) continue;
    const auto call = method_of.find(answer.at("id").get<int>());
    ASSERT_NE(call, method_of.end()) << "an answer without its call";
    const RemoteMethod* m = FindRemoteMethod(call->second);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(result.at("data").at("fields"), ColumnsOf(m->result)) << m->name;
    shown.insert(std::string(m->name));
  }
  for (const RemoteMethod& m : RemoteMethods()) {
    if (m.result.empty()) continue;
    EXPECT_TRUE(shown.contains(std::string(m.name))) << m.name << " has no example answer";
  }
}

TEST(ProtocolDoc, NamesThePlaceholderRowAsTheTableDoes) {
  const Doc doc = ReadDoc();
  EXPECT_NE(doc.text.find("`CDPROCESSO` `\"" + std::string(kPlaceholderCode) + "\"`"),
            std::string::npos);
  EXPECT_NE(doc.text.find("`NMPROCESSO` \"" + std::string(kPlaceholderLabel) + "\""),
            std::string::npos);
}

}  // namespace
}  // namespace protocol
