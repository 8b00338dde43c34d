// An idle ConnWaitFor over the winsock line against an idle process (the CPU
// each uses in the same length of time), and the latency from a byte being
// sent by a peer on loopback to the wait seeing it.
// Run through with_fake_modem.sh, with our tapi32.dll and rasapi32.dll beside
// it and WINEDLLOVERRIDES=rasapi32=n, it also measures a 20 s telephony wait
// on a call nobody answers and a 20 s wait on a dial-up dial that never
// completes, each ended by the client's stop:
//   WINEDLLOVERRIDES=rasapi32=n commkit/tests/with_fake_modem.sh 5 commkit_wait_bench.exe
#include <winsock2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "commkit/session/conn_session.h"
#include "fake_client.h"
#include "internal.h"
#include "port/dun.h"
#include "port/port.h"
#include "port/tapi.h"

namespace {

SOCKET g_listener = INVALID_SOCKET, g_peer = INVALID_SOCKET;
HANDLE g_sendNow, g_sent;
LARGE_INTEGER g_sentAt;

DWORD WINAPI Peer(void*) {
  g_peer = accept(g_listener, nullptr, nullptr);
  for (;;) {
    WaitForSingleObject(g_sendNow, INFINITE);
    QueryPerformanceCounter(&g_sentAt);
    if (send(g_peer, "X", 1, 0) != 1) return 1;
    SetEvent(g_sent);
  }
}

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
  return seconds(kernel) + seconds(user);
}

const int kStoppedWaitSeconds = 20;

void WriteText(const std::string& path, const std::string& text) {
  if (FILE* file = fopen(path.c_str(), "wb")) {
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
}

// Runs a wait that only the client's stop ends, which it answers after
// kStoppedWaitSeconds; prints its share of one core against the idle
// process's. False when the wait did not end as stopped, or not in time.
template <typename Wait>
bool StoppedWait(const char* what, FakeClient& client, PortObject* port, double idlePercent, Wait wait) {
  client.stopAtTick = GetTickCount() + kStoppedWaitSeconds * 1000;
  double before = CpuSeconds();
  DWORD start = GetTickCount();
  int result = wait();
  double cpu = CpuSeconds() - before;
  double wall = (GetTickCount() - start) / 1000.0;
  client.stopAtTick = 0;
  if (result != 0 || port->error != kErrUserAbort || wall < kStoppedWaitSeconds - 0.5 ||
      wall > kStoppedWaitSeconds + 5) {
    printf("commkit_wait_bench: the %s did not end by the stop (result %d, error %u, after %.1f s)\n", what, result,
           port->error, wall);
    return false;
  }
  printf("%s of %.0f s: %.2f%% of one core; idle process: %.2f%%; ratio %.1f (goal under 2%%)\n", what, wall,
         100.0 * cpu / wall, idlePercent, idlePercent > 0 ? 100.0 * cpu / wall / idlePercent : 0.0);
  return true;
}

// The telephony and dial-up waits, through the fake modem on COM<n> and our
// stand-in libraries.
bool LineWaits(double idlePercent) {
  const char* com = getenv("COMMKIT_TEST_COM");
  if (!com || atoi(com) <= 0) {
    printf("telephony and dial-up waits: not measured (run through with_fake_modem.sh)\n");
    return true;
  }
  TempDir dir;
  WriteText(dir.File("devices.txt"), "Bench modem|4001|data|COM" + std::to_string(atoi(com)) + "|57600\n");
  SetEnvironmentVariableA("TAPI_STANDIN_DEVICES", dir.File("devices.txt").c_str());
  WriteText(dir.File("book.txt"), "Bench|5550002|Bench modem|bench|secret\n");
  SetEnvironmentVariableA("RAS_STANDIN_BOOK", dir.File("book.txt").c_str());
  SetEnvironmentVariableA("RAS_STANDIN_DIALS", "hold");

  FakeClient client;
  client.lineChoice = 0;
  PortObject* port = PortCreate(client.window);
  // The fake modem never answers this number: the call is left ringing.
  SettingsSetTapiNumber(PortGetSettings(port), "5550002");
  bool good = StoppedWait("telephony wait", client, port, idlePercent,
                          [&] { return int(PortOpen(port, "TELEPHONY", 9600, 8, "None", 0, 0, 0, nullptr)); });
  PortClose(port);
  port->error = 0;
  good = StoppedWait("dial-up wait", client, port, idlePercent, [&] { return DunDial(port, "Bench"); }) && good;
  PortDestroy(port);
  return good;
}

}  // namespace

// Usage: commkit_wait_bench [seconds of the idle wait, 10 unless given]
int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  BpUseToolbox();
  QvxUseToolbox();
  SessionUseToolbox();
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  g_listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(g_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(g_listener, 1);
  int length = sizeof address;
  getsockname(g_listener, reinterpret_cast<sockaddr*>(&address), &length);
  g_sendNow = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  g_sent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CreateThread(nullptr, 0, Peer, nullptr, 0, nullptr);

  ConnSession* s = ConnCreate(nullptr);
  PortSettings& p = s->settings.port;
  CopyBounded(p.portName, sizeof p.portName, "WINSOCK");
  CopyBounded(p.hostAddress, sizeof p.hostAddress, "127.0.0.1");
  p.tcpPort = ntohs(address.sin_port);
  if (!PortOpenWithSettings(static_cast<PortObject*>(s->port), &p, "")) {
    printf("commkit_wait_bench: cannot open the winsock line (%u)\n", static_cast<PortObject*>(s->port)->error);
    return 1;
  }

  const int kSeconds = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 10;
  double before = CpuSeconds();
  Sleep(kSeconds * 1000);
  double idle = CpuSeconds() - before;

  const char* pattern[] = {"never"};
  before = CpuSeconds();
  DWORD start = GetTickCount();
  int16_t got = ConnWaitFor(s, 1, kSeconds * 10, pattern);
  double waiting = CpuSeconds() - before;
  double wall = (GetTickCount() - start) / 1000.0;
  if (!BenchCheck(got == 0 && wall >= kSeconds - 0.5, "the idle wait ended early (%d after %.1f s)", got, wall))
    return BenchExitCode();

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> latencies;
  const char* x[] = {"X"};
  for (int i = 0; i < 20; ++i) {
    SetEvent(g_sendNow);
    int16_t seen = ConnWaitFor(s, 1, 50, x);
    if (BenchPlant() && i == 10) seen = 0;  // a byte the wait missed
    if (!BenchCheck(seen == 1, "byte %d never arrived", i)) return BenchExitCode();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    WaitForSingleObject(g_sent, 1000);
    latencies.push_back(double(now.QuadPart - g_sentAt.QuadPart) * 1000.0 / double(frequency.QuadPart));
    Sleep(30);
  }
  std::sort(latencies.begin(), latencies.end());
  printf("idle ConnWaitFor of %d s: %.2f%% of one core; idle process: %.2f%%; ratio %.1f\n", kSeconds,
         100.0 * waiting / wall, 100.0 * idle / kSeconds, idle > 0 ? waiting / idle : 0.0);
  printf("data to wait returning: median %.2f ms, worst %.2f ms (goal under 20 ms)\n", latencies[latencies.size() / 2],
         latencies.back());
  PortClose(static_cast<PortObject*>(s->port));
  ConnDestroy(s);
  BenchCheck(LineWaits(100.0 * idle / kSeconds), "a line's wait did not end as stopped, or not in time");
  return BenchExitCode();
}
