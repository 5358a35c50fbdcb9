// Shared fixture of the long-connection tests: the dialog in long-connection
// mode, pointed at a device simulator on 127.0.0.1, with request files and
// the picture folder in a scratch folder that stands in for the executable's.
#pragma once

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "devsim/DeviceSimulator.h"
#include "DialogFixture.h"
#include "platform/ModuleFileName.h"
#include "tests/support/ScratchHome.h"

namespace long_test {

using namespace std::chrono_literals;

const char kSubscribeBody[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<config version=\"2.0.0\" xmlns=\"http://www.kalvor.example/ver10\">\n"
    "<serverAddress type=\"string\"><![CDATA[http://127.0.0.1:0/]]></serverAddress>\n"
    "<subscribeFlag type=\"string\"><![CDATA[SMART_EVENT]]></subscribeFlag>\n"
    "</config>\n";

const char kUnsubscribeBody[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<config version=\"2.0.0\" xmlns=\"http://www.kalvor.example/ver10\">\n"
    "<serverAddress type=\"string\"><![CDATA[http://127.0.0.1:0/]]></serverAddress>\n"
    "</config>\n";

// Names of the regular files in a folder, sorted; empty when it is missing.
inline std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What the response pane shows of a received event: line feeds become CR LF.
inline std::string Displayed(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

// An answer as the device frames it.
inline std::string Answer(const std::string& xml)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " + std::to_string(xml.size()) +
           "\r\n\r\n" + xml;
}

}  // namespace long_test

class LongConnectionFixture : public DialogFixture {
protected:
    // Options of the simulator; tests override to have events pushed.
    virtual devsim::SimulatorOptions SimulatorOptions()
    {
        devsim::SimulatorOptions options;
        options.enableHttp = false;
        options.password = kalvor_test::DefaultSetting("Password");
        return options;
    }

    void BeforeInit() override
    {
        root = kalvor_test::MakeTempFolder("kalvor-long");
        ASSERT_FALSE(root.empty());
        const std::string module = root + "/protocol_long/Alarm";
        mkdir((root + "/protocol_long").c_str(), 0700);
        mkdir(module.c_str(), 0700);
        subscribeFile = module + "/SUBSCRIBE_SetSubscribe_test.xml";
        unsubscribeFile = module + "/SUBSCRIBE_SetUnSubscribe_test.xml";
        kalvor_test::WriteWholeFile(subscribeFile, long_test::kSubscribeBody);
        kalvor_test::WriteWholeFile(unsubscribeFile, long_test::kUnsubscribeBody);
        SetModulePathForTesting(CString(root));
    }

    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(initResult);
        sim = std::make_unique<devsim::DeviceSimulator>(SimulatorOptions());
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        SetLongPort(std::to_string(sim->LongPort()));
        ASSERT_TRUE(view->Click(IDC_RADIO_LONG));
        ASSERT_EQ(dlg->connectionMode, 0);
    }

    void TearDown() override
    {
        DialogFixture::TearDown();   // closes the connection first
        if (sim) sim->Stop();
        sim.reset();
        SetModulePathForTesting(CString());
        kalvor_test::RemoveTree(root);
    }

    // The long port as a person changes it: unlock, type, lock.
    void SetLongPort(const std::string& text)
    {
        ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEPORT));
        ASSERT_TRUE(view->Type(IDC_EDIT_LONGPORT, CString(text)));
        ASSERT_TRUE(view->Click(IDC_BUTTON_CHANGEPORT));
    }

    // Composes the request of a request file through "Select Protocol".
    void Compose(const std::string& path)
    {
        view->QueueFileOpenAnswer(CString(path));
        ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
        ASSERT_NE(view->GetText(IDC_EDIT_REQUEST).str().find("POST /"), std::string::npos);
    }

    void Send() { ASSERT_TRUE(view->Click(IDC_BUTTON_SEND)); }

    // Opens the connection through the hidden Connect button and waits until
    // the device has accepted it.
    void Connect()
    {
        view->Notify(IDC_BUTTON_STARTCONNECT, kalvor::NOTIFY_BUTTON_CLICKED);
        ASSERT_EQ(dlg->connected, 1);
        ASSERT_TRUE(sim->WaitForLongClient(std::chrono::seconds(5)));
    }

    // Subscribes and waits for the answer; afterwards the connection is open.
    void Subscribe()
    {
        Compose(subscribeFile);
        Send();
        ASSERT_TRUE(WaitForResponse([](const std::string& text) { return text.find("serverAddress") != std::string::npos; }));
    }

    bool WaitForResponse(const std::function<bool(const std::string&)>& predicate,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return view->WaitForText(IDC_EDIT_RESPONSE, [&](const CString& text) { return predicate(text.str()); },
                                 timeout);
    }
    bool WaitForResponseEqual(const std::string& expected)
    {
        return WaitForResponse([&](const std::string& text) { return text == expected; });
    }

    std::string PictureFolder(const std::string& type) const { return root + "/pic/" + type; }

    // Waits until the folder holds at least count files; the names found.
    std::vector<std::string> WaitForPictures(const std::string& type, size_t count,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<std::string> files;
        for (;;) {
            files = long_test::FilesIn(PictureFolder(type));
            if (files.size() >= count || std::chrono::steady_clock::now() > deadline) return files;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    CString Remembered()
    {
        std::lock_guard<std::mutex> lock(dlg->addressLock);
        return dlg->rememberedAddress;
    }

    std::unique_ptr<devsim::DeviceSimulator> sim;
    std::string root, subscribeFile, unsubscribeFile;
};
