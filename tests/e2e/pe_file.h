// What a Windows program file says about itself: its subsystem, what it
// imports, function by function, the resources it carries and whether it
// still has symbols, read straight from the file.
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

struct PeImport {
    std::string library;   // as the file spells it
    std::string function;  // "#N" for one imported by ordinal N
    bool delayed = false;  // from the delay-load table
};

struct PeFile {
    std::string error;      // empty when the file was read
    uint16_t machine = 0;   // 0x8664 is x86-64
    uint16_t subsystem = 0; // 2 is the Windows GUI subsystem, 3 the console
    std::vector<PeImport> imports;          // in file order, delay-loaded ones too
    std::vector<PeResource> resources;
    std::vector<std::string> sectionNames;  // "/N" names a long name kept with the symbols
    uint32_t symbolCount = 0;               // COFF symbols; a stripped file has none
};

PeFile ReadPeFile(const std::string& path);
