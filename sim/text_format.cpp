// Text as the timeline and the settings checker show it.
#include "text_format.h"

#include "platform/profile_text.h"

namespace sim {

// Control characters and bytes where no UTF-8 sequence starts become \xHH, so a tab gives \x09;
// the rest is copied unchanged.
std::string ReadableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      static constexpr char Hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += Hex[byte >> 4];
      out += Hex[byte & 0xF];
      // Skips one byte only, so a sequence starting right after it is kept.
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string JsonLine(const nlohmann::ordered_json& record) {
  // Indent -1 keeps the record on one line; invalid UTF-8 becomes U+FFFD, where the default
  // handler would throw.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sim
