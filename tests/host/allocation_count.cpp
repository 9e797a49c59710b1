/*
 * Replaces the global operator new and the two plain deletes with malloc and free, counting each
 * new made while counting is on; a CAllocationCount's constructor zeroes the one shared count and
 * turns counting on, and its destructor turns it off.
 */
#include "tests/host/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<size_t> g_count{0};

}  // namespace

void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_count.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request asks malloc for one byte, since malloc(0) may return null, which would be
  // taken as failure and throw.
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace velmora_test {

CAllocationCount::CAllocationCount() {
  g_count = 0;
  g_counting = true;
}

CAllocationCount::~CAllocationCount() { g_counting = false; }

size_t CAllocationCount::Count() const { return g_count.load(); }

bool CAllocationCount::Works() {
  const CAllocationCount count;
  int* volatile block = new int(0);  // volatile: the pair may not be elided
  delete block;
  return count.Count() > 0;
}

}  // namespace velmora_test
