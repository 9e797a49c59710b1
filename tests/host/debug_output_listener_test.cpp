// The listener behind the host program's trace and the launch tests: what
// the process writes to the debugger reaches it whole, at once and once,
// and nothing else does.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <iterator>
#include <vector>

#include <wide_string.h>

#include "host/debug_output_listener.h"

namespace {

// GoogleTest writes its failures to the debugger on Windows too, so nothing
// is checked while a listener lives: what it heard is checked once it is gone.
class DebugOutputListenerTest : public testing::Test {
 protected:
  CDebugOutputListener::Receiver Into(std::vector<WideString>* lines) {
    return [lines](const WCHAR* text, size_t length) { lines->push_back(WideString(text, length)); };
  }
};

TEST_F(DebugOutputListenerTest, EachTextArrivesWholeAndOnceAsItIsWritten) {
  const WCHAR* texts[] = {OLESTR("KexDbg: Located AUT file name: C:\\tools\\tool.exe"), OLESTR(""),
                          OLESTR("KexDbg: -x"), OLESTR("line break\r\n")};
  std::vector<WideString> lines;
  std::vector<size_t> heardAfterEach;
  bool listening = false;
  {
    CDebugOutputListener listener(Into(&lines));
    listening = listener.IsListening();
    for (const WCHAR* text : texts) {
      OutputDebugStringW(text);
      // Synchronously, on the writer's thread: no flush, no waiting.
      heardAfterEach.push_back(lines.size());
    }
  }
  ASSERT_TRUE(listening);
  EXPECT_EQ(std::vector<WideString>(std::begin(texts), std::end(texts)), lines);
  EXPECT_EQ((std::vector<size_t>{1, 2, 3, 4}), heardAfterEach);
}

// OutputDebugStringW documents a conversion to the ANSI code page on its way
// to the debugger: what the code page cannot hold may arrive changed. The
// Linux layer passes the text on as written.
TEST_F(DebugOutputListenerTest, TextOutsideTheAnsiCodePageArrivesAsTheCodePageHoldsIt) {
  const WideString text = OLESTR("KexDbg: C:\\r\x00e9sum\x00e9\\\x65e5\x672c\\tool.exe");
  std::vector<WideString> lines;
  {
    CDebugOutputListener listener(Into(&lines));
    OutputDebugStringW(text.c_str());
  }
  ASSERT_EQ(1u, lines.size());
#ifdef _WIN32
  // Newer Windows may hand the wide text on as it is.
  if (lines[0] == text) return;
  char ansi[128] = {};
  WCHAR back[128] = {};
  ASSERT_LT(0, WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr));
  ASSERT_LT(0, MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, 128));
  EXPECT_EQ(WideString(back), lines[0]);
#else
  EXPECT_EQ(text, lines[0]);
#endif
}

TEST_F(DebugOutputListenerTest, OneListenerAtATime) {
  std::vector<WideString> first;
  std::vector<WideString> second;
  bool firstListened = false;
  bool secondListened = true;
  {
    CDebugOutputListener active(Into(&first));
    CDebugOutputListener refused(Into(&second));
    firstListened = active.IsListening();
    secondListened = refused.IsListening();
    OutputDebugStringW(OLESTR("while both exist"));
  }
  EXPECT_TRUE(firstListened);
  EXPECT_FALSE(secondListened);
  EXPECT_EQ(std::vector<WideString>{OLESTR("while both exist")}, first);
  EXPECT_TRUE(second.empty());

  // Gone, it hears nothing more, and the next one listens.
  OutputDebugStringW(OLESTR("nobody listening"));
  bool nextListened = false;
  {
    CDebugOutputListener next(Into(&second));
    nextListened = next.IsListening();
    OutputDebugStringW(OLESTR("after"));
  }
  EXPECT_TRUE(nextListened);
  EXPECT_EQ(std::vector<WideString>{OLESTR("while both exist")}, first);
  EXPECT_EQ(std::vector<WideString>{OLESTR("after")}, second);
}

TEST_F(DebugOutputListenerTest, AnEmptyReceiverDoesNotListen) {
  CDebugOutputListener listener{CDebugOutputListener::Receiver()};
  EXPECT_FALSE(listener.IsListening());
  OutputDebugStringW(OLESTR("no one to take it"));
}

}  // namespace
