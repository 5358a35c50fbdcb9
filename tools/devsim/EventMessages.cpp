/*
 * Builds the event messages the long connection pushes. EventXml turns an EventShape into XML
 * whose pictures are all one JPEG of the requested size in Base64, and EventMessage or
 * EventMessageWithBody puts a POST header with an exact Content-Length in front of a body. The
 * smartType chooses the layout: kFaceMatchType gets three picture holders, and every other type
 * gets a source picture plus a numbered target list.
 */
#include "EventMessages.h"

#include "Base64.h"
#include "DeviceCatalogue.h"
#include "SampleJpeg.h"

namespace devsim {

const char* const kFaceMatchType = "VFD_MATCH";

namespace {

// Encoded once per event and reused for every picture in it, so all pictures of one message are
// the same bytes. A nonzero base64LineLength puts CR LF breaks inside the encoded text.
std::string PictureData(const EventShape& shape) {
    return Base64Encode(MakeJpeg(shape.pictureBytes), shape.base64LineLength);
}

// The value goes inside a CDATA section as it is, without XML escaping.
std::string StringElement(const std::string& name, const std::string& value) {
    return "<" + name + " type=\"string\"><![CDATA[" + value + "]]></" + name + ">\n";
}

std::string NumberElement(const std::string& name, long long value) {
    return "<" + name + " type=\"uint32\">" + std::to_string(value) + "</" + name + ">\n";
}

// VFD_MATCH: the picture of the face seen, the album face it matched, and the whole frame.
std::string FaceMatchPictures(const std::string& picture) {
    std::string xml;
    const char* holders[] = {"snapData", "albumData", "sourceData"};
    for (const char* holder : holders) {
        xml += std::string("<") + holder + ">\n<ImageData>\n";
        xml += NumberElement("width", 16) + NumberElement("height", 16);
        xml += StringElement("Base64Data", picture);
        xml += "</ImageData>\n";
        // Only the album holder carries a similarity score, placed after its ImageData.
        if (std::string(holder) == "albumData") xml += NumberElement("similarity", 87);
        xml += std::string("</") + holder + ">\n";
    }
    return xml;
}

std::string TargetPictures(const EventShape& shape, const std::string& picture) {
    std::string xml = "<sourceDataInfo>\n" + NumberElement("width", 16) + NumberElement("height", 16) +
                      NumberElement("sourceBase64Length", static_cast<long long>(picture.size())) +
                      StringElement("sourceBase64Data", picture) + "</sourceDataInfo>\n";
    // The face-detection type "VFD" names its list faceListInfo; every other non-match type uses
    // targetListInfo.
    const std::string list = shape.type == "VFD" ? "faceListInfo" : "targetListInfo";
    // A negative targetCount is treated as 0, which gives an empty list with count="0".
    const int count = shape.targetCount > 0 ? shape.targetCount : 0;
    xml += "<" + list + " type=\"list\" count=\"" + std::to_string(count) + "\">\n";
    for (int i = 1; i <= count; ++i) {
        xml += "<item>\n" + NumberElement("targetId", i) + StringElement("targetType", "person");
        xml += "<targetImageData>\n" + NumberElement("targetBase64Length", static_cast<long long>(picture.size())) +
               StringElement("targetBase64Data", picture) + "</targetImageData>\n";
        xml += "</item>\n";
    }
    xml += "</" + list + ">\n";
    return xml;
}

}  // namespace

std::string EventXml(const EventShape& shape) {
    const std::string picture = PictureData(shape);
    std::string content = StringElement("smartType", shape.type);
    content += NumberElement("eventId", shape.sequence);
    content += StringElement("deviceName", "Simulated camera");
    content += NumberElement("channelId", 1);
    content += shape.type == kFaceMatchType ? FaceMatchPictures(picture) : TargetPictures(shape, picture);
    return WrapInConfig(content);
}

std::string EventMessage(const EventShape& shape) { return EventMessageWithBody(EventXml(shape)); }

// Content-Length is the body size in bytes, so any body, including a non-XML firstEventBody, is
// framed exactly. keep-alive tells the receiver that more messages follow on the same connection.
std::string EventMessageWithBody(const std::string& xml) {
    std::string message = "POST /SendSmartEvent HTTP/1.1\r\n"
                          "Content-Type: application/xml; charset=UTF-8\r\n"
                          "Content-Length: " + std::to_string(xml.size()) + "\r\n"
                          "Connection: keep-alive\r\n"
                          "\r\n";
    message += xml;
    return message;
}

}  // namespace devsim
