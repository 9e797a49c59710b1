// The run events and the two run flags, driven through the host's event
// interfaces. With a null data object the forwarded work answers
// E_INVALIDARG, which shows whether an event forwarded at all.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <atlcom.h>

#include <vector>

#include "addin/run_event_table.h"
#include "addin/velmora_obj.h"
#include "tests/support/hresult.h"

using ATL::CComObject;
using ATL::CComPtr;

namespace {

using Event = RunEvent;

// Owns one fresh add-in object. Events go in as IUnknown, so DeliverRunEvent itself asks for the
// interface that carries each event, and the two flags are read straight from the object.
class RunEvents {
 public:
  RunEvents() {
    CComObject<CVelmoraObj>* object = nullptr;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions cannot be used in a
    // constructor.
    EXPECT_HR(S_OK, CComObject<CVelmoraObj>::CreateInstance(&object));
    object_ = object;
  }

  // Through the interface that carries the event, as a host delivers it.
  HRESULT Fire(Event event, IDataObj* data = nullptr) {
    CComPtr<IUnknown> unknown;
    const HRESULT hr = object_.QueryInterface(unknown.Receive());
    // A failed IUnknown query becomes the event's answer, so the step's expected HRESULT catches
    // it.
    if (FAILED(hr)) return hr;
    return DeliverRunEvent(unknown, event, data);
  }

  BOOL BPTRun() const { return object_->IsBPTRun(); }
  BOOL BCActive() const { return object_->IsBCActive(); }

 private:
  CComPtr<CComObject<CVelmoraObj>> object_;
};

// One delivered event and the HRESULT it must answer.
struct Step {
  Event event;
  HRESULT expected;
};

// The steps are played in order on a fresh object, and bptRun and bcActive are the flags expected
// at the end.
struct Sequence {
  const char* name;
  std::vector<Step> steps;
  BOOL bptRun;
  BOOL bcActive;
};

// Printed by its fields: GoogleTest's fallback prints the raw bytes, padding included.
void PrintTo(const Sequence& sequence, std::ostream* os) {
  *os << sequence.name << " (" << sequence.steps.size() << " steps)";
}

// Forwarded work that ran answers the null data object with E_INVALIDARG.
const HRESULT kForwarded = E_INVALIDARG;

// Trace "component replay inside a run": StartBPTRun sets bptRun to 1. StartBCReplay forwards to
// accumulation, which answers E_INVALIDARG on the null data object, yet bcActive still becomes 1,
// so the end state is (1, 1). An S_OK where work could run shows the event did not forward.
// E_NOTIMPL marks unhandled events.
const Sequence kSequences[] = {
    {"fresh object", {}, 0, 0},
    {"business-process run starts", {{Event::StartBPTRun, S_OK}}, 1, 0},
    {"EndBPTRun without a start", {{Event::EndBPTRun, S_OK}}, 0, 0},
    {"run starts and ends", {{Event::StartBPTRun, S_OK}, {Event::EndBPTRun, S_OK}}, 0, 0},
    {"component replay outside a run accumulates nothing", {{Event::StartBCReplay, S_OK}}, 0, 1},
    {"component replay inside a run accumulates; flag set although it fails",
     {{Event::StartBPTRun, S_OK}, {Event::StartBCReplay, kForwarded}},
     1,
     1},
    {"component replay ends",
     {{Event::StartBPTRun, S_OK}, {Event::StartBCReplay, kForwarded}, {Event::StopBCReplay, S_OK}},
     1,
     0},
    {"recording a component ends the run and stops accumulation",
     {{Event::StartBPTRun, S_OK}, {Event::StartBCRecord, S_OK}, {Event::StartBCReplay, S_OK}},
     0,
     1},
    {"component recording ends", {{Event::StartBCRecord, S_OK}, {Event::StopBCRecord, S_OK}}, 0, 0},
    {"StartReplay inside a run clears it and launches invisibly",
     {{Event::StartBPTRun, S_OK}, {Event::StartReplay, S_OK}},
     0,
     0},
    {"StartRecord hides the launch result", {{Event::StartRecord, S_OK}}, 0, 0},
    {"StartRecord leaves an active component alone",
     {{Event::StartBCReplay, S_OK}, {Event::StartRecord, S_OK}},
     0,
     1},
    {"StartIteration launches in state (0, 0) and reports it", {{Event::StartIteration, kForwarded}}, 0, 0},
    {"StartIteration skips inside a run", {{Event::StartBPTRun, S_OK}, {Event::StartIteration, S_OK}}, 1, 0},
    {"StartIteration skips while a component is active",
     {{Event::StartBCReplay, S_OK}, {Event::StartIteration, S_OK}},
     0,
     1},
    {"StartIteration launches again once the component stopped",
     {{Event::StartBCRecord, S_OK}, {Event::StopBCRecord, S_OK}, {Event::StartIteration, kForwarded}},
     0,
     0},
    {"UpdateDataObject forwards and keeps the flags",
     {{Event::StartBPTRun, S_OK}, {Event::StartBCReplay, kForwarded}, {Event::UpdateDataObject, kForwarded}},
     1,
     1},
    {"unhandled events touch no flag",
     {{Event::StartBPTRun, S_OK},
      {Event::StartBCReplay, kForwarded},
      {Event::StopRecord, E_NOTIMPL},
      {Event::StopReplay, E_NOTIMPL},
      {Event::StopIteration, E_NOTIMPL},
      {Event::CloseTest, E_NOTIMPL},
      {Event::StartPartialReplay, E_NOTIMPL}},
     1,
     1},
};

// Each entry of kSequences runs as a separate test on its own object.
class RunEventSequences : public testing::TestWithParam<Sequence> {};

TEST_P(RunEventSequences, FollowTheStateTable) {
  RunEvents events;
  const Sequence& sequence = GetParam();
  SCOPED_TRACE(sequence.name);
  for (size_t i = 0; i < sequence.steps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    // No data object is passed, so any step that forwards answers kForwarded.
    EXPECT_HR(sequence.steps[i].expected, events.Fire(sequence.steps[i].event));
  }
  EXPECT_EQ(sequence.bptRun, events.BPTRun());
  EXPECT_EQ(sequence.bcActive, events.BCActive());
}

// Tests are named by index because the sequence names contain spaces and punctuation, which
// GoogleTest does not allow in test names. The name is still shown through SCOPED_TRACE.
INSTANTIATE_TEST_SUITE_P(Events, RunEventSequences, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& info) {
                           return "Sequence" + std::to_string(info.index);
                         });

// The answers are not checked here. The test only checks that PostLoad leaves the (1, 1) set by
// StartBPTRun and StartBCReplay unchanged.
TEST(RunEvents, PostLoadChangesNoFlag) {
  RunEvents events;
  events.Fire(Event::StartBPTRun);
  events.Fire(Event::StartBCReplay);
  events.Fire(Event::PostLoad);
  EXPECT_EQ(1, events.BPTRun());
  EXPECT_EQ(1, events.BCActive());
}

}  // namespace
