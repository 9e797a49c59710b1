// The host a scenario builds: what the rack answers under each of its names,
// where a planned failure lands, and what the data objects hold. The fuzzer
// asserts none of this; a slip here would only make it test less.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_text.h"
#include "host/scenario_host.h"
#include "host/variants.h"
#include "live_objects.h"
#include "tests/support/hresult.h"

namespace {

using namespace velmora_scenario;

class ScenarioHostTest : public HostObjectsTest {};

// Row r of a list as the host lays it out (column 1), as text.
std::string ListCell(CHostDataObj& data, LPCOLESTR list, LONG row) {
  const ATL::CComVariant held = data.PeekItem(list);
  if (held.vt != (VT_ARRAY | VT_VARIANT) || !held.parray) return "no list";
  LONG indices[2] = {1, row};
  ATL::CComVariant cell;
  if (FAILED(::SafeArrayGetElement(held.parray, indices, cell.Receive()))) return "no cell";
  return HostVariantText(cell);
}

struct RackCase {
  const char* name;
  RackAnswer answer;
  HRESULT result;
  bool object;
};

const RackCase kRackCases[] = {
    {"Right", RackAnswer::Right, S_OK, true},
    {"Absent", RackAnswer::Absent, CHostObjectRack::kMissingObject, false},
    {"WrongObject", RackAnswer::WrongObject, E_NOINTERFACE, false},
    {"NullObject", RackAnswer::NullObject, S_OK, false},
};

TEST_F(ScenarioHostTest, TheRackAnswersEachNameAsTheScenarioSays) {
  for (const RackCase& row : kRackCases) {
    SCOPED_TRACE(row.name);
    for (uint32_t name = 0; name < kRackNames; ++name) {
      Scenario scenario;
      scenario.rack[name] = static_cast<uint32_t>(row.answer);
      CScenarioHost host(scenario);
      const IID* const iids[kRackNames] = {&ATL::IidOf<IOptionsNode>(), &ATL::IidOf<IAddInManager>(),
                                           &ATL::IidOf<ITestSettingsAuto>(), &ATL::IidOf<IFileLocator>()};
      const LPCOLESTR names[kRackNames] = {OLESTR("TestOptions"), OLESTR("AddIn Manager"),
                                           OLESTR("RackTestSettingsAutoObj"), OLESTR("RACK_FILE_LOCATOR")};
      ATL::CComBSTR bstr(names[name]);
      ATL::CComPtr<IUnknown> object;
      EXPECT_HR(row.result, host.Rack()->GetObject(bstr, iids[name], object.Receive())) << HostUtf8(names[name]);
      EXPECT_EQ(row.object, object != nullptr) << HostUtf8(names[name]);
    }
  }
}

TEST_F(ScenarioHostTest, AFailureLandsOnTheObjectItNames) {
  const struct {
    uint32_t object;
    HostOperation operation;
    const char* failedOn;  // the object the log names for the failed call
  } rows[] = {
      {kHooksNode, HostOperation::GetNode, "TestOptions/Hooks"},
      {kAlwaysNode, HostOperation::GetNode, "TestOptions/HooksMgr/DllInjector/ALWAYS"},
      {kRack, HostOperation::GetObject, "rack"},
      {kDataObj, HostOperation::GetItemByName, "dataobj"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.failedOn);
    Scenario scenario;
    Failure failure;
    failure.object = row.object;
    failure.operation = row.operation;
    failure.result = E_ACCESSDENIED;
    scenario.failures = {failure};
    CScenarioHost host(scenario);
    ATL::CComBSTR name(OLESTR("x"));
    ATL::CComVariant nodeName = HostBstr(OLESTR("x"));
    ATL::CComVariant out;
    ATL::CComPtr<IUnknown> object;
    // Each object of the rows asked once; only the named one fails.
    (void)host.Node(OLESTR("Hooks"))->GetNode(nodeName.AsInput(), out.Receive());  // the log says which failed
    (void)host.Node(OLESTR("HooksMgr/DllInjector/ALWAYS"))->GetNode(nodeName.AsInput(), out.Receive());  // likewise
    (void)host.Rack()->GetObject(name, &IID_IUnknown, object.Receive());  // likewise
    (void)host.Data().GetItemByName(name, out.Receive());  // likewise
    std::vector<std::string> failed;
    for (const CHostCall& call : host.Log()->All()) {
      if (call.hr == E_ACCESSDENIED) failed.push_back(call.object);
    }
    EXPECT_EQ(std::vector<std::string>{row.failedOn}, failed);
  }
}

TEST_F(ScenarioHostTest, AComponentsDataObjectHoldsItsOwnFilesAndTheHostDirIsExpanded) {
  Scenario scenario;
  AppRow listed;
  listed.app = OLESTR("${HOST_DIR}\\tool.exe -x");
  scenario.rows = {listed};
  scenario.locator = {{OLESTR("bin\\a.exe"), OLESTR("${HOST_DIR}\\a.exe")}};
  Step component;
  component.event = "StartBCReplay";
  component.data = kComponentData;
  AppRow file;
  file.file = OLESTR("${HOST_DIR}\\orders.exe");
  file.children = I4Value(1);
  component.rows = {file};
  CScenarioHost host(scenario, "C:\\here");

  EXPECT_EQ("BSTR 'C:\\here\\tool.exe -x'", ListCell(host.Data(), OLESTR("APPS_LIST"), 0));
  ATL::CComBSTR path(OLESTR("bin\\a.exe")), located, extra;
  ASSERT_HR(S_OK, host.Locator().LocateFile(path, 0, located.Receive(), extra.Receive()));
  EXPECT_EQ("C:\\here\\a.exe", HostUtf8(HostBstrStr(located)));

  ATL::CComPtr<IDataObj> data;
  ASSERT_HR(S_OK, host.DataFor(component, data));
  ASSERT_NE(static_cast<IDataObj*>(&host.Data()), data.p);
  CHostDataObj& own = static_cast<CHostDataObj&>(*data.p);
  EXPECT_EQ("BSTR 'C:\\here\\orders.exe'", ListCell(own, OLESTR("FILES_LIST"), 0));
  EXPECT_EQ("I4 1", ListCell(own, OLESTR("DESC_LIST"), 0));
  EXPECT_FALSE(own.HasItem(OLESTR("RUN_OPT")));
  // The host's list is the listed row still.
  EXPECT_EQ("BSTR ''", ListCell(host.Data(), OLESTR("FILES_LIST"), 0));
}

// Between rounds of a repeated play the tree goes back to what the scenario
// built, in the same node objects the add-in may still hold, and the data
// object goes back to the scenario's items.
TEST_F(ScenarioHostTest, ARoundResetPutsTheTreeAndTheItemsBack) {
  Scenario scenario;
  TreeOp added;
  added.kind = static_cast<uint32_t>(TreeOpKind::AddChild);
  added.node = OLESTR("Hooks");
  added.name = OLESTR("kept.exe");
  TreeOp value;
  value.kind = static_cast<uint32_t>(TreeOpKind::PutValue);
  value.node = OLESTR("Hooks/kept.exe");
  value.name = OLESTR("bbHook");
  value.value = I4Value(1);
  scenario.tree = {added, value};
  Item item;
  item.name = OLESTR("RUN_OPT");
  item.value = I4Value(2);
  scenario.items = {item};
  CScenarioHost host(scenario);
  const ATL::CComPtr<CHostOptionsNode> all = host.Node(OLESTR("Hooks/all"));
  ASSERT_TRUE(all);

  // What a round leaves behind.
  all->PutValue(OLESTR("bbHook"), HostI4(0));
  host.Node(OLESTR("Hooks"))->AddChild(OLESTR("new.exe"))->PutValue(OLESTR("bbHook"), HostI4(1));
  ASSERT_TRUE(host.Node(OLESTR("Hooks"))->RemoveChild(OLESTR("kept.exe")));
  host.Data().SetItem(OLESTR("RUN_OPT"), HostI4(1));

  ASSERT_HR(S_OK, host.ResetForRound(scenario));
  EXPECT_EQ(all.p, host.Node(OLESTR("Hooks/all")).p) << "a node the add-in may hold was replaced";
  EXPECT_EQ("I4 1", HostVariantText(all->PeekValue(OLESTR("bbHook"))));
  EXPECT_FALSE(host.Node(OLESTR("Hooks/new.exe")));
  ATL::CComPtr<CHostOptionsNode> kept = host.Node(OLESTR("Hooks/kept.exe"));
  ASSERT_TRUE(kept);
  EXPECT_EQ("I4 1", HostVariantText(kept->PeekValue(OLESTR("bbHook"))));
  EXPECT_EQ("I4 2", HostVariantText(host.Data().PeekItem(OLESTR("RUN_OPT"))));
}

}  // namespace
