// The call faults of platform_testing.h, for the functions that take part:
// each counts its call on entry (after its own argument checks) and fails
// as planned when the call is the one.
#ifndef VELMORA_PLATFORM_KERNEL32_CALL_FAULTS_H
#define VELMORA_PLATFORM_KERNEL32_CALL_FAULTS_H

#include <velmora_platform/platform_testing.h>

#include <optional>

namespace platform_internal {

std::optional<platform_testing::CallFault> CountCall(platform_testing::FaultedCall call);
// Counts one allocation; false when it is the one to fail.
bool AllocationAllowed();

}  // namespace platform_internal

#endif  // VELMORA_PLATFORM_KERNEL32_CALL_FAULTS_H
