// The module object, its object map and the singleton class factory: lazy
// class objects, one object per process, the lock count that
// DllCanUnloadNow reads, and teardown at module termination.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <atlbase.h>
#include <atlcoclass.h>
#include <atlcom.h>
#include <atlcreator.h>
#include <atlfactorysingleton.h>
#include <atlmodule.h>
#include <atlobjectcached.h>

#include <velmora.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/hresult.h"

using ATL::ATL_OBJMAP_ENTRY;
using ATL::CComClassFactorySingleton;
using ATL::CComCoClass;
using ATL::CComCreator;
using ATL::CComModule;
using ATL::CComObjectCached;
using ATL::CComObjectRootEx;
using ATL::CComPtr;
using ATL::CComSingleThreadModel;
using ATL::CInterfaceEntry;
using ATL::InterfaceEntry;
using ATL::ObjectMapEntry;

namespace velmora_test {
namespace {

// Two distinct class IDs: the fixture's map lists the first, and the second is used as a class the
// fixture's map lacks.
const CLSID kSingletonClsid = {0x5e1f0c39, 0x3b0e, 0x4d8b, {0x9a, 0x61, 0x2c, 0x7e, 0x11, 0x40, 0x5d, 0x01}};
const CLSID kOtherClsid = {0x5e1f0c39, 0x3b0e, 0x4d8b, {0x9a, 0x61, 0x2c, 0x7e, 0x11, 0x40, 0x5d, 0x02}};

// What happened to objects of the test class.
struct Lifetimes {
  // The counters are atomic because one test builds objects from several threads at once.
  std::atomic<int> constructed{0};
  std::atomic<int> destroyed{0};
  // Returned by FinalConstruct, so a test can make creation fail after the constructor has run.
  HRESULT finalConstruct = S_OK;
};
// Global because the class cannot reach the fixture; SetUp resets it before each test.
Lifetimes g_lifetimes;

// A class served as the add-in is: one object per process, cached by a
// singleton class factory.
class CSingletonObj : public CComObjectRootEx<CComSingleThreadModel>,
                      public CComCoClass<CSingletonObj, &kSingletonClsid>,
                      public IVelmoraObj {
 public:
  using ClassFactoryCreator = CComCreator<CComObjectCached<CComClassFactorySingleton<CSingletonObj>>>;

  // The constructor and destructor counts let tests see how many objects were built and whether a
  // failed one was destroyed.
  CSingletonObj() { ++g_lifetimes.constructed; }
  ~CSingletonObj() { ++g_lifetimes.destroyed; }

  HRESULT FinalConstruct() { return g_lifetimes.finalConstruct; }
  // The object map needs a registration function; this one writes nothing.
  static HRESULT UpdateRegistry(BOOL) { return S_OK; }
  // A single entry: the object answers IVelmoraObj and IUnknown, and nothing else.
  static const CInterfaceEntry<CSingletonObj>* GetInterfaceTable(size_t* count) {
    static const CInterfaceEntry<CSingletonObj> kInterfaces[] = {InterfaceEntry<CSingletonObj, IVelmoraObj>()};
    *count = 1;
    return kInterfaces;
  }
};

// A second class, listed after the first in a map of its own.
class CSecondObj : public CComObjectRootEx<CComSingleThreadModel>,
                   public CComCoClass<CSecondObj, &kOtherClsid>,
                   public IVelmoraObj {
 public:
  using ClassFactoryCreator = CComCreator<CComObjectCached<CComClassFactorySingleton<CSecondObj>>>;
  static HRESULT UpdateRegistry(BOOL) { return S_OK; }
  static const CInterfaceEntry<CSecondObj>* GetInterfaceTable(size_t* count) {
    static const CInterfaceEntry<CSecondObj> kInterfaces[] = {InterfaceEntry<CSecondObj, IVelmoraObj>()};
    *count = 1;
    return kInterfaces;
  }
};

class ModuleTest : public testing::Test {
 protected:
  // The counters are reset before Init because g_lifetimes is shared by every test in the process.
  void SetUp() override {
    g_lifetimes.constructed = 0;
    g_lifetimes.destroyed = 0;
    g_lifetimes.finalConstruct = S_OK;
    ASSERT_HR(S_OK, module_.Init(map_, nullptr, nullptr));
  }
  // Term runs even in tests that already called it themselves.
  void TearDown() override { module_.Term(); }

  // Every call goes through GetClassObject, so repeated calls show whether the class object is
  // made once and then kept in the map.
  CComPtr<IClassFactory> Factory() {
    CComPtr<IClassFactory> factory;
    EXPECT_HR(S_OK, module_.GetClassObject(kSingletonClsid, IID_IClassFactory,
                                           reinterpret_cast<void**>(factory.Receive())));
    return factory;
  }
  // A null outer unknown asks for a plain object with no aggregation.
  CComPtr<IUnknown> Create(IClassFactory* factory) {
    CComPtr<IUnknown> object;
    EXPECT_HR(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(object.Receive())));
    return object;
  }

  CComModule module_;
  // The all-null entry ends the map; entry 0's pCF is where the module keeps the class object,
  // which tests inspect. As a fixture member, each test gets a fresh map with pCF null.
  ATL_OBJMAP_ENTRY map_[2] = {ObjectMapEntry<CSingletonObj>(), {nullptr, nullptr, nullptr, nullptr, nullptr}};
};

TEST_F(ModuleTest, TheClassObjectIsMadeOnFirstRequestAndKept) {
  // No class object exists before the first request, and the second request returns the very same
  // one.
  EXPECT_EQ(nullptr, map_[0].pCF);
  CComPtr<IClassFactory> first = Factory();
  ASSERT_NE(nullptr, map_[0].pCF);
  EXPECT_EQ(first, Factory());
  // Nothing is built until an instance is asked for.
  EXPECT_EQ(0, g_lifetimes.constructed.load());
}

TEST_F(ModuleTest, AnotherClassIsNotAvailableAndMakesNoClassObject) {
  // out is preset so the test sees it cleared; a failed lookup makes no class object for entry 0.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_HR(CLASS_E_CLASSNOTAVAILABLE, module_.GetClassObject(kOtherClsid, IID_IClassFactory, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(nullptr, map_[0].pCF);
  // A null place for the result is refused before any class object is made.
  EXPECT_HR(E_POINTER, module_.GetClassObject(kSingletonClsid, IID_IClassFactory, nullptr));
  EXPECT_EQ(nullptr, map_[0].pCF);
}

// The map is searched to its end: the class listed second is found, and
// only its class object is made.
TEST(ModuleMap, AClassListedSecondIsFound) {
  // This test has its own module and map rather than the fixture's; entry 0 keeps a null pCF, so
  // passing over an entry makes nothing for it.
  CComModule module;
  ATL_OBJMAP_ENTRY map[3] = {ObjectMapEntry<CSingletonObj>(), ObjectMapEntry<CSecondObj>(),
                             {nullptr, nullptr, nullptr, nullptr, nullptr}};
  ASSERT_HR(S_OK, module.Init(map, nullptr, nullptr));
  {
    CComPtr<IClassFactory> factory;
    EXPECT_HR(S_OK, module.GetClassObject(kOtherClsid, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive())));
    EXPECT_EQ(nullptr, map[0].pCF);
    EXPECT_NE(nullptr, map[1].pCF);
  }
  module.Term();
}

TEST_F(ModuleTest, TheClassObjectAnswersOnlyIClassFactory) {
  CComPtr<IClassFactory> factory = Factory();
  // The class object does not answer the interface of the objects it creates.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_HR(E_NOINTERFACE, factory->QueryInterface(IID_IVelmoraObj, &out));
  EXPECT_EQ(nullptr, out);
  CComPtr<IUnknown> unknown;
  EXPECT_HR(S_OK, factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.Receive())));
}

TEST_F(ModuleTest, EveryCreationAnswersFromTheOneObject) {
  CComPtr<IClassFactory> factory = Factory();
  // The second creation returns the cached object, so only one construction happens.
  CComPtr<IUnknown> first = Create(factory);
  CComPtr<IUnknown> second = Create(factory);
  EXPECT_EQ(first, second);
  EXPECT_EQ(1, g_lifetimes.constructed.load());
  // A creation through a class object asked for again is the same object too.
  factory.Release();
  EXPECT_EQ(first, Create(Factory()));
}

TEST_F(ModuleTest, AggregationIsRefusedAndBuildsNothing) {
  CComPtr<IClassFactory> factory = Factory();
  // Any non-null outer unknown counts as aggregation; here another factory pointer serves, and it
  // is refused before anything is built.
  CComPtr<IClassFactory> outer = Factory();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_HR(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_IUnknown, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0, g_lifetimes.constructed.load());
  // A null place for the result is refused before anything is built.
  EXPECT_HR(E_POINTER, factory->CreateInstance(nullptr, IID_IUnknown, nullptr));
  EXPECT_EQ(0, g_lifetimes.constructed.load());
}

TEST_F(ModuleTest, AnUnknownInterfaceLeavesTheObjectCached) {
  CComPtr<IClassFactory> factory = Factory();
  void* out = reinterpret_cast<void*>(1);
  // The object is built and kept even though the interface is refused, and the next Create reuses
  // it, so the construction count stays at 1.
  EXPECT_HR(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IClassFactory, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(1, g_lifetimes.constructed.load());
  EXPECT_EQ(0, g_lifetimes.destroyed.load());
  Create(factory);
  EXPECT_EQ(1, g_lifetimes.constructed.load());
}

TEST_F(ModuleTest, OnlyTheClientsReferencesLockTheModule) {
  // Worked count: 0, then 1 once the factory is held, then 2 once the object is held. The copy
  // leaves it at 2, so the lock tracks whether clients hold the object, not how many references
  // they have.
  EXPECT_EQ(0, module_.GetLockCount());
  CComPtr<IClassFactory> factory = Factory();
  EXPECT_EQ(1, module_.GetLockCount());
  CComPtr<IUnknown> object = Create(factory);
  EXPECT_EQ(2, module_.GetLockCount());
  CComPtr<IUnknown> again = object;
  EXPECT_EQ(2, module_.GetLockCount());
  again.Release();
  object.Release();
  EXPECT_EQ(1, module_.GetLockCount());
  factory.Release();
  EXPECT_EQ(0, module_.GetLockCount());
  // Unlocked, but the object is still there for the next client.
  EXPECT_EQ(0, g_lifetimes.destroyed.load());
}

TEST_F(ModuleTest, LockServerHoldsTheModuleUntilUnlocked) {
  {
    CComPtr<IClassFactory> factory = Factory();
    // The lock outlives this factory pointer, so the count is 1 after it is released;
    // LockServer(FALSE) on a later factory pointer undoes it.
    EXPECT_HR(S_OK, factory->LockServer(TRUE));
  }
  EXPECT_EQ(1, module_.GetLockCount());
  {
    CComPtr<IClassFactory> factory = Factory();
    EXPECT_HR(S_OK, factory->LockServer(FALSE));
  }
  EXPECT_EQ(0, module_.GetLockCount());
}

TEST_F(ModuleTest, AFailedCreationIsRememberedForTheFactorysLife) {
  // Every creation now fails in FinalConstruct; three attempts are made to show the failure is not
  // retried.
  g_lifetimes.finalConstruct = E_OUTOFMEMORY;
  CComPtr<IClassFactory> factory = Factory();
  for (int i = 0; i < 3; ++i) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_HR(E_OUTOFMEMORY, factory->CreateInstance(nullptr, IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
  }
  // Tried once, and the failed object did not survive.
  EXPECT_EQ(1, g_lifetimes.constructed.load());
  EXPECT_EQ(1, g_lifetimes.destroyed.load());
  // The failure is kept even after the cause is cleared, so the creation still fails while this
  // factory lives.
  g_lifetimes.finalConstruct = S_OK;
  void* out = nullptr;
  EXPECT_HR(E_OUTOFMEMORY, factory->CreateInstance(nullptr, IID_IUnknown, &out));
  // Only the factory held in this test locks the module, since no object exists.
  EXPECT_EQ(1, module_.GetLockCount());  // the factory held here, no object
}

TEST_F(ModuleTest, TerminationTearsDownTheObjectNoClientHolds) {
  // The temporaries are released at the end of the statement, leaving only the cache holding the
  // object, which Term then destroys while clearing pCF.
  Create(Factory());
  EXPECT_EQ(0, g_lifetimes.destroyed.load());
  module_.Term();
  EXPECT_EQ(nullptr, map_[0].pCF);
  EXPECT_EQ(1, g_lifetimes.destroyed.load());
}

TEST_F(ModuleTest, AnObjectAClientStillHoldsOutlivesTermination) {
  // The client's reference keeps the object alive past Term, and the last Release destroys it.
  CComPtr<IUnknown> object = Create(Factory());
  module_.Term();
  EXPECT_EQ(0, g_lifetimes.destroyed.load());
  object.Release();
  EXPECT_EQ(1, g_lifetimes.destroyed.load());
}

TEST_F(ModuleTest, ThreadsCreatingAtOnceBuildOneObject) {
  CComPtr<IClassFactory> factory = Factory();
  // The threads spin on go so that all four enter CreateInstance as close together as possible.
  std::atomic<bool> go(false);
  // Sized before the threads start, and each thread writes only its own slot, so no lock is
  // needed; the results are read only after every join.
  std::vector<HRESULT> results(4, S_OK);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) {
      }
      // An interface the object lacks: the creation races, while the
      // object's own count (not interlocked, as the object belongs to one
      // apartment) is never touched from these threads.
      void* out = nullptr;
      results[t] = factory->CreateInstance(nullptr, IID_IClassFactory, &out);
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  // All four are refused, yet exactly one object was built, so concurrent creations did not each
  // construct one, and a later Create reuses it.
  for (HRESULT hr : results) EXPECT_HR(E_NOINTERFACE, hr);
  EXPECT_EQ(1, g_lifetimes.constructed.load());
  Create(factory);
  EXPECT_EQ(1, g_lifetimes.constructed.load());
}

}  // namespace
}  // namespace velmora_test
