// Putting the option tree back as a scenario sets it, between rounds of a
// repeated play. The nodes the scenario names stay the same objects: the
// add-in may hold them from one event to the next, and a node swapped
// underneath it would take its writes out of the tree.
#ifndef VELMORA_TOOLS_HOST_TREE_RESET_H
#define VELMORA_TOOLS_HOST_TREE_RESET_H

#include "host/options_node.h"
#include "velmora-host/scenario.h"

// Below node: children that content does not hold are removed, the values
// are content's alone, in its order, and the children it holds are reset in
// turn (and made when missing; a child that was removed comes back after
// its old siblings). Nothing goes through the call log.
void ResetTree(CHostOptionsNode& node, const Json& content);

#endif  // VELMORA_TOOLS_HOST_TREE_RESET_H
