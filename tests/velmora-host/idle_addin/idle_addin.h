// The do-nothing add-in: a test class, in a test DLL of its own, that
// carries the same run-event interfaces as the add-in and answers every
// event with S_OK at once, touching nothing. Played against the same
// scenario as the add-in, its times are what the host's side of a call
// costs (the interface query, the call across the DLL, the strings the
// host hands over); the add-in's own time is the difference.
//
// It is registered and created as the add-in is: a class in an object
// map, a singleton class factory, a registration script carried as a
// resource, its own class identifier and ProgID.
#ifndef VELMORA_TESTS_VELMORA_HOST_IDLE_ADDIN_H
#define VELMORA_TESTS_VELMORA_HOST_IDLE_ADDIN_H

#include <windows.h>
#include <objbase.h>

// "VelmoraTest.IdleAddin", {948CDB3A-BBF7-4F70-9243-84A01EB5A176}.
extern const CLSID CLSID_IdleAddin;

#define IDR_IDLEADDIN 101

#endif  // VELMORA_TESTS_VELMORA_HOST_IDLE_ADDIN_H
