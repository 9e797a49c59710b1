#include "velmora-host/tree_reset.h"

#include "host/host_text.h"
#include "host/variants.h"
#include "velmora-host/scenario_host.h"

namespace {

// Whether content holds a node of this name, as the tree matches names.
bool HoldsNode(const Json& content, const std::string& name) {
  const WideString wide = Utf16(name);
  for (const auto& item : content.items()) {
    if (item.value().is_object() && HostNamesEqualNoCase(Utf16(item.key()), wide)) return true;
  }
  return false;
}

ATL::CComVariant ValueOf(const Json& value) {
  if (value.is_boolean()) return HostBool(value.get<bool>());
  if (value.is_string()) return HostBstr(Utf16(value.get<std::string>()).c_str());
  return HostI4(static_cast<LONG>(value.get<long long>()));
}

}  // namespace

void ResetTree(CHostOptionsNode& node, const Json& content) {
  // All values go and come back, so that they stand in the scenario's order.
  for (const std::string& name : node.ValueNames()) (void)node.EraseValue(Utf16(name).c_str());  // listed just now
  for (const std::string& name : node.ChildNames()) {
    if (!HoldsNode(content, name)) (void)node.RemoveChild(Utf16(name).c_str());  // listed just now
  }
  for (const auto& item : content.items()) {
    const WideString name = Utf16(item.key());
    if (item.value().is_object()) {
      ResetTree(*node.AddChild(name.c_str()), item.value());
    } else {
      node.PutValue(name.c_str(), ValueOf(item.value()));
    }
  }
}
