// Reading `apitrace dump` output: one GL call per line, with named arguments and a result.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct GlCall {
    long number = 0;
    std::string name;                                        // "glDrawArrays"
    std::vector<std::pair<std::string, std::string>> args;   // {"mode", "GL_TRIANGLES"}, ...
    std::string result;                                      // after " = ", empty for void calls

    // The text of the named argument; empty when the call has no such argument.
    std::string arg(const std::string& argName) const;
    // The named argument read as an integer ("&7" for an output array of one counts as 7).
    long integer(const std::string& argName) const;
};

// Parses the dump made with --multiline=no. Lines that are not calls are skipped, and so are
// the calls apitrace adds of its own (marked "// fake"), which the traced program never made.
std::vector<GlCall> parseDump(const std::string& text);

// The numbers of a value such as "{1, 0, -5, 1}" or "0.8", in order.
std::vector<double> numbers(const std::string& value);

// The file name in a blob argument dumped with --blobs: blob("blob_call42.bin").
std::optional<std::string> blobFile(const std::string& value);
