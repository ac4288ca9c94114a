/*
 * Turns libcurl's resolver, socket and pre-request callbacks into ConnectionEvents notifications,
 * and relays the reply's start and head end reported by ReplyReader. Install must run on the easy
 * handle before the transfer; it keeps the handle for BytesSent. Each static callback finds the
 * relay through the data pointer registered with it; name_resolved_ is the only state kept between
 * calls.
 */
#include "platform/http_event_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/text.h"

namespace platform::http {
namespace {

std::wstring AddressText(const curl_sockaddr& address) {
  // INET6_ADDRSTRLEN fits both IPv4 and IPv6 text; any other family or a failed conversion yields
  // empty text.
  char text[INET6_ADDRSTRLEN] = {};
  const void* raw = nullptr;
  if (address.family == AF_INET) {
    raw = &reinterpret_cast<const sockaddr_in*>(&address.addr)->sin_addr;
  } else if (address.family == AF_INET6) {
    raw = &reinterpret_cast<const sockaddr_in6*>(&address.addr)->sin6_addr;
  }
  if (!raw || !inet_ntop(address.family, raw, text, sizeof text)) return {};
  return platform::Utf8ToWide(text);
}

EventRelay& Self(void* self) { return *static_cast<EventRelay*>(self); }

}  // namespace

EventRelay::EventRelay(ConnectionEvents* events, std::string host)
    : events_(events), host_(std::move(host)) {}

bool EventRelay::Install(CURL* easy) {
  easy_ = easy;
  // Without a listener no callback is set and libcurl opens and closes sockets itself, which is
  // why the callbacks below use events_ unchecked.
  if (!events_) return true;
  return curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &OnResolverStart) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, this) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &OnPreRequest) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PREREQDATA, this) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &OnCloseSocket) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this) == CURLE_OK;
}

void EventRelay::ResponseStarted() {
  if (!events_) return;
  // The first reply head line means the request has gone out, so the sent count is taken here.
  events_->OnRequestSent(BytesSent());
  events_->OnReceivingResponse();
}

void EventRelay::ResponseHeadEnded(std::uint32_t head_bytes) {
  if (events_) events_->OnResponseReceived(head_bytes);
}

int EventRelay::OnResolverStart(void*, void*, void* self) {
  EventRelay& relay = Self(self);
  relay.events_->OnResolvingName(platform::Utf8ToWide(relay.host_).c_str());
  return 0;
}

// libcurl asks us to make each socket it connects, which is the moment an
// address has been chosen: the name is resolved and the connect begins.
curl_socket_t EventRelay::OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  EventRelay& relay = Self(self);
  const std::wstring text = AddressText(*address);
  // libcurl may open a socket for each address it tries; only the first reports the name resolved,
  // while each one reports connecting.
  if (!relay.name_resolved_) {
    relay.name_resolved_ = true;
    relay.events_->OnNameResolved(text.c_str());
  }
  relay.events_->OnConnectingToServer(text.c_str());
  // A failed socket() becomes CURL_SOCKET_BAD, which fails that connect attempt.
  const int made = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return made < 0 ? CURL_SOCKET_BAD : made;
}

int EventRelay::OnPreRequest(void* self, char* primary_ip, char*, int, int) {
  EventRelay& relay = Self(self);
  relay.events_->OnConnectedToServer(platform::Utf8ToWide(primary_ip ? primary_ip : "").c_str());
  relay.events_->OnSendingRequest();
  return CURL_PREREQFUNC_OK;
}

int EventRelay::OnCloseSocket(void* self, curl_socket_t socket) {
  EventRelay& relay = Self(self);
  relay.events_->OnClosingConnection();
  const int closed = ::close(socket);
  relay.events_->OnConnectionClosed();
  return closed;
}

std::uint32_t EventRelay::BytesSent() const {
  long head = 0;
  curl_off_t body = 0;
  curl_easy_getinfo(easy_, CURLINFO_REQUEST_SIZE, &head);
  curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &body);
  // Head plus uploaded body, e.g. 300 + 1000 gives 1300, narrowed to 32 bits.
  return static_cast<std::uint32_t>(head + body);
}

}  // namespace platform::http
