// What every request of a session shares: the agent it names itself by and
// the listener that hears each request's connection notifications.
#pragma once

#include <string>

#include "platform/http_events.h"

namespace platform::http {

class Session {
 public:
  // `agent` is sent as the User-Agent; empty sends none of our own, so a header
  // block may name it. `events` (not owned) hears every request's notifications.
  explicit Session(std::string agent = {}, ConnectionEvents* events = nullptr)
      : agent_(std::move(agent)), events_(events) {}

  const std::string& agent() const { return agent_; }
  ConnectionEvents* events() const { return events_; }

 private:
  std::string agent_;
  ConnectionEvents* events_;
};

}  // namespace platform::http
