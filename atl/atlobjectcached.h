// CComObjectCached<Base>: a heap object that a class object keeps for its
// whole life (the class object itself in the object map, or the singleton
// object a singleton class factory caches).
//
// The module's lock count follows the references of others only: the one
// reference the cache holds leaves the module unlocked, so the module is
// locked when the count goes from 1 to 2 and unlocked when it goes back
// from 2 to 1. DllCanUnloadNow then answers S_OK once every client has let
// go, although the cached object still exists.
#ifndef VELMORA_ATL_ATLOBJECTCACHED_H
#define VELMORA_ATL_ATLOBJECTCACHED_H

#include "atlcom.h"
#include "atlmodule.h"

namespace ATL {

template <class Base>
class CComObjectCached : public Base {
 public:
  CComObjectCached() = default;
  virtual ~CComObjectCached() {
    this->m_dwRef = Base::kDestroyingCount;
    Base::FinalRelease();
  }

  static HRESULT CreateInstance(CComObjectCached<Base>** pp) { return AtlCreateObject(pp); }

  STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override {
    return Base::template InternalQueryInterface<Base>(static_cast<Base*>(this), iid, ppv);
  }
  STDMETHOD_(ULONG, AddRef)() override {
    const ULONG count = Base::InternalAddRef();
    if (count == 2) LockModule(true);
    return count;
  }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG count = Base::InternalRelease();
    if (count == 0) {
      delete this;
    } else if (count == 1) {
      LockModule(false);
    }
    return count;
  }

 private:
  static void LockModule(bool lock) {
    CComModule* module = CComModule::Current();
    if (!module) return;
    // The count after the change is for diagnostics only.
    (void)(lock ? module->Lock() : module->Unlock());
  }
};

}  // namespace ATL

#endif  // VELMORA_ATL_ATLOBJECTCACHED_H
