// What of the static C++ runtime Tankora.asi leaves out, a third of the file:
// plugin.cmake points these runtime calls at the functions below (-Wl,--wrap), so the
// parts they would pull in are never linked.
// - The default terminate handler names the type of an uncaught exception through the
//   C++ demangler, which with the formatted printing it needs is about 65 KB. The
//   handler prints the mangled name instead, as it does when demangling fails.
// - The runtime raises its errors through one function each. The ones that carry a
//   text (std::length_error, std::out_of_range, ...) build it with the runtime's
//   copy-on-write strings, about 35 KB. They mean a fault in the plug-in's own use of a
//   string, and the plug-in catches no exception: they end the program at once,
//   through std::terminate. The others are raised as before.
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

extern "C" {

char* __wrap___cxa_demangle(const char*, char*, std::size_t*, int* status) {
  constexpr int InvalidName = -2;  // the demangler's own answer for a name it cannot read
  if (status != nullptr) *status = InvalidName;
  return nullptr;
}

[[noreturn]] void __wrap__ZSt17__throw_bad_allocv() { throw std::bad_alloc(); }
[[noreturn]] void __wrap__ZSt28__throw_bad_array_new_lengthv() { throw std::bad_array_new_length(); }
[[noreturn]] void __wrap__ZSt16__throw_bad_castv() { throw std::bad_cast(); }
[[noreturn]] void __wrap__ZSt18__throw_bad_typeidv() { throw std::bad_typeid(); }
[[noreturn]] void __wrap__ZSt21__throw_bad_exceptionv() { throw std::bad_exception(); }

[[noreturn]] void __wrap__ZSt19__throw_logic_errorPKc(const char*) { std::terminate(); }
[[noreturn]] void __wrap__ZSt19__throw_range_errorPKc(const char*) { std::terminate(); }
[[noreturn]] void __wrap__ZSt20__throw_domain_errorPKc(const char*) { std::terminate(); }
[[noreturn]] void __wrap__ZSt20__throw_length_errorPKc(const char*) { std::terminate(); }
[[noreturn]] void __wrap__ZSt20__throw_out_of_rangePKc(const char*) { std::terminate(); }
[[noreturn]] void __wrap__ZSt21__throw_runtime_errorPKc(const char*) { std::terminate(); }
[[noreturn]] void __wrap__ZSt22__throw_overflow_errorPKc(const char*) { std::terminate(); }
[[noreturn]] void __wrap__ZSt23__throw_underflow_errorPKc(const char*) { std::terminate(); }
[[noreturn]] void __wrap__ZSt24__throw_invalid_argumentPKc(const char*) { std::terminate(); }
[[noreturn]] void __wrap__ZSt24__throw_out_of_range_fmtPKcz(const char*, ...) { std::terminate(); }

}  // extern "C"
