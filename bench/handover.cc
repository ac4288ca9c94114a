// The hand-over of progress reports from the upload worker to the UI thread (the
// interpreter's main thread), measured with the system's own classes: the proxy
// window posts, the message queue dispatches through the interpreter's pending
// calls, and the preset uploader calls a Python callable. Prints its figures
// as JSON, which bench/handover lays side by side for each interpreter.
//
//   build/bench/bench_handover
//
// Bursts: the worker posts a burst while the UI thread is busy elsewhere, then
// the UI thread takes them all; each side's thread CPU time is divided by the
// count. Rates: the worker posts at a set rate for a second while the UI thread
// runs a Python loop that sleeps 10 ms between turns, as an idle UI would; the
// UI keeps up when every report has arrived within two turns of the last post.
// Hosts: inside each desktop loop that Python has here (Qt, GLib, asyncio, Tk),
// idle in C, the worker posts one report at a time and the time from the post
// to the callable is taken; the loop's own wake is chosen as an upload does.
#include <Python.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/PythonApi.h"
#include "upload/CUploadProgressProxyWindow.h"
#include "upload/LoopWakes.h"
#include "upload/PyPresetUploader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBurstReports = 20000;
constexpr int kBurstRounds = 7;
constexpr double kTargetMicros = 20.0;
constexpr auto kRateWindow = std::chrono::seconds(1);
constexpr auto kPacingStep = std::chrono::microseconds(200);
constexpr double kUiTurnSeconds = 0.010;
constexpr double kKeptUpLagSeconds = 2 * kUiTurnSeconds;
constexpr double kFlatOut = std::numeric_limits<double>::infinity();
constexpr double kIdle = 0;  // the UI thread's turns alone, for their own cost
const double kRates[] = {1e3, 1e4, 3e4, 1e5, 3e5, kFlatOut};

constexpr wchar_t kPresetPath[] = L"/tmp/preset-3fa1/Golden hour.preset";
constexpr std::uint32_t kPresetSize = 100000;

constexpr char kPythonSetUp[] =
    "import time, handover\n"
    "reports = [0]\n"
    "def report(kind, event, percent, left):\n"
    "    reports[0] += 1\n"
    "def follow(turn):\n"
    "    while handover.sample(reports[0]):\n"
    "        time.sleep(turn)\n";

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// What the worker and the UI thread share during a rate run.
struct RateRun {
  std::atomic<long> posted{0};
  std::atomic<bool> workerDone{false};
  Clock::time_point lastPost;  // written by the worker before workerDone
  Clock::time_point allDelivered;
};

RateRun* g_run = nullptr;

// handover.sample(delivered): false once the worker is done and every report
// it posted has reached the callable.
PyObject* Sample(PyObject*, PyObject* args) {
  long delivered = 0;
  if (!PyArg_ParseTuple(args, "l", &delivered)) return nullptr;
  const bool done = g_run->workerDone.load();
  if (done && delivered >= g_run->posted.load()) {
    g_run->allDelivered = Clock::now();
    Py_RETURN_FALSE;
  }
  Py_RETURN_TRUE;
}

PyObject* StartHost(PyObject*, PyObject* args);
PyObject* HostArrived(PyObject*, PyObject*);
PyObject* HostUnavailable(PyObject*, PyObject* args);

PyMethodDef kHandoverMethods[] = {
    {"sample", &Sample, METH_VARARGS, nullptr},
    {"start", &StartHost, METH_VARARGS, nullptr},
    {"arrived", &HostArrived, METH_NOARGS, nullptr},
    {"unavailable", &HostUnavailable, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The interpreter, with this thread as its main thread holding the lock.
class Interpreter {
 public:
  Interpreter() {
    interpreter::StartHostedInterpreter();
    PyObject* handover = interpreter::CreateModule("handover", kHandoverMethods, PYTHON_API_VERSION);
    PyDict_SetItemString(PyImport_GetModuleDict(), "handover", handover);
    PyRun_SimpleString(kPythonSetUp);
  }
  ~Interpreter() { Py_Finalize(); }
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // A borrowed reference to a name of __main__.
  static PyObject* Global(const char* name) {
    return PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), name);
  }
  static long Delivered() { return PyLong_AsLong(PyList_GetItem(Global("reports"), 0)); }
  static void ResetDelivered() { PyList_SetItem(Global("reports"), 0, interpreter::NewInt(0)); }
};

// One progress report of a file that streams, as the engine raises it.
void PostReport(upload::CUploadProgressProxyWindow& proxy, long index) {
  const auto sent = static_cast<std::uint32_t>(index % kPresetSize);
  proxy.OnFileProgress(kPresetPath, sent, kPresetSize, 7, sent, kPresetSize, 7, 5600);
}

struct BurstCost {
  double postMicros;      // worker thread CPU per post
  double dispatchMicros;  // UI thread CPU per report
};

// The worker posts a burst while the UI thread waits outside Python; then the
// UI thread runs the pending call that takes them all.
BurstCost MeasureBurst(upload::CUploadProgressProxyWindow& proxy) {
  Interpreter::ResetDelivered();
  double workerCpu = 0;
  std::thread worker([&] {
    const double start = ThreadCpuSeconds();
    for (long i = 0; i < kBurstReports; ++i) PostReport(proxy, i);
    workerCpu = ThreadCpuSeconds() - start;
  });
  worker.join();
  const double start = ThreadCpuSeconds();
  Py_MakePendingCalls();
  const double uiCpu = ThreadCpuSeconds() - start;
  return BurstCost{workerCpu / kBurstReports * 1e6, uiCpu / kBurstReports * 1e6};
}

BurstCost MedianBurst(upload::CUploadProgressProxyWindow& proxy) {
  std::vector<double> post;
  std::vector<double> dispatch;
  for (int round = 0; round < kBurstRounds; ++round) {
    const BurstCost cost = MeasureBurst(proxy);
    post.push_back(cost.postMicros);
    dispatch.push_back(cost.dispatchMicros);
  }
  return BurstCost{Median(post), Median(dispatch)};
}

// Posts at `rate` per second for the window.
void PostAtRate(upload::CUploadProgressProxyWindow& proxy, RateRun& run, double rate) {
  const Clock::time_point start = Clock::now();
  for (Clock::duration elapsed{}; elapsed < kRateWindow; elapsed = Clock::now() - start) {
    const long due = rate == kFlatOut ? run.posted + 1 : static_cast<long>(rate * Seconds(elapsed));
    for (long i = run.posted; i < due; ++i) {
      PostReport(proxy, i);
      run.posted.store(i + 1);
    }
    if (rate != kFlatOut) std::this_thread::sleep_for(kPacingStep);
  }
  run.lastPost = Clock::now();
  run.workerDone.store(true);
}

struct RateResult {
  double achieved;
  double lagSeconds;
  bool keptUp;
  double uiCpuSeconds;
  long posted;
};

RateResult MeasureRate(upload::CUploadProgressProxyWindow& proxy, double rate) {
  Interpreter::ResetDelivered();
  RateRun run;
  g_run = &run;
  std::thread worker([&] { PostAtRate(proxy, run, rate); });
  const double start = ThreadCpuSeconds();
  char format[] = "d";
  PyObject* result = PyObject_CallFunction(Interpreter::Global("follow"), format, kUiTurnSeconds);
  Py_XDECREF(result);
  const double uiCpu = ThreadCpuSeconds() - start;
  worker.join();
  g_run = nullptr;
  const double lag = Seconds(run.allDelivered - run.lastPost);
  return RateResult{run.posted / Seconds(kRateWindow), lag, lag <= kKeptUpLagSeconds, uiCpu,
                    run.posted};
}

std::string RateLabel(double rate) {
  return rate == kFlatOut ? "flat out" : std::to_string(static_cast<long>(rate)) + "/s";
}

template <typename... Values>
std::string Format(const char* format, Values... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// One row of the figures: a label and its cell.
struct Row {
  std::string label;
  std::string cell;
};

// ---- Hosts: one report at a time, the desktop loop idle in C between them.

constexpr int kHostReports = 200;
constexpr int kHostGapMinMillis = 2;  // the worker's pause before each post
constexpr int kHostGapMaxMillis = 12;
constexpr auto kHostArrivalLimit = std::chrono::seconds(2);
constexpr double kHostTargetMillis = 5.0;
constexpr int kHostWatchdogMillis = kHostReports * (kHostGapMaxMillis + 5) + 5000;

// A desktop loop as Python drives it: its set-up, a call of fn after ms, its
// quit and its run (one line each).
struct Host {
  const char* label;
  const char* setUp;
  const char* later;
  const char* quit;
  const char* run;
};

const Host kHosts[] = {
    {"Qt exec_(), offscreen",
     "from PyQt5.QtCore import QCoreApplication, QTimer; app = QCoreApplication([])",
     "QTimer.singleShot(ms, fn)", "app.quit()", "app.exec_()"},
    {"GLib MainLoop().run()", "from gi.repository import GLib; loop = GLib.MainLoop()",
     "GLib.timeout_add(ms, lambda: fn() and False)", "loop.quit()", "loop.run()"},
    {"asyncio run_forever()", "import asyncio; loop = asyncio.new_event_loop()",
     "loop.call_later(ms / 1000.0, fn)", "loop.stop()", "loop.run_forever(); loop.close()"},
    {"Tk mainloop()", "import tkinter; root = tkinter.Tk(); root.withdraw()",
     "root.after(ms, fn)", "root.quit()", "root.mainloop(); root.destroy()"},
};

// The host's loop starts the run from a timer of its own and quits at the last
// report, or at the watchdog when reports went missing. A host that cannot be
// set up here (not installed, no display) says why.
constexpr char kHostTemplate[] =
    "try:\n"
    "    %s\n"
    "except ImportError:\n"
    "    handover.unavailable('not installed')\n"
    "except Exception as error:\n"
    "    handover.unavailable(str(error)[:60])\n"
    "else:\n"
    "    def later(ms, fn): %s\n"
    "    def quit_loop(): %s\n"
    "    def host_report(*report):\n"
    "        if handover.arrived(): quit_loop()\n"
    "    later(0, lambda: handover.start(host_report))\n"
    "    later(%d, quit_loop)\n"
    "    %s\n";

// What the worker and the host's loop share during one host's run.
struct HostRun {
  std::unique_ptr<upload::PyPresetUploader> uploader;
  std::unique_ptr<upload::CUploadProgressProxyWindow> proxy;
  std::thread worker;
  std::mutex lock;
  std::condition_variable reached;
  Clock::time_point postedAt;  // guarded by lock, as the rest below
  bool waiting = false;
  bool lost = false;
  std::vector<double> millis;
  std::string unavailable;
};

HostRun* g_host = nullptr;

// Each report waits for the one before to reach the callable, so the loop
// has nothing queued when the post comes.
void PostOneAtATime(HostRun& run) {
  std::mt19937 random(20);
  std::uniform_int_distribution<int> gap(kHostGapMinMillis, kHostGapMaxMillis);
  for (long i = 0; i < kHostReports; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
    {
      std::lock_guard<std::mutex> held(run.lock);
      run.waiting = true;
      run.postedAt = Clock::now();
    }
    // Outside the lock: the callable takes it on the UI thread.
    PostReport(*run.proxy, i);
    std::unique_lock<std::mutex> held(run.lock);
    if (!run.reached.wait_for(held, kHostArrivalLimit, [&] { return !run.waiting; })) {
      run.lost = true;
      run.waiting = false;  // a late arrival is not timed
      return;
    }
  }
}

// handover.start(callable): in the host's running loop, on the UI thread, as an
// upload starts there: the window is made and the loop's wakes chosen.
PyObject* StartHost(PyObject*, PyObject* args) {
  PyObject* callable = nullptr;
  if (!PyArg_ParseTuple(args, "O", &callable)) return nullptr;
  HostRun& run = *g_host;
  run.uploader.reset(new upload::PyPresetUploader(L"api.orbishare.com", L"0123456789abcdef01234567",
                                                  L"5.0", L"Retail",
                                                  L"7f3c2a10-0000-4000-8000-000000000001"));
  run.uploader->SetCallback(callable);
  run.proxy.reset(new upload::CUploadProgressProxyWindow(run.uploader.get()));
  if (!run.proxy->CreateHiddenWindow() || !upload::ChooseLoopWakes()) {
    PyErr_SetString(PyExc_RuntimeError, "no window or no loop to wake");
    return nullptr;
  }
  run.worker = std::thread([&run] { PostOneAtATime(run); });
  Py_RETURN_NONE;
}

// handover.arrived(): in the callable; true at the last report.
PyObject* HostArrived(PyObject*, PyObject*) {
  HostRun& run = *g_host;
  std::lock_guard<std::mutex> held(run.lock);
  if (run.waiting) {
    run.millis.push_back(Seconds(Clock::now() - run.postedAt) * 1e3);
    run.waiting = false;
    run.reached.notify_one();
  }
  return PyBool_FromLong(run.millis.size() == kHostReports);
}

// handover.unavailable(reason)
PyObject* HostUnavailable(PyObject*, PyObject* args) {
  const char* reason = nullptr;
  if (!PyArg_ParseTuple(args, "s", &reason)) return nullptr;
  g_host->unavailable = reason;
  Py_RETURN_NONE;
}

// A host's text, fit for a JSON string without escapes.
std::string Plain(std::string text) {
  for (char& c : text) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < ' ') c = '\'';
  }
  return text;
}

// The cell of one host, and its median (negative when it has none).
std::string MeasureHost(const Host& host, double& median) {
  HostRun run;
  g_host = &run;
  char code[1024];
  std::snprintf(code, sizeof code, kHostTemplate, host.setUp, host.later, host.quit,
                kHostWatchdogMillis, host.run);
  const bool ran = PyRun_SimpleString(code) == 0;
  Py_BEGIN_ALLOW_THREADS
  if (run.worker.joinable()) run.worker.join();
  Py_END_ALLOW_THREADS
  run.proxy.reset();
  run.uploader.reset();
  g_host = nullptr;
  median = -1;
  if (!run.unavailable.empty()) return Plain(run.unavailable);
  if (!ran || run.lost || run.millis.size() != kHostReports) {
    return Format("LOST: %zu of %d reports reached the callable in time", run.millis.size(),
                  kHostReports);
  }
  median = Median(run.millis);
  const double worst = *std::max_element(run.millis.begin(), run.millis.end());
  return Format("%.2f / %.2f %s", median, worst, median < kHostTargetMillis ? "met" : "MISSED");
}

// The worst of the hosts' medians, or a negative value when no host ran.
double AddHostRows(std::vector<Row>& rows) {
  // Without site, as the interpreter is hosted here, no toolkit is on the path.
  PyRun_SimpleString("import site; site.main()");
  double worstMedian = -1;
  for (const Host& host : kHosts) {
    double median = -1;
    const std::string cell = MeasureHost(host, median);
    rows.push_back({Format("host %s: median / worst, ms", host.label), cell});
    worstMedian = std::max(worstMedian, median);
  }
  return worstMedian;
}

void AddBurstRows(const BurstCost& bare, const BurstCost& full, std::vector<Row>& rows) {
  rows.push_back({"burst: worker's post (copy, queue, yield), us", Format("%.2f", full.postMicros)});
  rows.push_back({"burst: UI dispatch and command, no callable, us",
                  Format("%.2f", bare.dispatchMicros)});
  rows.push_back({"burst: UI dispatch and Python call, us", Format("%.2f", full.dispatchMicros)});
}

// What the rate runs show at their worst and best.
struct RateSummary {
  double sustained = 0;     // highest rate the UI kept up with
  double flatOut = 0;       // the worker's own top rate
  double worstUiMicros = 0;  // UI thread CPU per report in a steady flow
};

RateSummary AddRateRows(upload::CUploadProgressProxyWindow& proxy, std::vector<Row>& rows) {
  const double idleCpu = MeasureRate(proxy, kIdle).uiCpuSeconds;
  RateSummary summary;
  for (const double rate : kRates) {
    const RateResult r = MeasureRate(proxy, rate);
    const double uiMicros = (r.uiCpuSeconds - idleCpu) / static_cast<double>(r.posted) * 1e6;
    rows.push_back({"rate asked " + RateLabel(rate),
                    Format("%.0f/s %.1f ms %.2f us %s", r.achieved, r.lagSeconds * 1e3, uiMicros,
                           r.keptUp ? "yes" : "no")});
    if (r.keptUp) summary.sustained = std::max(summary.sustained, r.achieved);
    if (rate == kFlatOut) summary.flatOut = r.achieved;
    summary.worstUiMicros = std::max(summary.worstUiMicros, uiMicros);
  }
  return summary;
}

// The figures as JSON for bench/lib/side_by_side.py; no text here holds a
// character that JSON would escape.
void PrintFigures(const std::vector<Row>& rows, const std::string& ratios) {
  std::printf("{\"title\": \"one progress report from the worker to the UI thread, thread CPU "
              "time, median of %d bursts of %d\",\n \"columns\": [\"measure\", \"figure\"],\n"
              " \"rows\": [",
              kBurstRounds, kBurstReports);
  const char* separator = "";
  for (const Row& row : rows) {
    std::printf("%s\n  [\"%s\", \"%s\"]", separator, row.label.c_str(), row.cell.c_str());
    separator = ",";
  }
  std::printf("],\n \"notes\": [\"rates: the worker posts for %.0f s while the UI thread turns "
              "every %.0f ms; a cell: posted /s, last report's delay, UI thread time per report, "
              "kept up\", \"hosts: %d reports, each posted %d to %d ms after the one before "
              "reached the callable; wall time from the post to the callable, the loop idle in C (target: "
              "median < %.0f ms)\"],\n \"ratios\": \"%s\"}\n",
              Seconds(kRateWindow), kUiTurnSeconds * 1e3, kHostReports, kHostGapMinMillis,
              kHostGapMaxMillis, kHostTargetMillis, ratios.c_str());
}

}  // namespace

int main() {
  Interpreter interpreter;
  upload::PyPresetUploader uploader(L"api.orbishare.com", L"0123456789abcdef01234567", L"5.0", L"Retail",
                            L"7f3c2a10-0000-4000-8000-000000000001");
  upload::CUploadProgressProxyWindow proxy(&uploader);
  if (!proxy.CreateHiddenWindow()) return 2;

  uploader.SetCallback(nullptr);
  const BurstCost bare = MedianBurst(proxy);
  uploader.SetCallback(Interpreter::Global("report"));
  const BurstCost full = MedianBurst(proxy);
  if (Interpreter::Delivered() != kBurstReports) {
    std::fprintf(stderr, "FAIL: %ld of %d reports reached the callable\n",
                 Interpreter::Delivered(), kBurstReports);
    return 1;
  }
  std::vector<Row> rows;
  AddBurstRows(bare, full, rows);
  const RateSummary rates = AddRateRows(proxy, rows);
  const double hostMedian = AddHostRows(rows);

  const double worstUi = std::max(full.dispatchMicros, rates.worstUiMicros);
  // With reports queued up, as at capacity, each costs what a burst shows.
  const double uiCapacity = 1e6 / full.dispatchMicros;
  rows.push_back({Format("UI time per report, worst (target < %.0f us), us", kTargetMicros),
                  Format("%.2f %s", worstUi, worstUi < kTargetMicros ? "met" : "MISSED")});
  rows.push_back({"highest rate the UI kept up with, /s", Format("%.0f", rates.sustained)});
  rows.push_back({"UI capacity at its burst cost, /s", Format("%.0f", uiCapacity)});
  const std::string hostRatio =
      hostMedian < 0 ? "no host" : Format("%.3f", hostMedian / kHostTargetMillis);
  PrintFigures(rows, Format("ui_per_report/target %.3f  python_call/dispatch_only %.2f  "
                            "ui_capacity/worker_flat_out %.2f  host_median_worst/target %s",
                            worstUi / kTargetMicros, full.dispatchMicros / bare.dispatchMicros,
                            uiCapacity / rates.flatOut, hostRatio.c_str()));
  return 0;
}
