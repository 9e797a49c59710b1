// Names and meanings of the HRESULTs a host sees from the add-in and from
// loading it, for people reading the program's output.
#ifndef VELMORA_TOOLS_HOST_HRESULT_TEXT_H
#define VELMORA_TOOLS_HOST_HRESULT_TEXT_H

#include <windows.h>

#include <string>

// "E_INVALIDARG"; "" for a code without a name here.
std::string HresultName(HRESULT hr);
// "0x80070057 E_INVALIDARG", or only the hex form.
std::string HresultWithName(HRESULT hr);
// What a failure to load or create the add-in means, in a few words; ""
// when there is nothing to add to the name.
std::string LoadFailureMeaning(HRESULT hr);

#endif  // VELMORA_TOOLS_HOST_HRESULT_TEXT_H
