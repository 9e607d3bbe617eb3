#pragma once
// Character-set conversion: text to and from the byte forms of other character sets (code pages), for a
// module that talks to devices or files in them. Unknown sets, bytes not valid in the set, and text with
// characters the set lacks are refused, never approximated.
//
//   "encode"            {"charset", "text"} -> bytes          (error "unmappable")
//   "decode"            {"charset", "data"} -> the text       (error "invalid-data")
//   "availableCharsets" -                   -> list of names
//   an unknown charset gives the error "unknown-charset"

namespace engine {
class PluginRegistrar;
}

namespace plugins {

inline constexpr const char* kCharsetConverterChannel = "corvane/charset_converter";
inline constexpr const char* kCharsetConverterRegistrar = "CharsetConverterPlugin";

void charsetConverterPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

}  // namespace plugins
