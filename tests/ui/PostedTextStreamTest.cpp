// Texts that the receiver thread posts without a pause: the window still
// runs its timers and ends its modal run when asked, and shows the texts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <wx/timer.h>

#include "WindowTestSupport.h"
#include "ui/WxDialogView.h"
#include "app/resource.h"

namespace kalvor {
namespace {

using Clock = std::chrono::steady_clock;

// An event as the response pane shows it: a head and a long XML body.
CString EventText(int number)
{
    std::string text = "POST /SendSmartEvent HTTP/1.1\r\r\nContent-Length: 1\r\r\n\r\r\n<?xml version=\"1.0\"?>\r\r\n";
    text += "<eventId>" + std::to_string(number) + "</eventId>\r\r\n<Base64Data>";
    text.append(64 * 1024, 'A');
    text += "</Base64Data>\r\r\n";
    return CString(text);
}

TEST(PostedTextStreamTest, TheModalRunEndsWhileAnotherThreadPostsWithoutPause)
{
    WxDialogView view;
    std::atomic<bool> stop{false};
    std::atomic<int> posts{0};
    std::thread receiver([&] {
        // Bounded, so that a window that never gets back to its input ends the test too.
        const auto deadline = Clock::now() + std::chrono::seconds(40);
        while (!stop && Clock::now() < deadline) view.PostText(IDC_EDIT_RESPONSE, EventText(++posts));
    });

    // The request to end comes from a timer of the toolkit's main loop, as a
    // key press does: both wait for the loop to get back to its sources.
    wxTimer ender;
    ender.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { view.EndDialog(2); });
    ender.StartOnce(300);
    const auto start = Clock::now();
    const int result = view.ShowModal();
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    stop = true;
    receiver.join();

    EXPECT_EQ(result, 2);
    EXPECT_LT(elapsedMs, 20000);
    EXPECT_GT(posts.load(), 1);
    // The last text posted is the one shown.
    const std::string last = "<eventId>" + std::to_string(posts.load()) + "<";
    EXPECT_TRUE(PumpUntil([&] { return view.GetText(IDC_EDIT_RESPONSE).Find(last.c_str()) >= 0; }));
}

// The receiver's last event was posted before the long connection closed;
// the answer that the user-interface thread shows afterwards stays.
TEST(PostedTextStreamTest, ATextSetLaterWinsOverOnePostedBefore)
{
    WxDialogView view;
    view.PostText(IDC_EDIT_RESPONSE, "last event");
    view.SetText(IDC_EDIT_RESPONSE, "");
    view.SetText(IDC_EDIT_RESPONSE, "answer");
    view.PostText(IDC_EDIT_SET_RESPONSE, "posted after");   // shows when the posts are through
    ASSERT_TRUE(PumpUntil([&] { return view.GetText(IDC_EDIT_SET_RESPONSE) == "posted after"; }));
    EXPECT_EQ(view.GetText(IDC_EDIT_RESPONSE), "answer");

    view.PostText(IDC_EDIT_RESPONSE, "next event");   // posted after the answer: it wins
    EXPECT_TRUE(PumpUntil([&] { return view.GetText(IDC_EDIT_RESPONSE) == "next event"; }));
}

}  // namespace
}  // namespace kalvor
