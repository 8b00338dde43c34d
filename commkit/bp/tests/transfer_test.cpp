/*
 * Tests the file transfer and the plain receiver over a simulated line, with the test playing the
 * host. DownloadScript and UploadScript hook a HostPeer's packet callbacks and fill its outbox
 * with the host's packets. TransferFixture creates a BpTransfer inside a fresh per-test directory,
 * which it also makes the current directory, and tallies the client's notices. Run strips the DLE
 * "B" lead-in before BpTransferRun. A second transfer in one test must go through NewLine, which
 * frees the old transfer before replacing the line and host. ReceiverFixture drives a BpReceiver
 * the same way and collects its data from notice 1038.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "commkit/bp/bp_check.h"
#include "commkit/bp/bp_transfer.h"
#include "commkit/bp/tests/sim_line.h"

namespace fs = std::filesystem;

namespace {

// The string's length is used, so embedded NULs are copied too, as the info packet built in Turn
// needs.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that is missing or unreadable yields an empty vector, because the stream fails and the
  // iterator range is empty. The extra parentheses keep this from parsing as a function
  // declaration.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const std::vector<uint8_t>& data) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::vector<uint8_t> RandomData(size_t n, unsigned seed) {
  // The seed is fixed per test, so the content is reproducible. Each byte is the low 8 bits of one
  // generator draw.
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// The host's side of a download: the request, then the file from the start
// once the request is acknowledged, or from where a resume request says
// (starting over with "Tf" when the check of the partial file disagrees).
struct DownloadScript {
  HostPeer& host;
  std::vector<uint8_t> file;
  size_t stopAfter = SIZE_MAX;  // the line dies after this many bytes
  // decided is set once Turn has queued its answer, so the answer is queued only once. failureSeen
  // stops Turn altogether after an "F" packet.
  bool decided = false, sendInfo = true, mismatch = false, failureSeen = false;
  // -1 means no "Tr" has arrived. Otherwise it holds the size and check parsed from the resume
  // request.
  long resumeSize = -1;
  unsigned resumeCheck = 0;
  std::vector<uint8_t> failure;
  SimEnd* clientEnd = nullptr;

  DownloadScript(HostPeer& h, std::vector<uint8_t> f, const std::string& request) : host(h), file(std::move(f)) {
    // "Tr" is followed by a decimal size and check, read from just past the two letters. An "F"
    // packet is kept whole, so tests can look at its second byte.
    host.onPacket = [this](const uint8_t* p, size_t n) {
      std::string s(reinterpret_cast<const char*>(p), n);
      if (s.rfind("Tr", 0) == 0) {
        std::sscanf(s.c_str() + 2, "%ld %u", &resumeSize, &resumeCheck);
      } else if (s.rfind("F", 0) == 0) {
        failure.assign(p, p + n);
        failureSeen = true;
      }
    };
    // Turn runs before every send by the host, so the decision waits for the client's reply to the
    // request.
    host.beforeSend = [this] { Turn(); };
    host.outbox.push_back(Bytes(request));
  }
  void Turn() {
    // With a resume request, the check of the first resumeSize bytes is recomputed with the
    // engine's method. A match resumes there, and otherwise "Tf" is queued and the file goes out
    // from 0. Without one, Turn waits until the request has left the outbox and is no longer
    // outstanding.
    if (decided || failureSeen) return;
    size_t from = 0;
    if (resumeSize >= 0) {
      uint8_t m = host.e->method;
      bool fits = size_t(resumeSize) <= file.size();
      // A claimed size larger than the file gets no check at all; fits is false, so it is treated
      // as a mismatch.
      uint16_t check = fits ? BpCheckBlock(m, BpCheckInitial(m), file.data(), size_t(resumeSize)) : 0;
      if (fits && check == resumeCheck) {
        from = size_t(resumeSize);
      } else {
        mismatch = true;
        host.outbox.push_back(Bytes("Tf"));
      }
    } else if (host.e->outstanding || !host.outbox.empty()) {
      return;  // the request is not answered yet
    }
    decided = true;
    if (sendInfo) {
      // The info packet is "TI", 'x', "notes", a NUL, then the size in decimal; for 3000 bytes,
      // "TIxnotes\0" followed by "3000".
      std::string info = "TI";
      info.push_back('x');
      info += "notes";
      info.push_back('\0');
      info += std::to_string(file.size());
      host.outbox.push_back(Bytes(info));
    }
    // One byte of each data packet is the 'N', so a packet size of 1025 would carry 1024 file
    // bytes.
    size_t piece = host.e->packetSize - 1;
    for (size_t at = from; at < file.size() && at < stopAfter; at += piece) {
      std::vector<uint8_t> p{'N'};
      // The smallest of a full piece, the rest of the file and the rest before stopAfter. The last
      // packet may be short, and a stopped send ends exactly at stopAfter.
      size_t n = std::min({piece, file.size() - at, stopAfter - at});
      p.insert(p.end(), file.begin() + long(at), file.begin() + long(at + n));
      host.outbox.push_back(std::move(p));
    }
    // Only a complete send ends with "TC". A stopped one leaves the client waiting until the line
    // dies.
    if (stopAfter == SIZE_MAX) host.outbox.push_back(Bytes("TC"));
  }
};

struct TransferFixture : ::testing::Test {
  fs::path dir, oldCwd;
  std::unique_ptr<SimLine> line;
  std::unique_ptr<HostPeer> host;
  SimClient client;
  BpTransfer* t = nullptr;
  // Called after the handler has recorded the notice; with none set, the handler answers 0.
  std::function<intptr_t(unsigned, intptr_t)> answers;  // the client's own answers
  long received = 0, sent = 0;
  std::vector<intptr_t> directions;
  std::vector<std::string> failures;  // texts of notice 1027

  void SetUp() override {
    // Restored in TearDown. Making dir/down current puts downloads there, and the tests' relative
    // paths name files in it.
    oldCwd = fs::current_path();
    dir = fs::temp_directory_path() /
          ("bp_transfer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir / "down");
    fs::current_path(dir / "down");  // the download directory
    // 1030 and 1031 add their lParam to received and sent. 1033 records its lParam in directions.
    // A non-null 1027 is read as failure text.
    client.handler = [this](unsigned code, intptr_t lParam) -> intptr_t {
      if (code == 1030) received += lParam;
      if (code == 1031) sent += lParam;
      if (code == 1033) directions.push_back(lParam);
      if (code == 1027 && lParam) failures.push_back(reinterpret_cast<const char*>(lParam));
      return answers ? answers(code, lParam) : 0;
    };
    NewLine();
  }
  void TearDown() override {
    // The transfer is freed before the host and before the line is uninstalled.
    BpTransferFree(t);
    host.reset();
    SimInstall(nullptr);
    fs::current_path(oldCwd);
    fs::remove_all(dir);
  }
  void NewLine() {
    // The old transfer and host are freed before the line they point into is replaced. End 0 is
    // the client's, end 1 the host's.
    BpTransferFree(t);
    host.reset();
    line = std::make_unique<SimLine>();
    SimInstall(line.get());
    host = std::make_unique<HostPeer>(&line->end[1]);
    host->fullDuplex = false;
    t = BpTransferCreate(&client, 1, &line->end[0]);
    ASSERT_NE(t, nullptr);
    // Counts restart, so a second transfer is judged on its own notices.
    received = sent = 0;
    directions.clear();
    failures.clear();
  }
  // The terminal side recognises DLE "B" before it hands over to the transfer.
  int Run() {
    // One host step and delivery put the host's first output at the client's end. Its first two
    // bytes must be DLE 'B', which are removed as the terminal side would. The tests treat 1 as
    // success and 0 as failure.
    host->Step();
    line->Deliver();
    auto& in = line->end[0].in;
    EXPECT_GE(in.size(), 2u);
    EXPECT_EQ(in[0], DLE);
    EXPECT_EQ(in[1], 'B');
    in.erase(in.begin(), in.begin() + 2);
    return BpTransferRun(t);
  }
  // A failed transfer tells the client the reason with notice 1027 and keeps
  // the letter as its status; the engine is ready for the next request, its
  // error cleared by the re-init.
  void ExpectFailure(uint16_t reason, int status) {
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back(), BpErrorString(reason));
    EXPECT_EQ(t->status, status);
    EXPECT_EQ(t->engine->error, 0);
  }
  // Lets the host read what the client sent last.
  void Drain() {
    // A fixed 50 rounds in which the line and the host each step, so the host reads packets the
    // client sent at the end of a run.
    for (int i = 0; i < 50; ++i) {
      line->Step(0);
      host->Step();
    }
  }
};

TEST_F(TransferFixture, DownloadWritesTheFileAndReportsProgress) {
  auto data = RandomData(10 * 1024 + 77, 1);
  DownloadScript script(*host, data, "TDBreport.zip");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile("report.zip"), data);
  EXPECT_EQ(received, long(data.size()));
  EXPECT_EQ(directions, std::vector<intptr_t>{0});
  EXPECT_EQ(client.Count(1032), 1);
  EXPECT_EQ(client.Count(1034), 1);
  EXPECT_EQ(client.Count(1029), 1);
  EXPECT_EQ(client.Count(1028), 2);  // the question, then the final name
  EXPECT_EQ(client.Count(1035), 0);
  // -1 shows the file was closed when the run ended.
  EXPECT_EQ(t->file, -1);
  EXPECT_EQ(t->engine->state, BpState::Idle);
}

TEST_F(TransferFixture, ClientMayChooseTheNameAndSizeIsReported) {
  auto data = RandomData(3000, 2);
  const std::string target = "../chosen.bin";  // the client's choice is its own
  long reportedSize = -1;
  answers = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1028) {
      auto* q = reinterpret_cast<BpNameQuery*>(lParam);
      if (q->asking) std::snprintf(q->name, kBpNameSize, "%s", target.c_str());
    }
    if (code == 1029) reportedSize = long(lParam);
    return 0;
  };
  DownloadScript script(*host, data, "TDAhost.txt");
  EXPECT_EQ(Run(), 1);
  // "../chosen.bin" is taken relative to dir/down, so the file lands in dir. The client's name is
  // not cut down as host names are.
  EXPECT_EQ(ReadFile(dir / "chosen.bin"), data);
  EXPECT_EQ(reportedSize, 3000);
  EXPECT_FALSE(fs::exists("host.txt"));
}

TEST_F(TransferFixture, InterruptedDownloadResumesToAnIdenticalFile) {
  auto data = RandomData(40 * 1024 + 5, 3);
  {
    DownloadScript script(*host, data, "TDBbig.dat");
    // Of 41,005 bytes only the first 20,580 are sent.
    script.stopAfter = 20 * 1024 + 100;
    host->beforeSend = [&] {
      script.Turn();
      // Once the answer is queued, the outbox has emptied and nothing is outstanding, the client's
      // end is marked lost, so the client sees the line die mid-file.
      if (script.decided && host->outbox.empty() && !host->e->outstanding) line->end[0].lost = true;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(t->status, kBpErrNotResponding);
  }
  auto partial = ReadFile("big.dat");
  ASSERT_GT(partial.size(), 0u);
  ASSERT_LT(partial.size(), data.size());
  // The partial file must be an exact prefix of the data for the resume check to match.
  EXPECT_TRUE(std::equal(partial.begin(), partial.end(), data.begin()));

  // Gives a fresh line and transfer. big.dat stays in dir/down for the next request to find.
  NewLine();
  int resumeAnswers = 0;
  answers = [&](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1035) {
      // Answering 1 to the existing-file question leads to a resume request here, where the cancel
      // test answers 2.
      reinterpret_cast<BpNameQuery*>(lParam)->answer = 1;
      ++resumeAnswers;
    }
    return 0;
  };
  DownloadScript script(*host, data, "TDBbig.dat");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(resumeAnswers, 1);
  EXPECT_EQ(script.resumeSize, long(partial.size()));
  EXPECT_FALSE(script.mismatch);
  EXPECT_EQ(ReadFile("big.dat"), data);
  EXPECT_EQ(directions, (std::vector<intptr_t>{4, 2}));
  EXPECT_EQ(received, long(data.size()));  // checked bytes, then new ones
}

TEST_F(TransferFixture, ResumeOfADifferentPartialFileStartsOverWithTf) {
  auto data = RandomData(9000, 4);
  auto wrong = data;
  // The first 4000 bytes with byte 100 inverted, so the host's recomputed check differs and it
  // must start over.
  wrong.resize(4000);
  wrong[100] ^= 0xFF;
  WriteFile("part.dat", wrong);
  answers = [](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1035) reinterpret_cast<BpNameQuery*>(lParam)->answer = 1;
    return 0;
  };
  DownloadScript script(*host, data, "TDBpart.dat");
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(script.mismatch);
  EXPECT_EQ(ReadFile("part.dat"), data);
}

TEST_F(TransferFixture, ExistingFileAnsweredWithCancelSendsFailureC) {
  WriteFile("keep.txt", Bytes("precious"));
  answers = [](unsigned code, intptr_t lParam) -> intptr_t {
    if (code == 1035) reinterpret_cast<BpNameQuery*>(lParam)->answer = 2;
    return 0;
  };
  DownloadScript script(*host, RandomData(100, 5), "TDAkeep.txt");
  EXPECT_EQ(Run(), 0);
  // Answer 2 cancels: status 'C' and no write to the existing file.
  ExpectFailure(kBpErrCancelled, 'C');
  Drain();
  ASSERT_GE(script.failure.size(), 2u);
  EXPECT_EQ(script.failure[1], 'C');
  EXPECT_EQ(ReadFile("keep.txt"), Bytes("precious"));
  EXPECT_EQ(client.Count(1027), 1);
}

TEST_F(TransferFixture, BadRequestsFailWithAnNPacket) {
  struct Case {
    std::string request;
    uint16_t error;
  } cases[] = {{"TXBname", kBpErrBadDirection}, {"TDQname", kBpErrBadTransferType}, {"Qabc", kBpErrBadType}};
  for (const Case& c : cases) {
    NewLine();
    DownloadScript script(*host, {}, c.request);
    EXPECT_EQ(Run(), 0) << c.request;
    ASSERT_FALSE(failures.empty()) << c.request;
    EXPECT_EQ(failures.back(), BpErrorString(c.error)) << c.request;
    EXPECT_EQ(t->status, 'N') << c.request;
    // A request that is no transfer at all leaves the engine as it is: its
    // error says the transfer failed, not why.
    uint16_t engineError = c.request[0] == 'T' ? 0 : kBpErrProtocol;
    EXPECT_EQ(t->engine->error, engineError) << c.request;
    char* text = BpErrorText(t->engine);
    if (engineError) {
      ASSERT_NE(text, nullptr) << c.request;
      EXPECT_STREQ(text, BpErrorString(kBpErrProtocol)) << c.request;
    } else {
      EXPECT_EQ(text, nullptr) << c.request;
    }
    // Freed in both branches, including when the text is null.
    BpSys().memFree(text);
    Drain();
    ASSERT_GE(script.failure.size(), 2u) << c.request;
    EXPECT_EQ(script.failure[1], 'N') << c.request;
  }
}

TEST_F(TransferFixture, TfDuringADownloadEmptiesTheFileAndGoesOn) {
  auto data = RandomData(5000, 6);
  DownloadScript script(*host, data, "TDBrestart.bin");
  host->beforeSend = [&] {
    bool was = script.decided;
    script.Turn();
    // Once the script has decided, its queued packets are held back behind a junk "N" packet and a
    // "Tf". The junk must be emptied from the file, and the second 0 in directions follows the
    // restart.
    if (!was && script.decided) {  // some junk first, then "Tf" and the real file
      std::vector<std::vector<uint8_t>> real(host->outbox.begin(), host->outbox.end());
      host->outbox.clear();
      host->outbox.push_back(Bytes("Njunk that must not stay"));
      host->outbox.push_back(Bytes("Tf"));
      for (auto& p : real) host->outbox.push_back(p);
    }
  };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile("restart.bin"), data);
  EXPECT_EQ(directions, (std::vector<intptr_t>{0, 0}));
}

TEST_F(TransferFixture, ClientCancelSendsFailureAAndWaitsForItsAcknowledgement) {
  answers = [this](unsigned code, intptr_t lParam) -> intptr_t {
    // lParam of notice 1024 points at an int32 flag. Setting it once 2048 bytes have arrived
    // cancels, and the host gets "FA".
    if (code == 1024 && received >= 2048) *reinterpret_cast<int32_t*>(lParam) = 1;
    return 0;
  };
  DownloadScript script(*host, RandomData(20000, 10), "TDBstop.bin");
  EXPECT_EQ(Run(), 0);
  ExpectFailure(kBpErrCancelled, 'A');
  ASSERT_GE(script.failure.size(), 2u);  // the host had it before the run ended
  EXPECT_EQ(script.failure[1], 'A');
  EXPECT_EQ(t->file, -1);
}

TEST_F(TransferFixture, ShortWriteFailsWithI) {
  answers = [](unsigned code, intptr_t lParam) -> intptr_t {
    // Setting count to 3 on notice 1040 reports a short write, which ends the transfer with 'I'.
    if (code == 1040) reinterpret_cast<BpFileHook*>(lParam)->count = 3;  // disk full
    return 0;
  };
  DownloadScript script(*host, RandomData(2000, 7), "TDBfull.bin");
  EXPECT_EQ(Run(), 0);
  ExpectFailure(kBpErrFile, 'I');
  Drain();
  ASSERT_GE(script.failure.size(), 2u);
  EXPECT_EQ(script.failure[1], 'I');
}

TEST_F(TransferFixture, HostFileNamesStayInTheDownloadDirectory) {
  struct Case {
    const char* host;
    const char* local;
  } cases[] = {
      {"report.txt", "report.txt"},
      {"..\\..\\autoexec.bat", "autoexec.bat"},
      {"../../etc/passwd", "passwd"},
      {"C:\\WINDOWS\\win.ini", "win.ini"},
      {"\\\\server\\share\\x.dat", "x.dat"},
      {"C:evil.exe", "evil.exe"},
      {"..", "_"},
      {"", "_"},
      {"dir/", "_"},
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {"LPT1", "_LPT1"},
      {"com9.log", "_com9.log"},
      {"COM10", "COM10"},
      {"console", "console"},
      {"a<b>c|d?*.txt", "a_b_c_d__.txt"},
      {"name. . ", "name"},
  };
  for (const Case& c : cases) {
    char out[kBpNameSize];
    BpSafeHostName(c.host, out, sizeof out);
    EXPECT_STREQ(out, c.local) << c.host;
  }
  // End to end: the host's path is cut to its name in the download directory.
  DownloadScript script(*host, Bytes("data"), "TDA..\\..\\outside.txt");
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(fs::exists(dir / "down" / "outside.txt"));
  EXPECT_FALSE(fs::exists(dir / "outside.txt"));
}

TEST_F(TransferFixture, LongHostNameIsCutTo63Characters) {
  std::string name(70, 'n');
  // A 70-character name arrives as 63.
  DownloadScript script(*host, Bytes("x"), "TDA" + name);
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(fs::exists(std::string(63, 'n')));
}

// The host's side of an upload: it collects "N" data until "TC".
struct UploadScript {
  // Data is appended from each "N" packet, and complete is set by an exact "TC". Past abortAfter
  // bytes, one "FAUser abort" is queued.
  HostPeer& host;
  std::vector<uint8_t> data;
  bool complete = false;
  size_t abortAfter = SIZE_MAX;
  bool aborted = false;
  UploadScript(HostPeer& h, const std::string& request) : host(h) {
    host.onPacket = [this](const uint8_t* p, size_t n) {
      if (n && p[0] == 'N') data.insert(data.end(), p + 1, p + n);
      if (n == 2 && p[0] == 'T' && p[1] == 'C') complete = true;
      if (data.size() > abortAfter && !aborted) {
        aborted = true;
        host.outbox.push_back(Bytes("FAUser abort"));
      }
    };
    host.outbox.push_back(Bytes(request));
  }
};

TEST_F(TransferFixture, UploadSendsTheFileAndCompletes) {
  auto data = RandomData(12345, 8);
  WriteFile("up.bin", data);
  UploadScript script(*host, "TUBup.bin");
  EXPECT_EQ(Run(), 1);
  // Lets the host read the client's final packets, "TC" among them, after Run returns.
  Drain();
  EXPECT_TRUE(script.complete);
  EXPECT_EQ(script.data, data);
  EXPECT_EQ(sent, long(data.size()));
  EXPECT_EQ(directions, std::vector<intptr_t>{1});
}

TEST_F(TransferFixture, UploadStopsWhenTheHostSendsAFailure) {
  WriteFile("up.bin", RandomData(50000, 9));
  UploadScript script(*host, "TUBup.bin");
  script.abortAfter = 5000;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(t->status, kBpErrHostAborted);
  EXPECT_EQ(t->failCode, 'A');
  ASSERT_NE(t->failText, nullptr);
  // failText holds the failure packet without its 'F', and failCode is its first letter.
  EXPECT_STREQ(t->failText, "AUser abort");
}

// Once the upload starts the host refuses every packet (a line that spoils
// them all): the client gives up past its retry limit instead of offering
// the same window for ever.
TEST_F(TransferFixture, UploadThatTheHostRefusesGivesUpPastTheRetryLimit) {
  WriteFile("up.bin", RandomData(20000, 10));
  UploadScript script(*host, "TUBup.bin");
  long refusals = 0;
  answers = [&](unsigned code, intptr_t) -> intptr_t {
    // Only once notice 1029 arrives does the host's idle hook start refusing. It discards whatever
    // reached the host's end, writes a NAK and counts the refusal.
    if (code == 1029) {
      host->port->onIdle = [&] {
        if (line->end[1].in.empty()) return;
        line->end[1].in.clear();
        ++refusals;
        line->Write(1, {NAK});
      };
    }
    return 0;
  };
  EXPECT_EQ(Run(), 0);
  // Not stalled, so the run ended on the client's retry limit rather than at the simulated line's
  // bound.
  EXPECT_FALSE(line->stalled);
  EXPECT_GT(refusals, 10);
  EXPECT_TRUE(script.data.empty());
  ASSERT_FALSE(failures.empty());
  EXPECT_EQ(failures.back(), BpErrorString(kBpErrProtocol));
}

TEST_F(TransferFixture, UploadOfAMissingFileFailsWithM) {
  UploadScript script(*host, "TUBnothere.bin");
  EXPECT_EQ(Run(), 0);
  ExpectFailure(kBpErrFile, 'M');
}

TEST_F(TransferFixture, PlusPacketFinishesAsANegotiation) {
  uint8_t plus[18] = {'+', 1, 1, 4, 1, 1, 0};
  // An 18-byte "+" packet with the bytes after the first seven left at zero.
  host->outbox.push_back(std::vector<uint8_t>(plus, plus + 18));
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(BpTransferDone(t));
  // Lets the exchange after the "+" packet finish before the engine's method and packet size are
  // read.
  Drain();
  EXPECT_EQ(t->engine->method, kBpCrc16);
  EXPECT_EQ(t->engine->packetSize, 513);
}

struct ReceiverFixture : ::testing::Test {
  SimLine line;
  SimClient client;
  std::unique_ptr<HostPeer> host;
  BpReceiver* r = nullptr;
  std::vector<uint8_t> got;
  int keepGoing = 1;
  void SetUp() override {
    SimInstall(&line);
    host = std::make_unique<HostPeer>(&line.end[1]);
    host->fullDuplex = false;
    r = BpReceiverCreate(&client, 1, &line.end[0]);
    // Notice 1038 passes the receiver, whose data and length are appended to got. The handler's
    // return, keepGoing, decides whether receiving continues.
    client.handler = [this](unsigned code, intptr_t lParam) -> intptr_t {
      if (code == 1038) {
        auto* rec = reinterpret_cast<BpReceiver*>(lParam);
        got.insert(got.end(), rec->data, rec->data + rec->length);
        return keepGoing;
      }
      return 0;
    };
  }
  void TearDown() override {
    BpReceiverFree(r);
    host.reset();
    SimInstall(nullptr);
  }
};

TEST_F(ReceiverFixture, DeliversDataPacketsUntilTheEnd) {
  host->Start();
  // "N", "M" and "L" packets are all delivered as data, and "z" ends the receive.
  host->outbox = {Bytes("Nabc"), Bytes("Mdef"), Bytes("Lghi"), Bytes("z")};
  EXPECT_EQ(BpReceiverRun(r), 1);
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(std::string(got.begin(), got.end()), "abcdefghi");
}

TEST_F(ReceiverFixture, OutcomesOfAPlainReceive) {
  // No ENQ at all.
  EXPECT_EQ(BpReceiverRun(r), 5);
  // The client refuses the data.
  host->Start();
  // Refusing the data gives 0 from the run and status 6.
  keepGoing = 0;
  host->outbox = {Bytes("Nabc"), Bytes("TC")};
  EXPECT_EQ(BpReceiverRun(r), 0);
  EXPECT_EQ(r->status, 6);
}

TEST_F(ReceiverFixture, ALineThatChattersWithoutAnEnqStillEndsTheWaitAfterTenSeconds) {
  // A character every half second, never ENQ: the wait is for the ENQ, not
  // for a quiet line.
  line.maxSimulatedMs = 120000;
  // Simulated milliseconds: the host's idle hook writes an 'x' every 500 ms.
  double nextNoise = 0;
  line.end[1].onIdle = [&] {
    if (line.now < nextNoise) return;
    nextNoise = line.now + 500;
    line.Write(1, {uint8_t('x')});
  };
  EXPECT_EQ(BpReceiverRun(r), 5);
  line.end[1].onIdle = nullptr;
  EXPECT_FALSE(line.stalled);
  // The wait ended on its own time, well before the simulated line's 120 s bound.
  EXPECT_LT(line.now, 11000);
}

}  // namespace
