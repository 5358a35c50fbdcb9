// The built-in catalogue entries and their request bodies: the interfaces the
// program knows without any request file, in the order the modules list them.
#include "ApiInterface.h"
#include "DefaultPassword.h"
#include "ZQR_KalvorDlg.h"

namespace {

// A sample MD5 value for the upgrade request, and a sample password (Base64)
// for a new user; the engineer replaces both before sending.
const char kSampleFirmwareMd5[] = "3f2a9c0d7b4e61a85c0e9f13d2b7a640";
const char kSampleNewUserPasswordBase64[] = "cHdk";

// The opening of every body: a header frame for the four roots, or the one-line frame.
struct BodyFrames {
    CString presetInfoHeader;
    CString cruiseInfoHeader;
    CString actionInfoHeader;
    CString configHeader;
    CString oneLineStart;
};

CString HeaderText(const char* root) {
    CString header("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<");
    header += root;
    header += " version=\"2.0.0\" xmlns=\"";
    header += kHeaderNamespaceUri;
    header += "\">\r\n\t";
    return header;
}

BodyFrames MakeBodyFrames() {
    BodyFrames frames;
    frames.presetInfoHeader = HeaderText("presetInfo");
    frames.cruiseInfoHeader = HeaderText("cruiseInfo");
    frames.actionInfoHeader = HeaderText("actionInfo");
    frames.configHeader = HeaderText("config");
    frames.oneLineStart = "<?xml version = \"1.0\" encoding = \"UTF-8\" ?><config version = \"2.0.0\" xmlns = \"";
    frames.oneLineStart += kApiNamespaceUri;
    frames.oneLineStart += "\">";
    return frames;
}

// A body in a header frame: the format's one "%s" (at its start) becomes the
// header text. Substituted directly rather than through printf, so that no
// other text of the body is ever taken as a conversion.
CString WithHeader(const CString& header, const CString& format) {
    CString body(format);
    const int placeholder = body.Find("%s");
    if (placeholder >= 0) {
        body.Delete(placeholder, 2);
        body.Insert(placeholder, header);
    }
    return body;
}

// A body in the one-line frame: the tail follows the frame directly.
CString OneLineFrame(const BodyFrames& frames, const CString& tail) { return frames.oneLineStart + tail; }

}  // namespace

void CZQR_KalvorDlg::AddBuiltInInterfaces() {
    const BodyFrames frames = MakeBodyFrames();
    // The default password's Base64 text, which the list click replaces with the typed password's.
    const CString defaultPassword = DefaultPasswordBase64();

    const CString setDateAndTimeBody = OneLineFrame(frames,
        "<time><timezoneInfo><timeZone><![CDATA[CST-8]]></timeZone></timezoneInfo><synchronizeInfo>"
        "<type>manually</type><currentTime><![CDATA[2024-08-21 15:05:31]]></currentTime>"
        "</synchronizeInfo></time></config>");
    const CString updateStateBody =
        OneLineFrame(frames, CString("<upgradeInfo><upgradeState>start</upgradeState><md5sumBuffer><![CDATA[") +
                                 kSampleFirmwareMd5 + "]]></md5sumBuffer></upgradeInfo></config>");
    const CString getSnapshotByTimeBody = OneLineFrame(frames,
        "<search><time><![CDATA[2025-02-05 10:56:19]]></time><length>10</length></search></config>");
    const CString addPrivacyMaskConfigBody = OneLineFrame(frames,
        "<privacyMask type=\"list\" count=\"1\"><switch>true</switch><rectangle><X>102</X><Y>136</Y>"
        "<width>116</width><height>48</height></rectangle></privacyMask></config>");
    const CString modifyPrivacyMaskConfigBody = OneLineFrame(frames,
        "<privacyMask><id></id><switch>true</switch><rectangle><X>102</X><Y>136</Y><width>116</width>"
        "<height>48</height></rectangle></privacyMask></config>");
    const CString deletePrivacyMaskConfigBody = OneLineFrame(frames,
        "<privacyMask><id>1</id></privacyMask></config>");
    const CString ptzControlBody = WithHeader(frames.actionInfoHeader, "%s<speed>4</speed>\r\n</actionInfo>");
    const CString ptzGotoPresetBody = WithHeader(frames.presetInfoHeader, "%s<id>2</id>\r\n</presetInfo>");
    const CString ptzRunCruiseBody = WithHeader(frames.cruiseInfoHeader, "%s<id>2</id>\r\n</cruiseInfo>");
    const CString ptzAddPresetBody = WithHeader(frames.presetInfoHeader,
        "%s<id>1</id><name>p1</name>\r\n"
        "</presetInfo>");
    const CString ptzModifyPresetNameBody = WithHeader(frames.presetInfoHeader,
        "%s<id>1</id>\r\n"
        "\t<name>aa1</name>\r\n"
        "</presetInfo>");
    const CString ptzDeletePresetBody = WithHeader(frames.presetInfoHeader, "%s<id>1</id>\r\n</presetInfo>");
    const CString ptzModifyPresetPositionBody = WithHeader(frames.presetInfoHeader, "%s<id>3</id>\r\n</presetInfo>");
    const CString ptzGetCruiseBody = WithHeader(frames.cruiseInfoHeader, "%s<id>1</id>\r\n</cruiseInfo>");
    const CString ptzAddCruiseBody = WithHeader(frames.cruiseInfoHeader,
        "%s<name type=\"string\"><![CDATA[c2]]></name>\r\n"
        "\t<presetInfo>\r\n"
        "\t\t<item id=\"2\">\r\n"
        "\t\t\t<speed>5</speed>\r\n"
        "\t\t\t<holdTime>5</holdTime>\r\n"
        "\t\t</item>\r\n"
        "\t</presetInfo>\r\n"
        "</cruiseInfo>");
    const CString ptzModifyCruiseBody = WithHeader(frames.cruiseInfoHeader,
        "%s<name type=\"string\"><![CDATA[c2]]></name>\r\n"
        "\t<id>1</id>\r\n"
        "\t<presetInfo>\r\n"
        "\t\t<item id=\"2\">\r\n"
        "\t\t\t<speed>5</speed>\r\n"
        "\t\t\t<holdTime>5</holdTime>\r\n"
        "\t\t</item>\r\n"
        "\t</presetInfo>\r\n"
        "</cruiseInfo>");
    const CString manualAlarmOutBody = WithHeader(frames.configHeader,
        "%s<action>\r\n"
        "\t\t<status>true</status>\r\n"
        "\t</action>\r\n"
        "</config>");
    const CString alarmOutputControlBody = WithHeader(frames.configHeader,
        "%s<switch id=\"1\">true</switch><alarmOutputType>io</alarmOutputType><id>1</id></config>");
    const CString addCustomizeAudioAlarmBody = WithHeader(frames.configHeader,
        "%s<addAudioAlarm><audioName><![CDATA[welcome]]></audioName><audioFileSize>123</audioFileSize>"
        "<audioFileData><![CDATA[base64encodeData]]></audioFileData></addAudioAlarm></config>");
    const CString deleteCustomizeAudioAlarmBody = WithHeader(frames.configHeader,
        "%s<deleteAudioAlarm><id>101</id></deleteAudioAlarm></config>");
    const CString auditionAudioAlarmBody = WithHeader(frames.configHeader,
        "%s<auditionAudioAlarm><languageType>en-us</languageType><audioType>2</audioType>"
        "</auditionAudioAlarm></config>");
    const CString searchByTimeBody = WithHeader(frames.configHeader,
        "%s <search><recTypes count = \"5\"><item>manual</item><item>schedule</item><item>motion</item>"
        "<item>sensor</item><item>intel detection</item></recTypes><starttime>"
        "<![CDATA[2024-09-30 00:00:00]]></starttime><endtime><![CDATA[2024-10-30 23:59:59]]></endtime>"
        "</search></config>");
    const CString modifyPasswordBody = WithHeader(frames.configHeader,
        CString("%s<userPassword>\r\n"
                "\t\t<oldPassword><![CDATA[") + defaultPassword + "]]></oldPassword>\r\n"
                "\t\t<password><![CDATA[" + defaultPassword + "]]></password>\r\n"
                "\t</userPassword>\r\n"
                "</config>");
    const CString addIntegrateUserBody = WithHeader(frames.configHeader,
        CString("%s<user>\r\n"
                "\t\t<userType>advance</userType>\r\n"
                "\t\t<userName><![CDATA[admin]]></userName>\r\n"
                "\t\t<password><![CDATA[") + kSampleNewUserPasswordBase64 + "]]></password></user></config>");
    const CString setScheduleConfigBody = WithHeader(frames.configHeader,
        "%s<schedule>\r\n"
        "\t\t<object type = \"list\" count = \"3\">\r\n"
        "\t\t<item>cdd</item>\r\n"
        "\t\t<item>cpc</item>\r\n"
        "\t\t<item>vfd</item>\r\n"
        "\t\t</object>\r\n"
        "\t\t<weekly type = \"list\" count = \"1\">\r\n"
        "\t\t<item>\r\n"
        "\t\t<startTime><![CDATA[00:00]]></startTime>\r\n"
        "\t\t<endTime><![CDATA[23:59]]></endTime>\r\n"
        "\t\t<day>sunday</day></item></weekly>\r\n"
        "\t\t<yearly type = \"list\" maxCount = \"31\" count = \"1\"><item><startTime><![CDATA[00:00]]>"
        "</startTime><endTime><![CDATA[23:59]]></endTime><date><![CDATA[05-12]]></date></item>"
        "</yearly>\r\n"
        "\t</schedule>\r\n"
        "</config>");

    // System
    AddInterface(0, "GetSupportedAPIs", "", "", 0, 0);
    AddInterface(0, "GetDeviceInfo", "", "", 0, 0);
    AddInterface(0, "GetDiskInfo", "", "", 0, 0);
    AddInterface(0, "GetChannelInfo", "", "", 0, 0);
    AddInterface(0, "GetAlarmInInfo", "", "", 0, 0);
    AddInterface(0, "GetAlarmOutInfo", "", "", 0, 0);
    AddInterface(0, "GetDateAndTime", "SetDateAndTime", "", 1, 0);
    AddInterface(0, "SetDateAndTime", "", setDateAndTimeBody, 1, 0);
    AddInterface(0, "UpdateState", "", updateStateBody, 1, 0);
    AddInterface(0, "UpdateSliceFirmware", "", "", 0, 0);
    // Image
    AddInterface(1, "GetStreamCaps", "", "", 1, 0);
    AddInterface(1, "GetImageConfig", "SetImageConfig", "", 1, 0);
    AddInterface(1, "GetImageConfigFileInfo", "SetImageConfigFileInfo", "", 1, 0);
    AddInterface(1, "GetSnapshot", "", "", 1, 0);
    AddInterface(1, "GetSnapshotByTime", "", getSnapshotByTimeBody, 1, 0);
    AddInterface(1, "GetVideoStreamConfig", "SetVideoStreamConfig", "", 1, 0);
    AddInterface(1, "GetAudioStreamConfig", "SetAudioStreamConfig", "", 1, 0);
    AddInterface(1, "RequestKeyFrame", "", "", 0, 0);
    AddInterface(1, "GetImageOsdConfig", "SetImageOsdConfig", "", 1, 0);
    AddInterface(1, "GetPrivacyMaskConfig", "SetPrivacyMaskConfig", "", 1, 0);
    AddInterface(1, "AddPrivacyMaskConfig", "", addPrivacyMaskConfigBody, 1, 0);
    AddInterface(1, "ModifyPrivacyMaskConfig", "", modifyPrivacyMaskConfigBody, 1, 0);
    AddInterface(1, "DeletePrivacyMaskConfig", "", deletePrivacyMaskConfigBody, 1, 0);
    AddInterface(1, "GotoPrivacyMaskLocation", "", deletePrivacyMaskConfigBody, 1, 0);
    // PTZ
    AddInterface(2, "PtzGetCaps", "", "", 1, 0);
    AddInterface(2, "GetPtzConfig", "SetPtzConfig", "", 1, 0);
    AddInterface(2, "PtzControl", "", ptzControlBody, 1, 0);
    AddInterface(2, "PtzGotoPreset", "", ptzGotoPresetBody, 1, 0);
    AddInterface(2, "PtzRunCruise", "", ptzRunCruiseBody, 1, 0);
    AddInterface(2, "PtzStopCruise", "", "", 1, 0);
    AddInterface(2, "PtzGetPresets", "", "", 1, 0);
    AddInterface(2, "PtzAddPreset", "", ptzAddPresetBody, 1, 0);
    AddInterface(2, "PtzModifyPresetName", "", ptzModifyPresetNameBody, 1, 0);
    AddInterface(2, "PtzDeletePreset", "", ptzDeletePresetBody, 1, 0);
    AddInterface(2, "PtzModifyPresetPosition", "", ptzModifyPresetPositionBody, 1, 0);
    AddInterface(2, "PtzGetCruises", "", "", 1, 0);
    AddInterface(2, "PtzGetCruise", "", ptzGetCruiseBody, 1, 0);
    AddInterface(2, "PtzAddCruise", "", ptzAddCruiseBody, 1, 0);
    AddInterface(2, "PtzModifyCruise", "", ptzModifyCruiseBody, 1, 0);
    AddInterface(2, "PtzDeleteCruise", "", ptzRunCruiseBody, 1, 0);
    // Alarm
    AddInterface(3, "GetMotionConfig", "SetMotionConfig", "", 1, 0);
    AddInterface(3, "GetAlarmInConfig", "SetAlarmInConfig", "", 1, 0);
    AddInterface(3, "GetAlarmOutConfig", "SetAlarmOutConfig", "", 1, 0);
    AddInterface(3, "ManualAlarmOut", "", manualAlarmOutBody, 1, 0);
    AddInterface(3, "AlarmOutputControl", "", alarmOutputControlBody, 1, 0);
    AddInterface(3, "GetAlarmStatus", "SendAlarmStatus", "", 0, 0);
    AddInterface(3, "GetAlarmServerConfig", "SetAlarmServerConfig", "", 0, 0);
    AddInterface(3, "GetAlarmTriggerConfig", "SetAlarmTriggerConfig", "", 1, 1);
    AddInterface(3, "GetAudioAlarmOutConfig", "SetAudioAlarmOutConfig", "", 0, 0);
    AddInterface(3, "AddCustomizeAudioAlarm", "", addCustomizeAudioAlarmBody, 0, 0);
    AddInterface(3, "DeleteCustomizeAudioAlarm", "", deleteCustomizeAudioAlarmBody, 0, 0);
    AddInterface(3, "AuditionAudioAlarm", "", auditionAudioAlarmBody, 0, 0);
    AddInterface(3, "GetLightAlarmOutConfig", "SetLightAlarmOutConfig", "", 0, 0);
    AddInterface(3, "GetPirConfig", "SetPirConfig", "", 0, 0);
    AddInterface(3, "GetPersonDetectConfig", "SetPersonDetectConfig", "", 0, 0);
    AddInterface(3, "RequestDisarming", "", "", 0, 0);
    AddInterface(3, "CancelDisarming", "", "", 0, 0);
    AddInterface(3, "GetDisarmingStatus", "", "", 0, 0);
    AddInterface(3, "GetDisarmingConfig", "SetDisarmingConfig", "", 0, 0);
    // Playback
    AddInterface(4, "GetRecordType", "", "", 1, 0);
    AddInterface(4, "SearchRecordDate", "", "", 1, 0);
    AddInterface(4, "SearchByTime", "", searchByTimeBody, 0, 0);
    AddInterface(4, "GetRecordStatusInfo", "", "", 1, 0);
    // Network
    AddInterface(5, "GetNetBasicConfig", "SetNetBasicConfig", "", 0, 0);
    AddInterface(5, "GetNetPppoeConfig", "SetNetPppoeConfig", "", 0, 0);
    AddInterface(5, "GetPortConfig", "SetPortConfig", "", 0, 0);
    AddInterface(5, "GetDdnsConfig", "SetDdnsConfig", "", 0, 0);
    // Security
    AddInterface(6, "ModifyPassword", "", modifyPasswordBody, 0, 0);
    AddInterface(6, "AddIntegrateUser", "", addIntegrateUserBody, 0, 0);
    AddInterface(6, "Reboot", "", "", 0, 0);
    // Talkback
    AddInterface(7, "profile_talk", "", "", 1, 0);
    AddInterface(7, "channel_talk", "", "", 1, 0);
    // Smart commands
    AddInterface(8, "GetSmartVfdConfig", "SetSmartVfdConfig", "", 1, 0);
    AddInterface(8, "GetSmartPerimeterConfig", "SetSmartPerimeterConfig", "", 1, 0);
    AddInterface(8, "GetSmartTripwireConfig", "SetSmartTripwireConfig", "", 1, 0);
    AddInterface(8, "GetSmartOscConfig", "SetSmartOscConfig", "", 1, 0);
    AddInterface(8, "GetSmartAvdConfig", "SetSmartAvdConfig", "", 1, 0);
    AddInterface(8, "GetSmartAsdConfig", "SetSmartAsdConfig", "", 1, 0);
    AddInterface(8, "GetSmartAoiEntryConfig", "SetSmartAoiEntryConfig", "", 1, 0);
    AddInterface(8, "GetSmartAoiLeaveConfig", "SetSmartAoiLeaveConfig", "", 1, 0);
    AddInterface(8, "GetSmartPassLineCountConfig", "SetSmartPassLineCountConfig", "", 1, 0);
    AddInterface(8, "GetPassLineCountStatistics", "", "", 1, 0);
    AddInterface(8, "GetSmartHeatMapConfig", "SetSmartHeatMapConfig", "", 1, 0);
    AddInterface(8, "GetSmartTrafficConfig", "SetSmartTrafficConfig", "", 1, 0);
    AddInterface(8, "GetTrafficCountStatistics", "", "", 1, 0);
    AddInterface(8, "GetSmartVsdConfig", "SetSmartVsdConfig", "", 1, 0);
    AddInterface(8, "GetSmartPvdConfig", "SetSmartPvdConfig", "", 1, 0);
    AddInterface(8, "GetSmartLoiteringConfig", "SetSmartLoiteringConfig", "", 1, 0);
    AddInterface(8, "GetSmartCrowdGatheringConfig", "SetSmartCrowdGatheringConfig", "", 1, 0);
    AddInterface(8, "GetSmartFireConfig", "SetSmartFireConfig", "", 1, 0);
    AddInterface(8, "GetTemperatureAlarmConfig", "SetTemperatureAlarmConfig", "", 1, 0);
    AddInterface(8, "GetDotTemperature", "", "", 1, 0);
    // Schedule
    AddInterface(9, "GetScheduleConfig", "SetScheduleConfig", "", 1, 1);
    AddInterface(9, "SetScheduleConfig", "", setScheduleConfigBody, 0, 0);
}
