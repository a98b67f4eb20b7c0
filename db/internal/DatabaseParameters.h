#pragma once
// The attach parameters handed to isc_attach_database: the version item, then
// one item per setting. Every attach of the program and of its tools builds
// its buffer here.

#include "core/Exceptions.h"

#include <ibase.h>

#include <string>

namespace dwindle {

class DatabaseParameters {
public:
    DatabaseParameters() : bytes_(1, static_cast<char>(isc_dpb_version1)) {}

    // An item with a text value of at most 255 bytes (the length is one byte).
    void addText(int item, const std::string& value, const std::string& itemName)
    {
        if (value.size() > 255)
            throw EIBClientError("DPB value of isc_dpb_" + itemName + " is longer than 255 characters");
        bytes_ += static_cast<char>(item);
        bytes_ += static_cast<char>(value.size());
        bytes_ += value;
    }
    // An item with a one-byte value.
    void addByte(int item, unsigned char value)
    {
        bytes_ += static_cast<char>(item);
        bytes_ += static_cast<char>(1);
        bytes_ += static_cast<char>(value);
    }

    const char* data() const noexcept { return bytes_.data(); }
    short size() const noexcept { return static_cast<short>(bytes_.size()); }

private:
    std::string bytes_;
};

} // namespace dwindle
