/*
 * Prints text and number through perror, keeping the caller's errno across the formatting.
 */
#include "ReleaseAndError.h"

#include <cerrno>

void PrintError(const char* text, int number)
{
    const int error = errno;
    char line[200];
    std::snprintf(line, sizeof line, "%s %d ", text ? text : "", number);
    errno = error;
    std::perror(line);
}
