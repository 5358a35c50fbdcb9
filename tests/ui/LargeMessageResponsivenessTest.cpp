// The real dialog on a long connection to the device simulator takes one
// message of 64 MiB, the most a message body may hold, written as a single
// line. The window thread never takes on a long piece of work at once while
// the message arrives and is shown, and Escape pressed once the response pane
// shows the message ends the modal run after little work. Both are measured
// in the window thread's own CPU time, which a busy machine cannot stretch;
// the wall-clock figures (a second at most on a quiet machine) are printed,
// and tools/window-stall.sh collects them.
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

#include "devsim/DeviceSimulator.h"
#include "common/HttpMessageSplitter.h"
#include "tests/ThreadCpuTime.h"
#include "WindowTestSupport.h"
#include "ui/WxDialogView.h"
#include "app/ZQR_KalvorDlg.h"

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

TEST_P(LargeMessageResponsivenessTest, WindowThreadNeverWorksLongAtOnce)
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

    // A tick every 10 ms: the most work the window thread did between two
    // ticks is the longest piece of work it took on without getting back to
    // its clicks and keys. The wall-clock gap is what a user would wait.
    wxTimer ticker;
    Clock::time_point lastTick, escapePressed;
    double lastTickCpu = 0, escapePressedCpu = 0, longestWorkCpu = 0;
    long long longestStallMs = 0;
    bool escapeSent = false;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const Clock::time_point now = Clock::now();
        const double nowCpu = kalvor_test::ThreadCpuSeconds();
        longestStallMs = std::max(longestStallMs, MillisecondsBetween(lastTick, now));
        longestWorkCpu = std::max(longestWorkCpu, nowCpu - lastTickCpu);
        lastTick = now;
        lastTickCpu = nowCpu;
        if (escapeSent || !written || pane->IsEmpty()) return;
        escapeSent = true;
        escapePressed = Clock::now();
        escapePressedCpu = kalvor_test::ThreadCpuSeconds();
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    view.Window()->CallAfter([&] {
        lastTick = Clock::now();
        lastTickCpu = kalvor_test::ThreadCpuSeconds();
        ticker.Start(10);
        writer = std::thread([&] {
            device.PushRaw(message);
            written = true;
        });
    });
    EXPECT_EQ(view.ShowModal(), 2);
    const Clock::time_point ended = Clock::now();
    const double endedCpu = kalvor_test::ThreadCpuSeconds();
    ticker.Stop();
    dialog.OnDestroy();   // closes the connection, so the writer is not left waiting
    if (writer.joinable()) writer.join();
    view.SetSink(nullptr);

    ASSERT_TRUE(escapeSent) << "the message never showed";
    const double escapeCpu = endedCpu - escapePressedCpu;
    std::printf("longest stall %lld ms, Escape answered after %lld ms; "
                "window thread CPU: longest piece of work %.0f ms, Escape %.0f ms\n",
                longestStallMs, MillisecondsBetween(escapePressed, ended), longestWorkCpu * 1000, escapeCpu * 1000);
    // Laying out the pane's 128 KiB costs 0.1 to 0.35 s here, up to 0.7 s in
    // the sanitizer build; a pane showing 8 MiB of the message cost 10 s.
    EXPECT_LT(longestWorkCpu, 2.0) << "the window thread worked " << longestWorkCpu << " s at once";
    EXPECT_LT(escapeCpu, 2.0);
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
