// The remote method table itself: the methods with their arguments in call
// order, exact-name lookup, and which values fit which kind.
#include "protocol/remote_methods.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/packet.h"
#include "platform/core/variant.h"

namespace protocol {
namespace {

using platform::Variant;

TEST(RemoteMethodTable, EveryMethodWithItsArgumentsInOrder) {
  using K = ArgKind;
  // Kinds are compared by position, so exchanging two Text arguments, as among the last three of
  // GetHistPlanEquip, passes here; of the argument names this test asks only that they are not
  // empty.
  const struct {
    std::string name;
    std::vector<ArgKind> kinds;
  } expected[] = {
      {"GetDataAtual", {}},
      {"GetDiasUteis", {K::PlanningDate}},
      {"GetTempPlanOper", {K::Text, K::PlanningDate}},
      {"GetPlanEquip", {K::Text, K::PlanningDate}},
      {"GetPlanOper", {K::Text, K::PlanningDate}},
      {"GetVd_PlanOper", {K::Text, K::PlanningDate, K::Text}},
      {"SetPlanOper", {K::ChangePacket}},
      {"GetPlanEquipOper", {K::Text, K::PlanningDate}},
      {"GetHistPlanEquip", {K::Text, K::PlanningDate, K::Text, K::Text, K::Text}},
      {"GetAusenciaOper", {K::Text, K::PlanningDate}},
      {"SetAusencias", {K::Text}},
      {"GetPlanProcOper", {K::Text, K::PlanningDate, K::Text}},
      {"GetTendPlanEquip", {K::Text, K::PlanningDate, K::Text}},
  };
  // Stops the test on a different count, because the loop indexes both tables with the same i and
  // a shorter method table would be read past its end.
  ASSERT_EQ(RemoteMethods().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const RemoteMethod& m = RemoteMethods()[i];
    EXPECT_EQ(m.name, expected[i].name);
    std::vector<ArgKind> kinds;
    for (const RemoteArg& a : m.args) {
      kinds.push_back(a.kind);
      EXPECT_FALSE(a.name.empty()) << m.name;
    }
    EXPECT_EQ(kinds, expected[i].kinds) << m.name;
    // Compares addresses, not contents: the lookup must return the table's own entry. Two rows
    // sharing a name would fail here, since one lookup cannot return both.
    EXPECT_EQ(FindRemoteMethod(m.name), &m);
  }
  EXPECT_EQ(kServerName, "KDM05800.rdmPlanejEquip");
}

TEST(RemoteMethodTable, LookupIsByExactName) {
  // Near misses of a real name: other case, a trailing space, the last letter cut. Trimming, case
  // folding or prefix matching in the lookup would each make one of them succeed.
  for (const char* name : {"getplanoper", "GetPlanOper ", "", "rpc.ping", "GetPlanOpe"}) {
    EXPECT_EQ(FindRemoteMethod(name), nullptr) << name;
  }
}

TEST(RemoteMethodTable, EachKindTakesOneKindOfValue) {
  // The cases below hold references to these values, so they must outlive the table. A delta and a
  // data packet are distinct kinds of value: only the delta fits ChangePacket.
  const Variant text("OP1"), date(platform::EncodeDate(2024, 3, 1)),
      delta(platform::ChangePacket{}), data(platform::DataPacket{}), null, number(3.0);
  const struct {
    ArgKind kind;
    const Variant& value;
    bool fits;
  } cases[] = {
      {ArgKind::Text, text, true},          {ArgKind::Text, date, false},
      {ArgKind::Text, null, false},         {ArgKind::Text, number, false},
      {ArgKind::PlanningDate, date, true},  {ArgKind::PlanningDate, text, false},
      {ArgKind::PlanningDate, null, false}, {ArgKind::ChangePacket, delta, true},
      {ArgKind::ChangePacket, data, false}, {ArgKind::ChangePacket, null, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArgFits(c.kind, c.value), c.fits)
        << static_cast<int>(c.kind) << " " << c.value.DebugText();
  }
}

}  // namespace
}  // namespace protocol
