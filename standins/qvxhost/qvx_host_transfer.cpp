// The host's side of the B-protocol transfers it starts at its prompt: a
// download sends the named file after the client acknowledges the request;
// an upload keeps the client's data until its "TC".
#include <algorithm>
#include <fstream>
#include <iterator>

#include "commkit/bp/bp_engine.h"
#include "standins/qvxhost/qvx_host.h"

void QvxHost::StartTransfer(char direction) {
  BpDestroy(e_);
  e_ = BpCreate();
  BpInit(e_, nullptr, 1, port_);  // half duplex: the client's packets acknowledge ours
  outbox_.clear();
  transferData_.clear();
  direction_ = direction;
  dataQueued_ = false;
  phase_ = Phase::kTransfer;
  std::string request = std::string("T") + direction + "B" + (direction == 'D' ? downloadName_ : uploadName_);
  outbox_.push_back(std::vector<uint8_t>(request.begin(), request.end()));
  log.push_back(std::string(direction == 'D' ? "download " : "upload ") +
                (direction == 'D' ? downloadName_ : uploadName_));
}

void QvxHost::TransferByte(uint8_t c) {
  if (!e_ || !BpFeed(e_, c)) return;
  uint16_t length = 0;
  uint8_t* p = nullptr;
  while (e_ && BpTakePacket(e_, 1, &length, &p)) {
    if (e_->outstanding) {
      // Shared sequence numbers: a packet from the client acknowledges ours.
      const BpSlot& newest = e_->send[(e_->sendNext + kBpSlots - 1) % kBpSlots];
      BpState saved = e_->state;
      e_->state = BpState::AfterDle;
      BpFeed(e_, '0' + newest.seq);
      e_->state = saved;
    }
    std::string packet(reinterpret_cast<const char*>(p), length);
    BpPutBuffer(e_, p);
    if (packet.rfind("N", 0) == 0 && direction_ == 'U') {
      transferData_.insert(transferData_.end(), packet.begin() + 1, packet.end());
    } else if (packet == "TC" && direction_ == 'U') {
      std::ofstream out(uploadFile_, std::ios::binary);
      out.write(reinterpret_cast<const char*>(transferData_.data()), std::streamsize(transferData_.size()));
      return EndTransfer("uploaded " + std::to_string(transferData_.size()));
    } else if (packet.rfind("F", 0) == 0) {
      return EndTransfer("failure " + packet.substr(1));
    } else if (packet.rfind("Tr", 0) == 0) {
      // No partial file of ours is ever kept: the client starts over.
      static const char kStartOver[] = "Tf";
      outbox_.emplace_front(kStartOver, kStartOver + 2);
    }
  }
}

void QvxHost::TransferTick() {
  if (!e_) return;
  BpCheckAckTimer(e_);
  if (direction_ == 'D' && !dataQueued_ && !e_->outstanding && outbox_.empty()) {
    dataQueued_ = true;
    std::ifstream in(downloadFile_, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t piece = std::max<size_t>(e_->packetSize, 2) - 1;
    for (size_t at = 0; at < file.size(); at += piece) {
      std::vector<uint8_t> p{'N'};
      p.insert(p.end(), file.begin() + long(at), file.begin() + long(std::min(file.size(), at + piece)));
      outbox_.push_back(std::move(p));
    }
    outbox_.push_back({'T', 'C'});
    transferData_ = std::move(file);
  }
  while (!outbox_.empty() && BpSendPacket(e_, outbox_.front().data(), unsigned(outbox_.front().size())))
    outbox_.pop_front();
  if (direction_ == 'D' && dataQueued_ && outbox_.empty() && !e_->outstanding)
    EndTransfer("downloaded " + std::to_string(transferData_.size()));
}

void QvxHost::EndTransfer(const std::string& entry) {
  log.push_back(entry);
  direction_ = 0;
  transferData_.clear();
  BpDestroy(e_);
  e_ = nullptr;
  Prompt("\r\n" + prompt_, Phase::kPrompt);
}
