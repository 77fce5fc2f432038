// win-probe.exe: what the tests of the modders' kit do on the Windows side.
//   win-probe load DLL   a program other than tankora-sim.exe that loads a DLL, as a
//       game or its plug-in loader would: prints whether LoadLibrary took it, then the
//       caption and text of a message box the program shows within five seconds, which
//       it closes. Exit status 0 when the DLL was refused, 1 when it loaded.
//   win-probe run LINE   starts LINE exactly as written, as Explorer starts a batch file
//       that files were dropped onto, and exits with its exit status.
// Exit status 2 on bad use.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  char bytes[4096];
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  return length > 0 ? std::string(bytes, static_cast<size_t>(length - 1)) : std::string();
}

struct Found {
  HWND window = nullptr;
};

// A dialog window of this process: a message box is of the dialog class "#32770".
BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  if (process != GetCurrentProcessId() || std::wstring(className) != L"#32770") return TRUE;
  reinterpret_cast<Found*>(param)->window = window;
  return FALSE;
}

int Run(wchar_t* line) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "win-probe: cannot start the line (Windows error %lu)\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 2;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

int Load(const wchar_t* dll) {
  const HMODULE module = LoadLibraryW(dll);
  const DWORD error = GetLastError();
  if (module != nullptr) {
    std::printf("loaded\n");
    return 1;
  }
  std::printf("refused: Windows error %lu\n", error);
  std::fflush(stdout);
  for (int i = 0; i < 100; ++i) {
    Found found;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&found));
    if (found.window != nullptr) {
      wchar_t caption[256] = {}, text[2048] = {};
      GetWindowTextW(found.window, caption, 256);
      GetDlgItemTextW(found.window, 0xFFFF, text, 2048);  // a message box's text control
      std::printf("message box \"%s\": %s\n", Utf8(caption).c_str(), Utf8(text).c_str());
      PostMessageW(found.window, WM_COMMAND, IDOK, 0);
      Sleep(200);
      return 0;
    }
    Sleep(50);
  }
  std::printf("no message box\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"load") return Load(argv[2]);
  if (argc == 3 && std::wstring(argv[1]) == L"run") return Run(argv[2]);
  std::fprintf(stderr, "usage: win-probe load DLL | win-probe run LINE\n");
  return 2;
}
