// The outcome of one upload.
#pragma once

#include <cstdint>

#include "platform/win_error.h"

namespace transport {

struct UploadResult {
  platform::Status hr = platform::kOk;
  std::uint32_t httpStatus = 0xFFFFFFFFu;  // not yet known
  // Why the reply to a body sent whole did not come whole; kOk when it did, or
  // when the upload ended earlier or was cancelled.
  platform::Status replyFault = platform::kOk;
};

}  // namespace transport
