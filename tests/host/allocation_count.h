// This test program's own operator new, which counts the blocks allocated
// while a CAllocationCount lives: for telling that a call allocates nothing.
#ifndef VELMORA_TESTS_HOST_ALLOCATION_COUNT_H
#define VELMORA_TESTS_HOST_ALLOCATION_COUNT_H

#include <cstddef>

namespace velmora_test {

class CAllocationCount {
 public:
  CAllocationCount();
  ~CAllocationCount();
  CAllocationCount(const CAllocationCount&) = delete;
  CAllocationCount& operator=(const CAllocationCount&) = delete;

  // The blocks allocated with operator new since this was made.
  size_t Count() const;

  // Whether operator new is this program's own here: under Valgrind it is
  // Valgrind's, every count is 0, and a count can tell nothing.
  static bool Works();
};

}  // namespace velmora_test

#endif  // VELMORA_TESTS_HOST_ALLOCATION_COUNT_H
