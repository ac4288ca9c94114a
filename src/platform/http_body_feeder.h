// Hands a request body to libcurl one piece at a time: the read callback copies
// from the piece on offer, or reads it from a file straight into libcurl's
// upload buffer, and pauses the upload when the piece is used up, so the
// writer's thread drives the transfer and no other thread is needed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/curl_handles.h"
#include "platform/win_error.h"

namespace platform {
class File;
}

namespace platform::http {

class BodyFeeder {
 public:
  bool Install(CURL* easy);

  void Offer(std::string_view piece);
  // The next `bytes` bytes of `source`; the piece ends early where the file does.
  void OfferFrom(platform::File& source, std::uint64_t bytes);
  // The piece on offer is let go: nothing more is taken from it.
  void Withdraw();
  // No more pieces: the next read ends the body.
  void Finish();
  // Lets a paused upload ask for bytes again.
  void Resume(CURL* easy);

  // Every byte of the piece on offer has been handed over, or its file ended or failed.
  bool taken() const { return left_ == 0; }
  // libcurl has sent what it had and asked for more while none was on offer.
  bool waiting() const { return paused_; }
  std::uint64_t handed_over() const { return handed_over_; }
  // Of the piece last offered: the bytes handed over, the time spent reading
  // its file, and how that reading failed, if it did.
  std::uint64_t piece_handed_over() const { return piece_handed_over_; }
  std::chrono::steady_clock::duration reading() const { return reading_; }
  platform::Status read_status() const { return read_status_; }

 private:
  static std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* self);
  std::size_t CopyFromPiece(char* buffer, std::size_t room);
  std::size_t ReadFromSource(char* buffer, std::size_t room);
  void Start(std::uint64_t bytes);

  std::string_view piece_;
  platform::File* source_ = nullptr;  // not owned; set while its piece is on offer
  std::uint64_t left_ = 0;
  std::uint64_t piece_handed_over_ = 0;
  std::uint64_t handed_over_ = 0;
  std::chrono::steady_clock::duration reading_{};
  platform::Status read_status_ = platform::kOk;
  bool finished_ = false;
  bool paused_ = false;
};

}  // namespace platform::http
