// The program file itself: a 64-bit GUI program whose only resource is its
// manifest, and that needs no library beside the system's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "pe_file.h"

namespace {

constexpr uint16_t kMachineX64 = 0x8664;
constexpr uint16_t kWindowsGuiSubsystem = 2;
constexpr uint32_t kManifestType = 24;

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// The elements of an XML text in document order, with their attributes; the
// declaration and comments are skipped.
std::vector<Element> Elements(const std::string& xml) {
    std::vector<Element> elements;
    const std::regex tag(R"(<([A-Za-z_][\w.:-]*)([^>]*)>)");
    const std::regex attribute(R"re(([\w.:-]+)\s*=\s*"([^"]*)")re");
    for (auto t = std::sregex_iterator(xml.begin(), xml.end(), tag); t != std::sregex_iterator();
         ++t) {
        Element element{(*t)[1].str(), {}};
        const std::string rest = (*t)[2].str();
        for (auto a = std::sregex_iterator(rest.begin(), rest.end(), attribute);
             a != std::sregex_iterator(); ++a) {
            element.attributes[(*a)[1].str()] = (*a)[2].str();
        }
        elements.push_back(element);
    }
    return elements;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class ProgramFile : public ::testing::Test {
protected:
    void SetUp() override {
        pe = ReadPeFile(VANTREL_EXE);
        ASSERT_EQ(pe.error, "") << VANTREL_EXE;
    }
    PeFile pe;
};

TEST_F(ProgramFile, IsA64BitWindowsGuiProgram) {
    EXPECT_EQ(pe.machine, kMachineX64);
    EXPECT_EQ(pe.subsystem, kWindowsGuiSubsystem);
}

TEST_F(ProgramFile, ImportsOnlySystemLibraries) {
    const std::vector<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll",
                                             "msvcrt.dll",   "ucrtbase.dll", "advapi32.dll"};
    ASSERT_FALSE(pe.importedLibraries.empty());
    for (const std::string& library : pe.importedLibraries) {
        const std::string name = Lower(library);
        const bool isSystem = std::find(system.begin(), system.end(), name) != system.end() ||
                              name.rfind("api-ms-win-", 0) == 0;
        EXPECT_TRUE(isSystem) << library << " is not a library Windows comes with";
    }
}

TEST_F(ProgramFile, CarriesOneResourceTheManifestWithIdentifierOne) {
    ASSERT_EQ(pe.resources.size(), 1u) << "no icon, version, dialog, menu, string table or second manifest";
    const PeResource& manifest = pe.resources[0];
    EXPECT_FALSE(manifest.named);
    EXPECT_EQ(manifest.type, kManifestType);
    EXPECT_EQ(manifest.id, 1u);

    std::ifstream source(VANTREL_MANIFEST, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(source), {});
    EXPECT_EQ(manifest.data, text) << "the resource is the manifest the sources give";
}

TEST_F(ProgramFile, ManifestAsksOnlyForTheInvokersLevelWithoutUiAccess) {
    ASSERT_EQ(pe.resources.size(), 1u);
    const std::vector<Element> elements = Elements(pe.resources[0].data);
    std::vector<std::string> names;
    for (const Element& e : elements) names.push_back(e.name);
    // No DPI awareness, supported systems or dependent assemblies: just the level.
    const std::vector<std::string> expected = {"assembly", "trustInfo", "security",
                                               "requestedPrivileges", "requestedExecutionLevel"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(elements.size(), expected.size());
    const std::map<std::string, std::string> level = {{"level", "asInvoker"}, {"uiAccess", "false"}};
    EXPECT_EQ(elements.back().attributes, level);
}

}  // namespace
