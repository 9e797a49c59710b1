// Resource identifiers of the DLL, shared by its resource script and its code.
#ifndef VELMORA_MODULE_RESOURCE_H
#define VELMORA_MODULE_RESOURCE_H

// The registration script, a "REGISTRY" resource.
#define IDR_VELMORAOBJ 101

#endif  // VELMORA_MODULE_RESOURCE_H
