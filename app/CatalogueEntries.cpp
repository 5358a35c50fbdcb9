// The built-in catalogue entries and their request bodies: the interfaces the
// program knows without any request file, in the order the modules list them.
#include "ApiInterface.h"
#include "BuiltInModules.h"
#include "DefaultPassword.h"
#include "ZQR_KalvorDlg.h"

namespace {

// A sample MD5 value for the upgrade request, and a sample password (Base64)
// for a new user; the engineer replaces both before sending.
const char kSampleFirmwareMd5[] = "3f2a9c0d7b4e61a85c0e9f13d2b7a640";
// Both samples are joined into bodies as raw text inside CDATA, so a replacement must keep the
// same form: 32 hexadecimal digits for the MD5, Base64 text for the password.
const char kSampleNewUserPasswordBase64[] = "cHdk";

// The opening of every body: a header frame for the four roots, or the one-line frame.
struct BodyFrames {
    // Each header ends with CRLF and a tab, so the first element of a body sits one tab in below
    // its root, and the body itself closes that root.
    CString presetInfoHeader;
    CString cruiseInfoHeader;
    CString actionInfoHeader;
    CString configHeader;
    // Unlike the headers, this frame already opens a config root on the same line, so every
    // one-line tail must end with </config>.
    CString oneLineStart;
};

// For root "config" the result is the declaration line, then CRLF, then <config version="2.0.0"
// xmlns="..."> with kHeaderNamespaceUri between the quotes, then CRLF and a tab.
CString HeaderText(const char* root) {
    CString header("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<");
    header += root;
    header += " version=\"2.0.0\" xmlns=\"";
    header += kHeaderNamespaceUri;
    header += "\">\r\n\t";
    return header;
}

// Built once per call of AddBuiltInInterfaces. The four headers differ only in the root name; the
// one-line frame uses kApiNamespaceUri, with blanks around each "=" and upper-case UTF-8.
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
    // Only the first "%s" is replaced, and the header is inserted after the search, so a "%s"
    // inside the header or later in the body stays as text. A format with no "%s" comes back
    // unchanged.
    const int placeholder = body.Find("%s");
    if (placeholder >= 0) {
        // Delete then Insert at the same index. For "%s<id>2</id>..." the placeholder is at 0, so
        // the body becomes the header followed directly by "<id>2</id>".
        body.Delete(placeholder, 2);
        body.Insert(placeholder, header);
    }
    return body;
}

// A body in the one-line frame: the tail follows the frame directly.
CString OneLineFrame(const BodyFrames& frames, const CString& tail) { return frames.oneLineStart + tail; }

}  // namespace

// Builds every body first, then lists each interface through AddInterface in module order, so
// several entries can share a body built once. The two trailing numbers are per-entry flags, and
// in these calls the second is set only where the first is.
void CZQR_KalvorDlg::AddBuiltInInterfaces() {
    const BodyFrames frames = MakeBodyFrames();
    // The default password's Base64 text, which the list click replaces with the typed password's.
    const CString defaultPassword = DefaultPasswordBase64();

    // The sample zone and time go in as literal CDATA text; nothing here fills in the current
    // time.
    const CString setDateAndTimeBody = OneLineFrame(frames,
        "<time><timezoneInfo><timeZone><![CDATA[CST-8]]></timeZone></timezoneInfo><synchronizeInfo>"
        "<type>manually</type><currentTime><![CDATA[2024-08-21 15:05:31]]></currentTime>"
        "</synchronizeInfo></time></config>");
    // Starting the chain from CString makes each + a CString concatenation; two char arrays cannot
    // be added directly.
    const CString updateStateBody =
        OneLineFrame(frames, CString("<upgradeInfo><upgradeState>start</upgradeState><md5sumBuffer><![CDATA[") +
                                 kSampleFirmwareMd5 + "]]></md5sumBuffer></upgradeInfo></config>");
    // The snapshot search names a fixed moment and a length of 10.
    const CString getSnapshotByTimeBody = OneLineFrame(frames,
        "<search><time><![CDATA[2025-02-05 10:56:19]]></time><length>10</length></search></config>");
    // The add body has no <id>, the modify body leaves <id> empty, and the delete body names id 1.
    const CString addPrivacyMaskConfigBody = OneLineFrame(frames,
        "<privacyMask type=\"list\" count=\"1\"><switch>true</switch><rectangle><X>102</X><Y>136</Y>"
        "<width>116</width><height>48</height></rectangle></privacyMask></config>");
    const CString modifyPrivacyMaskConfigBody = OneLineFrame(frames,
        "<privacyMask><id></id><switch>true</switch><rectangle><X>102</X><Y>136</Y><width>116</width>"
        "<height>48</height></rectangle></privacyMask></config>");
    const CString deletePrivacyMaskConfigBody = OneLineFrame(frames,
        "<privacyMask><id>1</id></privacyMask></config>");
    // Header-frame bodies put the closing root tag on its own line after CRLF, matching the
    // indented first element that the header leaves open.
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
    // This body names id 3, where the add, rename and delete bodies name id 1.
    const CString ptzModifyPresetPositionBody = WithHeader(frames.presetInfoHeader, "%s<id>3</id>\r\n</presetInfo>");
    const CString ptzGetCruiseBody = WithHeader(frames.cruiseInfoHeader, "%s<id>1</id>\r\n</cruiseInfo>");
    // The inner <presetInfo> is a nested element, not a root: the whole body stays inside the
    // cruiseInfo root that the header opened.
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
    // Inner lines start with two tabs because the header supplies a tab only before the first
    // line.
    const CString manualAlarmOutBody = WithHeader(frames.configHeader,
        "%s<action>\r\n"
        "\t\t<status>true</status>\r\n"
        "\t</action>\r\n"
        "</config>");
    // This body keeps all its elements, and the closing tag, on the header's first line.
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
    // Both CDATA fields carry the default password's Base64. Composing replaces only its first
    // occurrence, so the old-password field takes the typed password's Base64 and the new field
    // keeps the default. Base64 text holds no "%", so WithHeader cannot mistake it for the
    // placeholder. With no default configured, both fields are empty.
    const CString modifyPasswordBody = WithHeader(frames.configHeader,
        CString("%s<userPassword>\r\n"
                "\t\t<oldPassword><![CDATA[") + defaultPassword + "]]></oldPassword>\r\n"
                "\t\t<password><![CDATA[" + defaultPassword + "]]></password>\r\n"
                "\t</userPassword>\r\n"
                "</config>");
    // The new user's password is the fixed sample rather than the default password's Base64.
    const CString addIntegrateUserBody = WithHeader(frames.configHeader,
        CString("%s<user>\r\n"
                "\t\t<userType>advance</userType>\r\n"
                "\t\t<userName><![CDATA[admin]]></userName>\r\n"
                "\t\t<password><![CDATA[") + kSampleNewUserPasswordBase64 + "]]></password></user></config>");
    // The count attributes match the items listed: three objects, one weekly entry and one yearly
    // entry of a possible 31.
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
    AddInterface(kSystemModule, "GetSupportedAPIs", "", "", 0, 0);
    AddInterface(kSystemModule, "GetDeviceInfo", "", "", 0, 0);
    AddInterface(kSystemModule, "GetDiskInfo", "", "", 0, 0);
    AddInterface(kSystemModule, "GetChannelInfo", "", "", 0, 0);
    AddInterface(kSystemModule, "GetAlarmInInfo", "", "", 0, 0);
    AddInterface(kSystemModule, "GetAlarmOutInfo", "", "", 0, 0);
    // A Get entry names its Set twin and carries no body; SetDateAndTime is also listed on its
    // own, with the built body.
    AddInterface(kSystemModule, "GetDateAndTime", "SetDateAndTime", "", 1, 0);
    AddInterface(kSystemModule, "SetDateAndTime", "", setDateAndTimeBody, 1, 0);
    AddInterface(kSystemModule, "UpdateState", "", updateStateBody, 1, 0);
    AddInterface(kSystemModule, "UpdateSliceFirmware", "", "", 0, 0);
    // Image
    AddInterface(kImageModule, "GetStreamCaps", "", "", 1, 0);
    // The Set twins of these Get entries have no entry or body of their own in this catalogue.
    AddInterface(kImageModule, "GetImageConfig", "SetImageConfig", "", 1, 0);
    AddInterface(kImageModule, "GetImageConfigFileInfo", "SetImageConfigFileInfo", "", 1, 0);
    AddInterface(kImageModule, "GetSnapshot", "", "", 1, 0);
    AddInterface(kImageModule, "GetSnapshotByTime", "", getSnapshotByTimeBody, 1, 0);
    AddInterface(kImageModule, "GetVideoStreamConfig", "SetVideoStreamConfig", "", 1, 0);
    AddInterface(kImageModule, "GetAudioStreamConfig", "SetAudioStreamConfig", "", 1, 0);
    // RequestKeyFrame is the one image entry with both flags clear.
    AddInterface(kImageModule, "RequestKeyFrame", "", "", 0, 0);
    AddInterface(kImageModule, "GetImageOsdConfig", "SetImageOsdConfig", "", 1, 0);
    AddInterface(kImageModule, "GetPrivacyMaskConfig", "SetPrivacyMaskConfig", "", 1, 0);
    AddInterface(kImageModule, "AddPrivacyMaskConfig", "", addPrivacyMaskConfigBody, 1, 0);
    AddInterface(kImageModule, "ModifyPrivacyMaskConfig", "", modifyPrivacyMaskConfigBody, 1, 0);
    AddInterface(kImageModule, "DeletePrivacyMaskConfig", "", deletePrivacyMaskConfigBody, 1, 0);
    // Shares the delete body, so it sends privacy mask id 1.
    AddInterface(kImageModule, "GotoPrivacyMaskLocation", "", deletePrivacyMaskConfigBody, 1, 0);
    // PTZ
    AddInterface(kPtzModule, "PtzGetCaps", "", "", 1, 0);
    AddInterface(kPtzModule, "GetPtzConfig", "SetPtzConfig", "", 1, 0);
    AddInterface(kPtzModule, "PtzControl", "", ptzControlBody, 1, 0);
    AddInterface(kPtzModule, "PtzGotoPreset", "", ptzGotoPresetBody, 1, 0);
    AddInterface(kPtzModule, "PtzRunCruise", "", ptzRunCruiseBody, 1, 0);
    AddInterface(kPtzModule, "PtzStopCruise", "", "", 1, 0);
    AddInterface(kPtzModule, "PtzGetPresets", "", "", 1, 0);
    AddInterface(kPtzModule, "PtzAddPreset", "", ptzAddPresetBody, 1, 0);
    AddInterface(kPtzModule, "PtzModifyPresetName", "", ptzModifyPresetNameBody, 1, 0);
    AddInterface(kPtzModule, "PtzDeletePreset", "", ptzDeletePresetBody, 1, 0);
    AddInterface(kPtzModule, "PtzModifyPresetPosition", "", ptzModifyPresetPositionBody, 1, 0);
    AddInterface(kPtzModule, "PtzGetCruises", "", "", 1, 0);
    AddInterface(kPtzModule, "PtzGetCruise", "", ptzGetCruiseBody, 1, 0);
    AddInterface(kPtzModule, "PtzAddCruise", "", ptzAddCruiseBody, 1, 0);
    AddInterface(kPtzModule, "PtzModifyCruise", "", ptzModifyCruiseBody, 1, 0);
    // Shares the run-cruise body, so the cruise it names is id 2, while PtzGetCruise names id 1.
    AddInterface(kPtzModule, "PtzDeleteCruise", "", ptzRunCruiseBody, 1, 0);
    // Alarm
    AddInterface(kAlarmModule, "GetMotionConfig", "SetMotionConfig", "", 1, 0);
    AddInterface(kAlarmModule, "GetAlarmInConfig", "SetAlarmInConfig", "", 1, 0);
    AddInterface(kAlarmModule, "GetAlarmOutConfig", "SetAlarmOutConfig", "", 1, 0);
    AddInterface(kAlarmModule, "ManualAlarmOut", "", manualAlarmOutBody, 1, 0);
    AddInterface(kAlarmModule, "AlarmOutputControl", "", alarmOutputControlBody, 1, 0);
    // The twin need not start with Set: this one is SendAlarmStatus.
    AddInterface(kAlarmModule, "GetAlarmStatus", "SendAlarmStatus", "", 0, 0);
    AddInterface(kAlarmModule, "GetAlarmServerConfig", "SetAlarmServerConfig", "", 0, 0);
    // One of the two entries with both flags set; the other is GetScheduleConfig.
    AddInterface(kAlarmModule, "GetAlarmTriggerConfig", "SetAlarmTriggerConfig", "", 1, 1);
    AddInterface(kAlarmModule, "GetAudioAlarmOutConfig", "SetAudioAlarmOutConfig", "", 0, 0);
    // The audio alarm bodies from here on are listed with both flags clear, unlike the bodied
    // alarm entries above.
    AddInterface(kAlarmModule, "AddCustomizeAudioAlarm", "", addCustomizeAudioAlarmBody, 0, 0);
    AddInterface(kAlarmModule, "DeleteCustomizeAudioAlarm", "", deleteCustomizeAudioAlarmBody, 0, 0);
    AddInterface(kAlarmModule, "AuditionAudioAlarm", "", auditionAudioAlarmBody, 0, 0);
    AddInterface(kAlarmModule, "GetLightAlarmOutConfig", "SetLightAlarmOutConfig", "", 0, 0);
    AddInterface(kAlarmModule, "GetPirConfig", "SetPirConfig", "", 0, 0);
    AddInterface(kAlarmModule, "GetPersonDetectConfig", "SetPersonDetectConfig", "", 0, 0);
    AddInterface(kAlarmModule, "RequestDisarming", "", "", 0, 0);
    AddInterface(kAlarmModule, "CancelDisarming", "", "", 0, 0);
    AddInterface(kAlarmModule, "GetDisarmingStatus", "", "", 0, 0);
    AddInterface(kAlarmModule, "GetDisarmingConfig", "SetDisarmingConfig", "", 0, 0);
    // Playback
    AddInterface(kPlaybackModule, "GetRecordType", "", "", 1, 0);
    AddInterface(kPlaybackModule, "SearchRecordDate", "", "", 1, 0);
    // The only playback entry with a body, and the only one with both flags clear.
    AddInterface(kPlaybackModule, "SearchByTime", "", searchByTimeBody, 0, 0);
    AddInterface(kPlaybackModule, "GetRecordStatusInfo", "", "", 1, 0);
    // Network
    AddInterface(kNetworkModule, "GetNetBasicConfig", "SetNetBasicConfig", "", 0, 0);
    AddInterface(kNetworkModule, "GetNetPppoeConfig", "SetNetPppoeConfig", "", 0, 0);
    AddInterface(kNetworkModule, "GetPortConfig", "SetPortConfig", "", 0, 0);
    AddInterface(kNetworkModule, "GetDdnsConfig", "SetDdnsConfig", "", 0, 0);
    // Security
    AddInterface(kSecurityModule, "ModifyPassword", "", modifyPasswordBody, 0, 0);
    AddInterface(kSecurityModule, "AddIntegrateUser", "", addIntegrateUserBody, 0, 0);
    AddInterface(kSecurityModule, "Reboot", "", "", 0, 0);
    // Talkback
    AddInterface(kTalkbackModule, "profile_talk", "", "", 1, 0);
    AddInterface(kTalkbackModule, "channel_talk", "", "", 1, 0);
    // Smart commands
    AddInterface(kSmartCommandsModule, "GetSmartVfdConfig", "SetSmartVfdConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartPerimeterConfig", "SetSmartPerimeterConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartTripwireConfig", "SetSmartTripwireConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartOscConfig", "SetSmartOscConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartAvdConfig", "SetSmartAvdConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartAsdConfig", "SetSmartAsdConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartAoiEntryConfig", "SetSmartAoiEntryConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartAoiLeaveConfig", "SetSmartAoiLeaveConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartPassLineCountConfig", "SetSmartPassLineCountConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetPassLineCountStatistics", "", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartHeatMapConfig", "SetSmartHeatMapConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartTrafficConfig", "SetSmartTrafficConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetTrafficCountStatistics", "", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartVsdConfig", "SetSmartVsdConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartPvdConfig", "SetSmartPvdConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartLoiteringConfig", "SetSmartLoiteringConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartCrowdGatheringConfig", "SetSmartCrowdGatheringConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetSmartFireConfig", "SetSmartFireConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetTemperatureAlarmConfig", "SetTemperatureAlarmConfig", "", 1, 0);
    AddInterface(kSmartCommandsModule, "GetDotTemperature", "", "", 1, 0);
    // Schedule
    AddInterface(kScheduleModule, "GetScheduleConfig", "SetScheduleConfig", "", 1, 1);
    AddInterface(kScheduleModule, "SetScheduleConfig", "", setScheduleConfigBody, 0, 0);
}
