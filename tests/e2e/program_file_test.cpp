// The program file itself: a 64-bit GUI program whose only resource is its
// manifest, small and stripped, that needs no library beside the system's own
// and imports from those only the functions it is known to call.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pe_file.h"

namespace {

constexpr uint16_t kMachineX64 = 0x8664;
constexpr uint16_t kWindowsGuiSubsystem = 2;
constexpr uint32_t kManifestType = 24;
constexpr uintmax_t kMostBytes = 200 * 1024;

// Every function the program file may import, library by library: the
// platform calls the program makes, and those the MinGW runtime's start-up
// and exit code makes around WinMain. A new import fails the test until it is
// added here on purpose; one that went away fails it until it is struck off.
// A library that is not here, such as one Windows does not come with, fails
// it with every function imported from it.
const std::map<std::string, std::set<std::string>> kImports = {
    {"gdi32.dll",
     {"BitBlt", "CreateCompatibleDC", "CreateDIBSection", "DeleteDC", "SelectObject", "TextOutW",
      // Gives the canvas bitmap back when start-up cannot go on.
      "DeleteObject"}},
    {"user32.dll",
     {"BeginPaint", "CreateWindowExW", "DefWindowProcW", "DestroyWindow", "DispatchMessageW",
      "EndPaint", "GetCursorPos", "GetDC", "GetForegroundWindow", "GetSystemMetrics",
      "LoadCursorW", "PeekMessageW", "PostQuitMessage", "RegisterClassW", "ReleaseDC",
      "SetForegroundWindow", "ShowWindow", "TranslateMessage", "wsprintfW"}},
    {"kernel32.dll",
     {"GetTickCount", "LocalAlloc", "Sleep", "lstrlenW",
      // The runtime's start-up: the show mode it passes to WinMain, its
      // top-level exception filter, and the unwinding of 64-bit exceptions.
      "GetStartupInfoA", "SetUnhandledExceptionFilter", "__C_specific_handler",
      // Its pseudo-relocation, which patches references to other modules'
      // data before WinMain runs.
      "VirtualProtect", "VirtualQuery", "GetLastError",
      // Its list of thread-local destructors, kept under a lock, which its
      // thread-local storage callback brings in.
      "InitializeCriticalSection", "EnterCriticalSection", "LeaveCriticalSection",
      "DeleteCriticalSection", "TlsGetValue"}},
    {"msvcrt.dll",
     {"rand", "srand",
      // Start-up and exit: arguments, environment, file modes, constructors
      // and the functions registered to run at exit.
      "__getmainargs", "__initenv", "__set_app_type", "_acmdln", "_amsg_exit", "_cexit",
      "_commode", "_fmode", "_initterm", "_onexit", "exit", "malloc", "memcpy", "strlen",
      // The maths error hook and its default report.
      "__setusermatherr", "fprintf",
      // Pseudo-relocation's report of a bad relocation, on standard error.
      "abort", "fwrite", "vfprintf", "__iob_func",
      // Finding a section by name; faults turned into signals; the
      // thread-local destructors list.
      "strncmp", "signal", "calloc", "free"}},
};

// The names that are not among the others.
std::set<std::string> Without(const std::set<std::string>& names,
                              const std::set<std::string>& others) {
    std::set<std::string> rest;
    for (const std::string& name : names) {
        if (others.count(name) == 0) rest.insert(name);
    }
    return rest;
}

std::string Joined(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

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

TEST_F(ProgramFile, ImportsOnlyTheFunctionsItIsKnownToCall) {
    std::map<std::string, std::set<std::string>> expected = kImports, found;
    for (const PeImport& import : pe.imports) {
        EXPECT_FALSE(import.delayed)
            << import.library << " " << import.function << " is delay-loaded";
        found[Lower(import.library)].insert(import.function);
        expected[Lower(import.library)];  // a library nobody listed expects nothing
    }
    for (const auto& [library, functions] : expected) {
        EXPECT_EQ(Joined(Without(found[library], functions)), "")
            << library << ": imported, but not in the table";
        EXPECT_EQ(Joined(Without(functions, found[library])), "")
            << library << ": in the table, but no longer imported";
    }
}

TEST_F(ProgramFile, IsStrippedAndAtMost200KB) {
    EXPECT_LE(std::filesystem::file_size(VANTREL_EXE), kMostBytes);
    EXPECT_EQ(pe.symbolCount, 0u) << "the file still carries its symbol table";
    for (const std::string& name : pe.sectionNames) {
        // Long names, such as those of the debug sections, live in the symbol table.
        EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
        EXPECT_NE(name.rfind('/', 0), 0u)
            << name << " is a long section name, kept with the symbols";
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
