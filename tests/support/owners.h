// Small owners for the tests, so that every BSTR, VARIANT and SAFEARRAY a
// test makes is released on every path (the Linux run checks for leaks).
// They hold the platform's own types and nothing of the add-in, so that the
// platform suite can use them as well as the add-in's tests.
#ifndef VELMORA_TESTS_SUPPORT_OWNERS_H
#define VELMORA_TESTS_SUPPORT_OWNERS_H

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstddef>

namespace velmora_test {

class Bstr {
 public:
  explicit Bstr(BSTR value = nullptr) : value_(value) {}
  explicit Bstr(const OLECHAR* text) : value_(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;

  BSTR get() const { return value_; }
  BSTR* out() { return &value_; }

 private:
  BSTR value_;
};

class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  VARIANT* get() { return &value_; }
  VARIANT* operator->() { return &value_; }
  const VARIANT* operator->() const { return &value_; }
  const VARIANT& operator*() const { return value_; }

 private:
  VARIANT value_;
};

// Movable, so that a helper can make an array and hand it over.
class SafeArray {
 public:
  explicit SafeArray(SAFEARRAY* value = nullptr) : value_(value) {}
  ~SafeArray() { reset(); }
  SafeArray(const SafeArray&) = delete;
  SafeArray& operator=(const SafeArray&) = delete;
  SafeArray(SafeArray&& other) noexcept : value_(other.release()) {}
  SafeArray& operator=(SafeArray&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  SAFEARRAY* get() const { return value_; }
  SAFEARRAY** out() { return &value_; }
  SAFEARRAY* operator->() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

  // Gives the array up without destroying it.
  SAFEARRAY* release() {
    SAFEARRAY* value = value_;
    value_ = nullptr;
    return value;
  }
  // Destroys the array held, then holds value.
  void reset(SAFEARRAY* value = nullptr) {
    // The destruction's result is a test's own concern where it matters;
    // here the owner only makes sure nothing stays allocated.
    if (value_) (void)SafeArrayDestroy(value_);
    value_ = value;
  }

 private:
  SAFEARRAY* value_;
};

}  // namespace velmora_test

#endif  // VELMORA_TESTS_SUPPORT_OWNERS_H
