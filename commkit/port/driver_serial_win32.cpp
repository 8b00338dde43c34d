// Serial lines COM1 to COM8 through the Win32 communications functions; the
// same row drives a line whose handle telephony or dial-up networking gave us.
#include "port.h"
#include "tapi.h"

#include <stdio.h>

namespace {
// The size requested for both the input and the output queue of a line this row opens itself.
constexpr DWORD kQueueSize = 4096;

bool HasExternalHandle(const PortObject* port) {
  return port->externalCommHandle != INVALID_HANDLE_VALUE && port->externalCommHandle != nullptr;
}

// Lines that came from telephony or an outside handle are opened overlapped.
bool Overlapped(const PortObject* port) {
  // Such lines go through OverlappedTransfer, and every other line uses plain blocking ReadFile
  // and WriteFile.
  return port->settings.portIndex == kPortIndexTelephony || HasExternalHandle(port);
}

// Windows says "access denied" for a line that another holds; some systems
// report the same as a sharing violation.
bool InUse(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

// The index is zero-based: 0 gives "\\.\COM1" and 7 gives "\\.\COM8".
void DeviceName(int index, char* name, size_t size) { FormatBounded(name, size, "\\\\.\\COM%d", index + 1); }

// Flow 1 is XON/XOFF both ways, 2 is CTS output handshaking and 3 is both. 0 or any other value
// turns all three off.
void ApplyFlow(DCB& dcb, int32_t flow) {
  bool xonXoff = flow == 1 || flow == 3;
  bool cts = flow == 2 || flow == 3;
  dcb.fOutX = xonXoff;
  dcb.fInX = xonXoff;
  dcb.fOutxCtsFlow = cts;
}

int SerialSetup(PortObject* port, int32_t speed, int32_t dataBits, const char*, int32_t stopBits, int32_t flow,
                int32_t) {
  // A handle from outside keeps the settings its owner gave it; this reports success without
  // touching the line.
  if (HasExternalHandle(port)) return 1;
  HANDLE line = port->handle;
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(line, &dcb)) return 0;
  SetupComm(line, kQueueSize, kQueueSize);
  dcb.BaudRate = DWORD(speed);
  dcb.ByteSize = BYTE(dataBits);
  // The parity text is ignored and the stored index is cast straight into DCB.Parity, so that
  // index must already be the Win32 parity code.
  dcb.Parity = BYTE(port->settings.parityIndex);
  dcb.StopBits = BYTE(stopBits);
  ApplyFlow(dcb, flow);
  // XON and XOFF are the usual DC1 and DC3 characters. The two limits are byte counts measured
  // against the 4096-byte input queue requested above.
  dcb.XonChar = 17;
  dcb.XoffChar = 19;
  dcb.XonLim = 1024;
  dcb.XoffLim = 3072;
  return SetCommState(line, &dcb) ? 1 : 0;
}

// With the interval at MAXDWORD and both read totals at zero, ReadFile returns at once with
// whatever is buffered, possibly nothing. With writesToo, a write gives up after 5000 ms and
// reports what got out.
void ReadReturnsAtOnce(HANDLE line, bool writesToo) {
  COMMTIMEOUTS timeouts = {};
  GetCommTimeouts(line, &timeouts);
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  if (writesToo) {
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 5000;
  }
  SetCommTimeouts(line, &timeouts);
}

int SerialOpen(PortObject* port, const char*, int32_t speed, int32_t dataBits, const char* parity, int32_t stopBits,
               int32_t flow, int32_t carrier) {
  int index = port->settings.portIndex;
  // An external handle is reused and a telephony line is dialled. Both then share the tail below,
  // which sets only the read time-outs and applies the settings.
  if (HasExternalHandle(port)) {
    port->handle = port->externalCommHandle;
  } else if (index == kPortIndexTelephony) {
    if (!TapiDial(port)) {
      // The error is chosen before TapiHangUp and stored after it. Whatever the hang-up does, the
      // port ends with either a user abort or a telephony error.
      uint32_t error = port->tapiUserAbort ? kErrUserAbort : kErrTapi;
      TapiHangUp(port);
      port->error = error;
      return 0;
    }
  } else {
    char name[16];
    DeviceName(index, name, sizeof name);
    HANDLE line =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (line == INVALID_HANDLE_VALUE) {
      // A line held elsewhere reports "in use"; any other open failure reports an invalid port
      // name.
      port->error = InUse(GetLastError()) ? kErrPortInUse : kErrInvalidPortName;
      return 0;
    }
    port->handle = line;
    ReadReturnsAtOnce(line, true);
    // On a setup failure the handle is closed and marked closed, so later calls don't use a
    // half-configured line.
    if (!SerialSetup(port, speed, dataBits, parity, stopBits, flow, carrier)) {
      CloseHandle(line);
      port->handle = INVALID_HANDLE_VALUE;
      port->error = kErrInvalidPortName;
      return 0;
    }
    return 1;
  }
  ReadReturnsAtOnce(port->handle, false);
  return SerialSetup(port, speed, dataBits, parity, stopBits, flow, carrier);
}

void SerialClose(PortObject* port) {
  // An outside handle stays open for its owner, and a telephony line is hung up instead of purged
  // and closed.
  if (HasExternalHandle(port)) return;
  if (port->settings.portIndex == kPortIndexTelephony) {
    TapiHangUp(port);
    return;
  }
  HANDLE line = port->handle;
  // Pending I/O is aborted and DTR and RTS are dropped before the close, so the device sees the
  // line go idle.
  PurgeComm(line, PURGE_TXCLEAR | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_RXABORT);
  EscapeCommFunction(line, CLRDTR);
  EscapeCommFunction(line, CLRRTS);
  EscapeCommFunction(line, RESETDEV);
  CloseHandle(line);
}

int SerialProbe(PortObject* port, int index) {
  // Only indices 0 to 7 (COM1 to COM8) are tried. A successful exclusive open is closed at once,
  // and a line that someone else holds still counts as present.
  if (index >= 0 && index < 8) {
    char name[16];
    DeviceName(index, name, sizeof name);
    HANDLE line =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (line != INVALID_HANDLE_VALUE) {
      CloseHandle(line);
      return 1;
    }
    return InUse(GetLastError());
  }
  // The telephony slot is present only with a port that has an outside handle or a data modem; a
  // null port gives 0.
  if (index == kPortIndexTelephony) return port && (HasExternalHandle(port) || TapiHasDataModem(port));
  return 0;
}

uint16_t SerialModemStatus(PortObject* port) {
  DWORD status = 0;
  if (!GetCommModemStatus(port->handle, &status)) return 0;
  // Only carrier detect is reported, as bit value 2; the winsock row returns the same 2 while
  // connected.
  return (status & MS_RLSD_ON) ? 2 : 0;
}

void ClearDeviceError(HANDLE line) {
  DWORD errors = 0;
  COMSTAT state;
  ClearCommError(line, &errors, &state);
}

// Each call makes its own event and waits on it with GetOverlappedResult(TRUE). The call therefore
// blocks until the transfer ends, within the line's time-outs.
uint16_t OverlappedTransfer(PortObject* port, void* buffer, uint16_t count, bool writing) {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!overlapped.hEvent) return 0;
  DWORD moved = 0;
  BOOL done = writing ? WriteFile(port->handle, buffer, count, &moved, &overlapped)
                      : ReadFile(port->handle, buffer, count, &moved, &overlapped);
  if (!done) {
    if (GetLastError() == ERROR_IO_PENDING) {
      if (!GetOverlappedResult(port->handle, &overlapped, &moved, TRUE)) {
        ClearDeviceError(port->handle);
        port->error = writing ? kErrSending : kErrReceiving;
      }
    } else {
      ClearDeviceError(port->handle);
      // A read that fails at once after moving nothing counts as "no data", not as an error. A
      // failed write always sets the sending error.
      if (writing || moved) port->error = writing ? kErrSending : kErrReceiving;
    }
  }
  CloseHandle(overlapped.hEvent);
  return uint16_t(moved);
}

uint16_t SerialWrite(PortObject* port, const void* buffer, uint16_t count) {
  if (Overlapped(port)) return OverlappedTransfer(port, const_cast<void*>(buffer), count, true);
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  uint16_t written = 0;
  while (written < count) {
    DWORD put = 0;
    // The loop writes the remainder until everything has gone. A failure whose only cause is
    // CE_TXFULL is taken as a full queue and retried after a yield; any other cause stops with a
    // sending error.
    if (!WriteFile(port->handle, bytes + written, count - written, &put, nullptr)) {
      DWORD errors = 0;
      COMSTAT state;
      ClearCommError(port->handle, &errors, &state);
      if (errors != CE_TXFULL) {
        port->error = kErrSending;
        return uint16_t(written + put);
      }
    }
    if (put == 0 && written < count && port->error == 0) {
      // The line took nothing within its write time-out: a stuck line must
      // not hold the caller for ever.
      DWORD errors = 0;
      COMSTAT state;
      // Nothing went out and the output queue is empty, so the line is not accepting data. If
      // bytes are still queued, the line is draining and the loop waits again.
      if (ClearCommError(port->handle, &errors, &state) && state.cbOutQue == 0) {
        port->error = kErrSending;
        return written;
      }
    }
    // For example, with count 100, if the first pass puts 60, written becomes 60, the loop yields
    // and the next pass offers the remaining 40.
    written = uint16_t(written + put);
    // The keep-alive runs on every pass, so a long write doesn't starve it.
    PortSendKeepAlive(port);
    if (written < count) WaitYield();
  }
  return written;
}

uint16_t SerialRead(PortObject* port, void* buffer, uint16_t maximum) {
  uint16_t got;
  if (Overlapped(port)) {
    got = OverlappedTransfer(port, buffer, maximum, false);
  } else {
    DWORD read = 0;
    if (!ReadFile(port->handle, buffer, maximum, &read, nullptr)) {
      ClearDeviceError(port->handle);
      // As with overlapped reads, a failure that returned no bytes is just an empty read.
      if (read) port->error = kErrReceiving;
    }
    got = uint16_t(read);
  }
  PortSendKeepAlive(port);
  return got;
}

void SerialBreak(PortObject* port) {
  SetCommBreak(port->handle);
  // While the break is held, the loop keeps the keep-alive going and yields the core. It never
  // sleeps in one piece.
  uint32_t deadline = TimeoutStart(5);
  while (!TimeoutPassed(deadline)) {
    PortSendKeepAlive(port);
    WaitYield();
  }
  ClearCommBreak(port->handle);
}

void SerialSetFlow(PortObject* port, int32_t flow) {
  // A closed line is left alone. Unlike Setup, this doesn't skip lines with an outside handle.
  if (port->handle == INVALID_HANDLE_VALUE) return;
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port->handle, &dcb)) return;
  ApplyFlow(dcb, flow);
  SetCommState(port->handle, &dcb);
}

int SerialDetach(PortObject*, int) { return 1; }

void SerialPurge(PortObject* port, int mode) {
  // Bit 1 of mode clears output, bit 2 clears input, and 3 clears both.
  if (mode & 1) PurgeComm(port->handle, PURGE_TXCLEAR);
  if (mode & 2) PurgeComm(port->handle, PURGE_RXCLEAR);
}
}  // namespace

const PortDriverRow g_serialDriver = {
    SerialOpen, SerialClose, SerialProbe,   SerialSetup,  SerialModemStatus, SerialWrite,
    SerialRead, SerialBreak, SerialSetFlow, SerialDetach, SerialPurge,
};
