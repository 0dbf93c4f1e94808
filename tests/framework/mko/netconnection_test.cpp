/*
 * Runs TNetConnection against a TestServer on the loopback address to check where its settings
 * come from and which failures raise. The fixture publishes a HostConfig, and its BeforeConnect
 * handler copies host and port from there while SetConnected(true) runs. Calls then go through
 * AppServer() to Serve, which picks its reply by method name. ThrowException decides what becomes
 * of an error object sent by the server, but has no say over a failed connect.
 */
#include "framework/mko/netconnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "framework/mko/host_config.h"
#include "framework/mko/hostcfg.h"
#include "platform/core/exceptions.h"
#include "protocol/result_envelope.h"
#include "tests/platform/net/test_server.h"

namespace {

using framework::TNetConnection;
using nettest::TestReply;
using nettest::TestRequest;
using nettest::TestServer;

// Answers the connection check; each call by method: "Fails" with a JSON-RPC error
// object, anything else with an ok envelope without data.
TestReply Serve(const TestRequest& r) {
  TestReply reply;
  const std::string method = nettest::RequestMethod(r.body);
  const std::string id = nettest::RequestId(r.body);
  // An error object is enough here: the tests below connect with this reply, so "Method not found"
  // still counts as a server that answers.
  if (method == "rpc.ping") {
    reply.body = nettest::RpcError(id, -32601, "Method not found");
  } else if (method == "Fails") {
    reply.body = nettest::RpcError(id, -32602, "GetPlanOper espera 2 argumentos");
  } else {
    reply.body = nettest::RpcResult(id, R"({"status":"ok","data":null})");
  }
  return reply;
}

// The screen's way of connecting: host and port from the configuration, set in
// BeforeConnect.
class NetConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framework::HostConfig config;
    config.Set("server.host", "127.0.0.1");
    config.Set("server.port", std::to_string(server_.Port()));
    config.Set("server.connect_timeout_ms", "1500");
    config.Set("server.call_timeout_ms", "2500");
    framework::SetCurrentHostConfig(config);
    net_.SetServerName("KDM05800.rdmPlanejEquip");
    net_.BeforeConnect.Bind([this](platform::TObject*) {
      net_.SetHost(framework::WebURL());
      net_.SetPort(framework::WebPort());
    });
  }
  // The configuration is shared beyond this fixture, so an empty one is put back to keep these
  // values out of later tests.
  void TearDown() override { framework::SetCurrentHostConfig(framework::HostConfig()); }

  // Declared before net_, so it is destroyed after it and the connection never outlives its
  // server.
  TestServer server_{Serve};
  TNetConnection net_{nullptr};
};

TEST_F(NetConnectionTest, ConnectsWithTheConfiguredAddressAndTimeOuts) {
  net_.SetConnected(true);
  EXPECT_TRUE(net_.Connected());
  EXPECT_EQ(net_.Port(), server_.Port());
  // Nothing here sets the timeouts on net_; they come from the configuration.
  EXPECT_EQ(net_.ConnectTimeout(), std::chrono::milliseconds(1500));
  EXPECT_EQ(net_.CallTimeout(), std::chrono::milliseconds(2500));
  EXPECT_TRUE(protocol::ReadEnvelope(net_.AppServer().Call("GetDataAtual")).ok);
}

TEST_F(NetConnectionTest, ServerErrorObjectRaisesWhenThrowExceptionIsTrue) {
  net_.SetConnected(true);
  ASSERT_TRUE(net_.ThrowException());
  EXPECT_THROW(net_.AppServer().Call("Fails"), platform::EServerError);
}

TEST_F(NetConnectionTest, ServerErrorObjectBecomesAFailedResultWhenThrowExceptionIsFalse) {
  net_.SetThrowException(false);
  net_.SetConnected(true);
  const platform::Variant result = net_.AppServer().Call("Fails");
  // The message of the error object comes back inside a failed envelope, so the caller reads it
  // like a failure reported by the service.
  const protocol::EnvelopeOutcome outcome = protocol::ReadEnvelope(result);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message, "GetPlanOper espera 2 argumentos");
}

TEST_F(NetConnectionTest, ConnectFailureRaisesWhateverThrowExceptionSays) {
  for (bool throw_exception : {true, false}) {
    // A fresh connection without the BeforeConnect handler, which would otherwise replace the
    // refusing port with the working one.
    TNetConnection net(nullptr);
    net.SetThrowException(throw_exception);
    net.SetServerName("KDM05800.rdmPlanejEquip");
    net.SetHost("127.0.0.1");
    nettest::RefusingPort refusing;
    net.SetPort(refusing.Port());
    EXPECT_THROW(net.SetConnected(true), platform::ESocketError) << throw_exception;
    EXPECT_FALSE(net.Connected());
  }
}

TEST_F(NetConnectionTest, BadTimeOutSettingStopsTheConnect) {
  // Changed after SetUp but before connecting, which shows that the value is read at connect time.
  // Text that is not a number raises instead of falling back to a default.
  framework::CurrentHostConfig().Set("server.call_timeout_ms", "soon");
  EXPECT_THROW(net_.SetConnected(true), platform::Exception);
  EXPECT_FALSE(net_.Connected());
}

}  // namespace
