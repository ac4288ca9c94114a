/*
 * Supplies the upload with the platform's tick count and sleep, and with HTTP connections on the
 * standard port.
 */
#include "transport/UploadEnvironment.h"

#include "platform/clock.h"
#include "platform/http_connection.h"
#include "transport/HttpUploadConnection.h"

namespace transport {

UploadEnvironment UploadEnvironment::Platform() {
  return UploadEnvironment{&platform::TickCount, &platform::Sleep,
                           HttpUploadConnection::Opener(platform::http::kHttpPort)};
}

}  // namespace transport
