// Pushed events: the pictures an event carries in Base64 are saved as JPEG
// files in "pic/<event type>/" beside the executable. Runs on the long
// connection's receiver thread: it shows nothing, it only writes files and
// log lines.
#include "ZQR_KalvorDlg.h"

#include <cstdint>
#include <ctime>
#include <memory>

#include "common/Base64Blocks.h"
#include "platform/Log.h"
#include "PictureFile.h"
#include "platform/ModuleFileName.h"
#include "xml/XmlDocument.h"

std::atomic<int> g_picIndex{1};

namespace {

const char kFaceMatchType[] = "VFD_MATCH";

// Takes the next picture id: "id1", "id2", ...
CString TakePictureId()
{
    CString id;
    id.Format("id%d", g_picIndex.fetch_add(1));
    return id;
}

// The event type comes from the device and becomes a folder name under
// "pic". So that it always names one folder inside "pic": '/', '\\' and
// control characters become '_', and a name made only of dots ("." or "..")
// has each dot replaced by '_'. An empty type names no folder of its own:
// such pictures go directly into "pic".
std::string PictureFolderName(const std::string& type)
{
    std::string name = type;
    bool onlyDots = true;
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) c = '_';
        if (c != '.') onlyDots = false;
    }
    if (onlyDots && !name.empty()) name.assign(name.size(), '_');
    return name;
}

// Local time of saving, e.g. 2024-05-01-13-02-59.
std::string TimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    const size_t n = std::strftime(text, sizeof(text), "%Y-%m-%d-%H-%M-%S", &local);
    return std::string(text, n);
}

// Enters `name` below the current position when it is found there; counts
// what was entered so that the caller leaves exactly that much.
class Descent {
public:
    explicit Descent(CXmlDocument& document) : doc(document) {}
    ~Descent() { while (entered-- > 0) doc.LeaveElement(); }
    bool Into(const char* name) { return doc.FindElement(name) && IntoCurrent(); }
    bool IntoCurrent()
    {
        if (!doc.EnterElement()) return false;
        ++entered;
        return true;
    }

private:
    CXmlDocument& doc;
    int entered = 0;
};

}  // namespace

void CZQR_KalvorDlg::HandleEventXml(const char* xml, int length)
{
    CXmlDocument doc(xml, length);
    if (doc.ParseRanOutOfMemory()) {
        KALVOR_LOG(kalvor::LOG_ERROR, "not enough memory to parse an event of %d bytes", length);
        return;
    }
    if (!doc.FindElement("config")) return;
    doc.EnterElement();

    CString type;
    if (doc.FindElement("smartType")) type = doc.GetElementData();

    if (type == kFaceMatchType) {
        // One id for all pictures of the event, taken even when none follows.
        const CString id = TakePictureId();
        const struct { const char* element; const char* kind; } pictures[] = {
            {"snapData", "snap"}, {"albumData", "album"}, {"sourceData", "src"}};
        for (const auto& picture : pictures) {
            Descent path(doc);
            if (path.Into(picture.element) && path.Into("ImageData") && doc.FindElement("Base64Data"))
                SaveBase64ToPic(doc.GetElementData(), type, picture.kind, id);
        }
        return;
    }

    {
        Descent path(doc);
        if (path.Into("sourceDataInfo") && doc.FindElement("sourceBase64Data")) {
            const CString id = TakePictureId();
            SaveBase64ToPic(doc.GetElementData(), type, "src", id);
        }
    }
    for (const char* list : {"targetListInfo", "faceListInfo"}) {
        Descent listPath(doc);
        if (!listPath.Into(list)) continue;
        while (doc.FindElement("item")) {
            // Everything entered below the item is left again, the item
            // included, so that the next search continues after it.
            Descent itemPath(doc);
            itemPath.IntoCurrent();
            if (itemPath.Into("targetImageData") && doc.FindElement("targetBase64Data")) {
                const CString id = TakePictureId();
                SaveBase64ToPic(doc.GetElementData(), type, "target", id);
            }
        }
    }
}

void CZQR_KalvorDlg::SaveBase64ToPic(std::string base64, CString type, CString kind, CString id)
{
    if (base64.empty()) return;

    // Never more bytes than characters: the decoder writes at most three
    // bytes per four characters and its NUL.
    // Not cleared first: the decoder writes every byte it counts and its NUL.
    std::unique_ptr<char[]> picture(new char[base64.size() + 1]);
    const int count = Base64Decode(base64.data(), static_cast<int>(base64.size()), picture.get());

    // A folder that exists already is fine; other failures are logged and
    // the file is tried anyway. No step follows a link.
    const std::string executableFolder = GetModulePath().str();
    std::string folder = executableFolder + "/pic";
    const PictureFolder pic = PictureFolder::Open(executableFolder).Enter("pic", 0755);
    if (pic.Error())
        KALVOR_LOG(kalvor::LOG_WARNING, "CreateDirectory failed %d, path: %s", pic.Error(), folder.c_str());
    const std::string typeName = PictureFolderName(type.str());
    folder += '/';
    folder += typeName;
    const PictureFolder typeFolder = pic.Enter(typeName, 0755);
    if (typeFolder.Error())
        KALVOR_LOG(kalvor::LOG_WARNING, "CreateDirectory failed %d, path: %s", typeFolder.Error(), folder.c_str());

    const std::string name = TimeText() + "_" + kind.str() + "_" + id.str() + ".jpg";
    const std::string path = folder + "/" + name;
    if (const char* why = WritePictureFile(typeFolder, name, picture.get(), static_cast<size_t>(count))) {
        KALVOR_LOG(kalvor::LOG_ERROR, "save pic failed! path:%s (%s)", path.c_str(), why);
        return;
    }
    KALVOR_LOG(kalvor::LOG_TRACE, "save pic OK! path:%s", path.c_str());
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Values of the alphabet's characters, already shifted into their place of a
// group's 24 bits, one table per place; every other byte ("=" included) is 0.
// kBreak marks what ends a run of whole groups: a line break where a group
// starts, padding in its third or fourth place.
constexpr uint32_t kBreak = 1u << 31;
struct DecodeTables {
    uint32_t place[4][256];
    constexpr DecodeTables() : place()
    {
        for (int i = 0; i < 64; ++i) {
            const unsigned char c = static_cast<unsigned char>(kAlphabet[i]);
            place[0][c] = static_cast<uint32_t>(i) << 18;
            place[1][c] = static_cast<uint32_t>(i) << 12;
            place[2][c] = static_cast<uint32_t>(i) << 6;
            place[3][c] = static_cast<uint32_t>(i);
        }
        place[0][static_cast<unsigned char>('\r')] = place[0][static_cast<unsigned char>('\n')] = kBreak;
        place[2][static_cast<unsigned char>('=')] = place[3][static_cast<unsigned char>('=')] = kBreak;
    }
};
constexpr DecodeTables kDecode;

}  // namespace

int Base64Decode(const char* text, int length, char* out)
{
    if (!out) return 0;
    if (!text || length <= 0) {
        out[0] = 0;
        return 0;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = p + length;
    const uint32_t(&t)[4][256] = kDecode.place;
    unsigned char* o = reinterpret_cast<unsigned char*>(out);

    while (p < end) {
        // Runs of whole groups, the common case: sixteen characters a step
        // where the processor allows, two groups, then one.
        const size_t used = DecodeBase64Blocks(p, static_cast<size_t>(end - p), o, static_cast<size_t>(end - p));
        p += used;
        o += used / 4 * 3;
        while (end - p >= 8) {
            const uint32_t a = t[0][p[0]] | t[1][p[1]] | t[2][p[2]] | t[3][p[3]];
            const uint32_t b = t[0][p[4]] | t[1][p[5]] | t[2][p[6]] | t[3][p[7]];
            if ((a | b) & kBreak) break;
            o[0] = static_cast<unsigned char>(a >> 16);
            o[1] = static_cast<unsigned char>(a >> 8);
            o[2] = static_cast<unsigned char>(a);
            o[3] = static_cast<unsigned char>(b >> 16);
            o[4] = static_cast<unsigned char>(b >> 8);
            o[5] = static_cast<unsigned char>(b);
            o += 6;
            p += 8;
        }
        while (end - p >= 4) {
            const uint32_t bits = t[0][p[0]] | t[1][p[1]] | t[2][p[2]] | t[3][p[3]];
            if (bits & kBreak) break;
            o[0] = static_cast<unsigned char>(bits >> 16);
            o[1] = static_cast<unsigned char>(bits >> 8);
            o[2] = static_cast<unsigned char>(bits);
            o += 3;
            p += 4;
        }
        if (p >= end) break;
        // Line breaks are expected where a group starts.
        if (*p == '\r' || *p == '\n') {
            ++p;
            continue;
        }
        // A group with padding, or cut short by the text's end: a lone last
        // character carries no whole byte and gives none.
        if (end - p < 2) break;
        const unsigned char* const groupEnd = end - p >= 4 ? p + 4 : end;
        uint32_t bits = t[0][p[0]] | t[1][p[1]];
        p += 2;
        *o++ = static_cast<unsigned char>(bits >> 16);
        if (p < end && *p != '=') {
            bits |= t[2][*p++];
            *o++ = static_cast<unsigned char>(bits >> 8);
            if (p < end && *p != '=') {
                bits |= t[3][*p++];
                *o++ = static_cast<unsigned char>(bits);
            }
        }
        // The group's padding is stepped over, so that a line break after it
        // is read as one and not as data.
        while (p < groupEnd && *p == '=') ++p;
    }
    *o = 0;
    return static_cast<int>(o - reinterpret_cast<unsigned char*>(out));
}

void Base64EncodeToString(const unsigned char* data, int length, std::string& out)
{
    out.clear();
    if (!data || length <= 0) return;
    const size_t n = static_cast<size_t>(length);
    out.resize((n + 2) / 3 * 4);
    char* o = &out[0];
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned bits = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        o[0] = kAlphabet[bits >> 18];
        o[1] = kAlphabet[(bits >> 12) & 63];
        o[2] = kAlphabet[(bits >> 6) & 63];
        o[3] = kAlphabet[bits & 63];
        o += 4;
    }
    if (n - i == 1) {
        o[0] = kAlphabet[(data[i] & 0xFC) >> 2];
        o[1] = kAlphabet[(data[i] & 3) << 4];
        o[2] = '=';
        o[3] = '=';
    } else if (n - i == 2) {
        o[0] = kAlphabet[(data[i] & 0xFC) >> 2];
        o[1] = kAlphabet[((data[i] & 3) << 4) | ((data[i + 1] & 0xF0) >> 4)];
        o[2] = kAlphabet[(data[i + 1] & 15) << 2];
        o[3] = '=';
    }
}
