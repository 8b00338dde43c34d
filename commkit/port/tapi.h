// The telephony modem line (port index 8): the binding of the telephony
// library, dialling, waiting and hanging up, and the toolbox's exports.
#pragma once
#include "port.h"

#pragma pack(push, 1)
// One data-modem line of TapiDataModems.
struct TapiModemRow {
  uint32_t deviceIndex;
  uint32_t permanentLineId;
  uint32_t apiVersion;
  char name[256];
};
// A count followed by that many rows, in one ZrtMemAlloc block.
struct TapiModemList {
  uint32_t count;
  TapiModemRow rows[1];
};
#pragma pack(pop)
static_assert(sizeof(TapiModemRow) == 268);

// Notices of the telephony line: a status text (lParam), and the choice of a
// line (lParam: a NoticeBlock {list, unused, answer in the low 16 bits, port};
// the client answers with the row's index, negative to refuse).
constexpr UINT kNoticeTapiStatus = 528;
constexpr UINT kNoticeTapiChooseLine = 529;

// Each port holds a use of the library; the last one frees it.
void TapiUseAdd();
void TapiUseDrop();
// lineInitialize for the port; fails without a device.
int TapiLineAppStart(PortObject* port);
// Places the call for the serial driver's open; the port's handle becomes
// the call's communications handle.
int TapiDial(PortObject* port);
// Waits while the call is pending, keeping the client informed and asking
// it whether to stop.
void TapiWait(PortObject* port, int seconds);
// Ends the call, closes the line and shuts the line application down.
void TapiHangUp(PortObject* port);
// At least one data-modem line is there (the probe of index 8).
int TapiHasDataModem(PortObject* port);
