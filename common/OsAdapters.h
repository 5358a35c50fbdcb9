// The network adapters as fixed-size records, from the platform's adapter list.
#pragma once

#include "platform/NetworkAdapters.h"

#include <cstdint>
#include <list>
#include <vector>

// One network adapter.
struct AdapterRecord {
    std::int32_t valid;       // 1 in every record the list functions fill
    char name[48];            // interface name, cut to 47 characters, NUL-terminated
    std::uint32_t ip;         // first IPv4 address, network byte order (inet_addr)
    std::uint32_t mask;       // its mask
    std::uint32_t gateway;    // default gateway
    std::uint8_t mac[6];      // first six bytes of the hardware address
    std::uint8_t flags[2];    // 0 when filled; a record with flags[1] set is not valid
};

// Replace list with the network adapters (loopback left out); the number of
// records, 0 when the system's list cannot be read.
int OsListAdapters(std::list<AdapterRecord>& list);
// The same, keeping only records with valid 1 and flags[1] 0.
int OsListValidAdapters(std::list<AdapterRecord>& list);

// The pieces of OsListAdapters, apart so they can be tried without the system.
using AdapterQuery = bool (*)(std::vector<ADAPTER_INFO>& adapters);
// Clears list, asks query for the adapters and appends their records; 0 when
// the query fails.
int OsListAdaptersFrom(AdapterQuery query, std::list<AdapterRecord>& list);
// The record of one adapter.
AdapterRecord AdapterRecordOf(const ADAPTER_INFO& adapter);
