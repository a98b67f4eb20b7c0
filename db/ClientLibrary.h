#pragma once
// Which Firebird client library the components load unless told otherwise.

#include <string>

namespace dwindle {

// The client library's file name handed to dlopen ("libfbclient.so.2",
// chosen when the program is built).
const std::string& defaultClientLibrary();

} // namespace dwindle
