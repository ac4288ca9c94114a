#include "platform/message_queue.h"

#include <algorithm>
#include <iterator>

namespace platform {

std::shared_ptr<MessageQueue> MessageQueue::ForCurrentThread() {
  thread_local std::shared_ptr<MessageQueue> queue;
  if (!queue) queue = std::make_shared<MessageQueue>();
  return queue;
}

std::size_t MessageQueue::DispatchPending() { return ForCurrentThread()->Drain(); }

MessageQueue::~MessageQueue() { Drop(entries_); }

void MessageQueue::WakeArrival::Run() const {
  const std::shared_ptr<MessageQueue> queue = queue_.lock();
  if (!queue) return;
  const std::shared_ptr<const Wake> wake = wake_.lock();
  queue->EndRequest(wake.get());
  if (std::this_thread::get_id() == queue->owner_) queue->Drain();
}

void MessageQueue::SetWakes(std::vector<std::shared_ptr<Wake>> wakes) {
  std::vector<WakeState> states;
  for (auto& wake : wakes) states.push_back(WakeState{std::move(wake), false});
  std::lock_guard<std::mutex> lock(lock_);
  wakes_.swap(states);  // the former wakes go with `states`, outside the lock
}

void MessageQueue::Post(Window& window, std::uint32_t message, std::uintptr_t wparam,
                        std::intptr_t lparam, PayloadDeleter dropPayload) {
  std::vector<std::shared_ptr<Wake>> toRequest;
  {
    std::lock_guard<std::mutex> lock(lock_);
    entries_.push_back(Entry{&window, message, wparam, lparam, dropPayload});
    toRequest = TakeWakesToRequest();
  }
  RequestWakes(toRequest);
}

// Marks every wake without an outstanding request as requested; under the lock.
std::vector<std::shared_ptr<MessageQueue::Wake>> MessageQueue::TakeWakesToRequest() {
  std::vector<std::shared_ptr<Wake>> taken;
  for (WakeState& state : wakes_) {
    if (state.requested) continue;
    state.requested = true;
    taken.push_back(state.wake);
  }
  return taken;
}

void MessageQueue::RequestWakes(const std::vector<std::shared_ptr<Wake>>& wakes) {
  for (const std::shared_ptr<Wake>& wake : wakes) {
    WakeArrival arrival;
    arrival.queue_ = weak_from_this();
    arrival.wake_ = wake;
    if (!wake->Request(arrival)) EndRequest(wake.get());
  }
}

void MessageQueue::EndRequest(const Wake* wake) {
  std::lock_guard<std::mutex> lock(lock_);
  for (WakeState& state : wakes_) {
    if (state.wake.get() == wake) state.requested = false;
  }
}

// A window destroyed by its own procedure is not waited for: that dispatch
// runs on the owner, below this call.
void MessageQueue::DropMessagesFor(const Window& window) {
  std::deque<Entry> dropped;
  {
    std::unique_lock<std::mutex> lock(lock_);
    const auto kept = std::stable_partition(entries_.begin(), entries_.end(),
                                            [&](const Entry& e) { return e.window != &window; });
    std::move(kept, entries_.end(), std::back_inserter(dropped));
    entries_.erase(kept, entries_.end());
    if (std::this_thread::get_id() != owner_) {
      dispatchEnded_.wait(lock, [&] { return !Dispatching(window); });
    }
  }
  Drop(dropped);  // outside the lock: a payload's destructor may post
}

bool MessageQueue::TakeNext(Entry& entry) {
  std::lock_guard<std::mutex> lock(lock_);
  if (entries_.empty()) return false;
  entry = entries_.front();
  entries_.pop_front();
  dispatching_.push_back(entry.window);
  return true;
}

void MessageQueue::EndDispatch() {
  std::lock_guard<std::mutex> lock(lock_);
  dispatching_.pop_back();
  dispatchEnded_.notify_all();
}

bool MessageQueue::Dispatching(const Window& window) const {
  return std::find(dispatching_.begin(), dispatching_.end(), &window) != dispatching_.end();
}

// The procedure may destroy its window, or post again: nothing here touches the
// window after the call, and each message is taken under the lock on its own.
// A procedure that runs Python may meet another wake of the queue: that drain
// returns at once, as a nested one would dispatch later messages before the
// procedure under way has finished (the outer drain takes them in order).
std::size_t MessageQueue::Drain() {
  if (draining_) return 0;
  draining_ = true;
  struct Ended {
    bool& draining;
    ~Ended() { draining = false; }
  } ended{draining_};
  std::size_t dispatched = 0;
  Entry entry;
  while (TakeNext(entry)) {
    DispatchOne(entry);
    EndDispatch();
    ++dispatched;
  }
  return dispatched;
}

// The drain runs inside the host's loop or the interpreter's pending calls,
// where an exception would end the process: a procedure that throws (memory running out) loses
// its own message, and the rest of the queue is still dispatched.
void MessageQueue::DispatchOne(const Entry& entry) noexcept {
  try {
    entry.window->Dispatch(entry.message, entry.wparam, entry.lparam);
  } catch (...) {
  }
}

void MessageQueue::Drop(std::deque<Entry>& entries) {
  for (const Entry& entry : entries) {
    if (entry.dropPayload) entry.dropPayload(entry.lparam);
  }
  entries.clear();
}

}  // namespace platform
