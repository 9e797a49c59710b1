// The replaced global allocation functions of this program. They allocate
// with malloc and free with free, so that the sanitizers still see every
// block and its leak. Only the harness's own thread counts: the layer reaps
// child processes on a thread of its own, whose allocations come and go
// with the scheduler.
#include "tests/faults/allocation_hooks.h"

#ifndef _WIN32

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_counting = false;
ULONG g_count = 0;
LONG g_failAt = -1;

void* Allocate(std::size_t size) {
  if (t_counting) {
    const ULONG index = g_count++;
    if (g_failAt >= 0 && index == static_cast<ULONG>(g_failAt)) throw std::bad_alloc();
  }
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

namespace velmora_faults {

void StartCountingCppAllocations(LONG failAt) {
  g_count = 0;
  g_failAt = failAt;
  t_counting = true;
}

ULONG StopCountingCppAllocations() {
  t_counting = false;
  g_failAt = -1;
  return g_count;
}

bool CppAllocationsCounted() {
  StartCountingCppAllocations(-1);
  int* volatile block = new int(0);  // volatile: the pair may not be elided
  delete block;
  return StopCountingCppAllocations() > 0;
}

}  // namespace velmora_faults

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

#endif  // _WIN32
