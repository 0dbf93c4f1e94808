// planner-server over TLS with certificates made here, and the hosts' connection
// checking them: the right authority and name are served, anything else is refused
// before a request goes out, with the planner's text; SIGHUP serves a new certificate
// and keeps the old one when the new files are bad. Loopback only.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/throwaway_tls.h"
#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/net/http_client.h"
#include "platform/net/net_texts.h"
#include "server_harness.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;
namespace net_texts = platform::net_texts;
using host::ServerCertificate;
using TestAuthority = host::ThrowawayAuthority;

const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"rpc.ping","params":[]})";
const std::string kTarget = "/rpc/KDM05800.rdmPlanejEquip";

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/planner-tls-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> TlsOptions(const ServerCertificate& c) const {
    return {"--tls-certificate", c.certificate.string(), "--tls-key", c.key.string()};
  }

  static platform::HttpClientOptions Client(uint16_t port, const fs::path& authority,
                                            const std::string& server_name = "") {
    platform::HttpClientOptions o;
    o.host = "127.0.0.1";
    o.port = port;
    o.tls_authority = authority.string();
    o.tls_server_name = server_name;
    return o;
  }

  // The answer of one call on a new connection, or the connection's error text.
  static std::string Call(const platform::HttpClientOptions& options) {
    try {
      platform::HttpClient client(options);
      const platform::HttpResponse r = client.Post(kTarget, kPing);
      return r.status == 200 && r.body.find("\"result\"") != std::string::npos
                 ? "served"
                 : "HTTP " + std::to_string(r.status) + " " + r.body;
    } catch (const platform::ESocketError& e) {
      return e.Message();
    }
  }

  fs::path dir_;
};

TEST_F(TlsTest, TheRightAuthorityAndNameAreServedAndAnythingElseRefused) {
  TestDatabase data(Backend::SQLite);
  const TestAuthority authority(dir_, "plant"), stranger(dir_, "stranger");
  ServerProcess server(data.url(), "2024-03-15",
                       TlsOptions(authority.Issue("server", {"planner.plant", "127.0.0.1"})));
  const uint16_t port = server.port();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const fs::path not_a_certificate = dir_ / "notes.txt";
  std::ofstream(not_a_certificate) << "not a certificate\n";
  const struct {
    const char* what;
    platform::HttpClientOptions options;
    std::string expected;
  } cases[] = {
      {"the address checked", Client(port, authority.File()), "served"},
      {"a name checked", Client(port, authority.File(), "planner.plant"), "served"},
      {"another authority", Client(port, stranger.File()),
       platform::FillText(net_texts::kTlsUntrusted, {address})},
      {"another name", Client(port, authority.File(), "other.plant"),
       platform::FillText(net_texts::kTlsWrongServer, {address, "other.plant"})},
      {"another address", Client(port, authority.File(), "127.0.0.2"),
       platform::FillText(net_texts::kTlsWrongServer, {address, "127.0.0.2"})},
      {"a missing authority file", Client(port, dir_ / "none.pem"),
       platform::FillText(net_texts::kTlsAuthorityUnreadable,
                          {(dir_ / "none.pem").string(), platform::SystemReason(ENOENT)})},
      {"an authority file without a certificate", Client(port, not_a_certificate),
       platform::FillText(net_texts::kTlsAuthorityInvalid, {not_a_certificate.string()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Call(c.options), c.expected);
  }
  // Nothing refused reached the service: only the two calls served are in its log.
  std::istringstream log(server.Log());
  int calls = 0;
  for (std::string line; std::getline(log, line);) calls += line.find(" POST ") != line.npos;
  EXPECT_EQ(calls, 2) << server.Log();
  EXPECT_NE(server.Log().find("TLS handshake failed"), std::string::npos) << server.Log();
}

TEST_F(TlsTest, ACertificateOutOfItsValidityIsRefused) {
  TestDatabase data(Backend::SQLite);
  const TestAuthority authority(dir_, "plant");
  ServerProcess server(data.url(), "2024-03-15",
                       TlsOptions(authority.Issue("old", {"127.0.0.1"}, -30, -1)));
  EXPECT_NE(server.Log().find("has expired"), std::string::npos) << server.Log();
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(Call(Client(server.port(), authority.File())),
            platform::FillText(net_texts::kTlsOutOfValidity, {address}));
}

TEST_F(TlsTest, APlainServiceIsNoTlsServiceAndAPlainRequestIsNotServedOverTls) {
  TestDatabase data(Backend::SQLite);
  const TestAuthority authority(dir_, "plant");
  {
    ServerProcess plain(data.url(), "2024-03-15");
    const std::string message = Call(Client(plain.port(), authority.File()));
    EXPECT_TRUE(
        message.starts_with("Não foi possível estabelecer a conexão segura com o serviço "
                            "de planejamento em 127.0.0.1:" +
                            std::to_string(plain.port())))
        << message;
  }
  ServerProcess server(data.url(), "2024-03-15", TlsOptions(authority.Issue("s", {"127.0.0.1"})));
  platform::HttpClientOptions plain_client = Client(server.port(), "");
  EXPECT_NE(Call(plain_client), "served");
  EXPECT_EQ(server.Log().find(" POST "), std::string::npos) << server.Log();
}

// Files that cannot serve stop the start, naming the file, before anything listens.
TEST_F(TlsTest, ACertificateOrKeyThatCannotServeStopsTheStart) {
  TestDatabase data(Backend::SQLite);
  const TestAuthority authority(dir_, "plant");
  const ServerCertificate one = authority.Issue("one", {"127.0.0.1"});
  const ServerCertificate other = authority.Issue("other", {"127.0.0.1"});
  const std::string missing = (dir_ / "missing.pem").string();
  const struct {
    std::string certificate, key, says;
  } cases[] = {
      {missing, one.key.string(), "TLS certificate " + missing + ": cannot be read"},
      {one.certificate.string(), missing, "TLS key " + missing + ": cannot be read"},
      {one.key.string(), one.key.string(), "TLS certificate " + one.key.string() + ": not a PEM"},
      {one.certificate.string(), one.certificate.string(),
       "TLS key " + one.certificate.string() + ": not an unencrypted PEM private key"},
      {one.certificate.string(), other.key.string(),
       "TLS key " + other.key.string() + ": does not belong to the certificate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::string out;
    EXPECT_EQ(RunServerCommand({"--db", data.url(), "--create-db", "--listen", "127.0.0.1:0",
                                "--tls-certificate", c.certificate, "--tls-key", c.key},
                               &out),
              1);
    EXPECT_NE(out.find("planner-server: " + c.says), std::string::npos) << out;
    EXPECT_EQ(out.find("listening"), std::string::npos) << out;
  }
}

// One connection carries many calls, large bodies too (many TLS records each way).
TEST_F(TlsTest, AKeptConnectionCarriesManyCalls) {
  TestDatabase data(Backend::SQLite);
  const TestAuthority authority(dir_, "plant");
  ServerProcess server(data.url(), "2024-03-15", TlsOptions(authority.Issue("s", {"127.0.0.1"})));
  platform::HttpClient client(Client(server.port(), authority.File()));
  const std::string large = R"({"jsonrpc":"2.0","id":2,"method":"rpc.ping","params":[")" +
                            std::string(300'000, 'x') + R"("]})";
  for (int i = 0; i < 5; ++i) {
    const platform::HttpResponse r = client.Post(kTarget, i % 2 ? large : kPing);
    EXPECT_EQ(r.status, 200) << r.body;
  }
  EXPECT_EQ(client.OpenCount(), 1);
}

// The server ends an idle TLS connection without a word: the next call finds it ended
// before writing and goes out once on a new connection.
TEST_F(TlsTest, AConnectionTheServerEndedIsOpenedAgainForTheNextCall) {
  TestDatabase data(Backend::SQLite);
  const TestAuthority authority(dir_, "plant");
  std::vector<std::string> options = TlsOptions(authority.Issue("s", {"127.0.0.1"}));
  options.insert(options.end(), {"--idle-timeout-ms", "50"});
  ServerProcess server(data.url(), "2024-03-15", options);
  // The server's sockets: the listening one and its connections (SQLite needs none).
  const auto sockets = [&] {
    int n = 0;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(server.pid()) + "/fd")) {
      n += fs::read_symlink(fd.path(), ec).string().starts_with("socket:");
    }
    return n;
  };
  const int idle = sockets();
  platform::HttpClient client(Client(server.port(), authority.File()));
  ASSERT_EQ(client.Post(kTarget, kPing).status, 200);
  ASSERT_TRUE(AwaitTrue([&] { return sockets() == idle; }, std::chrono::seconds(20)));
  EXPECT_EQ(client.Post(kTarget, kPing).status, 200);
  EXPECT_EQ(client.OpenCount(), 2);
}

TEST_F(TlsTest, SighupServesTheNewCertificateAndKeepsTheOldOneWhenTheNewFilesAreBad) {
  TestDatabase data(Backend::SQLite);
  const TestAuthority first(dir_, "first"), second(dir_, "second");
  const ServerCertificate served = first.Issue("served", {"127.0.0.1"});
  ServerProcess server(data.url(), "2024-03-15", TlsOptions(served));
  const uint16_t port = server.port();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  platform::HttpClient kept(Client(port, first.File()));
  ASSERT_EQ(kept.Post(kTarget, kPing).status, 200);
  const auto await_log = [&](const std::string& text) {
    return AwaitTrue([&] { return server.Log().find(text) != std::string::npos; },
                     std::chrono::seconds(20));
  };

  // A key that is no key: the reload fails, says why, and the old certificate serves on.
  const std::string old_key = [&] {
    std::ifstream in(served.key);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::ofstream(served.key) << "-----BEGIN PRIVATE KEY-----\nbroken\n-----END PRIVATE KEY-----\n";
  ASSERT_EQ(::kill(server.pid(), SIGHUP), 0);
  ASSERT_TRUE(await_log("TLS reload failed, still serving the earlier certificate: TLS key " +
                        served.key.string()))
      << server.Log();
  EXPECT_EQ(Call(Client(port, first.File())), "served");

  // Both files of a certificate from another authority.
  const ServerCertificate next = second.Issue("next", {"127.0.0.1"});
  fs::copy_file(next.certificate, served.certificate, fs::copy_options::overwrite_existing);
  fs::copy_file(next.key, served.key, fs::copy_options::overwrite_existing);
  ASSERT_EQ(::kill(server.pid(), SIGHUP), 0);
  ASSERT_TRUE(await_log("TLS reloaded: ")) << server.Log();
  EXPECT_EQ(Call(Client(port, second.File())), "served");
  EXPECT_EQ(Call(Client(port, first.File())),
            platform::FillText(net_texts::kTlsUntrusted, {address}));
  // The connection made before keeps its session; the service never stopped.
  EXPECT_EQ(kept.Post(kTarget, kPing).status, 200);
  EXPECT_EQ(kept.OpenCount(), 1);
  EXPECT_TRUE(server.Running());

  // No line of either key reaches the log.
  std::string keys = old_key;
  std::ifstream in(next.key);
  keys.append(std::istreambuf_iterator<char>(in), {});
  std::istringstream lines(keys);
  const std::string log = server.Log();
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("-----") || line.size() < 16) continue;
    EXPECT_EQ(log.find(line), std::string::npos) << "a line of a key is in the log";
  }
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace server_test
