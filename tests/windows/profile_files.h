// Settings files as players edit them by hand, made from a seed: the batch comparison
// of our private-profile emulation with Windows' calls reads and writes these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GeneratedIni {
  std::string bytes;
  bool isReadOnly = false;
  std::vector<std::string> kinds;  // what the file holds, for reports ("utf-16le", "nul", ...)
};

// The same seed gives the same file. Every file holds some of: the plug-in's sections
// and keys (also in other letter cases, with blanks, repeated, without '=', unknown),
// headers with ']' inside and text after, "[]", ';' and '#' lines, values of every
// form the plug-in reads (quoted, past its buffers, numbers in every base), Windows-1252
// and UTF-8 bytes, NULs and Ctrl-Z, CR LF, LF-only and CR-only lines, no final line
// ending; written as ANSI, UTF-8 with or without a byte-order mark, or UTF-16 LE or BE;
// some read-only.
GeneratedIni GenerateIni(uint32_t seed);
