// What every request of a session shares: the agent it names itself by, the
// listener that hears each request's connection notifications, and the poll
// that may abandon a request.
#pragma once

#include <functional>
#include <string>

#include "platform/http_events.h"

namespace platform::http {

// Asked while a request runs, at least every kStopPollInterval; true abandons
// it, and the call running fails with ERROR_INTERNET_OPERATION_CANCELLED.
using CancelPoll = std::function<bool()>;

class Session {
 public:
  // `agent` is sent as the User-Agent; empty sends none of our own, so a header
  // block may name it. `events` (not owned) hears every request's notifications.
  explicit Session(std::string agent = {}, ConnectionEvents* events = nullptr,
                   CancelPoll cancelled = {})
      : agent_(std::move(agent)), events_(events), cancelled_(std::move(cancelled)) {}

  const std::string& agent() const { return agent_; }
  ConnectionEvents* events() const { return events_; }
  bool cancelled() const { return cancelled_ && cancelled_(); }

 private:
  std::string agent_;
  ConnectionEvents* events_;
  CancelPoll cancelled_;
};

}  // namespace platform::http
