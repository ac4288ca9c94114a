/*
 * Turns a wide path into native UTF-8 bytes and opens it only when the open descriptor refers to a
 * regular file. File holds one descriptor from Open until Close or destruction, and Size and Read
 * act on it. IsRegularFile and ReadSmallFile use the same conversion and checks without a File.
 * Errno values are reported as the platform's Win32-style statuses.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/text.h"

namespace platform {
namespace {

constexpr std::size_t kReadPieceBytes = 16 * 1024;

platform::Status StatusFromErrno(int error_number) {
  return platform::StatusFromWin32(platform::Win32FromErrno(error_number));
}

// Loaded relaxed on each conversion; it is set once at start-up, so no other memory depends on its
// ordering.
std::atomic<bool> g_pathsCarryByteEscapes{false};

// A path with an embedded zero cannot name a file: it is refused, not cut short.
bool ToNativePath(std::wstring_view path, std::string* native) {
  // c_str() would end the native path at the first zero and so name a different file.
  if (path.find(L'\0') != std::wstring_view::npos) return false;
  *native = g_pathsCarryByteEscapes.load(std::memory_order_relaxed)
                ? platform::WideToUtf8KeepingByteEscapes(path)
                : platform::WideToUtf8(path);
  return true;
}

// The errno a file that is not regular is refused with.
int NotRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ENOENT; }

// A descriptor of the regular file, or -1 with the reason in *error_number.
int OpenRegular(const std::string& native, int* error_number) {
  // O_NONBLOCK keeps open() of a FIFO without a writer from waiting.
  const int descriptor = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    *error_number = errno;
    return -1;
  }
  // The type is checked on the open descriptor, not on the path, so the file checked is the one
  // returned.
  struct stat info;
  if (::fstat(descriptor, &info) != 0) {
    *error_number = errno;
  } else if (!S_ISREG(info.st_mode)) {
    *error_number = NotRegularError(info.st_mode);
  } else {
    return descriptor;
  }
  ::close(descriptor);
  return -1;
}

ssize_t ReadRetrying(int descriptor, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, capacity);
    // An interrupted read is retried; any other failure returns -1 with errno left for the caller.
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

File::~File() { Close(); }

platform::Status File::Open(std::wstring_view path) {
  // A descriptor from an earlier Open is closed first, so reopening leaks nothing.
  Close();
  std::string native;
  if (!ToNativePath(path, &native)) return platform::StatusFromWin32(platform::kErrorInvalidName);
  int error_number = 0;
  descriptor_ = OpenRegular(native, &error_number);
  return descriptor_ < 0 ? StatusFromErrno(error_number) : platform::kOk;
}

platform::Status File::Size(std::uint64_t* size) const {
  struct stat info;
  if (::fstat(descriptor_, &info) != 0) return StatusFromErrno(errno);
  *size = static_cast<std::uint64_t>(info.st_size);
  return platform::kOk;
}

platform::Status File::Read(char* buffer, std::size_t capacity, std::size_t* count) {
  const ssize_t got = ReadRetrying(descriptor_, buffer, capacity);
  *count = got > 0 ? static_cast<std::size_t>(got) : 0;
  // A failed read also leaves *count at 0; only the status tells it apart from the end of the
  // file.
  return got < 0 ? StatusFromErrno(errno) : platform::kOk;
}

void File::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  // Resetting to -1 keeps a second Close or the destructor from closing a reused descriptor
  // number.
  descriptor_ = -1;
}

void SetPathsCarryByteEscapes(bool carry) {
  g_pathsCarryByteEscapes.store(carry, std::memory_order_relaxed);
}

bool IsRegularFile(std::wstring_view path) {
  std::string native;
  struct stat info;
  return ToNativePath(path, &native) && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> ReadSmallFile(const std::string& nativePath, std::size_t limit) {
  int error_number = 0;
  const int descriptor = OpenRegular(nativePath, &error_number);
  if (descriptor < 0) return std::nullopt;
  std::string bytes;
  char piece[kReadPieceBytes];
  ssize_t got = 0;
  // The loop ends at end of file (got 0), on a failed read (got -1), or on a piece that would pass
  // limit. With limit 20000, a 20000-byte file reads 16384, 3616, then 0 and is returned; a
  // 20001-byte file stops on 3617 with got non-zero.
  while ((got = ReadRetrying(descriptor, piece, sizeof piece)) > 0 &&
         bytes.size() + static_cast<std::size_t>(got) <= limit) {
    bytes.append(piece, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  if (got != 0) return std::nullopt;  // a read failed, or the file is larger
  return bytes;
}

}  // namespace platform
