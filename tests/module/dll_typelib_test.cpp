// The type library the DLL carries, read back from the DLL itself through
// LoadTypeLibEx and ITypeLib/ITypeInfo, entry by entry: kinds, bases, flags,
// help strings, members with their dispatch identifiers and parameter names,
// and the class with its interfaces in order.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <atlbase.h>
#include <atltypelib.h>

#include <velmora.h>

#include <string>
#include <vector>

#include "addin/run_event_table.h"
#include "tests/module/dll_support.h"
#include "tests/support/hresult.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CTypeLibAttr;

namespace velmora_test {
namespace {

// A sentinel distinct from MEMBERID_NIL (-1). A member carrying it is checked by name, kind,
// parameters and help, but not by id.
constexpr MEMBERID kAnyId = -2;

// One expected row of an interface's function table. parameters holds the names that GetNames
// returns after the member's own name.
struct Member {
  MEMBERID id;  // kAnyId where the declaration gives none
  const char* name;
  INVOKEKIND kind;
  std::vector<std::string> parameters;
  const char* help;  // null: none
};

// One library entry, listed in GetTypeInfo index order. flags and absentFlags are masks checked
// against the combined flags of both descriptions of a dual interface.
struct Entry {
  const char* name;
  TYPEKIND kind;       // of the entry as the library lists it
  const char* base;    // of the interface's own table; null for the class
  WORD flags;          // the flags that must be set
  WORD absentFlags;    // the flags that must not be
  const char* help;
  std::vector<Member> members;  // of the interface's own table, declared order
};

// Keeps only the low byte of each UTF-16 unit, which is enough for these ASCII names. A null BSTR
// has length 0 and gives an empty string.
std::string Narrow(const BSTR text) {
  std::string narrow;
  for (UINT i = 0; i < SysStringLen(text); ++i) narrow += static_cast<char>(text[i]);
  return narrow;
}

// A null help makes the check fall back to DefaultHelp, so Get(1, "Name") expects "property Name".
Member Get(MEMBERID id, const char* name) {
  return {id, name, INVOKE_PROPERTYGET, {"pVal"}, nullptr};
}
Member Put(MEMBERID id, const char* name) {
  return {id, name, INVOKE_PROPERTYPUT, {"newVal"}, nullptr};
}
// A property takes two function slots that share one id, with the get before the put.
std::vector<Member> Property(MEMBERID id, const char* name) { return {Get(id, name), Put(id, name)}; }
Member Method(MEMBERID id, const char* name, std::vector<std::string> parameters) {
  return {id, name, INVOKE_FUNC, std::move(parameters), nullptr};
}

// Ids 1 to 9 are properties, which take 18 slots. Method 10 and property 11 follow, making 21
// slots in all.
std::vector<Member> AddinObjectMembers() {
  std::vector<Member> members;
  const struct {
    MEMBERID id;
    const char* name;
  } properties[] = {{1, "Name"}, {2, "Reserved"}, {3, "Status"}, {4, "DisplayName"}, {5, "Description"},
                    {6, "ControlProgID"}, {7, "Version"}, {8, "Conflicts"}, {9, "InitScript"}};
  for (const auto& p : properties) {
    for (const Member& m : Property(p.id, p.name)) members.push_back(m);
  }
  members.push_back(Method(10, "CopyFromObj", {"pObject"}));
  for (const Member& m : Property(11, "UIOrder")) members.push_back(m);
  return members;
}

// The seven events take ids 1 to 7 in the array's order. UpdateDataObject and StartPartialReplay
// have the fixed ids 8 and 9.
std::vector<Member> StartupClientMembers() {
  std::vector<Member> members;
  const char* const events[] = {"StartRecord", "StopRecord", "StartReplay", "StopReplay", "StartIteration",
                                "StopIteration", "CloseTest"};
  MEMBERID id = 1;
  for (const char* name : events) members.push_back(Method(id++, name, {"pDataObj"}));
  members.push_back(Method(8, "UpdateDataObject", {"pDataObj", "bstrProductName", "bstrTestVersion"}));
  members.push_back(Method(9, "StartPartialReplay", {"pDataObj"}));
  return members;
}

// The order must match the library's GetTypeInfo index, because the entries test pairs the two by
// position. The vector is built once, on the first call.
const std::vector<Entry>& ExpectedEntries() {
  static const std::vector<Entry> entries = {
      {"VelmoraObj", TKIND_COCLASS, nullptr, TYPEFLAG_FCANCREATE, 0, "VelmoraObj Class", {}},
      {"IVelmoraObj", TKIND_INTERFACE, "IUnknown", 0, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION,
       "IVelmoraObj Interface", {}},
      {"IAddinObject", TKIND_INTERFACE, "IUnknown", TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION, 0,
       "IAddinObject Interface", AddinObjectMembers()},
      {"IStartupClient", TKIND_INTERFACE, "IUnknown", TYPEFLAG_FOLEAUTOMATION, TYPEFLAG_FDUAL,
       "IStartupClient Interface", StartupClientMembers()},
      {"IDataObj", TKIND_INTERFACE, "IDispatch", TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION, 0, "IDataObj Interface",
       {Method(1, "GetItemByName", {"bstrName", "pVarItem"}),
        Method(2, "SetItemByName", {"bstrName", "pVarItem", "bSetInGlobalSettings"}),
        Method(3, "GetHistoryByName", {"bstrName", "ppsaHistory"}),
        Method(4, "SetHistoryByName", {"bstrName", "psaHistory"}),
        Method(5, "SetItemByNameEx", {"bstrName", "pVarItem", "bSetInGlobalSettings", "bSetDirtyBit"})}},
      {"IStartupClient2", TKIND_INTERFACE, "IStartupClient", TYPEFLAG_FOLEAUTOMATION, TYPEFLAG_FDUAL,
       "IStartupClient2 Interface", {Method(10, "PostLoad", {"pDataObj"})}},
      {"IStartupClient3", TKIND_INTERFACE, "IStartupClient2", TYPEFLAG_FOLEAUTOMATION, TYPEFLAG_FDUAL,
       "IStartupClient3 Interface",
       {Method(11, "StartBPTRun", {"pDataObj"}), Method(12, "EndBPTRun", {"pDataObj"})}},
      {"IBCStartupClnt", TKIND_INTERFACE, "IUnknown", TYPEFLAG_FOLEAUTOMATION, TYPEFLAG_FDUAL,
       "IBCStartupClnt Interface",
       {Method(1, "StartBCRecord", {"pDataObj"}), Method(2, "StopBCRecord", {"pDataObj"}),
        Method(3, "StartBCReplay", {"pDataObj"}), Method(4, "StopBCReplay", {"pDataObj"})}},
      // The library is declared with IObjectRackClient before its base
      // and the rack; widl writes an interface's base (and what the base's
      // members name) before the interface itself, so the three stand in
      // this order in the built library. Nothing reads them by position.
      {"IObjectRackProvider", TKIND_INTERFACE, "IUnknown", 0, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION,
       "IObjectRackProvider Interface", {Method(kAnyId, "GetRack", {"ppObjectRack"})}},
      {"IObjectRack", TKIND_INTERFACE, "IUnknown", 0, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION,
       "IObjectRack Interface",
       {Method(kAnyId, "SetObject", {"ObjName", "pUnk"}), Method(kAnyId, "GetObject", {"ObjName", "iid", "ppUnk"}),
        Method(kAnyId, "RemoveObject", {"ObjName"})}},
      {"IObjectRackClient", TKIND_INTERFACE, "IObjectRackProvider", 0, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION,
       "IObjectRackClient Interface", {Method(kAnyId, "SetRack", {"pObjectRack"})}},
      {"IVelmoraHooks", TKIND_INTERFACE, "IUnknown", 0, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION,
       "IVelmoraHooks Interface",
       {{kAnyId, "External_SetHooks", INVOKE_FUNC,
         {"bInstall", "bsCmd", "bsDir", "bsArgs", "bChildRec", "bChildRecOVRuntime"}, ""}}},
  };
  return entries;
}

// The help string each member carries unless the table says otherwise.
std::string DefaultHelp(const Member& member) {
  // A method GetRack expects "method GetRack", and both the get and the put of Name expect
  // "property Name".
  return (member.kind == INVOKE_FUNC ? "method " : "property ") + std::string(member.name);
}

// Each test loads the library afresh from the DLL file with REGKIND_NONE, so the registry is
// neither read nor written.
class TypeLibTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_HR(S_OK, LoadTypeLibEx(DllPath().c_str(), REGKIND_NONE, typeLib_.Receive()));
  }

  // The table side of an entry: a dual interface is listed by its dispatch
  // description, whose reference -1 is the table's.
  static CComPtr<ITypeInfo> TableSide(ITypeInfo* info) {
    // Starts out as the entry itself. A pure interface has no -1 reference, so it is already its
    // own table side.
    CComPtr<ITypeInfo> table(info);
    HREFTYPE ref = 0;
    // Reference -1 exists only on the dispatch description of a dual interface, where it leads to
    // the table description.
    if (SUCCEEDED(info->GetRefTypeOfImplType(-1, &ref))) {
      CComPtr<ITypeInfo> vtable;
      if (SUCCEEDED(info->GetRefTypeInfo(ref, vtable.Receive()))) table = vtable;
    }
    return table;
  }

  CComPtr<ITypeLib> typeLib_;
};

TEST_F(TypeLibTest, TheLibraryItself) {
  CTypeLibAttr attributes;
  ASSERT_HR(S_OK, attributes.Read(typeLib_));
  EXPECT_TRUE(IsEqualGUID(LIBID_VELMORALib, attributes->guid));
  EXPECT_EQ(1, attributes->wMajorVerNum);
  EXPECT_EQ(0, attributes->wMinorVerNum);
  // An lcid of 0 means the library is language-neutral.
  EXPECT_EQ(0u, attributes->lcid);
  CComBSTR name, help;
  // Index -1 asks for the documentation of the library itself rather than of an entry.
  ASSERT_HR(S_OK, typeLib_->GetDocumentation(-1, name.Receive(), help.Receive(), nullptr, nullptr));
  EXPECT_EQ("VELMORALib", Narrow(name));
  EXPECT_EQ("Velmora 1.0 Type Library", Narrow(help));
}

TEST_F(TypeLibTest, EntriesInOrderWithTheirKindsBasesFlagsAndHelp) {
  const std::vector<Entry>& expected = ExpectedEntries();
  // The counts must match first, or the pairing by index below would compare unrelated entries.
  ASSERT_EQ(expected.size(), typeLib_->GetTypeInfoCount());
  for (UINT i = 0; i < expected.size(); ++i) {
    const Entry& entry = expected[i];
    SCOPED_TRACE(entry.name);
    CComBSTR name, help;
    ASSERT_HR(S_OK, typeLib_->GetDocumentation(static_cast<INT>(i), name.Receive(), help.Receive(), nullptr, nullptr));
    EXPECT_EQ(entry.name, Narrow(name));
    EXPECT_EQ(entry.help, Narrow(help));
    CComPtr<ITypeInfo> info;
    ASSERT_HR(S_OK, typeLib_->GetTypeInfo(i, info.Receive()));
    TYPEATTR* attributes = nullptr;
    ASSERT_HR(S_OK, info->GetTypeAttr(&attributes));
    const TYPEKIND kind = attributes->typekind;
    // These are the flags of the listed description. The table side's flags are added below, and
    // for a pure interface TableSide returns the same info, so the OR changes nothing.
    WORD flags = attributes->wTypeFlags;
    info->ReleaseTypeAttr(attributes);
    // A dual interface's flags are spread over its two descriptions.
    CComPtr<ITypeInfo> tableSide = TableSide(info);
    ASSERT_HR(S_OK, tableSide->GetTypeAttr(&attributes));
    flags |= attributes->wTypeFlags;
    tableSide->ReleaseTypeAttr(attributes);
    if (entry.kind == TKIND_INTERFACE) {
      // A dual interface is listed as its dispatch description.
      EXPECT_TRUE(kind == TKIND_INTERFACE || (kind == TKIND_DISPATCH && (flags & TYPEFLAG_FDUAL))) << kind;
    } else {
      EXPECT_EQ(entry.kind, kind);
    }
    // Masked so that only the required bits are checked and any other flags the library sets are
    // ignored.
    EXPECT_EQ(entry.flags, flags & entry.flags) << std::hex << flags;
    EXPECT_EQ(0, flags & entry.absentFlags) << std::hex << flags;
    // The class has no base to check.
    if (!entry.base) continue;
    CComPtr<ITypeInfo> table = TableSide(info);
    HREFTYPE baseRef = 0;
    // Implemented type 0 of the table side is the interface's base.
    ASSERT_HR(S_OK, table->GetRefTypeOfImplType(0, &baseRef));
    CComPtr<ITypeInfo> base;
    ASSERT_HR(S_OK, table->GetRefTypeInfo(baseRef, base.Receive()));
    CComBSTR baseName;
    ASSERT_HR(S_OK, base->GetDocumentation(MEMBERID_NIL, baseName.Receive(), nullptr, nullptr, nullptr));
    EXPECT_EQ(entry.base, Narrow(baseName));
  }
}

TEST_F(TypeLibTest, MembersWithTheirIdentifiersParametersAndHelp) {
  const std::vector<Entry>& expected = ExpectedEntries();
  // Bounded by both counts, so a count mismatch (reported by the entries test) cannot index past
  // either list.
  for (UINT i = 0; i < expected.size() && i < typeLib_->GetTypeInfoCount(); ++i) {
    const Entry& entry = expected[i];
    if (entry.kind != TKIND_INTERFACE) continue;
    SCOPED_TRACE(entry.name);
    CComPtr<ITypeInfo> info;
    ASSERT_HR(S_OK, typeLib_->GetTypeInfo(i, info.Receive()));
    CComPtr<ITypeInfo> table = TableSide(info);
    TYPEATTR* attributes = nullptr;
    ASSERT_HR(S_OK, table->GetTypeAttr(&attributes));
    // cFuncs of the table side counts only the interface's own functions and not inherited ones,
    // which matches the expected lists.
    const WORD count = attributes->cFuncs;
    table->ReleaseTypeAttr(attributes);
    ASSERT_EQ(entry.members.size(), count);
    for (WORD f = 0; f < count; ++f) {
      const Member& member = entry.members[f];
      SCOPED_TRACE(member.name);
      FUNCDESC* function = nullptr;
      ASSERT_HR(S_OK, table->GetFuncDesc(f, &function));
      const MEMBERID id = function->memid;
      const INVOKEKIND kind = function->invkind;
      table->ReleaseFuncDesc(function);
      if (member.id != kAnyId) {
        EXPECT_EQ(member.id, id);
      }
      EXPECT_EQ(member.kind, kind);
      // Sixteen slots cover the longest list here: External_SetHooks with its name plus six
      // parameters, seven in all.
      BSTR names[16] = {};
      UINT named = 0;
      ASSERT_HR(S_OK, table->GetNames(id, names, 16, &named));
      ASSERT_GE(named, 1u);
      EXPECT_EQ(member.name, Narrow(names[0]));
      std::vector<std::string> parameters;
      for (UINT n = 1; n < named; ++n) parameters.push_back(Narrow(names[n]));
      // Every returned BSTR is freed, including the names already narrowed.
      for (UINT n = 0; n < named; ++n) SysFreeString(names[n]);
      // A put's parameter name is the library's own; only gets and methods name theirs here.
      if (member.kind != INVOKE_PROPERTYPUT) {
        EXPECT_EQ(member.parameters, parameters);
      }
      CComBSTR help;
      ASSERT_HR(S_OK, table->GetDocumentation(id, nullptr, help.Receive(), nullptr, nullptr));
      // External_SetHooks gives an empty help explicitly, so its help must be empty rather than
      // the default text.
      EXPECT_EQ(member.help ? member.help : DefaultHelp(member), Narrow(help));
    }
  }
}

// The host program and the harnesses know the events from the run-event
// table: every method of the four event interfaces must have its row there,
// under the interface that declares it, and every row its method.
TEST_F(TypeLibTest, EveryEventMethodHasItsRowInTheRunEventTable) {
  // The four interfaces that carry events, as the run-event table names them. Each is found by
  // name, so nothing here depends on the library's entry order.
  const RunEventInterface carriers[] = {RunEventInterface::Startup, RunEventInterface::Startup2,
                                        RunEventInterface::Startup3, RunEventInterface::Component};
  size_t rowCount = 0;
  const RunEventRow* rows = RunEventRows(&rowCount);
  for (const RunEventInterface carrier : carriers) {
    const std::string interfaceName = InterfaceName(carrier);
    SCOPED_TRACE(interfaceName);
    CComPtr<ITypeInfo> info;
    // A linear search by name that stops at the first match.
    for (UINT i = 0; i < typeLib_->GetTypeInfoCount() && !info; ++i) {
      CComBSTR name;
      ASSERT_HR(S_OK, typeLib_->GetDocumentation(static_cast<INT>(i), name.Receive(), nullptr, nullptr, nullptr));
      if (Narrow(name) == interfaceName) {
        ASSERT_HR(S_OK, typeLib_->GetTypeInfo(i, info.Receive()));
      }
    }
    ASSERT_TRUE(info) << "not in the library";
    CComPtr<ITypeInfo> table = TableSide(info);
    TYPEATTR* attributes = nullptr;
    ASSERT_HR(S_OK, table->GetTypeAttr(&attributes));
    const WORD count = attributes->cFuncs;
    table->ReleaseTypeAttr(attributes);
    std::vector<std::string> methods;
    for (WORD f = 0; f < count; ++f) {
      FUNCDESC* function = nullptr;
      ASSERT_HR(S_OK, table->GetFuncDesc(f, &function));
      const MEMBERID id = function->memid;
      table->ReleaseFuncDesc(function);
      CComBSTR name;
      // Names are read by id in table order, so comparing the vectors also checks the order of
      // rows within a carrier.
      ASSERT_HR(S_OK, table->GetDocumentation(id, name.Receive(), nullptr, nullptr, nullptr));
      methods.push_back(Narrow(name));
    }
    std::vector<std::string> listed;
    for (size_t r = 0; r < rowCount; ++r) {
      // Rows are collected in table order, keeping only those of this carrier.
      if (rows[r].carrier == carrier) listed.push_back(rows[r].name);
    }
    // Equal vectors mean the same methods in the same order, with no extra or missing rows for
    // this carrier.
    EXPECT_EQ(methods, listed);
  }
}

TEST_F(TypeLibTest, TheClassImplementsItsEightInterfacesWithTheDefaultFirst) {
  CComPtr<ITypeInfo> coclass;
  ASSERT_HR(S_OK, typeLib_->GetTypeInfoOfGuid(CLSID_VelmoraObj, coclass.Receive()));
  const char* const expected[] = {"IVelmoraObj",     "IAddinObject",   "IStartupClient",    "IStartupClient2",
                                  "IStartupClient3", "IBCStartupClnt", "IObjectRackClient", "IVelmoraHooks"};
  TYPEATTR* attributes = nullptr;
  ASSERT_HR(S_OK, coclass->GetTypeAttr(&attributes));
  const WORD count = attributes->cImplTypes;
  coclass->ReleaseTypeAttr(attributes);
  // Exactly eight, the same set that QueryInterface answers in the client tests.
  ASSERT_EQ(8, count);
  for (UINT i = 0; i < count; ++i) {
    HREFTYPE ref = 0;
    ASSERT_HR(S_OK, coclass->GetRefTypeOfImplType(i, &ref));
    CComPtr<ITypeInfo> implemented;
    ASSERT_HR(S_OK, coclass->GetRefTypeInfo(ref, implemented.Receive()));
    CComBSTR name;
    ASSERT_HR(S_OK, implemented->GetDocumentation(MEMBERID_NIL, name.Receive(), nullptr, nullptr, nullptr));
    EXPECT_EQ(expected[i], Narrow(name));
    INT implFlags = 0;
    ASSERT_HR(S_OK, coclass->GetImplTypeFlags(i, &implFlags));
    // Only the first implemented interface, IVelmoraObj, may carry the default flag.
    EXPECT_EQ(i == 0, (implFlags & IMPLTYPEFLAG_FDEFAULT) != 0) << expected[i];
  }
}

}  // namespace
}  // namespace velmora_test
