// IAddinObjectImpl<T>: the host's add-in descriptor (IAddinObject and its
// extensions up to IAddinObject4, one table of 36 methods), kept in fields
// the host writes and reads back. The add-in sets none of the values itself.
//
// The patterns:
//   string get      E_INVALIDARG for a null output; E_FAIL for an empty
//                   field, output untouched; else a new copy, S_OK
//   strict put      (Name, Reserved, DisplayName, Description) an empty input
//                   is refused with E_INVALIDARG, the field unchanged
//   plain put       any input, an empty one making the field empty
//   number get/put  E_INVALIDARG for a null output
//   list get        E_POINTER for a null output; a new copy the caller
//                   destroys, or null when no list is stored
//   list put        a copy of the caller's array; null stores none
//   ExtAltName      the alternative name, else the name, else E_FAIL
//   ExtVersion      "1.0" unless a version is stored (none ever is)
// A string or list that cannot be copied for lack of memory gives
// E_OUTOFMEMORY; a put then leaves its field empty.
//
// Status and UIOrder read 0 until the host writes them.
#ifndef VELMORA_ADDIN_ADDIN_OBJECT_IMPL_H
#define VELMORA_ADDIN_ADDIN_OBJECT_IMPL_H

#include <atlbase.h>

#include <velmora.h>

#include "settings/kex_safe_array.h"

template <class T>
class IAddinObjectImpl : public IAddinObject4 {
 public:
  IAddinObjectImpl() = default;
  IAddinObjectImpl(const IAddinObjectImpl&) = delete;
  IAddinObjectImpl& operator=(const IAddinObjectImpl&) = delete;

  // IAddinObject
  STDMETHOD(get_Name)(BSTR* pVal) override { return GetString(m_bstrName, pVal); }
  STDMETHOD(put_Name)(BSTR newVal) override { return PutStrict(m_bstrName, newVal); }
  STDMETHOD(get_Reserved)(BSTR* pVal) override { return GetString(m_bstrReserved, pVal); }
  STDMETHOD(put_Reserved)(BSTR newVal) override { return PutStrict(m_bstrReserved, newVal); }
  STDMETHOD(get_Status)(LONG* pVal) override { return GetNumber(m_lStatus, pVal); }
  STDMETHOD(put_Status)(LONG newVal) override { return PutNumber(m_lStatus, newVal); }
  STDMETHOD(get_DisplayName)(BSTR* pVal) override { return GetString(m_bstrDisplayName, pVal); }
  STDMETHOD(put_DisplayName)(BSTR newVal) override { return PutStrict(m_bstrDisplayName, newVal); }
  STDMETHOD(get_Description)(BSTR* pVal) override { return GetString(m_bstrDescription, pVal); }
  STDMETHOD(put_Description)(BSTR newVal) override { return PutStrict(m_bstrDescription, newVal); }
  STDMETHOD(get_ControlProgID)(BSTR* pVal) override { return GetString(m_bstrControlProgID, pVal); }
  STDMETHOD(put_ControlProgID)(BSTR newVal) override { return PutPlain(m_bstrControlProgID, newVal); }
  STDMETHOD(get_Version)(BSTR* pVal) override { return GetString(m_bstrVersion, pVal); }
  STDMETHOD(put_Version)(BSTR newVal) override { return PutPlain(m_bstrVersion, newVal); }
  STDMETHOD(get_Conflicts)(BSTR* pVal) override { return GetString(m_bstrConflicts, pVal); }
  STDMETHOD(put_Conflicts)(BSTR newVal) override { return PutPlain(m_bstrConflicts, newVal); }
  STDMETHOD(get_InitScript)(BSTR* pVal) override { return GetString(m_bstrInitScript, pVal); }
  STDMETHOD(put_InitScript)(BSTR newVal) override { return PutPlain(m_bstrInitScript, newVal); }

  // Takes over the source's descriptor, field by field in the host's order.
  // A field changes when the source wrote a string into it (even an empty
  // one, and whatever it answered), or succeeded without writing one (the
  // empty string, by COM's rule for an [out] string); it stays when the
  // source refused and wrote nothing, as this object's own getters do for an
  // empty field. The extension fields are not copied.
  STDMETHOD(CopyFromObj)(IAddinObject* pObject) override {
    if (!pObject) return E_INVALIDARG;
    CopyString(pObject, &IAddinObject::get_Name, m_bstrName);
    CopyString(pObject, &IAddinObject::get_DisplayName, m_bstrDisplayName);
    CopyString(pObject, &IAddinObject::get_Reserved, m_bstrReserved);
    CopyString(pObject, &IAddinObject::get_Version, m_bstrVersion);
    CopyNumber(pObject, &IAddinObject::get_Status, m_lStatus);
    CopyString(pObject, &IAddinObject::get_Conflicts, m_bstrConflicts);
    CopyString(pObject, &IAddinObject::get_InitScript, m_bstrInitScript);
    CopyString(pObject, &IAddinObject::get_Description, m_bstrDescription);
    CopyString(pObject, &IAddinObject::get_ControlProgID, m_bstrControlProgID);
    CopyNumber(pObject, &IAddinObject::get_UIOrder, m_lUIOrder);
    return S_OK;
  }

  STDMETHOD(get_UIOrder)(LONG* pVal) override { return GetNumber(m_lUIOrder, pVal); }
  STDMETHOD(put_UIOrder)(LONG newVal) override { return PutNumber(m_lUIOrder, newVal); }

  // IAddinObject2
  STDMETHOD(ExtCall)() override { return S_OK; }
  STDMETHOD(get_ExtText1)(BSTR* pVal) override { return GetString(m_bstrExtText1, pVal); }
  STDMETHOD(put_ExtText1)(BSTR newVal) override { return PutPlain(m_bstrExtText1, newVal); }
  STDMETHOD(get_ExtText2)(BSTR* pVal) override { return GetString(m_bstrExtText2, pVal); }
  STDMETHOD(put_ExtText2)(BSTR newVal) override { return PutPlain(m_bstrExtText2, newVal); }

  // IAddinObject3
  STDMETHOD(get_ExtList1)(SAFEARRAY** pVal) override { return GetList(m_saExtList1, pVal); }
  STDMETHOD(put_ExtList1)(SAFEARRAY* newVal) override { return PutList(m_saExtList1, newVal); }
  STDMETHOD(get_ExtList2)(SAFEARRAY** pVal) override { return GetList(m_saExtList2, pVal); }
  STDMETHOD(put_ExtList2)(SAFEARRAY* newVal) override { return PutList(m_saExtList2, newVal); }
  STDMETHOD(get_ExtNumber)(LONG* pVal) override { return GetNumber(m_lExtNumber, pVal); }
  STDMETHOD(put_ExtNumber)(LONG newVal) override { return PutNumber(m_lExtNumber, newVal); }

  // IAddinObject4
  STDMETHOD(get_ExtAltName)(BSTR* pVal) override {
    if (!pVal) return E_INVALIDARG;
    if (!m_bstrExtAltName.IsEmpty()) return m_bstrExtAltName.CopyTo(pVal);
    if (!m_bstrName.IsEmpty()) return m_bstrName.CopyTo(pVal);
    return E_FAIL;
  }
  STDMETHOD(get_ExtVersion)(BSTR* pVal) override {
    if (!pVal) return E_INVALIDARG;
    if (!m_bstrExtVersion.IsEmpty()) return m_bstrExtVersion.CopyTo(pVal);
    return ATL::CComBSTR(kDefaultVersion).CopyTo(pVal);
  }
  STDMETHOD(get_ExtText3)(BSTR* pVal) override { return GetString(m_bstrExtText3, pVal); }
  STDMETHOD(put_ExtText3)(BSTR newVal) override { return PutPlain(m_bstrExtText3, newVal); }

 protected:
  // Gives up every string and list; teardown calls it while the object is whole.
  void FreeDescriptor() {
    for (ATL::CComBSTR* text : {&m_bstrName, &m_bstrReserved, &m_bstrDisplayName, &m_bstrDescription, &m_bstrVersion,
                           &m_bstrControlProgID, &m_bstrConflicts, &m_bstrExtText1, &m_bstrInitScript,
                           &m_bstrExtText2, &m_bstrExtVersion, &m_bstrExtAltName, &m_bstrExtText3}) {
      text->Empty();
    }
    m_saExtList1.Destroy();
    m_saExtList2.Destroy();
  }

  ATL::CComBSTR m_bstrName;
  ATL::CComBSTR m_bstrReserved;
  ATL::CComBSTR m_bstrDisplayName;
  ATL::CComBSTR m_bstrDescription;
  ATL::CComBSTR m_bstrVersion;
  ATL::CComBSTR m_bstrControlProgID;
  ATL::CComBSTR m_bstrConflicts;
  ATL::CComBSTR m_bstrExtText1;
  ATL::CComBSTR m_bstrInitScript;
  ATL::CComBSTR m_bstrExtText2;
  ATL::CComBSTR m_bstrExtVersion{kDefaultVersion};
  // Never written: the alternative name is the name.
  ATL::CComBSTR m_bstrExtAltName;
  ATL::CComBSTR m_bstrExtText3;
  CKexSafeArray m_saExtList1;
  CKexSafeArray m_saExtList2;
  LONG m_lStatus = 0;
  LONG m_lUIOrder = 0;
  LONG m_lExtNumber = -1;

 private:
  static constexpr const OLECHAR* kDefaultVersion = OLESTR("1.0");

  static HRESULT GetString(const ATL::CComBSTR& field, BSTR* pVal) {
    if (!pVal) return E_INVALIDARG;
    if (field.IsEmpty()) return E_FAIL;
    return field.CopyTo(pVal);
  }

  // The copy is made before the previous string is freed, so an input that
  // shares the field's memory is still whole when it is read. When the copy
  // fails for lack of memory the field is left empty.
  static HRESULT PutPlain(ATL::CComBSTR& field, BSTR newVal) {
    if (newVal == field.m_str) return S_OK;
    const UINT length = ::SysStringLen(newVal);
    BSTR copy = length == 0 ? nullptr : ::SysAllocStringLen(newVal, length);
    field.Attach(copy);
    return (length == 0 || copy) ? S_OK : E_OUTOFMEMORY;
  }

  static HRESULT PutStrict(ATL::CComBSTR& field, BSTR newVal) {
    if (::SysStringLen(newVal) == 0) return E_INVALIDARG;
    return PutPlain(field, newVal);
  }

  static HRESULT GetNumber(LONG field, LONG* pVal) {
    if (!pVal) return E_INVALIDARG;
    *pVal = field;
    return S_OK;
  }

  static HRESULT PutNumber(LONG& field, LONG newVal) {
    field = newVal;
    return S_OK;
  }

  static HRESULT GetList(const CKexSafeArray& field, SAFEARRAY** pVal) {
    if (!pVal) return E_POINTER;
    // A failed call hands out no array, whatever the caller's slot held.
    *pVal = nullptr;
    CKexSafeArray copy(field);
    // An empty copy of a stored list is a copy that failed, not "no list".
    if (field.IsValid() && !copy.IsValid()) return E_OUTOFMEMORY;
    *pVal = copy.Detach();
    return S_OK;
  }

  static HRESULT PutList(CKexSafeArray& field, SAFEARRAY* newVal) {
    if (!newVal) {
      field.Destroy();
      return S_OK;
    }
    field.Assign(newVal);
    return field.IsValid() ? S_OK : E_OUTOFMEMORY;
  }

  // The source gets an empty slot, never the field's own string: a source
  // that frees its [out] argument before writing (a common mistake) would
  // free the field's memory under it. The answer only tells a refusal
  // (nothing written, failed) from the empty string (nothing written, S_OK).
  template <class Getter>
  static void CopyString(IAddinObject* source, Getter getter, ATL::CComBSTR& field) {
    BSTR received = nullptr;
    const HRESULT hr = (source->*getter)(&received);
    if (received == field.m_str) return;  // nothing written, or our own string handed back
    if (received || SUCCEEDED(hr)) field.Attach(received);
  }

  // A number the source does not write stays as it was.
  template <class Getter>
  static void CopyNumber(IAddinObject* source, Getter getter, LONG& field) {
    LONG received = field;
    (void)(source->*getter)(&received);  // what it answers is not looked at
    field = received;
  }
};

#endif  // VELMORA_ADDIN_ADDIN_OBJECT_IMPL_H
