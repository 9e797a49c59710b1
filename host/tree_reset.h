// Putting the option tree back as a scenario sets it, between rounds of a
// repeated play. The nodes stay the same objects: the add-in may hold them
// from one event to the next, and a node swapped underneath it would take
// its writes out of the tree.
#ifndef VELMORA_HOST_TREE_RESET_H
#define VELMORA_HOST_TREE_RESET_H

#include "host/options_node.h"

// Makes node hold what model holds: children that model does not hold are
// removed, the values are model's alone, in its order, and the children it
// holds are reset in turn (and made when missing; a child that was removed
// comes back after its old siblings). Names match as the tree matches them.
// Nothing goes through the call log; what the nodes are told to answer is
// left as it was.
void ResetTree(CHostOptionsNode& node, const CHostOptionsNode& model);

#endif  // VELMORA_HOST_TREE_RESET_H
