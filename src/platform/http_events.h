// The connection notifications of an HTTP request, raised on the thread that
// drives the request, inside the call that is running. The upload's listener
// is one (transport::UploadProgress), so they are declared once, here.
#pragma once

#include <cstdint>

namespace platform::http {

class ConnectionEvents {
 public:
  // The texts are the host name being resolved and the server's address; they
  // live for the call only.
  virtual void OnResolvingName(const wchar_t* text) = 0;
  virtual void OnNameResolved(const wchar_t* text) = 0;
  virtual void OnConnectingToServer(const wchar_t* text) = 0;
  virtual void OnConnectedToServer(const wchar_t* text) = 0;
  virtual void OnSendingRequest() = 0;
  // The request head and body have gone out; `bytes` counts both.
  virtual void OnRequestSent(std::uint32_t bytes) = 0;
  virtual void OnReceivingResponse() = 0;
  // The reply head has arrived; `bytes` counts its lines.
  virtual void OnResponseReceived(std::uint32_t bytes) = 0;
  virtual void OnClosingConnection() = 0;
  virtual void OnConnectionClosed() = 0;

 protected:
  ~ConnectionEvents() = default;
};

}  // namespace platform::http
