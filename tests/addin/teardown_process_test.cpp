// The add-in object's teardown with launched processes in its table: every
// handle is closed, no process is stopped.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <atlbase.h>
#include <atlcom.h>

#include "addin/velmora_obj.h"
#include "host/data_obj.h"
#include "host/variants.h"
#include "tests/host/live_objects.h"
#include "tests/platform/support/target_session.h"
#include "tests/support/handle_leak_check.h"
#include "tests/support/hresult.h"

using ATL::CComObject;
using ATL::CComPtr;

namespace velmora_test {
namespace {

class TeardownProcessTest : public HostObjectsTest {};

TEST_F(TeardownProcessTest, ReleasingTheObjectClosesHandlesAndLeavesProcessesRunning) {
  // The session is made and checked before the leak check is constructed, and it is stopped only
  // after the check is read, so the check's span covers the add-in object's life and not the
  // session's own setup or shutdown.
  TargetSession session;
  ASSERT_TRUE(session.IsValid());
  HandleLeakCheck handles;
  {
    CComObject<CVelmoraObj>* raw = nullptr;
    ASSERT_HR(S_OK, CComObject<CVelmoraObj>::CreateInstance(&raw));
    CComPtr<CComObject<CVelmoraObj>> object(raw);
    CComPtr<IStartupClient3> startup;
    // CreateInstance hands back a raw object that the CComPtr above takes a reference to, so
    // leaving the inner block releases the object and runs the teardown under test.
    ASSERT_HR(S_OK, object.QueryInterface(startup.Receive()));

    CComPtr<CHostDataObj> data = CHostDataObj::Create();
    // The program path is wrapped in double quotes, and the folder expectation below depends on
    // the command line being quoted.
    const WideString command = OLESTR("\"") + TargetProgramPath() + OLESTR("\"");
    // Each list gets one element, so the lists line up as a single record at index 0; DIRS_LIST is
    // given an empty text, which is the case the folder expectation below covers.
    ASSERT_HR(S_OK, data->SetList(OLESTR("FILES_LIST"), {HostBstr(OLESTR(""))}));
    ASSERT_HR(S_OK, data->SetList(OLESTR("APPS_LIST"), {HostBstr(command.c_str())}));
    for (const WCHAR* key : {OLESTR("DIRS_LIST"), OLESTR("ARGS_LIST"), OLESTR("DESC_LIST")}) {
      ASSERT_HR(S_OK, data->SetList(key, {HostBstr(OLESTR(""))}));
    }
    ASSERT_HR(S_OK, data->SetList(OLESTR("LNCH_LIST"), {HostBool(true)}));

    // StartRecord must succeed before the wait, and the wait is asserted so the expectations below
    // never read a TargetStart that was not filled.
    ASSERT_HR(S_OK, startup->StartRecord(data));
    TargetStart start;
    ASSERT_TRUE(session.AwaitStart(&start));
    // No working folder: a quoted command line starts in its program's folder.
    EXPECT_EQ(TargetProgramFolder(), start.folder);
    // One entry in the object's table before it is released, so its teardown has a process handle
    // to close.
    EXPECT_EQ(1u, object->LaunchedApps().Size());
  }
  // Read only after the inner block ends, when the last CComPtr to the object has let go of it.
  EXPECT_TRUE(handles.NoneLeaked()) << "the object's teardown closed the process handle";
  EXPECT_TRUE(session.IsResponding()) << "and left the process running";
  // Stop ends the target that the object's teardown was expected to leave running.
  EXPECT_TRUE(session.Stop());
}

}  // namespace
}  // namespace velmora_test
