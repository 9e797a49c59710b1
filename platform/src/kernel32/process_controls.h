// The process creation's test control (platform_testing.h).
#ifndef VELMORA_PLATFORM_KERNEL32_PROCESS_CONTROLS_H
#define VELMORA_PLATFORM_KERNEL32_PROCESS_CONTROLS_H

#include <windef.h>

namespace platform_internal {

// 0: CreateProcessW starts processes; any other value: it fails with it.
void SetProcessCreationRefusal(DWORD error);

}  // namespace platform_internal

#endif  // VELMORA_PLATFORM_KERNEL32_PROCESS_CONTROLS_H
