// A raw HTTP/1.1 client for a server on the loopback interface: one TCP connection,
// kept alive, that sends whatever bytes it is given (broken requests too) and reads one
// response at a time. Every read has a time-out, so no test or load run can hang.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace testsupport {

using nlohmann::json;

struct HttpAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  json Json() const { return json::parse(body); }
};

class RawConnection {
 public:
  // Connects to 127.0.0.1:`port`; throws std::runtime_error when nothing listens.
  explicit RawConnection(uint16_t port,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Sends bytes; false when the peer has closed or reset the connection.
  bool Send(std::string_view bytes);
  // Reads one response (its body by Content-Length; none without it); throws
  // std::runtime_error on time-out, a closed connection or a malformed status line.
  HttpAnswer Read();
  // True when the server closes the connection within `wait` (reads and drops data).
  bool ClosedWithin(std::chrono::milliseconds wait);
  void Close();
  // This end's address as the server logs its peer: "127.0.0.1:PORT".
  std::string LocalAddress() const;

  // POST of a JSON body to `target` (by default the planning service's path), kept
  // alive.
  HttpAnswer Post(const std::string& body, const std::string& target = ServicePath());
  // A JSON-RPC call to the planning service; returns the whole response object.
  // Throws std::runtime_error for an HTTP status other than 200.
  json Call(const std::string& method, const json& params, int id = 1);

  // "/rpc/<registered server name>".
  static std::string ServicePath();
  // The bytes of a keep-alive POST of `body` to `target`.
  static std::string PostRequest(const std::string& body,
                                 const std::string& target = ServicePath());

 private:
  void Fill();

  int fd_ = -1;
  std::string pending_;  // bytes read past the last response
};

}  // namespace testsupport
