// The ids of the built-in modules: the item data of their module combo items,
// and the module each built-in catalogue entry is listed under.
#pragma once

enum BuiltInModuleId : int {
    kSystemModule = 0,
    kImageModule = 1,
    kPtzModule = 2,
    kAlarmModule = 3,
    kPlaybackModule = 4,
    kNetworkModule = 5,
    kSecurityModule = 6,
    kTalkbackModule = 7,
    kSmartCommandsModule = 8,
    kScheduleModule = 9,
    kMaintainModule = 10,
};
