// The built-in catalogue entries: every row, its flags, its Set twin and its body.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ApiInterface.h"
#include "common/Base64Codec.h"
#include "app/DefaultPassword.h"
#include "tests/support/HeadlessDialogView.h"
#include "app/ZQR_KalvorDlg.h"

namespace {

// One row of the expected catalogue; appendChannel and appendMotion are ints so they can be summed
// directly in CountsAndFactsOfTheTable.
struct ExpectedRow {
    int moduleId;
    const char* interfaceName;
    const char* correspondingInterface;
    int appendChannel;
    int appendMotion;
    bool hasBody;
};

// The 94 rows in catalogue order.
const ExpectedRow kExpectedRows[] = {
    {0, "GetSupportedAPIs", "", 0, 0, false},
    {0, "GetDeviceInfo", "", 0, 0, false},
    {0, "GetDiskInfo", "", 0, 0, false},
    {0, "GetChannelInfo", "", 0, 0, false},
    {0, "GetAlarmInInfo", "", 0, 0, false},
    {0, "GetAlarmOutInfo", "", 0, 0, false},
    {0, "GetDateAndTime", "SetDateAndTime", 1, 0, false},
    {0, "SetDateAndTime", "", 1, 0, true},
    {0, "UpdateState", "", 1, 0, true},
    {0, "UpdateSliceFirmware", "", 0, 0, false},
    {1, "GetStreamCaps", "", 1, 0, false},
    {1, "GetImageConfig", "SetImageConfig", 1, 0, false},
    {1, "GetImageConfigFileInfo", "SetImageConfigFileInfo", 1, 0, false},
    {1, "GetSnapshot", "", 1, 0, false},
    {1, "GetSnapshotByTime", "", 1, 0, true},
    {1, "GetVideoStreamConfig", "SetVideoStreamConfig", 1, 0, false},
    {1, "GetAudioStreamConfig", "SetAudioStreamConfig", 1, 0, false},
    {1, "RequestKeyFrame", "", 0, 0, false},
    {1, "GetImageOsdConfig", "SetImageOsdConfig", 1, 0, false},
    {1, "GetPrivacyMaskConfig", "SetPrivacyMaskConfig", 1, 0, false},
    {1, "AddPrivacyMaskConfig", "", 1, 0, true},
    {1, "ModifyPrivacyMaskConfig", "", 1, 0, true},
    {1, "DeletePrivacyMaskConfig", "", 1, 0, true},
    {1, "GotoPrivacyMaskLocation", "", 1, 0, true},
    {2, "PtzGetCaps", "", 1, 0, false},
    {2, "GetPtzConfig", "SetPtzConfig", 1, 0, false},
    {2, "PtzControl", "", 1, 0, true},
    {2, "PtzGotoPreset", "", 1, 0, true},
    {2, "PtzRunCruise", "", 1, 0, true},
    {2, "PtzStopCruise", "", 1, 0, false},
    {2, "PtzGetPresets", "", 1, 0, false},
    {2, "PtzAddPreset", "", 1, 0, true},
    {2, "PtzModifyPresetName", "", 1, 0, true},
    {2, "PtzDeletePreset", "", 1, 0, true},
    {2, "PtzModifyPresetPosition", "", 1, 0, true},
    {2, "PtzGetCruises", "", 1, 0, false},
    {2, "PtzGetCruise", "", 1, 0, true},
    {2, "PtzAddCruise", "", 1, 0, true},
    {2, "PtzModifyCruise", "", 1, 0, true},
    {2, "PtzDeleteCruise", "", 1, 0, true},
    {3, "GetMotionConfig", "SetMotionConfig", 1, 0, false},
    {3, "GetAlarmInConfig", "SetAlarmInConfig", 1, 0, false},
    {3, "GetAlarmOutConfig", "SetAlarmOutConfig", 1, 0, false},
    {3, "ManualAlarmOut", "", 1, 0, true},
    {3, "AlarmOutputControl", "", 1, 0, true},
    {3, "GetAlarmStatus", "SendAlarmStatus", 0, 0, false},
    {3, "GetAlarmServerConfig", "SetAlarmServerConfig", 0, 0, false},
    {3, "GetAlarmTriggerConfig", "SetAlarmTriggerConfig", 1, 1, false},
    {3, "GetAudioAlarmOutConfig", "SetAudioAlarmOutConfig", 0, 0, false},
    {3, "AddCustomizeAudioAlarm", "", 0, 0, true},
    {3, "DeleteCustomizeAudioAlarm", "", 0, 0, true},
    {3, "AuditionAudioAlarm", "", 0, 0, true},
    {3, "GetLightAlarmOutConfig", "SetLightAlarmOutConfig", 0, 0, false},
    {3, "GetPirConfig", "SetPirConfig", 0, 0, false},
    {3, "GetPersonDetectConfig", "SetPersonDetectConfig", 0, 0, false},
    {3, "RequestDisarming", "", 0, 0, false},
    {3, "CancelDisarming", "", 0, 0, false},
    {3, "GetDisarmingStatus", "", 0, 0, false},
    {3, "GetDisarmingConfig", "SetDisarmingConfig", 0, 0, false},
    {4, "GetRecordType", "", 1, 0, false},
    {4, "SearchRecordDate", "", 1, 0, false},
    {4, "SearchByTime", "", 0, 0, true},
    {4, "GetRecordStatusInfo", "", 1, 0, false},
    {5, "GetNetBasicConfig", "SetNetBasicConfig", 0, 0, false},
    {5, "GetNetPppoeConfig", "SetNetPppoeConfig", 0, 0, false},
    {5, "GetPortConfig", "SetPortConfig", 0, 0, false},
    {5, "GetDdnsConfig", "SetDdnsConfig", 0, 0, false},
    {6, "ModifyPassword", "", 0, 0, true},
    {6, "AddIntegrateUser", "", 0, 0, true},
    {6, "Reboot", "", 0, 0, false},
    {7, "profile_talk", "", 1, 0, false},
    {7, "channel_talk", "", 1, 0, false},
    {8, "GetSmartVfdConfig", "SetSmartVfdConfig", 1, 0, false},
    {8, "GetSmartPerimeterConfig", "SetSmartPerimeterConfig", 1, 0, false},
    {8, "GetSmartTripwireConfig", "SetSmartTripwireConfig", 1, 0, false},
    {8, "GetSmartOscConfig", "SetSmartOscConfig", 1, 0, false},
    {8, "GetSmartAvdConfig", "SetSmartAvdConfig", 1, 0, false},
    {8, "GetSmartAsdConfig", "SetSmartAsdConfig", 1, 0, false},
    {8, "GetSmartAoiEntryConfig", "SetSmartAoiEntryConfig", 1, 0, false},
    {8, "GetSmartAoiLeaveConfig", "SetSmartAoiLeaveConfig", 1, 0, false},
    {8, "GetSmartPassLineCountConfig", "SetSmartPassLineCountConfig", 1, 0, false},
    {8, "GetPassLineCountStatistics", "", 1, 0, false},
    {8, "GetSmartHeatMapConfig", "SetSmartHeatMapConfig", 1, 0, false},
    {8, "GetSmartTrafficConfig", "SetSmartTrafficConfig", 1, 0, false},
    {8, "GetTrafficCountStatistics", "", 1, 0, false},
    {8, "GetSmartVsdConfig", "SetSmartVsdConfig", 1, 0, false},
    {8, "GetSmartPvdConfig", "SetSmartPvdConfig", 1, 0, false},
    {8, "GetSmartLoiteringConfig", "SetSmartLoiteringConfig", 1, 0, false},
    {8, "GetSmartCrowdGatheringConfig", "SetSmartCrowdGatheringConfig", 1, 0, false},
    {8, "GetSmartFireConfig", "SetSmartFireConfig", 1, 0, false},
    {8, "GetTemperatureAlarmConfig", "SetTemperatureAlarmConfig", 1, 0, false},
    {8, "GetDotTemperature", "", 1, 0, false},
    {9, "GetScheduleConfig", "SetScheduleConfig", 1, 1, false},
    {9, "SetScheduleConfig", "", 0, 0, true},
};

// Each test gets a dialog on a headless view whose catalogue is filled only by the explicit
// AddBuiltInInterfaces call in SetUp.
class BuiltInEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.AddBuiltInInterfaces();
        // Copied into entries so the tests read a plain vector in catalogue order.
        for (const API_INTERFACE& entry : dialog.catalogue)
            entries.push_back(entry);
    }

    // The body of the entry named name ("" when there is no such entry).
    CString BodyOf(const char* name) const {
        // Linear search returning the first match; names are unique, as CountsAndFactsOfTheTable
        // checks.
        for (const API_INTERFACE& entry : entries)
            if (entry.interfaceName == name)
                return entry.xmlBody;
        // An absent name and a present entry without a body both give an empty string, so
        // emptiness alone does not prove an entry exists.
        return CString();
    }

    static std::string Header(const char* root) {
        // The multi-line frame: declaration, CRLF, the root opened with version 2.0.0 and the
        // header namespace, CRLF and a tab, after which the body's first element follows; e.g.
        // Header("actionInfo") + "<speed>4</speed>\r\n</actionInfo>".
        return std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<") + root + " version=\"2.0.0\" xmlns=\"" +
               kHeaderNamespaceUri + "\">\r\n\t";
    }
    static std::string OneLine() {
        // The single-line frame differs from Header in its blanks around "=", upper-case UTF-8,
        // the API namespace and a fixed config root with no line ends; the root is left open for
        // the body.
        return std::string("<?xml version = \"1.0\" encoding = \"UTF-8\" ?><config version = \"2.0.0\" xmlns = \"") +
               kApiNamespaceUri + "\">";
    }

    kalvor::HeadlessDialogView view;
    // Declared after view so the view is built first and destroyed last.
    CZQR_KalvorDlg dialog{view};
    std::vector<API_INTERFACE> entries;
};

TEST_F(BuiltInEntriesTest, HoldsTheRowsInOrder) {
    ASSERT_EQ(entries.size(), sizeof(kExpectedRows) / sizeof(kExpectedRows[0]));
    // The table's own count is checked too, so a row dropped from both table and catalogue would
    // still fail.
    ASSERT_EQ(entries.size(), 94u);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ExpectedRow& want = kExpectedRows[i];
        const API_INTERFACE& got = entries[i];
        // Rows are numbered from 1 in the trace, with the expected name, so a failure points at
        // the table line.
        SCOPED_TRACE("row " + std::to_string(i + 1) + " " + want.interfaceName);
        EXPECT_EQ(got.moduleId, want.moduleId);
        EXPECT_EQ(got.interfaceName, want.interfaceName);
        EXPECT_EQ(got.correspondingInterface, want.correspondingInterface);
        EXPECT_EQ(got.appendChannel, want.appendChannel);
        EXPECT_EQ(got.appendMotion, want.appendMotion);
        // Only whether a body exists is compared here; exact contents are checked in
        // BodiesAreExact.
        EXPECT_EQ(!got.xmlBody.IsEmpty(), want.hasBody);
    }
}

TEST_F(BuiltInEntriesTest, CountsAndFactsOfTheTable) {
    // These totals double-check the per-row flags from a second angle: a row whose flag is wrong
    // in both table and catalogue would still change a sum.
    int bodies = 0, twins = 0, channels = 0, motions = 0;
    std::set<std::string> names;
    for (const API_INTERFACE& entry : entries) {
        bodies += !entry.xmlBody.IsEmpty();
        twins += !entry.correspondingInterface.IsEmpty();
        channels += entry.appendChannel;
        motions += entry.appendMotion;
        names.insert(entry.interfaceName.str());
        if (entry.appendMotion) {
            // Both motion rows also append a channel; a motion flag on a row without one fails
            // here.
            EXPECT_EQ(entry.appendChannel, 1) << entry.interfaceName.str();
        }
    }
    // Matches the 27 bodies that CatalogueBodiesParseTest feeds to the reference parser.
    EXPECT_EQ(bodies, 27);
    EXPECT_EQ(twins, 41);
    EXPECT_EQ(channels, 64);
    EXPECT_EQ(motions, 2);
    // The set collapses duplicates, so equal sizes mean every name is distinct.
    EXPECT_EQ(names.size(), entries.size());   // no two entries share a name
    // These pairs share one body each, so a change to one must keep the other equal.
    EXPECT_EQ(BodyOf("DeletePrivacyMaskConfig"), BodyOf("GotoPrivacyMaskLocation"));
    EXPECT_EQ(BodyOf("PtzRunCruise"), BodyOf("PtzDeleteCruise"));
    // UpdateSliceFirmware is a row of the table, so this empty result means a row without a body,
    // not a missing name.
    EXPECT_TRUE(BodyOf("UpdateSliceFirmware").IsEmpty());
}

TEST_F(BuiltInEntriesTest, NamespacesAreTwoUrisWithTheSamePath) {
    const std::string header = kHeaderNamespaceUri, api = kApiNamespaceUri;
    EXPECT_NE(header, api);
    for (const std::string& uri : {header, api}) {
        // Asserted first so the compare at size - 6 below starts inside the string.
        ASSERT_GT(uri.size(), 6u);
        // Only the last six characters and the scheme are compared, not the rest of the URI.
        EXPECT_EQ(uri.compare(uri.size() - 6, 6, "/ver10"), 0) << uri;
        EXPECT_EQ(uri.compare(0, 7, "http://"), 0) << uri;
    }
}

// Bodies written out in full, line ends and tabs included.
TEST_F(BuiltInEntriesTest, BodiesAreExact) {
    struct Case {
        const char* name;
        std::string body;
    };
    // Bodies keep their exact spacing, such as the blanks around "=" in count = "5" and the blank
    // SearchByTime puts after the header's tab.
    const Case cases[] = {
        {"SetDateAndTime",
         OneLine() + "<time><timezoneInfo><timeZone><![CDATA[CST-8]]></timeZone></timezoneInfo><synchronizeInfo>"
                     "<type>manually</type><currentTime><![CDATA[2024-08-21 15:05:31]]></currentTime>"
                     "</synchronizeInfo></time></config>"},
        {"GetSnapshotByTime",
         OneLine() + "<search><time><![CDATA[2025-02-05 10:56:19]]></time><length>10</length></search></config>"},
        {"ModifyPrivacyMaskConfig",
         OneLine() + "<privacyMask><id></id><switch>true</switch><rectangle><X>102</X><Y>136</Y><width>116</width>"
                     "<height>48</height></rectangle></privacyMask></config>"},
        {"GotoPrivacyMaskLocation", OneLine() + "<privacyMask><id>1</id></privacyMask></config>"},
        {"PtzControl", Header("actionInfo") + "<speed>4</speed>\r\n</actionInfo>"},
        {"PtzModifyPresetName", Header("presetInfo") + "<id>1</id>\r\n\t<name>aa1</name>\r\n</presetInfo>"},
        {"PtzDeleteCruise", Header("cruiseInfo") + "<id>2</id>\r\n</cruiseInfo>"},
        {"PtzModifyCruise",
         Header("cruiseInfo") + "<name type=\"string\"><![CDATA[c2]]></name>\r\n\t<id>1</id>\r\n\t<presetInfo>\r\n"
                                "\t\t<item id=\"2\">\r\n\t\t\t<speed>5</speed>\r\n\t\t\t<holdTime>5</holdTime>\r\n"
                                "\t\t</item>\r\n\t</presetInfo>\r\n</cruiseInfo>"},
        {"ManualAlarmOut", Header("config") + "<action>\r\n\t\t<status>true</status>\r\n\t</action>\r\n</config>"},
        {"AddCustomizeAudioAlarm",
         Header("config") + "<addAudioAlarm><audioName><![CDATA[welcome]]></audioName><audioFileSize>123"
                            "</audioFileSize><audioFileData><![CDATA[base64encodeData]]></audioFileData>"
                            "</addAudioAlarm></config>"},
        {"SearchByTime",
         Header("config") + " <search><recTypes count = \"5\"><item>manual</item><item>schedule</item>"
                            "<item>motion</item><item>sensor</item><item>intel detection</item></recTypes>"
                            "<starttime><![CDATA[2024-09-30 00:00:00]]></starttime><endtime><![CDATA[2024-10-30 "
                            "23:59:59]]></endtime></search></config>"},
        {"SetScheduleConfig",
         Header("config") +
             "<schedule>\r\n\t\t<object type = \"list\" count = \"3\">\r\n\t\t<item>cdd</item>\r\n\t\t<item>cpc</item>"
             "\r\n\t\t<item>vfd</item>\r\n\t\t</object>\r\n\t\t<weekly type = \"list\" count = \"1\">\r\n\t\t<item>\r\n"
             "\t\t<startTime><![CDATA[00:00]]></startTime>\r\n\t\t<endTime><![CDATA[23:59]]></endTime>\r\n\t\t"
             "<day>sunday</day></item></weekly>\r\n\t\t<yearly type = \"list\" maxCount = \"31\" count = \"1\"><item>"
             "<startTime><![CDATA[00:00]]></startTime><endTime><![CDATA[23:59]]></endTime><date><![CDATA[05-12]]>"
             "</date></item></yearly>\r\n\t</schedule>\r\n</config>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BodyOf(c.name).str(), c.body) << c.name;
}

TEST_F(BuiltInEntriesTest, UpgradeBodyCarriesAnMd5Sample) {
    const std::string body = BodyOf("UpdateState").str();
    const std::string head = OneLine() + "<upgradeInfo><upgradeState>start</upgradeState><md5sumBuffer><![CDATA[";
    const std::string tail = "]]></md5sumBuffer></upgradeInfo></config>";
    // Asserted so the substr offsets below lie inside the body; the 32 characters between head and
    // tail are the sample.
    ASSERT_EQ(body.size(), head.size() + 32 + tail.size());
    EXPECT_EQ(body.substr(0, head.size()), head);
    EXPECT_EQ(body.substr(head.size() + 32), tail);
    // Only the alphabet is pinned, lower-case hex digits, not the sample's value.
    for (char c : body.substr(head.size(), 32))
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
}

TEST_F(BuiltInEntriesTest, PasswordBodiesCarryTheDefaultPasswordAndASample) {
    // The same Base64 default password fills both the old and the new password.
    const std::string p = DefaultPasswordBase64().str();
    EXPECT_EQ(BodyOf("ModifyPassword").str(),
              Header("config") + "<userPassword>\r\n\t\t<oldPassword><![CDATA[" + p +
                  "]]></oldPassword>\r\n\t\t<password><![CDATA[" + p + "]]></password>\r\n\t</userPassword>\r\n</config>");

    const std::string body = BodyOf("AddIntegrateUser").str();
    const std::string head = Header("config") +
                             "<user>\r\n\t\t<userType>advance</userType>\r\n\t\t<userName><![CDATA[admin]]></userName>"
                             "\r\n\t\t<password><![CDATA[";
    const std::string tail = "]]></password></user></config>";
    // Exactly four characters lie between head and tail.
    ASSERT_EQ(body.size(), head.size() + 4 + tail.size());
    EXPECT_EQ(body.substr(0, head.size()), head);
    EXPECT_EQ(body.substr(head.size() + 4), tail);
    // The sample is Base64 text: it decodes to three bytes.
    std::string decoded;
    // Four Base64 characters carry 24 bits, three bytes; one '=' of padding would give two.
    Base64DecodeStr(body.c_str() + head.size(), 4, decoded);
    EXPECT_EQ(decoded.size(), 3u);
}

TEST_F(BuiltInEntriesTest, HeaderBodiesCloseTheirRoot) {
    for (const API_INTERFACE& entry : entries) {
        const std::string body = entry.xmlBody.str();
        if (body.empty())
            continue;
        SCOPED_TRACE(entry.interfaceName.str());
        // A leftover "%s" would mean a format placeholder went unfilled.
        EXPECT_EQ(body.find("%s"), std::string::npos);   // every placeholder was filled
        for (const char* root : {"presetInfo", "cruiseInfo", "actionInfo", "config"}) {
            const std::string header = Header(root);
            if (body.compare(0, header.size(), header) == 0) {
                const std::string close = std::string("</") + root + ">";
                // A body starting with one of the four headers must end by closing that same root.
                EXPECT_EQ(body.compare(body.size() - close.size(), close.size(), close), 0);
            }
        }
        // Together with the loop above, every body must start with the one-line frame or one of
        // the four header frames.
        if (body.compare(0, OneLine().size(), OneLine()) != 0) {
            bool headerFramed = false;
            for (const char* root : {"presetInfo", "cruiseInfo", "actionInfo", "config"})
                headerFramed = headerFramed || body.compare(0, Header(root).size(), Header(root)) == 0;
            EXPECT_TRUE(headerFramed);
        }
    }
}

}  // namespace
