// SPDX-License-Identifier: GPL-3.0-or-later
// krv-e2e: the product's own core and Linux backend against the virtual reader, through a real
// kernel's hidraw and uhid. Runs inside the test VM; prints "E2E PASS ..." or "E2E FAIL: ...".

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "device/HidrawPlatform.h"
#include "settings/ReaderConfig.h"
#include "settings/StringSettings.h"
#include "settings/UpdateRestore.h"
#include "tests/e2e/RecordingPlatform.h"
#include "tests/e2e/VirtualReaderProcess.h"
#include "tools/virtual-reader/ReaderJournal.h"

namespace krv::e2e {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the reader commands end to end: a DeviceLink over the hidraw backend talks through the
// kernel to a virtual reader process. RecordingPlatform, placed between link and backend, notes
// what the product exchanged, and the reader's journal notes what it saw; mark sets a common start
// point in both, and the steps compare what follows. The steps share one link, one set of chosen
// settings and the reader's stored state, so their order counts. A broken expectation throws a
// Failure, which main turns into the reason line and status 1.
struct Failure {
  std::string reason;
};

// Throwing ends the run at the first broken expectation, so later steps do not build on a bad
// state. The caller builds the reason even when the check passes, so building it has to work in
// that case too; this is why Difference has an answer for equal reports.
void Expect(bool ok, const std::string& reason) {
  if (!ok)
    throw Failure{reason};
}

// The report the host writes or reads: report-ID byte 0, command, parameter, payload, zeros to
// the reader's 131 bytes.
Bytes HostReport(std::uint8_t command, std::uint8_t parameter, const Bytes& payload) {
  Bytes report = {0, command, parameter};
  report.insert(report.end(), payload.begin(), payload.end());
  // Adds zeros up to 131 bytes. The head takes 3, so a payload of more than 128 bytes would lose
  // its end here.
  report.resize(kReaderReportLength);
  return report;
}

// Turns the reader's data, which carries no report ID, into the host's form by putting byte 0 in
// front. Nothing is padded, so a wrong length still shows in Difference.
Bytes HostReport(const Bytes& deviceData) {
  Bytes report = {0};
  report.insert(report.end(), deviceData.begin(), deviceData.end());
  return report;
}

// Drops the report-ID byte to get what the reader sees. The report must not be empty; the journal
// comparison checks for 131 bytes before it calls this.
Bytes DataBytes(const Bytes& hostReport) {
  return Bytes(hostReport.begin() + 1, hostReport.end());
}

// Where two host reports part, for a failure line that a person can read.
std::string Difference(const Bytes& one, const Bytes& other) {
  // mismatch reads the second report as far as the first one goes, so the lengths have to agree
  // before it runs.
  if (one.size() != other.size())
    return std::to_string(one.size()) + " bytes against " + std::to_string(other.size());
  const auto [mine, theirs] = std::mismatch(one.begin(), one.end(), other.begin());
  if (mine == one.end())
    return "no difference";
  char text[96];
  // The byte number counts from the report-ID byte, so byte 3 is the first of the payload. Command
  // and parameter come from the first report.
  std::snprintf(text, sizeof text, "command 0x%02X parameter %u, byte %td: 0x%02X against 0x%02X",
                one.at(1), one.at(2), mine - one.begin(), *mine, *theirs);
  return text;
}

// The conversion keeps the bits of each character, so "\x80" becomes 0x80 whether char is signed
// or not.
Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// A settings form in which every byte that Update sends is one the test chose: no default value,
// texts of all lengths up to the field's 31 characters, characters outside ASCII, the one display
// token that changes on the way to the reader.
struct DistinctiveSettings {
  // display is what the form holds and readerBytes what the reader must receive. For example, <CR>
  // goes out as the two bytes 0x0D 0x0A, and the euro sign as the single byte 0x80.
  struct Text {
    std::string display;
    std::string readerBytes;
  };
  // The position in this list is both the number of the form's text field and the parameter of the
  // report that carries it, so entries must not change places.
  std::array<Text, 13> texts = {{
      {"PP-start", "PP-start"},
      {"<CR>", "\r\n"},
      {"T1<", "T1<"},
      {">T1", ">T1"},
      {"[T2", "[T2"},
      {"T2]", "T2]"},
      {"J2 pre", "J2 pre"},
      {"J2 suf", "J2 suf"},
      {"OK:", "OK:"},
      {"FAIL:", "FAIL:"},
      {"Track 1 unreadable, try again!!", "Track 1 unreadable, try again!!"},
      {"T2 err \u20ac", "T2 err \x80"},
      {"JIS r\u00e9", "JIS r\xe9"},
  }};
  // tk1, tk2, jis2 mode; six sentinels; output order; six numbers.
  ReaderConfig record = {1, 0, 2, '#', '!', '$', '&', '+', 0xE9, 5, 3, 79, 2, 40, 4, 69};

  SettingsForm form() const {
    SettingsForm f = SettingsForm::Initial();
    for (int i = 0; i < 13; ++i)
      f[SettingTextField(i)] = texts[static_cast<std::size_t>(i)].display;
    f[SettingList::Track1DecodeMode] = 1;
    f[SettingList::Track2DecodeMode] = 0;
    f[SettingList::Jis2DecodeMode] = 2;
    f[SettingList::OutputOrder] = 5;
    f[SettingField::Track1StartSentinel] = "#";
    f[SettingField::Track1EndSentinel] = "!";
    f[SettingField::Track2StartSentinel] = "$";
    f[SettingField::Track2EndSentinel] = "&";
    f[SettingField::Jis2StartSentinel] = "+";
    f[SettingField::Jis2EndSentinel] = "\u00e9";
    f[SettingField::Track1StartCharacter] = "3";
    f[SettingField::Track1Length] = "79";
    f[SettingField::Track2StartCharacter] = "2";
    f[SettingField::Track2Length] = "40";
    f[SettingField::Jis2StartCharacter] = "4";
    f[SettingField::Jis2Length] = "69";
    f.languageIndex = 1;  // "Others", from the layout file below
    return f;
  }

  // Entry k of the layout file: modifier and usage chosen so that no two neighbouring bytes
  // repeat. The file covers the first 128 character codes; the rest of the table stays as built in.
  static std::uint8_t Modifier(std::size_t k) { return static_cast<std::uint8_t>(k * 37 + 11); }
  // Both formulas run past a byte and the cast keeps the low eight bits: Modifier(7) is 270 and
  // becomes 14, and Usage(84) is 250 less 252 and becomes 254.
  static std::uint8_t Usage(std::size_t k) { return static_cast<std::uint8_t>(250 - k * 3); }
  // Writes lines such as "Key0= 11,250" and "Key1= 48,247", each ended by a carriage return and
  // line feed, for Update to parse.
  Bytes layoutFile() const {
    std::string text;
    for (std::size_t k = 0; k < kKeyLayoutLines; ++k) {
      text += "Key" + std::to_string(k) + "= " + std::to_string(Modifier(k)) + "," +
              std::to_string(Usage(k)) + "\r\n";
    }
    return ToBytes(text);
  }
  // Computes the expected table from the formulas and not by reading the file text back, so a
  // parsing error cannot hide in both. Entry k fills bytes 2k and 2k + 1: entry 1 puts 48 in byte
  // 2 and 247 in byte 3.
  KeyMapTable layout() const {
    KeyMapTable table = BuiltInOthersKeyTable();
    for (std::size_t k = 0; k < kKeyLayoutLines; ++k) {
      table[2 * k] = Modifier(k);
      table[2 * k + 1] = Usage(k);
    }
    return table;
  }

  // The eighteen reports of Update, in order, as a USB reader must receive them.
  std::vector<Bytes> updateReports() const {
    std::vector<Bytes> reports;
    const KeyMapTable table = layout();
    // Cuts the table into equal blocks, with the block number as the parameter that tells the
    // reader where each one belongs.
    for (std::size_t block = 0; block < kKeyLayoutBlocks; ++block) {
      const auto first = table.begin() + static_cast<std::ptrdiff_t>(block * kKeyLayoutBlockBytes);
      reports.push_back(HostReport(0x30, static_cast<std::uint8_t>(block),
                                   Bytes(first, first + kKeyLayoutBlockBytes)));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The first payload byte is the length of the converted text, not of the displayed one: <CR>
      // has four characters on display but gives 2, then 0x0D and 0x0A.
      Bytes payload = {static_cast<std::uint8_t>(texts[i].readerBytes.size())};
      const Bytes characters = ToBytes(texts[i].readerBytes);
      payload.insert(payload.end(), characters.begin(), characters.end());
      reports.push_back(HostReport(0x40, static_cast<std::uint8_t>(i), payload));
    }
    reports.push_back(HostReport(0x50, 0, Bytes(record.begin(), record.end())));
    return reports;
  }
};

// Answers for the layout file from memory, whatever path is asked for, and gathers the messages
// meant for the operator in told. The update step requires told to stay empty, so a refused layout
// fails the run even if the outcome reads as complete.
class LayoutFromMemory : public LayoutFileHost {
 public:
  explicit LayoutFromMemory(Bytes file) : file_(std::move(file)) {}
  std::optional<Bytes> ReadLayoutFile(const std::string&, std::string&) override { return file_; }
  void ProcessEvents() override {}
  void ShowInvalidLayoutFile(const std::string& path) override {
    told += "invalid layout file " + path + "; ";
  }
  void ShowLayoutReadError(int number, const std::string& description) override {
    told += "layout read error " + std::to_string(number) + " " + description + "; ";
  }
  std::string told;

 private:
  Bytes file_;
};

struct Options {
  std::string firmware;
  std::string journal;
  std::string readerProgram;
  std::string readerLog = "/dev/null";
  // A value of -1 means that no PID was given; ParseOptions refuses whatever is not positive.
  pid_t readerPid = -1;
};

class EndToEnd {
 public:
  explicit EndToEnd(const Options& options)
      : options_(options), reader_(options.readerProgram, options.readerLog) {
    // The first reader was started outside this program. Adopting its PID lets the unplug steps
    // stop it the same way as those started later.
    reader_.adopt(options.readerPid);
  }

  // search opens the connection that the next steps use, and restore compares with what update
  // wrote. readMode and the unplug steps change what the reader holds, so they follow restore. The
  // last unplug step plugs a reader in again, which leaves one for stopReader to stop.
  void run() {
    step("search", [this] { search(); });
    step("firmware", [this] { firmware(); });
    step("update", [this] { update(); });
    step("restore", [this] { restore(); });
    step("read mode", [this] { readMode(); });
    step("unplugged before a command", [this] { unplugBeforeCommand(); });
    step("unplugged during a command", [this] { unplugDuringCommand(); });
    step("stop", [this] { stopReader(); });
  }

 private:
  template <typename F>
  void step(const char* name, F body) {
    // A Failure thrown by body skips the lines after it, so the last step printed as ok is the one
    // before the failing step.
    const auto start = std::chrono::steady_clock::now();
    body();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("e2e: %s ok (%.1f s)\n", name, took.count());
    // stdout may be buffered in blocks when it is not a terminal; the flush makes progress visible
    // while a later step hangs.
    std::fflush(stdout);
  }

  // Reads the whole file anew on each call, so entries added since the last call are seen. A line
  // that does not parse fails the run, because skipping it would shift the pairing with the
  // recorded exchanges.
  std::vector<JournalEntry> journal() const {
    std::vector<JournalEntry> entries;
    std::ifstream file(options_.journal);
    for (std::string line; std::getline(file, line);) {
      const std::optional<JournalEntry> entry = ParseJournalLine(line);
      Expect(entry.has_value(), "a journal line is not an entry: " + line);
      entries.push_back(*entry);
    }
    return entries;
  }
  // The journal entries written since the last mark.
  std::vector<JournalEntry> journalSinceMark() const {
    // The mark is an index into the whole journal, so the journal must not be shorter than it was
    // when the mark was set. The steps set a new mark after each restart of the reader.
    std::vector<JournalEntry> all = journal();
    return std::vector<JournalEntry>(all.begin() + static_cast<std::ptrdiff_t>(journalMark_),
                                     all.end());
  }
  // Resets both records together, because the comparison pairs their entries from the start. The
  // count of searches begins anew as well, which is what lets a step expect exactly one.
  void mark() {
    journalMark_ = journal().size();
    platform_.clear();
  }

  // Every report the product exchanged since the mark reached the reader, or came from it, with
  // the same bytes, in the same order; nothing else reached it.
  void expectJournalMatchesExchanges(const std::string& what) const {
    const std::vector<JournalEntry> seen = journalSinceMark();
    // Sets and gets are recorded in separate lists, so each direction has its own index. Order is
    // compared within a direction, not between the two.
    std::size_t set = 0;
    std::size_t get = 0;
    for (const JournalEntry& entry : seen) {
      const bool isSet = entry.direction == JournalEntry::Direction::Set;
      const std::vector<RecordingPlatform::Exchange>& exchanges =
          isSet ? platform_.sets : platform_.gets;
      std::size_t& index = isSet ? set : get;
      // Checked before the list is indexed: a surplus entry in the journal would otherwise read
      // past the end of the recorded exchanges.
      Expect(index < exchanges.size(), what + ": the reader saw a report the product did not send");
      const RecordingPlatform::Exchange& exchange = exchanges[index++];
      Expect(exchange.ok, what + ": the reader answered a report whose exchange failed");
      Expect(exchange.report.size() == kReaderReportLength && exchange.report[0] == 0,
             what + ": the host report is not 131 bytes with report ID 0");
      Expect(DataBytes(exchange.report) == entry.data,
             what + ": the " + (isSet ? "product sent" : "product received") +
                 " a report that differs from what the reader " + (isSet ? "got" : "sent") + " (" +
                 Difference(exchange.report, HostReport(entry.data)) + ")");
    }
    // The loop above starts from the journal, so it cannot notice an exchange that succeeded on
    // the host and never reached the reader. Comparing the totals does. Failed exchanges are not
    // counted: after an unplug during Restore, 6 gets are recorded, 5 are ok and the journal must
    // show 5.
    std::size_t okSets = 0;
    for (const auto& e : platform_.sets) okSets += e.ok ? 1 : 0;
    std::size_t okGets = 0;
    for (const auto& e : platform_.gets) okGets += e.ok ? 1 : 0;
    Expect(set == okSets && get == okGets, what + ": " + std::to_string(okSets) + " sets and " +
                                               std::to_string(okGets) +
                                               " gets succeeded, the reader saw " +
                                               std::to_string(set) + " and " + std::to_string(get));
  }

  void search() {
    // The kernel makes the node some time after the reader process has started, so its absence at
    // first is no failure.
    Expect(WaitUntil([] { return FindHidrawNode(ReaderVendorId, ReaderProductId).has_value(); },
                     std::chrono::seconds(20)),
           "the virtual reader's hidraw node never appeared");
    readerNode_ = *FindHidrawNode(ReaderVendorId, ReaderProductId);
    usb_.InitDeviceLink();
    Expect(usb_.ErrorText().empty(), "InitDeviceLink: " + usb_.ErrorText());
    usb_.OpenReader();
    Expect(usb_.IsReaderOpen(), "the search did not find the reader at " + readerNode_);
    // The reader must be the last path opened and at least one other must come before it. This
    // holds only if another HID device is present and comes earlier in node order.
    Expect(platform_.opened.size() >= 2 && platform_.opened.back() == readerNode_,
           "the search was to pass over another HID device before the reader at " + readerNode_);
    Expect(usb_.FeatureReportLength() == kReaderReportLength,
           "feature report length " + std::to_string(usb_.FeatureReportLength()));
    std::printf("e2e: reader at %s, found after %zu HID device(s)\n", readerNode_.c_str(),
                platform_.opened.size() - 1);
  }

  void firmware() {
    std::string version;
    Expect(usb_.ReadFirmwareVersion(version), "ReadFirmwareVersion failed");
    Expect(version == options_.firmware,
           "firmware \"" + version + "\", started with \"" + options_.firmware + "\"");
  }

  void update() {
    mark();
    LayoutFromMemory layout(settings_.layoutFile());
    KeyTables tables;
    // No file of this name is needed, since LayoutFromMemory ignores the path.
    const ReaderOutcome outcome =
        UpdateReader(usb_, settings_.form(), tables, "e2e.layout", layout);
    Expect(outcome.ok(), "UpdateReader did not complete: " + outcome.problem);
    Expect(layout.told.empty(), "Update told the operator: " + layout.told);
    const std::vector<Bytes> expected = settings_.updateReports();
    // The number is checked first because the loop below indexes the sent reports by the positions
    // of the expected ones.
    Expect(platform_.sets.size() == expected.size(),
           std::to_string(platform_.sets.size()) + " reports sent, 18 expected");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      Expect(platform_.sets[i].ok, "report " + std::to_string(i) + " failed");
      Expect(platform_.sets[i].report == expected[i],
             "report " + std::to_string(i) + " went out wrong (" +
                 Difference(platform_.sets[i].report, expected[i]) + ", sent against expected)");
    }
    // The loop above compared the sent bytes with the chosen settings; this compares them with
    // what the reader received after the kernel had passed them on.
    expectJournalMatchesExchanges("update");
    Expect(usb_.IsReaderOpen(), "the connection closed during Update");
  }

  void restore() {
    mark();
    // Starting from the initial form makes a value that Restore fails to fill in stand out, since
    // the values written by update were chosen to differ from the defaults.
    SettingsForm restored = SettingsForm::Initial();
    const ReaderOutcome outcome = RestoreFromReader(usb_, restored);
    Expect(outcome.ok(), "Restore failed: " + outcome.problem);
    expectJournalMatchesExchanges("restore");
    // One reply for each string setting and one for the record: 14 + 1 = 15.
    Expect(platform_.gets.size() == kStringSettingCount + 1,
           std::to_string(platform_.gets.size()) + " replies read, 15 expected");
    const SettingsForm written = settings_.form();
    // The bound stops one short of the end, so the last field is not compared here.
    for (std::size_t f = 0; f + 1 < kSettingFieldCount; ++f) {
      const auto field = static_cast<SettingField>(f);
      Expect(restored[field] == written[field], std::string(SettingFieldName(field)) +
                                                    " read back as \"" + restored[field] +
                                                    "\", written \"" + written[field] + "\"");
    }
    Expect(restored.lists == written.lists, "the lists did not read back as written");
  }

  void readMode() {
    mark();
    // "Lock Off" is a zero byte, which must survive every step to the reader and back.
    const std::string lockOff = std::string(1, '\0') + "2468";
    // The text has five bytes, the mode and four digits. Its zero byte comes from std::string(1,
    // '\0') because a literal that begins with a zero byte would convert to an empty string.
    Expect(WriteStringSetting(usb_, kReadModeStringIndex, lockOff), "writing string 13 failed");
    expectJournalMatchesExchanges("string 13");
    // Parameter 13 is the string's index, and the payload is the length 5, the zero byte and the
    // digits. A length taken from a zero-terminated text would have been 0.
    Expect(platform_.sets.size() == 1 &&
               platform_.sets[0].report == HostReport(0x40, 13, {5, 0, '2', '4', '6', '8'}),
           "string 13 went out wrong");
    SettingsForm restored = SettingsForm::Initial();
    // Set to 1 first, so the 0 expected below has to come from the reader.
    restored.readMode = 1;
    RestoreFromReader(usb_, restored);
    Expect(restored.readMode == 0 && restored[SettingField::Jis2StartCode] == "2468",
           "read mode " + std::to_string(restored.readMode) + " start code \"" +
               restored[SettingField::Jis2StartCode] + "\" read back");
  }

  // When the process ends, the kernel removes the uhid device it had made, which looks to the host
  // like a pulled plug.
  void unplug() {
    std::string error;
    Expect(reader_.stop(error), "stopping the virtual reader: " + error);
  }
  // Starts a new process with the same firmware text and journal file. String 2 gets a text of its
  // own, which the last Restore reads back as the Track 1 prefix to show that it talks to the new
  // process.
  void plugIn() {
    std::string error;
    Expect(reader_.start({"--firmware", options_.firmware, "--journal", options_.journal,
                          "--string", "2=replugged"},
                         error),
           "restarting the virtual reader: " + error);
  }

  void unplugBeforeCommand() {
    unplug();
    // A known text shows whether the failed read wrote to its output.
    std::string version = "untouched";
    Expect(!usb_.ReadFirmwareVersion(version),
           "reading the firmware of an unplugged reader worked");
    Expect(version == "untouched", "a failed firmware read changed the text");
    // The failed exchange must close the connection by itself: the commands below search only when
    // no reader is open.
    Expect(!usb_.IsReaderOpen(), "the connection stayed open after a failed exchange");

    mark();
    Expect(!WriteStringSetting(usb_, 0, "nobody"), "a write without a reader succeeded");
    Expect(platform_.searches == 1, "a command without an open reader did not search");

    plugIn();
    // Set after the restart, so the search of the failed write above is not counted with the one
    // expected here.
    mark();
    Expect(WriteStringSetting(usb_, 0, "after replug"), "the first command after replug failed");
    Expect(platform_.searches == 1 && usb_.IsReaderOpen(),
           "the first command after replug did not search and open");
    expectJournalMatchesExchanges("after replug");
    Expect(usb_.ReadFirmwareVersion(version) && version == options_.firmware,
           "firmware after replug: \"" + version + "\"");
  }

  void unplugDuringCommand() {
    mark();
    constexpr std::size_t kRepliesBeforeUnplug = 5;
    std::string unplugError;
    // Called after each reply with the number read so far, so the reader goes away between the
    // fifth reply and the sixth. An error is kept in unplugError and checked once Restore has
    // returned, so no exception passes through the product's code.
    platform_.afterGet = [&](std::size_t gets) {
      if (gets == kRepliesBeforeUnplug && !reader_.stop(unplugError) && unplugError.empty())
        unplugError = "stop failed";
    };
    SettingsForm restored = SettingsForm::Initial();
    const ReaderOutcome outcome = RestoreFromReader(usb_, restored);
    // The callback refers to local variables of this step, so it is removed before they go out of
    // scope and before the second Restore reads its replies.
    platform_.afterGet = nullptr;
    Expect(unplugError.empty(), "stopping the virtual reader: " + unplugError);
    // Five good replies and one failed one: Restore has to stop at the first failure and not ask
    // for the rest.
    Expect(platform_.gets.size() == kRepliesBeforeUnplug + 1 && !platform_.gets.back().ok,
           "the reply after the unplug did not fail");
    Expect(!usb_.IsReaderOpen(), "the connection stayed open after a failed exchange");
    Expect(!outcome.ok(), "Restore from an unplugged reader reported success");
    // The five replies already read must not show in the form: a Restore fills it in completely or
    // leaves it as it was.
    Expect(restored == SettingsForm::Initial(), "a failed Restore changed the settings");
    expectJournalMatchesExchanges("unplugged restore");

    plugIn();
    mark();
    RestoreFromReader(usb_, restored);
    Expect(usb_.IsReaderOpen() && platform_.searches == 1,
           "Restore after replug did not search and open");
    expectJournalMatchesExchanges("restore after replug");
    // A Track 1 length of 76, not the 79 that update wrote, shows that the new process did not
    // take over the settings of the old one.
    Expect(restored[SettingField::Track1Prefix] == "replugged" &&
               restored[SettingField::Track1Length] == "76",
           "Restore after replug read \"" + restored[SettingField::Track1Prefix] + "\", \"" +
               restored[SettingField::Track1Length] + "\"");
  }

  void stopReader() {
    // Closed first, so the link lets go of the node while the device still exists.
    usb_.CloseReader();
    unplug();
  }

  Options options_;
  // The order of declaration matters from here on: platform_ is built on hidraw_, and usb_ on
  // platform_ and pauser_. Destruction runs in reverse, so usb_ ends before the objects it was
  // given.
  VirtualReaderProcess reader_;
  HidrawPlatform hidraw_;
  RecordingPlatform platform_{hidraw_};
  SleepingPauser pauser_;
  DeviceLink usb_{platform_, pauser_};
  DistinctiveSettings settings_;
  std::string readerNode_;
  // Number of journal entries at the last mark; 0 takes in the journal from its start.
  std::size_t journalMark_ = 0;
};

const char* const kUsage =
    "usage: krv-e2e --firmware TEXT --journal FILE --reader PROGRAM --reader-pid PID\n"
    "               [--reader-log FILE]\n"
    "Runs the product's reader commands against a running krv-virtual-reader (PID, started\n"
    "with --firmware TEXT --journal FILE) and another HID device; restarts the reader with\n"
    "PROGRAM. Prints E2E PASS or E2E FAIL: reason.\n";

// Reads the arguments as pairs of name and value, in whatever order. A name given twice keeps its
// last value, because the map is overwritten.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  std::map<std::string, std::string> values;
  for (int i = 1; i + 1 < argc; i += 2) values[argv[i]] = argv[i + 1];
  // argc counts the program's name too, so complete pairs make it odd. An even count means that a
  // name has no value: "--firmware" alone gives 2.
  if (argc % 2 == 0)
    return std::nullopt;
  for (const auto& [key, value] : values) {
    if (key == "--firmware") {
      options.firmware = value;
    } else if (key == "--journal") {
      options.journal = value;
    } else if (key == "--reader") {
      options.readerProgram = value;
    } else if (key == "--reader-log") {
      options.readerLog = value;
    } else if (key == "--reader-pid") {
      const auto [end, error] =
          std::from_chars(value.data(), value.data() + value.size(), options.readerPid);
      // from_chars stops at the first character that is no digit and reports no error for it, so
      // the end is compared as well; "12x" would otherwise pass as 12.
      if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (options.journal.empty() || options.readerProgram.empty() || options.readerPid <= 0)
    return std::nullopt;
  return options;
}

}  // namespace
}  // namespace krv::e2e

// Ends with status 0 for a pass, 1 for a broken expectation and 2 for bad arguments. The result
// line goes to standard output in all three cases, while the usage text goes to standard error.
int main(int argc, char** argv) {
  const std::optional<krv::e2e::Options> options = krv::e2e::ParseOptions(argc, argv);
  if (!options) {
    std::cerr << krv::e2e::kUsage;
    std::cout << "E2E FAIL: bad arguments" << std::endl;
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    // The object is a temporary, so its members are destroyed at the end of this statement or
    // while the exception unwinds, before either result line is printed.
    krv::e2e::EndToEnd(*options).run();
  } catch (const krv::e2e::Failure& failure) {
    std::cout << "E2E FAIL: " << failure.reason << std::endl;
    return 1;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf(
      "E2E PASS: search, firmware, update (18 reports byte-exact), restore, read mode, unplug "
      "before and during a command (%.1f s)\n",
      took.count());
  return 0;
}
