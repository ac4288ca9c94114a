/*
 * BodyFeeder keeps one piece on offer at a time, either a memory view or a byte count from a File.
 * OnRead hands it over and pauses libcurl whenever nothing is on offer. Resume lets libcurl read
 * again, and Finish makes the next read end the body.
 */
#include "platform/http_body_feeder.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace platform::http {

// OnRead gets this pointer back, so the feeder must stay at this address while easy can call it.
bool BodyFeeder::Install(CURL* easy) {
  return curl_easy_setopt(easy, CURLOPT_READFUNCTION, &OnRead) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_READDATA, this) == CURLE_OK;
}

void BodyFeeder::Offer(std::string_view piece) {
  Start(piece.size());
  piece_ = piece;
}

void BodyFeeder::OfferFrom(platform::File& source, std::uint64_t bytes) {
  Start(bytes);
  source_ = &source;
}

void BodyFeeder::Withdraw() {
  piece_ = {};
  source_ = nullptr;
  left_ = 0;
}

void BodyFeeder::Finish() {
  Start(0);
  finished_ = true;
}

// Resets only the per-piece state; handed_over_ keeps counting across pieces, and finished_ stays
// as it is.
void BodyFeeder::Start(std::uint64_t bytes) {
  piece_ = {};
  source_ = nullptr;
  left_ = bytes;
  piece_handed_over_ = 0;
  reading_ = {};
  read_status_ = platform::kOk;
}

// curl_easy_pause is called only for a transfer that OnRead paused.
void BodyFeeder::Resume(CURL* easy) {
  if (!paused_) return;
  paused_ = false;
  curl_easy_pause(easy, CURLPAUSE_CONT);
}

std::size_t BodyFeeder::OnRead(char* buffer, std::size_t size, std::size_t count, void* self) {
  BodyFeeder& feeder = *static_cast<BodyFeeder*>(self);
  // With nothing on offer, returning 0 would end the body, so it does so only after Finish;
  // otherwise the upload pauses.
  if (feeder.left_ == 0) {
    if (feeder.finished_) return 0;
    feeder.paused_ = true;
    return CURL_READFUNC_PAUSE;
  }
  // For a 100-byte piece and a 64-byte buffer, the first call hands over 64 and the second 36. The
  // third call finds left_ at 0 and pauses.
  const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(feeder.left_, size * count));
  const std::size_t bytes =
      feeder.source_ ? feeder.ReadFromSource(buffer, room) : feeder.CopyFromPiece(buffer, room);
  if (bytes == 0) {  // the file ended or failed: the piece ends here
    feeder.left_ = 0;
    feeder.paused_ = true;
    return CURL_READFUNC_PAUSE;
  }
  feeder.left_ -= bytes;
  feeder.piece_handed_over_ += bytes;
  feeder.handed_over_ += bytes;
  return bytes;
}

std::size_t BodyFeeder::CopyFromPiece(char* buffer, std::size_t room) {
  // piece_handed_over_ is the offset of the next unsent byte of the piece.
  std::memcpy(buffer, piece_.data() + piece_handed_over_, room);
  return room;
}

std::size_t BodyFeeder::ReadFromSource(char* buffer, std::size_t room) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t count = 0;
  read_status_ = source_->Read(buffer, room, &count);
  reading_ += std::chrono::steady_clock::now() - start;
  return platform::Failed(read_status_) ? 0 : count;
}

}  // namespace platform::http
