#include "host/tree_reset.h"

#include "host/scenario_host.h"

void ResetTree(CHostOptionsNode& node, const CHostOptionsNode& model) {
  // All values go and come back, so that they stand in the model's order.
  for (const std::string& name : node.ValueNames()) (void)node.EraseValue(Utf16(name).c_str());  // listed just now
  for (const std::string& name : node.ChildNames()) {
    const WideString wide = Utf16(name);
    if (!model.Child(wide.c_str())) (void)node.RemoveChild(wide.c_str());  // listed just now
  }
  for (const std::string& name : model.ValueNames()) {
    const WideString wide = Utf16(name);
    node.PutValue(wide.c_str(), model.PeekValue(wide.c_str()));
  }
  for (const std::string& name : model.ChildNames()) {
    const WideString wide = Utf16(name);
    ResetTree(*node.AddChild(wide.c_str()), *model.Child(wide.c_str()));
  }
}
