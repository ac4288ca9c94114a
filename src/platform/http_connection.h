// A server that a session's requests go to: host, port, plain or TLS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http_session.h"

namespace platform::http {

constexpr std::uint16_t kHttpPort = 80;
constexpr std::uint16_t kHttpsPort = 443;

enum class Scheme { kHttp, kHttps };

class Connection {
 public:
  // TLS verifies the server's certificate and name against the system's CAs.
  Connection(const Session& session, std::string host, std::uint16_t port, Scheme scheme);

  const Session& session() const { return session_; }
  const std::string& host() const { return host_; }
  // The URL of a path on this server; a path without a leading "/" gets one.
  std::string UrlOf(std::string_view path) const;

 private:
  const Session& session_;
  std::string host_;
  std::uint16_t port_;
  Scheme scheme_;
};

}  // namespace platform::http
