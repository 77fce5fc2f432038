// The stand-in host's entry point. The stand-in carries the script hook's name and
// exports but answers from a game model: in any program but tankora-sim.exe it must
// not load, so that a copy dropped into a game folder does nothing. The program is
// known by the name tankora-sim.exe exports (TankoraSimProgram); the check runs before
// the runtime starts (no constructor of the host runs in a foreign program), and the
// load fails.
//
// The reason is written to the program's standard error and shown in a message box.
// A message box inside the loader would run a message loop under the loader lock, so
// a thread of its own shows it once the load has failed: the thread starts at
// MessageBoxIndirectW itself (one pointer argument, as a thread's start routine takes)
// with its texts on the process heap, so nothing it uses is in this unloaded image,
// and user32.dll is pinned so it stays loaded too. Nothing waits for that thread.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>
#include <iterator>

extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

namespace {

constexpr wchar_t Caption[] = L"Tankora modders' kit";
constexpr wchar_t Before[] =
    L"This ScriptHookV.dll is the stand-in host of Tankora's modders' kit, not the game's script hook. "
    L"It runs only inside tankora-sim.exe and refused to load into\r\n\r\n";
constexpr wchar_t After[] =
    L"\r\n\r\nIf it was copied into the game's folder, delete it there and put the real ScriptHookV.dll back.";

bool Started = false;  // the runtime was started at attach

bool InTankoraSim() { return GetProcAddress(GetModuleHandleW(nullptr), "TankoraSimProgram") != nullptr; }

void WriteStandardError(const wchar_t* text) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  char bytes[2048];
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes - 2, nullptr, nullptr);
  if (length <= 1) return;
  bytes[length - 1] = '\n';
  DWORD written = 0;
  WriteFile(err, bytes, static_cast<DWORD>(length), &written, nullptr);
}

void Refuse() {
  struct Message {
    MSGBOXPARAMSW params;
    wchar_t caption[std::size(Caption)];
    wchar_t text[std::size(Before) + MAX_PATH + std::size(After)];
  };
  auto* message = static_cast<Message*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Message)));
  if (message == nullptr) return;
  wchar_t program[MAX_PATH] = L"another program";
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) wcscpy(program, L"another program");
  wcscpy(message->text, Before);
  wcscat(message->text, program);
  wcscat(message->text, After);
  WriteStandardError(message->text);

  HMODULE user32 = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"user32.dll", &user32)) return;
  const FARPROC show = GetProcAddress(user32, "MessageBoxIndirectW");
  if (show == nullptr) return;
  wcscpy(message->caption, Caption);
  message->params.cbSize = sizeof(MSGBOXPARAMSW);
  message->params.lpszText = message->text;
  message->params.lpszCaption = message->caption;
  message->params.dwStyle = MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST;
  const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(show));
  const HANDLE thread = CreateThread(nullptr, 0, start, &message->params, 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
}

}  // namespace

extern "C" BOOL WINAPI StandInHostEntry(HANDLE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!InTankoraSim()) {
      Refuse();
      return FALSE;
    }
    Started = true;
  }
  // A refused attach is followed by a detach, which has nothing to end.
  if (!Started) return TRUE;
  return DllMainCRTStartup(module, reason, reserved);
}
