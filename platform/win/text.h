#pragma once
// Text helpers of the Windows host, written without Windows or Qt so that they build and are tested
// everywhere: UTF-16 (Windows' wide text) to UTF-8, and the program's arguments without its own path.

#include <string>
#include <vector>

namespace corvane::win {

// UTF-16 text up to its terminator as UTF-8. No text (nullptr) and text that is not valid UTF-16 (an
// unpaired surrogate) both give the empty string, as Windows' strict conversion does.
std::string utf16ToUtf8(const char16_t* text);

// The arguments after the first one (the program's own path), each converted with utf16ToUtf8, in order.
std::vector<std::string> argumentsWithoutProgram(const std::vector<std::u16string>& argv);

}  // namespace corvane::win
