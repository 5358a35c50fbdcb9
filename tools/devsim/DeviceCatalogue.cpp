/*
 * Holds everything fixed about the simulated device. A table pairs each Get interface with the Set
 * interface that writes it and with the XML elements it answers with at first. Two name tests sort
 * request names into picture interfaces and action interfaces. A helper wraps root content into a
 * complete answer document. The table and the action set are each built once, on first use, and
 * then only read. GetInterfaces hands out its table by reference, so callers walk the same vector
 * without copying it.
 */
#include "DeviceCatalogue.h"

#include <set>

namespace devsim {

// This definition has external linkage only because DeviceCatalogue.h, included above, already
// declared it extern. A namespace-scope const object defined without such a prior declaration
// would be internal to this file, and other files using the name would fail to link. WrapInConfig
// writes it as the xmlns of every answer's root element.
const char* const kApiNamespace = "http://www.kalvor.example/ver10";

// Smart-detection settings share one shape; each detection has its own root.
#define DEVSIM_SMART_CONFIG(root)                                                      \
    "<" root ">\n"                                                                      \
    "<switch type=\"boolean\">false</switch>\n"                                         \
    "<sensitivity type=\"int32\" min=\"1\" max=\"100\">50</sensitivity>\n"              \
    "<alarmHoldTime type=\"uint32\">10</alarmHoldTime>\n"                               \
    "<saveTargetPicture type=\"boolean\">true</saveTargetPicture>\n"                   \
    "<saveSourcePicture type=\"boolean\">true</saveSourcePicture>\n"                   \
    "<ruleName type=\"string\"><![CDATA[" root " rule 1]]></ruleName>\n"                \
    "</" root ">\n"

// Returns a function-local static, so the vector is built on the first call, with initialisation
// the language makes thread-safe, and lives until the program exits. References and element
// pointers taken from it stay valid for that whole time. Each entry holds const char* pointers to
// string literals, so nothing is freed and entries can be copied freely. An empty setTwin marks a
// read-only interface. Nothing here checks that names are unique or well formed.
const std::vector<GetInterface>& GetInterfaces() {
    // Each content string holds only the elements inside the root "config"; WrapInConfig adds the
    // XML declaration and that root. DEVSIM_SMART_CONFIG works by adjacent-literal concatenation.
    // For example, DEVSIM_SMART_CONFIG("vfd") becomes one literal that opens with "<vfd>", ends
    // with "</vfd>" and holds the rule name "vfd rule 1", so its argument must be a string
    // literal. The count attributes on lists are written by hand (GetSupportedAPIs says 4 and
    // lists 4 items), and nothing here checks them against the items. Root names need not be
    // unique: both disarming entries use "disarming". A setTwin need not start with "Set", as
    // SendAlarmStatus shows.
    static const std::vector<GetInterface> table = {
        {"GetSupportedAPIs", "",
         "<apis type=\"list\" count=\"4\">\n"
         "<item type=\"string\"><![CDATA[GetDeviceInfo]]></item>\n"
         "<item type=\"string\"><![CDATA[GetImageConfig]]></item>\n"
         "<item type=\"string\"><![CDATA[GetSnapshot]]></item>\n"
         "<item type=\"string\"><![CDATA[SetSubscribe]]></item>\n"
         "</apis>\n"},
        {"GetDeviceInfo", "",
         "<deviceInfo>\n"
         "<deviceName type=\"string\"><![CDATA[Simulated camera]]></deviceName>\n"
         "<deviceDescription type=\"string\"><![CDATA[IPC]]></deviceDescription>\n"
         "<model type=\"string\"><![CDATA[SIM-1000]]></model>\n"
         "<serialNumber type=\"string\"><![CDATA[SIM0000000001]]></serialNumber>\n"
         "<firmwareVersion type=\"string\"><![CDATA[1.0.0]]></firmwareVersion>\n"
         "<firmwareReleasedDate type=\"string\"><![CDATA[2024-01-01]]></firmwareReleasedDate>\n"
         "<hardwareVersion type=\"string\"><![CDATA[A1]]></hardwareVersion>\n"
         "<deviceMAC type=\"string\"><![CDATA[02:00:00:00:00:01]]></deviceMAC>\n"
         "</deviceInfo>\n"},
        {"GetDiskInfo", "",
         "<diskInfo type=\"list\" count=\"1\">\n"
         "<item>\n"
         "<id type=\"uint32\">1</id>\n"
         "<diskStatus type=\"string\"><![CDATA[normal]]></diskStatus>\n"
         "<totalSpace type=\"uint32\">61035</totalSpace>\n"
         "<freeSpace type=\"uint32\">30517</freeSpace>\n"
         "</item>\n"
         "</diskInfo>\n"},
        {"GetChannelInfo", "",
         "<channelInfo type=\"list\" count=\"1\">\n"
         "<item>\n"
         "<id type=\"uint32\">1</id>\n"
         "<name type=\"string\"><![CDATA[Camera 01]]></name>\n"
         "<online type=\"boolean\">true</online>\n"
         "</item>\n"
         "</channelInfo>\n"},
        {"GetAlarmInInfo", "",
         "<alarmInInfo type=\"list\" count=\"1\">\n"
         "<item>\n"
         "<id type=\"uint32\">1</id>\n"
         "<name type=\"string\"><![CDATA[Alarm in 1]]></name>\n"
         "</item>\n"
         "</alarmInInfo>\n"},
        {"GetAlarmOutInfo", "",
         "<alarmOutInfo type=\"list\" count=\"1\">\n"
         "<item>\n"
         "<id type=\"uint32\">1</id>\n"
         "<name type=\"string\"><![CDATA[Alarm out 1]]></name>\n"
         "</item>\n"
         "</alarmOutInfo>\n"},
        {"GetDateAndTime", "SetDateAndTime",
         "<time>\n"
         "<timezoneInfo>\n"
         "<timeZone type=\"string\"><![CDATA[CST-8]]></timeZone>\n"
         "<daylightSwitch type=\"boolean\">false</daylightSwitch>\n"
         "</timezoneInfo>\n"
         "<synchronizeInfo>\n"
         "<type type=\"synchronizeType\">manually</type>\n"
         "<ntpServer type=\"string\"><![CDATA[ntp.kalvor.example]]></ntpServer>\n"
         "<currentTime type=\"string\"><![CDATA[2024-08-21 15:05:31]]></currentTime>\n"
         "</synchronizeInfo>\n"
         "</time>\n"},
        {"GetStreamCaps", "",
         "<streamCaps>\n"
         "<mainStream>\n"
         "<resolutionCaps type=\"string\"><![CDATA[2560x1440,1920x1080,1280x720]]></resolutionCaps>\n"
         "<maxFrameRate type=\"uint32\">30</maxFrameRate>\n"
         "</mainStream>\n"
         "<subStream>\n"
         "<resolutionCaps type=\"string\"><![CDATA[704x480,640x360]]></resolutionCaps>\n"
         "<maxFrameRate type=\"uint32\">30</maxFrameRate>\n"
         "</subStream>\n"
         "</streamCaps>\n"},
        {"GetImageConfig", "SetImageConfig",
         "<image>\n"
         "<frequency type=\"string\"><![CDATA[50HZ]]></frequency>\n"
         "<brightness type=\"int32\" min=\"0\" max=\"100\">50</brightness>\n"
         "<contrast type=\"int32\" min=\"0\" max=\"100\">50</contrast>\n"
         "<saturation type=\"int32\" min=\"0\" max=\"100\">50</saturation>\n"
         "<sharpness type=\"int32\" min=\"0\" max=\"100\">50</sharpness>\n"
         "<mirrorMode type=\"string\"><![CDATA[close]]></mirrorMode>\n"
         "<irCutMode type=\"string\"><![CDATA[auto]]></irCutMode>\n"
         "<WDR>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<value type=\"int32\" min=\"0\" max=\"100\">50</value>\n"
         "</WDR>\n"
         "</image>\n"},
        {"GetImageConfigFileInfo", "SetImageConfigFileInfo",
         "<imageFileInfo>\n"
         "<fileName type=\"string\"><![CDATA[day.cfg]]></fileName>\n"
         "<scene type=\"string\"><![CDATA[outdoor]]></scene>\n"
         "</imageFileInfo>\n"},
        {"GetVideoStreamConfig", "SetVideoStreamConfig",
         "<streams type=\"list\" count=\"2\">\n"
         "<item id=\"1\">\n"
         "<name type=\"string\"><![CDATA[mainStream]]></name>\n"
         "<resolution type=\"string\"><![CDATA[1920x1080]]></resolution>\n"
         "<frameRate type=\"uint32\">25</frameRate>\n"
         "<bitRateType type=\"string\"><![CDATA[VBR]]></bitRateType>\n"
         "<maxBitRate type=\"uint32\">4096</maxBitRate>\n"
         "<encodeType type=\"string\"><![CDATA[h265]]></encodeType>\n"
         "<GOP type=\"uint32\">50</GOP>\n"
         "</item>\n"
         "<item id=\"2\">\n"
         "<name type=\"string\"><![CDATA[subStream]]></name>\n"
         "<resolution type=\"string\"><![CDATA[640x360]]></resolution>\n"
         "<frameRate type=\"uint32\">25</frameRate>\n"
         "<bitRateType type=\"string\"><![CDATA[VBR]]></bitRateType>\n"
         "<maxBitRate type=\"uint32\">512</maxBitRate>\n"
         "<encodeType type=\"string\"><![CDATA[h264]]></encodeType>\n"
         "<GOP type=\"uint32\">50</GOP>\n"
         "</item>\n"
         "</streams>\n"},
        {"GetAudioStreamConfig", "SetAudioStreamConfig",
         "<audioStream>\n"
         "<switch type=\"boolean\">true</switch>\n"
         "<encodeType type=\"string\"><![CDATA[G711A]]></encodeType>\n"
         "<inputVolume type=\"int32\" min=\"0\" max=\"100\">60</inputVolume>\n"
         "</audioStream>\n"},
        {"GetImageOsdConfig", "SetImageOsdConfig",
         "<imageOsd>\n"
         "<time>\n"
         "<switch type=\"boolean\">true</switch>\n"
         "<dateFormat type=\"string\"><![CDATA[year-month-day]]></dateFormat>\n"
         "</time>\n"
         "<channelName>\n"
         "<switch type=\"boolean\">true</switch>\n"
         "<name type=\"string\"><![CDATA[Camera 01]]></name>\n"
         "</channelName>\n"
         "</imageOsd>\n"},
        {"GetPrivacyMaskConfig", "SetPrivacyMaskConfig",
         "<privacyMask type=\"list\" count=\"1\">\n"
         "<item>\n"
         "<id type=\"uint32\">1</id>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<rectangle>\n"
         "<X type=\"int32\">102</X>\n"
         "<Y type=\"int32\">136</Y>\n"
         "<width type=\"int32\">116</width>\n"
         "<height type=\"int32\">48</height>\n"
         "</rectangle>\n"
         "</item>\n"
         "</privacyMask>\n"},
        {"PtzGetCaps", "",
         "<ptzCaps>\n"
         "<controlMaxSpeed type=\"uint32\">8</controlMaxSpeed>\n"
         "<presetMaxCount type=\"uint32\">255</presetMaxCount>\n"
         "<cruiseMaxCount type=\"uint32\">8</cruiseMaxCount>\n"
         "</ptzCaps>\n"},
        {"GetPtzConfig", "SetPtzConfig",
         "<ptz>\n"
         "<protocol type=\"string\"><![CDATA[PELCOD]]></protocol>\n"
         "<baudRate type=\"uint32\">9600</baudRate>\n"
         "<address type=\"uint32\">1</address>\n"
         "</ptz>\n"},
        {"PtzGetPresets", "",
         "<presetInfo type=\"list\" count=\"2\">\n"
         "<item>\n<id type=\"uint32\">1</id>\n<name type=\"string\"><![CDATA[p1]]></name>\n</item>\n"
         "<item>\n<id type=\"uint32\">2</id>\n<name type=\"string\"><![CDATA[p2]]></name>\n</item>\n"
         "</presetInfo>\n"},
        {"PtzGetCruises", "",
         "<cruiseInfo type=\"list\" count=\"1\">\n"
         "<item>\n<id type=\"uint32\">1</id>\n<name type=\"string\"><![CDATA[c1]]></name>\n</item>\n"
         "</cruiseInfo>\n"},
        {"PtzGetCruise", "",
         "<cruiseInfo>\n"
         "<id type=\"uint32\">1</id>\n"
         "<name type=\"string\"><![CDATA[c1]]></name>\n"
         "<presetInfo type=\"list\" count=\"1\">\n"
         "<item>\n<id type=\"uint32\">2</id>\n<speed type=\"uint32\">5</speed>\n<holdTime type=\"uint32\">5</holdTime>\n</item>\n"
         "</presetInfo>\n"
         "</cruiseInfo>\n"},
        {"GetMotionConfig", "SetMotionConfig",
         "<motion>\n"
         "<switch type=\"boolean\">true</switch>\n"
         "<sensitivity type=\"int32\" min=\"1\" max=\"8\">4</sensitivity>\n"
         "<alarmHoldTime type=\"uint32\">20</alarmHoldTime>\n"
         "<area type=\"string\"><![CDATA[ffffffffffffffffffffffff]]></area>\n"
         "</motion>\n"},
        {"GetAlarmInConfig", "SetAlarmInConfig",
         "<alarmIn>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<alarmName type=\"string\"><![CDATA[Alarm in 1]]></alarmName>\n"
         "<voltageLevel type=\"string\"><![CDATA[NO]]></voltageLevel>\n"
         "<alarmHoldTime type=\"uint32\">20</alarmHoldTime>\n"
         "</alarmIn>\n"},
        {"GetAlarmOutConfig", "SetAlarmOutConfig",
         "<alarmOut>\n"
         "<alarmName type=\"string\"><![CDATA[Alarm out 1]]></alarmName>\n"
         "<alarmHoldTime type=\"uint32\">20</alarmHoldTime>\n"
         "<delayTime type=\"uint32\">0</delayTime>\n"
         "</alarmOut>\n"},
        {"GetAlarmStatus", "SendAlarmStatus",
         "<alarmStatusInfo>\n"
         "<motionAlarm type=\"boolean\">false</motionAlarm>\n"
         "<sensorAlarm type=\"boolean\">false</sensorAlarm>\n"
         "<intelligentAlarm type=\"boolean\">false</intelligentAlarm>\n"
         "</alarmStatusInfo>\n"},
        {"GetAlarmServerConfig", "SetAlarmServerConfig",
         "<alarmServer>\n"
         "<serverAddress type=\"string\"><![CDATA[127.0.0.1]]></serverAddress>\n"
         "<port type=\"uint32\">8000</port>\n"
         "<heartbeatSwitch type=\"boolean\">true</heartbeatSwitch>\n"
         "<heartbeatInterval type=\"uint32\">30</heartbeatInterval>\n"
         "</alarmServer>\n"},
        {"GetAlarmTriggerConfig", "SetAlarmTriggerConfig",
         "<triggerAlarmOut>\n"
         "<snapSwitch type=\"boolean\">true</snapSwitch>\n"
         "<recordSwitch type=\"boolean\">true</recordSwitch>\n"
         "<alarmOutSwitch type=\"boolean\">false</alarmOutSwitch>\n"
         "<buzzerSwitch type=\"boolean\">false</buzzerSwitch>\n"
         "</triggerAlarmOut>\n"},
        {"GetAudioAlarmOutConfig", "SetAudioAlarmOutConfig",
         "<audioAlarm>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<audioType type=\"uint32\">2</audioType>\n"
         "<alarmTimes type=\"uint32\">1</alarmTimes>\n"
         "<volume type=\"int32\" min=\"0\" max=\"100\">80</volume>\n"
         "</audioAlarm>\n"},
        {"GetLightAlarmOutConfig", "SetLightAlarmOutConfig",
         "<lightAlarm>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<lightMode type=\"string\"><![CDATA[flash]]></lightMode>\n"
         "<duration type=\"uint32\">10</duration>\n"
         "</lightAlarm>\n"},
        {"GetPirConfig", "SetPirConfig",
         "<pir>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<sensitivity type=\"int32\" min=\"1\" max=\"100\">50</sensitivity>\n"
         "</pir>\n"},
        {"GetPersonDetectConfig", "SetPersonDetectConfig",
         "<personDetect>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<sensitivity type=\"int32\" min=\"1\" max=\"100\">50</sensitivity>\n"
         "<alarmHoldTime type=\"uint32\">10</alarmHoldTime>\n"
         "</personDetect>\n"},
        {"GetDisarmingStatus", "",
         "<disarming>\n"
         "<status type=\"boolean\">false</status>\n"
         "</disarming>\n"},
        {"GetDisarmingConfig", "SetDisarmingConfig",
         "<disarming>\n"
         "<audioAlarmSwitch type=\"boolean\">true</audioAlarmSwitch>\n"
         "<lightAlarmSwitch type=\"boolean\">true</lightAlarmSwitch>\n"
         "<alarmOutSwitch type=\"boolean\">true</alarmOutSwitch>\n"
         "</disarming>\n"},
        {"GetRecordType", "",
         "<recordType type=\"list\" count=\"4\">\n"
         "<item type=\"string\"><![CDATA[manual]]></item>\n"
         "<item type=\"string\"><![CDATA[schedule]]></item>\n"
         "<item type=\"string\"><![CDATA[motion]]></item>\n"
         "<item type=\"string\"><![CDATA[sensor]]></item>\n"
         "</recordType>\n"},
        {"SearchRecordDate", "",
         "<recordDate type=\"list\" count=\"2\">\n"
         "<item type=\"string\"><![CDATA[2024-10-01]]></item>\n"
         "<item type=\"string\"><![CDATA[2024-10-02]]></item>\n"
         "</recordDate>\n"},
        {"SearchByTime", "",
         "<record type=\"list\" count=\"1\">\n"
         "<item>\n"
         "<recType type=\"string\"><![CDATA[manual]]></recType>\n"
         "<startTime type=\"string\"><![CDATA[2024-10-01 08:00:00]]></startTime>\n"
         "<endTime type=\"string\"><![CDATA[2024-10-01 09:00:00]]></endTime>\n"
         "</item>\n"
         "</record>\n"},
        {"GetRecordStatusInfo", "",
         "<recordStatus>\n"
         "<recording type=\"boolean\">false</recording>\n"
         "<recType type=\"string\"><![CDATA[schedule]]></recType>\n"
         "</recordStatus>\n"},
        {"GetNetBasicConfig", "SetNetBasicConfig",
         "<netBasic>\n"
         "<dhcpSwitch type=\"boolean\">false</dhcpSwitch>\n"
         "<ipAddress type=\"string\"><![CDATA[127.0.0.1]]></ipAddress>\n"
         "<subnetMask type=\"string\"><![CDATA[255.0.0.0]]></subnetMask>\n"
         "<gateway type=\"string\"><![CDATA[127.0.0.1]]></gateway>\n"
         "<dns1 type=\"string\"><![CDATA[127.0.0.1]]></dns1>\n"
         "</netBasic>\n"},
        {"GetNetPppoeConfig", "SetNetPppoeConfig",
         "<pppoe>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<userName type=\"string\"><![CDATA[]]></userName>\n"
         "</pppoe>\n"},
        {"GetPortConfig", "SetPortConfig",
         "<port>\n"
         "<httpPort type=\"uint32\">80</httpPort>\n"
         "<rtspPort type=\"uint32\">554</rtspPort>\n"
         "<longConnectionPort type=\"uint32\">8080</longConnectionPort>\n"
         "</port>\n"},
        {"GetDdnsConfig", "SetDdnsConfig",
         "<ddns>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<serverType type=\"string\"><![CDATA[none]]></serverType>\n"
         "<domainName type=\"string\"><![CDATA[]]></domainName>\n"
         "</ddns>\n"},
        {"GetSmartVfdConfig", "SetSmartVfdConfig", DEVSIM_SMART_CONFIG("vfd")},
        {"GetSmartPerimeterConfig", "SetSmartPerimeterConfig", DEVSIM_SMART_CONFIG("perimeter")},
        {"GetSmartTripwireConfig", "SetSmartTripwireConfig", DEVSIM_SMART_CONFIG("tripwire")},
        {"GetSmartOscConfig", "SetSmartOscConfig", DEVSIM_SMART_CONFIG("osc")},
        {"GetSmartAvdConfig", "SetSmartAvdConfig", DEVSIM_SMART_CONFIG("avd")},
        {"GetSmartAsdConfig", "SetSmartAsdConfig", DEVSIM_SMART_CONFIG("asd")},
        {"GetSmartAoiEntryConfig", "SetSmartAoiEntryConfig", DEVSIM_SMART_CONFIG("aoiEntry")},
        {"GetSmartAoiLeaveConfig", "SetSmartAoiLeaveConfig", DEVSIM_SMART_CONFIG("aoiLeave")},
        {"GetSmartPassLineCountConfig", "SetSmartPassLineCountConfig", DEVSIM_SMART_CONFIG("passLineCount")},
        {"GetPassLineCountStatistics", "",
         "<passLineCount>\n"
         "<entranceCount type=\"uint32\">12</entranceCount>\n"
         "<leaveCount type=\"uint32\">9</leaveCount>\n"
         "</passLineCount>\n"},
        {"GetSmartHeatMapConfig", "SetSmartHeatMapConfig", DEVSIM_SMART_CONFIG("heatMap")},
        {"GetSmartTrafficConfig", "SetSmartTrafficConfig", DEVSIM_SMART_CONFIG("traffic")},
        {"GetTrafficCountStatistics", "",
         "<trafficCount>\n"
         "<vehicleCount type=\"uint32\">31</vehicleCount>\n"
         "<nonMotorCount type=\"uint32\">7</nonMotorCount>\n"
         "<personCount type=\"uint32\">15</personCount>\n"
         "</trafficCount>\n"},
        {"GetSmartVsdConfig", "SetSmartVsdConfig", DEVSIM_SMART_CONFIG("vsd")},
        {"GetSmartPvdConfig", "SetSmartPvdConfig", DEVSIM_SMART_CONFIG("pvd")},
        {"GetSmartLoiteringConfig", "SetSmartLoiteringConfig", DEVSIM_SMART_CONFIG("loitering")},
        {"GetSmartCrowdGatheringConfig", "SetSmartCrowdGatheringConfig", DEVSIM_SMART_CONFIG("crowdGathering")},
        {"GetSmartFireConfig", "SetSmartFireConfig", DEVSIM_SMART_CONFIG("fire")},
        {"GetTemperatureAlarmConfig", "SetTemperatureAlarmConfig",
         "<temperatureAlarm>\n"
         "<switch type=\"boolean\">false</switch>\n"
         "<highThreshold type=\"int32\">60</highThreshold>\n"
         "<lowThreshold type=\"int32\">-10</lowThreshold>\n"
         "<unit type=\"string\"><![CDATA[celsius]]></unit>\n"
         "</temperatureAlarm>\n"},
        {"GetDotTemperature", "",
         "<dotTemperature>\n"
         "<X type=\"int32\">80</X>\n"
         "<Y type=\"int32\">60</Y>\n"
         "<temperature type=\"string\"><![CDATA[36.5]]></temperature>\n"
         "</dotTemperature>\n"},
        {"GetScheduleConfig", "SetScheduleConfig",
         "<schedule>\n"
         "<object type=\"list\" count=\"3\">\n"
         "<item type=\"string\"><![CDATA[cdd]]></item>\n"
         "<item type=\"string\"><![CDATA[cpc]]></item>\n"
         "<item type=\"string\"><![CDATA[vfd]]></item>\n"
         "</object>\n"
         "<weekly type=\"list\" count=\"1\">\n"
         "<item>\n"
         "<startTime type=\"string\"><![CDATA[00:00]]></startTime>\n"
         "<endTime type=\"string\"><![CDATA[23:59]]></endTime>\n"
         "<day type=\"string\"><![CDATA[sunday]]></day>\n"
         "</item>\n"
         "</weekly>\n"
         "<yearly type=\"list\" maxCount=\"31\" count=\"1\">\n"
         "<item>\n"
         "<startTime type=\"string\"><![CDATA[00:00]]></startTime>\n"
         "<endTime type=\"string\"><![CDATA[23:59]]></endTime>\n"
         "<date type=\"string\"><![CDATA[05-12]]></date>\n"
         "</item>\n"
         "</yearly>\n"
         "</schedule>\n"},
    };
    // Callers get the same object on every call; adding an entry means adding a line above, and
    // the entry's place in the braces sets its catalogue order.
    return table;
}

#undef DEVSIM_SMART_CONFIG

// Exact, case-sensitive comparison against two names; anything else, the empty string included, is
// false. Neither name appears in the GetInterfaces table, so picture answers are produced outside
// that table.
bool IsPictureInterface(const std::string& name) { return name == "GetSnapshot" || name == "GetSnapshotByTime"; }

// Expects the bare interface name: a whole path such as "PtzControl/1/Up" matches nothing. None of
// these names is in the GetInterfaces table, so a name is never both an action and a catalogued
// Get.
bool IsActionInterface(const std::string& name) {
    // Built once on the first call and only read afterwards. Matching is case-sensitive, so the
    // two lowercase, underscored names at the end must be passed exactly as written. A duplicate
    // in this list would collapse into one element without error.
    static const std::set<std::string> actions = {
        "UpdateState", "UpdateSliceFirmware", "RequestKeyFrame", "AddPrivacyMaskConfig",
        "ModifyPrivacyMaskConfig", "DeletePrivacyMaskConfig", "GotoPrivacyMaskLocation", "PtzControl",
        "PtzGotoPreset", "PtzRunCruise", "PtzStopCruise", "PtzAddPreset", "PtzModifyPresetName",
        "PtzDeletePreset", "PtzModifyPresetPosition", "PtzAddCruise", "PtzModifyCruise", "PtzDeleteCruise",
        "ManualAlarmOut", "AlarmOutputControl", "AddCustomizeAudioAlarm", "DeleteCustomizeAudioAlarm",
        "AuditionAudioAlarm", "RequestDisarming", "CancelDisarming", "ModifyPassword", "AddIntegrateUser",
        "Reboot", "profile_talk", "channel_talk"};
    // std::set::count returns only 0 or 1, so this is plain membership.
    return actions.count(name) != 0;
}

// Builds the document by appending pieces in order: declaration, opening root, the content
// unchanged, closing root. The content is neither escaped nor checked, so it must already be
// well-formed elements. Table entries end in a newline, which puts "</config>" on its own line.
// Empty content gives a root with nothing inside.
std::string WrapInConfig(const std::string& content) {
    // The declaration and the start of the root come first, with the version attribute fixed at
    // 2.0.0; the xmlns value is left open for the next append.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config version=\"2.0.0\" xmlns=\"";
    // Taking the namespace from kApiNamespace keeps every wrapped answer on the one value that the
    // header declares for all answers and events.
    text += kApiNamespace;
    text += "\">\n";
    // Inserted verbatim, after the root start tag is closed, so the content's own root element
    // becomes the single child of config.
    text += content;
    // Closes the root; the trailing newline makes the document end with a line break whatever the
    // content.
    text += "</config>\n";
    return text;
}

}  // namespace devsim
