// The client-forwarded line: every operation goes to the client window as a
// notice, and the client performs it on a line of its own.
#include "port.h"

#include <string.h>

namespace {
// SendMessageA is synchronous, so the client's handler has finished before this returns. The
// handler reads the block and writes its answer into block.value, which becomes the operation's
// result. The block lives on this stack frame, so it is valid only for the length of the call.
uint32_t Forward(PortObject* port, UINT code, uintptr_t argument, uint32_t value) {
  NoticeBlock block = {0, argument, value, port};
  SendMessageA(port->client, WM_USER, code, LPARAM(&block));
  return block.value;
}

// The settings record as the call would leave it, for the client to read.
void FillSettings(PortObject* port, PortSettings& copy, const char* name, int32_t speed, int32_t dataBits,
                  const char* parity, int32_t stopBits, int32_t flow, int32_t carrier) {
  // The copy starts from the port's stored settings, so fields this call doesn't carry pass
  // through unchanged. A null name keeps the stored port name; Setup passes null.
  copy = port->settings;
  if (name) CopyBounded(copy.portName, sizeof copy.portName, name);
  CopyBounded(copy.parityName, sizeof copy.parityName, parity);
  copy.speed = speed;
  copy.dataBits = dataBits;
  copy.stopBits = stopBits;
  copy.flowControl = flow;
  copy.carrierDetect = carrier;
}

int ForwardedOpen(PortObject* port, const char* name, int32_t speed, int32_t dataBits, const char* parity,
                  int32_t stopBits, int32_t flow, int32_t carrier) {
  PortSettings copy;
  FillSettings(port, copy, name, speed, dataBits, parity, stopBits, flow, carrier);
  // The client gets a pointer to the copy. The open counts only if its answer is nonzero and it
  // set no port error while handling the notice.
  uint32_t answer = Forward(port, kNoticeFwdOpen, uintptr_t(&copy), 0);
  if (answer && !port->error) {
    // The line is the client's; any value other than "closed" marks it open.
    if (port->handle == INVALID_HANDLE_VALUE) port->handle = reinterpret_cast<HANDLE>(1);
    return 1;
  }
  // A refusal that left no reason is reported as an invalid port name.
  if (!port->error) port->error = kErrInvalidPortName;
  return 0;
}

void ForwardedClose(PortObject* port) { Forward(port, kNoticeFwdClose, 0, 0); }

int ForwardedProbe(PortObject* port, int index) {
  if (!port) return 0;
  // A null port answers "absent" without asking any client, since there is no window to send to.
  return Forward(port, kNoticeFwdProbe, uint32_t(index), 0) != 0;
}

int ForwardedSetup(PortObject* port, int32_t speed, int32_t dataBits, const char* parity, int32_t stopBits,
                   int32_t flow, int32_t carrier) {
  PortSettings copy;
  FillSettings(port, copy, nullptr, speed, dataBits, parity, stopBits, flow, carrier);
  return Forward(port, kNoticeFwdSetup, uintptr_t(&copy), 0) != 0;
}

uint16_t ForwardedModemStatus(PortObject* port) { return uint16_t(Forward(port, kNoticeFwdModemStatus, 0, 0)); }

uint16_t ForwardedWrite(PortObject* port, const void* buffer, uint16_t count) {
  // The answer is cut to 16 bits and then capped at count, so a client can never report more than
  // was asked. For example, with count 10, an answer of 12 gives 10 and an answer of 0x10005 gives
  // 5.
  uint32_t written = uint16_t(Forward(port, kNoticeFwdWrite, uintptr_t(buffer), count));
  return uint16_t(written > count ? count : written);
}

uint16_t ForwardedRead(PortObject* port, void* buffer, uint16_t maximum) {
  // The byte count comes back in the high 16 bits of the answer, and the low half is ignored. For
  // example, an answer of 0x00200000 gives 32, capped at maximum.
  uint32_t answer = Forward(port, kNoticeFwdRead, uintptr_t(buffer), maximum);
  uint32_t got = answer >> 16;
  return uint16_t(got > maximum ? maximum : got);
}

void ForwardedBreak(PortObject* port) { Forward(port, kNoticeFwdBreak, 0, 0); }

void ForwardedSetFlow(PortObject* port, int32_t flow) { Forward(port, kNoticeFwdFlow, uint32_t(flow), 0); }

int ForwardedDetach(PortObject* port, int mode) { return Forward(port, kNoticeFwdDetach, uint32_t(mode), 1) != 0; }

// Unlike Detach, the mode travels in the value field and the argument is zero, so the client must
// read it from there.
void ForwardedPurge(PortObject* port, int mode) { Forward(port, kNoticeFwdPurge, 0, uint32_t(mode)); }
}  // namespace

// The entries follow the PortDriverRow field order (open, close, probe, setup, modem status,
// write, read, break, flow, detach, purge), the same order as the other drivers' rows.
const PortDriverRow g_forwardedDriver = {
    ForwardedOpen, ForwardedClose, ForwardedProbe,   ForwardedSetup,  ForwardedModemStatus, ForwardedWrite,
    ForwardedRead, ForwardedBreak, ForwardedSetFlow, ForwardedDetach, ForwardedPurge,
};
