// The screen's datasets against the answers that fill them: every field the screen
// declares for a dataset a remote method fills is a column of that method's answer, of
// the same type, and a string column is no wider than the screen's field. The two copies
// of the placeholder's label the screen and the service still write as texts of their own
// (a message entry and a refusal) are held to the one in protocol/.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/packet.h"
#include "protocol/remote_methods.h"
#include "protocol/result_columns.h"
#include "screen/design.h"
#include "server/messages.h"

namespace protocol {
namespace {

using platform::FieldType;
using screen::design::FieldSpec;

// What is wrong between the fields a dataset declares and the columns of the answer
// that fills it, one text a field; empty when they agree.
std::vector<std::string> Disagreements(std::span<const FieldSpec> fields,
                                       std::span<const ResultColumn> columns) {
  std::vector<std::string> out;
  for (const FieldSpec& f : fields) {
    const size_t i = ColumnIndex(columns, f.column);
    const std::string name(f.column);
    if (i == columns.size()) {
      out.push_back(name + ": not in the answer");
    } else if (columns[i].type != f.type) {
      out.push_back(name + ": " + std::string(platform::FieldTypeName(f.type)) +
                    " on the screen, " + std::string(platform::FieldTypeName(columns[i].type)) +
                    " in the answer");
    } else if (f.type == FieldType::String && columns[i].size > f.size) {
      out.push_back(name + ": " + std::to_string(f.size) + " characters on the screen, " +
                    std::to_string(columns[i].size) + " in the answer");
    }
  }
  return out;
}

FieldSpec Field(std::string_view column, FieldType type, int size) {
  FieldSpec f;
  f.dataset = "cdsX";
  f.column = column;
  f.type = type;
  f.size = size;
  return f;
}

TEST(ScreenColumns, TheCheckFindsEachKindOfDisagreement) {
  constexpr std::array columns{ResultColumn{"CODE", FieldType::String, 10},
                               ResultColumn{"HOURS", FieldType::Float, 0}};
  struct Case {
    const char* what;
    FieldSpec field;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"agrees", Field("HOURS", FieldType::Float, 0), {}},
      {"a wider screen field agrees", Field("CODE", FieldType::String, 12), {}},
      {"missing", Field("NAME", FieldType::String, 40), {"NAME: not in the answer"}},
      {"another type",
       Field("HOURS", FieldType::Integer, 0),
       {"HOURS: integer on the screen, float in the answer"}},
      {"case differs", Field("code", FieldType::String, 10), {"code: not in the answer"}},
      {"narrower",
       Field("CODE", FieldType::String, 8),
       {"CODE: 8 characters on the screen, 10 in the answer"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Disagreements(std::span(&c.field, 1), columns), c.expected) << c.what;
  }
}

TEST(ScreenColumns, EveryDatasetAgreesWithTheAnswerThatFillsIt) {
  for (const screen::design::DataSetSpec& d : screen::design::ClientDataSets()) {
    SCOPED_TRACE(std::string(d.name));
    std::vector<FieldSpec> fields;
    std::vector<std::string_view> derived;
    for (const FieldSpec& f : screen::design::Fields()) {
      if (f.dataset != d.name) continue;
      if (f.derived) {
        derived.push_back(f.column);
      } else {
        fields.push_back(f);
      }
    }
    ASSERT_FALSE(d.filled_by.empty()) << "names no remote method";
    const RemoteMethod* m = FindRemoteMethod(d.filled_by);
    ASSERT_NE(m, nullptr) << d.filled_by;
    ASSERT_FALSE(m->result.empty()) << d.filled_by << " answers no columns";
    EXPECT_EQ(Disagreements(fields, m->result), std::vector<std::string>{});
    // What the screen computes on arrival must not shadow a column the answer brings.
    for (std::string_view column : derived) {
      EXPECT_EQ(ColumnIndex(m->result, column), m->result.size()) << column;
    }
  }
}

TEST(ScreenColumns, EveryMethodButTheSaveAnswersNamedColumnsOnce) {
  for (const RemoteMethod& m : RemoteMethods()) {
    SCOPED_TRACE(std::string(m.name));
    EXPECT_EQ(m.result.empty(), m.name == "SetPlanOper");
    for (size_t i = 0; i < m.result.size(); ++i) {
      EXPECT_EQ(ColumnIndex(m.result, m.result[i].name), i) << m.result[i].name;
      EXPECT_EQ(m.result[i].size > 0, m.result[i].type == FieldType::String) << m.result[i].name;
    }
  }
}

TEST(ScreenColumns, ThePlaceholderLabelIsTheOneBothEndsShow) {
  const std::string entry = std::string("TEMPO_DISP|") + kPlaceholderLabel;
  bool found = false;
  for (std::string_view m : screen::design::Messages()) found = found || m == entry;
  EXPECT_TRUE(found) << entry;
  EXPECT_NE(std::string_view(server::messages::kPlaceholder)
                .find("\"" + std::string(kPlaceholderLabel) + "\""),
            std::string_view::npos);
}

}  // namespace
}  // namespace protocol
