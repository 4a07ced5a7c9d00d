// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <thread>

#include "device/ReportDescriptor.h"
#include "tools/virtual-reader/ReaderJournal.h"
#include "tools/virtual-reader/ReaderOptions.h"
#include "tools/virtual-reader/UhidReader.h"

namespace krv {
namespace {

// A request as uhid delivers it for HIDIOCSFEATURE: the host's whole buffer, report-ID byte
// first, with the report number repeated in rnum.
uhid_event SetRequest(std::uint32_t id, std::vector<std::uint8_t> hostBytes) {
  // Value-initialisation zeroes the whole event, so a field not set below reads as 0 rather than
  // as stack contents.
  uhid_event event{};
  event.type = UHID_SET_REPORT;
  event.u.set_report.id = id;
  // Taken from the same first byte that stays in the data, so the two agree. `at` throws on an
  // empty buffer, so a caller has to pass at least the report-ID byte.
  event.u.set_report.rnum = hostBytes.at(0);
  event.u.set_report.rtype = UHID_FEATURE_REPORT;
  // One report-ID byte plus 130 data bytes. Shorter input is padded with zeros, as a host's
  // full-size buffer would be; longer input would be cut, so the copy below stays at 131 bytes.
  hostBytes.resize(131);
  event.u.set_report.size = 131;
  std::copy(hostBytes.begin(), hostBytes.end(), event.u.set_report.data);
  return event;
}

uhid_event GetRequest(std::uint32_t id) {
  // rnum stays 0 from the initialisation, the number of a report that has no report ID.
  uhid_event event{};
  event.type = UHID_GET_REPORT;
  event.u.get_report.id = id;
  event.u.get_report.rtype = UHID_FEATURE_REPORT;
  return event;
}

std::vector<std::uint8_t> ReplyBytes(const uhid_event& reply) {
  const auto& r = reply.u.get_report_reply;
  // The braces pick the iterator-range constructor, since pointers do not convert to bytes. The
  // length comes from the reply's own size field, so a wrong size shows up in the comparisons.
  return {r.data, r.data + r.size};
}

// A file that behaves like /dev/uhid (one event per read and write): `kernel` is the kernel's end,
// `device` the reader's, with the stop and type signals beside them.
struct FakeUhid {
  int kernel = -1;
  int device = -1;
  // Both counters start at 0, which makes them unreadable until a test writes to them. ServeUhid
  // therefore sees neither a stop nor a swipe before the test asks for one.
  int stop = ::eventfd(0, EFD_CLOEXEC);
  int type = ::eventfd(0, EFD_CLOEXEC);

  FakeUhid() {
    int sockets[2];
    // SOCK_SEQPACKET keeps message boundaries: one write is one read. A stream socket could join
    // two events or split one.
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets), 0);
    kernel = sockets[0];
    device = sockets[1];
    // Five seconds for a read on the kernel's end. A device that never replies then makes
    // `receive` fail its check instead of hanging the test run.
    const timeval timeout{5, 0};
    ::setsockopt(kernel, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  // The object owns four descriptors; a copy would close them a second time, by when the numbers
  // may belong to other files.
  FakeUhid(const FakeUhid&) = delete;
  FakeUhid& operator=(const FakeUhid&) = delete;
  ~FakeUhid() {
    for (const int fd : {kernel, device, stop, type}) ::close(fd);
  }
  uhid_event receive() const {
    // After a failed read the caller gets this zeroed event, whose type matches none of the types
    // the tests expect.
    uhid_event event{};
    EXPECT_GT(::read(kernel, &event, sizeof event), 0);
    return event;
  }
  void send(const uhid_event& event) const {
    EXPECT_EQ(::write(kernel, &event, sizeof event), static_cast<ssize_t>(sizeof event));
  }
};

// Puts a fresh model, log and journal behind a real UhidReader for each test. The order of the
// members matters: the reader keeps a reference to the model and its sinks write to the vectors,
// so it is declared last and destroyed first.
class UhidReaderTest : public ::testing::Test {
 protected:
  ReaderModel model;
  std::vector<std::string> log;
  std::vector<std::string> journal;
  UhidReader reader{model, [this](const std::string& l) { log.push_back(l); },
                    [this](const std::string& l) { journal.push_back(l); }};
};

TEST_F(UhidReaderTest, SetReportReachesTheModelWithoutTheReportIdByte) {
  const std::optional<uhid_event> reply =
      reader.answer(SetRequest(42, {0x00, 0x40, 0x03, 0x03, 'a', 'b', 'c'}));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, UHID_SET_REPORT_REPLY);
  // The kernel pairs a reply with its waiting request by this ID, so it has to come back
  // unchanged.
  EXPECT_EQ(reply->u.set_report_reply.id, 42u);
  EXPECT_EQ(reply->u.set_report_reply.err, 0);
  // The host's bytes are the report ID 0x00, command 0x40, parameter 3, length 3 and the text.
  // Were the report ID passed on, every field would sit one byte too late and the command would
  // read as 0x00.
  EXPECT_EQ(model.strings[3], "abc");
  EXPECT_EQ(log, std::vector<std::string>{"set 0x40 param 3 ok"});

  // An assertion rather than an expectation, because the next line indexes the first entry.
  ASSERT_EQ(journal.size(), 1u);
  const std::optional<JournalEntry> entry = ParseJournalLine(journal[0]);
  ASSERT_TRUE(entry);
  std::vector<std::uint8_t> expected = {0x40, 0x03, 0x03, 'a', 'b', 'c'};
  expected.resize(130);
  EXPECT_EQ(entry->data, expected) << "130 data bytes, as a USB reader receives them";
}

TEST_F(UhidReaderTest, SetsTheReaderRefusesFailTheRequest) {
  const std::optional<uhid_event> unknown = reader.answer(SetRequest(7, {0x00, 0x99}));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->u.set_report_reply.id, 7u);
  // Any nonzero error will do: it is what turns the host's write into a failure instead of a
  // silent success.
  EXPECT_NE(unknown->u.set_report_reply.err, 0);

  // A host that writes a report number the reader does not have.
  const std::optional<uhid_event> numbered = reader.answer(SetRequest(8, {0x02, 0x50}));
  ASSERT_TRUE(numbered);
  EXPECT_EQ(numbered->u.set_report_reply.id, 8u);
  EXPECT_NE(numbered->u.set_report_reply.err, 0);
  // Holds for both requests above: neither the unknown command 0x99 nor the known-looking 0x50
  // under report number 2 is recorded as a command received.
  EXPECT_TRUE(model.commandsReceived.empty());
}

TEST_F(UhidReaderTest, GetReplyIsTheReportIdByteThenTheModelsReport) {
  model.firmware = "FW 9";
  // The set chooses what the next get returns, so it has to come first. Its own reply is checked
  // in other tests and dropped here.
  reader.answer(SetRequest(1, {0x00, 0xC0}));
  const std::optional<uhid_event> reply = reader.answer(GetRequest(2));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, UHID_GET_REPORT_REPLY);
  EXPECT_EQ(reply->u.get_report_reply.id, 2u);
  EXPECT_EQ(reply->u.get_report_reply.err, 0);
  // The report ID, the command echoed, a zero, then the text from offset 3. The resize fills the
  // rest with zeros up to the 131 bytes a host reads.
  std::vector<std::uint8_t> expected = {0x00, 0xC0, 0x00, 'F', 'W', ' ', '9'};
  expected.resize(131);
  EXPECT_EQ(ReplyBytes(*reply), expected);
  EXPECT_EQ(log.back(), "get 0xC0 reply 0");
  // One entry for the set and one for the get, so the get's data is at index 1.
  ASSERT_EQ(journal.size(), 2u);
  // The journal holds the 130 data bytes only, so the comparison starts after the report-ID byte.
  EXPECT_EQ(ParseJournalLine(journal[1])->data,
            std::vector<std::uint8_t>(expected.begin() + 1, expected.end()));
}

TEST_F(UhidReaderTest, EventsWithoutAReplyAreLeftUnanswered) {
  for (const std::uint32_t type : {UHID_START, UHID_OPEN, UHID_CLOSE, UHID_STOP, UHID_OUTPUT}) {
    uhid_event event{};
    event.type = type;
    EXPECT_FALSE(reader.answer(event)) << type;
  }
}

// The whole exchange over a file that behaves like /dev/uhid (one event per read and write): the
// device is created with the reader's identity and descriptor, requests are answered in turn, and
// a stop destroys the device.
TEST_F(UhidReaderTest, ServeCreatesAnswersAndDestroysOnStop) {
  // Declared before the thread, so that its descriptors are still open while the thread runs and
  // are closed only after the join.
  const FakeUhid uhid;
  const int stop = uhid.stop;
  // The serving thread writes `served` and `error` without a lock. They may be read only after the
  // join, which also makes the writes visible here.
  bool served = false;
  std::string error;
  std::thread serving(
      [&] { served = ServeUhid(uhid.device, stop, -1, UhidIdentity{}, reader, error); });
  const auto receive = [&] { return uhid.receive(); };
  const auto send = [&](const uhid_event& event) { uhid.send(event); };

  const uhid_event create = receive();
  EXPECT_EQ(create.type, UHID_CREATE2);
  EXPECT_EQ(create.u.create2.vendor, ReaderVendorId);
  EXPECT_EQ(create.u.create2.product, ReaderProductId);
  EXPECT_EQ(create.u.create2.bus, 0x03) << "USB";
  EXPECT_EQ(std::vector<std::uint8_t>(create.u.create2.rd_data,
                                      create.u.create2.rd_data + create.u.create2.rd_size),
            (std::vector<std::uint8_t>{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09,
                                       0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                                       0x96, 0x82, 0x00, 0xB1, 0x02, 0xC0}));

  send(SetRequest(11, {0x00, 0x80}));
  // Waiting for each reply before the next request keeps the exchange in step, as each `receive`
  // takes whichever event comes next.
  const uhid_event setReply = receive();
  EXPECT_EQ(setReply.type, UHID_SET_REPORT_REPLY);
  EXPECT_EQ(setReply.u.set_report_reply.id, 11u);
  send(GetRequest(12));
  const uhid_event getReply = receive();
  EXPECT_EQ(getReply.type, UHID_GET_REPORT_REPLY);
  EXPECT_EQ(getReply.u.get_report_reply.id, 12u);
  const std::vector<std::uint8_t> report = ReplyBytes(getReply);
  // Guards the iterator arithmetic below, which picks 16 record bytes from offsets 3 to 18, behind
  // the report ID and two leading bytes.
  ASSERT_EQ(report.size(), 131u);
  EXPECT_EQ(std::vector<std::uint8_t>(report.begin() + 3, report.begin() + 19),
            std::vector<std::uint8_t>(model.record.begin(), model.record.end()));

  // An eventfd takes exactly 8 bytes per write and adds them to its counter; a nonzero counter
  // makes it readable, which wakes the serving loop.
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(stop, &one, sizeof one), 8);
  EXPECT_EQ(receive().type, UHID_DESTROY);
  serving.join();
  EXPECT_TRUE(served) << error;
}

// The keyboard collection sits before the reader's own, which stays as it was: the product still
// counts the reader's 131-byte feature report, and a device without the keyboard is unchanged.
TEST(UhidKeyboardTest, TheKeyboardCollectionLeavesTheFeatureReportAsItWas) {
  const std::vector<std::uint8_t> plain = ReportDescriptorOf(UhidIdentity{});
  EXPECT_EQ(plain, std::vector<std::uint8_t>(kReaderReportDescriptor.begin(),
                                             kReaderReportDescriptor.end()));
  UhidIdentity withKeyboard;
  withKeyboard.keyboard = true;
  const std::vector<std::uint8_t> both = ReportDescriptorOf(withKeyboard);
  // 65 + 22 = 87 bytes. Checked first because the comparison below steps back 22 bytes from the
  // end.
  ASSERT_EQ(both.size(), kKeyboardReportDescriptor.size() + kReaderReportDescriptor.size());
  EXPECT_TRUE(std::equal(kReaderReportDescriptor.begin(), kReaderReportDescriptor.end(),
                         both.end() - static_cast<std::ptrdiff_t>(kReaderReportDescriptor.size())));
  // The reader's collection declares 130 fields of 8 bits (0x96, 0x82, 0x00 is a count of 130),
  // and the report-ID byte makes 131. The keyboard adds only input and output reports, which must
  // not enter this count.
  EXPECT_EQ(FeatureReportLength(both), std::optional<std::uint16_t>(131));
  EXPECT_EQ(FeatureReportLength(plain), std::optional<std::uint16_t>(131));

  const uhid_event create = MakeCreateEvent(withKeyboard);
  EXPECT_EQ(std::vector<std::uint8_t>(create.u.create2.rd_data,
                                      create.u.create2.rd_data + create.u.create2.rd_size),
            both);
}

TEST(UhidKeyboardTest, EachPressIsAReportWithItsModifiersThenARelease) {
  struct Case {
    const char* what;
    std::vector<KeyPress> presses;
    std::vector<KeyboardReport> reports;
  };
  // All zeros means no modifier and no key held.
  const KeyboardReport released{};
  // Modifiers are HID bits: 0x02 is left Shift, 0x40 is right Alt (AltGr), and 0x42 is both. Each
  // press yields two reports, so three presses give six and an empty list gives none.
  const std::vector<Case> cases = {
      {"nothing", {}, {}},
      {"a plain key", {{0x00, 0x04}}, {{0x00, 0, 0x04, 0, 0, 0, 0, 0}, released}},
      {"Shift and AltGr as the modifier byte says",
       {{0x02, 0x1F}, {0x40, 0x27}, {0x42, 0x2D}},
       {{0x02, 0, 0x1F, 0, 0, 0, 0, 0},
        released,
        {0x40, 0, 0x27, 0, 0, 0, 0, 0},
        released,
        {0x42, 0, 0x2D, 0, 0, 0, 0, 0},
        released}},
      {"the same key twice is released in between",
       {{0x00, 0x2F}, {0x00, 0x2F}},
       {{0x00, 0, 0x2F, 0, 0, 0, 0, 0}, released, {0x00, 0, 0x2F, 0, 0, 0, 0, 0}, released}},
      {"a Japanese key beyond the usual range",
       {{0x02, 0x87}},
       {{0x02, 0, 0x87, 0, 0, 0, 0, 0}, released}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyboardReportsFor(c.presses), c.reports) << c.what;
  }
  const uhid_event input = MakeInputEvent({0x40, 0, 0x14, 0, 0, 0, 0, 0});
  EXPECT_EQ(input.type, UHID_INPUT2);
  EXPECT_EQ(
      std::vector<std::uint8_t>(input.u.input2.data, input.u.input2.data + input.u.input2.size),
      (std::vector<std::uint8_t>{0x40, 0, 0x14, 0, 0, 0, 0, 0}));
}

// A swipe typed over a file that behaves like /dev/uhid: it goes through the table the host sent
// with command 0x30, not the one the reader had before, and a request that arrives while it types
// is still answered.
TEST_F(UhidReaderTest, ServeTypesASwipeThroughTheTableTheHostSent) {
  const FakeUhid uhid;
  const int stop = uhid.stop;
  const int type = uhid.type;
  // Set before the thread starts, since the string is assigned without a lock. The five bytes
  // include 0xFF, which lies outside the block of the table sent below.
  reader.setTypedText("aA@^\xff");
  UhidIdentity identity;
  identity.keyboard = true;

  bool served = false;
  std::string error;
  std::thread serving(
      [&] { served = ServeUhid(uhid.device, stop, type, identity, reader, error); });
  const auto receive = [&] { return uhid.receive(); };
  const auto send = [&](const uhid_event& event) { uhid.send(event); };
  EXPECT_EQ(receive().type, UHID_CREATE2);

  // Block 1 of the table holds codes 64 to 127: '@' AltGr+Q, 'A' Shift+A, '^' a dead key, 'a' A.
  std::vector<std::uint8_t> block = {0x00, 0x30, 0x01};
  // Three leading bytes (report ID, command, block number) and 64 entries of two bytes: 131 in
  // all, exactly the size SetRequest sends. Entries not filled in stay zero.
  block.resize(3 + 128);
  const auto entry = [&](char c, std::uint8_t modifier, std::uint8_t usage) {
    // The block starts at code 64, so '@' lands at offsets 3 and 4, and 'a' (97) at 3 + 2 * 33 =
    // 69 and 70.
    block[3 + 2 * (c - 64)] = modifier;
    block[3 + 2 * (c - 64) + 1] = usage;
  };
  // The table's modifier values are not HID bits: 6 has to come out as 0x40 and 1 as 0x02. The 16
  // of the dead key gives no modifier but adds a press of Space (0x2C) after it.
  entry('@', 6, 0x14);
  entry('A', 1, 0x04);
  entry('^', 16, 0x35);
  entry('a', 0, 0x04);
  send(SetRequest(1, block));
  // The reply shows that the table has been taken. Without this wait the swipe signal, which
  // arrives on another descriptor, could overtake the set and type through the old table.
  EXPECT_EQ(receive().type, UHID_SET_REPORT_REPLY);

  const std::uint64_t one = 1;
  ASSERT_EQ(::write(type, &one, sizeof one), 8);
  std::vector<KeyboardReport> typed;
  bool answered = false;
  // Four characters have a key and the dead key adds Space: 5 presses, 10 reports. A timed-out
  // read also ends the loop, because its zeroed event fails the type check in the else branch.
  while (typed.size() < 10) {
    const uhid_event event = receive();
    if (event.type == UHID_INPUT2) {
      ASSERT_EQ(event.u.input2.size, 8u);
      KeyboardReport report;
      std::copy_n(event.u.input2.data, 8, report.begin());
      typed.push_back(report);
      // Sent after the second key goes down, with seven reports still to come, so the request
      // lands in the middle of the swipe.
      if (typed.size() == 3)
        send(GetRequest(2));
    } else {
      ASSERT_EQ(event.type, UHID_GET_REPORT_REPLY);
      EXPECT_EQ(event.u.get_report_reply.id, 2u);
      answered = true;
    }
  }
  const KeyboardReport released{};
  // The character 0xFF has no entry: the reader types nothing for it.
  EXPECT_EQ(typed, (std::vector<KeyboardReport>{{0x00, 0, 0x04, 0, 0, 0, 0, 0},
                                                released,
                                                {0x02, 0, 0x04, 0, 0, 0, 0, 0},
                                                released,
                                                {0x40, 0, 0x14, 0, 0, 0, 0, 0},
                                                released,
                                                {0x00, 0, 0x35, 0, 0, 0, 0, 0},
                                                released,
                                                {0x00, 0, 0x2C, 0, 0, 0, 0, 0},
                                                released}));
  // The reply may also arrive behind the tenth report. It has to be taken off the socket here, or
  // it would be read in place of the destroy event below.
  if (!answered) {
    const uhid_event reply = receive();
    EXPECT_EQ(reply.type, UHID_GET_REPORT_REPLY);
  }
  // The two fives count different things: 0xFF is a character without a press, and '^' is one
  // character with two presses.
  EXPECT_NE(std::find(log.begin(), log.end(), "type 5 characters as 5 key presses"), log.end());

  ASSERT_EQ(::write(stop, &one, sizeof one), 8);
  EXPECT_EQ(receive().type, UHID_DESTROY);
  serving.join();
  EXPECT_TRUE(served) << error;
}

TEST(VirtualReaderOptionsTest, SettingsGivenOnTheCommandLineReachTheModel) {
  const std::vector<std::string> args = {
      "--firmware", "FW\\x20X", "--string", "13=\\x011234",
      "--string",   "1=\\r\\n", "--record", "01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10",
      "--vendor",   "0x1234"};
  // The doubled backslashes are C++ escaping; the parser itself gets \x20 and decodes it. Its \x
  // takes two digits, so "\x011234" is the byte 0x01 followed by "1234".
  std::string error;
  const std::optional<VirtualReaderOptions> options = ParseVirtualReaderOptions(args, error);
  ASSERT_TRUE(options) << error;
  ReaderModel model;
  options->applyTo(model);
  EXPECT_EQ(model.firmware, "FW X");
  // The literal is split because a C++ \x escape would swallow the digits that follow it.
  EXPECT_EQ(model.strings[13],
            "\x01"
            "1234");
  EXPECT_EQ(model.strings[1], "\r\n");
  // The first and last of the 16 bytes show that the record is filled in order and to its end.
  EXPECT_EQ(model.record[0], 0x01);
  EXPECT_EQ(model.record[15], 0x10);
  EXPECT_EQ(options->identity.vendorId, 0x1234);
  // An ID that is not given on the command line keeps its default.
  EXPECT_EQ(options->identity.productId, ReaderProductId);
  EXPECT_FALSE(options->identity.keyboard) << "a keyboard only with a text to type";
  EXPECT_FALSE(options->typedText);

  // The parser sees a\\b\x7e\r: an escaped backslash, a hex byte for '~' and a carriage return.
  const std::vector<std::string> typing = {"--type", "a\\\\b\\x7e\\r"};
  const std::optional<VirtualReaderOptions> typist = ParseVirtualReaderOptions(typing, error);
  ASSERT_TRUE(typist) << error;
  EXPECT_TRUE(typist->identity.keyboard);
  EXPECT_EQ(typist->typedText, std::optional<std::string>("a\\b~\r"));

  // In turn: a string number past 13, a record of two bytes instead of 16, an option without its
  // value, \x with one digit, an unknown escape, --type without a text, and an unknown option.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--string", "14=x"},
                                              {"--record", "0102"},
                                              {"--firmware"},
                                              {"--string", "2=\\x4"},
                                              {"--type", "\\q"},
                                              {"--type"},
                                              {"--colour", "red"}}) {
    EXPECT_FALSE(ParseVirtualReaderOptions(bad, error)) << bad[0];
  }
}

}  // namespace
}  // namespace krv
