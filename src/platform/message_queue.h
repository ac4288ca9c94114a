// The message queue of one thread: messages posted to the windows that the thread
// owns wait here, in the order of posting, until the thread dispatches them.
//
// Dispatch is driven from outside, by the owning thread's own event loop: a post
// requests each of the queue's wakes that has no request outstanding, and each
// wake makes that loop run the queue's drain soon (MessageQueue::Wake). A burst
// of posts so costs one wake of each kind; whichever wake arrives first drains,
// the others find nothing. Without wakes the owner dispatches when it chooses to
// (tests call DispatchPending directly).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window.h"

namespace platform {

class MessageQueue : public std::enable_shared_from_this<MessageQueue> {
 public:
  class Wake;

  // What a requested wake runs on the owning thread's loop. It holds the queue
  // and the wake weakly, so it may outlive both and then does nothing.
  class WakeArrival {
   public:
    // Ends the wake's request and, on the owning thread, dispatches every
    // queued message. Anywhere else it only ends the request.
    void Run() const;

   private:
    friend class MessageQueue;
    std::weak_ptr<MessageQueue> queue_;
    std::weak_ptr<const Wake> wake_;
  };

  // One way of waking the owning thread's loop.
  class Wake {
   public:
    virtual ~Wake() = default;
    // Arranges a call of arrival.Run() on the owning thread soon, and returns
    // false when it cannot (the next post asks again). Runs on the posting
    // thread without the queue's lock and must not wait for the dispatch; not
    // called again while a request is outstanding.
    virtual bool Request(const WakeArrival& arrival) = 0;
  };

  // The calling thread's queue, made on first use.
  static std::shared_ptr<MessageQueue> ForCurrentThread();

  // Dispatches the messages queued for the calling thread's windows, one at a
  // time and without holding the queue's lock, until the queue is empty.
  // Returns how many were dispatched; a call from a procedure dispatches none.
  static std::size_t DispatchPending();

  MessageQueue() = default;
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Replaces the queue's wakes; requests of the former ones may still arrive.
  void SetWakes(std::vector<std::shared_ptr<Wake>> wakes);

 private:
  friend class Window;

  struct Entry {
    Window* window;
    std::uint32_t message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    PayloadDeleter dropPayload;
  };

  struct WakeState {
    std::shared_ptr<Wake> wake;
    bool requested;
  };

  void Post(Window& window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam,
            PayloadDeleter dropPayload);
  // Drops the window's queued messages. On another thread than the owner it
  // also waits for a dispatch to the window that is under way.
  void DropMessagesFor(const Window& window);
  std::vector<std::shared_ptr<Wake>> TakeWakesToRequest();
  void RequestWakes(const std::vector<std::shared_ptr<Wake>>& wakes);
  void EndRequest(const Wake* wake);
  bool TakeNext(Entry& entry);
  void EndDispatch();
  bool Dispatching(const Window& window) const;
  std::size_t Drain();
  static void DispatchOne(const Entry& entry) noexcept;
  static void Drop(std::deque<Entry>& entries);

  const std::thread::id owner_ = std::this_thread::get_id();
  std::mutex lock_;
  std::deque<Entry> entries_;     // guarded by lock_
  std::vector<WakeState> wakes_;  // guarded by lock_
  // The windows whose procedures run now, innermost last; guarded by lock_.
  std::vector<const Window*> dispatching_;
  std::condition_variable dispatchEnded_;
  bool draining_ = false;  // on the owning thread only
};

}  // namespace platform
