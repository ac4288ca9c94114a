#pragma once

#include <functional>

namespace interpreter {

// A helper thread that takes the interpreter lock for threads that must not
// touch Python (the upload worker): Python 3 only; on 2.7 there is none.
//
// Python 3.9 to 3.12 decide whether the main thread must stop for pending calls
// on the thread that tries to add one, refused or not, and decide no for a thread
// other than the main one: the main thread then notices a call only when it next
// takes the interpreter lock, which a loop in pure Python never does. So after
// each such attempt the helper asks for the lock briefly: a waiter makes the
// holder let go after the switch interval, and the main thread, retaking the
// lock, decides again. Other interpreters notice at once.

// Starts the helper in this process, once (and again in a child after fork).
// With the interpreter lock, before it finalizes.
void PrepareLockHelper();

// PrepareLockHelper where pending calls need the nudge (3.9 to 3.12): a thread
// started only where it is needed keeps os.fork() free of the warning that
// Python 3.12 gives in a process with threads.
void PrepareMainThreadNudge();

// Has the helper ask for the lock soon where pending calls need it; requests
// coalesce. Never blocks; does nothing before the preparation.
void NudgeMainThread();

// Has the helper run `job` under the interpreter lock soon, unless the
// interpreter has begun to finalize by then. Never blocks; false when there is
// no helper or no memory (the job is then not run).
bool CallWithLock(std::function<void()> job);

}  // namespace interpreter
