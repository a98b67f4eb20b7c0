#pragma once
// Which Firebird client library the components load unless told otherwise,
// and the character types it converts a database's path with.

#include <string>

namespace dwindle {

// The client library's file name handed to dlopen ("libfbclient.so.2",
// chosen when the program is built).
const std::string& defaultClientLibrary();

// The client library converts a database's path (a file named "Größe.fdb")
// from the program's character types: the desk's where they are UTF-8, and
// C.UTF-8 where they are not (a desk in the C locale), which the settings
// file's UTF-8 path needs. Only the character types change: numbers keep
// their decimal point. Called once at start-up, by the window and by
// dwindle-check alike.
void useUtf8CharacterTypes() noexcept;

} // namespace dwindle
