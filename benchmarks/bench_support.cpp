/*
 * Registers each benchmark once per length in kLengths and builds its inputs. Program files live
 * in one temporary folder held in function statics, so they are made once and grow with the
 * largest count asked for. List rows only point into strings the caller owns. A component data
 * object pairs those files with alternating flags.
 */
#include "benchmarks/bench_support.h"

#include <memory>

#include "host/variants.h"
#include "tests/support/temp_dir.h"

namespace velmora_bench {

void Register(const std::string& name, const std::function<void(benchmark::State&)>& run,
              int64_t (*iterations)(int64_t length)) {
  for (const int64_t length : kLengths) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(), run);
    b->Arg(length)->UseManualTime()->Unit(benchmark::kMicrosecond);
    // Without a count function, the library picks the number of iterations.
    if (iterations) b->Iterations(iterations(length));
  }
}

WideString Decimal(size_t value) {
  const std::string digits = std::to_string(value);
  // The digits are ASCII, so widening each char gives the same text: 42 becomes "42".
  return WideString(digits.begin(), digits.end());
}

const std::vector<WideString>& ProgramFiles(size_t count) {
  // A call with a smaller count still gets every file made so far, so callers read only the first
  // `count`.
  static std::unique_ptr<velmora_test::TempDir> dir;
  static std::vector<WideString> files;
  if (!dir) {
    dir = std::make_unique<velmora_test::TempDir>();
    (void)dir->MakeFolder(OLESTR("Applications Under Test With A Long Folder Name"));
  }
  // Files are named by their index: a call for 100 after one for 10 adds prog10 to prog99.
  while (files.size() < count) {
    const WideString relative =
        OLESTR("Applications Under Test With A Long Folder Name\\prog") + Decimal(files.size()) + OLESTR(".exe");
    files.push_back(dir->MakeFile(relative.c_str()));
  }
  return files;
}

std::vector<HostAppRow> ListRows(RowKind kind, size_t count, std::vector<WideString>& texts) {
  texts.clear();
  texts.reserve(count);
  if (kind == RowKind::File) {
    const std::vector<WideString>& files = ProgramFiles(count);
    texts.assign(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(count));
  } else {
    for (size_t i = 0; i < count; ++i) texts.push_back(OLESTR("tool") + Decimal(i) + OLESTR(".exe -x"));
  }
  std::vector<HostAppRow> rows;
  rows.reserve(count);
  // The rows hold c_str pointers into `texts`, so `texts` must not change while the rows are used.
  for (const WideString& text : texts) {
    if (kind == RowKind::File) {
      rows.push_back({.app = nullptr, .file = text.c_str(), .dir = nullptr, .args = nullptr,
                      .launch = 1, .children = 1});
    } else {
      rows.push_back({.app = text.c_str(), .file = nullptr, .dir = nullptr, .args = nullptr,
                      .launch = 1, .children = 1});
    }
  }
  return rows;
}

ATL::CComPtr<CHostDataObj> ComponentData(size_t count) {
  const std::vector<WideString>& files = ProgramFiles(count);
  std::vector<ATL::CComVariant> fileCells;
  std::vector<ATL::CComVariant> flagCells;
  for (size_t i = 0; i < count; ++i) {
    fileCells.push_back(HostBstr(files[i].c_str()));
    // i % 2 gives the flags 0, 1, 0, 1 and so on.
    flagCells.push_back(HostI4(static_cast<LONG>(i % 2)));
  }
  ATL::CComPtr<CHostDataObj> data = CHostDataObj::Create();
  (void)data->SetList(OLESTR("FILES_LIST"), fileCells);  // a list of two columns cannot be refused
  (void)data->SetList(OLESTR("DESC_LIST"), flagCells);
  return data;
}

}  // namespace velmora_bench
