// What a Windows program file imports, function by function, and whether it
// still carries symbols: the parts of the file that ReadPeFile leaves out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeImport {
    std::string library;   // as the file spells it
    std::string function;  // "#N" for one imported by ordinal N
    bool delayed = false;  // from the delay-load table
};

struct PeImports {
    std::string error;                      // empty when the file was read
    std::vector<PeImport> imports;          // in file order
    std::vector<std::string> sectionNames;  // "/N" names a long name kept with the symbols
    uint32_t symbolCount = 0;               // COFF symbols; a stripped file has none
};

PeImports ReadPeImports(const std::string& path);
