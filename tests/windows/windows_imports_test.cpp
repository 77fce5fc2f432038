// What Tankora.asi needs from the system it is loaded into: its import table may name
// only ScriptHookV.dll and Windows' own DLLs, takes exactly the host's nine exports,
// and reaches the Windows calls the plug-in is written against. The stand-in host's
// ScriptHookV.dll must offer the same nine names, or the real DLL would not load.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pe_tools.h"

namespace {

const std::string PluginPath = std::string(TANKORA_WINDOWS_BUILD_DIR) + "/Tankora.asi";
const std::string StandInHostPath = std::string(TANKORA_WINDOWS_BUILD_DIR) + "/stand-in-host/ScriptHookV.dll";

std::set<std::string> HostExports() {
  std::vector<std::string> names = ReadListFile(TANKORA_HOST_EXPORTS);
  EXPECT_FALSE(names.empty()) << "no names in " << TANKORA_HOST_EXPORTS;
  return {names.begin(), names.end()};
}

// Names in want but not in have, for a readable failure.
std::string Missing(const std::set<std::string>& want, const std::set<std::string>& have) {
  std::string text;
  for (const std::string& name : want)
    if (!have.count(name)) text += "\n  " + name;
  return text;
}

const std::vector<std::string>* ImportsFrom(const PeImage& image, const std::string& dll) {
  for (const auto& [name, functions] : image.imports)
    if (Lowercase(name) == Lowercase(dll)) return &functions;
  return nullptr;
}

}  // namespace

TEST(WindowsImports, PluginIsA64BitDllWithoutExports) {
  PeImage image = ReadPeImage(PluginPath);
  EXPECT_EQ(image.format, "pei-x86-64");
  EXPECT_TRUE(image.isDll);
  // Nothing of the plug-in or of the runtimes linked into it is offered to others.
  EXPECT_TRUE(image.exports.empty()) << "first export: " << image.exports.front();
}

TEST(WindowsImports, PluginImportsOnlyFromTheHostAndWindows) {
  // MinGW's own runtime DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) must not
  // appear: players don't have them. msvcrt.dll ships with every Windows.
  const std::set<std::string> allowed = {"scripthookv.dll", "kernel32.dll", "msvcrt.dll"};
  PeImage image = ReadPeImage(PluginPath);
  ASSERT_FALSE(image.imports.empty());
  for (const auto& [dll, functions] : image.imports)
    EXPECT_TRUE(allowed.count(Lowercase(dll))) << "imports from " << dll << ", first: " << functions.front();
}

TEST(WindowsImports, PluginTakesExactlyTheHostsExports) {
  PeImage image = ReadPeImage(PluginPath);
  const std::vector<std::string>* fromHost = ImportsFrom(image, "ScriptHookV.dll");
  ASSERT_NE(fromHost, nullptr) << "no imports from ScriptHookV.dll";
  std::set<std::string> imported(fromHost->begin(), fromHost->end());
  std::set<std::string> exported = HostExports();
  EXPECT_EQ(imported, exported) << "host exports not imported:" << Missing(exported, imported)
                                << "\nimported, but not exported by the host:" << Missing(imported, exported);
}

TEST(WindowsImports, PluginCallsTheNamedWindowsFunctions) {
  // The wide variants for the plug-in's own file name and the settings file (a path may
  // hold characters outside the code page), the module-information call under its K32
  // name. GetProcAddress: the host's optional entity lookup is asked for at run time.
  const std::set<std::string> wanted = {"GetTickCount",           "GetModuleHandleA",          "GetCurrentProcess",
                                        "K32GetModuleInformation", "GetModuleFileNameW",        "GetPrivateProfileIntW",
                                        "GetPrivateProfileStringW", "WritePrivateProfileStringW", "GetProcAddress"};
  PeImage image = ReadPeImage(PluginPath);
  const std::vector<std::string>* fromKernel = ImportsFrom(image, "KERNEL32.dll");
  ASSERT_NE(fromKernel, nullptr);
  std::set<std::string> imported(fromKernel->begin(), fromKernel->end());
  std::string missing = Missing(wanted, imported);
  EXPECT_TRUE(missing.empty()) << "not imported from KERNEL32.dll:" << missing;
  for (const char* ansi : {"GetModuleFileNameA", "GetPrivateProfileIntA", "GetPrivateProfileStringA",
                           "WritePrivateProfileStringA", "CreateFileA", "GetFileAttributesA"})
    EXPECT_EQ(imported.count(ansi), 0u) << ansi;
}

TEST(WindowsImports, StandInHostExportsTheHostsNames) {
  PeImage image = ReadPeImage(StandInHostPath);
  EXPECT_TRUE(image.isDll);
  std::set<std::string> offered(image.exports.begin(), image.exports.end());
  std::set<std::string> exported = HostExports();
  std::string missing = Missing(exported, offered);
  EXPECT_TRUE(missing.empty()) << "not exported:" << missing;
  // The optional export the plug-in looks up at run time rather than imports.
  EXPECT_TRUE(offered.count("?getScriptHandleBaseAddress@@YAPEAEH@Z"));
}
