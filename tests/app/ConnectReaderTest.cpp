// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCursor>
#include <QFrame>
#include <algorithm>
#include <string>
#include <vector>

#include "device/ReaderDirectory.h"
#include "simulated/SimulatedState.h"
#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

using ConnectTest = AppTest;

// The waits a search is expected to leave in pauser.waits, one entry of 1000 for each interface it
// goes through: three interfaces give {1000, 1000, 1000}, none gives an empty list. Comparing
// whole lists checks the number of pauses and their length at once.
std::vector<unsigned> kOneSecondEach(std::size_t interfaces) {
  return std::vector<unsigned>(interfaces, 1000u);
}

// The shape has to be checked as well as the type, because other widgets, QLabel among them,
// derive from QFrame too and would pass the cast alone.
bool IsLine(const QWidget* widget) {
  const auto* frame = qobject_cast<const QFrame*>(widget);
  return frame && frame->frameShape() == QFrame::HLine;
}

// These controls stay disabled whether or not the search finds a reader, so the tests that walk
// through all controls expect a different state for them.
bool IsLanguageControl(const QWidget* widget) {
  return widget->objectName() == "txtKeyFile" || widget->objectName() == "Command15" ||
         widget->objectName() == "cmdThisKeyboard";
}

// Every control with an enabled state of its own.
std::vector<QWidget*> SwitchableControls(MainWindow& window) {
  std::vector<QWidget*> widgets;
  for (QObject* control : window.Controls()) {
    // An entry that is no widget gives null here and is skipped, since it has no enabled state to
    // compare.
    auto* widget = qobject_cast<QWidget*>(control);
    if (widget && !IsLine(widget))
      widgets.push_back(widget);
  }
  return widgets;
}

TEST_F(ConnectTest, StartUpWithoutTheReaderWarnsAndLeavesOnlyConnectEnabled) {
  host.addOtherDevices(2);
  // Starts with a text the pane does not show, so that a hook that did not run cannot pass for an
  // empty pane in the check below.
  QString paneWhileWarning = QStringLiteral("unset");
  prompter.whileShown = [&] { paneWhileWarning = Text(QStringLiteral("info")); };

  StartUp();

  // An ASSERT, since the lines below index asked[0] and would read past the end of an empty list.
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text,
            "Device not found. Please attach the device and then run the program again.");
  EXPECT_EQ(prompter.asked[0].caption, "USB");
  EXPECT_EQ(prompter.asked[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompter.asked[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(paneWhileWarning, "");
  EXPECT_EQ(Text(QStringLiteral("info")), "Device not found\n");
  // A search that finds nothing still pauses once for each of the two other devices.
  EXPECT_EQ(pauser.waits, kOneSecondEach(2));

  for (const QWidget* control : SwitchableControls(*window)) {
    const bool expected = control->objectName() == "Command14";
    if (IsLanguageControl(control)) {
      EXPECT_FALSE(OwnEnabled(control)) << "keeps its designed state";
    } else {
      // OwnEnabled reads the control's own state, not the effective one: a control inside a
      // disabled parent would report isEnabled() as false even if nothing had switched it off
      // itself.
      EXPECT_EQ(OwnEnabled(control), expected) << control->objectName().toStdString();
    }
  }
  EXPECT_FALSE(Find(QStringLiteral("Command13"))->isEnabled());
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_EQ(usb.FeatureReportLength(), 0);
}

TEST_F(ConnectTest, StartUpWithTheReaderShowsItsFirmwareAndEnablesTheWindow) {
  host.addOtherDevices(1);
  host.addReader().reader->firmware = "KRV FW 2.10";

  StartUp();

  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_EQ(Text(QStringLiteral("txtFirmware")), "KRV FW 2.10");
  EXPECT_TRUE(Find(QStringLiteral("uxRestoreMsrSettings"))->isEnabled());
  for (const QWidget* control : SwitchableControls(*window)) {
    // The reverse of the search that failed: each control is expected on except the language
    // controls, which connecting does not switch on.
    EXPECT_EQ(OwnEnabled(control), !IsLanguageControl(control))
        << control->objectName().toStdString();
  }
  EXPECT_FALSE(Find(QStringLiteral("DownLanguage"))->isVisible());
  EXPECT_TRUE(usb.IsReaderOpen());
}

TEST_F(ConnectTest, TheStartUpConnectRunsOnce) {
  host.addReader();
  StartUp();
  // Keeps events running after the first connect, so that a timer still active gets time to tick
  // and to show up as a second ListInterfaces call.
  RunEventsFor(300);
  EXPECT_FALSE(StartUpTimer()->isActive());
  EXPECT_EQ(host.count(HidCall::ListInterfaces), 1u);
}

TEST_F(ConnectTest, EachInterfaceBeforeTheReaderCostsOneSecond) {
  host.addOtherDevices(3);
  host.addReader();

  StartUp();

  // The reader's own interface costs a pause as well: three other devices and the reader make four
  // waits and four opens, of which one handle stays open.
  EXPECT_EQ(pauser.waits, kOneSecondEach(4));
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_EQ(host.calls(HidCall::Open).size(), 4u);
  EXPECT_EQ(host.openHandles(), 1u) << "the three other devices were closed again";
}

// An empty reply counts as an answer: the connection stays open, unlike after a failed report,
// where the box is empty too but the link is closed.
TEST_F(ConnectTest, AnEmptyFirmwareReplyLeavesTheBoxEmpty) {
  host.addReader().reader->firmware = "";
  StartUp();
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_EQ(Text(QStringLiteral("txtFirmware")), "");
  EXPECT_TRUE(usb.IsReaderOpen());
}

// The parameter is the HID call that is made to fail, so both halves of the firmware query,
// sending the request and reading the reply, go through the same checks.
class FirmwareQueryFailureTest : public AppTest, public ::testing::WithParamInterface<HidCall> {};

TEST_P(FirmwareQueryFailureTest, EmptiesTheBoxAndClosesTheConnection) {
  host.addReader().reader->firmware = "1.07";
  StartUp();
  // The box must hold a text first; otherwise its being empty at the end would not show that the
  // failed query cleared it.
  ASSERT_EQ(Text(QStringLiteral("txtFirmware")), "1.07");

  // Set only after the start-up connect has read the firmware, so that the failure falls into the
  // connect that the click runs.
  host.failNth(GetParam(), 1);
  Click(QStringLiteral("Command14"));

  EXPECT_EQ(Text(QStringLiteral("txtFirmware")), "");
  // The search itself succeeded, so the pane and the controls stay as for a reader that was found,
  // although the failed query has closed the connection.
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_TRUE(Find(QStringLiteral("uxRestoreMsrSettings"))->isEnabled());
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_EQ(host.openHandles(), 0u);
  EXPECT_EQ(host.heldDescriptors(), 0u);
}

// The generator gives each case a readable name, as GoogleTest would otherwise number them. Such
// names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SetOrGet, FirmwareQueryFailureTest,
                         ::testing::Values(HidCall::SetFeature, HidCall::GetFeature),
                         [](const ::testing::TestParamInfo<HidCall>& param) {
                           return std::string(param.param == HidCall::SetFeature ? "SetFeature"
                                                                                 : "GetFeature");
                         });

TEST_F(ConnectTest, ConnectWhileConnectedReleasesTheOldHandleAndSearchesOnce) {
  host.addReader().reader->firmware = "3.0";
  StartUp();
  // From here the log and the waits cover the click alone; the start-up connect has already left a
  // search and a pause in them.
  host.clearLog();
  pauser.waits.clear();

  Click(QStringLiteral("Command14"));

  const std::vector<HidCallRecord>& log = host.log();
  // The position of the first such call in the log, or log.end() when there is none. The end is
  // greater than each real position, so a missing release fails the comparisons below, while a
  // missing search is caught by the count of ListInterfaces.
  const auto firstOf = [&](HidCall call) {
    return std::find_if(log.begin(), log.end(),
                        [&](const HidCallRecord& r) { return r.call == call; });
  };
  ASSERT_NE(firstOf(HidCall::Close), log.end());
  EXPECT_LT(firstOf(HidCall::Close), firstOf(HidCall::ListInterfaces));
  EXPECT_LT(firstOf(HidCall::ReleaseDescriptor), firstOf(HidCall::ListInterfaces));
  EXPECT_EQ(host.count(HidCall::ListInterfaces), 1u);
  EXPECT_EQ(pauser.waits, kOneSecondEach(1));
  EXPECT_EQ(host.openHandles(), 1u);
  EXPECT_EQ(host.heldDescriptors(), 1u);
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_EQ(Text(QStringLiteral("txtFirmware")), "3.0");
  EXPECT_TRUE(prompter.asked.empty());
}

// A reader that is gone keeps the last firmware text, whereas one that is found but fails the
// query has it emptied.
TEST_F(ConnectTest, ALostReaderIsReportedAndTheFirmwareTextStays) {
  host.addReader().reader->firmware = "2.0";
  StartUp();
  host.unplug();

  Click(QStringLiteral("Command14"));

  // The start-up connect found the reader and showed no box, so the one box here comes from the
  // click.
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(Text(QStringLiteral("info")), "Device not found\n");
  EXPECT_EQ(Text(QStringLiteral("txtFirmware")), "2.0");
  EXPECT_FALSE(Find(QStringLiteral("uxRestoreMsrSettings"))->isEnabled());
  EXPECT_TRUE(Find(QStringLiteral("Command14"))->isEnabled());
}

TEST_F(ConnectTest, ConnectAfterAFailedSearchFindsTheReaderAttachedSince) {
  StartUp();
  ASSERT_EQ(Text(QStringLiteral("info")), "Device not found\n");
  host.addReader().reader->firmware = "4.2";

  Click(QStringLiteral("Command14"));

  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_EQ(Text(QStringLiteral("txtFirmware")), "4.2");
  // isEnabled() takes the parents into account, so this also shows that nothing around the control
  // was left disabled by the failed search.
  EXPECT_TRUE(Find(QStringLiteral("Command13"))->isEnabled());
  EXPECT_TRUE(Find(QStringLiteral("uxTab"))->isEnabled());
}

TEST_F(ConnectTest, ALinkWithoutItsEventReportsNoReaderEvenWhenOneIsThere) {
  host.addReader();
  // SetUp has already run InitDeviceLink, so the failure affects only what the link does from the
  // start-up connect on.
  host.eventFails = true;

  StartUp();

  EXPECT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(Text(QStringLiteral("info")), "Device not found\n");
  EXPECT_EQ(usb.FeatureReportLength(), 0);
  EXPECT_EQ(host.openHandles(), 0u) << "an open handle would keep later commands from searching";
  EXPECT_FALSE(usb.IsReaderOpen());
}

TEST_F(ConnectTest, TheHourglassShowsDuringTheSearchOnly) {
  host.addOtherDevices(1);
  host.addReader();
  std::vector<Qt::CursorShape> during;
  pauser.duringPause = [&] { during.push_back(window->cursor().shape()); };

  StartUp();

  // The hook runs once per pause, so two interfaces give two samples. Comparing with a list of two
  // checks the cursor in each and also that the hook ran at all.
  EXPECT_EQ(during, std::vector<Qt::CursorShape>(2, Qt::WaitCursor));
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

class ClickDuringSearchTest : public AppTest, public ::testing::WithParamInterface<const char*> {};

// The click comes from inside the running search, once in each of its three pauses. It must be
// dropped and not put off: a second search would raise the counts, and a late exit would hide the
// window.
TEST_P(ClickDuringSearchTest, DoesNotStartAnotherCommand) {
  host.addOtherDevices(2);
  host.addReader();
  pauser.duringPause = [&] { Click(QString::fromLatin1(GetParam())); };

  StartUp();

  EXPECT_EQ(host.count(HidCall::ListInterfaces), 1u);
  EXPECT_EQ(pauser.waits, kOneSecondEach(3));
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->IsCommandRunning());
}

INSTANTIATE_TEST_SUITE_P(ConnectOrExit, ClickDuringSearchTest,
                         ::testing::Values("Command14", "Command13"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

TEST_F(ConnectTest, TheTimerTickDuringAClickedConnectIsIgnored) {
  host.addReader();
  Open();
  // Lets the hook act in the first pause only, and proves afterwards that it ran: it is still true
  // if the search had no pause.
  bool first = true;
  pauser.duringPause = [&] {
    if (!first)
      return;
    first = false;
    // Runs events inside the search until the start-up timer has come due, which puts its tick in
    // the middle of the clicked connect.
    RunEventsWhile([this] { return StartUpTimer()->isActive(); });
  };

  Click(QStringLiteral("Command14"));

  EXPECT_FALSE(first) << "the timer came due inside the search";
  EXPECT_FALSE(StartUpTimer()->isActive());
  // Gives a tick that was merely postponed time to start its search, which would make the count
  // below 2.
  RunEventsFor(150);
  EXPECT_EQ(host.count(HidCall::ListInterfaces), 1u);
}

TEST_F(ConnectTest, ClosingTheWindowDuringTheSearchEndsItAfterwards) {
  host.addReader();
  // Starts as false, so the test fails if the hook did not run. In contrast to a click on a
  // button, closing during the search is remembered and carried out once the search has ended.
  bool visibleRightAfterClose = false;
  pauser.duringPause = [&] {
    window->close();
    visibleRightAfterClose = window->isVisible();
  };

  StartUp();

  EXPECT_TRUE(visibleRightAfterClose);
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_FALSE(window->isVisible());
}

// The directory of the simulated readers, counting how often it is looked into and whether that
// happened while the search was still pausing.
class WatchedDirectory : public ReaderDirectory {
 public:
  // Keeps a reference only, so the wrapped directory has to outlive this one.
  explicit WatchedDirectory(ReaderDirectory& directory) : directory_(directory) {}
  std::vector<HidInterface> Interfaces() override {
    // Only listing is counted. CheckOpen passes through uncounted, so one look stays 1 however
    // many readers are then checked.
    ++lookedInto;
    return directory_.Interfaces();
  }
  OpenCheck CheckOpen(const std::string& path) override { return directory_.CheckOpen(path); }
  std::string NoInterfacesMessage() const override { return directory_.NoInterfacesMessage(); }

  int lookedInto = 0;

 private:
  ReaderDirectory& directory_;
};

// The window on the simulated readers of a state file, which is also where a search that found
// no reader is looked into, as `krvconfig --simulated` runs.
class DeviceNotFoundTest : public AppTest {
 protected:
  // The window belongs to the base class and would be destroyed after this class's members,
  // leaving it with a link that is already gone. Resetting it first, then the link, keeps each
  // user shorter-lived than what it uses.
  void TearDown() override {
    window.reset();
    stateUsb.reset();
  }

  void StartUpOn(const std::string& stateJson) {
    // The window and its link go before the readers they use.
    window.reset();
    stateUsb.reset();
    std::string problem;
    // The bytes come from the argument, so no file is read; the name is where Save would write,
    // and it also appears in the message about a host with nothing plugged in.
    state = SimulatedState::Parse(
        "state.json", std::vector<std::uint8_t>(stateJson.begin(), stateJson.end()), problem);
    ASSERT_NE(state, nullptr) << problem;
    directory = std::make_unique<WatchedDirectory>(*state);
    // The pauser and the prompter are the fixture's own and are not cleared here, so a second
    // StartUpOn in one test adds to what the first recorded.
    stateUsb = std::make_unique<DeviceLink>(state->platform(), pauser);
    stateUsb->InitDeviceLink();
    window = std::make_unique<MainWindow>(*stateUsb, prompter, *store, ProgramFolder());
    // Set before events run, so that the directory is in place when the start-up connect fails and
    // its findings are wanted.
    window->SetReaderDirectory(directory.get());
    window->show();
    RunEventsWhile([this] { return StartUpTimer()->isActive(); });
  }

  std::unique_ptr<SimulatedState> state;
  std::unique_ptr<WatchedDirectory> directory;
  std::unique_ptr<DeviceLink> stateUsb;
};

// Ends in a blank line, which sets the findings apart from the box's own text. Without a directory
// the box ends after the sentence.
constexpr const char* kNotFound =
    "Device not found. Please attach the device and then run the program again.\n\n";

// What the operator must do differs by platform: a udev rule on Linux, the account on Windows.
#ifdef _WIN32
const std::string kNoPermissionFix = "Fix: Windows denies this account access to the reader";
#else
const std::string kNoPermissionFix = "Fix: echo 'SUBSYSTEM==\"hidraw\"";
#endif

struct NotFoundCase {
  std::string name;
  std::string state;
  // Interfaces plugged in, not entries in the state: a reader with "present": false costs no
  // pause, so that reader and a mouse make 1.
  std::size_t interfaces;             // that the search went through, a second each
  std::vector<std::string> findings;  // each a start of a line below the box's own text
};

// GoogleTest finds this by its name and the argument's namespace, and prints the case's name
// instead of the bytes of the struct when a test fails.
void PrintTo(const NotFoundCase& c, std::ostream* os) {
  *os << c.name;
}

class DeviceNotFoundCaseTest : public DeviceNotFoundTest,
                               public ::testing::WithParamInterface<NotFoundCase> {};

// The box keeps its text and says below it what is wrong, in the same message, so that no click
// is needed to see it; the search before it is the same search, with its pauses.
TEST_P(DeviceNotFoundCaseTest, SaysWhatTheDirectoryFoundBelowTheBoxsText) {
  StartUpOn(GetParam().state);

  ASSERT_EQ(prompter.asked.size(), 1u);
  const std::string& text = prompter.asked[0].text;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // findings below are compared in the same way.
  ASSERT_EQ(text.rfind(kNotFound, 0), 0u) << text;
  std::vector<std::string> lines;
  // Splits the rest at line breaks: "a\nb" gives "a" and "b". The loop also runs with start equal
  // to the size, so a line break at the end gives one more, empty line and fails the count below.
  for (std::size_t start = std::string(kNotFound).size(); start <= text.size();) {
    // Without a further line break find returns npos, which min turns into the end of the text, so
    // the last line is taken whole.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Stops the test on a mismatch, as the loop below uses one index for both lists.
  ASSERT_EQ(lines.size(), GetParam().findings.size()) << text;
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(GetParam().findings[i], 0), 0u) << lines[i];
  EXPECT_EQ(prompter.asked[0].caption, "USB");
  EXPECT_EQ(Text(QStringLiteral("info")), "Device not found\n");
  EXPECT_EQ(pauser.waits, kOneSecondEach(GetParam().interfaces));
  EXPECT_FALSE(Find(QStringLiteral("uxRestoreMsrSettings"))->isEnabled());
}

// The number in each case counts pauses and the list counts findings, and they can differ: a
// keyboard beside two readers costs a third pause but gets no line. Where the first two Open calls
// fail, the search misses the reader, but the check after it can open it, hence the advice to
// search again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceNotFoundCaseTest,
    ::testing::Values(
        NotFoundCase{"none_attached",
                     R"({"readers": []})",
                     0,
                     {"No reader found: the simulated host of state.json has no HID interface "
                      "plugged in"}},
        NotFoundCase{"another_hid_device_only",
                     R"({"readers": [{"present": false}],
                         "otherInterfaces": [{"path": "sim:mouse", "ids": "046d:c52b"}]})",
                     1,
                     {"No reader found: the one HID interface attached does not have the "
                      "reader's IDs (0d3a:001b)."}},
        NotFoundCase{"no_permission",
                     R"({"readers": [{"path": "sim:r1", "access": "denied"}]})",
                     1,
                     {"A reader is attached (sim:r1), but this user may not open it (Permission "
                      "denied). " +
                      kNoPermissionFix}},
        NotFoundCase{"in_use",
                     R"({"readers": [{"path": "sim:r1", "access": "busy"}]})",
                     1,
                     {"A reader is attached (sim:r1), but it is in use by another program "
                      "(Device or resource busy). Fix: another program holds the reader: close "
                      "it"}},
        NotFoundCase{"not_answering",
                     R"({"readers": [{"path": "sim:r1", "access": "failing"}]})",
                     1,
                     {"A reader is attached (sim:r1), but it does not answer (its report "
                      "descriptor cannot be read). Fix: unplug the reader and plug it in again"}},
        NotFoundCase{"search_failed_but_it_opens_now",
                     R"({"readers": [{"path": "sim:r1", "failOnCall": {"Open": [1, 2]}}]})",
                     1,
                     {"A reader is attached (sim:r1) and opens now: search again"}},
        NotFoundCase{"each_reader_on_its_line",
                     R"({"readers": [{"path": "sim:r1", "access": "denied"},
                                     {"path": "sim:r2", "access": "busy"}],
                         "otherInterfaces": [{"path": "sim:keyboard", "ids": "046d:c31c"}]})",
                     3,
                     {"A reader is attached (sim:r1), but this user may not open it",
                      "A reader is attached (sim:r2), but it is in use by another program"}}),
    [](const auto& test) { return test.param.name; });

// The directory is looked into once the search has ended without a reader, never while it pauses
// and never when it found one.
TEST_F(DeviceNotFoundTest, TheDirectoryIsLookedIntoOnlyAfterASearchThatFoundNothing) {
  std::vector<int> lookedIntoDuringPauses;
  // Notes the count at each pause; StartUpOn sets the directory before the window can start its
  // search, so the pointer is valid here.
  pauser.duringPause = [&] { lookedIntoDuringPauses.push_back(directory->lookedInto); };

  StartUpOn(R"({"readers": [{"path": "sim:r1", "access": "denied"}, {"path": "sim:r2"}]})");
  // The reader that may not be opened does not end the search, which goes on to the second one. As
  // that one opens, the directory stays untouched.
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_EQ(directory->lookedInto, 0);

  lookedIntoDuringPauses.clear();
  StartUpOn(R"({"readers": [{"path": "sim:r1", "access": "denied"}, {"path": "sim:r2",
                "access": "busy"}]})");
  EXPECT_EQ(Text(QStringLiteral("info")), "Device not found\n");
  // StartUpOn made a new directory whose count starts at 0, and the list was cleared before it, so
  // the two zeros are this search's two pauses, one for each reader.
  EXPECT_EQ(lookedIntoDuringPauses, std::vector<int>(2, 0));
  EXPECT_EQ(directory->lookedInto, 1);
  EXPECT_EQ(prompter.asked.size(), 1u);
}

TEST_F(ConnectTest, ExitClosesTheWindow) {
  host.addReader();
  StartUp();
  // The same button is ignored while a search runs; here the search has ended, so it closes the
  // window. The object itself remains with the fixture and can still be asked.
  Click(QStringLiteral("Command13"));
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace krv::test
