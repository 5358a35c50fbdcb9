/*
 * Turns the platform's adapter list into 72-byte AdapterRecord values. OsListAdapters passes
 * GetAdaptersInfo to OsListAdaptersFrom, which builds one record per adapter with AdapterRecordOf,
 * and OsListValidAdapters filters that list.
 */
#include "OsAdapters.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

static_assert(sizeof(AdapterRecord) == 72, "an adapter record is 72 bytes");

AdapterRecord AdapterRecordOf(const ADAPTER_INFO& adapter)
{
    AdapterRecord record;
    // Zeroing first leaves the name NUL-terminated after at most 47 copied bytes, and leaves the
    // flags at 0.
    std::memset(&record, 0, sizeof record);
    record.valid = 1;
    const size_t nameLength = std::min(adapter.name.size(), sizeof record.name - 1);
    std::memcpy(record.name, adapter.name.data(), nameLength);
    record.ip = inet_addr(adapter.ipAddress.c_str());
    record.mask = inet_addr(adapter.ipMask.c_str());
    record.gateway = inet_addr(adapter.gateway.c_str());
    std::memcpy(record.mac, adapter.address, std::min<size_t>(adapter.addressLength, sizeof record.mac));
    return record;
}

int OsListAdaptersFrom(AdapterQuery query, std::list<AdapterRecord>& list)
{
    list.clear();
    std::vector<ADAPTER_INFO> adapters;
    if (!query || !query(adapters)) return 0;
    for (const ADAPTER_INFO& adapter : adapters) list.push_back(AdapterRecordOf(adapter));
    return static_cast<int>(adapters.size());
}

int OsListAdapters(std::list<AdapterRecord>& list)
{
    return OsListAdaptersFrom(&GetAdaptersInfo, list);
}

int OsListValidAdapters(std::list<AdapterRecord>& list)
{
    list.clear();
    std::list<AdapterRecord> all;
    OsListAdapters(all);
    int kept = 0;
    for (const AdapterRecord& record : all) {
        // AdapterRecordOf always sets valid to 1 and zeroes the flags, so every record it built
        // passes this test.
        if (record.valid != 1 || record.flags[1] != 0) continue;
        list.push_back(record);
        ++kept;
    }
    return kept;
}
