// The calling thread's last error code. The codes are errno values.
#pragma once

int GetLastError();
void SetLastError(int code);
