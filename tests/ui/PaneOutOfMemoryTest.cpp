// A text that the window finds no memory to convert for a pane: the pane
// shows a short note instead, and the program goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "DisplayText.h"
#include "WxDialogView.h"
#include "resource.h"

namespace kalvor {
namespace {

// The address space the process uses now, in bytes (0 when unknown).
size_t AddressSpaceInUse()
{
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Limits the address space to what is in use plus some room while it lives.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(size_t room)
    {
        getrlimit(RLIMIT_AS, &saved);
        rlimit tight = saved;
        tight.rlim_cur = AddressSpaceInUse() + room;
        applied = setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool applied = false;

private:
    rlimit saved {};
};

TEST(PaneOutOfMemoryTest, ATextWithoutMemoryToShowItShowsANoteInstead)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    WxDialogView view;
    const size_t bytes = size_t(64) << 20;
    const CString text(std::string(bytes, 'x'));
    {
        // Room for another narrow copy of the text, not for its wide form (four times as large).
        AddressSpaceLimit limit(size_t(128) << 20);
        ASSERT_TRUE(limit.applied);
        view.SetText(IDC_EDIT_RESPONSE, text);
    }
    EXPECT_EQ(view.GetText(IDC_EDIT_RESPONSE), NotEnoughMemoryText(bytes));
    view.SetText(IDC_EDIT_RESPONSE, "after");   // the pane goes on as before
    EXPECT_EQ(view.GetText(IDC_EDIT_RESPONSE), "after");
}

}  // namespace
}  // namespace kalvor
