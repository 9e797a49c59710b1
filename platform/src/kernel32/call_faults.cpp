/*
 * Keeps one process-wide record, guarded by a single mutex, of the call and allocation counting
 * that tests drive through platform_testing. The layer's functions call CountCall or
 * AllocationAllowed on entry; these append to the counted list or bump the allocation counter and
 * report whether this is the planned failure. A test starts counting, plans a fault by index, runs
 * the code, then reads CountedCalls and CallFaultMet.
 */
#include "kernel32/call_faults.h"

#include <mutex>

namespace {

struct CallFaults {
  std::mutex lock;
  bool counting = false;
  std::vector<platform_testing::FaultedCall> counted;
  std::optional<ULONG> plannedIndex;
  platform_testing::CallFault planned;
  bool met = false;
  bool countingAllocations = false;
  ULONG allocations = 0;
  LONG failAllocation = -1;
};

CallFaults& Faults() {
  static CallFaults* faults = new CallFaults;  // outlives every static destructor that may call in
  return *faults;
}

}  // namespace

namespace platform_internal {

std::optional<platform_testing::CallFault> CountCall(platform_testing::FaultedCall call) {
  CallFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  if (!faults.counting) return std::nullopt;
  // The index is the call's position since StartCountingCalls: the first call is 0, so a plan at 2
  // fails the third call.
  const ULONG index = static_cast<ULONG>(faults.counted.size());
  faults.counted.push_back(call);
  if (!faults.plannedIndex || *faults.plannedIndex != index) return std::nullopt;
  faults.met = true;
  return faults.planned;
}

bool AllocationAllowed() {
  CallFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  if (!faults.countingAllocations) return true;
  const ULONG index = faults.allocations++;
  // A negative failAllocation never matches; with failAt 1 the second allocation fails, and
  // counting goes on, so Stop returns every attempt made.
  return faults.failAllocation < 0 || index != static_cast<ULONG>(faults.failAllocation);
}

}  // namespace platform_internal

namespace platform_testing {

void StartCountingCalls() {
  CallFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.counting = true;
  faults.counted.clear();
  faults.met = false;
}

void StopCountingCalls() {
  CallFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.counting = false;
  // The counted list stays, so a test can still read it after stopping.
  faults.plannedIndex.reset();
}

void PlanCallFault(ULONG index, const CallFault& fault) {
  CallFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.plannedIndex = index;
  faults.planned = fault;
  faults.met = false;
}

std::vector<FaultedCall> CountedCalls() {
  CallFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  return faults.counted;
}

bool CallFaultMet() {
  CallFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  return faults.met;
}

void StartCountingAllocations(LONG failAt) {
  CallFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.countingAllocations = true;
  faults.allocations = 0;
  faults.failAllocation = failAt;
}

ULONG StopCountingAllocations() {
  CallFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.countingAllocations = false;
  faults.failAllocation = -1;
  return faults.allocations;
}

}  // namespace platform_testing
