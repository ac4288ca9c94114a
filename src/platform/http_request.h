// Synchronous HTTP on the caller's thread: a request to a connection's server
// whose body may be written piece by piece after its length was announced.
// Failures come back as status codes; nothing here throws.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http_connection.h"
#include "platform/win_error.h"

namespace platform {
class File;
}

namespace platform::http {

// What a write from a file did.
struct FileWritten {
  std::uint64_t bytes = 0;  // taken; fewer than asked only where the file ended
  std::chrono::steady_clock::duration reading{};  // of the write's time, spent reading
};

// One exchange. The verb is "GET" or "POST"; a GET has no body. Its handles are
// released by the destructor, which abandons an exchange that was not ended. A
// call that runs the transfer returns early when the session's cancel poll
// answers true; the time limits are those of http_limits.h.
class Request {
 public:
  Request(const Connection& connection, std::string verb, std::string path);
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Header lines "Name: value", separated by LF or CRLF; call before Start.
  platform::Status AddHeaders(std::string_view block);
  // Connects and sends the head, announcing a body of `content_length` bytes.
  platform::Status Start(std::uint64_t content_length);
  // Returns once every byte of the piece has been taken for sending. Writing
  // past the announced length is refused.
  platform::Status Write(std::string_view piece);
  // The same for the next `bytes` bytes of `source`, read from the file straight
  // into the transfer's own buffer. A read failure returns the read's status.
  platform::Status WriteFrom(platform::File& source, std::uint64_t bytes, FileWritten* written);
  // Ends the body and reads the reply to its end, for at most kReplyLimit.
  platform::Status End();
  // Start, Write and End for a body known whole, within kExchangeLimit in all.
  platform::Status Send(std::string_view body);

  // 0 until a final reply head has arrived.
  std::uint32_t status_code() const;
  // The reply body read, moved out so that a large one is not copied; empty
  // afterwards.
  std::string TakeBody();

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::http
