// The add-in descriptor the host stores in the object: the string, number
// and list patterns, their refusals, and CopyFromObj, through the
// IAddinObject table as the host calls it (its extension slots included).
#include <gtest/gtest.h>

#include <atlbase.h>
#include <atlcom.h>

#include <string>
#include <vector>

#include "addin/velmora_obj.h"
#include "tests/support/hresult.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

using ATL::CComBSTR;
using ATL::CComObject;
using ATL::CComObjectRootEx;
using ATL::CComPtr;
using ATL::CComSingleThreadModel;
using ATL::CInterfaceEntry;
using ATL::InterfaceEntry;
using ATL::QueryTo;

namespace {

using StringGetter = HRESULT (STDMETHODCALLTYPE IAddinObject4::*)(BSTR*);
using StringPutter = HRESULT (STDMETHODCALLTYPE IAddinObject4::*)(BSTR);

class DescriptorTest : public testing::Test {
 protected:
  void SetUp() override { descriptor_ = NewDescriptor(); }

  // The object's IAddinObject part; its table goes on to the extensions'
  // members, so it is called as the last of them, IAddinObject4.
  static CComPtr<IAddinObject4> NewDescriptor() {
    CComObject<CVelmoraObj>* object = nullptr;
    EXPECT_HR(S_OK, CComObject<CVelmoraObj>::CreateInstance(&object));
    CComPtr<IUnknown> keep(static_cast<IVelmoraObj*>(object));
    CComPtr<IAddinObject> addin;
    EXPECT_HR(S_OK, QueryTo(keep, addin));
    return CComPtr<IAddinObject4>(static_cast<IAddinObject4*>(addin.p));
  }

  // The string a getter answers, or the HRESULT as text when it fails.
  static std::u16string Get(IAddinObject* source, HRESULT (STDMETHODCALLTYPE IAddinObject::*getter)(BSTR*)) {
    CComBSTR value;
    const HRESULT hr = (source->*getter)(value.Receive());
    if (FAILED(hr)) return u"failed";
    std::u16string text;
    for (UINT i = 0; i < value.Length(); ++i) text += static_cast<char16_t>(value.m_str[i]);
    return text;
  }
  std::u16string Get(StringGetter getter) {
    CComBSTR value;
    const HRESULT hr = (descriptor_.p->*getter)(value.Receive());
    if (FAILED(hr)) return u"failed";
    std::u16string text;
    for (UINT i = 0; i < value.Length(); ++i) text += static_cast<char16_t>(value.m_str[i]);
    return text;
  }

  CComPtr<IAddinObject4> descriptor_;
};

struct StringProperty {
  const char* name;
  StringGetter get;
  StringPutter put;
  bool strict;  // an empty input is refused
};

const StringProperty kStringProperties[] = {
    {"Name", &IAddinObject4::get_Name, &IAddinObject4::put_Name, true},
    {"Reserved", &IAddinObject4::get_Reserved, &IAddinObject4::put_Reserved, true},
    {"DisplayName", &IAddinObject4::get_DisplayName, &IAddinObject4::put_DisplayName, true},
    {"Description", &IAddinObject4::get_Description, &IAddinObject4::put_Description, true},
    {"ControlProgID", &IAddinObject4::get_ControlProgID, &IAddinObject4::put_ControlProgID, false},
    {"Version", &IAddinObject4::get_Version, &IAddinObject4::put_Version, false},
    {"Conflicts", &IAddinObject4::get_Conflicts, &IAddinObject4::put_Conflicts, false},
    {"InitScript", &IAddinObject4::get_InitScript, &IAddinObject4::put_InitScript, false},
    {"ExtText1", &IAddinObject4::get_ExtText1, &IAddinObject4::put_ExtText1, false},
    {"ExtText2", &IAddinObject4::get_ExtText2, &IAddinObject4::put_ExtText2, false},
    {"ExtText3", &IAddinObject4::get_ExtText3, &IAddinObject4::put_ExtText3, false},
};

TEST_F(DescriptorTest, EachStringKeepsWhatIsPutAndRefusesAsItsPatternSays) {
  for (const StringProperty& property : kStringProperties) {
    SCOPED_TRACE(property.name);
    IAddinObject4* d = descriptor_;
    // Fresh: empty, refused, and the output left alone.
    BSTR untouched = reinterpret_cast<BSTR>(1);
    EXPECT_HR(E_FAIL, (d->*property.get)(&untouched));
    EXPECT_EQ(reinterpret_cast<BSTR>(1), untouched);
    EXPECT_HR(E_INVALIDARG, (d->*property.get)(nullptr));

    CComBSTR value(OLESTR("first"));
    ASSERT_HR(S_OK, (d->*property.put)(value));
    EXPECT_EQ(u"first", Get(property.get));

    // Empty in both forms: a strict put refuses and keeps, a plain put empties.
    CComBSTR empty(OLESTR(""));
    for (BSTR input : {static_cast<BSTR>(nullptr), empty.m_str}) {
      ASSERT_HR(S_OK, (d->*property.put)(value));
      EXPECT_HR(property.strict ? E_INVALIDARG : S_OK, (d->*property.put)(input));
      EXPECT_EQ(property.strict ? u"first" : u"failed", Get(property.get));
    }
  }
}

TEST_F(DescriptorTest, APutCopiesTheCallersString) {
  CComBSTR name(OLESTR("A"));
  ASSERT_HR(S_OK, descriptor_->put_Name(name));
  name.m_str[0] = 'B';
  EXPECT_EQ(u"A", Get(&IAddinObject4::get_Name));
  // Each get hands out a new copy.
  CComBSTR first, second;
  ASSERT_HR(S_OK, descriptor_->get_Name(first.Receive()));
  ASSERT_HR(S_OK, descriptor_->get_Name(second.Receive()));
  EXPECT_NE(first.m_str, second.m_str);
}

TEST_F(DescriptorTest, PuttingTheStringTheFieldHoldsChangesNothing) {
  CComBSTR version(OLESTR("2.5"));
  ASSERT_HR(S_OK, descriptor_->put_Version(version));
  // The host may hand back a string it read from here: a field whose own
  // string came back must not free it before copying.
  CComBSTR held;
  ASSERT_HR(S_OK, descriptor_->get_Version(held.Receive()));
  ASSERT_HR(S_OK, descriptor_->put_Version(held));
  EXPECT_EQ(u"2.5", Get(&IAddinObject4::get_Version));
}

TEST_F(DescriptorTest, NumbersStartDefinedAndKeepWhatIsPut) {
  struct NumberProperty {
    const char* name;
    HRESULT (STDMETHODCALLTYPE IAddinObject4::*get)(LONG*);
    HRESULT (STDMETHODCALLTYPE IAddinObject4::*put)(LONG);
    LONG initial;
  };
  const NumberProperty properties[] = {
      {"Status", &IAddinObject4::get_Status, &IAddinObject4::put_Status, 0},
      {"UIOrder", &IAddinObject4::get_UIOrder, &IAddinObject4::put_UIOrder, 0},
      {"ExtNumber", &IAddinObject4::get_ExtNumber, &IAddinObject4::put_ExtNumber, -1},
  };
  for (const NumberProperty& property : properties) {
    SCOPED_TRACE(property.name);
    IAddinObject4* d = descriptor_;
    LONG value = 12345;
    ASSERT_HR(S_OK, (d->*property.get)(&value));
    EXPECT_EQ(property.initial, value);
    EXPECT_HR(E_INVALIDARG, (d->*property.get)(nullptr));
    for (LONG put : {LONG(7), LONG(-2147483647 - 1), LONG(2147483647)}) {
      ASSERT_HR(S_OK, (d->*property.put)(put));
      ASSERT_HR(S_OK, (d->*property.get)(&value));
      EXPECT_EQ(put, value);
    }
  }
}

TEST_F(DescriptorTest, AlternativeNameIsTheName) {
  EXPECT_EQ(u"failed", Get(&IAddinObject4::get_ExtAltName));
  EXPECT_HR(E_INVALIDARG, descriptor_->get_ExtAltName(nullptr));
  ASSERT_HR(S_OK, descriptor_->put_Name(CComBSTR(OLESTR("A"))));
  EXPECT_EQ(u"A", Get(&IAddinObject4::get_ExtAltName));
}

TEST_F(DescriptorTest, ExtensionVersionIsAlwaysOnePointZero) {
  EXPECT_EQ(u"1.0", Get(&IAddinObject4::get_ExtVersion));
  EXPECT_HR(E_INVALIDARG, descriptor_->get_ExtVersion(nullptr));
  // Version is a field of its own.
  ASSERT_HR(S_OK, descriptor_->put_Version(CComBSTR(OLESTR("9.9"))));
  EXPECT_EQ(u"1.0", Get(&IAddinObject4::get_ExtVersion));
  EXPECT_HR(S_OK, descriptor_->ExtCall());
}

SAFEARRAY* NewList(LONG first, LONG second) {
  SAFEARRAY* list = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  LONG values[] = {first, second};
  for (LONG i = 0; i < 2; ++i) {
    VARIANT cell;
    VariantInit(&cell);
    cell.vt = VT_I4;
    cell.lVal = values[i];
    EXPECT_HR(S_OK, SafeArrayPutElement(list, &i, &cell));
  }
  return list;
}

LONG CellOf(SAFEARRAY* list, LONG index) {
  VARIANT cell;
  VariantInit(&cell);
  EXPECT_HR(S_OK, SafeArrayGetElement(list, &index, &cell));
  return cell.lVal;
}

TEST_F(DescriptorTest, ListsAreCopiedInAndOut) {
  using ListGetter = HRESULT (STDMETHODCALLTYPE IAddinObject4::*)(SAFEARRAY**);
  using ListPutter = HRESULT (STDMETHODCALLTYPE IAddinObject4::*)(SAFEARRAY*);
  const struct {
    const char* name;
    ListGetter get;
    ListPutter put;
  } lists[] = {
      {"ExtList1", &IAddinObject4::get_ExtList1, &IAddinObject4::put_ExtList1},
      {"ExtList2", &IAddinObject4::get_ExtList2, &IAddinObject4::put_ExtList2},
  };
  for (const auto& property : lists) {
    SCOPED_TRACE(property.name);
    IAddinObject4* d = descriptor_;
    SAFEARRAY* out = reinterpret_cast<SAFEARRAY*>(1);
    ASSERT_HR(S_OK, (d->*property.get)(&out));
    EXPECT_EQ(nullptr, out);
    EXPECT_HR(E_POINTER, (d->*property.get)(nullptr));

    SAFEARRAY* mine = NewList(1, 2);
    ASSERT_HR(S_OK, (d->*property.put)(mine));
    // The caller's array stays the caller's, and changes to it stay there.
    LONG index = 0;
    VARIANT changed;
    VariantInit(&changed);
    changed.vt = VT_I4;
    changed.lVal = 99;
    ASSERT_HR(S_OK, SafeArrayPutElement(mine, &index, &changed));
    ASSERT_HR(S_OK, (d->*property.get)(&out));
    ASSERT_NE(nullptr, out);
    EXPECT_NE(mine, out);
    EXPECT_EQ(1, CellOf(out, 0));
    EXPECT_EQ(2, CellOf(out, 1));
    ASSERT_HR(S_OK, SafeArrayDestroy(out));
    ASSERT_HR(S_OK, SafeArrayDestroy(mine));

    ASSERT_HR(S_OK, (d->*property.put)(nullptr));
    ASSERT_HR(S_OK, (d->*property.get)(&out));
    EXPECT_EQ(nullptr, out);
  }
}

#ifndef _WIN32
// A list that cannot be copied out fails the get, and the caller's slot is
// null afterwards rather than what it held: COM's rule for a failed call.
TEST_F(DescriptorTest, AListThatCannotBeCopiedOutLeavesNoArray) {
  SAFEARRAY* mine = NewList(1, 2);
  ASSERT_HR(S_OK, descriptor_->put_ExtList1(mine));
  ASSERT_HR(S_OK, SafeArrayDestroy(mine));
  SAFEARRAY* out = reinterpret_cast<SAFEARRAY*>(1);
  platform_testing::StartCountingAllocations(0);
  const HRESULT hr = descriptor_->get_ExtList1(&out);
  (void)platform_testing::StopCountingAllocations();  // only the first allocation was to fail
  EXPECT_HR(E_OUTOFMEMORY, hr);
  EXPECT_EQ(nullptr, out);
}
#endif

// A descriptor whose getters answer as the test says, and which records the
// order in which they are read.
class CScriptedSource : public CComObjectRootEx<CComSingleThreadModel>, public IAddinObjectImpl<CScriptedSource> {
 public:
  static const CInterfaceEntry<CScriptedSource>* GetInterfaceTable(size_t* count) {
    static const CInterfaceEntry<CScriptedSource> kInterfaces[] = {
        InterfaceEntry<CScriptedSource, IAddinObject, IAddinObjectImpl<CScriptedSource>>()};
    *count = 1;
    return kInterfaces;
  }

  STDMETHOD(get_Name)(BSTR* p) override { return Answer("Name", OLESTR("Source"), S_OK, p); }
  STDMETHOD(get_DisplayName)(BSTR* p) override { return Answer("DisplayName", OLESTR("Shown"), S_OK, p); }
  // Writes nothing and fails, as this object's own getters do when empty.
  STDMETHOD(get_Reserved)(BSTR* p) override { return Answer("Reserved", nullptr, E_FAIL, p); }
  // Writes an empty string and succeeds: stored, although a put would refuse it.
  STDMETHOD(get_Version)(BSTR* p) override { return Answer("Version", OLESTR(""), S_OK, p); }
  STDMETHOD(get_Status)(LONG* p) override {
    order.push_back("Status");
    *p = 4;
    return S_OK;
  }
  STDMETHOD(get_Conflicts)(BSTR* p) override { return Answer("Conflicts", OLESTR("none"), S_OK, p); }
  // Writes a value yet reports a failure: the answer is not looked at.
  STDMETHOD(get_InitScript)(BSTR* p) override { return Answer("InitScript", OLESTR("run()"), E_UNEXPECTED, p); }
  STDMETHOD(get_Description)(BSTR* p) override {
    order.push_back("Description");
    // A null string written with success: the field becomes empty.
    *p = nullptr;
    return S_OK;
  }
  STDMETHOD(get_ControlProgID)(BSTR* p) override { return Answer("ControlProgID", nullptr, E_FAIL, p); }
  STDMETHOD(get_UIOrder)(LONG* p) override {
    order.push_back("UIOrder");
    return E_FAIL;  // nothing written
  }
  STDMETHOD(get_ExtText1)(BSTR* p) override { return Answer("ExtText1", OLESTR("never"), S_OK, p); }

  std::vector<std::string> order;

 private:
  HRESULT Answer(const char* name, const OLECHAR* value, HRESULT hr, BSTR* p) {
    order.push_back(name);
    if (value) *p = SysAllocString(value);
    return hr;
  }
};

TEST_F(DescriptorTest, CopyFromObjStoresWhateverTheSourceWrites) {
  for (auto put : {&IAddinObject4::put_Name, &IAddinObject4::put_DisplayName, &IAddinObject4::put_Reserved,
                   &IAddinObject4::put_Version, &IAddinObject4::put_Conflicts, &IAddinObject4::put_InitScript,
                   &IAddinObject4::put_Description, &IAddinObject4::put_ControlProgID}) {
    ASSERT_HR(S_OK, (descriptor_.p->*put)(CComBSTR(OLESTR("mine"))));
  }
  ASSERT_HR(S_OK, descriptor_->put_UIOrder(3));
  ASSERT_HR(S_OK, descriptor_->put_ExtText1(CComBSTR(OLESTR("ext"))));

  CComObject<CScriptedSource>* source = nullptr;
  ASSERT_HR(S_OK, CComObject<CScriptedSource>::CreateInstance(&source));
  CComPtr<IUnknown> keep(static_cast<IAddinObject*>(source));
  ASSERT_HR(S_OK, descriptor_->CopyFromObj(source));

  const std::vector<std::string> expectedOrder = {"Name",      "DisplayName", "Reserved",    "Version",
                                                  "Status",    "Conflicts",   "InitScript",  "Description",
                                                  "ControlProgID", "UIOrder"};
  EXPECT_EQ(expectedOrder, source->order);
  EXPECT_EQ(u"Source", Get(&IAddinObject4::get_Name));
  EXPECT_EQ(u"Shown", Get(&IAddinObject4::get_DisplayName));
  EXPECT_EQ(u"mine", Get(&IAddinObject4::get_Reserved));
  EXPECT_EQ(u"failed", Get(&IAddinObject4::get_Version));  // now empty
  EXPECT_EQ(u"none", Get(&IAddinObject4::get_Conflicts));
  EXPECT_EQ(u"run()", Get(&IAddinObject4::get_InitScript));
  EXPECT_EQ(u"failed", Get(&IAddinObject4::get_Description));
  EXPECT_EQ(u"mine", Get(&IAddinObject4::get_ControlProgID));
  LONG number = 0;
  ASSERT_HR(S_OK, descriptor_->get_Status(&number));
  EXPECT_EQ(4, number);
  ASSERT_HR(S_OK, descriptor_->get_UIOrder(&number));
  EXPECT_EQ(3, number);
  // Extensions are not copied.
  EXPECT_EQ(u"ext", Get(&IAddinObject4::get_ExtText1));
}

// A source that frees its [out] argument before writing, as careless hosts
// do: what it frees must be its caller's empty slot, never the field's own
// string, or the field would be freed twice. It keeps what each slot held
// when the call came, so that a slot handed over full shows on every build
// (a freed string is not always reused at once, nor always seen freed).
class CFreeingSource : public CComObjectRootEx<CComSingleThreadModel>, public IAddinObjectImpl<CFreeingSource> {
 public:
  static const CInterfaceEntry<CFreeingSource>* GetInterfaceTable(size_t* count) {
    static const CInterfaceEntry<CFreeingSource> kInterfaces[] = {
        InterfaceEntry<CFreeingSource, IAddinObject, IAddinObjectImpl<CFreeingSource>>()};
    *count = 1;
    return kInterfaces;
  }

  STDMETHOD(get_Name)(BSTR* p) override { return Replace("Name", OLESTR("freed-first"), p); }
  STDMETHOD(get_Description)(BSTR* p) override { return Replace("Description", OLESTR("also"), p); }

  // "Name: <held text>" for each slot that was not empty on entry.
  std::vector<std::string> fullOnEntry;
  std::vector<std::string> called;

 private:
  HRESULT Replace(const char* member, const OLECHAR* value, BSTR* p) {
    called.push_back(member);
    if (*p) {
      std::string held;
      for (UINT i = 0; i < SysStringLen(*p); ++i) held += static_cast<char>((*p)[i]);
      fullOnEntry.push_back(std::string(member) + ": " + held);
    }
    SysFreeString(*p);
    *p = SysAllocString(value);
    return S_OK;
  }
};

TEST_F(DescriptorTest, CopyFromASourceThatFreesItsOutputFirstFreesNothingOfOurs) {
  ASSERT_HR(S_OK, descriptor_->put_Name(CComBSTR(OLESTR("mine"))));
  ASSERT_HR(S_OK, descriptor_->put_Description(CComBSTR(OLESTR("mine too"))));
  ASSERT_HR(S_OK, descriptor_->put_Version(CComBSTR(OLESTR("2.0"))));
  CComObject<CFreeingSource>* source = nullptr;
  ASSERT_HR(S_OK, CComObject<CFreeingSource>::CreateInstance(&source));
  CComPtr<IUnknown> keep(static_cast<IAddinObject*>(source));
  ASSERT_HR(S_OK, descriptor_->CopyFromObj(source));
  EXPECT_EQ((std::vector<std::string>{"Name", "Description"}), source->called);
  EXPECT_EQ(std::vector<std::string>{}, source->fullOnEntry) << "the source was handed a slot that held a string";
  EXPECT_EQ(u"freed-first", Get(&IAddinObject4::get_Name));
  EXPECT_EQ(u"also", Get(&IAddinObject4::get_Description));
  // The source's own empty Version refuses (E_FAIL, nothing written): kept.
  EXPECT_EQ(u"2.0", Get(&IAddinObject4::get_Version));
}

TEST_F(DescriptorTest, CopyFromAnEmptyDescriptorKeepsThisOnesValues) {
  ASSERT_HR(S_OK, descriptor_->put_Description(CComBSTR(OLESTR("kept"))));
  ASSERT_HR(S_OK, descriptor_->put_Status(5));
  CComPtr<IAddinObject4> empty = NewDescriptor();
  ASSERT_HR(S_OK, descriptor_->CopyFromObj(empty));
  EXPECT_EQ(u"kept", Get(&IAddinObject4::get_Description));
  LONG status = -1;
  ASSERT_HR(S_OK, descriptor_->get_Status(&status));
  EXPECT_EQ(0, status);  // a number is always answered
  EXPECT_HR(E_INVALIDARG, descriptor_->CopyFromObj(nullptr));
}

TEST_F(DescriptorTest, CopyFromItselfKeepsEveryValue) {
  ASSERT_HR(S_OK, descriptor_->put_Name(CComBSTR(OLESTR("Self"))));
  ASSERT_HR(S_OK, descriptor_->CopyFromObj(descriptor_));
  EXPECT_EQ(u"Self", Get(&IAddinObject4::get_Name));
  EXPECT_EQ(u"failed", Get(&IAddinObject4::get_Description));
}

}  // namespace
