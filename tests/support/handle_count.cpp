// The tests' count of this process's kernel handles (handle_count.h).
#include "tests/support/handle_count.h"

#include <objbase.h>

#include "tests/support/under_wine.h"

#ifdef _WIN32
#include <stddef.h>

#include <algorithm>
#include <vector>
#else
#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_test {

namespace {

const char* g_source = "none";

#ifdef _WIN32

// NtQuerySystemInformation and the two handle lists it gives are not in the
// SDK's headers; their layouts are the ones published for 32- and 64-bit
// Windows (0x10/0x18 and 0x1C/0x28 bytes an entry), checked below.
using NtQuerySystemInformationFunction = LONG(NTAPI*)(ULONG informationClass, void* buffer, ULONG length,
                                                      ULONG* returnLength);

constexpr ULONG kSystemHandleInformation = 16;
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kStatusSuccess = 0;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// An entry of SystemHandleInformation: the owner's id cut to 16 bits.
struct HandleEntry {
  USHORT uniqueProcessId;
  USHORT creatorBackTraceIndex;
  UCHAR objectTypeIndex;
  UCHAR handleAttributes;
  USHORT handleValue;
  void* object;
  ULONG grantedAccess;
};

// An entry of SystemExtendedHandleInformation: the owner's id at full width.
struct ExtendedHandleEntry {
  void* object;
  ULONG_PTR uniqueProcessId;
  ULONG_PTR handleValue;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG handleAttributes;
  ULONG reserved;
};

// Each list starts with its number of entries; the extended one has a
// reserved pointer-sized field after it, the short one aligns its first entry.
struct HandleList {
  ULONG numberOfHandles;
  HandleEntry handles[1];
};
struct ExtendedHandleList {
  ULONG_PTR numberOfHandles;
  ULONG_PTR reserved;
  ExtendedHandleEntry handles[1];
};

static_assert(sizeof(HandleEntry) == (sizeof(void*) == 8 ? 0x18 : 0x10), "SystemHandleInformation entry");
static_assert(sizeof(ExtendedHandleEntry) == (sizeof(void*) == 8 ? 0x28 : 0x1C), "SystemExtendedHandleInformation entry");
static_assert(offsetof(ExtendedHandleList, handles) == 2 * sizeof(ULONG_PTR), "SystemExtendedHandleInformation header");

NtQuerySystemInformationFunction QueryFunction() {
  const HMODULE ntdll = ::GetModuleHandleW(OLESTR("ntdll.dll"));
  if (!ntdll) return nullptr;
  return reinterpret_cast<NtQuerySystemInformationFunction>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQuerySystemInformation")));
}

// The whole list of one class, in a buffer grown while the system answers
// that it does not fit (the list may grow between two calls, so the length
// it asks for is only a hint). False when the class is not answered.
bool QueryList(NtQuerySystemInformationFunction query, ULONG informationClass, std::vector<ULONG_PTR>* buffer,
               ULONG* filled) {
  // A list far larger than any this machine holds is not asked for.
  constexpr ULONG kLimit = 512u * 1024u * 1024u;
  ULONG length = 64u * 1024u;
  for (;;) {
    buffer->assign(length / sizeof(ULONG_PTR), 0);
    ULONG needed = 0;
    const LONG status = query(informationClass, buffer->data(), length, &needed);
    if (status == kStatusSuccess) {
      *filled = needed != 0 && needed <= length ? needed : length;
      return true;
    }
    if (status != kStatusInfoLengthMismatch || length >= kLimit) return false;
    const unsigned long long next = std::max(2ull * length, needed + needed / 4ull);
    length = static_cast<ULONG>(std::min<unsigned long long>(next, kLimit));
  }
}

// This process's entries in the list of `informationClass`; -1 when the
// list cannot be had, is cut short, or holds no entry of this process (every
// process holds a few handles, so none means the ids did not match).
template <typename List, typename Entry, typename Id>
LONG CountOwnEntries(NtQuerySystemInformationFunction query, ULONG informationClass, Id ownId) {
  std::vector<ULONG_PTR> buffer;
  ULONG filled = 0;
  if (!QueryList(query, informationClass, &buffer, &filled)) return -1;
  if (filled < offsetof(List, handles)) return -1;
  const List* list = reinterpret_cast<const List*>(buffer.data());
  const size_t entries = static_cast<size_t>(list->numberOfHandles);
  if (entries > (filled - offsetof(List, handles)) / sizeof(Entry)) return -1;
  LONG own = 0;
  for (size_t i = 0; i < entries; ++i) {
    if (list->handles[i].uniqueProcessId == ownId) ++own;
  }
  return own > 0 ? own : -1;
}

#endif

}  // namespace

LONG OpenHandles() {
#ifdef _WIN32
  const DWORD processId = ::GetCurrentProcessId();
  const NtQuerySystemInformationFunction query = QueryFunction();
  if (query) {
    // Windows: the extended list names each owner by its full id; the short
    // one cuts ids to 16 bits, so it is only asked when the extended one is
    // missing and only for an id that fits. Wine 8's server crashed, asked
    // for the extended list over and over while other processes started and
    // ended (as the fault campaigns ask it beside the rest of the suite);
    // the short list did not, and Wine's process ids are small: under Wine
    // the short list is asked first.
    const bool shortFirst = RunningUnderWine() && processId <= 0xFFFF;
    for (int attempt = 0; attempt < 2; ++attempt) {
      const bool extended = (attempt == 0) != shortFirst;
      LONG count = -1;
      if (extended) {
        count = CountOwnEntries<ExtendedHandleList, ExtendedHandleEntry, ULONG_PTR>(
            query, kSystemExtendedHandleInformation, static_cast<ULONG_PTR>(processId));
      } else if (processId <= 0xFFFF) {
        count = CountOwnEntries<HandleList, HandleEntry, USHORT>(query, kSystemHandleInformation,
                                                                 static_cast<USHORT>(processId));
      }
      if (count >= 0) {
        g_source = extended ? "SystemExtendedHandleInformation" : "SystemHandleInformation";
        return count;
      }
    }
  }
  // Right on Windows, 0 whatever is open under Wine 8.
  DWORD count = 0;
  if (::GetProcessHandleCount(::GetCurrentProcess(), &count)) {
    g_source = "GetProcessHandleCount";
    return static_cast<LONG>(count);
  }
  g_source = "none";
  return -1;
#else
  g_source = "platform layer";
  return platform_testing::OpenHandleCount();
#endif
}

const char* HandleCountSource() { return g_source; }

}  // namespace velmora_test
