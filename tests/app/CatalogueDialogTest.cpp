// The catalogue in the dialog: modules, request-file folders beside the
// executable, listings by module, and rebuilds on a change of connection.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CatalogueRequestFiles.h"
#include "DialogFixture.h"
#include "platform/ModuleFileName.h"
#include "platform/TextEncoding.h"
#include "tests/support/ScratchHome.h"

namespace {

using Texts = std::vector<CString>;

const Texts kBuiltInModules = {"System",   "Image",    "PTZ",      "Alarm",          "Playback", "Network",
                               "Security", "Talkback", "Schedule", "Smart commands", "Maintain"};
const Texts kSystemEntries = {"GetSupportedAPIs", "GetDeviceInfo",  "GetDiskInfo",    "GetChannelInfo",
                              "GetAlarmInInfo",   "GetAlarmOutInfo", "GetDateAndTime", "SetDateAndTime",
                              "UpdateState",      "UpdateSliceFirmware"};

// The dialog over a folder of its own that stands for the executable's folder,
// so that tests running side by side never share request files.
class CatalogueDialogTest : public DialogFixture {
protected:
    void BeforeInit() override {
        root = kalvor_test::MakeTempFolder("kalvor-catalogue");
        ASSERT_FALSE(root.empty());
        SetModulePathForTesting(root.c_str());
        MakeRequestFiles();
    }

    void TearDown() override {
        DialogFixture::TearDown();
        SetModulePathForTesting("");
        kalvor_test::RemoveTree(root);
    }

    // Request files present when the dialog starts.
    virtual void MakeRequestFiles() {}

    // Creates folder and file (the folders of path included) below the executable's folder.
    void WriteFile(const std::string& path, const std::string& content) const {
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            mkdir((root + "/" + path.substr(0, slash)).c_str(), 0700);
        kalvor_test::WriteWholeFile(root + "/" + path, content);
    }
    void MakeFolder(const std::string& path) const { WriteFile(path + "/", std::string()); }

    Texts Modules() const { return view->ComboGetItems(IDC_COMBO_MODULES); }
    Texts Listed() const { return view->ListGetItems(IDC_LIST_INTERFACE); }

    // Chooses a module as the user does; returns the listing.
    Texts Choose(const CString& module) {
        const Texts modules = Modules();
        const auto it = std::find(modules.begin(), modules.end(), module);
        EXPECT_NE(it, modules.end()) << module.str();
        if (it == modules.end())
            return Texts();
        EXPECT_TRUE(view->SelectCombo(IDC_COMBO_MODULES, static_cast<int>(it - modules.begin())));
        return Listed();
    }

    std::vector<API_INTERFACE> Entries() const { return {dlg->catalogue.begin(), dlg->catalogue.end()}; }

    // An entry's body: a request file's is read when the entry is used.
    static CString Body(const API_INTERFACE& entry) {
        return entry.bodyFile.IsEmpty() ? entry.xmlBody : ReadRequestFileBody(entry.bodyFile);
    }

    // The entry the list click and the Set-twin lookup find: the first of that name.
    const API_INTERFACE* FirstNamed(const CString& name) const {
        for (const API_INTERFACE& entry : dlg->catalogue)
            if (entry.interfaceName == name)
                return &entry;
        return nullptr;
    }

    std::string root;
};

TEST_F(CatalogueDialogTest, WithoutRequestFilesOffersTheBuiltInModules) {
    EXPECT_EQ(Modules(), kBuiltInModules);
    const long ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(view->ComboGetItemData(IDC_COMBO_MODULES, i), ids[i]) << i;
    EXPECT_EQ(dlg->catalogue.GetCount(), 94);
    // Start-up leaves the first module chosen and listed.
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_MODULES), 0);
    EXPECT_EQ(Listed(), kSystemEntries);
}

TEST_F(CatalogueDialogTest, ListsEachModuleInTableOrder) {
    EXPECT_EQ(Choose("Schedule"), (Texts{"GetScheduleConfig", "SetScheduleConfig"}));
    const Texts smart = Choose("Smart commands");
    ASSERT_EQ(smart.size(), 20u);
    EXPECT_EQ(smart.front(), "GetSmartVfdConfig");
    EXPECT_EQ(smart.back(), "GetDotTemperature");
    EXPECT_TRUE(Choose("Maintain").empty());
    EXPECT_EQ(Choose("Talkback"), (Texts{"profile_talk", "channel_talk"}));
    EXPECT_EQ(Choose("System"), kSystemEntries);
    const Texts ptz = Choose("PTZ");
    ASSERT_EQ(ptz.size(), 16u);
    // The longer name stands before the shorter one.
    EXPECT_EQ(ptz[11], "PtzGetCruises");
    EXPECT_EQ(ptz[12], "PtzGetCruise");
}

TEST_F(CatalogueDialogTest, ChoosingAModuleClearsTheCurrentInterfaceLabel) {
    view->SetText(IDC_STATIC_CURRENT, "GetDeviceInfo");
    Choose("Image");
    EXPECT_EQ(view->GetText(IDC_STATIC_CURRENT), "");
}

TEST_F(CatalogueDialogTest, NoModuleSelectedListsNothing) {
    view->ComboSetCurSel(IDC_COMBO_MODULES, -1);
    dlg->OnCbnSelchangeComboModules();
    EXPECT_TRUE(Listed().empty());
}

class OneRequestFileTest : public CatalogueDialogTest {
protected:
    void MakeRequestFiles() override { WriteFile("protocol_short/Device/GetDeviceInfo.xml", kBody); }
    const std::string kBody = "<?xml version=\"1.0\"?>\r\n<config><from>file</from></config>\r\n";
};

TEST_F(OneRequestFileTest, FolderComesFirstAndShadowsTheBuiltInEntry) {
    Texts modules = {"Device"};
    modules.insert(modules.end(), kBuiltInModules.begin(), kBuiltInModules.end());
    EXPECT_EQ(Modules(), modules);
    EXPECT_EQ(view->ComboGetItemData(IDC_COMBO_MODULES, 0), 0);
    EXPECT_EQ(view->ComboGetItemData(IDC_COMBO_MODULES, 1), 0);   // "System" shares id 0

    Texts listing = {"GetDeviceInfo"};
    listing.insert(listing.end(), kSystemEntries.begin(), kSystemEntries.end());
    EXPECT_EQ(Listed(), listing);   // the folder's item, chosen at start-up
    EXPECT_EQ(Choose("System"), listing);
    EXPECT_EQ(Choose("Device"), listing);

    EXPECT_EQ(dlg->catalogue.GetCount(), 95);
    const API_INTERFACE* found = FirstNamed("GetDeviceInfo");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Body(*found).str(), kBody);
    EXPECT_EQ(found->appendChannel, 0);
    EXPECT_EQ(found->appendMotion, 0);
    EXPECT_EQ(found, &*dlg->catalogue.begin());
}

TEST_F(OneRequestFileTest, ClickingEitherItemUsesTheFileBody) {
    Choose("System");
    for (int item : {0, 2}) {   // the file's item and the built-in one
        ASSERT_EQ(Listed()[item], "GetDeviceInfo");
        view->SetText(IDC_EDIT_REQUEST, "");
        ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, item));
        const std::string request = view->GetText(IDC_EDIT_REQUEST).str();
        EXPECT_EQ(request.find("POST /GetDeviceInfo HTTP/1.1\r\n"), 0u) << request;
        ASSERT_GE(request.size(), kBody.size());
        EXPECT_EQ(request.substr(request.size() - kBody.size()), kBody) << "item " << item;
    }
}

class NamedRequestFilesTest : public CatalogueDialogTest {
protected:
    void MakeRequestFiles() override {
        WriteFile("protocol_short/Mixed/GetImageConfig&SetImageConfig_1.xml", "<a/>");
        WriteFile("protocol_short/Mixed/Get_1&Set.xml", "<b/>");
        WriteFile("protocol_short/Mixed/Reboot_x.xml", "<c/>");
        WriteFile("protocol_short/Mixed/&Lead.xml", "<d/>");
        WriteFile("protocol_short/Mixed/GetBox.xml", "<e/>");
        WriteFile("protocol_short/Mixed/Zero.xml", std::string("<config>ab\0cd</config>", 22));
        WriteFile("protocol_short/Mixed/Empty.xml", "");
        WriteFile("protocol_short/Mixed/notes.txt", "not a request");
        MakeFolder("protocol_short/Mixed/Sub.xml");
    }
};

TEST_F(NamedRequestFilesTest, NamesGiveInterfaceTwinAndFlag) {
    struct Want {
        const char* interfaceName;
        const char* twin;
        int appendChannel;
        const char* body;
    };
    // Sorted by file name in byte order: "&Lead", "Empty", "GetBox", "GetImageConfig&...", "Get_1&Set", ...
    const Want wants[] = {
        {"", "", 0, "<d/>"},
        {"Empty", "", 0, ""},
        {"GetBox", "", 0, "<e/>"},
        {"GetImageConfig", "SetImageConfig", 1, "<a/>"},
        {"Get_1", "", 1, "<b/>"},
        {"Reboot", "", 1, "<c/>"},
        {"Zero", "", 0, "<config>ab"},
    };
    const std::vector<API_INTERFACE> entries = Entries();
    ASSERT_EQ(entries.size(), 7u + 94u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].moduleId, 0);
        EXPECT_EQ(entries[i].interfaceName, wants[i].interfaceName);
        EXPECT_EQ(entries[i].correspondingInterface, wants[i].twin);
        EXPECT_EQ(entries[i].appendChannel, wants[i].appendChannel);
        EXPECT_EQ(entries[i].appendMotion, 0);
        EXPECT_EQ(Body(entries[i]), wants[i].body);
    }
    // The name that begins with "&" is listed as an empty item.
    const Texts listed = Listed();
    ASSERT_EQ(listed.size(), 17u);
    EXPECT_EQ(listed[0], "");
    EXPECT_EQ(listed[2], "GetBox");   // a stem ending in x keeps it
}

class SeveralFoldersTest : public CatalogueDialogTest {
protected:
    void MakeRequestFiles() override {
        WriteFile("protocol_short/B/Reboot.xml", "<second/>");
        WriteFile("protocol_short/A/Reboot.xml", "<first/>");
        for (int i = 0; i < 10; ++i)
            MakeFolder("protocol_short/F" + std::to_string(i));
        WriteFile("protocol_short/F9/Extra.xml", "<twelfth/>");
        WriteFile("protocol_short/loose.xml", "<not in a module/>");
    }
};

TEST_F(SeveralFoldersTest, FoldersTakeTheIdsInOrderAndTheEarliestWins) {
    const Texts modules = Modules();
    ASSERT_EQ(modules.size(), 12u + 11u);
    EXPECT_EQ(modules[0], "A");
    EXPECT_EQ(modules[1], "B");
    EXPECT_EQ(modules[11], "F9");
    EXPECT_EQ(modules[12], "System");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(view->ComboGetItemData(IDC_COMBO_MODULES, i), i);
    ASSERT_NE(FirstNamed("Reboot"), nullptr);
    EXPECT_EQ(Body(*FirstNamed("Reboot")), "<first/>");
    // The second folder shares id 1 with "Image"; the twelfth has an id of its own.
    const Texts image = Choose("Image");
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.front(), "Reboot");
    EXPECT_EQ(Choose("F9"), (Texts{"Extra"}));
    EXPECT_EQ(dlg->catalogue.GetCount(), 3 + 94);   // a file outside any module folder is no entry
}

class LongConnectionTest : public CatalogueDialogTest {
protected:
    void MakeRequestFiles() override {
        WriteFile("protocol_short/Device/GetDeviceInfo.xml", "<config/>");
        WriteFile("protocol_long/Subscribe/SUBSCRIBE_SetSubscribe_test.xml", "<config/>");
        WriteFile("protocol_long/Subscribe/SUBSCRIBE_GetAlarmStatus_test.xml", "<config/>");
        WriteFile("protocol_long/Subscribe/readme.txt", "notes");
        WriteFile("protocol_long/Alarms/SUBSCRIBE_Alarm_test.xml", "<config/>");
        WriteFile("protocol_long/Root.xml", "<config/>");
    }
};

TEST_F(LongConnectionTest, SwitchingEmptiesTheCatalogueAndBackRebuildsIt) {
    ASSERT_EQ(dlg->catalogue.GetCount(), 95);
    ASSERT_TRUE(view->Click(IDC_RADIO_LONG));
    EXPECT_EQ(dlg->connectionMode, 0);
    EXPECT_TRUE(dlg->catalogue.IsEmpty());
    EXPECT_EQ(Modules(), (Texts{"Alarms", "Subscribe"}));
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_MODULES), 0);
    EXPECT_EQ(Listed(), (Texts{"SUBSCRIBE_Alarm_test"}));
    EXPECT_EQ(Choose("Subscribe"), (Texts{"SUBSCRIBE_GetAlarmStatus_test", "SUBSCRIBE_SetSubscribe_test"}));

    // Back to the short connection: the request files as they are on disk now.
    WriteFile("protocol_short/Device/GetChannel.xml", "<config/>");
    ASSERT_TRUE(view->Click(IDC_RADIO_SHORT));
    EXPECT_EQ(dlg->connectionMode, 1);
    EXPECT_EQ(dlg->catalogue.GetCount(), 96);
    EXPECT_EQ(Modules().size(), 12u);
    EXPECT_EQ(Listed().front(), "GetChannel");
}

TEST_F(LongConnectionTest, WithoutModuleFoldersTheFilesOfTheLongFolderItselfAreListed) {
    kalvor_test::RemoveTree(root + "/protocol_long/Subscribe");
    kalvor_test::RemoveTree(root + "/protocol_long/Alarms");
    ASSERT_TRUE(view->Click(IDC_RADIO_LONG));
    EXPECT_TRUE(Modules().empty());
    // No module is chosen: its empty name makes the folder "protocol_long" itself.
    EXPECT_EQ(Listed(), (Texts{"Root"}));
    ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, 0));
    EXPECT_NE(view->GetText(IDC_EDIT_REQUEST).str().find("<config/>"), std::string::npos);
    kalvor_test::RemoveTree(root + "/protocol_long");
    ASSERT_TRUE(view->Click(IDC_RADIO_LONG));
    EXPECT_TRUE(Modules().empty());
    EXPECT_TRUE(Listed().empty());
}

// Module names that begin like an earlier one: the chosen item stays chosen.
class PrefixNamedFoldersTest : public CatalogueDialogTest {
protected:
    void MakeRequestFiles() override {
        WriteFile("protocol_short/Systemwide/GetWide.xml", "<config/>");
        // Listed "Alarms", "alarm": the text of the second begins the first, ignoring case.
        WriteFile("protocol_long/Alarms/SUBSCRIBE_SetSubscribe_test.xml", "<config>Alarms</config>");
        WriteFile("protocol_long/alarm/SUBSCRIBE_GetAlarms_test.xml", "<config>alarm</config>");
    }
};

TEST_F(PrefixNamedFoldersTest, ShortConnectionKeepsTheChosenModule) {
    Texts listing = {"GetWide"};   // the folder shares id 0 with "System"
    listing.insert(listing.end(), kSystemEntries.begin(), kSystemEntries.end());
    EXPECT_EQ(Choose("System"), listing);
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_MODULES), 1);
    EXPECT_EQ(view->GetText(IDC_COMBO_MODULES), "System");
}

TEST_F(PrefixNamedFoldersTest, LongConnectionListsAndComposesFromTheChosenFolder) {
    ASSERT_TRUE(view->Click(IDC_RADIO_LONG));
    EXPECT_EQ(Choose("alarm"), (Texts{"SUBSCRIBE_GetAlarms_test"}));
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_MODULES), 1);
    ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, 0));
    const std::string request = view->GetText(IDC_EDIT_REQUEST).str();
    EXPECT_EQ(request.find("POST /GetAlarms HTTP/1.1\r\n"), 0u) << request;
    EXPECT_NE(request.find("<config>alarm</config>"), std::string::npos) << request;
}

TEST_F(CatalogueDialogTest, RebuildResetsDigestToBasic) {
    ASSERT_TRUE(view->SelectCombo(IDC_COMBO_AUTH, 1));
    ASSERT_EQ(dlg->basicAuth, 0);
    ASSERT_TRUE(view->Click(IDC_RADIO_SHORT));   // the radio already checked rebuilds all the same
    EXPECT_EQ(view->ComboGetItems(IDC_COMBO_AUTH), (Texts{"Basic", "Digest"}));
    EXPECT_EQ(view->ComboGetCurSel(IDC_COMBO_AUTH), 0);
    EXPECT_EQ(dlg->basicAuth, 1);
    EXPECT_EQ(dlg->catalogue.GetCount(), 94);   // rebuilt, not appended to
}

TEST_F(CatalogueDialogTest, NoConnectionModeLeavesEverythingEmpty) {
    view->SetCheck(IDC_RADIO_LONG, false);
    view->SetCheck(IDC_RADIO_SHORT, false);
    dlg->InitInterfaceList();
    EXPECT_TRUE(dlg->catalogue.IsEmpty());
    EXPECT_TRUE(Modules().empty());
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(view->ComboGetItems(IDC_COMBO_AUTH).size(), 2u);
}

}  // namespace

// ---- request files as bad luck meets them ----

namespace {

// The window shows list items as wide text: bytes that are not UTF-8 come
// back from it changed (as U+FFFD), as they do in the real list control.
class WindowLikeView : public kalvor::HeadlessDialogView {
public:
    CString ListGetItemText(int id, int item) const override {
        const CString text = kalvor::HeadlessDialogView::ListGetItemText(id, item);
        return CString(kalvor::WideToUtf8Text(kalvor::Utf8ToWideText(text.str())));
    }
};

class RequestFileLimitsTest : public CatalogueDialogTest {
protected:
    std::unique_ptr<kalvor::HeadlessDialogView> MakeView() override { return std::make_unique<WindowLikeView>(); }

    void MakeRequestFiles() override {
        WriteFile("protocol_short/Device/GetSmall.xml", "<config>small</config>");
        WriteFile("protocol_long/Events/SUBSCRIBE_SetSubscribe_test.xml", "<config>subscribe</config>");
        // Above the limit: sparse, so that the test writes next to nothing.
        for (const char* path : {"protocol_short/Device/GetHuge.xml", "protocol_long/Events/SUBSCRIBE_Huge_test.xml"}) {
            WriteFile(path, "<config>");
            ASSERT_EQ(truncate((root + "/" + path).c_str(), kMaxRequestFileBytes + 1), 0);
        }
    }

    std::string Log() const {
        return kalvor_test::ReadWholeFile(kalvor_test::UserSettingsFolder() + "/" + kalvor_test::ExecutableBaseName() +
                                          ".log");
    }

    // Clicks the listed item of that text.
    void Click(const CString& text) {
        const Texts items = Listed();
        const auto it = std::find(items.begin(), items.end(), text);
        ASSERT_NE(it, items.end()) << text.str();
        ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, static_cast<int>(it - items.begin())));
    }
};

}  // namespace

// A request file above the limit is listed but never read: its click tells the
// user so and changes nothing else. Smaller files are read when clicked, as
// they are on disk then, not when the catalogue is built.
TEST_F(RequestFileLimitsTest, LargeFilesAreListedButNotReadAndSmallOnesReadWhenClicked) {
    EXPECT_EQ(Choose("Device").front(), "GetHuge");
    WriteFile("protocol_short/Device/GetSmall.xml", "<config>changed after the rebuild</config>");
    Click("GetSmall");
    EXPECT_NE(view->GetText(IDC_EDIT_REQUEST).str().find("changed after the rebuild"), std::string::npos);

    for (const int mode : {IDC_RADIO_SHORT, IDC_RADIO_LONG}) {
        ASSERT_TRUE(view->Click(mode));
        Choose(mode == IDC_RADIO_SHORT ? "Device" : "Events");
        if (mode == IDC_RADIO_SHORT) Click("GetSmall");
        else Click("SUBSCRIBE_SetSubscribe_test");
        const CString request = view->GetText(IDC_EDIT_REQUEST);
        const CString interface = dlg->currentInterface;
        ASSERT_FALSE(request.IsEmpty());
        view->ClearMessageBoxes();
        Click(mode == IDC_RADIO_SHORT ? "GetHuge" : "SUBSCRIBE_Huge_test");
        const auto boxes = view->MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << mode;
        EXPECT_NE(boxes[0].text.str().find("too large"), std::string::npos) << boxes[0].text.str();
        EXPECT_EQ(view->GetText(IDC_EDIT_REQUEST), request);
        EXPECT_EQ(dlg->currentInterface, interface);
    }
    // Picked with "Select Protocol" too.
    view->ClearMessageBoxes();
    view->QueueFileOpenAnswer((root + "/protocol_long/Events/SUBSCRIBE_Huge_test.xml").c_str());
    ASSERT_TRUE(view->Click(IDC_BUTTON_SELECTPROTOCOL));
    EXPECT_EQ(view->MessageBoxes().size(), 1u);
}

// A line break in a name would add header lines to the request composed from
// it: such files are not listed, and the log says why. ".XML" in any letter
// case is a request file, listed without its extension.
TEST_F(RequestFileLimitsTest, NamesWithLineBreaksAreNotListedAndTheExtensionIsFoundInAnyCase) {
    WriteFile("protocol_long/Events/SUBSCRIBE_A\r\nX-Injected: 1\r\n_test.xml", "<config/>");
    WriteFile("protocol_long/Events/SUBSCRIBE_B\n_test.xml", "<config/>");
    WriteFile("protocol_long/Events/SUBSCRIBE_Upper_test.XML", "<config>upper</config>");
    WriteFile("protocol_short/Device/GetMixed.Xml", "<config>mixed</config>");
    ASSERT_TRUE(view->Click(IDC_RADIO_LONG));
    EXPECT_EQ(Choose("Events"),
              (Texts{"SUBSCRIBE_Huge_test", "SUBSCRIBE_SetSubscribe_test", "SUBSCRIBE_Upper_test"}));
    EXPECT_NE(Log().find("line break"), std::string::npos);
    Click("SUBSCRIBE_Upper_test");
    const std::string request = view->GetText(IDC_EDIT_REQUEST).str();
    EXPECT_EQ(request.find("POST /Upper HTTP/1.1\r\n"), 0u) << request;
    EXPECT_NE(request.find("<config>upper</config>"), std::string::npos) << request;

    ASSERT_TRUE(view->Click(IDC_RADIO_SHORT));
    Choose("Device");
    Click("GetMixed");
    EXPECT_NE(view->GetText(IDC_EDIT_REQUEST).str().find("<config>mixed</config>"), std::string::npos);
}

// A name that is not UTF-8 is shown changed by the window; its click still
// finds the file it lists, in both connection modes.
TEST_F(RequestFileLimitsTest, NameThatIsNotUtf8FindsItsFile) {
    WriteFile("protocol_long/Events/SUBSCRIBE_Caf\xE9_test.xml", "<config>latin1 long</config>");
    WriteFile("protocol_short/Device/GetCaf\xE9.xml", "<config>latin1 short</config>");
    ASSERT_TRUE(view->Click(IDC_RADIO_SHORT));
    Choose("Device");
    ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, 0));   // GetCaf\xE9 sorts first
    EXPECT_EQ(dlg->currentInterface, "GetCaf\xE9");
    EXPECT_NE(view->GetText(IDC_EDIT_REQUEST).str().find("<config>latin1 short</config>"), std::string::npos);

    ASSERT_TRUE(view->Click(IDC_RADIO_LONG));
    Choose("Events");
    ASSERT_TRUE(view->ClickListItem(IDC_LIST_INTERFACE, 0));   // SUBSCRIBE_Caf\xE9_test sorts first
    EXPECT_NE(view->GetText(IDC_EDIT_REQUEST).str().find("<config>latin1 long</config>"), std::string::npos);
}
