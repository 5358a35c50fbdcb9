// Pushed event messages of the long connection: a "POST" header with
// Content-Length, then the event XML with its pictures in Base64.
#pragma once

#include <string>

#include "DeviceSimulator.h"

namespace devsim {

// The smartType that carries snapshot, album and source pictures under
// snapData / albumData / sourceData; every other type carries a source picture
// under sourceDataInfo and its targets under targetListInfo (faceListInfo for
// the face-detection type "VFD").
extern const char* const kFaceMatchType;

std::string EventXml(const EventShape& shape);
std::string EventMessage(const EventShape& shape);
// A pushed event message around any body.
std::string EventMessageWithBody(const std::string& body);

}  // namespace devsim
