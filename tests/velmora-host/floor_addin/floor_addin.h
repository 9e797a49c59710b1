// The floor add-in: a test class, in a test DLL of its own, with the same
// run-event interfaces as the add-in, that makes exactly the host calls and
// system calls the add-in made when the same scenario was played, and
// nothing else. velmora-host --record-floor FILE writes what it makes
// (tools/velmora-host/floor_list.h); the floor reads FILE, named by the
// environment variable VELMORA_FLOOR_LIST, when its object is created.
// Played beside the add-in, its times are what those calls cost: the floor
// under any add-in that must make them. An event it holds no calls for
// (another scenario, another order) answers E_UNEXPECTED.
//
// With VELMORA_FLOOR_TIMES naming a file, each call is timed and the sums
// by call are written there when the object goes.
//
// Registered and created as the do-nothing add-in is (idle_addin.h).
#ifndef VELMORA_TESTS_VELMORA_HOST_FLOOR_ADDIN_H
#define VELMORA_TESTS_VELMORA_HOST_FLOOR_ADDIN_H

#include <windows.h>
#include <objbase.h>

// "VelmoraTest.FloorAddin", {24C2E89B-5CD3-40D1-99F6-977218802988}.
extern const CLSID CLSID_FloorAddin;

#define IDR_FLOORADDIN 101

#endif  // VELMORA_TESTS_VELMORA_HOST_FLOOR_ADDIN_H
