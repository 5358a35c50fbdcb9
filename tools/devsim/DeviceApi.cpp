/*
 * Simulates a device's HTTP interface. Handle splits the request path into interface name, channel
 * and remainder, then answers picture interfaces with a JPEG, Get interfaces with their default or
 * last stored XML, and Set interfaces by merging the request XML into the current Get answer. Each
 * merged result is stored under a key built from the Get name, channel and remainder, so later
 * Gets and CurrentAnswer see it. Shared state is guarded by the mutex, and HandleSet runs only
 * under the lock that Handle takes. Errors come back as status XML built by StatusXml.
 */
#include "DeviceApi.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include <pugixml.hpp>

#include "DeviceCatalogue.h"
#include "SampleJpeg.h"

namespace devsim {
namespace {

// ParseInterfacePath accepts only channels 1 to this count.
constexpr int kChannelCount = 1;

enum StatusCode { kSucceed = 0, kInvalidXml = 4, kInvalidParameter = 5, kNotSupported = 6, kInvalidChannel = 7 };

// Splits each "]]>" across two CDATA sections, since the caller places the result inside one.
// "a]]>b" becomes "a]]]]><![CDATA[>b", which a reader joins back into "a]]>b".
std::string EscapeCdata(const std::string& text) {
    std::string out;
    std::size_t start = 0, found;
    while ((found = text.find("]]>", start)) != std::string::npos) {
        out.append(text, start, found + 2 - start);
        out += "]]><![CDATA[";
        start = found + 2;
    }
    out.append(text, start, std::string::npos);
    return out;
}

// The declaration is written by hand, and the element is printed with format_no_declaration so it
// is not written twice.
std::string Serialize(const pugi::xml_document& document) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    document.document_element().print(out, "", pugi::format_indent | pugi::format_no_declaration);
    return out.str();
}

// The text of a leaf element: its character data and CDATA sections joined.
std::string LeafText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child : node.children()) {
        // Comments and processing instructions under the node add nothing.
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

bool HasElementChildren(const pugi::xml_node& node) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element) return true;
    }
    return false;
}

// Caps the digits at 18 so atoll cannot overflow a long long. Empty text or a lone sign is false,
// and without allowSign even '+' is rejected.
bool IsInteger(const std::string& text, bool allowSign) {
    std::size_t i = 0;
    if (allowSign && !text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    if (i == text.size() || text.size() - i > 18) return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Checks a new value against the type (and range) the device declares for it.
bool ValueFits(const pugi::xml_node& target, const std::string& value) {
    // Types other than boolean and the four integer types accept any value. uint64 is bounded only
    // by the 18-digit cap, and for int32, "2147483648" is out of range.
    const std::string type = target.attribute("type").value();
    if (type == "boolean") return value == "true" || value == "false";
    const bool isSigned = type == "int32" || type == "int64";
    const bool isUnsigned = type == "uint32" || type == "uint64";
    if (!isSigned && !isUnsigned) return true;
    if (!IsInteger(value, isSigned)) return false;
    const long long number = std::atoll(value.c_str());
    if (type == "int32" && (number < -2147483648LL || number > 2147483647LL)) return false;
    if (type == "uint32" && number > 4294967295LL) return false;
    if (pugi::xml_attribute min = target.attribute("min")) {
        if (number < min.as_llong()) return false;
    }
    if (pugi::xml_attribute max = target.attribute("max")) {
        if (number > max.as_llong()) return false;
    }
    return true;
}

// Writes the elements of source into the matching elements of target (same
// name, same place among same-named siblings). Unknown elements and values
// that do not fit are errors; error names the element.
bool MergeInto(pugi::xml_node target, const pugi::xml_node& source, const std::string& path, std::string& error) {
    // Counts each name in source, so the second <x> of the request goes to the second <x> of the
    // target.
    std::map<std::string, int> seen;
    for (pugi::xml_node child : source.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string name = child.name();
        const int index = seen[name]++;
        const std::string childPath = path + "/" + name;
        pugi::xml_node match;
        int position = 0;
        for (pugi::xml_node candidate : target.children(name.c_str())) {
            if (position++ == index) {
                match = candidate;
                break;
            }
        }
        // On the first error the merge stops; children merged before it stay changed in target.
        if (!match) {
            error = "unknown element " + childPath;
            return false;
        }
        if (HasElementChildren(child)) {
            if (!HasElementChildren(match)) {
                error = "element " + childPath + " takes a value, not elements";
                return false;
            }
            if (!MergeInto(match, child, childPath, error)) return false;
            continue;
        }
        const std::string value = LeafText(child);
        if (HasElementChildren(match)) {
            // An empty leaf in the request that meets a container in the target is skipped.
            if (value.empty()) continue;  // an empty container changes nothing
            error = "element " + childPath + " takes elements, not a value";
            return false;
        }
        if (!ValueFits(match, value)) {
            error = "invalid value for " + childPath + ": " + value;
            return false;
        }
        while (match.first_child()) match.remove_child(match.first_child());
        // String values go into CDATA and the others into plain text, replacing all old children
        // of the element.
        const bool isString = std::string(match.attribute("type").value()) == "string";
        match.append_child(isString ? pugi::node_cdata : pugi::node_pcdata).set_value(value.c_str());
    }
    return true;
}

}  // namespace

// getBySetName maps a Set interface's name to the Get entry it writes.
struct DeviceApi::State {
    std::map<std::string, const GetInterface*> getByName;
    std::map<std::string, const GetInterface*> getBySetName;
    std::map<std::string, std::string> remembered;  // state key -> answer XML after a Set
};

// Leading slashes and the query are dropped before splitting. "/Image/1/Color?x=1" gives name
// Image, channel 1 and rest "Color". A second segment that is not a number stays in rest, and more
// than six digits make the channel -1, which fails the range check.
InterfacePath ParseInterfacePath(const std::string& path) {
    InterfacePath parsed;
    std::string text = path;
    while (!text.empty() && text[0] == '/') text.erase(0, 1);
    const std::size_t query = text.find('?');
    if (query != std::string::npos) text.erase(query);

    std::vector<std::string> segments;
    std::size_t start = 0;
    // The <= lets a trailing slash add an empty last segment; an empty text still gives one
    // segment, so segments[0] exists.
    while (start <= text.size()) {
        const std::size_t slash = text.find('/', start);
        const std::size_t end = slash == std::string::npos ? text.size() : slash;
        segments.push_back(text.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    parsed.name = segments[0];
    std::size_t next = 1;
    if (segments.size() > 1 && IsInteger(segments[1], false)) {
        parsed.channelGiven = true;
        parsed.channel = segments[1].size() > 6 ? -1 : std::atoi(segments[1].c_str());
        next = 2;
    }
    for (std::size_t i = next; i < segments.size(); ++i) {
        if (!parsed.rest.empty()) parsed.rest += '/';
        parsed.rest += segments[i];
    }
    parsed.ok = !parsed.name.empty() && parsed.channel >= 1 && parsed.channel <= kChannelCount;
    return parsed;
}

// Keeps pointers to the catalogue's entries, so those entries must stay in place as long as this
// object. Entries whose setTwin is empty get no Set name.
DeviceApi::DeviceApi(std::size_t snapshotBytes) : snapshotBytes(snapshotBytes), state(new State) {
    for (const GetInterface& entry : GetInterfaces()) {
        state->getByName[entry.name] = &entry;
        if (*entry.setTwin) state->getBySetName[entry.setTwin] = &entry;
    }
}

DeviceApi::~DeviceApi() = default;

std::string DeviceApi::StatusXml(const std::string& requestUrl, int code, const std::string& text) {
    std::string content = "<status>\n<requestURL type=\"string\"><![CDATA[" + EscapeCdata(requestUrl) +
                          "]]></requestURL>\n<statusCode type=\"int32\">" + std::to_string(code) +
                          "</statusCode>\n<statusString type=\"string\"><![CDATA[" + EscapeCdata(text) +
                          "]]></statusString>\n</status>\n";
    return WrapInConfig(content);
}

// Set stores under the Get name, so "Image/1/Color" is shared by the Set request and the following
// Get.
std::string DeviceApi::StateKey(const std::string& getName, const InterfacePath& path) const {
    std::string key = getName + "/" + std::to_string(path.channel);
    if (!path.rest.empty()) key += "/" + path.rest;
    return key;
}

// The empty-name check runs before the channel check, so an empty path gives 404 rather than 400.
ApiAnswer DeviceApi::Handle(const std::string& requestUrl, const std::string& body) {
    const InterfacePath path = ParseInterfacePath(requestUrl);
    ApiAnswer answer;
    if (path.name.empty()) {
        answer.status = 404;
        answer.body = StatusXml(requestUrl, kNotSupported, "No interface named");
        return answer;
    }
    if (!path.ok) {
        answer.status = 400;
        answer.body = StatusXml(requestUrl, kInvalidChannel, "Invalid channel");
        return answer;
    }

    // Picture answers touch no shared state and are built before the lock is taken.
    if (IsPictureInterface(path.name)) {
        answer.contentType = "image/jpeg";
        answer.body = MakeJpeg(snapshotBytes);
        return answer;
    }

    std::lock_guard<std::mutex> lock(mutex);
    auto get = state->getByName.find(path.name);
    if (get != state->getByName.end()) {
        const std::string key = StateKey(path.name, path);
        auto remembered = state->remembered.find(key);
        answer.body = remembered != state->remembered.end() ? remembered->second : WrapInConfig(get->second->content);
        return answer;
    }
    auto set = state->getBySetName.find(path.name);
    if (set != state->getBySetName.end()) return HandleSet(path, requestUrl, set->second->name, body);

    // For action interfaces the body only has to parse; its content is not used.
    if (IsActionInterface(path.name)) {
        if (!body.empty()) {
            pugi::xml_document document;
            if (!document.load_buffer(body.data(), body.size())) {
                answer.status = 400;
                answer.body = StatusXml(requestUrl, kInvalidXml, "Invalid XML content");
                return answer;
            }
        }
        answer.body = StatusXml(requestUrl, kSucceed, "Succeed");
        return answer;
    }

    answer.status = 404;
    answer.body = StatusXml(requestUrl, kNotSupported, "Interface not supported");
    return answer;
}

// Called with the mutex held.
ApiAnswer DeviceApi::HandleSet(const InterfacePath& path, const std::string& requestUrl, const std::string& getName,
                               const std::string& body) {
    ApiAnswer answer;
    pugi::xml_document request;
    if (body.empty() || !request.load_buffer(body.data(), body.size())) {
        answer.status = 400;
        answer.body = StatusXml(requestUrl, kInvalidXml, "Invalid XML content");
        return answer;
    }

    const std::string key = StateKey(getName, path);
    auto remembered = state->remembered.find(key);
    const std::string current = remembered != state->remembered.end()
                                    ? remembered->second
                                    : WrapInConfig(state->getByName[getName]->content);
    pugi::xml_document updated;
    // current is either the default content or an earlier Serialize output.
    updated.load_string(current.c_str());

    std::string error;
    const pugi::xml_node root = request.document_element();
    // The request must name the same root element as the Get answer.
    if (std::string(root.name()) != updated.document_element().name()) {
        error = std::string("unexpected root element ") + root.name();
    } else {
        // The return value is not read; a non-empty error alone rejects the request and leaves the
        // stored answer unchanged.
        MergeInto(updated.document_element(), root, std::string("/") + root.name(), error);
    }
    if (!error.empty()) {
        answer.status = 400;
        answer.body = StatusXml(requestUrl, kInvalidParameter, "Invalid parameter: " + error);
        return answer;
    }
    state->remembered[key] = Serialize(updated);
    answer.body = StatusXml(requestUrl, kSucceed, "Succeed");
    return answer;
}

// Gives "" for a path that fails parsing or does not name a Get interface, otherwise the same
// answer Handle would send for that Get.
std::string DeviceApi::CurrentAnswer(const std::string& getPath) const {
    const InterfacePath path = ParseInterfacePath(getPath);
    if (!path.ok) return "";
    std::lock_guard<std::mutex> lock(mutex);
    auto get = state->getByName.find(path.name);
    if (get == state->getByName.end()) return "";
    auto remembered = state->remembered.find(StateKey(path.name, path));
    return remembered != state->remembered.end() ? remembered->second : WrapInConfig(get->second->content);
}

}  // namespace devsim
