// Answers shaped like the simulated device's Get answers: root `config` with
// its namespace, the catalogue's elements with their `type` attributes and
// CDATA strings, and a few texts with entity and character references.
#pragma once

#include <string>

#include "devsim/DeviceCatalogue.h"

namespace xmlbench
{
// Texts the catalogue has none of: references that both readers decode.
inline const char* EntityElements()
{
    return "<description type=\"string\">Gate &amp; yard &lt;north&gt; &quot;A&quot;</description>\n"
           "<location type=\"string\">Hall &#35;2 &apos;east&apos; &#x41;</location>\n";
}

// One device's whole state: every Get answer's content, and the texts above.
inline std::string OneDeviceContent()
{
    std::string content;
    for (const devsim::GetInterface& api : devsim::GetInterfaces())
        content += api.content;
    return content + EntityElements();
}

// A recorder's channel list as GetChannelInfo gives it, `count` channels.
inline std::string ChannelList(int count)
{
    std::string list = "<channelInfo type=\"list\" count=\"" + std::to_string(count) + "\">\n";
    for (int i = 1; i <= count; ++i)
        list += "<item>\n<id type=\"uint32\">" + std::to_string(i) + "</id>\n<name type=\"string\"><![CDATA[Camera " +
                std::to_string(i) + "]]></name>\n<online type=\"boolean\">true</online>\n</item>\n";
    return list + "</channelInfo>\n";
}

// Devices, each with its state and 256 channels, listed in one answer until
// it holds at least `bytes` bytes.
inline std::string LargeDeviceAnswer(size_t bytes)
{
    const std::string device = OneDeviceContent() + ChannelList(256);
    std::string content = "<devices type=\"list\">\n";
    for (int i = 0; content.size() < bytes; ++i)
        content += "<device id=\"" + std::to_string(i) + "\">\n" + device + "</device>\n";
    return devsim::WrapInConfig(content + "</devices>\n");
}

// A small answer of about 1 KB: the image settings and the channel list of
// one camera, and the texts with references.
inline std::string SmallDeviceAnswer()
{
    std::string content;
    for (const devsim::GetInterface& api : devsim::GetInterfaces())
        if (std::string(api.name) == "GetImageConfig" || std::string(api.name) == "GetChannelInfo")
            content += api.content;
    return devsim::WrapInConfig(content + EntityElements());
}
}  // namespace xmlbench
