#include <Python.h>

#include "upload/LoopWakes.h"

#include <dlfcn.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "interpreter/GilStateGuard.h"
#include "interpreter/LockHelper.h"
#include "interpreter/OnInterpreterMainThread.h"
#include "interpreter/PythonApi.h"
#include "platform/message_queue.h"

namespace upload {

namespace {

using Wake = platform::MessageQueue::Wake;
using WakeArrival = platform::MessageQueue::WakeArrival;
using Wakes = std::vector<std::shared_ptr<Wake>>;

// A wake that arrives in a host's C loop, which may have let go of the lock:
// the messages' procedures call Python. A finalizing interpreter runs nothing.
void ArriveWithLock(const WakeArrival& arrival) {
  if (!interpreter::TakesPendingCalls()) return;
  interpreter::GilStateGuard locked;
  arrival.Run();
}

void DeleteArrival(void* arrival) { delete static_cast<WakeArrival*>(arrival); }

// A library that the host has loaded; null when it has not. Never loads one, and
// the reference taken keeps it loaded for the wakes that use it.
void* LoadedLibrary(const char* name) { return dlopen(name, RTLD_LAZY | RTLD_NOLOAD); }

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// ---- The interpreter's pending calls: a script's main thread.

// The pending-call queue is small and only tried, never waited for: a refused
// registration is repeated until it is taken. Every attempt, taken or refused,
// may leave the main thread not looking at its pending calls, so each is
// followed by a nudge.
constexpr auto kRefusedRetryDelay = std::chrono::milliseconds(1);

int ArriveInPendingCall(void* arrival) {
  static_cast<WakeArrival*>(arrival)->Run();
  DeleteArrival(arrival);
  return 0;
}

class PendingCallWake final : public Wake {
 public:
  // An interpreter that has begun to finalize takes no more calls.
  bool Request(const WakeArrival& arrival) override {
    auto* payload = new (std::nothrow) WakeArrival(arrival);
    if (!payload) return false;
    while (interpreter::TakesPendingCalls()) {
      const bool taken = Py_AddPendingCall(&ArriveInPendingCall, payload) == 0;
      interpreter::NudgeMainThread();
      if (taken) return true;
      std::this_thread::sleep_for(kRefusedRetryDelay);
    }
    DeleteArrival(payload);
    return false;
  }
};

// ---- GLib's default main context: GTK, and Qt on Linux.

constexpr int kGLibDefaultPriority = 0;  // G_PRIORITY_DEFAULT, as the hosts' own posted events

struct GLib {
  using SourceFunction = int (*)(void*);
  void* (*contextDefault)();
  int (*isOwner)(void* context);
  void* (*idleSourceNew)();
  void (*setPriority)(void* source, int priority);
  void (*setCallback)(void* source, SourceFunction function, void* data, void (*notify)(void*));
  unsigned (*attach)(void* source, void* context);
  void (*unref)(void* source);
};

// Looked for again while the host has not loaded it.
const GLib* FindGLib() {
  static GLib glib;
  static bool found = false;
  if (found) return &glib;
  void* library = LoadedLibrary("libglib-2.0.so.0");
  found = library && Find(library, "g_main_context_default", glib.contextDefault) &&
          Find(library, "g_main_context_is_owner", glib.isOwner) &&
          Find(library, "g_idle_source_new", glib.idleSourceNew) &&
          Find(library, "g_source_set_priority", glib.setPriority) &&
          Find(library, "g_source_set_callback", glib.setCallback) &&
          Find(library, "g_source_attach", glib.attach) && Find(library, "g_source_unref", glib.unref);
  return found ? &glib : nullptr;
}

int ArriveInGLib(void* arrival) {
  ArriveWithLock(*static_cast<WakeArrival*>(arrival));
  return 0;  // G_SOURCE_REMOVE: the payload goes with the source
}

// A one-shot source on the default context, which wakes the thread that iterates
// it (attaching is thread-safe).
class GLibWake final : public Wake {
 public:
  GLibWake(const GLib& glib, void* context) : glib_(glib), context_(context) {}
  bool Request(const WakeArrival& arrival) override {
    auto* payload = new (std::nothrow) WakeArrival(arrival);
    if (!payload) return false;
    void* source = glib_.idleSourceNew();
    glib_.setPriority(source, kGLibDefaultPriority);
    glib_.setCallback(source, &ArriveInGLib, payload, &DeleteArrival);
    glib_.attach(source, context_);
    glib_.unref(source);
    return true;
  }

 private:
  const GLib& glib_;
  void* const context_;
};

void AddGLibWake(Wakes& wakes) {
  const GLib* glib = FindGLib();
  if (!glib) return;
  void* context = glib->contextDefault();
  if (glib->isOwner(context)) wakes.push_back(std::make_shared<GLibWake>(*glib, context));
}

// ---- Tcl's notifier: tkinter.

constexpr int kTclQueueTail = 0;  // TCL_QUEUE_TAIL
constexpr const char* kTclLibraries[] = {"libtcl8.6.so", "libtcl9.0.so"};

// Tcl_Event, with the payload behind it.
struct TclEvent {
  int (*proc)(TclEvent* event, int flags);
  TclEvent* next;
  WakeArrival* arrival;
};

struct Tcl {
  void* (*currentThread)();
  void* (*alloc)(std::size_t size);  // Tcl frees a serviced event with its own allocator
  void (*queueEvent)(void* thread, TclEvent* event, int position);
  void (*alert)(void* thread);
};

const Tcl* FindTcl() {
  static Tcl tcl;
  static bool found = false;
  for (const char* name : kTclLibraries) {
    if (found) break;
    void* library = LoadedLibrary(name);
    found = library && Find(library, "Tcl_GetCurrentThread", tcl.currentThread) &&
            Find(library, "Tcl_Alloc", tcl.alloc) &&
            Find(library, "Tcl_ThreadQueueEvent", tcl.queueEvent) &&
            Find(library, "Tcl_ThreadAlert", tcl.alert);
  }
  return found ? &tcl : nullptr;
}

int ArriveInTcl(TclEvent* event, int) {
  ArriveWithLock(*event->arrival);
  DeleteArrival(event->arrival);
  return 1;  // handled: Tcl frees the event
}

class TclWake final : public Wake {
 public:
  TclWake(const Tcl& tcl, void* thread) : tcl_(tcl), thread_(thread) {}
  bool Request(const WakeArrival& arrival) override {
    auto* payload = new (std::nothrow) WakeArrival(arrival);
    if (!payload) return false;
    auto* event = static_cast<TclEvent*>(tcl_.alloc(sizeof(TclEvent)));
    *event = TclEvent{&ArriveInTcl, nullptr, payload};
    tcl_.queueEvent(thread_, event, kTclQueueTail);
    tcl_.alert(thread_);
    return true;
  }

 private:
  const Tcl& tcl_;
  void* const thread_;
};

// Tcl serves a thread's events once tkinter has made an interpreter there; the
// thread cannot be asked whether it runs the notifier, so tkinter being loaded
// is enough (an event nobody serves costs one, and other wakes still come).
void AddTclWake(Wakes& wakes) {
  if (!PyDict_GetItemString(PyImport_GetModuleDict(), "_tkinter")) return;
  if (const Tcl* tcl = FindTcl()) wakes.push_back(std::make_shared<TclWake>(*tcl, tcl->currentThread()));
}

// ---- The thread's running asyncio loop (Python 3).

#if PY_MAJOR_VERSION >= 3

constexpr char kArrivalCapsule[] = "_PyUploader.wake";

PyObject* DrainInAsyncio(PyObject* capsule, PyObject*) {
  static_cast<WakeArrival*>(PyCapsule_GetPointer(capsule, kArrivalCapsule))->Run();
  Py_RETURN_NONE;
}

PyMethodDef g_drainInAsyncio = {"_PyUploader_drain", &DrainInAsyncio, METH_NOARGS, nullptr};

// The drain as a callable that owns its payload.
PyObject* NewDrainCallable(const WakeArrival& arrival) {
  auto* payload = new (std::nothrow) WakeArrival(arrival);
  if (!payload) return PyErr_NoMemory();
  PyObject* capsule = PyCapsule_New(payload, kArrivalCapsule, [](PyObject* self) {
    DeleteArrival(PyCapsule_GetPointer(self, kArrivalCapsule));
  });
  if (!capsule) {
    DeleteArrival(payload);
    return nullptr;
  }
  PyObject* drain = PyCFunction_New(&g_drainInAsyncio, capsule);
  Py_DECREF(capsule);
  return drain;
}

// On the helper, with the lock. A loop that takes nothing (closed) ends the
// request on this thread, which dispatches nothing: the next post asks again.
void CallSoon(PyObject* loop, const WakeArrival& arrival) {
  PyObject* drain = NewDrainCallable(arrival);
  PyObject* handle = drain ? PyObject_CallMethod(loop, "call_soon_threadsafe", "O", drain) : nullptr;
  Py_XDECREF(drain);
  if (handle) {
    Py_DECREF(handle);
    return;
  }
  PyErr_Clear();
  arrival.Run();
}

// The worker never touches Python: the helper thread makes the loop's call.
class AsyncioWake final : public Wake {
 public:
  explicit AsyncioWake(PyObject* loop) : loop_(loop) {}
  // Any thread may let go of the last reference to a wake: the helper drops the loop.
  ~AsyncioWake() override {
    PyObject* loop = loop_;
    interpreter::CallWithLock([loop] { Py_DECREF(loop); });
  }
  bool Request(const WakeArrival& arrival) override {
    PyObject* loop = loop_;
    return interpreter::CallWithLock([loop, arrival] { CallSoon(loop, arrival); });
  }

 private:
  PyObject* const loop_;  // a reference of the wake's own
};

// asyncio keeps the running loop per thread; a program that never imported
// asyncio runs none.
PyObject* RunningAsyncioLoop() {
  PyObject* events = PyDict_GetItemString(PyImport_GetModuleDict(), "asyncio.events");
  if (!events) return nullptr;
  PyObject* loop = PyObject_CallMethod(events, "_get_running_loop", nullptr);
  if (!loop) PyErr_Clear();
  if (loop == Py_None) Py_CLEAR(loop);
  return loop;
}

void AddAsyncioWake(Wakes& wakes) {
  PyObject* loop = RunningAsyncioLoop();
  if (!loop) return;
  interpreter::PrepareLockHelper();
  wakes.push_back(std::make_shared<AsyncioWake>(loop));
}

#else

void AddAsyncioWake(Wakes&) {}

#endif

}  // namespace

bool ChooseLoopWakes() {
  Wakes wakes;
  AddGLibWake(wakes);
  AddAsyncioWake(wakes);
  AddTclWake(wakes);
  if (interpreter::OnInterpreterMainThread()) {
    interpreter::PrepareMainThreadNudge();  // in a child of fork(), the first since the fork
    wakes.push_back(std::make_shared<PendingCallWake>());
  }
  const bool reached = !wakes.empty();
  platform::MessageQueue::ForCurrentThread()->SetWakes(std::move(wakes));
  return reached;
}

}  // namespace upload
