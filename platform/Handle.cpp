/*
 * Keeps one process-wide table that maps handle numbers to shared waitable objects, guarded by one
 * mutex. RegisterHandle adds objects, FindHandle looks them up and RemoveHandle drops them.
 * CloseHandle and WaitForSingleObject are built on the last two.
 */
#include "HandleTable.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <unordered_map>

namespace kalvor {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<WaitableObject>> objects;
    // Starts at 4 and steps by 4, so no handle is ever 0, the null that RegisterHandle returns on
    // failure.
    std::uintptr_t next = 4;
};

// Never destroyed: threads may still close handles while the process ends.
Table& TheTable()
{
    static Table* table = new Table;
    return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<WaitableObject> object)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.mutex);
    try {
        // Numbers are not reused, so a stale handle never names a newer object.
        const std::uintptr_t number = table.next;
        table.objects.emplace(number, std::move(object));
        table.next += 4;
        return reinterpret_cast<HANDLE>(number);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
}

std::shared_ptr<WaitableObject> FindHandle(HANDLE handle)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.objects.end()) return nullptr;
    // Returns a shared copy, so the object outlives a CloseHandle made while a caller is still
    // using it.
    return found->second;
}

bool RemoveHandle(HANDLE handle)
{
    // Declared before the lock_guard, so it is destroyed after the lock is released. The object's
    // destructor therefore never runs while the table is locked.
    std::shared_ptr<WaitableObject> object;  // released outside the table's lock
    Table& table = TheTable();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == table.objects.end()) return false;
    object = std::move(found->second);
    table.objects.erase(found);
    return true;
}

}  // namespace kalvor

bool CloseHandle(HANDLE handle)
{
    if (kalvor::RemoveHandle(handle)) return true;
    errno = EBADF;
    return false;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    // The lookup holds the table lock only briefly, and the wait itself runs without it.
    const std::shared_ptr<kalvor::WaitableObject> object = kalvor::FindHandle(handle);
    if (!object) {
        errno = EBADF;
        return WAIT_FAILED;
    }
    return object->Wait(milliseconds);
}
