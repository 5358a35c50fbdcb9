// The connection modes: the index of the radio group IDC_RADIO_LONG /
// IDC_RADIO_SHORT as the dialog keeps it.
#pragma once

constexpr int kLongConnection = 0;
constexpr int kShortConnection = 1;
// Neither radio button is checked.
constexpr int kNoConnectionMode = -1;
