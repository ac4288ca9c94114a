// The HTTP request an upload writes its body into. The engine sees only this,
// so tests can stand in for the network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_error.h"

namespace platform {
class File;
}

namespace transport {

// What writing a chunk from a file did.
struct ChunkWritten {
  std::size_t bytes = 0;        // taken; fewer than asked only where the file ended
  std::uint32_t readingMs = 0;  // of the write's time, spent reading the file
};

class UploadConnection {
 public:
  virtual ~UploadConnection() = default;

  virtual platform::Status AddHeader(const std::string& line) = 0;
  // Sends the request head announcing a body of `contentLength` bytes.
  virtual platform::Status Start(std::uint32_t contentLength) = 0;
  // Returns once the connection has taken the whole piece.
  virtual platform::Status Write(std::string_view piece) = 0;
  // The same for the next `bytes` bytes of `source`, which go from the file to
  // the connection without being held anywhere else. A read failure returns
  // the read's status.
  virtual platform::Status WriteFrom(platform::File& source, std::size_t bytes,
                                     ChunkWritten* written) = 0;
  // Ends the body and reads the reply; fails unless the reply came whole.
  virtual platform::Status End() = 0;
  // False when the reply carried no status.
  virtual bool QueryStatusCode(std::uint32_t* code) = 0;
  // The reply body, as much of it as could be read; asked for once.
  virtual std::string ReadReply() = 0;
};

}  // namespace transport
