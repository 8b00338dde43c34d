// The winsock line: a TCP connection to the service's host through the
// Windows sockets library, bound at run time and driven without blocking by
// a hidden window that receives the socket events.
#include <winsock2.h>

#include "driver_winsock.h"
#include "dun.h"
#include "port.h"
#include "core/text1252.h"

#include <stdio.h>
#include <string.h>

namespace {

// Private message numbers for the hidden window: socket events, lookup completion and
// self-destruction. The timer id belongs to the autodial keep-alive.
constexpr UINT kSocketEvent = 1524;
constexpr UINT kLookupDone = 1525;
constexpr UINT kDestroySelf = 1526;
constexpr UINT_PTR kAutodialTimer = 51463;
// At most 257 addresses per host. The connection's byte table holds four bytes per address plus
// one closing byte of 255.
constexpr int kMaxAddresses = 257;
constexpr uint16_t kDefaultTcpPort = 4144;
// Used whenever connectTimeout is 0 or 255.
constexpr uint8_t kDefaultTimeout = 20;
constexpr int kWouldBlock = 10035;
constexpr char kClassName[] = "WinsockHandler";
// The service's own domain, for WinsockPeerIsServiceHost.
constexpr char kServiceDomain[] = "dravenet.com";

// Entry points resolved with GetProcAddress, so the library can be either the system's or the copy
// under the service directory, chosen at load time.
struct Winsock {
  HMODULE library;
  int(WSAAPI* startup)(WORD, LPWSADATA);
  int(WSAAPI* cleanup)();
  int(WSAAPI* getLastError)();
  SOCKET(WSAAPI* socket)(int, int, int);
  int(WSAAPI* bind)(SOCKET, const sockaddr*, int);
  int(WSAAPI* connect)(SOCKET, const sockaddr*, int);
  int(WSAAPI* closesocket)(SOCKET);
  int(WSAAPI* getsockname)(SOCKET, sockaddr*, int*);
  int(WSAAPI* getpeername)(SOCKET, sockaddr*, int*);
  char*(WSAAPI* inet_ntoa)(in_addr);
  unsigned long(WSAAPI* inet_addr)(const char*);
  u_short(WSAAPI* htons)(u_short);
  int(WSAAPI* recv)(SOCKET, char*, int, int);
  int(WSAAPI* send)(SOCKET, const char*, int, int);
  int(WSAAPI* setsockopt)(SOCKET, int, int, const char*, int);
  HANDLE(WSAAPI* asyncGetHostByName)(HWND, u_int, const char*, char*, int);
  int(WSAAPI* cancelAsyncRequest)(HANDLE);
  int(WSAAPI* asyncSelect)(SOCKET, HWND, u_int, long);
  hostent*(WSAAPI* gethostbyaddr)(const char*, int, int);
};
// The socket library is loaded once for the process.
Winsock g_ws;

// One record per open winsock port, pushed onto g_connections. Events find it by socket and driver
// calls find it by port.
struct WinsockConnection {
  WinsockConnection* next;
  SOCKET socket;
  HANDLE lookup;
  char lookupBuffer[MAXGETHOSTSTRUCT];
  uint8_t addresses[kMaxAddresses * 4 + 1];
  int lookupDone;
  int connected;
  char localAddress[16];
  char peerName[256];
  PortObject* port;
  int lastError;
  int readable;
  // After a read that would block, this is the deadline after which a read tries recv again
  // without waiting for an FD_READ event.
  uint32_t readableAgain;
  // The host closed the connection: the socket is gone, and every read and
  // write says so until the port is closed, so no wait runs on a dead line.
  int lost;
};

// Every connection of the process shares the one window for socket notices.
WinsockConnection* g_connections;
HWND g_window;
// Counts records from their creation in Connect until they are unlinked. The library and window
// are released only when it reaches zero.
int g_openCount;

// The listed codes mark the connection as dropped (connected = 0) wherever a socket event, a write
// or a read reports them.
bool Fatal(int error) {
  return (error >= 10050 && error <= 10054) || error == 10057 || error == 10058 || error == 10060 || error == 10064 ||
         error == 10065 || error == 10091 || error == 11003;
}

WinsockConnection* BySocket(SOCKET s) {
  for (WinsockConnection* c = g_connections; c; c = c->next)
    if (c->socket == s) return c;
  return nullptr;
}

WinsockConnection* ByPort(PortObject* port) {
  for (WinsockConnection* c = g_connections; c; c = c->next)
    if (c->port == port) return c;
  return nullptr;
}

// The first error wins: a port that already holds an error keeps it.
void MapError(PortObject* port, int error) {
  if (port->error) return;
  port->error = uint32_t(WinsockErrorToId(error));
}

template <class F>
bool Bind(F& slot, const char* name) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_ws.library, name)));
  return slot != nullptr;
}

bool LoadLibraryFor(PortObject* port) {
  if (g_ws.library) return true;
  // Method 1 loads wsock32.dll from the "qbr" folder under the toolbox's service directory. Every
  // other method uses the normal search path.
  char path[400] = "wsock32.dll";
  if (port->settings.connectMethod == 1) {
    ToolboxServiceDir(path, 260);
    AddBackslash(path);
    strcat(path, "qbr\\wsock32.dll");
  }
  g_ws.library = LoadLibraryA(path);
  if (!g_ws.library) return false;
  // Bitwise & rather than && makes every Bind run, so the whole table is attempted. One missing
  // entry point still unloads the library below.
  bool ok = Bind(g_ws.startup, "WSAStartup") & Bind(g_ws.cleanup, "WSACleanup") &
            Bind(g_ws.getLastError, "WSAGetLastError") & Bind(g_ws.socket, "socket") & Bind(g_ws.bind, "bind") &
            Bind(g_ws.connect, "connect") & Bind(g_ws.closesocket, "closesocket") &
            Bind(g_ws.getsockname, "getsockname") & Bind(g_ws.getpeername, "getpeername") &
            Bind(g_ws.inet_ntoa, "inet_ntoa") & Bind(g_ws.inet_addr, "inet_addr") & Bind(g_ws.htons, "htons") &
            Bind(g_ws.recv, "recv") & Bind(g_ws.send, "send") & Bind(g_ws.setsockopt, "setsockopt") &
            Bind(g_ws.asyncGetHostByName, "WSAAsyncGetHostByName") &
            Bind(g_ws.cancelAsyncRequest, "WSACancelAsyncRequest") & Bind(g_ws.asyncSelect, "WSAAsyncSelect");
  if (!Bind(g_ws.gethostbyaddr, "gethostbyaddr") || !ok) {
    FreeLibrary(g_ws.library);
    // Resetting the whole table leaves library null, which the rest of the file reads as "not
    // loaded".
    g_ws = Winsock{};
    return false;
  }
  return true;
}

void FreeWinsock() {
  // While any connection is open the library stays loaded, so Probe and failed opens can call this
  // freely.
  if (g_ws.library && g_openCount == 0) {
    FreeLibrary(g_ws.library);
    g_ws = Winsock{};
  }
}

void OnSocketEvent(WPARAM wParam, LPARAM lParam) {
  WinsockConnection* c = BySocket(SOCKET(wParam));
  if (!c) return;
  // A failed FD_CONNECT arrives through this error path. The connect wait in Connect sees it as
  // lastError, while connected stays 0.
  int error = WSAGETSELECTERROR(lParam);
  if (error) {
    c->lastError = error;
    if (Fatal(error)) c->connected = 0;
    return;
  }
  switch (WSAGETSELECTEVENT(lParam)) {
    case FD_READ: c->readable = 1; break;
    case FD_CONNECT: c->connected = 1; break;
    default: break;
  }
}

void OnLookupDone(WPARAM wParam, LPARAM lParam) {
  for (WinsockConnection* c = g_connections; c; c = c->next) {
    // Every connection whose lookup handle matches is updated.
    if (c->lookup != HANDLE(wParam)) continue;
    int error = WSAGETASYNCERROR(lParam);
    if (error)
      c->lastError = error;
    else
      c->lookupDone = 1;
  }
}

// The autodial monitor hears every two minutes that the line is in use.
void OnTimer(UINT_PTR timer) {
  if (timer != kAutodialTimer) return;
  HWND monitor = FindWindowA("MS_AutodialMonitor", nullptr);
  // The keep-alive is a posted message, 1124, sent only if the monitor window exists when the
  // timer fires.
  if (monitor) PostMessageA(monitor, 1124, 0, 0);
}

LRESULT CALLBACK WinsockHandlerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kSocketEvent: OnSocketEvent(wParam, lParam); return 0;
    case kLookupDone: OnLookupDone(wParam, lParam); return 0;
    case kDestroySelf: DestroyWindow(window); return 0;
    case WM_TIMER: OnTimer(UINT_PTR(wParam)); return 0;
    // Clearing g_window lets EnsureWindow build a new window for the next connection.
    case WM_DESTROY: g_window = nullptr; return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The socket events are posted to the hidden window: they are taken here,
// so a wait sees them whether or not the client pumps its messages.
void TakeEvents() {
  MSG message;
  while (g_window && PeekMessageA(&message, g_window, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

void WaitStep(PortObject* port) {
  // Events are taken both before and after the yield, so a change that arrives during the yield is
  // visible to the caller's loop condition at once.
  TakeEvents();
  PortSendKeepAlive(port);
  WaitYield();
  TakeEvents();
}

bool EnsureWindow() {
  if (g_window) return true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WinsockHandlerProc;
  wc.hInstance = g_commkitInstance ? g_commkitInstance : GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  // A repeat registration fails harmlessly, because the class from the earlier call is still
  // registered.
  RegisterClassA(&wc);
  g_window = CreateWindowA(kClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  return g_window != nullptr;
}

void CloseSocket(WinsockConnection* c, bool abortive) {
  if (c->socket == INVALID_SOCKET) return;
  // An abortive close enables linger with a zero time-out, which resets the connection and drops
  // unsent data. A graceful close disables linger. If the graceful close fails, it is retried as
  // abortive.
  linger l = {u_short(abortive ? 1 : 0), 0};
  g_ws.setsockopt(c->socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  if (g_ws.closesocket(c->socket) != 0 && !abortive) {
    l.l_onoff = 1;
    g_ws.setsockopt(c->socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
    g_ws.closesocket(c->socket);
  }
  // Marking the socket invalid makes a second CloseSocket a no-op and keeps BySocket from matching
  // a dead socket.
  c->socket = INVALID_SOCKET;
}

void Unlink(WinsockConnection* c) {
  for (WinsockConnection** p = &g_connections; *p; p = &(*p)->next) {
    if (*p == c) {
      *p = c->next;
      break;
    }
  }
  // The record is freed here, so callers must not touch it afterwards.
  ZrtMemFree(reinterpret_cast<void**>(&c));
}

bool NewSocket(WinsockConnection* c) {
  c->socket = g_ws.socket(AF_INET, SOCK_STREAM, 0);
  if (c->socket == INVALID_SOCKET) return false;
  sockaddr_in any = {};
  any.sin_family = AF_INET;
  // The socket is bound to any local address and an ephemeral port before connecting.
  return g_ws.bind(c->socket, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
}

int AsyncLookup(PortObject* port, const char* name, uint32_t* addresses, int maximum) {
  WinsockConnection* c = ByPort(port);
  if (!c) return 0;
  uint8_t seconds = port->settings.connectTimeout;
  if (seconds == 0 || seconds >= 255) seconds = kDefaultTimeout;
  c->lookupDone = 0;
  c->lastError = 0;
  c->lookup = g_ws.asyncGetHostByName(g_window, kLookupDone, name, c->lookupBuffer, sizeof c->lookupBuffer);
  if (!c->lookup) {
    c->lastError = g_ws.getLastError();
    return 0;
  }
  // The lookup may take three times the connect time-out. For example, 20 s gives 600 units of 100
  // ms, which is 60 s.
  uint32_t deadline = DeadlineIn(uint32_t(seconds) * 30);
  while (!c->lookupDone && !c->lastError && !TimeoutPassed(deadline)) WaitStep(port);
  if (!c->lookupDone) {
    // Only a lookup that is still pending is cancelled; one that already reported an error needs
    // no cancel.
    if (!c->lastError) g_ws.cancelAsyncRequest(c->lookup);
    c->lookup = nullptr;
    // A time-out and a reported failure both end as 11001. The message naming the host replaces
    // any earlier pending text on the port.
    c->lastError = 11001;
    char format[81], text[400];
    if (ZrtLoadStr(614, format, sizeof format) <= 0) strcpy(format, "Winsock Error: could not resolve %s");
    FormatBounded(text, sizeof text, format, name);
    ZrtMemFree(reinterpret_cast<void**>(&port->pendingErrorText));
    port->pendingErrorText = StrDup(text);
    return 0;
  }
  c->lookup = nullptr;
  const hostent* h = reinterpret_cast<const hostent*>(c->lookupBuffer);
  int count = 0;
  // At most `maximum` four-byte IPv4 addresses are copied from the hostent that Winsock built in
  // lookupBuffer.
  for (char** a = h->h_addr_list; a && *a && count < maximum; ++a) memcpy(&addresses[count++], *a, 4);
  return count;
}

}  // namespace

void WinsockStopAutodialTimer() {
  if (g_window) KillTimer(g_window, kAutodialTimer);
}

char* ZRTAPI WinsockLibraryPath() {
  // Returns null when the library isn't loaded; otherwise a StrDup copy of its full path.
  if (!g_ws.library) return nullptr;
  char path[MAX_PATH] = {};
  if (!GetModuleFileNameA(g_ws.library, path, sizeof path)) return nullptr;
  return StrDup(path);
}
const WinsockHooks kDefaultWinsockHooks = {AsyncLookup};
// A seam for the whole process, replaced by tests.
WinsockHooks g_winsockHooks = kDefaultWinsockHooks;
namespace {

int Connect(PortObject* port) {
  // The record is linked and counted before anything can fail, so every failure path below undoes
  // the same two steps.
  auto* c = static_cast<WinsockConnection*>(ZrtMemAlloc(sizeof(WinsockConnection)));
  if (!c) {
    port->error = kErrOutOfMemory;
    return 0;
  }
  c->socket = INVALID_SOCKET;
  c->port = port;
  c->next = g_connections;
  g_connections = c;
  ++g_openCount;
  if (!EnsureWindow()) {
    port->error = kErrOutOfMemory;
    --g_openCount;
    Unlink(c);
    return 0;
  }
  PortSettings& s = port->settings;
  uint8_t seconds = s.connectTimeout;
  if (seconds == 0 || seconds >= 255) seconds = kDefaultTimeout;
  uint32_t addresses[kMaxAddresses];
  int count = 0;
  int error = 0;
  if (!NewSocket(c)) {
    error = g_ws.getLastError();
  } else if (s.hostAddress[0]) {
    // A literal address takes precedence over the host name. One that inet_addr can't parse leaves
    // count at 0 and ends in error 10014.
    addresses[0] = g_ws.inet_addr(s.hostAddress);
    count = addresses[0] == INADDR_NONE ? 0 : 1;
  } else {
    count = g_winsockHooks.resolve(port, s.hostName, addresses, kMaxAddresses);
    if (!count) error = c->lastError ? c->lastError : 11001;
  }
  for (int i = 0; i < count; ++i) memcpy(c->addresses + 4 * i, &addresses[i], 4);
  c->addresses[4 * count] = 255;

  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = g_ws.htons(s.tcpPort ? s.tcpPort : kDefaultTcpPort);
  // Without a connection, the default result is 10060 if there were addresses and 10014 if there
  // were none.
  if (!error) error = count ? 10060 : 10014;
  for (int i = 0; i < count && c->socket != INVALID_SOCKET; ++i) {
    memcpy(&to.sin_addr, &addresses[i], 4);
    c->connected = 0;
    c->lastError = 0;
    // WSAAsyncSelect makes the socket non-blocking, so connect normally answers with a would-block
    // error and the outcome arrives as an event.
    g_ws.asyncSelect(c->socket, g_window, kSocketEvent, FD_READ | FD_WRITE | FD_CONNECT);
    if (g_ws.connect(c->socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      c->connected = 1;
    } else {
      int now = g_ws.getLastError();
      if (now != kWouldBlock) {
        error = now;
        break;
      }
    }
    // Each address gets the whole connect time-out: 20 s is 200 units of 100 ms.
    uint32_t deadline = DeadlineIn(uint32_t(seconds) * 10);
    while (!c->connected && !c->lastError && !TimeoutPassed(deadline)) WaitStep(port);
    if (c->connected) {
      error = 0;
      break;
    }
    error = c->lastError ? c->lastError : 10060;
    // Any error other than 10060 or 10061 stops the loop. For example, with three addresses, first
    // refused, second timed out and third refused, the result is 10060.
    if (error != 10060 && error != 10061) break;
    // Refused or timed out: the next address, on a fresh socket. Running out
    // of addresses reads as a time-out, whatever the last one said.
    CloseSocket(c, true);
    if (i + 1 == count) error = 10060;
    if (i + 1 < count && !NewSocket(c)) {
      error = g_ws.getLastError();
      break;
    }
  }
  if (error) {
    c->lastError = error;
    MapError(port, error);
    CloseSocket(c, true);
    --g_openCount;
    Unlink(c);
    // The last connection is gone, so the hidden window is destroyed and its class unregistered.
    if (g_openCount == 0 && g_window) {
      SendMessageA(g_window, kDestroySelf, 0, 0);
      UnregisterClassA(kClassName, g_commkitInstance ? g_commkitInstance : GetModuleHandleA(nullptr));
    }
    return 0;
  }
  sockaddr_in local = {};
  int length = sizeof local;
  // The local address text is kept for WinsockGetHostName.
  if (g_ws.getsockname(c->socket, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
    const char* text = g_ws.inet_ntoa(local.sin_addr);
    CopyBounded(c->localAddress, sizeof c->localAddress, text ? text : "");
  }
  return 1;
}

int WinsockOpen(PortObject* port, const char*, int32_t, int32_t, const char*, int32_t, int32_t, int32_t) {
  // Method 2 dials its dial-up entry first, but only while the library is not yet loaded, which is
  // the case for the first connection only.
  if (port->settings.connectMethod == 2 && port->settings.dunEntry[0] && !g_ws.library &&
      !DunDial(port, port->settings.dunEntry)) {
    if (!port->error) port->error = kErrDunFailed;
    DialerAbortTake();
    return 0;
  }
  if (!LoadLibraryFor(port)) {
    // Every exit calls DialerAbortTake. Here its result turns a load failure into a user abort.
    if (!port->error && DialerAbortTake()) port->error = kErrUserAbort;
    if (!port->error) port->error = 594;
    return 0;
  }
  WSADATA data;
  int started = g_ws.startup(MAKEWORD(1, 1), &data);
  if (started) {
    // Each open makes its own WSAStartup, which the matching Close pairs with one WSACleanup.
    port->error = started == 10022 ? 619 : started == 10091 ? 584 : 645;
    FreeWinsock();
    DialerAbortTake();
    return 0;
  }
  // The library must offer version 1.1 or later.
  if (LOBYTE(data.wVersion) < 1 || (LOBYTE(data.wVersion) == 1 && HIBYTE(data.wVersion) < 1)) {
    g_ws.cleanup();
    port->error = 645;
    FreeWinsock();
    DialerAbortTake();
    return 0;
  }
  CopyBounded(port->settings.winsockDescription, sizeof port->settings.winsockDescription, data.szDescription);
  // The dial-up state is noted before connecting. A dial-up connection that appears only
  // afterwards means the system's autodial dialled for this connection.
  bool dialUpBefore = port->settings.connectMethod == 0 && DunHasConnection();
  if (!Connect(port)) {
    g_ws.cleanup();
    FreeWinsock();
    DialerAbortTake();
    return 0;
  }
  // The system's autodial dialled for this connection: keep its monitor
  // from hanging up while the line is in use.
  if (port->settings.connectMethod == 0 && !dialUpBefore && DunHasConnection()) {
    HWND monitor = FindWindowA("MS_AutodialMonitor", nullptr);
    if (monitor && g_window) {
      // The timer fires every 120000 ms, which is two minutes.
      SetTimer(g_window, kAutodialTimer, 120000, nullptr);
      port->dunAutodial = 1;
      DunNoteAutodialMonitor(monitor);
    }
  }
  // The handle is set to 1 only to mark the port open; Close sets it back to -1.
  port->handle = reinterpret_cast<HANDLE>(1);
  DialerAbortTake();
  return 1;
}

void WinsockClose(PortObject* port) {
  WinsockConnection* c = ByPort(port);
  bool graceful = true;
  if (c) {
    // A connection with a recorded error closes abortively. A failed cleanup is reported only
    // after a graceful close, and never overwrites an existing error.
    graceful = c->lastError == 0;
    CloseSocket(c, !graceful);
    --g_openCount;
    Unlink(c);
  }
  if (g_openCount == 0 && g_window) {
    SendMessageA(g_window, kDestroySelf, 0, 0);
    UnregisterClassA(kClassName, g_commkitInstance ? g_commkitInstance : GetModuleHandleA(nullptr));
  }
  if (g_ws.library && g_ws.cleanup() != 0 && graceful) MapError(port, g_ws.getLastError());
  FreeWinsock();
  port->handle = reinterpret_cast<HANDLE>(-1);
}

int WinsockProbe(PortObject* port, int) {
  // The line counts as present if the library loads. A library that was loaded only for the probe
  // is unloaded, provided no connection is open.
  if (g_ws.library) return 1;
  if (!LoadLibraryFor(port)) return 0;
  FreeWinsock();
  return 1;
}

int WinsockSetup(PortObject*, int32_t, int32_t, const char*, int32_t, int32_t, int32_t) { return 1; }

uint16_t WinsockModemStatus(PortObject* port) {
  WinsockConnection* c = ByPort(port);
  // Pending events are taken first, so a drop reported by an event shows up in this status.
  TakeEvents();
  return c && c->connected ? 2 : 0;
}

uint16_t WinsockWrite(PortObject* port, const void* buffer, uint16_t count) {
  WinsockConnection* c = ByPort(port);
  if (!c) {
    port->error = 569;
    return 0;
  }
  if (c->lost) {
    port->error = kErrLostConnection;
    return 0;
  }
  uint16_t sent = 0;
  // The loop sends until everything has gone. A would-block waits one step and tries again; any
  // other error stops it and returns the partial count.
  while (sent < count) {
    int n = g_ws.send(c->socket, static_cast<const char*>(buffer) + sent, count - sent, 0);
    if (n > 0) {
      sent = uint16_t(sent + n);
      continue;
    }
    int error = g_ws.getLastError();
    if (error == kWouldBlock) {
      WaitStep(port);
      continue;
    }
    c->lastError = error;
    MapError(port, error);
    if (Fatal(error)) c->connected = 0;
    break;
  }
  return sent;
}

uint16_t WinsockRead(PortObject* port, void* buffer, uint16_t maximum) {
  WinsockConnection* c = ByPort(port);
  if (!c) {
    port->error = 569;
    return 0;
  }
  if (c->lost) {
    port->error = kErrLostConnection;
    return 0;
  }
  TakeEvents();
  // After a would-block read, recv is tried again 50 units (5 s) later even if no FD_READ arrived,
  // so a missed event can't stall reads.
  if (!c->readable && c->readableAgain && TimeoutPassed(c->readableAgain)) c->readable = 1;
  if (!c->readable) {
    // Nothing is known to be readable, so the read returns 0 without calling recv.
    PortSendKeepAlive(port);
    return 0;
  }
  int n = g_ws.recv(c->socket, static_cast<char*>(buffer), maximum, 0);
  if (n > 0) return uint16_t(n);
  // A recv of zero means the host closed the connection. The socket is closed gracefully and the
  // record is marked lost for good.
  if (n == 0) {
    port->error = kErrLostConnection;
    c->connected = 0;
    c->lost = 1;
    CloseSocket(c, false);
    return 0;
  }
  int error = g_ws.getLastError();
  if (error == kWouldBlock) {
    c->readable = 0;
    c->readableAgain = DeadlineIn(50);
    return 0;
  }
  c->lastError = error;
  MapError(port, error);
  if (Fatal(error)) c->connected = 0;
  return 0;
}

// A TCP line has no break, flow control, detach or purge; these calls do nothing, and Detach
// reports success.
void WinsockBreak(PortObject*) {}
void WinsockSetFlow(PortObject*, int32_t) {}
int WinsockDetach(PortObject*, int) { return 1; }
void WinsockPurge(PortObject*, int) {}

}  // namespace

const PortDriverRow g_winsockDriver = {
    WinsockOpen, WinsockClose, WinsockProbe,   WinsockSetup,  WinsockModemStatus, WinsockWrite,
    WinsockRead, WinsockBreak, WinsockSetFlow, WinsockDetach, WinsockPurge,
};

int ZRTAPI WinsockGetHostName(PortObject* port, char* buffer) {
  WinsockConnection* c = port ? ByPort(port) : nullptr;
  if (!c) {
    if (port) port->error = 569;
    return 0;
  }
  if (!c->localAddress[0] || !buffer) return 0;
  // Copies the dotted local address, up to 15 characters and the terminator, so buffer must hold
  // 16 bytes.
  strcpy(buffer, c->localAddress);
  return 1;
}

int ZRTAPI WinsockErrorId(int id) { return WinsockIdToError(id); }

// Looks up the peer's name, not the local one: the question is whether the
// host we reached is the service's.
int ZRTAPI WinsockPeerIsServiceHost(PortObject* port, char* buffer) {
  WinsockConnection* c = port ? ByPort(port) : nullptr;
  if (!c) {
    if (port) port->error = 569;
    return 0;
  }
  // The peer's name is looked up once with a blocking gethostbyaddr and cached in peerName for
  // later calls.
  if (!c->peerName[0]) {
    sockaddr_in peer = {};
    int length = sizeof peer;
    if (g_ws.getpeername(c->socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
      MapError(port, g_ws.getLastError());
      return 0;
    }
    const hostent* h = g_ws.gethostbyaddr(reinterpret_cast<const char*>(&peer.sin_addr), 4, AF_INET);
    if (!h || !h->h_name) {
      MapError(port, g_ws.getLastError());
      return 0;
    }
    CopyBounded(c->peerName, sizeof c->peerName, h->h_name);
  }
  if (buffer) strcpy(buffer, c->peerName);
  char lower[256];
  // The cached name is lowercased in a copy, and the service domain may appear anywhere in it to
  // count as a match.
  CopyBounded(lower, sizeof lower, c->peerName);
  StrLower1252(lower);
  return strstr(lower, kServiceDomain) != nullptr;
}
