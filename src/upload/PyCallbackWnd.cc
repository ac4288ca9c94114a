/*
 * Gives each object a hidden platform window whose messages reach the object's WindowProc through
 * one shared class procedure. The constructor registers that procedure, creates the window, stores
 * the object as its user data and ties the thread's loop to message delivery; the destructor
 * undoes this before releasing the window.
 */
#include "upload/PyCallbackWnd.h"

#include <string>

#include "upload/LoopWakes.h"

namespace upload {

PyCallbackWnd::PyCallbackWnd(const wchar_t* className) {
  const std::wstring name = className ? className : kDefaultClassName;
  platform::RegisterWindowClass(name, &CallbackWindowProc);  // a class made by an earlier object is reused
  hwnd = platform::Window::Create(name);
  if (hwnd) hwnd->SetUserData(this);
  // Windows of this thread are served by the loop it runs.
  ChooseLoopWakes();
}

PyCallbackWnd::~PyCallbackWnd() {
  SetCallback(nullptr);
  if (hwnd) hwnd->SetUserData(nullptr);
  // Cleared so that CallbackWindowProc sends any later message for this window to the default
  // procedure instead of this object.
  liveMark = 0;
  hwnd.reset();
}

std::intptr_t PyCallbackWnd::WindowProc(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  return platform::DefaultWindowProcedure(*hwnd, message, wparam, lparam);
}

std::intptr_t PyCallbackWnd::CallbackWindowProc(platform::Window& window, std::uint32_t message,
                                                std::uintptr_t wparam, std::intptr_t lparam) {
  auto* self = static_cast<PyCallbackWnd*>(window.UserData());
  // Messages that arrive during Create, before the user data is set, or after destruction clears
  // it, go to the default procedure.
  if (self != nullptr && self->liveMark == kLiveMark) return self->WindowProc(message, wparam, lparam);
  return platform::DefaultWindowProcedure(window, message, wparam, lparam);
}

}  // namespace upload
