// SetPlanOper: changes applied, every rule refused with its message and nothing
// written, deltas applied whole or not at all.
#include <cctype>

#include "plan_fixture.h"

namespace server_test {
namespace {

using SetPlanOper = PlanServerTest;

// The first day of the month that the accepted changes in this file plan for. A date in another
// month, or another day of March such as 2024-03-15, is refused by the month rule tested below.
const char* kMonth = "2024-03-01";

// An insert carries only the new row. An update carries the old row as well, and a delete only the
// old one, because the old row both names the stored row and proves that the client saw its
// current values.
json Insert(const json& row) { return {{"op", "insert"}, {"row", row}}; }
// Both rows are complete. The key may differ between them, and then the update moves the stored
// row to the new key.
json Update(const json& old, const json& row) {
  return {{"op", "update"}, {"old", old}, {"row", row}};
}
json Delete(const json& old) { return {{"op", "delete"}, {"old", old}}; }

// The stored rows of O1 in March as the client received them.
json O1P111() {
  // The percentage must stay exactly 20.4, as stored. An old row saying 20 is refused as stale,
  // although both round to 20.
  return PlanRow("010101", "O1", "P111", 20.4, "T1", kMonth, "Montagem - Preparação");
}
json O1P112() { return PlanRow("010102", "O1", "P112", 30.0, "T1", kMonth, "Montagem - Execução"); }

// Compares the whole envelope, so a missing or additional member fails as well as a wrong status.
// The dump shows the server's message when a change was refused.
void ExpectOk(const json& result) {
  EXPECT_EQ(result, json::parse(R"({"status":"ok","data":null})")) << result.dump();
}

// Starts from O1's March rows P111 at 20.4 and P112 at 30. One delta inserts, updates and deletes,
// which leaves 44.5 + 25.5 = 70 for O1, and the later calls build on that state.
TEST_P(SetPlanOper, InsertUpdateDeleteApplied) {
  RawConnection c = Connect();
  ExpectOk(SetPlan(c, json::array({
                          Insert(PlanRow("010103", "O1", "P113", 25.5, "T1", kMonth)),
                          Update(O1P112(), PlanRow("010102", "O1", "P112", 44.5, "T1", kMonth)),
                          Delete(O1P111()),
                      })));
  // The comparison covers the whole table, so it also shows that O1's February row and O2's row
  // were left alone.
  EXPECT_EQ(PlanTable(),
            "O1|2024-02-01|P113|T1|50\n"
            "O1|2024-03-01|P112|T1|44.5\n"
            "O1|2024-03-01|P113|T1|25.5\n"
            "O2|2024-03-01|P111|T1|100\n");
  // The plan as read back: 44.5 → 44, 25.5 → 26: 30 free.
  json plan = c.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}))["result"]["data"]["rows"];
  // Two stored rows and the placeholder for the free time. This must be an ASSERT because the next
  // lines index the third row.
  ASSERT_EQ(plan.size(), 3u);
  // Column 2 holds the process code and column 4 the percentage. The placeholder comes last and
  // takes what the rounded shares leave: 100 - 44 - 26 = 30.
  EXPECT_EQ(plan[2][2], "VAZIO");
  EXPECT_EQ(plan[2][4], 30.0);
  // An empty change log (the delete path always sends) is accepted and changes nothing.
  ExpectOk(SetPlan(c, json::array()));
  // Exactly 100 after rounding is allowed: 44.5 + 25.5 + 30.4 → 44 + 26 + 30.
  ExpectOk(SetPlan(c, json::array({Insert(PlanRow("010104", "O1", "P114", 30.4, "T1", kMonth))})));
}

// The calls form one chain, and the old row of each update must equal what the step before it
// stored. P111 goes from 20.4 to 10 to 11, moves to P114, then to O3 under T2 and back, and ends
// at 12 under T2. A step added in the middle must leave the row the next one expects. The old rows
// built here have no description, which shows that this column takes no part in the comparison.
TEST_P(SetPlanOper, ChangesOfOneDeltaSeeEachOther) {
  RawConnection c = Connect();
  // Delete and insert again the same key, then change it: applied in order.
  ExpectOk(SetPlan(c, json::array({
                          Delete(O1P111()),
                          Insert(PlanRow("010101", "O1", "P111", 10, "T1", kMonth)),
                          Update(PlanRow("010101", "O1", "P111", 10, "T1", kMonth),
                                 PlanRow("010101", "O1", "P111", 11, "T1", kMonth)),
                      })));
  // The newline in the searched text pins the end of the percentage, so a stored 11.5 would not
  // match.
  EXPECT_NE(PlanTable().find("O1|2024-03-01|P111|T1|11\n"), std::string::npos) << PlanTable();
  // Moving a row to another process is an update of its key.
  ExpectOk(SetPlan(c, json::array({Update(PlanRow("010101", "O1", "P111", 11, "T1", kMonth),
                                          PlanRow("010104", "O1", "P114", 11, "T1", kMonth))})));
  // This check and the next belong together: the row exists under the new key and is gone from the
  // old one, so the update moved it and did not copy it.
  EXPECT_NE(PlanTable().find("O1|2024-03-01|P114|T1|11\n"), std::string::npos) << PlanTable();
  // The text stops after the process code, so a row left behind is found whatever its team or
  // percentage.
  EXPECT_EQ(PlanTable().find("O1|2024-03-01|P111|"), std::string::npos) << PlanTable();
  // Moved on to another operator with room (O3 has nothing in March): stored there;
  // then moved back.
  ExpectOk(SetPlan(c, json::array({Update(PlanRow("010104", "O1", "P114", 11, "T1", kMonth),
                                          PlanRow("010104", "O3", "P114", 11, "T2", kMonth))})));
  EXPECT_NE(PlanTable().find("O3|2024-03-01|P114|T2|11\n"), std::string::npos) << PlanTable();
  EXPECT_EQ(PlanTable().find("O1|2024-03-01|P114|"), std::string::npos) << PlanTable();
  ExpectOk(SetPlan(c, json::array({Update(PlanRow("010104", "O3", "P114", 11, "T2", kMonth),
                                          PlanRow("010104", "O1", "P114", 11, "T1", kMonth))})));
  // An update that keeps its key stores both the other columns it changes.
  ExpectOk(SetPlan(c, json::array({Update(PlanRow("010104", "O1", "P114", 11, "T1", kMonth),
                                          PlanRow("010104", "O1", "P114", 12, "T2", kMonth))})));
  // Team and percentage change in the same update, so storing just one of them fails here.
  EXPECT_NE(PlanTable().find("O1|2024-03-01|P114|T2|12\n"), std::string::npos) << PlanTable();
}

TEST_P(SetPlanOper, EachRuleRefusedWithItsMessageAndNothingWritten) {
  // Taken once, before any change is sent, and compared after each case. Something written by one
  // case would therefore also fail the cases after it.
  const std::string before = PlanTable();
  // The label appears in the trace of a failure. The message is compared in full, so a change
  // refused by a different rule than the intended one does not pass.
  struct Case {
    const char* what;
    json changes;
    const char* message;
  };
  // Valid by itself, since 20 + 30 + 10 = 60. In the mixed cases it is a good change that must not
  // be stored because another one in the delta is bad.
  const json p113 = PlanRow("010103", "O1", "P113", 10, "T1", kMonth);
  // The rows are picked so that the rule under test is the one that refuses them. The February
  // delete names a row exactly as stored, so only its month is wrong. The changed-row update says
  // 20 where 20.4 is stored, and the changed-row delete differs only in its team. For the sum,
  // 20.4 counts as 20: an insert of 50.6 gives 20 + 30 + 51 = 101, and an update to 80.6 gives 20
  // + 81 = 101. The two inserts of 30 would each fit alone at 80, but together reach 110.
  const Case cases[] = {
      {"placeholder inserted",
       json::array({Insert(
           PlanRow("", "O1", "VAZIO", 50, "T1", kMonth, "Tempo disponível para planejamento"))}),
       "A linha \"Tempo disponível para planejamento\" não pode ser gravada, alterada ou excluída"},
      {"placeholder deleted", json::array({Delete(PlanRow("", "O1", "VAZIO", 50, "T1", kMonth))}),
       "A linha \"Tempo disponível para planejamento\" não pode ser gravada, alterada ou excluída"},
      {"unknown operator", json::array({Insert(PlanRow("010103", "O9", "P113", 10, "T1", kMonth))}),
       "Operador não cadastrado"},
      {"unknown process", json::array({Insert(PlanRow("019999", "O1", "P999", 10, "T1", kMonth))}),
       "Processo não cadastrado"},
      {"process above the deepest level",
       json::array({Insert(PlanRow("0101", "O1", "P11", 10, "T1", kMonth))}),
       "Processo não pertence ao último nível da árvore de processos"},
      {"unknown team", json::array({Insert(PlanRow("010103", "O1", "P113", 10, "T7", kMonth))}),
       "Equipe de trabalho não cadastrado"},
      {"past month", json::array({Insert(PlanRow("010104", "O1", "P114", 10, "T1", "2024-02-01"))}),
       "O planejamento só pode ser alterado no mês atual"},
      {"next month", json::array({Insert(PlanRow("010104", "O1", "P114", 10, "T1", "2024-04-01"))}),
       "O planejamento só pode ser alterado no mês atual"},
      {"not the first day",
       json::array({Insert(PlanRow("010104", "O1", "P114", 10, "T1", "2024-03-15"))}),
       "O planejamento só pode ser alterado no mês atual"},
      {"past month deleted",
       json::array({Delete(PlanRow("010103", "O1", "P113", 50, "T1", "2024-02-01"))}),
       "O planejamento só pode ser alterado no mês atual"},
      {"percentage zero", json::array({Insert(PlanRow("010103", "O1", "P113", 0, "T1", kMonth))}),
       "Tempo Estimado deve ser maior que zero"},
      {"percentage negative",
       json::array({Insert(PlanRow("010103", "O1", "P113", -5, "T1", kMonth))}),
       "Tempo Estimado deve ser maior que zero"},
      // Shares the screen reads as 0 whole percent: they would fill a month forever.
      {"percentage 0.5", json::array({Insert(PlanRow("010103", "O1", "P113", 0.5, "T1", kMonth))}),
       "Tempo Estimado deve ser maior que zero"},
      {"percentage 1e-320",
       json::array({Insert(PlanRow("010103", "O1", "P113", 1e-320, "T1", kMonth))}),
       "Tempo Estimado deve ser maior que zero"},
      {"percentage 0.5 by an update",
       json::array({Update(O1P112(), PlanRow("010102", "O1", "P112", 0.5, "T1", kMonth))}),
       "Tempo Estimado deve ser maior que zero"},
      {"percentage missing",
       json::array({Insert(PlanRow("010103", "O1", "P113", nullptr, "T1", kMonth))}),
       "Tempo Estimado deve ser informado"},
      {"insert of a stored row",
       json::array({Insert(PlanRow("010101", "O1", "P111", 5, "T1", kMonth))}),
       "Processo já planejado para o operador neste mês"},
      {"update moved onto a stored row",
       json::array({Update(O1P111(), PlanRow("010102", "O1", "P112", 5, "T1", kMonth))}),
       "Processo já planejado para o operador neste mês"},
      {"update of a changed row",
       json::array({Update(PlanRow("010101", "O1", "P111", 20, "T1", kMonth),
                           PlanRow("010101", "O1", "P111", 25, "T1", kMonth))}),
       "O planejamento foi alterado por outro usuário. Atualize a tela e tente novamente"},
      {"delete of a changed row",
       json::array({Delete(PlanRow("010102", "O1", "P112", 30, "T2", kMonth))}),
       "O planejamento foi alterado por outro usuário. Atualize a tela e tente novamente"},
      {"delete of a deleted row",
       json::array({Delete(PlanRow("010104", "O1", "P114", 30, "T1", kMonth))}),
       "O planejamento foi excluído por outro usuário. Atualize a tela e tente novamente"},
      {"over 100 after rounding (30 + 20 + 51)",
       json::array({Insert(PlanRow("010103", "O1", "P113", 50.6, "T1", kMonth))}),
       "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem"},
      {"over 100 by an update",
       json::array({Update(O1P112(), PlanRow("010102", "O1", "P112", 80.6, "T1", kMonth))}),
       "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem"},
      // O2's month is full: O1's 20.4 moved there counts against O2, not O1.
      {"update moving a row onto a full operator",
       json::array({Update(O1P111(), PlanRow("010103", "O2", "P113", 20.4, "T1", kMonth))}),
       "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem"},
      // One bad change among good ones: the good ones are not written either.
      {"good insert, good delete, then a bad one",
       json::array({Insert(p113), Delete(O1P112()),
                    Insert(PlanRow("010104", "O9", "P114", 10, "T1", kMonth))}),
       "Operador não cadastrado"},
      {"bad change first, good after",
       json::array({Insert(PlanRow("010101", "O1", "P111", 5, "T1", kMonth)), Insert(p113)}),
       "Processo já planejado para o operador neste mês"},
      {"good changes pushing the sum over 100 only together",
       json::array({Insert(PlanRow("010103", "O1", "P113", 30, "T1", kMonth)),
                    Insert(PlanRow("010104", "O1", "P114", 30, "T1", kMonth))}),
       "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem"},
  };
  // One connection serves the whole table, so a refusal must also leave the session usable for the
  // next call.
  RawConnection c = Connect();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    json r = SetPlan(c, k.changes);
    // A broken rule is an ordinary result with status "error" and a message for the user. A
    // malformed packet, tested further down, is a JSON-RPC error with a code instead. These are
    // EXPECTs so that one failing case does not hide the rest.
    EXPECT_EQ(r["status"], "error") << r.dump();
    EXPECT_EQ(r["message"], k.message);
    EXPECT_EQ(PlanTable(), before);
  }
}

// Stores a share with no short decimal form, reads it back, and uses the row as the server
// returned it for the old side of an update.
TEST_P(SetPlanOper, StaleCheckUsesExactStoredValues) {
  // A value that does not survive 15 significant digits: the old row sent back must
  // match what was read, bit for bit.
  RawConnection c = Connect();
  // As a double this is about 33.333333333333336. Written with 15 significant digits it becomes
  // 33.3333333333333, which reads back as a different double, and the stale check would then
  // refuse a row nobody had changed.
  const double third = 100.0 / 3;
  ExpectOk(SetPlan(c, json::array({Insert(PlanRow("010101", "O3", "P111", third, "T2", kMonth))})));
  json rows = c.Call("GetPlanOper", json::array({"O3", Iso(kMonth)}))["result"]["data"]["rows"];
  // The inserted row and the placeholder, since O3 has nothing else in March.
  ASSERT_EQ(rows.size(), 2u);
  // Exact equality is intended. A comparison with a tolerance would pass even if digits were lost
  // on the way through the database or the JSON text.
  EXPECT_EQ(rows[0][4].get<double>(), third);
  ExpectOk(SetPlan(
      c, json::array({Update(rows[0], PlanRow("010101", "O3", "P111", 40, "T2", kMonth))})));
  // The same old row a second time. The stored value is now 40, so it no longer matches and the
  // update must be refused as another user's change.
  json again =
      SetPlan(c, json::array({Update(rows[0], PlanRow("010101", "O3", "P111", 41, "T2", kMonth))}));
  EXPECT_EQ(again["message"],
            "O planejamento foi alterado por outro usuário. Atualize a tela e tente novamente");
}

TEST_P(SetPlanOper, MalformedChangePacketsAreInvalidParams) {
  RawConnection c = Connect();
  const std::string before = PlanTable();
  // Column 1 is the operator code. The row sent with these fields has six values to match the six
  // remaining columns, so the packet is refused for the missing column and not for a wrong length.
  json no_operator = PlanFields();
  no_operator.erase(1);
  json wrong_type = PlanFields();
  // Column 4 is redeclared as text, and its row sends "10" as text to agree with that. The
  // declared type alone is therefore at odds with what the method expects.
  wrong_type[4] = {{"name", "VRPERCTEMPOEST"}, {"type", "string"}, {"size", 10}};
  // The packets go from the outside in: not an object, no fields, no changes, an unknown op, a row
  // that is too short, a delete without its old row, and finally field lists that do not fit.
  const json packets[] = {
      "not a packet",
      json::object(),
      {{"fields", PlanFields()}},
      {{"fields", PlanFields()}, {"changes", json::array({{{"op", "upsert"}, {"row", O1P111()}}})}},
      {{"fields", PlanFields()},
       {"changes", json::array({{{"op", "insert"}, {"row", json::array({1, 2})}}})}},
      {{"fields", PlanFields()}, {"changes", json::array({{{"op", "delete"}}})}},
      {{"fields", no_operator},
       {"changes",
        json::array({{{"op", "insert"},
                      {"row", json::array({"010103", "P113", "", 1, "T1", Iso(kMonth)})}}})}},
      {{"fields", wrong_type},
       {"changes", json::array({{{"op", "insert"},
                                 {"row", json::array({"010103", "O1", "P113", "", "10", "T1",
                                                      Iso(kMonth)})}}})}},
  };
  for (const json& p : packets) {
    SCOPED_TRACE(p.dump());
    // Called directly because the SetPlan helper takes only the changes, while here the packet
    // around them is what varies.
    json r = c.Call("SetPlanOper", json::array({p}));
    // Without an error object the code below has nothing to read, so the test stops here.
    ASSERT_TRUE(r.contains("error")) << r.dump();
    // The JSON-RPC code for invalid params.
    EXPECT_EQ(r["error"]["code"], -32602);
  }
  EXPECT_EQ(PlanTable(), before);
}

// U+0000 cuts a text short in PostgreSQL's C interface: "O1\0z" as the old row of a delete
// would delete O1's row, an insert under "O1\0junk" would be stored as O1. Both back ends
// refuse every such text alike, before anything runs.
TEST_P(SetPlanOper, TextsWithNulAreInvalidParamsOnEveryMethod) {
  RawConnection c = Connect();
  const std::string before = PlanTable();
  // The length must be given: built from the literal alone, the string would end at the NUL and be
  // empty.
  const std::string nul("\0", 1);
  json lower = PlanFields();
  // Cut at the NUL, this would be the correct column name. Only a check of the complete text can
  // refuse it.
  lower[1]["name"] = "CDOPERADOR" + nul;
  // The texts are ones that would work if cut at the NUL. The delete, for example, otherwise
  // equals O1's stored P112 row with 30 and T1, so a cut code would remove it. The case for the
  // field name sends no changes, which leaves the name as the only reason to refuse.
  const struct {
    const char* what;
    const char* method;
    json params;
  } cases[] = {
      {"delete under a cut code", "SetPlanOper",
       json::array({{{"fields", PlanFields()},
                     {"changes", json::array({Delete(PlanRow("010102", "O1" + nul + "z", "P112", 30,
                                                             "T1", kMonth))})}}})},
      {"insert under a cut code", "SetPlanOper",
       json::array({{{"fields", PlanFields()},
                     {"changes", json::array({Insert(PlanRow("010103", "O1" + nul + "junk", "P113",
                                                             5, "T1", kMonth))})}}})},
      {"in an ignored column", "SetPlanOper",
       json::array({{{"fields", PlanFields()},
                     {"changes", json::array({Insert(PlanRow("010103", "O1", "P113", 5, "T1",
                                                             kMonth, "Inspe" + nul))})}}})},
      {"in a field name", "SetPlanOper",
       json::array({{{"fields", lower}, {"changes", json::array()}}})},
      {"operator plan", "GetPlanOper", json::array({"O1" + nul + "z", Iso(kMonth)})},
      {"duplicate check", "GetVd_PlanOper", json::array({"O1", Iso(kMonth), "010102" + nul})},
      {"team", "GetTempPlanOper", json::array({"T1" + nul, Iso(kMonth)})},
      {"team plan", "GetPlanEquip", json::array({"T1" + nul + "x", Iso(kMonth)})},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    json r = c.Call(k.method, k.params);
    ASSERT_TRUE(r.contains("error")) << r.dump();
    EXPECT_EQ(r["error"]["code"], -32602);
    // The code is shared by other malformed input, so the message must also show that the NUL was
    // the reason.
    EXPECT_NE(r["error"]["message"].get<std::string>().find("U+0000"), std::string::npos);
  }
  EXPECT_EQ(PlanTable(), before);
}

// Field names bind without regard to case, as datasets bind them.
TEST_P(SetPlanOper, FieldNamesMatchWithoutRegardToCase) {
  RawConnection c = Connect();
  json fields = PlanFields();
  for (json& f : fields) {
    std::string name = f["name"];
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    f["name"] = name;
  }
  json r = c.Call(
      "SetPlanOper",
      json::array({{{"fields", fields},
                    {"changes",
                     json::array({Insert(PlanRow("010103", "O1", "P113", 7, "T1", kMonth))})}}}));
  // Call returns the full JSON-RPC response, so the envelope has to be taken out of it first.
  ExpectOk(r["result"]);
  EXPECT_NE(PlanTable().find("O1|2024-03-01|P113|T1|7\n"), std::string::npos) << PlanTable();
}

// No plan has a thousand changes; a larger delta would hold the write lock for long.
TEST_P(SetPlanOper, DeltaOfMoreThanAThousandChangesIsRefusedWhole) {
  RawConnection c = Connect();
  const std::string before = PlanTable();
  json changes = json::array();
  const json row = PlanRow("010103", "O1", "P113", 5, "T1", kMonth);
  // 500 pairs make exactly 1,000 changes. Each delete takes back the insert before it, so the key
  // is free again for the next pair and the percentages never add up.
  for (int i = 0; i < 500; ++i) {
    changes.push_back(Insert(row));
    changes.push_back(Delete(row));
  }
  ExpectOk(SetPlan(c, changes));  // 1,000: the largest accepted
  // Equal to the start because the pairs cancel out, not because the delta was refused.
  EXPECT_EQ(PlanTable(), before);
  // Change 1,001 would be valid by itself. If the delta were applied after all, this insert would
  // leave a P113 row for the last check to find.
  changes.push_back(Insert(row));
  json r = SetPlan(c, changes);
  EXPECT_EQ(r["code"], -32602) << r.dump();
  EXPECT_NE(r["message"].get<std::string>().find("at most 1000"), std::string::npos) << r.dump();
  EXPECT_EQ(PlanTable(), before);
}

// TEST_P only defines the tests. Without an instantiation of the suite none of them would run.
PLAN_BACKENDS(SetPlanOper);

// Today outside the month's working days: every change is refused, reading works.
class NotWorkingDay : public PlanServerTest {
 protected:
  // Gives the day the test last put into today_. A running server does not follow it, so the test
  // sets the day first and then starts a new server.
  std::string Today() const override { return today_; }
  std::string today_;
};

TEST_P(NotWorkingDay, ChangesRefusedOnWeekendAndHoliday) {
  for (const char* today : {"2024-03-16", "2024-03-29"}) {  // Saturday; Good Friday
    SCOPED_TRACE(today);
    today_ = today;
    // The new server is started before the assignment ends the old one. Both use the same
    // database, so the rows carry over, and the connection must be opened after this line to reach
    // the new server.
    server_ = std::make_unique<ServerProcess>(data_->url(), Today());
    RawConnection c = Connect();
    const std::string before = PlanTable();
    // On a working day this insert would fit, with 20 + 30 + 5 = 55, and the delete below names a
    // row exactly as stored. The day is thus the only reason to refuse them.
    json r = SetPlan(c, json::array({Insert(PlanRow("010103", "O1", "P113", 5, "T1", kMonth))}));
    EXPECT_EQ(r["message"], "Hoje não é dia útil: o planejamento não pode ser alterado");
    r = SetPlan(c, json::array({Delete(O1P111())}));
    EXPECT_EQ(r["message"], "Hoje não é dia útil: o planejamento não pode ser alterado");
    EXPECT_EQ(PlanTable(), before);
    // O1's two March rows and the placeholder, as on a working day.
    EXPECT_EQ(
        c.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}))["result"]["data"]["rows"].size(),
        3u);
  }
}

PLAN_BACKENDS(NotWorkingDay);

}  // namespace
}  // namespace server_test
