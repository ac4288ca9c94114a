#include <Python.h>

#include "interpreter/LockHelper.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "interpreter/ParkIfStopped.h"
#include "interpreter/PythonApi.h"

namespace interpreter {

#if PY_MAJOR_VERSION >= 3

namespace {

// Shared with a detached thread that waits on it until the process ends, so it
// is never destroyed (no static destructor runs under a waiting thread). A
// child of fork() has only the thread that forked: its helper is made anew and
// the parent's copy is left alone.
struct Helper {
  const pid_t process = getpid();
  std::mutex lock;
  std::condition_variable changed;
  bool ready = false;                     // guarded by lock
  bool nudged = false;                    // guarded by lock
  std::deque<std::function<void()>> jobs;  // guarded by lock
  PyThreadState* state = nullptr;  // the helper's own, made before it is ready
};

std::atomic<Helper*> g_helper{nullptr};  // set with the interpreter lock, read by posters

Helper* CurrentHelper() {
  Helper* helper = g_helper;
  return helper && helper->process == getpid() ? helper : nullptr;
}

std::deque<std::function<void()>> WaitForWork(Helper& helper) {
  std::unique_lock<std::mutex> lock(helper.lock);
  helper.changed.wait(lock, [&] { return helper.nudged || !helper.jobs.empty(); });
  helper.nudged = false;
  return std::move(helper.jobs);
}

// The helper holds nothing that the main thread could wait for, so the main
// thread may keep the lock as long as it likes. It asks for no lock once the
// interpreter has begun to finalize; when it loses that race, ParkIfStopped
// parks it, and a parked or waiting helper never keeps the process from exiting.
void Serve(Helper& helper) {
  {
    std::lock_guard<std::mutex> lock(helper.lock);
    // Made here, so that the state carries this thread's id, while the preparing
    // thread waits with the lock and so cannot finalize; taking one needs no lock.
    helper.state = PyThreadState_New(PyInterpreterState_Main());
    helper.ready = true;
  }
  helper.changed.notify_all();
  if (!helper.state) return;
  for (;;) {
    std::deque<std::function<void()>> jobs = WaitForWork(helper);
    if (!TakesPendingCalls()) return;
    ParkIfStopped([&] { PyEval_RestoreThread(helper.state); });
    for (const auto& job : jobs) {
      if (TakesPendingCalls()) job();
    }
    jobs.clear();  // what a job holds goes with the lock held
    PyEval_SaveThread();
  }
}

}  // namespace

void PrepareLockHelper() {
  if (CurrentHelper()) return;
  auto* helper = new (std::nothrow) Helper;
  if (!helper) return;  // tried again by the next preparation
  try {
    std::thread(Serve, std::ref(*helper)).detach();
  } catch (const std::exception&) {  // no thread or no memory for one
    delete helper;
    return;
  }
  std::unique_lock<std::mutex> lock(helper->lock);
  helper->changed.wait(lock, [&] { return helper->ready; });
  if (helper->state) g_helper = helper;  // else the helper has ended (and keeps it)
}

void PrepareMainThreadNudge() {
  if (PYUPLOADER_PENDING_CALLS_NEED_NUDGE) PrepareLockHelper();
}

void NudgeMainThread() {
  if (!PYUPLOADER_PENDING_CALLS_NEED_NUDGE) return;
  Helper* helper = CurrentHelper();
  if (!helper) return;
  {
    std::lock_guard<std::mutex> lock(helper->lock);
    helper->nudged = true;
  }
  helper->changed.notify_one();
}

bool CallWithLock(std::function<void()> job) {
  Helper* helper = CurrentHelper();
  if (!helper) return false;
  try {
    std::lock_guard<std::mutex> lock(helper->lock);
    helper->jobs.push_back(std::move(job));
  } catch (const std::bad_alloc&) {
    return false;
  }
  helper->changed.notify_one();
  return true;
}

#else

void PrepareLockHelper() {}
void PrepareMainThreadNudge() {}
void NudgeMainThread() {}
bool CallWithLock(std::function<void()>) { return false; }

#endif

}  // namespace interpreter
