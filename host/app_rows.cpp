/*
 * Turns a table of application rows into six parallel lists in a data object, one cell per row in
 * each list, each stored under the matching name in kHostListNames.
 */
#include "host/app_rows.h"

#include "host/variants.h"

const OLECHAR* const kHostListNames[6] = {OLESTR("FILES_LIST"), OLESTR("DIRS_LIST"), OLESTR("ARGS_LIST"),
                                          OLESTR("APPS_LIST"),  OLESTR("LNCH_LIST"), OLESTR("DESC_LIST")};

HRESULT HostSetAppRows(CHostDataObj& data, const std::vector<HostAppRow>& rows) {
  std::vector<ATL::CComVariant> files, dirs, args, apps, launch, children;
  const auto text = [](const OLECHAR* value) { return HostBstr(value ? value : OLESTR("")); };
  for (const HostAppRow& row : rows) {
    apps.push_back(text(row.app));
    files.push_back(text(row.file));
    dirs.push_back(text(row.dir));
    args.push_back(text(row.args));
    launch.push_back(HostI4(row.launch));
    children.push_back(HostI4(row.children));
  }
  // Entry i here is stored under kHostListNames[i], so this order must match that array: files go
  // to FILES_LIST and children to DESC_LIST.
  const std::vector<ATL::CComVariant>* const columns[6] = {&files, &dirs, &args, &apps, &launch, &children};
  for (size_t i = 0; i < 6; ++i) {
    const HRESULT hr = data.SetList(kHostListNames[i], *columns[i]);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
