// What the process writes to one of its descriptors (standard output or
// error) while the object lives, kept in a file of the scratch home: the
// framework's own capture always makes its file in the machine's /tmp.
#pragma once

#include <string>

namespace kalvor_test {

class CapturedOutput {
public:
    explicit CapturedOutput(int descriptor);
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Ends the capture: the descriptor writes where it did before. Returns
    // what was written meanwhile ("" when the capture could not start).
    std::string Text();

private:
    void Restore();

    int descriptor_;
    int saved_ = -1;
    int file_ = -1;
};

}  // namespace kalvor_test
