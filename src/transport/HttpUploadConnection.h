// The upload's POST over the platform's HTTP, with its connection notifications
// raised on the upload listener and its cancel poll asking the listener.
#pragma once

#include <cstdint>
#include <string>

#include "platform/http_request.h"
#include "transport/UploadConnection.h"
#include "transport/UploadEnvironment.h"

namespace transport {

class HttpUploadConnection : public UploadConnection {
 public:
  static constexpr const char* kAgent = "WinInetPost/0.0.4";

  // Connections to `port`: 80 in the product; tests point it at their own server.
  static UploadConnectionOpener Opener(std::uint16_t port);

  HttpUploadConnection(const std::string& host, std::uint16_t port, const std::string& path,
                       UploadProgress* listener);

  platform::Status AddHeader(const std::string& line) override;
  platform::Status Start(std::uint32_t contentLength) override;
  platform::Status Write(std::string_view piece) override;
  platform::Status WriteFrom(platform::File& source, std::size_t bytes,
                             ChunkWritten* written) override;
  platform::Status End() override;
  bool QueryStatusCode(std::uint32_t* code) override;
  std::string ReadReply() override;

 private:
  // Closed in reverse order: request, connection, session.
  platform::http::Session session_;
  platform::http::Connection connection_;
  platform::http::Request request_;
};

}  // namespace transport
