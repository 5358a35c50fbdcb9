// What the simulated device knows: the answer of every Get interface (its
// initial state), the Set interface that writes it back, and the action
// interfaces that take a request and only report success.
#pragma once

#include <string>
#include <vector>

namespace devsim {

// Namespace on the root element of every XML answer and event.
extern const char* const kApiNamespace;

struct GetInterface {
    const char* name;     // e.g. "GetImageConfig"
    const char* setTwin;  // the Set interface that writes it, "" when read-only
    const char* content;  // the elements inside the root element "config"
};

// Every Get interface with an XML answer, in catalogue order.
const std::vector<GetInterface>& GetInterfaces();

// Interfaces answered with a JPEG picture.
bool IsPictureInterface(const std::string& name);

// Interfaces that carry out an action and answer a status (no Get/Set pair).
bool IsActionInterface(const std::string& name);

// The complete answer document around some root content.
std::string WrapInConfig(const std::string& content);

}  // namespace devsim
