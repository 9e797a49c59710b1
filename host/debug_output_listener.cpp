#include "host/debug_output_listener.h"

#include <string>
#include <utility>

#include <wide_string.h>

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

namespace {

CDebugOutputListener* g_active = nullptr;

#ifdef _WIN32

// The exception codes of OutputDebugStringW and OutputDebugStringA; older
// headers lack the wide one.
constexpr DWORD kPrintExceptionWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C
constexpr DWORD kPrintException = 0x40010006;      // DBG_PRINTEXCEPTION_C

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (!g_active || record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  // Parameters: the length with the terminating zero, then the text.
  const size_t units = static_cast<size_t>(record->ExceptionInformation[0]);
  if (record->ExceptionCode == kPrintExceptionWide) {
    const WCHAR* text = reinterpret_cast<const WCHAR*>(record->ExceptionInformation[1]);
    if (text) g_active->Receive(text, units > 0 ? units - 1 : 0);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (record->ExceptionCode == kPrintException) {
    const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    if (!text) return EXCEPTION_CONTINUE_EXECUTION;
    const int length = units > 0 ? static_cast<int>(units - 1) : 0;
    const int wide = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    WideString converted(static_cast<size_t>(wide > 0 ? wide : 0), 0);
    // Sized by the same call just before: it converts all or nothing, and
    // nothing leaves an empty line, which is still a line written.
    if (wide > 0) (void)MultiByteToWideChar(CP_ACP, 0, text, length, &converted[0], wide);
    g_active->Receive(converted.c_str(), converted.size());
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

#else

void OnDebugOutput(const WCHAR* text, void* context) {
  if (!text) return;
  static_cast<CDebugOutputListener*>(context)->Receive(text, std::char_traits<WCHAR>::length(text));
}

#endif

}  // namespace

CDebugOutputListener::CDebugOutputListener(Receiver receiver) : m_receiver(std::move(receiver)) {
  if (g_active || !m_receiver) return;
  g_active = this;
#ifdef _WIN32
  m_handler = AddVectoredExceptionHandler(1, OnException);
  m_listening = m_handler != nullptr;
#else
  platform_testing::SetDebugOutputSink(OnDebugOutput, this);
  m_listening = true;
#endif
  if (!m_listening) g_active = nullptr;
}

CDebugOutputListener::~CDebugOutputListener() {
  if (!m_listening) return;
#ifdef _WIN32
  (void)RemoveVectoredExceptionHandler(m_handler);  // nothing to do if it was gone already
#else
  platform_testing::SetDebugOutputSink(nullptr, nullptr);
  platform_testing::ClearDebugOutput();
#endif
  g_active = nullptr;
}

void CDebugOutputListener::Receive(const WCHAR* text, size_t length) { m_receiver(text, length); }
