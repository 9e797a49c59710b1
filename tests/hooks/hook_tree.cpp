/*
 * Builds the substitute option tree the hook tests drive: a root "TestOptions" with a Hooks node
 * and a HooksMgr/DllInjector/ALWAYS path below it, all reporting to one call log, and a rack that
 * holds the root under its name. Helpers build a process record and read a stored value back as
 * text. SetUp makes a fresh tree, attaches a new configurator to its rack, then clears the log.
 */
#include "tests/hooks/hook_tree.h"

#include "host/host_text.h"
#include "tests/support/hresult.h"

using ATL::CComPtr;

// Paths as the log names nodes: the root's name, then each child's, joined by slashes.
const char kHooksPath[] = "TestOptions/Hooks";
const char kAlwaysPath[] = "TestOptions/HooksMgr/DllInjector/ALWAYS";

HookTree::HookTree() : log(CHostCallLog::Create()) {
  root = CHostOptionsNode::CreateRoot(OLESTR("TestOptions"), log);
  hooks = root->AddChild(OLESTR("Hooks"));
  always = root->AddChildPath(OLESTR("HooksMgr/DllInjector/ALWAYS"));
  rack = CHostObjectRack::Create(log);
  rack->PutObject(OLESTR("TestOptions"), root);
}

CAppDetails App(const OLECHAR* processName, bool hook, bool children, LONG level) {
  CAppDetails app(processName, OLESTR(""));
  app.m_strProcessName = processName;
  app.m_bHook = hook;
  app.m_bChildProcesses = children;
  app.m_nLevel = level;
  return app;
}

std::string ValueOf(CHostOptionsNode* node, const OLECHAR* entry, const OLECHAR* valueName) {
  CComPtr<CHostOptionsNode> child = node->Child(entry);
  // An absent entry and an absent value both give "missing", so tests compare one string either
  // way.
  if (!child || !child->HasValue(valueName)) return "missing";
  return HostVariantText(child->PeekValue(valueName));
}

void HookConfiguratorTest::SetUp() {
  tree = std::make_unique<HookTree>();
  config = std::make_unique<CHookConfigurator>();
  ASSERT_HR(S_OK, config->Attach(tree->rack));
  // Cleared after Attach, so each test's log holds only the calls it makes itself.
  tree->log->Clear();
}
