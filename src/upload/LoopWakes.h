#pragma once

namespace upload {

// Chooses how the calling thread's loop is woken when one of its windows gets a
// message (platform/message_queue.h), from the loops it runs now: GLib's default
// main context when the thread owns it (GTK, and Qt on Linux), the thread's
// running asyncio loop, Tcl's notifier once tkinter is loaded, and on the
// interpreter's main thread its pending calls (a script: dispatched whenever the
// main thread runs Python code). The drain runs in that loop under the
// interpreter lock. GLib and Tcl are found in the process, never linked.
//
// With the interpreter lock, on the thread that makes the window. False when no
// loop of the thread can be woken: its windows' messages would never be served.
bool ChooseLoopWakes();

}  // namespace upload
