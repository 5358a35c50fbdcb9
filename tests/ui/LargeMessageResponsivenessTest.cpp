// The real dialog on a long connection to the device simulator takes one
// message of 64 MiB, the most a message body may hold, written as a single
// line: the window keeps answering while the message arrives and is shown
// (its main loop never stalls for a second), and Escape pressed once the
// response pane shows the message ends the modal run within a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "DeviceSimulator.h"
#include "HttpMessageSplitter.h"
#include "WindowTestSupport.h"
#include "WxDialogView.h"
#include "ZQR_KalvorDlg.h"

namespace kalvor {
namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// A message whose body has exactly the largest size a body may have: an event
// document with one element whose data fills it, without a line break.
std::string LargestMessage(const std::string& head)
{
    const size_t bodySize = HttpMessageSplitter::kMaxAssembledBody;
    const std::string open = "<?xml version=\"1.0\"?><config><smartType>LARGE</smartType><data>";
    const std::string close = "</data></config>";
    std::string message = head + "Content-Length: " + std::to_string(bodySize) + "\r\n\r\n";
    message.reserve(message.size() + bodySize);
    message += open;
    message.append(bodySize - open.size() - close.size(), 'Q');
    message += close;
    return message;
}

struct LargeMessageCase {
    const char* name;
    const char* head;
};

void PrintTo(const LargeMessageCase& c, std::ostream* out) { *out << c.name; }

class LargeMessageResponsivenessTest : public ::testing::TestWithParam<LargeMessageCase> {};

TEST_P(LargeMessageResponsivenessTest, WindowAnswersWithinASecond)
{
    devsim::SimulatorOptions options;
    options.enableHttp = false;
    options.password = "responsiveness";
    devsim::DeviceSimulator device(options);
    ASSERT_TRUE(device.Start());
    const std::string message = LargestMessage(GetParam().head);

    WxDialogView view;
    CZQR_KalvorDlg dialog(view);
    view.SetSink(&dialog);
    dialog.OnInitDialog();
    view.SetText(IDC_EDIT_IP, "127.0.0.1");
    view.SetText(IDC_EDIT_USER, "admin");
    view.SetText(IDC_EDIT_PASSWORD, "responsiveness");
    view.SetText(IDC_EDIT_LONGPORT, CString(std::to_string(device.LongPort())));
    dialog.OnBnClickedButtonStartconnect();
    ASSERT_TRUE(device.WaitForLongClient(std::chrono::seconds(10)));

    auto* pane = dynamic_cast<wxTextCtrl*>(view.Control(IDC_EDIT_RESPONSE));
    ASSERT_NE(pane, nullptr);
    std::atomic<bool> written{false};
    std::thread writer;

    // A tick every 10 ms: the longest time between two ticks is the longest
    // time the window could not have taken a click or a key.
    wxTimer ticker;
    Clock::time_point lastTick, escapePressed;
    long long longestStallMs = 0;
    bool escapeSent = false;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const Clock::time_point now = Clock::now();
        longestStallMs = std::max(longestStallMs, MillisecondsBetween(lastTick, now));
        lastTick = now;
        if (escapeSent || !written || pane->IsEmpty()) return;
        escapeSent = true;
        escapePressed = Clock::now();
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    view.Window()->CallAfter([&] {
        lastTick = Clock::now();
        ticker.Start(10);
        writer = std::thread([&] {
            device.PushRaw(message);
            written = true;
        });
    });
    EXPECT_EQ(view.ShowModal(), 2);
    const Clock::time_point ended = Clock::now();
    ticker.Stop();
    dialog.OnDestroy();   // closes the connection, so the writer is not left waiting
    if (writer.joinable()) writer.join();
    view.SetSink(nullptr);

    ASSERT_TRUE(escapeSent) << "the message never showed";
    std::printf("longest stall %lld ms, Escape answered after %lld ms\n", longestStallMs,
                MillisecondsBetween(escapePressed, ended));
    EXPECT_LT(longestStallMs, 1000) << "the window did not answer for " << longestStallMs << " ms";
    EXPECT_LT(MillisecondsBetween(escapePressed, ended), 1000);
    // The pane shows the start of the message and says how much it leaves out.
    const CString shown = view.GetText(IDC_EDIT_RESPONSE);
    EXPECT_EQ(shown.Left(int(std::string(GetParam().head).size())), GetParam().head);
    EXPECT_GE(shown.Find("more bytes not shown]"), 0);
}

INSTANTIATE_TEST_SUITE_P(EventAndAnswer, LargeMessageResponsivenessTest,
                         ::testing::Values(LargeMessageCase{"Event", "POST /SendSmartEvent HTTP/1.1\r\n"},
                                           LargeMessageCase{"Answer", "HTTP/1.1 200 OK\r\n"}),
                         [](const ::testing::TestParamInfo<LargeMessageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kalvor
