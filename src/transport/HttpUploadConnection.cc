/*
 * Adapts the platform's HTTP request to UploadConnection for one POST. The constructor builds the
 * session, then the connection, then the request, in member order. The session gets the listener
 * for connection events and a cancel poll that asks it. The connection uses plain HTTP to the
 * given port. Every call that starts, writes or ends the request passes its status through
 * CancelledOr, so a cancelled operation surfaces as UPLOAD_E_CANCELLED.
 */
#include "transport/HttpUploadConnection.h"

#include <chrono>

#include "transport/UploadProgress.h"
#include "transport/UploadRequest.h"
#include "transport/UploadStatus.h"

namespace transport {

namespace {

// A call abandoned at the listener's request ends the upload as cancelled.
platform::Status CancelledOr(platform::Status status) {
  // Only this one error is mapped. Every other status passes through unchanged.
  const bool cancelled = status == platform::StatusFromWin32(platform::kErrorInternetOperationCancelled);
  return cancelled ? UPLOAD_E_CANCELLED : status;
}

}  // namespace

UploadConnectionOpener HttpUploadConnection::Opener(std::uint16_t port) {
  // The opener always succeeds. The host and path come from each request, and the port is fixed
  // when the opener is made.
  return [port](const UploadRequest& request, UploadProgress* listener,
                std::unique_ptr<UploadConnection>* out) {
    *out = std::make_unique<HttpUploadConnection>(request.host, port, request.path, listener);
    return platform::kOk;
  };
}

HttpUploadConnection::HttpUploadConnection(const std::string& host, std::uint16_t port,
                                           const std::string& path, UploadProgress* listener)
    : session_(kAgent, listener, [listener] { return listener->IsCancelled(); }),
      connection_(session_, host, port, platform::http::Scheme::kHttp),
      request_(connection_, "POST", path) {}

platform::Status HttpUploadConnection::AddHeader(const std::string& line) {
  return request_.AddHeaders(line);
}

platform::Status HttpUploadConnection::Start(std::uint32_t contentLength) {
  return CancelledOr(request_.Start(contentLength));
}

platform::Status HttpUploadConnection::Write(std::string_view piece) {
  return CancelledOr(request_.Write(piece));
}

platform::Status HttpUploadConnection::WriteFrom(platform::File& source, std::size_t bytes,
                                                ChunkWritten* written) {
  platform::http::FileWritten fromFile;
  const platform::Status status = CancelledOr(request_.WriteFrom(source, bytes, &fromFile));
  // Reading time is truncated to whole milliseconds, so 1.9 ms counts as 1.
  const auto readingMs = std::chrono::duration_cast<std::chrono::milliseconds>(fromFile.reading);
  *written = ChunkWritten{static_cast<std::size_t>(fromFile.bytes),
                          static_cast<std::uint32_t>(readingMs.count())};
  return status;
}

// Only a whole reply ends the request: one that breaks off, overruns its bound
// or misses its time limit fails it, whatever its head said.
platform::Status HttpUploadConnection::End() { return CancelledOr(request_.End()); }

bool HttpUploadConnection::QueryStatusCode(std::uint32_t* code) {
  *code = request_.status_code();
  // A status code of 0 is treated as no status in the reply.
  return *code != 0;
}

std::string HttpUploadConnection::ReadReply() { return request_.TakeBody(); }

}  // namespace transport
