// File names as the program holds them (UTF-8 text, the bytes as typed or given)
// and as the standard library's file calls take them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kesp {

// The path of the name `name`. On Windows a name that is UTF-8 is read as such
// (the system's file calls take UTF-16 names), and one that is not is read in the
// system's code page, as a program of narrow names would read it; elsewhere the
// bytes are the name.
std::filesystem::path filePath(std::string_view name);

// The name of a path as the program holds it: UTF-8 on Windows, the bytes elsewhere.
std::string nameOf(const std::filesystem::path& path);

// Whether `text` is well-formed UTF-8 (plain ASCII is).
bool isUtf8(std::string_view text);

}  // namespace kesp
