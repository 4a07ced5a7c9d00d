#include <QCursor>
#include <QFrame>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/AppFixture.h"

namespace krv::test {
namespace {

using ConnectTest = AppTest;

std::vector<unsigned> kOneSecondEach(std::size_t interfaces) {
  return std::vector<unsigned>(interfaces, 1000u);
}

bool IsLine(const QWidget* widget) {
  const auto* frame = qobject_cast<const QFrame*>(widget);
  return frame && frame->frameShape() == QFrame::HLine;
}

bool IsLanguageControl(const QWidget* widget) {
  return widget->objectName() == "txtKeyFile" || widget->objectName() == "Command15";
}

// Every control with an enabled state of its own.
std::vector<QWidget*> SwitchableControls(MainWindow& window) {
  std::vector<QWidget*> widgets;
  for (QObject* control : window.Controls()) {
    auto* widget = qobject_cast<QWidget*>(control);
    if (widget && !IsLine(widget))
      widgets.push_back(widget);
  }
  return widgets;
}

TEST_F(ConnectTest, StartUpWithoutTheReaderWarnsAndLeavesOnlyConnectEnabled) {
  host.addOtherDevices(2);
  QString paneWhileWarning = QStringLiteral("unset");
  prompter.whileShown = [&] { paneWhileWarning = Text(QStringLiteral("info")); };

  StartUp();

  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text,
            "Device not found. Please attach the device and then run the program again.");
  EXPECT_EQ(prompter.asked[0].caption, "USB");
  EXPECT_EQ(prompter.asked[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompter.asked[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(paneWhileWarning, "");
  EXPECT_EQ(Text(QStringLiteral("info")), "Device not found\n");
  EXPECT_EQ(pauser.waits, kOneSecondEach(2));

  for (const QWidget* control : SwitchableControls(*window)) {
    const bool expected = control->objectName() == "Command14";
    if (IsLanguageControl(control)) {
      EXPECT_FALSE(OwnEnabled(control)) << "keeps its designed state";
    } else {
      EXPECT_EQ(OwnEnabled(control), expected) << control->objectName().toStdString();
    }
  }
  EXPECT_FALSE(Find(QStringLiteral("Command13"))->isEnabled());
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_EQ(usb.FeatureReportByteLength(), 0);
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
    EXPECT_EQ(OwnEnabled(control), !IsLanguageControl(control))
        << control->objectName().toStdString();
  }
  EXPECT_FALSE(Find(QStringLiteral("DownLanguage"))->isVisible());
  EXPECT_TRUE(usb.IsReaderOpen());
}

TEST_F(ConnectTest, TheStartUpConnectRunsOnce) {
  host.addReader();
  StartUp();
  RunEventsFor(300);
  EXPECT_FALSE(StartUpTimer()->isActive());
  EXPECT_EQ(host.count(HidCall::OpenInterfaceSet), 1u);
}

TEST_F(ConnectTest, EachInterfaceBeforeTheReaderCostsOneSecond) {
  host.addOtherDevices(3);
  host.addReader();

  StartUp();

  EXPECT_EQ(pauser.waits, kOneSecondEach(4));
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_EQ(host.calls(HidCall::Open).size(), 4u);
  EXPECT_EQ(host.openHandles(), 1u) << "the three other devices were closed again";
}

TEST_F(ConnectTest, AnEmptyFirmwareReplyLeavesTheBoxEmpty) {
  host.addReader().reader->firmware = "";
  StartUp();
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_EQ(Text(QStringLiteral("txtFirmware")), "");
  EXPECT_TRUE(usb.IsReaderOpen());
}

class FirmwareQueryFailureTest : public AppTest, public ::testing::WithParamInterface<HidCall> {};

TEST_P(FirmwareQueryFailureTest, EmptiesTheBoxAndClosesTheConnection) {
  host.addReader().reader->firmware = "1.07";
  StartUp();
  ASSERT_EQ(Text(QStringLiteral("txtFirmware")), "1.07");

  host.failNth(GetParam(), 1);
  Click(QStringLiteral("Command14"));

  EXPECT_EQ(Text(QStringLiteral("txtFirmware")), "");
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_TRUE(Find(QStringLiteral("uxRestoreMsrSettings"))->isEnabled());
  EXPECT_FALSE(usb.IsReaderOpen());
  EXPECT_EQ(host.openHandles(), 0u);
  EXPECT_EQ(host.heldPreparsedData(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SetOrGet, FirmwareQueryFailureTest,
                         ::testing::Values(HidCall::SetFeature, HidCall::GetFeature),
                         [](const ::testing::TestParamInfo<HidCall>& param) {
                           return std::string(param.param == HidCall::SetFeature ? "SetFeature"
                                                                                 : "GetFeature");
                         });

TEST_F(ConnectTest, ConnectWhileConnectedReleasesTheOldHandleAndSearchesOnce) {
  host.addReader().reader->firmware = "3.0";
  StartUp();
  host.clearLog();
  pauser.waits.clear();

  Click(QStringLiteral("Command14"));

  const std::vector<HidCallRecord>& log = host.log();
  const auto firstOf = [&](HidCall call) {
    return std::find_if(log.begin(), log.end(),
                        [&](const HidCallRecord& r) { return r.call == call; });
  };
  ASSERT_NE(firstOf(HidCall::CloseHandle), log.end());
  EXPECT_LT(firstOf(HidCall::CloseHandle), firstOf(HidCall::OpenInterfaceSet));
  EXPECT_LT(firstOf(HidCall::FreePreparsedData), firstOf(HidCall::OpenInterfaceSet));
  EXPECT_EQ(host.count(HidCall::OpenInterfaceSet), 1u);
  EXPECT_EQ(pauser.waits, kOneSecondEach(1));
  EXPECT_EQ(host.openHandles(), 1u);
  EXPECT_EQ(host.heldPreparsedData(), 1u);
  EXPECT_EQ(Text(QStringLiteral("info")), "Device Found\n");
  EXPECT_EQ(Text(QStringLiteral("txtFirmware")), "3.0");
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(ConnectTest, ALostReaderIsReportedAndTheFirmwareTextStays) {
  host.addReader().reader->firmware = "2.0";
  StartUp();
  host.unplug();

  Click(QStringLiteral("Command14"));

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
  EXPECT_TRUE(Find(QStringLiteral("Command13"))->isEnabled());
  EXPECT_TRUE(Find(QStringLiteral("uxTab"))->isEnabled());
}

TEST_F(ConnectTest, ALinkWithoutItsEventReportsNoReaderEvenWhenOneIsThere) {
  host.addReader();
  host.eventFails = true;

  StartUp();

  EXPECT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(Text(QStringLiteral("info")), "Device not found\n");
  EXPECT_EQ(usb.FeatureReportByteLength(), 0);
  EXPECT_EQ(host.openHandles(), 0u) << "an open handle would keep later commands from searching";
  EXPECT_FALSE(usb.IsReaderOpen());
}

TEST_F(ConnectTest, TheHourglassShowsDuringTheSearchOnly) {
  host.addOtherDevices(1);
  host.addReader();
  std::vector<Qt::CursorShape> during;
  pauser.duringPause = [&] { during.push_back(window->cursor().shape()); };

  StartUp();

  EXPECT_EQ(during, std::vector<Qt::CursorShape>(2, Qt::WaitCursor));
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

class ClickDuringSearchTest : public AppTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClickDuringSearchTest, DoesNotStartAnotherCommand) {
  host.addOtherDevices(2);
  host.addReader();
  pauser.duringPause = [&] { Click(QString::fromLatin1(GetParam())); };

  StartUp();

  EXPECT_EQ(host.count(HidCall::OpenInterfaceSet), 1u);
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
  bool first = true;
  pauser.duringPause = [&] {
    if (!first)
      return;
    first = false;
    RunEventsWhile([this] { return StartUpTimer()->isActive(); });
  };

  Click(QStringLiteral("Command14"));

  EXPECT_FALSE(first) << "the timer came due inside the search";
  EXPECT_FALSE(StartUpTimer()->isActive());
  RunEventsFor(150);
  EXPECT_EQ(host.count(HidCall::OpenInterfaceSet), 1u);
}

TEST_F(ConnectTest, ClosingTheWindowDuringTheSearchEndsItAfterwards) {
  host.addReader();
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

TEST_F(ConnectTest, ExitClosesTheWindow) {
  host.addReader();
  StartUp();
  Click(QStringLiteral("Command13"));
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace krv::test
