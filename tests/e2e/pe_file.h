// What a Windows program file says about itself: its subsystem, the libraries
// it imports and the resources it carries, read straight from the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeResource {
    uint32_t type = 0;      // 24 is RT_MANIFEST
    uint32_t id = 0;
    uint32_t language = 0;
    bool named = false;     // the type or the name is a string, not a number
    std::string data;
};

struct PeFile {
    std::string error;      // empty when the file was read
    uint16_t machine = 0;   // 0x8664 is x86-64
    uint16_t subsystem = 0; // 2 is the Windows GUI subsystem, 3 the console
    std::vector<std::string> importedLibraries;  // as the file spells them, delay-loaded ones too
    std::vector<PeResource> resources;
};

PeFile ReadPeFile(const std::string& path);
