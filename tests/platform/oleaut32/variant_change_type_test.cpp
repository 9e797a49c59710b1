// VariantChangeType as a table: (input, target type, flags) -> (HRESULT, value).
// Integer targets round half to even (0.5 -> 0, 1.5 -> 2, 2.5 -> 2) and
// report DISP_E_OVERFLOW outside their range, except between a signed and
// an unsigned type of one size, which keep the bits; text parses with white
// space around it, signs, '$', parentheses, thousands separators, a decimal
// point, an exponent, or as an &H/&O literal; anything else is a type
// mismatch.
// Cases the documentation leaves open (text forms, VARIANT_TRUE into an
// unsigned type, conversions to VT_EMPTY and VT_NULL) expect what the
// platform does.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <limits>
#include <ostream>
#include <string>

#include "tests/platform/support/platform_test.h"
#include "tests/support/known_deviation.h"
#include "tests/support/hresult.h"

namespace platform_test {
namespace {

// A VARIANT value described plainly, so that the tables hold no resources.
struct Value {
  // Selects which of the other members Fill reads and which union member ExpectValue checks.
  VARTYPE vt;
  LONGLONG integer;  // integer types, BOOL, ERROR, CY (the scaled int64)
  double real;       // R4, R8, DATE
  // Used only for VT_BSTR; Fill copies it into a new BSTR, so the tables hold plain literals.
  const OLECHAR* text;
};

// Each maker fills only the members its type uses and zeros the rest. Bool stores VARIANT_TRUE
// (-1) or VARIANT_FALSE (0) in integer, so Bool(true) later compares as -1.
Value Int(VARTYPE vt, LONGLONG v) { return {vt, v, 0, nullptr}; }
Value Real(VARTYPE vt, double v) { return {vt, 0, v, nullptr}; }
Value Text(const OLECHAR* t) { return {VT_BSTR, 0, 0, t}; }
Value Bool(bool b) { return {VT_BOOL, b ? VARIANT_TRUE : VARIANT_FALSE, 0, nullptr}; }
// For types that carry no value, such as VT_EMPTY, VT_NULL or the undefined type 15.
Value Of(VARTYPE vt) { return {vt, 0, 0, nullptr}; }

// Writes value into v by its vt, narrowing integer with static_cast, so Int(VT_UI8, -1) stores all
// ones and Int(VT_UI4, 0x80000000LL) stores the top bit alone.
void Fill(const Value& value, VARIANT* v) {
  // Starts from an empty VARIANT, so types with no case below carry only their vt.
  VariantInit(v);
  v->vt = value.vt;
  switch (value.vt) {
    case VT_I1: v->cVal = static_cast<CHAR>(value.integer); break;
    case VT_UI1: v->bVal = static_cast<BYTE>(value.integer); break;
    case VT_I2: v->iVal = static_cast<SHORT>(value.integer); break;
    case VT_UI2: v->uiVal = static_cast<USHORT>(value.integer); break;
    case VT_I4: v->lVal = static_cast<LONG>(value.integer); break;
    case VT_UI4: v->ulVal = static_cast<ULONG>(value.integer); break;
    case VT_INT: v->intVal = static_cast<INT>(value.integer); break;
    case VT_UINT: v->uintVal = static_cast<UINT>(value.integer); break;
    case VT_I8: v->llVal = value.integer; break;
    case VT_UI8: v->ullVal = static_cast<ULONGLONG>(value.integer); break;
    case VT_BOOL: v->boolVal = static_cast<VARIANT_BOOL>(value.integer); break;
    case VT_ERROR: v->scode = static_cast<SCODE>(value.integer); break;
    // The raw scaled value in ten-thousandths: 25000 is 2.5 and 15000 is 1.5.
    case VT_CY: v->cyVal.int64 = value.integer; break;
    case VT_R4: v->fltVal = static_cast<FLOAT>(value.real); break;
    case VT_R8: v->dblVal = value.real; break;
    case VT_DATE: v->date = value.real; break;
    // A fresh copy of the literal, so the conversion can read it like any BSTR the caller owns.
    case VT_BSTR: v->bstrVal = SysAllocString(value.text); break;
    default: break;
  }
}

// The value of `v` in the terms of `expected`, for comparison.
void ExpectValue(const Value& expected, VARIANT* v) {
  // A wrong type stops the checks, because the union member read below would be meaningless.
  ASSERT_EQ(v->vt, expected.vt);
  switch (expected.vt) {
    // cVal is CHAR, and the signedness of char depends on the compiler. The cast makes a stored
    // 200 read as -56, which is what UI1ToI1KeepsItsBits expects.
    case VT_I1: EXPECT_EQ(static_cast<signed char>(v->cVal), expected.integer); break;
    case VT_UI1: EXPECT_EQ(v->bVal, expected.integer); break;
    case VT_I2: EXPECT_EQ(v->iVal, expected.integer); break;
    case VT_UI2: EXPECT_EQ(v->uiVal, expected.integer); break;
    case VT_I4: EXPECT_EQ(v->lVal, expected.integer); break;
    // The expected integer is cast to the member's type, so 0xFFFFFFFF and -1 both stand for the
    // all-ones value.
    case VT_UI4: EXPECT_EQ(v->ulVal, static_cast<ULONG>(expected.integer)); break;
    case VT_INT: EXPECT_EQ(v->intVal, expected.integer); break;
    case VT_UINT: EXPECT_EQ(v->uintVal, static_cast<UINT>(expected.integer)); break;
    case VT_I8: EXPECT_EQ(v->llVal, expected.integer); break;
    // After this cast, Int(VT_UI8, -1) stands for 18446744073709551615.
    case VT_UI8: EXPECT_EQ(v->ullVal, static_cast<ULONGLONG>(expected.integer)); break;
    case VT_BOOL: EXPECT_EQ(v->boolVal, expected.integer); break;
    case VT_CY: EXPECT_EQ(v->cyVal.int64, expected.integer); break;
    case VT_R4: EXPECT_EQ(v->fltVal, static_cast<FLOAT>(expected.real)); break;
    case VT_R8: EXPECT_EQ(v->dblVal, expected.real); break;
    case VT_DATE: EXPECT_EQ(v->date, expected.real); break;
    // Only integers fit this check: scale 0, the sign taken from the expected value, and the
    // magnitude in Lo64 with Hi32 zero. For example, -5 reads as DECIMAL_NEG with 5.
    case VT_DECIMAL:
      EXPECT_EQ(v->decVal.scale, 0);
      EXPECT_EQ(v->decVal.sign, expected.integer < 0 ? DECIMAL_NEG : 0);
      EXPECT_EQ(v->decVal.Hi32, 0u);
      EXPECT_EQ(v->decVal.Lo64, static_cast<ULONGLONG>(expected.integer < 0 ? -expected.integer : expected.integer));
      break;
    case VT_BSTR:
      // ASSERT_NE returns before wcscmp could read a null BSTR.
      ASSERT_NE(v->bstrVal, nullptr);
      EXPECT_EQ(wcscmp(v->bstrVal, expected.text), 0) << Narrow(v->bstrVal);
      break;
    // VT_EMPTY and VT_NULL are checked by their vt alone.
    default: break;
  }
}

// One table row holds the input, the target type, the expected HRESULT and value, and optional
// flags and a known deviation. Rows that expect a failure leave expected as {}.
struct ChangeCase {
  const char* name;
  Value input;
  VARTYPE target;
  HRESULT hr;
  Value expected;  // read only when hr is S_OK
  // Passed to VariantChangeType as its flags, such as VARIANT_ALPHABOOL. A row that sets a
  // deviation writes 0 here to reach the later members.
  USHORT flags = 0;
  // Set where Wine is known to answer otherwise: why, and its HRESULT.
  const char* wine_deviation = nullptr;
  // The HRESULT accepted in place of hr when the deviation applies.
  HRESULT wine_hr = S_OK;
};

// A 64-bit value that does not fit a UI2 overflows, as the documentation says.
constexpr const char* kWineTruncatesToUI2 = "Wine 8 truncates I8 and UI8 values to UI2 without a range check";

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class VariantChangeTypeTable : public testing::TestWithParam<ChangeCase> {};

// Builds the source from the row, converts it into a fresh Variant, and then checks the HRESULT,
// the value, and that the source is untouched.
TEST_P(VariantChangeTypeTable, Converts) {
  const ChangeCase& c = GetParam();
  Variant source;
  Fill(c.input, source.get());
  Variant result;
  const HRESULT hr = VariantChangeType(result.get(), source.get(), c.flags, c.target);
  // A row with a known deviation must first pass HrAsDocumented, given both the documented HRESULT
  // and the deviating one.
  if (c.wine_deviation) {
    ASSERT_TRUE(HrAsDocumented(hr, c.hr, c.wine_hr, c.wine_deviation));
    // In that case the value checks below would not hold, so the row ends after the HRESULT check.
    if (RunningUnderWine()) return;
  }
  ASSERT_HR(c.hr, hr);
  if (c.hr == S_OK) {
    ExpectValue(c.expected, result.get());
  } else {
    // A failed conversion must leave the result empty rather than partly written.
    EXPECT_EQ(result->vt, VT_EMPTY);
  }
  EXPECT_EQ(source->vt, c.input.vt);  // the source is left alone
}

// gtest appends this name to each test's name, so every row needs a unique name made only of
// letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; }

// Conversions into VT_I4. Rounding examples: 2147483647.5 rounds to the even 2147483648 and
// overflows, while -2147483648.5 rounds to the even -2147483648 and fits. CY 25000 is 2.5 and
// gives 2; 35000 is 3.5 and gives 4. VARIANT_TRUE gives -1.
const ChangeCase kToI4[] = {
    {"Empty", Of(VT_EMPTY), VT_I4, S_OK, Int(VT_I4, 0)},
    {"Null", Of(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"I1", Int(VT_I1, -128), VT_I4, S_OK, Int(VT_I4, -128)},
    {"UI1", Int(VT_UI1, 255), VT_I4, S_OK, Int(VT_I4, 255)},
    {"I2", Int(VT_I2, -32768), VT_I4, S_OK, Int(VT_I4, -32768)},
    {"UI2", Int(VT_UI2, 65535), VT_I4, S_OK, Int(VT_I4, 65535)},
    {"I4Min", Int(VT_I4, INT32_MIN), VT_I4, S_OK, Int(VT_I4, INT32_MIN)},
    {"UI4Max", Int(VT_UI4, INT32_MAX), VT_I4, S_OK, Int(VT_I4, INT32_MAX)},
    // Between a signed and an unsigned type of one size the platform keeps
    // the bits: the shipped DLL meets this on Windows.
    {"UI4KeepsItsBits", Int(VT_UI4, 0x80000000LL), VT_I4, S_OK, Int(VT_I4, INT32_MIN)},
    {"I8InRange", Int(VT_I8, -2147483648LL), VT_I4, S_OK, Int(VT_I4, INT32_MIN)},
    {"I8Overflow", Int(VT_I8, 2147483648LL), VT_I4, DISP_E_OVERFLOW, {}},
    {"I8Underflow", Int(VT_I8, -2147483649LL), VT_I4, DISP_E_OVERFLOW, {}},
    {"UI8InRange", Int(VT_UI8, 12345), VT_I4, S_OK, Int(VT_I4, 12345)},
    {"UI8Max", Int(VT_UI8, -1), VT_I4, DISP_E_OVERFLOW, {}},
    {"INT", Int(VT_INT, -7), VT_I4, S_OK, Int(VT_I4, -7)},
    {"UINTKeepsItsBits", Int(VT_UINT, 0xFFFFFFFFLL), VT_I4, S_OK, Int(VT_I4, -1)},
    {"R8HalfToEvenZero", Real(VT_R8, 0.5), VT_I4, S_OK, Int(VT_I4, 0)},
    {"R8HalfToEvenUp", Real(VT_R8, 1.5), VT_I4, S_OK, Int(VT_I4, 2)},
    {"R8HalfToEvenDown", Real(VT_R8, 2.5), VT_I4, S_OK, Int(VT_I4, 2)},
    {"R8NegativeHalfToEvenZero", Real(VT_R8, -0.5), VT_I4, S_OK, Int(VT_I4, 0)},
    {"R8NegativeHalfToEvenUp", Real(VT_R8, -1.5), VT_I4, S_OK, Int(VT_I4, -2)},
    {"R8NegativeHalfToEvenDown", Real(VT_R8, -2.5), VT_I4, S_OK, Int(VT_I4, -2)},
    {"R8BelowHalf", Real(VT_R8, 2.4999), VT_I4, S_OK, Int(VT_I4, 2)},
    {"R8AboveHalf", Real(VT_R8, 2.5001), VT_I4, S_OK, Int(VT_I4, 3)},
    {"R8LargestThatFits", Real(VT_R8, 2147483647.4), VT_I4, S_OK, Int(VT_I4, INT32_MAX)},
    {"R8RoundsPastMax", Real(VT_R8, 2147483647.5), VT_I4, DISP_E_OVERFLOW, {}},
    {"R8RoundsToMin", Real(VT_R8, -2147483648.5), VT_I4, S_OK, Int(VT_I4, INT32_MIN)},
    {"R8RoundsPastMin", Real(VT_R8, -2147483648.6), VT_I4, DISP_E_OVERFLOW, {}},
    {"R8Huge", Real(VT_R8, 1e300), VT_I4, DISP_E_OVERFLOW, {}},
    {"R8Infinity", Real(VT_R8, std::numeric_limits<double>::infinity()), VT_I4, DISP_E_OVERFLOW, {}},
    {"R4HalfToEven", Real(VT_R4, 3.5), VT_I4, S_OK, Int(VT_I4, 4)},
    {"R4NegativeHalfToEven", Real(VT_R4, -4.5), VT_I4, S_OK, Int(VT_I4, -4)},
    {"R4Overflow", Real(VT_R4, 3e9), VT_I4, DISP_E_OVERFLOW, {}},
    {"DateRounds", Real(VT_DATE, 2.5), VT_I4, S_OK, Int(VT_I4, 2)},
    {"CurrencyHalfToEven", Int(VT_CY, 25000), VT_I4, S_OK, Int(VT_I4, 2)},
    {"CurrencyHalfUp", Int(VT_CY, 35000), VT_I4, S_OK, Int(VT_I4, 4)},
    {"BoolTrue", Bool(true), VT_I4, S_OK, Int(VT_I4, -1)},
    {"BoolFalse", Bool(false), VT_I4, S_OK, Int(VT_I4, 0)},
    {"Error", Int(VT_ERROR, 5), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"Text", Text(OLESTR("42")), VT_I4, S_OK, Int(VT_I4, 42)},
    {"TextWithBlanksAndSign", Text(OLESTR("  -17  ")), VT_I4, S_OK, Int(VT_I4, -17)},
    {"TextPlusSign", Text(OLESTR("+8")), VT_I4, S_OK, Int(VT_I4, 8)},
    {"TextHalfToEvenDown", Text(OLESTR("2.5")), VT_I4, S_OK, Int(VT_I4, 2)},
    {"TextHalfToEvenUp", Text(OLESTR("3.5")), VT_I4, S_OK, Int(VT_I4, 4)},
    {"TextNegativeHalf", Text(OLESTR("-2.5")), VT_I4, S_OK, Int(VT_I4, -2)},
    {"TextFraction", Text(OLESTR("7.25")), VT_I4, S_OK, Int(VT_I4, 7)},
    {"TextExponent", Text(OLESTR("1e3")), VT_I4, S_OK, Int(VT_I4, 1000)},
    {"TextMax", Text(OLESTR("2147483647")), VT_I4, S_OK, Int(VT_I4, INT32_MAX)},
    {"TextOverflow", Text(OLESTR("2147483648")), VT_I4, DISP_E_OVERFLOW, {}},
    {"TextUnderflow", Text(OLESTR("-2147483649")), VT_I4, DISP_E_OVERFLOW, {}},
    {"TextHugeOverflow", Text(OLESTR("123456789012345678901234567890")), VT_I4, DISP_E_OVERFLOW, {}},
    {"TextBeyondTheLargestDouble", Text(OLESTR("1e309")), VT_R8, DISP_E_OVERFLOW, {}},
    {"TextGarbage", Text(OLESTR("abc")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextTrailingGarbage", Text(OLESTR("12abc")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextTwoNumbers", Text(OLESTR("1 2")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextEmpty", Text(OLESTR("")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextBlank", Text(OLESTR("   ")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextSignOnly", Text(OLESTR("-")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextTabs", Text(OLESTR("\t7\t")), VT_I4, S_OK, Int(VT_I4, 7)},
    {"TextBlanksAfterSign", Text(OLESTR(" +  5")), VT_I4, S_OK, Int(VT_I4, 5)},
    {"TextTrailingMinus", Text(OLESTR("5-")), VT_I4, S_OK, Int(VT_I4, -5)},
    {"TextParentheses", Text(OLESTR("(5)")), VT_I4, S_OK, Int(VT_I4, -5)},
    {"TextThousands", Text(OLESTR("1,000")), VT_I4, S_OK, Int(VT_I4, 1000)},
    {"TextTrailingPoint", Text(OLESTR("5.")), VT_I4, S_OK, Int(VT_I4, 5)},
    {"TextLeadingPoint", Text(OLESTR(".5")), VT_I4, S_OK, Int(VT_I4, 0)},
    {"TextFractionalExponent", Text(OLESTR("1.5e1")), VT_I4, S_OK, Int(VT_I4, 15)},
    {"TextExponentWithoutDigits", Text(OLESTR("1e")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextDIsNoExponent", Text(OLESTR("1d2")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextCStyleHex", Text(OLESTR("0x10")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    // White space beyond ASCII: no-break, em, ideographic and other spaces.
    {"TextNoBreakSpaces", Text(OLESTR("\u00A012\u00A0")), VT_I4, S_OK, Int(VT_I4, 12)},
    {"TextEmSpaceAfterSign", Text(OLESTR("-\u20034")), VT_I4, S_OK, Int(VT_I4, -4)},
    {"TextIdeographicSpace", Text(OLESTR("\u300012")), VT_I4, S_OK, Int(VT_I4, 12)},
    {"TextZeroWidthSpaceIsNoSpace", Text(OLESTR("\u200B12")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    // &H and &O literals; a signed target narrower than 64 bits takes the
    // literal's bits, and a sign does not apply to a literal.
    {"TextHex", Text(OLESTR("&H1f")), VT_I4, S_OK, Int(VT_I4, 31)},
    {"TextOctal", Text(OLESTR("&o17")), VT_I4, S_OK, Int(VT_I4, 15)},
    {"TextHexAllOnes", Text(OLESTR("&HFFFFFFFF")), VT_I4, S_OK, Int(VT_I4, -1)},
    {"TextHexTooWide", Text(OLESTR("&H1FFFFFFFF")), VT_I4, DISP_E_OVERFLOW, {}},
    {"TextHexSignIgnored", Text(OLESTR("-&H10")), VT_I4, S_OK, Int(VT_I4, 16)},
    {"TextHexWithoutDigits", Text(OLESTR("&H")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextOctalBadDigit", Text(OLESTR("&O8")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    // The currency symbol before or after the number, and parentheses.
    {"TextCurrency", Text(OLESTR("$5")), VT_I4, S_OK, Int(VT_I4, 5)},
    {"TextCurrencyAfter", Text(OLESTR("5$")), VT_I4, S_OK, Int(VT_I4, 5)},
    {"TextNegativeCurrency", Text(OLESTR("-$5")), VT_I4, S_OK, Int(VT_I4, -5)},
    {"TextCurrencyInParentheses", Text(OLESTR("($5)")), VT_I4, S_OK, Int(VT_I4, -5)},
    {"TextCurrencyAmount", Text(OLESTR("$1,000.50")), VT_I4, S_OK, Int(VT_I4, 1000)},
    {"TextTwoCurrencySymbols", Text(OLESTR("$$5")), VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextSignInParentheses", Text(OLESTR("(-1)")), VT_I4, S_OK, Int(VT_I4, -1)},
    {"TextTwoMinusSigns", Text(OLESTR("--1")), VT_I4, DISP_E_TYPEMISMATCH, {}},
};
// Each row runs as ToI4/VariantChangeTypeTable.Converts/ followed by its name. Among the text
// rows, "5-" and "(5)" both read as -5, "1,000" drops its separator, and "-&H10" gives 16 because
// a sign is not applied to a literal.
INSTANTIATE_TEST_SUITE_P(ToI4, VariantChangeTypeTable, testing::ValuesIn(kToI4), CaseName);

// Rows for other targets, and for a few sources the VT_I4 table lacks. VARIANT_TRUE has all bits
// set, so it gives 255 as VT_UI1 and 65535 as VT_UI2. UI1 200 as VT_I1 is 200 - 256 = -56, 3 as
// VT_CY is 30000, and 65534.5 rounds to the even 65534.
const ChangeCase kOtherTargets[] = {
    {"I4ToText", Int(VT_I4, -123), VT_BSTR, S_OK, Text(OLESTR("-123"))},
    {"I4ZeroToText", Int(VT_I4, 0), VT_BSTR, S_OK, Text(OLESTR("0"))},
    {"UI8ToText", Int(VT_UI8, -1), VT_BSTR, S_OK, Text(OLESTR("18446744073709551615"))},
    {"R8ToText", Real(VT_R8, 1.5), VT_BSTR, S_OK, Text(OLESTR("1.5"))},
    {"R8NegativeToText", Real(VT_R8, -0.25), VT_BSTR, S_OK, Text(OLESTR("-0.25"))},
    {"EmptyToText", Of(VT_EMPTY), VT_BSTR, S_OK, Text(OLESTR(""))},
    {"NullToText", Of(VT_NULL), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
    {"R8SmallToText", Real(VT_R8, 0.00001), VT_BSTR, S_OK, Text(OLESTR("1E-05"))},
    {"R8LargeToText", Real(VT_R8, 1e20), VT_BSTR, S_OK, Text(OLESTR("1E+20"))},
    {"R8FifteenDigitsToText", Real(VT_R8, 1.0 / 3), VT_BSTR, S_OK, Text(OLESTR("0.333333333333333"))},
    {"R8WholeFifteenDigitsToText", Real(VT_R8, 123456789012345.0), VT_BSTR, S_OK, Text(OLESTR("123456789012345"))},
    {"R8SixteenDigitsToText", Real(VT_R8, 1e15), VT_BSTR, S_OK, Text(OLESTR("1E+15"))},
    {"R4ToText", Real(VT_R4, 0.1), VT_BSTR, S_OK, Text(OLESTR("0.1"))},
    {"CurrencyToText", Int(VT_CY, 15000), VT_BSTR, S_OK, Text(OLESTR("1.5"))},
    {"ErrorToText", Int(VT_ERROR, 5), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
    // Without VARIANT_ALPHABOOL a BOOL becomes its number.
    {"BoolTrueToText", Bool(true), VT_BSTR, S_OK, Text(OLESTR("-1"))},
    {"BoolFalseToText", Bool(false), VT_BSTR, S_OK, Text(OLESTR("0"))},
    {"BoolTrueToAlphaText", Bool(true), VT_BSTR, S_OK, Text(OLESTR("True")), VARIANT_ALPHABOOL},
    {"BoolFalseToAlphaText", Bool(false), VT_BSTR, S_OK, Text(OLESTR("False")), VARIANT_ALPHABOOL},
    {"BoolToUI1", Bool(true), VT_UI1, S_OK, Int(VT_UI1, 255)},
    {"BoolToUI2", Bool(true), VT_UI2, S_OK, Int(VT_UI2, 65535)},
    {"BoolToUI4", Bool(true), VT_UI4, S_OK, Int(VT_UI4, 0xFFFFFFFFLL)},
    {"BoolFalseToUI4", Bool(false), VT_UI4, S_OK, Int(VT_UI4, 0)},
    {"EmptyToBool", Of(VT_EMPTY), VT_BOOL, S_OK, Bool(false)},
    {"EmptyToR8", Of(VT_EMPTY), VT_R8, S_OK, Real(VT_R8, 0.0)},
    {"NullToBool", Of(VT_NULL), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
    {"I4ToBoolTrue", Int(VT_I4, 5), VT_BOOL, S_OK, Bool(true)},
    {"I4ToBoolFalse", Int(VT_I4, 0), VT_BOOL, S_OK, Bool(false)},
    {"TextToBoolTrue", Text(OLESTR("True")), VT_BOOL, S_OK, Bool(true)},
    {"TextToBoolFalse", Text(OLESTR("false")), VT_BOOL, S_OK, Bool(false)},
    {"HashTextToBool", Text(OLESTR("#TRUE#")), VT_BOOL, S_OK, Bool(true)},
    {"BlankedWordToBool", Text(OLESTR(" true ")), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
    {"YesToBool", Text(OLESTR("yes")), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
    {"NegativeTextToBool", Text(OLESTR("-1")), VT_BOOL, S_OK, Bool(true)},
    {"OtherNumberTextToBool", Text(OLESTR("2")), VT_BOOL, S_OK, Bool(true)},
    {"NumericTextToBool", Text(OLESTR("0")), VT_BOOL, S_OK, Bool(false)},
    {"GarbageTextToBool", Text(OLESTR("maybe")), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
    {"I4ToUI1Overflow", Int(VT_I4, 256), VT_UI1, DISP_E_OVERFLOW, {}},
    {"I4NegativeToUI1", Int(VT_I4, -1), VT_UI1, DISP_E_OVERFLOW, {}},
    {"I4ToI2", Int(VT_I4, -32768), VT_I2, S_OK, Int(VT_I2, -32768)},
    {"I4ToI2Overflow", Int(VT_I4, 32768), VT_I2, DISP_E_OVERFLOW, {}},
    {"I4NegativeToUI4KeepsItsBits", Int(VT_I4, -1), VT_UI4, S_OK, Int(VT_UI4, 0xFFFFFFFFLL)},
    {"I2NegativeToUI2KeepsItsBits", Int(VT_I2, -2), VT_UI2, S_OK, Int(VT_UI2, 65534)},
    {"UI1ToI1KeepsItsBits", Int(VT_UI1, 200), VT_I1, S_OK, Int(VT_I1, -56)},
    {"UI8ToI8KeepsItsBits", Int(VT_UI8, -1), VT_I8, S_OK, Int(VT_I8, -1)},
    // Across sizes the value is range-checked.
    {"I4NegativeToUI2", Int(VT_I4, -1), VT_UI2, DISP_E_OVERFLOW, {}},
    {"UI4ToI2KeepsNoBits", Int(VT_UI4, 0xFFFFLL), VT_I2, DISP_E_OVERFLOW, {}},
    {"I8ToUI2Overflow", Int(VT_I8, 65536), VT_UI2, DISP_E_OVERFLOW, {}, 0, kWineTruncatesToUI2},
    {"I8NegativeToUI4", Int(VT_I8, -1), VT_UI4, DISP_E_OVERFLOW, {}},
    {"UI4ToI2Overflow", Int(VT_UI4, 0x80000000LL), VT_I2, DISP_E_OVERFLOW, {}},
    {"R8ToUI2HalfToEven", Real(VT_R8, 65534.5), VT_UI2, S_OK, Int(VT_UI2, 65534)},
    {"R8ToI8", Real(VT_R8, -1e15), VT_I8, S_OK, Int(VT_I8, -1000000000000000LL)},
    {"TextToI8", Text(OLESTR("-9223372036854775808")), VT_I8, S_OK, Int(VT_I8, INT64_MIN)},
    // One below: a double would round it back to INT64_MIN.
    {"TextBelowI8", Text(OLESTR("-9223372036854775809")), VT_I8, DISP_E_OVERFLOW, {}},
    {"TextHexToI8KeepsItsValue", Text(OLESTR("&HFFFFFFFF")), VT_I8, S_OK, Int(VT_I8, 4294967295LL)},
    {"TextHexToI2", Text(OLESTR("&HFFFF")), VT_I2, S_OK, Int(VT_I2, -1)},
    {"TextToUI8", Text(OLESTR("18446744073709551615")), VT_UI8, S_OK, Int(VT_UI8, -1)},
    {"I4ToR8", Int(VT_I4, 7), VT_R8, S_OK, Real(VT_R8, 7.0)},
    {"TextToR8", Text(OLESTR(" 0.125 ")), VT_R8, S_OK, Real(VT_R8, 0.125)},
    {"R8ToR4", Real(VT_R8, 0.5), VT_R4, S_OK, Real(VT_R4, 0.5)},
    {"R8ToR4Overflow", Real(VT_R8, 1e300), VT_R4, DISP_E_OVERFLOW, {}},
    {"BoolToR8", Bool(true), VT_R8, S_OK, Real(VT_R8, -1.0)},
    {"I4ToCurrency", Int(VT_I4, 3), VT_CY, S_OK, Int(VT_CY, 30000)},
    {"I4ToDate", Int(VT_I4, 2), VT_DATE, S_OK, Real(VT_DATE, 2.0)},
    {"I4ToError", Int(VT_I4, 5), VT_ERROR, DISP_E_TYPEMISMATCH, {}},
    {"I4ToDispatch", Int(VT_I4, 5), VT_DISPATCH, DISP_E_TYPEMISMATCH, {}},
    {"I4ToUnknown", Int(VT_I4, 5), VT_UNKNOWN, DISP_E_TYPEMISMATCH, {}},
    {"I4ToDecimal", Int(VT_I4, -5), VT_DECIMAL, S_OK, Int(VT_DECIMAL, -5)},
    {"I4ToEmpty", Int(VT_I4, 5), VT_EMPTY, S_OK, Of(VT_EMPTY)},
    {"I4ToNull", Int(VT_I4, 5), VT_NULL, S_OK, Of(VT_NULL)},
    {"EmptyToNull", Of(VT_EMPTY), VT_NULL, S_OK, Of(VT_NULL)},
    {"NullToEmpty", Of(VT_NULL), VT_EMPTY, DISP_E_TYPEMISMATCH, {}},
    {"ErrorToEmpty", Int(VT_ERROR, 5), VT_EMPTY, DISP_E_TYPEMISMATCH, {}},
    {"EmptyToDispatch", Of(VT_EMPTY), VT_DISPATCH, DISP_E_TYPEMISMATCH, {}},
    {"EmptyToUnknown", Of(VT_EMPTY), VT_UNKNOWN, DISP_E_TYPEMISMATCH, {}},
    {"I4ToByref", Int(VT_I4, 5), VT_BYREF | VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"I4ToVariant", Int(VT_I4, 5), VT_VARIANT, DISP_E_TYPEMISMATCH, {}},
    {"I4ToRecord", Int(VT_I4, 5), VT_RECORD, DISP_E_TYPEMISMATCH, {}},
    {"I4ToArray", Int(VT_I4, 5), VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH, {}},
    {"TextToText", Text(OLESTR("same")), VT_BSTR, S_OK, Text(OLESTR("same"))},
    {"I4ToVoid", Int(VT_I4, 5), VT_VOID, DISP_E_BADVARTYPE, {}},
    {"I4ToHresult", Int(VT_I4, 5), VT_HRESULT, DISP_E_BADVARTYPE, {}},
    {"I4ToUndefinedType", Int(VT_I4, 5), 15, DISP_E_BADVARTYPE, {}},
    {"I4ToIllegal", Int(VT_I4, 5), VT_ILLEGALMASKED, DISP_E_BADVARTYPE, {}},
    {"UndefinedSourceType", Of(15), VT_I4, DISP_E_BADVARTYPE, {}},
};
// The same Converts body runs over this second table under the OtherTargets prefix.
INSTANTIATE_TEST_SUITE_P(OtherTargets, VariantChangeTypeTable, testing::ValuesIn(kOtherTargets), CaseName);

TEST(VariantChangeType, TextEndsAtItsFirstZero) {
  // The platform reads a BSTR as the zero-terminated string its conversion
  // functions take, whatever follows the zero.
  struct ZeroCase {
    const char* name;
    const OLECHAR* before;
    const OLECHAR* after;
    VARTYPE target;
    // The expected HRESULT. value is checked only on S_OK, and is read as llVal, boolVal or lVal
    // according to target.
    HRESULT hr;
    LONGLONG value;
  };
  // In each case the part after the zero would change the result if it were read: "abc" would turn
  // "-5" into a mismatch, and "1" would give the empty NothingBefore a number.
  const ZeroCase cases[] = {
      {"Digits", OLESTR("12"), OLESTR("5"), VT_I4, S_OK, 12},
      {"Garbage", OLESTR("-5"), OLESTR("abc"), VT_I4, S_OK, -5},
      {"Blank", OLESTR(" 7"), OLESTR(" "), VT_I8, S_OK, 7},
      {"Word", OLESTR("True"), OLESTR("x"), VT_BOOL, S_OK, VARIANT_TRUE},
      {"NothingBefore", OLESTR(""), OLESTR("1"), VT_I4, DISP_E_TYPEMISMATCH, 0},
  };
  for (const ZeroCase& c : cases) {
    // std::basic_string keeps the appended zero as a character, so text holds before, then a zero,
    // then after.
    std::basic_string<OLECHAR> text(c.before);
    text += OLECHAR(0);
    text += c.after;
    Variant source;
    source->vt = VT_BSTR;
    // The length covers the text past the zero, so the BSTR itself holds all of it, and only the
    // conversion's reading stops at the zero.
    source->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    Variant result;
    ASSERT_HR(c.hr, VariantChangeType(result.get(), source.get(), 0, c.target)) << c.name;
    // A failed case has no value to compare.
    if (c.hr != S_OK) continue;
    EXPECT_EQ(result->vt, c.target) << c.name;
    // For VT_BOOL the word "True" must give VARIANT_TRUE, which is -1.
    const LONGLONG value = c.target == VT_I8 ? result->llVal : c.target == VT_BOOL ? result->boolVal : result->lVal;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

TEST(VariantChangeType, NaNDoesNotFitAnInteger) {
  Variant source;
  source->vt = VT_R8;
  source->dblVal = std::numeric_limits<double>::quiet_NaN();
  Variant result;
  const HRESULT hr = VariantChangeType(result.get(), source.get(), 0, VT_I4);
  // NaN fits no integer type.
  EXPECT_TRUE(HrAsDocumented(hr, DISP_E_OVERFLOW, S_OK, "Wine converts NaN to an arbitrary integer"));
  // The empty result is checked only for the documented outcome, because the deviating outcome
  // writes a value.
  if (hr == DISP_E_OVERFLOW) {
    EXPECT_EQ(result->vt, VT_EMPTY);
  }
}

}  // namespace
}  // namespace platform_test
