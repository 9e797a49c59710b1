// Starting the application one record describes: a command record directly
// (CreateProcessW), a file record through the shell's "open" (ShellExecuteExW),
// where a few names stand for places of the shell namespace. Nothing waits
// for the started process.
#ifndef VELMORA_LAUNCH_LAUNCH_APPLICATION_H
#define VELMORA_LAUNCH_LAUNCH_APPLICATION_H

#include <windows.h>

#include <atlbase.h>

#include "launch/app_details.h"

namespace launch_application {

// Starts app; process receives the started process's handle, or nothing
// (the shell may hand a document to a program already running: S_OK then).
// A shell launch that fails gives ShellFailure of its instance code; a
// direct launch that fails is E_FAIL.
[[nodiscard]] HRESULT Launch(const CAppDetails& app, ATL::CHandle& process);

// What a shell launch that failed returns, by the instance code the shell
// left: not found, no association and the like E_INVALIDARG, access denied
// E_ACCESSDENIED, out of memory, DDE failures and any other code E_FAIL (the
// shell said it failed, whatever the code: a launch reported as made would
// leave the user's application unstarted with nobody told).
[[nodiscard]] HRESULT ShellFailure(INT_PTR instanceCode);

// The direct variant: app's path is the command line. The folder to start
// in is the working folder when it is an existing directory, else the
// command line cut at its last backslash (without an opening quote) when
// that is one, else none.
[[nodiscard]] HRESULT LaunchDirect(const CAppDetails& app, ATL::CHandle& process);

}  // namespace launch_application

#endif  // VELMORA_LAUNCH_LAUNCH_APPLICATION_H
