// The Digest computation's trace lines reach the log at level 1, and the
// password line carries a mask. The process logger takes its threshold once,
// on first use, so the trace is written by a fresh run of this executable
// that lowers the threshold before anything logs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

const char kTraceUser[] = "traceuser";
const char kTracePassword[] = "Pw-Secret-4711";
const char kTracePasswordDigest[] = "03C72F3388237C45B7F2435F78FBE86C";   // hashlib, upper case
const char kTraceResponse[] = "d82942bc2748f260d8471b721cb4774f";         // hashlib
const char kTraceHa1[] = "553d25be1a6b5033f0be583f5e3cfe7a";             // hashlib
const char kOutputVariable[] = "KALVOR_TRACE_OUT";

// Runs only when started by the test below (it is disabled otherwise).
TEST(AuthorizationTraceRun, DISABLED_WriteDigestTrace)
{
    const char* output = std::getenv(kOutputVariable);
    if (!output) GTEST_SKIP() << "started by AuthorizationTrace only";

    kalvor_test::CreateDirectoryForSettings();
    kalvor_test::WriteWholeFile(kalvor_test::UserSettingsFile(), "[LOG]\nLogLevel=1\n");

    kalvor::HeadlessDialogView view;
    CZQR_KalvorDlg dlg(view);
    view.SetText(IDC_EDIT_USER, kTraceUser);
    view.SetText(IDC_EDIT_PASSWORD, kTracePassword);
    dlg.currentInterface = "GetDeviceInfo";
    dlg.GetDigestAuthHeader(kTraceUser);

    const std::string logPath =
        kalvor_test::UserSettingsFolder() + "/" + kalvor_test::ExecutableBaseName() + ".log";
    kalvor_test::WriteWholeFile(output, kalvor_test::ReadWholeFile(logPath));
}

TEST(AuthorizationTrace, DigestTraceIsLoggedWithThePasswordMasked)
{
    const std::string folder = kalvor_test::MakeTempFolder("kalvor-trace");
    ASSERT_FALSE(folder.empty());
    const std::string output = folder + "/trace.log";
    const std::string command = std::string(kOutputVariable) + "='" + output + "' '" +
                                kalvor_test::ExecutablePath() +
                                "' --gtest_also_run_disabled_tests"
                                " --gtest_filter=AuthorizationTraceRun.DISABLED_WriteDigestTrace >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string log = kalvor_test::ReadWholeFile(output);
    kalvor_test::RemoveTree(folder);

    const std::string nonce = "6d1f0c85a3b94e27c0d8f5a19e3b7c42";
    const std::vector<std::string> values = {
        std::string("username:") + kTraceUser + ".", "password:********.", "nonce:" + nonce + ".",
        "realm:Kalvor.", "uri:GetDeviceInfo.", "response:********.",
        "cnonce:" + nonce + ".", "nc:00000001.", "qop:auth."};
    size_t from = 0;
    for (const std::string& value : values) {
        const size_t at = log.find(", " + value, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << value << "\n" << log;
        // Each line names the method and the source line of its trace statement.
        const size_t lineStart = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
        EXPECT_NE(log.substr(lineStart, at - lineStart).find(",CZQR_KalvorDlg::HttpDigest:"), std::string::npos)
            << log.substr(lineStart, at - lineStart);
        from = at + value.size();
    }
    EXPECT_EQ(log.find(kTracePassword), std::string::npos) << "the password is a secret";
    EXPECT_EQ(log.find(kTracePasswordDigest), std::string::npos) << "nor is its digest, the device credential";
    EXPECT_EQ(log.find(kTraceResponse), std::string::npos) << "nor the response, which lets passwords be tried";
    EXPECT_EQ(log.find(kTraceHa1), std::string::npos) << "nor the first hash";
}

}  // namespace
