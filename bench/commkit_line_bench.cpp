// A 1 MB B-protocol download from the stand-in host through the telephony
// line against the same through the plain COM port, the same fake modem
// putting both calls through to the host, in one run; prints each time and
// the ratio (goal: the telephony line within 1.2x of the COM port).
// Run in a directory of its own, through the fake modem, with our tapi32.dll
// and qvxhost.exe beside it (bench/run.sh commkit_line_bench does all this):
//   export FAKE_MODEM_HOST_NUMBER=5557000 FAKE_MODEM_HOST_PORT_FILE=qvxhost.port
//   commkit/tests/with_fake_modem.sh 5 commkit_line_bench.exe [deadline seconds]
// A run that has not finished by its deadline (300 s unless given) fails,
// naming the step it was stuck in.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench_clock.h"
#include "commkit/bp/bp_exports.h"
#include "fake_client.h"
#include "internal.h"
#include "port/port.h"

namespace {

const char kNumber[] = "5557000";
const size_t kFileBytes = 1024 * 1024;
const int kRounds = 2;
const int kDeadlineSeconds = 300;

// Where the run is, for the deadline's message; the host of the call in hand,
// ended with the run.
const char* volatile g_step = "setting up";
const char* volatile g_line = "";
volatile int g_round = 0;
volatile HANDLE g_host = nullptr;

void Step(const char* what) { g_step = what; }

struct Deadline {
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD seconds;
  explicit Deadline(DWORD s) : seconds(s) {
    CloseHandle(CreateThread(nullptr, 0, Watch, this, 0, nullptr));
  }
  ~Deadline() { SetEvent(done); }
  static DWORD WINAPI Watch(void* self) {
    auto* d = static_cast<Deadline*>(self);
    if (WaitForSingleObject(d->done, d->seconds * 1000) != WAIT_TIMEOUT) return 0;
    // Stuck for good: say where, end the host and this process without
    // waiting on anything the stuck thread may hold.
    printf("commkit_line_bench: FAILED: no result within %lu s; stuck in round %d, %s (%s)\n",
           static_cast<unsigned long>(d->seconds), g_round, g_step, g_line);
    if (HANDLE host = g_host) TerminateProcess(host, 1);
    TerminateProcess(GetCurrentProcess(), 3);
    return 0;
  }
};

void WriteText(const char* path, const std::string& text) {
  if (FILE* file = fopen(path, "wb")) {
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
}

// Reads the line until the text has come; false after `seconds` without it.
bool Expect(PortObject* port, const std::string& text, int seconds) {
  std::string got;
  DWORD deadline = GetTickCount() + DWORD(seconds) * 1000;
  while (got.find(text) == std::string::npos) {
    if (int32_t(GetTickCount() - deadline) > 0) {
      printf("commkit_line_bench: \"%s\" never came (got \"%s\")\n", text.c_str(), got.c_str());
      return false;
    }
    uint16_t byte = PortWaitChar(port, 1);
    if (byte != 0xFFFF) got += char(byte);
  }
  return true;
}

bool Say(PortObject* port, const std::string& text) {
  return PortWrite(port, text.data(), uint16_t(text.size())) == text.size();
}

// The stand-in host for one call: it logs on and sends host.dat at "DOWNLOAD".
HANDLE StartHost() {
  DeleteFileA("qvxhost.port");
  WriteText("line.host", "logon ELMER secret\nprompt \"Dravenet>\"\ndownload fromhost.dat host.dat\n");
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string program = self;
  program = program.substr(0, program.find_last_of('\\') + 1) + "qvxhost.exe";
  std::string command = "\"" + program + "\" line.host qvxhost.port qvxhost.log";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    printf("commkit_line_bench: cannot start %s\n", program.c_str());
    return nullptr;
  }
  CloseHandle(process.hThread);
  for (int i = 0; i < 200 && GetFileAttributesA("qvxhost.port") == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  return process.hProcess;
}

// One download through the line named (a COM port, which the bench dials
// itself, or the telephony line); its seconds, or a negative number.
double Download(const std::string& lineName) {
  g_line = lineName.c_str();
  Step("starting the host");
  HANDLE host = StartHost();
  if (!host) return -1;
  g_host = host;
  DeleteFileA("fromhost.dat");
  FakeClient client;
  client.lineChoice = 0;
  PortObject* port = PortCreate(client.window);
  bool telephony = lineName == "TELEPHONY";
  if (telephony) SettingsSetTapiNumber(PortGetSettings(port), kNumber);
  double seconds = -1;
  Step(telephony ? "dialling the telephony call (PortOpen)" : "opening the COM port");
  if (!PortOpen(port, lineName.c_str(), 57600, 8, "None", 0, 0, 0, nullptr)) {
    printf("commkit_line_bench: %s does not open (error %u)\n", lineName.c_str(), port->error);
  } else {
    Step("logging on to the host");
    bool ok = telephony || (Say(port, std::string("ATDT") + kNumber + "\r") && Expect(port, "CONNECT", 20));
    ok = ok && Expect(port, "Host Name:", 20) && Say(port, "DVN\r") && Expect(port, "User ID:", 20) &&
         Say(port, "ELMER\r") && Expect(port, "Password:", 20) && Say(port, "secret\r") &&
         Expect(port, "Dravenet>", 20);
    double start = Now();
    ok = ok && Say(port, "DOWNLOAD\r") && Expect(port, "\x10"
                                                        "B",
                                                  20);
    if (ok) {
      Step("the B-protocol download");
      BpTransfer* transfer = BpTransferCreate(client.window, 1, port);
      ok = transfer && BpTransferRun(transfer) == 1;
      BpTransferFree(transfer);
      double elapsed = Now() - start;
      std::string received = ok ? ReadWholeFile("fromhost.dat") : std::string();
      if (BenchPlant() && !received.empty()) received[received.size() / 2] ^= 1;  // a byte flipped on the way
      if (BenchCheck(ok && received == ReadWholeFile("host.dat"), "the download through %s failed or differs",
                     lineName.c_str()))
        seconds = elapsed;
    }
    Step("hanging up");
    if (!telephony) {
      // A modem's escape wants a pause on either side.
      Sleep(300);
      Say(port, "+++");
      Expect(port, "OK", 10);
      Say(port, "ATH\r");
      Expect(port, "OK", 10);
    }
    PortClose(port);
  }
  PortDestroy(port);
  // The host ends when the call is dropped.
  Step("waiting for the host to end");
  if (WaitForSingleObject(host, 30000) != WAIT_OBJECT_0) TerminateProcess(host, 1);
  g_host = nullptr;
  CloseHandle(host);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const int deadline = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : kDeadlineSeconds;
  Deadline watch{DWORD(deadline)};
  BpUseToolbox();
  const char* com = getenv("COMMKIT_TEST_COM");
  const char* number = getenv("FAKE_MODEM_HOST_NUMBER");
  if (!com || atoi(com) <= 0 || !number || std::string(number) != kNumber) {
    printf("commkit_line_bench: run through with_fake_modem.sh with FAKE_MODEM_HOST_NUMBER=%s\n", kNumber);
    return 1;
  }
  std::string devices = "Bench modem|4001|data|COM" + std::to_string(atoi(com)) + "|57600\n";
  WriteText("devices.txt", devices);
  char here[MAX_PATH];
  GetCurrentDirectoryA(sizeof(here), here);
  SetEnvironmentVariableA("TAPI_STANDIN_DEVICES", (std::string(here) + "\\devices.txt").c_str());
  std::string file(kFileBytes, '\0');
  uint32_t state = 4711;
  for (char& c : file) {
    state = state * 1103515245u + 12345u;
    c = char(state >> 16);
  }
  WriteText("host.dat", file);

  std::string comName = "COM" + std::to_string(atoi(com));
  std::vector<double> plain, line;
  // Alternating, so a slower spell of the machine falls on both.
  for (int round = 0; round < kRounds; ++round) {
    g_round = round + 1;
    double a = Download(comName), b = Download("TELEPHONY");
    if (a < 0 || b < 0) {
      printf("commkit_line_bench: FAILED in round %d\n", round + 1);
      return BenchExitCode();
    }
    plain.push_back(a);
    line.push_back(b);
    printf("round %d: COM port %.2f s, telephony line %.2f s\n", round + 1, a, b);
  }
  double bestPlain = *std::min_element(plain.begin(), plain.end());
  double bestLine = *std::min_element(line.begin(), line.end());
  printf("1 MB B-protocol download, best of %d: COM port %.2f s (%.0f KB/s), telephony line %.2f s (%.0f KB/s); "
         "ratio %.2f (goal within 1.2)\n",
         kRounds, bestPlain, kFileBytes / 1024.0 / bestPlain, bestLine, kFileBytes / 1024.0 / bestLine,
         bestLine / bestPlain);
  return 0;
}
