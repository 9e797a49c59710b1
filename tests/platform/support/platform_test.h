// What the platform suite's tests share: the tests' owners and known-
// deviation mark, in the suite's own namespace, and two helpers of its own.
#ifndef VELMORA_TESTS_PLATFORM_SUPPORT_PLATFORM_TEST_H
#define VELMORA_TESTS_PLATFORM_SUPPORT_PLATFORM_TEST_H

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <string>

#include "tests/support/known_deviation.h"
#include "tests/support/owners.h"
#include "tests/support/under_wine.h"

namespace platform_test {

using velmora_test::Bstr;
using velmora_test::SafeArray;
using velmora_test::Variant;

// UTF-16 text as ASCII for failure messages ('?' for anything else).
inline std::string Narrow(const OLECHAR* text) {
  if (!text) return "(null)";
  std::string result;
  for (; *text; ++text) result += *text < 0x80 ? static_cast<char>(*text) : '?';
  return result;
}

// The hidden 32-bit slot just before a SAFEARRAY descriptor.
inline DWORD HiddenVartype(SAFEARRAY* psa) { return reinterpret_cast<DWORD*>(psa)[-1]; }

using velmora_test::AsDocumented;
using velmora_test::HrAsDocumented;
using velmora_test::RunningUnderWine;

}  // namespace platform_test

#endif  // VELMORA_TESTS_PLATFORM_SUPPORT_PLATFORM_TEST_H
